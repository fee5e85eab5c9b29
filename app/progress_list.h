// The file list's list control: a report-view list whose progress column is
// drawn by ProgressCellDelegate. The runs only write plain texts into that
// column ("-", "37", "Completed", ...); a whole number from 1 to 100 is drawn
// as a framed bar with "n%" over it, any other text centred as it is.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class QPainter;

// The number a cell's text stands for, read the way atoi reads it: leading
// white space skipped, an optional sign, the leading digits; 0 without any.
// Values beyond +-1000 come back as +-1001.
int ProgressValueOf(const QString& text);

// Draws one progress cell `cell` holding `text` onto `painter`. `window` is
// the window colour that fills the cell, whether or not its row is selected.
// The frame of a bar is drawn with a black pen over a white brush; the bar,
// RGB(51,153,255), spans from left + 1 to left + 1 + width * n / 100 (so a
// full bar ends one pixel past the cell's right edge), from top + 1 to
// bottom - 1.
void DrawProgressCell(QPainter* painter, const QRect& cell, const QString& text,
                      const QColor& window);

class ProgressCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

class CProgressList : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CProgressList(QWidget* parent = nullptr);
  ~CProgressList() override;

  // The column drawn as progress; 0 until the owner sets it (before it adds
  // its columns or after, either works). A column that does not exist
  // leaves the whole list to the default drawing.
  void SetProgressColumn(int column);

  // Item-text operations in the manner of a list control. Rows out of range
  // are ignored (reads give an empty text).
  int GetItemCount() const;
  int InsertItem(int row, const QString& text);
  void SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  void DeleteItem(int row);
  void DeleteAllItems();

  // Draws cell (`item`, `subItem`) into `cell` of `painter`, as the view does.
  void DrawProgressCell(int item, int subItem, const QRect& cell, QPainter* painter) const;

 private:
  int progressColumn_ = 0;
  ProgressCellDelegate* delegate_;
};
