#include "app/converter_dlg.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "app/about.h"
#include "app/artwork.h"
#include "app/control_table.h"
#include "app/dialog_units.h"
#include "app/directory.h"
#include "app/edition.h"
#include "app/maindlg.h"
#include "app/page.h"
#include "app/ppre.h"
#include "app/window_activation.h"
#include "app/window_placement.h"
#include "engine/settings.h"

namespace {

using app::ControlKind;
using app::kHidden;

// Control ids of the main window.
enum : int {
  kTopSkin = 1000,
  kLeftSkinUpper = 1001,
  kTitleArea = 1002,
  kMinimize = 1003,
  kMinimizeHot = 1004,
  kLeftSkinLower = 1005,
  kClose = 1006,
  kCloseHot = 1007,
  kTitleLabel = 1008,
  kPageFrame = 1009,
  kTabArea1 = 1010,
  kMarker1 = 1015,
  kTab1AllFormats = 1020,
  kTab1AllFormatsHot = 1021,
  kTab2 = 1022,
  kTab2Hot = 1023,
  kTab3 = 1024,
  kTab3Hot = 1025,
  kTab4 = 1026,
  kTab4Hot = 1027,
  kRightSkin = 1028,
  kBottomSkin = 1029,
  kTab1Tiff = 1132,
  kTab1TiffHot = 1133,
};

constexpr QSize kWindowUnits(515, 326);
constexpr int kCornerEllipse = 15;
const QColor kStaticTextColor(205, 230, 155);
constexpr int kTitleCellHeight = 16;

constexpr int kTab1Normal = app::IsTiffEdition() ? kTab1Tiff : kTab1AllFormats;
constexpr int kTab1Hot = app::IsTiffEdition() ? kTab1TiffHot : kTab1AllFormatsHot;

// The region of a rounded rectangle with corner ellipses `ellipse` pixels wide
// and high, covering the pixels a rounded-rectangle region covers.
QRegion RoundedRegion(const QSize& size, int ellipse) {
  QBitmap mask(size);
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::color1);
  painter.drawRoundedRect(QRect(QPoint(0, 0), size), ellipse / 2.0, ellipse / 2.0);
  painter.end();
  return QRegion(mask);
}

}  // namespace

CConverterDlg::CConverterDlg(const std::string& settingsPath, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowIcon(artwork::Icon(128));
  app::SetSettingsPath(settingsPath);
  setFont(dlu::DialogFont());
  setMouseTracking(true);
  setFixedSize(dlu::ToPixels(kWindowUnits));
  setMask(RoundedRegion(size(), kCornerEllipse));
  setWindowTitle(QString::fromUtf8(app::kProductName));
  // Placed before the pages are made: the message boxes of their start (a
  // missing library, the autorun start's folders) centre on the window.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(app::PlaceOnScreen(screen->availableGeometry(), size()));
  }
  BuildSkin();
  CaptureSkinLayout();
  SetTitle();
  CreatePages();
  InitTabImages();
  StartAutorun();
  app::SwallowEnterAndEscape(this);
  app::KeepActiveWindowAfterPopups(this);
}

CConverterDlg::~CConverterDlg() {
  // Each page writes its settings while it is still whole.
  for (int n = 1; n <= 4; ++n) {
    if (CPage* page = Page(n)) page->DestroyPage();
  }
  delete about_;
  delete list_;
  delete options_;
  delete monitor_;
}

void CConverterDlg::BuildSkin() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(78, 140, 52));
  palette.setColor(QPalette::WindowText, kStaticTextColor);
  setPalette(palette);
  // Pictures and frames of the template, in template order.
  app::BuildControls(
      this, {
                {kTopSkin, ControlKind::Picture, nullptr, 0, 0, 515, 36, 0, 143},
                {kLeftSkinUpper, ControlKind::Picture, nullptr, 0, 36, 113, 177, 0, 141},
                {kLeftSkinLower, ControlKind::Picture, nullptr, 0, 191, 113, 135, 0, 140},
                {kRightSkin, ControlKind::Picture, nullptr, 509, 36, 6, 287, 0, 142},
                {kBottomSkin, ControlKind::Picture, nullptr, 113, 317, 402, 9, 0, 139},
                {kTitleArea, ControlKind::Frame, nullptr, 0, 0, 468, 20, kHidden},
                {kMinimize, ControlKind::Picture, nullptr, 468, 0, 20, 14, 0, 144},
                {kClose, ControlKind::Picture, nullptr, 488, 0, 20, 14, 0, 134},
                {kMinimizeHot, ControlKind::Picture, nullptr, 468, 0, 20, 14, kHidden, 145},
                {kCloseHot, ControlKind::Picture, nullptr, 488, 0, 20, 14, kHidden, 135},
                {kTitleLabel, ControlKind::Text, "Static", 20, 5, 231, 16},
                {kPageFrame, ControlKind::Frame, nullptr, 398, 57, 94, 39},
                {1010, ControlKind::Frame, nullptr, 10, 30, 90, 20, kHidden},
                {1011, ControlKind::Frame, nullptr, 10, 60, 90, 20, kHidden},
                {1012, ControlKind::Frame, nullptr, 10, 90, 90, 20, kHidden},
                {1013, ControlKind::Frame, nullptr, 10, 120, 90, 20, kHidden},
                {kMarker1, ControlKind::Picture, nullptr, 103, 38, 10, 11, 0, 136},
                {1016, ControlKind::Picture, nullptr, 103, 68, 10, 11, kHidden, 136},
                {1017, ControlKind::Picture, nullptr, 103, 98, 10, 11, kHidden, 136},
                {1018, ControlKind::Picture, nullptr, 103, 128, 10, 11, kHidden, 136},
                {kTab1AllFormats, ControlKind::Picture, nullptr, 126, 48, 90, 22, kHidden, 176},
                {kTab1AllFormatsHot, ControlKind::Picture, nullptr, 222, 48, 90, 22, kHidden, 177},
                {kTab1Tiff, ControlKind::Picture, nullptr, 126, 168, 90, 22, kHidden, 178},
                {kTab1TiffHot, ControlKind::Picture, nullptr, 222, 168, 90, 22, kHidden, 179},
                {kTab2, ControlKind::Picture, nullptr, 126, 78, 90, 22, kHidden, 137},
                {kTab2Hot, ControlKind::Picture, nullptr, 222, 78, 90, 22, kHidden, 138},
                {kTab3, ControlKind::Picture, nullptr, 126, 108, 90, 22, kHidden, 132},
                {kTab3Hot, ControlKind::Picture, nullptr, 222, 108, 90, 22, kHidden, 133},
                {kTab4, ControlKind::Picture, nullptr, 126, 138, 90, 22, kHidden, 130},
                {kTab4Hot, ControlKind::Picture, nullptr, 222, 138, 90, 22, kHidden, 131},
            });
  pageFrame_ = app::Control<QFrame>(this, kPageFrame);
  // The page frame holds the pages: a widget transparent for the mouse takes
  // its children out of hit-testing with it, so this frame must not be.
  pageFrame_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  pageFrame_->installEventFilter(this);  // its Enter clears the highlights
  titleLabel_ = app::Control<QLabel>(this, kTitleLabel);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QWidget* CConverterDlg::Child(int id) const { return app::Control<QWidget>(this, id); }

void CConverterDlg::SetChildShown(int id, bool shown) {
  if (QWidget* child = Child(id)) child->setVisible(shown);
}

void CConverterDlg::SetTitle() {
  titleLabel_->setText(QString::fromUtf8(app::kProductName));
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(dlu::PixelSizeForCellHeight(font, kTitleCellHeight));
  titleLabel_->setFont(font);
  QPalette palette = titleLabel_->palette();
  palette.setColor(QPalette::WindowText, kStaticTextColor);
  titleLabel_->setPalette(palette);
}

void CConverterDlg::CaptureSkinLayout() {
  titleRect_ = Child(kTitleArea)->geometry();
  minimizeRect_ = Child(kMinimize)->geometry();
  closeRect_ = Child(kClose)->geometry();
  titleLabelRect_ = Child(kTitleLabel)->geometry();
  for (int n = 0; n < 4; ++n) tabRects_[n] = Child(kTabArea1 + n)->geometry();
  // The page frame fills the space between the skin pictures.
  const QRect top = Child(kTopSkin)->geometry();
  const QRect left = Child(kLeftSkinUpper)->geometry();
  const QRect right = Child(kRightSkin)->geometry();
  const QRect bottom = Child(kBottomSkin)->geometry();
  const int x = left.x() + left.width();
  const int y = top.y() + top.height();
  pageFrame_->setGeometry(x, y, right.x() - x, bottom.y() - y);
}

void CConverterDlg::CreatePages() {
  about_ = new CAbout(this, pageFrame_);
  list_ = new CMaindlg(this, pageFrame_);
  options_ = new CPPre(this, pageFrame_);
  monitor_ = new CDirectory(this, pageFrame_);
  const QRect client = pageFrame_->rect();
  for (CPage* page : {static_cast<CPage*>(about_), static_cast<CPage*>(list_),
                      static_cast<CPage*>(options_), static_cast<CPage*>(monitor_)}) {
    page->setGeometry(client);
    connect(page, &CPage::ConvertingStateChanged, this, &CConverterDlg::OnConvertingState);
    connect(page, &CPage::CloseRequested, this, &QDialog::reject);
  }
}

void CConverterDlg::InitTabImages() {
  const QSize tabSize = Child(kTab4)->size();
  auto placeTab = [&](int normal, int hot, int area) {
    const QPoint corner = tabRects_[area].topLeft();
    Child(normal)->setGeometry(QRect(corner, tabSize));
    Child(hot)->setGeometry(QRect(corner, tabSize));
    Child(normal)->show();
  };
  placeTab(kTab1Normal, kTab1Hot, 0);
  list_->show();
  placeTab(kTab2, kTab2Hot, 1);
  placeTab(kTab3, kTab3Hot, 2);
  placeTab(kTab4, kTab4Hot, 3);
}

void CConverterDlg::StartAutorun() {
  if (settings::Read(app::SettingsPath(), settings::kAutoRun) != 1) return;
  converting_ = 1;
  currentPage_ = 2;
  HideAllPages();
  SetChildShown(kMarker1 + 1, true);
  monitor_->show();
}

CPage* CConverterDlg::Page(int n) const {
  switch (n) {
    case 1:
      return list_;
    case 2:
      return monitor_;
    case 3:
      return options_;
    case 4:
      return about_;
    default:
      return nullptr;
  }
}

QRect CConverterDlg::TabRect(int n) const { return n >= 1 && n <= 4 ? tabRects_[n - 1] : QRect(); }

void CConverterDlg::HideAllPages() {
  for (int n = 0; n < 4; ++n) SetChildShown(kMarker1 + n, false);
  about_->hide();
  list_->hide();
  monitor_->hide();
  options_->hide();
}

void CConverterDlg::ShowPage(int n) {
  currentPage_ = n;
  HideAllPages();
  SetChildShown(kMarker1 + n - 1, true);
  Page(n)->show();
  // Hiding a page moves the focus on only to a control that is still
  // shown, and with every page hidden there is none: the focus would stay
  // on the hidden control and take the keys typed next. The window keeps it
  // instead, until a control of the shown page is clicked or tabbed to.
  if (const QWidget* focus = QApplication::focusWidget(); focus != nullptr && !focus->isVisible()) {
    setFocus();
  }
}

int CConverterDlg::OnConvertingState(int state) {
  converting_ = state;
  return 1;
}

void CConverterDlg::RefuseWhileConverting() {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kProductName),
                  QString::fromUtf8(kRefusalText), QMessageBox::Ok, this);
  box.exec();
  // The window saw no mouse move while the message was up: its highlights
  // follow the mouse from where it now is, not from the refused click.
  OnMouseMove(mapFromGlobal(QCursor::pos()));
}

void CConverterDlg::ClearHighlights() {
  for (int id :
       {kMinimizeHot, kCloseHot, kTab1AllFormatsHot, kTab1TiffHot, kTab2Hot, kTab3Hot, kTab4Hot}) {
    SetChildShown(id, false);
  }
}

void CConverterDlg::OnMouseMove(const QPoint& point) {
  SetChildShown(kMinimizeHot, minimizeRect_.contains(point));
  SetChildShown(kCloseHot, closeRect_.contains(point));
  if (tabRects_[0].contains(point)) {
    SetChildShown(kTab1Hot, true);
  } else {
    SetChildShown(kTab1AllFormatsHot, false);
    SetChildShown(kTab1TiffHot, false);
  }
  SetChildShown(kTab2Hot, tabRects_[1].contains(point));
  SetChildShown(kTab3Hot, tabRects_[2].contains(point));
  SetChildShown(kTab4Hot, tabRects_[3].contains(point));
}

void CConverterDlg::OnLButtonUp(const QPoint& point) {
  if (minimizeRect_.contains(point)) {
    showMinimized();
    SetChildShown(kMinimizeHot, false);
    return;
  }
  if (closeRect_.contains(point)) {
    if (converting_ == 1) {
      RefuseWhileConverting();
      return;
    }
    accept();
    return;
  }
  for (int n = 1; n <= 4; ++n) {
    if (!tabRects_[n - 1].contains(point)) continue;
    if (converting_ == 1) {
      RefuseWhileConverting();
      return;
    }
    if (n != currentPage_) ShowPage(n);
    return;
  }
}

void CConverterDlg::closeEvent(QCloseEvent* event) {
  if (converting_ == 1) {
    RefuseWhileConverting();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

bool CConverterDlg::eventFilter(QObject* watched, QEvent* event) {
  // Moves over the pages are the pages', never the window's: a pointer that
  // enters the page frame has left every picture, whether or not it crossed
  // the background on its way.
  if (watched == pageFrame_ && event->type() == QEvent::Enter) ClearHighlights();
  return QDialog::eventFilter(watched, event);
}

void CConverterDlg::leaveEvent(QEvent* event) {
  // A pointer that leaves the window from a picture at its edge, or jumps
  // off it, sends no move over the background that would clear the picture.
  ClearHighlights();
  QDialog::leaveEvent(event);
}

void CConverterDlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
  }
  OnMouseMove(point);
  QDialog::mouseMoveEvent(event);
}

void CConverterDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && titleRect_.contains(event->position().toPoint())) {
    // The window system moves the window with the mouse; where it cannot,
    // the window follows the mouse itself.
    QWindow* handle = windowHandle();
    dragging_ = handle == nullptr || !handle->startSystemMove();
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QDialog::mousePressEvent(event);
}

void CConverterDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = false;
    OnLButtonUp(event->position().toPoint());
  }
  QDialog::mouseReleaseEvent(event);
}

void CConverterDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(pageFrame_->geometry(), Qt::white);
  QDialog::paintEvent(event);
}

void CConverterDlg::resizeEvent(QResizeEvent* event) {
  setMask(RoundedRegion(size(), kCornerEllipse));
  QDialog::resizeEvent(event);
}
