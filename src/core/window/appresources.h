#pragma once
// What the program loads for its looks at start-up: the application icon with its
// "running" variant, the icon set, and the program's own fonts.

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace ruva
{

// Loads the application icon and its "running" variant from resources/appicons
// into the access points and sets it for all windows.
void loadAppIcons();

// Draws the green "running" triangle into the bottom-right corner of a copy.
QPixmap withRunningMark(const QPixmap &pixmap);

// Fills app().icons with every picture of resources/icons under its name (the file name
// up to the first dot, without a leading "ruva_"), plus the composed icons. Pictures are
// decoded when first drawn.
void loadIcons();

// Makes the code editor's default font family the bundled monospace one and registers
// the fonts of resources/fonts (oblique faces left out).
void loadFonts();

} // namespace ruva
