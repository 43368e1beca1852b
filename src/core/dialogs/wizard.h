#pragma once
// The getting-started wizard: a non-modal, paged guide to the editor, the shells, running
// and debugging code, tools and some tips. The Help menu opens it at the first page, the Run
// menu at the page on running code. Page texts live in the "wizard" translation context and
// are kept untranslated so that a language change can translate them again.

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWizard>
#include <QWizardPage>

class QComboBox;
class QLabel;

namespace ruva
{

// What one page shows: its class name (how start pages are named), the untranslated
// title and description paragraphs, and its image file name (empty for none).
struct WizardPageText {
    const char *className;
    const char *title;
    QStringList paragraphs;
    QString image;
};

// The pages in order; the first page's title is filled in with the program's title.
QVector<WizardPageText> wizardPageTexts();

class BaseRuvaWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    BaseRuvaWizardPage(int index, WizardPageText text, QWidget *parent = nullptr);

    int index() const { return _index; }
    QString pageClassName() const { return QString::fromLatin1(_text.className); }
    // The label text shown under the title (rich text).
    QString descriptionText() const;
    const QPixmap &image() const { return _image; }

    // Translated paragraphs -> label text: asterisk pairs become bold, lines are stripped,
    // paragraphs are separated by an empty line.
    static QString formatParagraphs(const QStringList &paragraphs);
    // What the page's label shows: rich text takes a line feed for a blank, so the lines
    // within a paragraph (list items, one tip per line) get breaks of their own.
    static QString labelHtml(const QString &formatted);
    // "Step {}/{}: " prefixed for every page but the first and the last (n = count - 2).
    static QString pageTitle(int index, int pageCount, const QString &title);

    // Translates the texts again (after a language change or once the page count is known).
    void retranslate(int pageCount);

protected:
    QLabel *_label = nullptr;

private:
    int _index;
    WizardPageText _text;
    QPixmap _image;
};

class RuvaWizard : public QWizard
{
    Q_OBJECT
public:
    explicit RuvaWizard(QWidget *parent = nullptr);

    int pageCount() const { return _pages.size(); }
    BaseRuvaWizardPage *page(int index) const;
    BaseRuvaWizardPage *currentRuvaPage() const;

    // Shows the wizard at `startPage`: null for the first page, a page index, or a page
    // class name compared case-insensitively. An unknown name or a value of another kind
    // is logged and the first page shown.
    void show(const QVariant &startPage = QVariant());

    // The language combo box of the first page.
    QComboBox *languageBox() const { return _languages; }

signals:
    // The wizard that replaced this one after a language change (this one then closes).
    void replacedBy(ruva::RuvaWizard *replacement);

private:
    void _languageChosen(int row);

    QVector<BaseRuvaWizardPage *> _pages;
    QComboBox *_languages = nullptr;
};

// The folder whose `translations` subfolder holds the compiled translations (the build
// tree's own resources when it has them, else the installation's).
QString translationResourcesDir();

// Opens the wizard over the main window at a start page (see RuvaWizard::show); a wizard
// that is already open is reused. Returns it.
RuvaWizard *showWizard(const QVariant &startPage = QVariant());

} // namespace ruva
