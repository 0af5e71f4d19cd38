/*
 * Builds and changes the record of a drawn grid: its cells, column and row lines, selection, fonts
 * and event queue. InitGrid must come first, as it numbers the rows and puts one range in the
 * selection, whose last entry other functions read unchecked. Cells and row lines are stored under
 * a row's id, not its index, so they stay with their row when one is inserted above. Changes to
 * what is shown set redrawPending and clear editorOnly, so that the whole grid is drawn. Events
 * wait in a queue until GridEvent takes one and leaves its fields for the getters.
 */
#include "grid.h"

#include <QSet>
#include <algorithm>

namespace tw::form {
namespace {

constexpr int kKeep = -65535;

// The row index is turned into its id here, so the row must be in range: rowIds is read without a
// check. Column 2 in a row with id 5 gives the key 0x0000000200000005.
std::uint64_t cellKey(const GridControl& g, int column, int row) {
  return std::uint64_t(std::uint32_t(column)) << 32 | std::uint32_t(g.rowIds[size_t(row)]);
}

bool inGrid(const GridControl& g, int column, int row) {
  return column >= 0 && column < g.colCount && row >= 0 && row < g.rowCount;
}

GridCellStyle gridRun(const GridControl& g, int end) { return {end, g.fontName, g.fontSize, g.textColor}; }

// A missing cell is made in the cell background colour.
GridCell& makeCell(GridControl& g, int column, int row) {
  auto it = g.cells.find(cellKey(g, column, row));
  if (it == g.cells.end()) {
    GridCell cell;
    cell.color = g.cellBack;
    it = g.cells.insert(cellKey(g, column, row), std::move(cell));
  }
  return *it;
}

// These are counts, not indexes: a cell in column 4 makes usedCols at least 5. They bound
// whole-row and whole-column ranges when cells are cleared.
void raiseUsed(GridControl& g, int column, int row) {
  g.usedCols = std::max(g.usedCols, column + 1);
  g.usedRows = std::max(g.usedRows, row + 1);
}

// The size counts only when the line is new. A title set first therefore stores the default size
// of that moment, and an existing width or height survives a new title.
GridLine& makeLine(QHash<int, GridLine>& lines, int id, int size) {
  auto it = lines.find(id);
  if (it == lines.end()) it = lines.insert(id, GridLine{size, 0, {}});
  return *it;
}

}  // namespace

std::unordered_map<QString, GridFont>& GridFontCache() {
  static std::unordered_map<QString, GridFont> cache;
  return cache;
}

// The key is the name followed by the decimal size, and FindGridFont must build it the same way. A
// font already present is returned as it is, with its loaded handle.
GridFont& CacheGridFont(const QString& name, int size) {
  const QString key = name + QString::number(size);
  auto& cache = GridFontCache();
  auto it = cache.find(key);
  // A node-based map: the fonts already handed out keep their place.
  if (it == cache.end()) it = cache.emplace(key, GridFont{name, size, 0}).first;
  return it->second;
}

// Gives null for a font that was never cached. A miss is not remembered, so the font is found once
// CacheGridFont has added it.
const GridFont* FindGridFont(const QString& name, int size) {
  // Runs ask for the same font again and again: the last answer is kept (fonts never leave).
  static QString lastName;
  static int lastSize = -1;
  static const GridFont* last = nullptr;
  if (last && size == lastSize && name == lastName) return last;
  const auto& cache = GridFontCache();
  auto it = cache.find(name + QString::number(size));
  if (it == cache.end()) return nullptr;
  lastName = name;
  lastSize = size;
  return last = &it->second;
}

void QueueGridEvent(GridControl& g, int kind, int row, int column, int data) {
  g.events.push_back(GridEventRecord{kind, row, column, data, {}});
}

// Scale factors must be set before this call, since sizes are multiplied by them and cut to whole
// pixels: 21 at a scale of 1.5 gives a header of 31. metrics and host are kept as plain pointers
// and must outlive the grid.
void InitGrid(GridControl& g, int x, int y, int width, int height, int window, int columns, int rows,
              int rowHeight, int colWidth, const QString& fontName, int fontSize, uint32_t textColor,
              int gadgetList, int gadgetListItem, GridTextMetrics* metrics, GridHost* host) {
  g.metrics = metrics;
  g.host = host;
  g.gadgetList = gadgetList;
  g.gadgetListItem = gadgetListItem;
  g.tabCol = g.tabRow = -1;
  g.window = window;
  g.redrawPending = true;
  g.headerBack = 0xF5E7DA;  // RGB(218,231,245) as 0xBBGGRR
  g.headerText = 0x392527;
  g.selectedHeaderText = 0x6EE6FA;
  g.selectedHeaderBack = 0x5A321E;
  g.cornerMark = 0xD2B9AA;
  g.headerLines = 0xC8AFA0;
  g.gridLines = 0xDCDCDC;
  g.cellBack = 0xFFFFFF;
  g.cursorTint = 0xC8FFEBD7;
  g.selectionTint = 0xC8FFDCB4;
  g.colWidth = int(colWidth * g.scaleX);
  g.rowHeight = int(rowHeight * g.scaleY);
  g.hBar = {true, 1, 1, 0};
  g.vBar = {true, 1, 1, 0};
  CacheGridFont(fontName, fontSize);
  g.fontName = fontName;
  g.fontSize = fontSize;
  g.textColor = textColor;
  g.x = x, g.y = y, g.width = width, g.height = height;
  g.canvasWidth = width - kGridBar;
  g.canvasHeight = height - kGridBar;
  g.headerHeight = int(21 * g.scaleY);
  g.rowHeaderWidth = 0;
  // One range for cell 0,0. The selection must keep at least one range, because its last one is
  // the cursor and is read without an empty check.
  g.selection = {GridRange{}};
  g.editCol = g.editRow = -1;
  g.resizeCol = g.resizeRow = -1;
  g.colCount = std::clamp(columns, 0, kGridMaxColumns);
  g.rowCount = std::clamp(rows, 0, kGridMaxRows);
  g.rowIds.resize(size_t(g.rowCount));
  for (int i = 0; i < g.rowCount; ++i) g.rowIds[size_t(i)] = i;
  // Inserted rows count up from here, so their ids start at 2000001 and cannot meet the initial
  // ones, which end below 2000000.
  g.lastRowId = kGridMaxRows;
  g.ready = true;
  LayoutGrid(g);
}

void ResizeGrid(GridControl& g, int x, int y, int width, int height) {
  if (x != kKeep) g.x = x;
  if (y != kKeep) g.y = y;
  if (width != kKeep) g.width = width;
  if (height != kKeep) g.height = height;
  g.canvasWidth = g.width - (g.vBar.exists ? kGridBar : 0);
  g.canvasHeight = g.height - (g.hBar.exists ? kGridBar : 0);
  LayoutGrid(g);
  g.redrawPending = true;
}

// Returns 1 when a scroll request (attributes 1 and 2) cannot be served, else 0, also for unknown
// attributes. Cases that break ask for a full redraw; the others return on their own.
int SetGridAttribute(GridControl& g, int attribute, int value) {
  switch (attribute) {
    case 1:
    case 2: {
      const bool across = attribute == 1;
      GridScrollBar& bar = across ? g.hBar : g.vBar;
      if (!g.ready || (across ? g.hBarHidden : g.vBarHidden) || !bar.exists) return 1;
      // The last position leaves the final line first on the canvas: 50 rows give maximum 59 and
      // page 10, so 49.
      const int v = std::clamp(value, 0, std::max(0, bar.maximum - bar.page));
      int& first = across ? g.firstCol : g.firstRow;
      if (v != first || v != bar.position) {
        first = bar.position = v;
        g.redrawPending = true;
        g.editorOnly = false;
      }
      return 0;
    }
    case 4:
    case 5: {
      const bool across = attribute == 5;
      bool& hidden = across ? g.hBarHidden : g.vBarHidden;
      GridScrollBar& bar = across ? g.hBar : g.vBar;
      if (value == 1 && !hidden) {
        hidden = true;
        // Without a bar, attributes 1 and 2 refuse to scroll, so the first line goes back to 0 and
        // the canvas takes over the bar's strip.
        bar = {};
        (across ? g.firstCol : g.firstRow) = 0;
        if (across) g.canvasHeight = g.height;
        else g.canvasWidth = g.width;
      } else if (value == 0 && hidden) {
        hidden = false;
        const int count = across ? g.colCount : g.rowCount;
        bar = {true, count + 9, 10, 0};
        if (across) g.canvasHeight = g.height - kGridBar;
        else g.canvasWidth = g.width - kGridBar;
      } else {
        return 0;
      }
      g.redrawPending = true;
      g.editorOnly = false;
      return 0;
    }
    case 6: g.hLinesHidden = value != 0; break;
    case 7: g.vLinesHidden = value != 0; break;
    // Both ends move, so the last range shrinks to one column. The value is stored as given, and
    // -1 stands for all columns.
    case 18: g.selection.back().col1 = g.selection.back().col2 = value; break;
    case 19: g.selection.back().row1 = g.selection.back().row2 = value; break;
    case 20:
      g.rowTitlesHidden = value != 0;
      ResizeGrid(g, kKeep, kKeep, kKeep, kKeep);
      break;
    case 21:
      g.colHeadersHidden = value != 0;
      g.headerHeight = g.colHeadersHidden ? 0 : int(21 * g.scaleY);
      ResizeGrid(g, kKeep, kKeep, kKeep, kKeep);
      break;
    case 24: g.noClearing = value != 0; return 0;
    default: return 0;
  }
  g.redrawPending = true;
  g.editorOnly = false;
  return 0;
}

// Columns keep their count, titles and widths. lastRowId is not reset, so rows inserted later do
// not reuse an id.
void ClearGrid(GridControl& g) {
  g.cells.clear();
  g.rows.clear();
  g.rowIds.clear();
  g.usedRows = g.rowCount = g.firstRow = 0;
  g.vBar.position = 0;
  g.selection = {GridRange{}};
  LayoutGrid(g);
  g.redrawPending = true;
  g.editorOnly = false;
}

void SetGridColumnTitle(GridControl& g, int column, const QString& text) {
  if (column < 0 || column >= g.colCount) return;
  GridLine& line = makeLine(g.columns, column, g.colWidth);
  line.title = text;
  line.titleWidth = g.metrics->Width(nullptr, text);
  g.redrawPending = true;
  g.editorOnly = false;
}

QString GridColumnTitle(const GridControl& g, int column) {
  auto it = g.columns.constFind(column);
  return it == g.columns.constEnd() ? QString() : it->title;
}

// A width of -1 fits the column to its title, or its letters when untitled, and to every cell;
// extra is added in that case alone. Title 40, widest cell 75, canvas 282 and extra 6 give 81,
// while a cell of 400 is capped at 280 and gives 286.
void SetGridColumnWidth(GridControl& g, int column, int width, int extra) {
  if (column < 0 || column >= g.colCount) return;
  if (width == -1) {
    const QString title = GridColumnTitle(g, column);
    width = g.metrics->Width(nullptr, title.isEmpty() ? GridColumnName(column) : title);
    for (int r = 0; r < g.rowCount; ++r) width = std::max(width, GridCellTextWidth(g, column, r));
    width = std::min(width, g.canvasWidth - 2) + extra;
  }
  makeLine(g.columns, column, g.colWidth).size = width;
  // A wider or narrower column can bring or remove the horizontal bar.
  LayoutGrid(g);
  g.redrawPending = true;
  g.editorOnly = false;
}

int GridColumnWidth(const GridControl& g, int column) {
  auto it = g.columns.constFind(column);
  return it == g.columns.constEnd() ? g.colWidth : it->size;
}

// Letters as in a spreadsheet: 26 names of one letter, 676 of two, 17576 of three. Index 27 leaves
// 1 and gives AB; index 728 leaves 26 and gives ABA; from 18278 on the name is empty.
QString GridColumnName(int index) {
  const auto letter = [](int n) { return QChar('A' + n); };
  if (index < 0) return {};
  if (index < 26) return QString(letter(index));
  if (index < 702) {
    const int n = index - 26;
    return QString(letter(n / 26)) + letter(n % 26);
  }
  if (index < 18278) {
    const int n = index - 702;
    return QString(letter(n / 676)) + letter(n / 26 % 26) + letter(n % 26);
  }
  return {};
}

// An index outside 0 to rowCount appends. With ids 0, 1, 2 an insertion at 1 gives 0, 2000001, 1,
// 2: the cells of id 1 now show in row 2 without being moved. A full grid is left alone.
void InsertGridRow(GridControl& g, int index) {
  if (g.rowCount >= kGridMaxRows) return;
  if (index < 0 || index > g.rowCount) index = g.rowCount;
  ++g.rowCount;
  ++g.lastRowId;
  g.rowIds.insert(g.rowIds.begin() + index, g.lastRowId);
  ++g.usedRows;
  // Rows that already overflow only lengthen the bar; the columns do not change.
  if (g.vBar.exists) g.vBar.maximum = g.rowCount + 9;
  else LayoutGrid(g);
  g.redrawPending = true;
  g.editorOnly = false;
}

void SetGridRowTitle(GridControl& g, int row, const QString& text) {
  if (row < 0 || row >= g.rowCount) return;
  GridLine& line = makeLine(g.rows, g.rowIds[size_t(row)], g.rowHeight);
  line.title = text;
  line.titleWidth = g.metrics->Width(nullptr, text);
  g.redrawPending = true;
  g.editorOnly = false;
}

void SetGridRowHeight(GridControl& g, int row, int height) {
  if (row < 0 || row >= g.rowCount) return;
  makeLine(g.rows, g.rowIds[size_t(row)], g.rowHeight).size = height;
  LayoutGrid(g);
  g.redrawPending = true;
  g.editorOnly = false;
}

int GridRowHeight(const GridControl& g, int row) {
  if (row < 0 || row >= g.rowCount) return g.rowHeight;
  auto it = g.rows.constFind(g.rowIds[size_t(row)]);
  return it == g.rows.constEnd() ? g.rowHeight : it->size;
}

const GridCell* FindGridCell(const GridControl& g, int column, int row) {
  if (!inGrid(g, column, row)) return nullptr;
  auto it = g.cells.constFind(cellKey(g, column, row));
  return it == g.cells.constEnd() ? nullptr : &*it;
}

GridCell* FindGridCell(GridControl& g, int column, int row) {
  if (!inGrid(g, column, row)) return nullptr;
  auto it = g.cells.find(cellKey(g, column, row));
  return it == g.cells.end() ? nullptr : &*it;
}

// Any mixed formatting is replaced by one run in the grid's font. The cell's kind stays, and an
// empty text leaves a run that ends at 0.
void SetGridCellText(GridControl& g, int column, int row, const QString& text) {
  if (!inGrid(g, column, row)) return;
  GridCell& cell = makeCell(g, column, row);
  cell.styles.assign(1, gridRun(g, int(text.size())));
  cell.text = text;
  raiseUsed(g, column, row);
  g.redrawPending = true;
  g.editorOnly = false;
}

QString GetGridCellText(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  return cell ? cell->text : QString();
}

void SetGridCellValue(GridControl& g, int column, int row, int value) {
  if (!inGrid(g, column, row)) return;
  // Has to be asked before makeCell, which would create the cell. An existing cell keeps its runs;
  // a new one gets an empty run that carries the font.
  const bool fresh = !FindGridCell(g, column, row);
  GridCell& cell = makeCell(g, column, row);
  if (fresh) cell.styles.assign(1, gridRun(g, 0));
  cell.value = value;
  raiseUsed(g, column, row);
}

int GetGridCellValue(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  return cell ? cell->value : 0;
}

// Wipes text, runs and state, so a callback or check state must be set after the kind. Value and
// colour survive.
void SetGridCellKind(GridControl& g, int column, int row, int kind) {
  if (!inGrid(g, column, row)) return;
  GridCell& cell = makeCell(g, column, row);
  cell.styles.assign(1, gridRun(g, 0));
  cell.kind = kind;
  cell.state = 0;
  cell.text.clear();
  raiseUsed(g, column, row);
  g.redrawPending = true;
  g.editorOnly = false;
}

int GridCellKind(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  return cell ? cell->kind : 0;
}

void SetGridCellCallback(GridControl& g, int column, int row, std::intptr_t callback) {
  if (!inGrid(g, column, row)) return;
  makeCell(g, column, row).state = callback;
  g.redrawPending = true;
  g.editorOnly = false;
}

std::intptr_t GetGridCellCallback(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  return cell ? cell->state : 0;
}

namespace {
// Hands over each run's text as a from-to pair, cut to the text length. Runs ending at 3 and 7
// over five characters give 0-3 and 3-5; a run with nothing left gives no span, hence the to >
// from test in the callers.
template <class F>
void forRuns(const GridCell& cell, F&& f) {
  int previous = 0;
  for (const GridCellStyle& run : cell.styles) {
    const int end = std::min(run.style_end, int(cell.text.size()));
    f(run, previous, end);
    previous = std::max(previous, end);
  }
}
}  // namespace

int GridCellTextWidth(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  if (!cell) return 0;
  int width = 0;
  forRuns(*cell, [&](const GridCellStyle& run, int from, int to) {
    if (to > from) width += g.metrics->Width(FindGridFont(run.fontname, run.fontsize), cell->text.mid(from, to - from));
  });
  return width;
}

int GridCellTextHeight(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  if (!cell) return 0;
  int height = 0;
  forRuns(*cell, [&](const GridCellStyle& run, int from, int to) {
    if (to > from) height = std::max(height, g.metrics->Height(FindGridFont(run.fontname, run.fontsize)));
  });
  return height;
}

int GridCellFontHeight(const GridControl& g, int column, int row) {
  const GridCell* cell = FindGridCell(g, column, row);
  if (!cell) return 0;
  int size = 0;
  forRuns(*cell, [&](const GridCellStyle& run, int from, int to) {
    if (to > from) size = std::max(size, run.fontsize);
  });
  return int(size / 0.82);
}

// The cursor is the first corner of the last range. A -1 there means a whole row or column, and
// that axis falls back to 0: rows -1, column 3 gives row 0, column 3.
void GridCursorCell(const GridControl& g, int& row, int& column) {
  const GridRange& r = g.selection.back();
  if (r.row1 == -1 && r.col1 == -1) {
    row = column = 0;
  } else if (r.col1 == -1) {
    row = r.row1;
    column = 0;
  } else {
    row = r.row1 == -1 ? 0 : r.row1;
    column = r.col1;
  }
}

namespace {
// Corners may come in either order, as dragging up or left puts the smaller index second.
bool covers(int a, int b, int v) { return v >= std::min(a, b) && v <= std::max(a, b); }
bool coversRow(const GridRange& r, int row) { return r.row1 == -1 || covers(r.row1, r.row2, row); }
bool coversColumn(const GridRange& r, int column) { return r.col1 == -1 || covers(r.col1, r.col2, column); }
}  // namespace

bool IsGridCellSelected(const GridControl& g, int column, int row) {
  return std::any_of(g.selection.begin(), g.selection.end(),
                     [&](const GridRange& r) { return coversRow(r, row) && coversColumn(r, column); });
}

bool IsGridColumnSelected(const GridControl& g, int column) {
  return std::any_of(g.selection.begin(), g.selection.end(),
                     [&](const GridRange& r) { return r.col1 != -1 ? covers(r.col1, r.col2, column) : true; });
}

bool IsGridRowSelected(const GridControl& g, int row) {
  return std::any_of(g.selection.begin(), g.selection.end(),
                     [&](const GridRange& r) { return r.row1 != -1 ? covers(r.row1, r.row2, row) : true; });
}

bool GridIsEditing(const GridControl* g) { return g && g->editCol >= 0 && g->editRow >= 0; }

bool IsGridEditCell(const GridControl& g, int column, int row) {
  return GridIsEditing(&g) && g.editCol == column && g.editRow == row;
}

namespace {
// The text is compared before editCol and editRow are reset, as they name the cell. Typing goes
// straight into the cell, so there is nothing to store here.
void closeEdit(GridControl& g, int row, int column) {
  if (GetGridCellText(g, g.editCol, g.editRow) != g.savedText) QueueGridEvent(g, 6, row, column, 10);
  g.editCol = g.editRow = -1;
  g.editorScroll = 0;
  g.textSelected = false;
  g.selStart = g.selEnd = 0;
  g.redrawPending = true;
  g.editorOnly = false;
}
}  // namespace

// While the last mouse position lies strictly inside the editor the edit stays open. The event
// names the first corner of the last range, where GridFinishEdit names the edited cell.
void GridEndEdit(GridControl& g) {
  if (!GridIsEditing(&g)) return;
  if (g.mouseX > g.edLeft && g.mouseX < g.edRight && g.mouseY > g.edTop && g.mouseY < g.edBottom) return;
  const GridRange& r = g.selection.back();
  closeEdit(g, r.row1, r.col1);
}

void GridFinishEdit(GridControl& g) {
  if (GridIsEditing(&g)) closeEdit(g, g.editRow, g.editCol);
}

// Returns 0 on an empty queue and then leaves the previous event's fields in place. The cell
// cursor starts at -1, so NextGridEventCell must run before the first cell is read.
int GridEvent(GridControl& g) {
  if (g.events.empty()) return 0;
  GridEventRecord e = std::move(g.events.front());
  g.events.pop_front();
  g.eventRow = e.row;
  g.eventColumn = e.column;
  g.eventData = e.data;
  g.eventCells = std::move(e.cells);
  g.eventCellCursor = -1;
  return e.kind;
}

int GridEventData(const GridControl& g) { return g.eventData; }

// Data 11 marks an event with a cell list: the row comes from the current cell, or is -2 while the
// cursor stands before the first.
int GridEventRow(const GridControl& g) {
  if (g.eventData != 11) return g.eventRow;
  return g.eventCellCursor < 0 ? -2 : g.eventCells[size_t(g.eventCellCursor)].row;
}

int GridEventColumn(const GridControl& g) {
  if (g.eventData != 11) return g.eventColumn;
  return g.eventCellCursor < 0 ? -2 : g.eventCells[size_t(g.eventCellCursor)].col;
}

bool NextGridEventCell(GridControl& g) {
  if (g.eventCellCursor + 1 >= int(g.eventCells.size())) return false;
  ++g.eventCellCursor;
  return true;
}

QString DumpGrid(GridControl& g) {
  // Runs first because it sets the last column, last row and header width printed below; the dump
  // therefore changes the record.
  const GridPositions p = PlaceGrid(g);
  QString out = QStringLiteral("grid %1x%2 used %3x%4 first %5,%6 last %7,%8 canvas %9x%10")
                    .arg(g.colCount).arg(g.rowCount).arg(g.usedCols).arg(g.usedRows).arg(g.firstCol)
                    .arg(g.firstRow).arg(g.lastCol).arg(g.lastRow).arg(g.canvasWidth).arg(g.canvasHeight);
  out += QStringLiteral(" bars %1%2 header %3\n")
             .arg(g.hBar.exists ? "h" : "-").arg(g.vBar.exists ? "v" : "-").arg(g.rowHeaderWidth);
  for (int c = 0; c < g.colCount && c < 64; ++c)
    out += QStringLiteral("column %1 \"%2\" %3\n").arg(c).arg(GridColumnTitle(g, c)).arg(GridColumnWidth(g, c));
  out += "ranges";
  for (const GridRange& r : g.selection) out += QStringLiteral(" %1,%2,%3,%4").arg(r.row1).arg(r.row2).arg(r.col1).arg(r.col2);
  int row = 0, column = 0;
  GridCursorCell(g, row, column);
  out += QStringLiteral("\ncursor %1,%2\n").arg(column).arg(row);
  if (GridIsEditing(&g))
    out += QStringLiteral("edit %1,%2 \"%3\" caret %4 selection %5-%6%7 scroll %8\n")
               .arg(g.editCol).arg(g.editRow).arg(GetGridCellText(g, g.editCol, g.editRow)).arg(g.caret)
               .arg(g.selStart).arg(g.selEnd).arg(g.textSelected ? "" : " off").arg(g.editorScroll);
  else
    out += "edit none\n";
  for (const GridSpan& r : p.rows)
    for (const GridSpan& c : p.columns) {
      const GridCell* cell = FindGridCell(g, c.index, r.index);
      if (!cell) continue;
      out += QStringLiteral("cell %1,%2 kind %3").arg(c.index).arg(r.index).arg(cell->kind);
      if (cell->kind == GridCheckCell) out += QStringLiteral(" state %1").arg(cell->state);
      if (cell->kind == GridTextCell) out += " \"" + cell->text + '"';
      out += '\n';
    }
  return out;
}

}  // namespace tw::form
