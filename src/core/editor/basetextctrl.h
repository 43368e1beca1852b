#pragma once
// BaseTextCtrl: the common base of the file editor and the shell console. A code editor with
// the application's look taken from the configuration, introspection (call tips and completion
// lists for the expression left of the cursor), help on names through the interactive help
// tool, and the keys that start introspection. It only works out what to ask for: subclasses
// answer by overriding processCallTip and processAutoComp.

#include "codeeditor/codeeditor.h"
#include "core/editor/introspection.h"
#include "core/editor/introspectionrules.h"

#include <QPoint>
#include <QTextCursor>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <optional>
#include <set>

namespace ruva
{

// The path made absolute, with doubled and mixed separators and "." / ".." parts resolved.
QString normalizePath(const QString &path);

// The keys of a text such as "Tab, Enter"; a value that is not text counts as "Tab".
std::set<int> acceptKeysFromValue(const QVariant &keys);

class BaseTextCtrl : public codeeditor::CodeEditor
{
    Q_OBJECT
public:
    explicit BaseTextCtrl(QWidget *parent = nullptr, const QVariantMap &options = {});
    ~BaseTextCtrl() override;

    // Sets the keys that accept a completion from a text such as "Tab, Enter".
    void setAutoCompletionAcceptKeysFromStr(const QVariant &keys);

    // The text of the cursor's line left of the cursor and its tokens.
    LineTokens getTokensUpToCursor(const QTextCursor &cursor) const;

    // Schedules introspection after the configured delay (1 ms when `delay` is false); a
    // later call within the delay replaces the pending one.
    void introspect(bool tryAutoComp = false, bool delay = true, bool advanced = false);
    // Performs the pending introspection (the delay timer's slot).
    void introspectNow();
    // An introspection is scheduled and has not run yet.
    bool introspectionPending() const { return _pending.has_value(); }

    // Answering: overridden by subclasses; nothing happens here.
    virtual void processCallTip(std::shared_ptr<CallTipObject> cto);
    virtual void processAutoComp(std::shared_ptr<AutoCompObject> aco);

    // Help on the selection, or on the expression at a global screen position.
    void helpOnText(const QPoint &globalPos);
    // Shows help on `name` ("autocomplete" or "calltip" as source) in the interactive help
    // tool, when it is loaded and a shell exists.
    static void processHelp(const QString &name, const QString &source, bool addToHist = false);
    // Tells the help tool that the call tip or completion list closed.
    static void restoreHelp(const QString &source);
    // The full name of a highlighted completion entry, or nothing for no help.
    std::optional<QString> fullAutocompleteName(const QString &name) const;
    void updateHelpFromAutocomplete(const QString &name);

    // The buffers of the last answers (see CallTipObject and AutoCompObject).
    QString _callTipBuffer_name;
    std::optional<QString> _callTipBuffer_intermediateResultName;
    double _callTipBuffer_time = 0;
    QString _callTipBuffer_result;
    QString _autoCompBuffer_name;
    std::optional<QString> _autoCompBuffer_intermediateResultName;
    double _autoCompBuffer_time = 0;
    QStringList _autoCompBuffer_result;

    // Serial numbers of the newest requests (a request object compares its own with them).
    quint64 lastCallTipSerial() const { return _callTipSerial; }
    quint64 lastAutoCompSerial() const { return _autoCompSerial; }

    bool event(QEvent *event) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _applyConfig();
    void _introspectCallTip(const LineTokens &t, const QTextCursor &cursor, bool advanced);
    void _introspectAutoComp(const LineTokens &t, bool advanced);

    struct Pending {
        LineTokens tokens;
        QTextCursor cursor;
        bool tryAutoComp = false;
        bool advanced = false;
    };
    QTimer *_delayTimer = nullptr;
    std::optional<Pending> _pending;
    quint64 _callTipSerial = 0;
    quint64 _autoCompSerial = 0;
};

} // namespace ruva
