// The drawn grid control without the window layer: its record, cells, the event queue, the
// geometry that drawing and hit testing share, and the mouse, key and timer handling. The view
// (gridview.h) draws it on a canvas and feeds it the canvas's events.
#pragma once
#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace tw::form {

struct GridCellStyle {
  int style_end = 0;  // 1-based position of the run's last character
  QString fontname;
  int fontsize = 0;
  uint32_t color = 0;
};

enum GridCellKind : int { GridTextCell = 0, GridCheckCell = 1, GridCustomCell = 4 };

struct GridCell {
  int kind = GridTextCell;
  std::intptr_t state = 0;  // check state, or the custom cell's draw callback
  QString text;
  int value = 0;
  uint32_t color = 0;
  std::vector<GridCellStyle> styles;
};

struct GridLine {
  int size = 0;
  int titleWidth = 0;
  QString title;
};

struct GridRange {
  int row1 = 0, row2 = 0, col1 = 0, col2 = 0;
};

struct GridColRow {
  int col = 0, row = 0;
};

struct GridEventRecord {
  int kind = 0, row = 0, column = 0, data = 0;
  std::vector<GridColRow> cells;
};

// One font of the cache shared by every grid; `loaded` is the view's font handle.
struct GridFont {
  QString name;
  int size = 0;
  int loaded = 0;
};

// Text measures in the fonts of the cache; nullptr is the grid's header font.
class GridTextMetrics {
 public:
  virtual ~GridTextMetrics() = default;
  virtual int Width(const GridFont* font, const QString& text) = 0;
  virtual int Height(const GridFont* font) = 0;
};

// What the controller needs of its surroundings.
class GridHost {
 public:
  virtual ~GridHost() = default;
  virtual std::int64_t NowMs() = 0;
  virtual int DoubleClickMs() = 0;
  virtual QString ClipboardText() = 0;
  virtual void SetClipboardText(const QString& text) = 0;
};

struct GridScrollBar {
  bool exists = false;
  int maximum = 1, page = 1, position = 0;
};

enum GridCursor : int { GridCursorDefault = 0, GridCursorBeam = 2, GridCursorLeftRight = 7, GridCursorUpDown = 8 };
enum GridModifier : int { GridShiftKey = 1, GridControlKey = 4 };

constexpr int kGridBar = 18;
constexpr int kGridMaxColumns = 20000;
constexpr int kGridMaxRows = 2000000;

struct GridControl {
  uint32_t headerBack = 0, headerText = 0, selectedHeaderText = 0, selectedHeaderBack = 0, cornerMark = 0,
           headerLines = 0, gridLines = 0, cellBack = 0, cursorTint = 0, selectionTint = 0;
  int window = 0;
  int gadgetList = -1, gadgetListItem = 0;
  bool redrawPending = false, editorOnly = false, buttonHeld = false;
  QString pressKey, hoverKey;
  int pressX = 0, pressY = 0;
  bool autoScroll = false;
  int tabCol = -1, tabRow = -1;
  bool caretOn = false, caretPhase = true;
  QString fontName;
  int fontSize = 0;
  uint32_t textColor = 0;
  int cursor = GridCursorDefault;
  bool resizing = false;
  int resizeCol = -1, resizeRow = -1, resizeStart = 0, resizeEnd = 0;
  int rowHeight = 0, colWidth = 0;
  int x = 0, y = 0, width = 0, height = 0, canvasWidth = 0, canvasHeight = 0;
  int rowHeaderWidth = 0;
  bool rowTitlesHidden = false;
  int headerHeight = 0;
  bool colHeadersHidden = false;
  int editCol = -1, editRow = -1;
  int selStart = 0, selEnd = 0;
  bool textSelected = false;
  int caret = 0;
  QString savedText;
  std::vector<GridCellStyle> savedStyles;
  int edLeft = 0, edTop = 0, edRight = 0, edBottom = 0;
  int editorScroll = 0;
  bool noClearing = false, hBarHidden = false, vBarHidden = false, ready = false;
  int firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;
  int autoCols = 0, autoRows = 0;
  std::vector<GridRange> selection;
  std::deque<GridEventRecord> events;
  int eventRow = 0, eventColumn = 0, eventData = 0;
  std::vector<GridColRow> eventCells;
  int eventCellCursor = -1;
  int usedCols = 0, usedRows = 0, colCount = 0, rowCount = 0;
  bool hLinesHidden = false, vLinesHidden = false;
  // Keyed by column id in the high half and row id in the low half.
  QHash<std::uint64_t, GridCell> cells;
  QHash<int, GridLine> columns, rows;
  // Index-to-id of rows, as long as the row count; columns are never inserted, so a column's
  // id is its index.
  std::vector<int> rowIds;
  int lastRowId = kGridMaxRows;
  GridScrollBar hBar, vBar;
  double scaleX = 1, scaleY = 1;
  // The canvas mouse position of the last mouse call (GridEndEdit and the timers read it).
  int mouseX = -1, mouseY = -1;
  GridTextMetrics* metrics = nullptr;
  GridHost* host = nullptr;
};

// ---- Model --------------------------------------------------------------------------------

// The grid's record, as CreateGrid fills it, without any gadget; its text font is cached.
void InitGrid(GridControl& g, int x, int y, int width, int height, int window, int columns, int rows,
              int rowHeight, int colWidth, const QString& fontName, int fontSize, uint32_t textColor,
              int gadgetList, int gadgetListItem, GridTextMetrics* metrics, GridHost* host);
// -65535 keeps a value.
void ResizeGrid(GridControl& g, int x, int y, int width, int height);
int SetGridAttribute(GridControl& g, int attribute, int value);
void ClearGrid(GridControl& g);

void SetGridColumnTitle(GridControl& g, int column, const QString& text);
QString GridColumnTitle(const GridControl& g, int column);
void SetGridColumnWidth(GridControl& g, int column, int width, int extra);
int GridColumnWidth(const GridControl& g, int column);
QString GridColumnName(int index);

void InsertGridRow(GridControl& g, int index);
void SetGridRowTitle(GridControl& g, int row, const QString& text);
void SetGridRowHeight(GridControl& g, int row, int height);
int GridRowHeight(const GridControl& g, int row);

void SetGridCellText(GridControl& g, int column, int row, const QString& text);
QString GetGridCellText(const GridControl& g, int column, int row);
void SetGridCellValue(GridControl& g, int column, int row, int value);
int GetGridCellValue(const GridControl& g, int column, int row);
void SetGridCellKind(GridControl& g, int column, int row, int kind);
int GridCellKind(const GridControl& g, int column, int row);
void SetGridCellCallback(GridControl& g, int column, int row, std::intptr_t callback);
std::intptr_t GetGridCellCallback(const GridControl& g, int column, int row);
// nullptr when the cell was never set or an index lies outside the grid.
const GridCell* FindGridCell(const GridControl& g, int column, int row);
GridCell* FindGridCell(GridControl& g, int column, int row);

int GridCellTextWidth(const GridControl& g, int column, int row);
int GridCellTextHeight(const GridControl& g, int column, int row);
int GridCellFontHeight(const GridControl& g, int column, int row);

void GridCursorCell(const GridControl& g, int& row, int& column);
bool IsGridCellSelected(const GridControl& g, int column, int row);
bool IsGridColumnSelected(const GridControl& g, int column);
bool IsGridRowSelected(const GridControl& g, int row);
bool GridIsEditing(const GridControl* g);
bool IsGridEditCell(const GridControl& g, int column, int row);
void GridStartEdit(GridControl& g, int column, int row);
void GridEndEdit(GridControl& g);
// Ends an open edit wherever the mouse is: a window that closes keeps the typed text.
void GridFinishEdit(GridControl& g);

int GridEvent(GridControl& g);
int GridEventData(const GridControl& g);
int GridEventRow(const GridControl& g);
int GridEventColumn(const GridControl& g);
// Steps the event cell cursor of a 6/11 event; false past the last cell.
bool NextGridEventCell(GridControl& g);

void QueueGridEvent(GridControl& g, int kind, int row = 0, int column = 0, int data = 0);

// The cache shared by all grids, keyed by font name and size.
std::unordered_map<QString, GridFont>& GridFontCache();
GridFont& CacheGridFont(const QString& name, int size);
const GridFont* FindGridFont(const QString& name, int size);

// ---- Geometry -----------------------------------------------------------------------------

struct GridSpan {
  int index = 0, start = 0, size = 0;  // size without the grid line
  int end() const { return start + size + 1; }
};

// What a redraw computes: the columns and rows on the canvas, from the first ones.
struct GridPositions {
  std::vector<GridSpan> columns, rows;
  int cellsLeft = 0, cellsTop = 0;
  bool editorPlaced = false;  // the edited cell is on the canvas: the editor rectangle is its
};

void LayoutGrid(GridControl& g);
// The positions of a redraw; sets the row header width, last column and row and the editor
// rectangle, as drawing does.
GridPositions PlaceGrid(GridControl& g);
struct GridHit {
  int column = -2, row = -2, left = 0, top = 0;
  bool miss() const { return column == -2 && row == -2; }
};
GridHit GridHitAt(const GridControl& g, int x, int y);
QString GridHitTest(const GridControl& g, int x, int y);
GridHit ParseGridHit(const QString& key);
// x offset of the end of the character at position (0 for 0, -1 past the text).
int GridCharX(const GridControl& g, int column, int row, int position);
int GridCaretAtPoint(const GridControl& g, int column, int row, int x, int y);
// The y of a run's text within its cell: the cell's text offset and the shared baseline.
int GridRunY(const GridControl& g, int column, int row, int top, int runSize);

// ---- Input --------------------------------------------------------------------------------

// The canvas callback's calls: each queues what the canvas event queues besides its handling.
void GridLeftDown(GridControl& g, int x, int y, int modifiers);
void GridLeftUp(GridControl& g, int x, int y);
void GridMouseDown(GridControl& g, int x, int y, int modifiers);
void GridMouseUp(GridControl& g, int x, int y);
void GridMouseMove(GridControl& g, int x, int y);
void GridClick(GridControl& g, int x, int y);
void GridRightDown(GridControl& g, int x, int y);
void GridRightUp(GridControl& g, int x, int y);
void GridWheel(GridControl& g, int notches);
void GridKeyDown(GridControl& g, int key, int modifiers);
void GridTypeCharacter(GridControl& g, QChar character);
// The canvas callback's key: the key, then event 17.
void GridCanvasKey(GridControl& g, int key, int modifiers);
void GridScrollBarMoved(GridControl& g, bool horizontal, int position);
void GridTick50(GridControl& g);
void GridTick500(GridControl& g);
void GridCut(GridControl& g);
void GridCopy(GridControl& g);
void GridPaste(GridControl& g);

// ---- Test side ----------------------------------------------------------------------------

// Counts, scroll positions, ranges, the editor's state and the shown cells.
QString DumpGrid(GridControl& g);

}  // namespace tw::form
