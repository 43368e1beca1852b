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

    // Asks for the latest release (through the fetch hook) and offers the download page.
    static void checkForUpdates();

protected:
    void build() override;
};

// The greatest version among the releases of a JSON array whose `tag_name` is "v" and
// numbers separated by dots; "?" when there is none (or the text is not such an array).
QString latestVersionFromReleases(const QByteArray &json);

} // namespace ruva
