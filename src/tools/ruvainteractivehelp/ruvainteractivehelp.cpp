/*
 * Builds the help tool's widget and runs its lookups. A name typed, clicked as a help: link,
 * reached through back or forward, or sent by a completion list goes through _show, which asks the
 * current shell's kernel for "helpInfo" and renders the reply with helpHtml. Each lookup
 * increments _request, so only the newest reply reaches the browser. With no live shell, _show
 * shows a message and waits, and both a half-second timer and the shell stack's signals repeat the
 * lookup of _currentName once a shell appears. Pages driven by an extension remember the page
 * shown before, so closing the list restores it without touching the history.
 */
#include "tools/ruvainteractivehelp/ruvainteractivehelp.h"

#include "core/kernel/kernelprotocol.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "tools/ruvainteractivehelp/docrenderer.h"
#include "util/locale.h"
#include "util/logging.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ruva::tools
{

namespace
{

// Looks up translations under the "ruvainteractivehelp" context.
QString trHelp(const char *text)
{
    return translate("ruvainteractivehelp", QString::fromUtf8(text));
}

QString qs(const std::string &s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// A missing key or a non-string value gives an empty QString, which helpHtml treats as absent.
QString entry(const tavik::Value &info, const char *key)
{
    const tavik::Value *v = info.find(tavik::Value(std::string(key)));
    return v && v->is_string() ? qs(v->as_string()) : QString();
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

QString page(const QString &body)
{
    return QStringLiteral("<html><body>%1</body></html>").arg(body);
}

} // namespace

RuvaInteractiveHelp::RuvaInteractiveHelp(QWidget *parent) : QWidget(parent)
{
    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("back"));
    _back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    _back->setToolTip(trHelp("Back"));
    _back->setAutoRaise(true);
    _forward = new QToolButton(this);
    _forward->setObjectName(QStringLiteral("forward"));
    _forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    _forward->setToolTip(trHelp("Forward"));
    _forward->setAutoRaise(true);
    _text = new QLineEdit(this);
    _text->setObjectName(QStringLiteral("name"));
    _text->setPlaceholderText(trHelp("Name of an object, e.g. os.path.join"));
    _text->setClearButtonEnabled(true);

    _browser = new QTextBrowser(this);
    _browser->setObjectName(QStringLiteral("browser"));
    // The browser follows no links itself: anchorClicked goes to _onAnchor, which turns help:
    // links into lookups and hands only http and https links to the desktop.
    _browser->setOpenLinks(false);
    _browser->document()->setDefaultStyleSheet(QStringLiteral(
        "h2 { margin-bottom: 2px; } h3 { margin-top: 12px; margin-bottom: 4px; }"
        "pre { margin-left: 12px; } dd { margin-bottom: 4px; }"
        ".sig { font-family: monospace; } .meta { color: gray; }"));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    bar->addWidget(_back);
    bar->addWidget(_forward);
    bar->addWidget(_text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(_browser, 1);

    connect(_back, &QToolButton::clicked, this, &RuvaInteractiveHelp::goBack);
    connect(_forward, &QToolButton::clicked, this, &RuvaInteractiveHelp::goForward);
    // This is the tool's two-argument setObjectName, not QObject's, so pressing Enter records the
    // name in the history.
    connect(_text, &QLineEdit::returnPressed, this,
            [this] { setObjectName(_text->text().trimmed(), true); });
    connect(_browser, &QTextBrowser::anchorClicked, this, &RuvaInteractiveHelp::_onAnchor);

    // The shell stack may come after the tool, and shells start later still.
    _shellWatch = new QTimer(this);
    _shellWatch->setInterval(500);
    // Each tick looks for a shell stack again and repeats a waiting lookup once a shell counts as
    // live; _show stops the timer when it finds a shell.
    connect(_shellWatch, &QTimer::timeout, this, [this] {
        _watchShells();
        if (_waitingForShell && _currentShell())
            _show(_currentName);
    });

    // Connects to an existing shell stack before the first page; the empty name shows either the
    // start text or the no-shell message.
    _watchShells();
    _updateButtons();
    _show(QString());
}

RuvaInteractiveHelp::~RuvaInteractiveHelp() = default;

QTextEdit *RuvaInteractiveHelp::browser() const
{
    return _browser;
}

void RuvaInteractiveHelp::setObjectName(const QString &name, bool addToHistory)
{
    const QString n = name.trimmed();
    // Whatever an extension was showing gives way to a deliberate request.
    _fromExtension = false;
    // A name enters the history only when it is non-empty and differs from the entry at the
    // current index, and entries after the index are dropped first. Example: history [a, b, c] at
    // index 0, asking for d gives [a, d] at index 1. An empty name is still shown but not
    // recorded.
    if (addToHistory && !n.isEmpty() &&
        (_historyIndex < 0 || _history.value(_historyIndex) != n)) {
        _history = _history.mid(0, _historyIndex + 1);
        _history.append(n);
        _historyIndex = _history.size() - 1;
    }
    _text->setText(n);
    _updateButtons();
    _show(n);
}

void RuvaInteractiveHelp::helpFromExtension(const QString &name, const QString &source,
                                            bool addToHistory)
{
    Q_UNUSED(source)
    if (name.isNull()) {
        // The list or tip closed: give back the page from before it.
        if (_fromExtension) {
            _fromExtension = false;
            _text->setText(_beforeExtension);
            _show(_beforeExtension);
        }
        return;
    }
    // A name that is empty but not null leaves the current page as it is.
    if (name.trimmed().isEmpty())
        return;
    // Recording in the history makes this a deliberate request, which also ends extension mode.
    if (addToHistory) {
        setObjectName(name, true);
        return;
    }
    // Only the first of a run of extension requests saves the page to return to, so moving through
    // list entries does not overwrite it.
    if (!_fromExtension) {
        _fromExtension = true;
        _beforeExtension = _currentName;
    }
    _text->setText(name.trimmed());
    _show(name.trimmed());
}

void RuvaInteractiveHelp::goBack()
{
    if (!canGoBack())
        return;
    --_historyIndex;
    // Clearing extension mode stops a later list close from replacing this history page.
    _fromExtension = false;
    _text->setText(_history.at(_historyIndex));
    _updateButtons();
    _show(_history.at(_historyIndex));
}

void RuvaInteractiveHelp::goForward()
{
    if (!canGoForward())
        return;
    ++_historyIndex;
    _fromExtension = false;
    _text->setText(_history.at(_historyIndex));
    _updateButtons();
    _show(_history.at(_historyIndex));
}

void RuvaInteractiveHelp::_updateButtons()
{
    _back->setEnabled(canGoBack());
    _forward->setEnabled(canGoForward());
}

void RuvaInteractiveHelp::_watchShells()
{
    ShellStackWidget *shells = app().shells.get();
    // The retry is connected once per shell stack object. _shells is a QPointer, so a destroyed
    // stack reads as null and a new one gets connected.
    if (!shells || shells == _shells)
        return;
    _shells = shells;
    // A shell that starts (or becomes current) answers what was asked while there was none.
    auto retry = [this] {
        if (_waitingForShell && _currentShell())
            _show(_currentName);
    };
    connect(shells, &ShellStackWidget::currentShellChanged, this, retry);
    connect(shells, &ShellStackWidget::currentShellStateChanged, this, retry);
}

PythonShell *RuvaInteractiveHelp::_currentShell() const
{
    ShellStackWidget *shells = app().shells.get();
    PythonShell *shell = shells ? shells->getCurrentShell() : nullptr;
    const KernelStatus status = shell ? shell->session()->status() : KernelStatus();
    // A shell counts only when its session is not lost and its kernel status is set and not Dead;
    // anything else puts _show into waiting mode.
    if (!shell || shell->session()->isLost() || status.isNone() || status == KernelStatus::Dead)
        return nullptr;
    return shell;
}

void RuvaInteractiveHelp::_showMessage(const QString &name, const QString &html)
{
    _browser->setHtml(page(html));
    emit helpShown(name);
}

void RuvaInteractiveHelp::_show(const QString &name)
{
    _watchShells();
    // Set even when no shell answers, so the retry asks again for the same name.
    _currentName = name;
    // Every call takes a new number. The callback and _onReply drop an answer whose number is no
    // longer the latest, so a slow reply never replaces a newer page.
    const int request = ++_request;
    PythonShell *shell = _currentShell();
    _waitingForShell = !shell;
    if (_waitingForShell)
        _shellWatch->start();
    else
        _shellWatch->stop();
    if (!shell) {
        QString html = QStringLiteral("<p><b>%1</b></p><p>%2</p>")
                           .arg(esc(trHelp("No shell is running.")),
                                esc(trHelp("Help comes from the objects in a running shell. Start a "
                                       "shell (Shell menu) and the help will show here.")));
        if (!name.isEmpty())
            html = QStringLiteral("<h2>%1</h2>").arg(esc(name)) + html;
        _showMessage(name, html);
        return;
    }
    if (name.isEmpty()) {
        _showMessage(name, QStringLiteral("<p>%1</p>").arg(esc(trHelp(
            "Type the name of an object in the box above and press Enter, or highlight an "
            "entry of a completion list, to see its help here."))));
        return;
    }
    // The name goes as the only element of the request tuple. A null future means no request went
    // out, and the page stays as it was.
    const tavik::Future::Ptr future = shell->session()->request(
        "helpInfo", tavik::Value::tuple({tavik::Value(name.toStdString())}));
    if (!future)
        return;
    // The callback may run after the widget is gone; the QPointer turns that into an early return.
    QPointer<RuvaInteractiveHelp> self(this);
    future->add_done_callback([self, request, name](tavik::Future::Ptr f) {
        if (!self || request != self->_request)
            return;
        if (f->cancelled()) {
            self->_showMessage(name, QStringLiteral("<h2>%1</h2><p>%2</p>")
                                         .arg(esc(name), esc(trHelp("The shell did not answer; it "
                                                                "may be busy running code."))));
            return;
        }
        // A kernel-side error is logged and shown as a short message instead of help.
        if (const std::optional<std::string> error = f->exception(0)) {
            logLine(QStringLiteral("Introspect-exception: ") + QString::fromStdString(*error));
            self->_showMessage(name, QStringLiteral("<h2>%1</h2><p>%2</p>")
                                         .arg(esc(name), esc(trHelp("The shell could not give help "
                                                                "on this name."))));
            return;
        }
        self->_onReply(request, name, f->result(0));
    });
}

void RuvaInteractiveHelp::_onReply(int request, const QString &name, const tavik::Value &reply)
{
    if (request != _request)
        return;
    // Any answer that is not a map is taken to mean the name is unknown in the shell.
    if (!reply.is_map()) {
        _showMessage(name, QStringLiteral("<h2>%1</h2><p>%2</p>")
                               .arg(esc(name), esc(trHelp("No object with this name is known in "
                                                      "the shell."))));
        return;
    }
    // helpHtml already wraps the body in a full page, so _showMessage is not used here.
    _browser->setHtml(helpHtml(reply));
    emit helpShown(name);
}

QString RuvaInteractiveHelp::helpHtml(const tavik::Value &info)
{
    // Every field is optional and empty ones are left out. The separator comes only when there is
    // a docstring or text, and the "No documentation." note only when both are empty. Each kernel
    // value is HTML-escaped here, except the docstring, which docstringToHtml escapes itself.
    const QString name = entry(info, "name");
    const QString kind = entry(info, "kind");
    const QString type = entry(info, "type");
    const QString module = entry(info, "module");
    const QString signature = entry(info, "signature");
    const QString value = entry(info, "value");
    const QString doc = entry(info, "doc");
    const QString text = entry(info, "text");

    QString html = QStringLiteral("<h2>%1</h2>").arg(esc(name));
    if (!signature.isEmpty())
        html += QStringLiteral("<p class=\"sig\"><code>%1</code></p>").arg(esc(signature));
    QStringList meta;
    if (!type.isEmpty())
        meta << QStringLiteral("%1 <i>%2</i>").arg(esc(trHelp("Type:")), esc(type));
    // For a module the Module line would repeat the page's own name, so it is skipped.
    if (!module.isEmpty() && kind != QLatin1String("module"))
        meta << QStringLiteral("%1 <i>%2</i>").arg(esc(trHelp("Module:")), esc(module));
    if (!meta.isEmpty())
        html += QStringLiteral("<p class=\"meta\">%1</p>").arg(meta.join(QLatin1String(" &nbsp; ")));
    if (!value.isEmpty())
        html += QStringLiteral("<p>%1</p><pre>%2</pre>").arg(esc(trHelp("Value:")), esc(value));
    if (!doc.isEmpty() || !text.isEmpty())
        html += QStringLiteral("<hr>");
    if (!doc.isEmpty())
        html += docstringToHtml(doc);
    if (!text.isEmpty())
        html += QStringLiteral("<pre>%1</pre>").arg(esc(text));
    if (doc.isEmpty() && text.isEmpty())
        html += QStringLiteral("<p><i>%1</i></p>").arg(esc(trHelp("No documentation.")));
    return page(html);
}

void RuvaInteractiveHelp::_onAnchor(const QUrl &url)
{
    // For example, help:os.path.join has the path os.path.join and becomes a lookup recorded in
    // the history; schemes other than help, http and https are ignored.
    if (url.scheme() == QLatin1String("help")) {
        setObjectName(url.path(), true);
        return;
    }
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

} // namespace ruva::tools
