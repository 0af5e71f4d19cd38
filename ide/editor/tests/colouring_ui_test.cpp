// The colouring, styles and notifications in real editors, offscreen.
#include "colortable.h"
#include "editorsettings.h"
#include "highlight.h"
#include "keywords.h"
#include "notifications.h"
#include "operations.h"
#include "programhost.h"
#include "qv.h"
#include "scanner.h"
#include "sourceeditor.h"
#include "sources.h"
#include "sourcescan.h"
#include "styles.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <random>

using namespace tw::ide;

namespace {

// What the notifications asked of the frame.
struct RecordingHost : EditorHost {
  // One entry for each request, with the arguments written into the text, in order of arrival.
  // Tests compare the entries literally, for example "status Edit error -1", so a change of
  // wording here changes what they must expect.
  QStringList calls;
  void ShowStatusMessage(const QString& text, int ms) override { calls << QString("status %1 %2").arg(text).arg(ms); }
  void AddEditShortcuts() override { calls << "add shortcuts"; }
  void RemoveEditShortcuts() override { calls << "remove shortcuts"; }
  void OpenIncludeFileAtCursor() override { calls << "include"; }
  void ToggleBreakpoint(int line) override { calls << QString("breakpoint %1").arg(line); }
};

QString fixtures() { return QStringLiteral(TW_HIGHLIGHT_DIR); }

// A file that cannot be opened gives the same empty array as an empty file, so a test that needs
// content has to assert it.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a real window with one code source and clean globals. Keys, clicks and paints
// are sent as Qt events, so the editor's notifications run as they do for a person.
class Colouring : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    InitKeywordTables();
    editorSettings() = EditorSettings();
    colorTable() = TarnwickColorTable();
    // Takes the settings as its input, so it comes after they are put back to their defaults.
    BuildCustomKeywordTable(editorSettings());
    ASSERT_TRUE(qv::OpenWindow(1, 0, 0, 500, 400, "editor", qv::WindowSystemMenu));
    qv::UseGadgetList(1);
    // The source list, the active source and the zoom are process-wide. Without these resets a
    // test would start from what the one before it left.
    OpenSources.clear();
    ActiveSource = nullptr;
    SharedZoom = 0;
    SetEditorHost(&host);
    source = NewSource();
  }
  // The fixture's members are destroyed only after this returns, so the global pointer to the host
  // is cleared here, while the host still exists.
  void TearDown() override {
    SetEditorHost(nullptr);
    OpenSources.clear();
    ActiveSource = nullptr;
    qv::ResetAll();
  }
  SourceFile* NewSource() {
    SourceFile* s = &files.NewSource("", false);
    s->IsCode = 1;
    // The editor is as large as the window, so the lines that a test clicks have a place inside
    // the viewport.
    qv::ResizeGadget(s->EditorGadget, 0, 0, 500, 400);
    return s;
  }
  ScintillaEditor editor() { return EditorOf(*source); }
  // A paint, as the screen asks for one: the component styles what shows and reports the caret.
  void paint() {
    // Queued events run first. Then repaint(), unlike update(), paints before it returns, so a
    // test can check the effects on the next line.
    QApplication::processEvents();
    viewport()->repaint();
  }
  // Paints and mouse events go to the viewport of the scroll area, while key events go to the
  // scroll area itself.
  QWidget* viewport() {
    return qobject_cast<QAbstractScrollArea*>(qv::gadgetWidget(source->EditorGadget))->viewport();
  }
  // sendEvent delivers at once, without the event queue, so the text has already changed when this
  // returns.
  void key(int k, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(qv::gadgetWidget(source->EditorGadget), &press);
    QKeyEvent release(QEvent::KeyRelease, k, m, text);
    QApplication::sendEvent(qv::gadgetWidget(source->EditorGadget), &release);
  }
  void type(const QString& text) {
    // Letters become Qt key codes by their distance from 'a' ('c' gives Key_A + 2), and other
    // characters pass their own code, which for a blank is Key_Space. This holds for ASCII only.
    // The event's text carries the character in its original case.
    for (QChar c : text) key(c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - 'a') : c.unicode(), c);
  }
  // The x is in pixels of the viewport, the line is a zero-based document line, and the line must
  // be scrolled into view for the press to reach it.
  void click(int x, int line, Qt::KeyboardModifiers m, QEvent::Type type = QEvent::MouseButtonPress) {
    // A double click is a click and a second press soon after it.
    if (type == QEvent::MouseButtonDblClick) click(x, line, m);
    // PointY is the top edge of the line, so 3 pixels more put the point inside it.
    const QPointF at(x, editor().PointY(editor().PositionFromLine(line)) + 3);
    QMouseEvent press(type, at, viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, m);
    QApplication::sendEvent(viewport(), &press);
    // The second button argument is the state after the event, so a release of the only button
    // held passes NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, m);
    QApplication::sendEvent(viewport(), &release);
  }
  // The styles of the editor as "start length style" runs.
  std::string styleRuns() {
    ScintillaEditor e = editor();
    std::string out;
    const auto length = e.Length();
    // The loop has no step of its own. q always passes p by at least one, because the style at p
    // equals itself. Three bytes with the styles 5, 5, 0 give "0 2 5" and "2 1 0".
    for (std::intptr_t p = 0; p < length;) {
      const int style = e.StyleAt(p);
      std::intptr_t q = p;
      while (q < length && e.StyleAt(q) == style) ++q;
      out += std::to_string(p) + " " + std::to_string(q - p) + " " + std::to_string(style) + "\n";
      p = q;
    }
    return out;
  }
  RecordingHost host;
  // SourceFiles is built from fileHost and settings, so both are declared before it: members are
  // constructed in this order and destroyed in reverse.
  ProgramSourceHost fileHost{{}};
  FileSettings settings;
  SourceFiles files{fileHost, settings};
  SourceFile* source = nullptr;
};

TEST_F(Colouring, A200LineSourceIsStyledAsItsGoldenOnceColoured) {
  const QByteArray text = readFile(fixtures() + "/long200.tw");
  ASSERT_FALSE(text.isEmpty());
  const QByteArray golden = readFile(fixtures() + "/long200.tw.runs");
  // The golden file holds two parts: the style runs, then this 13-byte separator line, then the
  // text with its keywords corrected. Hence the split + 13 below.
  const int split = golden.indexOf("== corrected\n");
  ASSERT_GT(split, 0);
  SetEditorText(text);
  editor().ColouriseAll();
  EXPECT_EQ(styleRuns(), golden.left(split).toStdString());
  EXPECT_EQ(GetEditorText().toStdString(), golden.mid(split + 13).toStdString()) << "keywords corrected";
  // The corrections changed the text, yet they are no step that the user could undo.
  EXPECT_FALSE(editor().CanUndo());
}

TEST_F(Colouring, CorrectionAtTheSavePointLeavesItUnmodifiedWithNothingToUndo) {
  SetEditorText("endif\r\n");
  // Cleared before the pass, so that a modified state afterwards could come only from the
  // correction.
  SetEditorModifiedFlag(0);
  editor().ColouriseAll();
  EXPECT_EQ(GetEditorText(), "EndIf\r\n");
  EXPECT_EQ(IsSourceModified(), 0);
  EXPECT_FALSE(editor().CanUndo());
}

// A pass inside an undo action of the IDE's leaves the action open for its end, and one undo
// takes back what the action did.
TEST_F(Colouring, APassInsideAnUndoActionLeavesItOpen) {
  SetEditorText("endif\r\n");
  editor().BeginUndoAction();
  editor().AddText("x = 1\r\n");
  editor().ColouriseAll();
  editor().AddText("y = 2\r\n");
  editor().EndUndoAction();
  ASSERT_TRUE(editor().CanUndo());
  editor().Undo();
  // Had the pass closed the action, "y = 2" would be a step of its own and one undo would leave
  // another to take back.
  EXPECT_FALSE(editor().CanUndo());
  EXPECT_EQ(GetEditorText(), "endif\r\n");
}

TEST_F(Colouring, TypedKeywordIsCorrectedOnlyAfterTheBlank) {
  SetEditorText("");
  // With the caret right behind it the word may still grow, as "if" into "iffy", so it is left as
  // typed until the blank ends it.
  type("if");
  editor().ColouriseAll();
  EXPECT_EQ(GetEditorText(), "if");
  type(" ");
  editor().ColouriseAll();
  EXPECT_EQ(GetEditorText(), "If ");
  Undo();
  editor().ColouriseAll();
  EXPECT_NE(GetEditorText(), "if ") << "undo does not bring back the lower case";
}

TEST_F(Colouring, AWordCutAtTheRequestedPositionIsCorrectedWhole) {
  SetEditorText("x = iffy : y\r\n");
  // A styling request that ends inside "iffy": the pass runs to the end of the line.
  QsciScintillaBase* w = qobject_cast<QsciScintillaBase*>(qv::gadgetWidget(source->EditorGadget));
  // Bytes 0 to 6 are "x = if". A pass that stopped there would see the keyword If and turn the
  // name into "Iffy".
  w->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, 6);
  editor().ColouriseAll();
  EXPECT_EQ(GetEditorText(), "x = iffy : y\r\n");
}

TEST_F(Colouring, TheLineTheCaretLeftIsRecolouredFromItsOwnBytes) {
  // A byte that is not UTF-8 before the keyword: decoding and encoding again would shift it.
  SetEditorText("a = \"\x91\" : endi\r\nnext\r\n");
  // Position 14 is right behind "endi", with the odd byte at 5. Decoded, that byte would become
  // U+FFFD, which takes three bytes in UTF-8, and the keyword would move from 10 to 12.
  editor().GoToPosition(14);
  paint();
  type("f");
  paint();
  EXPECT_EQ(GetEditorText(), "a = \"\x91\" : endif\r\nNext\r\n") << "the word at the caret stays";
  editor().GoToPosition(editor().PositionFromLine(1));
  paint();
  EXPECT_EQ(GetEditorText(), "a = \"\x91\" : EndIf\r\nNext\r\n");
}

TEST_F(Colouring, TypingInsideALineScansItOnlyWhenTheCaretLeaves) {
  SetEditorText("x = 1\r\ny = 2\r\n");
  ScanSourceWhole(*source);
  editor().GoToPosition(5);
  paint();
  // Reset after the whole scan and the first paint, so only scans caused by the typing and the
  // caret move count.
  ScannedLineCount = 0;
  for (QChar c : QString(" + a")) {
    type(c);
    paint();
  }
  EXPECT_EQ(ScannedLineCount, 0);
  editor().GoToPosition(editor().PositionFromLine(1));
  paint();
  // The line left, and the line quick help reads at the new caret place.
  EXPECT_EQ(ScannedLineCount, 2);
}

TEST_F(Colouring, IncrementalScanThroughTheEditorEqualsAFreshScan) {
  // The seed is fixed, so a failing sequence of edits comes back the same on the next run.
  std::mt19937 rng(11);
  const char* pieces[] = {"Procedure P(a)\r\n", "EndProcedure\r\n", "Global g.l\r\n", "x = 1\r\n", "Structure S\r\n",
                          "EndStructure\r\n", "\r\n", "Define *p.S\r\n", "Macro M\r\nEndMacro\r\n"};
  SetEditorText("Global a\r\nProcedure Q()\r\nEndProcedure\r\n");
  ScanSourceWhole(*source);
  for (int step = 0; step < 120; ++step) {
    ScintillaEditor e = editor();
    const auto length = e.Length();
    const auto at = length ? std::intptr_t(rng() % (length + 1)) : 0;
    // As a person edits: the caret goes to the place and the screen shows it, then the edit.
    e.GoToPosition(at);
    paint();
    switch (rng() % 4) {
      case 0:
        InsertTextAtCursor(pieces[rng() % std::size(pieces)], 0);
        break;
      case 1:
        // The two limits keep the range inside the text. With length 10 and the caret at 10, the
        // start is 9 and the count 0, so nothing is deleted.
        if (length) e.DeleteRange(std::min<std::intptr_t>(at, length - 1), std::min<std::intptr_t>(length - at, rng() % 12));
        break;
      case 2:
        type(rng() % 2 ? "q" : " ");
        break;
      default:
        key(Qt::Key_Backspace);
        break;
    }
    paint();
    e.GoToPosition(rng() % 2 ? 0 : e.Length());  // the caret leaves the line
    paint();
  }
  // Changes within one line wait until the caret leaves it.
  for (std::intptr_t at : {std::intptr_t(0), editor().Length()}) {
    editor().GoToPosition(at);
    paint();
  }
  // Taken before the whole scan, which writes into the same Parser.
  const std::string incremental = DumpScan(source->Parser);
  ScanSourceWhole(*source);
  EXPECT_EQ(incremental, DumpScan(source->Parser));
}

TEST_F(Colouring, OneCharacterDeletionsOfTheUserOnly) {
  std::vector<qv::ScintillaNotification> notes;
  const int g = qv::ScintillaGadget(qv::Any, 0, 0, 200, 100, [&notes](int, const qv::ScintillaNotification& n) {
    if (n.code == qv::ScnModified && (n.modificationType & kModDeleteText)) notes.push_back(n);
  });
  ScintillaEditor e(g);
  e.AddText("abc");
  // Judges the latest deletion only, so each step below has to produce a deletion of its own.
  auto lastIsUser = [&notes] { return !notes.empty() && IsUserOneCharDeletion(notes.back()); };
  QKeyEvent bs(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(qv::gadgetWidget(g), &bs);
  EXPECT_TRUE(lastIsUser()) << "Backspace";
  e.Undo();
  // The redo deletes the same "c" as the Backspace did, so the length of the deletion alone cannot
  // tell the two apart.
  e.Redo();
  EXPECT_FALSE(lastIsUser()) << "Redo";
  e.AddText("x");
  // Undoing the typed "x" is reported as a deletion of one character too.
  e.Undo();
  EXPECT_FALSE(lastIsUser()) << "Undo";
  {
    // Edits made while this object lives count as the IDE's own. The block ends its life right
    // after the deletion.
    qv::ScintillaIdeChange ide;
    e.DeleteRange(0, 1);
  }
  EXPECT_FALSE(lastIsUser()) << "the IDE's edit";
  SetEditorText("");
  notes.clear();
  InsertTextAtCursor("a^b", 1);
  EXPECT_TRUE(std::none_of(notes.begin(), notes.end(), IsUserOneCharDeletion));
}

TEST_F(Colouring, MarginClicks) {
  SetEditorText("Procedure P()\r\n  x = 1\r\nEndProcedure\r\n");
  ScintillaEditor e = editor();
  e.SetFoldLevel(0, kFoldBaseLevel | kFoldHeaderFlag);
  e.SetFoldLevel(1, kFoldBaseLevel + 1);
  e.SetFoldLevel(2, kFoldBaseLevel + 1);
  // Five pixels past the line number margin, so the click lands in what follows it. The modifier
  // then decides: Ctrl toggles marker 22, Alt asks the host for a breakpoint, and a plain click
  // folds or unfolds a header.
  const int x = e.MarginWidth(0) + 5;
  click(x, 1, Qt::ControlModifier);
  EXPECT_TRUE(e.MarkersOnLine(1) & (1u << 22));
  click(x, 1, Qt::ControlModifier);
  EXPECT_FALSE(e.MarkersOnLine(1) & (1u << 22));
  click(x, 2, Qt::AltModifier);
  EXPECT_EQ(host.calls.filter("breakpoint"), QStringList{"breakpoint 2"});
  click(x, 0, Qt::NoModifier);
  EXPECT_FALSE(e.FoldExpanded(0));
  click(x, 0, Qt::NoModifier);
  EXPECT_TRUE(e.FoldExpanded(0));
  click(x, 1, Qt::NoModifier);
  EXPECT_EQ(e.MarkersOnLine(1), 0u);
  EXPECT_EQ(GetEditorText(), "Procedure P()\r\n  x = 1\r\nEndProcedure\r\n");
}

TEST_F(Colouring, TypingIntoAReadOnlyEditorBeepsAndSaysSo) {
  SetEditorText("x");
  editor().SetReadOnly(true);
  // The beep count runs on through the process, so the test compares with the value before the
  // key.
  const int beeps = qv::BeepCount();
  type("a");
  EXPECT_EQ(GetEditorText(), "x");
  EXPECT_EQ(qv::BeepCount(), beeps + 1);
  EXPECT_TRUE(host.calls.contains("status Edit error -1")) << host.calls.join('|').toStdString();
}

TEST_F(Colouring, ZoomingOneEditorZoomsTheOthers) {
  SourceFile* first = source;
  SourceFile* second = NewSource();
  SourceFile* third = NewSource();
  // The zoom starts in the active editor and spreads to the other two. ActiveSource must still be
  // the second source when that is done.
  ActiveSource = second;
  EditorOf(*second).ZoomIn();
  EXPECT_EQ(EditorOf(*first).Zoom(), 1);
  EXPECT_EQ(EditorOf(*third).Zoom(), 1);
  EXPECT_EQ(SharedZoom, 1);
  EXPECT_EQ(ActiveSource, second);
}

TEST_F(Colouring, DoubleClicksRunTheirActionAfterTheNotification) {
  SetEditorText("IncludeFile \"a.twi\"\r\nProcedure Target()\r\nEndProcedure\r\nTarget()\r\n");
  ScanSourceWhole(*source);
  click(editor().PointX(3), 0, Qt::NoModifier, QEvent::MouseButtonDblClick);
  EXPECT_TRUE(host.calls.filter("include").isEmpty()) << "not inside the notification";
  HandlePendingEditorClick();
  // The second call finds nothing left to do: the first one consumed the pending click, so the
  // host is asked once.
  HandlePendingEditorClick();
  EXPECT_EQ(host.calls.filter("include").size(), 1);
  // Ctrl+double click on a call: to the declaration.
  const int x = editor().PointX(editor().PositionFromLine(3) + 2);
  click(x, 3, Qt::ControlModifier, QEvent::MouseButtonDblClick);
  HandlePendingEditorClick();
  EXPECT_EQ(editor().LineFromPosition(editor().CurrentPosition()), 1);
  EXPECT_EQ(host.calls.filter("include").size(), 1);
}

TEST_F(Colouring, LineHistoryAndJumpBack) {
  SourceFile s;
  // A move of more than 20 lines adds an entry; a shorter one overwrites the newest. 5 replaces 1,
  // 30 is added (25 lines away), 31 replaces 30, and 80 is added (49 away), which leaves 80, 31,
  // 5.
  for (int line : {1, 5, 30, 31, 80}) {
    s.CurrentLine = line;
    UpdateLineHistory(s);
  }
  EXPECT_EQ(s.LineHistory[0], 80);
  EXPECT_EQ(s.LineHistory[1], 31) << "moves of 20 lines or less only follow the caret";
  EXPECT_EQ(s.LineHistory[2], 5);
  // Each call steps one entry further back, so the same call gives 31 and then 5.
  EXPECT_EQ(PreviousViewedLine(s), 31);
  EXPECT_EQ(PreviousViewedLine(s), 5);
}

TEST_F(Colouring, EnterCopiesThePreviousLinesLeadingBlanks) {
  editorSettings().IndentMode = 1;
  // Blanks mixed with a tab: they must be copied as they are, not converted to one kind.
  SetEditorText("  \tx");
  editor().GoToPosition(editor().Length());
  EditorNewLine();
  EXPECT_EQ(GetEditorText(), "  \tx\r\n  \t");
  source->IsCode = 0;
  editorSettings().IndentMode = 2;  // a plain-text source copies them too
  // The caret's line now holds nothing but blanks. They stay on it and are copied once more.
  EditorNewLine();
  EXPECT_EQ(GetEditorText(), "  \tx\r\n  \t\r\n  \t");
}

// ---- styles ----------------------------------------------------------------------------

ColorTable fixtureColours() {
  ColorTable t = TarnwickColorTable();
  // Each entry gets a grey of its own, 0x010101, then 0x020202 and so on, so a style that takes
  // its colour from the wrong entry shows up in the dump.
  for (int i = 0; i < kColorCount; ++i) t[std::size_t(i)].DisplayValue = t[std::size_t(i)].Value = 0x010101 * (i + 1);
  return t;
}

TEST_F(Colouring, StyleDumpOfAFixtureColourTable) {
  colorTable() = fixtureColours();
  editorSettings().EditorFontName = "DejaVu Sans Mono";
  editorSettings().EditorFontStyle = qv::FontItalic;
  ApplySourceStyles(*source);
  const QString golden = fixtures() + "/styles.dump";
  const QByteArray got = editor().DumpStyles().toUtf8();
  // With the variable set to a non-zero number the golden file is rewritten from this run before
  // it is compared. The end of the block closes the file, so the read below sees what was written.
  if (qEnvironmentVariableIntValue("TW_UPDATE_GOLDENS")) {
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(got);
  }
  EXPECT_EQ(got.toStdString(), readFile(golden).toStdString());
}

TEST_F(Colouring, KeywordBoldingAndSystemSelectionColours) {
  editorSettings().EditorFontName = "DejaVu Sans Mono";
  ApplySourceStyles(*source);
  EXPECT_NE(editor().DumpStyles().indexOf("style 2 font DejaVu Sans Mono size 10 bold 1"), -1);
  editorSettings().EnableKeywordBolding = 0;
  ApplySourceStyles(*source);
  const QString dump = editor().DumpStyles();
  EXPECT_NE(dump.indexOf("style 2 font DejaVu Sans Mono size 10 bold 0"), -1);
  EXPECT_NE(dump.indexOf("style 14 font DejaVu Sans Mono size 10 bold 0"), -1);
  // Selection colours: -1 and accessibility take the system's.
  QsciScintillaBase* w = qobject_cast<QsciScintillaBase*>(qv::gadgetWidget(source->EditorGadget));
  // Read back from a property on the widget, so it shows what the last ApplySourceStyles set.
  auto selectionBack = [w] { return w->property("tw.selectionBack").toInt(); };
  const int system = int(qv::SystemColor(13));
  colorTable()[SelectionColor].DisplayValue = 0x123456;
  ApplySourceStyles(*source);
  EXPECT_EQ(selectionBack(), 0x123456);
  colorTable()[SelectionColor].DisplayValue = -1;
  ApplySourceStyles(*source);
  EXPECT_EQ(selectionBack(), system);
  // A real colour is put back first, so the system colour seen next can come only from the
  // accessibility setting.
  colorTable()[SelectionColor].DisplayValue = 0x123456;
  editorSettings().EnableAccessibility = 1;
  ApplySourceStyles(*source);
  EXPECT_EQ(selectionBack(), system);
}

TEST_F(Colouring, LineNumberMarginWidthFollowsTheDigits) {
  auto width = [this](int lines) {
    QByteArray text;
    // The text holds one line break fewer than lines: four breaks make five lines.
    for (int i = 1; i < lines; ++i) text += "\r\n";
    SetEditorText(text);
    UpdateLineNumberMargin(*source);
    return editor().MarginWidth(0);
  };
  // 5 and 99 lines get the same width, so the margin has room for two digits even when one would
  // do. The third digit widens it.
  EXPECT_EQ(width(5), width(99));
  EXPECT_GT(width(100), width(99));
}

TEST_F(Colouring, BackgroundsOfReadOnlyPlainAndCodeEditors) {
  colorTable()[ProcedureBackColor].DisplayValue = 0x00EEEE;
  ApplySourceStyles(*source);
  ScintillaEditor e = editor();
  QsciScintillaBase* w = qobject_cast<QsciScintillaBase*>(qv::gadgetWidget(source->EditorGadget));
  // Marker 4 carries the procedure background. It is drawn only in an editable code source and
  // becomes an empty symbol when the editor is read-only.
  auto symbol4 = [w] { return int(w->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 4)); };
  auto back = [w](int style) { return int(w->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style)); };
  EXPECT_EQ(symbol4(), kMarkBackground);
  e.SetReadOnly(true);
  ApplyEditorBackground(-1);
  EXPECT_EQ(symbol4(), kMarkEmpty);
  EXPECT_EQ(back(5), colorTable()[DisabledBackColor].DisplayValue);
  e.SetReadOnly(false);
  ApplyEditorBackground(-1);
  EXPECT_EQ(symbol4(), kMarkBackground);
  EXPECT_EQ(back(32), colorTable()[BackgroundColor].DisplayValue);
  colorTable()[PlainBackground].DisplayValue = 0x445566;
  // A source that is not code takes the plain background in its styles, whatever the code
  // background is.
  source->IsCode = 0;
  ApplyEditorBackground(-1);
  EXPECT_EQ(back(1), 0x445566);
  EXPECT_EQ(back(16), 0x445566);
}

TEST_F(Colouring, FoldingOffFlattensAndUnfolds) {
  SetEditorText("a\r\nb\r\nc\r\n");
  ScintillaEditor e = editor();
  e.SetFoldLevel(0, kFoldBaseLevel | kFoldHeaderFlag);
  e.SetFoldLevel(1, kFoldBaseLevel + 1);
  e.ToggleFold(0);
  e.AddMarker(0, 30);
  e.AddMarker(1, 0);
  editorSettings().EnableFolding = 0;
  ApplySourceStyles(*source);
  for (int l = 0; l < e.LineCount(); ++l) EXPECT_EQ(e.FoldLevel(l), kFoldBaseLevel) << l;
  EXPECT_EQ(e.MarkersOnLine(0), 0u);
  EXPECT_EQ(e.MarkersOnLine(1), 0u);
  QsciScintillaBase* w = qobject_cast<QsciScintillaBase*>(qv::gadgetWidget(source->EditorGadget));
  EXPECT_TRUE(w->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 1));
}

TEST_F(Colouring, ViewersAreColouredWhole) {
  const int g = qv::ScintillaGadget(qv::Any, 0, 0, 200, 100);
  SetupReadOnlyEditor(g, false);
  // Nothing paints between this call and the style checks, so the text has to be styled when it
  // returns. The first line takes 10 bytes with its break, which puts "if" at 10 and the comment
  // at 15.
  SetViewerText(g, "EnableJS\r\nif x ; c\r\n", 1);
  ScintillaEditor v(g);
  EXPECT_EQ(v.StyleAt(0), StyleKeyword);
  EXPECT_EQ(v.StyleAt(10), StyleKeyword) << "a viewer styles an inline block as code";
  EXPECT_EQ(v.StyleAt(15), StyleComment);
}

}  // namespace
