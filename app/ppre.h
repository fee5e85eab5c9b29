// The options page (tab 3): the action after a finished run ("after"), the
// policy for an output file that already exists ("exists"), and whether the
// runs record a log and where ("log", "logpath"). It loads these from the
// settings file when it is created and whenever it is shown, and saves them
// whenever it is hidden and when it is destroyed; the runs read them from
// the file.
#pragma once

#include "app/edit_bytes.h"
#include "app/page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace app {
class TypedTextValidator;
}

class CPPre : public CPage {
  Q_OBJECT

 public:
  CPPre(CConverterDlg* mainWindow, QWidget* parent);
  ~CPPre() override;

  void LoadOptions();
  void SaveOptions();

  // Moves the members into the widgets (`save` false) or back (`save` true).
  void DoDataExchange(bool save);

 protected:
  void OnShowWindow(bool show) override;
  void OnDestroy() override;

 private:
  void OnRecordLog();
  void OnBrowseLogFolder();
  void SetLogFolderEnabled(bool enabled);

  int after_ = 0;
  int exists_ = 2;
  int log_ = 0;

  QComboBox* afterCombo_;
  QComboBox* existsCombo_;
  QCheckBox* logCheck_;
  QLineEdit* logFolderEdit_;
  app::TypedTextValidator* logFolderText_;
  // The log folder as read from the settings, whatever the edit can show.
  app::EditBytes logFolderBytes_;
  QPushButton* browseButton_;
};
