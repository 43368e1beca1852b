// The shell's answers to call-tip and completion requests: it asks its kernel.

#include "core/app.h"
#include "core/editor/basetextctrl.h"
#include "core/editor/codeparser.h"
#include "core/editor/introspection.h"
#include "core/kernel/kernelprotocol.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "util/config.h"
#include "util/logging.h"

#include <QPointer>
#include <QThread>

namespace ruva
{

namespace
{

QString qs(const std::string &s)
{
    // The explicit byte length converts the whole UTF-8 string, including data after an embedded
    // zero byte.
    return QString::fromUtf8(s.data(), int(s.size()));
}

tavik::Value args1(const QString &text)
{
    // Each introspection request takes a single string argument in a one-element tuple.
    return tavik::Value::tuple({tavik::Value(text.toStdString())});
}

// Logs a failed request; true when the reply is to be dropped (cancelled or failed).
bool failed(const tavik::Future::Ptr &future)
{
    // A cancelled request is dropped silently; only an exception is logged.
    if (future->cancelled())
        return true;
    const std::optional<std::string> error = future->exception(0);
    if (error) {
        logLine(QStringLiteral("Introspect-exception: ") + QString::fromStdString(*error));
        return true;
    }
    return false;
}

// Cap on dictionary-key completions before the list is cut.
constexpr int MaxKeyEntries = 200;

} // namespace

bool PythonShell::_isCurrentControl(QWidget *control) const
{
    if (!control)
        return false;
    // The current editor is checked first. With a shell stack, any other control counts only when
    // it is the stack's current shell.
    if (EditorLink *link = editorLink())
        if (control == link->currentEditor())
            return true;
    if (ShellStackWidget *stack = app().shells)
        return control == stack->getCurrentShell();
    // Without a shell stack a shell on its own is the current one.
    return control == this;
}

void PythonShell::processCallTip(std::shared_ptr<CallTipObject> cto)
{
    if (!cto)
        return;
    // A buffered answer is reused only for a request made from this shell's own text.
    if (cto->textCtrl == this && cto->tryUsingBuffer())
        return;
    // Repeated attempts while the kernel works find this empty answer instead of asking again.
    cto->setBuffer(QString(), 4);
    // Remembering the newest request lets the reply to an older one fill that request's buffer
    // instead of showing a stale tip.
    _currentCTO = cto;
    _askCallTip(cto);
}

void PythonShell::_askCallTip(std::shared_ptr<CallTipObject> cto)
{
    const char *method =
        cto->useIntermediateResult ? "signatureWithIntermediateResult" : "signature";
    const tavik::Future::Ptr future = _session->request(method, args1(cto->name));
    if (!future)
        return;
    QPointer<PythonShell> self(this);
    future->add_done_callback([self, cto](tavik::Future::Ptr f) {
        if (!self || failed(f))
            return;
        const tavik::Value reply = f->result(0);
        BaseTextCtrl *control = cto->textCtrl.data();
        QString text = reply.is_string() ? qs(reply.as_string()) : QString();
        // A reply for a control that is no longer current, or an empty tip, cancels autocompletion
        // on that control.
        if (!self->_isCurrentControl(control) || text.isEmpty()) {
            if (control)
                control->autocompleteCancel();
            return;
        }
        if (cto->useIntermediateResult) {
            // An intermediate reply lacking calltipIntermediateName at its start is dropped;
            // otherwise that prefix is replaced by the requested name.
            if (!text.startsWith(calltipIntermediateName))
                return;
            text = cto->name + text.mid(calltipIntermediateName.size());
        }
        // Only the newest request shows its tip; older ones keep theirs in the buffer.
        if (self->_currentCTO == cto)
            cto->finish(text);
        else
            cto->setBuffer(text);
    });
}

void PythonShell::processAutoComp(std::shared_ptr<AutoCompObject> aco)
{
    if (!aco)
        return;
    if (aco->textCtrl == this && aco->tryUsingBuffer())
        return;
    // An empty name completes the shell's builtins and, unless the setting is off (it defaults to
    // on), keywords and soft keywords, before the kernel adds its own names. A lone "[" asks
    // nothing.
    if (aco->name.isEmpty()) {
        aco->addNames(builtins());
        kel::DictPtr cfg = config();
        if (cfg && cfg->getPath("settings.autoComplete_keywords", kel::Value(1)).truthy()) {
            aco->addNames(keywords());
            aco->addNames(softKeywords());
        }
    } else if (aco->name == QLatin1String("[")) {
        return;
    }
    aco->setBuffer();
    _currentACO = aco;
    _askAutoComp(aco);
}

void PythonShell::_askAutoComp(std::shared_ptr<AutoCompObject> aco)
{
    // Example: "d[" asks dir2 for "d" to list its keys; "d" asks dir.
    const bool keys = aco->name.endsWith(QLatin1Char('['));
    const QString name = keys ? aco->name.left(aco->name.size() - 1) : aco->name;
    const char *method = aco->useIntermediateResult
                             ? (keys ? "dir2WithIntermediateResult" : "dirWithIntermediateResult")
                             : (keys ? "dir2" : "dir");
    const tavik::Future::Ptr future = _session->request(method, args1(name));
    if (!future)
        return;
    QPointer<PythonShell> self(this);
    future->add_done_callback([self, aco, keys](tavik::Future::Ptr f) {
        if (!self || failed(f))
            return;
        BaseTextCtrl *control = aco->textCtrl.data();
        if (!self->_isCurrentControl(control)) {
            if (control)
                control->autocompleteCancel();
            return;
        }
        const tavik::Value reply = f->result(0);
        QStringList found;
        if (keys) {
            if (reply.is_sequence()) {
                for (const tavik::Value &entry : reply.items()) {
                    const tavik::Value &first =
                        entry.is_sequence() && entry.size() > 0 ? entry[0] : entry;
                    if (!first.is_string())
                        continue;
                    const QString n = qs(first.as_string());
                    // The outer characters are cut: "['a']" gives "'a'". Strings shorter than 2 or
                    // not starting with '[' are skipped.
                    if (n.startsWith(QLatin1Char('[')) && n.size() >= 2)
                        found << n.mid(1, n.size() - 2);
                }
            }
            // Example: 250 keys keep the first 199, then a marker line and the 250th, 201 lines in
            // all.
            if (found.size() > MaxKeyEntries) {
                const QString last = found.last();
                found = found.mid(0, MaxKeyEntries - 1);
                found << QStringLiteral("# ... too many entries") << last;
            }
        } else if (reply.is_sequence()) {
            for (const tavik::Value &item : reply.items())
                if (item.is_string())
                    found << qs(item.as_string());
        }
        aco->addNames(found);

        // A non-empty name with no names from the kernel or from earlier steps tries an
        // auto-import. The request is then neither finished nor buffered here.
        if (!aco->name.isEmpty() && found.isEmpty() && aco->names.isEmpty()) {
            self->_tryAutoImport(aco);
            return;
        }
        if (self->_currentACO == aco)
            aco->finish();
        else
            aco->setBuffer();
    });
}

bool PythonShell::_tryAutoImport(const std::shared_ptr<AutoCompObject> &aco)
{
    EditorLink *link = editorLink();
    CodeParser *parser = app().parser.get();
    if (!link || !parser)
        return false;
    // Only the editor that is open now supplies import lines.
    const QString editorId = link->currentEditorId();
    if (editorId.isEmpty())
        return false;
    const auto imports = parser->getFictiveImports(editorId);
    const std::optional<QString> name = aco->nameInImportNames(imports.first);
    if (!name)
        return false;
    const QString line = imports.second.value(*name).trimmed();
    // Each import line is sent at most once per kernel; restart() clears the list. This also ends
    // the chain of retries through processAutoComp.
    if (line.isEmpty() || _importAttempts.contains(line))
        return false;
    _importAttempts << line;
    processLine(line + QStringLiteral("  # auto-import"));
    // Give the kernel a moment to import before asking again.
    QThread::msleep(200);
    aco->setBuffer(std::nullopt, 1.0);
    processAutoComp(aco);
    return true;
}

} // namespace ruva
