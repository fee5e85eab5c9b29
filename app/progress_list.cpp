#include "app/progress_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <cstdlib>

namespace {

const QColor kBarColor(51, 153, 255);

// The list's own style: the application's, with its frame drawn half a
// pixel further in. The application style strokes the frame with a pen one
// pixel wide centred on the list's edge, half of it outside the list. At a
// fractional scale factor (1.5) that inner half may cover no whole device
// pixel of the list, or only one that the header or the rows paint over, and
// the line vanishes. Moved in by half a pixel, the line is the list's own
// outermost pixel all round, which no child covers; at scale 1 that is the
// very pixel the style draws anyway.
class InsideFrameStyle : public QProxyStyle {
 public:
  explicit InsideFrameStyle(QObject* owner)
      : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
    setParent(owner);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_Frame) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    painter->save();
    painter->translate(0.5, 0.5);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    painter->restore();
  }
};

}  // namespace

int ProgressValueOf(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // strtol reads exactly what atoi reads, without atoi's undefined overflow.
  // Values far outside 1..100 are clamped so that they fit an int; they are
  // no percentage either way.
  const long value = std::strtol(bytes.constData(), nullptr, 10);
  if (value > 1000 || value < -1000) return value > 0 ? 1001 : -1001;
  return static_cast<int>(value);
}

void DrawProgressCell(QPainter* painter, const QRect& cell, const QString& text,
                      const QColor& window) {
  painter->save();
  painter->fillRect(cell, window);
  QString label = text;
  const int n = ProgressValueOf(text);
  if (n >= 1 && n <= 100) {
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::white);
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    const int right = cell.left() + 1 + cell.width() * n / 100;
    painter->fillRect(
        QRect(QPoint(cell.left() + 1, cell.top() + 1), QPoint(right - 1, cell.bottom() - 1)),
        kBarColor);
    label = QStringLiteral("%1%").arg(n);
  }
  if (!label.isEmpty()) {
    painter->setPen(Qt::black);
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, label);
  }
  painter->restore();
}

void ProgressCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The selection colour does not cover this cell: it keeps the window colour.
  ::DrawProgressCell(painter, option.rect, index.data(Qt::DisplayRole).toString(),
                     option.palette.color(QPalette::Active, QPalette::Base));
}

CProgressList::CProgressList(QWidget* parent)
    : QTreeWidget(parent), delegate_(new ProgressCellDelegate(this)) {
  // Only the list itself: its header and rows keep the application style.
  setStyle(new InsideFrameStyle(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  SetProgressColumn(0);
}

CProgressList::~CProgressList() = default;

void CProgressList::SetProgressColumn(int column) {
  if (progressColumn_ >= 0) setItemDelegateForColumn(progressColumn_, nullptr);
  progressColumn_ = column;
  if (column >= 0) setItemDelegateForColumn(column, delegate_);
}

int CProgressList::GetItemCount() const { return topLevelItemCount(); }

int CProgressList::InsertItem(int row, const QString& text) {
  if (row < 0 || row > topLevelItemCount()) row = topLevelItemCount();
  auto* item = new QTreeWidgetItem();
  item->setText(0, text);
  insertTopLevelItem(row, item);
  return row;
}

void CProgressList::SetItemText(int row, int column, const QString& text) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

QString CProgressList::GetItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr ? item->text(column) : QString();
}

void CProgressList::DeleteItem(int row) { delete takeTopLevelItem(row); }

void CProgressList::DeleteAllItems() { clear(); }

void CProgressList::DrawProgressCell(int item, int subItem, const QRect& cell,
                                     QPainter* painter) const {
  ::DrawProgressCell(painter, cell, GetItemText(item, subItem),
                     palette().color(QPalette::Active, QPalette::Base));
}
