#pragma once
// RuvaSnippets: the snippets tool. Lists the snippets kept as files in the user's snippets
// folder (see snippet.h), lets the user add, edit (in the file editor) and delete them, and
// expands them in the file editor: "SNIP." completes to the snippet names and an accepted
// "SNIP.name" expands, as does a snippet's trigger word when it is completed or followed by
// Tab.

#include "core/toolcontract.h"
#include "tools/ruvasnippets/snippet.h"

#include <QWidget>

class QFileSystemWatcher;
class QTextBrowser;
class QTimer;
class QTreeWidget;

namespace ruva::tools
{

class RuvaSnippets : public QWidget, public SnippetsTool
{
    Q_OBJECT
public:
    explicit RuvaSnippets(QWidget *parent = nullptr);
    ~RuvaSnippets() override;

    // The word that opens the snippet list in completion.
    static inline const QString SnipWord = QStringLiteral("SNIP");

    std::optional<QStringList> getAutocompleteNames(const QString &name) override;
    void applyAutoCompletion(QTextCursor &cursor) override;
    bool isSnipName(const QString &fullName) override;
    void showHelpForSnip(const QString &fullName) override;

    // The snippets folder: `tools.ruvasnippets.folder` when set, else "snippets" in the
    // user's data folder. A folder that does not exist yet is created with a few snippets.
    QString folder() const { return _folder; }
    QList<Snippet> snippets() const { return _snippets; }
    std::optional<Snippet> snippet(const QString &name) const;
    std::optional<Snippet> snippetForTrigger(const QString &word) const;

    // Expands the trigger word just before the cursor (not after a dot); whether it did.
    bool expandTrigger(QTextCursor &cursor);

    // Writes a snippet's file and shows the new list. Raises std::runtime_error on failure.
    void saveSnippet(const Snippet &snippet);
    // Reads the folder again (the watcher does this after every change on disk).
    void reload();

    // The commands of the tool's buttons and menu; failures are shown to the user.
    void addSnippet();
    void editSnippet(const QString &name);
    void deleteSnippet(const QString &name);
    void insertSnippet(const QString &name);

    QString currentName() const;
    void setCurrentName(const QString &name);
    // The text of the help pane.
    QString helpText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fillList();
    void _showHelp(const QString &name);
    void _watch();
    void _onContextMenu(const QPoint &pos);
    void _expandAndPlace(QTextCursor &cursor, int length, const QString &text);

    QString _folder;
    QList<Snippet> _snippets;
    QTreeWidget *_list = nullptr;
    QTextBrowser *_help = nullptr;
    QFileSystemWatcher *_watcher = nullptr;
    QTimer *_reloadTimer = nullptr;
};

} // namespace ruva::tools
