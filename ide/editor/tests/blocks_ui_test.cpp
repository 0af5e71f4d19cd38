// The block-structure work on a real editor gadget, offscreen: folds read back, Enter's
// indentation, the line commands with their undo steps, the keyword jump, block selection and
// the marks as the editor's indicators hold them.
#include "blockcommands.h"
#include "blockdump.h"
#include "blockwalks.h"
#include "colortable.h"
#include "editorhooks.h"
#include "editorsettings.h"
#include "folding.h"
#include "keywords.h"
#include "operations.h"
#include "programhost.h"
#include "qv.h"
#include "scanner.h"
#include "sourceeditor.h"
#include "sources.h"
#include "sourcescan.h"
#include "styles.h"
#include "texthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QFile>

using namespace tw::ide;

namespace {

// The join puts line ends between the lines and none after the last, so a text ends on its last
// entry's final character. A trailing empty entry gives the closing line end: {"EndIf", ""}
// becomes "EndIf\r\n".
QByteArray crlf(const QStringList& lines) { return lines.join("\r\n").toUtf8(); }

// Every test runs on its own window with one code source, while settings, colours, issue
// definitions, the source list and the selection history are program-wide. A test that changes
// another global must have it put back in TearDown, or later tests in the same process see it.
class BlockEditor : public testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything that can fail: a failed assertion in SetUp skips the test body, but
    // TearDown still runs and writes saved_ back.
    saved_ = editorSettings();
    qv::InitApplication();
    InitKeywordTables();
    BuildFoldingKeywordTables(editorSettings());
    // The window starts invisible, which is enough for text, folds and markers. Tests that depend
    // on painting show it themselves with HideWindow(1, false).
    ASSERT_TRUE(qv::OpenWindow(1, 0, 0, 500, 400, "editor", qv::WindowSystemMenu | qv::WindowInvisible));
    qv::UseGadgetList(1);
    OpenSources.clear();
    ActiveSource = nullptr;
    source = &files.NewSource("", false);
    source->IsCode = 1;
    qv::ResizeGadget(source->EditorGadget, 0, 0, 500, 400);
    ClearBlockSelectionHistory();
  }
  void TearDown() override {
    editorSettings() = saved_;
    // Colours and issue definitions go back to the built-in values, not to a saved copy. The
    // definitions are prepared again because the assignment replaces the prepared ones.
    colorTable() = TarnwickColorTable();
    issueDefinitions() = BuiltInIssueDefinitions();
    PrepareIssueDefinitions(issueDefinitions());
    ClearBlockSelectionHistory();
    OpenSources.clear();
    ActiveSource = nullptr;
    qv::ResetAll();
  }
  ScintillaEditor editor() { return EditorOf(*source); }
  // The same editor is reused, so a second load in a test meets the folds and markers left by the
  // first. The folding pass comes after the scan, and the range 0 to -1 covers the whole text.
  void load(const QByteArray& text) {
    SetEditorText(text);
    ScanSourceWhole(*source);
    UpdateLineFolding(*source, 0, -1);
  }
  // Levels and markers as the block dump prints them; markers outside the mask are left out.
  std::string foldDump(std::uint32_t mask = ~0u) {
    // The format has to match DumpBlockStructure character for character, since the tests compare
    // whole strings. A header line with level number 1024 and markers 3 and 5 as the first line
    // gives "1 1024 H m3,5"; without markers the end is "m-".
    auto e = editor();
    std::string out;
    for (int l = 0; l < e.LineCount(); ++l) {
      const int level = e.FoldLevel(l);
      out += std::to_string(l + 1) + " " + std::to_string(level & 0x0FFF) + (level & kFoldHeaderFlag ? " H" : "") + " m";
      const std::uint32_t m = e.MarkersOnLine(l) & mask;
      bool any = false;
      // The comma expression keeps both effects under the one condition: the marker number is
      // appended and any becomes true, so a comma comes before the second number and later ones
      // but not the first.
      for (int k = 0; k < 32; ++k)
        if (m & (1u << k)) out += (any ? "," : "") + std::to_string(k), any = true;
      out += any ? "\n" : "-\n";
    }
    return out;
  }
  // Columns count bytes, not characters, and nothing is clamped. The column after the last
  // character is the line's end, so at(6, 13) on a line holding "EndProcedure" is the position
  // behind its 12 letters.
  std::intptr_t at(int line1, int column1) { return editor().PositionFromLine(line1 - 1) + column1 - 1; }
  void caret(int line1, int column1) {
    editor().GoToPosition(at(line1, column1));
    UpdateCursorPosition();
  }
  // Enter as the main window sends it on; the notifications indent in sensitive mode.
  void enter() { editor().NewLine(); }
  // The places (line:column, 1-based) where the indicator starts a run.
  std::string indicatorRuns(int indicator) {
    // Walks the text byte by byte and reports a place only where the indicator goes from off to
    // on. Two marked words that touch would therefore count as one run, while words with an
    // unmarked character between them are listed separately.
    auto e = editor();
    std::string out;
    bool inside = false;
    for (std::intptr_t p = 0; p <= e.Length(); ++p) {
      // The length check comes first so that the last round, at the end of the text, does not ask
      // for an indicator behind the last byte.
      const bool on = p < e.Length() && e.IndicatorAt(indicator, p);
      if (on && !inside) {
        const int l = e.LineFromPosition(p);
        out += (out.empty() ? "" : " ") + std::to_string(l + 1) + ":" + std::to_string(p - e.PositionFromLine(l) + 1);
      }
      inside = on;
    }
    return out;
  }
  EditorSettings saved_;
  ProgramSourceHost host{{}};
  FileSettings settings;
  // Built from host and settings, so it must stay declared below them: members are constructed in
  // declaration order and destroyed in reverse.
  SourceFiles files{host, settings};
  SourceFile* source = nullptr;
};

// Offscreen, after a whole scan, the editor holds the levels and markers that the dump prints.
TEST_F(BlockEditor, FoldsReadBackAsTheDumpPrintsThem) {
  QFile f(QStringLiteral(TW_SOURCE_DIR) + "/ide/editor/tests/fold/blocks.tw");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  load(text);
  // The expected text is computed from the same bytes, so the fixture can grow without an expected
  // listing here to keep in step.
  EXPECT_EQ(foldDump(), DumpBlockStructure("fold", text));
}

// A whole pass over an editor that holds the levels and markers of other text ends as a pass
// over fresh text does, and leaves the markers that are not the fold pass's on their lines:
// stale marks above, inside and after long unmarked runs, and lines hidden by a closed fold.
TEST_F(BlockEditor, WholeRefoldOverStaleMarksEqualsAFreshOne) {
  QFile f(QStringLiteral(TW_SOURCE_DIR) + "/ide/editor/tests/fold/blocks.tw");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray fixture = f.readAll();
  QByteArray plain;
  for (int i = 0; i < 40; ++i) plain += "a = " + QByteArray::number(i) + "\n";
  // The replacement is case-sensitive and also hits the middle of longer words, so "EndProcedure"
  // becomes "Endprocedure". The refold then has keyword case to correct while stale marks are
  // around.
  QByteArray lowered = fixture;
  lowered.replace("Procedure", "procedure").replace("EndMacro", "endmacro");
  // A marker number that stands for the user's own marks. It is masked out of the fold dump and
  // checked separately below.
  constexpr int kUser = 22;
  struct Case {
    const char* what;
    QByteArray before, inserted;
    std::vector<int> userLines;  // 0-based, in the final text
    bool collapseFirst;
  };
  const std::vector<Case> cases = {
      {"procedures pushed down by a plain run", fixture, plain, {0, 39, 45}, false},
      {"a plain run pushed down by procedures", plain, fixture, {1, 30, 60}, false},
      {"procedures into an empty text", "", fixture + plain, {}, false},
      {"everything below pulled into an open procedure", fixture + plain, "Procedure Open()\n", {5, 50}, false},
      {"a procedure's marks dropped inside a macro", "Procedure Open()\n" + plain + fixture, "Macro M()\n", {20, 44}, false},
      {"procedures above procedures, the first fold closed", fixture, fixture, {3}, true},
      {"keywords to correct below a closed first fold", lowered, fixture, {2}, true},
  };
  // A closed first fold ahead of every case: the next load deletes over its hidden lines.
  std::vector<Case> order;
  // Each of the seven cases is run once behind each of the two cases that close a fold, which
  // makes 7 x 2 pairs or 28 rounds.
  for (const Case& c : cases)
    for (const Case& closed : cases)
      if (closed.collapseFirst) order.push_back(closed), order.push_back(c);
  for (const Case& c : order) {
    SCOPED_TRACE(c.what);
    load(c.before);
    // Closes only the first header that is still open; the break leaves the loop once it is
    // toggled.
    if (c.collapseFirst)
      for (int l = 0; l < editor().LineCount(); ++l)
        if ((editor().FoldLevel(l) & kFoldHeaderFlag) && editor().FoldExpanded(l)) {
          editor().ToggleFold(l);
          break;
        }
    {
      // The inner braces end the life of change before the scan and the fold pass run. The text
      // goes in at position 0, so the lines that already carry levels and markers move down with
      // them.
      qv::ScintillaIdeChange change;
      editor().GoToPosition(0);
      editor().AddText(c.inserted);
      editor().EmptyUndoBuffer();
    }
    // Set after the insertion, because the line numbers count in the final text.
    for (int l : c.userLines) editor().AddMarker(l, kUser);
    ScanSourceWhole(*source);
    UpdateLineFolding(*source, 0, -1);
    // Read back instead of joined from the case's parts, since keyword correction may have altered
    // the letters. The dump has to describe the text the editor really holds.
    const QByteArray now = GetEditorText();
    EXPECT_EQ(foldDump(~(1u << kUser)), DumpBlockStructure("fold", now));
    for (int l = 0; l < editor().LineCount(); ++l) {
      // Checked in both directions: a listed line must keep the user's marker, and an unlisted one
      // must not have it, which also rules out leftovers from the round before in this shared
      // editor.
      const bool user = std::find(c.userLines.begin(), c.userLines.end(), l) != c.userLines.end();
      EXPECT_EQ((editor().MarkersOnLine(l) >> kUser) & 1, user ? 1u : 0u) << "line " << l + 1;
    }
  }
}

// A source scanned whole while active (a load) is not scanned again when it is activated
// right after; a change of its text in between, typed or the IDE's, makes the activation scan it.
TEST_F(BlockEditor, ActivationScansAgainOnlyAfterTheTextChanged) {
  const QByteArray text = crlf({"Procedure P()", "  x = 1", "EndProcedure"});
  struct Case {
    const char* what;
    std::function<void()> between;
    long long scans;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, 0},
      {"a typed letter", [this] {
         editor().GoToPosition(0);
         QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
         QApplication::sendEvent(qv::gadgetWidget(source->EditorGadget), &press);
       }, 1},
      {"the IDE's insertion", [this] { editor().AddText("y = 2\r\n"); }, 1},
      {"a deletion", [this] { editor().DeleteRange(0, 1); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(text);
    c.between();
    // Lets events still pending from the edit run before the counter is read, so that the
    // difference covers only what the activation does.
    QApplication::processEvents();
    const long long before = StructuralScanChanges;
    ScanOnActiveSourceChange(source, source);
    EXPECT_EQ(StructuralScanChanges - before, c.scans);
    // Holds whether or not a scan took place. For the inserted line the text has grown from three
    // lines to four, so an item count left from the load would fail here.
    EXPECT_EQ(source->Parser.SourceItemCount, editor().LineCount());
  }
}

TEST_F(BlockEditor, EnterAfterEndIfMovesItLeftAndOneUndoRestoresBoth) {
  load(crlf({"If a", "  x = 1", "  EndIf"}));
  editor().GoToPosition(editor().Length());
  enter();
  EXPECT_EQ(GetEditorText(), crlf({"If a", "  x = 1", "EndIf", ""}));
  EXPECT_EQ(editor().CurrentPosition(), editor().Length());
  Undo();
  // The undo gives EndIf its two spaces back, and the expected text still has the new empty line:
  // the indentation change is an undo step apart from the line break.
  EXPECT_EQ(GetEditorText(), crlf({"If a", "  x = 1", "  EndIf", ""}));
  // Inside the block the new line takes the block's level.
  load(crlf({"If a"}));
  editor().GoToPosition(editor().Length());
  enter();
  EXPECT_EQ(GetEditorText(), crlf({"If a", "  "}));
}

TEST_F(BlockEditor, LineCommandsAndTheirUndo) {
  // Fixes the width the expected texts rely on: one indent adds four spaces, and shifted comments
  // stop at multiples of four. TearDown restores the user's value from saved_.
  editorSettings().TabLength = 4;
  struct Case {
    const char* what;
    QStringList text;
    int l1, c1, l2, c2;
    // A plain function pointer, so the entries can be the command functions themselves or lambdas
    // without captures; an argument such as the case mode has to be written inside the lambda.
    void (*command)();
    QStringList expected;
  };
  // The rows hold the edge rules. A selection ending at column 1 leaves that line alone.
  // Uncommenting takes the semicolon and at most one space, so ";  c" becomes " c", and skips a
  // comment behind code. Unindenting removes one tab or four spaces, so six spaces become two.
  // Shifting left moves a comment from offset 8 to 4 but stops at code, so "abcdefgh; x" stays.
  const Case cases[] = {
      {"comment three lines dragged to column 1 of the fourth", {"a", "b", "c", "d"}, 1, 1, 4, 1, InsertCommentInSelection,
       {"; a", "; b", "; c", "d"}},
      {"comment the caret line", {"a", "b"}, 2, 1, 2, 1, InsertCommentInSelection, {"a", "; b"}},
      {"uncomment the variants", {"; a", ";b", ";  c", "x ; d"}, 1, 1, 4, 2, RemoveCommentFromSelection, {"a", "b", " c", "x ; d"}},
      {"indent", {"a", "b", "c"}, 1, 1, 2, 2, IndentSelection, {"    a", "    b", "c"}},
      {"unindent", {"\ta", "      b", "c"}, 1, 1, 3, 1, UnindentSelection, {"a", "  b", "c"}},
      {"shift comments right", {"ab ; x", "abcdefgh ; y"}, 1, 1, 2, 3, [] { ShiftComments(1); }, {"ab  ; x", "abcdefgh ; y"}},
      {"shift comments left keeps code", {"abcdefgh; x", "ab      ; y"}, 1, 1, 2, 3, [] { ShiftComments(-1); }, {"abcdefgh; x", "ab  ; y"}},
      {"format indentation", {"If a", "x", "EndIf"}, 1, 1, 3, 3, FormatIndentation, {"If a", "    x", "EndIf"}},
      {"upper case", {"abc def"}, 1, 1, 1, 4, [] { ChangeSelectionCase(0); }, {"ABC def"}},
      {"invert case", {"aBc def"}, 1, 1, 1, 4, [] { ChangeSelectionCase(2); }, {"AbC def"}},
  };
  for (const Case& c : cases) {
    load(crlf(c.text));
    // Drops the undo steps of the load, so the single Undo below can only take back the command.
    editor().EmptyUndoBuffer();
    SelectLineRange(c.l1, c.c1, c.l2, c.c2);
    c.command();
    EXPECT_EQ(GetEditorText(), crlf(c.expected)) << c.what;
    Undo();
    EXPECT_EQ(GetEditorText(), crlf(c.text)) << c.what << ": one undo restores every line";
  }
}

TEST_F(BlockEditor, FormattingFormattedCodeLeavesNothingToUndo) {
  load(crlf({"If a", "  x = 1 ; c", "EndIf"}));
  editor().EmptyUndoBuffer();
  // Makes the loaded text the unmodified state. The two checks then catch even a replacement of
  // text by identical text, which would change nothing visible but still record an undo step.
  editor().SetSavePoint();
  SelectLineRange(1, 1, 3, -1);
  FormatIndentation();
  EXPECT_FALSE(editor().IsModified());
  EXPECT_FALSE(editor().CanUndo());
}

TEST_F(BlockEditor, PasteAsCommentAndCaseAtAnEmptyCaret) {
  load(crlf({"x"}));
  qv::SetClipboardText("one\r\ntwo");
  editor().GoToPosition(0);
  PasteAsComment();
  // The pasted lines are joined by a bare line feed whatever the clipboard used, and no line end
  // follows the last one, so the old "x" ends up directly behind "two".
  EXPECT_EQ(GetEditorText(), QByteArray("; one\n; twox"));
  load(crlf({"say hello now"}));
  caret(1, 7);
  // With nothing selected the command works on the word around the caret: column 7 is inside
  // "hello", which covers columns 5 to 9. Mode 2 inverts its case and leaves the caret without a
  // selection, while mode 3 below leaves the word selected, from column 5 up to 10.
  ChangeSelectionCase(2);
  EXPECT_EQ(GetEditorText(), QByteArray("say HELLO now"));
  EXPECT_EQ(editor().CurrentPosition(), at(1, 7));
  EXPECT_EQ(editor().SelectionStart(), editor().SelectionEnd());
  ChangeSelectionCase(3);
  EXPECT_EQ(editor().SelectionStart(), at(1, 5));
  EXPECT_EQ(editor().SelectionEnd(), at(1, 10));
}

TEST_F(BlockEditor, JumpCyclesThroughTheBlock) {
  load(crlf({"If a", "  x", "ElseIf b", "Else", "EndIf", "For i = 1 To 2", "  If i : Break : EndIf", "  While j",
             "    Break", "  Wend", "Next"}));
  caret(1, 1);
  std::string visited;
  for (int i = 0; i < 5; ++i) {
    JumpToMatchingKeyword();
    visited += std::to_string(editor().LineFromPosition(editor().CurrentPosition()) + 1) + " ";
  }
  EXPECT_EQ(visited, "3 4 5 1 3 ");
  caret(6, 1);
  visited.clear();
  for (int i = 0; i < 3; ++i) {
    JumpToMatchingKeyword();
    const std::intptr_t p = editor().CurrentPosition();
    const int l = editor().LineFromPosition(p);
    visited += std::to_string(l + 1) + ":" + std::to_string(p - editor().PositionFromLine(l) + 1) + " ";
  }
  EXPECT_EQ(visited, "7:10 11:1 6:1 ");
  // A selection or a comment stops it.
  load(crlf({"; If", "If a", "EndIf"}));
  caret(1, 3);
  JumpToMatchingKeyword();
  EXPECT_EQ(editor().CurrentPosition(), at(1, 3));
}

TEST_F(BlockEditor, BlockSelectionGrowsAndRevertsToTheUsersSelection) {
  load(crlf({"Procedure P()", "  y = 0", "  If a", "    x = 1", "  EndIf", "EndProcedure"}));
  caret(4, 6);
  // Compares anchor and caret as one string, whichever way round they are; the caret's side is
  // checked separately through CurrentPosition.
  auto range = [&] {
    return std::to_string(editor().SelectionStart()) + "-" + std::to_string(editor().SelectionEnd());
  };
  auto span = [&](int l1, int c1, int l2, int c2) { return std::to_string(at(l1, c1)) + "-" + std::to_string(at(l2, c2)); };
  const std::string user = range();
  SelectSurroundingBlock();
  // Blocks are selected as whole lines, ending at column 1 of the line after. Each call widens by
  // one step: the body without its keywords, then the block with them, then the body of the
  // enclosing block.
  EXPECT_EQ(range(), span(4, 1, 5, 1)) << "the If body";
  EXPECT_EQ(editor().CurrentPosition(), at(4, 1)) << "the caret at the start";
  // Reading the flag also clears it, so the second call returns 0.
  EXPECT_EQ(TakeBlockSelectionFlag(), 1);
  EXPECT_EQ(TakeBlockSelectionFlag(), 0);
  SelectSurroundingBlock();
  EXPECT_EQ(range(), span(3, 1, 6, 1)) << "the If block";
  SelectSurroundingBlock();
  EXPECT_EQ(range(), span(2, 1, 6, 1)) << "the procedure body";
  // Three growths were made, so three steps back reach the state before the first one, here a bare
  // caret and not a selection.
  for (int i = 0; i < 3; ++i) DeselectBlock();
  EXPECT_EQ(range(), user);
  EXPECT_EQ(editor().CurrentPosition(), at(4, 6));
  SelectSurroundingBlock();
  SelectSurroundingBlock();
  SelectSurroundingBlock();
  SelectSurroundingBlock();
  // The procedure's last line has no line end, so the selection stops behind its last letter, at
  // column 13, instead of on a following line.
  EXPECT_EQ(range(), span(1, 1, 6, 13)) << "the procedure";
  SelectSurroundingBlock();
  EXPECT_EQ(range(), span(1, 1, 6, 13)) << "nothing encloses it";
}

// The update notifications keep the history through the commands' own selections and empty it
// at a keyboard move.
TEST_F(BlockEditor, KeyboardMoveEmptiesTheBlockSelectionHistory) {
  // The update notifications come with painting, so the window has to be visible here.
  qv::HideWindow(1, false);
  load(crlf({"Procedure P()", "  y = 0", "  If a", "    x = 1", "  EndIf", "EndProcedure"}));
  // Scintilla draws in the scroll area's viewport, so that is what gets repainted. Calling this
  // after each command delivers the notification before the next command; without it the history
  // would never be put to the test.
  auto paint = [&] {
    QApplication::processEvents();
    qobject_cast<QAbstractScrollArea*>(qv::gadgetWidget(source->EditorGadget))->viewport()->repaint();
  };
  auto range = [&] {
    return std::to_string(editor().SelectionStart()) + "-" + std::to_string(editor().SelectionEnd());
  };
  auto span = [&](int l1, int c1, int l2, int c2) { return std::to_string(at(l1, c1)) + "-" + std::to_string(at(l2, c2)); };
  caret(4, 6);
  paint();
  SelectSurroundingBlock();
  paint();
  SelectSurroundingBlock();
  paint();
  DeselectBlock();
  paint();
  EXPECT_EQ(range(), span(4, 1, 5, 1));
  SelectSurroundingBlock();
  paint();
  EXPECT_EQ(range(), span(3, 1, 6, 1)) << "the history outlived the notifications";
  DeselectBlock();
  paint();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(qv::gadgetWidget(source->EditorGadget), &press);
  paint();
  // The Left key collapses the selection to a caret. This has to hold first, since otherwise the
  // last growth would start from a selection.
  ASSERT_EQ(editor().SelectionStart(), editor().SelectionEnd());
  SelectSurroundingBlock();
  EXPECT_EQ(range(), span(4, 1, 5, 1)) << "a new history from the caret";
}

TEST_F(BlockEditor, KeywordMarksAndSelectionRepeatsAsIndicators) {
  load(crlf({"If a", "ElseIf b", "Else", "EndIf", "While w", "  For i = 1 To 2 : Break : Next", "  Break", "  Continue",
             "Wend", "For k = 1 To 2", "  EndIf", "Next", "Value = value + VALUE + values"}));
  struct Case {
    int line, column;
    std::string good, bad;
  };
  const Case cases[] = {
      {4, 3, "1:1 2:1 3:1 4:1", ""},
      {7, 4, "5:1 7:3 8:3 9:1", ""},
      {11, 4, "", "10:1 11:3"},
  };
  for (const Case& c : cases) {
    caret(c.line, c.column);
    HighlightKeywordMatches(editor().CurrentPosition(), 1);
    EXPECT_EQ(indicatorRuns(0), c.good) << c.line;
    EXPECT_EQ(indicatorRuns(1), c.bad) << c.line;
  }
  editorSettings().EnableKeywordMatch = 0;
  HighlightKeywordMatches(editor().CurrentPosition(), 1);
  EXPECT_EQ(indicatorRuns(0) + indicatorRuns(1), "");
  editor().SetSelection(at(13, 1), at(13, 6));
  HighlightSelectionRepeats(-1, -1);
  // Repeats ignore case, leave out the selected word itself and need whole words: "value" at
  // column 9 and "VALUE" at 17 count, "values" does not.
  EXPECT_EQ(indicatorRuns(2), "13:9 13:17");
  editor().SetSelection(at(13, 1), at(13, 4));
  HighlightSelectionRepeats(-1, -1);
  EXPECT_EQ(indicatorRuns(2), "") << "part of a word";
}

TEST_F(BlockEditor, BraceHighlightStates) {
  load(crlf({"x = (a]", "y = \"(\" + (b)"}));
  auto e = editor();
  // The Scintilla highlight is not readable; the partner search decides it.
  EXPECT_EQ(FindBracePartner(e, true, at(1, 6)).state, BraceMatch::Mismatch);
  // Column 6 is the bracket inside the string literal, which does not count as a brace.
  EXPECT_EQ(FindBracePartner(e, true, at(2, 6)).state, BraceMatch::None);
  const BraceMatch m = FindBracePartner(e, true, at(2, 13));
  EXPECT_EQ(m.state, BraceMatch::Good);
  EXPECT_EQ(m.brace, at(2, 13));
  EXPECT_EQ(m.partner, at(2, 11));
  // Has no expectation of its own; it only runs the highlighting call on a matching pair.
  HighlightBraces(at(2, 13), 0);
}

// Brace partner and keyword matches read the caret's whole line: a line up to the long-line
// bound still gets both, one byte more gets neither.
TEST_F(BlockEditor, NoCaretDecorationsOnALineOverTheLongLineBound) {
  const std::string head = "If a : x = (b)";
  for (const std::intptr_t length : {kLongLineBytes, kLongLineBytes + 1}) {
    const bool lit = length <= kLongLineBytes;
    // The padding makes the first line exactly length bytes, its line end not counted. The head is
    // 14 bytes long, so its closing bracket at column 14 stays in place for both lengths.
    load(QByteArray::fromStdString(head + std::string(std::size_t(length) - head.size(), ' ') + "\r\nEndIf\r\n"));
    auto e = editor();
    EXPECT_EQ(FindBracePartner(e, true, at(1, 14)).state, lit ? BraceMatch::Good : BraceMatch::None) << length;
    caret(1, 1);
    HighlightKeywordMatches(editor().CurrentPosition(), 1);
    EXPECT_EQ(indicatorRuns(0), lit ? "1:1 2:1" : "") << length;
    // From the short line after it the matches stay, the long line's keyword among them.
    caret(2, 1);
    HighlightKeywordMatches(editor().CurrentPosition(), 1);
    EXPECT_EQ(indicatorRuns(0), "1:1 2:1") << length;
  }
}

TEST_F(BlockEditor, SwitchingToPlainTextDropsFoldsMarkersAndTheScan) {
  load(crlf({"Procedure P()", "  If a", "  EndIf", "EndProcedure"}));
  auto e = editor();
  e.ToggleFold(0);
  e.AddMarker(2, 22);  // the user's marker stays
  // Makes sure the fold is really closed; otherwise the visibility checks after the switch would
  // pass without proving anything.
  ASSERT_FALSE(e.LineVisible(1));
  source->IsCode = 0;
  UpdateCodeMode(*source);
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(e.FoldLevel(l), kFoldBaseLevel) << l;
    EXPECT_TRUE(e.LineVisible(l)) << l;
    EXPECT_EQ(e.MarkersOnLine(l) & ~(1u << 22), 0u) << l;
  }
  // The user's marker sat on a line hidden by the closed fold and still has to survive, as the one
  // marker left there.
  EXPECT_EQ(e.MarkersOnLine(2), 1u << 22);
  EXPECT_FALSE(source->Parser.HasLineArray);
  source->IsCode = 1;
  UpdateCodeMode(*source);
  // Going back to code builds scan, levels and markers again from UpdateCodeMode alone, without a
  // load.
  EXPECT_EQ(e.FoldLevel(0), kFoldBaseLevel | kFoldHeaderFlag);
  EXPECT_TRUE(e.MarkersOnLine(1) & (1u << MarkerFoldLine));
}

// For a person to look at: a folded fixture with its guides, an issue marker and the
// procedure background.
TEST_F(BlockEditor, PictureOfFoldsGuidesIssueAndProcedureBackground) {
  std::vector<IssueDefinition> defs = BuiltInIssueDefinitions();
  for (IssueDefinition& d : defs) d.Mode = 2;
  issueDefinitions() = defs;
  PrepareIssueDefinitions(issueDefinitions());
  issueDefinitions()[0].Color = 0x40A0FF;
  issueDefinitions()[1].Color = 0x3030FF;
  colorTable()[ProcedureBackColor].DisplayValue = 0xE0F0FF;
  // Comes after the colour and issue changes, so that the editor's styles and markers are set up
  // from the new values.
  ApplySourceStyles(*source);
  auto e = editor();
  qv::ResizeWindow(1, qv::Ignore, qv::Ignore, 460, 330);
  qv::ResizeGadget(source->EditorGadget, 0, 0, 460, 330);
  qv::HideWindow(1, false);
  load(crlf({"; FIXME the main loop", "Procedure Main()", "  ;{ setup", "  x = 1", "  ;}", "  For i = 1 To 3",
             "    Debug i ; TODO print more", "  Next", "EndProcedure", "", "CompilerIf #Debug", "  Macro M()",
             "    y = 2", "  EndMacro", "CompilerEndIf", "Procedure Closed()", "  z = 3", "EndProcedure", "Main()"}));
  // Index 15 is "Procedure Closed()", so its body at index 16 is the line expected to be hidden
  // below.
  e.ToggleFold(15);
  e.GoToPosition(e.Length());  // the caret line's colour would hide the first line's issue
  QApplication::processEvents();
  EXPECT_TRUE(e.MarkersOnLine(3) & (1u << MarkerProcedureBack));
  EXPECT_TRUE(e.MarkersOnLine(0) & (1u << 6));
  EXPECT_FALSE(e.LineVisible(16));
  const QString png = QStringLiteral(TW_BINARY_DIR) + "/editor-folding.png";
  // Only the writing of the picture is checked, not its content. It goes to the build directory
  // and replaces no fixture.
  EXPECT_TRUE(qv::GrabWindow(1, png));
}

}  // namespace

