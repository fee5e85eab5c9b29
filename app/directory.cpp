#include "app/directory.h"

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <climits>
#include <vector>

#include "app/artwork.h"
#include "app/control_table.h"
#include "app/typed_text_validator.h"
#include "app/edition.h"
#include "app/folder_dialog.h"
#include "app/image_options.h"
#include "app/settings_path.h"
#include "engine/file_helpers.h"
#include "engine/folder_scan.h"
#include "engine/settings.h"
#include "platform/autostart.h"
#include "platform/path_limits.h"
#include "platform/shell_open.h"

namespace {

using app::ControlKind;

// The type combo's items, one a line.
QString ImageTypeItems() {
  QStringList items;
  for (const char* name : engine::kImageTypeNames) items << QString::fromUtf8(name);
  return items.join('\n');
}

// The full path of the running program, as the system knows it.
std::string ProgramPath() {
  std::vector<char> buffer(PATH_MAX + 1, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (length <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

CDirectory::CDirectory(CConverterDlg* mainWindow, QWidget* parent)
    : RunPage(mainWindow, parent, QSize(396, 276)),
      engine::MonitorRun(static_cast<engine::MonitorRunView&>(*this)) {
  SetSettingsPath(app::SettingsPath());
  BuildPage();
  ConnectHandlers();
  // The TIFF edition always writes TIFF: its type combo stays disabled.
  if (app::IsTiffEdition()) typeCombo_->setEnabled(false);
}

CDirectory::~CDirectory() { DestroyPage(); }

void CDirectory::BuildPage() {
  app::BuildControls(
      this,
      {
          {kInputGroup, ControlKind::GroupBox, "Input", 12, 6, 372, 54},
          {kOutputGroup, ControlKind::GroupBox, "Output", 12, 66, 372, 54},
          {kSettingGroup, ControlKind::GroupBox, "Setting", 12, 126, 204, 66},
          {kStateGroup, ControlKind::GroupBox, "State", 12, 198, 372, 30},
          {kStartWithSystemCheck, ControlKind::CheckBox, "Start with windows", 24, 139, 77, 10},
          {kAutoRunCheck, ControlKind::CheckBox, "Auto run at next", 24, 156, 69, 10},
          {kIntervalCheck, ControlKind::CheckBox, "Monitoring interval", 24, 173, 75, 10},
          {-1, ControlKind::Text, "Input Folder:", 24, 25, 43, 8},
          {kInputEdit, ControlKind::Edit, nullptr, 78, 24, 216, 12},
          {kSubfoldersCheck, ControlKind::CheckBox, "Include Subfolder", 78, 42, 72, 10},
          {kDeleteSourceCheck, ControlKind::CheckBox, "Delete source file when success", 180, 42,
           117, 10},
          {kKeepSubfolderCheck, ControlKind::CheckBox, "Keep original subfolder", 78, 102, 89, 10},
          {-1, ControlKind::Text, "Out Folder:", 24, 86, 38, 8},
          {kOutputEdit, ControlKind::Edit, nullptr, 78, 84, 216, 12},
          {kBrowseInputButton, ControlKind::PushButton, "Browse...", 300, 24, 42, 14},
          {kOpenInputButton, ControlKind::PushButton, "Open", 348, 24, 24, 14},
          {kBrowseOutputButton, ControlKind::PushButton, "Browse...", 300, 84, 43, 14},
          {kOpenOutputButton, ControlKind::PushButton, "Open", 348, 84, 24, 14},
          {kImageTypeGroup, ControlKind::GroupBox, "Image Type", 222, 126, 162, 66},
          {kSecondsEdit, ControlKind::Edit, nullptr, 102, 172, 36, 12},
          {-1, ControlKind::Text, "seconds", 144, 174, 27, 8},
          {kStatusLine, ControlKind::Text, "Static", 24, 210, 348, 12},
      });
  // The type combo's items come from the engine's table.
  const QByteArray items = ImageTypeItems().toUtf8();
  app::BuildControl(this,
                    {kTypeCombo, ControlKind::DropDownList, items.constData(), 240, 156, 126, 30});

  // The Start button shows its picture above its caption.
  auto* start = new QToolButton(this);
  dlu::Place(start, kStartButton, QRect(144, 234, 102, 36));
  start->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  start->setText(QStringLiteral("Start"));
  startButton_ = start;

  startWithSystemCheck_ = app::Control<QCheckBox>(this, kStartWithSystemCheck);
  autoRunCheck_ = app::Control<QCheckBox>(this, kAutoRunCheck);
  intervalCheck_ = app::Control<QCheckBox>(this, kIntervalCheck);
  subfoldersCheck_ = app::Control<QCheckBox>(this, kSubfoldersCheck);
  deleteSourceCheck_ = app::Control<QCheckBox>(this, kDeleteSourceCheck);
  keepSubfolderCheck_ = app::Control<QCheckBox>(this, kKeepSubfolderCheck);
  inputEdit_ = app::Control<QLineEdit>(this, kInputEdit);
  outputEdit_ = app::Control<QLineEdit>(this, kOutputEdit);
  secondsEdit_ = app::Control<QLineEdit>(this, kSecondsEdit);
  browseInputButton_ = app::Control<QPushButton>(this, kBrowseInputButton);
  browseOutputButton_ = app::Control<QPushButton>(this, kBrowseOutputButton);
  statusLine_ = app::Control<QLabel>(this, kStatusLine);
  typeCombo_ = app::Control<QComboBox>(this, kTypeCombo);

  // The seconds: digits only, right-aligned, at most three typed.
  secondsEdit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  using app::TypedTextValidator;
  secondsText_ = new TypedTextValidator(secondsEdit_, kSecondsTypedLimit,
                                        TypedTextValidator::Measure::kCharacters, true);
  // Folders beyond what the settings file keeps whole cannot be typed.
  inputText_ = new TypedTextValidator(inputEdit_, static_cast<int>(platform::kMaxTextLength),
                                      TypedTextValidator::Measure::kUtf8Bytes, false);
  outputText_ = new TypedTextValidator(outputEdit_, static_cast<int>(platform::kMaxTextLength),
                                       TypedTextValidator::Measure::kUtf8Bytes, false);
}

void CDirectory::ConnectHandlers() {
  auto onClick = [this](int id, void (CDirectory::*handler)()) {
    connect(app::Control<QAbstractButton>(this, id), &QAbstractButton::clicked, this,
            [this, handler] { (this->*handler)(); });
  };
  onClick(kBrowseInputButton, &CDirectory::OnBrowseInput);
  onClick(kOpenInputButton, &CDirectory::OnOpenInput);
  onClick(kBrowseOutputButton, &CDirectory::OnBrowseOutput);
  onClick(kOpenOutputButton, &CDirectory::OnOpenOutput);
  onClick(kStartWithSystemCheck, &CDirectory::OnStartWithWindows);
  onClick(kIntervalCheck, &CDirectory::OnIntervalCheck);
  onClick(kStartButton, &CDirectory::OnStartStop);
  // Only a choice of the user, never a selection made by the page.
  connect(typeCombo_, &QComboBox::activated, this, [this] { OnMonitorTypeChange(); });
}

void CDirectory::DoDataExchange(bool save) {
  const std::pair<QCheckBox*, int*> checks[] = {
      {subfoldersCheck_, &includeSubfolders},
      {deleteSourceCheck_, &deleteSource},
      {autoRunCheck_, &autoRun},
      {startWithSystemCheck_, &startWithSystem},
      {intervalCheck_, &interval},
      {keepSubfolderCheck_, &keepSubfolder},
  };
  for (const auto& [box, value] : checks) {
    if (save) {
      *value = box->isChecked() ? 1 : 0;
    } else {
      box->setChecked(*value == 1);
    }
  }
  if (save) {
    typeIndex = typeCombo_->currentIndex();
  } else {
    typeCombo_->setCurrentIndex(typeIndex);
  }
}

std::string CDirectory::EditText(const QLineEdit* edit) const {
  if (edit == inputEdit_) return inputBytes_.BytesOf(edit->text());
  if (edit == outputEdit_) return outputBytes_.BytesOf(edit->text());
  return edit->text().toStdString();
}

void CDirectory::OnShowWindow(bool show) {
  if (!show) {
    // A hide before the first showing has nothing to save.
    if (shownOnce) SaveMonitorSettings();
    return;
  }
  const bool first = !shownOnce;
  if (first) {
    shownOnce = 1;
    InitMonitorPage();
  }
  logFlag = settings::Read(SettingsPath(), settings::kLog);
  logFolder = settings::ReadWhole(SettingsPath(), settings::kLogPath);
  LoadImageOptions();
  typeIndex = job.type;
  DoDataExchange(false);
  statusLine_->clear();
  update(statusRect_);
  // Last: the run starts with the log settings and image options loaded.
  if (first && autoRun == 1 && bound_) OnStartStop();
}

void CDirectory::InitMonitorPage() {
  bound_ = LoadRenderLibrary() && FindFrontEndHelper();
  if (!bound_) RequestMainWindowClose();
  ShowStartButton(false);
  statusRect_ = statusLine_->geometry();
  LoadMonitorSettings();
}

void CDirectory::LoadMonitorSettings() {
  const std::string& path = SettingsPath();
  keepSubfolder = settings::Read(path, settings::kKeepSubfolders);
  includeSubfolders = settings::Read(path, settings::kSubfolders);
  deleteSource = settings::Read(path, settings::kDeleteOnSuccess);
  autoRun = settings::Read(path, settings::kAutoRun);
  startWithSystem = settings::Read(path, settings::kStartWithSystem);
  interval = settings::Read(path, settings::kRepeat);
  secondsText_->SetText(QString::fromStdString(settings::Read(path, settings::kRepeatSeconds)));
  LoadStoredFolder(settings::kInput, inputText_, &inputBytes_);
  LoadStoredFolder(settings::kMonitorOutput, outputText_, &outputBytes_);
  secondsEdit_->setEnabled(interval == 1);
  DoDataExchange(false);
}

void CDirectory::LoadStoredFolder(const settings::TextKey& key, app::TypedTextValidator* edit,
                                  app::EditBytes* bytes) {
  // Read whole: a folder longer than the page keeps is shown as it is and
  // refused at Start, never cut into another folder and made.
  const std::string folder = settings::ReadWhole(SettingsPath(), key);
  edit->SetText(bytes->Show(folder));
  if (folder.size() <= platform::kMaxTextLength) engine::CreateDirectories(folder);
}

void CDirectory::SaveMonitorSettings() {
  DoDataExchange(true);
  const std::string& path = SettingsPath();
  // A folder too long to be read back whole keeps its stored value.
  for (const auto& [key, edit] : {std::pair{&settings::kInput, inputEdit_},
                                  std::pair{&settings::kMonitorOutput, outputEdit_}}) {
    const std::string text = EditText(edit);
    if (text.size() <= platform::kMaxTextLength) settings::Write(path, *key, text);
  }
  settings::Write(path, settings::kKeepSubfolders, keepSubfolder);
  settings::Write(path, settings::kSubfolders, includeSubfolders);
  settings::Write(path, settings::kDeleteOnSuccess, deleteSource);
  settings::Write(path, settings::kAutoRun, autoRun);
  settings::Write(path, settings::kStartWithSystem, startWithSystem);
  settings::Write(path, settings::kRepeat, interval);
  settings::Write(path, settings::kRepeatSeconds, EditText(secondsEdit_));
  if (app::IsAllFormatsEdition()) settings::Write(path, settings::kImageType, typeIndex);
}

void CDirectory::OnDestroy() {
  // A run still going (the window closes after a failed binding, or the
  // program is ended) is stopped first: the worker uses this page.
  if (WorkerActive()) {
    stop = 1;
    worker_.Wait();
  }
  if (shownOnce) SaveMonitorSettings();
  ReleaseRenderLibrary();
}

void CDirectory::BrowseInto(app::TypedTextValidator* edit, const char* title) {
  QString folder = app::ChooseFolder(this, QString::fromUtf8(title));
  if (folder.isEmpty()) return;
  if (!folder.endsWith('/')) folder += '/';
  edit->SetText(folder);
}

void CDirectory::OnBrowseInput() { BrowseInto(inputText_, kSelectInputTitle); }

void CDirectory::OnBrowseOutput() { BrowseInto(outputText_, kSelectOutputTitle); }

void CDirectory::OnOpenInput() { platform::ShellOpen(EditText(inputEdit_)); }

void CDirectory::OnOpenOutput() { platform::ShellOpen(EditText(outputEdit_)); }

void CDirectory::OnStartWithWindows() {
  DoDataExchange(true);
  const std::string program = ProgramPath();
  // A path that does not fit is never written cut; nothing is written then.
  if (program.empty() || program.size() > platform::kMaxTextLength) return;
  if (startWithSystem == 1) {
    platform::WriteAutostartEntry(app::kProductName, program);
  } else {
    platform::RemoveAutostartEntry(app::kProductName);
  }
}

void CDirectory::OnIntervalCheck() {
  DoDataExchange(true);
  secondsEdit_->setEnabled(interval == 1);
}

void CDirectory::OnMonitorTypeChange() {
  DoDataExchange(true);
  settings::Write(SettingsPath(), settings::kImageType, typeIndex);
  job.type = typeIndex;
}

int CDirectory::ValidateMonitorFolders() {
  const std::string input = EditText(inputEdit_);
  // A folder that exists but cannot be listed would be monitored in silence,
  // every pass finding nothing.
  if (input.empty() || input.size() > platform::kMaxTextLength || !engine::IsDirectory(input) ||
      engine::FolderListingError(input) != 0) {
    ShowMessage(kNoInputFolderText, app::kProductName, engine::MessageIcon::kStop);
    return 0;
  }
  inputFolder = input;
  const std::string output = EditText(outputEdit_);
  if (output.empty() || output.size() > platform::kMaxTextLength || !engine::IsDirectory(output)) {
    ShowMessage(kNoOutputFolderText, app::kProductName, engine::MessageIcon::kStop);
    return 0;
  }
  outputFolder = output;
  return 1;
}

void CDirectory::OnStartStop() {
  // Once the run has given the page back, the button starts a new run even
  // while its worker is still leaving.
  if (running && locked_) {
    // The worker finishes the current document or page, then gives the
    // button back.
    startButton_->setEnabled(false);
    stop = 1;
    return;
  }
  DoDataExchange(true);
  // The worker of the last run may still be leaving (its log flush and last
  // converting state come after the page is unlocked); it must be gone
  // before a new run shares the page's state.
  worker_.Wait();
  if (!ValidateMonitorFolders()) {
    SetConvertingState(0);
    return;
  }
  if (!binding.complete()) {
    // No run ever calls into a missing library.
    ShowMessage(engine::kRenderLibraryMissingText, engine::kRenderLibraryMissingCaption,
                engine::MessageIcon::kStop);
    SetConvertingState(0);
    return;
  }
  running = 1;
  SetMonitorControlsEnabled(false);
  intervalSeconds = imageoptions::DecimalValue(EditText(secondsEdit_));
  existsPolicy = settings::Read(SettingsPath(), settings::kExists);
  if (!worker_.Start([this] { RunMonitorToEnd(); })) {
    // No thread: the run ends before it began, as a stopped one does.
    stop = 1;
    FinishMonitorControls(true);
    running = 0;
    stop = 0;
    FlushMonitorLog();
    SetConvertingState(0);
    ShowMessage(kWorkerFailedText, app::kProductName, engine::MessageIcon::kStop);
  }
}

void CDirectory::SetMonitorControlsEnabled(bool enable) {
  SetControlsEnabled(enable, stop != 0);
  if (!enable) {
    FlushMonitorLog();
    SetConvertingState(running);
  }
}

void CDirectory::SetControlsEnabled(bool enable, bool stopped) {
  locked_ = !enable;
  for (QWidget* widget : std::initializer_list<QWidget*>{
           browseInputButton_, browseOutputButton_, subfoldersCheck_, deleteSourceCheck_,
           keepSubfolderCheck_, startWithSystemCheck_, autoRunCheck_, intervalCheck_}) {
    widget->setEnabled(enable);
  }
  secondsEdit_->setEnabled(enable && interval == 1);
  if (app::IsAllFormatsEdition()) typeCombo_->setEnabled(enable);
  if (!enable) {
    ShowStartButton(true);
    return;
  }
  if (stopped) {
    statusLine_->clear();
    update(statusRect_);
  }
  ShowStartButton(false);
  startButton_->setEnabled(true);
}

void CDirectory::ShowStartButton(bool showStop) {
  startButton_->setIcon(artwork::Icon(showStop ? kStopIcon : kStartIcon));
  startButton_->setIconSize(QSize(32, 32));
  startButton_->setText(showStop ? QStringLiteral("Stop") : QStringLiteral("Start"));
  startButton_->update();
}
