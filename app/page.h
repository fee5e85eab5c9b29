// The base of the main window's four pages: a white child page of a given
// size in dialog units, on which Enter and Escape do nothing, with the
// showing, hiding and destruction hooks that the pages load and save their
// settings in.
//
// A page learns that it is shown or hidden through OnShowWindow, called
// whenever show(), hide() or setVisible() changes the page's own visibility
// flag (not when the main window itself is minimised or shown), so a page is
// shown and hidden while the main window is still being set up, exactly as
// the main window asks. OnDestroy runs once, from DestroyPage(), which the
// main window calls for every page before it deletes them; a page that is
// deleted some other way should call DestroyPage() from its own destructor.
//
// A page tells the main window what it needs through two signals, which the
// main window connects when it creates its pages: CloseRequested and
// ConvertingStateChanged. The two pages that run conversions emit them
// (app/run_page.h); the page never calls the main window itself.
#pragma once

#include <QSize>
#include <QWidget>

class CConverterDlg;

class CPage : public QWidget {
  Q_OBJECT

 public:
  // `mainWindow` is the window that creates the page, null for a page on
  // its own in a test; the page keeps nothing of it. `parent` is the main
  // window's page frame. The page starts hidden, `sizeInUnits` big.
  CPage(CConverterDlg* mainWindow, QWidget* parent, QSize sizeInUnits);
  ~CPage() override;

  void setVisible(bool visible) override;

  // Runs OnDestroy once; later calls do nothing.
  void DestroyPage();

 signals:
  // The page asks the main window to close, as Cancel; the main window does
  // so even while a run is active.
  void CloseRequested();
  // A run started (1) or no run is active (0). Emitted on the GUI thread.
  void ConvertingStateChanged(int state);

 protected:
  // `show` is true when the page has just been shown, false when hidden.
  virtual void OnShowWindow(bool show);
  virtual void OnDestroy();

  void paintEvent(QPaintEvent* event) override;

 private:
  bool destroyed_ = false;
};

namespace app {

// Swallows key presses of Enter, Return and Escape sent to `root` or to any
// widget inside its window, so that neither key closes, cancels or presses
// anything there. Dialogs and message boxes opened from it are windows of
// their own and keep their keys. The filter lives as long as `root`.
void SwallowEnterAndEscape(QWidget* root);

// True for a key press of Enter, Return or Escape.
bool IsEnterOrEscape(const QEvent* event);

}  // namespace app
