#pragma once
// RuvaLogger: the logger tool. A read-only editor that shows the program's log: the history
// so far when it opens, then every new write to standard output and standard error.

#include "core/toolcontract.h"

#include <QWidget>

#include <memory>

namespace ruva
{
class BaseTextCtrl;
}

namespace ruva::tools
{

class RuvaLogger : public QWidget, public LoggerTool, public CleanUpTool
{
    Q_OBJECT
public:
    explicit RuvaLogger(QWidget *parent = nullptr);
    ~RuvaLogger() override;

    void updateZoom() override;
    void updateFont() override;
    codeeditor::CodeEditor *loggerShell() const override;
    // Stops listening to the log (the main window is closing).
    void cleanUp() override;

    // Takes what was written since the last call into the editor (runs on the main thread).
    void _flushPending();

    // The most lines kept; older ones scroll away.
    static constexpr int MaxLines = 20000;

private:
    struct Feed;
    void _attach();
    void _detach();
    void _append(const QString &text);

    BaseTextCtrl *_logger_shell = nullptr;
    std::shared_ptr<Feed> _feed;
};

} // namespace ruva::tools
