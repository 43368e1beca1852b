#include "tools/toolclasses.h"

#include "tools/ruvafilebrowser/ruvafilebrowser.h"
#include "tools/ruvalogger/ruvalogger.h"

namespace ruva::tools
{

bool ToolClass::isWidgetClass() const
{
    return metaObject && metaObject->inherits(&QWidget::staticMetaObject);
}

void ToolClasses::add(const QString &moduleId, ToolClass toolClass)
{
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
    const int cut = full.lastIndexOf(QLatin1String("::"));
    return cut < 0 ? full : full.mid(cut + 2);
}

ToolClasses &toolClasses()
{
    static ToolClasses table = [] {
        ToolClasses t;
        t.add<RuvaFileBrowser>(QStringLiteral("ruvafilebrowser"));
        t.add<RuvaLogger>(QStringLiteral("ruvalogger"));
        return t;
    }();
    return table;
}

} // namespace ruva::tools
