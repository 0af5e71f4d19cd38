/*
 * Runs the editor commands against a real Scintilla gadget in an invisible window and checks the
 * text, caret, selection, markers, folds and zoom they leave. The fixture makes one source for a
 * test, and creating a source also makes it the active one. Commands that take no source work on
 * ActiveSource, while the fixture's helpers stay with the first source, which matters once a test
 * opens a second. Text is compared as raw bytes, because the editor may hold bytes that are not
 * valid UTF-8 and has to give them back unchanged.
 */
#include "encoding.h"
#include "keywords.h"
#include "operations.h"
#include "programhost.h"
#include "qv.h"
#include "sourceeditor.h"
#include "sources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>
#include <random>

using namespace tw::ide;

namespace {

class EditorTest : public testing::Test {
 protected:
  // The application must exist before a window can, and window 1 is made the gadget list before
  // NewSource creates its editor there. The globals outlast a test, so they are reset first: a
  // SharedZoom left at 4 by the zoom test would otherwise reach the next test's editor.
  void SetUp() override {
    qv::InitApplication();
    InitKeywordTables();
    ASSERT_TRUE(qv::OpenWindow(1, 0, 0, 400, 300, "editor", qv::WindowSystemMenu | qv::WindowInvisible));
    qv::UseGadgetList(1);
    OpenSources.clear();
    ActiveSource = nullptr;
    SharedZoom = 0;
    source = NewSource();
    qv::ResizeGadget(source->EditorGadget, 0, 0, 400, 300);
  }
  void TearDown() override {
    OpenSources.clear();
    ActiveSource = nullptr;
    qv::ResetAll();
  }
  // A source as the File menu's New makes it, without its tools.
  SourceFile* NewSource() { return &files.NewSource("", false); }
  // Built anew from the first source's gadget on each call, so it doesn't follow ActiveSource.
  ScintillaEditor editor() { return EditorOf(*source); }
  QWidget* widget() { return qv::gadgetWidget(source->EditorGadget); }
  // sendEvent delivers straight to the widget and returns when the event is handled, so the window
  // needs no focus and the result can be checked on the next line.
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, k, m, text);
    QApplication::sendEvent(widget(), &release);
  }
  ProgramSourceHost host{{}};
  FileSettings settings;
  // Declared after host and settings because members are initialised in this order and files is
  // built from both.
  SourceFiles files{host, settings};
  SourceFile* source = nullptr;
};

TEST_F(EditorTest, CtrlDDuplicatesAndTheIdesKeysDoNothing) {
  SetEditorText("one\r\ntwo");
  editor().GoToPosition(0);
  key(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(GetEditorText(), "one\r\none\r\ntwo");
  SetEditorText("one\r\ntwo");
  editor().GoToPosition(1);
  // The text is what the key would type, such as "\x0c" for Ctrl+L, so an editor that took an
  // ignored key as typing would fail the text check as well.
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  } keys[] = {{Qt::Key_L, Qt::ControlModifier, "\x0c"}, {Qt::Key_T, Qt::ControlModifier, "\x14"},
              {Qt::Key_U, Qt::ControlModifier, "\x15"}, {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, "\x0c"},
              {Qt::Key_Return, Qt::NoModifier, "\r"},    {Qt::Key_Tab, Qt::NoModifier, "\t"},
              {Qt::Key_Backtab, Qt::ShiftModifier, ""},  {Qt::Key_Z, Qt::AltModifier, "z"},
              {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, ""}};
  // The caret stands inside "one", at position 1, so an insertion, a deletion or a caret movement
  // in either direction would show. Nothing is reset between keys, as each has to leave text and
  // caret alone.
  for (const auto& k : keys) {
    key(k.key, k.modifiers, k.text);
    EXPECT_EQ(GetEditorText(), "one\r\ntwo") << k.key;
    EXPECT_EQ(editor().CurrentPosition(), 1) << k.key;
  }
}

// Calls the commands directly, since the editor ignores Return, Tab and Shift+Tab as keys. The
// second line starts at position 3, after "a" and CR LF; the tab moves the caret to 5 and the back
// tab returns it to 3 with both spaces kept.
TEST_F(EditorTest, TheMainWindowsKeysActThroughTheirCommands) {
  SetEditorText("a");
  editor().GoToPosition(1);
  EditorNewLine();
  EXPECT_EQ(GetEditorText(), "a\r\n");
  EditorTab();
  EXPECT_EQ(GetEditorText(), "a\r\n  ") << "TabLength 2, spaces";
  // Tab does not indent here, so Shift+Tab only moves the caret back to the tab stop.
  EditorBackTab();
  EXPECT_EQ(GetEditorText(), "a\r\n  ");
  EXPECT_EQ(editor().CurrentPosition(), 3);
}

// A lone LF and a lone CR each become one CR LF.
TEST_F(EditorTest, PastedLineFeedsBecomeCrLf) {
  QApplication::clipboard()->setText("x\ny\rz");
  Paste();
  EXPECT_EQ(GetEditorText(), "x\r\ny\r\nz");
}

TEST_F(EditorTest, TextRoundTripsEveryByteAndLeavesNothingToUndo) {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) bytes += char(b);
  // Adds broken and unusual sequences to the 256 single bytes: a lead byte without its trail, an
  // encoded surrogate, a noncharacter, a valid four-byte character and a sequence cut off at the
  // end. That makes 269 bytes, and GetTextLength has to count bytes, not characters.
  bytes += QByteArray::fromHex("c341eda080efbfbef09f9880e2");
  SetEditorText(bytes);
  EXPECT_EQ(GetEditorText().toHex(), bytes.toHex());
  EXPECT_EQ(GetTextLength(), bytes.size());
  EXPECT_FALSE(editor().CanUndo());
  EXPECT_EQ(EditorLoading, 0);
}

TEST_F(EditorTest, EncodingSwitchRepairsOnlyInvalidBytesInOneUndoAction) {
  SetEditorText("\x91x\x92 \xC3\xA9");
  editor().AddMarker(0, 22);
  // Starts from flag 0 and an unmodified source, so that the modified state checked below can only
  // come from the switch. Bytes 91 and 92 become three bytes each, while the valid pair C3 A9 is
  // kept.
  source->Parser.Encoding = 0;
  SetEditorModifiedFlag(0);
  SetSourceEncoding(*source, 1);
  EXPECT_EQ(GetEditorText().toHex(' '), QByteArray("\xE2\x80\x98x\xE2\x80\x99 \xC3\xA9").toHex(' '));
  EXPECT_EQ(source->Parser.Encoding, 1);
  EXPECT_EQ(IsSourceModified(), 1);
  EXPECT_TRUE(editor().MarkersOnLine(0) & (1u << 22)) << "the line keeps its marker";
  Undo();
  EXPECT_EQ(GetEditorText(), "\x91x\x92 \xC3\xA9") << "one undo puts every byte back";
  Redo();
  // Back to the flag 0: valid text stays as it is.
  SetSourceEncoding(*source, 0);
  EXPECT_EQ(GetEditorText(), "\xE2\x80\x98x\xE2\x80\x99 \xC3\xA9");
  EXPECT_EQ(source->Parser.Encoding, 0);
  // The same flag again changes nothing.
  SetEditorModifiedFlag(0);
  SetSourceEncoding(*source, 0);
  EXPECT_EQ(IsSourceModified(), 0);
}

// With the flag 1 the first ^ is taken out and the caret goes to its place; later ones stay as
// text, so "a^b^c" gives "ab^c" with the caret at 1.
TEST_F(EditorTest, InsertTextAtTheCaretMarker) {
  InsertTextAtCursor("a^b^c", 1);
  EXPECT_EQ(GetEditorText(), "ab^c");
  EXPECT_EQ(editor().CurrentPosition(), 1);
  Undo();
  EXPECT_EQ(GetEditorText(), "") << "one undo removes the whole insertion";
  InsertTextAtCursor("a^b", 0);
  EXPECT_EQ(GetEditorText(), "a^b") << "without the flag the marker stays";
  // In the middle of text with a selection, and with characters of several bytes.
  SetEditorText("[xx]");
  // Selects "xx", which the insertion replaces. The caret ends at byte 3: one for the bracket and
  // two for é.
  editor().SetSelection(3, 1);
  InsertTextAtCursor(QString::fromUtf8("é^😀"), 1);
  EXPECT_EQ(GetEditorText(), QString::fromUtf8("[é😀]").toUtf8());
  EXPECT_EQ(editor().CurrentPosition(), 3);
}

TEST_F(EditorTest, InsertTextDoesNothingOnTheProjectInformationTab) {
  ProjectInfoSource = source;
  InsertTextAtCursor("x", 0);
  // SetUp doesn't reset this global, so the test has to put it back itself.
  ProjectInfoSource = nullptr;
  EXPECT_EQ(GetEditorText(), "");
}

TEST_F(EditorTest, MarkersFromALineList) {
  SetEditorText(QByteArray("l\r\n").repeated(12));
  // This marker is there to be dropped: restoring a list replaces the markers already set.
  editor().AddMarker(10, 22);
  RestoreMarkers("3,7,,9");
  std::vector<int> marked;
  for (int line = 0; line < GetLineCount(); ++line)
    if (editor().MarkersOnLine(line) & (1u << 22)) marked.push_back(line);
  EXPECT_EQ(marked, (std::vector<int>{2, 6}));
  source->CurrentLine = 1;
  editor().GoToPosition(editor().PositionFromLine(4));
  ToggleMarker();
  EXPECT_TRUE(editor().MarkersOnLine(4) & (1u << 22));
  ToggleMarker();
  EXPECT_FALSE(editor().MarkersOnLine(4) & (1u << 22));
  AddBreakpointMarkers(1);
  MarkWarningLine(4);
  EXPECT_EQ(editor().MarkersOnLine(1), (1u << 15) | (1u << 21));
  EXPECT_EQ(editor().MarkersOnLine(3) & ((1u << 17) | (1u << 19)), (1u << 17) | (1u << 19));
  EXPECT_EQ(FindNextBreakpoint(source, 0), 1);
  // The search starts at the given line and doesn't wrap round to the breakpoint above it.
  EXPECT_EQ(FindNextBreakpoint(source, 2), -1);
  ClearMarkers();
  EXPECT_FALSE(editor().MarkersOnLine(2) & (1u << 22));
}

// Lines and columns count from 1, and the end column is not included. An end line of -1 reaches to
// the end of the text, an end column of -1 to the end of the line without its CR LF.
// GetSelectionRange returns the numbers that made the selection.
TEST_F(EditorTest, SelectLineRanges) {
  SetEditorText("l1\r\nl2\r\nl3\r\nl4\r\nline5\r\nl6\r\nl7");
  SelectLineRange(5, 1, -1, -1);
  EXPECT_EQ(editor().SelectionStart(), editor().PositionFromLine(4));
  EXPECT_EQ(editor().SelectionEnd(), editor().Length());
  SelectLineRange(5, 2, 5, -1);
  EXPECT_EQ(editor().TextRange(editor().SelectionStart(), editor().SelectionEnd()), "ine5");
  SelectLineRange(1, 1, 2, 2);
  EXPECT_EQ(editor().TextRange(editor().SelectionStart(), editor().SelectionEnd()), "l1\r\nl");
  int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  GetSelectionRange(&l1, &c1, &l2, &c2);
  EXPECT_EQ((std::vector<int>{l1, c1, l2, c2}), (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(EditorTest, ColumnsAreCodeUnits) {
  SetEditorText(QString::fromUtf8("é😀x\r\n").toUtf8() + "\x91y");
  // é takes two bytes and one unit, the emoji four bytes and two units. Six bytes and three units
  // precede the caret, which makes columns 7 and 4, counted from 1.
  editor().GoToPosition(6);  // after "é😀"
  UpdateCursorPosition();
  EXPECT_EQ(source->CurrentColumnBytes, 7);
  EXPECT_EQ(source->CurrentColumnChars, 4);
  // A column in the middle of the pair goes after it.
  SelectLineRange(1, 3, 1, 4);
  EXPECT_EQ(editor().SelectionStart(), 6);
  EXPECT_EQ(editor().SelectionEnd(), 6);
  SelectLineRange(1, 2, 1, 5);
  EXPECT_EQ(editor().TextRange(editor().SelectionStart(), editor().SelectionEnd()), QString::fromUtf8("😀x").toUtf8());
  // A Windows-1252 byte is one character of one byte.
  SelectLineRange(2, 2, 2, 3);
  EXPECT_EQ(editor().TextRange(editor().SelectionStart(), editor().SelectionEnd()), "y");
  EXPECT_EQ(GetLineText(1), QString::fromUtf8("‘y"));
  // All four results may be null; the call only has to return.
  GetSelectionRange(nullptr, nullptr, nullptr, nullptr);
}

// Compares three counts of the same random bytes: CountCodeUnits, the editor's own count and the
// length of the decoded string. If they differed, columns worked out from a line's bytes would
// miss the editor's positions. The fixed seed lets a failure be repeated.
TEST_F(EditorTest, DecoderCountsAsTheEditorDoes) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> length(0, 12), pick(0, 9), any(0, 255), high(0x80, 0xFF);
  auto e = editor();
  for (int i = 0; i < 10000; ++i) {
    QByteArray bytes;
    for (int n = length(random); n > 0; --n) {
      // Six picks in ten give a byte from 80 to FF, so whole and broken multi-byte sequences both
      // turn up often; two give "a" and two any byte.
      const int p = pick(random);
      bytes += char(p < 2 ? any(random) : p < 4 ? 'a' : high(random));
    }
    SetEditorText(bytes);
    ASSERT_EQ(CountCodeUnits(bytes), e.CountCodeUnits(0, e.Length())) << bytes.toHex().constData();
    ASSERT_EQ(DecodeEditorBytes(bytes).size(), CountCodeUnits(bytes));
  }
}

TEST_F(EditorTest, LineTextOfAnotherSourceAndTheCaretLine) {
  SetEditorText("first\r\n\tsecond \x91");
  // Now the new source is active: SetEditorText fills it, and the first one is reached only by
  // passing it. Lines count from 0, and a line past the end reads as empty.
  SourceFile* other = NewSource();
  SetEditorText("other");
  EXPECT_EQ(GetLineText(1, source), QString::fromUtf8("\tsecond ‘"));
  EXPECT_EQ(GetLineText(0), "other");
  EXPECT_EQ(GetLineText(5, source), "");
  EXPECT_EQ(GetCurrentLineText(), "other");
  EXPECT_EQ(GetLineCount(source), 2);
  EXPECT_EQ(other, ActiveSource);
}

// The closing quote still counts as inside: position 6 ends "s", and offset 6 of the second line
// ends 'x'. Position 10 is the c of the comment.
TEST_F(EditorTest, CommentOrStringAtAPosition) {
  SetEditorText("a = \"s\" ; c\r\nb = 'x'");
  EXPECT_EQ(IsPositionInCommentOrString(2), 0);
  EXPECT_EQ(IsPositionInCommentOrString(6), 1);
  EXPECT_EQ(IsPositionInCommentOrString(10), 1);
  EXPECT_EQ(IsPositionInCommentOrString(editor().PositionFromLine(1) + 6), 1);
  EXPECT_EQ(IsPositionInCommentOrString(editor().PositionFromLine(1) + 2), 0);
}

TEST_F(EditorTest, ModifiedStateAndZoomAndFolds) {
  EXPECT_EQ(IsSourceModified(), 0);
  InsertTextAtCursor("x", 0);
  EXPECT_EQ(IsSourceModified(), 1);
  SetEditorModifiedFlag(0);
  EXPECT_EQ(IsSourceModified(), 0);
  SetEditorModifiedFlag(1);
  EXPECT_EQ(IsSourceModified(), 1);
  EXPECT_EQ(files.GetSourceTabTitle(*source), "<New>*");
  SetEditorModifiedFlag(0);
  EXPECT_EQ(files.GetSourceTabTitle(*source), "<New>");
  Zoom(0);
  EXPECT_EQ(editor().Zoom(), 0);
  Zoom(1);
  EXPECT_EQ(editor().Zoom(), 1);
  Zoom(-1);
  Zoom(-1);
  EXPECT_EQ(editor().Zoom(), -1);
  ResetZoom();
  EXPECT_EQ(editor().Zoom(), 0);
  SetEditorText("a\r\nb\r\nc");
  editor().SetFoldLevel(0, kFoldBaseLevel | kFoldHeaderFlag);
  editor().SetFoldLevel(1, kFoldBaseLevel + 1);
  editor().SetFoldLevel(2, kFoldBaseLevel);
  // A header is reported as the flag's own value, not as 1.
  EXPECT_EQ(IsFoldHeader(0), kFoldHeaderFlag);
  EXPECT_EQ(IsFoldHeader(1), 0);
  SetFoldExpanded(0, 0);
  EXPECT_EQ(IsFoldExpanded(0), 0);
  // Repeated to show that the call sets a state; a toggle would open the fold again.
  SetFoldExpanded(0, 0);
  EXPECT_EQ(IsFoldExpanded(0), 0);
  SetFoldExpanded(0, 1);
  EXPECT_EQ(IsFoldExpanded(0), 1);
  editor().AddMarker(2, 11);
  EXPECT_EQ(IsInlineBlockLine(2), 1);
  EXPECT_EQ(IsInlineBlockLine(1), 0);
}

// Zooming one editor has to reach the shared value, the editors already open and one opened later.
TEST_F(EditorTest, ZoomIsSharedWithEveryEditor) {
  SourceFile* second = NewSource();
  EditorOf(*second).SetZoom(4);  // a user's zoom on the active editor
  EXPECT_EQ(SharedZoom, 4);
  EXPECT_EQ(EditorOf(*source).Zoom(), 4);
  SourceFile* third = NewSource();
  EXPECT_EQ(EditorOf(*third).Zoom(), 4);
}

TEST_F(EditorTest, AViewerHasNoMarginsAndTakesNoTyping) {
  const int viewer = qv::ScintillaGadget(qv::Any, 0, 0, 200, 100);
  ASSERT_TRUE(viewer);
  SetupReadOnlyEditor(viewer, false);
  ScintillaEditor v(viewer);
  const QString dump = v.DumpSetup();
  EXPECT_TRUE(dump.contains("margin 0 type 1 width 0")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("margin 1 type 0 width 0")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("eolmode 0 pasteconvert 1"));
  // The fixture's key() goes to the source's editor, so the viewer needs its own key press.
  auto type = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(qv::gadgetWidget(viewer), &press);
  };
  type();
  EXPECT_EQ(v.Text(), "");
  // SetViewerText gets past the read-only state that stops typing, and the single byte 91 stays as
  // it is.
  SetViewerText(viewer, "a\x91", 0);
  EXPECT_EQ(v.Text(), "a\x91");
  v.GoToPosition(0);
  type();
  EXPECT_EQ(v.Text(), "a\x91");
  EXPECT_TRUE(v.IsReadOnly());
  EXPECT_TRUE(ScintillaEditor(qv::ScintillaGadget(qv::Any, 0, 0, 9, 9)).DumpSetup().contains("codepage 65001"));
  // With line numbers the number margin shows.
  const int numbered = qv::ScintillaGadget(qv::Any, 0, 0, 200, 100);
  SetupReadOnlyEditor(numbered, true);
  EXPECT_TRUE(ScintillaEditor(numbered).DumpSetup().contains("margin 0 type 1 width shown"));
}

}  // namespace

namespace {

// A picture for a person to look at: the marker symbols and backgrounds, fold boxes in the
// symbol margin, and Windows-1252 bytes drawn as their characters.
TEST_F(EditorTest, PictureOfMarkersFoldsAndBytes) {
  qv::ResizeWindow(1, qv::Ignore, qv::Ignore, 420, 200);
  qv::ResizeGadget(source->EditorGadget, 0, 0, 420, 200);
  // SetUp opens the window invisible; it is shown here so that it can be drawn and grabbed.
  qv::HideWindow(1, false);
  SetEditorText("Procedure Quote()\r\n  a$ = \x91quoted\x92 + \x80 + \x81\r\n  Debug a$\r\nEndProcedure\r\n"
                "If x\r\n  Debug 1\r\nEndIf\r\n; caf\xE9 \xC3\xA9\r\nWarning line\r\n");
  auto e = editor();
  const int levels[] = {kFoldBaseLevel | kFoldHeaderFlag, kFoldBaseLevel + 1, kFoldBaseLevel + 1, kFoldBaseLevel + 1,
                        kFoldBaseLevel | kFoldHeaderFlag, kFoldBaseLevel + 1, kFoldBaseLevel + 1, kFoldBaseLevel, kFoldBaseLevel};
  for (int line = 0; line < 9; ++line) e.SetFoldLevel(line, levels[line]);
  e.ToggleFold(4);  // one fold closed, one open
  e.AddMarker(1, 22);
  AddBreakpointMarkers(2);
  MarkWarningLine(9);
  e.GoToPosition(0);
  // Lets the pending paint events run before the window is grabbed.
  QApplication::processEvents();
  const QString png = QStringLiteral(TW_BINARY_DIR) + "/editor-markers.png";
  EXPECT_TRUE(qv::GrabWindow(1, png));
  // The picture itself is not compared; only the grab and this line are checked. Byte 81 has no
  // Windows-1252 character and is shown as U+0081.
  EXPECT_EQ(GetLineText(1), QString::fromUtf8("  a$ = ‘quoted’ + € + \u0081"));
}

}  // namespace

namespace {

TEST_F(EditorTest, WordAtTheCaretAndThePopupBelowIt) {
  SetEditorText("If name$ = 1\r\n  *ptr");
  editor().GoToPosition(5);
  EXPECT_EQ(GetWordAtCursor(), "name$");
  // Moves the caret behind "*ptr", where GetWordAtCursor finds nothing; the popup position below
  // still goes by the start of that word, star included.
  editor().GoToPosition(editor().Length());
  EXPECT_EQ(GetWordAtCursor(), "") << "mode 0: the caret behind the word is on no word";
  // No main window here: the popup opens below the word's start and is not kept anywhere.
  int x = 0, y = 0, height = 100;
  GetWordPopupPosition(x, y, 50, height);
  // The popup position is in screen coordinates, the editor's points are relative to its widget,
  // so the widget's origin is added.
  const QPoint origin = widget()->mapToGlobal(QPoint(0, 0));
  auto e = editor();
  EXPECT_EQ(x, origin.x() + e.PointX(e.PositionFromLine(1) + 2)) << "the start of *ptr";
  EXPECT_EQ(y, origin.y() + 10 + e.PointY(e.PositionFromLine(1)) + 8);
  EXPECT_EQ(height, 100);
}

// Column 6 lies in the string and column 12 in the comment, so both are refused with the last
// argument 1. With 0 the place in the string is accepted.
TEST_F(EditorTest, MatchInCodeOnTheActiveSource) {
  SetEditorText("x = \"a b\" ; c");
  EXPECT_EQ(IsMatchInCode(0, 1, 1), 1);
  EXPECT_EQ(IsMatchInCode(0, 6, 1), 0);
  EXPECT_EQ(IsMatchInCode(0, 6, 0), 1);
  EXPECT_EQ(IsMatchInCode(0, 12, 1), 0);
}

}  // namespace
