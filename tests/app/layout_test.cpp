// The dialog-unit layout: base units of the dialog font and the sizes and
// places of controls taken from the dialog tables.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>

#include "app/about.h"
#include "app/control_table.h"
#include "app/converter_dlg.h"
#include "app/dialog_units.h"
#include "app/edition.h"
#include "app/directory.h"
#include "app/maindlg.h"
#include "app/ppre.h"
#include "app/window_placement.h"
#include "tests/app/app_test_support.h"

namespace {

// ASSERT ends the test when the font is missing, before the unit checks would fail for that
// reason.
TEST(DialogUnits, TahomaEightGivesSixByThirteen) {
  ASSERT_TRUE(dlu::DialogFontLoaded()) << "tahoma.ttf from fonts-wine is missing";
  const dlu::BaseUnits units = dlu::DialogBaseUnits();
  EXPECT_EQ(units.x, 6);
  EXPECT_EQ(units.y, 13);
}

// x and width scale by 6/4 = 1.5 and y and height by 13/8 = 1.625, rounded to nearest with halves
// up: 30 units give 48.75, so 49.
TEST(DialogUnits, ConvertsByTheTemplateRule) {
  struct Case {
    QRect units;
    QRect pixels;
  };
  const Case cases[] = {
      {QRect(0, 0, 515, 326), QRect(0, 0, 773, 530)},    // 772.5 and 529.75 round up
      {QRect(10, 30, 90, 20), QRect(15, 49, 135, 33)},   // 48.75, 32.5
      {QRect(103, 38, 10, 11), QRect(155, 62, 15, 18)},  // 154.5, 61.75, 17.875
      {QRect(396, 276, 0, 0), QRect(594, 449, 0, 0)},    // 448.5
      {QRect(1, 1, 2, 4), QRect(2, 2, 3, 7)},            // 1.5, 1.625, 3, 6.5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dlu::ToPixels(c.units), c.pixels) << c.units.x() << "," << c.units.y();
  }
}

// A window that fits is centred: (1280 − 773) / 2 = 253.5 gives 253. When it is too wide, its
// right edge goes to the screen's right edge: 640 − 773 = −133. When it is too tall, its top goes
// to the top of the available area, 30 below a panel.
TEST(WindowPlacement, CentredWhereItFitsElseTitleAndCloseStayOnTheScreen) {
  const QSize window(773, 530);  // the main window at scale 1
  struct Case {
    const char* name;
    QRect available;
    QPoint expected;
  };
  const Case cases[] = {
      {"fits: centred", QRect(0, 0, 1280, 1024), QPoint(253, 247)},
      {"fits on a second screen", QRect(1280, 0, 1024, 768), QPoint(1405, 119)},
      // 1280 x 1024 at scale 2 is 640 x 512: the top on the screen, the
      // right end with the close picture at the screen's right edge.
      {"scale 2 on 1280 x 1024", QRect(0, 0, 640, 512), QPoint(-133, 0)},
      {"below a panel", QRect(0, 30, 640, 482), QPoint(-133, 30)},
      {"beside a panel", QRect(48, 0, 592, 512), QPoint(-133, 0)},
      {"too low only", QRect(0, 0, 1024, 500), QPoint(125, 0)},
      {"too narrow only", QRect(0, 0, 700, 768), QPoint(-73, 119)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::PlaceOnScreen(c.available, window), c.expected) << c.name;
  }
}

class MainWindowLayout : public apptest::SettingsTest {};

// 773 x 530 is ToPixels of 515 x 326 units, the first conversion case.
TEST_F(MainWindowLayout, WindowAndSkinPiecesHaveTheirPixelSizes) {
  CConverterDlg window(settingsPath());
  EXPECT_EQ(window.size(), QSize(773, 530));
  struct Piece {
    int id;
    QRect geometry;
  };
  // Pictures take their bitmaps' sizes at their template positions.
  const Piece pieces[] = {
      {1000, QRect(0, 0, 773, 59)},     {1001, QRect(0, 59, 170, 288)},
      {1005, QRect(0, 310, 170, 220)},  {1028, QRect(764, 59, 9, 467)},
      {1029, QRect(170, 515, 603, 15)}, {1003, QRect(702, 0, 30, 22)},
      {1006, QRect(732, 0, 30, 22)},    {1004, QRect(702, 0, 30, 22)},
      {1007, QRect(732, 0, 30, 22)},    {1008, QRect(30, 8, 347, 26)},
      {1002, QRect(0, 0, 702, 33)},     {1010, QRect(15, 49, 135, 33)},
      {1013, QRect(15, 195, 135, 33)},  {1015, QRect(155, 62, 15, 18)},
      {1018, QRect(155, 208, 15, 18)},
  };
  // ASSERT stops at a missing id before its geometry would be read.
  for (const Piece& piece : pieces) {
    QWidget* control = app::Control(&window, piece.id);
    ASSERT_NE(control, nullptr) << piece.id;
    EXPECT_EQ(control->geometry(), piece.geometry) << piece.id;
  }
  // The page frame lies between the skin pictures, and every page fills it.
  EXPECT_EQ(window.PageFrame()->geometry(), QRect(170, 59, 594, 456));
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(window.Page(n)->geometry(), QRect(0, 0, 594, 456)) << n;
  }
}

TEST_F(MainWindowLayout, TabsLieOnTheirHitAreas) {
  CConverterDlg window(settingsPath());
  // Tab 1's normal picture has a different id in the TIFF edition. Each highlight picture has the
  // normal id plus one.
  const int normals[] = {app::IsTiffEdition() ? 1132 : 1020, 1022, 1024, 1026};
  for (int n = 1; n <= 4; ++n) {
    QWidget* tab = app::Control(&window, normals[n - 1]);
    EXPECT_EQ(tab->geometry(), QRect(window.TabRect(n).topLeft(), QSize(135, 35))) << n;
    EXPECT_FALSE(tab->isHidden()) << n;
    EXPECT_TRUE(app::Control(&window, normals[n - 1] + 1)->isHidden()) << n;
  }
}

TEST_F(MainWindowLayout, OptionsAndAboutControls) {
  CPPre options(nullptr, nullptr);
  // 594 x 449 is ToPixels of 396 x 276 units, as in the conversion cases.
  EXPECT_EQ(options.size(), QSize(594, 449));
  EXPECT_EQ(app::Control(&options, 1043)->geometry(), QRect(36, 195, 477, 20));
  EXPECT_EQ(app::Control(&options, 1044)->geometry(), QRect(522, 195, 39, 23));
  EXPECT_EQ(app::Control(&options, 1045)->geometry().topLeft(), QPoint(144, 39));
  EXPECT_EQ(app::Control(&options, 1045)->width(), 279);
  CAbout about(nullptr, nullptr);
  EXPECT_EQ(app::Control(&about, 1002)->geometry(), QRect(18, 20, 558, 13));
  EXPECT_EQ(app::Control(&about, 1035)->geometry(), QRect(36, 400, 75, 23));
}

}  // namespace
