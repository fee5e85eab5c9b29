// The folder-monitor page (tab 2 of the main window), built from dialog 9
// (396 x 276 dialog units). The user names an input and an output folder,
// sets how the monitor behaves, and starts and stops monitoring with one
// button; the status line shows the document being converted.
//
// The run itself is the engine's (engine::MonitorRun): the page fills its
// folders, flags and image options, starts engine::MonitorRun::RunMonitorToEnd
// on a detached worker thread, and implements the run's page interface
// (engine::MonitorRunView), turning every call from the worker into a call
// on the GUI thread that the worker waits for.
//
// What the main window relies on:
//   - the constructor CDirectory(CConverterDlg* mainWindow, QWidget* parent):
//     the main window passes itself and its page frame, after the settings
//     path is fixed; the page starts hidden;
//   - show() and hide(), which run OnShowWindow; the first showing binds the
//     render library, loads the page's settings and, with "autorun" 1,
//     starts monitoring as a click of Start does;
//   - DestroyPage() once before the main window deletes it.
#pragma once

#include <QPointer>
#include <QRect>
#include <string>

#include "app/edit_bytes.h"
#include "app/page_worker.h"
#include "app/run_page.h"
#include "engine/monitor_run.h"
#include "engine/run_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace app {
class TypedTextValidator;
}
namespace settings {
struct TextKey;
}

// The page interface comes before the run among the bases, so that it
// exists when the run is given it.
class CDirectory : public app::RunPage<engine::MonitorRunView>, public engine::MonitorRun {
  Q_OBJECT

 public:
  // Control ids of dialog 9.
  enum ControlId : int {
    kInputGroup = 1040,
    kOutputGroup = 1041,
    kSettingGroup = 1047,
    kStateGroup = 1068,
    kStartWithSystemCheck = 1048,
    kAutoRunCheck = 1049,
    kIntervalCheck = 1050,
    kInputEdit = 1051,
    kSubfoldersCheck = 1052,
    kDeleteSourceCheck = 1053,
    kKeepSubfolderCheck = 1065,
    kOutputEdit = 1062,
    kBrowseInputButton = 1056,
    kOpenInputButton = 1057,
    kBrowseOutputButton = 1058,
    kOpenOutputButton = 1059,
    kImageTypeGroup = 1067,
    kSecondsEdit = 1066,
    kStatusLine = 1069,
    kStartButton = 1070,
    kTypeCombo = 1131,
  };
  // The Start button's pictures: idle and running.
  static constexpr int kStartIcon = 150;
  static constexpr int kStopIcon = 149;
  static constexpr int kSecondsTypedLimit = 3;

  static constexpr char kNoInputFolderText[] = "You must select a folder for monitoring.";
  static constexpr char kNoOutputFolderText[] =
      "You must select a output folder which the image file will be saved to.";
  static constexpr char kSelectInputTitle[] = "Select Input Folder";
  static constexpr char kSelectOutputTitle[] = "Select Output Folder";
  // Shown when the system gives no thread for a run.
  static constexpr char kWorkerFailedText[] = "The folder monitor could not be started.";

  CDirectory(CConverterDlg* mainWindow, QWidget* parent);
  ~CDirectory() override;

  // The work of the first showing: binding, Start button, status rectangle,
  // settings.
  void InitMonitorPage();
  void LoadMonitorSettings();
  void SaveMonitorSettings();
  // 1 when both folders are valid and taken into the run, 0 after a message.
  // The input folder must be one the run can list.
  int ValidateMonitorFolders();
  // false at the start of a run, true at its end.
  void SetMonitorControlsEnabled(bool enable);
  // Moves the flags and the type index into the widgets (`save` false) or
  // back (`save` true).
  void DoDataExchange(bool save);

  // Handlers of the page's controls.
  void OnBrowseInput();
  void OnOpenInput();
  void OnBrowseOutput();
  void OnOpenOutput();
  void OnStartWithWindows();
  void OnIntervalCheck();
  void OnStartStop();
  void OnMonitorTypeChange();

  // The page's own settings besides those the run holds.
  int autoRun = 0;          // "autorun"
  int startWithSystem = 0;  // "winstart"
  int typeIndex = -1;       // selection of the type combo
  int shownOnce = 0;

  // True while a worker thread of this page exists (from Start until the
  // worker has left the page's code).
  bool WorkerActive() const { return worker_.Active(); }

  // engine::MonitorRunView, besides the calls app::RunPage answers. Safe
  // from the worker thread: each runs on the GUI thread, the worker waiting
  // for it.
  void SetStatusLine(const std::string& text) override;
  void FinishMonitorControls(bool stopped) override;

 protected:
  void OnShowWindow(bool show) override;
  void OnDestroy() override;

 private:
  void BuildPage();
  void ConnectHandlers();
  void BrowseInto(app::TypedTextValidator* edit, const char* title);
  // Puts the stored folder of `key` into its edit and makes it.
  void LoadStoredFolder(const settings::TextKey& key, app::TypedTextValidator* edit,
                        app::EditBytes* bytes);
  // The text of an edit; for the folders, the bytes of the folder named.
  std::string EditText(const QLineEdit* edit) const;
  // The widget part of locking (`enable` false) and unlocking the page;
  // `stopped` clears the status line when unlocking.
  void SetControlsEnabled(bool enable, bool stopped);
  // The Start button's picture and caption for a run (`showStop`) or idle.
  void ShowStartButton(bool showStop);

  QPointer<QToolButton> startButton_;
  QCheckBox* startWithSystemCheck_ = nullptr;
  QCheckBox* autoRunCheck_ = nullptr;
  QCheckBox* intervalCheck_ = nullptr;
  QCheckBox* subfoldersCheck_ = nullptr;
  QCheckBox* deleteSourceCheck_ = nullptr;
  QCheckBox* keepSubfolderCheck_ = nullptr;
  QLineEdit* inputEdit_ = nullptr;
  QLineEdit* outputEdit_ = nullptr;
  QLineEdit* secondsEdit_ = nullptr;
  // The edits' input rules, which also put the stored texts in.
  app::TypedTextValidator* secondsText_ = nullptr;
  app::TypedTextValidator* inputText_ = nullptr;
  app::TypedTextValidator* outputText_ = nullptr;
  // The folders as read from the settings, whatever the edits can show.
  app::EditBytes inputBytes_;
  app::EditBytes outputBytes_;
  QPushButton* browseInputButton_ = nullptr;
  QPushButton* browseOutputButton_ = nullptr;
  QLabel* statusLine_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QRect statusRect_;
  bool bound_ = false;
  // The page is locked for a run: from Start until the run gives it back.
  bool locked_ = false;
  app::PageWorker worker_;
};
