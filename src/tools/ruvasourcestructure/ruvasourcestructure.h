#pragma once
// RuvaSourceStructure: the source structure tool. A tree of the classes, functions,
// methods, attributes, imports, cells and to-do comments of the current editor, built from
// the structure parser's latest result whenever the parser reports or another editor
// becomes current. The item that holds the editor's cursor is selected; clicking an item
// puts the cursor on its line. Which kinds are shown is kept in the tool's configuration
// section (tools.ruvasourcestructure.showTypes).

#include "core/editor/codeparser.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace ruva
{
class RuvaEditor;
}

namespace ruva::tools
{

class RuvaSourceStructure : public QWidget
{
    Q_OBJECT
public:
    explicit RuvaSourceStructure(QWidget *parent = nullptr);
    ~RuvaSourceStructure() override;

    // Every kind the tree can show, in menu order.
    static const QStringList &allTypes();
    static QStringList defaultTypes();
    QStringList shownTypes() const { return _showTypes; }
    // Shows or hides a kind (kept in the configuration) and rebuilds the tree.
    void setTypeShown(const QString &type, bool show);

    QTreeWidget *tree() const { return _tree; }

    // Shows a parse result (null: empty tree); `cursorLine` counts from 1 (0: no cursor).
    // The parser's notifications and the editor changes end here.
    void showResult(const CodeParser::ResultPtr &result, int cursorLine = 0);
    // Selects the innermost shown item whose lines hold `line` (from 1).
    void selectLine(int line);
    // The line (from 1) of an item; 0 for none.
    static int itemLine(const QTreeWidgetItem *item);

    // Reads the current editor's latest result and cursor (parserDone, currentChanged).
    void updateStructure();
    // Number of times the tree was built from scratch (a result with the same shape only
    // updates line numbers).
    int rebuildCount() const { return _rebuilds; }

private:
    struct Node {
        QTreeWidgetItem *item;
        int line;
        int end; // first line after the item
    };
    void _onCursorMoved();
    void _goTo(QTreeWidgetItem *item);
    void _followEditor(RuvaEditor *editor);
    void _connectTabs();
    QTreeWidgetItem *_makeItem(const FictiveObject *obj);
    void _readConfig();

    QTreeWidget *_tree = nullptr;
    QToolButton *_options = nullptr;
    QStringList _showTypes;
    CodeParser::ResultPtr _result;
    QPointer<RuvaEditor> _editor;
    QPointer<QObject> _tabs;
    QVector<Node> _nodes;          // every item in tree order
    QVector<QString> _shape;       // per node: type, name and depth, to detect same-shape results
    QSet<QString> _collapsed;      // paths of items the user collapsed
    bool _selecting = false;
    int _rebuilds = 0;
};

} // namespace ruva::tools
