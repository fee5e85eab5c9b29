/*
 * Helpers for the page tests. MakePage builds a fresh CMaindlg that the fixture owns, and the
 * readers find its widgets by control id through Widget, which records a test failure for an id
 * with no widget. The list readers go through List() and count rows by top-level item index.
 * MakeFile writes files into the test's folder dir_.
 */
#include "tests/app/maindlg_fixture.h"

#include <QButtonGroup>
#include <QTreeWidget>

#include "tests/support/xps_maker.h"

namespace apptest {

ListPageTest::~ListPageTest() = default;

CMaindlg* ListPageTest::MakePage(bool show, const std::string& libraryPath) {
  // The old page is destroyed before the new one is built, so two pages never exist at the same
  // time.
  page_.reset();
  page_ = std::make_unique<CMaindlg>(nullptr, nullptr, libraryPath);
  if (show) page_->show();
  return page_.get();
}

QString ListPageTest::Text(int id) const {
  QWidget* widget = Widget(id);
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  // A widget of any other type reads as an empty string.
  return QString();
}

void ListPageTest::Choose(int id, int index) {
  QComboBox* combo = Combo(id);
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated. Emitting it here runs the page's handler, as a user's
  // choice would.
  emit combo->activated(index);
}

QStringList ListPageTest::Items(int id) const {
  QStringList items;
  QComboBox* combo = Combo(id);
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

int ListPageTest::CheckedCompression() const {
  // The seven radios have consecutive ids starting at kFirstCompressionRadio. The offset of the
  // first checked one is returned; the third radio checked gives 2.
  for (int i = 0; i < 7; ++i) {
    if (Widget<QAbstractButton>(CMaindlg::kFirstCompressionRadio + i)->isChecked()) return i;
  }
  return -1;
}

std::string ListPageTest::EnabledCompressions() const {
  std::string enabled;
  // Only the first two radios enabled gives "1100000".
  for (int i = 0; i < 7; ++i) enabled += Enabled(CMaindlg::kFirstCompressionRadio + i) ? '1' : '0';
  return enabled;
}

std::vector<int> ListPageTest::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < Rows(); ++row) {
    if (List()->topLevelItem(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

int ListPageTest::CurrentRow() const {
  const QModelIndex current = List()->currentIndex();
  // With no valid current index, for example on an empty list, the result is -1.
  return current.isValid() ? current.row() : -1;
}

QString ListPageTest::Header() const { return List()->headerItem()->text(0); }

void ListPageTest::SelectRows(const std::vector<int>& rows) {
  // Clearing first makes the selection exactly `rows` and not a union with the earlier selection.
  List()->clearSelection();
  for (int row : rows) List()->topLevelItem(row)->setSelected(true);
}

std::string ListPageTest::MakeFile(const std::string& name, const std::string& bytes) {
  const std::string path = dir_ / name;
  // An empty `bytes` writes a generated XPS package with one rectangle, so MakeFile cannot make an
  // empty file.
  testsupport::WriteFile(
      path, bytes.empty() ? testsupport::MakeXps(
                                {{192, 96, testsupport::XpsRectangle(10, 10, 50, 30, "#FF000080")}})
                          : bytes);
  return path;
}

}  // namespace apptest
