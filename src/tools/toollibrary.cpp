#include "tools/toollibrary.h"

#include "tools/ruvatoolplugin.h"
#include "tools/tooldescription.h"
#include "util/folders.h"
#include "util/privatefiles.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace ruva::tools
{

namespace
{

// The folder of this process's private copies, made on first use with a random name and
// mode 0700 under the user's runtime folder (or data folder): a library file that another
// user could put or swap there would run as this user.
QString g_copiesFolder;

QString copiesFolder()
{
    if (!g_copiesFolder.isEmpty() && QFileInfo(g_copiesFolder).isDir())
        return g_copiesFolder;
    g_copiesFolder.clear();
    const QString prefix = QStringLiteral("ruva-tools-");
    for (const QString &base : {userRuntimeFolder(), folders().appDataDir}) {
        if (base.isEmpty() || !isOwnedAndNotWritableByOthers(base))
            continue;
        g_copiesFolder = makePrivateTempFolder(base, prefix);
        if (!g_copiesFolder.isEmpty())
            break;
    }
    return g_copiesFolder;
}

// Removes the copies folder once it is empty; the next load makes a new one.
void removeCopiesFolderWhenEmpty()
{
    if (!g_copiesFolder.isEmpty() && QDir().rmdir(g_copiesFolder))
        g_copiesFolder.clear();
}

QStringList suffixes()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral(".dll")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral(".dylib"), QStringLiteral(".so")};
#else
    return {QStringLiteral(".so")};
#endif
}

} // namespace

QStringList toolLibraryNames(const QString &moduleName)
{
    QStringList names;
    for (const QString &suffix : suffixes())
        names << moduleName + suffix << QStringLiteral("lib") + moduleName + suffix;
    return names;
}

QString findToolLibrary(const ToolDescription &description)
{
    const QFileInfo module(description.modulePath);
    QStringList folders{module.absolutePath()};
    if (module.isDir())
        folders.prepend(module.absoluteFilePath());
    for (const QString &folder : folders)
        for (const QString &name : toolLibraryNames(description.moduleName)) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            if (candidate.isFile())
                return candidate.absoluteFilePath();
        }
    return QString();
}

QString thrownText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an exception that is not a standard one");
    }
}

ToolLibrary *ToolLibrary::load(const QString &libraryFile, QString *error)
{
    // A fresh file name for every load: the system would otherwise hand back the library
    // it has loaded already, not the file as it is now.
    static QAtomicInt counter;
    const QFileInfo source(libraryFile);
    const QString folder = copiesFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("no private folder for a copy of %1").arg(libraryFile);
        return nullptr;
    }
    const QString copy = QDir(folder)
                             .filePath(QStringLiteral("%1-%2.%3")
                                           .arg(source.completeBaseName())
                                           .arg(counter.fetchAndAddRelaxed(1))
                                           .arg(source.suffix()));
    QFile::remove(copy);
    if (!QFile::copy(libraryFile, copy)) {
        *error = QStringLiteral("could not copy %1 to %2").arg(libraryFile, copy);
        return nullptr;
    }

    auto *loader = new QPluginLoader(copy);
    // Plug-in loaders keep their libraries for good unless told otherwise.
    loader->setLoadHints(loader->loadHints() & ~QLibrary::PreventUnloadHint);
    auto fail = [&](const QString &why) -> ToolLibrary * {
        *error = why;
        loader->unload();
        delete loader;
        QFile::remove(copy);
        return nullptr;
    };
    // The plug-in's own code runs here (its constructor, its answer): it may throw.
    QObject *root = nullptr;
    ruva::ToolPlugin *plugin = nullptr;
    bool hasClass = false;
    try {
        root = loader->instance();
        plugin = qobject_cast<ruva::ToolPlugin *>(root);
        hasClass = plugin && plugin->toolClass();
    } catch (...) {
        return fail(QStringLiteral("%1 failed while loading: %2").arg(libraryFile, thrownText()));
    }
    // Name the user's file, not the private copy.
    if (!root)
        return fail(loader->errorString().replace(copy, libraryFile));
    if (!hasClass)
        return fail(QStringLiteral("%1 is not a Ruva tool plug-in (it does not implement %2)")
                        .arg(libraryFile, QStringLiteral(RuvaToolPlugin_iid)));
    return new ToolLibrary(loader, plugin, copy);
}

ToolLibrary::ToolLibrary(QPluginLoader *loader, ruva::ToolPlugin *plugin, QString copy)
    : _loader(loader), _plugin(plugin), _copy(std::move(copy))
{
}

ToolLibrary::~ToolLibrary()
{
    _loader->unload();
    delete _loader;
    QFile::remove(_copy);
    removeCopiesFolderWhenEmpty();
}

ToolClass ToolLibrary::toolClass()
{
    const QMetaObject *meta = _plugin->toolClass();
    QPointer<ToolLibrary> self(this);
    return ToolClass{ToolClasses::className(*meta), meta, [self](QWidget *parent) -> QObject * {
                         if (!self || self->_retired)
                             return nullptr;
                         QWidget *widget = self->_plugin->createTool(parent);
                         if (!widget)
                             return nullptr;
                         ++self->_liveWidgets;
                         connect(widget, &QObject::destroyed, self.data(), [self] {
                             --self->_liveWidgets;
                             self->_goWhenUnused();
                         });
                         return widget;
                     }};
}

void ToolLibrary::retire()
{
    _retired = true;
    _goWhenUnused();
}

void ToolLibrary::_goWhenUnused()
{
    // Later, never from inside the destruction of a widget whose code is in the library.
    if (_retired && _liveWidgets == 0)
        deleteLater();
}

} // namespace ruva::tools
