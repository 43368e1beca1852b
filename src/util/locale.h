#pragma once
// The user-interface language: the table of languages, the Qt locale each one
// selects, the translators installed for it, and the translation function that
// also carries a tooltip inside a translatable text ("Label ::: Tooltip").

#include <QLocale>
#include <QString>
#include <QVector>

#include <utility>

namespace ruva
{

// One selectable language; `country` is AnyCountry where the language alone decides.
struct Language {
    QString name;               // as shown in the language menu and stored in settings.language
    QLocale::Language language; // QLocale::C for English (US)
    QLocale::Country country;
};

// The languages, in table order (the menu sorts them by name).
const QVector<Language> &languages();
// Other texts accepted for a language name (system locale names among them), text -> name.
const QVector<std::pair<QString, QString>> &languageSynonyms();

// The Qt locale of a language name. An empty name means the system locale's name;
// the name is mapped through the synonyms; anything unknown is English (US), the C locale.
QLocale getLocale(const QString &name);
// The same with an explicit system locale name (what the empty name stands for).
QLocale getLocale(const QString &name, const QString &systemLocaleName);

// The language name that getLocale settles on (for messages and the language menu).
QString languageName(const QString &name, const QString &systemLocaleName);

// Installs the translators for a language, replacing those of an earlier call, and
// returns its locale. `resourcesDir` is the installation's resources folder; the
// program's translations are looked up in its `translations` subfolder, Qt's own in
// Qt's translations folder. Needs a QCoreApplication.
QLocale setLanguage(const QString &name, const QString &resourcesDir);

// A translated label that also carries its tooltip, the untranslated text and a
// language-independent key (the trimmed label part of the untranslated text).
class Translation : public QString
{
public:
    Translation() = default;
    Translation(const QString &label, QString original, QString tt, QString key)
        : QString(label), original(std::move(original)), tt(std::move(tt)), key(std::move(key))
    {
    }

    QString original;
    QString tt;
    QString key;
};

// Asks Qt's translation system for `text` in `context` and splits the result at the
// first ":::" into label (trailing white space removed) and tooltip (leading white
// space removed).
Translation translate(const char *context, const QString &text,
                      const char *disambiguation = nullptr);

} // namespace ruva
