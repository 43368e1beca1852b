#pragma once
// The program-wide access points. Every main object of the environment is
// reached through `ruva::app()`; an owner sets its own entry when it is created
// and clears it when it goes, so a reader sees either a live object or null.
// Entries may be read from any thread (the command server does), but the objects
// behind them are used on the main thread only.

#include "util/kel.h"

#include <QHash>
#include <QIcon>
#include <QString>

#include <atomic>

class QWidget;

namespace ruva
{

class MainWindow;
class EditorTabs;
class EditorLink;
class ShellStackWidget;
class ToolHost;
class KeyMapper;
class CodeParser;
class CommandHistory;
class ViewManager;
class KernelManager;
struct Folders;

// One entry: an atomic pointer that only its owner sets and clears.
template <class T> class AccessPoint
{
public:
    T *get() const { return _p.load(std::memory_order_acquire); }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    void set(T *owner) { _p.store(owner, std::memory_order_release); }
    // Clears the entry only when it still points to `owner` (a successor may
    // already have taken the place).
    void clear(T *owner)
    {
        T *expected = owner;
        _p.compare_exchange_strong(expected, nullptr);
    }

private:
    std::atomic<T *> _p{nullptr};
};

// Process-wide switches set during start-up and by the main window.
struct Flags {
    std::atomic<bool> darkQt{false};     // the widget palette is dark
    std::atomic<bool> darkSyntax{false}; // the editor theme has light text on dark
    std::atomic<bool> testRun{false};    // started with --test
};

class App
{
public:
    AccessPoint<MainWindow> main;
    AccessPoint<EditorTabs> editors;
    // What the shells ask of the editor tabs (set by the link the main window makes).
    AccessPoint<EditorLink> editorLink;
    AccessPoint<ShellStackWidget> shells;
    AccessPoint<ToolHost> toolHost;
    AccessPoint<KeyMapper> keyMapper;
    AccessPoint<CodeParser> parser;
    AccessPoint<CommandHistory> command_history;
    AccessPoint<ViewManager> viewManager;
    AccessPoint<KernelManager> localKernelManager;

    // Main thread only.
    QHash<QString, QIcon> icons;
    QIcon icon;
    QIcon iconRunning;
    QString defaultQtStyleName;

    Flags flags;

    // The main window as a parent for dialogs (null before it exists), and the two things the
    // editors and shells change on it: the title (a file path, or "" for none) and whether the
    // icon shows a running kernel. Without a window these do nothing.
    QWidget *mainWidget() const;
    void setMainTitle(const QString &path = QString()) const;
    void setRunningIcon(bool running) const;

    // The configuration tree, the theme table and the folders (set at start-up).
    kel::DictPtr config() const;
    kel::DictPtr themes() const;
    Folders &folders() const;

    static QString version(); // the program's version text
    // The product's web home: the splash links it and the Help menu opens it.
    static QString homePage();
};

App &app();

} // namespace ruva
