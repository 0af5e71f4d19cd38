// Find and replace, Go To Line and find in files over the program's own main window and real
// editors: the menu commands, the windows' buttons and shortcuts as a person presses them, and
// the message boxes answered through the window layer's responder.
#include "testsupport/main_window.h"
#include "editorsettings.h"
#include "findwindow.h"
#include "grepwindow.h"
#include "ui_utilities.h"
#include "windowgeometry.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "sourceservice.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>

namespace tw::ide {
namespace {

using test::writeBytes;

constexpr int kOk = 1, kCancel = 2;

struct Asked {
  QString text;
  int flags;
};

class FindInEditor : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    qv::SetResponder([this](const qv::RequesterCall& call) {
      asked.push_back({call.text, call.flags});
      qv::RequesterAnswer a;
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected message: " << call.text.toStdString();
        return a;
      }
      a.result = answers.front();
      answers.pop_front();
      return a;
    });
    findSearchState() = {};
    ide->NewSource();
  }
  void TearDown() override {
    qv::SetResponder({});
    MainWindowTest::TearDown();
  }

  Preferences& prefs() { return ide->prefs; }
  ScintillaEditor editor() { return EditorOf(*ActiveSource); }
  void setText(const QString& text) {
    SetEditorText(text.toUtf8());
    editor().SetSelection(0, 0);
  }
  QString text() { return QString::fromUtf8(GetEditorText()); }
  // The selection as "start-end" in bytes.
  std::string selection() {
    auto e = editor();
    return std::to_string(e.SelectionStart()) + "-" + std::to_string(e.SelectionEnd());
  }
  void select(std::intptr_t start, std::intptr_t end) { editor().SetSelection(start, end); }
  // Posts an event as the window layer would queue it and dispatches what follows.
  void send(int event, int window, int object, int type = 0) {
    qv::PostEvent(event, window, object, type);
    dispatchAll();
  }
  void dispatchAll() {
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  }
  void command(int menu) { send(qv::MenuEvent, WINDOW_Main, menu); }
  void press(int gadget) { send(qv::GadgetEvent, qv::GadgetWindow(gadget), gadget); }
  // The Find window's options as the check boxes hold them.
  void options(std::initializer_list<int> on) {
    for (int g : {GADGET_Find_Case, GADGET_Find_WholeWord, GADGET_Find_SelectionOnly, GADGET_Find_AutoWrap,
                  GADGET_Find_NoComments, GADGET_Find_NoStrings})
      qv::SetGadgetState(g, std::find(on.begin(), on.end(), g) != on.end() ? 1 : 0);
  }
  // Opens the window (replace line on or off) with the words typed into its combos.
  void openWith(int menu, const QString& word, const QString& replacement = {}) {
    command(menu);
    ASSERT_TRUE(qv::IsWindow(WINDOW_Find));
    qv::SetGadgetText(GADGET_Find_FindWord, word);
    qv::SetGadgetText(GADGET_Find_ReplaceWord, replacement);
  }

  std::vector<Asked> asked;
  std::deque<int> answers;
};

// Return finds the selected word itself and closes the window; Find Next goes on from the
// match, Find Previous goes back to the one before; a new word starts at the selection.
TEST_F(FindInEditor, FindNextAndPreviousContinueFromTheLastMatch) {
  setText("Debug 1\nDebug 2\nDebug 3\nx = 1\n");
  select(8, 13);  // the second "Debug"
  command(36);
  ASSERT_TRUE(qv::IsWindow(WINDOW_Find));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Find_FindWord), "Debug");
  EXPECT_EQ(qv::GetActiveGadget(), GADGET_Find_FindWord);
  send(qv::MenuEvent, WINDOW_Find, GADGET_Find_FindNext);  // Return
  EXPECT_FALSE(qv::IsWindow(WINDOW_Find));
  EXPECT_EQ(selection(), "8-13");
  command(37);
  EXPECT_EQ(selection(), "16-21");
  command(38);
  EXPECT_EQ(selection(), "8-13");
  command(38);
  EXPECT_EQ(selection(), "0-5");
  // Another word restarts at the selection, not behind the last match.
  select(0, 0);
  openWith(36, "1");
  press(GADGET_Find_FindNext);
  EXPECT_EQ(selection(), "6-7");
  command(37);
  EXPECT_EQ(selection(), "28-29");
  EXPECT_TRUE(asked.empty());
}

TEST_F(FindInEditor, CommentsAndStringsAreSkippedOnRequest) {
  const struct {
    const char* name;
    const char* text;
    std::vector<int> boxes;
    std::vector<std::intptr_t> found;  // the byte offsets of the accepted matches
  } cases[] = {
      {"plain", "a \"a\" ;a", {}, {0, 3, 7}},
      // A ";" inside a string starts no comment.
      {"no comments", "a \"a;a\" ;a", {GADGET_Find_NoComments}, {0, 3, 5}},
      {"no strings", "\"a\" 'a' ~\"a\\\"a\" a ;a", {GADGET_Find_NoStrings}, {16, 19}},
      // Columns are UTF-16 units: the string before ends where the editor's text says.
      {"after wide characters", "\"\xC3\xA9\xF0\x9F\x98\x80\" a", {GADGET_Find_NoStrings}, {9}},
      {"whole words", "ab a_a a1 a", {GADGET_Find_WholeWord}, {10}},
      {"case", "A a", {GADGET_Find_Case}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setText(QString::fromUtf8(c.text));
    openWith(36, "a");
    qv::SetGadgetState(GADGET_Find_DoReplace, 1);  // keeps the window open
    options({});
    for (int g : c.boxes) qv::SetGadgetState(g, 1);
    std::vector<std::intptr_t> found;
    answers = {kCancel};
    for (int i = 0; i < 10 && asked.empty(); ++i) {
      press(GADGET_Find_FindNext);
      if (asked.empty()) found.push_back(editor().SelectionStart());
    }
    EXPECT_EQ(found, c.found);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "No more matches found.\r\nDo you want to search from the start of the file?");
    EXPECT_EQ(asked[0].flags, 33);
    asked.clear();
    press(GADGET_Find_Close);
    findSearchState() = {};
  }
}

TEST_F(FindInEditor, ReplaceSelectsFirstThenReplacesAndMovesOn) {
  setText("x a a a");
  select(0, 1);  // not a match
  openWith(40, "a", "bb");
  press(GADGET_Find_Replace);
  EXPECT_EQ(text(), "x a a a");
  EXPECT_EQ(selection(), "2-3");
  EXPECT_TRUE(qv::IsWindow(WINDOW_Find));
  press(GADGET_Find_Replace);
  EXPECT_EQ(text(), "x bb a a");
  EXPECT_EQ(selection(), "5-6");  // the following match
  press(GADGET_Find_Replace);
  EXPECT_EQ(text(), "x bb bb a");
  EXPECT_EQ(selection(), "8-9");
  EXPECT_TRUE(asked.empty());
}

// A word that its replacement holds still ends; comments stay; one undo takes all back.
TEST_F(FindInEditor, ReplaceAllCountsAndUndoesAtOnce) {
  setText("a a ;a");
  openWith(40, "a", "aa");
  options({GADGET_Find_NoComments});
  answers = {kOk};
  press(GADGET_Find_ReplaceAll);
  EXPECT_EQ(text(), "aa aa ;a");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Search/Replace complete.\r\n2 matches found.");
  EXPECT_EQ(asked[0].flags, 64);
  EXPECT_EQ(prefs().FindNoComments, 1);
  EXPECT_EQ(editorSettings().FindNoComments, 1);
  press(GADGET_Find_Close);
  Undo();
  EXPECT_EQ(text(), "a a ;a");

  // Inside a selection: the grown selection stays selected, what lies outside is kept.
  setText("a\na a\na");
  select(2, 5);
  openWith(40, "a", "xyz");
  options({GADGET_Find_SelectionOnly});
  answers = {kOk};
  press(GADGET_Find_ReplaceAll);
  EXPECT_EQ(text(), "a\nxyz xyz\na");
  EXPECT_EQ(selection(), "2-9");
  EXPECT_EQ(asked.back().text, "Search/Replace complete.\r\n2 matches found.");
}

TEST_F(FindInEditor, TheEndOfTheTextAsksOnceThenReports) {
  setText("a b\nb a\n");
  openWith(36, "b");
  qv::SetGadgetState(GADGET_Find_DoReplace, 1);
  options({});
  press(GADGET_Find_FindNext);
  press(GADGET_Find_FindNext);
  EXPECT_EQ(selection(), "4-5");
  // Cancel keeps the last match selected.
  answers = {kCancel};
  press(GADGET_Find_FindNext);
  EXPECT_EQ(selection(), "4-5");
  // OK searches once more from the start.
  answers = {kOk};
  press(GADGET_Find_FindNext);
  EXPECT_EQ(selection(), "2-3");
  ASSERT_EQ(asked.size(), 2u);
  // A word found nowhere: the question, then the report.
  qv::SetGadgetText(GADGET_Find_FindWord, "zz");
  answers = {kOk, kOk};
  press(GADGET_Find_FindNext);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[3].text, "No more matches found.");
  EXPECT_EQ(asked[3].flags, 64);
  EXPECT_EQ(selection(), "2-3");
  // Backwards asks about the end of the file.
  answers = {kCancel};
  press(GADGET_Find_FindPrevious);
  EXPECT_EQ(asked.back().text, "No more matches found.\r\nDo you want to search from the end of the file?");
  // With AutoWrap nothing asks: the search goes round.
  qv::SetGadgetText(GADGET_Find_FindWord, "a");
  qv::SetGadgetState(GADGET_Find_AutoWrap, 1);
  select(7, 7);
  const size_t before = asked.size();
  press(GADGET_Find_FindNext);
  EXPECT_EQ(selection(), "0-1");
  EXPECT_EQ(asked.size(), before);
}

TEST_F(FindInEditor, HistoriesFillTheCombosAndComeBackOnClose) {
  prefs().FindHistorySize = 4;
  prefs().SearchHistory = {"one", "", "three"};
  prefs().ReplaceHistory = {"r1"};
  setText("one two three");
  command(36);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Find_FindWord), 2);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Find_FindWord), "one");
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Find_ReplaceWord), 1);
  // An empty selection switches "selection only" off.
  EXPECT_EQ(qv::GetGadgetState(GADGET_Find_SelectionOnly), 0);
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Find_SelectionOnly));
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Find_ReplaceWord));
  qv::SetGadgetText(GADGET_Find_FindWord, "two");
  qv::SetGadgetState(GADGET_Find_DoReplace, 1);
  press(GADGET_Find_FindNext);
  qv::SetGadgetText(GADGET_Find_FindWord, "three");
  press(GADGET_Find_FindNext);
  send(qv::MenuEvent, WINDOW_Find, GADGET_Find_Close);  // Escape
  EXPECT_FALSE(qv::IsWindow(WINDOW_Find));
  EXPECT_EQ(prefs().SearchHistory, QStringList({"three", "two", "one", ""}));
  EXPECT_EQ(prefs().ReplaceHistory, QStringList({"r1", "", "", ""}));

  // A smaller history size cuts both open combos.
  select(4, 7);
  command(40);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Find_FindWord), "two");
  EXPECT_EQ(qv::GetActiveGadget(), GADGET_Find_ReplaceWord);  // the selection is the word
  EXPECT_EQ(qv::GetGadgetText(GADGET_Find_ReplaceWord), "r1");
  prefs().FindHistorySize = 1;
  UpdateFindWindow();
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Find_FindWord), 1);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Find_ReplaceWord), 1);
  send(qv::CloseWindowEvent, WINDOW_Find, 0);
  EXPECT_EQ(prefs().SearchHistory, QStringList({"three"}));
}

TEST_F(FindInEditor, GoToLineTakesTheNumberOrZero) {
  QString lines;
  for (int i = 1; i <= 40; ++i) lines += QString("Debug %1\n").arg(i);
  setText(lines);
  const struct {
    const char* typed;
    int caretLine;  // 1-based
  } cases[] = {{"12", 12}, {" 30x", 30}, {"abc", 1}, {"", 1}, {"999", 41}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    select(editor().PositionFromLine(20), editor().PositionFromLine(20));
    command(28);
    ASSERT_TRUE(qv::IsWindow(WINDOW_Goto));
    EXPECT_EQ(qv::GetActiveGadget(), GADGET_Goto_Line);
    qv::SetGadgetText(GADGET_Goto_Line, c.typed);
    send(qv::MenuEvent, WINDOW_Goto, GADGET_Goto_Ok);  // Return
    EXPECT_FALSE(qv::IsWindow(WINDOW_Goto));
    UpdateCursorPosition();
    EXPECT_EQ(ActiveSource->CurrentLine, c.caretLine);
  }
  command(28);
  send(qv::MenuEvent, WINDOW_Goto, GADGET_Goto_Cancel);  // Escape
  EXPECT_FALSE(qv::IsWindow(WINDOW_Goto));
  EXPECT_EQ(LeadingNumber("-3"), -3);
  EXPECT_EQ(LeadingNumber("99999999999"), INT32_MAX);
}


// Find in files over a small tree: the search window's inputs, the results in their order,
// and the flows that re-enter the windows while the search runs.
class FindInFolder : public FindInEditor {
 protected:
  void SetUp() override {
    FindInEditor::SetUp();
    if (HasFatalFailure()) return;
    root = dir.path() + "/tree";
    const std::pair<const char*, const char*> files[] = {
        {"a: b/c.tw", "one\nfoo two\nthree foo\n"},
        {"sub/d.twi", "foo\n"},
        {"x.tw", "foo foo foo\r\nbar\r\n\tfoo\r\n"},
        {"y.txt", "foo\n"},
    };
    for (const auto& [name, bytes] : files) {
      const QString path = root + "/" + name;
      QDir().mkpath(QFileInfo(path).path());
      writeBytes(path.toStdString(), bytes);
    }
  }
  // Opens the search window and fills it as a person types.
  void fill(const QString& word, const QString& folder, const QString& patterns, bool recurse) {
    command(39);
    ASSERT_TRUE(qv::IsWindow(WINDOW_Grep));
    ASSERT_TRUE(qv::IsWindowVisible(WINDOW_Grep));
    qv::SetGadgetText(GADGET_Grep_FindWord, word);
    qv::SetGadgetText(GADGET_Grep_Directory, folder);
    qv::SetGadgetText(GADGET_Grep_Pattern, patterns);
    qv::SetGadgetState(GADGET_Grep_Recurse, recurse ? 1 : 0);
  }
  void start() { send(qv::MenuEvent, WINDOW_Grep, GADGET_Grep_Find); }  // Return
  QStringList results() {
    QStringList rows;
    if (!qv::IsGadget(GADGET_GrepOutput_List)) return rows;
    for (int i = 0; i < qv::CountGadgetItems(GADGET_GrepOutput_List); ++i)
      rows << qv::GetGadgetItemText(GADGET_GrepOutput_List, i).replace(root, "ROOT");
    return rows;
  }
  // The search flushes through this: after n flushes the event is posted once.
  void atFlush(int n, int event, int window, int object) {
    SetGrepHost({&prefs(),
                 [this](const QString& file) {
                   return dynamic_cast<SourceFilesService&>(*ide->services.files).files.LoadSourceFile(file, true, true);
                 },
                 [this, n, event, window, object] {
                   if (++flushes == n) qv::PostEvent(event, window, object);
                   FlushEvents();
                 }});
  }

  QTemporaryDir dir;
  QString root;
  int flushes = 0;
};

TEST_F(FindInFolder, HitsAreListedAndADoubleClickOpensTheirLine) {
  fill("foo", root, " *.tw , *.twi,", true);
  start();
  ASSERT_TRUE(qv::IsWindow(WINDOW_GrepOutput));
  EXPECT_EQ(results(), QStringList({"; Search started. 'foo'...", "ROOT/a: b/c.tw: 2 - foo two",
                                    "ROOT/a: b/c.tw: 3 - three foo", "ROOT/sub/d.twi: 1 - foo",
                                    "ROOT/x.tw: 1 - foo foo foo", "ROOT/x.tw: 3 -   foo",
                                    "; Search finished. 5 Line(s) found."}));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Grep_Directory), root + "/");
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Grep_Find));
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Grep_Stop));
  EXPECT_EQ(qv::GetGadgetText(GADGET_GrepOutput_Current), "");
  // The path holds ": ": the row still opens its own file, at its line.
  send(qv::GadgetEvent, WINDOW_GrepOutput, 0);  // nothing: no gadget
  qv::SetGadgetState(GADGET_GrepOutput_List, 2);
  send(qv::GadgetEvent, WINDOW_GrepOutput, GADGET_GrepOutput_List, qv::EventTypeLeftDoubleClick);
  ASSERT_NE(ActiveSource, nullptr);
  EXPECT_EQ(ActiveSource->FileName, root + "/a: b/c.tw");
  UpdateCursorPosition();
  EXPECT_EQ(ActiveSource->CurrentLine, 3);
  // An information line opens nothing.
  const SourceFile* before = ActiveSource;
  qv::SetGadgetState(GADGET_GrepOutput_List, 0);
  send(qv::GadgetEvent, WINDOW_GrepOutput, GADGET_GrepOutput_List, qv::EventTypeLeftDoubleClick);
  EXPECT_EQ(ActiveSource, before);
  // Cancel stores the options and the three histories.
  press(GADGET_Grep_Cancel);
  EXPECT_FALSE(qv::IsWindow(WINDOW_Grep));
  EXPECT_EQ(prefs().GrepRecurse, 1);
  EXPECT_EQ(prefs().FindInFilesHistory.value(0), "foo");
  EXPECT_EQ(prefs().DirectoryHistory.value(0), root + "/");
  EXPECT_EQ(prefs().ExtensionHistory.value(0), " *.tw , *.twi,");
  press(GADGET_GrepOutput_Clear);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_GrepOutput_List), 0);
}

TEST_F(FindInFolder, MissingWordOrFolderIsAskedFor) {
  fill("foo", "  ", "*.tw", false);
  answers = {kOk};
  start();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You have to choose a root path.");
  EXPECT_EQ(asked[0].flags, 48);
  EXPECT_EQ(qv::GetActiveGadget(), GADGET_Grep_Directory);
  fill("", root, "*.tw", false);
  answers = {kOk};
  start();
  EXPECT_EQ(asked.back().text, "You have to enter a string to find.");
  EXPECT_EQ(qv::GetActiveGadget(), GADGET_Grep_FindWord);
  EXPECT_FALSE(qv::IsWindow(WINDOW_GrepOutput));
}

// Events that arrive while the search dispatches: Stop, either window closing, a second
// Return. Thirty files give a flush before each folder entry.
TEST_F(FindInFolder, EventsDuringTheSearch) {
  QDir().mkpath(root + "/many");
  for (int i = 0; i < 30; ++i) writeBytes((root + QString("/many/f%1.tw").arg(i, 2, 10, QChar('0'))).toStdString(), "foo\n");
  const struct {
    const char* name;
    int event, window, object;
    const char* last;  // the results' last line, "" when the window is gone
    bool searchWindowOpen;
  } cases[] = {
      {"stop", qv::GadgetEvent, WINDOW_Grep, GADGET_Grep_Stop, "; Search aborted.", true},
      {"results closed", qv::CloseWindowEvent, WINDOW_GrepOutput, 0, "", true},
      {"search window closed", qv::GadgetEvent, WINDOW_Grep, GADGET_Grep_Cancel, "; Search aborted.", false},
      {"second return", qv::MenuEvent, WINDOW_Grep, GADGET_Grep_Find, "; Search finished. 35 Line(s) found.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flushes = 0;
    atFlush(12, c.event, c.window, c.object);
    fill("foo", root, "*.tw,*.twi", true);
    if (qv::IsWindow(WINDOW_GrepOutput)) press(GADGET_GrepOutput_Clear);
    start();
    EXPECT_FALSE(IsGrepRunning());
    EXPECT_EQ(qv::IsWindow(WINDOW_Grep), c.searchWindowOpen);
    if (c.searchWindowOpen) {
      EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Grep_Find));
      EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Grep_Stop));
    }
    const QStringList rows = results();
    if (!*c.last) {
      EXPECT_FALSE(qv::IsWindow(WINDOW_GrepOutput));
      EXPECT_EQ(flushes, 12);
      continue;
    }
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.last().startsWith(c.last)) << rows.last().toStdString();
    EXPECT_EQ(rows.filter("; Search started.").size(), 1);
    if (QString(c.last).contains("aborted")) {
      // The hits so far are counted in the aborted line.
      const qsizetype hits = rows.size() - 2;
      EXPECT_EQ(rows.last(), QString("; Search aborted. %1 Line(s) found.").arg(hits));
      EXPECT_LT(hits, 35);
    }
  }
}

// The results window gives its growth to the list and opens again at the size it had.
TEST_F(FindInFolder, TheResultsWindowResizesAndKeepsItsSize) {
  // What loading the preferences points the dialogs at.
  dialogRecords().grepOutput = &prefs().GrepOutputWindow;
  dialogRecords().memorizeWindow = 1;
  fill("foo", root, "*.tw", false);
  start();
  ASSERT_TRUE(qv::IsWindow(WINDOW_GrepOutput));
  const int w = qv::WindowWidth(WINDOW_GrepOutput), h = qv::WindowHeight(WINDOW_GrepOutput);
  const int lw = qv::GadgetWidth(GADGET_GrepOutput_List), lh = qv::GadgetHeight(GADGET_GrepOutput_List);
  const int clearY = qv::GadgetY(GADGET_GrepOutput_Clear);
  qv::ResizeWindow(WINDOW_GrepOutput, qv::Ignore, qv::Ignore, w + 100, h + 60);
  dispatchAll();
  EXPECT_EQ(qv::GadgetWidth(GADGET_GrepOutput_List), lw + 100);
  EXPECT_EQ(qv::GadgetHeight(GADGET_GrepOutput_List), lh + 60);
  EXPECT_EQ(qv::GadgetY(GADGET_GrepOutput_Clear), clearY + 60);
  send(qv::MenuEvent, WINDOW_GrepOutput, GADGET_GrepOutput_Close);  // Escape
  EXPECT_FALSE(qv::IsWindow(WINDOW_GrepOutput));
  EXPECT_EQ(prefs().GrepOutputWindow.width, w + 100);
  OpenGrepOutputWindow();
  EXPECT_EQ(qv::WindowWidth(WINDOW_GrepOutput), w + 100);
  EXPECT_EQ(qv::WindowHeight(WINDOW_GrepOutput), h + 60);
}

}  // namespace
}  // namespace tw::ide
