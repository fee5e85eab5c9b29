// The main window: a frameless window drawn from skin pictures with rounded
// corners, its own minimise and close pictures, a title area to drag it by,
// and four picture tabs down its left side that switch between the pages
// inside its page frame: 1 file list, 2 folder monitor, 3 options, 4 about.
//
// It connects two signals of each page it creates (CPage):
//   ConvertingStateChanged(state) to OnConvertingState: a run started (1) or
//                              no run is active (0);
//   CloseRequested()           to reject(): the window ends as Cancel (a
//                              failed binding of the render library asks for
//                              this); not refused while converting.
#pragma once

#include <QDialog>
#include <QRect>
#include <array>
#include <string>

#include "app/settings_path.h"

class QFrame;
class QLabel;
class CAbout;
class CDirectory;
class CMaindlg;
class CPage;
class CPPre;

class CConverterDlg : public QDialog {
  Q_OBJECT

 public:
  // `settingsPath` becomes the program's settings path before any page
  // exists; the program passes the file beside its executable.
  explicit CConverterDlg(const std::string& settingsPath = app::DefaultSettingsPath(),
                         QWidget* parent = nullptr);
  ~CConverterDlg() override;

  // Stores `state` as the converting flag; returns 1.
  int OnConvertingState(int state);

  int ConvertingState() const { return converting_; }
  int CurrentPage() const { return currentPage_; }

  QFrame* PageFrame() const { return pageFrame_; }
  CAbout* AboutPage() const { return about_; }
  CMaindlg* ListPage() const { return list_; }
  CPPre* OptionsPage() const { return options_; }
  CDirectory* MonitorPage() const { return monitor_; }
  // Page n (1 to 4), as the tabs number them.
  CPage* Page(int n) const;

  // The hit area of tab n (1 to 4) and the minimise and close pictures, in
  // window coordinates.
  QRect TabRect(int n) const;
  QRect MinimizeRect() const { return minimizeRect_; }
  QRect CloseRect() const { return closeRect_; }

  static constexpr char kRefusalText[] = "Converting, don't allow this operation.";

 protected:
  // A close asked by the window system (its close key or menu) is refused
  // while a run is active, as the close picture is.
  void closeEvent(QCloseEvent* event) override;
  // A highlighted picture stays lit only while the pointer is on the
  // window's own background: leaving the window, or entering the page frame
  // (whose moves the window never sees), clears every highlight.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildSkin();
  void SetTitle();
  void CreatePages();
  void CaptureSkinLayout();
  void InitTabImages();
  void StartAutorun();
  void HideAllPages();
  void ShowPage(int n);
  // Shows the highlight of the picture under `point`, hides the others.
  void OnMouseMove(const QPoint& point);
  void ClearHighlights();
  void OnLButtonUp(const QPoint& point);
  void RefuseWhileConverting();
  QWidget* Child(int id) const;
  void SetChildShown(int id, bool shown);

  // Window rectangles of the title area, the minimise, close and title
  // pictures and the four tab hit areas, taken by CaptureSkinLayout.
  QRect titleRect_;
  QRect minimizeRect_;
  QRect closeRect_;
  QRect titleLabelRect_;
  std::array<QRect, 4> tabRects_;

  CAbout* about_ = nullptr;
  CMaindlg* list_ = nullptr;
  CPPre* options_ = nullptr;
  CDirectory* monitor_ = nullptr;
  QFrame* pageFrame_ = nullptr;
  QLabel* titleLabel_ = nullptr;

  int currentPage_ = 1;
  int converting_ = 0;

  // Fallback drag when the window system cannot move the window itself.
  bool dragging_ = false;
  QPoint dragOffset_;
};
