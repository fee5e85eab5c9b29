// The file list of the file-list page: adding documents by file dialog, by
// folder and by dropping, removing, moving, clearing and selecting rows, and
// the list's context menu. Each row and the record of the same index are
// made, moved and removed together.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <strings.h>

#include "app/control_table.h"
#include "app/dirdlg.h"
#include "app/edition.h"
#include "app/file_dialog_filter.h"
#include "app/gui_thread.h"
#include "app/maindlg.h"
#include "app/progress_list.h"
#include "engine/file_helpers.h"
#include "engine/folder_scan.h"
#include "engine/settings.h"
#include "platform/file_system.h"
#include "platform/path_limits.h"

namespace {

// A listed path is kept in a text buffer (platform::kMaxTextLength bytes) and
// its full form in a path buffer; a longer one is skipped, never cut into
// another path.

constexpr char kStatusNotConverted[] = "-";
// Description and pattern pairs separated by '|' and closed by an empty pair; only OnAddFiles
// hands it to app::SetDialogFilter.
constexpr char kAddFilesFilter[] = "XPS Files (*.xps)|*.xps|All Files (*.*)|*.*||";

// Folder entries in the order the original system's folder search gives
// them: by name without regard to case.
std::vector<engine::FolderEntry> SortedEntries(const std::string& folder) {
  std::vector<engine::FolderEntry> entries = engine::ListFolder(folder);
  // Names that are equal without regard to case fall back to a byte comparison, so the order is
  // total: "A.xps" comes before "a.xps" because 'A' sorts below 'a'.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const int order = strcasecmp(a.name.c_str(), b.name.c_str());
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

// Gives `folder` its trailing '/'; false when its search pattern (the
// folder and "*.*") would not fit the page's buffer.
bool ListableFolder(std::string& folder) {
  // An empty folder becomes "/"; a folder that already ends in '/' is left as it is, so a second
  // call adds nothing.
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The 3 is the length of "*.*"; for example "/docs/" (6 bytes) needs room for 9.
  return folder.size() + 3 <= platform::kMaxTextLength;
}

}  // namespace

// ---------------------------------------------------------------------------
// Adding

void CMaindlg::AddFileToList(const std::string& path) {
  // Each check returns quietly, so an over-long, unreadable or non-XPS path is left out with no
  // message; folder and drop additions rely on this filtering.
  if (path.size() > platform::kMaxTextLength) return;
  if (platform::IsReadableFile(path) == 0) return;
  if (!engine::HasXpsExtension(path)) return;
  engine::FileRecord record;
  record.path = path;
  // The size text is fixed when the file is added and travels with the row when it moves.
  record.sizeText = std::to_string(engine::GetFileSizeKB(path)) + " KB";
  record.processed = 0;
  // The record is appended and the row is inserted at the current end, so record i matches row i;
  // every removal and move below keeps that pairing.
  records.push_back(record);
  const int row = InsertRow(list_->GetItemCount(),
                            {QString::fromStdString(path), QString::fromStdString(record.sizeText),
                             QString::fromLatin1(kStatusNotConverted)});
  // Each added file becomes the only selected row, so after a batch the last file added is the one
  // selected and scrolled into view.
  SelectListItemNow(row);
}

int CMaindlg::InsertRow(int row, const QStringList& texts) {
  // The first text becomes the item itself; the returned index then addresses the remaining
  // columns.
  row = list_->InsertItem(row, texts[0]);
  for (int column = 1; column < texts.size(); ++column) {
    list_->SetItemText(row, column, texts[column]);
    // The size and status columns are centred.
    list_->topLevelItem(row)->setTextAlignment(column, Qt::AlignCenter);
  }
  return row;
}

void CMaindlg::SelectListItem(int row) {
  // For callers off the GUI thread: the selection is handed to app::RunOnGuiThread, and the row is
  // copied into the task.
  app::RunOnGuiThread(this, [this, row] { SelectListItemNow(row); });
}

void CMaindlg::SelectListItemNow(int row) {
  list_->setFocus();
  QItemSelectionModel* selection = list_->selectionModel();
  // The earlier selection is dropped first, so at most one row ends up selected; a row past the
  // end leaves nothing selected.
  selection->clearSelection();
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (item == nullptr) return;
  // Selected only: the focused row stays where it is.
  selection->select(list_->indexFromItem(item),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  list_->scrollToItem(item);
}

// Remove, Up and Down share one state: enabled when count is above zero, whichever rows those are.
void CMaindlg::EnableItemButtons(int count) {
  for (int id : {kRemoveButton, kUpButton, kDownButton})
    app::Control(this, id)->setEnabled(count > 0);
  list_->setFocus();
}

void CMaindlg::RefreshHeader() {
  // The first column's caption carries the row count, for example "XPS Files (3)" with three rows.
  list_->headerItem()->setText(0, QStringLiteral("XPS Files (%1)").arg(list_->GetItemCount()));
}

void CMaindlg::AfterListGrew() {
  const int rows = list_->GetItemCount();
  // An empty list leaves the button states as they are; only the header is refreshed.
  if (rows > 0) {
    convertButton_->setEnabled(true);
    EnableItemButtons(rows);
  }
  RefreshHeader();
}

void CMaindlg::OnAddFiles() {
  QFileDialog dialog(this, QString::fromUtf8(app::kProductName));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  app::SetDialogFilter(&dialog, kAddFilesFilter);
  // "OpenFile" holds the last file chosen; the dialog opens in its folder.
  const QFileInfo start(
      QString::fromStdString(settings::ReadWhole(SettingsPath(), settings::kOpenFile)));
  // If the saved path is a folder the dialog opens in it, otherwise in the folder that holds the
  // saved file.
  dialog.setDirectory(start.isDir() ? start.filePath() : start.path());
  if (dialog.exec() == QDialog::Accepted) {
    const QStringList chosen = dialog.selectedFiles();
    // The whole window is disabled while files are added, so no other command can run during the
    // processed events.
    setEnabled(false);
    for (const QString& file : chosen) {
      AddFileToList(file.toStdString());
      // The window stays responsive through a long addition.
      QCoreApplication::processEvents();
    }
    if (!chosen.isEmpty()) {
      // Only the last of the chosen files is remembered, as the next dialog's starting point.
      settings::Write(SettingsPath(), settings::kOpenFile, chosen.last().toStdString());
    }
    setEnabled(true);
  }
  // This also runs after a cancel, where it only refreshes the header.
  AfterListGrew();
}

void CMaindlg::OnDropFiles(const QStringList& paths) {
  // Nothing is added while converting is nonzero or when nothing was dropped.
  if (converting.load() != 0 || paths.isEmpty()) return;
  setEnabled(false);
  for (const QString& dropped : paths) {
    const std::string path = dropped.toStdString();
    if (path.size() > platform::kMaxTextLength) continue;
    struct stat info;
    // Dropped folders are skipped, not expanded, as is any path that stat cannot read; the
    // remaining checks happen in AddFileToList.
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    AddFileToList(path);
  }
  setEnabled(true);
  AfterListGrew();
}

void CMaindlg::dragEnterEvent(QDragEnterEvent* event) {
  // A drag refused here brings no drop to dropEvent, either during a conversion or for data
  // without URLs.
  if (converting.load() == 0 && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMaindlg::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files are kept; other URLs are dropped without a message.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  OnDropFiles(paths);
  event->acceptProposedAction();
}

void CMaindlg::OnAddFolder() {
  DoDataExchange(true);
  CDirdlg chooser(this, SettingsPath());
  if (chooser.exec() == QDialog::Accepted) {
    setEnabled(false);
    // Both choices are read from the settings after the chooser is accepted: a nonzero kSubfolders
    // selects the recursive walk, and kOpenDir gives the folder.
    const int subfolders = settings::Read(SettingsPath(), settings::kSubfolders);
    std::string folder = settings::ReadWhole(SettingsPath(), settings::kOpenDir);
    if (!folder.empty()) {
      if (subfolders != 0) {
        AddFolderRecursive(folder);
      } else {
        AddFolderFlat(folder);
      }
    }
    setEnabled(true);
  }
  AfterListGrew();
}

// folder is taken by reference because ListableFolder appends the trailing '/'.
void CMaindlg::AddFolderFlat(std::string& folder) {
  if (ListableFolder(folder)) AddFolderFiles(folder, SortedEntries(folder));
}

void CMaindlg::AddFolderFiles(const std::string& folder,
                              const std::vector<engine::FolderEntry>& entries) {
  for (const engine::FolderEntry& entry : entries) {
    // Subfolders are skipped here; only AddFolderTree descends into them.
    if (entry.directory) continue;
    AddFileToList(folder + entry.name);
    QCoreApplication::processEvents();
  }
}

void CMaindlg::AddFolderRecursive(std::string folder) {
  // A device and inode pair identifies a folder whichever path reaches it.
  std::set<std::pair<dev_t, ino_t>> entered;
  struct stat info;
  // The starting folder is recorded first, so a link inside the tree that leads back to it is not
  // followed; if stat fails, nothing is recorded.
  if (stat(folder.c_str(), &info) == 0) entered.insert({info.st_dev, info.st_ino});
  AddFolderTree(std::move(folder), entered);
}

void CMaindlg::AddFolderTree(std::string folder, std::set<std::pair<dev_t, ino_t>>& entered) {
  // A folder whose search pattern would not fit is skipped, together with everything below it.
  if (!ListableFolder(folder)) return;
  // One listing serves the folder's own files and its subfolders.
  const std::vector<engine::FolderEntry> entries = SortedEntries(folder);
  AddFolderFiles(folder, entries);
  for (const engine::FolderEntry& entry : entries) {
    // A folder reached again through a link is entered once only, so a
    // link back into the tree ends the descent.
    if (!entry.directory || !entered.insert({entry.device, entry.inode}).second) continue;
    const std::string subfolder = folder + entry.name;
    // A subfolder path too long for the buffer is skipped rather than shortened.
    if (subfolder.size() <= platform::kMaxTextLength) AddFolderTree(subfolder, entered);
  }
}

// ---------------------------------------------------------------------------
// Removing, moving, clearing, selecting

std::vector<int> CMaindlg::SelectedRows() const {
  // Rows come out in ascending order; OnRemove, OnMoveUp and OnMoveDown depend on that order.
  std::vector<int> rows;
  for (int row = 0; row < list_->GetItemCount(); ++row) {
    if (list_->topLevelItem(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

bool CMaindlg::AskOkCancel(const char* question) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kProductName),
                  QString::fromUtf8(question), QMessageBox::Ok | QMessageBox::Cancel, this);
  // Only Ok counts as yes; Cancel or closing the box counts as no.
  return box.exec() == QMessageBox::Ok;
}

void CMaindlg::OnRemove() {
  const std::vector<int> rows = SelectedRows();
  // A single row is removed without asking; two or more rows need Ok.
  if (rows.empty() ||
      (rows.size() > 1 && !AskOkCancel("Are you sure to delete selected item(s)?"))) {
    RefreshHeader();
    return;
  }
  // Deleting from the highest index down keeps the lower indices valid. For rows {1, 3}, row 3
  // goes first, then row 1, each together with the record at the same index.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    list_->DeleteItem(*row);
    records.erase(records.begin() + *row);
  }
  if (list_->GetItemCount() > 0) {
    // The row above the first removed row gets selected, or row 0 if row 0 was removed: removing
    // {3, 5} selects row 2, and removing {0, 2} selects row 0.
    SelectListItemNow(rows.front() == 0 ? 0 : rows.front() - 1);
    for (int id : {kRemoveButton, kUpButton, kDownButton}) app::Control(this, id)->setEnabled(true);
  } else {
    for (int id : {kConvertButton, kRemoveButton, kUpButton, kDownButton}) {
      app::Control(this, id)->setEnabled(false);
    }
  }
  list_->setFocus();
  RefreshHeader();
}

void CMaindlg::MoveRow(int from, int to) {
  QStringList texts;
  // Only the three column texts are carried over; the item is deleted and a new one is built.
  for (int column = 0; column < 3; ++column) texts << list_->GetItemText(from, column);
  list_->DeleteItem(from);
  InsertRow(to, texts);
  // Both callers pass a neighbour (from ± 1), and there deleting and reinserting a row equals
  // swapping two rows. Swapping the records keeps them paired: A B C with MoveRow(2, 1) gives A C
  // B both on screen and in records.
  std::swap(records[from], records[to]);
}

void CMaindlg::MarkMovedRows(std::vector<int> rows) {
  QItemSelectionModel* selection = list_->selectionModel();
  selection->clearSelection();
  // The current index is cleared before the loop, so the focus ends on a moved row and not on one
  // left over from before.
  selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  // From the highest index to the lowest: the topmost moved row ends with
  // the focus.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    const QModelIndex index = list_->indexFromItem(item);
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->scrollToItem(item);
  }
}

void CMaindlg::OnMoveUp() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // The selection moves as a block only when its top row is not already row 0; otherwise nothing
  // moves.
  if (rows.front() > 0) {
    std::vector<int> moved;
    for (int row : rows) {
      // Ascending order makes each row step into the place its upper neighbour has just left: with
      // A B C D and C, D selected, moving row 2 and then row 3 gives A C D B.
      MoveRow(row, row - 1);
      moved.push_back(row - 1);
    }
    MarkMovedRows(moved);
  }
  list_->setFocus();
}

void CMaindlg::OnMoveDown() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // Likewise, nothing moves when the bottom selected row is already the last row.
  if (rows.back() < list_->GetItemCount() - 1) {
    // From the lowest row on the screen upwards, noted in that order.
    std::vector<int> moved;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      MoveRow(*row, *row + 1);
      moved.push_back(*row + 1);
    }
    MarkMovedRows(moved);
  }
  list_->setFocus();
}

void CMaindlg::OnMenuClearAll() {
  // The question is asked only when rows exist; the header is refreshed even after Cancel.
  if (list_->GetItemCount() > 0 && AskOkCancel("Are you sure to clear all items?")) {
    // Records and rows are cleared together, which keeps the index pairing.
    records.clear();
    list_->DeleteAllItems();
    for (int id : {kConvertButton, kRemoveButton, kUpButton, kDownButton}) {
      app::Control(this, id)->setEnabled(false);
    }
    list_->setFocus();
  }
  RefreshHeader();
}

void CMaindlg::OnMenuSelectAll() {
  list_->selectAll();
  // The buttons follow the row count, since every row is now selected.
  EnableItemButtons(list_->GetItemCount());
}

// ---------------------------------------------------------------------------
// Clicks, menu and keys of the list

void CMaindlg::OnListClick() {
  // The item buttons follow the number of selected rows; during a conversion a click leaves them
  // as they are.
  if (converting.load() == 0) EnableItemButtons(static_cast<int>(SelectedRows().size()));
}

QMenu* CMaindlg::CreateListMenu() {
  // A new menu is built on each call, so the enabled states match the current selection; it is
  // parented to the dialog and released by OnListRightClick.
  auto* menu = new QMenu(this);
  menu->setObjectName(QString::number(kListMenu));
  const bool selected = !SelectedRows().empty();
  const bool rows = list_->GetItemCount() > 0;
  const struct {
    int command;
    const char* text;
    void (CMaindlg::*handler)();
    bool enabled;
  } items[] = {
      {kMenuAddFiles, "Add Files(s)...", &CMaindlg::OnAddFiles, true},
      {kMenuAddFolder, "Add Folder...", &CMaindlg::OnAddFolder, true},
      {0, nullptr, nullptr, true},
      {kMenuRemove, "Remove                          Del", &CMaindlg::OnRemove, selected},
      {kMenuClearAll, "Clear All", &CMaindlg::OnMenuClearAll, rows},
      {0, nullptr, nullptr, true},
      {kMenuUp, "Up", &CMaindlg::OnMoveUp, selected},
      {kMenuDown, "Down", &CMaindlg::OnMoveDown, selected},
      {0, nullptr, nullptr, true},
      {kMenuSelectAll, "Select All                  Ctrl+A", &CMaindlg::OnMenuSelectAll, rows},
  };
  // Entries with null text become separators; their command and handler are not used.
  for (const auto& item : items) {
    if (item.text == nullptr) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    // The command id is kept as the action's object name, in the same way the menu keeps
    // kListMenu.
    action->setObjectName(QString::number(item.command));
    action->setEnabled(item.enabled);
    const auto handler = item.handler;
    // The member pointer is copied into the lambda, so each action calls its own handler on this
    // dialog.
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  }
  return menu;
}

void CMaindlg::OnListRightClick(const QPoint& globalPosition) {
  if (converting.load() != 0) return;
  // The buttons are brought into line with the selection before the menu shows.
  EnableItemButtons(static_cast<int>(SelectedRows().size()));
  QMenu* menu = CreateListMenu();
  menu->exec(globalPosition);
  // deleteLater removes the menu after control returns to the event loop, once exec has finished
  // with it.
  menu->deleteLater();
}

bool CMaindlg::OnListKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool selectAll = key == Qt::Key_A && (modifiers & Qt::ControlModifier);
  // During a conversion no key acts, yet Ctrl+A still returns true while every other key returns
  // false.
  if (converting.load() != 0) return selectAll;
  if (key == Qt::Key_Delete) {
    OnRemove();
    return true;
  }
  if (selectAll) {
    OnMenuSelectAll();
    return true;
  }
  // false leaves the key to the caller.
  return false;
}
