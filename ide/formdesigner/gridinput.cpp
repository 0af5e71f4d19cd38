// Grid input: the cursor, the selection, border resizing, navigation, the timers and the
// in-cell editor with its runs and the clipboard.
#include "grid.h"

#include <QSet>
#include <algorithm>

namespace tw::form {
namespace {

// One value for all grids, as only one grid is under the mouse at a time.
std::int64_t lastPressTime = 0;

// The numbers are Windows virtual-key codes, so callers must pass those and not Qt's key values.
enum Key : int {
  KeyBack = 8, KeyTab = 9, KeyEnter = 13, KeyEscape = 27, KeyEnd = 35, KeyHome = 36, KeyLeft = 37,
  KeyUp = 38, KeyRight = 39, KeyDown = 40, KeyDelete = 46,
};

void fullRedraw(GridControl& g) {
  g.redrawPending = true;
  g.editorOnly = false;
}

// A pending full redraw has editorOnly cleared and must stay full, so the flag is set only when
// nothing is pending. fullRedraw, in turn, widens a pending editor redraw.
void editorRedraw(GridControl& g) {
  if (!g.redrawPending) g.editorOnly = true;
  g.redrawPending = true;
}

bool insideEditor(const GridControl& g, int x, int y) {
  return GridIsEditing(&g) && x > g.edLeft && x < g.edRight && y > g.edTop && y < g.edBottom;
}

GridCell* editCell(GridControl& g) { return FindGridCell(g, g.editCol, g.editRow); }
int textLength(GridControl& g) {
  const GridCell* cell = editCell(g);
  return cell ? int(cell->text.size()) : 0;
}

// The edit ends without an event of its own; the caller queues what it reports.
void dropEdit(GridControl& g) {
  // The typed text already sits in the cell, so nothing is stored. A caller that needs editChanged
  // or the edited position must read them first.
  g.editCol = g.editRow = -1;
  g.editorScroll = 0;
  g.textSelected = false;
  g.selStart = g.selEnd = 0;
  fullRedraw(g);
}

bool editChanged(GridControl& g) { return GetGridCellText(g, g.editCol, g.editRow) != g.savedText; }

GridCellStyle gridRun(const GridControl& g, int end) { return {end, g.fontName, g.fontSize, g.textColor}; }

// An empty cell edits with exactly one run that ends at 0.
void emptyRuns(GridControl& g, GridCell& cell) {
  // A lone run keeps its own font and colour; none or several fall back to the grid's.
  GridCellStyle run = cell.styles.size() == 1 ? cell.styles.front() : gridRun(g, 0);
  run.style_end = 0;
  cell.styles.assign(1, run);
}

GridCell& makeEditCell(GridControl& g) {
  if (GridCell* cell = editCell(g)) return *cell;
  SetGridCellKind(g, g.editCol, g.editRow, GridTextCell);
  return *editCell(g);
}

// Scrolls by at most one line on each axis. The first PlaceGrid refreshes lastCol and lastRow, the
// second moves the editor rectangle to the new scroll position. With evenLast false the grid's
// final column and row cause no step.
void bringIntoView(GridControl& g, int column, int row, bool evenLast) {
  PlaceGrid(g);
  if (column > g.lastCol && (evenLast || column != g.colCount - 1)) SetGridAttribute(g, 1, g.firstCol + 1);
  if (row >= g.lastRow && (evenLast || row != g.rowCount - 1)) SetGridAttribute(g, 2, g.firstRow + 1);
  PlaceGrid(g);
}

// Run ends inside the deleted span fall to lo and later ones move left; a run that then ends where
// the one before it does is empty and goes. Runs ending at 3, 6 and 9 with 2 to 7 deleted become
// 2, 2 and 4, and 2 and 4 stay.
void deleteRange(GridControl& g, int lo, int hi) {
  GridCell* cell = editCell(g);
  if (!cell) return;
  lo = std::clamp(lo, 0, int(cell->text.size()));
  hi = std::clamp(hi, lo, int(cell->text.size()));
  cell->text.remove(lo, hi - lo);
  for (GridCellStyle& run : cell->styles) {
    if (run.style_end >= lo && run.style_end <= hi) run.style_end = lo;
    else if (run.style_end > hi) run.style_end -= hi - lo;
  }
  std::vector<GridCellStyle> kept;
  int previous = 0;
  for (const GridCellStyle& run : cell->styles) {
    if (run.style_end != previous) kept.push_back(run);
    previous = run.style_end;
  }
  // The text keeps a run to type into.
  if (kept.empty() && !cell->styles.empty()) kept.push_back(cell->styles.back());
  cell->styles = std::move(kept);
  g.caret = lo;
  g.textSelected = false;
  g.selStart = g.selEnd = 0;
}

int editorWidth(const GridControl& g) { return g.edRight - g.edLeft; }

bool scrollsText(GridControl& g) {
  const GridCell* cell = editCell(g);
  return cell && cell->kind == GridTextCell && GridCellTextWidth(g, g.editCol, g.editRow) >= editorWidth(g);
}

// editorScroll is set to 0 for the lookup so that x counts from the start of the text, then put
// back; followRight and followLeft turn the answer into a new scroll.
int caretAtScrollZero(GridControl& g, int x) {
  const int keep = g.editorScroll;
  g.editorScroll = 0;
  const int caret = GridCaretAtPoint(g, g.editCol, g.editRow, x, g.edTop + 1);
  g.editorScroll = keep;
  return caret;
}

// editorScroll counts characters, so the width of the hidden part is subtracted. The result is
// negative when the caret lies left of the shown text.
int caretShownX(GridControl& g) {
  return GridCharX(g, g.editCol, g.editRow, g.caret) - GridCharX(g, g.editCol, g.editRow, g.editorScroll);
}

// Leaves the scroll alone while the caret is in sight. With the caret 160 pixels into the text and
// an editor 100 wide, the position found at 60 pixels, plus one, becomes the new scroll.
void followRight(GridControl& g) {
  if (!scrollsText(g) || caretShownX(g) < editorWidth(g)) return;
  const int cx = GridCharX(g, g.editCol, g.editRow, g.caret);
  g.editorScroll = caretAtScrollZero(g, g.edLeft + cx - editorWidth(g)) + 1;
}

void followLeft(GridControl& g) {
  if (!scrollsText(g) || caretShownX(g) >= 1) return;
  const int cx = GridCharX(g, g.editCol, g.editRow, g.caret);
  g.editorScroll = std::max(0, caretAtScrollZero(g, g.edLeft + cx) - 1);
}

void startSelection(GridControl& g) {
  if (g.textSelected) return;
  g.textSelected = true;
  g.selStart = g.selEnd = g.caret;
}

// The moving end goes to `to`, or by `step` from where it is when `to` is negative.
void moveSelectionEnd(GridControl& g, int to, int step = 0) {
  // selStart is the anchor and selEnd moves with the caret. Shift+Left twice from 4 gives start 4
  // and end 2, so readers take the smaller and larger of the two. startSelection must come first,
  // as it sets the selEnd that step counts from.
  startSelection(g);
  g.selEnd = g.caret = std::clamp(to >= 0 ? to : g.selEnd + step, 0, textLength(g));
}

void dropSelection(GridControl& g) {
  g.textSelected = false;
  g.selStart = g.selEnd = 0;
}

// An axis that holds -1 stays a whole row or column, and a hit with a negative index on an axis
// leaves that axis alone.
void extendCursorRange(GridControl& g, const GridHit& hit, bool fromMove) {
  GridRange& r = g.selection.back();
  if ((fromMove ? r.col2 >= 0 : r.col2 != -1) && hit.column >= 0) r.col2 = hit.column;
  if ((fromMove ? r.row2 >= 0 : r.row2 != -1) && hit.row >= 0) r.row2 = hit.row;
  fullRedraw(g);
}

// A word is what lies between spaces. In "ab cde f" with the caret at 4, the space at 2 gives
// start 3 and the one at 6 gives end 6, which selects "cde"; without a space the text's ends are
// taken.
void selectWord(GridControl& g, int x, int y) {
  const QString text = GetGridCellText(g, g.editCol, g.editRow);
  const int c = GridCaretAtPoint(g, g.editCol, g.editRow, x, y);
  const int space = int(text.left(c).lastIndexOf(' '));
  const int after = int(text.indexOf(' ', c));
  g.selStart = space < 0 ? 0 : space + 1;
  g.selEnd = after < 0 ? int(text.size()) : after;
  g.caret = g.selEnd;
  g.textSelected = true;
  QueueGridEvent(g, 5);
  editorRedraw(g);
}

// Does nothing when an edit is open, the cell lies outside the grid or it is a check or custom
// cell.
void startEditAt(GridControl& g, int column, int row) {
  if (GridIsEditing(&g) || column < 0 || row < 0 || column >= g.colCount || row >= g.rowCount) return;
  GridCell* cell = FindGridCell(g, column, row);
  if (cell && (cell->kind == GridCheckCell || cell->kind == GridCustomCell)) return;
  g.editCol = column;
  g.editRow = row;
  g.usedCols = std::max(g.usedCols, column + 1);
  g.usedRows = std::max(g.usedRows, row + 1);
  bringIntoView(g, column, row, false);
  cell = FindGridCell(g, column, row);
  // Taken before emptyRuns changes the runs, so Escape can put back the cell as it was.
  g.savedText = cell ? cell->text : QString();
  g.savedStyles = cell ? cell->styles : std::vector<GridCellStyle>{};
  if (g.savedText.isEmpty()) emptyRuns(g, makeEditCell(g));
  fullRedraw(g);
  PlaceGrid(g);
  g.editorScroll = 0;
  // The caret goes where the mouse last was, so scroll and placement must be settled first.
  g.caret = GridCaretAtPoint(g, column, row, g.mouseX, g.mouseY);
  g.selStart = g.selEnd = 0;
  g.textSelected = false;
  QueueGridEvent(g, 5);
  editorRedraw(g);
}

// Moves the cursor, or with Shift alone the last range's second corner while the first stays.
// Modifiers are compared as a whole, so Shift with Control moves the cursor.
void navigate(GridControl& g, int key, int modifiers) {
  const bool shiftOnly = modifiers == GridShiftKey;
  const bool backTab = key == KeyTab && shiftOnly;
  GridRange& current = g.selection.back();
  int column = shiftOnly ? current.col2 : current.col1;
  int row = shiftOnly ? current.row2 : current.row1;
  if (!shiftOnly) g.selection = {current};
  column = std::max(column, 0);
  row = std::max(row, 0);
  const auto forgetTab = [&] { g.tabCol = g.tabRow = -1; };
  switch (key) {
    case KeyRight: if (column != g.colCount - 1) ++column; forgetTab(); break;
    case KeyLeft: --column; forgetTab(); break;
    case KeyUp: --row; forgetTab(); break;
    case KeyDown: if (row != g.rowCount - 1) ++row; forgetTab(); break;
    case KeyTab:
      // The first Tab stores where the run began, and Enter returns there and goes one down: from
      // column 2, row 5, three Tabs and Enter end at column 2, row 6. Arrow keys forget the start.
      if (g.tabCol == -1) g.tabCol = column, g.tabRow = row;
      column += backTab ? -1 : 1;
      break;
    case KeyEnter:
      if (g.tabCol != -1) column = g.tabCol, row = g.tabRow, forgetTab();
      if (row != g.rowCount - 1) ++row;
      break;
  }
  column = std::max(column, 0);
  row = std::max(row, 0);
  // Tab past the last column goes on in column 0 of the next row; in the last row it stops at the
  // last column. With no rows the row becomes 0.
  if (row >= g.rowCount - 1) {
    row = std::max(g.rowCount - 1, 0);
    column = std::min(column, std::max(g.colCount - 1, 0));
  } else if (column > g.colCount - 1) {
    column = 0;
    ++row;
  }
  GridRange& r = g.selection.back();
  if (key == KeyTab) g.selection = {GridRange{row, row, column, column}};
  else if (shiftOnly) r.col2 = column, r.row2 = row;
  else r = {row, row, column, column};
  // The view follows the moving corner.
  const GridRange& moved = g.selection.back();
  // lastRow and lastCol must be current, as the view scrolls by the overshoot: with rows 10 to 19
  // shown, row 21 moves the first row to 12.
  PlaceGrid(g);
  if (moved.row2 < g.firstRow) SetGridAttribute(g, 2, moved.row2);
  else if (moved.row2 > g.lastRow) SetGridAttribute(g, 2, g.firstRow + moved.row2 - g.lastRow);
  if (moved.col2 < g.firstCol) SetGridAttribute(g, 1, moved.col2);
  else if (moved.col2 > g.lastCol) SetGridAttribute(g, 1, g.firstCol + moved.col2 - g.lastCol);
  QueueGridEvent(g, 7);
  fullRedraw(g);
}

// Queues one event for the whole selection, even when no cell was emptied. The cells stay with
// their value and colour; they lose text and runs, which emptyRuns rebuilds at the next edit.
void clearSelectedCells(GridControl& g) {
  GridEventRecord e{6, 0, 0, 11, {}};
  QSet<std::uint64_t> seen;
  for (const GridRange& r : g.selection) {
    const int rowFrom = r.row1 == -1 ? 0 : std::min(r.row1, r.row2);
    // A range of whole columns ends at the last used row, which avoids walking up to two million
    // rows.
    const int rowTo = r.row1 == -1 ? g.usedRows - 1 : std::max(r.row1, r.row2);
    const int colFrom = r.col1 == -1 ? 0 : std::min(r.col1, r.col2);
    const int colTo = r.col1 == -1 ? g.usedCols - 1 : std::max(r.col1, r.col2);
    for (int row = std::max(rowFrom, 0); row <= rowTo && row < g.rowCount; ++row)
      for (int column = std::max(colFrom, 0); column <= colTo && column < g.colCount; ++column) {
        GridCell* cell = FindGridCell(g, column, row);
        if (!cell || cell->kind == GridCheckCell || cell->kind == GridCustomCell) continue;
        // Overlapping ranges would otherwise list a cell twice.
        if (seen.contains(std::uint64_t(column) << 32 | std::uint32_t(row))) continue;
        seen.insert(std::uint64_t(column) << 32 | std::uint32_t(row));
        cell->text.clear();
        cell->styles.clear();
        e.cells.push_back({column, row});
      }
  }
  g.events.push_back(std::move(e));
  fullRedraw(g);
}

void editorKey(GridControl& g, int key, int modifiers) {
  const bool shift = modifiers & GridShiftKey, control = modifiers & GridControlKey;
  if (key != KeyHome && key != KeyEnd && key != KeyTab && key != KeyEnter && key != KeyEscape) g.tabCol = g.tabRow = -1;
  const int length = textLength(g);
  switch (key) {
    case KeyTab: {
      const bool back = modifiers == GridShiftKey;
      g.selection = {GridRange{}};
      if (g.tabCol == -1) g.tabCol = g.editCol, g.tabRow = g.editRow;
      if (editChanged(g)) QueueGridEvent(g, 6, g.editRow, g.editCol, 10);
      // Stops at the first or last column instead of changing row, unlike navigate.
      const int column = back ? std::max(g.editCol - 1, 0) : std::min(g.editCol + 1, g.colCount - 1);
      g.selection.back() = {g.editRow, g.editRow, column, column};
      dropEdit(g);
      QueueGridEvent(g, 7);
      return;
    }
    case KeyEnter: {
      g.selection = {GridRange{}};
      if (editChanged(g)) QueueGridEvent(g, 6, g.editRow, g.editCol, 10);
      int column = g.editCol, row = g.editRow;
      if (g.tabCol != -1) column = g.tabCol, row = g.tabRow, g.tabCol = g.tabRow = -1;
      if (row != g.rowCount - 1) ++row;
      g.selection.back() = {row, row, column, column};
      dropEdit(g);
      QueueGridEvent(g, 7);
      return;
    }
    case KeyEscape: {
      // SetGridCellText puts in one plain run, so the saved runs must follow it. No change event
      // is queued.
      SetGridCellText(g, g.editCol, g.editRow, g.savedText);
      if (GridCell* cell = editCell(g)) cell->styles = g.savedStyles;
      dropEdit(g);
      QueueGridEvent(g, 7);
      return;
    }
    case KeyHome:
      if (shift) {
        moveSelectionEnd(g, 0);
        g.editorScroll = 0;
        break;
      }
      g.caret = 0;
      dropSelection(g);
      editorRedraw(g);
      return;
    case KeyEnd:
      if (shift) {
        moveSelectionEnd(g, length);
        followRight(g);
        break;
      }
      g.caret = length;
      dropSelection(g);
      editorRedraw(g);
      return;
    case KeyLeft:
      // A negative target means one step; with Control the selection runs to the start of the
      // text. Without Shift, Control changes nothing.
      if (shift) moveSelectionEnd(g, control ? 0 : -1, -1);
      else g.caret = std::max(g.caret - 1, 0), dropSelection(g);
      followLeft(g);
      break;
    case KeyRight:
      if (shift) moveSelectionEnd(g, control ? length : -1, 1);
      else g.caret = std::min(g.caret + 1, length), dropSelection(g);
      followRight(g);
      break;
    case KeyUp:
      g.caret = 0;
      g.editorScroll = 0;
      break;
    case KeyDown:
      g.caret = length;
      followRight(g);
      break;
    case KeyBack:
    case KeyDelete: {
      if (g.textSelected && g.selStart != g.selEnd) {
        deleteRange(g, std::min(g.selStart, g.selEnd), std::max(g.selStart, g.selEnd));
        break;
      }
      GridCell* cell = editCell(g);
      if (!cell) break;
      if (key == KeyBack) {
        if (g.caret < 1) break;
        cell->text.remove(g.caret - 1, 1);
        bool seen = false;
        std::vector<GridCellStyle> kept;
        // The first run that ends at the caret shrinks; later ones with the same end are empty and
        // dropped. With the caret at 3, ends of 3, 3 and 6 become 2 and 5. The caret moves after
        // the loop, which compares with its old place.
        for (GridCellStyle run : cell->styles) {
          if (run.style_end == g.caret) {
            if (seen) continue;
            seen = true;
          }
          if (run.style_end >= g.caret) --run.style_end;
          kept.push_back(run);
        }
        cell->styles = std::move(kept);
        --g.caret;
        followLeft(g);
        if (GridCellTextWidth(g, g.editCol, g.editRow) < editorWidth(g)) g.editorScroll = 0;
      } else {
        if (g.caret >= cell->text.size()) break;
        cell->text.remove(g.caret, 1);
        // style_end is the 1-based last character, so a run that ends at the caret does not hold
        // the deleted one: ends of 3 and 6 with the caret at 3 become 3 and 5.
        for (GridCellStyle& run : cell->styles)
          if (run.style_end > g.caret) --run.style_end;
      }
      break;
    }
    default: return;
  }
  QueueGridEvent(g, 5);
  editorRedraw(g);
}

}  // namespace

void GridStartEdit(GridControl& g, int column, int row) { startEditAt(g, column, row); }

// Closes an open edit when the press is outside the editor, then starts a border drag or a
// selection drag, and last checks for a double click. The later steps rely on the edit already
// being closed.
void GridMouseDown(GridControl& g, int x, int y, int modifiers) {
  g.mouseX = x;
  g.mouseY = y;
  g.tabCol = g.tabRow = -1;
  g.buttonHeld = true;
  const std::int64_t now = g.host->NowMs();
  if (insideEditor(g, x, y)) {
    g.caret = GridCaretAtPoint(g, g.editCol, g.editRow, x, y);
    // An empty selection marks the anchor for a drag; GridMouseUp drops it if it is still empty.
    g.selStart = g.selEnd = g.caret;
    g.textSelected = true;
    QueueGridEvent(g, 5);
    editorRedraw(g);
  } else {
    if (GridIsEditing(&g)) {
      if (editChanged(g)) {
        int row = 0, column = 0;
        GridCursorCell(g, row, column);
        QueueGridEvent(g, 6, row, column, 10);
      }
      dropEdit(g);
    }
    QueueGridEvent(g, 7);
  }
  const QString key = GridHitTest(g, x, y);
  const GridHit hit = ParseGridHit(key);
  // GridMouseMove has set these when the pointer rests on a border; the press then leaves the
  // selection alone.
  if (g.resizeCol != -1 || g.resizeRow != -1) {
    g.resizing = true;
  } else if (!GridIsEditing(&g)) {
    g.pressKey = key;
    if (!hit.miss()) {
      // Control adds a range, Shift moves the last range's second corner, and other combinations
      // start over with one range.
      if (modifiers == GridControlKey) g.selection.push_back(GridRange{});
      else if (modifiers != GridShiftKey) g.selection = {GridRange{}};
      GridRange& r = g.selection.back();
      if (modifiers == GridShiftKey) r.col2 = hit.column, r.row2 = hit.row;
      else r = {hit.row, hit.row, hit.column, hit.column};
    }
    fullRedraw(g);
  }
  // Needs the same pixel as the press before and a shorter gap than the host's limit. Storing 0
  // afterwards keeps a third quick press from counting as another double click.
  if (lastPressTime != 0 && now - lastPressTime < g.host->DoubleClickMs() && x == g.pressX && y == g.pressY) {
    QueueGridEvent(g, 6, hit.row, hit.column, 13);
    if (GridCellKind(g, hit.column, hit.row) == GridCustomCell) {
      g.buttonHeld = false;
      g.pressKey.clear();
      g.hoverKey.clear();
    }
    if (GridIsEditing(&g)) {
      selectWord(g, x, y);
    } else if (x > g.rowHeaderWidth && y > g.headerHeight && hit.column >= 0 && hit.row >= 0) {
      int row = 0, column = 0;
      GridCursorCell(g, row, column);
      const int kind = GridCellKind(g, column, row);
      if (row >= 0 && column >= 0 && kind != GridCheckCell && kind != GridCustomCell) startEditAt(g, column, row);
    }
    lastPressTime = 0;
  } else {
    lastPressTime = now;
  }
  g.pressX = x;
  g.pressY = y;
}

void GridLeftDown(GridControl& g, int x, int y, int modifiers) {
  GridMouseDown(g, x, y, modifiers);
  const GridHit hit = GridHitAt(g, x, y);
  QueueGridEvent(g, 6, hit.row, hit.column, 12);
}

// The first state that applies takes the move: selection drag, border drag, text selection, open
// editor; what remains looks for a border under the pointer.
void GridMouseMove(GridControl& g, int x, int y) {
  g.mouseX = x;
  g.mouseY = y;
  if (!g.pressKey.isEmpty()) {
    const QString key = GridHitTest(g, x, y);
    if (g.hoverKey.isEmpty()) g.hoverKey = key;
    // Acts on entering another cell and on coming back to the pressed one, not on movement within
    // a cell.
    if ((key != g.pressKey && key != g.hoverKey) || (key == g.pressKey && g.hoverKey != g.pressKey)) {
      extendCursorRange(g, ParseGridHit(key), true);
      g.hoverKey = key;
    }
    return;
  }
  if (g.resizing && g.resizeCol != -1) {
    // Keeps at least one pixel: with the left edge at 100, a pointer at 40 gives end 101 and width
    // 1.
    g.resizeEnd = std::max(std::min(x, g.canvasWidth - 2), g.resizeStart + 1);
    SetGridColumnWidth(g, g.resizeCol, g.resizeEnd - g.resizeStart, 0);
    LayoutGrid(g);
    fullRedraw(g);
    return;
  }
  if (g.resizing && g.resizeRow != -1) {
    g.resizeEnd = std::max(std::min(y, g.canvasHeight - 2), g.resizeStart + 1);
    SetGridRowHeight(g, g.resizeRow, g.resizeEnd - g.resizeStart);
    LayoutGrid(g);
    fullRedraw(g);
    return;
  }
  if (GridIsEditing(&g) && g.textSelected && g.buttonHeld) {
    const int caret = GridCaretAtPoint(g, g.editCol, g.editRow, x, y);
    if (caret == g.caret) return;
    g.caret = g.selEnd = caret;
    if (scrollsText(g)) {
      const int shown = caretShownX(g), cx = GridCharX(g, g.editCol, g.editRow, g.caret);
      if (shown >= editorWidth(g) - 2) followRight(g);
      else if (shown < 3) g.editorScroll = std::max(0, caretAtScrollZero(g, cx + g.edLeft) - 1);
    }
    editorRedraw(g);
    return;
  }
  if (GridIsEditing(&g)) {
    g.cursor = insideEditor(g, x, y) ? GridCursorBeam : GridCursorDefault;
    return;
  }
  // Forgotten on each such move, so a press resizes only while the pointer is still on a border.
  g.resizeCol = g.resizeRow = -1;
  g.cursor = GridCursorDefault;
  const bool inHeader = !g.colHeadersHidden && y <= g.headerHeight;
  const bool inTitles = !g.rowTitlesHidden && x <= g.rowHeaderWidth + 1;
  if (inHeader == inTitles) return;  // the corner or the cells
  if (inTitles) {
    // Walks down from the first shown row, adding the grid line after each. With a header of 21
    // and a row of 20, top is 22 and the border lies at 43; y from 40 to 46 takes it.
    for (int r = g.firstRow, top = g.colHeadersHidden ? 0 : g.headerHeight + 1; top < g.canvasHeight && r < g.rowCount; ++r) {
      const int bottom = top + GridRowHeight(g, r) + 1;
      if (std::abs(y - bottom) <= 3) {
        g.resizeRow = r;
        g.resizeStart = top;
        g.resizeEnd = bottom;
        g.cursor = GridCursorUpDown;
        return;
      }
      top = bottom;
    }
    return;
  }
  for (int c = g.firstCol, left = g.rowTitlesHidden ? 0 : g.rowHeaderWidth + 1; left < g.canvasWidth && c < g.colCount; ++c) {
    const int right = left + GridColumnWidth(g, c) + 1;
    if (std::abs(x - right) <= 5) {
      g.resizeCol = c;
      g.resizeStart = left;
      g.resizeEnd = right;
      g.cursor = GridCursorLeftRight;
      return;
    }
    left = right;
  }
}

void GridMouseUp(GridControl& g, int x, int y) {
  g.mouseX = x;
  g.mouseY = y;
  g.buttonHeld = false;
  if (g.textSelected && g.selStart == g.selEnd) {
    g.textSelected = false;
    editorRedraw(g);
  }
  g.resizing = false;
  const QString key = GridHitTest(g, x, y);
  if (g.hoverKey.isEmpty()) g.hoverKey = key;
  if (!g.pressKey.isEmpty() &&
      ((key != g.pressKey && key != g.hoverKey) || (key == g.pressKey && g.hoverKey != g.pressKey)))
    extendCursorRange(g, ParseGridHit(key), false);
  g.pressKey.clear();
  g.hoverKey.clear();
}

void GridLeftUp(GridControl& g, int x, int y) {
  GridMouseUp(g, x, y);
  const GridHit hit = GridHitAt(g, x, y);
  QueueGridEvent(g, 6, hit.row, hit.column, 14);
}

void GridClick(GridControl& g, int x, int y) {
  if (y <= g.headerHeight || x <= g.rowHeaderWidth) return;
  const GridHit hit = GridHitAt(g, x, y);
  GridCell* cell = hit.column >= 0 && hit.row >= 0 ? FindGridCell(g, hit.column, hit.row) : nullptr;
  if (!cell || cell->kind != GridCheckCell) return;
  cell->state = cell->state ? 0 : 1;
  fullRedraw(g);
  // The toggled cell, not the cursor cell: a Shift+click leaves the cursor elsewhere.
  QueueGridEvent(g, 6, hit.row, hit.column, 10);
}

void GridRightDown(GridControl& g, int x, int y) {
  g.mouseX = x;
  g.mouseY = y;
  const GridHit hit = GridHitAt(g, x, y);
  if (!hit.miss() && !IsGridCellSelected(g, hit.column, hit.row)) {
    g.selection = {GridRange{hit.row, hit.row, hit.column, hit.column}};
    fullRedraw(g);
  }
  QueueGridEvent(g, 6, hit.row, hit.column, 15);
}

void GridRightUp(GridControl& g, int x, int y) {
  const GridHit hit = GridHitAt(g, x, y);
  QueueGridEvent(g, 6, hit.row, hit.column, 16);
}

// Three rows a notch, upward when positive: first row 10 and one notch give 7. Event 8 follows
// even when nothing could scroll.
void GridWheel(GridControl& g, int notches) {
  if (g.resizing) return;
  SetGridAttribute(g, 2, std::clamp(g.firstRow - 3 * notches, 0, std::max(g.rowCount - 1, 0)));
  QueueGridEvent(g, 8);
}

void GridScrollBarMoved(GridControl& g, bool horizontal, int position) {
  if (horizontal ? g.hBarHidden : g.vBarHidden) return;
  SetGridAttribute(g, horizontal ? 1 : 2, position);
  QueueGridEvent(g, 8);
}

void GridKeyDown(GridControl& g, int key, int modifiers) {
  if (GridIsEditing(&g)) {
    editorKey(g, key, modifiers);
    return;
  }
  switch (key) {
    case KeyRight: case KeyLeft: case KeyUp: case KeyDown: case KeyEnter: case KeyTab:
      navigate(g, key, modifiers);
      break;
    case KeyDelete: case KeyBack:
      if (!g.noClearing) clearSelectedCells(g);
      break;
  }
}

// The cursor is read after the key took effect, so event 17 names the cell it led to.
void GridCanvasKey(GridControl& g, int key, int modifiers) {
  GridKeyDown(g, key, modifiers);
  int row = 0, column = 0;
  GridCursorCell(g, row, column);
  QueueGridEvent(g, 17, row, column, key);
}

// Typing on a cell with no open edit replaces its text: the old text and runs are saved for
// Escape, then cleared. Characters below 32, such as Tab and Enter, are ignored here; GridKeyDown
// handles those keys.
void GridTypeCharacter(GridControl& g, QChar character) {
  if (g.rowCount < 1 || g.colCount < 1 || character.unicode() < 32) return;
  if (!GridIsEditing(&g)) {
    int row = 0, column = 0;
    GridCursorCell(g, row, column);
    row = std::clamp(row, 0, g.rowCount - 1);
    column = std::clamp(column, 0, g.colCount - 1);
    g.editorScroll = 0;
    GridCell* cell = FindGridCell(g, column, row);
    if (cell && (cell->kind == GridCheckCell || cell->kind == GridCustomCell)) return;
    g.editCol = column;
    g.editRow = row;
    g.usedCols = std::max(g.usedCols, column + 1);
    g.usedRows = std::max(g.usedRows, row + 1);
    g.caret = 0;
    dropSelection(g);
    g.savedText = cell ? cell->text : QString();
    g.savedStyles.clear();
    if (cell) {
      g.savedStyles = cell->styles;
      cell->text.clear();
      emptyRuns(g, *cell);
    }
    bringIntoView(g, column, row, true);
    fullRedraw(g);
  }
  if (g.textSelected && g.selStart != g.selEnd) deleteRange(g, std::min(g.selStart, g.selEnd), std::max(g.selStart, g.selEnd));
  if (!editCell(g)) emptyRuns(g, makeEditCell(g));
  GridCell& cell = *editCell(g);
  // From the back, runs ending after the caret grow by one, then the last run ending at it takes
  // the character. With ends 3 and 6 and the caret at 3 they become 4 and 7. It must run before
  // the caret moves.
  for (auto it = cell.styles.rbegin(); it != cell.styles.rend(); ++it) {
    if (it->style_end < g.caret) break;
    const bool atCaret = it->style_end == g.caret;
    ++it->style_end;
    if (atCaret) break;
  }
  g.caret = std::clamp(g.caret, 0, int(cell.text.size()));
  cell.text.insert(g.caret, character);
  ++g.caret;
  QueueGridEvent(g, 5);
  // Refreshes the editor rectangle, whose width followRight compares with.
  PlaceGrid(g);
  followRight(g);
  editorRedraw(g);
}

// Starts the caret for an open edit, and scrolls while a selection drag is held outside the cells.
// Each scrolling tick moves the second corner and the view by a line, so the selection follows the
// view as long as the button stays down.
void GridTick50(GridControl& g) {
  if (GridIsEditing(&g)) {
    if (!g.caretOn) g.caretOn = g.caretPhase = true;
  } else {
    g.caretOn = false;
    g.caretPhase = true;
  }
  GridRange& r = g.selection.back();
  const int x = g.mouseX, y = g.mouseY;
  if (!g.resizing && !g.textSelected && g.buttonHeld &&
      (y >= g.canvasHeight || y <= g.headerHeight || x >= g.canvasWidth || x <= g.rowHeaderWidth)) {
    g.autoScroll = true;
    g.autoRows = y >= g.canvasHeight && r.row1 != -1 ? (g.firstRow + 1 < g.rowCount ? 1 : 0)
                 : y <= g.headerHeight && r.row1 != -1 ? -1 : 0;
    g.autoCols = x >= g.canvasWidth && r.col1 != -1 ? (g.firstCol + 1 < g.colCount ? 1 : 0)
                 : x <= g.rowHeaderWidth && r.col1 != -1 ? -1 : 0;
  } else {
    g.autoScroll = false;
  }
  if (!g.autoScroll) return;
  r.row2 = std::clamp(r.row2 + g.autoRows, 0, std::max(g.rowCount - 1, 0));
  r.col2 = std::clamp(r.col2 + g.autoCols, 0, std::max(g.colCount - 1, 0));
  if (g.autoRows && g.firstRow + g.autoRows >= 0) SetGridAttribute(g, 2, g.firstRow + g.autoRows);
  if (g.autoCols && g.firstCol + g.autoCols >= 0) SetGridAttribute(g, 1, g.firstCol + g.autoCols);
  fullRedraw(g);
  QueueGridEvent(g, 8);
}

void GridTick500(GridControl& g) {
  if (!g.caretOn || !GridIsEditing(&g)) return;
  g.caretPhase = !g.caretPhase;
  editorRedraw(g);
}

namespace {
QString selectedText(GridControl& g) {
  const GridCell* cell = editCell(g);
  if (!cell || !g.textSelected) return {};
  const int lo = std::min(g.selStart, g.selEnd), hi = std::max(g.selStart, g.selEnd);
  return cell->text.mid(lo, hi - lo);
}
}  // namespace

void GridCopy(GridControl& g) {
  if (!GridIsEditing(&g) || !editCell(g)) return;
  g.host->SetClipboardText(selectedText(g));
}

void GridCut(GridControl& g) {
  if (!GridIsEditing(&g) || !editCell(g)) return;
  // Has to be read before deleteRange removes it and clears the selection.
  const QString text = selectedText(g);
  if (g.textSelected) deleteRange(g, std::min(g.selStart, g.selEnd), std::max(g.selStart, g.selEnd));
  editorRedraw(g);
  g.host->SetClipboardText(text);
}

void GridPaste(GridControl& g) {
  if (!GridIsEditing(&g)) return;
  const QString text = g.host->ClipboardText();
  const int n = int(text.size());
  if (!editCell(g)) {
    SetGridCellText(g, g.editCol, g.editRow, text);
    g.caret = n;
    editorRedraw(g);
    return;
  }
  if (g.textSelected && g.selStart != g.selEnd) deleteRange(g, std::min(g.selStart, g.selEnd), std::max(g.selStart, g.selEnd));
  GridCell& cell = *editCell(g);
  g.caret = std::clamp(g.caret, 0, int(cell.text.size()));
  cell.text.insert(g.caret, text);
  // Uses the caret before it moves: ends 3 and 6 with four characters pasted at 3 become 7 and 10,
  // so the text joins the run that ended at the caret.
  for (GridCellStyle& run : cell.styles)
    if (run.style_end >= g.caret) run.style_end += n;
  g.caret += n;
  editorRedraw(g);
}

}  // namespace tw::form
