// Dialog layout: positions and sizes in dialog units, turned into pixels by
// the classic rule for dialog templates, with the metrics of the dialog font
// (Tahoma 8 at 96 dpi, which gives 6 x 13 base units).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace dlu {

// The horizontal and vertical base units of the dialog font in pixels.
struct BaseUnits {
  int x = 6;
  int y = 13;
};

// Loads the dialog font from wine's font folder once; falls back to a sans
// serif face of the same pixel size when that file is missing. Call it after
// the application object exists; every other function here calls it too.
const QFont& DialogFont();

// True when the Tahoma file was found and loaded.
bool DialogFontLoaded();

// Base units of DialogFont(), computed once by BaseUnitsOf. With the
// fallback face the standard 6 x 13 of Tahoma 8 are used instead, so the
// layout does not change with the face.
BaseUnits DialogBaseUnits();

// Base units of any font: x is the average width of "A".."Z" "a".."z"
// rounded as the system rounds it ((width / 26 + 1) / 2), y the font's height
// from its OS/2 table (win ascent plus win descent, each rounded to pixels);
// 6 x 13 when the font has no OS/2 table.
BaseUnits BaseUnitsOf(const QFont& font);

// The pixel size of a font whose cell height (ascent plus descent) is
// `cellHeight` pixels, the way a positive font height asks for it.
int PixelSizeForCellHeight(const QFont& font, int cellHeight);

// Dialog units to pixels: x and width times base x / 4, y and height times
// base y / 8, each rounded to the nearest pixel (halves away from zero).
int ToPixelsX(int units);
int ToPixelsY(int units);
QRect ToPixels(const QRect& units);
QSize ToPixels(const QSize& units);

// Places `widget` at the rectangle `units` (dialog units) of its parent and
// names it after the control id ("1045"); an id of -1 leaves the name empty.
void Place(QWidget* widget, int id, const QRect& units);

// The object name of control `id`.
QString ControlName(int id);

}  // namespace dlu
