#pragma once
// CodeEditorBase: the core of the editor component, a QPlainTextEdit with
//   - the option mechanism: named options (a getter and a "set" setter with a default), found
//     by a case-insensitive key that may carry the "set" prefix; unknown keys are reported;
//   - font and zoom, the style table (one StyleFormat per style element) and deferred
//     restyling (a restyle requested while hidden happens at the first show);
//   - the indentation primitives, navigation to a line, iteration over blocks, case toggling,
//     justifying text, and the registry of left margin bars;
//   - the highlighter and the ordered chains of extensions (see extensions/extension.h).
// It knows nothing of files, shells or kernels. CodeEditor (codeeditor.h) composes all the
// extensions over it.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace codeeditor
{

class Highlighter;
class Parser;

// A list of (element name, format text) in order.
using StyleEntries = QList<QPair<QString, QString>>;

class CodeEditorBase : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CodeEditorBase(QWidget *parent = nullptr, const QVariantMap &options = {});
    ~CodeEditorBase() override;

    // --- Options
    struct Option {
        QString name;       // getter name, e.g. "indentWidth"
        QString setterName; // e.g. "setIndentWidth"
        std::function<QVariant()> get;
        std::function<void(const QVariant &)> set;
        QVariant defaultValue; // invalid: no default
    };
    // Applies options by key ("Wrap", "setwrap" and "WRAP" name the same option); entries of
    // `more` override those of `options`. Unknown keys are reported once, after the others.
    void setOptions(const QVariantMap &options, const QVariantMap &more = {});
    // Sets one option; false (and nothing printed) when the key is unknown.
    bool setOption(const QString &key, const QVariant &value);
    // The value of an option; an invalid QVariant when the key is unknown.
    QVariant option(const QString &key) const;
    bool hasOption(const QString &key) const;
    // The getter names of all options, sorted by key.
    QStringList optionNames() const;
    // Normalises an option key: lower case, a leading "set" removed.
    static QString optionKey(const QString &key);
    void _addOption(Option option);

    // --- Font and zoom
    QFont setFont();
    QFont setFont(const QFont &font);
    QFont setFont(const QString &family);
    QFont setFont(const char *family) { return setFont(QString::fromUtf8(family)); }
    int zoom() const { return _zoom; }
    // Returns the zoom in effect (higher than asked when the point size would drop below 1).
    int setZoom(int zoom);

    // --- Style
    // The elements of this class: for the base only "Editor.text".
    static StyleElementDescriptions getStyleElementDescriptions();
    // The elements of this editor's table, in order.
    const StyleElementDescriptions &styleElementDescriptions() const { return _descriptions; }
    // The format of an element (name matched without spaces, in any case); fails with
    // "Not a known style element name: "{}"." for unknown names.
    StyleFormat &getStyleElementFormat(const QString &name) const;
    // The same, null for unknown names.
    std::shared_ptr<StyleFormat> _findStyleElementFormat(const QString &name) const;
    // Merges formats into the style table and schedules a restyle. In `more`, an underscore in
    // a key stands for a dot. Unknown names are reported once.
    void setStyle(const StyleEntries &style = {}, const StyleEntries &more = {});
    bool isStyleChangePending() const { return _styleChangePending; }

    // --- Indentation
    int indentWidth() const { return _indentWidth; }
    // Fails with "indentWidth must be >0" for 0 or less.
    void setIndentWidth(int value);
    bool indentUsingSpaces() const { return _indentUsingSpaces; }
    void setIndentUsingSpaces(bool value);
    // Re-indents the cursor's block by `amount` levels; the cursor ends after the new indentation.
    virtual void indentBlock(QTextCursor &cursor, int amount = 1);
    virtual void dedentBlock(QTextCursor &cursor);
    virtual void indentSelection();
    virtual void dedentSelection();

    // --- Navigation and iteration
    void gotoLine(int lineNumber, bool keepHorizontalPos = false);
    void gotoBlock(int blockNumber, bool keepHorizontalPos = false);
    // Calls function once per block touched by the selection, as one undoable edit.
    void doForSelectedBlocks(const std::function<void(QTextCursor &)> &function);
    // Calls function once per block visible in the viewport.
    void doForVisibleBlocks(const std::function<void(QTextCursor &)> &function);

    // --- Text
    // The text with paragraph and line separators and frame markers as newlines.
    QString toPlainText() const;
    void justifyText(int linewidth = 70);
    void toggleCase();

    // --- Margin bars
    // Registers a bar (handle < 0) and returns its handle, or updates a bar's width.
    int _setLeftBarMargin(int handle, int width);
    int _getMarginBeforeLeftBar(int handle) const;
    int _leftBarWidth(int handle) const;

    // --- Geometry for extensions (QPlainTextEdit keeps these protected)
    QPointF _contentOffset() const { return contentOffset(); }
    QTextBlock _firstVisibleBlock() const { return firstVisibleBlock(); }
    QRectF _blockBoundingGeometry(const QTextBlock &block) const
    {
        return blockBoundingGeometry(block);
    }

    // --- Highlighter and parser
    Highlighter *highlighter() const { return _highlighter; }
    // Replaces the highlighter by a new one made by `make(editor, document)`.
    void
    _setHighlighter(const std::function<Highlighter *(CodeEditorBase *, QTextDocument *)> &make);
    template <typename H> void _setHighlighter()
    {
        _setHighlighter([](CodeEditorBase *e, QTextDocument *d) { return new H(e, d); });
    }
    // The parser the highlighter uses; null when none was set (the base alone).
    Parser *parser() const { return _parser.get(); }
    void _setParserInstance(std::shared_ptr<Parser> parser);

    // --- Extensions
    // Adds an extension at the end of the chains it joins; the editor owns it.
    Extension *_addExtension(std::unique_ptr<Extension> extension);
    template <typename E> E *extension() const
    {
        for (const auto &e : _extensions)
            if (auto *x = dynamic_cast<E *>(e.get()))
                return x;
        return nullptr;
    }

signals:
    void styleChanged();
    void fontChanged();
    void breakPointsChanged(codeeditor::CodeEditorBase *editor);

protected:
    // For composed classes: the base part only; call _finishConstruction at the end of the
    // derived constructor, after the extensions were added.
    struct DeferInit {
    };
    CodeEditorBase(QWidget *parent, DeferInit);
    // Builds the style table, applies the options (defaults, then `options`) and the built-in
    // default style, then runs the extensions' construction steps from last to first.
    void _finishConstruction(const QVariantMap &options);
    // The style elements of the editor's class; composed classes override it.
    virtual StyleElementDescriptions _classStyleElementDescriptions() const;

    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    friend class Next;
    void _init();
    void _runChain(int chain, size_t index, QEvent *event);
    void _afterSetStyle();
    void _applyStyleSheet();
    void _emitStyleChangedLater();

    int _zoom = 0;
    Highlighter *_highlighter = nullptr;
    std::shared_ptr<Parser> _parser;
    StyleElementDescriptions _descriptions;
    std::map<QString, std::shared_ptr<StyleFormat>> _styleTable;
    bool _styleChangePending = false;
    std::vector<int> _leftBars;
    int _indentWidth = 4;
    bool _indentUsingSpaces = false;
    std::map<QString, Option> _options;
    std::vector<std::unique_ptr<Extension>> _extensions;
    std::vector<Extension *> _chains[Extension::ChainCount];
};

} // namespace codeeditor
