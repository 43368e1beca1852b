// Kernel configuration, command line, environment and the terminator's wording.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelterminator.h"
#include "core/kernel/valueconversion.h"
#include "support/fakeinterpreter.h"
#include "util/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruva;

// PrintTo sits in Qt's namespace so that gtest finds it by argument-dependent lookup and prints a
// QString in a failed expectation as quoted text rather than as raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// The list separator is ':' on Unix and ';' on Windows; expected paths are built with it so each
// case holds on either platform.
const QChar Sep = QDir::listSeparator();

// Under FoldersGuard this is "/opt/ruva/ruvakernel/start.py", since ruvaDir is then "/opt/ruva".
QString startScript()
{
    return QDir(folders().ruvaDir).filePath("ruvakernel/start.py");
}

// Pins the global folders to fixed values so that expected paths can be written out in full, and
// puts the real folders back on destruction so later tests are unaffected.
struct FoldersGuard {
    // The copy is taken by the member initializer, before the constructor body overwrites the
    // folders; taking it later would restore the test values.
    Folders saved = folders();
    FoldersGuard()
    {
        folders().ruvaDir = "/opt/ruva";
        folders().exeDir = "/opt/ruva/bin";
    }
    ~FoldersGuard() { folders() = saved; }
};

} // namespace

// The defaults come as ten keys in a fixed order, with "name" set to "Python" and "gui" set to
// "Auto". Given keys then override them: the integer 0 for "gui" and a null "argv" are both stored
// as the empty string. Keys outside the defaults, such as "ipython", are kept and added after the
// defaults in the order they were set, so "externalshell_callbackport" ends up last.
TEST(KernelInfo, DefaultsInOrderThenGivenKeysWithEmptyOrFalseStoredAsEmptyText)
{
    KernelInfo defaults;
    EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"name", "exe", "gui", "pythonPath",
                                                         "projectPath", "scriptFile", "startDir",
                                                         "startupScript", "argv", "environ"}));
    EXPECT_EQ(defaults.get("name").toString(), "Python");
    EXPECT_EQ(defaults.get("gui").toString(), "Auto");

    kel::Dict data;
    data.set("exe", "/usr/bin/python3");
    data.set("gui", 0);
    data.set("argv", kel::Value());
    data.set("ipython", "yes");
    data.set("externalshell_callbackport", 4567);
    KernelInfo info(data);
    EXPECT_EQ(info.get("exe").toString(), "/usr/bin/python3");
    EXPECT_EQ(info.get("gui"), kel::Value(""));
    EXPECT_EQ(info.get("argv"), kel::Value(""));
    EXPECT_EQ(info.get("ipython").toString(), "yes");
    EXPECT_EQ(info.get("externalshell_callbackport").toInt(), 4567);
    EXPECT_EQ(info.keys().back(), "externalshell_callbackport");

    // Through the settings notation and back.
    KernelInfo again(info.tostring());
    // Writing the info out with tostring and parsing it back must give an equal dictionary, extra
    // keys included.
    EXPECT_EQ(static_cast<const kel::Dict &>(again), static_cast<const kel::Dict &>(info));
    KernelInfo fromValue{kel::Value(info.tostring())};
    EXPECT_EQ(fromValue.get("ipython").toString(), "yes");
    // A null value is accepted and yields the defaults.
    EXPECT_EQ(KernelInfo(kel::Value()).get("name").toString(), "Python");
}

// A KernelInfo can only be built from a string or a dictionary. An int, a float or a list throws
// KernelInfoError, and the message ends with the name of the kind that was given.
TEST(KernelInfo, OtherKindsOfArgumentAreRefused)
{
    for (auto [value, kind] :
         std::vector<std::pair<kel::Value, std::string>>{{kel::Value(5), "int"},
                                                         {kel::Value(2.5), "float"},
                                                         {kel::Value(kel::List{}), "list"}}) {
        try {
            KernelInfo info(value);
            // This line runs only if the constructor did not throw.
            ADD_FAILURE() << "accepted " << kind;
        } catch (const KernelInfoError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Kernel info should be a string or nold struct, not " + kind);
        }
    }
}

// The command text and the started program treat exe differently. A path containing a space, or
// shell characters such as $( and backquotes, is double-quoted in the text but passed bare as the
// program. An exe that is already quoted is stripped of its quotes for the program. A path
// starting with ./ or ../ is resolved against exeDir, so "../py/python" from "/opt/ruva/bin"
// becomes "/opt/ruva/py/python".
TEST(KernelCommand, TextAndProgram)
{
    FoldersGuard guard;
    struct Case {
        std::string exe;
        QString text;    // the command text's executable part
        QString program; // what is started
    };
    const std::vector<Case> cases = {
        {"/usr/bin/python3", "/usr/bin/python3", "/usr/bin/python3"},
        {"/opt/my env/python", "\"/opt/my env/python\"", "/opt/my env/python"},
        {"\"/opt/my env/python\"", "\"/opt/my env/python\"", "/opt/my env/python"},
        {"./py/bin/python", "/opt/ruva/bin/py/bin/python", "/opt/ruva/bin/py/bin/python"},
        {"../py/python", "/opt/ruva/py/python", "/opt/ruva/py/python"},
        {"/tmp/it's $(here); `x`/python", "\"/tmp/it's $(here); `x`/python\"",
         "/tmp/it's $(here); `x`/python"},
    };
    QProcessEnvironment env; // no PATH: a bare name stays as it is
    for (const auto &c : cases) {
        KernelInfo info;
        info.set("exe", c.exe);
        // The text is the executable part, a space, the start script in double quotes, then the
        // port.
        EXPECT_EQ(getCommandFromKernelInfo(info, 4321), c.text + " \"" + startScript() + "\" 4321")
            << c.exe;
        KernelCommand cmd = getProgramFromKernelInfo(info, 4321, env);
        EXPECT_EQ(cmd.program, c.program) << c.exe;
        // The arguments are never quoted: they are the start script and the port as text.
        EXPECT_EQ(cmd.arguments, (QStringList{startScript(), "4321"}));
    }
}

// A bare name is looked up on the PATH of the given environment rather than the process's. The
// first entry does not exist, so the file is found in the second.
TEST(KernelCommand, BareNameIsFoundOnTheKernelsPath)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath("mypython");
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // Only the owner may run the file, which is enough for it to be found as an executable.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env;
    env.insert("PATH", "/nonexistent" + QString(Sep) + dir.path());
    KernelInfo info;
    info.set("exe", "mypython");
    EXPECT_EQ(getProgramFromKernelInfo(info, 1, env).program, exe);
}

// An empty exe is "python" on the path, else "python3", else "python"; a configured name
// is taken as it is.
TEST(KernelCommand, AnEmptyExeIsPythonElsePython3OnThePath)
{
    FoldersGuard guard;
    QTemporaryDir dir;
    const QString both = dir.filePath("both"), only3 = dir.filePath("only3"),
                  none = dir.filePath("none");
    for (const QString &exe : {both + "/python", both + "/python3", only3 + "/python3"})
        ASSERT_TRUE(ruva_test::writeFakeInterpreter(exe, ruva_test::saysVersion("3.11.2")));
    ASSERT_TRUE(QDir().mkpath(none));

    struct Case {
        std::string exe;
        QString path;
        QString text;    // the command text's executable part
        QString program; // what is started
    };
    const std::vector<Case> cases = {
        {"", both, "python", both + "/python"},
        {"", none + Sep + only3, "python3", only3 + "/python3"},
        {"", none, "python", "python"},
        {"python", only3, "python", "python"},
        {"python3", both, "python3", both + "/python3"},
    };
    // getCommandFromKernelInfo takes no environment, so it reads the process PATH. The loop sets
    // it per case and restores it afterwards; EXPECT does not stop the test, so the restore is
    // always reached.
    const QByteArray savedPath = qgetenv("PATH");
    for (const auto &c : cases) {
        KernelInfo info;
        info.set("exe", c.exe);
        QProcessEnvironment env;
        env.insert("PATH", c.path);
        EXPECT_EQ(getProgramFromKernelInfo(info, 1, env).program, c.program)
            << c.exe << " on " << c.path.toStdString();
        qputenv("PATH", c.path.toLocal8Bit());
        EXPECT_EQ(getCommandFromKernelInfo(info, 1), c.text + " \"" + startScript() + "\" 1")
            << c.exe << " on " << c.path.toStdString();
    }
    qputenv("PATH", savedPath);
}

// PYTHONPATH always starts with ruvaDir, followed by the configured entries. Lines are trimmed and
// blank lines dropped, so CR LF and whitespace-only input add nothing. A line may hold several
// entries split by the list separator, so " /x :/y" gives /x and /y. A line that is only
// $PYTHONPATH is replaced by the base value's entries, /a and /b.
TEST(KernelEnvironment, ModuleSearchPath)
{
    FoldersGuard guard;
    struct Case {
        std::string pythonPath;
        QString expected;
    };
    const QString s(Sep);
    const std::vector<Case> cases = {
        // No entries: no trailing separator (that would add the current folder).
        {"", "/opt/ruva"},
        {" \n \r\n", "/opt/ruva"},
        {"$PYTHONPATH\n/x", "/opt/ruva" + s + "/a" + s + "/b" + s + "/x"},
        {" /x " + s.toStdString() + "/y\r\n\n /z", "/opt/ruva" + s + "/x" + s + "/y" + s + "/z"},
        {"/x\n$PYTHONPATH\n$PYTHONPATH/y", "/opt/ruva" + s + "/x" + s + "/a" + s + "/b" + s + "/y"},
    };
    QProcessEnvironment base;
    base.insert("PYTHONPATH", "/a" + s + "/b");
    for (const auto &c : cases) {
        KernelInfo info;
        info.set("pythonPath", c.pythonPath);
        EXPECT_EQ(getEnvFromKernelInfo(info, base).value("PYTHONPATH"), c.expected) << c.pythonPath;
    }
    QProcessEnvironment noPath;
    // With no PYTHONPATH in the base, the value is ruvaDir alone, without a trailing separator.
    EXPECT_EQ(getEnvFromKernelInfo(KernelInfo(), noPath).value("PYTHONPATH"), "/opt/ruva");
}

// The Tk, Tcl and QT_MAC_WANTS_LAYER variables are removed. JYTHONPATH gets ruvaDir put in front,
// and TERM is forced to "dumb". PATH gets the interpreter's folder and its Library/usr/bin,
// Library/bin and bin subfolders put in front.
TEST(KernelEnvironment, FixedVariablesAndInterpreterFoldersFirstOnPath)
{
    FoldersGuard guard;
    const QString s(Sep);
    QProcessEnvironment base;
    base.insert("TK_LIBRARY", "x");
    base.insert("TCL_LIBRARY", "x");
    base.insert("QT_MAC_WANTS_LAYER", "1");
    base.insert("JYTHONPATH", "/j");
    base.insert("TERM", "xterm");
    // The base PATH has empty entries at both ends; the expected PATH shows they are dropped when
    // PATH is rebuilt.
    base.insert("PATH", s + "/usr/bin" + s + "/bin" + s);
    KernelInfo info;
    info.set("exe", "/opt/env/bin/python");
    QProcessEnvironment env = getEnvFromKernelInfo(info, base);
    EXPECT_FALSE(env.contains("TK_LIBRARY"));
    EXPECT_FALSE(env.contains("TCL_LIBRARY"));
    EXPECT_FALSE(env.contains("QT_MAC_WANTS_LAYER"));
    EXPECT_EQ(env.value("JYTHONPATH"), "/opt/ruva" + s + "/j");
    EXPECT_EQ(env.value("TERM"), "dumb");
    EXPECT_EQ(env.value("PATH"),
              QStringList({"/opt/env/bin", "/opt/env/bin/Library/usr/bin",
                           "/opt/env/bin/Library/bin", "/opt/env/bin/bin", "/usr/bin", "/bin"})
                  .join(Sep));

    // An interpreter without a folder adds nothing (an empty entry would be the current one).
    info.set("exe", "python3");
    // A bare interpreter name leaves PATH exactly as the base has it, empty entries included.
    EXPECT_EQ(getEnvFromKernelInfo(info, base).value("PATH"), base.value("PATH"));
    base.remove("JYTHONPATH");
    // Without a JYTHONPATH in the base, the variable becomes ruvaDir alone.
    EXPECT_EQ(getEnvFromKernelInfo(info, base).value("JYTHONPATH"), "/opt/ruva");
}

// Each line of "environ" is NAME=VALUE, with spaces around the name trimmed. Only $NAME and
// ${NAME} that exist are expanded. Command substitution, backquotes, a lone $, positional and
// malformed references stay as literal text, and so do unknown names such as $NOPE. The value is
// split at the first '=' only (E is "a=b"). Later lines see earlier ones (G builds on A), an
// assignment overrides the base (HOME), and a line with no '=' or no name is skipped.
TEST(KernelEnvironment, UserVariablesExpandReferencesButRunNothing)
{
    FoldersGuard guard;
    QProcessEnvironment base;
    base.insert("HOME", "/home/u");
    base.insert("PATH", "/usr/bin");
    KernelInfo info;
    info.set("environ", "A = $HOME/x\n"
                        "B=${HOME}y\n"
                        "C=$(echo hi) `echo hi` $ $1 ${ ${1x}\n"
                        "D=$NOPE/x ${NOPE}\n"
                        "no equals sign\n"
                        " = nameless\n"
                        "E=a=b\n"
                        "G=$A/y\n"
                        "HOME=/elsewhere\n"
                        "PATH=/mine:$PATH\n");
    QProcessEnvironment env = getEnvFromKernelInfo(info, base);
    EXPECT_EQ(env.value("A"), "/home/u/x");
    EXPECT_EQ(env.value("B"), "/home/uy");
    EXPECT_EQ(env.value("C"), "$(echo hi) `echo hi` $ $1 ${ ${1x}");
    EXPECT_EQ(env.value("D"), "$NOPE/x ${NOPE}");
    EXPECT_EQ(env.value("E"), "a=b");
    EXPECT_EQ(env.value("G"), "/home/u/x/y");
    EXPECT_EQ(env.value("HOME"), "/elsewhere");
    // The ':' here is literal text, not the platform separator, so it is kept as written.
    EXPECT_EQ(env.value("PATH"), "/mine:/usr/bin");
    EXPECT_FALSE(env.contains("no equals sign"));
    EXPECT_FALSE(env.contains(""));
}

// removePackagedPaths drops a different set of things from each variable. In LD_LIBRARY_PATH,
// "/opt/ruva/" goes (the trailing slash is ignored) but "/opt/ruva/lib" stays. QT_PLUGIN_PATH,
// which points under the folder in upper case, is removed as a whole variable. In PATH, both
// "/opt/ruva/bin" and "/Opt/Ruva" go. Unrelated variables, such as QT_SCALE_FACTOR, are kept.
TEST(KernelEnvironment, PackagedProgramKeepsItsFoldersToItself)
{
    const QString s(Sep);
    QProcessEnvironment env;
    env.insert("LD_LIBRARY_PATH", "/opt/ruva/" + s + "/usr/lib" + s + "/opt/ruva/lib");
    env.insert("QT_PLUGIN_PATH", "/OPT/RUVA/plugins");
    env.insert("QML2_IMPORT_PATH", "/usr/lib/qml");
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("PATH", "/opt/ruva/bin" + s + "/usr/bin" + s + "/Opt/Ruva");
    removePackagedPaths(env, "/opt/ruva");
    EXPECT_EQ(env.value("LD_LIBRARY_PATH"), "/usr/lib" + s + "/opt/ruva/lib");
    EXPECT_FALSE(env.contains("QT_PLUGIN_PATH"));
    EXPECT_EQ(env.value("QML2_IMPORT_PATH"), "/usr/lib/qml");
    EXPECT_EQ(env.value("QT_SCALE_FACTOR"), "2");
    EXPECT_EQ(env.value("PATH"), "/usr/bin");
}

// The start script path becomes a single-quoted Python literal. Backslashes are doubled, a single
// quote gets a backslash, and a newline or byte 1 becomes \n or \x01. Non-ASCII UTF-8 bytes pass
// through unchanged.
TEST(KernelCallback, StartScriptAsQuotedLiteral)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/ruva/ruvakernel/start.py", "'/opt/ruva/ruvakernel/start.py'"},
        {"C:\\Ruva\\ruvakernel\\start.py", "'C:\\\\Ruva\\\\ruvakernel\\\\start.py'"},
        {"/home/o'brien/start.py", "'/home/o\\'brien/start.py'"},
        {"/a\nb\x01", "'/a\\nb\\x01'"},
        {"/caf\xc3\xa9", "'/caf\xc3\xa9'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pythonQuoted(c.first), c.second);
}

// The empty action reads "exited". Any action that is not known, such as "NOTHING", falls to
// "stopped for unknown reason".
TEST(KernelTerminator, ActionTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "exited"},
        {"TERM", "terminated"},
        {"INT", "terminated (after interrupting)"},
        {"KILL", "killed"},
        {"NOTHING", "stopped for unknown reason"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KernelTerminator::actionText(c.first), c.second);
}

// A kel dictionary becomes a tavik map that keeps insertion order ("text" is key 0), and the
// conversion back gives an equal dictionary, nested dictionaries and lists included.
TEST(ValueConversion, BothWays)
{
    kel::Dict d;
    d.set("text", "x");
    d.set("int", 3);
    d.set("float", 1.5);
    d.set("null", kel::Value());
    d.set("list", kel::List{kel::Value(1), kel::Value("a")});
    auto inner = kel::newDict();
    inner->set("k", "v");
    d.set("dict", inner);
    tavik::Value t = kelToTavik(d);
    ASSERT_TRUE(t.is_map());
    EXPECT_EQ(*t.find(tavik::Value("int")), tavik::Value(3));
    EXPECT_EQ(*t.find(tavik::Value("list")),
              tavik::Value::list({tavik::Value(1), tavik::Value("a")}));
    EXPECT_EQ(t.key_at(0), tavik::Value("text"));
    kel::Value back = tavikToKel(t);
    ASSERT_TRUE(back.isDict());
    EXPECT_EQ(*back.toDict(), d);
    // This direction loses information: a tuple comes back as a list, and true comes back as the
    // integer 1.
    EXPECT_EQ(tavikToKel(tavik::Value::tuple({tavik::Value(3), tavik::Value(true)})),
              kel::Value(kel::List{kel::Value(3), kel::Value(1)}));
}
