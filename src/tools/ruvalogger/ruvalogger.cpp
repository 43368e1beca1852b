#include "tools/ruvalogger/ruvalogger.h"

#include "core/calllater.h"
#include "core/editor/basetextctrl.h"
#include "core/ruvalogging.h"
#include "util/config.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <mutex>

namespace ruva::tools
{

// The bridge between the writing threads and the widget. The log listener may run on any
// thread and must not touch the widget, so it only collects text here and schedules one
// flush on the main thread; the flush finds the widget through a guarded pointer.
struct RuvaLogger::Feed {
    std::mutex mutex;
    QString pending;
    bool scheduled = false;
    QPointer<RuvaLogger> logger; // written and read on the main thread only
};

namespace
{

// The feed whose listener is installed; only its owner removes the listeners again.
std::weak_ptr<void> &installedFeed()
{
    static std::weak_ptr<void> feed;
    return feed;
}

} // namespace

RuvaLogger::RuvaLogger(QWidget *parent) : QWidget(parent)
{
    _logger_shell = new BaseTextCtrl(this);
    _logger_shell->setObjectName(QStringLiteral("loggerShell"));
    _logger_shell->setReadOnly(true);
    _logger_shell->setMaximumBlockCount(MaxLines);
    _logger_shell->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_logger_shell);
    _attach();
}

RuvaLogger::~RuvaLogger()
{
    _detach();
}

void RuvaLogger::updateZoom()
{
    _logger_shell->setZoom(int(config()->getPath("view.zoom").intOr(0)));
}

void RuvaLogger::updateFont()
{
    const kel::Value name = config()->getPath("view.fontname");
    if (name.isString() && !name.toString().empty())
        _logger_shell->setFont(QString::fromStdString(name.toString()));
    else
        _logger_shell->setFont();
    // A new font resets the size; the zoom stays.
    updateZoom();
}

codeeditor::CodeEditor *RuvaLogger::loggerShell() const
{
    return _logger_shell;
}

void RuvaLogger::cleanUp()
{
    _detach();
}

void RuvaLogger::_attach()
{
    _feed = std::make_shared<Feed>();
    _feed->logger = this;
    std::weak_ptr<Feed> weak = _feed;
    LogListener listener = [weak](const QString &text) {
        const std::shared_ptr<Feed> feed = weak.lock();
        if (!feed)
            return;
        std::lock_guard<std::mutex> lock(feed->mutex);
        feed->pending += text;
        if (feed->scheduled)
            return;
        feed->scheduled = true;
        callLater(
            [weak] {
                if (const std::shared_ptr<Feed> f = weak.lock())
                    if (f->logger)
                        f->logger->_flushPending();
            },
            QStringLiteral("logger"));
    };
    installedFeed() = _feed;
    _append(splitConsole(listener, listener));
}

void RuvaLogger::_detach()
{
    if (!_feed)
        return;
    // Only the newest logger's listener is installed; an older one must not remove it.
    if (installedFeed().lock() == _feed) {
        splitConsole();
        installedFeed().reset();
    }
    _feed->logger = nullptr;
    _feed.reset();
}

void RuvaLogger::_flushPending()
{
    if (!_feed)
        return;
    QString text;
    {
        std::lock_guard<std::mutex> lock(_feed->mutex);
        text.swap(_feed->pending);
        _feed->scheduled = false;
    }
    _append(text);
}

void RuvaLogger::_append(const QString &text)
{
    if (text.isEmpty())
        return;
    QScrollBar *bar = _logger_shell->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextCursor cursor(_logger_shell->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    if (atBottom)
        bar->setValue(bar->maximum());
}

} // namespace ruva::tools
