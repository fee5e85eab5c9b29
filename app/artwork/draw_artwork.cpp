// Draws the program's artwork: the skin of the main window, the picture
// tabs with their highlighted versions, the tab marker, the minimise and
// close pictures, the button icons and the program icon. Run by
// scripts/draw-artwork, which writes the PNGs next to this file:
//   draw_artwork <folder>
// The skin is drawn once at the window's full size (773 x 530) and cut into
// the pieces the window places, so that overlapping pieces match.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// Set once by main before anything is drawn; every Save writes into it.
QString outputFolder;

// The skin's gradient colours, reused by the program icon so it matches the window.
const QColor kSkinLight(112, 170, 64);
const QColor kSkinDark(52, 110, 38);
const QColor kTitleBar(30, 42, 28);
const QColor kEdge(26, 64, 22);

// Writes "<number>.png" into outputFolder. A failure is reported on stderr and returned as false
// without stopping the run.
bool Save(const QImage& image, int number) {
  const QString path = QDir(outputFolder).filePath(QString::number(number) + ".png");
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Starts fully transparent, so anything outside the drawn shapes stays see-through in the PNG.
QImage NewImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QFont CaptionFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

// A fern frond: the plant the product family takes its look from.
void DrawFrond(QPainter& p, QPointF base, double length, double angle, const QColor& colour) {
  // The frond translates and rotates the painter, and save/restore hands the caller back its own
  // transform, pen and brush.
  p.save();
  p.translate(base);
  p.rotate(angle);
  QPen stem(colour, 2.0);
  stem.setCapStyle(Qt::RoundCap);
  p.setPen(stem);
  QPainterPath spine;
  spine.moveTo(0, 0);
  // The spine rises from the base (negative y) and bows to the right through a control point at
  // 15% of the length; length 190 gives control (28.5, -95) and tip (0, -190).
  spine.quadTo(length * 0.15, -length * 0.5, 0, -length);
  p.drawPath(spine);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const int leaflets = 11;
  for (int i = 1; i <= leaflets; ++i) {
    // t runs from 1/12 to 11/12, so no leaflet sits on the base or the tip. Size falls with t: at
    // t = 1/12 it is about 0.205 of the length, at t = 11/12 about 0.059.
    const double t = double(i) / (leaflets + 1);
    const QPointF at = spine.pointAtPercent(t);
    const double size = length * 0.22 * (1.0 - t * 0.8);
    for (int side : {-1, 1}) {
      p.save();
      p.translate(at);
      // The left leaflet turns -70 degrees and the right one 54, so both lean slightly the same
      // way.
      p.rotate(side * 62 - 8);
      // For the left side the width is negative; normalized() flips the rect so that leaflet
      // extends to the left of the spine.
      p.drawEllipse(QRectF(0, -size * 0.16, size * side, size * 0.32).normalized());
      p.restore();
    }
  }
  p.restore();
}

QImage DrawSkin() {
  // The window's full size in pixels; every rect in CutSkin must lie inside it.
  const int width = 773, height = 530;
  // No transparent fill is needed, because the gradient below covers every pixel.
  QImage skin(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&skin);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient green(0, 0, 0, height);
  green.setColorAt(0.0, kSkinLight);
  green.setColorAt(1.0, kSkinDark);
  p.fillRect(skin.rect(), green);

  // Faint diagonal texture.
  p.setPen(QPen(QColor(255, 255, 255, 14), 1));
  // Lines at 45 degrees, each running from the bottom edge to the top. Starting x at -height lets
  // lines that begin left of the image still cross its lower-left part.
  for (int x = -height; x < width; x += 6) p.drawLine(x, height, x + height, 0);

  // Fronds at the foot of the tab column.
  DrawFrond(p, QPointF(40, 530), 190, 12, QColor(150, 205, 95, 120));
  // A base at y 535 lies below the image, so this frond grows in from off the canvas.
  DrawFrond(p, QPointF(100, 535), 150, -18, QColor(40, 90, 30, 110));
  DrawFrond(p, QPointF(10, 520), 120, 35, QColor(180, 225, 120, 80));

  // The dark title bar at the top left, with a slanted end.
  QPainterPath bar;
  // A trapezoid 540 pixels wide at the top and 510 at its bottom edge, y 36, which gives the
  // slanted right end.
  bar.moveTo(0, 0);
  bar.lineTo(540, 0);
  bar.lineTo(510, 36);
  bar.lineTo(0, 36);
  bar.closeSubpath();
  QLinearGradient barShade(0, 0, 0, 36);
  barShade.setColorAt(0.0, kTitleBar.lighter(135));
  barShade.setColorAt(1.0, kTitleBar);
  p.fillPath(bar, barShade);
  p.setPen(QPen(QColor(170, 215, 110), 2));
  // The light outline runs just below and outside the bar's fill, along its bottom and then up its
  // slant.
  p.drawLine(QPointF(0, 37), QPointF(510, 37));
  p.drawLine(QPointF(510, 37), QPointF(541, 0));
  // A small frond in front of the title.
  DrawFrond(p, QPointF(14, 31), 26, 20, QColor(205, 230, 155));

  // A bright rim along the inner edge of the page area.
  p.setPen(QPen(QColor(30, 70, 25), 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel offsets put the 1-pixel line on columns 169 and 764 and rows 58 and 515. These
  // are the last column of the left pieces, the first column of the right piece, the last row of
  // the top piece and the first row of the bottom piece, so the rim shows at the pieces' inner
  // edges.
  p.drawRect(QRectF(169.5, 58.5, 595, 457));

  // The outer edge.
  p.setPen(QPen(kEdge, 2));
  // The 2-pixel pen sits on a rect inset by 1, so the whole stroke stays inside the image.
  p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 7.5, 7.5);

  // The maker's name under the tabs.
  p.setPen(QColor(225, 240, 200));
  p.setFont(CaptionFont(11, true));
  // Centred in the 170-pixel-wide strip that the left pieces cover.
  p.drawText(QRect(0, 470, 170, 20), Qt::AlignCenter, QStringLiteral("Tarnwick"));
  p.end();
  return skin;
}

// Every piece comes from one image, so where pieces overlap they carry identical pixels. The two
// left pieces share rows 310 to 346, and the bottom piece overlaps the right piece in columns 764
// to 772.
bool CutSkin(const QImage& skin) {
  struct Piece {
    int number;
    QRect rect;
  };
  // Where the window places each piece, in pixels.
  const Piece pieces[] = {
      {143, QRect(0, 0, 773, 59)},     {141, QRect(0, 59, 170, 288)},
      {140, QRect(0, 310, 170, 220)},  {142, QRect(764, 59, 9, 467)},
      {139, QRect(170, 515, 603, 15)},
  };
  bool ok = true;
  for (const Piece& piece : pieces) {
    // The skin is opaque, so alpha is dropped. Save is called before `&& ok`, so an earlier
    // failure does not skip the pieces after it.
    ok = Save(skin.copy(piece.rect).convertToFormat(QImage::Format_RGB32), piece.number) && ok;
  }
  return ok;
}

// Caption buttons: minimise and close, 30 x 22, normal and under the cursor.
QImage DrawCaptionButton(bool close, bool hot) {
  QImage image = NewImage(30, 22);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The box is inset from the 30 x 22 canvas to leave room for its outline and rounded corners.
  const QRectF box(2.5, 3.5, 25, 16);
  QLinearGradient shade(0, box.top(), 0, box.bottom());
  // Both rest in the title bar's dark green; under the cursor the close
  // picture turns red and the minimise picture light green.
  QColor top = !hot ? QColor(60, 100, 45) : close ? QColor(225, 75, 55) : QColor(150, 205, 95);
  shade.setColorAt(0, top.lighter(125));
  shade.setColorAt(1, top.darker(115));
  p.setPen(QPen(QColor(20, 35, 18), 1));
  p.setBrush(shade);
  p.drawRoundedRect(box, 4, 4);
  QPen mark(Qt::white, 2.2);
  mark.setCapStyle(Qt::RoundCap);
  p.setPen(mark);
  if (close) {
    // The two diagonals of an 8 x 8 square centred in the box form the cross.
    p.drawLine(QPointF(11, 7.5), QPointF(19, 15.5));
    p.drawLine(QPointF(19, 7.5), QPointF(11, 15.5));
  } else {
    p.drawLine(QPointF(10, 15), QPointF(20, 15));
  }
  p.end();
  return image;
}

// Tab icons, drawn into a 24 x 24 box.
enum class TabIcon { Convert, HotFolder, Preferences, About };

// Draws a page whose top-right corner is cut off by 5 pixels on each side, like a folded corner.
void DrawDocument(QPainter& p, QRectF r, const QColor& fill) {
  QPainterPath page;
  page.moveTo(r.left(), r.top());
  page.lineTo(r.right() - 5, r.top());
  page.lineTo(r.right(), r.top() + 5);
  page.lineTo(r.right(), r.bottom());
  page.lineTo(r.left(), r.bottom());
  page.closeSubpath();
  p.setPen(QPen(QColor(60, 70, 60), 1));
  p.setBrush(fill);
  p.drawPath(page);
}

// `at` is the top-left of the 24 x 24 icon box, and save/restore undoes the translate.
void DrawTabIcon(QPainter& p, TabIcon icon, QPointF at) {
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing);
  switch (icon) {
    case TabIcon::Convert: {
      DrawDocument(p, QRectF(1.5, 1.5, 13, 17), QColor(250, 250, 245));
      p.setPen(QPen(QColor(120, 130, 120), 1));
      // Lines at y 6, 9 and 12; the next step, 15, is past the limit of 14.
      for (int y = 6; y <= 14; y += 3) p.drawLine(QPointF(4, y), QPointF(11, y));
      p.setPen(QPen(QColor(40, 90, 30), 1));
      p.setBrush(QColor(120, 190, 70));
      p.drawRect(QRectF(10.5, 9.5, 12, 12));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(250, 220, 80));
      p.drawEllipse(QRectF(17, 11.5, 4, 4));
      p.setBrush(QColor(40, 110, 35));
      // The hill's base lies on y 21, inside the picture square, which reaches down to 21.5.
      QPolygonF hill({QPointF(11, 21), QPointF(15, 15), QPointF(19, 21)});
      p.drawPolygon(hill);
      break;
    }
    case TabIcon::HotFolder: {
      p.setPen(QPen(QColor(120, 80, 10), 1));
      p.setBrush(QColor(245, 190, 70));
      QPainterPath folder;
      folder.moveTo(1.5, 6.5);
      folder.lineTo(8.5, 6.5);
      folder.lineTo(10.5, 8.5);
      folder.lineTo(22.5, 8.5);
      folder.lineTo(22.5, 21.5);
      folder.lineTo(1.5, 21.5);
      folder.closeSubpath();
      p.drawPath(folder);
      // A flame on the folder.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(225, 60, 30));
      QPainterPath flame;
      flame.moveTo(12, 20);
      flame.cubicTo(6, 19, 8, 13, 11, 10);
      flame.cubicTo(11, 13, 13, 13, 14, 11);
      flame.cubicTo(18, 14, 18, 19, 12, 20);
      p.drawPath(flame);
      p.setBrush(QColor(255, 210, 60));
      p.drawEllipse(QRectF(10, 15, 4, 4.5));
      break;
    }
    case TabIcon::Preferences: {
      p.setPen(QPen(QColor(50, 60, 70), 1));
      p.setBrush(QColor(150, 165, 180));
      QPainterPath gear;
      const QPointF c(12, 12);
      // Sixteen points 22.5 degrees apart alternate between radius 10.5 and 7.5, giving an
      // eight-pointed star as the gear's teeth.
      for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = i % 2 == 0 ? 10.5 : 7.5;
        const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (i == 0) gear.moveTo(pt);
        else gear.lineTo(pt);
      }
      gear.closeSubpath();
      QPainterPath hole;
      hole.addEllipse(c, 3.5, 3.5);
      // Subtracting the circle leaves a real hole, transparent in the PNG rather than painted
      // over.
      p.drawPath(gear.subtracted(hole));
      break;
    }
    case TabIcon::About: {
      p.setPen(QPen(QColor(20, 70, 140), 1));
      // The gradient centre sits up and to the left of the ball's centre, which places the
      // highlight there.
      QRadialGradient ball(QPointF(9, 8), 14);
      ball.setColorAt(0, QColor(130, 190, 255));
      ball.setColorAt(1, QColor(30, 100, 200));
      p.setBrush(ball);
      p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
      p.setPen(Qt::white);
      p.setFont(CaptionFont(16, true));
      p.drawText(QRectF(1.5, 1.5, 21, 21), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
  }
  p.restore();
}

// A picture tab: a rounded button of 135 x 35 with an icon and a caption.
QImage DrawTab(TabIcon icon, const QString& caption, bool hot) {
  QImage image = NewImage(135, 35);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1.5, 1.5, 132, 32);
  QLinearGradient shade(0, box.top(), 0, box.bottom());
  if (hot) {
    shade.setColorAt(0, QColor(255, 252, 225));
    shade.setColorAt(0.5, QColor(250, 236, 160));
    shade.setColorAt(1, QColor(236, 205, 95));
  } else {
    shade.setColorAt(0, QColor(252, 255, 248));
    shade.setColorAt(0.5, QColor(226, 240, 214));
    shade.setColorAt(1, QColor(190, 220, 170));
  }
  p.setPen(QPen(hot ? QColor(170, 120, 20) : QColor(45, 95, 35), 1.2));
  p.setBrush(shade);
  p.drawRoundedRect(box, 9, 9);
  // Gloss on the upper half.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  // A translucent white band over the top 13 pixels lightens the upper half of either shading.
  p.drawRoundedRect(QRectF(4, 3, 127, 13), 6, 6);
  // A 24-pixel icon at (7, 5.5) ends at x 31 and y 29.5, inside the 32-pixel-high box.
  DrawTabIcon(p, icon, QPointF(7, 5.5));
  p.setPen(hot ? QColor(90, 50, 0) : QColor(30, 60, 25));
  p.setFont(CaptionFont(13, true));
  // The caption starts at x 36, clear of the icon's right edge at 31, and is centred vertically in
  // the tab.
  p.drawText(QRectF(36, 1, 96, 33), Qt::AlignVCenter | Qt::AlignLeft, caption);
  p.end();
  return image;
}

// The marker beside the tab of the page shown: a small arrow pointing at the
// page, 15 x 18.
QImage DrawMarker() {
  QImage image = NewImage(15, 18);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A triangle whose tip points right, toward the page area.
  QPolygonF arrow({QPointF(2, 2), QPointF(13.5, 9), QPointF(2, 16)});
  p.setPen(QPen(QColor(40, 60, 20), 1));
  p.setBrush(QColor(255, 225, 90));
  p.drawPolygon(arrow);
  p.end();
  return image;
}

// Button icons, 32 x 32.
enum class ButtonIcon { Add, Remove, Up, Down, Start, Stop };

// A shaded ball filling a 32 x 32 icon; leaves the painter ready to draw a
// white sign on it.
void DrawBall(QPainter& p, const QColor& colour) {
  // The highlight is offset up and to the left of the ball's centre at (16, 16).
  QRadialGradient ball(QPointF(12, 11), 20);
  ball.setColorAt(0, colour.lighter(160));
  ball.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(ball);
  p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
  p.setPen(Qt::NoPen);
  // No pen and a white brush, so the caller's next shape is drawn as a plain white sign.
  p.setBrush(Qt::white);
}

QImage DrawButtonIcon(ButtonIcon icon) {
  QImage image = NewImage(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green(60, 150, 45), red(200, 55, 40), blue(40, 110, 200);
  switch (icon) {
    case ButtonIcon::Add:
    case ButtonIcon::Remove: {
      DrawDocument(p, QRectF(3.5, 2.5, 18, 24), QColor(250, 250, 245));
      p.setPen(QPen(QColor(140, 150, 140), 1));
      // Four text lines at y 9, 13, 17 and 21.
      for (int y = 9; y <= 21; y += 4) p.drawLine(QPointF(7, y), QPointF(17, y));
      const QColor c = icon == ButtonIcon::Add ? green : red;
      p.setPen(QPen(c.darker(140), 1));
      p.setBrush(c);
      p.drawEllipse(QRectF(15.5, 15.5, 15, 15));
      QPen mark(Qt::white, 2.4);
      p.setPen(mark);
      p.drawLine(QPointF(19, 23), QPointF(27, 23));
      // Both icons get the horizontal bar, making a minus; only Add also gets the vertical bar
      // that turns it into a plus.
      if (icon == ButtonIcon::Add) p.drawLine(QPointF(23, 19), QPointF(23, 27));
      break;
    }
    case ButtonIcon::Up:
    case ButtonIcon::Down: {
      p.save();
      if (icon == ButtonIcon::Down) {
        // Rotating 180 degrees about the centre (16, 16) turns the upward arrow into the downward
        // one, without a second polygon.
        p.translate(16, 16);
        p.rotate(180);
        p.translate(-16, -16);
      }
      QPolygonF arrow({QPointF(16, 3), QPointF(29, 16), QPointF(21, 16), QPointF(21, 29),
                       QPointF(11, 29), QPointF(11, 16), QPointF(3, 16)});
      QLinearGradient shade(0, 3, 0, 29);
      shade.setColorAt(0, blue.lighter(150));
      shade.setColorAt(1, blue);
      p.setPen(QPen(blue.darker(150), 1));
      p.setBrush(shade);
      p.drawPolygon(arrow);
      p.restore();
      break;
    }
    case ButtonIcon::Start:
      DrawBall(p, green);
      p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(23, 16), QPointF(12, 23)}));
      break;
    case ButtonIcon::Stop:
      DrawBall(p, red);
      p.drawRect(QRectF(10.5, 10.5, 11, 11));
      break;
  }
  p.end();
  return image;
}

// The program icon, 48 x 48: a page turning into a picture, with a frond.
QImage DrawProgramIcon() {
  QImage image = NewImage(48, 48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawDocument(p, QRectF(4.5, 2.5, 26, 34), QColor(252, 252, 248));
  p.setPen(QPen(QColor(140, 150, 140), 1.5));
  for (int y = 11; y <= 27; y += 5) p.drawLine(QPointF(9, y), QPointF(24, y));
  QRectF photo(18.5, 18.5, 27, 27);
  QLinearGradient sky(0, photo.top(), 0, photo.bottom());
  sky.setColorAt(0, kSkinLight.lighter(130));
  sky.setColorAt(1, kSkinDark);
  p.setPen(QPen(kEdge, 1.5));
  p.setBrush(sky);
  p.drawRoundedRect(photo, 3, 3);
  DrawFrond(p, QPointF(26, 45), 22, 18, QColor(230, 245, 200));
  p.end();
  return image;
}

}  // namespace

// The QGuiApplication comes first, because QPainter text drawing needs one. The exit status is 2
// for a wrong argument count, 1 if any PNG could not be written, and 0 otherwise.
int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_artwork <folder>\n");
    return 2;
  }
  // The folder argument is taken in the local 8-bit encoding.
  outputFolder = QString::fromLocal8Bit(argv[1]);
  bool ok = CutSkin(DrawSkin());
  // Numbers 144 and 145 are the minimise button at rest and under the cursor, and 134 and 135 the
  // close button, as the main window's picture entries name them.
  ok = Save(DrawCaptionButton(false, false), 144) && ok;
  ok = Save(DrawCaptionButton(false, true), 145) && ok;
  ok = Save(DrawCaptionButton(true, false), 134) && ok;
  ok = Save(DrawCaptionButton(true, true), 135) && ok;
  ok = Save(DrawMarker(), 136) && ok;
  struct Tab {
    int normal, hot;
    TabIcon icon;
    const char* caption;
  };
  // Each tab is drawn twice, once under its normal number and once under its hot number. The
  // window places both pictures at the same spot and shows the hot one over the other.
  const Tab tabs[] = {
      {176, 177, TabIcon::Convert, "XPS to Image"}, {178, 179, TabIcon::Convert, "XPS to TIFF"},
      {137, 138, TabIcon::HotFolder, "Hot Folder"}, {132, 133, TabIcon::Preferences, "Preferences"},
      {130, 131, TabIcon::About, "Help&About"},
  };
  for (const Tab& tab : tabs) {
    ok = Save(DrawTab(tab.icon, QString::fromUtf8(tab.caption), false), tab.normal) && ok;
    ok = Save(DrawTab(tab.icon, QString::fromUtf8(tab.caption), true), tab.hot) && ok;
  }
  const std::pair<int, ButtonIcon> icons[] = {
      {148, ButtonIcon::Add},  {151, ButtonIcon::Remove}, {154, ButtonIcon::Up},
      {152, ButtonIcon::Down}, {150, ButtonIcon::Start},  {149, ButtonIcon::Stop},
  };
  // Every icon is saved under the number paired with it; the same `&& ok` order keeps a failure
  // from skipping the rest.
  for (const auto& [number, icon] : icons) ok = Save(DrawButtonIcon(icon), number) && ok;
  ok = Save(DrawProgramIcon(), 128) && ok;
  return ok ? 0 : 1;
}
