// The grid control on the window layer: its canvas, scroll bars and window timers, the drawing
// of headers, cells and the in-cell editor, and the canvas events fed to the grid.
#pragma once
#include "grid.h"

#include <memory>
#include <vector>

namespace tw::form {

constexpr int kGridTimerFast = 145875;  // 50 ms: caret and auto-scroll
constexpr int kGridTimerBlink = 145876; // 500 ms: caret blink

// A custom cell's drawing, on the grid's drawing target: its box and its cell.
using GridCellDrawer = void (*)(int x, int y, int width, int height, int column, int row);

struct GridView;

// `canvas` is the canvas's gadget number, or qv::Any.
GridView* CreateGrid(int x, int y, int width, int height, int window, int columns, int rows, int rowHeight,
                     int colWidth, const QString& fontName, int fontSize, uint32_t textColor, int gadgetList = -1,
                     int gadgetListItem = 0, int canvas = -1);
void FreeGrid(GridView* grid);
void ResizeGrid(GridView* grid, int x, int y, int width, int height);
void DrawGrid(GridView* grid, bool full);
GridControl& GridModel(GridView* grid);
int GridCanvas(const GridView* grid);
int GridBarGadget(const GridView* grid, bool horizontal);  // 0 when not shown
// The owner's changes reach the screen: bars, cursor and a pending redraw.
void UpdateGrid(GridView* grid);
// The dump of the first grid on the window (DumpGrid), empty when it has none.
QString DumpWindowGrid(int window);
// Every grid, in creation order.
const std::vector<std::unique_ptr<GridView>>& Grids();
// The family a designer font name is drawn with here.
QString GridFontFamily(const QString& name);

}  // namespace tw::form
