#pragma once
// FictiveObject: one node of the light structure tree that the source structure
// parser builds from a file's text (classes, functions, methods, instance
// attributes, imports, the main guard, cells and to-do comments with their line
// spans). ParseResult: the tree of one parse, with its import list and the
// identifier of the editor whose text was parsed.
//
// A ParseResult is built by the parser thread and never changed after it is
// published, so any thread may read it without locking. Its nodes live in the
// result's own store; handles to single nodes share ownership of the whole
// result (see ParseResult::handle), so a node never outlives its tree.

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace ruva
{

class FictiveObject
{
public:
    // Sentinel of `linenr2`: the block runs to the end of the text.
    static constexpr int openEnd = 9999999;

    FictiveObject(const QString &type, const QString &name, int linenr, int indent)
        : type(type), name(name), linenr(linenr), indent(indent)
    {
    }

    bool isA(const char *t) const { return type == QLatin1String(t); }
    bool isClassOrDef() const { return isA("class") || isA("def"); }

    // "root", "class", "def", "attribute", "nameismain", "import", "cell" or "todo".
    QString type;
    QString name;
    int linenr = 0;        // from 1; 0 for the root
    int linenr2 = openEnd; // first line after the item's block
    int indent = 0;        // leading whitespace characters; -1 for the root
    std::vector<FictiveObject *> children;
    FictiveObject *parent = nullptr;
    QString sig;         // "def": the parameter text
    QStringList supers;  // "class": base class expressions
    QStringList members; // "class": method and instance attribute names
    QString selfname;    // "def" directly in a class: first parameter; null otherwise
    QString text;        // "import" and "nameismain": the code part of the line
};

class ParseResult
{
public:
    explicit ParseResult(const QString &editorId);
    ParseResult(const ParseResult &) = delete;
    ParseResult &operator=(const ParseResult &) = delete;

    const FictiveObject *rootItem() const { return _root; }
    const std::vector<FictiveObject *> &importList() const { return _imports; }
    const QString &editorId() const { return _editorId; }
    bool isMatch(const QString &editorId) const { return editorId == _editorId; }

    // A node handle that keeps the whole result alive.
    static std::shared_ptr<const FictiveObject>
    handle(const std::shared_ptr<const ParseResult> &result, const FictiveObject *item)
    {
        if (!item)
            return nullptr;
        return std::shared_ptr<const FictiveObject>(result, item);
    }

    // Building (parser thread only, before publication).
    FictiveObject *make(const QString &type, const QString &name, int linenr, int indent);
    FictiveObject *root() { return _root; }
    std::vector<FictiveObject *> &imports() { return _imports; }

private:
    QString _editorId;
    std::deque<FictiveObject> _store;
    FictiveObject *_root;
    std::vector<FictiveObject *> _imports;
};

} // namespace ruva
