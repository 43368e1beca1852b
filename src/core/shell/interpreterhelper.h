#pragma once
// InterpreterHelper: the panel that the shell stack shows while no shell
// configuration names an interpreter. It looks for installed interpreters,
// proposes the best one and offers links to use it, to edit the shell
// configurations, to look again, or to download Python.

#include "util/interpreters.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ruva
{

class InterpreterHelper : public QWidget
{
    Q_OBJECT
public:
    // Opens the shell configuration dialog modally. The window that shows the helper gives
    // it one; without one, the helper asks for an executable file instead.
    using ConfigEditor = std::function<void(QWidget *parent)>;

    explicit InterpreterHelper(QWidget *parent = nullptr);

    void setConfigEditor(ConfigEditor editor) { _configEditor = std::move(editor); }

    // Where detection looks (tests point it at a temporary home); unset: this machine.
    void setDiscoveryPlaces(const DiscoveryPlaces &places) { _places = places; }

    QString text() const;
    // The interpreter that "usefound" would use; empty when none was found.
    QString foundExe() const { return _the_exe; }

    // The four texts, with the link style applied (empty path for the last two).
    static QString condaFoundText(const QString &path);
    static QString interpreterFoundText(const QString &path);
    static QString onlyPython2Text();
    static QString nothingFoundText();

public slots:
    void refresh();
    void detect();
    void handle_link(const QString &url);
    void editShellConfig();
    void useFound();
    void hide_this();
    void restart_shell();

signals:
    // The panel is done: the stack shows the shells again.
    void hideRequested();
    // Close the current shell and start one with the first configuration.
    void restartShellRequested();

private:
    QVector<PythonInterpreter> _interpreters() const;

    QLabel *_label = nullptr;
    QString _the_exe;
    std::optional<DiscoveryPlaces> _places;
    ConfigEditor _configEditor;
};

// Interpreters in the order the helper proposes them: conda environments, shortest path
// first, paths holding "ruva" late; `newestFirst` must be ordered newest first.
QVector<PythonInterpreter> orderCondaInterpreters(const QVector<PythonInterpreter> &newestFirst);

} // namespace ruva
