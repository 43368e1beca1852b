/*
 * Builds the Help menu and runs the update check behind its "Check for updates" item.
 * checkForUpdates sends one GET for the release list through a shared network manager and keeps
 * the reply in pendingCheck until it finishes. The finished handler then either reports the
 * network error, or passes the body to latestVersionFromReleases and offers the download page. The
 * release list's address and the function that opens web pages can be replaced through
 * setReleasesUrl and setUrlOpener.
 */
#include "core/window/helpmenu.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace ruva
{

namespace
{

QString homePage()
{
    return App::homePage();
}
QString guidePage()
{
    // The guide, issues and download pages are fixed paths under the application's home page.
    return App::homePage() + QStringLiteral("/guide");
}
QString issuesPage()
{
    return App::homePage() + QStringLiteral("/issues");
}
QString downloadPage()
{
    return App::homePage() + QStringLiteral("/download");
}
const char *const forumPage = "https://forum.ruva.dev";
const char *const releasesService = "https://api.ruva.dev/releases";
// A check that gets no answer gives up after this long instead of staying pending.
const int releasesTimeoutMs = 20000;

} // namespace

QString latestVersionFromReleases(const QByteArray &json)
{
    // Text that is not valid JSON, or not an array, gives an empty array. The loop then runs zero
    // times and the result is "?".
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    QList<int> best;
    bool found = false;
    for (const QJsonValue &entry : doc.array()) {
        const QString tag = entry.toObject().value(QStringLiteral("tag_name")).toString();
        // Only tags starting with a lowercase "v" are considered.
        if (!tag.startsWith(QLatin1Char('v')))
            continue;
        QList<int> numbers;
        bool ok = true;
        // Each dotted part must be an integer. "v1.10.0" gives 1, 10, 0, while "v1.10.0-rc1" fails
        // on "0-rc1" and a bare "v" fails on its empty part.
        for (const QString &part : tag.mid(1).split(QLatin1Char('.'))) {
            numbers << part.toInt(&ok);
            if (!ok)
                break;
        }
        // Tags that are not plain dotted numbers (pre-releases and the like) are skipped.
        if (!ok)
            continue;
        // Numbers compare part by part, so 1.10.0 beats 1.2 because 10 > 2, and 1.2.0 beats 1.2 as
        // the longer list. On equal lists, the first tag found is kept.
        if (!found || std::lexicographical_compare(best.begin(), best.end(), numbers.begin(),
                                                   numbers.end())) {
            best = numbers;
            found = true;
        }
    }
    if (!found)
        return QStringLiteral("?");
    // The result is rebuilt from the numbers, so "v01.2" is shown as "1.2".
    QStringList parts;
    for (int n : best)
        parts << QString::number(n);
    return parts.join(QLatin1Char('.'));
}

namespace
{

QString updateTitle()
{
    return QCoreApplication::translate("menu", "Check for the latest version.");
}

void offerLatest(const QPointer<HelpMenu> &menu, const QByteArray &releases)
{
    // The "{}" placeholder is replaced after translation, so each translated text must keep it.
    const QString text =
        QCoreApplication::translate("menu", ("Your version of Ruva is: {}\n"))
            .replace("{}", App::version()) +
        QCoreApplication::translate("menu", ("Latest available version is: {}\n\n"))
            .replace("{}", latestVersionFromReleases(releases)) +
        QCoreApplication::translate("menu", ("Do you want to open the download page?\n"));
    // Cancel is the default button. The download page opens only on Yes, and only if the menu
    // still exists.
    const auto answer =
        ask::message(app().main.get(), QMessageBox::Information, updateTitle(), text,
                     QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes && menu)
        menu->openUrl(downloadPage());
}

void reportFailure(const QString &reason)
{
    const QString text =
        QCoreApplication::translate("menu", ("Your version of Ruva is: {}\n"))
            .replace("{}", App::version()) +
        QCoreApplication::translate("menu", "The list of releases could not be fetched:\n\n") +
        reason;
    ask::warning(app().main.get(), updateTitle(), text);
}

// A function-local static QPointer. It becomes null by itself once the reply is deleted, and the
// finished handler also clears it.
QPointer<QNetworkReply> &pendingCheck()
{
    static QPointer<QNetworkReply> reply;
    return reply;
}

QNetworkAccessManager *network()
{
    // Created on first use and parented to the application object, so one manager serves every
    // check. It is created again if it was deleted.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

} // namespace

QString HelpMenu::releasesUrl() const
{
    return _releasesUrl.isEmpty() ? QString::fromLatin1(releasesService) : _releasesUrl;
}

void HelpMenu::openUrl(const QString &address) const
{
    if (_urlOpener)
        _urlOpener(address);
    else
        QDesktopServices::openUrl(QUrl(address));
}

bool HelpMenu::checkRunning()
{
    return bool(pendingCheck());
}

void HelpMenu::checkForUpdates()
{
    // A second request while one is under way would only give a second box.
    if (pendingCheck())
        return;
    QNetworkRequest request{QUrl(releasesUrl())};
    // Redirects are followed, except ones that lower security, such as going from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Gives up when no data arrives for this long. The reply then finishes with an error and is
    // reported like any other failure.
    request.setTransferTimeout(releasesTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Ruva/") + App::version());
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = network()->get(request);
    pendingCheck() = reply;
    const QPointer<HelpMenu> menu(this);
    // The reply is the handler's context, so the connection ends with the reply. The menu is
    // passed as a QPointer because the answer can arrive after the menu is gone.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, menu] {
        // deleteLater keeps the reply readable for the rest of this handler.
        reply->deleteLater();
        // Cleared before any message box, so checkRunning() reports false while the box is shown
        // and a new check can start.
        pendingCheck() = nullptr;
        if (reply->error() != QNetworkReply::NoError)
            reportFailure(reply->errorString());
        else
            offerLatest(menu, reply->readAll());
    });
}

void HelpMenu::build()
{
    addItem(menuTr("Ruva website ::: Open the Ruva website in your browser."), menuIcon("help"),
            [this] { openUrl(homePage()); });
    addItem(menuTr("Ruva guide ::: Open the Ruva guide in your browser."), menuIcon("help"),
            [this] { openUrl(guidePage()); });
    addCommand(QStringLiteral("help__ruva_wizard"));
    addSeparator();
    addItem(menuTr("Ask a question ::: Need help?"), menuIcon("comments"),
            [this] { openUrl(QString::fromLatin1(forumPage)); });
    addItem(menuTr("Report an issue ::: Did you find a bug in Ruva, or do you have a feature "
                   "request?"),
            menuIcon("error_add"), [this] { openUrl(issuesPage()); });
    addSeparator();
    addItem(menuTr("Check for updates ::: Are you using the latest version?"),
            menuIcon("application_go"), [this] { checkForUpdates(); });
    addCommand(QStringLiteral("help__about_ruva"));
}

} // namespace ruva
