#pragma once
// AutoCompletion: the completion list of the editor. It only presents: the caller decides when
// to show it and with which names (autocompleteShow), the list filters itself by the typed
// prefix, highlights the best name (exact-case prefix first, then the most recently chosen)
// and inserts the chosen name. It is first in the key chain and cancels on a mouse press.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

#include <QCompleter>
#include <QPointer>
#include <QStringList>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QStringListModel;

namespace codeeditor
{

class AutoCompletion : public Extension
{
public:
    explicit AutoCompletion(CodeEditorBase *editor);
    ~AutoCompletion() override;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress | MousePress; }
    void install() override;
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
    void mousePressEvent(QMouseEvent *event, const Next &next) override;

    // Shows or updates the list for the word that starts `offset` characters left of the
    // cursor; `names` (when given) replace the offered names.
    void autocompleteShow(int offset = 0, const std::optional<QStringList> &names = {},
                          bool fromObject = false);
    void autocompleteAccept();
    void autocompleteCancel();
    // Inserts `text` (or the highlighted name when absent) in place of the typed word.
    void onAutoComplete(const std::optional<QString> &text = {});
    bool autocompleteActive() const { return _start.has_value(); }
    bool autocompleteVisible() const { return _visible; }
    // 0: nothing done; 1: completed, process the key as usual; 2: completed, key consumed.
    int potentiallyAutoComplete(QKeyEvent *event);
    QCompleter *completer() const { return _completer; }

    void setAutoCompletionAcceptKeys(const std::set<int> &keys) { _acceptKeys = keys; }
    void setAutocompleteFinishedCallback(std::function<void(bool)> callback)
    {
        _finished = std::move(callback);
    }
    void setAutocompletPopupSize(int width, int height);
    void setAutocompleteCaseSensitive(bool flag);
    void setAutocompleteMinChars(int n) { _minChars = n; }
    // Names chosen before, most recent last; may be shared among editors.
    QStringList recentCompletionsList() const { return *_recent; }
    void setRecentCompletionsList(std::shared_ptr<QStringList> list);
    void setRecentCompletionsList(const QStringList &list) { *_recent = list; }
    QString highlightedCompletion() const { return _highlighted.value_or(QString()); }
    // Whether Up and Down are handled by the editor (Wayland sessions).
    static bool waylandSession();

private:
    void _positionPopup();
    bool _updatePrefix();
    void _finish(bool accepted);

    QPointer<QCompleter> _completer;
    QStringListModel *_model = nullptr;
    QStringList _names;
    std::shared_ptr<QStringList> _recent;
    std::optional<QTextCursor> _start;
    int _minChars = 3;
    bool _fromObject = false;
    bool _visible = false;
    int _popupWidth = 300, _popupHeight = 100;
    std::set<int> _acceptKeys;
    std::optional<QString> _highlighted;
    std::function<void(bool)> _finished;
    bool _wayland = false;
    bool _caseSensitive = false;
};

} // namespace codeeditor
