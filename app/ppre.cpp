/*
 * Builds the options page's controls and moves three integer options and a log folder between the
 * settings file, the members and the widgets. LoadOptions reads the file into the members, then
 * pushes them into the widgets with DoDataExchange(false). SaveOptions pulls the widgets back with
 * DoDataExchange(true) and writes them to the file. Showing the page reloads it, and hiding or
 * destroying it saves it. The log check box enables the folder edit and its browse button.
 */
#include "app/ppre.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/control_table.h"
#include "app/edition.h"
#include "app/folder_dialog.h"
#include "app/settings_path.h"
#include "app/typed_text_validator.h"
#include "engine/settings.h"
#include "platform/path_limits.h"
#include "platform/paths.h"

namespace {

using app::ControlKind;
using app::kDisabled;

// These are the ids by which the page finds its widgets again; unlabelled texts take -1.
enum : int {
  kAfterGroup = 1040,
  kExistsGroup = 1041,
  kRecordLog = 1042,
  kLogFolder = 1043,
  kBrowse = 1044,
  kAfterCombo = 1045,
  kExistsCombo = 1046,
  kLogGroup = 1047,
};

// A stored option outside the combo's items becomes -1, which leaves no item selected. For
// example, 7 in the seven-item "after" combo shows no choice.
int IndexOrNone(int index, int count) { return index >= 0 && index < count ? index : -1; }

}  // namespace

CPPre::CPPre(CConverterDlg* mainWindow, QWidget* parent)
    : CPage(mainWindow, parent, QSize(396, 276)) {
  app::BuildControls(
      this, {
                {kAfterGroup, ControlKind::GroupBox, "After Conversion", 12, 6, 372, 40},
                {-1, ControlKind::Text, "After Conversion:", 24, 26, 58, 8},
                {kAfterCombo, ControlKind::DropDownList,
                 "Do Nothing\nShut Down\nStand By\nRestart\nLog Off\nExit Program\nOpen Output", 96,
                 24, 186, 150},
                {kExistsGroup, ControlKind::GroupBox, "Existing File", 12, 54, 372, 40},
                {-1, ControlKind::Text, "If output file exists:", 24, 74, 64, 8},
                {kExistsCombo, ControlKind::DropDownList, "Ask always\nOverwrite\nCreate new file",
                 96, 72, 186, 120},
                {kLogGroup, ControlKind::GroupBox, nullptr, 12, 102, 372, 40},
                {kRecordLog, ControlKind::CheckBox, "Record Log", 18, 102, 52, 10},
                {kLogFolder, ControlKind::Edit, nullptr, 24, 120, 318, 12, kDisabled},
                {kBrowse, ControlKind::PushButton, "...", 348, 120, 26, 14, kDisabled},
            });
  // These lookups need the widgets that BuildControls has just made, so they must come after it.
  afterCombo_ = app::Control<QComboBox>(this, kAfterCombo);
  existsCombo_ = app::Control<QComboBox>(this, kExistsCombo);
  logCheck_ = app::Control<QCheckBox>(this, kRecordLog);
  logFolderEdit_ = app::Control<QLineEdit>(this, kLogFolder);
  browseButton_ = app::Control<QPushButton>(this, kBrowse);
  // No typing past what the settings file keeps.
  logFolderText_ =
      new app::TypedTextValidator(logFolderEdit_, static_cast<int>(platform::kMaxTextLength),
                                  app::TypedTextValidator::Measure::kUtf8Bytes, false);
  // The check box stands on the group box's top edge as its title.
  app::FillWithPageWhite(logCheck_);
  connect(logCheck_, &QCheckBox::clicked, this, [this] { OnRecordLog(); });
  connect(browseButton_, &QPushButton::clicked, this, [this] { OnBrowseLogFolder(); });
  LoadOptions();
}

CPPre::~CPPre() { DestroyPage(); }

void CPPre::DoDataExchange(bool save) {
  if (save) {
    after_ = afterCombo_->currentIndex();
    exists_ = existsCombo_->currentIndex();
    log_ = logCheck_->isChecked() ? 1 : 0;
  } else {
    afterCombo_->setCurrentIndex(IndexOrNone(after_, afterCombo_->count()));
    existsCombo_->setCurrentIndex(IndexOrNone(exists_, existsCombo_->count()));
    // Only exactly 1 checks the box, so a stored 2 loads unchecked.
    logCheck_->setChecked(log_ == 1);
  }
}

void CPPre::LoadOptions() {
  const std::string& path = app::SettingsPath();
  // The integer options are taken from the file unchecked; DoDataExchange(false) handles values
  // that the widgets cannot show.
  after_ = settings::Read(path, settings::kAfter);
  exists_ = settings::Read(path, settings::kExists);
  log_ = settings::Read(path, settings::kLog);
  // Read whole: a stored folder longer than the page keeps is shown as it
  // is, never cut into another folder.
  std::string folder = settings::ReadWhole(path, settings::kLogPath);
  // An empty stored folder falls back to the executable's folder.
  if (folder.empty()) folder = platform::ExecutableFolder();
  logFolderText_->SetText(logFolderBytes_.Show(folder));
  // The widgets start disabled; only OnRecordLog disables them again.
  if (log_ == 1) SetLogFolderEnabled(true);
  DoDataExchange(false);
}

void CPPre::SaveOptions() {
  DoDataExchange(true);
  const std::string& path = app::SettingsPath();
  settings::Write(path, settings::kAfter, after_);
  settings::Write(path, settings::kExists, exists_);
  settings::Write(path, settings::kLog, log_);
  // A folder too long to be read back whole keeps its stored value.
  const std::string folder = logFolderBytes_.BytesOf(logFolderEdit_->text());
  if (folder.size() <= platform::kMaxTextLength) {
    settings::Write(path, settings::kLogPath, folder);
  }
}

void CPPre::OnShowWindow(bool show) {
  if (show) {
    // Each show rereads the file and each hide writes it back, so a hidden page's choices are
    // always in the file.
    LoadOptions();
  } else {
    SaveOptions();
  }
}

// Saves here as on hiding, so a page destroyed while shown keeps its last choices.
void CPPre::OnDestroy() { SaveOptions(); }

void CPPre::SetLogFolderEnabled(bool enabled) {
  logFolderEdit_->setEnabled(enabled);
  browseButton_->setEnabled(enabled);
}

void CPPre::OnRecordLog() {
  // All three widgets are pulled in first so that log_ holds the click's new state.
  DoDataExchange(true);
  SetLogFolderEnabled(log_ != 0);
}

void CPPre::OnBrowseLogFolder() {
  const QString folder = app::ChooseFolder(this, QStringLiteral("Select Log Folder"));
  // An empty result leaves the edit as it is.
  if (folder.isEmpty()) return;
  // The folder is measured in UTF-8 bytes against the same limit that the validator and
  // SaveOptions apply.
  if (folder.toUtf8().size() > static_cast<int>(platform::kMaxTextLength)) {
    QMessageBox::warning(this, QString::fromUtf8(app::kProductName),
                         QStringLiteral("Path too long"));
    return;
  }
  logFolderEdit_->setText(folder);
}
