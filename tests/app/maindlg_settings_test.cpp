// The file-list page's settings: what a fresh page shows, the look-ups of
// stored values, the round trip through "Settings.ini", and the stored
// colour and compression that apply at the first showing.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QTest>

#include "app/edition.h"
#include "engine/job_settings.h"
#include "tests/app/maindlg_fixture.h"

namespace {

using apptest::ListPageTest;

// Adds nothing to ListPageTest; it only keeps these settings tests under a name of their own.
class ListPageSettings : public ListPageTest {};

// With no settings file the page falls back to its built-in values, and the checks below pin each
// of them.
TEST_F(ListPageSettings, AFreshSettingsFile) {
  MakePage();
  EXPECT_EQ(page()->ExchangedOutputMode(), 0);
  EXPECT_TRUE(Widget<QAbstractButton>(CMaindlg::kSameFolderRadio)->isChecked());
  for (int id : {CMaindlg::kDestinationEdit, CMaindlg::kBrowseButton, CMaindlg::kOpenButton}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  // The default destination lies under the home folder and ends in the product name and a slash,
  // and the page creates it on disk.
  const QString destination =
      QDir::homePath() + "/Tarnwick/" + QString::fromUtf8(app::kProductName) + "/";
  EXPECT_EQ(Text(CMaindlg::kDestinationEdit), destination);
  EXPECT_TRUE(QDir(destination).exists());
  EXPECT_EQ(Text(CMaindlg::kXDpiCombo), "150");
  EXPECT_EQ(Text(CMaindlg::kYDpiCombo), "150");
  EXPECT_EQ(Text(CMaindlg::kJpegPercent), "75%");
  EXPECT_EQ(Text(CMaindlg::kTiffPercent), "75%");
  EXPECT_EQ(Text(CMaindlg::kSizeCombo), "A4");
  EXPECT_EQ(Text(CMaindlg::kWidthEdit), "594");
  EXPECT_EQ(Text(CMaindlg::kHeightEdit), "842");
  EXPECT_EQ(Text(CMaindlg::kConvertButton), "Convert");
  EXPECT_FALSE(Enabled(CMaindlg::kConvertButton));
  // The header counts the listed files, so an empty list reads zero.
  EXPECT_EQ(Header(), "XPS Files (0)");
  // Fresh: TIFF, 24 bits, and the stored compression's default "Packbits".
  EXPECT_EQ(page()->ExchangedType(), engine::kImageTiff);
  EXPECT_EQ(Text(CMaindlg::kColorCombo), "High Color (24bits)");
  // Radio index 2 is Packbits, and the TIFF quality slider is enabled only with the JPEG radio at
  // index 6, so the slider stays off.
  EXPECT_EQ(CheckedCompression(), 2);
  EXPECT_FALSE(Enabled(CMaindlg::kTiffSlider));
  // Nothing is written until the page is hidden or destroyed.
  EXPECT_FALSE(SettingsFileExists());
  // Destroying the page writes its values, so the default folder and mode 0 appear in the file
  // only now.
  DestroyPage();
  EXPECT_EQ(ReadText("output"), destination.toStdString());
  EXPECT_EQ(ReadInt("outMode"), 0);
}

TEST_F(ListPageSettings, StoredValuesAreLookedUpInTheCombos) {
  // 7 lies outside the output modes, and the page shows mode 0 instead.
  WriteInt("outMode", 7);
  WriteInt("xdpi", 250);
  WriteInt("ydpi", 60);
  // "Tabloid" is not among the size items, so the size combo ends with no selection.
  WriteText("sizetype", "Tabloid");
  MakePage();
  EXPECT_EQ(page()->ExchangedOutputMode(), 0);
  // 250 is no item: it is added at the end and selected.
  QComboBox* x = Combo(CMaindlg::kXDpiCombo);
  // Nine built-in items plus the appended 250 make ten, and the new one sits at index 9.
  EXPECT_EQ(x->count(), 10);
  EXPECT_EQ(x->currentIndex(), 9);
  EXPECT_EQ(x->currentText(), "250");
  // 60 selects the first item that begins with it.
  EXPECT_EQ(Combo(CMaindlg::kYDpiCombo)->currentText(), "600");
  EXPECT_EQ(Combo(CMaindlg::kSizeCombo)->currentIndex(), -1);
}

// A stored folder of 302 characters is shown and written back in full.
TEST_F(ListPageSettings, ALongStoredFolderIsNeverCut) {
  const std::string folder = "/" + std::string(300, 'd') + "/";
  WriteText("output", folder);
  // Mode 1 is the destination radio, which unlocks the edit and the Open button.
  WriteInt("outMode", 1);
  MakePage();
  EXPECT_EQ(Text(CMaindlg::kDestinationEdit).toStdString(), folder);
  EXPECT_TRUE(Enabled(CMaindlg::kDestinationEdit));
  EXPECT_TRUE(Enabled(CMaindlg::kOpenButton));
  DestroyPage();
  EXPECT_EQ(ReadText("output"), folder);
}

TEST_F(ListPageSettings, SavedSettingsComeBackInANewPage) {
  // These stored values are replaced by the choices below, so afterwards the file holds colour 2
  // and compression 6.
  WriteInt("color", 4);
  WriteInt("compression", 1);
  MakePage();
  const bool allFormats = app::IsAllFormatsEdition();
  // Only the all-formats edition has a live type combo; otherwise the page is expected to be on
  // TIFF already, as the reload below checks.
  if (allFormats) Choose(CMaindlg::kTypeCombo, engine::kImageTiff);
  Choose(CMaindlg::kColorCombo, 2);  // 256 greys: JPEG
  apptest::Click(Widget(CMaindlg::kMultiPageCheck), QPoint(4, 4));
  apptest::Click(Widget(CMaindlg::kCustomSizeCheck), QPoint(4, 4));
  // A named size fills in width 612 and height 1008 by itself, and those are the numbers saved.
  Choose(CMaindlg::kSizeCombo, Items(CMaindlg::kSizeCombo).indexOf("Legal"));
  Combo(CMaindlg::kXDpiCombo)->setEditText("300");
  // 700 is over the 600 dpi ceiling, so 600 is what the page reads, saves and shows again.
  Combo(CMaindlg::kYDpiCombo)->setEditText("700");
  Widget<QSlider>(CMaindlg::kJpegSlider)->setValue(33);
  Widget<QSlider>(CMaindlg::kTiffSlider)->setValue(66);
  apptest::Click(Widget(CMaindlg::kDestinationRadio), QPoint(4, 4));
  Widget<QLineEdit>(CMaindlg::kDestinationEdit)->setText("/tmp/out");
  // Hiding the page writes every value to the file checked below.
  page()->hide();

  EXPECT_EQ(ReadInt("xdpi"), 300);
  EXPECT_EQ(ReadInt("ydpi"), 600);  // saved after the clamp
  EXPECT_EQ(ReadInt("color"), 2);
  EXPECT_EQ(ReadText("scolor"), "256 Grayscale (8bits)");
  EXPECT_EQ(ReadInt("compression"), 6);
  EXPECT_EQ(ReadInt("multpage"), 1);
  EXPECT_EQ(ReadInt("jpg_pos"), 33);
  EXPECT_EQ(ReadInt("tif_pos"), 66);
  EXPECT_EQ(ReadInt("sizecustom"), 1);
  EXPECT_EQ(ReadText("sizetype"), "Legal");
  EXPECT_EQ(ReadInt("width"), 612);
  EXPECT_EQ(ReadInt("height"), 1008);
  EXPECT_EQ(ReadInt("outMode"), 1);
  EXPECT_EQ(ReadText("output"), "/tmp/out");
  // Only the all-formats edition keeps the type.
  EXPECT_EQ(ReadInt("type", -1), allFormats ? engine::kImageTiff : -1);

  MakePage();
  EXPECT_EQ(page()->ExchangedType(), engine::kImageTiff);
  EXPECT_EQ(Text(CMaindlg::kColorCombo), "256 Grayscale (8bits)");
  EXPECT_EQ(CheckedCompression(), 6);
  EXPECT_TRUE(Enabled(CMaindlg::kTiffSlider));
  EXPECT_TRUE(Widget<QCheckBox>(CMaindlg::kMultiPageCheck)->isChecked());
  EXPECT_TRUE(Widget<QCheckBox>(CMaindlg::kCustomSizeCheck)->isChecked());
  EXPECT_EQ(Text(CMaindlg::kSizeCombo), "Legal");
  EXPECT_TRUE(Enabled(CMaindlg::kSizeCombo));
  // The custom-size box is ticked, but a named size still keeps the width and height edits locked.
  EXPECT_FALSE(Enabled(CMaindlg::kWidthEdit));
  EXPECT_EQ(Text(CMaindlg::kWidthEdit), "612");
  EXPECT_EQ(Text(CMaindlg::kHeightEdit), "1008");
  EXPECT_EQ(Text(CMaindlg::kXDpiCombo), "300");
  EXPECT_EQ(Text(CMaindlg::kYDpiCombo), "600");
  EXPECT_EQ(Text(CMaindlg::kJpegPercent), "33%");
  EXPECT_EQ(Text(CMaindlg::kTiffPercent), "66%");
  EXPECT_TRUE(Widget<QAbstractButton>(CMaindlg::kDestinationRadio)->isChecked());
  EXPECT_TRUE(Enabled(CMaindlg::kDestinationEdit));
  EXPECT_EQ(Text(CMaindlg::kDestinationEdit), "/tmp/out");
}

TEST_F(ListPageSettings, StoredColourAndCompressionApplyAtTheFirstShowing) {
  // Colour 5 is black and white, whose enabled radios 1101110 include RLE at index 3, so the
  // stored compression is kept instead of the colour's default 5.
  WriteInt("color", 5);
  WriteInt("compression", 3);  // "RLE"
  WriteInt("log", 1);
  WriteText("logpath", "/var/tmp/logs");
  // Created without showing, so the work of the first showing has not run yet.
  MakePage(false);
  // Before the first showing the colour list is empty.
  EXPECT_EQ(Combo(CMaindlg::kColorCombo)->count(), 0);
  EXPECT_EQ(page()->ShownOnce(), 0);
  page()->show();
  EXPECT_EQ(page()->ShownOnce(), 1);
  // The log flag and folder stored in the same file reach the page too.
  EXPECT_EQ(page()->logFlag, 1);
  EXPECT_EQ(page()->logFolder, "/var/tmp/logs");
  EXPECT_EQ(Text(CMaindlg::kColorCombo), "2 black/white (1bits)");
  EXPECT_EQ(CheckedCompression(), 3);
  EXPECT_EQ(EnabledCompressions(), "1101110");

  // A later showing of the same type keeps the page's colour and
  // compression, even when the file says otherwise by then.
  page()->hide();
  // Colour 0 with compression 6 would enable the TIFF slider, which stays off below because these
  // values are not read.
  WriteInt("color", 0);
  WriteInt("compression", 6);
  page()->show();
  EXPECT_EQ(Text(CMaindlg::kColorCombo), "2 black/white (1bits)");
  EXPECT_EQ(CheckedCompression(), 3);
  EXPECT_EQ(EnabledCompressions(), "1101110");
  EXPECT_FALSE(Enabled(CMaindlg::kTiffSlider));
}

// JPEG offers only two colours, so a stored index of 4 points past the list.
TEST_F(ListPageSettings, AStoredColourBeyondTheListSelectsNothing) {
  if (!app::IsAllFormatsEdition()) GTEST_SKIP() << "needs the JPEG type";
  WriteInt("type", engine::kImageJpeg);
  WriteInt("color", 4);
  MakePage();
  EXPECT_EQ(Combo(CMaindlg::kColorCombo)->count(), 2);
  EXPECT_EQ(Combo(CMaindlg::kColorCombo)->currentIndex(), -1);
  page()->DoDataExchange(true);
  page()->ReadJobSettings();
  // With nothing selected the job receives index -1 and an empty colour text.
  EXPECT_EQ(page()->job.colorIndex, -1);
  EXPECT_EQ(page()->job.colorText, "");
}

// Unlike the stored colour and compression, the type is read from the file again at every showing.
TEST_F(ListPageSettings, EachShowingReadsTheTypeAgainInTheAllFormatsEdition) {
  if (!app::IsAllFormatsEdition()) GTEST_SKIP() << "all-formats edition only";
  MakePage();
  EXPECT_EQ(page()->ExchangedType(), engine::kImageTiff);
  page()->hide();
  WriteInt("type", engine::kImageGif);  // as the monitor page writes it
  page()->show();
  EXPECT_EQ(Text(CMaindlg::kTypeCombo), "GIF");
  // GIF has no 24-bit entry, so its first colour, the one selected, is 256 Colorized.
  EXPECT_EQ(Text(CMaindlg::kColorCombo), "256 Colorized (8bits)");
}

// The two output radios switch the destination edit and both its buttons on and off together.
TEST_F(ListPageSettings, OutputRadiosLockTheDestination) {
  MakePage();
  apptest::Click(Widget(CMaindlg::kDestinationRadio), QPoint(4, 4));
  for (int id : {CMaindlg::kDestinationEdit, CMaindlg::kBrowseButton, CMaindlg::kOpenButton}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  apptest::Click(Widget(CMaindlg::kSameFolderRadio), QPoint(4, 4));
  for (int id : {CMaindlg::kDestinationEdit, CMaindlg::kBrowseButton, CMaindlg::kOpenButton}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
}

TEST_F(ListPageSettings, OpenPassesTheDestinationToTheOpener) {
  apptest::FakeOpener opener;
  MakePage();
  // The text starts with a dash and holds a space; the page puts "./" before it so the opener gets
  // it as one relative path.
  Widget<QLineEdit>(CMaindlg::kDestinationEdit)->setText("-x/out dir/");
  page()->OnOpenDestination();
  const QStringList calls = opener.WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  // One argument, never read as an option of the opener.
  EXPECT_EQ(calls[0], "./-x/out dir/");
}

TEST_F(ListPageSettings, BrowseAppendsASlash) {
  MakePage();
  const std::string folder = dir_ / "chosen";
  QDir().mkpath(QString::fromStdString(folder));
  apptest::ModalAnswer answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(dir_.path()));
    // Typing the name into the Qt dialog's own file-name field picks the subfolder as the dialog's
    // answer.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("chosen");
    static_cast<QDialog*>(dialog)->accept();
  });
  page()->OnBrowseDestination();
  EXPECT_EQ(answer.title(), "Please choose destination folder:");
  // Unlike the options page's log-folder browse, this destination gets a trailing slash.
  EXPECT_EQ(Text(CMaindlg::kDestinationEdit).toStdString(), folder + "/");
}

}  // namespace
