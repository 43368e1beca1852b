/*
 * Resolves a stored language name, or the system locale name, to an entry of a fixed language
 * table and its QLocale, and installs the Qt translators for it. findLanguage is the one resolver
 * behind getLocale, languageName and setLanguage: an empty name becomes the system locale name,
 * goes through the synonym table once, is then matched exactly, and anything unmatched falls back
 * to the first table entry. setLanguage keeps the translators it installs in a function-static
 * list, so each call removes and deletes those of the previous call before loading new ones.
 * translate splits a translated text at ":::" into label and tooltip and derives a stable key from
 * the untranslated text.
 */
#include "util/locale.h"

#include "util/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

namespace ruva
{

const QVector<Language> &languages()
{
    // The first entry is the fallback for every unknown name, so English (US) must stay at the
    // front.
    static const QVector<Language> table = {
        {"English (US)", QLocale::C, QLocale::AnyCountry},
        {"Dutch", QLocale::Dutch, QLocale::AnyCountry},
        {"Spanish", QLocale::Spanish, QLocale::AnyCountry},
        {"Catalan", QLocale::Catalan, QLocale::AnyCountry},
        {"French", QLocale::French, QLocale::AnyCountry},
        {"German", QLocale::German, QLocale::AnyCountry},
        {"Italian", QLocale::Italian, QLocale::AnyCountry},
        {"Russian", QLocale::Russian, QLocale::AnyCountry},
        {"Polish", QLocale::Polish, QLocale::AnyCountry},
        // Qt's locale for Portuguese alone is Brazil's, which would give the users who
        // pick plain (European) Portuguese the Brazilian texts and number formats.
        {"Portuguese", QLocale::Portuguese, QLocale::Portugal},
        {"Portuguese (BR)", QLocale::Portuguese, QLocale::Brazil},
        {"Chinese (simplified)", QLocale::Chinese, QLocale::AnyCountry},
        {"Chinese (traditional)", QLocale::Chinese, QLocale::Taiwan},
    };
    return table;
}

const QVector<std::pair<QString, QString>> &languageSynonyms()
{
    // A system locale name that is not listed here, such as "de_AT", matches no language name and
    // so falls back to English (US).
    static const QVector<std::pair<QString, QString>> table = {
        {"", "English (US)"},
        {"English", "English (US)"},
        {"ca_ES", "Catalan"},
        {"de_DE", "German"},
        {"es_ES", "Spanish"},
        {"fr_FR", "French"},
        {"nl_NL", "Dutch"},
        {"pl_PL", "Polish"},
        {"pt_BR", "Portuguese (BR)"},
        {"pt_PT", "Portuguese"},
        {"ru_RU", "Russian"},
        {"zh_CN", "Chinese (simplified)"},
        {"zh_TW", "Chinese (traditional)"},
    };
    return table;
}

namespace
{

const Language *findLanguage(const QString &name, const QString &systemLocaleName)
{
    // For example, name "" with system name "pt_BR" becomes "pt_BR", which the synonyms turn into
    // "Portuguese (BR)".
    QString n = name.isEmpty() ? systemLocaleName : name;
    // Only one mapping step is taken: a synonym's target is compared with the language names and
    // is never looked up as a synonym again.
    for (const auto &synonym : languageSynonyms())
        if (synonym.first == n) {
            n = synonym.second;
            break;
        }
    for (const Language &lang : languages())
        if (lang.name == n)
            return &lang;
    return &languages().front();
}

QLocale localeOf(const Language &lang)
{
    // The C locale's name is "C", which setLanguage tests to skip loading any translator.
    if (lang.language == QLocale::C)
        return QLocale::c();
    return QLocale(lang.language, lang.country);
}

// Translators installed by setLanguage; a QPointer in case the application
// deleted one (it owns none of them, but a parent might).
QVector<QPointer<QTranslator>> &installed()
{
    // Function-static, so the translators survive between setLanguage calls and the next call can
    // remove them.
    static QVector<QPointer<QTranslator>> list;
    return list;
}

} // namespace

QLocale getLocale(const QString &name, const QString &systemLocaleName)
{
    return localeOf(*findLanguage(name, systemLocaleName));
}

QLocale getLocale(const QString &name)
{
    return getLocale(name, QLocale::system().name());
}

QString languageName(const QString &name, const QString &systemLocaleName)
{
    return findLanguage(name, systemLocaleName)->name;
}

QLocale setLanguage(const QString &name, const QString &resourcesDir)
{
    const QString systemName = QLocale::system().name();
    const QLocale locale = getLocale(name, systemName);
    const QString language = languageName(name, systemName);
    const QString first = locale.name();
    // The language part before the first underscore, e.g. "pt_BR" gives "pt"; for a name without
    // an underscore it equals `first`.
    const QString second = first.section('_', 0, 0);

    // Null pointers are skipped, since a translator deleted elsewhere must not be removed or
    // deleted again.
    for (const QPointer<QTranslator> &t : installed()) {
        if (t) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    installed().clear();

    // The old translators are already gone at this point, so switching back to English (US) leaves
    // none installed.
    if (first == QLatin1String("C"))
        return locale;

    const std::pair<QString, QString> sources[] = {
        {"qt", QLibraryInfo::location(QLibraryInfo::TranslationsPath)},
        {"ruva", QDir(resourcesDir).filePath("translations")},
    };
    for (const auto &source : sources) {
        // Owned by the application instance; the list only watches it through a QPointer.
        auto *translator = new QTranslator(QCoreApplication::instance());
        bool ok = false;
        // Qt adds ".qm" and shortens the name at "_" itself, so "ruva_pt_BR" finds
        // ruva_pt_BR.qm before ruva_pt.qm.
        for (const QString &localeName : {first, second}) {
            if (translator->load(source.first + "_" + localeName, source.second)) {
                ok = true;
                break;
            }
        }
        // A translator that found no file or could not be installed is deleted at once; each of
        // the two sources is logged on its own.
        if (ok && QCoreApplication::installTranslator(translator)) {
            installed().append(translator);
            logLine(QString("loading %1 %2: ok").arg(source.first, language));
        } else {
            delete translator;
            logLine(QString("loading %1 %2: failed").arg(source.first, language));
        }
    }
    return locale;
}

// The UTF-8 bytes of `text` are the lookup source, so text without a ":::" gives a label equal to
// the whole translation and an empty tooltip. With the untranslated "Save ::: Write the file" the
// key is "Save", whatever language the label and tooltip come from.
Translation translate(const char *context, const QString &text, const char *disambiguation)
{
    const QByteArray source = text.toUtf8();
    const QString translated =
        QCoreApplication::translate(context, source.constData(), disambiguation);
    // Each lambda trims one side only, so the label keeps its leading and the tooltip its trailing
    // white space.
    auto trimEnd = [](const QString &s) {
        int n = s.size();
        while (n > 0 && s.at(n - 1).isSpace())
            --n;
        return s.left(n);
    };
    auto trimStart = [](const QString &s) {
        int i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        return s.mid(i);
    };
    const QLatin1String sep(":::");
    QString label = translated, tip;
    const int at = translated.indexOf(sep);
    if (at >= 0) {
        label = trimEnd(translated.left(at));
        tip = trimStart(translated.mid(at + sep.size()));
    }
    // The key is cut from the source text, not the translation, so it stays the same in every
    // language.
    const int srcAt = text.indexOf(sep);
    const QString key = (srcAt >= 0 ? text.left(srcAt) : text).trimmed();
    return Translation(label, text, tip, key);
}

} // namespace ruva
