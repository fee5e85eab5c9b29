// Editing the file list: adding by dialog, folder and drop, the files that
// qualify, removing, moving, clearing and selecting, with the selection, the
// focus, the header and the buttons after each step; the menu and the keys.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/edition.h"
#include "engine/file_helpers.h"
#include "tests/app/maindlg_fixture.h"

namespace {

using apptest::ListPageTest;
using apptest::ModalAnswer;
using apptest::PressButton;

// Tests that edit the list and then check the rows and page()->records, which must stay in the
// same order.
class ListPageEditing : public ListPageTest {
 protected:
  // `count` documents n0.xps, n1.xps, ... added by a drop.
  void AddDocuments(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      paths << QString::fromStdString(MakeFile("n" + std::to_string(i) + ".xps"));
    }
    // Each drop is expected to add every path, so the helper checks that the row count equals
    // `count`. A failed ASSERT here returns only from the helper, not from the test.
    page()->OnDropFiles(paths);
    ASSERT_EQ(Rows(), count);
  }
  // The names of the rows (file names of column 0) and of the records.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (int row = 0; row < Rows(); ++row) {
      // Column 0 holds the full path, and only the file name part is compared.
      names.push_back(QFileInfo(Cell(row, 0)).fileName().toStdString());
    }
    return names;
  }
  std::vector<std::string> RecordNames() const {
    std::vector<std::string> names;
    // Comparing these names with RowNames checks that the records moved, or were removed, together
    // with their rows.
    for (const engine::FileRecord& record : page()->records) {
      names.push_back(QFileInfo(QString::fromStdString(record.path)).fileName().toStdString());
    }
    return names;
  }
  // ItemButtonsEnabled and ItemButtonsDisabled are not negations of each other: a mix of enabled
  // and disabled buttons fails both.
  bool ItemButtonsEnabled() const {
    return Enabled(CMaindlg::kRemoveButton) && Enabled(CMaindlg::kUpButton) &&
           Enabled(CMaindlg::kDownButton);
  }
  bool ItemButtonsDisabled() const {
    return !Enabled(CMaindlg::kRemoveButton) && !Enabled(CMaindlg::kUpButton) &&
           !Enabled(CMaindlg::kDownButton);
  }
};

using Rows_ = std::vector<int>;
using Names = std::vector<std::string>;

// Only existing, readable regular files ending in .xps, in any case, are listed. A duplicate path
// gets a second row and record. A missing path, a folder, a pipe, "a.xps.bak" and "a" are refused.
TEST_F(ListPageEditing, WhichFilesQualify) {
  MakePage();
  const std::string doc = MakeFile("doc.xps");
  page()->AddFileToList(doc);
  page()->AddFileToList(doc);  // the same file twice: two rows, two records
  page()->AddFileToList(MakeFile("UPPER.XPS"));
  page()->AddFileToList(MakeFile("a.xps.bak"));
  page()->AddFileToList(MakeFile("a"));
  page()->AddFileToList(dir_ / "missing.xps");
  QDir().mkpath(QString::fromStdString(dir_ / "folder.xps"));
  page()->AddFileToList(dir_ / "folder.xps");
  // A pipe is never opened, so it cannot block the window.
  ASSERT_EQ(mkfifo((dir_ / "pipe.xps").c_str(), 0600), 0);
  page()->AddFileToList(dir_ / "pipe.xps");
  // Unreadable (not for root, who reads everything).
  const std::string locked = MakeFile("locked.xps");
  chmod(locked.c_str(), 0);
  page()->AddFileToList(locked);
  // Without root the three rows are doc.xps twice and UPPER.XPS. Root can read the locked file as
  // well, which makes four.
  const int expected = getuid() == 0 ? 4 : 3;
  ASSERT_EQ(Rows(), expected);
  EXPECT_EQ(page()->records.size(), static_cast<size_t>(expected));
  EXPECT_EQ(RowNames()[0], "doc.xps");
  EXPECT_EQ(RowNames()[1], "doc.xps");
  EXPECT_EQ(RowNames()[2], "UPPER.XPS");
  EXPECT_EQ(Cell(0, 0).toStdString(), doc);
  // The size cell is GetFileSizeKB followed by " KB". The record keeps the same text.
  const std::string size = std::to_string(engine::GetFileSizeKB(doc)) + " KB";
  EXPECT_EQ(Cell(0, 1).toStdString(), size);
  // A new row shows status "-" and its record has processed 0.
  EXPECT_EQ(Cell(0, 2), "-");
  EXPECT_EQ(page()->records[0].path, doc);
  EXPECT_EQ(page()->records[0].sizeText, size);
  EXPECT_EQ(page()->records[0].processed, 0);
}

TEST_F(ListPageEditing, APathLongerThanItsBufferIsSkippedNotCut) {
  MakePage();
  // Folders that bring the path to 256 bytes, and a sibling of 255.
  std::string folder = dir_.path();
  while (folder.size() < 200) folder += "deep_folder_/";
  // The folder is at least 200 bytes long. If it is 209, the stem gets 255 - 209 - 4 = 42 'n's and
  // is 251 bytes, so stem + ".xps" is 255 bytes and stem + "m.xps" is 256.
  QDir().mkpath(QString::fromStdString(folder));
  const std::string stem = folder + std::string(255 - folder.size() - 4, 'n');
  testsupport::WriteFile(stem + ".xps", "x");
  testsupport::WriteFile(stem + "m.xps", "x");
  ASSERT_EQ((stem + ".xps").size(), 255u);
  page()->OnDropFiles(
      {QString::fromStdString(stem + "m.xps"), QString::fromStdString(stem + ".xps")});
  // The 256-byte path is dropped first and is skipped whole. Only the 255-byte file becomes a row,
  // so 255 bytes is the longest path accepted.
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, 0).toStdString(), stem + ".xps");
}

TEST_F(ListPageEditing, DroppingThreeFiles) {
  MakePage();
  EXPECT_FALSE(Enabled(CMaindlg::kConvertButton));
  const std::string folder = dir_ / "b.xps";
  QDir().mkpath(QString::fromStdString(folder));
  // The drop mixes a folder and a missing path among three files. Only the files become rows, and
  // the last row added (row 2) ends up selected.
  page()->OnDropFiles({QString::fromStdString(MakeFile("1.xps")), QString::fromStdString(folder),
                       QString::fromStdString(MakeFile("2.xps")),
                       QString::fromStdString(dir_ / "gone.xps"),
                       QString::fromStdString(MakeFile("3.xps"))});
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Header(), "XPS Files (3)");
  EXPECT_EQ(SelectedRows(), Rows_({2}));
  EXPECT_TRUE(Enabled(CMaindlg::kConvertButton));
  EXPECT_TRUE(ItemButtonsEnabled());
  EXPECT_TRUE(page()->isEnabled());
}

TEST_F(ListPageEditing, ADropDuringABatchIsIgnored) {
  MakePage();
  // A nonzero `converting` marks a running batch. The drop is refused and the header still counts
  // 0.
  page()->converting = 1;
  page()->OnDropFiles({QString::fromStdString(MakeFile("1.xps"))});
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Header(), "XPS Files (0)");
  // So are the list's clicks and keys.
  page()->OnListClick();
  // The Delete key reports false while the batch runs.
  EXPECT_FALSE(page()->OnListKeyDown(Qt::Key_Delete, Qt::NoModifier));
  page()->converting = 0;
}

// Removing rows: the question comes only for more than one selected row, and Cancel keeps all
// rows.
TEST_F(ListPageEditing, RemovingRows) {
  MakePage();
  AddDocuments(6);
  SelectRows({2, 4});
  {
    ModalAnswer cancel(PressButton("Cancel"));
    page()->OnRemove();
    EXPECT_EQ(cancel.text(), "Are you sure to delete selected item(s)?");
    EXPECT_EQ(cancel.title().toStdString(), app::kProductName);
  }
  EXPECT_EQ(Rows(), 6);
  {
    ModalAnswer ok(PressButton("OK"));
    page()->OnRemove();
    EXPECT_TRUE(ok.answered());
  }
  // Rows 2 and 4 are gone. The selection moves to row 1 (n1.xps), the row just above the first
  // removed one, and focus returns to the list.
  EXPECT_EQ(RowNames(), Names({"n0.xps", "n1.xps", "n3.xps", "n5.xps"}));
  EXPECT_EQ(RecordNames(), RowNames());
  EXPECT_EQ(SelectedRows(), Rows_({1}));
  // When the test window is not active, hasFocus can be false, so the window's focus widget is
  // accepted as well.
  EXPECT_TRUE(List()->hasFocus() || List()->window()->focusWidget() == List());
  EXPECT_EQ(Header(), "XPS Files (4)");
  EXPECT_TRUE(ItemButtonsEnabled());

  // One row goes without a question; row 0 selects the new row 0.
  SelectRows({0});
  // When row 0 itself is removed there is no row above it, so the new row 0 (n1.xps) is selected.
  page()->OnRemove();
  EXPECT_EQ(RowNames(), Names({"n1.xps", "n3.xps", "n5.xps"}));
  EXPECT_EQ(SelectedRows(), Rows_({0}));

  // Nothing selected: only the header.
  SelectRows({});
  // With no row selected nothing is removed and no question is asked.
  page()->OnRemove();
  EXPECT_EQ(Rows(), 3);
}

TEST_F(ListPageEditing, RemovingTheOnlyRow) {
  MakePage();
  AddDocuments(1);
  // A single selected row is removed without a question. Once the list is empty, Convert and the
  // item buttons are disabled.
  page()->OnRemove();  // the added row is selected
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(page()->records.empty());
  EXPECT_EQ(Header(), "XPS Files (0)");
  EXPECT_FALSE(Enabled(CMaindlg::kConvertButton));
  EXPECT_TRUE(ItemButtonsDisabled());
}

TEST_F(ListPageEditing, MovingUp) {
  MakePage();
  AddDocuments(5);
  // Row 1 is marked processed and Completed, so the test can check that both travel with the row.
  page()->records[1].processed = 1;
  List()->SetItemText(1, 2, "Completed");

  SelectRows({0, 3});
  // Row 0 is in the selection and cannot move up, so nothing moves and the selection stays as it
  // was.
  page()->OnMoveUp();
  EXPECT_EQ(RowNames(), Names({"n0.xps", "n1.xps", "n2.xps", "n3.xps", "n4.xps"}));
  EXPECT_EQ(SelectedRows(), Rows_({0, 3}));

  SelectRows({2, 3});
  // Rows 2 and 3 move up as a block and n1.xps drops below them to row 3. The moved rows stay
  // selected, and the first of them becomes the current row.
  page()->OnMoveUp();
  EXPECT_EQ(RowNames(), Names({"n0.xps", "n2.xps", "n3.xps", "n1.xps", "n4.xps"}));
  EXPECT_EQ(RecordNames(), RowNames());
  EXPECT_EQ(SelectedRows(), Rows_({1, 2}));
  EXPECT_EQ(CurrentRow(), 1);
  // The former row 1 carries its status and its processed flag along.
  EXPECT_EQ(Cell(3, 2), "Completed");
  EXPECT_EQ(page()->records[3].processed, 1);
  EXPECT_EQ(page()->records[1].processed, 0);
}

TEST_F(ListPageEditing, MovingDown) {
  MakePage();
  AddDocuments(4);
  SelectRows({1, 3});
  // Nothing moves down if any selected row is the last row.
  page()->OnMoveDown();  // the last row is among them: nothing moves
  EXPECT_EQ(RowNames(), Names({"n0.xps", "n1.xps", "n2.xps", "n3.xps"}));
  EXPECT_EQ(SelectedRows(), Rows_({1, 3}));

  SelectRows({0, 1});
  // Rows 0 and 1 move down together and n2.xps rises above them. The current row becomes 1, the
  // first moved row.
  page()->OnMoveDown();
  EXPECT_EQ(RowNames(), Names({"n2.xps", "n0.xps", "n1.xps", "n3.xps"}));
  EXPECT_EQ(RecordNames(), RowNames());
  EXPECT_EQ(SelectedRows(), Rows_({1, 2}));
  EXPECT_EQ(CurrentRow(), 1);
}

TEST_F(ListPageEditing, ClearAllAndSelectAll) {
  MakePage();
  {
    ModalAnswer none(PressButton("OK"));
    page()->OnMenuClearAll();  // empty: no question
    // The wait gives a wrongly posted question time to appear. answered() stays false because
    // clearing an empty list asks nothing.
    QTest::qWait(50);
    EXPECT_FALSE(none.answered());
  }
  EXPECT_EQ(Header(), "XPS Files (0)");

  AddDocuments(3);
  SelectRows({});
  // Select All selects every row even when none was selected, and the item buttons become enabled.
  page()->OnMenuSelectAll();
  EXPECT_EQ(SelectedRows(), Rows_({0, 1, 2}));
  EXPECT_TRUE(ItemButtonsEnabled());
  {
    ModalAnswer cancel(PressButton("Cancel"));
    page()->OnMenuClearAll();
    EXPECT_EQ(cancel.text(), "Are you sure to clear all items?");
  }
  EXPECT_EQ(Rows(), 3);
  {
    ModalAnswer ok(PressButton("OK"));
    page()->OnMenuClearAll();
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(page()->records.empty());
  EXPECT_EQ(Header(), "XPS Files (0)");
  EXPECT_FALSE(Enabled(CMaindlg::kConvertButton));
  EXPECT_TRUE(ItemButtonsDisabled());
  // Select All on an empty list leaves the item buttons disabled.
  page()->OnMenuSelectAll();
  EXPECT_TRUE(ItemButtonsDisabled());
}

TEST_F(ListPageEditing, AddingAFolderFlatAndWithSubfolders) {
  MakePage();
  const std::string root = dir_ / "in";
  QDir().mkpath(QString::fromStdString(root + "/s/t"));
  QDir().mkpath(QString::fromStdString(root + "/r"));
  for (const char* name : {"in/c.xps", "in/a.xps", "in/B.xps", "in/x.txt", "in/s/b.xps",
                           "in/s/t/d.xps", "in/r/e.xps"}) {
    MakeFile(name);
  }
  // A link back into the tree is entered once only.
  ASSERT_EQ(symlink((root).c_str(), (root + "/s/loop").c_str()), 0);

  // The symlink s/loop points back to the root and must not be entered a second time, so no file
  // appears twice.
  std::string folder = root;
  page()->AddFolderFlat(folder);
  // AddFolderFlat takes the folder by reference and adds a trailing "/". Only the .xps files of
  // the folder itself are listed, sorted regardless of case (a, B, c), and x.txt is skipped.
  EXPECT_EQ(folder, root + "/");
  EXPECT_EQ(RowNames(), Names({"a.xps", "B.xps", "c.xps"}));

  // Records and rows are both cleared, so the recursive add starts from an empty list.
  page()->records.clear();
  List()->DeleteAllItems();
  page()->AddFolderRecursive(root);
  // A folder's own files first, then each subfolder in turn.
  EXPECT_EQ(RowNames(), Names({"a.xps", "B.xps", "c.xps", "e.xps", "b.xps", "d.xps"}));
  EXPECT_EQ(Cell(4, 0).toStdString(), root + "/s/b.xps");
  EXPECT_EQ(RecordNames(), RowNames());
}

TEST_F(ListPageEditing, TheWindowStaysResponsiveWhileAFolderIsAdded) {
  MakePage();
  for (const char* name : {"f/a.xps", "f/b.xps", "f/c.xps"}) {
    QDir().mkpath(QString::fromStdString(dir_ / "f"));
    MakeFile(name);
  }
  // A posted event is served after the first file, not after the last.
  int rowsWhenServed = -1;
  // The zero-delay timer is posted before the add starts. It runs only when AddFolderFlat
  // processes events, and by then one row has been added.
  QTimer::singleShot(0, page(), [&] { rowsWhenServed = Rows(); });
  std::string folder = dir_ / "f";
  page()->AddFolderFlat(folder);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(rowsWhenServed, 1);
}

TEST_F(ListPageEditing, AddingAFolderThroughTheChooser) {
  MakePage();
  MakeFile("a.xps");
  QDir().mkpath(QString::fromStdString(dir_ / "s"));
  MakeFile("s/b.xps");
  // The chooser starts in openDir, and "subdir" set to 1 makes the add include subfolders, so
  // s/b.xps is listed too.
  WriteText("openDir", dir_.path());
  WriteInt("subdir", 1);
  {
    // The chooser's own OK writes its choice; here the test wrote it.
    ModalAnswer ok([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    page()->OnAddFolder();
    EXPECT_EQ(ok.title(), "Browse For Folder");
  }
  EXPECT_EQ(RowNames(), Names({"a.xps", "b.xps"}));
  EXPECT_EQ(Header(), "XPS Files (2)");
  EXPECT_TRUE(Enabled(CMaindlg::kConvertButton));
  {
    ModalAnswer cancel([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // A rejected chooser adds nothing.
    page()->OnAddFolder();
  }
  EXPECT_EQ(Rows(), 2);
}

TEST_F(ListPageEditing, AddingFilesThroughTheDialog) {
  MakePage();
  const std::string first = MakeFile("one.xps");
  const std::string second = MakeFile("two.xps");
  // The file dialog opens in the folder of the last file stored under "OpenFile".
  WriteText("OpenFile", first);
  {
    ModalAnswer choose([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      // The dialog's path has no trailing slash, while dir_.path() ends with one, so a "/" is
      // added before comparing.
      EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", dir_.path());
      EXPECT_EQ(dialog->nameFilters(),
                QStringList({"XPS Files (*.xps) (*.xps)", "All Files (*.*) (*)"}));
      EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
      // Typed into the focused name box, as a user picks two files.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      // Two quoted names in the name box choose both files at once.
      name->setText("\"one.xps\" \"two.xps\"");
      static_cast<QDialog*>(dialog)->accept();
    });
    page()->OnAddFiles();
    EXPECT_EQ(choose.title().toStdString(), app::kProductName);
  }
  EXPECT_EQ(RowNames(), Names({"one.xps", "two.xps"}));
  // After the add, "OpenFile" holds the last file chosen, two.xps.
  EXPECT_EQ(ReadText("OpenFile"), second);
  EXPECT_EQ(Header(), "XPS Files (2)");

  WriteText("OpenFile", "/nowhere/");
  {
    ModalAnswer cancel([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    page()->OnAddFiles();
  }
  EXPECT_EQ(Rows(), 2);
  // A cancelled dialog adds nothing and leaves "OpenFile" unchanged.
  EXPECT_EQ(ReadText("OpenFile"), "/nowhere/");
}

TEST_F(ListPageEditing, TheContextMenu) {
  MakePage();
  struct Item {
    QString name;
    QString text;
  };
  // There are ten actions. The entries with an empty name mark the three separators; the others
  // give each action's object name and text.
  const Item items[] = {
      {"32771", "Add Files(s)..."},
      {"32772", "Add Folder..."},
      {"", ""},
      {"32782", "Remove                          Del"},
      {"32774", "Clear All"},
      {"", ""},
      {"32775", "Up"},
      {"32776", "Down"},
      {"", ""},
      {"32781", "Select All                  Ctrl+A"},
  };
  // Separators are skipped, so the seven characters are Add Files, Add Folder, Remove, Clear All,
  // Up, Down and Select All.
  auto enabledOf = [](QMenu* menu) {
    std::string enabled;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) enabled += action->isEnabled() ? '1' : '0';
    }
    return enabled;
  };
  std::unique_ptr<QMenu> menu(page()->CreateListMenu());
  ASSERT_EQ(menu->actions().size(), 10);
  for (int i = 0; i < 10; ++i) {
    QAction* action = menu->actions()[i];
    EXPECT_EQ(action->isSeparator(), items[i].name.isEmpty()) << i;
    EXPECT_EQ(action->objectName(), items[i].name) << i;
    EXPECT_EQ(action->text(), items[i].text) << i;
  }
  EXPECT_EQ(enabledOf(menu.get()), "1100000");  // no rows
  AddDocuments(2);
  SelectRows({});
  menu.reset(page()->CreateListMenu());
  // With rows but no selection, only the two add commands, Clear All and Select All are enabled.
  EXPECT_EQ(enabledOf(menu.get()), "1101001");  // rows, none selected
  SelectRows({1});
  menu.reset(page()->CreateListMenu());
  EXPECT_EQ(enabledOf(menu.get()), "1111111");
  // A command runs its handler.
  menu->actions()[6]->trigger();  // Up
  // Index 6 counts the separators. Up moves the selected row 1 above row 0.
  EXPECT_EQ(RowNames(), Names({"n1.xps", "n0.xps"}));
}

TEST_F(ListPageEditing, ARightClickOpensTheMenu) {
  MakePage();
  AddDocuments(2);
  QString opened;
  QTimer close;
  // Every 10 ms the timer looks for an open popup, records its object name and closes it, so the
  // menu's event loop returns.
  QObject::connect(&close, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = popup->objectName();
      popup->close();
    }
  });
  close.start(10);
  const QRect row = List()->visualItemRect(List()->topLevelItem(0));
  apptest::Click(List()->viewport(), row.center(), Qt::RightButton);
  EXPECT_EQ(opened, "170");
  // The right click also selects the row under the pointer and enables the item buttons.
  EXPECT_EQ(SelectedRows(), Rows_({0}));
  EXPECT_TRUE(ItemButtonsEnabled());
  // None while a batch runs.
  opened.clear();
  page()->converting = 1;
  apptest::Click(List()->viewport(), row.center(), Qt::RightButton);
  // The wait gives the timer time to find a popup. While the batch runs none appears.
  QTest::qWait(30);
  EXPECT_EQ(opened, "");
  page()->converting = 0;
}

TEST_F(ListPageEditing, KeysOfTheList) {
  MakePage();
  AddDocuments(3);
  List()->setFocus();
  SelectRows({1});
  // NoUpdate makes row 1 current without changing the selection.
  List()->setCurrentItem(List()->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
  // The arrow keys never move the selection.
  QTest::keyClick(List(), Qt::Key_Down);
  QTest::keyClick(List(), Qt::Key_Up);
  EXPECT_EQ(SelectedRows(), Rows_({1}));
  EXPECT_EQ(CurrentRow(), 1);
  // Ctrl+A selects everything; Delete removes (with the question for more
  // than one row).
  SelectRows({});
  // Ctrl+A selects all three rows, and Delete then asks its question because more than one row is
  // selected.
  QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(), Rows_({0, 1, 2}));
  {
    ModalAnswer ok(PressButton("OK"));
    QTest::keyClick(List(), Qt::Key_Delete);
  }
  EXPECT_EQ(Rows(), 0);
  // Enter and Escape do nothing on the page.
  apptest::PressEnterAndEscape(List());
  // Enter and Escape do not close or hide the page.
  EXPECT_TRUE(page()->isVisible());
}

TEST_F(ListPageEditing, AClickSetsTheItemButtons) {
  MakePage();
  AddDocuments(2);
  SelectRows({});
  // With nothing selected, the click handler disables the item buttons.
  page()->OnListClick();
  EXPECT_TRUE(ItemButtonsDisabled());
  const QRect row = List()->visualItemRect(List()->topLevelItem(1));
  // A real click on row 1 selects it and enables the item buttons.
  apptest::Click(List()->viewport(), row.center());
  EXPECT_EQ(SelectedRows(), Rows_({1}));
  EXPECT_TRUE(ItemButtonsEnabled());
}

}  // namespace
