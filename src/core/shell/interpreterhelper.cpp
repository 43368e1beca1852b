/*
 * Builds the panel shown while no interpreter is configured: a rich-text label whose links all go
 * to handle_link(). detect() first checks the first shell configuration; when it already names an
 * exe, the panel greets and asks to be hidden after 1.2 seconds. Otherwise it runs discovery,
 * prefers a conda environment above version "3", then any interpreter above it, and else shows the
 * Python 2 or nothing-found text. The chosen path waits in _the_exe until useFound() writes it
 * into the first configuration and requests a shell restart.
 */
#include "core/shell/interpreterhelper.h"

#include "core/kernel/kernelinfo.h"
#include "core/messagebox.h"
#include "util/config.h"
#include "util/logging.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ruva
{

namespace
{

// Inline style that styled() puts into each anchor, so every link in the helper's texts is bold,
// blue and underlined.
const char *const LinkStyle = "font-weight: bold; color:#369; text-decoration:underline;";

QString styled(QString text)
{
    // Every "<a " in the text gets the style attribute; text without links comes back unchanged.
    return text.replace(QStringLiteral("<a "),
                        QStringLiteral("<a style='%1' ").arg(QLatin1String(LinkStyle)));
}

QString pythonLink()
{
    return QStringLiteral("<a href=\"https://www.python.org/downloads/\">Python</a>");
}

QString condaLink()
{
    return QStringLiteral("<a href=\"https://docs.conda.io/en/latest/miniconda.html\">"
                          "Miniconda</a>");
}

// The path is HTML-escaped so that characters such as < or & in it show as written instead of
// being read as markup.
QString foundText(const QString &firstLine, const QString &path)
{
    const QString text =
        firstLine + QLatin1Char('\n') +
        InterpreterHelper::tr(
            "<br />%1<br /><br />\n"
            "You can <a href='usefound'>use&nbsp;this&nbsp;environment</a>\n"
            "(recommended), or manually specify an interpreter\n"
            "by setting the exe in the <a href='config'>shell&nbsp;config</a>.\n"
            "<br /><br />Click one of the links above, or <a href='refresh'>refresh</a>.")
            .arg(path.toHtmlEscaped());
    return styled(text);
}

// The first shell configuration, or null.
kel::DictPtr firstConfig()
{
    // Null when "shellConfigs2" is not a list, is empty, or starts with something other than a
    // dict.
    const kel::Value configs = config()->getPath("shellConfigs2");
    if (!configs.isList() || configs.toList()->empty())
        return nullptr;
    const kel::Value first = configs.toList()->front();
    return first.isDict() ? first.toDict() : nullptr;
}

// The number of characters that the ordering counts for a conda path.
int condaSortKey(const QString &path)
{
    // Each "ruva" in the path adds 36 to its length: a 30-character path holding it once sorts as
    // 66, after a 40-character path without it.
    return path.size() + 9 * 4 * path.count(QStringLiteral("ruva"));
}

} // namespace

QVector<PythonInterpreter> orderCondaInterpreters(const QVector<PythonInterpreter> &newestFirst)
{
    QVector<PythonInterpreter> condas;
    for (const PythonInterpreter &i : newestFirst)
        if (i.is_conda())
            condas.append(i);
    // The stable sort keeps the newest-first order among paths with equal keys.
    std::stable_sort(condas.begin(), condas.end(),
                     [](const PythonInterpreter &a, const PythonInterpreter &b) {
                         return condaSortKey(a.path()) < condaSortKey(b.path());
                     });
    return condas;
}

InterpreterHelper::InterpreterHelper(QWidget *parent) : QWidget(parent)
{
    _label = new QLabel(this);
    _label->setTextFormat(Qt::RichText);
    _label->setWordWrap(true);
    _label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The helper decides what each link does (web addresses included).
    _label->setOpenExternalLinks(false);
    // Links react to mouse and keyboard, and each activation reaches handle_link().
    _label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QFont font = _label->font();
    font.setPointSize(font.pointSize() + 2);
    _label->setFont(font);
    connect(_label, &QLabel::linkActivated, this, &InterpreterHelper::handle_link);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_label, 1);
}

QString InterpreterHelper::text() const
{
    return _label->text();
}

QString InterpreterHelper::condaFoundText(const QString &path)
{
    return foundText(tr("Ruva detected a conda environment in:"), path);
}

QString InterpreterHelper::interpreterFoundText(const QString &path)
{
    return foundText(tr("Ruva detected a Python interpreter in:"), path);
}

QString InterpreterHelper::onlyPython2Text()
{
    return styled(tr("Ruva detected a Python interpreter,\n"
                     "but it is Python 2. We strongly recommend using Python 3 instead.\n"
                     "<br /><br />\n"
                     "If you installed %1 or %2 in a non-default location,\n"
                     "or if you want to manually specify an interpreter,\n"
                     "set the exe in the <a href='config'>shell&nbsp;config</a>.\n"
                     "<br /><br />Click one of the links above, or <a href='refresh'>refresh</a>.")
                      .arg(pythonLink(), condaLink()));
}

QString InterpreterHelper::nothingFoundText()
{
    return styled(tr("Ruva did not detect any Python interpreters.\n"
                     "We recomment installing %1 or %2\n"
                     "(and click <a href='refresh'>refresh</a> when done).\n"
                     "<br /><br />\n"
                     "If you installed Python or Miniconda in a non-default location,\n"
                     "or if you want to manually specify the interpreter,\n"
                     "set the exe in the <a href='config'>shell&nbsp;config</a>.")
                      .arg(pythonLink(), condaLink()));
}

QVector<PythonInterpreter> InterpreterHelper::_interpreters() const
{
    const QString minimum = QStringLiteral("2.7");
    // Uses the places given by setDiscoveryPlaces(), or the defaults when none were set; "2.7" is
    // the lowest version asked for.
    return _places ? get_interpreters(minimum, *_places) : get_interpreters(minimum);
}

void InterpreterHelper::refresh()
{
    _label->setText(tr("Detecting interpreters ..."));
    // Let the text show before discovery blocks the main thread.
    QCoreApplication::processEvents();
    detect();
}

void InterpreterHelper::detect()
{
    // Cleared first, so a path from an earlier detection is not used by useFound() when this one
    // proposes nothing.
    _the_exe.clear();

    const kel::DictPtr first = firstConfig();
    if (first && first->get("exe").truthy()) {
        _label->setText(tr("Happy coding!"));
        // hide_this() emits hideRequested, so the stack shows the shells again 1200 ms later.
        QTimer::singleShot(1200, this, &InterpreterHelper::hide_this);
        return;
    }

    QVector<PythonInterpreter> interpreters = _interpreters();
    // Reversed so that the list handed to orderCondaInterpreters() is the newest-first list it
    // requires; its front is also the non-conda choice below.
    std::reverse(interpreters.begin(), interpreters.end());
    const QVector<PythonInterpreter> condas = orderCondaInterpreters(interpreters);
    const QString three = QStringLiteral("3");

    QString text;
    // Versions are compared with the string "3": "3.11" is above it and "2.7" below, so a conda
    // Python 2 falls through to the next branch.
    if (!condas.isEmpty() && condas.front().version() > three) {
        _the_exe = condas.front().path();
        text = condaFoundText(_the_exe);
    } else if (!interpreters.isEmpty() && interpreters.front().version() > three) {
        _the_exe = interpreters.front().path();
        text = interpreterFoundText(_the_exe);
    } else if (!interpreters.isEmpty()) {
        // The newest interpreter is not above "3": nothing is proposed and _the_exe stays empty.
        text = onlyPython2Text();
    } else {
        text = nothingFoundText();
    }
    _label->setText(text);
}

void InterpreterHelper::handle_link(const QString &url)
{
    // Only http and https addresses go to the desktop's browser; any other unknown link is just
    // logged.
    if (url == QLatin1String("refresh"))
        refresh();
    else if (url == QLatin1String("config"))
        editShellConfig();
    else if (url == QLatin1String("usefound"))
        useFound();
    else if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        QDesktopServices::openUrl(QUrl(url));
    else
        logLine(QStringLiteral("Unknown link in interpreter helper: ") + url);
}

void InterpreterHelper::editShellConfig()
{
    // The supplied editor runs modally; the fallback asks only for an executable and writes it as
    // "exe" of the first configuration, creating the list, or a first KernelInfo entry when the
    // list is empty.
    if (_configEditor) {
        _configEditor(this);
    } else {
        // Until the configuration dialog is there, the one field that matters here.
        const QString exe =
            ask::openFileName(this, tr("Python executable"), QString(), QString());
        if (!exe.isEmpty()) {
            kel::Value configs = config()->getPath("shellConfigs2");
            if (!configs.isList()) {
                configs = kel::Value(kel::List{});
                config()->set("shellConfigs2", configs);
            }
            if (configs.toList()->empty())
                configs.toList()->push_back(kel::DictPtr(std::make_shared<KernelInfo>()));
            firstConfig()->set("exe", exe.toStdString());
        }
    }
    // Runs also when the dialog was cancelled, so the panel re-detects and a restart is requested
    // either way.
    refresh();
    restart_shell();
}

void InterpreterHelper::useFound()
{
    if (!_the_exe.isEmpty()) {
        kel::Value configs = config()->getPath("shellConfigs2");
        if (!configs.isList()) {
            configs = kel::Value(kel::List{});
            config()->set("shellConfigs2", configs);
        }
        // A new KernelInfo goes to the front when the first entry is missing or not a dict, so
        // firstConfig() below is not null; existing entries move down one place.
        if (configs.toList()->empty() || !configs.toList()->front().isDict())
            configs.toList()->insert(configs.toList()->begin(),
                                     kel::DictPtr(std::make_shared<KernelInfo>()));
        firstConfig()->set("exe", _the_exe.toStdString());
        restart_shell();
    }
    // After a found exe was written, this refresh sees it set and shows the greeting, which hides
    // the panel.
    refresh();
}

void InterpreterHelper::hide_this()
{
    emit hideRequested();
}

void InterpreterHelper::restart_shell()
{
    emit restartShellRequested();
}

} // namespace ruva
