/*
 * Builds the Settings menu and its Autocompletion submenu from the `settings` section of the
 * configuration. Each item writes its value back under `settings.` and, for some options, pushes
 * it straight into the open editors, the shells and sometimes the logger through
 * forEditorsAndShells. Other options are only stored and take effect where they are read. Check
 * marks and group selections are set from the stored values when a menu is built. A language
 * change is stored and the user is told that a restart is needed.
 */
#include "core/window/settingsmenu.h"

#include "core/app.h"
#include "core/dialogs/keymappingdialog.h"
#include "core/messagebox.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/baseshell.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"

#include "util/config.h"
#include <QCoreApplication>

#include <QMenuBar>

#include <algorithm>

namespace ruva
{

namespace
{

// A setting that is absent counts as on unless another fallback is given, so a fresh configuration
// shows these check items checked.
bool settingFlag(const char *name, bool fallback = true)
{
    return config()->getPath(std::string("settings.") + name, fallback).truthy();
}

// An absent or non-string setting reads as an empty string.
QString settingText(const char *name)
{
    return QString::fromStdString(
        config()->getPath(std::string("settings.") + name, "").stringOr(""));
}

// Editors come first, then shells, then the logger if asked for. The logger is reached only when
// loggerWidget() is a BaseTextCtrl; otherwise it is skipped without notice.
void forEditorsAndShells(const std::function<void(BaseTextCtrl *)> &f, bool logger = false)
{
    for (RuvaEditor *editor : allEditors())
        f(editor);
    for (BaseShell *shell : allShells())
        f(shell);
    if (logger)
        if (auto *widget = qobject_cast<BaseTextCtrl *>(loggerWidget()))
            f(widget);
}

} // namespace

QString languageChangedText()
{
    return unwrapText(QCoreApplication::translate("menu", ("The language has been changed. \n"
                                                           "Ruva needs to restart for the change "
                                                           "to take effect.")));
}

void AutocompMenu::build()
{
    const QString mode = QStringLiteral("mode");
    // The index of each text is the integer stored in settings.autoComplete: 0 means none, 1 means
    // automatic popup, 2 means popup on Tab.
    const char *modes[] = {QT_TRANSLATE_NOOP("menu", "No autocompletion"),
                           QT_TRANSLATE_NOOP("menu", "Automatic popup"),
                           QT_TRANSLATE_NOOP("menu", "Only show popup when pressing Tab")};
    for (int i = 0; i < 3; ++i)
        addGroupItem(
            menuTr(modes[i]), QIcon(),
            [](const QVariant &v) { config()->setPath("settings.autoComplete", v.toInt()); }, i,
            mode);
    // Without a stored value, option 1 ("Automatic popup") is shown as checked.
    showCheckedOption(mode, int(config()->getPath("settings.autoComplete", 1).intOr(1)));
    addSeparator();

    const QString keys = QStringLiteral("acceptkeys");
    const Translation prefix = menuTr("Accept autocompletion with:");
    // These untranslated strings are both the stored values and the group's option values, so the
    // stored text must match one of them exactly for a check mark to appear.
    for (const char *value : {"Tab", "Enter", "Tab, Enter", "Tab, (, [", "Tab, Enter, (, ["}) {
        const Translation shown = menuTr(value);
        MenuText text(prefix + QLatin1Char(' ') + shown);
        text.translated = true;
        // The key is built from the untranslated keys of both parts instead of from the translated
        // text, so it stays the same when the language changes.
        text.key = prefix.key + QLatin1Char(' ') + shown.key;
        addGroupItem(
            text, QIcon(),
            [](const QVariant &v) {
                const QString value = v.toString();
                // Choosing the option that is already stored does nothing, so the open widgets are
                // not set again.
                if (value == settingText("autoComplete_acceptKeys"))
                    return;
                config()->setPath("settings.autoComplete_acceptKeys", value.toStdString());
                // This goes to editors and shells only; unlike the auto-close options, the logger
                // is not passed.
                forEditorsAndShells(
                    [&](BaseTextCtrl *w) { w->setAutoCompletionAcceptKeysFromStr(value); });
            },
            QString::fromLatin1(value), keys);
    }
    showCheckedOption(keys, settingText("autoComplete_acceptKeys"));
    addSeparator();

    addCheckItem(
        menuTr("Autocomplete keywords ::: The autocompletion list includes keywords."), QIcon(),
        [](bool on) { config()->setPath("settings.autoComplete_keywords", on); },
        settingFlag("autoComplete_keywords"));
    addSeparator();
    addCheckItem(
        menuTr("Auto close quotes ::: Auto close single and double quotes."), QIcon(),
        [](bool on) {
            config()->setPath("settings.autoClose_Quotes", on);
            forEditorsAndShells([on](BaseTextCtrl *w) { w->setAutoClose_Quotes(on); }, true);
        },
        settingFlag("autoClose_Quotes"));
    addCheckItem(
        menuTr("Auto close brackets ::: Auto close ( { [ ] } )."), QIcon(),
        [](bool on) {
            config()->setPath("settings.autoClose_Brackets", on);
            forEditorsAndShells([on](BaseTextCtrl *w) { w->setAutoClose_Brackets(on); }, true);
        },
        settingFlag("autoClose_Brackets"));
}

void SettingsMenu::build()
{
    // A synonym (such as a system locale name) is stored as the language's own name.
    const QString stored = settingText("language");
    // This runs each time the menu is built, and it rewrites the configuration before anything
    // below reads "language", so the check mark is put on the canonical name.
    for (const auto &synonym : languageSynonyms())
        if (synonym.first == stored) {
            config()->setPath("settings.language", synonym.second.toStdString());
            break;
        }

    addCheckItem(
        menuTr("Automatically indent ::: Indent when pressing enter after a colon."), QIcon(),
        [](bool on) {
            config()->setPath("settings.autoIndent", on);
            // Only editors get the new value; shells are left as they are.
            for (RuvaEditor *editor : allEditors())
                editor->setAutoIndent(on);
        },
        settingFlag("autoIndent"));
    // This is only stored; no open widget is updated here.
    addCheckItem(
        menuTr("Enable calltips ::: Show calltips with function signatures."), QIcon(),
        [](bool on) { config()->setPath("settings.autoCallTip", on); }, settingFlag("autoCallTip"));
    addMenu(makeMenu<AutocompMenu>(this, MenuText(menuTr("Autocompletion"))));
    addSeparator();

    addItem(menuTr("Edit key mappings... ::: Edit the shortcuts for menu items."),
            menuIcon("keyboard"), [] {
                MainWindow *main = app().main.get();
                // Without a main window there is no menu bar whose menus could be listed, so the
                // dialog is not shown.
                if (!main)
                    return;
                KeymappingDialog dialog(menuBarMenus(main->menuBar()), main);
                dialog.exec();
            });
    addCommand(QStringLiteral("settings__edit_syntax_styles"));

    QStringList names;
    for (const Language &language : languages())
        names << language.name;
    // The options are listed alphabetically by the language's own name, whatever order languages()
    // gives.
    std::sort(names.begin(), names.end());
    QList<MenuText> options;
    for (const QString &name : names) {
        // Names that differ only in parentheses ("Chinese (Simplified)", "Chinese
        // (Traditional)") would share a key; their key keeps the parenthesised words.
        MenuText text(name);
        text.translated = true;
        // For example, "Chinese (Simplified)" gets the key "Chinese Simplified".
        text.key = QString(name).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        options << text;
    }
    auto *language = makeMenu<GeneralOptionsMenu>(
        this, MenuText(menuTr("Select language ::: The language used by Ruva.")),
        [](const QVariant &value) {
            const QString name = value.toString();
            // Reselecting the current language neither rewrites the setting nor shows the message.
            if (name == settingText("language"))
                return;
            config()->setPath("settings.language", name.toStdString());
            // The new language is only stored; nothing is retranslated now, so the message asks
            // for a restart.
            ask::information(app().main.get(),
                             QCoreApplication::translate("menu", ("Language changed")),
                             languageChangedText());
        },
        options);
    // The checked entry is whatever languageName makes of the stored name together with the system
    // locale's name.
    language->showCheckedOption(QString(),
                languageName(settingText("language"), QLocale::system().name()));
    addMenu(language, menuIcon("flag_green"));

    addCommand(QStringLiteral("settings__advanced_settings"));
}

} // namespace ruva
