// Grid geometry: the scroll bars that are needed, the places a redraw computes, hit tests
// and caret positions, over the injected text metrics.
#include "grid.h"

#include <algorithm>

namespace tw::form {
namespace {

// One pixel is added for the line that closes the row header. rowHeaderWidth comes from the last
// PlaceGrid, so a layout works with the header width of the previous placement.
int cellsLeft(const GridControl& g) { return g.rowTitlesHidden ? 0 : g.rowHeaderWidth + 1; }
int cellsTop(const GridControl& g) { return g.colHeadersHidden ? 0 : g.headerHeight + 1; }

// Decides both bars by walking the columns, then the rows, from index 0. They fit only if the walk
// ends strictly inside the canvas: with cells starting at 31, three columns of 60 end at 31 + 3 *
// 61 = 214, which fits a canvas of 215 but not one of 214. A hidden bar leaves the scroll position
// as it is.
void layoutOnce(GridControl& g) {
  int x = cellsLeft(g), c = 0;
  while (x < g.canvasWidth && c < g.colCount) x += GridColumnWidth(g, c++) + 1;
  if (c == g.colCount && x < g.canvasWidth) {
    g.firstCol = 0;
    g.redrawPending = true;
    g.editorOnly = false;
    // The height given back here, or taken below, is what the row walk further down tests against,
    // so columns must be settled before rows.
    if (g.hBar.exists) {
      g.hBar = {};
      g.canvasHeight = g.height;
    }
  } else if (!g.hBarHidden) {
    if (!g.hBar.exists) {
      g.hBar.exists = true;
      g.canvasHeight = g.height - kGridBar;
      g.redrawPending = true;
      g.editorOnly = false;
    }
    // The last position is maximum - page, so 20 columns give 29 - 10 = 19 and even the last
    // column can be scrolled to the left edge.
    g.hBar.maximum = g.colCount + 9;
    g.hBar.page = 10;
    g.hBar.position = g.firstCol = std::clamp(g.firstCol, 0, std::max(0, g.colCount - 1));
  }
  int y = cellsTop(g), r = 0;
  while (y < g.canvasHeight && r < g.rowCount) y += GridRowHeight(g, r++) + 1;
  if (r == g.rowCount && y < g.canvasHeight) {
    g.firstRow = 0;
    if (g.vBar.exists) {
      g.vBar = {};
      g.canvasWidth = g.width;
      g.redrawPending = true;
      g.editorOnly = false;
    }
  } else if (!g.vBarHidden) {
    if (!g.vBar.exists) {
      g.vBar.exists = true;
      g.canvasWidth = g.width - kGridBar;
      g.redrawPending = true;
      g.editorOnly = false;
    }
    g.vBar.maximum = g.rowCount + 9;
    g.vBar.page = 10;
    g.vBar.position = g.firstRow = std::clamp(g.firstRow, 0, std::max(0, g.rowCount - 1));
  }
}

// Width of the characters from..to (0-based, to exclusive) of a cell, run by run.
int spanWidth(const GridControl& g, const GridCell& cell, int from, int to) {
  int width = 0, previous = 0;
  for (const GridCellStyle& run : cell.styles) {
    const int end = std::min(run.style_end, int(cell.text.size()));
    // A run starts where the previous one ended. With runs ending at 3 and 8, the span 2 to 5
    // splits into 2..3 in the first font and 3..5 in the second.
    const int a = std::max(previous, from), b = std::min(end, to);
    if (b > a) width += g.metrics->Width(FindGridFont(run.fontname, run.fontsize), cell.text.mid(a, b - a));
    previous = std::max(previous, end);
    if (previous >= to) break;
  }
  return width;
}

}  // namespace

void LayoutGrid(GridControl& g) {
  // A bar that comes or goes changes the other direction's room: a second pass settles it.
  layoutOnce(g);
  layoutOnce(g);
}

GridPositions PlaceGrid(GridControl& g) {
  GridPositions p;
  // The row header must be as wide as the widest label in view, and the columns start behind it,
  // so this pass over the rows comes before anything is placed.
  int largest = 0, y = 0, r = g.firstRow;
  while (y < g.canvasHeight && r < g.rowCount) {
    auto it = g.rows.constFind(g.rowIds[size_t(r)]);
    // A row with an entry uses its stored title width; the others are measured by their 1-based
    // number.
    const int label = it != g.rows.constEnd() ? it->titleWidth : g.metrics->Width(nullptr, QString::number(r + 1));
    largest = std::max(largest, label + 18);
    y += GridRowHeight(g, r) + 1;
    ++r;
  }
  if (largest == 0 && g.colCount > 0) largest = 15;
  g.lastRow = r - 2;
  g.rowHeaderWidth = g.rowTitlesHidden ? 0 : largest;
  p.cellsLeft = cellsLeft(g);
  p.cellsTop = cellsTop(g);
  for (int top = p.cellsTop, row = g.firstRow; top < g.canvasHeight && row < g.rowCount; ++row) {
    p.rows.push_back({row, top, GridRowHeight(g, row)});
    top = p.rows.back().end();
  }
  int c = g.firstCol;
  for (int x = p.cellsLeft; x < g.canvasWidth && c < g.colCount; ++c) {
    p.columns.push_back({c, x, GridColumnWidth(g, c)});
    x = p.columns.back().end();
  }
  g.lastCol = c - 1;
  // The editor rectangle is refreshed only while the edited cell is among the placed rows and
  // columns; otherwise the old values stay and editorPlaced is not set.
  if (GridIsEditing(&g))
    for (const GridSpan& col : p.columns)
      if (col.index == g.editCol)
        for (const GridSpan& row : p.rows)
          if (row.index == g.editRow) {
            g.edLeft = col.start;
            g.edTop = row.start;
            g.edRight = col.end();
            g.edBottom = row.end();
            p.editorPlaced = true;
          }
  return p;
}

// Column -1 means a row title, row -1 a column header, and both the corner. Bounds are inclusive
// on both sides and the first match wins: a column of 60 at 31 takes x from 31 to 92, although the
// next one also starts at 92.
GridHit GridHitAt(const GridControl& g, int x, int y) {
  if (!g.colHeadersHidden && x < g.rowHeaderWidth && y < g.headerHeight + 1) return {-1, -1, 0, 0};
  const int left0 = cellsLeft(g);
  const auto columnAt = [&](int row, int top) -> GridHit {
    for (int c = g.firstCol, left = left0; left < g.canvasWidth && c < g.colCount; ++c) {
      const int right = left + GridColumnWidth(g, c) + 1;
      if (x >= left && x <= right) return {c, row, left, top};
      left = right;
    }
    return {};
  };
  if (!g.colHeadersHidden && y >= 0 && y <= g.headerHeight + 1) {
    if (!g.rowTitlesHidden && x <= g.rowHeaderWidth + 1) return {-1, -1, 0, 0};
    return columnAt(-1, 0);
  }
  for (int r = g.firstRow, top = cellsTop(g); top < g.canvasHeight && r < g.rowCount; ++r) {
    const int bottom = top + GridRowHeight(g, r) + 1;
    if (y >= top && y <= bottom) {
      if (!g.rowTitlesHidden && x <= g.rowHeaderWidth + 1) return {-1, r, 0, top};
      return columnAt(r, top);
    }
    top = bottom;
  }
  return {};
}

QString GridHitTest(const GridControl& g, int x, int y) {
  const GridHit h = GridHitAt(g, x, y);
  return QStringLiteral("%1x%2x%3x%4").arg(h.column).arg(h.row).arg(h.left).arg(h.top);
}

// Reads back the text of GridHitTest. Anything but four parts gives a default hit, and a part that
// is no number becomes 0.
GridHit ParseGridHit(const QString& key) {
  const QStringList f = key.split('x');
  if (f.size() != 4) return {};
  return {f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt()};
}

// Position 0 answers 0 even where there is no cell; other positions give -1 for a missing cell or
// one outside the text.
int GridCharX(const GridControl& g, int column, int row, int position) {
  const GridCell* cell = FindGridCell(g, column, row);
  if (position == 0) return 0;
  if (!cell || position < 0 || position > cell->text.size()) return -1;
  return spanWidth(g, *cell, 0, position);
}

int GridCaretAtPoint(const GridControl& g, int column, int row, int x, int) {
  const GridCell* cell = FindGridCell(g, column, row);
  if (!cell) return 0;
  // The three extra pixels move the caret on slightly early. With characters 8 wide and no scroll,
  // x = edLeft + 10 gives d = 13, which lies in 8..16, so the caret goes before the second
  // character.
  const int d = x - g.edLeft + 3;
  if (d < 0) return 0;
  const int start = cell->kind == GridTextCell ? std::clamp(g.editorScroll, 0, int(cell->text.size())) : 0;
  int previous = 0;
  for (int k = start + 1; k <= cell->text.size(); ++k) {
    const int end = spanWidth(g, *cell, start, k);
    if (d >= previous && d < end) return k - 1;
    previous = end;
  }
  return int(cell->text.size());
}

// Text sits at the bottom of the row. For a row of 20, text height 16, font height 14 and run size
// 9, the result is top + 5 + 14 - 10 = top + 9; drawCells and drawRuns use the same sums, so both
// must change together.
int GridRunY(const GridControl& g, int column, int row, int top, int runSize) {
  const int offset = GridRowHeight(g, row) + 1 - GridCellTextHeight(g, column, row);
  return top + offset + GridCellFontHeight(g, column, row) - int(runSize / 0.82);
}

}  // namespace tw::form
