#pragma once
// What a shell asks of the editor tabs, without depending on them.

#include "core/app.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QWidget;

namespace ruva
{

// Document id -> ascending 1-based lines of its enabled breakpoints.
using BreakPointMap = QMap<QString, QList<int>>;

// The main window makes one for its editor tabs; it is app().editorLink while it lives. Without
// one, shells open no files, send an empty breakpoint map and try no automatic imports.
class EditorLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The current editor widget and its document id ("" when none is open).
    virtual QWidget *currentEditor() const = 0;
    virtual QString currentEditorId() const = 0;
    // Opens a file; a line above 0 is shown and selected. False when it could not be opened;
    // `quiet`: without telling the user why.
    virtual bool openFile(const QString &path, int line, bool quiet = false) = 0;
    // Emits breakPointsChanged with the complete map, so a new kernel gets it.
    virtual void updateBreakPoints() = 0;

signals:
    void breakPointsChanged(const ruva::BreakPointMap &breaks);
};

inline EditorLink *editorLink()
{
    return app().editorLink.get();
}

} // namespace ruva
