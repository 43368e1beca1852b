#pragma once
// RuvaInteractiveHelp: the interactive help tool. Shows the help of an object in the
// current shell's kernel (signature, type, value and the docstring made readable) in a
// text browser, with a box to type a name and back/forward through the names looked at.
// Completion lists and call tips show help on their entry for as long as they are open
// and then give back what was shown before.

#include "core/toolcontract.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QTimer;
class QToolButton;
class QUrl;

namespace tavik
{
class Value;
}

namespace ruva
{
class PythonShell;
class ShellStackWidget;
} // namespace ruva

namespace ruva::tools
{

class RuvaInteractiveHelp : public QWidget, public InteractiveHelpTool
{
    Q_OBJECT
public:
    explicit RuvaInteractiveHelp(QWidget *parent = nullptr);
    ~RuvaInteractiveHelp() override;

    void setObjectName(const QString &name, bool addToHistory) override;
    void helpFromExtension(const QString &name, const QString &source,
                           bool addToHistory) override;
    QTextEdit *browser() const override;

    // The name whose help is shown (or asked for), and the history of names.
    QString currentName() const { return _currentName; }
    QStringList history() const { return _history; }
    int historyIndex() const { return _historyIndex; }
    bool canGoBack() const { return _historyIndex > 0; }
    bool canGoForward() const { return _historyIndex + 1 < _history.size(); }

    // The help of a kernel's answer to the "helpInfo" request, as HTML.
    static QString helpHtml(const tavik::Value &info);

public slots:
    void goBack();
    void goForward();

signals:
    // The browser shows a new page (a kernel's answer or a message).
    void helpShown(const QString &name);

private:
    void _show(const QString &name);
    void _showMessage(const QString &name, const QString &html);
    void _onReply(int request, const QString &name, const tavik::Value &reply);
    void _onAnchor(const QUrl &url);
    void _updateButtons();
    void _watchShells();
    PythonShell *_currentShell() const;

    QTextBrowser *_browser = nullptr;
    QLineEdit *_text = nullptr;
    QToolButton *_back = nullptr;
    QToolButton *_forward = nullptr;

    QStringList _history;
    int _historyIndex = -1;
    QString _currentName;
    int _request = 0; // the latest question; older answers are dropped
    bool _waitingForShell = false;

    // While a completion list or call tip drives the help: what to give back afterwards.
    bool _fromExtension = false;
    QString _beforeExtension;

    QPointer<ShellStackWidget> _shells;
    QTimer *_shellWatch = nullptr; // looks for a shell while none answers
};

} // namespace ruva::tools
