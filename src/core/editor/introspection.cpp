/*
 * Implements the call-tip and completion request objects and the answer buffer they share on their
 * control. A request first tries tryUsingBuffer, which shows the control's buffered answer when
 * the buffered name matches its bufferName and the expiry still lies ahead of introspectionTime.
 * Otherwise the answer arrives later through finish, which stores it in the control's buffer
 * fields and then shows it, or through setBuffer, which only stores it. isCurrent compares the
 * request's serial with the control's latest one, and each step does nothing once the control is
 * gone.
 */
#include "core/editor/introspection.h"

#include "core/editor/basetextctrl.h"

#include <algorithm>
#include <chrono>

namespace ruva
{

namespace
{
// Intermediate results stay valid until another expression is asked for.
constexpr double kForever = 10000000000.0;
} // namespace

// Only differences matter, since expiry times are this value plus a timeout in seconds.
double introspectionTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() + 1.0;
}

QStringList sortedCompletionNames(const QStringList &names)
{
    QStringList sorted = names;
    // The sort is stable, so names that are equal in upper case, such as abc and ABC, keep their
    // input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    return sorted;
}

// --- CallTipObject

CallTipObject::CallTipObject(BaseTextCtrl *textCtrl_, const QString &name_, int offset_,
                             bool useIntermediateResult_)
    : textCtrl(textCtrl_), name(name_), bufferName(name_), offset(offset_),
      useIntermediateResult(useIntermediateResult_)
{
}

bool CallTipObject::tryUsingBuffer()
{
    BaseTextCtrl *ctrl = textCtrl;
    if (!ctrl)
        return false;
    // This matches bufferName, not name. Both start as the expression, but bufferName is a public
    // field that the caller may change.
    if (bufferName == ctrl->_callTipBuffer_name &&
        introspectionTime() < ctrl->_callTipBuffer_time) {
        _finish(ctrl->_callTipBuffer_result);
        return true;
    }
    return false;
}

void CallTipObject::finish(const QString &callTipText)
{
    // An intermediate result stays valid until another expression replaces the buffer; any other
    // answer stays valid for 4 seconds.
    setBuffer(callTipText, useIntermediateResult ? kForever : 4);
    _finish(callTipText);
}

void CallTipObject::setBuffer(const QString &callTipText, double timeout)
{
    BaseTextCtrl *ctrl = textCtrl;
    if (!ctrl)
        return;
    ctrl->_callTipBuffer_name = bufferName;
    ctrl->_callTipBuffer_intermediateResultName =
        useIntermediateResult ? std::optional<QString>(calltipIntermediateName) : std::nullopt;
    ctrl->_callTipBuffer_time = introspectionTime() + timeout;
    ctrl->_callTipBuffer_result = callTipText;
}

void CallTipObject::_finish(const QString &callTipText)
{
    BaseTextCtrl *ctrl = textCtrl;
    if (!ctrl)
        return;
    // Signatures are plain text: defaults such as <no_default> or a < b must not read as markup.
    ctrl->calltipShow(offset, callTipText.toHtmlEscaped(), !useIntermediateResult);
    BaseTextCtrl::processHelp(name, QStringLiteral("calltip"));
}

bool CallTipObject::isCurrent() const
{
    BaseTextCtrl *ctrl = textCtrl;
    return ctrl && _serial == ctrl->lastCallTipSerial();
}

// --- AutoCompObject

AutoCompObject::AutoCompObject(BaseTextCtrl *textCtrl_, const QString &name_,
                               const QString &needle_, bool useIntermediateResult_)
    : textCtrl(textCtrl_), name(name_), bufferName(name_), needle(needle_),
      useIntermediateResult(useIntermediateResult_)
{
}

void AutoCompObject::addNames(const QStringList &more)
{
    for (const QString &n : more)
        names.insert(n);
}

bool AutoCompObject::tryUsingBuffer()
{
    BaseTextCtrl *ctrl = textCtrl;
    if (!ctrl)
        return false;
    if (bufferName == ctrl->_autoCompBuffer_name &&
        introspectionTime() < ctrl->_autoCompBuffer_time) {
        _finish(ctrl->_autoCompBuffer_result);
        return true;
    }
    return false;
}

void AutoCompObject::finish()
{
    // No list is given, so the collected names are sorted and buffered.
    const QStringList sorted = setBuffer(
        std::nullopt, useIntermediateResult ? std::optional<double>(kForever) : std::nullopt);
    _finish(sorted);
}

QStringList AutoCompObject::setBuffer(const std::optional<QStringList> &given,
                                      std::optional<double> timeout)
{
    // The sorted list is returned even when the control is gone, so the caller can still use it.
    const QStringList sorted = sortedCompletionNames(given ? *given : QStringList(names.values()));
    // An empty bufferName means a bare word, which is buffered for 1 second; an object's
    // attributes are buffered for 5.
    const double seconds = timeout ? *timeout : (bufferName.isEmpty() ? 1.0 : 5.0);
    if (BaseTextCtrl *ctrl = textCtrl) {
        ctrl->_autoCompBuffer_name = bufferName;
        ctrl->_autoCompBuffer_intermediateResultName =
            useIntermediateResult ? std::optional<QString>(autocompIntermediateName) : std::nullopt;
        ctrl->_autoCompBuffer_time = introspectionTime() + seconds;
        ctrl->_autoCompBuffer_result = sorted;
    }
    return sorted;
}

void AutoCompObject::_finish(const QStringList &sortedNames)
{
    BaseTextCtrl *ctrl = textCtrl;
    if (!ctrl)
        return;
    ctrl->autocompleteShow(needle.length(), sortedNames, !name.isEmpty());
}

std::optional<QString> AutoCompObject::nameInImportNames(const QStringList &importNames) const
{
    // Drops one dotted part per round. For os.path.join with import names [os.path], it tries
    // os.path.join, then os.path, and returns os.path; an empty name gives nullopt.
    QString candidate = name;
    while (!candidate.isEmpty()) {
        if (importNames.contains(candidate))
            return candidate;
        const int dot = candidate.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        candidate.truncate(dot);
    }
    return std::nullopt;
}

bool AutoCompObject::isCurrent() const
{
    BaseTextCtrl *ctrl = textCtrl;
    // Returns false once the control is gone, and for any request older than the control's last
    // one.
    return ctrl && _serial == ctrl->lastAutoCompSerial();
}

} // namespace ruva
