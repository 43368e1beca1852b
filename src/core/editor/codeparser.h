#pragma once
// CodeParser: the source structure parser. A background thread turns snapshots
// of editor texts into FictiveObject trees (ParseResult), line by line with a few
// regular expressions, so half-written code still yields what it can. The main
// thread queues texts with parseThis() and asks questions about the latest
// result of an editor: names for completion, classes, signatures and imports.
//
// ParserNotifier: the small main-thread object through which the parser reports
// a finished parse. The editor tabs take it over: they register themselves with
// setEditors(this) and forward the notifier's parserDone() as their own signal
// (connect(parser.notifier(), &ParserNotifier::parserDone, tabs, &Tabs::parserDone)).
// Until an editor collection is registered, results are stored without a
// notification.

#include "core/editor/fictiveobject.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>

class QPlainTextEdit;
class QTextCursor;

namespace ruva
{

class ParserNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ParserNotifier(QObject *parent = nullptr) : QObject(parent) {}

    // The application's editor collection; null while it does not exist.
    void setEditors(QObject *editors) { _editors = editors; }
    QObject *editors() const { return _editors; }

signals:
    // A parse finished and its result is stored (only with an editor collection).
    void parserDone();
    // A result for this editor identifier was stored (always emitted).
    void resultStored(const QString &editorId);

private:
    friend class CodeParser;
    void _deliver(const QString &editorId);

    QPointer<QObject> _editors;
};

class CodeParser
{
public:
    using Result = ParseResult;
    using ResultPtr = std::shared_ptr<const ParseResult>;
    using ItemPtr = std::shared_ptr<const FictiveObject>;

    // Create on the main thread: the notifier lives where the parser is made.
    CodeParser();
    // Asks the thread to end; a thread still busy is left to finish on its own,
    // so destruction never blocks and the thread never keeps the program open.
    ~CodeParser();
    CodeParser(const CodeParser &) = delete;
    CodeParser &operator=(const CodeParser &) = delete;

    void start();
    // Sets the exit flag and waits up to `timeout` seconds; true when the thread ended.
    bool stop(double timeout = 1.0);
    bool isRunning() const;

    ParserNotifier *notifier() const { return _notifier; }
    void setEditors(QObject *editors) { _notifier->setEditors(editors); }

    // Queue a snapshot of an editor's text; replaces a pending one for the same editor.
    void parseThis(const QString &text, const QString &editorId);
    void parseThis(const QPlainTextEdit *editor, const QString &editorId);

    ResultPtr getResult(const QString &editorId) const;
    // Drops an editor's pending text and stored result (its editor is gone); an analysis of
    // it that is under way is not stored.
    void forget(const QString &editorId);

    // Queries about an editor's latest result at its cursor (block number from 0,
    // position in the block).
    QStringList getFictiveNameSpace(const QString &editorId, const QTextCursor &cursor) const;
    QStringList getFictiveNameSpace(const QString &editorId, int line, int column) const;
    ItemPtr getFictiveClass(const QString &name, const QString &editorId, const QTextCursor &cursor,
                            bool handleSelf = false) const;
    ItemPtr getFictiveClass(const QString &name, const QString &editorId, int line, int column,
                            bool handleSelf = false) const;
    // Null QString when there is no signature.
    QString getFictiveSignature(const QString &name, const QString &editorId,
                                const QTextCursor &cursor, bool handleSelf = false) const;
    QString getFictiveSignature(const QString &name, const QString &editorId, int line, int column,
                                bool handleSelf = false) const;
    // Imported names in line order, and for each name the statement that imports it alone
    // (ImportStatement; a later line wins, names without one are left out).
    std::pair<QStringList, QHash<QString, QString>>
    getFictiveImports(const QString &editorId) const;

    // Number of analyses finished by the thread (for diagnostics and tests).
    int analysisCount() const;

    // The analysis itself, usable on any thread. Returns null when `exitFlag`
    // was raised before the analysis finished.
    static std::shared_ptr<ParseResult> analyze(const QString &text, const QString &editorId,
                                                const std::atomic<bool> *exitFlag = nullptr);
    // Blanks the inside of triple-quoted strings, keeping every line break.
    static QString washMultilineStrings(QString text, const std::atomic<bool> *exitFlag = nullptr);
    // First occurrence of `s` at or after `i` outside single-line strings and comments.
    static int findString(const QString &text, const QString &s, int i);
    // A name by the identifier rules of Python; a dotted name is not valid.
    static bool IsValidName(const QString &name);
    static QStringList ParseImport(const QString &names);
    // The import statement for one imported name of an import line's code part, rebuilt
    // from its checked parts ("import a.b as c", "from a.b import c as d"); empty when the
    // line does not import the name in a form that can be rebuilt. Whatever else the line
    // holds (more names, a statement after ";") is left out, so that running the result
    // imports that one name and does nothing else.
    static QString ImportStatement(const QString &code, const QString &name);

private:
    struct Shared;
    ItemPtr _getFictiveItem(const QString &name, const char *type, const QString &editorId,
                            int line, int column, bool handleSelf) const;
    static const FictiveObject *_getFictiveCurrentClass(const ParseResult &result, int line,
                                                        int column, const QString &selfname);

    std::shared_ptr<Shared> _shared;
    ParserNotifier *_notifier;
};

} // namespace ruva
