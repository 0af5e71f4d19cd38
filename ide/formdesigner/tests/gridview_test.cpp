// The grid on a real canvas, offscreen: typed text is drawn, a caret blink touches only the
// editor, the check image has its grey lines, and a wide column brings the horizontal bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "gridfixture.h"
#include "gridview.h"
#include "qv.h"

namespace tw::form {
namespace {

// Opens a real window with a 5 x 3 grid for each test, so that input goes through the event queue
// and results can be read from the drawn canvas as well as from the model.
class GridView : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    window_ = qv::OpenWindow(qv::Any, 0, 0, 420, 320, "grid");
    grid_ = CreateGrid(0, 0, 418, 318, window_, 5, 3, 20, 50, "Segoe UI", 10, 0);
    drain();
  }
  void TearDown() override {
    // The grid is freed while its window still exists; only then is everything reset.
    FreeGrid(grid_);
    qv::ResetAll();
  }
  // Empties the event queue. The tests do this after sending input and before they look at the
  // model or the canvas.
  static void drain() {
    while (qv::WindowEvent() != qv::NoEvent) {
    }
  }
  QImage canvas() { return qv::gadgetWidget(GridCanvas(grid_))->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  GridControl& g() { return GridModel(grid_); }
  // The middle of a cell on the canvas.
  QPoint cell(int column, int row) {
    const GridPositions p = PlaceGrid(g());
    return {p.columns[size_t(column)].start + 10, p.rows[size_t(row)].start + 10};
  }
  // The bounds of a QRect are inclusive, hence the <= in both loops.
  static int darkPixels(const QImage& image, QRect area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(image.pixel(x, y)) < 100) ++dark;
    return dark;
  }
  int window_ = 0;
  // The fixture has the same name as the grid's own type, so that type must be qualified here.
  form::GridView* grid_ = nullptr;
};

TEST_F(GridView, TypedTextIsDrawnAndTheCaretBlinksInTheEditorOnly) {
  const QPoint at = cell(1, 1);
  // cell() points 10 pixels into the cell, so the area starts 1 pixel inside and its 48 x 18
  // pixels stay clear of the borders of a 50 x 20 cell.
  const QRect area(at.x() - 9, at.y() - 9, 48, 18);
  EXPECT_EQ(darkPixels(canvas(), area), 0);
  qv::SendMouse(GridCanvas(grid_), {at});
  drain();
  qv::SendText(window_, "WW");
  drain();
  ASSERT_TRUE(GridIsEditing(&g()));
  EXPECT_EQ(GetGridCellText(g(), 1, 1), "WW");
  const QImage typed = canvas();
  EXPECT_GT(darkPixels(typed, area), 10);
  qv::GrabWindow(window_, QStringLiteral(TW_BINARY_DIR) + "/ide/formdesigner/grid-typing.png");
  const QRect editor(g().edLeft, g().edTop, g().edRight - g().edLeft - 1, g().edBottom - g().edTop - 1);
  // Two blinks here and one more below make three. With an odd number, a caret that toggles ends
  // up in the opposite state to the one in the first image.
  for (int i = 0; i < 2; ++i) {
    qv::PostEvent(qv::TimerEvent, window_, kGridTimerFast);
    qv::PostEvent(qv::TimerEvent, window_, kGridTimerBlink);
    drain();
  }
  qv::PostEvent(qv::TimerEvent, window_, kGridTimerBlink);
  drain();
  const QImage blinked = canvas();
  int changedInside = 0;
  for (int y = 0; y < typed.height(); ++y)
    for (int x = 0; x < typed.width(); ++x)
      if (typed.pixel(x, y) != blinked.pixel(x, y)) {
        EXPECT_TRUE(editor.contains(x, y)) << x << "," << y;
        ++changedInside;
      }
  // Without this the loop above would also pass if nothing had changed at all.
  EXPECT_GT(changedInside, 0) << "the caret went";
  // Enter ends the edit: the text stays drawn in the cell.
  qv::SendKey(window_, 13);
  drain();
  EXPECT_FALSE(GridIsEditing(&g()));
  EXPECT_GT(darkPixels(canvas(), area), 10);
}

TEST_F(GridView, CheckImageHasItsGreyLines) {
  SetGridCellKind(g(), 2, 0, GridCheckCell);
  // For a check cell the callback value is the checked state: 1 draws the mark, 0 the blank image.
  SetGridCellCallback(g(), 2, 0, 1);
  UpdateGrid(grid_);
  const GridPositions p = PlaceGrid(g());
  const GridSpan& c = p.columns[2];
  const GridSpan& r = p.rows[0];
  // The 16 x 16 image is centred in its cell with the halves rounded down: 17 pixels in for a
  // column 50 wide and 2 down for a row 20 high.
  const int x0 = c.start + (c.end() - c.start - 16) / 2, y0 = r.start + (r.end() - r.start - 16) / 2;
  const QImage image = canvas();
  const QPoint points[] = {{6, 10}, {12, 4}, {7, 11}, {12, 6}, {4, 8}, {4, 6}, {5, 9}, {6, 8}};
  for (const QPoint& pt : points) EXPECT_EQ(image.pixel(x0 + pt.x(), y0 + pt.y()) & 0xFFFFFF, 0x808080u) << pt.x() << "," << pt.y();
  // A point off the lines must differ, or a plain grey square would pass as well.
  EXPECT_NE(image.pixel(x0 + 1, y0 + 1) & 0xFFFFFF, 0x808080u);
  SetGridCellCallback(g(), 2, 0, 0);
  UpdateGrid(grid_);
  EXPECT_NE(canvas().pixel(x0 + 6, y0 + 10) & 0xFFFFFF, 0x808080u) << "unchecked: the blank image";
}

// Follows a resize by mouse from hover to drag, then undoes it through the model. A bar gadget of
// 0 means there is no bar.
TEST_F(GridView, WideColumnBringsTheHorizontalBarAndNarrowRemovesIt) {
  const int canvas = GridCanvas(grid_);
  ASSERT_EQ(GridBarGadget(grid_, true), 0);
  const int tall = qv::GadgetHeight(canvas);
  EXPECT_EQ(tall, 318);
  // A person moves onto the first column's border and drags it far to the right.
  const GridPositions p = PlaceGrid(g());
  const int border = p.columns[0].end();
  // The move is sent straight to the widget with no button down, since hovering alone must pick
  // the column to resize and change the cursor shape.
  QMouseEvent hover(QEvent::MouseMove, QPointF(border + 1, 8), QPointF(border + 1, 8), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(qv::gadgetWidget(canvas), &hover);
  drain();
  EXPECT_EQ(g().resizeCol, 0);
  EXPECT_EQ(qv::gadgetWidget(canvas)->cursor().shape(), Qt::SizeHorCursor);
  // Presses on the border and lets go at x 410, close to the right edge of the canvas, which
  // pushes the other columns out of view.
  qv::SendMouse(canvas, {QPoint(border + 1, 8), QPoint(410, 8)});
  drain();
  EXPECT_GT(GridColumnWidth(g(), 0), 300);
  EXPECT_NE(GridBarGadget(grid_, true), 0);
  // The bar takes its 18 pixels from the canvas height, 318 to 300, and they come back once the
  // column is narrow.
  EXPECT_EQ(qv::GadgetHeight(canvas), tall - 18);
  SetGridColumnWidth(g(), 0, 50, 0);
  // The width was changed in the model only, so the view has to be updated before its gadgets are
  // checked.
  UpdateGrid(grid_);
  EXPECT_EQ(GridBarGadget(grid_, true), 0);
  EXPECT_EQ(qv::GadgetHeight(canvas), tall);
}

// The dump looks the grid up by its window and puts a line with the canvas number before the
// model's own dump. A window number without a grid gives an empty text.
TEST_F(GridView, TheWindowsGridIsDumpedWithItsCanvas) {
  SetGridCellText(g(), 1, 2, "x");
  const QString dump = DumpWindowGrid(window_);
  EXPECT_TRUE(dump.startsWith(QStringLiteral("canvas %1\ngrid 5x3 ").arg(GridCanvas(grid_)))) << dump;
  EXPECT_TRUE(dump.contains("cell 1,2 kind 0 \"x\"\n")) << dump;
  EXPECT_EQ(DumpWindowGrid(window_ + 1), "");
}

// The cursor of a fresh grid is at 0,0, so column 0 shows the selected header colour and column 1
// the plain one.
TEST_F(GridView, HeadersShowNamesNumbersAndTitles) {
  SetGridColumnTitle(g(), 0, "Image URL");
  UpdateGrid(grid_);
  const GridPositions p = PlaceGrid(g());
  EXPECT_GE(g().rowHeaderWidth, 15);
  const QImage image = canvas();
  // The header background where no text is, and text pixels in the title; the cursor's
  // column has the selected colours.
  EXPECT_EQ(image.pixel(p.columns[1].start + 1, 2) & 0xFFFFFF, 0xDAE7F5u);
  EXPECT_EQ(image.pixel(p.columns[0].start + 1, 2) & 0xFFFFFF, 0x1E325Au);
  EXPECT_GT(darkPixels(image, QRect(p.columns[0].start, 2, p.columns[0].size, g().headerHeight - 3)), 5);
  // Row 2 is not the cursor's row, and the area is one pixel smaller on each side so that the
  // borders are not counted.
  EXPECT_GT(darkPixels(image, QRect(1, p.rows[2].start + 1, g().rowHeaderWidth - 2, p.rows[2].size - 2)), 2);
}

}  // namespace
}  // namespace tw::form
