// The image-option widgets of the file-list page: what each type and colour
// shows and enables, the radios, sliders, sizes and resolutions, the job
// settings read from them, and their locking around a batch.
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include "app/edition.h"
#include "engine/job_settings.h"
#include "tests/app/maindlg_fixture.h"

namespace {

using apptest::ListPageTest;

class ListPageOptions : public ListPageTest {};

const QStringList kFullColors = {
    "High Color (24bits)",  "256 Colorized (8bits)", "256 Grayscale (8bits)",
    "16 Colorized (4bits)", "16 Grayscale (4bits)",  "2 black/white (1bits)",
};

TEST_F(ListPageOptions, EachTypeShowsItsColoursAndWidgets) {
  MakePage();
  struct Case {
    int type;
    QStringList colors;
    bool colorWidgets, jpegWidgets, tiffWidgets;
  };
  const Case cases[] = {
      {engine::kImageBmp, kFullColors, true, false, false},
      {engine::kImageEmf, kFullColors, false, false, false},
      {engine::kImageWmf, kFullColors, false, false, false},
      {engine::kImageJpeg, {kFullColors[0], kFullColors[2]}, true, true, false},
      {engine::kImagePng, kFullColors, true, false, false},
      {engine::kImageGif, kFullColors.mid(1), true, false, false},
      {engine::kImageTiff, kFullColors, true, false, true},
      {engine::kImagePcx, kFullColors, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The type combo is live in the all-formats edition only; the rules
    // are the same in both.
    Choose(CMaindlg::kTypeCombo, c.type);
    EXPECT_EQ(Items(CMaindlg::kColorCombo), c.colors);
    // After the first showing the first colour is selected.
    EXPECT_EQ(Combo(CMaindlg::kColorCombo)->currentIndex(), 0);
    EXPECT_EQ(Shown(CMaindlg::kColorsLabel), c.colorWidgets);
    EXPECT_EQ(Shown(CMaindlg::kColorCombo), c.colorWidgets);
    for (int id : {CMaindlg::kQualityLabel, CMaindlg::kJpegSlider, CMaindlg::kJpegPercent}) {
      EXPECT_EQ(Shown(id), c.jpegWidgets) << id;
    }
    for (int id : std::initializer_list<int>{CMaindlg::kCompressionLabel, CMaindlg::kTiffSlider,
                                             CMaindlg::kTiffPercent, CMaindlg::kMultiPageCheck,
                                             1117, 1118, 1119, 1120, 1121, 1122, 1123}) {
      EXPECT_EQ(Shown(id), c.tiffWidgets) << id;
    }
    // A hidden colour list still gives its selected text to the job.
    page()->DoDataExchange(true);
    page()->ReadJobSettings();
    EXPECT_EQ(page()->job.type, c.type);
    EXPECT_EQ(page()->job.colorIndex, 0);
    EXPECT_EQ(QString::fromStdString(page()->job.colorText), c.colors[0]);
  }
}

TEST_F(ListPageOptions, EachColourEnablesItsRadiosAndSelectsItsDefault) {
  MakePage();
  Choose(CMaindlg::kTypeCombo, engine::kImageTiff);
  struct Case {
    int color;
    std::string enabled;  // None, LZW, Packbits, RLE, CCITT G3, CCITT G4, JPEG
    int defaultRadio;
  };
  const Case cases[] = {
      {0, "1110001", 6}, {1, "1110000", 1}, {2, "1110001", 6},
      {3, "1110000", 1}, {4, "1110000", 1}, {5, "1101110", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Choose(CMaindlg::kColorCombo, c.color);
    EXPECT_EQ(EnabledCompressions(), c.enabled);
    EXPECT_EQ(CheckedCompression(), c.defaultRadio);
    EXPECT_EQ(page()->ExchangedCompression(), c.defaultRadio);
    // The TIFF quality slider follows the "JPEG" radio.
    const bool jpeg = c.defaultRadio == 6;
    EXPECT_EQ(Enabled(CMaindlg::kTiffSlider), jpeg);
    EXPECT_EQ(Enabled(CMaindlg::kTiffPercent), jpeg);
  }
}

TEST_F(ListPageOptions, TheTiffQualitySliderFollowsClicksOnTheRadios) {
  MakePage();
  Choose(CMaindlg::kTypeCombo, engine::kImageTiff);
  Choose(CMaindlg::kColorCombo, 0);
  const QPoint spot(4, 4);
  apptest::Click(Widget(1117), spot);  // None
  EXPECT_FALSE(Enabled(CMaindlg::kTiffSlider));
  apptest::Click(Widget(1123), spot);  // JPEG
  EXPECT_EQ(CheckedCompression(), 6);
  EXPECT_TRUE(Enabled(CMaindlg::kTiffSlider));
  EXPECT_TRUE(Enabled(CMaindlg::kTiffPercent));
  apptest::Click(Widget(1119), spot);  // Packbits
  EXPECT_EQ(CheckedCompression(), 2);
  EXPECT_FALSE(Enabled(CMaindlg::kTiffSlider));
  EXPECT_FALSE(Enabled(CMaindlg::kTiffPercent));
  // The job carries the radio's index; the engine maps it to the label's
  // compression.
  page()->DoDataExchange(true);
  page()->ReadJobSettings();
  EXPECT_EQ(page()->job.compression, 2);
  EXPECT_EQ(engine::CompressionSelectorForRadio(page()->job.compression), 3);  // PackBits
}

TEST_F(ListPageOptions, ResolutionsAreClampedWhenRead) {
  MakePage();
  const std::pair<const char*, int> cases[] = {
      {"50", 150},  {"72", 72}, {"600", 600},     {"601", 600},
      {"abc", 150}, {"", 150},  {"300 dpi", 300},
  };
  for (const auto& [text, dpi] : cases) {
    Combo(CMaindlg::kXDpiCombo)->setEditText(QString::fromLatin1(text));
    Combo(CMaindlg::kYDpiCombo)->setEditText(QString::fromLatin1(text));
    page()->ReadJobSettings();
    EXPECT_EQ(page()->job.xdpi, dpi) << text;
    EXPECT_EQ(page()->job.ydpi, dpi) << text;
  }
}

TEST_F(ListPageOptions, PageSizesFillAndLockTheSizeEdits) {
  MakePage();
  // "Custom Image Size" off: the combo and both edits are disabled.
  EXPECT_FALSE(Enabled(CMaindlg::kSizeCombo));
  EXPECT_FALSE(Enabled(CMaindlg::kWidthEdit));
  EXPECT_FALSE(Enabled(CMaindlg::kHeightEdit));
  apptest::Click(Widget(CMaindlg::kCustomSizeCheck), QPoint(4, 4));
  EXPECT_TRUE(Enabled(CMaindlg::kSizeCombo));
  EXPECT_FALSE(Enabled(CMaindlg::kWidthEdit));  // "A4" is selected

  const QStringList sizes = Items(CMaindlg::kSizeCombo);
  Choose(CMaindlg::kSizeCombo, sizes.indexOf("Letter"));
  EXPECT_EQ(Text(CMaindlg::kWidthEdit), "612");
  EXPECT_EQ(Text(CMaindlg::kHeightEdit), "792");
  EXPECT_FALSE(Enabled(CMaindlg::kWidthEdit));
  EXPECT_FALSE(Enabled(CMaindlg::kHeightEdit));
  Choose(CMaindlg::kSizeCombo, sizes.indexOf("Custom"));
  EXPECT_TRUE(Enabled(CMaindlg::kWidthEdit));
  EXPECT_TRUE(Enabled(CMaindlg::kHeightEdit));
  EXPECT_EQ(Text(CMaindlg::kWidthEdit), "612");
  Widget<QLineEdit>(CMaindlg::kWidthEdit)->setText("1000x");
  page()->DoDataExchange(true);
  page()->ReadJobSettings();
  EXPECT_EQ(page()->job.customSize, 1);
  EXPECT_EQ(page()->job.sizeName, "Custom");
  EXPECT_EQ(page()->job.width, 1000);
  EXPECT_EQ(page()->job.height, 792);

  // Unticked again: everything locked whatever is selected.
  apptest::Click(Widget(CMaindlg::kCustomSizeCheck), QPoint(4, 4));
  EXPECT_FALSE(Enabled(CMaindlg::kSizeCombo));
  EXPECT_FALSE(Enabled(CMaindlg::kWidthEdit));
  EXPECT_FALSE(Enabled(CMaindlg::kHeightEdit));
  EXPECT_EQ(sizes, QStringList({"A0", "A1", "A2", "A3", "A4", "A5", "A6", "B5", "Letter", "Legal",
                                "Ledger", "P11x17", "Custom"}));
}

TEST_F(ListPageOptions, SlidersShowTheirPercentages) {
  MakePage();
  Widget<QSlider>(CMaindlg::kJpegSlider)->setValue(40);
  EXPECT_EQ(Text(CMaindlg::kJpegPercent), "40%");
  Widget<QSlider>(CMaindlg::kTiffSlider)->setValue(100);
  EXPECT_EQ(Text(CMaindlg::kTiffPercent), "100%");
  page()->ReadJobSettings();
  EXPECT_EQ(page()->job.jpegQuality, 40);
  EXPECT_EQ(page()->job.tiffQuality, 100);
}

TEST_F(ListPageOptions, LockingAndUnlockingAroundABatch) {
  MakePage();
  Choose(CMaindlg::kTypeCombo, engine::kImageTiff);
  Choose(CMaindlg::kColorCombo, 5);  // black and white: CCITT G4
  const int locked[] = {1073, 1074, 1075, 1076, 1077, 1087, 1088, 1079, 1080, 1115, 1116,
                        1124, 1117, 1118, 1119, 1120, 1121, 1122, 1123, 1125, 1082, 1083};
  page()->SetListControlsEnabled(false);
  for (int id : locked) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(CMaindlg::kTypeCombo));
  // Untouched: the list, Convert, the destination edit and the size widgets.
  EXPECT_TRUE(Enabled(CMaindlg::kFileList));
  EXPECT_TRUE(Enabled(CMaindlg::kCustomSizeCheck));

  page()->SetListControlsEnabled(true);
  EXPECT_EQ(EnabledCompressions(), "1101110");
  EXPECT_EQ(CheckedCompression(), 5);
  EXPECT_FALSE(Enabled(CMaindlg::kTiffSlider));
  // Output mode 0: the destination buttons stay disabled.
  EXPECT_FALSE(Enabled(CMaindlg::kBrowseButton));
  EXPECT_FALSE(Enabled(CMaindlg::kOpenButton));
  EXPECT_EQ(Enabled(CMaindlg::kTypeCombo), app::IsAllFormatsEdition());

  apptest::Click(Widget(CMaindlg::kDestinationRadio), QPoint(4, 4));
  Choose(CMaindlg::kColorCombo, 0);  // 24 bits: JPEG and its slider
  page()->SetListControlsEnabled(false);
  page()->SetListControlsEnabled(true);
  EXPECT_TRUE(Enabled(CMaindlg::kBrowseButton));
  EXPECT_TRUE(Enabled(CMaindlg::kOpenButton));
  EXPECT_TRUE(Enabled(CMaindlg::kTiffSlider));
  EXPECT_EQ(EnabledCompressions(), "1110001");
}

TEST_F(ListPageOptions, TheTiffEditionKeepsTheTypeComboDisabled) {
  if (!app::IsTiffEdition()) GTEST_SKIP() << "TIFF edition only";
  MakePage();
  EXPECT_FALSE(Enabled(CMaindlg::kTypeCombo));
  EXPECT_EQ(Combo(CMaindlg::kTypeCombo)->currentText(), "TIFF");
  WriteInt("type", 4);
  page()->hide();
  page()->show();
  EXPECT_EQ(page()->ExchangedType(), engine::kImageTiff);
  page()->SetListControlsEnabled(true);
  EXPECT_FALSE(Enabled(CMaindlg::kTypeCombo));
}

TEST_F(ListPageOptions, CustomImageSizeStandsOnThePagesWhite) {
  MakePage();
  // The top corners, beside the box and past the text, show what is behind it.
  const QImage drawn = Widget(CMaindlg::kCustomSizeCheck)->grab().toImage();
  for (const QPoint& corner : {QPoint(0, 0), QPoint(drawn.width() - 1, 0)}) {
    EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::white)) << corner.x();
  }
}

}  // namespace
