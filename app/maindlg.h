// The file-list page (tab 1 of the main window), built from dialog template
// 158: the list of XPS documents with their sizes and statuses, the image
// options, where the images go, and the Convert button that runs the batch.
//
// The page is the engine's file-list run (engine::ListRun): the batch, the
// conversion of one document and the log are the engine's, run on a worker
// thread that the Convert button starts. The page implements the run's view
// (engine::ListRunView, partly answered by its base app::RunPage); every
// call the worker makes through it becomes a call on the GUI thread that the
// worker waits for.
//
// The main window relies on the constructor CMaindlg(mainWindow, parent),
// show() and hide() (CPage::OnShowWindow) and CPage::DestroyPage().
//
// The code is split by subject: maindlg.cpp (creation, data exchange,
// settings, showing and hiding, output widgets, keys), maindlg_template.cpp
// (the controls of template 158), maindlg_image_options.cpp (the option
// widgets' rules), maindlg_list.cpp (adding, removing and moving documents),
// maindlg_convert.cpp (Convert, the worker and the view calls).
#pragma once

#include <sys/types.h>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_bytes.h"
#include "app/page_worker.h"
#include "app/run_page.h"
#include "engine/folder_scan.h"
#include "engine/list_run.h"
#include "engine/run_view.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;
class QPushButton;
class CProgressList;

class CMaindlg : public app::RunPage<engine::ListRunView>, public engine::ListRun {
  Q_OBJECT

 public:
  // Control ids of template 158.
  enum ControlId : int {
    kImageGroup = 1040,
    kOutputGroup = 1041,
    kDpiGroup = 1047,
    kFileList = 1071,
    kAddButton = 1073,
    kAddFolderButton = 1074,
    kRemoveButton = 1075,
    kUpButton = 1076,
    kDownButton = 1077,
    kConvertButton = 1078,
    kSameFolderRadio = 1079,
    kDestinationRadio = 1080,
    kDestinationEdit = 1081,
    kBrowseButton = 1082,
    kOpenButton = 1083,
    kXDpiCombo = 1087,
    kYDpiCombo = 1088,
    kWidthEdit = 1108,
    kSizeCombo = 1109,
    kHeightEdit = 1110,
    kCustomSizeCheck = 1111,
    kTypeCombo = 1114,
    kColorCombo = 1115,
    kMultiPageCheck = 1116,
    kFirstCompressionRadio = 1117,  // "None"; the seven radios run to 1123
    kJpegCompressionRadio = 1123,
    kJpegSlider = 1124,
    kTiffSlider = 1125,
    kTiffPercent = 1126,
    kJpegPercent = 1127,
    kCompressionLabel = 1128,
    kColorsLabel = 1129,
    kQualityLabel = 1130,
  };
  // Context menu 170 and its commands.
  enum MenuCommand : int {
    kListMenu = 170,
    kMenuAddFiles = 32771,
    kMenuAddFolder = 32772,
    kMenuClearAll = 32774,
    kMenuUp = 32775,
    kMenuDown = 32776,
    kMenuSelectAll = 32781,
    kMenuRemove = 32782,
  };
  // Icons of the list buttons.
  enum Icon : int {
    kAddIcon = 148,
    kStopIcon = 149,
    kConvertIcon = 150,
    kRemoveIcon = 151,
    kDownIcon = 152,
    kUpIcon = 154,
  };

  // `renderLibraryPath` names the render library to bind; empty means the
  // one beside the executable (tests pass another).
  CMaindlg(CConverterDlg* mainWindow, QWidget* parent,
           const std::string& renderLibraryPath = std::string());
  ~CMaindlg() override;

  // Moves the exchanged members into the widgets (`save` false) or the
  // widgets' values into the members (`save` true).
  void DoDataExchange(bool save);

  // Settings of the page.
  void LoadListSettings();
  void SaveListSettings();

  // Image options.
  void ReadJobSettings();
  void SetListControlsEnabled(bool enable);
  void OnCustomSizeCheck();
  void OnPageSizeChange();
  void OnCompressionNonJpeg();
  void OnCompressionJpeg();
  void OnHScroll(QSlider* slider);
  void OnImageTypeChange();
  void OnColorChange();

  // Output and Convert.
  void OnSameFolder();
  void OnDestinationFolder();
  void OnBrowseDestination();
  void OnOpenDestination();
  void OnConvert();

  // The list.
  void OnAddFiles();
  void AddFileToList(const std::string& path);
  void EnableItemButtons(int count);
  void OnDropFiles(const QStringList& paths);
  void OnAddFolder();
  void AddFolderFlat(std::string& folder);
  void AddFolderRecursive(std::string folder);
  void AddFolderFiles(const std::string& folder, const std::vector<engine::FolderEntry>& entries);
  void OnRemove();
  void OnMoveUp();
  void OnMoveDown();
  void OnMenuClearAll();
  void OnMenuSelectAll();
  void OnListClick();
  void OnListRightClick(const QPoint& globalPosition);
  // True when the key was the page's (Delete, Ctrl+A), so the list does not
  // see it.
  bool OnListKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Context menu 170, prepared for the list's present state; the caller
  // owns it. Each action's object name is its command id.
  QMenu* CreateListMenu();

  // engine::ListRunView, besides the calls app::RunPage answers: callable
  // from the worker thread.
  void SetListCell(int row, int column, const std::string& text) override;
  void SelectListItem(int row) override;
  std::string DestinationText() override;
  void FinishBatchControls() override;

  // For the tests: the list, the exchanged members, and whether a worker
  // thread is still running (from Convert until the worker has left the
  // page's code).
  CProgressList* List() const { return list_; }
  int ExchangedType() const { return imageType_; }
  int ExchangedCompression() const { return compression_; }
  int ExchangedOutputMode() const { return outMode_; }
  int ShownOnce() const { return shownOnce_; }
  bool WorkerActive() const { return worker_.Active(); }

 protected:
  void OnShowWindow(bool show) override;
  void OnDestroy() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Creation.
  void BuildTemplate();
  void ConnectHandlers();
  void InitListColumns();
  void InitListButtons();

  // Helpers of the handlers.
  // OnImageTypeChange, selecting `keptColor` when the type's colour list
  // has it.
  void ApplyImageType(const QString& keptColor);
  QAbstractButton* CompressionRadio(int index) const;
  // The folder the destination edit names, in the bytes it was read as.
  std::string DestinationBytes() const;
  static int CheckedIndex(const QButtonGroup* group);
  static void CheckIndex(QButtonGroup* group, int index);
  engine::JobSettings JobFromWidgets() const;
  void SelectByPrefix(QComboBox* combo, const std::string& text, bool append);
  void EnableDestination(bool enable);
  void RefreshHeader();
  void AfterListGrew();
  std::vector<int> SelectedRows() const;
  int InsertRow(int row, const QStringList& texts);
  void MoveRow(int from, int to);
  void MarkMovedRows(std::vector<int> rows);
  bool AskOkCancel(const char* question);
  void AddFolderTree(std::string folder, std::set<std::pair<dev_t, ino_t>>& entered);
  void SelectListItemNow(int row);
  void SetListControlsEnabledNow(bool enable);
  // Asks a running batch to stop and waits until its worker is gone.
  void StopWorker();

  // Exchanged members.
  int customSize_ = 0;
  int imageType_ = 0;
  int colorIndex_ = 0;
  int compression_ = 1;
  int multiPage_ = 0;
  int outMode_ = 0;

  // Colour and compression read at creation; applied at the first showing.
  int storedColor_ = 0;
  int storedCompression_ = 0;
  int shownOnce_ = 0;
  app::PageWorker worker_;
  // The page is locked for a batch: from Convert until the batch gives it
  // back, which comes after the run's own flags are cleared.
  bool locked_ = false;

  // Controls.
  CProgressList* list_ = nullptr;
  QComboBox* sizeCombo_ = nullptr;
  QComboBox* yDpiCombo_ = nullptr;
  QComboBox* xDpiCombo_ = nullptr;
  QSlider* tiffSlider_ = nullptr;
  QSlider* jpegSlider_ = nullptr;
  QComboBox* colorCombo_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QCheckBox* customSizeCheck_ = nullptr;
  QCheckBox* multiPageCheck_ = nullptr;
  QButtonGroup* compressionGroup_ = nullptr;
  QButtonGroup* outputGroup_ = nullptr;
  QLineEdit* destinationEdit_ = nullptr;
  // The destination as read from the settings, whatever the edit can show.
  app::EditBytes destinationBytes_;
  QLineEdit* widthEdit_ = nullptr;
  QLineEdit* heightEdit_ = nullptr;
  QLabel* jpegPercent_ = nullptr;
  QLabel* tiffPercent_ = nullptr;
  QToolButton* convertButton_ = nullptr;
};
