// The field widgets of a shell configuration page: what each shows for a stored value and
// what it gives back after the user's edits.

#include "core/dialogs/shellinfofields.h"

#include "support/testapp.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;

namespace
{

// Sets an environment variable for one test and puts the old value back.
class EnvValue
{
public:
    // The old state is read before anything changes. A null QByteArray unsets the variable; any
    // other value, even an empty one, sets it.
    EnvValue(const char *name, const QByteArray &value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Puts back the old value if the variable was set before, and otherwise unsets it again.
    ~EnvValue()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals the tests
    // pass do.
    const char *_name;
    bool _had;
    QByteArray _old;
};

class ShellInfoFields : public ::testing::Test
{
protected:
    // Initialised before each test body, so widgets can be built.
    QApplication *qapp = ruva_test::app();
};

} // namespace

TEST_F(ShellInfoFields, GuiChoiceIsMatchedWithoutCaseAndReadAsLowerCaseName)
{
    ShellInfo_gui gui;
    // Item 1 is Auto. Each shown text is a name, "  -  " and a description.
    ASSERT_EQ(gui.count(), 12);
    EXPECT_EQ(gui.itemText(1), "Auto  -  Use what is available (recommended)");
    const struct {
        const char *value;
        const char *shown;
        const char *read;
    } cases[] = {
        {"tk", "Tk", "tk"},
        {"PyQt5", "PyQt5", "pyqt5"},
        {"AUTO", "Auto", "auto"},
        {"pyside6", "PySide6", "pyside6"},
        {"unknown", "None", "none"},
        {"", "None", "none"},
    };
    // Matching ignores case, unknown or empty values show None, and getTheText gives back the
    // lower-case name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        gui.setTheText(c.value);
        EXPECT_TRUE(gui.currentText().startsWith(QString(c.shown) + "  -  "));
        EXPECT_EQ(gui.getTheText(), c.read);
    }
}

TEST_F(ShellInfoFields, IpythonIsYesUnlessEmptyNoOrFalse)
{
    ShellInfo_ipython box;
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(box.text(), "Use IPython shell if available.");
    const struct {
        const char *value;
        const char *read;
    } cases[] = {{"yes", "yes"}, {"True", "yes"}, {"1", "yes"},
                 {"", "no"},     {"No", "no"},    {"FALSE", "no"}};
    // Only empty, "no" and "false", in any case, read as "no"; anything else, such as "1", reads
    // as "yes".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        box.setTheText(c.value);
        EXPECT_EQ(box.getTheText(), c.read);
    }
}

TEST_F(ShellInfoFields, ExeEntryPathDropsOnlyATrailingBracketSuffix)
{
    const struct {
        const char *text;
        const char *path;
    } cases[] = {
        {"/usr/bin/python3  [v3.11.4]", "/usr/bin/python3"},
        {"/env/bin/python  [v3.10.2, conda]", "/env/bin/python"},
        {"  /typed/python3 ", "/typed/python3"},
        {"/odd[1]/python", "/odd[1]/python"},
        {"", ""},
    };
    // Surrounding spaces are trimmed, and only a final "  [...]" suffix is dropped; brackets
    // inside the path stay.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShellInfo_exe::pathOfEntry(c.text), c.path);
    }
}

TEST_F(ShellInfoFields, EnvironLinesAreStripped)
{
    ShellInfo_environ box;
    // Each line is stripped at both ends when shown, and again when read back.
    box.setTheText("  A=1 \n\tB = two  ");
    EXPECT_EQ(box.toPlainText(), "A=1\nB = two");
    box.setPlainText(" C=3  \n  D=$HOME/x ");
    EXPECT_EQ(box.getTheText(), "C=3\nD=$HOME/x");
}

// The remote fields: the host and interpreter trimmed, the launch prefix one argument a line
// (empty lines dropped, spaces inside an argument kept, nothing split further).
TEST_F(ShellInfoFields, RemoteFieldsAreTrimmedAndThePrefixIsOneArgumentALine)
{
    // The fields are made by key with no parent, so the unique_ptrs own them.
    std::unique_ptr<ShellInfoField> host(createShellInfoField("remoteHost", {}, nullptr));
    std::unique_ptr<ShellInfoField> exe(createShellInfoField("remoteExe", {}, nullptr));
    ASSERT_TRUE(host && exe);
    host->setTheText(" me@far ");
    exe->setTheText(" /opt/py 3/bin/python ");
    EXPECT_EQ(host->getTheText(), "me@far");
    EXPECT_EQ(exe->getTheText(), "/opt/py 3/bin/python");

    ShellInfo_launchPrefix prefix;
    prefix.setTheText("conda\nrun");
    EXPECT_EQ(prefix.toPlainText(), "conda\nrun");
    // Empty lines are dropped, and "--job-name=a b; c" stays one argument despite its spaces and
    // semicolon.
    prefix.setPlainText("  srun \n\n --pty\n--job-name=a b; c\n");
    EXPECT_EQ(prefix.getTheText(), "srun\n--pty\n--job-name=a b; c");
    EXPECT_TRUE(shellInfoFieldKeys().contains("launchPrefix"));
}

#ifndef Q_OS_MACOS
TEST_F(ShellInfoFields, PythonPathSystemDefaultShowsTheCurrentPathReadOnly)
{
    EnvValue env("PYTHONPATH", "/site/a:/site/b");
    ShellInfo_pythonPath field;
    field.setTheText("/mine\n/also");
    EXPECT_FALSE(field.systemBox()->isChecked());
    EXPECT_FALSE(field.textBox()->isReadOnly());

    field.textBox()->setPlainText("/mine");
    EXPECT_EQ(field.getTheText(), "/mine");

    // Checking the box shows "$PYTHONPATH:" followed by each ':'-separated entry of the variable
    // on its own line, read-only, and the field reads as "$PYTHONPATH".
    field.systemBox()->setChecked(true);
    EXPECT_EQ(field.getTheText(), "$PYTHONPATH");
    EXPECT_TRUE(field.textBox()->isReadOnly());
    EXPECT_EQ(field.textBox()->toPlainText(), "$PYTHONPATH:\n/site/a\n/site/b\n");

    // Unchecking gives back what was there.
    field.systemBox()->setChecked(false);
    EXPECT_EQ(field.getTheText(), "/mine");
    EXPECT_EQ(field.textBox()->toPlainText(), "/mine");

    // A stored system value checks the box.
    field.setTheText("$PYTHONPATH");
    EXPECT_TRUE(field.systemBox()->isChecked());
    EXPECT_EQ(field.getTheText(), "$PYTHONPATH");
}

TEST_F(ShellInfoFields, StartupScriptModeFollowsTheValueAndRemembersFileAndCode)
{
    using S = ShellInfo_startupScript;
    ShellInfo_startupScript field;

    {
        // A null value unsets PYTHONSTARTUP, which shows as "None".
        EnvValue env("PYTHONSTARTUP", QByteArray());
        field.setTheText("$PYTHONSTARTUP");
        EXPECT_EQ(field.mode(), S::System);
        EXPECT_TRUE(field.fileEdit()->isReadOnly());
        EXPECT_EQ(field.fileEdit()->text(), "$PYTHONSTARTUP: None");
    }
    {
        EnvValue env("PYTHONSTARTUP", "/home/u/start.py");
        field.setTheText("$PYTHONSTARTUP");
        EXPECT_EQ(field.fileEdit()->text(), "$PYTHONSTARTUP: \"/home/u/start.py\"");
    }

    field.setTheText("/cfg/start.py");
    EXPECT_EQ(field.mode(), S::File);
    EXPECT_TRUE(field.radio(S::File)->isChecked());
    EXPECT_FALSE(field.fileEdit()->isReadOnly());
    EXPECT_EQ(field.fileEdit()->text(), "/cfg/start.py");

    // Typing a file, then trying code and coming back.
    field.fileEdit()->setFocus();
    field.fileEdit()->selectAll();
    field.fileEdit()->insert(" /my/start.py ");
    EXPECT_EQ(field.getTheText(), "/my/start.py");
    field.radio(S::Code)->click();
    // Empty code reads as a single line feed.
    EXPECT_EQ(field.getTheText(), "\n");
    EXPECT_TRUE(field.codeEdit()->toPlainText().isEmpty());
    field.codeEdit()->setPlainText("x = 1\n# AFTER_GUI\ny = 2\n\n");
    // Trailing blank lines collapse to one final line feed.
    EXPECT_EQ(field.getTheText(), "x = 1\n# AFTER_GUI\ny = 2\n");
    // File and code keep their own text while another mode is chosen.
    field.radio(S::File)->click();
    EXPECT_EQ(field.getTheText(), "/my/start.py");
    field.radio(S::System)->click();
    EXPECT_EQ(field.getTheText(), "$PYTHONSTARTUP");
    field.radio(S::Code)->click();
    EXPECT_EQ(field.getTheText(), "x = 1\n# AFTER_GUI\ny = 2\n");
    EXPECT_EQ(field.codeEdit()->toPlainText(), "x = 1\n# AFTER_GUI\ny = 2\n");

    // Whitespace-only code shows as an empty box but stays code.
    field.setTheText("  \n ");
    EXPECT_EQ(field.mode(), S::Code);
    EXPECT_TRUE(field.codeEdit()->toPlainText().isEmpty());
}
#endif
