// The grid's model and geometry over fixed metrics: names, rows that move with their cells,
// clearing, widths, scroll bars, checked indices, hit tests, selection tests and caret places.
#include <gtest/gtest.h>

#include "gridfixture.h"

namespace tw::form {
namespace {

using test::GridFixture;

// The names have no zero digit: 26 names of one letter, 676 of two and 17576 of three, so the last
// one is at index 26 + 676 + 17576 - 1 = 18277. The next index and a negative one give an empty
// text.
TEST(GridModel, ColumnNamesRunFromOneToThreeLetters) {
  const struct { int index; const char* name; } cases[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}, {18278, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(GridColumnName(c.index), c.name) << c.index;
}

// A position is turned into a row id through rowIds, and titles are stored under that id. An
// insert therefore shifts positions while the stored title stays with its row.
TEST(GridModel, InsertedRowsMoveCellsAndTitlesWithTheirRows) {
  GridFixture f;
  for (int r = 0; r < 3; ++r) {
    SetGridCellText(f.g, 1, r, QStringLiteral("r%1").arg(r));
    SetGridRowTitle(f.g, r, QStringLiteral("t%1").arg(r));
  }
  // The index is the position the new row takes: after this call r0 is at 1, and the insert at 2
  // then pushes r1 to 3 and r2 to 4. An index past the end and -1 both append, which gives 3 + 4 =
  // 7 rows.
  InsertGridRow(f.g, 0);
  InsertGridRow(f.g, 2);      // between old rows 0 and 1
  InsertGridRow(f.g, 99);     // past the end: appended
  InsertGridRow(f.g, -1);
  ASSERT_EQ(f.g.rowCount, 7);
  const char* shown[] = {"", "r0", "", "r1", "r2", "", ""};
  for (int r = 0; r < 7; ++r) EXPECT_EQ(GetGridCellText(f.g, 1, r), shown[r]) << r;
  // Old row 1 is now at position 3, so its title must be found through the id at that position.
  EXPECT_EQ(f.g.rows.value(f.g.rowIds[3]).title, "t1");
  // A new row's cells are its own.
  SetGridCellText(f.g, 1, 0, "new");
  EXPECT_EQ(GetGridCellText(f.g, 1, 1), "r0");
}

// Column titles and widths outlive a clear, while rows, cells, scrolling and selection start
// again. The grid is scrolled and pressed first so that firstRow and the cursor have something to
// reset.
TEST(GridModel, ClearKeepsColumnsAndResetsRowsAndCursor) {
  GridFixture f(5, 30);
  SetGridColumnTitle(f.g, 2, "Path");
  SetGridColumnWidth(f.g, 2, 80, 0);
  SetGridCellText(f.g, 2, 5, "x");
  SetGridRowTitle(f.g, 5, "five");
  SetGridAttribute(f.g, 2, 10);
  f.press(3, 2);
  ClearGrid(f.g);
  EXPECT_EQ(f.g.rowCount, 0);
  EXPECT_EQ(f.g.firstRow, 0);
  EXPECT_TRUE(f.g.cells.isEmpty());
  EXPECT_TRUE(f.g.rows.isEmpty());
  EXPECT_EQ(GridColumnTitle(f.g, 2), "Path");
  EXPECT_EQ(GridColumnWidth(f.g, 2), 80);
  int row = -1, column = -1;
  GridCursorCell(f.g, row, column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
  // One range must remain even with no rows, because the cursor cell is read from the last range
  // of the selection.
  EXPECT_EQ(f.g.selection.size(), 1u);
  // The rows that come next are fresh.
  InsertGridRow(f.g, -1);
  EXPECT_EQ(GetGridCellText(f.g, 2, 0), "");
}

// A width of -1 asks for measuring: the widest of the header text and the cell texts, limited to
// the canvas, plus the extra given as the last argument.
TEST(GridModel, MeasuredWidthTakesTitleNameOrCellsWithinTheCanvas) {
  GridFixture f;
  SetGridColumnWidth(f.g, 0, -1, 0);
  EXPECT_EQ(GridColumnWidth(f.g, 0), 7);  // "A"
  SetGridColumnWidth(f.g, 27, -1, 0);     // outside: nothing
  SetGridColumnTitle(f.g, 1, "Image URL");
  SetGridColumnWidth(f.g, 1, -1, 4);
  // Nine characters of 7 pixels are 63, and the extra 4 comes on top.
  EXPECT_EQ(GridColumnWidth(f.g, 1), 63 + 4);
  SetGridCellText(f.g, 1, 2, QString(12, 'w'));
  SetGridColumnWidth(f.g, 1, -1, 0);
  // Twelve characters, 84 pixels, now beat the title's 63.
  EXPECT_EQ(GridColumnWidth(f.g, 1), 84);
  SetGridCellText(f.g, 1, 1, QString(100, 'w'));
  SetGridColumnWidth(f.g, 1, -1, 3);
  // The text would need 700 pixels, so the limit of canvasWidth - 2 applies. The extra is added
  // after the limit, so the column may end up wider than the canvas.
  EXPECT_EQ(GridColumnWidth(f.g, 1), f.g.canvasWidth - 2 + 3);
}

// GridEvent takes an event off the queue and its fields stay readable afterwards. The second call
// finds nothing, returns 0 and must leave row, column and data alone.
TEST(GridModel, EmptyQueueKeepsTheLastEventFields) {
  GridFixture f;
  QueueGridEvent(f.g, 6, 2, 3, 14);
  EXPECT_EQ(GridEvent(f.g), 6);
  EXPECT_EQ(GridEvent(f.g), 0);
  EXPECT_EQ(GridEventRow(f.g), 2);
  EXPECT_EQ(GridEventColumn(f.g), 3);
  EXPECT_EQ(GridEventData(f.g), 14);
}

// Attribute 2 sets the first shown row and attribute 4 hides the vertical bar. Hiding scrolls back
// to the top and gives the bar's 18 pixels to the canvas.
TEST(GridModel, VerticalBarHiddenTwiceAndShownAgainScrolls) {
  GridFixture f(5, 100);
  ASSERT_TRUE(f.g.vBar.exists);
  const int narrow = f.g.canvasWidth;
  EXPECT_EQ(SetGridAttribute(f.g, 2, 7), 0);
  EXPECT_EQ(SetGridAttribute(f.g, 4, 1), 0);
  EXPECT_FALSE(f.g.vBar.exists);
  EXPECT_EQ(f.g.canvasWidth, narrow + 18);
  EXPECT_EQ(f.g.firstRow, 0);
  // Hiding a bar that is already hidden must not add the 18 pixels a second time.
  SetGridAttribute(f.g, 4, 1);
  EXPECT_EQ(f.g.canvasWidth, narrow + 18);
  // With the bar hidden the request is refused: the result is 1 instead of 0 and firstRow stays
  // where it is.
  EXPECT_EQ(SetGridAttribute(f.g, 2, 5), 1);
  EXPECT_EQ(f.g.firstRow, 0);
  SetGridAttribute(f.g, 4, 0);
  EXPECT_TRUE(f.g.vBar.exists);
  EXPECT_EQ(f.g.canvasWidth, narrow);
  EXPECT_EQ(SetGridAttribute(f.g, 2, 5), 0);
  EXPECT_EQ(f.g.firstRow, 5);
  // A row past the end is limited to the last one, 100 - 1 = 99, and still counts as success.
  EXPECT_EQ(SetGridAttribute(f.g, 2, 5000), 0);
  EXPECT_EQ(f.g.firstRow, 99);
}

TEST(GridModel, HorizontalBarComesWithAWideColumnAndGoesWhenItNarrows) {
  GridFixture f;
  ASSERT_FALSE(f.g.hBar.exists);
  EXPECT_EQ(f.g.canvasHeight, 318);
  // The columns end at 26 + 5 * 51 = 281, well inside 418. Making one 250 wider takes them to 531,
  // so the bar appears and costs the canvas 18 pixels of height.
  SetGridColumnWidth(f.g, 4, 300, 0);
  EXPECT_TRUE(f.g.hBar.exists);
  EXPECT_EQ(f.g.canvasHeight, 300);
  EXPECT_EQ(f.g.hBar.maximum, 5 + 9);
  SetGridColumnWidth(f.g, 4, 50, 0);
  EXPECT_FALSE(f.g.hBar.exists);
  EXPECT_EQ(f.g.canvasHeight, 318);
  // Hidden, it never comes.
  SetGridAttribute(f.g, 5, 1);
  SetGridColumnWidth(f.g, 4, 300, 0);
  EXPECT_FALSE(f.g.hBar.exists);
  EXPECT_EQ(f.g.canvasHeight, 318);
}

// Outside the grid a setter changes nothing and a getter gives the neutral value.
TEST(GridModel, IndicesOutsideTheGridAreIgnored) {
  GridFixture f;
  // For columns and rows alike: just below the range, just past its end, and far outside.
  const int columns[] = {-1, 5, 20001}, rows[] = {-1, 3, 2000001};
  for (int column : columns) {
    SetGridColumnTitle(f.g, column, "t");
    SetGridColumnWidth(f.g, column, 99, 0);
    // The neutral width and height are the defaults given to InitGrid, 50 and 20, and not the 99
    // just tried.
    EXPECT_EQ(GridColumnWidth(f.g, column), 50);
  }
  for (int row : rows) {
    SetGridRowTitle(f.g, row, "t");
    SetGridRowHeight(f.g, row, 99);
    EXPECT_EQ(GridRowHeight(f.g, row), 20);
  }
  // Pairs a bad column with a good row and the reverse, so that each index has to be checked by
  // itself, then tries both bad at once.
  std::vector<std::pair<int, int>> cells;
  for (int column : columns) cells.push_back({column, 1});
  for (int row : rows) cells.push_back({1, row});
  cells.push_back({-1, -1});
  for (auto [column, row] : cells) {
    SetGridCellText(f.g, column, row, "x");
    SetGridCellValue(f.g, column, row, 7);
    SetGridCellKind(f.g, column, row, GridCheckCell);
    SetGridCellCallback(f.g, column, row, 9);
    GridStartEdit(f.g, column, row);
    EXPECT_EQ(GetGridCellText(f.g, column, row), "");
    EXPECT_EQ(GetGridCellValue(f.g, column, row), 0);
    EXPECT_EQ(GridCellKind(f.g, column, row), 0);
    EXPECT_EQ(GetGridCellCallback(f.g, column, row), 0);
    EXPECT_EQ(GridCharX(f.g, column, row, 1), -1);
  }
  // The containers must stay empty too, since a refused setter may not leave an entry behind or
  // raise the used counts.
  EXPECT_TRUE(f.g.cells.isEmpty());
  EXPECT_TRUE(f.g.columns.isEmpty());
  EXPECT_TRUE(f.g.rows.isEmpty());
  EXPECT_EQ(f.g.usedCols, 0);
  EXPECT_EQ(f.g.usedRows, 0);
  EXPECT_FALSE(GridIsEditing(&f.g));
  EXPECT_FALSE(GridIsEditing(nullptr));
}

TEST(GridGeometry, HitTestsNameCellsHeadersTheCornerAndMisses) {
  GridFixture f;
  ASSERT_EQ(f.g.rowHeaderWidth, 25);
  // A cell owns the border on its right and lower side but not its own left and top pixel: column
  // 0 starts at 26 and is hit from 27 to 77, column 1 from 78. Row -1 is the column header, column
  // -1 the row header, both together the corner, and -2 a miss.
  const struct { int x, y, column, row, left, top; const char* what; } cases[] = {
      {5, 5, -1, -1, 0, 0, "corner"},
      {30, 10, 0, -1, 26, 0, "column header"},
      {100, 22, 1, -1, 77, 0, "header band's last pixel"},
      {10, 30, -1, 0, 0, 22, "row header"},
      {26, 30, -1, 0, 0, 22, "the row header's last pixel"},
      {27, 23, 0, 0, 26, 22, "first cell's corner"},
      {77, 30, 0, 0, 26, 22, "border pixel: the left cell"},
      {78, 30, 1, 0, 77, 22, "right of the border"},
      {30, 43, 0, 0, 26, 22, "border pixel: the upper cell"},
      {30, 44, 0, 1, 26, 43, "below the border"},
      {281, 85, 4, 2, 230, 64, "last cell's far corner"},
      {30, 200, -2, -2, 0, 0, "below the last row"},
      {300, 30, -2, -2, 0, 0, "right of the last column"},
  };
  for (const auto& c : cases) {
    const GridHit h = ParseGridHit(GridHitTest(f.g, c.x, c.y));
    EXPECT_EQ(h.column, c.column) << c.what;
    EXPECT_EQ(h.row, c.row) << c.what;
    if (!h.miss()) {
      EXPECT_EQ(h.left, c.left) << c.what;
      EXPECT_EQ(h.top, c.top) << c.what;
    }
  }
  // Scrolled, the first shown row is hit where row 0 was.
  GridFixture tall(5, 100);
  // The scrolled grid is placed again before the hit test. Two-digit row numbers make the row
  // header wider than 25, hence x 40 to land in column 0.
  SetGridAttribute(tall.g, 2, 40);
  PlaceGrid(tall.g);
  EXPECT_EQ(GridHitTest(tall.g, 40, 30).section('x', 0, 1), "0x40");
}

// The width is that of the widest number plus 18, so one digit gives 25 and two give 32. Without
// rows it falls back to 15, and without columns as well it is 0.
TEST(GridGeometry, RowHeaderFitsTheNumbersAndIsAtLeast15Wide) {
  GridFixture empty(5, 0);
  EXPECT_EQ(empty.g.rowHeaderWidth, 15);
  GridFixture none(0, 0);
  EXPECT_EQ(none.g.rowHeaderWidth, 0);
  GridFixture f(5, 12);
  EXPECT_EQ(f.g.rowHeaderWidth, 2 * 7 + 18);  // "10" is the widest number shown
  // Attribute 20 hides the row header, so the cells begin at the left edge and x 0 hits column 0.
  SetGridAttribute(f.g, 20, 1);
  PlaceGrid(f.g);
  EXPECT_EQ(f.g.rowHeaderWidth, 0);
  EXPECT_EQ(GridHitTest(f.g, 0, 30).section('x', 0, 1), "0x0");
}

TEST(GridGeometry, SelectionCoversRowsColumnsAndTheWholeGrid) {
  GridFixture f;
  // A range is row1, row2, col1, col2. Its corners may come in either order, as {2, 1, 3, 1}
  // shows, and a pair of -1 stands for the full extent in that direction.
  const struct { GridRange range; int column, row; bool selected; } cases[] = {
      {{1, 2, 1, 3}, 2, 2, true},   {{2, 1, 3, 1}, 1, 1, true},  {{1, 2, 1, 3}, 0, 1, false},
      {{-1, -1, 2, 2}, 2, 0, true}, {{-1, -1, 2, 2}, 3, 0, false}, {{1, 1, -1, -1}, 4, 1, true},
      {{1, 1, -1, -1}, 4, 2, false}, {{-1, -1, -1, -1}, 4, 2, true},
  };
  for (const auto& c : cases) {
    f.g.selection = {c.range};
    EXPECT_EQ(IsGridCellSelected(f.g, c.column, c.row), c.selected)
        << c.range.row1 << "," << c.range.row2 << "," << c.range.col1 << "," << c.range.col2;
  }
  // A header counts as selected when a range touches its row or column, so a whole-column range
  // selects the header of row 1 too.
  f.g.selection = {{-1, -1, 2, 2}};
  EXPECT_TRUE(IsGridRowSelected(f.g, 1));
  EXPECT_TRUE(IsGridColumnSelected(f.g, 2));
  EXPECT_FALSE(IsGridColumnSelected(f.g, 3));
  f.g.selection = {{1, 1, -1, -1}};
  EXPECT_TRUE(IsGridColumnSelected(f.g, 4));
  EXPECT_FALSE(IsGridRowSelected(f.g, 2));
}

// The last range decides, and its first corner is the cursor even when it is not the smaller one:
// {1, 2, 4, 0} gives column 4. A -1 becomes 0.
TEST(GridGeometry, CursorCellOfWholeRowsColumnsAndGrid) {
  GridFixture f;
  const struct { GridRange range; int row, column; } cases[] = {
      {{-1, -1, -1, -1}, 0, 0}, {{2, 2, -1, -1}, 2, 0}, {{-1, -1, 3, 3}, 0, 3}, {{1, 2, 4, 0}, 1, 4}};
  for (const auto& c : cases) {
    f.g.selection = {{0, 0, 0, 0}, c.range};
    int row = -5, column = -5;
    GridCursorCell(f.g, row, column);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
}

// The largest run sets the baseline. It starts at 22 + 21 - 13 = 30, and its ascent int(18 / 0.82)
// is 21; the small run's is 10, so that one starts at 30 + 21 - 10 = 41.
TEST(GridGeometry, RunsOfDifferentSizesShareTheBaseline) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "abcdef");
  f.g.cells[std::uint64_t(0) << 32 | 0].styles = {{3, "Segoe UI", 9, 0}, {6, "Segoe UI", 18, 0}};
  const int top = 22;
  const int small = GridRunY(f.g, 0, 0, top, 9), large = GridRunY(f.g, 0, 0, top, 18);
  EXPECT_EQ(large, top + (21 - 13));              // the cell's bottom minus the text height
  EXPECT_EQ(small + int(9 / 0.82), large + int(18 / 0.82));
}

TEST(GridGeometry, CharactersAndCaretPlacesOverTheEditor) {
  GridFixture f;
  SetGridCellText(f.g, 1, 0, "abcdefghij");
  // No edit is started here; the caret lookup only needs the editor's left edge.
  f.g.edLeft = 77;
  EXPECT_EQ(GridCharX(f.g, 1, 0, 0), 0);
  EXPECT_EQ(GridCharX(f.g, 1, 0, 3), 21);
  EXPECT_EQ(GridCharX(f.g, 1, 0, 10), 70);
  EXPECT_EQ(GridCharX(f.g, 1, 0, 11), -1);
  // The distance is d = x - edLeft + 3, and the caret is d / 7 rounded down plus the scroll, kept
  // between 0 and the text length. For x 84 that is 10 / 7 = 1, or 5 when scrolled by four.
  const struct { int x, scroll, caret; const char* what; } cases[] = {
      {60, 0, 0, "left of the editor"},
      {74, 0, 0, "at the first character"},
      {77 + 7, 0, 1, "d = 10: inside the second character"},
      {77 + 13, 0, 2, "d = 16"},
      {77 + 200, 0, 10, "past the text"},
      {77 + 7, 4, 5, "scrolled by four"},
  };
  for (const auto& c : cases) {
    f.g.editorScroll = c.scroll;
    EXPECT_EQ(GridCaretAtPoint(f.g, 1, 0, c.x, 0), c.caret) << c.what;
  }
}

// The used counts are the highest touched index plus one in each direction, so cells 0,1 and 1,1
// give 2x2. A check cell prints its callback value as its state instead of a text.
TEST(GridGeometry, DumpShowsCountsRangesAndShownCells) {
  GridFixture f;
  SetGridCellText(f.g, 0, 1, "path");
  SetGridCellKind(f.g, 1, 1, GridCheckCell);
  SetGridCellCallback(f.g, 1, 1, 1);
  const QString dump = DumpGrid(f.g);
  EXPECT_TRUE(dump.startsWith("grid 5x3 used 2x2 first 0,0")) << dump;
  EXPECT_TRUE(dump.contains("ranges 0,0,0,0\n")) << dump;
  EXPECT_TRUE(dump.contains("cell 0,1 kind 0 \"path\"\n")) << dump;
  EXPECT_TRUE(dump.contains("cell 1,1 kind 1 state 1\n")) << dump;
  EXPECT_TRUE(dump.contains("edit none")) << dump;
}

}  // namespace
}  // namespace tw::form
