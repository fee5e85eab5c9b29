// The image options of the file-list page: the job settings read from the
// widgets, the locking of the widgets around a batch, and the handlers by
// which the option widgets follow one another (rules in image_options.h).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "app/control_table.h"
#include "app/edition.h"
#include "app/gui_thread.h"
#include "app/image_options.h"
#include "app/maindlg.h"

namespace {

// The widgets a type shows or hides.
constexpr int kJpegWidgets[] = {CMaindlg::kQualityLabel, CMaindlg::kJpegSlider,
                                CMaindlg::kJpegPercent};
// Shown or hidden together by the type's compression flag; the seven compression radios follow the
// same flag but are reached through the button group.
constexpr int kTiffWidgets[] = {CMaindlg::kCompressionLabel, CMaindlg::kTiffSlider,
                                CMaindlg::kTiffPercent, CMaindlg::kMultiPageCheck};
constexpr int kColorWidgets[] = {CMaindlg::kColorsLabel, CMaindlg::kColorCombo};

// Radios beyond "None" and "LZW", which every colour allows.
constexpr int kFirstColorDependentRadio = 2;

}  // namespace

// The index is the radio's id in the compression group, the same number that CheckedIndex stores
// in compression_.
QAbstractButton* CMaindlg::CompressionRadio(int index) const {
  return compressionGroup_->button(index);
}

// Reads the exchanged members, so callers run DoDataExchange(true) first. Resolutions are clamped:
// "50" gives 150 and "1200" gives 600. The colour text stays empty when colorIndex_ is -1 or past
// the list, and a width such as "abc" gives 0.
engine::JobSettings CMaindlg::JobFromWidgets() const {
  engine::JobSettings settings;
  settings.xdpi = imageoptions::ClampResolution(xDpiCombo_->currentText().toStdString());
  settings.ydpi = imageoptions::ClampResolution(yDpiCombo_->currentText().toStdString());
  settings.type = imageType_;
  settings.colorIndex = colorIndex_;
  if (colorIndex_ >= 0 && colorIndex_ < colorCombo_->count()) {
    settings.colorText = colorCombo_->itemText(colorIndex_).toStdString();
  }
  settings.compression = compression_;
  settings.multiPage = multiPage_;
  settings.jpegQuality = jpegSlider_->value();
  settings.tiffQuality = tiffSlider_->value();
  settings.customSize = customSize_;
  settings.sizeName = sizeCombo_->currentText().toStdString();
  settings.width = imageoptions::DecimalValue(widthEdit_->text().toStdString());
  settings.height = imageoptions::DecimalValue(heightEdit_->text().toStdString());
  return settings;
}

// OnConvert calls this only after the previous worker has been waited for, so job is not replaced
// while a batch reads it.
void CMaindlg::ReadJobSettings() { job = JobFromWidgets(); }

// Callable from the worker thread, since RunOnGuiThread moves the work to the GUI thread.
void CMaindlg::SetListControlsEnabled(bool enable) {
  app::RunOnGuiThread(this, [this, enable] { SetListControlsEnabledNow(enable); });
}

void CMaindlg::SetListControlsEnabledNow(bool enable) {
  // "None" and "LZW" (the first two radios) follow `enable` directly, because every colour allows
  // them.
  for (int id : std::initializer_list<int>{
           kAddButton, kAddFolderButton, kRemoveButton, kUpButton, kDownButton, kXDpiCombo,
           kYDpiCombo, kSameFolderRadio, kDestinationRadio, kColorCombo, kMultiPageCheck,
           kJpegSlider, kFirstCompressionRadio, kFirstCompressionRadio + 1}) {
    app::Control(this, id)->setEnabled(enable);
  }
  // In the TIFF edition the type combo stays disabled, as LoadListSettings left it.
  if (app::IsAllFormatsEdition()) typeCombo_->setEnabled(enable);
  // Locking disables these widgets regardless of the options; unlocking recomputes them below.
  if (!enable) {
    for (int id : {kBrowseButton, kOpenButton, kTiffSlider})
      app::Control(this, id)->setEnabled(false);
    for (int i = kFirstColorDependentRadio; i < engine::kCompressionRadioCount; ++i) {
      CompressionRadio(i)->setEnabled(false);
    }
  } else {
    // Browse and Open follow the output mode last exchanged into outMode_, not the radio's live
    // state.
    const bool destination = outMode_ == 1;
    app::Control(this, kBrowseButton)->setEnabled(destination);
    app::Control(this, kOpenButton)->setEnabled(destination);
    // With no colour (-1), CompressionEnabledForColor leaves radios 2 and up disabled.
    const int color = colorCombo_->currentIndex();
    for (int i = kFirstColorDependentRadio; i < engine::kCompressionRadioCount; ++i) {
      CompressionRadio(i)->setEnabled(imageoptions::CompressionEnabledForColor(color, i));
    }
    // The TIFF slider is enabled only for JPEG compression; otherwise it keeps the disabled state
    // set at lock time.
    if (imageoptions::TiffQualityOnForCompression(compression_)) {
      tiffSlider_->setEnabled(true);
      tiffPercent_->setEnabled(true);
    }
  }
  SetConvertingState(converting.load());
}

// Exchanges first to read the checkbox. The edits are enabled only when the check is on and the
// combo shows "Custom" in any case.
void CMaindlg::OnCustomSizeCheck() {
  DoDataExchange(true);
  widthEdit_->setEnabled(false);
  heightEdit_->setEnabled(false);
  if (customSize_ == 0) {
    sizeCombo_->setEnabled(false);
    return;
  }
  sizeCombo_->setEnabled(true);
  if (sizeCombo_->currentIndex() >= 0 &&
      imageoptions::IsCustomSize(sizeCombo_->currentText().toStdString())) {
    widthEdit_->setEnabled(true);
    heightEdit_->setEnabled(true);
  }
}

// Index -1 gives an empty name, which is neither custom nor in the table, so the edits are
// disabled and keep their texts. "A4" writes 594 and 842.
void CMaindlg::OnPageSizeChange() {
  const int index = sizeCombo_->currentIndex();
  const std::string name = index >= 0 ? sizeCombo_->itemText(index).toStdString() : std::string();
  if (imageoptions::IsCustomSize(name)) {
    widthEdit_->setEnabled(true);
    heightEdit_->setEnabled(true);
    return;
  }
  widthEdit_->setEnabled(false);
  heightEdit_->setEnabled(false);
  if (const imageoptions::PageSize* size = imageoptions::FindPageSize(name)) {
    widthEdit_->setText(QString::fromUtf8(size->width));
    heightEdit_->setText(QString::fromUtf8(size->height));
  }
}

void CMaindlg::OnCompressionNonJpeg() {
  tiffSlider_->setEnabled(false);
  tiffPercent_->setEnabled(false);
}

void CMaindlg::OnCompressionJpeg() {
  tiffSlider_->setEnabled(true);
  tiffPercent_->setEnabled(true);
}

// Only the two quality sliders have labels; for example, value 75 shows "75%".
void CMaindlg::OnHScroll(QSlider* slider) {
  QLabel* label = slider == jpegSlider_   ? jpegPercent_
                  : slider == tiffSlider_ ? tiffPercent_
                                          : nullptr;
  if (label == nullptr) return;
  label->setText(QStringLiteral("%1%").arg(slider->value()));
  // The label is transparent: the page repaints the background beneath it.
  update(label->geometry());
}

// With an empty kept colour, the stored colour (first showing) or the list's first entry is
// selected.
void CMaindlg::OnImageTypeChange() { ApplyImageType(QString()); }

// The exchange first puts the combo's current type into imageType_ before the colour list is
// rebuilt.
void CMaindlg::ApplyImageType(const QString& keptColor) {
  DoDataExchange(true);
  colorCombo_->clear();
  for (const std::string& color : imageoptions::ColorListForType(imageType_)) {
    colorCombo_->addItem(QString::fromStdString(color));
  }
  const imageoptions::TypeWidgets shown = imageoptions::WidgetsForType(imageType_);
  for (int id : kJpegWidgets) app::Control(this, id)->setVisible(shown.jpegQuality);
  for (int id : kTiffWidgets) app::Control(this, id)->setVisible(shown.compression);
  for (int i = 0; i < engine::kCompressionRadioCount; ++i) {
    CompressionRadio(i)->setVisible(shown.compression);
  }
  for (int id : kColorWidgets) app::Control(this, id)->setVisible(shown.colors);
  // A kept colour where the list has it; else the stored colour at the
  // first showing, and the first entry of the list afterwards.
  const int kept = keptColor.isEmpty() ? -1 : colorCombo_->findText(keptColor);
  // At the first showing with storedColor_ 3, entry 3 is selected. Later, a kept "Gray" that the
  // new list lacks gives 0.
  colorIndex_ = kept >= 0 ? kept : shownOnce_ ? 0 : storedColor_;
  // An index outside the rebuilt list selects nothing (-1).
  DoDataExchange(false);
  OnColorChange();
}

// Only the TIFF type changes compression; other types just re-exchange and recheck the TIFF
// slider.
void CMaindlg::OnColorChange() {
  DoDataExchange(true);
  if (imageType_ == engine::kImageTiff) {
    // Everything beyond "LZW" is disabled first, so a colour outside the choices leaves only
    // "None" and "LZW" and keeps compression_.
    for (int i = kFirstColorDependentRadio; i < engine::kCompressionRadioCount; ++i) {
      CompressionRadio(i)->setEnabled(false);
    }
    tiffSlider_->setEnabled(false);
    tiffPercent_->setEnabled(false);
    const int color = colorCombo_->currentIndex();
    if (color >= 0 && color < engine::kColorChoiceCount) {
      for (int i = kFirstColorDependentRadio; i < engine::kCompressionRadioCount; ++i) {
        CompressionRadio(i)->setEnabled(imageoptions::CompressionEnabledForColor(color, i));
      }
      // The first showing restores the stored radio; later showings take the colour's default,
      // such as CCITT G4 for black and white.
      compression_ =
          shownOnce_ ? imageoptions::DefaultCompressionForColor(color) : storedCompression_;
    }
  }
  DoDataExchange(false);
  // The slider comes on only for the JPEG radio; for other compressions it stays as set above.
  if (imageoptions::TiffQualityOnForCompression(compression_)) {
    tiffSlider_->setEnabled(true);
    tiffPercent_->setEnabled(true);
  }
}
