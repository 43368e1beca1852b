/*
 * Reads and writes key shortcuts stored as text in the "shortcuts2" section of the configuration,
 * keyed by an action's "menuPath" property, and applies them to actions. A stored value holds a
 * primary and a secondary shortcut separated by a comma, like "Ctrl+S,Ctrl+Shift+S". storeShortcut
 * writes that form, and setShortcut parses it back into key sequences plus a display text. The
 * KeyMapper object owns a command registry and is the application's key mapper while it lives.
 */
#include "core/window/keymapper.h"

#include "core/app.h"
#include "util/config.h"

#include <QAction>
#include <QKeySequence>
#include <QList>

namespace ruva
{

namespace
{

// Without create, a missing section or one that is not a dictionary gives null. With create, such
// a value is replaced by a new empty dictionary.
kel::DictPtr shortcutSection(bool create)
{
    kel::DictPtr cfg = config();
    kel::Value v = cfg->get("shortcuts2");
    if (v.isDict())
        return v.toDict();
    if (!create)
        return nullptr;
    auto section = std::make_shared<kel::Dict>();
    cfg->set("shortcuts2", kel::Value(section));
    return section;
}

// found is set only when the key exists and holds a string; any other value counts as not stored.
QString storedValue(const QString &key, bool *found)
{
    *found = false;
    kel::DictPtr section = shortcutSection(false);
    if (!section)
        return QString();
    const std::string k = key.toStdString();
    if (!section->contains(k))
        return QString();
    const kel::Value &v = section->at(k);
    if (!v.isString())
        return QString();
    *found = true;
    return QString::fromStdString(v.toString());
}

QKeySequence parse(const QString &shortcut)
{
    // Portable text uses fixed English key names, independent of the system language.
    return QKeySequence::fromString(shortcut.trimmed(), QKeySequence::PortableText);
}

} // namespace

QPair<QString, QString> splitShortcuts(const QString &value)
{
    // Splits at the first comma. "Ctrl+S,Ctrl+P" gives ("Ctrl+S", "Ctrl+P"), and "Ctrl+S" gives
    // ("Ctrl+S", "").
    const int comma = value.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {value, QString()};
    return {value.left(comma), value.mid(comma + 1)};
}

QPair<QString, QString> getShortcut(const QString &fullName)
{
    bool found = false;
    const QString value = storedValue(fullName, &found);
    // A key that is not stored gives two empty strings.
    return found ? splitShortcuts(value) : QPair<QString, QString>();
}

QPair<QString, QString> getShortcut(const QAction *action)
{
    if (!action)
        return {};
    return getShortcut(action->property("menuPath").toString());
}

bool sameShortcut(const QString &a, const QString &b)
{
    // Empty or blank shortcuts never match, not even each other.
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    // The same text ignoring case matches at once, as "ctrl+s" and "Ctrl+S" do. Otherwise both are
    // parsed and compared as key sequences.
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const QKeySequence ka = parse(a), kb = parse(b);
    return !ka.isEmpty() && ka == kb;
}

bool isWellFormedShortcutValue(const QString &value, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Allows at most one comma, for a primary and a secondary. An empty value or an empty part
    // passes.
    if (value.count(QLatin1Char(',')) > 1)
        return fail(QStringLiteral("more than two parts"));
    const auto parts = splitShortcuts(value);
    for (const QString &part : {parts.first, parts.second}) {
        if (part.isEmpty())
            continue;
        if (part != part.trimmed())
            return fail(QStringLiteral("white space around ") + part);
        const QKeySequence seq = parse(part);
        // Each part must parse to exactly one key combination whose key, with the modifiers masked
        // off, is neither unknown nor zero. A part naming only modifiers therefore fails.
        if (seq.count() != 1 || (seq[0] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown ||
            (seq[0] & ~Qt::KeyboardModifierMask) == 0)
            return fail(QStringLiteral("not one key combination: ") + part);
        // What the toolkit writes back must name the same keys.
        if (parse(seq.toString(QKeySequence::PortableText)) != seq)
            return fail(QStringLiteral("does not read back: ") + part);
    }
    return true;
}

QString translateShortcutToOSNames(const QString &text, bool macNames)
{
    // Only Mac names change anything. Each modifier word with its plus sign becomes a single
    // symbol, and "Meta+" becomes "^".
    if (!macNames)
        return text;
    QString s = text;
    s.replace(QStringLiteral("Ctrl+"), QString(QChar(0x2318)));
    s.replace(QStringLiteral("Shift+"), QString(QChar(0x21E7)));
    s.replace(QStringLiteral("Alt+"), QString(QChar(0x2325)));
    s.replace(QStringLiteral("Meta+"), QStringLiteral("^"));
    return s;
}

QString translateShortcutToOSNames(const QString &text)
{
#if defined(Q_OS_MACOS)
    return translateShortcutToOSNames(text, true);
#else
    return translateShortcutToOSNames(text, false);
#endif
}

KeyMapper::KeyMapper(QObject *parent) : QObject(parent)
{
    // The registry has this object as its parent, so it is deleted along with the mapper.
    _commands = new CommandRegistry(this, this);
    // Registers as app().keyMapper, and the destructor clears that.
    app().keyMapper.set(this);
}

KeyMapper::~KeyMapper()
{
    app().keyMapper.clear(this);
}

void KeyMapper::setShortcut(QAction *action) const
{
    if (!action)
        return;
    bool found = false;
    const QString value = storedValue(action->property("menuPath").toString(), &found);
    // Without a stored value, both the action's shortcuts and its display text are cleared.
    if (!found) {
        action->setShortcuts(QList<QKeySequence>());
        action->setProperty("_shortcutsText", QVariant());
        return;
    }
    QList<QKeySequence> shortcuts;
    // Splits at every comma, skipping empty parts and ones that do not parse, so "Ctrl+S," gives
    // one shortcut.
    for (const QString &part : value.split(QLatin1Char(','))) {
        if (part.trimmed().isEmpty())
            continue;
        const QKeySequence seq = parse(part);
        if (!seq.isEmpty())
            shortcuts.append(seq);
    }
    action->setShortcuts(shortcuts);

    // Builds the display text. "Ctrl+S,Ctrl+P" becomes "Ctrl+S, Ctrl+P", and "Ctrl+S," becomes
    // "Ctrl+S" once the trailing comma and space are chopped.
    QString text = value;
    text.replace(QStringLiteral(","), QStringLiteral(", "));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    while (!text.isEmpty() && (text.endsWith(QLatin1Char(',')) || text.endsWith(QLatin1Char(' '))))
        text.chop(1);
    action->setProperty("_shortcutsText", text);
}

void KeyMapper::storeShortcut(const QString &key, const QString &primary, const QString &secondary)
{
    // Always writes both parts joined by a comma, even when secondary is empty, and creates the
    // section if needed. An empty primary and secondary are stored as ",".
    shortcutSection(true)->set(key.toStdString(),
                               kel::Value((primary + QLatin1Char(',') + secondary).toStdString()));
}

} // namespace ruva
