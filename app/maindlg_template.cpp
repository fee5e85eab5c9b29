// The controls of template 158, the file-list page, in dialog units, and
// their first states.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "app/artwork.h"
#include "app/control_table.h"
#include "app/dialog_units.h"
#include "app/image_options.h"
#include "app/maindlg.h"
#include "app/progress_list.h"
#include "engine/job_settings.h"

namespace {

using app::ControlKind;
using app::kDisabled;
using app::kHidden;

// Joins texts into the '\n'-separated items of a drop-down list.
QString Items(const char* const* first, const char* const* last) {
  QStringList items;
  // For example {"A", "B"} gives "A\nB", and an empty range gives an empty string.
  for (; first != last; ++first) items << QString::fromUtf8(*first);
  return items.join(QLatin1Char('\n'));
}

// A resolution combo: drop-down with an edit, so any text can be typed.
QComboBox* MakeResolutionCombo(QWidget* parent, int id, const QRect& units) {
  auto* combo = new QComboBox(parent);
  // Editable with NoInsert: typed text stays in the edit and is never added to the items.
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  for (const char* item : imageoptions::kResolutionItems) combo->addItem(QString::fromUtf8(item));
  // No item is chosen at first, so the edit starts empty.
  combo->setCurrentIndex(-1);
  combo->setFont(dlu::DialogFont());
  dlu::Place(combo, id, units);
  // The height from the units rectangle is replaced by the fixed drop-down height; only the placed
  // position and width are kept.
  combo->resize(combo->width(), app::DropDownBoxHeight());
  return combo;
}

// A quality slider with the trackbar's default range of 0 to 100.
QSlider* MakeSlider(QWidget* parent, int id, const QRect& units) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, 100);
  // Page Up, Page Down and clicks beside the handle move by 20, a fifth of the range.
  slider->setPageStep(20);
  dlu::Place(slider, id, units);
  // Sliders start hidden, like the compression controls that are marked kHidden in the table.
  slider->hide();
  return slider;
}

}  // namespace

void CMaindlg::BuildTemplate() {
  // Static, so the item texts are built once, on the first call.
  static const QString typeItems =
      Items(engine::kImageTypeNames, engine::kImageTypeNames + engine::kImageTypeCount);
  // The page-size names are joined the same way as Items does, one name per line.
  static const QString sizeItems = [] {
    QStringList items;
    for (const imageoptions::PageSize& size : imageoptions::kPageSizes) {
      items << QString::fromUtf8(size.name);
    }
    return items.join(QLatin1Char('\n'));
  }();
  // These byte arrays hold the UTF-8 texts whose constData pointers the table below uses, so they
  // must live until BuildControls returns.
  const QByteArray typeText = typeItems.toUtf8();
  const QByteArray sizeText = sizeItems.toUtf8();
  // Seven labels are read from this table, at indexes 0 to 6.
  const char* const* radio = engine::kCompressionRadioLabels;

  // Each entry gives an id, a kind, a text, then x, y, width and height in dialog units, and
  // optionally kDisabled or kHidden; entries with id -1 are labels that no code looks up by id.
  app::BuildControls(
      this,
      {
          // Buttons beside the list.
          {kAddButton, ControlKind::PushButton, "Add", 339, 7, 34, 18},
          {kAddFolderButton, ControlKind::PushButton, "...", 375, 7, 14, 18},
          {kRemoveButton, ControlKind::PushButton, "Remove", 339, 29, 50, 18, kDisabled},
          {kUpButton, ControlKind::PushButton, "Up", 339, 51, 50, 18, kDisabled},
          {kDownButton, ControlKind::PushButton, "Down", 339, 73, 50, 18, kDisabled},
          // Output.
          {kOutputGroup, ControlKind::GroupBox, "Output", 7, 140, 382, 44},
          {kSameFolderRadio, ControlKind::Radio, "Save in the same folder as source", 15, 153, 150,
           10},
          {kDestinationRadio, ControlKind::Radio, "Destination folder", 15, 168, 76, 10},
          {kDestinationEdit, ControlKind::Edit, nullptr, 93, 167, 236, 12},
          {kBrowseButton, ControlKind::PushButton, "...", 333, 166, 16, 14},
          {kOpenButton, ControlKind::PushButton, "Open", 353, 166, 30, 14},
          // Image.
          {kImageGroup, ControlKind::GroupBox, "Image", 7, 188, 236, 86},
          {-1, ControlKind::Text, "Type", 15, 201, 22, 8},
          {kTypeCombo, ControlKind::DropDownList, typeText.constData(), 39, 199, 52, 100},
          {kColorsLabel, ControlKind::Text, "Colors", 99, 201, 24, 8},
          {kColorCombo, ControlKind::DropDownList, nullptr, 125, 199, 110, 100},
          {kCompressionLabel, ControlKind::Text, "Compression", 15, 216, 60, 8, kHidden},
          {kQualityLabel, ControlKind::Text, "Quality", 15, 216, 60, 8, kHidden},
          {kFirstCompressionRadio + 0, ControlKind::Radio, radio[0], 15, 228, 34, 10, kHidden},
          {kFirstCompressionRadio + 1, ControlKind::Radio, radio[1], 51, 228, 30, 10, kHidden},
          {kFirstCompressionRadio + 2, ControlKind::Radio, radio[2], 83, 228, 42, 10, kHidden},
          {kFirstCompressionRadio + 3, ControlKind::Radio, radio[3], 127, 228, 30, 10, kHidden},
          {kFirstCompressionRadio + 4, ControlKind::Radio, radio[4], 15, 242, 46, 10, kHidden},
          {kFirstCompressionRadio + 5, ControlKind::Radio, radio[5], 63, 242, 46, 10, kHidden},
          {kFirstCompressionRadio + 6, ControlKind::Radio, radio[6], 111, 242, 32, 10, kHidden},
          {kTiffPercent, ControlKind::Text, "75%", 213, 243, 22, 8, kHidden},
          {kJpegPercent, ControlKind::Text, "75%", 139, 243, 22, 8, kHidden},
          {kMultiPageCheck, ControlKind::CheckBox, "Multiple pages tiff file", 15, 258, 110, 10,
           kHidden},
          // Resolution.
          {kDpiGroup, ControlKind::GroupBox, "DPI (72-600)", 249, 188, 140, 30},
          {-1, ControlKind::Text, "X:", 257, 202, 8, 8},
          {-1, ControlKind::Text, "Y:", 323, 202, 8, 8},
          // Size: the check box stands on the group's top edge as its title.
          {-1, ControlKind::GroupBox, nullptr, 249, 222, 140, 52},
          {kCustomSizeCheck, ControlKind::CheckBox, "Custom Image Size", 255, 222, 84, 10},
          {kSizeCombo, ControlKind::DropDownList, sizeText.constData(), 257, 236, 60, 120,
           kDisabled},
          {-1, ControlKind::Text, "Width:", 257, 256, 24, 8},
          {kWidthEdit, ControlKind::Edit, nullptr, 283, 254, 30, 12, kDisabled},
          {-1, ControlKind::Text, "Height:", 319, 256, 26, 8},
          {kHeightEdit, ControlKind::Edit, nullptr, 347, 254, 34, 12, kDisabled},
      });

  // The list is built apart from the table as a CProgressList and placed by the same dialog-unit
  // rule.
  list_ = new CProgressList(this);
  dlu::Place(list_, kFileList, QRect(7, 7, 326, 128));
  list_->setFont(dlu::DialogFont());
  // Extended selection allows the several selected rows that removing and moving work on.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows are never edited in place.
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFocusPolicy(Qt::StrongFocus);

  // A tool button lets the caption sit under a larger icon; it starts disabled, and AfterListGrew
  // enables it once rows exist.
  convertButton_ = new QToolButton(this);
  convertButton_->setText(QStringLiteral("Convert"));
  convertButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  convertButton_->setFont(dlu::DialogFont());
  dlu::Place(convertButton_, kConvertButton, QRect(339, 95, 50, 40));
  convertButton_->setEnabled(false);

  // The resolution combos and sliders are made by the helpers above instead of by the table.
  xDpiCombo_ = MakeResolutionCombo(this, kXDpiCombo, QRect(267, 200, 48, 100));
  yDpiCombo_ = MakeResolutionCombo(this, kYDpiCombo, QRect(333, 200, 48, 100));
  jpegSlider_ = MakeSlider(this, kJpegSlider, QRect(15, 241, 122, 12));
  tiffSlider_ = MakeSlider(this, kTiffSlider, QRect(145, 241, 66, 12));

  // Table-built controls are fetched by id, so these lines must follow BuildControls.
  sizeCombo_ = app::Control<QComboBox>(this, kSizeCombo);
  colorCombo_ = app::Control<QComboBox>(this, kColorCombo);
  typeCombo_ = app::Control<QComboBox>(this, kTypeCombo);
  customSizeCheck_ = app::Control<QCheckBox>(this, kCustomSizeCheck);
  multiPageCheck_ = app::Control<QCheckBox>(this, kMultiPageCheck);
  destinationEdit_ = app::Control<QLineEdit>(this, kDestinationEdit);
  widthEdit_ = app::Control<QLineEdit>(this, kWidthEdit);
  heightEdit_ = app::Control<QLineEdit>(this, kHeightEdit);
  jpegPercent_ = app::Control<QLabel>(this, kJpegPercent);
  tiffPercent_ = app::Control<QLabel>(this, kTiffPercent);
  // The title check box hides the group's edge behind its text.
  app::FillWithPageWhite(customSizeCheck_);

  compressionGroup_ = new QButtonGroup(this);
  // The button ids run from 0 in the radios' order, so a checked id is the index of its radio.
  for (int i = 0; i < engine::kCompressionRadioCount; ++i) {
    compressionGroup_->addButton(app::Control<QRadioButton>(this, kFirstCompressionRadio + i), i);
  }
  outputGroup_ = new QButtonGroup(this);
  // Id 0 is the same-folder choice and id 1 the destination folder.
  outputGroup_->addButton(app::Control<QRadioButton>(this, kSameFolderRadio), 0);
  outputGroup_->addButton(app::Control<QRadioButton>(this, kDestinationRadio), 1);
}

void CMaindlg::InitListColumns() {
  // Column 2, the Status column, is named as the list's progress column.
  list_->SetProgressColumn(2);
  list_->setColumnCount(3);
  // The first caption matches RefreshHeader's format with zero rows.
  list_->setHeaderLabels(
      {QStringLiteral("XPS Files (0)"), QStringLiteral("Size"), QStringLiteral("Status")});
  QTreeWidgetItem* header = list_->headerItem();
  header->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  header->setTextAlignment(1, Qt::AlignCenter);
  header->setTextAlignment(2, Qt::AlignCenter);
  // Columns can be resized by dragging; the widths below are only the starting ones, in pixels.
  list_->header()->setSectionResizeMode(QHeaderView::Interactive);
  list_->setColumnWidth(0, 250);
  list_->setColumnWidth(1, 100);
  list_->setColumnWidth(2, 60);
}

void CMaindlg::InitListButtons() {
  const struct {
    int id;
    int icon;
  } buttons[] = {{kAddButton, kAddIcon},
                 {kRemoveButton, kRemoveIcon},
                 {kUpButton, kUpIcon},
                 {kDownButton, kDownIcon}};
  // The four list buttons each get a 16 by 16 icon from the pairs above.
  for (const auto& button : buttons) {
    auto* push = app::Control<QPushButton>(this, button.id);
    push->setIcon(artwork::Icon(button.icon));
    push->setIconSize(QSize(16, 16));
  }
  // The Convert button carries its icon above its caption.
  convertButton_->setIcon(artwork::Icon(kConvertIcon));
  convertButton_->setIconSize(QSize(32, 32));
  convertButton_->update();
}
