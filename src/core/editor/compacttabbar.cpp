/*
 * Keeps each tab's full name and caller value in a TabData stored as the native tab data, and
 * shows a shortened form of the name as the native tab text. Inserting, removing or renaming a
 * tab, showing the bar, or a resize that changes the room calls alignTabs, which applies the
 * current shared width and starts a 10 ms single-shot timer. Each timeout runs one step of
 * _alignRecursive, which moves the width by one character and restarts the timer until the row
 * fits or a limit is reached. _setMaxWidthOfAllItems derives every shown text from the full names.
 */
#include "core/editor/compacttabbar.h"

#include "core/app.h"

#include <QMouseEvent>
#include <QTabWidget>

#include <stdexcept>

namespace ruva
{

namespace
{

// Appended to a name that is cut to the shared width.
const QChar ELLIPSIS(0x2026);

// Template whose placeholder words tabStyleSheet replaces; a placeholder spelled differently there
// passes into the sheet unreplaced.
const char *const TAB_STYLE = R"(
QTabWidget::pane { border-top: 0px solid #A09B90; }
QTabWidget::tab-bar { left: 0px; }
QTabBar::tab {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
        stop: 0.0 GRADIENT_UNSEL1, stop: 0.4 GRADIENT_UNSEL2, stop: 1.0 GRADIENT_UNSEL3);
    border: 1px solid #A09B90;
    border-bottom-color: #DAD5CC;
    border-top-left-radius: 4px;
    border-top-right-radius: 4px;
    min-width: 5ex;
    padding-bottom: PADDING_BOTTOMpx;
    padding-top: PADDING_TOPpx;
    padding-left: PADDING_LEFTpx;
    padding-right: PADDING_RIGHTpx;
    margin-right: -1px;
}
QTabBar::tab:last { margin-right: 0px; }
QTabBar::tab:hover {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
        stop: 0.0 GRADIENT_SEL1, stop: 0.4 GRADIENT_SEL2, stop: 1.0 GRADIENT_SEL3);
}
QTabBar::tab:selected {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
        stop: 0.0 GRADIENT_TOP_SELECTED, stop: 0.12 GRADIENT_TOP_SELECTED,
        stop: 0.120001 GRADIENT_SEL1, stop: 0.4 GRADIENT_SEL2, stop: 1.0 GRADIENT_SEL3);
    border-width: 1px;
    border-bottom-width: 0px;
    border-top-left-radius: 5px;
    border-top-right-radius: 5px;
    border-color: BORDER_COLOR_SELECTED;
}
QTabBar::tab:!selected { margin-top: 3px; }
)";

QString tabStyleSheet(const TabPadding &p, bool dark)
{
    QString s = QString::fromLatin1(TAB_STYLE);
    // The unit follows the placeholder, so a top padding of 4 gives "4px".
    s.replace(QLatin1String("PADDING_TOP"), QString::number(p.top));
    s.replace(QLatin1String("PADDING_BOTTOM"), QString::number(p.bottom));
    s.replace(QLatin1String("PADDING_LEFT"), QString::number(p.left));
    s.replace(QLatin1String("PADDING_RIGHT"), QString::number(p.right));
    // Entry i of keys pairs with entry i of darkValues and lightValues; all three must keep this
    // order and length 8, the bound of the loop below.
    static const char *const keys[] = {"BORDER_COLOR_SELECTED", "GRADIENT_TOP_SELECTED",
                                       "GRADIENT_UNSEL1",       "GRADIENT_UNSEL2",
                                       "GRADIENT_UNSEL3",       "GRADIENT_SEL1",
                                       "GRADIENT_SEL2",         "GRADIENT_SEL3"};
    static const char *const darkValues[] = {
        "#ddd",
        "rgba(0,255,255,128)",
        "rgba(0,0,0,128)",
        "rgba(140,140,140,128)",
        "rgba(160,160,160,128)",
        "rgba(0,0,0,128)",
        "rgba(50,50,50,128)",
        "rgba(100,100,100,128)",
    };
    static const char *const lightValues[] = {
        "#333",
        "rgba(0,0,128,128)",
        "rgba(220,220,220,128)",
        "rgba(200,200,200,128)",
        "rgba(100,100,100,128)",
        "rgba(245,250,255,128)",
        "rgba(210,210,210,128)",
        "rgba(200,200,200,128)",
    };
    for (int i = 0; i < 8; ++i)
        s.replace(QLatin1String(keys[i]), QLatin1String(dark ? darkValues[i] : lightValues[i]));
    return s;
}

} // namespace

TabPadding TabPadding::fromVariant(const QVariant &value)
{
    bool ok = false;
    // Only integer-typed variants pass here; a double or a string such as "5" ends at the throw.
    if (value.type() == QVariant::Int || value.type() == QVariant::LongLong ||
        value.type() == QVariant::UInt) {
        const int all = value.toInt(&ok);
        if (ok)
            return TabPadding(all);
    }
    if (value.type() == QVariant::List) {
        const QVariantList list = value.toList();
        // A list of another length, or one whose elements do not all convert to int, is rejected;
        // [2,2,8,8] gives top 2, bottom 2, left 8, right 8.
        if (list.size() == 4) {
            int v[4];
            bool good = true;
            for (int i = 0; i < 4; ++i) {
                v[i] = list[i].toInt(&ok);
                good = good && ok;
            }
            if (good)
                return TabPadding(v[0], v[1], v[2], v[3]);
        }
    }
    throw std::invalid_argument("Invalid value for padding.");
}

CompactTabBar::CompactTabBar(QWidget *parent, const TabPadding &padding, bool preventEqualTexts)
    : QTabBar(parent), _preventEqualTexts(preventEqualTexts)
{
    setDocumentMode(true);
    setDrawBase(false);
#ifdef Q_OS_MACOS
    setAutoFillBackground(true);
#endif
    setMovable(true);
    setStyleSheet(tabStyleSheet(padding, app().flags.darkQt));
    // Qt's own eliding stays off because shortening is done on the text itself.
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    setUsesScrollButtons(true);
    setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);

    // Steps run from this timer so that Qt has laid out the previous step's texts before tabRect
    // is read again.
    _alignTimer.setSingleShot(true);
    _alignTimer.setInterval(10);
    connect(&_alignTimer, &QTimer::timeout, this, &CompactTabBar::_alignRecursive);
}

TabData CompactTabBar::_getTabData(int i) const
{
    const QVariant native = QTabBar::tabData(i);
    // Only a stored TabData counts; any other native value is overwritten below by a fresh
    // TabData.
    if (native.canConvert<TabData>() && native.userType() == qMetaTypeId<TabData>())
        return native.value<TabData>();
    // A tab that got no TabData yet: its current text is its name.
    TabData d;
    d.name = QTabBar::tabText(i);
    // Storing the name now keeps it readable after the shown text is later shortened.
    const_cast<CompactTabBar *>(this)->QTabBar::setTabData(i, QVariant::fromValue(d));
    return d;
}

void CompactTabBar::setTabData(int i, const QVariant &data)
{
    if (i < 0 || i >= count())
        return;
    TabData d = _getTabData(i);
    d.data = data;
    QTabBar::setTabData(i, QVariant::fromValue(d));
}

QVariant CompactTabBar::tabData(int i) const
{
    if (i < 0 || i >= count())
        return QVariant();
    return _getTabData(i).data;
}

void CompactTabBar::setTabText(int i, const QString &text)
{
    if (i < 0 || i >= count())
        return;
    TabData d = _getTabData(i);
    // An unchanged name starts no alignment run.
    if (d.name == text)
        return;
    d.name = text;
    QTabBar::setTabData(i, QVariant::fromValue(d));
    alignTabs();
}

QString CompactTabBar::tabText(int i) const
{
    if (i < 0 || i >= count())
        return QString();
    return _getTabData(i).name;
}

void CompactTabBar::tabInserted(int index)
{
    // At insertion the native text is still the caller's full text, so it becomes the name.
    TabData d;
    d.name = QTabBar::tabText(index);
    QTabBar::setTabData(index, QVariant::fromValue(d));
    QTabBar::tabInserted(index);
    alignTabs();
}

void CompactTabBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    alignTabs();
}

void CompactTabBar::resizeEvent(QResizeEvent *event)
{
    QTabBar::resizeEvent(event);
    // A resize caused by the run's own text changes leaves the room as it was and starts nothing.
    _alignIfRoomChanged();
}

void CompactTabBar::_alignIfRoomChanged()
{
    if (_room() != _alignRoom)
        alignTabs();
}

void CompactTabBar::showEvent(QShowEvent *event)
{
    QTabBar::showEvent(event);
    alignTabs();
}

void CompactTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = tabAt(event->pos());
    if (index >= 0)
        emit tabDoubleClicked(index);
    else
        emit barDoubleClicked();
}

void CompactTabBar::mousePressEvent(QMouseEvent *event)
{
    // Only a middle click on a tab is taken; other clicks get the default handling.
    if (event->button() == Qt::MiddleButton) {
        const int index = tabAt(event->pos());
        if (index >= 0) {
            requestClose(index);
            event->accept();
            return;
        }
    }
    QTabBar::mousePressEvent(event);
}

void CompactTabBar::requestClose(int index)
{
    // A tab widget relays the bar's own request only while its tabs are closable.
    if (auto *tw = qobject_cast<QTabWidget *>(parentWidget()))
        emit tw->tabCloseRequested(index);
    else
        emit tabCloseRequested(index);
}

void CompactTabBar::alignTabs()
{
    _alignRoom = _room();
    _setMaxWidthOfAllItems();
    // Cleared so that the new run may grow the width again.
    _alignWidthIsReducing = false;
    _alignTimer.start();
}

void CompactTabBar::_alignRecursive()
{
    // The run ends here; showEvent starts a new one once the bar is visible.
    if (!isVisible() || count() == 0)
        return;
    const int x1 = tabRect(0).left();
    const int x2 = tabRect(count() - 1).right();
    // Spare room with 3 pixels held back; room 500 and tabs spanning 0 to 489 give 8, which
    // neither shrinks nor grows.
    const int margin = _room() - (x2 - x1) - 3;

    if (margin < 0) {
        _alignWidth = std::max(_alignWidth - 1, int(MIN_NAME_WIDTH));
        _setMaxWidthOfAllItems();
        // Blocks growing for the rest of the run, so the width does not bounce between fitting and
        // overflowing.
        _alignWidthIsReducing = true;
        if (_alignWidth > MIN_NAME_WIDTH)
            _alignTimer.start();
    } else if (margin > 10 && !_alignWidthIsReducing) {
        _alignWidth = std::min(_alignWidth + 1, int(MAX_NAME_WIDTH));
        const bool shortened = _setMaxWidthOfAllItems();
        if (shortened && _alignWidth < MAX_NAME_WIDTH)
            _alignTimer.start();
    }
}

int CompactTabBar::_room() const
{
    // Up to the corner widget, else the whole tab widget (the bar itself is only as wide as
    // its tabs while they fit).
    if (auto *tw = qobject_cast<QTabWidget *>(parentWidget())) {
        if (QWidget *corner = tw->cornerWidget(); corner && corner->isVisible())
            return corner->x() - x();
        return tw->width() - x();
    }
    return width();
}

bool CompactTabBar::_setMaxWidthOfAllItems()
{
    bool anyShortened = false;
    const int n = count();
    QStringList full;
    for (int i = 0; i < n; ++i)
        full << tabText(i);

    // A long name loses its folders first, unless another tab's name would then read the
    // same (x.py beside x.py): those keep their folders, which tell them apart.
    const int w0 = _alignWidth;
    auto baseName = [](const QString &name) {
        return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    };
    QStringList forms;
    for (const QString &name : full)
        forms << (w0 + 1 < name.size() && name.contains(QLatin1Char('/')) ? baseName(name) : name);
    for (int i = 0; i < n; ++i) {
        if (forms[i] == full[i])
            continue;
        for (int j = 0; j < n; ++j)
            if (j != i && baseName(full[j]) == forms[i]) {
                forms[i] = full[i];
                break;
            }
    }

    for (int i = 0; i < n; ++i) {
        int w = w0;
        const QString &name = forms[i];
        // Only names that would be cut are widened, and only when the bar was built with
        // preventEqualTexts.
        if (w + 1 < name.size() && _preventEqualTexts) {
            // Grow this name's width until its prefix is unique among the names as shown.
            w -= 1;
            int sameStart = 0;
            do {
                w += 1;
                // The name counts itself, so more than one match means another form shares the
                // prefix. With w0 at 4 and forms "abcdef1" and "abcdeg2", prefixes "abc" to
                // "abcde" are shared and w stops at 7, the full length.
                const QString prefix = name.left(w - 1);
                sameStart = 0;
                for (const QString &other : forms)
                    if (other.startsWith(prefix))
                        ++sameStart;
            } while (sameStart > 1 && w < name.size());
        }
        QString shown = name;
        // A name just one character longer than w is shown whole, since the ellipsis would only
        // replace that one character.
        if (w + 1 < name.size()) {
            shown = name.left(w) + ELLIPSIS;
            anyShortened = true;
        }
        // Setting the native text only on a change spares a relayout for tabs that stay the same.
        if (QTabBar::tabText(i) != shown)
            QTabBar::setTabText(i, shown);
    }
    // Tells _alignRecursive whether growing can still reveal more of any name.
    return anyShortened;
}

} // namespace ruva
