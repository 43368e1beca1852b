#pragma once
// The single top-level window. It owns the widgets of the environment, keeps the
// window title, saves and restores its geometry and dock layout, and closes in
// an orderly way.

#include "core/window/appresources.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QVariant>

#include <memory>

class QDockWidget;
class QStyle;

namespace ruva
{

class KernelManager;
class ShellStackWidget;
class EditorTabs;
class KeyMapper;
class CodeParser;
class CommandHistory;
class StatusBar;
class ViewManager;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr, const QLocale &locale = QLocale());
    ~MainWindow() override;

    // Title for a document path or name; an empty path gives the default title.
    void setMainTitle(const QString &path = QString());
    static QString defaultTitle();

    // loadedTools, windowGeometry and windowState (Base64, MIME style).
    QVariantMap getWindowState() const;
    // Writes getWindowState() into the configuration section `state`.
    void saveWindowState();

    // With bytes, applies them; with none, decodes the stored configuration value.
    bool restoreGeometry(const QByteArray &value = QByteArray());
    bool restoreState(const QByteArray &value = QByteArray());

    // Forces a repaint and returns once the window has painted.
    void paintNow();

    // Shows a message in the status bar for `timeoutMs` milliseconds.
    void showStatusMessage(const QString &text, int timeoutMs);
    StatusBar *ruvaStatusBar() const { return _statusBar; }

    // Applies a widget style: an empty name means `view.qtstyle`, an unknown one the
    // default style. The first call (no name at all) also chooses that default. Returns
    // the style, or null when none could be made.
    QStyle *setQtStyle(const QString &stylename = QString());

    // Closes the window and, when the close is accepted, asks the launcher to start the
    // program again with the same arguments.
    void restart();
    bool restartRequested() const { return _restartRequested; }

    // The dock menu: every known tool as a check item.
    QMenu *createPopupMenu() override;

    // 0 at creation, -1 after a refused close, 1 after an accepted close, 2 while a restart
    // closes the window.
    int closeFlag() const { return _closeflag; }

    // The least time the splash stays up at start-up (tests shorten it).
    static void setSplashSeconds(double seconds);

    QDockWidget *shellDock() const { return _shellDock; }
    EditorTabs *editorTabs() const { return _editors; }
    // Opens the files and folders named on a command line (arguments after the program).
    void openCommandLineFiles(const QStringList &arguments);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _populate();
    void _populateShells();
    void _shutDownKernels();
    void _stopThreads();

    QDockWidget *_shellDock = nullptr;
    QPointer<ShellStackWidget> _shellStack;
    KernelManager *_kernelManager = nullptr; // when this window made the program's one
    EditorTabs *_editors = nullptr;
    KeyMapper *_keyMapper = nullptr;
    StatusBar *_statusBar = nullptr;
    ViewManager *_viewManager = nullptr;
    std::unique_ptr<CodeParser> _parser;       // when this window made the program's one
    std::unique_ptr<CommandHistory> _history;  // when this window made the program's one
    bool _restartRequested = false;
    bool _built = false;          // the constructor has finished
    bool _closeWhenBuilt = false; // a close came while it ran
    int _closeflag = 0;
    bool _ispainted = false;
    int _saveHookId = 0;
};

// Base64 with a line break after every 76 characters and at the end.
QString mimeBase64(const QByteArray &bytes);

// Whether a theme's "editor.text" style has light text on a darker background (false when
// either colour is missing).
bool syntaxIsDark(const QString &editorTextStyle);

// Sets the dark-palette flag, fills an empty `settings.theme` with the built-in theme that
// suits the palette, and sets the dark-syntax flag from the theme in use.
void applyThemeDefaults();

// Substitutes the placeholders of the title template.
QString formatTitle(const QString &templ, const QString &name, const QString &path);

} // namespace ruva
