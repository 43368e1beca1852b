#pragma once
// The field widgets of a shell configuration page, one per editable key of a KernelInfo.
// Every field shows and gives its value as text, which is what the configuration stores.

#include "util/interpreters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QVector>
#include <QWidget>

class QRadioButton;

namespace ruva
{

// What a page asks of each field.
class ShellInfoField
{
public:
    virtual ~ShellInfoField() = default;
    virtual void setTheText(const QString &value) = 0;
    virtual QString getTheText() const = 0;
    virtual QWidget *widget() = 0;
};

// The keys that have a field, in the order of the form.
const QStringList &shellInfoFieldKeys();
// "key ::: description": the label is the translated key, the tool tip the description.
QString shellInfoFieldText(const QString &key);

// Creates the field of `key`; null for a key without one. `interpreters` fills the
// interpreter list (newest first).
ShellInfoField *createShellInfoField(const QString &key,
                                     const QVector<PythonInterpreter> &interpreters,
                                     QWidget *parent);

class ShellInfo_name : public QLineEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_name(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override;
    QWidget *widget() override { return this; }

signals:
    // The name to show in the list: when it is set and when editing finishes.
    void nameShown(const QString &name);
};

// The interpreter: found interpreters with their version, or a path typed by hand.
class ShellInfo_exe : public QComboBox, public ShellInfoField
{
    Q_OBJECT
public:
    ShellInfo_exe(const QVector<PythonInterpreter> &interpreters, QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override;
    QWidget *widget() override { return this; }

    // "path  [v3.11]", or "path  [v3.11, conda]" for a conda environment.
    static QString entryText(const PythonInterpreter &interpreter);
    // The path in an entry's text: the bracketed suffix cut off, stripped.
    static QString pathOfEntry(const QString &text);

private:
    QVector<PythonInterpreter> _interpreters;
};

class ShellInfo_ipython : public QCheckBox, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_ipython(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override;
    QWidget *widget() override { return this; }
};

class ShellInfo_gui : public QComboBox, public ShellInfoField
{
    Q_OBJECT
public:
    struct Gui {
        const char *name;
        const char *description;
    };
    static const QVector<Gui> &GUIS();

    explicit ShellInfo_gui(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override;
    QWidget *widget() override { return this; }
};

// The module search path: a text box, and (except on macOS) "Use system default", which
// stands for "$PYTHONPATH" and shows the current PYTHONPATH read-only.
class ShellInfo_pythonPath : public QWidget, public ShellInfoField
{
    Q_OBJECT
public:
    static QString systemValue() { return QStringLiteral("$PYTHONPATH"); }

    explicit ShellInfo_pythonPath(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override { return _value; }
    QWidget *widget() override { return this; }

    QPlainTextEdit *textBox() const { return _edit; }
    QCheckBox *systemBox() const { return _check; } // null on macOS

private:
    void _onTextChanged();
    void _onCheckToggled(bool checked);

    QPlainTextEdit *_edit;
    QCheckBox *_check = nullptr;
    QString _value;
    QString _remembered;
    bool _setting = false;
};

// The start-up script: the system default ("$PYTHONSTARTUP"), a file, or code (a value
// with a line break), chosen with three radio buttons.
class ShellInfo_startupScript : public QWidget, public ShellInfoField
{
    Q_OBJECT
public:
    enum Mode { System, File, Code };
    static QString systemValue() { return QStringLiteral("$PYTHONSTARTUP"); }

    explicit ShellInfo_startupScript(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override { return _value; }
    QWidget *widget() override { return this; }

    Mode mode() const { return _mode; }
    // Chooses a mode as its radio button does.
    void chooseMode(Mode mode);

    QLineEdit *fileEdit() const { return _line; }
    QPlainTextEdit *codeEdit() const { return _code; }
    QRadioButton *radio(Mode mode) const { return _radios[mode]; }

private:
    static Mode _modeOf(const QString &value);
    void _show(Mode mode, const QString &value);
    void _onFileEdited();
    void _onCodeEdited();

    QLineEdit *_line;
    QPlainTextEdit *_code;
    QRadioButton *_radios[3];
    Mode _mode = File;
    QString _value;
    QString _lastFile;
    QString _lastCode = QStringLiteral("\n");
    bool _setting = false;
};

class ShellInfo_startDir : public QLineEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_startDir(QWidget *parent = nullptr);
    void setTheText(const QString &value) override { setText(value); }
    QString getTheText() const override { return text(); }
    QWidget *widget() override { return this; }
};

class ShellInfo_argv : public QLineEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_argv(QWidget *parent = nullptr);
    void setTheText(const QString &value) override { setText(value); }
    QString getTheText() const override { return text(); }
    QWidget *widget() override { return this; }
};

// Extra environment variables, one NAME=value per line; every line is stripped.
class ShellInfo_environ : public QPlainTextEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_environ(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override;
    QWidget *widget() override { return this; }
};

// The ssh destination of a shell on another machine; empty for this machine.
class ShellInfo_remoteHost : public QLineEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_remoteHost(QWidget *parent = nullptr);
    void setTheText(const QString &value) override { setText(value); }
    QString getTheText() const override;
    QWidget *widget() override { return this; }
};

// The interpreter's path on the remote host.
class ShellInfo_remoteExe : public QLineEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_remoteExe(QWidget *parent = nullptr);
    void setTheText(const QString &value) override { setText(value); }
    QString getTheText() const override;
    QWidget *widget() override { return this; }
};

// The launch prefix on the remote host: one argument a line, never split any further, so no
// shell ever reads it as a command line.
class ShellInfo_launchPrefix : public QPlainTextEdit, public ShellInfoField
{
    Q_OBJECT
public:
    explicit ShellInfo_launchPrefix(QWidget *parent = nullptr);
    void setTheText(const QString &value) override;
    QString getTheText() const override;
    QWidget *widget() override { return this; }
};

} // namespace ruva
