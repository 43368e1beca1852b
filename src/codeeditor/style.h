#pragma once
// Style formats and style elements.
//
// StyleFormat: a parsed format text of comma-separated key:value parts ("fore:#334, bold,
// underline:dotted"), merged in place by update(), with its Qt values (colours, weights, the
// text character format) converted on first use and cached until the next update.
//
// StyleElementDescription: a named, described style element ("Editor.Line numbers") with its
// default format; elements are matched everywhere by their key (spaces removed, lower case).

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextCharFormat>
#include <QVector>

#include <memory>
#include <optional>

namespace codeeditor
{

class StyleFormat
{
public:
    StyleFormat() = default;
    StyleFormat(const QString &format) { update(format); }
    StyleFormat(const char *format) { update(QString::fromUtf8(format)); }
    StyleFormat(const StyleFormat &other) { update(other); }
    StyleFormat &operator=(const StyleFormat &other);

    // Merges a format text (or another format's text form): parts given override, others stay.
    void update(const QString &format);
    void update(const StyleFormat &other) { update(other.toString()); }
    void update(const char *format) { update(QString::fromUtf8(format)); }

    // The parts as "key:value" joined by ", ", in order.
    QString toString() const;
    // The value of a part; fails with "Invalid part key {key} for style format." when absent.
    QString operator[](const QString &key) const;
    bool has(const QString &key) const;
    const QVector<QPair<QString, QString>> &parts() const { return _parts; }
    bool operator==(const StyleFormat &o) const { return _parts == o._parts; }

    // Converted values. fore() and back() fail like an absent part when the part is missing.
    QColor fore() const;
    QColor back() const;
    bool bold() const;
    bool italic() const;
    QTextCharFormat::UnderlineStyle underline() const;
    Qt::PenStyle linestyle() const;
    // Fails when there is no fore part; textCharFormatOrNull() gives nullptr instead.
    const QTextCharFormat &textCharFormat() const;
    const QTextCharFormat *textCharFormatOrNull() const;
    // Whether the underline part says "full" (a line across the whole width under the block).
    bool isFullUnderline() const;

private:
    void _set(const QString &key, const QString &value);
    const QString *_find(const QString &key) const;
    void _fillCache() const;

    QVector<QPair<QString, QString>> _parts;
    struct Cache {
        bool hasFore = false, hasBack = false;
        QColor fore, back;
        bool bold = false, italic = false, fullUnderline = false;
        QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
        Qt::PenStyle linestyle = Qt::SolidLine;
        QTextCharFormat charFormat;
    };
    mutable std::unique_ptr<Cache> _cache;
};

class StyleElementDescription
{
public:
    StyleElementDescription(const QString &name, const QString &description,
                            const QString &defaultFormat);

    const QString &name() const { return _name; }
    const QString &key() const { return _key; }
    const QString &description() const { return _description; }
    const StyleFormat &defaultFormat() const { return _defaultFormat; }

    // Spaces removed, lower case: how element names are matched.
    static QString keyOf(const QString &name);

private:
    QString _name, _key, _description;
    StyleFormat _defaultFormat;
};

using StyleElementDescriptions = QList<StyleElementDescription>;

// Appends the descriptions of `more` whose keys `list` does not hold yet (first one wins).
void mergeStyleElementDescriptions(StyleElementDescriptions &list,
                                   const StyleElementDescriptions &more);

// The editor elements with their exact names, descriptions and default formats.
namespace EditorElements
{
StyleElementDescription text();
StyleElementDescription highlightCurrentLine();
StyleElementDescription highlightMatchingOccurrences();
StyleElementDescription highlightMatchingBracket();
StyleElementDescription highlightUnmatchedBracket();
StyleElementDescription highlightMismatchingBracket();
StyleElementDescription indentationGuides();
StyleElementDescription longLineIndicator();
StyleElementDescription lineNumbers();
StyleElementDescription breakPoints();
StyleElementDescription calltip();
} // namespace EditorElements

// The style that every editor applies over the element defaults at construction.
QList<QPair<QString, QString>> builtinDefaultStyle();

} // namespace codeeditor
