#pragma once
// RunMenu: sends code from the editor to the current shell: the selection or current line,
// the line with its result printed, the cell around the cursor, the current or main file,
// executed in the running interpreter or run as a script in a restarted one. The editor's
// context menus use the same operations.

#include "core/window/menu.h"

#include <functional>

namespace ruva
{

class PythonShell;
class RuvaEditor;

class RunMenu : public Menu
{
    Q_OBJECT
public:
    explicit RunMenu(QWidget *parent, const MenuText &name = QStringLiteral("Run"));

    struct RunMode {
        bool asScript = false;
        bool mainFile = false;
    };

protected:
    void build() override;

private:
    void _runSelected(bool advance = false, bool runCurrentLineAndPrintResult = false);
    void _runSelectedAdvance() { _runSelected(true); }
    void _runCurrentLineAndPrintResult() { _runSelected(false, true); }
    void _runCell(bool advance = false);
    void _runCellAdvance() { _runCell(true); }
    void _runFile(RunMode runMode, RuvaEditor *givenEditor = nullptr);
    void _runScript(RuvaEditor *editor, PythonShell *shell);

    // The current shell and the current (or main) editor; warns about what is missing.
    QPair<PythonShell *, RuvaEditor *> _getShellAndEditor(const QString &what, bool mainEditor);
};

// Whether the editor's parser is one of the python parsers (cells and results use tokens).
bool usesPythonTokens(const RuvaEditor *editor);

} // namespace ruva
