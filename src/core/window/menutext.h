#pragma once
// The text of a menu or menu item, and the stable keys built from it. A translated
// text names its item by its untranslated label, so keys (and with them the stored
// shortcuts) do not change with the user's language.

#include "util/locale.h"

#include <QString>

namespace ruva
{

struct MenuText {
    MenuText(const Translation &t) : label(t), tt(t.tt), key(t.key), translated(true) {}
    MenuText(const QString &plain) : label(plain) {}
    MenuText(const char *plain) : label(QString::fromUtf8(plain)) {}

    // The text the key component is computed from.
    QString keySource() const { return translated ? key : label; }

    QString label; // as shown
    QString tt;    // tooltip (translated texts only)
    QString key;   // untranslated label, trimmed (translated texts only)
    bool translated = false;
};

// One component of an action key: the parenthesised part dropped, spaces made "_",
// a leading digit or "_" guarded by "_", anything but [A-Za-z0-9_] removed, lower case.
// "Save as..." gives save_as, "2 spaces" gives _2_spaces.
QString menuNameComponent(const QString &text);
inline QString menuNameComponent(const MenuText &text)
{
    return menuNameComponent(text.keySource());
}

// Text for message boxes: source-wrapped lines joined into one paragraph; a carriage
// return marks a wanted line break.
QString unwrapText(const QString &text);

} // namespace ruva
