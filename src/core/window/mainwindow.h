#pragma once
// The single top-level window. It owns the widgets of the environment, keeps the
// window title, saves and restores its geometry and dock layout, and closes in
// an orderly way.

#include <QElapsedTimer>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QVariant>

class QDockWidget;

namespace ruva
{

class KernelManager;
class ShellStackWidget;
class EditorTabs;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr, const QLocale &locale = QLocale());
    ~MainWindow() override;

    // Title for a document path or name; an empty path gives the default title.
    void setMainTitle(const QString &path = QString());
    static QString defaultTitle();

    // loadedTools, windowGeometry and windowState (Base64, MIME style).
    QVariantMap getWindowState() const;
    // Writes getWindowState() into the configuration section `state`.
    void saveWindowState();

    // With bytes, applies them; with none, decodes the stored configuration value.
    bool restoreGeometry(const QByteArray &value = QByteArray());
    bool restoreState(const QByteArray &value = QByteArray());

    // Forces a repaint and returns once the window has painted.
    void paintNow();

    // Shows a message in the status bar for `timeoutMs` milliseconds.
    void showStatusMessage(const QString &text, int timeoutMs);

    // 0 at creation, -1 after a refused close, 1 after an accepted close.
    int closeFlag() const { return _closeflag; }

    QDockWidget *shellDock() const { return _shellDock; }
    EditorTabs *editorTabs() const { return _editors; }
    // Opens the files and folders named on a command line (arguments after the program).
    void openCommandLineFiles(const QStringList &arguments);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _populateShells();
    void _shutDownKernels();

    QDockWidget *_shellDock = nullptr;
    QPointer<ShellStackWidget> _shellStack;
    KernelManager *_kernelManager = nullptr; // when this window made the program's one
    EditorTabs *_editors = nullptr;
    int _closeflag = 0;
    bool _ispainted = false;
    int _saveHookId = 0;
};

// Loads the application icon and its "running" variant from resources/appicons
// into the access points and sets it for all windows.
void loadAppIcons();

// Draws the green "running" triangle into the bottom-right corner of a copy.
QPixmap withRunningMark(const QPixmap &pixmap);

// Base64 with a line break after every 76 characters and at the end.
QString mimeBase64(const QByteArray &bytes);

// Whether a theme's "editor.text" style has light text on a darker background (false when
// either colour is missing).
bool syntaxIsDark(const QString &editorTextStyle);

// Sets the dark-palette flag, fills an empty `settings.theme` with the built-in theme that
// suits the palette, and sets the dark-syntax flag from the theme in use.
void applyThemeDefaults();

// Substitutes the placeholders of the title template.
QString formatTitle(const QString &templ, const QString &name, const QString &path);

} // namespace ruva
