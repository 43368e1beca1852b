#pragma once
// The program-wide registry of loaded tools. Today it only holds what is registered with
// it (nothing in a normal run, so every tool answers "not loaded"); discovery, docking and
// reloading of tools grow here.

#include "core/toolcontract.h"

#include <QHash>
#include <QPointer>

namespace ruva
{

class ToolRegistry : public ToolManager
{
    Q_OBJECT
public:
    explicit ToolRegistry(QObject *parent = nullptr);
    ~ToolRegistry() override;

    QWidget *getTool(const QString &id) const override;
    void cleanUpTools() override;

    // Registers a loaded tool's widget under its id (a later widget replaces an earlier);
    // a destroyed widget drops out by itself.
    void addTool(const QString &id, QWidget *widget);
    void removeTool(const QString &id);
    QStringList loadedTools() const;

private:
    QHash<QString, QPointer<QWidget>> _tools;
};

} // namespace ruva
