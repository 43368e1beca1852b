#pragma once
// FindReplaceWidget: the find/replace bar under the editor tabs. It searches the current
// editor forwards or backwards with wrap-around (flashing red when it wraps), as plain text,
// whole words or a regular expression, optionally case-sensitive (an invalid regular
// expression marks the find box instead of searching), and replaces the current
// match, all matches in a file (one undo step) or all matches in every open file. It can hide
// itself after a while without use.
//
// It knows the editors only through the callbacks given to setEditorSource, so whoever owns
// the editors (the editor tabs) decides which one is current and which are open.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace codeeditor
{
class CodeEditor;
}

namespace ruva
{

class FindReplaceWidget : public QFrame
{
    Q_OBJECT
public:
    enum ReplaceKind { ReplaceOne = 0, ReplaceAllInFile = 1, ReplaceAllInAllFiles = 2 };

    using CurrentEditorFn = std::function<codeeditor::CodeEditor *()>;
    using AllEditorsFn = std::function<QList<codeeditor::CodeEditor *>()>;

    // Takes the check boxes and the visibility from the configuration (state.find_*).
    explicit FindReplaceWidget(QWidget *parent = nullptr);
    ~FindReplaceWidget() override;

    // The current editor (may return null) and all open editors in tab order.
    void setEditorSource(CurrentEditorFn current, AllEditorsFn all);
    codeeditor::CodeEditor *currentEditor() const;

    // Shows the bar for a new search, taking over the current editor's selection.
    void startFind();
    void findNext();
    void findPrevious();
    void findSelection();
    void findSelectionBw();
    // Selects the next match in `editor` (the current one when null); nothing when there is
    // no editor, else whether a match was selected. An empty or invalid pattern searches
    // nothing (and does not wrap).
    std::optional<bool> find(bool forward = true, bool wrapAround = true,
                             codeeditor::CodeEditor *editor = nullptr);

    // The Replace button: dispatches on the replace kind.
    void replace();
    // Replaces the selection when it is the search text, then finds the next match.
    bool replaceOne(bool wrapAround = true, codeeditor::CodeEditor *editor = nullptr);
    // Replaces every match in one undoable step, keeping the editor's cursor; returns the
    // number of replacements.
    int replaceAll(codeeditor::CodeEditor *editor = nullptr);
    // replaceAll for every open editor in tab order; returns the number of replacements.
    int replaceInAllFiles();

    void hideMe();

    // State, for writing back to the configuration.
    bool matchCase() const;
    bool regExp() const;
    bool wholeWord() const;
    bool autoHide() const;
    ReplaceKind replaceKind() const;
    void setReplaceKind(ReplaceKind kind);

    // The child widgets (menus and tests drive them).
    QLineEdit *findEdit() const { return _findText; }
    QLineEdit *replaceEdit() const { return _replaceText; }
    QCheckBox *matchCaseBox() const { return _caseCheck; }
    QCheckBox *regExpBox() const { return _regExp; }
    QCheckBox *wholeWordBox() const { return _wholeWord; }
    QCheckBox *autoHideBox() const { return _autoHide; }
    QComboBox *replaceKindBox() const { return _replaceKind; }
    QPushButton *replaceButton() const { return _replaceBut; }
    // Whether the find box is marked for holding an invalid regular expression.
    bool patternMarkedInvalid() const;

    // The time of the last use (seconds); the auto-hide delay counts from it.
    double _timerAutoHide_t0 = 0;

signals:
    // The search wrapped around the document (the bar flashes red).
    void wrapped();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _markUse();
    void _flash();
    void _autoHideTick();
    void _regExpChanged();
    // Marks the find box while its pattern is an invalid regular expression (the tool tip
    // tells why); returns whether the pattern is valid.
    bool _checkPattern();
    // The needle as a regular expression ("RegExp" or "Whole words"), without case options;
    // none for plain text.
    std::optional<QRegularExpression> _needleExpression() const;
    // The search as a cursor search in `doc` from `from`; skips empty matches.
    QTextCursor _search(QTextDocument *doc, const QTextCursor &from,
                        QTextDocument::FindFlags flags) const;
    // Whether `text` is the search text (ignoring case unless "Match case").
    bool _isNeedle(QString text) const;

    CurrentEditorFn _current;
    AllEditorsFn _all;

    QToolButton *_hidebut = nullptr;
    QLineEdit *_findText = nullptr;
    QPushButton *_findPrev = nullptr;
    QPushButton *_findNext = nullptr;
    QLineEdit *_replaceText = nullptr;
    QPushButton *_replaceBut = nullptr;
    QComboBox *_replaceKind = nullptr;
    QCheckBox *_caseCheck = nullptr;
    QCheckBox *_regExp = nullptr;
    QCheckBox *_wholeWord = nullptr;
    QCheckBox *_autoHide = nullptr;
    QTimer *_timerAutoHide = nullptr;
    QTimer *_flashTimer = nullptr;
};

} // namespace ruva
