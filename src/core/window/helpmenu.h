#pragma once
// The menu bar's Help menu: web pages, the wizard, the update check and the about box.

#include "core/window/menu.h"

#include <functional>

namespace ruva
{

class HelpMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

    // Fetches the release list in the background; when it arrives, shows the latest version
    // and offers the download page, or tells why the list could not be fetched.
    void checkForUpdates();
    // Whether a check is waiting for its answer.
    static bool checkRunning();

    // The release list's address: the product's service unless another was set (tests
    // point it at a local server).
    QString releasesUrl() const;
    void setReleasesUrl(const QString &url) { _releasesUrl = url; }

    // Opens a web address: in the system's browser unless another opener was set (tests
    // record the addresses instead).
    using UrlOpener = std::function<void(const QString &)>;
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }
    void openUrl(const QString &address) const;

protected:
    void build() override;

private:
    QString _releasesUrl;
    UrlOpener _urlOpener;
};

// The greatest version among the releases of a JSON array whose `tag_name` is "v" and
// numbers separated by dots; "?" when there is none (or the text is not such an array).
QString latestVersionFromReleases(const QByteArray &json);

} // namespace ruva
