/*
 * Turns layouts given in dialog units into pixels, using base units measured from a dialog font
 * that is loaded once and shared. DialogFont and DialogBaseUnits each cache their result in a
 * function-local static on first call, so every later conversion uses the same face and the same
 * numbers. BaseUnitsOf and PixelSizeForCellHeight read the font's OS/2 table through QRawFont, and
 * fall back to fixed values when that table is absent or too short. Place ties it together by
 * naming a widget after its control id and setting its geometry in pixels.
 */
#include "app/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QWidget>
#include <QtEndian>
#include <cmath>

namespace dlu {
namespace {

constexpr char kTahomaFile[] = "/usr/share/wine/fonts/tahoma.ttf";
// 8 points at 96 dots per inch, as a negative font height asks for it.
constexpr int kDialogPixelSize = 11;
constexpr BaseUnits kStandardUnits{6, 13};

// fromFile records whether the Tahoma file supplied the face; DialogBaseUnits relies on it.
struct LoadedFont {
  QFont font;
  bool fromFile = false;
};

LoadedFont LoadDialogFont() {
  LoadedFont loaded;
  const int id = QFontDatabase::addApplicationFont(kTahomaFile);
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  if (!families.isEmpty()) {
    loaded.font = QFont(families.first());
    loaded.fromFile = true;
  } else {
    loaded.font = QFont(QStringLiteral("DejaVu Sans"));
    loaded.font.setStyleHint(QFont::SansSerif);
  }
  loaded.font.setPixelSize(kDialogPixelSize);
  return loaded;
}

const LoadedFont& Loaded() {
  // Built on the first call only, so the file is registered with the font database once; later
  // calls return the same object.
  static const LoadedFont loaded = LoadDialogFont();
  return loaded;
}

// Windows metrics of the OS/2 table: usWinAscent and usWinDescent.
bool WinAscentDescent(const QRawFont& raw, int* ascent, int* descent) {
  const QByteArray os2 = raw.fontTable("OS/2");
  // Both fields end at byte 78, so a shorter table cannot be read and the caller falls back.
  if (os2.size() < 78) return false;
  *ascent = qFromBigEndian<quint16>(os2.constData() + 74);
  *descent = qFromBigEndian<quint16>(os2.constData() + 76);
  return *ascent + *descent > 0;
}

int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

int MulDiv(int value, int numerator, int denominator) {
  return RoundHalfAway(static_cast<double>(value) * numerator / denominator);
}

}  // namespace

const QFont& DialogFont() { return Loaded().font; }

bool DialogFontLoaded() { return Loaded().fromFile; }

BaseUnits BaseUnitsOf(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  int ascent = 0;
  int descent = 0;
  if (!raw.isValid() || !WinAscentDescent(raw, &ascent, &descent)) return kStandardUnits;
  // Font units per pixel: both values are floating point, so the scale keeps its fraction before
  // rounding.
  const double scale = raw.pixelSize() / raw.unitsPerEm();
  BaseUnits units;
  units.y = RoundHalfAway(ascent * scale) + RoundHalfAway(descent * scale);
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Integer division first: an alphabet width of 286 pixels gives 286 / 26 = 11, then (11 + 1) / 2
  // = 6.
  units.x = (width / 26 + 1) / 2;
  if (units.x <= 0 || units.y <= 0) return kStandardUnits;
  return units;
}

BaseUnits DialogBaseUnits() {
  // The fallback face has other metrics; the layout keeps Tahoma's.
  static const BaseUnits units = DialogFontLoaded() ? BaseUnitsOf(DialogFont()) : kStandardUnits;
  return units;
}

int PixelSizeForCellHeight(const QFont& font, int cellHeight) {
  const QRawFont raw = QRawFont::fromFont(font);
  int ascent = 0;
  int descent = 0;
  if (!raw.isValid() || !WinAscentDescent(raw, &ascent, &descent)) {
    // Without OS/2 metrics a fixed ratio is used instead, for example a cell of 16 gives 14.
    return RoundHalfAway(cellHeight * 0.875);
  }
  // For example, a cell of 13 pixels with 2048 units per em and ascent plus descent of 2560 gives
  // 10.4, which rounds to 10.
  return RoundHalfAway(static_cast<double>(cellHeight) * raw.unitsPerEm() / (ascent + descent));
}

// With x = 6, 50 units give 50 * 6 / 4 = 75 pixels.
int ToPixelsX(int units) { return MulDiv(units, DialogBaseUnits().x, 4); }

// With y = 13, 14 units give 14 * 13 / 8 = 22.75, which rounds to 23 pixels.
int ToPixelsY(int units) { return MulDiv(units, DialogBaseUnits().y, 8); }

QRect ToPixels(const QRect& units) {
  return QRect(ToPixelsX(units.x()), ToPixelsY(units.y()), ToPixelsX(units.width()),
               ToPixelsY(units.height()));
}

QSize ToPixels(const QSize& units) {
  return QSize(ToPixelsX(units.width()), ToPixelsY(units.height()));
}

QString ControlName(int id) { return id == -1 ? QString() : QString::number(id); }

void Place(QWidget* widget, int id, const QRect& units) {
  widget->setObjectName(ControlName(id));
  widget->setGeometry(ToPixels(units));
}

}  // namespace dlu
