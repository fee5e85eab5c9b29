#include "app/window_activation.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace app {
namespace {

// The top-level widget of the window system's focus window, if any.
QWidget* FocusWindowWidget() {
  const QWindow* focus = QGuiApplication::focusWindow();
  if (focus == nullptr) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowHandle() == focus) return widget;
  }
  return nullptr;
}

void ActivateFocusWindow() {
  if (QApplication::activePopupWidget() != nullptr) return;
  QWidget* focused = FocusWindowWidget();
  if (focused == nullptr || focused == QApplication::activeWindow()) return;
  // The window system already gave this window the focus and will not say
  // so again: only Qt's own record is put right.
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(focused);
  QT_WARNING_POP
}

class PopupCloseWatcher : public QObject {
 public:
  explicit PopupCloseWatcher(QObject* owner) : QObject(owner) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->windowType() == Qt::Popup) {
      // Qt lets go of the popup after its hide event.
      QTimer::singleShot(0, this, &ActivateFocusWindow);
    }
    return false;
  }
};

}  // namespace

void KeepActiveWindowAfterPopups(QWidget* owner) {
  qApp->installEventFilter(new PopupCloseWatcher(owner));
}

}  // namespace app
