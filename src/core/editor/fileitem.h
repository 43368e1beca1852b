#pragma once
// FileItem: one open document in the editor tabs. It lives as long as its editor (it is
// the editor's child), so a tab's item and page always go together.

#include <QObject>
#include <QPointer>
#include <QString>

namespace ruva
{

class RuvaEditor;

class FileItem : public QObject
{
    Q_OBJECT
public:
    explicit FileItem(RuvaEditor *editor);

    RuvaEditor *editor() const;
    // The editor's file name, empty for a new document.
    QString filename() const;
    QString name() const;
    // The file name, or the name of a new document ("<tmp {}>").
    QString id() const;
    bool dirty() const;
    bool pinned() const { return _pinned; }
    void setPinned(bool pinned) { _pinned = pinned; }

private:
    QPointer<RuvaEditor> _editor;
    bool _pinned = false;
};

} // namespace ruva
