#pragma once
// The request objects of introspection. The text control works out what to ask for and hands
// one of these to its subclass (processCallTip / processAutoComp); the subclass answers,
// possibly later, with finish() (show it) or setBuffer() (only remember it, for an answer to
// a request that is no longer the newest). The last answer is buffered on the control for a
// few seconds so that repeated requests for the same name are answered without asking again.

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace ruva
{

class BaseTextCtrl;

// Names under which the kernel stores an evaluated non-simple expression.
inline const QString calltipIntermediateName = QStringLiteral("__ruva__calltip");
inline const QString autocompIntermediateName = QStringLiteral("__ruva__autocomp");

// Seconds on a monotonic clock; buffers compare their expiry with it.
double introspectionTime();

// One call-tip attempt.
class CallTipObject
{
public:
    CallTipObject(BaseTextCtrl *textCtrl, const QString &name, int offset,
                  bool useIntermediateResult = false);

    // The control that asked (null once it is gone: answers are then dropped).
    QPointer<BaseTextCtrl> textCtrl;
    // The full expression left of the open parenthesis.
    QString name;
    QString bufferName;
    // Characters left of the cursor where the call tip is anchored.
    int offset = 0;
    bool useIntermediateResult = false;

    // Shows the buffered call tip when it is for this name and still valid.
    bool tryUsingBuffer();
    // Buffers the answer and shows it.
    void finish(const QString &callTipText);
    // Remembers the answer for `timeout` seconds without showing it.
    void setBuffer(const QString &callTipText, double timeout = 4);
    // Whether this is the newest call-tip request of its control (an older one only buffers).
    bool isCurrent() const;

private:
    friend class BaseTextCtrl;
    // Shows the call tip and the help on its name.
    void _finish(const QString &callTipText);

    quint64 _serial = 0;
};

// One completion attempt.
class AutoCompObject
{
public:
    AutoCompObject(BaseTextCtrl *textCtrl, const QString &name, const QString &needle,
                   bool useIntermediateResult = false);

    QPointer<BaseTextCtrl> textCtrl;
    // The object expression whose attributes are wanted; empty for a bare word; ends in "["
    // for a key look-up.
    QString name;
    QString bufferName;
    // The partial word typed so far (may be empty).
    QString needle;
    // Candidate names, duplicates removed.
    QSet<QString> names;
    bool useIntermediateResult = false;

    void addNames(const QStringList &names);
    // Shows the buffered names when they are for this name and still valid.
    bool tryUsingBuffer();
    // Buffers the collected names and shows them.
    void finish();
    // Buffers `names` (the collected names when absent) for `timeout` seconds (5 for an
    // object, 1 for a bare word when absent); returns the sorted list.
    QStringList setBuffer(const std::optional<QStringList> &names = {},
                          std::optional<double> timeout = {});
    // The object name, or its longest dotted prefix, that is in `importNames`.
    std::optional<QString> nameInImportNames(const QStringList &importNames) const;

    // Whether this is the newest completion request of its control.
    bool isCurrent() const;

private:
    friend class BaseTextCtrl;
    // Shows a sorted list of names.
    void _finish(const QStringList &names);

    quint64 _serial = 0;
};

// Sorts names case-insensitively (by their upper-case form), as the completion list shows them.
QStringList sortedCompletionNames(const QStringList &names);

} // namespace ruva
