/*
 * Builds the modal folder chooser from a directory-only file-system model shown in a one-column
 * tree, plus a check box and two buttons placed in dialog units. The constructor reads "subdir"
 * from the settings file and pushes it into the check box through DoDataExchange(false). OK checks
 * the selected path's length, pulls the check box back with DoDataExchange(true), writes both keys
 * and accepts; Cancel only rejects.
 */
#include "app/dirdlg.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include "app/control_table.h"
#include "app/dialog_units.h"
#include "app/edition.h"
#include "app/settings_path.h"
#include "engine/settings.h"

namespace {

using app::ControlKind;

enum : int {
  kOk = 1,
  kCancel = 2,
  kFolderTree = 1103,
  kIncludeSubfolders = 1104,
};

constexpr QSize kDialogUnits(220, 183);

}  // namespace

CDirdlg::CDirdlg(QWidget* parent, std::string settingsPath)
    : QDialog(parent),
      settingsPath_(settingsPath.empty() ? app::SettingsPath() : std::move(settingsPath)) {
  setWindowTitle(QStringLiteral("Browse For Folder"));
  setFont(dlu::DialogFont());
  setFixedSize(dlu::ToPixels(kDialogUnits));
  setModal(true);

  model_ = new QFileSystemModel(this);
  // Only directories and drives are listed, without the "." and ".." entries.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // Setting the root path makes the model populate from "/", so the index of "/" used for the
  // expand below is valid.
  model_->setRootPath(QStringLiteral("/"));
  model_->setReadOnly(true);

  tree_ = new QTreeView(this);
  dlu::Place(tree_, kFolderTree, QRect(12, 12, 198, 132));
  tree_->setModel(model_);
  // Column 0 holds the folder name; the size, type and date columns are hidden.
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
  tree_->setContextMenuPolicy(Qt::NoContextMenu);
  // The root folder, opened one level.
  tree_->expand(model_->index(QStringLiteral("/")));

  app::BuildControls(
      this, {
                {kIncludeSubfolders, ControlKind::CheckBox, "Include Subfolder", 12, 150, 72, 10},
                {kOk, ControlKind::PushButton, "OK", 108, 162, 50, 14},
                {kCancel, ControlKind::PushButton, "Cancel", 162, 162, 50, 14},
            });
  subfolderCheck_ = app::Control<QCheckBox>(this, kIncludeSubfolders);
  auto* ok = app::Control<QPushButton>(this, kOk);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OnOkClicked(); });
  connect(app::Control<QPushButton>(this, kCancel), &QPushButton::clicked, this, &QDialog::reject);

  includeSubfolders_ = settings::Read(settingsPath_, settings::kSubfolders);
  // This must follow the lookup of subfolderCheck_, which it writes into.
  DoDataExchange(false);
}

CDirdlg::~CDirdlg() = default;

void CDirdlg::DoDataExchange(bool save) {
  if (save) {
    includeSubfolders_ = subfolderCheck_->isChecked() ? 1 : 0;
  } else {
    subfolderCheck_->setChecked(includeSubfolders_ != 0);
  }
}

QString CDirdlg::SelectedFolder() const {
  const QModelIndexList selected = tree_->selectionModel()->selectedRows();
  // With nothing selected the result is empty, and OK then stores an empty "openDir".
  if (selected.isEmpty()) return QString();
  return model_->filePath(selected.first());
}

bool CDirdlg::SelectFolder(const QString& folder) {
  const QModelIndex index = model_->index(folder);
  // model_->index gives an invalid index for a path the model does not hold, and nothing is
  // selected then.
  if (!index.isValid()) return false;
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
  return true;
}

void CDirdlg::OnOkClicked() {
  const QString folder = SelectedFolder();
  // The file-list page reads the folder back into a buffer of 256 bytes; a
  // longer path would come back cut into another folder.
  if (folder.toUtf8().size() >= static_cast<int>(settings::kOpenDir.bufferSize)) {
    QMessageBox::warning(this, QString::fromUtf8(app::kProductName),
                         QStringLiteral("Path too long"));
    return;
  }
  // The check box is read back first, so the value written is what the user left ticked.
  DoDataExchange(true);
  settings::Write(settingsPath_, settings::kSubfolders, includeSubfolders_);
  settings::Write(settingsPath_, settings::kOpenDir, folder.toStdString());
  accept();
}
