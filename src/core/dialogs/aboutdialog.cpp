/*
 * Builds the About dialog. The constructor stacks a logo-and-heading row, a tab widget and a Close
 * button. generalText assembles the General tab's HTML from translated strings, the version, the
 * platform, the Qt runtime version and the program's folders. addTab places each text in a
 * read-only browser tab, so further tabs can be added the same way as General.
 */
#include "core/dialogs/aboutdialog.h"

#include "core/app.h"
#include "core/window/mainwindow.h"
#include "util/folders.h"
#include "util/locale.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

// Returns a short platform tag; other systems fall back to QSysInfo's kernel type.
QString platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}

} // namespace

QString AboutDialog::generalText()
{
    const Folders &f = folders();
    // Reads "(binary)" only when the executable folder is known and isPackaged accepts it;
    // otherwise "(source)".
    const bool binary = !f.exeDir.isEmpty() && isPackaged(f.exeDir);
    // %1 is the version, %2 the binary or source suffix, %3 the platform and %4 the Qt version
    // from qVersion, which is the runtime library's version.
    const QString versionInfo =
        translate("menu dialog", QStringLiteral("Ruva version: <u>%1%2</u><br />Platform: %3<br />"
                                                "Qt version: %4<br />"))
            .arg(App::version(),
                 binary ? translate("menu dialog", QStringLiteral(" (binary)"))
                        : translate("menu dialog", QStringLiteral(" (source)")),
                 platformName(), QString::fromLatin1(qVersion()));
    // Paths are HTML-escaped because they go into rich text; the config file is config.nold inside
    // the app config folder.
    const QString dirs = translate("menu dialog", QStringLiteral("Ruva source: %1<br />Config "
                                                                 "file: %2<br />User data: "
                                                                 "%3<br />"))
                             .arg(f.ruvaDir.toHtmlEscaped(),
                                  QDir(f.appConfigDir).filePath(QStringLiteral("config.nold"))
                                      .toHtmlEscaped(),
                             f.appDataDir.toHtmlEscaped());
    // Sections run: tagline, version info, directories, then the fixed license, contributor and
    // acknowledgement text.
    QString html;
    html += QStringLiteral("<p>%1</p>")
                .arg(translate("menu dialog",
                               QStringLiteral("Code, run and look at your data, all in one "
                                              "place.")));
    html += QStringLiteral("<h4>%1</h4><p>%2</p>")
                .arg(translate("menu dialog", QStringLiteral("Version info")), versionInfo);
    html += QStringLiteral("<h4>%1</h4><p>%2</p>")
                .arg(translate("menu dialog", QStringLiteral("Ruva directories")), dirs);
    // The fixed sections are translated as one block of markup.
    html += translate("menu dialog", QStringLiteral(
        "<h4>License</h4><p>Ruva is free and open source software: use it, study it, change "
        "it and pass it on. The icons and images come from freely licensed sets, listed "
        "with their licenses in resources/LICENSES.md.</p>"
        "<h4>Contributors</h4><p>Ruva is written by its contributors, who work on it in "
        "the open.</p>"
        "<h4>Acknowledgements</h4><p>Ruva is built on Qt and Python, and on the work of "
        "everyone who reports problems and suggests improvements.</p>"));
    return html;
}

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(translate("menu dialog", QStringLiteral("About Ruva")));
    resize(600, 500);

    auto *logo = new QLabel(this);
    // The logo comes from the resources folder; a missing file gives a null pixmap and an empty
    // label.
    logo->setPixmap(QPixmap(
        QDir(folders().resourcesDir()).filePath(QStringLiteral("appicons/ruvalogo64.png"))));
    // The default title is escaped before going into the heading markup.
    auto *heading = new QLabel(
        QStringLiteral("<h3>Ruva<br />%1</h3>").arg(MainWindow::defaultTitle().toHtmlEscaped()),
        this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(logo);
    // Stretch 1 gives the heading all the width the logo leaves.
    titleRow->addWidget(heading, 1);

    _tabs = new QTabWidget(this);
    _tabs->setDocumentMode(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this,
            &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    // Stretch 1 lets the tabs take the height the title row and buttons leave.
    layout->addWidget(_tabs, 1);
    layout->addWidget(buttons);

    // Only the General tab is added here.
    addTab(translate("menu dialog", QStringLiteral("General")), generalText());
}

QWidget *AboutDialog::addTab(const QString &title, const QString &text, bool rich)
{
    auto *view = new QTextBrowser(this);
    view->setReadOnly(true);
    // Links open outside the dialog instead of inside the browser.
    view->setOpenExternalLinks(true);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    // With rich false the text shows literally, markup included.
    if (rich)
        view->setHtml(text);
    else
        view->setPlainText(text);
    _tabs->addTab(view, title);
    // Returns the view so callers can adjust the new tab.
    return view;
}

} // namespace ruva
