#include "core/window/mainwindow.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/commandline.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/ruvaeditor.h"
#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/editortabslink.h"
#include "core/window/keymapper.h"
#include "core/window/shellmenus.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>

#include <iostream>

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
    app().flags.darkQt = QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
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

QPixmap withRunningMark(const QPixmap &pixmap)
{
    QPixmap copy = pixmap.copy();
    const int size = copy.width();
    const int a = 6 * size / 16;
    const int x2 = size - 1, x1 = x2 - a + 1;
    const int y1 = size - 1, y2 = y1 - a + 1, y3 = y2 - a + 1;
    QPainter painter(&copy);
    const QColor green(QStringLiteral("#0D0"));
    painter.setPen(green);
    painter.setBrush(QBrush(green, Qt::SolidPattern));
    painter.drawPolygon(QPolygon({QPoint(x1, y1), QPoint(x2, y2), QPoint(x1, y3)}));
    painter.end();
    return copy;
}

void loadAppIcons()
{
    QIcon icon, running;
    const QDir dir(QDir(folders().resourcesDir()).filePath(QStringLiteral("appicons")));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = dir.filePath(QStringLiteral("ruvalogo%1.png").arg(size));
        if (!QFileInfo::exists(path))
            continue;
        const QPixmap pixmap(path);
        if (pixmap.isNull())
            continue;
        icon.addPixmap(pixmap);
        running.addPixmap(withRunningMark(pixmap));
    }
    app().icon = icon;
    app().iconRunning = running;
    QApplication::setWindowIcon(icon);
}

MainWindow::MainWindow(QWidget *parent, const QLocale &locale) : QMainWindow(parent)
{
    _closeflag = 0;
    setMainTitle();
    loadAppIcons();
    setWindowIcon(app().icon);

    resize(800, 600);
    restoreGeometry();

    setLocale(locale);
    app().main.set(this);

    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                    Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea})
        setTabPosition(area, QTabWidget::South);
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    applyThemeDefaults();

    _editors = new EditorTabs(this);
    setCentralWidget(_editors);
    // The shells reach the documents through it.
    new EditorTabsLink(_editors, _editors);
    _populateShells();
    if (!app().keyMapper)
        new KeyMapper(this);
    buildShellMenus(menuBar(), _shellStack);
    statusBar()->setVisible(config()->getPath("view.showStatusbar", 1).truthy());

    restoreState();

    // The documents: the last session, the command line's files, and, once the window
    // runs, what an earlier run that did not close properly left unsaved.
    _editors->restoreEditorState();
    openCommandLineFiles(QCoreApplication::arguments().mid(1));
    if (!folders().appDataDir.isEmpty() && _editors->startAutosave()) {
        QPointer<EditorTabs> tabs(_editors);
        callLater([tabs] {
            if (tabs)
                tabs->offerRecovery();
        });
    }

    // There is always a configuration for the first shell to start with.
    kel::Value configs = config()->getPath("shellConfigs2");
    if (!configs.isList()) {
        configs = kel::Value(kel::List{});
        config()->set("shellConfigs2", configs);
    }
    if (configs.toList()->empty())
        configs.toList()->push_back(kel::DictPtr(std::make_shared<KernelInfo>()));

    // The first shell starts once the constructor has returned to the event loop.
    QPointer<ShellStackWidget> shells = _shellStack;
    callLater(
        [shells] {
            if (shells)
                shells->addShell();
        },
        QStringLiteral("addShell"));
    if (RuvaEditor *editor = _editors->getCurrentEditor())
        editor->setFocus();

    // The window stores its own geometry and layout whenever the configuration
    // is saved, for as long as it exists; registered last, so that the parts it
    // holds (the editor tabs) store their state first.
    _saveHookId = addSaveConfigHook([this] { saveWindowState(); });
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
    _shellDock->setWidget(_shellStack);
    // The menus are not there yet: the selector offers new shells by itself.
    _shellStack->addContextMenu();
    addDockWidget(Qt::RightDockWidgetArea, _shellDock);
}

void MainWindow::_shutDownKernels()
{
    // Every kernel ends with the window, also those of shells that are still busy.
    if (KernelManager *manager = app().localKernelManager)
        manager->terminateAll();
    if (_shellStack)
        _shellStack->closeAllShells();
}

MainWindow::~MainWindow()
{
    _shutDownKernels();
    removeSaveConfigHook(_saveHookId);
    app().main.clear(this);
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
    const kel::Value stored = config()->getPath("state.loadedTools");
    if (stored.isList())
        for (const kel::Value &v : *stored.toList())
            if (v.isString())
                tools << QString::fromStdString(v.toString());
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
        std::cout << "Could not restore window geometry: invalid geometry data" << std::endl;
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
        std::cout << "Could not restore window state: invalid state data" << std::endl;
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
    if (_editors && !_editors->closeAll()) {
        _closeflag = -1;
        event->ignore();
        return;
    }
    _closeflag = 1;
    try {
        saveConfig();
    } catch (const std::exception &e) {
        // A configuration that cannot be written must not keep the window open.
        std::cerr << "Could not save config: " << e.what() << std::endl;
    }
    stop_our_server();
    _shutDownKernels();
    // Every document was saved or given up on purpose: no copies to offer next time.
    if (_editors)
        _editors->autosaveCleanExit();
    event->accept();
}

} // namespace ruva
