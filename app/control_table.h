// A dialog's controls as a table, the way a dialog template lists them: id,
// kind, text, position and size in dialog units, flags. BuildControls makes
// the widgets, places them by the dialog-unit rule and names each after its
// id, so that tests and screenshots find them with Control<T>(root, id).
#pragma once

#include <QList>
#include <QWidget>
#include <initializer_list>

#include "app/dialog_units.h"

namespace app {

enum class ControlKind {
  Text,          // QLabel, left-aligned, transparent
  Link,          // QLabel drawn as a link; the owner sets the target and connects it
  Picture,       // QLabel showing bitmap `picture`, sized to the bitmap
  Frame,         // QFrame drawn as a black frame
  GroupBox,      // QGroupBox, kept below the controls that stand on it
  PushButton,    // QPushButton
  CheckBox,      // QCheckBox
  Radio,         // QRadioButton
  Edit,          // QLineEdit
  DropDownList,  // QComboBox that is not editable; `text` holds its items, '\n'-separated
};

enum ControlFlags : unsigned {
  kVisible = 0,
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
};

struct ControlEntry {
  int id;
  ControlKind kind;
  const char* text;         // caption, items of a drop-down list, or nullptr
  int x, y, width, height;  // dialog units
  unsigned flags = kVisible;
  int picture = 0;  // bitmap number of a Picture
};

// Creates the controls of `table` as children of `parent`, in table order.
// Group boxes are lowered beneath their siblings so that the controls that
// stand on their edges (a check box as a title) stay visible.
QList<QWidget*> BuildControls(QWidget* parent, std::initializer_list<ControlEntry> table);
QWidget* BuildControl(QWidget* parent, const ControlEntry& entry);

// The child of `root` (at any depth) that carries control id `id`, or null.
template <typename T = QWidget>
T* Control(const QWidget* root, int id) {
  return root->findChild<T*>(dlu::ControlName(id));
}

// Gives `control` the page's white as its background, painted behind it: a
// check box standing as a title on a group box's edge hides the edge behind
// its text with it, white on the white page.
void FillWithPageWhite(QWidget* control);

// The height of a drop-down list's closed box for the dialog font: a
// template gives the height of the box with its list dropped.
int DropDownBoxHeight();

}  // namespace app
