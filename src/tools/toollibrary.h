#pragma once
// ToolLibrary: the compiled plug-in of a user's tool (see ruvatoolplugin.h), loaded from a
// private copy of its library file so that a rebuilt library is read afresh on reload even
// while the old code still runs. The library stays loaded while widgets it made live; once
// it is retired and the last of them is gone, it unloads and removes its copy.

#include "tools/toolclasses.h"

#include <QObject>
#include <QString>

class QPluginLoader;

namespace ruva
{
class ToolPlugin;
}

namespace ruva::tools
{

class ToolDescription;

class ToolLibrary : public QObject
{
    Q_OBJECT
public:
    // Loads a copy of `libraryFile`. On failure gives null and the reason in `error`.
    static ToolLibrary *load(const QString &libraryFile, QString *error);
    ~ToolLibrary() override;

    // The plug-in's widget class; the widgets it makes keep the library loaded.
    ToolClass toolClass();
    // No more widgets will be made: unload once the last one is gone.
    void retire();

    // The loaded copy of the library file.
    QString loadedFile() const { return _copy; }

private:
    ToolLibrary(QPluginLoader *loader, ruva::ToolPlugin *plugin, QString copy);
    void _goWhenUnused();

    QPluginLoader *_loader;
    ruva::ToolPlugin *_plugin;
    QString _copy;
    int _liveWidgets = 0;
    bool _retired = false;
};

// The plug-in library beside a tool's module (for a package, also inside its folder):
// "<module>.so" or "lib<module>.so" (.dll on Windows, .dylib or .so on macOS). Empty when
// there is none.
QString findToolLibrary(const ToolDescription &description);
// The names looked for, for messages.
QStringList toolLibraryNames(const QString &moduleName);

// Inside a catch block: what the tool's code threw, in words.
QString thrownText();

} // namespace ruva::tools
