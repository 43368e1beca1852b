/*
 * Builds the getting-started wizard as one page per WizardPageText, in list order, with page ids
 * equal to list indexes. Each page keeps its untranslated texts and rebuilds its title and
 * rich-text label in retranslate. The wizard adds a language chooser to the first page. Choosing a
 * language stores it, switches the translations, opens a new wizard at the same geometry and
 * closes this one. showWizard reuses the wizard held in a static QPointer, which track keeps
 * pointed at the latest replacement.
 */
#include "core/dialogs/wizard.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/locale.h"
#include "util/logging.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace ruva
{

namespace
{

// Texts are looked up in the "wizard" context, the same one that wizardpagetexts marks them in.
Translation trWizard(const char *text)
{
    return translate("wizard", QString::fromUtf8(text));
}

// Python's repr of a text: single quotes unless the text holds one and no double quote.
QString quoted(const QString &text)
{
    // Backslashes and the chosen quote are escaped. For example, it's gives "it's", and a text
    // holding both ' and " stays in single quotes with each ' escaped as \'.
    const bool useDouble = text.contains('\'') && !text.contains('"');
    const QChar q = useDouble ? '"' : '\'';
    QString out = q;
    for (const QChar c : text) {
        if (c == '\\' || c == q)
            out += '\\';
        out += c;
    }
    return out + q;
}

QString imagePath(const QString &name)
{
    // Names containing "logo" come from appicons, and the rest from the wizard folder. For
    // example, ruvalogo128.png resolves to appicons/ruvalogo128.png.
    const QDir resources(folders().resourcesDir());
    if (name.contains(QLatin1String("logo")))
        return resources.filePath(QStringLiteral("appicons/") + name);
    return resources.filePath(QStringLiteral("wizard/") + name);
}

QString configuredLanguage()
{
    // The stored setting, or an empty text when it is absent, is passed with the system locale's
    // name, such as de_DE, to languageName.
    const QString name =
        QString::fromStdString(config()->getPath("settings.language").stringOr(""));
    return languageName(name, QLocale::system().name());
}

QPointer<RuvaWizard> &openWizard()
{
    // As a QPointer, it becomes null once the wizard is destroyed, so showWizard then builds a new
    // one.
    static QPointer<RuvaWizard> wizard;
    return wizard;
}

void track(RuvaWizard *wizard)
{
    openWizard() = wizard;
    // Following each replacement keeps the pointer on the wizard that is actually open after a
    // language change.
    QObject::connect(wizard, &RuvaWizard::replacedBy, [](RuvaWizard *next) { track(next); });
}

} // namespace

// ---------------------------------------------------------------------------------------

BaseRuvaWizardPage::BaseRuvaWizardPage(int index, WizardPageText text, QWidget *parent)
    : QWizardPage(parent), _index(index), _text(std::move(text))
{
    // The layout holds the label, a stretch, the optional picture, and a stretch. RuvaWizard later
    // inserts the language row at index 1, right after the label, on the first page.
    auto *layout = new QVBoxLayout(this);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::RichText);
    _label->setWordWrap(true);
    _label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    _label->setOpenExternalLinks(true);
    layout->addWidget(_label);
    layout->addStretch(1);
    if (!_text.image.isEmpty()) {
        _image = QPixmap(imagePath(_text.image));
        // An image that fails to load is logged, and the label still shows the empty pixmap.
        if (_image.isNull())
            logLine(QStringLiteral("Ruva wizard: could not load image %1").arg(_text.image));
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("wizardImage"));
        picture->setPixmap(_image);
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

QString BaseRuvaWizardPage::formatParagraphs(const QStringList &paragraphs)
{
    // The non-greedy match keeps separate bold spans apart. For example, *a* and *b* becomes
    // <b>a</b> and <b>b</b>, not one span.
    static const QRegularExpression bold(QStringLiteral("\\*(.+?)\\*"));
    QStringList lines;
    for (int p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            lines << QStringLiteral("<br /><br />");
        for (QString line : paragraphs.at(p).trimmed().split('\n')) {
            line = line.trimmed();
            line.replace(bold, QStringLiteral("<b>\\1</b>"));
            lines << line;
        }
    }
    return lines.join('\n');
}

QString BaseRuvaWizardPage::pageTitle(int index, int pageCount, const QString &title)
{
    // For 14 pages, n is 12. Index 0 and index 13 keep their bare title, and index 5 gets the
    // prefix "Step 5/12: ".
    const int n = pageCount - 2;
    if (index < 1 || index > n)
        return title;
    return trWizard("Step") + QStringLiteral(" %1/%2: ").arg(index).arg(n) + title;
}

QString BaseRuvaWizardPage::descriptionText() const
{
    return _label->text();
}

void BaseRuvaWizardPage::retranslate(int pageCount)
{
    QString title = trWizard(_text.title);
    if (title.contains(QLatin1String("{}")))
        title.replace(QLatin1String("{}"), MainWindow::defaultTitle());
    setTitle(pageTitle(_index, pageCount, title));
    QStringList paragraphs;
    for (const QString &p : _text.paragraphs) {
        // Paragraphs that begin with a tab are generated (folders, links), not translated.
        if (p.startsWith('\t'))
            paragraphs << p.mid(1);
        else
            paragraphs << trWizard(p.toUtf8().constData());
    }
    _label->setText(labelHtml(formatParagraphs(paragraphs)));
}

QString BaseRuvaWizardPage::labelHtml(const QString &formatted)
{
    QString html = formatted;
    // Paragraph gaps are merged before every other line feed becomes a break. Otherwise a gap
    // would turn into four breaks. For example, "A\n<br /><br />\nB\nC" becomes "A<br /><br />B<br
    // />C".
    html.replace(QStringLiteral("\n<br /><br />\n"), QStringLiteral("<br /><br />"));
    html.replace('\n', QStringLiteral("<br />"));
    return html;
}

// ---------------------------------------------------------------------------------------

RuvaWizard::RuvaWizard(QWidget *parent) : QWizard(parent)
{
    // Closing deletes the wizard, which also clears openWizard's pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWizardStyle(QWizard::ModernStyle);
    setMinimumSize(600, 500);
    setWindowTitle(trWizard("Getting started with Ruva"));
    setButtonText(QWizard::CancelButton, trWizard("Stop"));
    setPixmap(QWizard::LogoPixmap,
              QPixmap(QDir(folders().resourcesDir()).filePath("appicons/ruvalogo48.png")));

    const QVector<WizardPageText> texts = wizardPageTexts();
    for (int i = 0; i < texts.size(); ++i) {
        auto *p = new BaseRuvaWizardPage(i, texts.at(i), this);
        p->setObjectName(QString::fromLatin1(texts.at(i).className));
        _pages << p;
        // The page id equals the index into _pages, so page(currentId()) finds the current page
        // directly.
        setPage(i, p);
    }
    // This runs only once every page is added, because pageTitle numbers pages against the final
    // count.
    for (BaseRuvaWizardPage *p : _pages)
        p->retranslate(pageCount());

    // The first page also chooses the language.
    BaseRuvaWizardPage *first = _pages.front();
    // The cast relies on the page constructor giving every page a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(first->layout());
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(trWizard("Select language"), first));
    _languages = new QComboBox(first);
    QStringList names;
    for (const Language &l : languages())
        names << l.name;
    std::sort(names.begin(), names.end());
    _languages->addItems(names);
    // The current text is set before currentIndexChanged is connected, so the initial selection
    // does not trigger _languageChosen.
    _languages->setCurrentText(configuredLanguage());
    row->addWidget(_languages);
    row->addStretch(1);
    // Indexes 1 to 3 place the language row, a gap and the hint between the label and the first
    // stretch.
    layout->insertLayout(1, row);
    layout->insertSpacing(2, 10);
    layout->insertWidget(3, new QLabel(trWizard("This wizard can be opened using "
                                                "'Help > Ruva wizard'"),
                                       first));
    connect(_languages, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RuvaWizard::_languageChosen);
}

BaseRuvaWizardPage *RuvaWizard::page(int index) const
{
    // Any index outside the pages, including the -1 that currentId gives with no page shown,
    // yields null.
    return index >= 0 && index < _pages.size() ? _pages.at(index) : nullptr;
}

BaseRuvaWizardPage *RuvaWizard::currentRuvaPage() const
{
    return page(currentId());
}

void RuvaWizard::show(const QVariant &startPage)
{
    int target = 0;
    if (startPage.isNull() || !startPage.isValid()) {
        target = 0;
    } else if (startPage.type() == QVariant::String) {
        const QString name = startPage.toString();
        // If several pages match, the last one wins. With no match, the target falls back to the
        // first page.
        target = -1;
        for (const BaseRuvaWizardPage *p : _pages)
            if (p->pageClassName().compare(name, Qt::CaseInsensitive) == 0)
                target = p->index();
        if (target < 0) {
            logLine(QStringLiteral("Ruva wizard: Could not find start page: %1").arg(quoted(name)));
            target = 0;
        }
    } else if (startPage.type() == QVariant::Int || startPage.type() == QVariant::LongLong ||
               startPage.type() == QVariant::UInt) {
        target = startPage.toInt();
        // An index past either end is not a page: stay at the first one.
        if (target < 0 || target >= pageCount()) {
            logLine(QStringLiteral("Ruva wizard: invalid start page: %1").arg(target));
            target = 0;
        }
    } else {
        // Any other kind of value is only logged, and the target stays 0.
        logLine(QStringLiteral("Ruva wizard: invalid start page: %1").arg(startPage.toString()));
    }
    QWizard::show();
    // restart() returns to the first page, and next() is then called until the target is reached.
    // A target of 5 takes five calls. The check on currentId >= 0 stops the loop if there is no
    // next page.
    restart();
    while (currentId() < target && currentId() >= 0)
        next();
    // Raising and activating brings a reused wizard to the front.
    raise();
    activateWindow();
}

void RuvaWizard::_languageChosen(int row)
{
    const QString name = _languages->itemText(row);
    // An empty name or the current language changes nothing. So the replacement, whose combo shows
    // the stored language, does not start another swap.
    if (name.isEmpty() || name == configuredLanguage())
        return;
    config()->setPath("settings.language", name.toStdString());
    setLanguage(name, translationResourcesDir());
    ask::information(this, trWizard("Language changed"),
                     trWizard("The language has been changed for this wizard.\n"
                              "Ruva needs to be restarted for the change to take effect "
                              "application-wide."));
    // The replacement is announced through replacedBy before this wizard closes, so the tracker
    // follows it before this one is deleted.
    auto *replacement = new RuvaWizard(parentWidget());
    replacement->setGeometry(geometry());
    replacement->show();
    emit replacedBy(replacement);
    close();
}

// ---------------------------------------------------------------------------------------

QString translationResourcesDir()
{
    // The resources folder next to the executable is preferred when it holds a translations
    // folder. Otherwise the installation's resources folder is used.
    const QString built = QDir(folders().exeDir).filePath(QStringLiteral("resources"));
    if (QFileInfo(QDir(built).filePath(QStringLiteral("translations"))).isDir())
        return built;
    return folders().resourcesDir();
}

RuvaWizard *showWizard(const QVariant &startPage)
{
    // The pointer is null when no wizard is open, and a new one is then created and tracked.
    RuvaWizard *wizard = openWizard();
    if (!wizard) {
        wizard = new RuvaWizard(app().main.get());
        track(wizard);
    }
    wizard->show(startPage);
    return wizard;
}

} // namespace ruva
