// The minimal main window: title, icons, window state in the configuration.

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/window/mainwindow.h"
#include "core/window/splashwidget.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include "support/testapp.h"

#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Tests the main window's title formatting, icons, stored window state, on-screen picture and
// theme defaults, on the one shared test application. The fixture gets the application object,
// sets the folders' ruvaDir to the source directory and empties the configuration before each
// test, so every window starts from defaults. Tests written with plain TEST skip that reset and
// call the free helpers formatTitle, withRunningMark, mimeBase64 and syntaxIsDark directly. A
// MainWindow registers itself in app().main for as long as it exists, and its state reaches the
// configuration only through saveConfig.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
        config()->clear();
    }
};

} // namespace

TEST(TitleFormat, ReplacesTheSixPlaceholders)
{
    // Each of the six placeholder spellings maps to either the file name or the full path. An
    // unknown placeholder such as {other} is left exactly as written.
    EXPECT_EQ(formatTitle("{fileName}|{filename}|{name}|{fullPath}|{fullpath}|{path}|{other}",
                          "a.py", "/x/a.py"),
              "a.py|a.py|a.py|/x/a.py|/x/a.py|/x/a.py|{other}");
    // Substituted text is not scanned again. The file name "{path}.py" goes in literally instead
    // of having its {path} replaced, so replacement is one pass over the template.
    EXPECT_EQ(formatTitle("{name} in {path}", "{path}.py", "/x/{name}"), "{path}.py in /x/{name}");
}

TEST_F(MainWindowTest, TitleForNewAndSavedDocuments)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("script.py");
    // Creates the file empty. The temporary QFile closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    // The template has a name part and a path part. For an unsaved document the path part reads
    // "unsaved", as the checks below show.
    config()->setPath("advanced.titleText", "{fileName} - {path}");

    MainWindow w;
    // The window starts with one new document, which names itself in the title.
    EXPECT_TRUE(w.windowTitle().startsWith("<tmp ")) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().endsWith(" - unsaved"));
    // A name like "<tmp 1>" counts as unsaved, so the path part becomes "unsaved" rather than the
    // name.
    w.setMainTitle("<tmp 1>");
    EXPECT_EQ(w.windowTitle(), "<tmp 1> - unsaved");
    w.setMainTitle(file);
    EXPECT_EQ(w.windowTitle(), "script.py - " + file);
    // Without an argument the title is defaultTitle(), not the configured template.
    w.setMainTitle();
    EXPECT_EQ(w.windowTitle(), MainWindow::defaultTitle());
}

TEST_F(MainWindowTest, PublishesItselfAndLoadsTheApplicationIcons)
{
    {
        MainWindow w;
        // The block scope ends the window's life, so the check after it sees app().main cleared
        // again.
        EXPECT_EQ(app().main.get(), &w);
        EXPECT_FALSE(w.windowIcon().isNull());
        const QList<QSize> sizes = app().icon.availableSizes();
        // Every standard size from 16 to 256 pixels must be present as a square entry of the
        // application icon.
        for (int s : {16, 32, 48, 64, 128, 256})
            EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
        // The running icon has as many sizes as the plain icon.
        EXPECT_EQ(app().iconRunning.availableSizes().size(), sizes.size());
    }
    EXPECT_EQ(app().main.get(), nullptr);
}

TEST(RunningMark, GreenTriangleInTheBottomRightCorner)
{
    ruva_test::app();
    QPixmap plain(16, 16);
    plain.fill(Qt::white);
    // withRunningMark returns a new pixmap; the last check shows the plain one stays white.
    const QImage marked = withRunningMark(plain).toImage();
    const QColor green("#0D0");
    // a = 6: the triangle's vertical edge runs along x = 10, from y = 5 to 15.
    EXPECT_EQ(marked.pixelColor(10, 15), green);
    EXPECT_EQ(marked.pixelColor(10, 5), green);
    // Points (15,10) and (12,10) lie right of the vertical edge and above the slanted one, so they
    // are inside the triangle.
    EXPECT_EQ(marked.pixelColor(15, 10), green);
    EXPECT_EQ(marked.pixelColor(12, 10), green);
    // x = 9 is just left of the vertical edge, so this pixel stays white.
    EXPECT_EQ(marked.pixelColor(9, 15), QColor(Qt::white));
    EXPECT_EQ(marked.pixelColor(15, 15), QColor(Qt::white)); // outside the slanted edge
    EXPECT_EQ(marked.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(plain.toImage().pixelColor(12, 10), QColor(Qt::white)); // the original is kept
}

TEST(MimeBase64, BreaksAfterEvery76CharactersAndAtTheEnd)
{
    // 100 bytes encode to 136 Base64 characters (34 groups of 4). That gives a 76-character line,
    // then a 60-character line, then an empty piece after the final newline.
    const QString text = mimeBase64(QByteArray(100, 'x'));
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[2], "");
    // fromBase64 skips the newlines, so the original 100 bytes come back.
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), QByteArray(100, 'x'));
    // Empty input gives an empty string, with no newline.
    EXPECT_EQ(mimeBase64(QByteArray()), "");
}

TEST_F(MainWindowTest, WindowStateGoesIntoTheConfigurationAndComesBack)
{
    // Set beforehand to show that storing the window state leaves this key as it was.
    config()->setPath("state.loadedTools", kel::Value(kel::List{"ruvalogger"}));
    QSize size;
    {
        MainWindow w;
        w.resize(700, 520);
        size = w.size(); // the docks may ask for a little more than that
        // The later check that the next window has this size only means something if it differs
        // from 800 by 600.
        ASSERT_NE(size, QSize(800, 600));
        saveConfig(); // the window's hook stores its state; no file without a folder
    }
    const kel::Value geometry = config()->getPath("state.windowGeometry");
    ASSERT_TRUE(geometry.isString());
    // The stored geometry ends in a newline, the same form mimeBase64 gives its last line.
    EXPECT_EQ(geometry.toString().back(), '\n');
    EXPECT_TRUE(config()->getPath("state.windowState").isString());
    EXPECT_EQ(config()->getPath("state.loadedTools"), kel::Value(kel::List{"ruvalogger"}));

    // A new window reads state.windowGeometry at construction and comes back at the saved size.
    MainWindow again;
    EXPECT_EQ(again.size(), size);

    // Corrupt stored bytes are reported and ignored.
    config()->setPath("state.windowGeometry", "bm90IGEgZ2VvbWV0cnk=\n");
    // restoreGeometry reads the stored value again. It rejects these bytes, returns false and
    // leaves the size as it was.
    EXPECT_FALSE(again.restoreGeometry());
    EXPECT_EQ(again.size(), size);
}

// The window as a user first sees it (also kept as mainwindow.png): the splash is gone, the
// menu bar shows in the window's picture as it paints itself, and the editor area is painted.
TEST_F(MainWindowTest, Screenshot)
{
    MainWindow w;
    // Uses the default title so the saved picture does not depend on the new document's name.
    w.setMainTitle();
    w.show();
    w.paintNow();
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral(RUVA_BINARY_DIR "/mainwindow.png")));

    for (const SplashWidget *splash : w.findChildren<SplashWidget *>())
        EXPECT_FALSE(splash->isVisible());
    ASSERT_EQ(w.centralWidget(), w.editorTabs());
    // Maps a child's top-left corner into window coordinates and pairs it with the child's size,
    // giving the rectangle it covers in the screenshot.
    auto areaOf = [&](QWidget *part) { return QRect(part->mapTo(&w, QPoint(0, 0)), part->size()); };

    const QRect bar = areaOf(w.menuBar());
    ASSERT_TRUE(!bar.isEmpty() && shot.rect().contains(bar));
    // The bar's own grab is converted to the screenshot's format, so QImage equality compares
    // pixels instead of failing on format.
    EXPECT_EQ(shot.copy(bar), w.menuBar()->grab().toImage().convertToFormat(shot.format()));

    const QRect editors = areaOf(w.centralWidget());
    ASSERT_TRUE(!editors.isEmpty() && shot.rect().contains(editors));
    QSet<QRgb> colours;
    const QImage part = shot.copy(editors);
    // Sampling every third pixel in each direction is enough to tell a drawn area from a flat
    // fill, and it keeps the set small.
    for (int y = 0; y < part.height(); y += 3)
        for (int x = 0; x < part.width(); x += 3)
            colours.insert(part.pixel(x, y));
    EXPECT_GT(colours.size(), 2) << "the tabs and the editor are drawn, not one flat colour";
}

TEST(ThemeDefaults, DarkSyntaxWhenTheTextIsLighterThanItsBackground)
{
    const struct {
        const char *style;
        bool dark;
    } cases[] = {
        {"fore:#000000, back:#ffffff", false},
        {"back:#202020,fore:#e0e0e0,bold:no", true},
        {"Fore: #eee, Back: #111", true},
        {"fore:#ffffff", false}, // no background: not known to be dark
        {"", false},
        {"fore:nonsense, back:#000", false},
    };
    // Dark needs a background and a foreground lighter than it. Keys ignore case, spaces after
    // separators are allowed and three-digit colours are read. An empty style or an unreadable
    // colour gives false.
    for (const auto &c : cases)
        EXPECT_EQ(syntaxIsDark(c.style), c.dark) << c.style;
}

TEST_F(MainWindowTest, AnEmptyThemeBecomesTheBuiltInOneForThePalette)
{
    // Themes are loaded first so applyThemeDefaults can resolve the names "default" and
    // "Default_Dark".
    loadThemes();
    // An empty theme name is replaced by "default" here because the offscreen palette is light.
    config()->setPath("settings.theme", kel::Value(std::string()));
    applyThemeDefaults();
    // The offscreen palette is light.
    EXPECT_FALSE(app().flags.darkQt.load());
    EXPECT_EQ(config()->getPath("settings.theme").stringOr(""), "default");
    EXPECT_FALSE(app().flags.darkSyntax.load());

    config()->setPath("settings.theme", kel::Value(std::string("Default_Dark")));
    applyThemeDefaults();
    EXPECT_EQ(config()->getPath("settings.theme").stringOr(""), "Default_Dark"); // a chosen theme stays
    EXPECT_TRUE(app().flags.darkSyntax.load());
    // The flags live in the shared application object and SetUp does not reset them. Left true,
    // darkSyntax would carry into later tests.
    app().flags.darkSyntax = false;
}
