#pragma once
// Keyboard shortcuts from the configuration section `shortcuts2`: action key ->
// "primary,secondary", each part a key sequence in Qt's portable text form or empty.
// The one KeyMapper gives actions their shortcuts when they are created and again
// whenever the mapping changes; it also holds the program's command registry.

#include "core/window/commandregistry.h"

#include <QObject>
#include <QPair>
#include <QString>

class QAction;

namespace ruva
{

// The two parts of a stored value: ("", "") for an empty value, a value without comma
// is the primary alone.
QPair<QString, QString> splitShortcuts(const QString &value);

// The two shortcuts of an action key (or of an action, by its "menuPath").
QPair<QString, QString> getShortcut(const QString &fullName);
QPair<QString, QString> getShortcut(const QAction *action);

// Whether two stored shortcuts name the same key combination (modifier order and
// letter case do not matter). Empty shortcuts are never equal to anything.
bool sameShortcut(const QString &a, const QString &b);

// Whether a stored value holds at most two parts, each empty or exactly one key
// combination that the toolkit understands. `why` receives the reason when not.
bool isWellFormedShortcutValue(const QString &value, QString *why = nullptr);

// Shortcuts as shown to the user: on macOS the modifiers become their symbols.
QString translateShortcutToOSNames(const QString &text);
QString translateShortcutToOSNames(const QString &text, bool macNames);

class KeyMapper : public QObject
{
    Q_OBJECT
public:
    // Sets `ruva::app().keyMapper` while it lives.
    explicit KeyMapper(QObject *parent = nullptr);
    ~KeyMapper() override;

    // Gives the action the shortcuts of its key ("menuPath"), or none when the key has
    // no entry, and sets its "_shortcutsText" property.
    void setShortcut(QAction *action) const;

    // The program's commands; menus and toolbars share their actions.
    CommandRegistry &commands() { return *_commands; }

    // Stores both shortcuts of a key in `shortcuts2` (the section is created when missing).
    static void storeShortcut(const QString &key, const QString &primary, const QString &secondary);

public slots:
    // Tells every action to read its shortcuts again (after the mapping was edited).
    void notifyMappingChanged() { emit keyMappingChanged(); }

signals:
    void keyMappingChanged();

private:
    CommandRegistry *_commands;
};

} // namespace ruva
