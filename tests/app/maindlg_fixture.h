// What the tests of the file-list page share: a page on its own (no main
// window) over the test's settings file, and readers of its widgets.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <memory>
#include <string>
#include <vector>

#include "app/control_table.h"
#include "app/maindlg.h"
#include "app/progress_list.h"
#include "tests/app/app_test_support.h"

namespace apptest {

class ListPageTest : public SettingsTest {
 protected:
  ~ListPageTest() override;

  // A new page, created as the main window creates it; `show` shows it
  // once, as the main window does at start.
  CMaindlg* MakePage(bool show = true, const std::string& libraryPath = std::string());
  CMaindlg* page() const { return page_.get(); }
  void DestroyPage() { page_.reset(); }

  template <typename T = QWidget>
  T* Widget(int id) const {
    T* widget = app::Control<T>(page_.get(), id);
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  bool Enabled(int id) const { return Widget(id)->isEnabled(); }
  bool Shown(int id) const { return !Widget(id)->isHidden(); }
  QString Text(int id) const;
  QComboBox* Combo(int id) const { return Widget<QComboBox>(id); }
  // Chooses item `index` of a combo as the user does (the page's handler runs).
  void Choose(int id, int index);
  // The items of a combo.
  QStringList Items(int id) const;
  // The checked radio of the compression group, -1 for none.
  int CheckedCompression() const;
  // One character per compression radio: '1' enabled, '0' disabled.
  std::string EnabledCompressions() const;

  // The list: rows as "path|size|status", selected rows, the focused row.
  CProgressList* List() const { return page_->List(); }
  int Rows() const { return List()->GetItemCount(); }
  QString Cell(int row, int column) const { return List()->GetItemText(row, column); }
  std::vector<int> SelectedRows() const;
  int CurrentRow() const;
  QString Header() const;
  // Selects exactly `rows` as the user would with Ctrl held.
  void SelectRows(const std::vector<int>& rows);

  // A small file with the given name in the test's folder (a minimal but
  // well-formed XPS package unless `bytes` are given); returns its path.
  std::string MakeFile(const std::string& name, const std::string& bytes = std::string());

 private:
  std::unique_ptr<CMaindlg> page_;
};

}  // namespace apptest
