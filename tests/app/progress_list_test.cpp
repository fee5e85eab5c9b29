// The progress column: cells painted into images and checked pixel by pixel.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPainter>

#include "app/progress_list.h"
#include "tests/app/app_test_support.h"

namespace {

const QColor kWindow(Qt::white);
const QRgb kBar = qRgb(51, 153, 255);
constexpr int kLeft = 10;
constexpr int kTop = 4;
constexpr int kHeight = 18;

// A cell of `width` at (kLeft, kTop) in an image with room around it, so that
// anything drawn outside the cell shows.
QImage PaintCell(const QString& text, int width) {
  QImage image(width + 2 * kLeft, kHeight + 2 * kTop, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter painter(&image);
  DrawProgressCell(&painter, QRect(kLeft, kTop, width, kHeight), text, kWindow);
  painter.end();
  return image;
}

// The x range of bar-coloured pixels on row y: {first, last}, or {-1, -1}.
std::pair<int, int> BarSpan(const QImage& image, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixel(x, y) == kBar) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

// The bounding box of the text's dark pixels (excluding the frame's columns
// and rows), or an empty rectangle.
QRect TextBox(const QImage& image, int width) {
  QRect box;
  for (int y = kTop + 1; y < kTop + kHeight - 1; ++y) {
    for (int x = kLeft + 1; x < kLeft + width - 1; ++x) {
      if (qGray(image.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(ProgressValue, ReadsLikeAtoi) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"37", 37},   {"  42", 42}, {"\t7x", 7},   {"+5", 5},        {"-3", -3},
      {"abc", 0},   {"", 0},      {"-", 0},      {"Completed", 0}, {"100", 100},
      {"101", 101}, {"037", 37},  {"37abc", 37}, {"1e2", 1},       {"99999999999999999999", 1001},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressValueOf(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ProgressCell, BarWidthIsTheCellWidthTimesThePercentage) {
  struct Case {
    int width, percent, barWidth;
  };
  const Case cases[] = {
      {80, 1, 0}, {80, 37, 29}, {80, 100, 80}, {200, 1, 2}, {200, 37, 74}, {200, 100, 200},
  };
  for (const Case& c : cases) {
    const QImage image = PaintCell(QString::number(c.percent), c.width);
    const std::pair<int, int> span = BarSpan(image, kTop + 3);
    if (c.barWidth == 0) {
      EXPECT_EQ(span.first, -1) << c.width << " " << c.percent;
    } else {
      EXPECT_EQ(span.first, kLeft + 1) << c.width << " " << c.percent;
      EXPECT_EQ(span.second - span.first + 1, c.barWidth) << c.width << " " << c.percent;
    }
    // The bar leaves the frame's top and bottom rows alone.
    EXPECT_EQ(BarSpan(image, kTop).first, -1);
    EXPECT_EQ(BarSpan(image, kTop + kHeight - 1).first, -1);
    EXPECT_NE(BarSpan(image, kTop + 1).first == -1, c.barWidth > 0);
    EXPECT_NE(BarSpan(image, kTop + kHeight - 2).first == -1, c.barWidth > 0);
    // The frame: black on the cell's left edge, where no bar covers it.
    EXPECT_EQ(image.pixel(kLeft, kTop + kHeight / 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(kLeft + c.width / 2, kTop), qRgb(0, 0, 0));
    // A full bar reaches one pixel past the cell's right edge.
    if (c.percent == 100) {
      EXPECT_EQ(span.second, kLeft + c.width);
    }
  }
}

TEST(ProgressCell, ANumberWithATailDrawsAsTheNumber) {
  EXPECT_EQ(PaintCell(QStringLiteral("37abc"), 120), PaintCell(QStringLiteral("37"), 120));
  EXPECT_EQ(PaintCell(QStringLiteral(" 37"), 120), PaintCell(QStringLiteral("37"), 120));
  // The label is the number with a percent sign, not the stored text.
  EXPECT_NE(PaintCell(QStringLiteral("37"), 120), PaintCell(QStringLiteral("38"), 120));
}

TEST(ProgressCell, OtherTextsAreCentredWithoutBarOrFrame) {
  const int width = 120;
  for (const char* text :
       {"-", "0", "Completed", "Failed", "Aborted", "Path too long", "101", "-5"}) {
    const QImage image = PaintCell(QString::fromUtf8(text), width);
    EXPECT_EQ(BarSpan(image, kTop + kHeight / 2).first, -1) << text;
    EXPECT_EQ(image.pixel(kLeft, kTop + kHeight / 2), kWindow.rgb()) << text;
    const QRect box = TextBox(image, width);
    ASSERT_FALSE(box.isEmpty()) << text;
    const double centreX = box.left() + box.width() / 2.0;
    const double centreY = box.top() + box.height() / 2.0;
    EXPECT_NEAR(centreX, kLeft + width / 2.0, 2.0) << text;
    EXPECT_NEAR(centreY, kTop + kHeight / 2.0, 3.0) << text;
    // Nothing is drawn outside the cell.
    EXPECT_EQ(image.pixel(kLeft - 1, kTop + kHeight / 2), QColor(Qt::gray).rgb()) << text;
    EXPECT_EQ(image.pixel(kLeft + width, kTop + kHeight / 2), QColor(Qt::gray).rgb()) << text;
  }
}

TEST(ProgressCell, EmptyTextLeavesTheWindowColour) {
  const QImage image = PaintCell(QString(), 80);
  for (int y = kTop; y < kTop + kHeight; ++y) {
    for (int x = kLeft; x < kLeft + 80; ++x)
      ASSERT_EQ(image.pixel(x, y), kWindow.rgb()) << x << "," << y;
  }
}

TEST(ProgressCell, BarLabelIsCentred) {
  const QImage image = PaintCell(QStringLiteral("100"), 200);
  const QRect box = TextBox(image, 200);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_NEAR(box.left() + box.width() / 2.0, kLeft + 100.0, 2.0);
}

class ProgressListTest : public ::testing::Test {
 protected:
  ProgressListTest() {
    list.setHeaderLabels(
        {QStringLiteral("XPS Files (2)"), QStringLiteral("Size"), QStringLiteral("Status")});
    list.resize(400, 120);
    for (int column = 0; column < 3; ++column) list.setColumnWidth(column, 120);
    list.InsertItem(0, QStringLiteral("a.xps"));
    list.InsertItem(1, QStringLiteral("b.xps"));
    for (int row = 0; row < 2; ++row) {
      list.SetItemText(row, 1, QStringLiteral("12 KB"));
      list.SetItemText(row, 2, QStringLiteral("50"));
    }
    list.show();
  }

  // The colours found in the middle row of cell (row, column) as drawn.
  QImage CellImage(int row, int column) {
    const QRect cell = list.visualRect(list.model()->index(row, column));
    const QImage image = list.viewport()->grab().toImage();
    return image.copy(cell);
  }

  static bool Contains(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == colour) return true;
      }
    }
    return false;
  }

  CProgressList list;
};

TEST_F(ProgressListTest, TheProgressColumnDrawsABar) {
  list.SetProgressColumn(2);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(1, 2), QStringLiteral("50"));
  EXPECT_TRUE(Contains(CellImage(0, 2), kBar));
  EXPECT_FALSE(Contains(CellImage(0, 1), kBar));
}

TEST_F(ProgressListTest, ASelectedRowKeepsTheWindowColourInTheProgressCell) {
  list.SetProgressColumn(2);
  list.SetItemText(1, 2, QStringLiteral("Completed"));
  list.topLevelItem(1)->setSelected(true);
  const QRgb highlight = list.palette().color(QPalette::Active, QPalette::Highlight).rgb();
  const QImage progress = CellImage(1, 2);
  EXPECT_FALSE(Contains(progress, highlight));
  EXPECT_EQ(progress.pixel(2, progress.height() / 2), kWindow.rgb());
  // The other cells of the row show the selection.
  EXPECT_TRUE(Contains(CellImage(1, 1), highlight));
}

TEST_F(ProgressListTest, AColumnThatDoesNotExistLeavesTheListToItsDefaultDrawing) {
  list.SetProgressColumn(7);
  EXPECT_FALSE(Contains(CellImage(0, 2), kBar));
}

TEST_F(ProgressListTest, ItemOperationsIgnoreRowsOutOfRange) {
  list.SetItemText(5, 2, QStringLiteral("x"));
  EXPECT_EQ(list.GetItemText(5, 2), QString());
  list.DeleteItem(0);
  EXPECT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("b.xps"));
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
