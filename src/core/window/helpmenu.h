#pragma once
// The menu bar's Help menu: web pages, the wizard, the update check and the about box.

#include "core/window/menu.h"

namespace ruva
{

class HelpMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

    // Fetches the release list in the background; when it arrives, shows the latest version
    // and offers the download page, or tells why the list could not be fetched.
    static void checkForUpdates();
    // Whether a check is waiting for its answer.
    static bool checkRunning();
    // The release list's address: menuHooks().releasesUrl, or the product's service.
    static QString releasesUrl();

protected:
    void build() override;
};

// The greatest version among the releases of a JSON array whose `tag_name` is "v" and
// numbers separated by dots; "?" when there is none (or the text is not such an array).
QString latestVersionFromReleases(const QByteArray &json);

} // namespace ruva
