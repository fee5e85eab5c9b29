// The options page: what it loads and saves, and when.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "app/control_table.h"
#include "app/ppre.h"
#include "platform/paths.h"
#include "tests/app/app_test_support.h"

namespace {

// Each helper fetches one control of the page by its numeric id through app::Control, so the tests
// need no knowledge of the page's layout.
class OptionsPageTest : public apptest::SettingsTest {
 protected:
  static QComboBox* After(CPPre& page) { return app::Control<QComboBox>(&page, 1045); }
  static QComboBox* Exists(CPPre& page) { return app::Control<QComboBox>(&page, 1046); }
  static QCheckBox* Log(CPPre& page) { return app::Control<QCheckBox>(&page, 1042); }
  static QLineEdit* Folder(CPPre& page) { return app::Control<QLineEdit>(&page, 1043); }
  static QPushButton* Browse(CPPre& page) { return app::Control<QPushButton>(&page, 1044); }
  // Returned as a QString so it compares directly with the folder edit's text.
  static QString ExecutableFolder() { return QString::fromStdString(platform::ExecutableFolder()); }
};

// With no settings file every control shows its default, and nothing is written until the page is
// destroyed.
TEST_F(OptionsPageTest, WithoutASettingsFileShowsTheDefaults) {
  CPPre page(nullptr, nullptr);
  EXPECT_EQ(After(page)->currentText(), QStringLiteral("Do Nothing"));
  EXPECT_EQ(Exists(page)->currentText(), QStringLiteral("Create new file"));
  EXPECT_FALSE(Log(page)->isChecked());
  EXPECT_EQ(Folder(page)->text(), ExecutableFolder());
  // The executable folder is shown with its trailing slash.
  EXPECT_TRUE(Folder(page)->text().endsWith(QLatin1Char('/')));
  EXPECT_FALSE(Folder(page)->isEnabled());
  EXPECT_FALSE(Browse(page)->isEnabled());
  EXPECT_FALSE(SettingsFileExists()) << "creating the page writes nothing";
  // Destruction writes every value, the executable's folder included.
  page.DestroyPage();
  // Index 0 is "Do Nothing" and index 2 is "Create new file", matching the items listed in the
  // next test.
  EXPECT_EQ(ReadInt("after"), 0);
  EXPECT_EQ(ReadInt("exists"), 2);
  EXPECT_EQ(ReadInt("log"), 0);
  EXPECT_EQ(ReadText("logpath"), platform::ExecutableFolder());
}

TEST_F(OptionsPageTest, ItemsAreTheActionsAndPolicies) {
  CPPre page(nullptr, nullptr);
  QStringList after;
  for (int i = 0; i < After(page)->count(); ++i) after << After(page)->itemText(i);
  EXPECT_EQ(after, QStringList({"Do Nothing", "Shut Down", "Stand By", "Restart", "Log Off",
                                "Exit Program", "Open Output"}));
  QStringList exists;
  for (int i = 0; i < Exists(page)->count(); ++i) exists << Exists(page)->itemText(i);
  EXPECT_EQ(exists, QStringList({"Ask always", "Overwrite", "Create new file"}));
}

// Stored indexes select their items directly: 6 is "Open Output" and 0 is "Ask always", and a
// stored log flag of 1 unlocks the folder and Browse.
TEST_F(OptionsPageTest, LoadsStoredValues) {
  WriteInt("after", 6);
  WriteInt("exists", 0);
  WriteInt("log", 1);
  WriteText("logpath", "/var/tmp/logs");
  CPPre page(nullptr, nullptr);
  EXPECT_EQ(After(page)->currentText(), QStringLiteral("Open Output"));
  EXPECT_EQ(Exists(page)->currentText(), QStringLiteral("Ask always"));
  EXPECT_TRUE(Log(page)->isChecked());
  EXPECT_EQ(Folder(page)->text(), QStringLiteral("/var/tmp/logs"));
  EXPECT_TRUE(Folder(page)->isEnabled());
  EXPECT_TRUE(Browse(page)->isEnabled());
}

// Indexes outside either list, whether too high or negative, leave the combo unselected, and
// saving then writes -1 for it.
TEST_F(OptionsPageTest, StoredValuesOutsideTheItemsSelectNothingAndSaveMinusOne) {
  struct Case {
    int after, exists;
  };
  // "after" has seven items (0 to 6) and "exists" three (0 to 2), so only the exists value 2 in
  // the last case is valid.
  for (const Case& c : {Case{7, 3}, Case{-1, -2}, Case{99, 2}}) {
    WriteInt("after", c.after);
    WriteInt("exists", c.exists);
    CPPre page(nullptr, nullptr);
    EXPECT_EQ(After(page)->currentIndex(), -1) << c.after;
    // SaveOptions writes the page's values without hiding or destroying it.
    page.SaveOptions();
    EXPECT_EQ(ReadInt("after"), -1) << c.after;
    EXPECT_EQ(ReadInt("exists"), c.exists == 2 ? 2 : -1) << c.exists;
  }
}

// A value written after construction is still picked up, because showing loads the file again.
TEST_F(OptionsPageTest, ShowLoadsAndHideSaves) {
  CPPre page(nullptr, nullptr);
  WriteInt("after", 3);
  page.show();
  EXPECT_EQ(After(page)->currentIndex(), 3);
  After(page)->setCurrentIndex(5);
  Exists(page)->setCurrentIndex(1);
  page.hide();
  EXPECT_EQ(ReadInt("after"), 5);
  EXPECT_EQ(ReadInt("exists"), 1);
  // Hiding a hidden page is no hiding: nothing is saved.
  WriteInt("after", 2);
  page.hide();
  EXPECT_EQ(ReadInt("after"), 2);
}

// An emptied folder is stored as an empty string, and the next showing puts the executable folder
// in the edit in its place.
TEST_F(OptionsPageTest, AnEmptiedFolderIsSavedEmptyAndShownAsTheExecutableFolder) {
  CPPre page(nullptr, nullptr);
  page.show();
  Folder(page)->clear();
  page.hide();
  EXPECT_EQ(ReadText("logpath"), "");
  page.show();
  EXPECT_EQ(Folder(page)->text(), ExecutableFolder());
}

TEST_F(OptionsPageTest, UntickingRecordLogDisablesTheFolderButKeepsIt) {
  WriteInt("log", 1);
  WriteText("logpath", "/srv/log/");
  CPPre page(nullptr, nullptr);
  page.show();
  apptest::Click(Log(page), QPoint(6, Log(page)->height() / 2));
  EXPECT_FALSE(Log(page)->isChecked());
  EXPECT_FALSE(Folder(page)->isEnabled());
  EXPECT_FALSE(Browse(page)->isEnabled());
  EXPECT_EQ(Folder(page)->text(), QStringLiteral("/srv/log/"));
  page.hide();
  EXPECT_EQ(ReadInt("log"), 0);
  // The unticked flag is saved as 0 while the folder text is saved unchanged.
  EXPECT_EQ(ReadText("logpath"), "/srv/log/");
  // Ticking it again enables both.
  page.show();
  apptest::Click(Log(page), QPoint(6, Log(page)->height() / 2));
  EXPECT_TRUE(Folder(page)->isEnabled());
  EXPECT_TRUE(Browse(page)->isEnabled());
}

// Unlike the file-list page's destination browse, the chosen log folder is shown with no slash
// added.
TEST_F(OptionsPageTest, BrowseShowsTheChosenFolderWithoutATrailingSlash) {
  const std::string chosen = dir_ / "logs";
  // mkdir returns 0 on success; the test stops here if the folder cannot be made.
  ASSERT_EQ(mkdir(chosen.c_str(), 0700), 0);
  WriteInt("log", 1);
  CPPre page(nullptr, nullptr);
  page.show();
  QString title;
  {
    apptest::ModalAnswer answer([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      // The page asks for the Qt dialog rather than the platform's native one.
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
      dialog->setDirectory(QString::fromStdString(chosen));
      static_cast<QDialog*>(dialog)->accept();
    });
    apptest::Click(Browse(page));
    EXPECT_TRUE(answer.answered());
  }
  EXPECT_EQ(title, QStringLiteral("Select Log Folder"));
  EXPECT_EQ(Folder(page)->text(), QString::fromStdString(chosen));
  // Cancelling changes nothing.
  {
    // Rejecting the dialog stands for the user cancelling it.
    apptest::ModalAnswer answer([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    apptest::Click(Browse(page));
    EXPECT_TRUE(answer.answered());
  }
  EXPECT_EQ(Folder(page)->text(), QString::fromStdString(chosen));
}

// Typing 300 characters leaves 255 in the edit, the length limit the page sets on it.
TEST_F(OptionsPageTest, TheFolderTakesNoMoreThanTheSettingsFileKeeps) {
  WriteInt("log", 1);
  CPPre page(nullptr, nullptr);
  page.show();
  Folder(page)->clear();
  Folder(page)->setFocus();
  QTest::keyClicks(Folder(page), QString(300, QLatin1Char('a')));
  EXPECT_EQ(Folder(page)->text().size(), 255);
}

// A stored folder of 306 characters is longer than the edit's typing limit, yet it is shown and
// saved back whole.
TEST_F(OptionsPageTest, AStoredFolderTooLongToKeepIsShownWholeAndNeverCut) {
  const std::string longFolder = "/srv/" + std::string(300, 'l') + "/";
  WriteInt("log", 1);
  WriteText("logpath", longFolder);
  {
    CPPre page(nullptr, nullptr);
    page.show();
    EXPECT_EQ(Folder(page)->text().toStdString(), longFolder);
    // Hiding and destroying save the page; the folder keeps its stored value.
    page.hide();
    EXPECT_EQ(ReadText("logpath"), longFolder);
  }
  EXPECT_EQ(ReadText("logpath"), longFolder);
  // Shortened by the user to what fits, it is stored.
  CPPre page(nullptr, nullptr);
  Folder(page)->setText(QStringLiteral("/srv/short/"));
  page.DestroyPage();
  EXPECT_EQ(ReadText("logpath"), "/srv/short/");
}

TEST_F(OptionsPageTest, RecordLogStandsOnThePagesWhite) {
  CPPre page(nullptr, nullptr);
  page.show();
  // The top corners, beside the box and past the text, show what is behind it.
  const QImage drawn = Log(page)->grab().toImage();
  for (const QPoint& corner : {QPoint(0, 0), QPoint(drawn.width() - 1, 0)}) {
    EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::white)) << corner.x();
  }
}

// Enter and Escape go to the folder edit, the combo, the Browse button and the page itself; none
// of them closes the page or changes a value.
TEST_F(OptionsPageTest, EnterAndEscapeChangeNothing) {
  WriteInt("log", 1);
  WriteText("logpath", "/srv/log/");
  CPPre page(nullptr, nullptr);
  page.show();
  for (QWidget* target : {static_cast<QWidget*>(Folder(page)), static_cast<QWidget*>(After(page)),
                          static_cast<QWidget*>(Browse(page)), static_cast<QWidget*>(&page)}) {
    target->setFocus();
    apptest::PressEnterAndEscape(target);
  }
  EXPECT_TRUE(page.isVisible());
  EXPECT_EQ(Folder(page)->text(), QStringLiteral("/srv/log/"));
  // No "after" value was stored, so index 0 is the default that must survive the key presses.
  EXPECT_EQ(After(page)->currentIndex(), 0);
}

}  // namespace
