// The file-list page: creation, data exchange, its settings, showing and
// hiding, the output widgets and the keys of its list.
#include "app/maindlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "app/control_table.h"
#include "app/edition.h"
#include "app/folder_dialog.h"
#include "app/image_options.h"
#include "app/progress_list.h"
#include "app/settings_path.h"
#include "engine/file_helpers.h"
#include "engine/settings.h"
#include "platform/path_limits.h"
#include "platform/shell_open.h"

namespace {

// Texts of the settings file that name a folder or file are read whole, so
// that one longer than the page's buffers is never cut into another path;
// the runs and the handlers refuse such a path where they use it.

// The page's colour text buffer holds up to 63 bytes; a path is kept in a
// text buffer (platform::kMaxTextLength bytes).
constexpr size_t kMaxColorTextBytes = 63;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CMaindlg::CMaindlg(CConverterDlg* mainWindow, QWidget* parent, const std::string& renderLibraryPath)
    : RunPage(mainWindow, parent, QSize(396, 276)),
      ListRun(static_cast<engine::ListRunView&>(*this)) {
  SetSettingsPath(app::SettingsPath());
  SetRenderLibraryPath(renderLibraryPath);
  setAcceptDrops(true);
  BuildTemplate();
  ConnectHandlers();
  // Creation (the dialog's initialisation): bind the library and find the
  // front end's helper, set up the list and its buttons, load the settings.
  // A failure has shown its message; the main window is asked to close and
  // the page goes on.
  if (!LoadRenderLibrary() || !FindFrontEndHelper()) RequestMainWindowClose();
  InitListColumns();
  InitListButtons();
  LoadListSettings();
}

CMaindlg::~CMaindlg() { DestroyPage(); }

void CMaindlg::ConnectHandlers() {
  auto clicked = [this](int id, void (CMaindlg::*handler)()) {
    connect(app::Control<QAbstractButton>(this, id), &QAbstractButton::clicked, this,
            [this, handler] { (this->*handler)(); });
  };
  clicked(kAddButton, &CMaindlg::OnAddFiles);
  clicked(kSameFolderRadio, &CMaindlg::OnSameFolder);
  clicked(kDestinationRadio, &CMaindlg::OnDestinationFolder);
  clicked(kAddFolderButton, &CMaindlg::OnAddFolder);
  clicked(kRemoveButton, &CMaindlg::OnRemove);
  clicked(kUpButton, &CMaindlg::OnMoveUp);
  clicked(kDownButton, &CMaindlg::OnMoveDown);
  clicked(kBrowseButton, &CMaindlg::OnBrowseDestination);
  clicked(kOpenButton, &CMaindlg::OnOpenDestination);
  clicked(kConvertButton, &CMaindlg::OnConvert);
  clicked(kCustomSizeCheck, &CMaindlg::OnCustomSizeCheck);
  for (int id = kFirstCompressionRadio; id < kJpegCompressionRadio; ++id) {
    clicked(id, &CMaindlg::OnCompressionNonJpeg);
  }
  clicked(kJpegCompressionRadio, &CMaindlg::OnCompressionJpeg);
  // A selection change made by the user, not one made by the page.
  connect(sizeCombo_, &QComboBox::activated, this, [this] { OnPageSizeChange(); });
  connect(typeCombo_, &QComboBox::activated, this, [this] { OnImageTypeChange(); });
  connect(colorCombo_, &QComboBox::activated, this, [this] { OnColorChange(); });
  for (QSlider* slider : {jpegSlider_, tiffSlider_}) {
    connect(slider, &QSlider::valueChanged, this, [this, slider] { OnHScroll(slider); });
  }
  // The list's clicks and keys pass through the page first.
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Data exchange

int CMaindlg::CheckedIndex(const QButtonGroup* group) {
  const QList<QAbstractButton*> buttons = group->buttons();
  for (int i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) return group->id(buttons[i]);
  }
  return -1;
}

void CMaindlg::CheckIndex(QButtonGroup* group, int index) {
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  // No radio of that index: none is selected.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

void CMaindlg::DoDataExchange(bool save) {
  auto comboIndex = [](QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  };
  if (save) {
    customSize_ = customSizeCheck_->isChecked() ? 1 : 0;
    imageType_ = typeCombo_->currentIndex();
    colorIndex_ = colorCombo_->currentIndex();
    compression_ = CheckedIndex(compressionGroup_);
    multiPage_ = multiPageCheck_->isChecked() ? 1 : 0;
    outMode_ = CheckedIndex(outputGroup_);
  } else {
    customSizeCheck_->setChecked(customSize_ != 0);
    comboIndex(typeCombo_, imageType_);
    comboIndex(colorCombo_, colorIndex_);
    CheckIndex(compressionGroup_, compression_);
    multiPageCheck_->setChecked(multiPage_ != 0);
    CheckIndex(outputGroup_, outMode_);
  }
}

// ---------------------------------------------------------------------------
// Settings

void CMaindlg::SelectByPrefix(QComboBox* combo, const std::string& text, bool append) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  int found = imageoptions::FindPrefix(items, text);
  if (found < 0 && append) {
    combo->addItem(FromUtf8(text));
    found = combo->count() - 1;
  }
  combo->setCurrentIndex(found);
}

void CMaindlg::LoadListSettings() {
  const std::string& path = SettingsPath();
  outMode_ = settings::Read(path, settings::kOutputMode);
  if (outMode_ != 0 && outMode_ != 1) outMode_ = 0;

  std::string output = settings::ReadWhole(path, settings::kListOutput);
  if (output.empty()) {
    // The default destination: ~/Tarnwick/<product>/, created when missing.
    output = QDir::homePath().toStdString() + "/" + app::kMakerName + "/" + app::kProductName + "/";
    engine::CreateDirectories(output);
  }
  destinationEdit_->setText(destinationBytes_.Show(output));
  EnableDestination(outMode_ == 1);

  SelectByPrefix(xDpiCombo_, std::to_string(settings::Read(path, settings::kXDpi)), true);
  SelectByPrefix(yDpiCombo_, std::to_string(settings::Read(path, settings::kYDpi)), true);

  if (app::IsTiffEdition()) {
    imageType_ = engine::kImageTiff;
    typeCombo_->setEnabled(false);
  } else {
    imageType_ = settings::Read(path, settings::kImageType);
  }
  storedColor_ = settings::Read(path, settings::kColorIndex);
  std::string colorText = settings::Read(path, settings::kColorText);
  job.colorText = colorText.size() <= kMaxColorTextBytes ? colorText : std::string();
  storedCompression_ = settings::Read(path, settings::kCompression);
  multiPage_ = settings::Read(path, settings::kMultiPage);

  jpegSlider_->setValue(settings::Read(path, settings::kJpegQuality));
  jpegPercent_->setText(QStringLiteral("%1%").arg(jpegSlider_->value()));
  tiffSlider_->setValue(settings::Read(path, settings::kTiffQuality));
  tiffPercent_->setText(QStringLiteral("%1%").arg(tiffSlider_->value()));

  customSize_ = settings::Read(path, settings::kCustomSize);
  SelectByPrefix(sizeCombo_, settings::Read(path, settings::kSizeName), false);
  widthEdit_->setText(QString::number(settings::Read(path, settings::kWidth)));
  heightEdit_->setText(QString::number(settings::Read(path, settings::kHeight)));
}

void CMaindlg::SaveListSettings() {
  const std::string& path = SettingsPath();
  DoDataExchange(true);
  settings::Write(path, settings::kListOutput, DestinationBytes());
  settings::Write(path, settings::kOutputMode, outMode_);
  // The record belongs to a running batch; the values saved are the same.
  engine::JobSettings saved = JobFromWidgets();
  if (!WorkerActive()) job = saved;
  settings::Write(path, settings::kXDpi, saved.xdpi);
  settings::Write(path, settings::kYDpi, saved.ydpi);
  if (app::IsAllFormatsEdition()) settings::Write(path, settings::kImageType, saved.type);
  settings::Write(path, settings::kColorIndex, saved.colorIndex);
  settings::Write(path, settings::kColorText, saved.colorText);
  settings::Write(path, settings::kCompression, saved.compression);
  settings::Write(path, settings::kMultiPage, saved.multiPage);
  settings::Write(path, settings::kTiffQuality, saved.tiffQuality);
  settings::Write(path, settings::kJpegQuality, saved.jpegQuality);
  settings::Write(path, settings::kCustomSize, saved.customSize);
  settings::Write(path, settings::kSizeName, saved.sizeName);
  settings::Write(path, settings::kWidth, saved.width);
  settings::Write(path, settings::kHeight, saved.height);
}

// ---------------------------------------------------------------------------
// Showing, hiding, destruction

void CMaindlg::OnShowWindow(bool show) {
  if (!show) {
    SaveListSettings();
    return;
  }
  const std::string& path = SettingsPath();
  logFlag = settings::Read(path, settings::kLog);
  logFolder = settings::ReadWhole(path, settings::kLogPath);
  const int shownType = typeCombo_->currentIndex();
  const QString shownColor = colorCombo_->currentText();
  imageType_ = app::IsTiffEdition() ? static_cast<int>(engine::kImageTiff)
                                    : settings::Read(path, settings::kImageType);
  DoDataExchange(false);
  if (!shownOnce_) {
    // The first showing: the stored colour and compression.
    OnImageTypeChange();
  } else if (imageType_ != shownType) {
    // The folder-monitor page chose another type meanwhile: the colours of
    // that type, keeping the colour chosen here where the new list has it.
    ApplyImageType(shownColor);
  }
  // Otherwise the colour and compression chosen here stay as they are.
  OnCustomSizeCheck();
  shownOnce_ = 1;
}

void CMaindlg::OnDestroy() {
  StopWorker();
  ReleaseRenderLibrary();
  SaveListSettings();
}

// ---------------------------------------------------------------------------
// Output widgets

void CMaindlg::EnableDestination(bool enable) {
  destinationEdit_->setEnabled(enable);
  app::Control(this, kBrowseButton)->setEnabled(enable);
  app::Control(this, kOpenButton)->setEnabled(enable);
}

void CMaindlg::OnSameFolder() { EnableDestination(false); }

void CMaindlg::OnDestinationFolder() { EnableDestination(true); }

void CMaindlg::OnBrowseDestination() {
  QString folder = app::ChooseFolder(this, QStringLiteral("Please choose destination folder:"));
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  destinationEdit_->setText(folder);
}

std::string CMaindlg::DestinationBytes() const {
  return destinationBytes_.BytesOf(destinationEdit_->text());
}

void CMaindlg::OnOpenDestination() {
  const std::string target = DestinationBytes();
  // A text that does not fit the page's buffer would open another folder.
  if (target.size() > platform::kMaxTextLength) return;
  platform::ShellOpen(target);
}

// ---------------------------------------------------------------------------
// Keys and mouse of the list

bool CMaindlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The arrow keys never move the list's selection.
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return true;
    return OnListKeyDown(key->key(), key->modifiers());
  }
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) OnListClick();
    if (mouse->button() == Qt::RightButton) OnListRightClick(mouse->globalPosition().toPoint());
  }
  return CPage::eventFilter(watched, event);
}

void CMaindlg::StopWorker() {
  if (!worker_.Active()) return;
  // The batch ends at its next document or page; its calls onto this thread
  // are served until then.
  stop = 1;
  worker_.Wait();
}
