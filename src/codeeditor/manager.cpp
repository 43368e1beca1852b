/*
 * Keeps one process-wide registry, built on first use, that maps parser names to one shared parser
 * each, and maps file-name extensions and shebang interpreter words to parser names. suggestParser
 * tries the shebang in the text first, then the extension, and lets the chosen parser refine the
 * name through disambiguate(). The register functions add or overwrite table entries at run time.
 * defaultFont() turns the stored family name into an installed monospace family.
 */
#include "codeeditor/manager.h"

#include "codeeditor/misc.h"
#include "codeeditor/parsers/c_parser.h"
#include "codeeditor/parsers/cython_parser.h"
#include "codeeditor/parsers/python_parser.h"
#include "codeeditor/parsers/s_expr_parser.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMutex>
#include <QRegularExpression>

#include <functional>

namespace codeeditor
{

struct Manager::Registry {
    // Matches no installed font, so that only the monospace style hint decides.
    QString defaultFontFamily = QStringLiteral("notAFontName");
    // The QMap orders by key, so this list alone keeps the order in which parsers were collected.
    QStringList parserNames; // registration order
    QMap<QString, std::shared_ptr<Parser>> parsers;
    // Keys are lower case with one leading dot, such as ".py"; values are parser names.
    QMap<QString, QString> extensions;
    QMap<QString, QString> shebangs;

    Registry()
    {
        using Factory = std::function<Parser *()>;
        // The keys here only label error messages; each parser is registered under its own name().
        const std::vector<std::pair<QString, Factory>> factories = {
            {QStringLiteral("python"), [] { return new PythonParser; }},
            {QStringLiteral("python2"), [] { return new Python2Parser; }},
            {QStringLiteral("python3"), [] { return new Python3Parser; }},
            {QStringLiteral("cython"), [] { return new CythonParser; }},
            {QStringLiteral("c"), [] { return new CParser; }},
            {QStringLiteral("sexpr"), [] { return new SExprParser; }},
            {QStringLiteral("wat"), [] { return new WatParser; }},
        };
        try {
            for (const auto &entry : factories) {
                std::shared_ptr<Parser> parser;
                // A parser that throws while being built is skipped, and the others are still
                // collected.
                try {
                    parser.reset(entry.second());
                } catch (...) {
                    printLine(
                        QStringLiteral("Could not instantiate parser \"%1\".").arg(entry.first));
                    continue;
                }
                const QString name = parser->name();
                parserNames << name;
                parsers.insert(name, parser);
                // insert() overwrites, so a later parser claiming the same extension or keyword
                // wins.
                for (const QString &ext : parser->filenameExtensions())
                    extensions.insert(ext, name);
                for (const QString &kw : parser->shebangKeywords())
                    shebangs.insert(kw, name);
            }
        } catch (const std::exception &err) {
            printLine(QStringLiteral("Error collecting parsers"));
            printLine(QString::fromUtf8(err.what()));
        }
    }
};

Manager::Registry &Manager::_registry()
{
    // A function-local static is built once at its first call, with thread-safe initialization.
    static Registry registry;
    return registry;
}

QStringList Manager::getParserNames()
{
    return _registry().parserNames;
}

std::shared_ptr<Parser> Manager::getParserByName(const QString &name)
{
    // An empty name gives a fresh, unshared base Parser.
    if (name.isEmpty())
        return std::make_shared<Parser>();
    // The lookup lower-cases the name, so only parsers whose name() is lower case can be found
    // here.
    const QString key = name.toLower();
    Registry &r = _registry();
    auto it = r.parsers.constFind(key);
    if (it != r.parsers.constEnd())
        return *it;
    printLine(QStringLiteral("Warning: no parser known by the name \"%1\".").arg(key));
    printLine(QStringLiteral("I know these: ") + r.parserNames.join(QStringLiteral(", ")));
    return std::make_shared<Parser>();
}

StyleElementDescriptions Manager::getStyleElementDescriptionsForAllParsers()
{
    StyleElementDescriptions out;
    Registry &r = _registry();
    for (const QString &name : qAsConst(r.parserNames))
        mergeStyleElementDescriptions(out, r.parsers.value(name)->getStyleElementDescriptions());
    return out;
}

QString Manager::suggestParserfromFilenameExtension(const QString &ext)
{
    QString e = ext;
    // Every leading dot is stripped and one is put back, so "py", ".py" and "..PY" all become
    // ".py".
    while (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return _registry().extensions.value(QLatin1Char('.') + e.toLower());
}

QString Manager::suggestParserfromText(const QString &text)
{
    // Only the first 1000 characters are examined, split on any of the three line-ending styles.
    const QStringList lines =
        text.left(1000).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const QString stripped = line.trimmed();
        if (!stripped.startsWith(QLatin1String("#!")))
            continue;
        const QStringList parts =
            stripped.mid(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The first shebang line decides alone; "#!" with nothing after it gives no suggestion.
        if (parts.isEmpty())
            return QString();
        // For "#!/usr/bin/env python3 -u", the last path part is "env", so the word after it,
        // "python3", is looked up.
        QString interpreter = parts[0].section(QLatin1Char('/'), -1);
        if (interpreter == QLatin1String("env") && parts.size() > 1)
            interpreter = parts[1];
        return _registry().shebangs.value(interpreter);
    }
    return QString();
}

QString Manager::suggestParser(const QString &ext, const QString &text)
{
    QString name = suggestParserfromText(text);
    if (name.isEmpty())
        name = suggestParserfromFilenameExtension(ext);
    if (name.isEmpty())
        return QString();
    Registry &r = _registry();
    auto it = r.parsers.constFind(name);
    // A name that is found but not registered gives an empty result.
    return it == r.parsers.constEnd() ? QString() : (*it)->disambiguate(text);
}

void Manager::registerFilenameExtension(const QString &ext, const QString &parserName)
{
    QString e = ext;
    while (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    _registry().extensions.insert(QLatin1Char('.') + e.toLower(), parserName);
}

void Manager::registerFilenameExtension(const QString &ext, const Parser &parser)
{
    registerFilenameExtension(ext, parser.name());
}

void Manager::registerShebangKeyword(const QString &keyword, const QString &parserName)
{
    _registry().shebangs.insert(keyword, parserName);
}

void Manager::registerShebangKeyword(const QString &keyword, const Parser &parser)
{
    registerShebangKeyword(keyword, parser.name());
}

QStringList Manager::fontNames()
{
    QFontDatabase db;
    QStringList out;
    for (const QString &family : db.families())
        if (db.isFixedPitch(family))
            out << family;
    return out;
}

void Manager::setDefaultFontFamily(const QString &name)
{
    _registry().defaultFontFamily = name;
}

QFont Manager::defaultFont()
{
    QFont font(_registry().defaultFontFamily);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    // QFontInfo reports the family actually matched. Because the default name matches no font, the
    // TypeWriter hint picks a monospace family, and the font is rebuilt with that real name.
    font = QFont(QFontInfo(font).family());
#ifdef Q_OS_MACOS
    font.setPointSize(12);
#else
    font.setPointSize(9);
#endif
    return font;
}

} // namespace codeeditor
