#pragma once
// The configuration tree `config`: built from the installation's default and
// site files and the user's config.nold, written back on request.

#include "util/kel.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace ruva
{

class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The configuration tree. Created once and never replaced: reloading clears and
// refills the same Dict, so every holder stays valid.
kel::DictPtr config();

// Whether saveConfig writes the user file (`_saveConfigFile`); resetConfig clears it.
bool saveConfigFileEnabled();
void setSaveConfigFileEnabled(bool enabled);

// Merges `update` into `base`: a key whose value in `base` is a Dict is merged
// recursively, any other value (lists included) replaces the old one whole, and
// keys the base lacks are added. Raises ConfigError when `update` holds a non-Dict
// where `base` holds a Dict.
void replaceFields(kel::Dict &base, const kel::Dict &update);

// Rebuilds `config` from resources/defaultConfig.nold, resources/siteConfig.nold
// (optional) and config.nold in the configuration folder (optional), using the
// process-wide folders. Raises ConfigError when an installation file cannot be read. A
// config.nold that cannot be read is left out: it is renamed to
// "config.nold.corrupt-<time>" (or, when that fails, writing the configuration is switched
// off) and the problem is noted for the start-up notice (util/startupnotes.h).
void loadConfig();

// Same, with explicit folders (tests).
void loadConfig(kel::Dict &target, const QString &resourcesDir, const QString &appConfigDir);

// Callbacks that store window and editor state into `config` before it is written
// (the editor tabs and the main window register theirs while they exist).
int addSaveConfigHook(std::function<void()> hook);
void removeSaveConfigHook(int id);

// Runs the hooks, then writes `config` to config.nold when writing is enabled.
// The file is replaced atomically: a failed write keeps the previous file.
void saveConfig();

// Deletes config.nold and switches writing off for the rest of the run. Raises
// ConfigError when there is no such file.
void resetConfig();

// Path of the user's config.nold.
QString userConfigPath();

} // namespace ruva
