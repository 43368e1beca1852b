/*
 * Builds the editor widgets of the shell configuration form, one per key: shellInfoFieldKeys gives
 * the twelve keys in order, shellInfoFieldText their label text, and createShellInfoField maps a
 * key to its widget. Each widget turns the stored string of its key into what it shows
 * (setTheText) and back (getTheText), sometimes normalising it on the way. The pythonPath and
 * startupScript widgets keep the value apart from what they display and raise a `_setting` flag
 * while they change their own children, so their change handlers do not take those updates for
 * user edits.
 */
#include "core/dialogs/shellinfofields.h"

#include "util/locale.h"

#include <QDir>
#include <QHash>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

// Every user-visible string of the form is looked up in the one "shell config" translation
// context.
Translation trc(const QString &text)
{
    return translate("shell config", text);
}

// One step smaller than the widget's own font, for the multi-line boxes.
void useSmallerFont(QWidget *w)
{
    // A point-sized font is made one point smaller (10pt gives 9pt); a pixel-sized font reports
    // pointSizeF() as -1 and loses one pixel instead; if neither size is positive the font is set
    // back unchanged.
    QFont font = w->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() - 1);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() - 1);
    w->setFont(font);
}

// A long entry (an interpreter's path) must not widen the form past the dialog, which
// has no horizontal scroll bar.
void keepNarrow(QComboBox *box)
{
    // The box's width then follows a 20-character minimum rather than its longest entry, so a long
    // interpreter path cannot widen it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
}

QString envValue(const char *name)
{
    // Read from the process environment on each call; a variable that is not set gives an empty
    // string.
    return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name));
}

// Trims every line but keeps blank lines and the line count: "  A=1 \n\n B=2" becomes
// "A=1\n\nB=2".
QString stripLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Built once on first use; createShellInfoField and the description table both cover exactly these
// twelve keys.
const QStringList &shellInfoFieldKeys()
{
    static const QStringList keys = {
        QStringLiteral("name"),          QStringLiteral("exe"),      QStringLiteral("ipython"),
        QStringLiteral("gui"),           QStringLiteral("pythonPath"),
        QStringLiteral("startupScript"), QStringLiteral("startDir"), QStringLiteral("argv"),
        QStringLiteral("environ"),       QStringLiteral("remoteHost"),
        QStringLiteral("remoteExe"),     QStringLiteral("launchPrefix"),
    };
    return keys;
}

QString shellInfoFieldText(const QString &key)
{
    // The descriptions stay untranslated here; callers pass the composed text through trc.
    static const QHash<QString, QString> descriptions = {
        {QStringLiteral("name"), QStringLiteral("The name of this configuration.")},
        {QStringLiteral("exe"), QStringLiteral("The Python executable.")},
        {QStringLiteral("ipython"), QStringLiteral("Use IPython shell if available.")},
        {QStringLiteral("gui"),
         QStringLiteral("The GUI toolkit to integrate (for interactive plotting, etc.).")},
        {QStringLiteral("pythonPath"),
         QStringLiteral("A list of directories to search for modules and packages. Write each "
                        "path on a new line, or separate with the default seperator for this "
                        "OS.")},
        {QStringLiteral("startupScript"),
         QStringLiteral("The script to run at startup (not in script mode).")},
        {QStringLiteral("startDir"), QStringLiteral("The start directory (not in script mode).")},
        {QStringLiteral("argv"), QStringLiteral("The command line arguments (sys.argv).")},
        {QStringLiteral("environ"), QStringLiteral("Extra environment variables (os.environ).")},
        {QStringLiteral("remoteHost"),
         QStringLiteral("Run the shell on another machine: the host as you give it to ssh "
                        "(user@host, or a name from ~/.ssh/config). Empty: this machine.")},
        {QStringLiteral("remoteExe"),
         QStringLiteral("The Python executable on the remote host (python3 when empty).")},
        {QStringLiteral("launchPrefix"),
         QStringLiteral("A command to run the interpreter through on the remote host, one "
                        "argument per line (for example srun and --pty).")},
    };
    // Gives "key ::: description"; a key without a description gives just "key ::: ".
    return key + QStringLiteral(" ::: ") + descriptions.value(key);
}

// Returns null for any key not listed; the widget is owned through `parent`. Only the exe widget
// needs the interpreter list.
ShellInfoField *createShellInfoField(const QString &key,
                                     const QVector<PythonInterpreter> &interpreters,
                                     QWidget *parent)
{
    if (key == QLatin1String("name"))
        return new ShellInfo_name(parent);
    if (key == QLatin1String("exe"))
        return new ShellInfo_exe(interpreters, parent);
    if (key == QLatin1String("ipython"))
        return new ShellInfo_ipython(parent);
    if (key == QLatin1String("gui"))
        return new ShellInfo_gui(parent);
    if (key == QLatin1String("pythonPath"))
        return new ShellInfo_pythonPath(parent);
    if (key == QLatin1String("startupScript"))
        return new ShellInfo_startupScript(parent);
    if (key == QLatin1String("startDir"))
        return new ShellInfo_startDir(parent);
    if (key == QLatin1String("argv"))
        return new ShellInfo_argv(parent);
    if (key == QLatin1String("environ"))
        return new ShellInfo_environ(parent);
    if (key == QLatin1String("remoteHost"))
        return new ShellInfo_remoteHost(parent);
    if (key == QLatin1String("remoteExe"))
        return new ShellInfo_remoteExe(parent);
    if (key == QLatin1String("launchPrefix"))
        return new ShellInfo_launchPrefix(parent);
    return nullptr;
}

// ---------------------------------------------------------------- name

ShellInfo_name::ShellInfo_name(QWidget *parent) : QLineEdit(parent)
{
    // The placeholder is the translated "name ::: ..." label, shown while the box is empty.
    setPlaceholderText(trc(shellInfoFieldText(QStringLiteral("name"))).tt);
    // The name is reported when an edit is finished (Enter or losing focus), not on each
    // keystroke; setTheText reports it too, so a loaded name is announced the same way.
    connect(this, &QLineEdit::editingFinished, this, [this] { emit nameShown(text()); });
}

void ShellInfo_name::setTheText(const QString &value)
{
    setText(value);
    emit nameShown(value);
}

QString ShellInfo_name::getTheText() const
{
    return text();
}

// ---------------------------------------------------------------- exe

ShellInfo_exe::ShellInfo_exe(const QVector<PythonInterpreter> &interpreters, QWidget *parent)
    : QComboBox(parent), _interpreters(interpreters)
{
    setEditable(true);
    // A path the user types and confirms with Enter is added at the top of the list.
    setInsertPolicy(QComboBox::InsertAtTop);
    keepNarrow(this);
}

// Decorates the path with its version, e.g. "/usr/bin/python3  [v3.11]"; pathOfEntry undoes this.
QString ShellInfo_exe::entryText(const PythonInterpreter &interpreter)
{
    if (interpreter.is_conda())
        return QStringLiteral("%1  [v%2, conda]").arg(interpreter.path(), interpreter.version());
    return QStringLiteral("%1  [v%2]").arg(interpreter.path(), interpreter.version());
}

QString ShellInfo_exe::pathOfEntry(const QString &text)
{
    QString t = text;
    // Only a trailing bracketed part is cut, from the last '[': "/usr/bin/python3  [v3.11, conda]"
    // gives "/usr/bin/python3". A typed path that ends in ']' and contains '[' is cut the same
    // way.
    if (t.endsWith(QLatin1Char(']')) && t.contains(QLatin1Char('[')))
        t = t.left(t.lastIndexOf(QLatin1Char('[')));
    return t.trimmed();
}

// Rebuilds the list from the interpreters and selects the first one whose path equals `value`. A
// value matching none, an empty one included, is put in front as a plain entry: "/opt/py" with two
// interpreters gives ["/opt/py", entry1, entry2], index 0.
void ShellInfo_exe::setTheText(const QString &value)
{
    clear();
    int found = -1;
    for (const PythonInterpreter &interpreter : _interpreters) {
        if (found < 0 && interpreter.path() == value)
            found = count();
        addItem(entryText(interpreter));
    }
    if (found < 0) {
        insertItem(0, value);
        found = 0;
    }
    setCurrentIndex(found);
}

QString ShellInfo_exe::getTheText() const
{
    // Whether an interpreter entry or a typed path is current, only the bare path is returned.
    return pathOfEntry(currentText());
}

// ---------------------------------------------------------------- ipython

ShellInfo_ipython::ShellInfo_ipython(QWidget *parent) : QCheckBox(parent)
{
    setText(trc(shellInfoFieldText(QStringLiteral("ipython"))).tt);
    setChecked(false);
}

void ShellInfo_ipython::setTheText(const QString &value)
{
    // Case-insensitive: empty, "no" and "false" clear the box, anything else ("yes", "1", "True")
    // checks it. getTheText writes only "yes" or "no", so "True" is stored back as "yes".
    const QString v = value.toLower();
    setChecked(!(v.isEmpty() || v == QLatin1String("no") || v == QLatin1String("false")));
}

QString ShellInfo_ipython::getTheText() const
{
    return isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
}

// ---------------------------------------------------------------- gui

const QVector<ShellInfo_gui::Gui> &ShellInfo_gui::GUIS()
{
    // The order here fixes the combo box indices that setTheText relies on; descriptions are
    // translated when the items are built.
    static const QVector<Gui> guis = {
        {"None", "no GUI support"},
        {"Auto", "Use what is available (recommended)"},
        {"Asyncio", "Python's builtin event loop"},
        {"PySide6", "LGPL licensed wrapper to Qt6"},
        {"PySide2", "LGPL licensed wrapper to Qt5"},
        {"PyQt6", "GPL/commercial licensed wrapper to Qt6"},
        {"PyQt5", "GPL/commercial licensed wrapper to Qt5"},
        {"Tornado", "Tornado asynchronous networking library"},
        {"Tk", "Tk widget toolkit"},
        {"WX", "wxPython"},
        {"FLTK", "The fast light toolkit"},
        {"GTK", "GIMP Toolkit"},
    };
    return guis;
}

ShellInfo_gui::ShellInfo_gui(QWidget *parent) : QComboBox(parent)
{
    // Each item reads "Name  -  description"; getTheText depends on the first '-' coming right
    // after the name.
    for (const Gui &gui : GUIS())
        addItem(QStringLiteral("%1  -  %2")
                    .arg(QLatin1String(gui.name), trc(QString::fromUtf8(gui.description))));
    // Preselects Auto, so a page shows it until a configuration is loaded.
    setTheText(QStringLiteral("Auto"));
    keepNarrow(this);
}

void ShellInfo_gui::setTheText(const QString &value)
{
    // Matching is case-insensitive, so the lower-case names getTheText stores select their entries
    // again; an unknown value falls back to index 0, "None".
    int index = 0;
    for (int i = 0; i < GUIS().size(); ++i)
        if (value.compare(QLatin1String(GUIS()[i].name), Qt::CaseInsensitive) == 0)
            index = i;
    setCurrentIndex(index);
}

QString ShellInfo_gui::getTheText() const
{
    const QString text = currentText().toLower();
    // "PySide6  -  LGPL licensed wrapper to Qt6" gives "pyside6".
    return text.left(text.indexOf(QLatin1Char('-'))).trimmed();
}

// ---------------------------------------------------------------- pythonPath

ShellInfo_pythonPath::ShellInfo_pythonPath(QWidget *parent) : QWidget(parent)
{
    _edit = new QPlainTextEdit(this);
    useSmallerFont(_edit);
    // Capped at 60 pixels; the size policy below keeps the row from growing anyway.
    _edit->setMaximumHeight(60);
    _edit->setMinimumWidth(200);
    // The box is capped in height; the row must not take the form's spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_edit);
#ifndef Q_OS_MACOS
    // The system default cannot be read reliably from an application started on macOS.
    _check = new QCheckBox(trc(QStringLiteral("Use system default")), this);
    layout->addWidget(_check);
    connect(_check, &QCheckBox::toggled, this, &ShellInfo_pythonPath::_onCheckToggled);
#endif
    connect(_edit, &QPlainTextEdit::textChanged, this, &ShellInfo_pythonPath::_onTextChanged);
}

// `_value` is what the field holds; the text box may show something else. Example: with the system
// value and PYTHONPATH "/a:/b" on Linux, the read-only box shows "$PYTHONPATH:\n/a\n/b\n" while
// `_value` keeps the system value itself.
void ShellInfo_pythonPath::setTheText(const QString &value)
{
    // setChecked and setPlainText below emit toggled and textChanged; the flag makes both handlers
    // ignore them.
    _setting = true;
    _value = value;
    if (_check && value == systemValue()) {
        _check->setChecked(true);
        _edit->setReadOnly(true);
        QString current = envValue("PYTHONPATH");
        current.replace(QDir::listSeparator(), QLatin1Char('\n'));
        _edit->setPlainText(QStringLiteral("$PYTHONPATH:\n%1\n").arg(current));
    } else {
        if (_check)
            _check->setChecked(false);
        _edit->setReadOnly(false);
        _edit->setPlainText(value);
    }
    _setting = false;
}

void ShellInfo_pythonPath::_onTextChanged()
{
    // Text shown for the system default is never copied into `_value`.
    if (_setting || (_check && _check->isChecked()))
        return;
    _value = _edit->toPlainText();
}

// Checking the box keeps the user's own value in `_remembered` and switches to the system value;
// unchecking restores it. Both go through setTheText, whose flag stops its setChecked from calling
// this handler again.
void ShellInfo_pythonPath::_onCheckToggled(bool checked)
{
    if (_setting)
        return;
    if (checked) {
        _remembered = _value;
        setTheText(systemValue());
    } else {
        setTheText(_remembered);
    }
}

// ---------------------------------------------------------------- startupScript

ShellInfo_startupScript::ShellInfo_startupScript(QWidget *parent) : QWidget(parent)
{
    _line = new QLineEdit(this);
#ifdef Q_OS_WIN
    _line->setPlaceholderText(QStringLiteral("C:\\path\\to\\script.py"));
#else
    _line->setPlaceholderText(QStringLiteral("/path/to/script.py"));
#endif
    _code = new QPlainTextEdit(this);
    useSmallerFont(_code);
    _code->setMinimumWidth(200);
    // The placeholder shows the expected layout: code before a "# AFTER_GUI" line runs before the
    // GUI is integrated, code after it runs afterwards.
    _code->setPlaceholderText(
        trc(QStringLiteral("... Python code to run before integrating the GUI ...")) +
        QStringLiteral("\n# AFTER_GUI\n") +
        trc(QStringLiteral("... Python code to run after integrating the GUI ...")));

    _radios[System] = new QRadioButton(trc(QStringLiteral("Use system default")), this);
    _radios[File] = new QRadioButton(trc(QStringLiteral("File to run at startup")), this);
    _radios[Code] = new QRadioButton(trc(QStringLiteral("Code to run at startup")), this);
#ifdef Q_OS_MACOS
    // Hidden rather than left out, since `_radios` is indexed by mode; _modeOf never gives System
    // on macOS.
    _radios[System]->hide();
#endif

    // One below the other: side by side they do not fit the dialog's smallest width.
    auto *radios = new QVBoxLayout;
    for (QRadioButton *radio : _radios)
        radios->addWidget(radio);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(radios);
    layout->addWidget(_line);
    layout->addWidget(_code);

    for (Mode mode : {System, File, Code})
        connect(_radios[mode], &QRadioButton::clicked, this, [this, mode] { chooseMode(mode); });
    connect(_line, &QLineEdit::textEdited, this, &ShellInfo_startupScript::_onFileEdited);
    connect(_code, &QPlainTextEdit::textChanged, this, &ShellInfo_startupScript::_onCodeEdited);

    // A fresh widget starts in File mode with an empty path.
    _show(File, QString());
}

// The system value gives System (not on macOS), any newline gives Code, everything else File:
// "print(1)\n" is Code, "/x/start.py" is File.
ShellInfo_startupScript::Mode ShellInfo_startupScript::_modeOf(const QString &value)
{
#ifndef Q_OS_MACOS
    if (value == systemValue())
        return System;
#endif
    return value.contains(QLatin1Char('\n')) ? Code : File;
}

void ShellInfo_startupScript::setTheText(const QString &value)
{
    const Mode mode = _modeOf(value);
    // Switching modes and back gives the configured file or code again.
    if (mode == File)
        _lastFile = value;
    else if (mode == Code)
        _lastCode = value;
    _value = value;
    _show(mode, value);
}

// Each mode brings back the last file or code seen in it, so moving File → Code → File keeps the
// path.
void ShellInfo_startupScript::chooseMode(Mode mode)
{
    switch (mode) {
    case System:
        _value = systemValue();
        break;
    case File:
        _value = _lastFile;
        break;
    case Code:
        _value = _lastCode;
        break;
    }
    _show(mode, _value);
}

void ShellInfo_startupScript::_show(Mode mode, const QString &value)
{
    _setting = true;
    _mode = mode;
    _radios[mode]->setChecked(true);
    // The line box shows the path in File mode and the PYTHONSTARTUP variable in System mode; the
    // code box is only visible in Code mode.
    _line->setVisible(mode != Code);
    _code->setVisible(mode == Code);
    if (mode == System) {
        const QString startup = envValue("PYTHONSTARTUP");
        _line->setReadOnly(true);
        _line->setText(startup.isEmpty()
                           ? QStringLiteral("$PYTHONSTARTUP: None")
                           : QStringLiteral("$PYTHONSTARTUP: \"%1\"").arg(startup));
    } else if (mode == File) {
        _line->setReadOnly(false);
        _line->setText(value);
    } else {
        // Code that is only whitespace, e.g. "\n", is shown as empty so the placeholder appears.
        _code->setPlainText(value.trimmed().isEmpty() ? QString() : value);
    }
    _setting = false;
}

void ShellInfo_startupScript::_onFileEdited()
{
    // textEdited fires on user typing only; the mode check keeps text that System mode put in the
    // box from counting as a file.
    if (_setting || _mode != File)
        return;
    _lastFile = _line->text().trimmed();
    _value = _lastFile;
}

void ShellInfo_startupScript::_onCodeEdited()
{
    if (_setting || _mode != Code)
        return;
    // The added newline keeps even single-line or empty code classified as Code by _modeOf when it
    // is loaded again: "x = 1" is stored as "x = 1\n".
    _lastCode = _code->toPlainText().trimmed() + QLatin1Char('\n');
    _value = _lastCode;
}

// ---------------------------------------------------------------- startDir, argv, environ

ShellInfo_startDir::ShellInfo_startDir(QWidget *parent) : QLineEdit(parent)
{
#ifdef Q_OS_WIN
    setPlaceholderText(QStringLiteral("C:\\path\\to\\your\\python\\modules"));
#else
    setPlaceholderText(QStringLiteral("/path/to/your/python/modules"));
#endif
}

ShellInfo_argv::ShellInfo_argv(QWidget *parent) : QLineEdit(parent)
{
    // The placeholder shows that arguments with spaces are written in double quotes.
    setPlaceholderText(QStringLiteral("arg1 arg2 \"arg with spaces\""));
}

ShellInfo_environ::ShellInfo_environ(QWidget *parent) : QPlainTextEdit(parent)
{
    useSmallerFont(this);
    setPlaceholderText(
        QStringLiteral("RUVA_PROCESS_EVENTS_WHILE_DEBUGGING=1\nEXAMPLE_VAR1=value1"));
}

void ShellInfo_environ::setTheText(const QString &value)
{
    // Both directions trim each line, so stored and shown text match line for line, blank lines
    // included.
    setPlainText(stripLines(value));
}

QString ShellInfo_environ::getTheText() const
{
    return stripLines(toPlainText());
}

// ---------------------------------------------------------------- remote host

ShellInfo_remoteHost::ShellInfo_remoteHost(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("user@example.org"));
}

QString ShellInfo_remoteHost::getTheText() const
{
    // Surrounding spaces are dropped; an empty host means this machine, as the description says.
    return text().trimmed();
}

ShellInfo_remoteExe::ShellInfo_remoteExe(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("python3"));
}

QString ShellInfo_remoteExe::getTheText() const
{
    // Trimmed as for the host; empty leaves python3 to be used, as the description says.
    return text().trimmed();
}

ShellInfo_launchPrefix::ShellInfo_launchPrefix(QWidget *parent) : QPlainTextEdit(parent)
{
    useSmallerFont(this);
    setMaximumHeight(60);
    setPlaceholderText(QStringLiteral("srun\n--pty"));
}

void ShellInfo_launchPrefix::setTheText(const QString &value)
{
    // Leading and trailing blank lines are dropped, inner ones kept: "srun\n\n  --pty \n" shows as
    // "srun\n\n--pty", and getTheText stores "srun\n--pty".
    setPlainText(stripLines(value).trimmed());
}

QString ShellInfo_launchPrefix::getTheText() const
{
    // One argument a line; empty lines stand for nothing.
    QStringList args;
    for (const QString &line : toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            args << line.trimmed();
    return args.join(QLatin1Char('\n'));
}

} // namespace ruva
