#pragma once
// Manager: the static registry of the editor component: the parsers by name (one shared
// instance each), the file-name extension and shebang tables that suggest a parser for a file,
// and the default font.

#include "codeeditor/style.h"

#include <QFont>
#include <QMap>
#include <QStringList>

#include <memory>

namespace codeeditor
{

class Parser;

class Manager
{
public:
    // The names of all registered parsers.
    static QStringList getParserNames();
    // The shared instance; an empty name gives a new plain parser; an unknown name prints a
    // warning and gives a new plain parser. Non-shared parsers are owned by the caller through
    // the returned shared pointer either way.
    static std::shared_ptr<Parser> getParserByName(const QString &name);
    static StyleElementDescriptions getStyleElementDescriptionsForAllParsers();

    static QString suggestParserfromFilenameExtension(const QString &ext);
    static QString suggestParserfromText(const QString &text);
    static QString suggestParser(const QString &ext, const QString &text);

    static void registerFilenameExtension(const QString &ext, const QString &parserName);
    static void registerFilenameExtension(const QString &ext, const Parser &parser);
    static void registerShebangKeyword(const QString &keyword, const QString &parserName);
    static void registerShebangKeyword(const QString &keyword, const Parser &parser);

    // Family names of the fixed-pitch fonts on the system.
    static QStringList fontNames();
    static void setDefaultFontFamily(const QString &name);
    static QFont defaultFont();

private:
    struct Registry;
    static Registry &_registry();
};

} // namespace codeeditor
