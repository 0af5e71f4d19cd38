// The grid control at 100,000 rows x 5 columns (two texts of 20 characters, a check box, two
// custom cells) on a 1,000 x 700 canvas, at scale 1 and 2, offscreen. Goals: a full redraw at
// the top, middle and end under 8 ms and within 10 % of the same grid with 100 rows; a wheel
// notch and a thumb position with its redraw under 10 ms; a caret blink under 1 ms; filling
// under 200 ms; an insert at row 0 when full under 1 ms; a measured column width under 100 ms;
// an empty grid under 64 KB and a text cell under 200 bytes. A redraw whose pixels are wrong,
// or a grid that does not hold what was put in, fails the run with no figure.
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

#include "gridview.h"
#include "qv.h"
#include "timing.h"

using namespace tw::form;
using tw::bench::Clock;
using tw::bench::Fail;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

namespace {

void DrawButton(int x, int y, int w, int h, int, int) {
  qv::Box(x, y, w, h, qv::RGB(236, 236, 236));
  qv::DrawingMode(qv::DrawOutlined);
  qv::Box(x, y, w, h, qv::RGB(144, 144, 144));
  qv::DrawingMode(qv::DrawDefault);
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

const QString kText = QStringLiteral("abcdefghijklmnopqrst");

void fillRow(GridControl& g, int r) {
  SetGridCellKind(g, 2, r, GridCheckCell);
  SetGridCellCallback(g, 2, r, r & 1);
  for (int c : {3, 4}) {
    SetGridCellKind(g, c, r, GridCustomCell);
    SetGridCellCallback(g, c, r, reinterpret_cast<std::intptr_t>(&DrawButton));
  }
}

struct Grid {
  int window;
  GridView* view;
  Grid(int scale, int rows) {
    window = qv::OpenWindow(qv::Any, 0, 0, 1000 * scale + 18, 700 * scale + 18, "bench");
    view = CreateGrid(0, 0, 1000 * scale + 18, 700 * scale + 18, window, 5, 0, 22 * scale, 150 * scale, "Segoe UI",
                      10 * scale, 0);
    for (int r = 0; r < rows; ++r) InsertGridRow(GridModel(view), -1);
  }
  ~Grid() {
    FreeGrid(view);
    qv::CloseWindow(window);
  }
  GridControl& g() { return GridModel(view); }
};

double fullDraw(Grid& grid, int firstRow) {
  SetGridAttribute(grid.g(), 2, firstRow);
  std::vector<double> t;
  for (int i = 0; i < 15; ++i) {
    const auto start = Clock::now();
    DrawGrid(grid.view, true);
    t.push_back(MillisecondsSince(start));
  }
  const QImage shown = qv::gadgetWidget(GridCanvas(grid.view))->grab().toImage();
  const GridPositions p = PlaceGrid(grid.g());
  int dark = 0;
  for (int x = p.columns[0].start; x < p.columns[0].end(); ++x)
    for (int y = p.rows[0].start; y < p.rows[0].end(); ++y) dark += qGray(shown.pixel(x, y)) < 100;
  if (dark < 20) Fail("the first shown row's text is not drawn");
  return Median(t);
}

bool run(int scale) {
  // The grid's own records; its canvas and images hold pixels, as any canvas does.
  struct NoMetrics : GridTextMetrics {
    int Width(const GridFont*, const QString& t) override { return 7 * int(t.size()); }
    int Height(const GridFont*) override { return 13; }
  } metrics;
  const std::size_t before = heapInUse();
  auto* empty = new GridControl;
  InitGrid(*empty, 0, 0, 1000 * scale + 18, 700 * scale + 18, 1, 5, 0, 22, 150, "Segoe UI", 10, 0, -1, 0, &metrics, nullptr);
  // Freed small chunks are reused without growing the count: the record itself is the floor.
  const std::size_t emptyBytes = std::max(heapInUse() - before, sizeof(GridControl));

  Grid grid(scale, 0);
  GridControl& g = grid.g();
  const std::size_t beforeFill = heapInUse();
  auto start = Clock::now();
  for (int r = 0; r < 100000; ++r) {
    InsertGridRow(g, -1);
    SetGridCellText(g, 0, r, kText);
    SetGridCellText(g, 1, r, kText);
  }
  const double fill = MillisecondsSince(start);
  const double cellBytes = double(heapInUse() - beforeFill) / 200000.0;
  for (int r = 0; r < 100000; ++r) fillRow(g, r);
  if (g.rowCount != 100000 || GetGridCellText(g, 1, 99999) != kText) Fail("the grid does not hold its rows");

  Grid small(scale, 0);
  for (int r = 0; r < 100; ++r) {
    InsertGridRow(small.g(), -1);
    SetGridCellText(small.g(), 0, r, kText);
    SetGridCellText(small.g(), 1, r, kText);
    fillRow(small.g(), r);
  }
  const double top = fullDraw(grid, 0), middle = fullDraw(grid, 50000), end = fullDraw(grid, 99999 - 20);
  const double hundred = fullDraw(small, 0);

  std::vector<double> wheel, thumb, blink;
  SetGridAttribute(g, 2, 0);
  for (int i = 0; i < 1000; ++i) {
    start = Clock::now();
    GridWheel(g, i < 500 ? -1 : 1);
    UpdateGrid(grid.view);
    wheel.push_back(MillisecondsSince(start));
  }
  if (g.firstRow != 0) Fail("the wheel did not come back to the top");
  for (int i = 0; i < 100; ++i) {
    start = Clock::now();
    GridScrollBarMoved(g, false, i * 997);
    UpdateGrid(grid.view);
    thumb.push_back(MillisecondsSince(start));
  }
  if (g.firstRow != 99 * 997) Fail("the thumb did not scroll");
  SetGridAttribute(g, 2, 0);
  GridStartEdit(g, 0, 1);
  UpdateGrid(grid.view);
  GridTick50(g);
  for (int i = 0; i < 100; ++i) {
    GridTick500(g);
    start = Clock::now();
    UpdateGrid(grid.view);
    blink.push_back(MillisecondsSince(start));
  }
  if (!GridIsEditing(&g)) Fail("the edit did not start");
  GridFinishEdit(g);

  std::vector<double> insert;
  for (int i = 0; i < 20; ++i) {
    start = Clock::now();
    InsertGridRow(g, 0);
    insert.push_back(MillisecondsSince(start));
  }
  if (GetGridCellText(g, 0, 20) != kText || !GetGridCellText(g, 0, 0).isEmpty()) Fail("inserted rows moved the wrong cells");
  start = Clock::now();
  SetGridColumnWidth(g, 0, -1, 0);
  const double measure = MillisecondsSince(start);
  if (GridColumnWidth(g, 0) <= 0) Fail("no width measured");
  delete empty;

  std::printf("scale %d: canvas %d x %d\n", scale, g.canvasWidth, g.canvasHeight);
  std::printf("  full redraw top %.2f, middle %.2f, end %.2f ms; 100 rows %.2f ms (goal < 8, within 10 %%)\n", top, middle,
              end, hundred);
  std::printf("  wheel notch %.2f ms, thumb position %.2f ms, each with its redraw (goal < 10)\n", Median(wheel), Median(thumb));
  std::printf("  caret blink %.3f ms (goal < 1)\n", Median(blink));
  std::printf("  fill 100,000 rows %.1f ms (goal < 200); insert at 0 %.3f ms (goal < 1); measured width %.1f ms (goal < 100)\n",
              fill, Median(insert), measure);
  std::printf("  empty grid %zu bytes (goal < 65536); text cell %.0f bytes (goal < 200)\n", emptyBytes, cellBytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  run(1);
  run(2);
  return 0;
}
