#include "app/page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "app/dialog_units.h"

namespace app {
namespace {

class EnterEscapeFilter : public QObject {
 public:
  explicit EnterEscapeFilter(QWidget* root) : QObject(root), root_(root) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsEnterOrEscape(event) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == root_ || root_->isAncestorOf(widget);
  }

 private:
  QWidget* root_;
};

}  // namespace

bool IsEnterOrEscape(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

void SwallowEnterAndEscape(QWidget* root) { qApp->installEventFilter(new EnterEscapeFilter(root)); }

}  // namespace app

CPage::CPage(CConverterDlg*, QWidget* parent, QSize sizeInUnits) : QWidget(parent) {
  setFont(dlu::DialogFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  // Text takes the standard colours of each state, not the black line colour
  // of the frame the page sits in, so disabled controls show grey.
  const QPalette standard = QApplication::palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, standard.color(group, QPalette::WindowText));
  }
  setPalette(palette);
  // Mouse moves over a page are the page's, never the main window's.
  setAttribute(Qt::WA_NoMousePropagation);
  resize(dlu::ToPixels(sizeInUnits));
  hide();
  app::SwallowEnterAndEscape(this);
}

CPage::~CPage() = default;

void CPage::setVisible(bool visible) {
  const bool wasVisible = !isHidden();
  QWidget::setVisible(visible);
  if (wasVisible != visible) OnShowWindow(visible);
}

void CPage::DestroyPage() {
  if (destroyed_) return;
  destroyed_ = true;
  OnDestroy();
}

void CPage::OnShowWindow(bool) {}

void CPage::OnDestroy() {}

void CPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}
