#include "core/window/mainwindow.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/commandline.h"
#include "core/editor/codeparser.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/ruvaeditor.h"
#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/shell/history.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "core/window/editortabslink.h"
#include "core/window/keymapper.h"
#include "core/window/menus.h"
#include "core/window/splashwidget.h"
#include "core/window/statusbar.h"
#include "core/window/toolsmenu.h"
#include "core/window/viewmanager.h"
#include "core/window/wiring.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/logging.h"
#include "util/themes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QPainter>
#include <QPolygon>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>

namespace ruva
{

namespace
{

QByteArray storedBytes(const char *key)
{
    const kel::Value v = config()->getPath(std::string("state.") + key);
    if (!v.isString())
        return QByteArray();
    QByteArray text = QByteArray::fromStdString(v.toString());
    text.replace('\n', QByteArray()).replace('\r', QByteArray());
    return text;
}

} // namespace

bool syntaxIsDark(const QString &editorTextStyle)
{
    QColor fore, back;
    for (const QString &part : editorTextStyle.split(QLatin1Char(','))) {
        const QString key = part.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        const QString value = part.section(QLatin1Char(':'), 1).trimmed();
        if (key == QLatin1String("fore"))
            fore = QColor(value);
        else if (key == QLatin1String("back"))
            back = QColor(value);
    }
    return fore.isValid() && back.isValid() && fore.lightnessF() > back.lightnessF();
}

void applyThemeDefaults()
{
    const QPalette palette = QApplication::palette();
    app().flags.darkQt = palette.color(QPalette::Window).lightnessF() <
                         palette.color(QPalette::WindowText).lightnessF();
    std::string name = config()->getPath("settings.theme").stringOr(std::string());
    if (name.empty()) {
        name = app().flags.darkQt ? "default_dark" : "default";
        config()->setPath("settings.theme", kel::Value(name));
    }
    QString editorText;
    const kel::Value theme = themes()->get(QString::fromStdString(name).toLower().toStdString());
    if (theme.isDict()) {
        const kel::Value data = theme.toDict()->get("data");
        if (data.isDict())
            editorText = QString::fromStdString(data.toDict()->get("editor.text").stringOr(std::string()));
    }
    app().flags.darkSyntax = syntaxIsDark(editorText);
}

QString mimeBase64(const QByteArray &bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QString out;
    for (int i = 0; i < b64.size(); i += 76) {
        out += QString::fromLatin1(b64.mid(i, 76));
        out += QLatin1Char('\n');
    }
    return out;
}

QString formatTitle(const QString &templ, const QString &name, const QString &path)
{
    // One pass, so that a name holding a placeholder text is not expanded again.
    static const QRegularExpression field(
        QStringLiteral("\\{(fileName|filename|name|fullPath|fullpath|path)\\}"));
    QString title;
    int last = 0;
    auto it = field.globalMatch(templ);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        title += templ.midRef(last, m.capturedStart() - last);
        const QString key = m.captured(1);
        const bool isPath = key == QLatin1String("fullPath") || key == QLatin1String("fullpath") ||
                            key == QLatin1String("path");
        title += isPath ? path : name;
        last = m.capturedEnd();
    }
    title += templ.midRef(last);
    return title;
}

namespace
{
double splashSeconds = 1.0;
} // namespace

void MainWindow::setSplashSeconds(double seconds)
{
    splashSeconds = seconds;
}

MainWindow::MainWindow(QWidget *parent, const QLocale &locale) : QMainWindow(parent)
{
    _closeflag = 0;
    setMainTitle();
    app().main.set(this);
    loadAppIcons();
    setWindowIcon(app().icon);

    resize(800, 600);
    restoreGeometry();

    // The splash fills the window while the rest is built behind frozen updates.
    QElapsedTimer splashTime;
    splashTime.start();
    setCentralWidget(new SplashWidget(this, QStringLiteral("no distro")));
    setStyleSheet(QStringLiteral("QMainWindow { background-color: #268bd2;}"));
    show();
    paintNow();
    setUpdatesEnabled(false);

    setLocale(locale);

    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                    Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea})
        setTabPosition(area, QTabWidget::South);
    setAttribute(Qt::WA_AlwaysShowToolTips, true);

    loadIcons();
    loadFonts();
    setQtStyle();
    applyThemeDefaults();

    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Measured after the events ran, which may take long: never a negative sleep.
        const qint64 left = qint64(splashSeconds * 1000) - splashTime.elapsed();
        if (left <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(50, left)));
    }

    _populate();

    setStyleSheet(QString());
    setUpdatesEnabled(true);

    // Twice: docks only take their stored sizes once the window has its final layout.
    restoreState();
    paintNow();
    restoreState();

    // The documents: the last session, and, once the window runs, what an earlier run
    // that did not close properly left unsaved.
    _editors->restoreEditorState();
    if (!folders().appDataDir.isEmpty() && _editors->startAutosave()) {
        QPointer<EditorTabs> tabs(_editors);
        callLater([tabs] {
            if (tabs)
                tabs->offerRecovery();
        });
    }

    _viewManager = new ViewManager(this);

    // There is always a configuration for the first shell to start with.
    kel::Value configs = config()->getPath("shellConfigs2");
    if (!configs.isList()) {
        configs = kel::Value(kel::List{});
        config()->set("shellConfigs2", configs);
    }
    if (configs.toList()->empty())
        configs.toList()->push_back(kel::DictPtr(std::make_shared<KernelInfo>()));

    if (RuvaEditor *editor = _editors->getCurrentEditor())
        editor->setFocus();

    // The files named on the command line. This window opens them itself: it may be
    // the main instance or one that runs without a server, and several files stay
    // several files.
    openCommandLineFiles(QCoreApplication::arguments().mid(1));
    // Files that later starts handed over while this window was being built open now.
    serve_waiting_requests();

    // The first shell starts once the constructor has returned to the event loop (the
    // repaints above already run events).
    QPointer<ShellStackWidget> shells = _shellStack;
    callLater(
        [shells] {
            if (shells)
                shells->addShell();
        },
        QStringLiteral("addShell"));

    _built = true;
    if (_closeWhenBuilt)
        callLater([window = QPointer<MainWindow>(this)] {
            if (window)
                window->close();
        });

    // The window stores its own geometry and layout whenever the configuration
    // is saved, for as long as it exists; registered last, so that the parts it
    // holds (the editor tabs) store their state first.
    _saveHookId = addSaveConfigHook([this] {
        // Another view's layout must not overwrite the normal one.
        if (!_viewManager || _viewManager->isNormalViewActive())
            saveWindowState();
    });
}

void MainWindow::_populate()
{
    // The tool manager is made by the launcher, which knows the tools; this window
    // only uses it.
    if (!app().parser) {
        _parser = std::make_unique<CodeParser>();
        _parser->start();
        app().parser.set(_parser.get());
    }

    // The key mapper (app().keyMapper while it lives) holds the program's commands, which the
    // shell toolbar and then the menus take by key.
    _keyMapper = new KeyMapper(this);

    _editors = new EditorTabs(this);
    setCentralWidget(_editors);
    // The shells reach the documents through it.
    new EditorTabsLink(_editors, _editors);

    _populateShells();

    if (!app().command_history) {
        _history = std::make_unique<CommandHistory>(QStringLiteral("command_history.py"),
                                                    folders().appDataDir);
        app().command_history.set(_history.get());
    }

    _statusBar = new StatusBar(this);
    setStatusBar(_statusBar);
    _statusBar->followEditors(_editors);
    _statusBar->setVisible(config()->getPath("view.showStatusbar", 1).truthy());

    // The window's commands first; the menus add them by key and attach the context menus
    // of the editors and shells.
    wireWindow(_keyMapper->commands(), this);
    buildMenus(menuBar());

    // Tools: the structure and the file browser side by side on a first start, else the
    // tools of the last run.
    if (ToolHost *tools = app().toolHost.get())
        tools->loadStartTools();
}

void MainWindow::_populateShells()
{
    if (!app().localKernelManager)
        _kernelManager = new KernelManager(this);

    _shellDock = new QDockWidget(tr("Shells"), this);
    _shellDock->setObjectName(QStringLiteral("shells"));
    if (config()->getPath("settings.allowFloatingShell", 0).truthy())
        _shellDock->setFeatures(QDockWidget::DockWidgetMovable |
                                QDockWidget::DockWidgetFloatable);
    else
        _shellDock->setFeatures(QDockWidget::DockWidgetMovable);
    _shellStack = new ShellStackWidget(_shellDock);
    wireShellStack(_keyMapper->commands(), _shellStack);
    _shellDock->setWidget(_shellStack);
    // The menus are not there yet: the selector offers new shells by itself.
    _shellStack->addContextMenu();
    addDockWidget(Qt::RightDockWidgetArea, _shellDock);
    // Without a stored layout the editor keeps the larger part of the window.
    resizeDocks({_shellDock}, {width() * 2 / 5}, Qt::Horizontal);
}

QStyle *MainWindow::setQtStyle(const QString &stylename)
{
    static QPalette nativePalette;
    QString name = stylename;
    if (app().defaultQtStyleName.isEmpty()) {
        nativePalette = QApplication::palette();
        const QString current = QApplication::style() ? QApplication::style()->objectName()
                                                      : QString();
        const bool keep = current.contains(QLatin1String("gtk"), Qt::CaseInsensitive) ||
                          current.contains(QLatin1String("macintosh"), Qt::CaseInsensitive);
        app().defaultQtStyleName = keep ? current : QStringLiteral("Fusion");
        if (config()->getPath("view.qtstyle", "").stringOr("").empty())
            config()->setPath("view.qtstyle", app().defaultQtStyleName.toLower().toStdString());
    }
    if (name.isEmpty())
        name = QString::fromStdString(config()->getPath("view.qtstyle", "").stringOr(""));
    bool known = false;
    for (const QString &key : QStyleFactory::keys())
        known = known || key.compare(name, Qt::CaseInsensitive) == 0;
    if (!known)
        name = app().defaultQtStyleName;
    QStyle *style = nullptr;
    // The style in use stays when it is the one asked for: making it anew costs time.
    if (QApplication::style() &&
        QApplication::style()->objectName().compare(name, Qt::CaseInsensitive) == 0)
        style = QApplication::style();
    else
        style = QApplication::setStyle(name);
    if (style)
        QApplication::setPalette(nativePalette);
    const QPalette palette = QApplication::palette();
    app().flags.darkQt =
        palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
    return style;
}

QMenu *MainWindow::createPopupMenu()
{
    return createToolsPopupMenu(this);
}

void MainWindow::_shutDownKernels()
{
    // Every kernel ends with the window, also those of shells that are still busy.
    if (KernelManager *manager = app().localKernelManager)
        manager->terminateAll();
    if (_shellStack)
        _shellStack->closeAllShells();
}

void MainWindow::_stopThreads()
{
    // Each thread gets a tenth of a second; one still busy finishes on its own.
    if (_parser)
        _parser->stop(0.1);
}

MainWindow::~MainWindow()
{
    _shutDownKernels();
    removeSaveConfigHook(_saveHookId);
    // The widgets that use them go first.
    delete _editors;
    _editors = nullptr;
    if (_history) {
        app().command_history.clear(_history.get());
        _history.reset();
    }
    if (_parser) {
        _parser->stop(0.1);
        app().parser.clear(_parser.get());
        _parser.reset();
    }
    app().main.clear(this);
}

void MainWindow::restart()
{
    _closeflag = 2;
    _restartRequested = true;
    if (!close())
        _restartRequested = false;
}

QString MainWindow::defaultTitle()
{
    return tr("Ruva, the interactive Python environment");
}

void MainWindow::setMainTitle(const QString &path)
{
    if (path.isEmpty()) {
        setWindowTitle(defaultTitle());
        return;
    }
    const QString name = QFileInfo(path).fileName();
    QString shownPath = path;
    if (!QFileInfo(path).isFile() && path == name)
        shownPath = tr("unsaved");
    const QString templ =
        QString::fromStdString(config()
                                   ->getPath("advanced.titleText", "{fileName} ({path}) - Ruva")
                                   .stringOr("{fileName} ({path}) - Ruva"));
    setWindowTitle(formatTitle(templ, name, shownPath));
}

QVariantMap MainWindow::getWindowState() const
{
    QStringList tools;
    if (ToolHost *manager = app().toolHost.get()) {
        tools = manager->getLoadedTools();
    } else {
        // Without a tool manager the stored list stays as it was.
        const kel::Value stored = config()->getPath("state.loadedTools");
        if (stored.isList())
            for (const kel::Value &v : *stored.toList())
                if (v.isString())
                    tools << QString::fromStdString(v.toString());
    }
    QVariantMap map;
    map.insert(QStringLiteral("loadedTools"), tools);
    map.insert(QStringLiteral("windowGeometry"), mimeBase64(saveGeometry()));
    map.insert(QStringLiteral("windowState"), mimeBase64(saveState()));
    return map;
}

void MainWindow::saveWindowState()
{
    const QVariantMap map = getWindowState();
    kel::List tools;
    for (const QString &t : map.value(QStringLiteral("loadedTools")).toStringList())
        tools.push_back(t.toStdString());
    kel::Dict &cfg = *config();
    cfg.setPath("state.loadedTools", kel::Value(tools));
    cfg.setPath("state.windowGeometry",
                map.value(QStringLiteral("windowGeometry")).toString().toStdString());
    cfg.setPath("state.windowState",
                map.value(QStringLiteral("windowState")).toString().toStdString());
}

bool MainWindow::restoreGeometry(const QByteArray &value)
{
    QByteArray bytes = value;
    if (bytes.isEmpty()) {
        const QByteArray text = storedBytes("windowGeometry");
        if (text.isEmpty())
            return false;
        bytes = QByteArray::fromBase64(text);
    }
    if (!QMainWindow::restoreGeometry(bytes)) {
        logLine(QStringLiteral("Could not restore window geometry: invalid geometry data"));
        return false;
    }
    return true;
}

bool MainWindow::restoreState(const QByteArray &value)
{
    QByteArray bytes = value;
    if (bytes.isEmpty()) {
        const QByteArray text = storedBytes("windowState");
        if (text.isEmpty())
            return false;
        bytes = QByteArray::fromBase64(text);
    }
    if (!QMainWindow::restoreState(bytes)) {
        logLine(QStringLiteral("Could not restore window state: invalid state data"));
        return false;
    }
    return true;
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    _ispainted = true;
    QMainWindow::paintEvent(event);
}

void MainWindow::paintNow()
{
    if (!isVisible())
        return; // a hidden window never paints
    _ispainted = false;
    update();
    // A window that the system never lets paint (minimised, off screen) must not
    // hang the caller.
    QElapsedTimer waited;
    waited.start();
    while (!_ispainted && waited.elapsed() < 2000) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void MainWindow::showStatusMessage(const QString &text, int timeoutMs)
{
    statusBar()->showMessage(text, timeoutMs);
}

void MainWindow::openCommandLineFiles(const QStringList &arguments)
{
    // The empty document of a fresh session gives way to the files asked for.
    FileTabWidget *tabs = _editors->tabs();
    FileItem *blank = nullptr;
    if (tabs->count() == 1 && tabs->getItemAt(0)->filename().isEmpty() &&
        !tabs->getItemAt(0)->dirty() && tabs->getItemAt(0)->editor()->document()->isEmpty())
        blank = tabs->getItemAt(0);
    bool opened = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg.startsWith(QLatin1String("--")))
            continue;
#ifdef Q_OS_MACOS
        if (i == 0 && arg.startsWith(QLatin1String("-psn_")))
            continue;
#endif
        const QFileInfo info(arg);
        if (info.isDir())
            opened = _editors->loadDir(arg) || opened;
        else
            opened = _editors->loadFile(arg) || opened;
    }
    if (opened && blank)
        _editors->closeFile(blank->editor());
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (_editors && _editors->processKeyPressFromMainWindow(event))
        return;
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Deferred calls run while the constructor waits on events; a close asked for then
    // happens once the window is complete (closing half a window would be undone).
    if (!_built) {
        _closeWhenBuilt = true;
        event->ignore();
        return;
    }
    if (_editors && !_editors->closeAll()) {
        _closeflag = -1;
        _restartRequested = false;
        event->ignore();
        return;
    }
    if (!_restartRequested)
        _closeflag = 1;
    try {
        saveConfig();
    } catch (const std::exception &e) {
        // A configuration that cannot be written must not keep the window open.
        logError(QStringLiteral("Could not save config: ") + QString::fromUtf8(e.what()));
    }
    if (CommandHistory *history = app().command_history.get())
        history->save();
    stop_our_server();
    _shutDownKernels();
    if (ToolHost *tools = app().toolHost.get())
        tools->cleanUpTools();
    _stopThreads();
    // Every document was saved or given up on purpose: no copies to offer next time.
    if (_editors)
        _editors->autosaveCleanExit();
    event->accept();
    // The program ends with this window, also when another top-level window (a dialog, a
    // floating dock) is still open.
    QCoreApplication::quit();
}

} // namespace ruva
