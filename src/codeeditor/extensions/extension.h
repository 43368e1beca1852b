#pragma once
// Extension: one feature of the editor (a highlight, a margin, a key rule), as a small object
// registered on one CodeEditorBase. The editor keeps one ordered chain per event kind (key
// press, paint, resize, mouse press, focus out, show); the extensions registered first run
// first, and the last link of every chain is QPlainTextEdit's own handler.
//
// How to write one:
//   - derive from Extension, return the chains to join from handlers() (a mask of Handler);
//   - override the matching handler; call next() to pass the event on (before your own work to
//     act after the rest of the chain, e.g. to paint over the text; after it to act first, or
//     not at all to consume the event);
//   - register options in the constructor with _addOption() (getter, setter, default). Setters
//     run before install(), so they only record the value when widgets do not exist yet;
//   - create widgets and margin bars in install(), the construction step, which runs after all
//     options were applied, from the last registered extension to the first;
//   - give the class a static styleElements() and list it in CodeEditor's table
//     (codeeditor.cpp), which fixes the order of extensions and of their style elements.

#include <QVariant>

#include <functional>
#include <type_traits>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QShowEvent;

namespace codeeditor
{

class CodeEditorBase;

// The rest of a chain after the current extension: calling it passes the event on.
class Next
{
public:
    void operator()() const;

private:
    friend class CodeEditorBase;
    Next(CodeEditorBase *editor, int chain, size_t index, QEvent *event)
        : _editor(editor), _chain(chain), _index(index), _event(event)
    {
    }
    CodeEditorBase *_editor;
    int _chain;
    size_t _index;
    QEvent *_event;
};

class Extension
{
public:
    enum Handler : unsigned {
        KeyPress = 1u << 0,
        Paint = 1u << 1,
        Resize = 1u << 2,
        MousePress = 1u << 3,
        FocusOut = 1u << 4,
        Show = 1u << 5,
    };
    static constexpr int ChainCount = 6;

    explicit Extension(CodeEditorBase *editor) : _editor(editor) {}
    virtual ~Extension();
    Extension(const Extension &) = delete;
    Extension &operator=(const Extension &) = delete;

    // The chains this extension joins (a mask of Handler values).
    virtual unsigned handlers() const { return 0; }
    // The construction step: create widgets after the options were applied.
    virtual void install() {}

    virtual void keyPressEvent(QKeyEvent *, const Next &next) { next(); }
    virtual void paintEvent(QPaintEvent *, const Next &next) { next(); }
    virtual void resizeEvent(QResizeEvent *, const Next &next) { next(); }
    virtual void mousePressEvent(QMouseEvent *, const Next &next) { next(); }
    virtual void focusOutEvent(QFocusEvent *, const Next &next) { next(); }
    virtual void showEvent(QShowEvent *, const Next &next) { next(); }

    CodeEditorBase *editor() const { return _editor; }

protected:
    // Registers an option of the editor; `name` is the getter's name, e.g. "showLineNumbers".
    void _addOption(const QString &name, std::function<QVariant()> getter,
                    std::function<void(const QVariant &)> setter, const QVariant &defaultValue);
    // The same from member functions of the derived extension; the value is converted to the
    // setter's argument type.
    template <typename T, typename R, typename A>
    void _addOption(const QString &name, R (T::*getter)() const, void (T::*setter)(A),
                    const QVariant &defaultValue)
    {
        T *self = static_cast<T *>(this);
        _addOption(
            name, [self, getter] { return QVariant::fromValue((self->*getter)()); },
            [self, setter](const QVariant &v) { (self->*setter)(v.value<std::decay_t<A>>()); },
            defaultValue);
    }

private:
    CodeEditorBase *_editor;
};

} // namespace codeeditor
