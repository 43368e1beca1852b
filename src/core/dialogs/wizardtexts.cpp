// The texts of the getting-started wizard's pages. They are marked for the "wizard"
// translation context here and translated when a page is (re)built.

#include "core/dialogs/wizard.h"

#include "core/app.h"

#include "util/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace ruva
{

namespace
{

// A paragraph that is shown as it is (a folder, a link): the page does not translate it.
QString verbatim(const QString &html)
{
    // The leading tab tells BaseRuvaWizardPage::retranslate to strip it and show the rest
    // untranslated. A translatable text must therefore never start with a tab.
    return QStringLiteral("\t") + html;
}

QString folderLink(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    return verbatim(
        QStringLiteral("<a href='file:///%1'>%2</a>")
            .arg(QString(path).remove(QRegularExpression("^/")), native.toHtmlEscaped()));
}

} // namespace

// The list order is the page order, and each index becomes that page's wizard id. className is the
// name RuvaWizard::show matches case-insensitively. QT_TRANSLATE_NOOP only marks each text for
// extraction in the "wizard" context and leaves it untranslated here; the page translates it with
// trWizard later. In a paragraph, a line feed starts a new label line, an asterisk pair becomes
// bold, and a title's {} is filled with the main window's default title. An empty image name gives
// no picture.
QVector<WizardPageText> wizardPageTexts()
{
    // Folder paths and the home page are read on every call, so each new wizard, including one
    // rebuilt after a language change, shows the current locations.
    const QString resources = folders().resourcesDir();
    // On the tools page, the folder and web links go through folderLink and verbatim, which keeps
    // them out of translation. The home page fills both %1 places in each link.
    return {
        {"IntroWizardPage",
         QT_TRANSLATE_NOOP("wizard", "Welcome to {}!"),
         {QT_TRANSLATE_NOOP("wizard",
                            "A few pages that show what Ruva offers and how its parts fit "
                            "together. Press Next to go on, or Stop at any time."),
          QT_TRANSLATE_NOOP("wizard",
                            "Ruva is an IDE for Python that runs on Windows, macOS and Linux. "
                            "It is built around *interactivity* and *introspection*: you try "
                            "code as you write it and look into your live objects, which suits "
                            "scientific work well.")},
         QStringLiteral("ruvalogo128.png")},
        {"TwocomponentsWizardPage",
         QT_TRANSLATE_NOOP("wizard", "Ruva consists of two main components"),
         {QT_TRANSLATE_NOOP("wizard",
                            "Type a command in the *shell* and it runs at once. Or write "
                            "your code in the *editor* and run it, in pieces or as a whole, "
                            "from there."),
          QT_TRANSLATE_NOOP("wizard",
                            "Whatever you run from the editor goes to the current shell, so "
                            "the results stay there for you to examine.")},
         QStringLiteral("ruva_two_components.png")},
        {"EditorWizardPage",
         QT_TRANSLATE_NOOP("wizard", "The editor is where you write your code"),
         {QT_TRANSLATE_NOOP("wizard",
                            "Every open file has its own tab in the *editor*. The context "
                            "menu of a tab (right mouse button) saves, runs or closes that "
                            "file, among other things."),
          QT_TRANSLATE_NOOP("wizard",
                            "The same menu marks a file as the *main file* of your project. "
                            "Its tab then shows a star, and the Run menu can run it whichever "
                            "file you are looking at.")},
         QStringLiteral("ruva_editor.png")},
        {"ShellWizardPage1",
         QT_TRANSLATE_NOOP("wizard", "The shell is where your code gets executed"),
         {QT_TRANSLATE_NOOP("wizard",
                            "At start-up Ruva opens a *shell* with the default "
                            "configuration. You can open more shells beside it, each with its "
                            "own interpreter, so different Python versions can run side by "
                            "side."),
          QT_TRANSLATE_NOOP("wizard",
                            "Each shell is a separate process. While one is busy, Ruva "
                            "itself stays responsive: you can go on editing, or run code in "
                            "another shell.")},
         QStringLiteral("ruva_shell1.png")},
        {"ShellWizardPage2",
         QT_TRANSLATE_NOOP("wizard", "Configuring shells"),
         {QT_TRANSLATE_NOOP("wizard",
                            "A shell can run the event loop of a *GUI toolkit* next to your "
                            "code, so that windows and plots stay alive while you keep typing "
                            "commands."),
          QT_TRANSLATE_NOOP("wizard",
                            "'Shell > Edit shell configurations' lets you add and change "
                            "*shell configurations*: the interpreter, the toolkit, the start "
                            "folder, an extra Python path and more.")},
         QStringLiteral("ruva_shell2.png")},
        {"RuncodeWizardPage1",
         QT_TRANSLATE_NOOP("wizard", "Running code"),
         {QT_TRANSLATE_NOOP("wizard", "The 'Run' menu offers several ways to run the code of the "
                                      "editor:"),
          QT_TRANSLATE_NOOP("wizard",
                            "*Execute selection:* runs the selected lines, the selected "
                            "words of one line, or the current line when nothing is "
                            "selected.\n"
                            "*Execute line and print result:* runs the line at the cursor "
                            "and shows the value it gives.\n"
                            "*Execute cell:* a cell is everything between two lines starting "
                            "with '##'.\n"
                            "*Execute file:* run all the code in the current file.\n"
                            "*Execute main file:* run the code in the main file.")},
         QStringLiteral("ruva_run1.png")},
        {"RuncodeWizardPage2",
         QT_TRANSLATE_NOOP("wizard", "Interactive mode vs running as script"),
         {QT_TRANSLATE_NOOP("wizard",
                            "A file can be executed in the shell as it is (*interactive "
                            "mode*), or run as a *script*. A script gets a freshly restarted "
                            "shell, so that nothing of earlier work gets in the way, just as "
                            "when Python runs the file from a terminal."),
          QT_TRANSLATE_NOOP("wizard",
                            "In interactive mode the variables of the shell stay, and you "
                            "can go on using them.\n"
                            "As a script, the file is saved first, the shell restarts, and "
                            "the script's folder becomes the working directory.")},
         QString()},
        {"DebuggingWizardPage1",
         QT_TRANSLATE_NOOP("wizard", "Debugging code and execution control (1/2)"),
         {QT_TRANSLATE_NOOP("wizard", "A running program can be *interrupted* with the shell's "
                                      "interrupt button or Ctrl+I. After an error, *post mortem "
                                      "debugging* brings you to the place where it happened."),
          QT_TRANSLATE_NOOP("wizard",
                            "*Pause* stops the program where it is without ending it. In "
                            "debug mode you can inspect the variables of each frame of the "
                            "stack, step through the code and continue. With *debug jump* "
                            "you can move to another frame of the stack.")},
         QString()},
        {"DebuggingWizardPage2",
         QT_TRANSLATE_NOOP("wizard", "Debugging code and execution control (2/2)"),
         {QT_TRANSLATE_NOOP("wizard", "GUI events are not processed while debugging. To have them "
                                      "processed anyway, set the environment variable "
                                      "*RUVA_PROCESS_EVENTS_WHILE_DEBUGGING=1* in the shell "
                                      "configuration."),
          QT_TRANSLATE_NOOP("wizard",
                            "Click in the margin left of the line numbers to set a "
                            "*breakpoint* (a full circle). A half circle marks a breakpoint "
                            "that is disabled because the file has unsaved changes or the "
                            "shell cannot use it.\n"
                            "Breakpoints are sent to the shell whenever code is run and when "
                            "they change during debugging. You can also hard-code a "
                            "breakpoint with the built-in breakpoint() function.")},
         QString()},
        {"ToolsWizardPage1",
         QT_TRANSLATE_NOOP("wizard", "Tools for your convenience"),
         {QT_TRANSLATE_NOOP("wizard",
                            "Pick the tools you want in the *Tools menu*. Each one lives in "
                            "a dock that you can move around the window or float on its own."),
          QT_TRANSLATE_NOOP("wizard", "Writing a tool of your own is easy: start from one of the "
                                      "examples or from a tool that comes with Ruva."),
          QT_TRANSLATE_NOOP("wizard", "Example tools are in this folder:"),
          folderLink(QDir(resources).filePath(QStringLiteral("tool_examples"))),
          QT_TRANSLATE_NOOP("wizard", "The tools that come with Ruva are in this folder:"),
          folderLink(folders().toolsDir()), QT_TRANSLATE_NOOP("wizard", "Both are also online:"),
          verbatim(QStringLiteral("<a href='%1/tools/examples'>%1/tools/examples</a><br />"
                                  "<a href='%1/tools'>%1/tools</a>")
                       .arg(App::homePage()))},
         QStringLiteral("ruva_tools1.png")},
        {"ToolsWizardPage2",
         QT_TRANSLATE_NOOP("wizard", "Recommended tools"),
         {QT_TRANSLATE_NOOP("wizard",
                            "A few tools that most users keep open:\n"
                            "The *Source structure tool* gives an outline of the source "
                            "code.\n"
                            "The *File browser* lists the files of a folder; its star "
                            "button keeps your project folders at hand.\n"
                            "The *Interactive help* shows the documentation of the object "
                            "under the cursor.\n"
                            "The *Editor list* shows every open file and lets you switch "
                            "between them.")},
         QStringLiteral("ruva_tools2.png")},
        {"AdvAutoCompWizardPage",
         QT_TRANSLATE_NOOP("wizard", "Advanced Autocompletion and Calltips"),
         {QT_TRANSLATE_NOOP("wizard",
                            "Completion after a function call or an indexing, such as "
                            "'f().' or 'a[0].', is not done automatically because it would "
                            "run code. Press *Ctrl+Space* to ask for it."),
          QT_TRANSLATE_NOOP("wizard",
                            "In the shell, the expression is evaluated to find the "
                            "completions. You can define the names *__ruva__autocomp* and "
                            "*__ruva__calltip* in the shell to customise the completion "
                            "list and the call tip of your own objects.")},
         QString()},
        {"MiscellaneousWizardPage",
         QT_TRANSLATE_NOOP("wizard", "Miscellaneous tips and tricks"),
         {QT_TRANSLATE_NOOP("wizard",
                            "Move lines up and down with *Ctrl+Shift+Up* and "
                            "*Ctrl+Shift+Down*.\n"
                            "The shell knows *magic commands*; type ?, help or magic in the "
                            "shell to see them.\n"
                            "*Double-click* a file path in a traceback to open the file at "
                            "that line.\n"
                            "Very much output slows the shell down; it keeps only the last "
                            "part of it.\n"
                            "Double-click a *line number* to jump to a line.\n"
                            "Your settings are stored in the configuration folder; see "
                            "'Settings > Advanced settings'.\n"
                            "For a *portable* Ruva, rename the folder '_settings' in the "
                            "application folder to 'settings'.")},
         QString()},
        {"FinalPage",
         QT_TRANSLATE_NOOP("wizard", "Get coding!"),
         {QT_TRANSLATE_NOOP("wizard", "That was the tour. Enjoy your work with Ruva!")},
         QStringLiteral("ruvalogo128.png")},
    };
}

} // namespace ruva
