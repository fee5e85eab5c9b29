// The folder chooser, "Browse For Folder": a modal dialog with a tree of the
// file system's folders and "Include Subfolder". OK writes the check box to
// "subdir" and the selected folder to "openDir" (empty when no folder is
// selected); Cancel and Escape write nothing. The caller runs it with exec()
// and then reads both keys from the settings file.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QFileSystemModel;
class QTreeView;

class CDirdlg : public QDialog {
  Q_OBJECT

 public:
  // `settingsPath` is the file the dialog reads "subdir" from and writes its
  // two keys to; by default the program's settings path.
  explicit CDirdlg(QWidget* parent = nullptr, std::string settingsPath = std::string());
  ~CDirdlg() override;

  void DoDataExchange(bool save);

  QTreeView* FolderTree() const { return tree_; }
  QFileSystemModel* FolderModel() const { return model_; }
  // The folder of the selected tree item, or empty when none is selected.
  QString SelectedFolder() const;
  // Selects the tree item of `folder`; false when the tree has none.
  bool SelectFolder(const QString& folder);

 private:
  void OnOkClicked();

  std::string settingsPath_;
  int includeSubfolders_ = 0;
  QTreeView* tree_;
  QFileSystemModel* model_;
  QCheckBox* subfolderCheck_;
};
