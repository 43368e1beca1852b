// The 16 x 16 icon set: every name the program asks for is present, loads,
// is drawn (not blank), and overlays keep most of the square free.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Every icon the tests check. Each name maps to a PNG file through iconPath. The three names
// starting with overlay_ are the ones the second test counts, so adding or removing an overlay
// here must also change its expected count.
const char *const kIconNames[] = {
    "add",
    "application",
    "application_add",
    "application_cascade",
    "application_edit",
    "application_eraser",
    "application_go",
    "application_lightning",
    "application_pause",
    "application_refresh",
    "application_shell",
    "application_view_tile",
    "application_wrench",
    "arrow_in",
    "arrow_redo",
    "arrow_refresh",
    "arrow_rotate_clockwise",
    "arrow_undo",
    "bug_delete",
    "cancel",
    "cog",
    "comment_add",
    "comment_delete",
    "comments",
    "cut",
    "debug_continue",
    "debug_next",
    "debug_quit",
    "debug_return",
    "debug_step",
    "disk",
    "disk_as",
    "disk_multiple",
    "error_add",
    "find",
    "flag_green",
    "folder_page",
    "help",
    "information",
    "keyboard",
    "magnifier",
    "overlay_disk",
    "overlay_star",
    "overlay_thumbnail",
    "page_add",
    "page_delete",
    "page_delete_all",
    "page_white",
    "page_white_copy",
    "page_white_dirty",
    "page_white_gear",
    "paste_plain",
    "plugin",
    "plugin_refresh",
    "run_cell",
    "run_file",
    "run_file_script",
    "run_line",
    "run_lines",
    "run_mainfile",
    "run_mainfile_script",
    "star",
    "style",
    "sum",
    "text_align_justify",
    "text_align_right",
    "text_indent",
    "text_indent_remove",
    "text_padding_right",
    "wand",
};

QString iconPath(const char *name)
{
    // RUVA_SOURCE_DIR is pasted in front of the literal at compile time, so the images are read
    // from the source tree on disk; for example, add becomes <source dir>/resources/icons/add.png.
    return QStringLiteral(RUVA_SOURCE_DIR "/resources/icons/%1.png").arg(QLatin1String(name));
}

struct Coverage
{
    int opaque = 0;       // alpha >= 128
    int transparent = 0;  // alpha == 0
};

Coverage coverage(const QImage &image)
{
    Coverage c;
    // The image is converted first so qAlpha reads a real alpha value whatever format the file
    // loaded in. Pixels with alpha from 1 to 127 count as neither opaque nor transparent.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(argb.pixel(x, y));
            c.opaque += alpha >= 128;
            c.transparent += alpha == 0;
        }
    return c;
}

TEST(ResourcesIcons, EveryIconIsA16x16ImageWithTransparencyAndADrawing)
{
    for (const char *name : kIconNames) {
        SCOPED_TRACE(name);
        QImage image;
        // An ASSERT inside the loop ends the whole test, so the icons after a missing file go
        // unchecked until that file is present.
        ASSERT_TRUE(image.load(iconPath(name))) << iconPath(name).toStdString();
        EXPECT_EQ(image.width(), 16);
        EXPECT_EQ(image.height(), 16);
        EXPECT_TRUE(image.hasAlphaChannel());
        const Coverage c = coverage(image);
        EXPECT_GE(c.opaque, 12) << "nearly blank";
        // A glyph, not a filled square: the background must show somewhere.
        EXPECT_GE(c.transparent, 4) << "no transparent pixels";
    }
}

TEST(ResourcesIcons, OverlaysLeaveMostOfTheSquareTransparent)
{
    int overlays = 0;
    for (const char *name : kIconNames) {
        if (std::strncmp(name, "overlay_", 8) != 0)
            continue;
        ++overlays;
        SCOPED_TRACE(name);
        QImage image;
        ASSERT_TRUE(image.load(iconPath(name)));
        const Coverage c = coverage(image);
        // Integer arithmetic: 256 * 2 / 3 is 170, so at least 170 of the 256 pixels must be fully
        // transparent.
        EXPECT_GE(c.transparent, 16 * 16 * 2 / 3) << "an overlay must not hide the icon below it";
        EXPECT_GE(c.opaque, 8);
    }
    // Guards the prefix filter: if no name matched, the loop above would pass without checking
    // anything.
    EXPECT_EQ(overlays, 3);
}

} // namespace
