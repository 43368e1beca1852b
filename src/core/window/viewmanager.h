#pragma once
// Named views of the main window: geometry, dock layout and loaded tools. The view
// "[NORMAL]" is the ordinary window state saved on exit; other views are records in
// `state.views`, kept in the order they were last used (the current one first).

#include <QObject>
#include <QString>
#include <QStringList>

namespace ruva
{

class ViewManager : public QObject
{
    Q_OBJECT
public:
    static const QString NORMAL_VIEW_NAME;

    explicit ViewManager(QObject *parent = nullptr);
    ~ViewManager() override;

    QStringList getViewNameHistory() const;
    QString getCurrentViewName() const { return _current; }
    bool isNormalViewActive() const { return _current == NORMAL_VIEW_NAME; }

    // Raises std::invalid_argument ("view not found: 'name'") for an unknown view.
    void selectView(const QString &viewName);
    void saveView(const QString &viewName);
    bool removeView(const QString &viewName);
    bool renameView(const QString &oldName, const QString &newName);

    // The name with " (2)" appended as often as needed to be new.
    QString uniqueName(QString name) const;

private:
    void _moveToFront(const QString &viewName);

    QString _current;
};

} // namespace ruva
