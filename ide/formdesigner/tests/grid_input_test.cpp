// The grid's mouse, keys, timers and in-cell editor: the events each queues in order, where
// the cursor goes, what the editor's text, runs, caret and selection become, and the clipboard.
#include <gtest/gtest.h>

#include "gridfixture.h"

namespace tw::form {
namespace {

using test::GridFixture;

// These are the Windows virtual key codes. They return in the expected events as the number after
// 17, so Delete shows up as 17/46 and Enter as 17/13.
enum : int { Back = 8, Tab = 9, Enter = 13, Escape = 27, End = 35, Home = 36, Left = 37, Up = 38,
             Right = 39, Down = 40, Delete = 46 };

// Gives "column,row", the order used in the event strings, although GridCursorCell fills in the
// row first.
QString cursor(const GridControl& g) {
  int row = 0, column = 0;
  GridCursorCell(g, row, column);
  return QStringLiteral("%1,%2").arg(column).arg(row);
}

// Gives the style runs as "end:color". An end is the text position just behind the run, so "4:1
// 7:2" means characters 0 to 3 in color 1 and 4 to 6 in color 2, and the last end equals the text
// length. A missing cell gives an empty string.
QString runs(const GridControl& g, int column, int row) {
  QStringList out;
  if (const GridCell* cell = FindGridCell(g, column, row))
    for (const GridCellStyle& s : cell->styles) out << QStringLiteral("%1:%2").arg(s.style_end).arg(s.color);
  return out.join(' ');
}

// The start is where the selection was begun and the end is the caret's side, so a selection made
// leftwards reads backwards, as in "5-3".
QString selection(const GridControl& g) {
  return g.textSelected ? QStringLiteral("%1-%2").arg(g.selStart).arg(g.selEnd) : "none";
}

// ---- Event order ----

TEST(GridEvents, PressesQueueTheirEventsInOrder) {
  GridFixture f;
  f.press(0, 0);
  // Reading the events also empties the queue, so a call whose result is dropped makes the next
  // expectation cover only what follows it. An entry reads event/data@column,row.
  f.events();
  f.type("x");
  EXPECT_EQ(f.events(), "5") << "typing began the edit";
  // Outside the editor: the changed text, the edit's end, then the press.
  GridLeftDown(f.g, GridFixture::cellX(1), GridFixture::cellY(1), 0);
  EXPECT_EQ(f.events(), "6/10@0,0 7 6/12@1,1");
  EXPECT_FALSE(GridIsEditing(&f.g));
  GridLeftUp(f.g, GridFixture::cellX(1), GridFixture::cellY(1));
  EXPECT_EQ(f.events(), "6/14@1,1");
  // Nothing was edited: still 7.
  f.host.now += 1000;
  GridLeftDown(f.g, 5, 200, 0);
  GridLeftUp(f.g, 5, 200);
  // -2,-2 stands for a press that hit no cell: y = 200 lies below the last of the three rows.
  EXPECT_EQ(f.events(), "7 6/12@-2,-2 6/14@-2,-2");
  // Inside an open editor: the caret moves, the edit stays.
  f.press(2, 2);
  f.type("ab");
  f.events();
  f.host.now += 1000;
  GridLeftDown(f.g, GridFixture::cellX(2), GridFixture::cellY(2), 0);
  EXPECT_EQ(f.events(), "5 6/12@2,2");
  EXPECT_TRUE(GridIsEditing(&f.g));
  // A character is 7 pixels wide here and the division rounds down, so 13 / 7 puts the caret at 1.
  EXPECT_EQ(f.g.caret, 1) << "d = 13 lies in the second character";
}

TEST(GridEvents, DoubleClickNeedsTheSamePixelInTimeAndOnlyTwice) {
  GridFixture f;
  const int x = GridFixture::cellX(1), y = GridFixture::cellY(1);
  GridLeftDown(f.g, x, y, 0);
  GridLeftUp(f.g, x, y);
  f.events();
  f.host.now += 100;
  GridLeftDown(f.g, x, y, 0);
  // The second press first closes whatever edit there might be (7), reports the double click
  // (6/13), opens the editor (5) and only then reports itself as a press (6/12).
  EXPECT_EQ(f.events(), "7 6/13@1,1 5 6/12@1,1");
  EXPECT_TRUE(IsGridEditCell(f.g, 1, 1));
  GridLeftUp(f.g, x, y);
  f.events();
  f.host.now += 100;  // a third press is no double click
  GridLeftDown(f.g, x, y, 0);
  // The editor opened by the double click is still there, so this press moves the caret and ends
  // nothing: there is no 7 and no second 6/13.
  EXPECT_EQ(f.events(), "5 6/12@1,1");

  GridFixture off;
  GridLeftDown(off.g, x, y, 0);
  GridLeftUp(off.g, x, y);
  off.host.now += 100;
  // One pixel to the side is enough to make this a plain press, although it lands in the same cell
  // and in time.
  GridLeftDown(off.g, x + 1, y, 0);
  EXPECT_EQ(off.events(), "7 6/12@1,1 6/14@1,1 7 6/12@1,1");
  GridFixture late;
  GridLeftDown(late.g, x, y, 0);
  // A wait of 400 is too long for a double click, while the 100 used above is short enough.
  late.host.now += 400;
  GridLeftDown(late.g, x, y, 0);
  EXPECT_EQ(late.events(), "7 6/12@1,1 7 6/12@1,1");
  EXPECT_FALSE(GridIsEditing(&late.g));
}

TEST(GridEvents, DoubleClickOnCheckAndCustomCellsStartsNoEdit) {
  GridFixture f;
  SetGridCellKind(f.g, 1, 1, GridCheckCell);
  SetGridCellKind(f.g, 2, 1, GridCustomCell);
  for (int column : {1, 2}) {
    const int x = GridFixture::cellX(column), y = GridFixture::cellY(1);
    // A long pause between the two columns and a short one between the two presses, so that just
    // the second press on each cell counts as a double click.
    f.host.now += 1000;
    GridLeftDown(f.g, x, y, 0);
    f.host.now += 10;
    GridLeftDown(f.g, x, y, 0);
    EXPECT_FALSE(GridIsEditing(&f.g)) << column;
    EXPECT_EQ(f.g.buttonHeld, column == 1) << "a custom cell's double click lets the button go";
    GridLeftUp(f.g, x, y);
  }
}

TEST(GridEvents, RightPressSelectsAnUnselectedCellOnly) {
  GridFixture f;
  f.press(0, 0);
  f.press(2, 2, GridControlKey);
  f.events();
  GridRightDown(f.g, GridFixture::cellX(0), GridFixture::cellY(0));
  EXPECT_EQ(f.g.selection.size(), 2u) << "a selected cell keeps the ranges";
  GridRightDown(f.g, GridFixture::cellX(4), GridFixture::cellY(1));
  GridRightUp(f.g, GridFixture::cellX(4), GridFixture::cellY(1));
  // The first right press has no 6/16 because the test never releases it.
  EXPECT_EQ(f.events(), "6/15@0,0 6/15@4,1 6/16@4,1");
  ASSERT_EQ(f.g.selection.size(), 1u);
  EXPECT_EQ(cursor(f.g), "4,1");
}

TEST(GridEvents, WheelScrollsThreeRowsANotchWithinTheRows) {
  GridFixture f(5, 100);
  // Each step goes on from the row the previous one reached: 0 + 3 = 3, 3 + 6 = 9, 9 - 3 = 6. Then
  // 6 - 15 is held at 0, and 300 rows down is held at 99, the last of the 100 rows. The final step
  // moves nothing but still queues an 8.
  const struct { int notches, first; } steps[] = {{-1, 3}, {-2, 9}, {1, 6}, {5, 0}, {-100, 99}, {-1, 99}};
  for (const auto& s : steps) {
    GridWheel(f.g, s.notches);
    EXPECT_EQ(f.g.firstRow, s.first) << s.notches;
    EXPECT_EQ(f.events(), "8");
  }
  // While a border is being dragged the wheel is ignored entirely, so neither the first row nor
  // the queue changes.
  f.g.resizing = true;
  GridWheel(f.g, 1);
  EXPECT_EQ(f.g.firstRow, 99);
  EXPECT_EQ(f.events(), "");
}

TEST(GridEvents, MouseSelectsRangesRowsColumnsAndTheWholeGrid) {
  GridFixture f;
  f.press(1, 1);
  f.press(3, 2, GridShiftKey);
  ASSERT_EQ(f.g.selection.size(), 1u);
  EXPECT_TRUE(IsGridCellSelected(f.g, 2, 2));
  // Shift stretches the range to 3,2 but leaves the cursor on the cell where it began.
  EXPECT_EQ(cursor(f.g), "1,1");
  // Control adds a second range and takes the cursor along; the first range stays selected, as the
  // check of 3,1 shows.
  f.press(0, 0, GridControlKey);
  EXPECT_EQ(f.g.selection.size(), 2u);
  EXPECT_EQ(cursor(f.g), "0,0");
  EXPECT_TRUE(IsGridCellSelected(f.g, 3, 1));
  f.pressAt(10, GridFixture::cellY(2));  // row header
  // A column of -1 marks a range that covers the whole row, so it holds cell 4,2 but not 4,1.
  // Below, a row of -1 marks a whole column in the same way.
  EXPECT_EQ(f.g.selection.back().col1, -1);
  EXPECT_TRUE(IsGridCellSelected(f.g, 4, 2));
  EXPECT_FALSE(IsGridCellSelected(f.g, 4, 1));
  f.pressAt(GridFixture::cellX(3), 10);  // column header
  EXPECT_EQ(f.g.selection.back().row1, -1);
  EXPECT_TRUE(IsGridCellSelected(f.g, 3, 0));
  f.pressAt(5, 5);  // corner
  EXPECT_TRUE(IsGridCellSelected(f.g, 4, 2));
  EXPECT_TRUE(IsGridCellSelected(f.g, 0, 0));
  f.pressAt(300, 200);  // a miss keeps the selection
  EXPECT_TRUE(IsGridCellSelected(f.g, 0, 0));
}

TEST(GridEvents, DragExtendsTheCursorRangeOverTheCellsPassed) {
  GridFixture f;
  GridLeftDown(f.g, GridFixture::cellX(0), GridFixture::cellY(0), 0);
  // Two pixels further on is still the same cell, so the drag begins without leaving the cell that
  // was pressed.
  GridMouseMove(f.g, GridFixture::cellX(0) + 2, GridFixture::cellY(0));
  GridMouseMove(f.g, GridFixture::cellX(2), GridFixture::cellY(1));
  EXPECT_TRUE(IsGridCellSelected(f.g, 2, 1));
  GridMouseMove(f.g, GridFixture::cellX(1), GridFixture::cellY(2));
  GridLeftUp(f.g, GridFixture::cellX(1), GridFixture::cellY(2));
  // The range runs from the pressed cell to the one now under the mouse, so it shrinks as well as
  // grows. Moving from 2,1 to 1,2 drops column 2, which is why 2,1 is no longer selected.
  EXPECT_EQ(f.g.selection.back().col2, 1);
  EXPECT_EQ(f.g.selection.back().row2, 2);
  EXPECT_FALSE(IsGridCellSelected(f.g, 2, 1));
  EXPECT_TRUE(f.g.pressKey.isEmpty());
  EXPECT_TRUE(f.g.hoverKey.isEmpty());
}

TEST(GridEvents, DeleteClearsTextCellsOfTheSelectionInOneEvent) {
  GridFixture f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) SetGridCellText(f.g, c, r, "t");
  SetGridCellKind(f.g, 1, 1, GridCheckCell);
  // For a check box cell this value is its state, 1 being checked. Delete has to leave it alone,
  // which is looked at again further down.
  SetGridCellCallback(f.g, 1, 1, 1);
  SetGridCellKind(f.g, 2, 2, GridCustomCell);
  f.pressAt(5, 5);  // the whole grid
  f.events();
  f.key(Delete);
  // Takes the clearing event by hand instead of through events(), because its cells have to be
  // walked one by one with NextGridEventCell.
  ASSERT_EQ(GridEvent(f.g), 6);
  EXPECT_EQ(GridEventData(f.g), 11);
  EXPECT_EQ(GridEventRow(f.g), -2) << "before the first cell";
  QStringList cleared;
  while (NextGridEventCell(f.g)) cleared << QStringLiteral("%1,%2").arg(GridEventColumn(f.g)).arg(GridEventRow(f.g));
  // The cells come row by row. 1,1 and 2,2 are absent because a check box and a custom cell hold
  // no text to clear.
  EXPECT_EQ(cleared.join(' '), "0,0 1,0 2,0 0,1 2,1 0,2 1,2");
  // The key itself is reported after the clearing event, as an event of its own.
  EXPECT_EQ(f.events(), "17/46");
  EXPECT_EQ(GetGridCellCallback(f.g, 1, 1), 1);
  EXPECT_EQ(GridCellKind(f.g, 2, 2), GridCustomCell);
  EXPECT_EQ(GetGridCellText(f.g, 2, 1), "");
  EXPECT_EQ(runs(f.g, 2, 1), "");
  // A range of two cells and Backspace.
  SetGridCellText(f.g, 0, 0, "a");
  SetGridCellText(f.g, 0, 1, "b");
  f.press(0, 0);
  f.press(0, 1, GridShiftKey);
  f.events();
  f.key(Back);
  // Two cells were cleared, yet there is one 6/11.
  EXPECT_EQ(f.events(), "6/11@0,0 17/8");
  // No clearing: the key is only reported.
  SetGridCellText(f.g, 0, 0, "a");
  SetGridAttribute(f.g, 24, 1);
  f.press(0, 0);
  f.events();
  f.key(Delete);
  EXPECT_EQ(f.events(), "17/46");
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "a");
}

// ---- Navigation ----

TEST(GridNavigation, KeysMoveTheCursorWithTabOriginAndEdges) {
  GridFixture f;
  // The steps build on each other, so their order matters. Enter goes to the next row in the
  // column where tabbing began: two Tabs lead from 0,0 to 2,0 and Enter then goes to 0,1, not 2,1.
  // Tab wraps from the last column to the next row, while Shift+Tab does not wrap back.
  const struct { int key, modifiers; const char* to; } steps[] = {
      {Tab, 0, "1,0"}, {Tab, 0, "2,0"}, {Enter, 0, "0,1"},              // back to the Tab origin
      {Right, 0, "1,1"}, {Tab, 0, "2,1"}, {Tab, 0, "3,1"}, {Tab, 0, "4,1"}, {Tab, 0, "0,2"},
      {Tab, GridShiftKey, "0,2"},                                          // column 0 stays
      {Up, 0, "0,1"}, {Left, 0, "0,1"}, {Down, 0, "0,2"}, {Down, 0, "0,2"}, // the last row stays
      {Enter, 0, "0,2"}, {Right, 0, "1,2"}, {Tab, 0, "2,2"}, {Tab, 0, "3,2"}, {Tab, 0, "4,2"},
      {Tab, 0, "4,2"},                                                  // the grid's last cell
  };
  for (const auto& s : steps) {
    f.key(s.key, s.modifiers);
    EXPECT_EQ(cursor(f.g), s.to) << s.key << " to " << s.to;
    EXPECT_EQ(f.g.selection.size(), 1u);
  }
  // A move queues its 7 before the key is reported, so each of the first three steps gives a pair.
  EXPECT_TRUE(f.events().startsWith("7 17/9 7 17/9 7 17/13"));
}

TEST(GridNavigation, ShiftArrowsExtendAndTheViewFollows) {
  GridFixture f(5, 100);
  f.press(1, 1);
  f.key(Right, GridShiftKey);
  f.key(Down, GridShiftKey);
  f.key(Down, GridShiftKey);
  EXPECT_EQ(cursor(f.g), "1,1");
  EXPECT_EQ(f.g.selection.back().col2, 2);
  EXPECT_EQ(f.g.selection.back().row2, 3);
  // A plain arrow starts from the cursor at 1,1 and not from the far end of the range at 2,3, so
  // it reaches 1,2 and the range collapses to that cell.
  f.key(Down);
  EXPECT_EQ(cursor(f.g), "1,2");
  EXPECT_EQ(f.g.selection.back().row2, 2);
  // Forty rows down from row 2 gives row 42.
  for (int i = 0; i < 40; ++i) f.key(Down);
  PlaceGrid(f.g);
  EXPECT_EQ(cursor(f.g), "1,42");
  EXPECT_GE(42, f.g.firstRow);
  EXPECT_LE(42, f.g.lastRow);
  for (int i = 0; i < 30; ++i) f.key(Up);
  // The cursor is at 42 - 30 = 12 and is the top row shown: going up, the view scrolls only as far
  // as it must to keep the cursor visible.
  EXPECT_EQ(f.g.firstRow, 12);
}

TEST(GridNavigation, EditKeysEndTheEditAndMoveLikeBrowsing) {
  GridFixture f;
  f.press(0, 0);
  f.type("a");
  f.key(Tab);
  f.type("b");
  f.key(Tab);
  f.type("c");
  f.events();
  f.key(Enter);
  // The changed text, the end of the edit and the key, in that order.
  EXPECT_EQ(f.events(), "6/10@2,0 7 17/13");
  // The column where tabbing began survives the edits in between, so Enter returns from column 2
  // to column 0.
  EXPECT_EQ(cursor(f.g), "0,1");
  f.key(Down);
  f.type("z");
  f.key(Enter);
  EXPECT_EQ(cursor(f.g), "0,2") << "Enter on the last row stays there";
  EXPECT_FALSE(GridIsEditing(&f.g));
  f.type("q");
  f.key(Tab, GridShiftKey);
  EXPECT_EQ(cursor(f.g), "0,2");
  // Shift+Tab has no cell to go to from column 0, but the typed text is kept.
  EXPECT_EQ(GetGridCellText(f.g, 0, 2), "q");
}

// ---- The in-cell editor ----

TEST(GridEditor, TypingReplacesTheTextAndEscapeBringsBackItsRuns) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "abc");
  // The runs are set after the text and straight on the cell, and their ends must fit it: the last
  // one is 3, the length of "abc".
  FindGridCell(f.g, 0, 0)->styles = {{1, "Segoe UI", 9, 0xFF}, {3, "Segoe UI", 9, 0xFF00}};
  f.press(0, 0);
  f.type("x");
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "x");
  EXPECT_EQ(runs(f.g, 0, 0), "1:0") << "two runs give way to one in the grid's font";
  f.events();
  f.key(Escape);
  // No 6/10 is queued, because Escape puts the old text back and so nothing has changed.
  EXPECT_EQ(f.events(), "7 17/27");
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "abc");
  EXPECT_EQ(runs(f.g, 0, 0), "1:255 3:65280");
  // An empty grid takes no typing.
  GridFixture empty(5, 0);
  empty.type("x");
  EXPECT_FALSE(GridIsEditing(&empty.g));
}

TEST(GridEditor, CharactersJoinTheRunThatEndsAtTheCaret) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "abcdef");
  FindGridCell(f.g, 0, 0)->styles = {{3, "Segoe UI", 9, 1}, {6, "Segoe UI", 9, 2}};
  GridStartEdit(f.g, 0, 0);
  // Position 3 is where the first run ends and the second begins, so this decides which of them
  // takes the new character. The first one does: its end goes from 3 to 4, and the later end moves
  // along from 6 to 7.
  f.g.caret = 3;
  f.type("X");
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "abcXdef");
  EXPECT_EQ(runs(f.g, 0, 0), "4:1 7:2");
  f.g.caret = 5;
  f.type("Y");
  // Position 5 lies inside the second run, so only ends behind it move: 7 becomes 8 and 4 stays.
  EXPECT_EQ(runs(f.g, 0, 0), "4:1 8:2");
}

TEST(GridEditor, BackspaceAndDeleteKeepRunsInStepWithTheText) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "abc");
  FindGridCell(f.g, 0, 0)->styles = {{1, "Segoe UI", 9, 1}, {3, "Segoe UI", 9, 2}};
  GridStartEdit(f.g, 0, 0);
  f.g.caret = 1;
  f.key(Back);
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "bc");
  // Removing the "a" lowers both ends by one, from 1 and 3 to 0 and 2. The first run now covers
  // nothing.
  EXPECT_EQ(runs(f.g, 0, 0), "0:1 2:2") << "an empty run stays";
  EXPECT_EQ(f.g.caret, 0);
  f.key(Delete);
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "c");
  EXPECT_EQ(runs(f.g, 0, 0), "0:1 1:2");
  f.key(Right, GridShiftKey);
  f.key(Delete);  // a range deletion drops the empty runs, keeping one
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "");
  // The run kept is the one in color 2. It has to survive with an end of 0, since the next typed
  // character takes its style from it.
  EXPECT_EQ(runs(f.g, 0, 0), "0:2");
  f.type("z");
  EXPECT_EQ(runs(f.g, 0, 0), "1:2");
  f.key(Back);
  f.key(Back);  // at 0: nothing
  EXPECT_EQ(runs(f.g, 0, 0), "0:2");
}

TEST(GridEditor, SelectionKeysMoveTheCaretEnd) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "hello big world");
  GridStartEdit(f.g, 0, 0);
  f.g.caret = 5;
  f.events();
  // The start stays at 5 as long as Shift is held, and the selection flips over when the caret
  // passes it, from "5-1" to "5-15". Control with an arrow goes to the start or end of the whole
  // text, not to the next word. Up and Down act as start and end.
  const struct { int key, modifiers; int caret; const char* selection; } steps[] = {
      {Left, GridShiftKey, 4, "5-4"}, {Left, GridShiftKey, 3, "5-3"}, {Left, GridShiftKey | GridControlKey, 0, "5-0"},
      {Right, GridShiftKey, 1, "5-1"}, {End, GridShiftKey, 15, "5-15"}, {Home, 0, 0, "none"},
      {Right, GridShiftKey | GridControlKey, 15, "0-15"}, {Right, 0, 15, "none"}, {Left, 0, 14, "none"},
      {Home, GridShiftKey, 0, "14-0"}, {End, 0, 15, "none"}, {Up, 0, 0, "none"}, {Down, 0, 15, "none"},
  };
  for (const auto& s : steps) {
    f.key(s.key, s.modifiers);
    EXPECT_EQ(f.g.caret, s.caret) << s.key << "/" << s.modifiers;
    EXPECT_EQ(selection(f.g), s.selection) << s.key << "/" << s.modifiers;
  }
  // Thirteen steps less the two plain Home and End ones leaves 11.
  EXPECT_EQ(f.events().split(' ').count("5"), 11) << "Home and End without Shift queue nothing";
  f.key(Left, GridShiftKey);
  f.key(Left, GridShiftKey);
  f.type("!");
  // The caret stood at 15, so the two steps left selected "ld", and the typed character replaces
  // it.
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "hello big wor!");
}

TEST(GridEditor, DoubleClickInTheEditorSelectsTheWord) {
  GridFixture f;
  // Fifteen characters of 7 pixels need 105, so at this width the text is not scrolled and a pixel
  // maps straight to a character.
  SetGridColumnWidth(f.g, 0, 150, 0);
  SetGridCellText(f.g, 0, 0, "hello big world");
  const int y = GridFixture::cellY(0);
  const struct { int character; const char* selection; } cases[] = {{7, "6-9"}, {1, "0-5"}, {13, "10-15"}};
  for (const auto& c : cases) {
    GridStartEdit(f.g, 0, 0);
    PlaceGrid(f.g);
    // The editor counts from 3 pixels left of edLeft, so this point lies 2 pixels into the chosen
    // character. Character 7 is the "i" of "big", which spans 6 to 9.
    const int x = f.g.edLeft + 7 * c.character - 3 + 2;
    f.host.now += 1000;
    GridLeftDown(f.g, x, y, 0);
    GridLeftUp(f.g, x, y);
    f.host.now += 50;
    // Same pixel and only 50 later, which makes it a double click.
    GridLeftDown(f.g, x, y, 0);
    GridLeftUp(f.g, x, y);
    EXPECT_EQ(selection(f.g), c.selection) << c.character;
    EXPECT_EQ(f.g.caret, f.g.selEnd);
    f.key(Escape);
  }
}

TEST(GridEditor, TheCaretStaysShownInAScrolledEditor) {
  GridFixture f;
  f.press(0, 0);
  f.type("abcdefghijklmnopqrst");  // 140 pixels in a 51-pixel editor
  // How far the caret is from the first character shown, in pixels. Staying from 0 up to below 51
  // means that it is visible. editorScroll counts characters, not pixels.
  const auto shown = [&] { return GridCharX(f.g, 0, 0, f.g.caret) - GridCharX(f.g, 0, 0, f.g.editorScroll); };
  EXPECT_GT(f.g.editorScroll, 0);
  EXPECT_LT(shown(), 51);
  EXPECT_GE(shown(), 0);
  for (int i = 0; i < 20; ++i) {
    f.key(Left);
    EXPECT_GE(shown(), 0) << i;
    EXPECT_LT(shown(), 51) << i;
  }
  // Down goes to the end of the text, which scrolls the editor again; Up then goes to the start
  // and scrolls it fully back.
  f.key(Down);
  EXPECT_LT(shown(), 51);
  EXPECT_GT(f.g.editorScroll, 0);
  f.key(Up);
  EXPECT_EQ(f.g.editorScroll, 0);
  // Pressing in the scrolled editor counts from the first character shown.
  f.key(Down);
  const int scroll = f.g.editorScroll;
  f.host.now += 1000;
  GridLeftDown(f.g, f.g.edLeft + 1, GridFixture::cellY(0), 0);
  // The point is 4 pixels in, less than one character, so the caret lands on the first character
  // shown instead of at 0.
  EXPECT_EQ(f.g.caret, scroll);
}

TEST(GridEditor, DraggingInTheEditorSelectsAndAClickDropsIt) {
  GridFixture f;
  SetGridColumnWidth(f.g, 0, 150, 0);
  SetGridCellText(f.g, 0, 0, "abcdefgh");
  GridStartEdit(f.g, 0, 0);
  PlaceGrid(f.g);
  // Takes off the 3 pixels that the editor adds, so at + 7 * n falls exactly on position n.
  const int y = GridFixture::cellY(0), at = f.g.edLeft - 3;
  f.host.now += 1000;
  GridLeftDown(f.g, at + 7 * 1, y, 0);  // d = 7: after the first character
  GridMouseMove(f.g, at + 7 * 4, y);
  GridLeftUp(f.g, at + 7 * 4, y);
  EXPECT_EQ(selection(f.g), "1-4");
  EXPECT_EQ(f.g.caret, 4);
  GridCopy(f.g);
  EXPECT_EQ(f.host.clipboard, "bcd");
  // Without this pause the click could not be told from the quick presses that select a word; a
  // single click has to drop the selection.
  f.host.now += 1000;
  GridLeftDown(f.g, at + 7 * 6, y, 0);
  GridLeftUp(f.g, at + 7 * 6, y);
  EXPECT_EQ(selection(f.g), "none");
  EXPECT_EQ(f.g.caret, 6);
  EXPECT_TRUE(GridIsEditing(&f.g));
}

// ---- Clipboard ----

TEST(GridClipboard, CopyCutAndPasteOnTheEditorText) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "abcdef");
  GridCopy(f.g);
  EXPECT_EQ(f.host.clipboard, "unchanged") << "no edit: the clipboard is left alone";
  GridStartEdit(f.g, 0, 0);
  // With an edit open but nothing selected, copying empties the clipboard, and so does cutting
  // below, which leaves the text as it is.
  GridCopy(f.g);
  EXPECT_EQ(f.host.clipboard, "");
  f.host.clipboard = "x";
  GridCut(f.g);
  EXPECT_EQ(f.host.clipboard, "");
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "abcdef");
  f.g.caret = 1;
  f.key(Right, GridShiftKey);
  f.key(Right, GridShiftKey);
  GridCopy(f.g);
  EXPECT_EQ(f.host.clipboard, "bc");
  GridCut(f.g);
  EXPECT_EQ(f.host.clipboard, "bc");
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "adef");
  EXPECT_EQ(f.g.caret, 1);
  // Selects "def" from the caret at 1, so the paste replaces it: "a" + "XY", with the caret at 1 +
  // 2 = 3.
  f.key(End, GridShiftKey);
  f.host.clipboard = "XY";
  GridPaste(f.g);
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "aXY");
  EXPECT_EQ(f.g.caret, 3);
  EXPECT_EQ(selection(f.g), "none");
  EXPECT_EQ(runs(f.g, 0, 0), QStringLiteral("3:0"));
}

TEST(GridClipboard, PasteTakesTheStyleOfTheRunEndingAtTheCaret) {
  GridFixture f;
  SetGridCellText(f.g, 0, 0, "abcdef");
  FindGridCell(f.g, 0, 0)->styles = {{3, "Segoe UI", 9, 1}, {6, "Segoe UI", 9, 2}};
  GridStartEdit(f.g, 0, 0);
  f.g.caret = 3;
  f.host.clipboard = "ZZ";
  GridPaste(f.g);
  EXPECT_EQ(GetGridCellText(f.g, 0, 0), "abcZZdef");
  // Pasting follows the same rule as typing: the run ending at 3 grows by the two characters to 5,
  // and the later end moves from 6 to 8.
  EXPECT_EQ(runs(f.g, 0, 0), "5:1 8:2");
  EXPECT_EQ(f.g.caret, 5);
  // A cell that went missing under the editor is made with the pasted text.
  GridFixture m;
  GridStartEdit(m.g, 1, 1);
  // The edit stays open while its cell is removed, so the paste finds no cell to insert into.
  m.g.cells.clear();
  m.host.clipboard = "new";
  GridPaste(m.g);
  EXPECT_EQ(GetGridCellText(m.g, 1, 1), "new");
  EXPECT_EQ(runs(m.g, 1, 1), "3:0");
  EXPECT_EQ(m.g.caret, 3);
}

// ---- Timers and borders ----

TEST(GridTimers, DragBeyondAnEdgeAutoScrollsUnlessTextIsSelected) {
  // Each entry is a mouse point beyond one edge, with the rows and columns the grid should scroll
  // by in one tick.
  const struct { int x, y, rows, columns; const char* edge; } edges[] = {
      {100, 400, 1, 0, "bottom"}, {100, 5, -1, 0, "top"}, {600, 100, 0, 1, "right"}, {5, 100, 0, -1, "left"}};
  for (const auto& e : edges) {
    GridFixture f(40, 100);
    // Attributes 1 and 2 put the first row and column at 5, which leaves room to scroll in all
    // four directions.
    SetGridAttribute(f.g, 1, 5);
    SetGridAttribute(f.g, 2, 5);
    PlaceGrid(f.g);
    GridLeftDown(f.g, GridFixture::cellX(2), GridFixture::cellY(2), 0);
    const GridRange before = f.g.selection.back();
    f.events();
    // The position is set directly, without a mouse move, so whatever scrolls or extends the range
    // is the work of the tick alone.
    f.g.mouseX = e.x;
    f.g.mouseY = e.y;
    GridTick50(f.g);
    EXPECT_EQ(f.g.firstRow, 5 + e.rows) << e.edge;
    EXPECT_EQ(f.g.firstCol, 5 + e.columns) << e.edge;
    // The far end of the range moves with the view, so the selection grows by the cells scrolled
    // into reach.
    EXPECT_EQ(f.g.selection.back().row2, before.row2 + e.rows) << e.edge;
    EXPECT_EQ(f.g.selection.back().col2, before.col2 + e.columns) << e.edge;
    EXPECT_EQ(f.events(), "8") << e.edge;
    // Stands for a text selection being dragged in the editor. The button is still held, yet the
    // tick must not scroll.
    f.g.textSelected = true;
    GridTick50(f.g);
    EXPECT_EQ(f.g.firstRow, 5 + e.rows) << e.edge;
    EXPECT_EQ(f.events(), "") << e.edge;
    f.g.textSelected = false;
    GridLeftUp(f.g, e.x, e.y);
    GridTick50(f.g);
    EXPECT_EQ(f.g.firstRow, 5 + e.rows) << "released: " << e.edge;
  }
}

TEST(GridTimers, CaretBlinksOnlyWhileEditingAndRedrawsTheEditorOnly) {
  GridFixture f;
  GridTick50(f.g);
  // Clears what is pending, so that a redraw seen afterwards can only come from the next tick.
  f.g.redrawPending = false;
  GridTick500(f.g);
  EXPECT_TRUE(f.g.caretPhase);
  EXPECT_FALSE(f.g.redrawPending);
  f.press(0, 0);
  f.type("a");
  GridTick50(f.g);
  f.g.redrawPending = f.g.editorOnly = false;
  GridTick500(f.g);
  EXPECT_FALSE(f.g.caretPhase);
  EXPECT_TRUE(f.g.redrawPending);
  EXPECT_TRUE(f.g.editorOnly);
  GridTick500(f.g);
  EXPECT_TRUE(f.g.caretPhase);
  // Leaves the caret in its hidden phase before the edit ends, so a flip after Enter would be
  // noticed.
  GridTick500(f.g);
  f.key(Enter);
  GridTick500(f.g);
  EXPECT_FALSE(f.g.caretPhase) << "the edit ended: no flip";
  GridTick50(f.g);
  // The short tick, not the slow one, returns the phase to its resting value once no edit is open.
  EXPECT_TRUE(f.g.caretPhase);
  EXPECT_FALSE(f.g.caretOn);
}

TEST(GridBorders, BordersArmWithinReachAndDragResizes) {
  GridFixture f;
  // Row 0's border is at y = 43 and is caught 3 pixels to either side, but not at 47. Column 0's
  // is at x = 77 and is caught at 72 and 82, but not at 84. Borders react only over the headers:
  // the point 77,43 is on both lines and arms neither.
  const struct { int x, y, column, row, cursor; } cases[] = {
      {10, 43, -1, 0, GridCursorUpDown}, {10, 46, -1, 0, GridCursorUpDown}, {10, 40, -1, 0, GridCursorUpDown},
      {10, 47, -1, -1, GridCursorDefault}, {10, 64, -1, 1, GridCursorUpDown}, {77, 10, 0, -1, GridCursorLeftRight},
      {72, 10, 0, -1, GridCursorLeftRight}, {82, 10, 0, -1, GridCursorLeftRight}, {123, 10, 1, -1, GridCursorLeftRight}, {84, 10, -1, -1, GridCursorDefault},
      {77, 43, -1, -1, GridCursorDefault}, {5, 5, -1, -1, GridCursorDefault},
  };
  for (const auto& c : cases) {
    GridMouseMove(f.g, c.x, c.y);
    EXPECT_EQ(f.g.resizeCol, c.column) << c.x << "," << c.y;
    EXPECT_EQ(f.g.resizeRow, c.row) << c.x << "," << c.y;
    EXPECT_EQ(f.g.cursor, c.cursor) << c.x << "," << c.y;
  }
  GridMouseMove(f.g, 77, 10);
  GridLeftDown(f.g, 77, 10, 0);
  GridMouseMove(f.g, 397, 10);
  GridLeftUp(f.g, 397, 10);
  // The column's left edge is at 26, so the new width is the release point minus that. Before the
  // drag it was 77 - 26 = 51.
  EXPECT_EQ(GridColumnWidth(f.g, 0), 397 - 26);
  EXPECT_TRUE(f.g.hBar.exists) << "the wide column brings the bar";
  EXPECT_EQ(f.g.canvasHeight, 300);
  EXPECT_FALSE(f.g.resizing);
  // The press that starts a resize lies on the column header, where it would otherwise select the
  // column and set row1 to -1.
  EXPECT_EQ(f.g.selection.back().row1, 0) << "a resize selects nothing";
  GridMouseMove(f.g, 10, 43);
  GridLeftDown(f.g, 10, 43, 0);
  GridMouseMove(f.g, 10, 60);
  GridLeftUp(f.g, 10, 60);
  EXPECT_EQ(GridRowHeight(f.g, 0), 60 - 22);
}

TEST(GridClick, CheckBoxesToggleAndReportTheToggledCell) {
  GridFixture f;
  SetGridCellKind(f.g, 1, 0, GridCheckCell);
  SetGridCellKind(f.g, 1, 2, GridCheckCell);
  f.press(1, 0);
  EXPECT_EQ(GetGridCellCallback(f.g, 1, 0), 1);
  // The toggle is reported last, after the release, with the same 6/10 as a changed text.
  EXPECT_EQ(f.events(), "7 6/12@1,0 6/14@1,0 6/10@1,0");
  // With Shift the cursor stays on 1,0, so this shows that the toggle and its event go by the
  // pressed cell and not by the cursor.
  f.press(1, 2, GridShiftKey);
  EXPECT_EQ(GetGridCellCallback(f.g, 1, 2), 1);
  EXPECT_TRUE(f.events().endsWith("6/10@1,2"));
  f.press(1, 0);
  EXPECT_EQ(GetGridCellCallback(f.g, 1, 0), 0);
  f.type("x");
  EXPECT_FALSE(GridIsEditing(&f.g)) << "a check box takes no typing";
  f.press(0, 0);
  f.type("x");
  EXPECT_TRUE(GridIsEditing(&f.g));
}

TEST(GridEdit, EndEditKeepsAnEditUnderTheMouseAndFinishEditDoesNot) {
  GridFixture f;
  f.press(0, 1);
  f.type("path");
  f.events();
  // Puts the mouse over the cell being edited, which is the one condition under which GridEndEdit
  // lets the edit go on here.
  f.g.mouseX = GridFixture::cellX(0);
  f.g.mouseY = GridFixture::cellY(1);
  GridEndEdit(f.g);
  EXPECT_TRUE(GridIsEditing(&f.g));
  GridFinishEdit(f.g);
  EXPECT_FALSE(GridIsEditing(&f.g));
  // Finishing the edit this way reports the changed text but queues no 7, unlike ending it with a
  // key.
  EXPECT_EQ(f.events(), "6/10@0,1");
  EXPECT_EQ(GetGridCellText(f.g, 0, 1), "path");
  f.press(0, 2);
  f.type("q");
  // Moves the mouse off column 0, so the same call now ends the edit.
  f.g.mouseX = 300;
  GridEndEdit(f.g);
  EXPECT_FALSE(GridIsEditing(&f.g));
}

}  // namespace
}  // namespace tw::form
