// The folder chooser: what OK and Cancel write.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <sys/stat.h>

#include "app/control_table.h"
#include "app/dirdlg.h"
#include "tests/app/app_test_support.h"

namespace {

using apptest::ModalAnswer;

// The tests use the fixture's dir_, its Read/Write helpers for settings and SettingsFileExists to
// see what the chooser stored.
class FolderChooserTest : public apptest::SettingsTest {
 protected:
  // Runs the chooser modally; `answer` works it while it is open.
  static int Run(CDirdlg& dialog, std::function<void(CDirdlg*)> answer) {
    // The answer is set up before exec() so that it works the dialog once it is shown; exec()
    // returns only when that work closes the dialog.
    ModalAnswer modal([&](QWidget* window) { answer(static_cast<CDirdlg*>(window)); });
    const int result = dialog.exec();
    // Fails a test whose chooser never came up as a modal window, instead of letting it pass
    // without its checks having run.
    EXPECT_TRUE(modal.answered());
    return result;
  }
  // Button ids follow LooksAsItShould: 1 is OK and 2 is Cancel.
  static void Press(CDirdlg* dialog, int id) {
    apptest::Click(app::Control<QPushButton>(dialog, id));
  }
};

TEST_F(FolderChooserTest, LooksAsItShould) {
  CDirdlg dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Browse For Folder"));
  EXPECT_EQ(dialog.size(), QSize(330, 297));
  EXPECT_EQ(app::Control(&dialog, 1103)->geometry(), QRect(18, 20, 297, 215));
  EXPECT_EQ(app::Control<QCheckBox>(&dialog, 1104)->text(), QStringLiteral("Include Subfolder"));
  EXPECT_EQ(app::Control<QPushButton>(&dialog, 1)->text(), QStringLiteral("OK"));
  EXPECT_EQ(app::Control<QPushButton>(&dialog, 2)->text(), QStringLiteral("Cancel"));
  // The root folder is open one level.
  EXPECT_TRUE(dialog.FolderTree()->isExpanded(dialog.FolderModel()->index(QStringLiteral("/"))));
}

TEST_F(FolderChooserTest, OkWritesTheFolderAndTheCheckBox) {
  const std::string folder = dir_ / "documents";
  // A folder that cannot be made would make SelectFolder fail, so the test stops here.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  CDirdlg dialog;
  const int result = Run(dialog, [&](CDirdlg* open) {
    EXPECT_TRUE(open->SelectFolder(QString::fromStdString(folder)));
    // A click at a point inside the box ticks it, since it starts unticked on fresh settings, so
    // OK must store subdir as 1.
    apptest::Click(app::Control<QCheckBox>(open, 1104), QPoint(6, 8));
    Press(open, 1);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(ReadInt("subdir"), 1);
  // The chosen folder is stored without a trailing slash.
  EXPECT_EQ(ReadText("openDir"), folder);
}

TEST_F(FolderChooserTest, OkWithTheRootWritesSlash) {
  CDirdlg dialog;
  Run(dialog, [&](CDirdlg* open) {
    EXPECT_TRUE(open->SelectFolder(QStringLiteral("/")));
    Press(open, 1);
  });
  EXPECT_EQ(ReadText("openDir"), "/");
  // Left unticked, the box stores 0.
  EXPECT_EQ(ReadInt("subdir"), 0);
}

TEST_F(FolderChooserTest, OkWithNothingSelectedWritesAnEmptyFolder) {
  // A value stored beforehand shows that OK with no selection overwrites it rather than keeping
  // it.
  WriteText("openDir", "/somewhere/");
  CDirdlg dialog;
  Run(dialog, [&](CDirdlg* open) {
    open->FolderTree()->clearSelection();
    Press(open, 1);
  });
  EXPECT_EQ(ReadText("openDir"), "");
}

TEST_F(FolderChooserTest, TheCheckBoxShowsTheStoredValue) {
  WriteInt("subdir", 1);
  CDirdlg dialog;
  // Checked before exec(): the stored tick is shown from construction.
  EXPECT_TRUE(app::Control<QCheckBox>(&dialog, 1104)->isChecked());
  Run(dialog, [&](CDirdlg* open) { Press(open, 1); });
  EXPECT_EQ(ReadInt("subdir"), 1);
}

TEST_F(FolderChooserTest, CancelAndEscapeWriteNothing) {
  // A fresh dialog for each way out, Cancel and then Escape.
  for (bool escape : {false, true}) {
    CDirdlg dialog;
    const int result = Run(dialog, [&](CDirdlg* open) {
      open->SelectFolder(QString::fromStdString(dir_.path()));
      apptest::Click(app::Control<QCheckBox>(open, 1104), QPoint(6, 8));
      if (escape) {
        QTest::keyClick(open->FolderTree(), Qt::Key_Escape);
      } else {
        Press(open, 2);
      }
    });
    EXPECT_EQ(result, QDialog::Rejected) << escape;
    // Not even unchanged values are written: no settings file appears.
    EXPECT_FALSE(SettingsFileExists()) << escape;
  }
}

TEST_F(FolderChooserTest, AFolderTooLongForTheSettingsIsRefused) {
  // Nested folders until the path passes 255 bytes.
  std::string folder = dir_.path();
  // Each level adds 41 bytes; a 30-byte dir_ grows to 71, 112, 153, 194, 235 and stops at 276.
  while (folder.size() <= 260) {
    folder += std::string(40, 'd') + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  // Drops the final '/' so the folder itself is selected; the path stays well past 255 bytes.
  folder.pop_back();
  CDirdlg dialog;
  QString message;
  Run(dialog, [&](CDirdlg* open) {
    ASSERT_TRUE(open->SelectFolder(QString::fromStdString(folder)));
    // The refusal box is answered while the chooser stays open, so Cancel then closes it.
    ModalAnswer refusal(apptest::PressButton(QStringLiteral("OK")));
    Press(open, 1);
    EXPECT_TRUE(refusal.answered());
    message = refusal.text();
    Press(open, 2);
  });
  EXPECT_EQ(message, QStringLiteral("Path too long"));
  // The refused path is not stored and no settings file is written.
  EXPECT_FALSE(SettingsFileExists());
}

}  // namespace
