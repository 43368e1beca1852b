#pragma once
// The menu bar's File menu: the file commands of the editor tabs, the current file's
// indentation, syntax parser and line endings, restart and quit.

#include "core/window/menu.h"

namespace ruva
{

class IndentationMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

protected:
    void build() override;
};

class FileMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

    Menu *indentationMenu() const { return _indentation; }
    Menu *parserMenu() const { return _parser; }
    Menu *lineEndingsMenu() const { return _lineEndings; }

public slots:
    // Enables the current file's items and shows its state in the submenus.
    void onEditorsCurrentChanged();

protected:
    void build() override;

private:
    QList<QAction *> _editorItems;
    Menu *_indentation = nullptr;
    GeneralOptionsMenu *_parser = nullptr;
    GeneralOptionsMenu *_lineEndings = nullptr;
    // Showing an editor's state checks options; that must not set it on the editor again.
    bool _updating = false;
    friend class IndentationMenu;
};

} // namespace ruva
