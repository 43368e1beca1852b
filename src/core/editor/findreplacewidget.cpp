/*
 * Builds the bar in five columns and keeps no search state beyond the widgets themselves: every
 * search reads the find text and the check boxes at the moment it runs. Finding goes through
 * QTextDocument::find on the editor that the setEditorSource callbacks return. _needleExpression
 * decides between a literal search and a regular-expression search, and _search steps over empty
 * matches. Replacing compares candidates with the literal find text through _isNeedle. Every user
 * action stamps _timerAutoHide_t0, so the half-second auto-hide timer, which runs only while the
 * bar is shown, can measure the idle time.
 */
#include "core/editor/findreplacewidget.h"

#include "codeeditor/codeeditor.h"
#include "core/app.h"
#include "util/config.h"
#include "util/locale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <vector>

namespace ruva
{

namespace
{

// Seconds on the steady clock, which does not jump when the wall clock changes; only differences
// between two calls are used.
double nowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The bar's texts share the translation context "search".
QString searchText(const char *text)
{
    return translate("search", QString::fromUtf8(text));
}

bool stateFlag(const char *path)
{
    return config()->getPath(path).truthy();
}

// QTextCursor::selectedText marks block breaks with U+2029; turning them into line feeds lets a
// multi-line selection be shown in the find box and compared with its text.
QString withLineFeeds(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

FindReplaceWidget::FindReplaceWidget(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::ClickFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // Column 1: the hide button.
    _hidebut = new QToolButton(this);
    // Falls back to a plain "x" label when the icon set has no "cancel" icon.
    const QIcon cancel = app().icons.value(QStringLiteral("cancel"));
    if (cancel.isNull())
        _hidebut->setText(QStringLiteral("x"));
    else
        _hidebut->setIcon(cancel);
    _hidebut->setIconSize(QSize(16, 16));
    QFont small(QStringLiteral("helvetica"));
    small.setPointSize(7);
    _hidebut->setFont(small);
    _hidebut->setToolTip(searchText("Hide search widget (Escape)"));
    auto *col1 = new QVBoxLayout;
    col1->addWidget(_hidebut);
    col1->addStretch(1);
    layout->addLayout(col1);
    layout->addSpacing(10);

    // Column 2: find.
    _findText = new QLineEdit(this);
    _findText->setToolTip(searchText("Find pattern"));
    _findText->setPlaceholderText(searchText("Find pattern"));
    _findPrev = new QPushButton(searchText("Previous"), this);
    _findPrev->setToolTip(searchText("Find previous occurrence of the pattern."));
    _findNext = new QPushButton(searchText("Next"), this);
    _findNext->setToolTip(searchText("Find next occurrence of the pattern."));
    auto *col2 = new QVBoxLayout;
    col2->addWidget(_findText);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(_findPrev);
    findRow->addStretch(1);
    findRow->addWidget(_findNext);
    col2->addLayout(findRow);
    layout->addLayout(col2);
    layout->addSpacing(10);

    // Column 3: replace.
    _replaceText = new QLineEdit(this);
    _replaceText->setToolTip(searchText("Replace pattern"));
    _replaceText->setPlaceholderText(searchText("Replace pattern"));
    _replaceBut = new QPushButton(searchText("Replace"), this);
    _replaceBut->setToolTip(searchText("Replace this match."));
    _replaceKind = new QComboBox(this);
    _replaceKind->addItems({searchText("one"), searchText("all in this file"), searchText("all in all files")});
    auto *col3 = new QVBoxLayout;
    col3->addWidget(_replaceText);
    auto *replaceRow = new QHBoxLayout;
    replaceRow->addWidget(_replaceBut);
    replaceRow->addStretch(1);
    replaceRow->addWidget(_replaceKind);
    col3->addLayout(replaceRow);
    layout->addLayout(col3);
    layout->addSpacing(10);

    // Columns 4 and 5: options.
    _caseCheck = new QCheckBox(searchText("Match case"), this);
    _caseCheck->setToolTip(searchText("Find words that match case."));
    _regExp = new QCheckBox(searchText("RegExp"), this);
    _regExp->setToolTip(searchText("Find using regular expressions."));
    _wholeWord = new QCheckBox(searchText("Whole words"), this);
    _wholeWord->setToolTip(searchText("Find only whole words."));
    _autoHide = new QCheckBox(searchText("Auto hide"), this);
    _autoHide->setToolTip(searchText("Hide search/replace when unused for 10 s."));
    auto *col4 = new QVBoxLayout;
    col4->addWidget(_caseCheck);
    col4->addWidget(_regExp);
    layout->addLayout(col4);
    auto *col5 = new QVBoxLayout;
    col5->addWidget(_wholeWord);
    col5->addWidget(_autoHide);
    layout->addLayout(col5);
    layout->addStretch(1);

    // The check boxes are set before their signals are connected, so _regExpChanged is called by
    // hand to make the replace controls match the loaded RegExp state.
    _caseCheck->setChecked(stateFlag("state.find_matchCase"));
    _regExp->setChecked(stateFlag("state.find_regExp"));
    _wholeWord->setChecked(stateFlag("state.find_wholeWord"));
    _autoHide->setChecked(stateFlag("state.find_autoHide"));
    _regExpChanged();

    _timerAutoHide = new QTimer(this);
    // The timer only polls; the idle limit itself comes from the configuration in _autoHideTick.
    _timerAutoHide->setInterval(500);
    connect(_timerAutoHide, &QTimer::timeout, this, &FindReplaceWidget::_autoHideTick);
    _flashTimer = new QTimer(this);
    // Each _flash restarts this single-shot timer, so the red background is cleared 300 ms after
    // the last wrap.
    _flashTimer->setSingleShot(true);
    connect(_flashTimer, &QTimer::timeout, this,
            [this] { setStyleSheet(QStringLiteral("QFrame {}")); });

    connect(_findText, &QLineEdit::returnPressed, this, &FindReplaceWidget::findNext);
    connect(_hidebut, &QToolButton::clicked, this, &FindReplaceWidget::hideMe);
    connect(_findNext, &QPushButton::clicked, this, &FindReplaceWidget::findNext);
    connect(_findPrev, &QPushButton::clicked, this, &FindReplaceWidget::findPrevious);
    connect(_replaceBut, &QPushButton::clicked, this, &FindReplaceWidget::replace);
    connect(_regExp, &QCheckBox::stateChanged, this, &FindReplaceWidget::_regExpChanged);
    // _checkPattern is tied to textChanged rather than textEdited, so a pattern put in by
    // startFind is checked as well.
    connect(_regExp, &QCheckBox::stateChanged, this, &FindReplaceWidget::_checkPattern);
    connect(_findText, &QLineEdit::textChanged, this, &FindReplaceWidget::_checkPattern);
    // textEdited fires only for typing, not for setText, so only the user's own edits count as
    // use.
    for (QLineEdit *edit : {_findText, _replaceText})
        connect(edit, &QLineEdit::textEdited, this, &FindReplaceWidget::_markUse);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             _findPrev, _findNext, _replaceBut, _caseCheck, _wholeWord, _regExp})
        connect(b, &QAbstractButton::clicked, this, &FindReplaceWidget::_markUse);

    // Until the first use, the idle time counts from construction.
    _markUse();
    // Shown last, after the timers exist, because showing starts the auto-hide timer in showEvent.
    setVisible(stateFlag("state.find_show"));
}

FindReplaceWidget::~FindReplaceWidget() = default;

void FindReplaceWidget::setEditorSource(CurrentEditorFn current, AllEditorsFn all)
{
    _current = std::move(current);
    _all = std::move(all);
}

codeeditor::CodeEditor *FindReplaceWidget::currentEditor() const
{
    // Null while no source has been set.
    return _current ? _current() : nullptr;
}

bool FindReplaceWidget::matchCase() const
{
    return _caseCheck->isChecked();
}
bool FindReplaceWidget::regExp() const
{
    return _regExp->isChecked();
}
bool FindReplaceWidget::wholeWord() const
{
    return _wholeWord->isChecked();
}
bool FindReplaceWidget::autoHide() const
{
    return _autoHide->isChecked();
}

FindReplaceWidget::ReplaceKind FindReplaceWidget::replaceKind() const
{
    // The combo box rows are in the order of the ReplaceKind values, so the index converts
    // directly.
    return ReplaceKind(_replaceKind->currentIndex());
}

void FindReplaceWidget::setReplaceKind(ReplaceKind kind)
{
    _replaceKind->setCurrentIndex(int(kind));
}

void FindReplaceWidget::_markUse()
{
    _timerAutoHide_t0 = nowSeconds();
}

void FindReplaceWidget::_regExpChanged()
{
    // Replacing is literal, so it is not offered for regular expressions.
    const bool enabled = !_regExp->isChecked();
    _replaceText->setEnabled(enabled);
    _replaceBut->setEnabled(enabled);
    _replaceKind->setEnabled(enabled);
}

std::optional<QRegularExpression> FindReplaceWidget::_needleExpression() const
{
    const QString text = _findText->text();
    // RegExp takes precedence: with both boxes checked, the text is used as a pattern and Whole
    // words has no effect.
    if (_regExp->isChecked())
        return QRegularExpression(text);
    if (_wholeWord->isChecked())
        return QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(text) +
                                  QStringLiteral("\\b"));
    return std::nullopt;
}

bool FindReplaceWidget::_checkPattern()
{
    const std::optional<QRegularExpression> re = _needleExpression();
    // An empty box or a literal search counts as valid; only a compiled expression can fail.
    const bool valid = _findText->text().isEmpty() || !re || re->isValid();
    // When the "invalid" property already matches the result, nothing is restyled: typing "(" with
    // RegExp on marks the box once, and typing ")" clears the mark once.
    if (valid == !patternMarkedInvalid())
        return valid;
    _findText->setProperty("invalid", !valid);
    if (valid) {
        _findText->setStyleSheet(QString());
        _findText->setToolTip(searchText("Find pattern"));
    } else {
        _findText->setStyleSheet(
            QStringLiteral("QLineEdit { border: 1px solid #f00; background: #fdd; color: #000; }"));
        _findText->setToolTip(searchText("Invalid regular expression: %1").arg(re->errorString()));
    }
    return valid;
}

bool FindReplaceWidget::patternMarkedInvalid() const
{
    return _findText->property("invalid").toBool();
}

void FindReplaceWidget::_flash()
{
    // The whole frame turns red; the single-shot _flashTimer clears it again.
    setStyleSheet(QStringLiteral("QFrame { background:#f00; }"));
    _flashTimer->start(300);
    emit wrapped();
}

void FindReplaceWidget::startFind()
{
    show();
    _markUse();
    if (codeeditor::CodeEditor *editor = currentEditor()) {
        const QTextCursor c = editor->textCursor();
        // A selection replaces the find text; without one the previous pattern stays, and it is
        // selected so that typing overwrites it.
        if (c.hasSelection())
            _findText->setText(withLineFeeds(c.selectedText()));
    }
    _findText->selectAll();
    _findText->setFocus();
}

void FindReplaceWidget::findNext()
{
    find(true);
}

void FindReplaceWidget::findPrevious()
{
    find(false);
}

void FindReplaceWidget::findSelection()
{
    startFind();
    findNext();
}

void FindReplaceWidget::findSelectionBw()
{
    startFind();
    findPrevious();
}

QTextCursor FindReplaceWidget::_search(QTextDocument *doc, const QTextCursor &from,
                                       QTextDocument::FindFlags flags) const
{
    const QString text = _findText->text();
    // An empty pattern or an invalid expression yields a null cursor, which callers treat as no
    // match.
    if (text.isEmpty())
        return QTextCursor();
    const std::optional<QRegularExpression> re = _needleExpression();
    if (re && !re->isValid())
        return QTextCursor();
    // Case follows FindCaseSensitively for both kinds of search.
    auto findFrom = [&](const QTextCursor &c) {
        return re ? doc->find(*re, c, flags) : doc->find(text, c, flags);
    };
    QTextCursor result = findFrom(from);
    // An empty match (a pattern such as "x*") would be found again and again: step past it.
    const bool backward = flags & QTextDocument::FindBackward;
    // Searching "x*" forward in "abx" from 0 matches empty at 0, so the cursor steps to 1, then to
    // 2, where "x" is found; when the step cannot move at the document's end or start, the search
    // gives up.
    while (!result.isNull() && !result.hasSelection()) {
        QTextCursor next(result);
        if (!next.movePosition(backward ? QTextCursor::PreviousCharacter
                                        : QTextCursor::NextCharacter))
            return QTextCursor();
        result = findFrom(next);
    }
    return result;
}

std::optional<bool> FindReplaceWidget::find(bool forward, bool wrapAround,
                                            codeeditor::CodeEditor *editor)
{
    _markUse();
    // A null editor means the current one; with no editor at all there is nothing to report, hence
    // nullopt rather than false.
    if (!editor)
        editor = currentEditor();
    if (!editor)
        return std::nullopt;
    // Nothing to look for: no search, so no wrap and no flash.
    if (_findText->text().isEmpty())
        return false;
    // An invalid expression keeps focus in the find box, where _checkPattern has just marked it.
    if (!_checkPattern()) {
        _findText->setFocus();
        return false;
    }
    QTextDocument::FindFlags flags;
    if (_caseCheck->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (!forward)
        flags |= QTextDocument::FindBackward;

    // Selecting the find text means the next typed character starts a new pattern.
    _findText->selectAll();
    _findText->setFocus();

    QTextDocument *doc = editor->document();
    // Going forward, QTextDocument::find starts after the cursor's selection, and going backward
    // it starts before it, so repeated calls move on from the match just selected.
    QTextCursor result = _search(doc, editor->textCursor(), flags);
    // When nothing lies between the cursor and the document's end (or its start, going backward),
    // the bar flashes and the search restarts from the other end; the flash comes even if the
    // second search also finds nothing.
    if (result.isNull() && wrapAround) {
        _flash();
        QTextCursor start(doc);
        start.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
        result = _search(doc, start, flags);
    }
    if (!result.isNull())
        editor->setTextCursor(result);
    // Focus returns to the editor whether or not anything was found.
    editor->setFocus();
    return !result.isNull();
}

bool FindReplaceWidget::_isNeedle(QString text) const
{
    QString needle = _findText->text();
    // Without Match case both sides are lowered, so "Foo" equals the needle "foo". The comparison
    // is literal even in RegExp mode, and an empty text never matches.
    if (!_caseCheck->isChecked()) {
        text = text.toLower();
        needle = needle.toLower();
    }
    return !text.isEmpty() && text == needle;
}

void FindReplaceWidget::replace()
{
    switch (replaceKind()) {
    case ReplaceOne:
        replaceOne();
        break;
    case ReplaceAllInFile:
        replaceAll();
        break;
    case ReplaceAllInAllFiles:
        replaceInAllFiles();
        break;
    }
}

bool FindReplaceWidget::replaceOne(bool wrapAround, codeeditor::CodeEditor *editor)
{
    _markUse();
    if (!editor)
        editor = currentEditor();
    if (!editor)
        return false;
    QTextCursor c = editor->textCursor();
    // Only a selection equal to the find text is replaced. A press on any other selection just
    // moves to the next match, which becomes the candidate for the following press.
    if (c.hasSelection() && _isNeedle(withLineFeeds(c.selectedText()))) {
        c.insertText(_replaceText->text());
        editor->setTextCursor(c);
    }
    // value_or turns the no-editor case into false.
    return find(true, wrapAround, editor).value_or(false);
}

int FindReplaceWidget::replaceAll(codeeditor::CodeEditor *editor)
{
    // Same result as replacing match after match from the start of the document, but the
    // matches are collected in one pass over the blocks and replaced in one edit block, so
    // that thousands of matches take one sweep and one undo step.
    _markUse();
    if (!editor)
        editor = currentEditor();
    const QString text = _findText->text();
    if (!editor || text.isEmpty())
        return 0;
    QTextDocument *doc = editor->document();
    // Case is turned into a Qt::CaseSensitivity and a pattern option here because this pass uses
    // QString::indexOf and QRegularExpression directly instead of QTextDocument::find.
    const Qt::CaseSensitivity cs =
        _caseCheck->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;

    std::optional<QRegularExpression> re = _needleExpression();
    if (re) {
        // setPatternOptions replaces all options, which leaves nothing out here because
        // _needleExpression sets none.
        if (cs == Qt::CaseInsensitive)
            re->setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        if (!re->isValid())
            return 0;
    }

    struct Match {
        int start, length;
    };
    std::vector<Match> matches;
    // Matches are collected block by block, so none spans a line break, and a needle holding a
    // line feed is not found here.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const int base = block.position();
        if (re) {
            QRegularExpressionMatchIterator it = re->globalMatch(line);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                // Empty matches are dropped, and so is any match whose text differs from the find
                // text. With "cat" and Whole words, "cat catalog Cat" yields cat and, without
                // Match case, Cat.
                if (m.capturedLength() > 0 && _isNeedle(m.captured()))
                    matches.push_back({base + m.capturedStart(), m.capturedLength()});
            }
        } else {
            // Each search starts after the previous match, so matches do not overlap: "aa" in
            // "aaaa" gives 0 and 2, and in "aaa" only 0.
            for (int i = line.indexOf(text, 0, cs); i >= 0;
                 i = line.indexOf(text, i + text.length(), cs))
                matches.push_back({base + i, int(text.length())});
        }
    }
    // Returning before beginEditBlock leaves the undo stack untouched when there is nothing to
    // replace.
    if (matches.empty())
        return 0;

    const QString replacement = _replaceText->text();
    const QTextCursor remembered = editor->textCursor(); // follows the edits
    QTextCursor c(doc);
    c.beginEditBlock();
    // Matches are in ascending order, and each replacement moves everything after it by the length
    // difference: replacing "ab" at 0 and 5 with "xyz" puts the second edit at 5 + 1 = 6.
    int shift = 0;
    for (const Match &m : matches) {
        c.setPosition(m.start + shift);
        c.setPosition(m.start + shift + m.length, QTextCursor::KeepAnchor);
        c.insertText(replacement);
        shift += replacement.length() - m.length;
    }
    c.endEditBlock();
    // Puts back the user's cursor, shifted along with the edited text, instead of leaving the
    // cursor on the last replacement.
    editor->setTextCursor(remembered);
    return int(matches.size());
}

int FindReplaceWidget::replaceInAllFiles()
{
    // Each editor gets its own edit block, so undo works file by file; null entries are skipped,
    // and an unset source gives 0.
    int count = 0;
    if (_all)
        for (codeeditor::CodeEditor *editor : _all())
            if (editor)
                count += replaceAll(editor);
    return count;
}

void FindReplaceWidget::hideMe()
{
    // Hiding resets the replace kind to a single match, so a later Replace press does not act on
    // all matches unasked; focus then goes back to the current editor.
    hide();
    setReplaceKind(ReplaceOne);
    if (codeeditor::CodeEditor *editor = currentEditor())
        editor->setFocus();
}

void FindReplaceWidget::_autoHideTick()
{
    // Runs every 500 ms while the bar is shown; with Auto hide off it does nothing.
    if (!_autoHide->isChecked())
        return;
    // With the default limit of 10 s and the last use at t0 = 100, the bar can hide at the first
    // tick after 110.
    const double timeout = config()->getPath("advanced.find_autoHide_timeout").floatOr(10);
    if (nowSeconds() - _timerAutoHide_t0 <= timeout)
        return;
    // Once the bar is idle, the replace kind is reset even if the bar stays. The bar hides only
    // while the editor has focus, so it stays while focus is anywhere else, such as in the bar.
    setReplaceKind(ReplaceOne);
    codeeditor::CodeEditor *editor = currentEditor();
    if (editor && editor->hasFocus())
        hide();
}

bool FindReplaceWidget::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Tab and Backtab presses that reach the bar are accepted and consumed here, before
        // QFrame::event sees them.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

void FindReplaceWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape acts like the hide button and is accepted so that it goes no further.
    if (event->key() == Qt::Key_Escape) {
        hideMe();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void FindReplaceWidget::showEvent(QShowEvent *event)
{
    // The auto-hide timer runs only while the bar is shown.
    _timerAutoHide->start();
    QFrame::showEvent(event);
}

void FindReplaceWidget::hideEvent(QHideEvent *event)
{
    _timerAutoHide->stop();
    QFrame::hideEvent(event);
}

} // namespace ruva
