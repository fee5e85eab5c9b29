/*
 * Turns table entries into Qt widgets. MakeWidget chooses the widget for each kind. BuildControl
 * then gives it the dialog font and places it through dlu::Place under its id. After placement it
 * resizes pictures to their bitmaps and drop-down lists to their closed height, and it applies the
 * hidden and disabled flags. BuildControls does this in table order, then lowers the group boxes
 * beneath their siblings.
 */
#include "app/control_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include "app/artwork.h"

namespace app {
namespace {

QLabel* MakeText(QWidget* parent, const ControlEntry& entry) {
  // A null text gives an empty label, and plain-text format keeps '<' or '&' in a caption from
  // being read as markup.
  auto* label = new QLabel(QString::fromUtf8(entry.text ? entry.text : ""), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QLabel* MakePicture(QWidget* parent, const ControlEntry& entry) {
  auto* label = new QLabel(parent);
  // A missing resource gives a null pixmap, so the label shows nothing and keeps the table's size.
  const QPixmap picture = artwork::Picture(entry.picture);
  label->setPixmap(picture);
  // Mouse events go to the window beneath, as they do for a picture control.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QFrame* MakeFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Plain);
  frame->setLineWidth(1);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(palette);
  // Clicks go through the frame to the widget beneath; the main window turns this off again for
  // its page frame.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  return frame;
}

QComboBox* MakeDropDownList(QWidget* parent, const ControlEntry& entry) {
  auto* combo = new QComboBox(parent);
  // Null or empty text leaves the list empty. "a\nb" gives two items, and because split keeps
  // empty parts, a trailing '\n' adds an empty last item.
  if (entry.text != nullptr && entry.text[0] != '\0') {
    combo->addItems(QString::fromUtf8(entry.text).split(QLatin1Char('\n')));
  }
  // No item is selected until the owner picks one.
  combo->setCurrentIndex(-1);
  return combo;
}

// A group box whose frame runs through the middle of its title, which
// stands on it with the page's white behind it.
QGroupBox* MakeGroupBox(QWidget* parent, const QString& title) {
  auto* box = new QGroupBox(title, parent);
  box->setStyleSheet(
      QStringLiteral(
          "QGroupBox { border: 1px solid #c3cbbf; border-radius: 3px; margin-top: %1px; }"
          "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
          " left: 6px; padding: 0px 2px; background-color: white; }")
          .arg(dlu::DialogBaseUnits().y / 2));
  return box;
}

QWidget* MakeWidget(QWidget* parent, const ControlEntry& entry) {
  const QString text = QString::fromUtf8(entry.text ? entry.text : "");
  switch (entry.kind) {
    case ControlKind::Text:
      return MakeText(parent, entry);
    case ControlKind::Link: {
      QLabel* label = MakeText(parent, entry);
      label->setTextFormat(Qt::RichText);
      label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
      // Links are not opened by the label itself; the owner connects linkActivated.
      label->setOpenExternalLinks(false);
      return label;
    }
    case ControlKind::Picture:
      return MakePicture(parent, entry);
    case ControlKind::Frame:
      return MakeFrame(parent);
    case ControlKind::GroupBox:
      return MakeGroupBox(parent, text);
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, parent);
      // With autoDefault off, Enter does not press the button that has the focus.
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::Radio:
      return new QRadioButton(text, parent);
    case ControlKind::Edit:
      return new QLineEdit(text, parent);
    case ControlKind::DropDownList:
      return MakeDropDownList(parent, entry);
  }
  // Reached only for a value outside the listed kinds; it still yields a placeable widget.
  return new QWidget(parent);
}

}  // namespace

void FillWithPageWhite(QWidget* control) {
  QPalette palette = control->palette();
  // All three colour groups are set, so the white holds while the window is inactive or the
  // control disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, Qt::white);
  }
  control->setPalette(palette);
  // A button fills with its button colour unless told otherwise.
  control->setBackgroundRole(QPalette::Window);
  control->setAutoFillBackground(true);
}

// The dialog base-unit height plus 8 pixels, e.g. 21 for a base unit of 13.
int DropDownBoxHeight() { return dlu::DialogBaseUnits().y + 8; }

QWidget* BuildControl(QWidget* parent, const ControlEntry& entry) {
  QWidget* widget = MakeWidget(parent, entry);
  widget->setFont(dlu::DialogFont());
  dlu::Place(widget, entry.id, QRect(entry.x, entry.y, entry.width, entry.height));
  if (entry.kind == ControlKind::Picture) {
    // A picture control takes the size of its bitmap.
    const QPixmap picture = static_cast<QLabel*>(widget)->pixmap();
    if (!picture.isNull()) widget->resize(picture.size());
  } else if (entry.kind == ControlKind::DropDownList) {
    widget->resize(widget->width(), DropDownBoxHeight());
  }
  if (entry.flags & kHidden) widget->hide();
  if (entry.flags & kDisabled) widget->setEnabled(false);
  return widget;
}

QList<QWidget*> BuildControls(QWidget* parent, std::initializer_list<ControlEntry> table) {
  QList<QWidget*> widgets;
  for (const ControlEntry& entry : table) widgets.append(BuildControl(parent, entry));
  for (QWidget* widget : widgets) {
    // Lowered only after every control exists, so each group box goes beneath all its siblings,
    // including controls listed before it.
    if (qobject_cast<QGroupBox*>(widget) != nullptr) widget->lower();
  }
  return widgets;
}

}  // namespace app
