/*
 * Keeps the program's table of tool classes, a hash from lower-cased module id to ToolClass that
 * is filled with the built-in tools on the first call to toolClasses(). Adding, removing and
 * finding all lower-case the id first, so "RuvaLogger" and "ruvalogger" reach one entry.
 */
#include "tools/toolclasses.h"

#include "tools/ruvafilebrowser/ruvafilebrowser.h"
#include "tools/ruvahistory/ruvahistory.h"
#include "tools/ruvainteractivehelp/ruvainteractivehelp.h"
#include "tools/ruvalogger/ruvalogger.h"
#include "tools/ruvasnippets/ruvasnippets.h"
#include "tools/ruvasourcestructure/ruvasourcestructure.h"
#include "tools/ruvaworkspace/ruvaworkspace.h"

namespace ruva::tools
{

bool ToolClass::isWidgetClass() const
{
    // A null meta-object gives false, as does one that does not inherit QWidget's meta-object.
    return metaObject && metaObject->inherits(&QWidget::staticMetaObject);
}

void ToolClasses::add(const QString &moduleId, ToolClass toolClass)
{
    // An id that is already present has its class replaced.
    _classes.insert(moduleId.toLower(), std::move(toolClass));
}

void ToolClasses::remove(const QString &moduleId)
{
    _classes.remove(moduleId.toLower());
}

std::optional<ToolClass> ToolClasses::find(const QString &moduleId) const
{
    auto it = _classes.constFind(moduleId.toLower());
    if (it == _classes.constEnd())
        return std::nullopt;
    return *it;
}

QString ToolClasses::className(const QMetaObject &metaObject)
{
    const QString full = QString::fromLatin1(metaObject.className());
    // The cut is at the last "::", so every namespace is removed: "ruva::tools::RuvaLogger" has
    // its last "::" at 11, and mid(13) gives "RuvaLogger". A name with no "::" comes back whole.
    const int cut = full.lastIndexOf(QLatin1String("::"));
    return cut < 0 ? full : full.mid(cut + 2);
}

ToolClasses &toolClasses()
{
    // The lambda runs only on the first call; later calls return the same table, so later add and
    // remove calls last for the program's run.
    static ToolClasses table = [] {
        ToolClasses t;
        t.add<RuvaFileBrowser>(QStringLiteral("ruvafilebrowser"));
        t.add<RuvaLogger>(QStringLiteral("ruvalogger"));
        t.add<RuvaWorkspace>(QStringLiteral("ruvaworkspace"));
        t.add<RuvaSourceStructure>(QStringLiteral("ruvasourcestructure"));
        t.add<RuvaInteractiveHelp>(QStringLiteral("ruvainteractivehelp"));
        t.add<RuvaHistory>(QStringLiteral("ruvahistory"));
        t.add<RuvaSnippets>(QStringLiteral("ruvasnippets"));
        return t;
    }();
    return table;
}

} // namespace ruva::tools
