// The preferences window on the offscreen window layer: navigation, Apply's state and its
// guards, Cancel, and the list editors, with the IDE's side replaced by counters.
#include "preferenceswindow.h"

#include "catalog.h"
#include "numbers.h"
#include "qv.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tw::ide {
namespace {

// Drives a real PreferencesWindow through window-layer events and checks the gadgets, the record
// and the calls it makes to the IDE. SetUp hands the window a context of callbacks that count or
// record, then opens it. A test sets gadget values, posts the matching event and lets pump()
// deliver it to PreferencesWindowEvents. Results are read from prefs for applied values, from
// window->edit() for pending ones, and from the counters and string lists for outside calls. The
// callbacks refer to the fixture, so the window has to be destroyed before the fixture's members.
class PreferencesWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a layer
    // without its main window.
    ASSERT_TRUE(qv::OpenWindow(WINDOW_Main, 0, 0, 400, 300, "main", qv::WindowInvisible));
    // Set before the window opens, because opening fills the list from the record. Four rows let a
    // test remove two that are not neighbours.
    prefs.CustomKeywords = {"a", "b", "c", "d"};
    PreferencesWindowContext c;
    // A pointer to the fixture's own record, so what Apply stores can be read from prefs directly.
    c.prefs = &prefs;
    c.defaultCompilerVersion = [] { return QString("Tarnwick 6.40"); };
    // Reads the member at the time of the call, so a test can start a pretended compile after the
    // window is open.
    c.compilerBusy = [this] { return busy; };
    // Counts first and then runs the test's own step, which therefore executes while Apply is
    // still in progress.
    c.applied = [this] {
      ++applied;
      if (onApplied) onApplied();
    };
    // Joins title, text and flags with bars, so one string comparison covers the whole message.
    // The answer is 1 each time, without waiting for anyone.
    c.showMessage = [this](const QString& title, const QString& text, int flags) {
      messages << title + "|" + text + "|" + QString::number(flags);
      return 1;
    };
    // Stands in for querying a compiler: it appends an entry whose version is "v " plus the path.
    // The version text matters, as the compiler choice is expected to list these entries too.
    c.addCompiler = [this](const QString& path, std::vector<CompilerInfo>& list) {
      added << path;
      CompilerInfo info;
      info.ExecutablePath = path;
      info.VersionText = "v " + path;
      list.push_back(info);
      return true;
    };
    // Three tools; the second has a configuration page of one checkbox.
    prefs.ActiveTools = {0, 1};
    // A tool's index is its position here, and ActiveTools holds such indexes: 0 and 1 mean
    // Procedures and Variables are in use and Explorer is not.
    c.toolNames = [] { return QStringList{"Procedures", "Variables", "Explorer"}; };
    // An empty size means the tool has no configuration page. For tool 1 a real checkbox is made,
    // and its number is kept so that tests can ask whether the gadget still exists.
    c.toolPageCreate = [this](int index) {
      pageCalls << "create " + QString::number(index);
      if (index != 1) return QSize();
      pageGadget = qv::CheckBoxGadget(qv::Any, 10, 10, 100, 20, "option");
      return QSize(200, 100);
    };
    c.toolPageDestroy = [this] { pageCalls << "destroy"; };
    // The context is moved into the window, so c must not be used after this line.
    window = std::make_unique<PreferencesWindow>(std::move(c));
    window->OpenPreferencesWindow();
    ASSERT_TRUE(qv::IsWindow(WINDOW_Preferences));
  }
  // The window goes first, while the layer still holds its gadgets. ResetAll then clears the
  // layer, so the next test starts from nothing.
  void TearDown() override {
    window.reset();
    qv::ResetAll();
  }
  // Runs until the queue is empty, so events posted by a handler are delivered in the same call.
  // Events of another window are taken off the queue and dropped.
  void pump() {
    for (int e; (e = qv::WindowEvent()) != qv::NoEvent;)
      if (qv::EventWindow() == WINDOW_Preferences) window->PreferencesWindowEvents(e);
  }
  // Posts and delivers in one step, so a test can check the result on its next line. Type 0 serves
  // for plain clicks and selections.
  void event(int gadget, int type = 0) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_Preferences, gadget, type);
    pump();
  }
  // A keyboard shortcut arrives as a menu event carrying the number of the gadget it stands for,
  // so Cancel the key and Cancel the button differ in the event kind alone.
  void shortcut(int gadget) {
    qv::PostEvent(qv::MenuEvent, WINDOW_Preferences, gadget);
    pump();
  }
  // Counts over the whole range 431 to 454, including the four containers no tree row uses. A
  // result of 1 thus means that no second page shows through.
  int shownContainers() const {
    int shown = 0;
    for (int c = 431; c <= 454; ++c)
      if (!qv::IsGadgetHidden(c)) ++shown;
    return shown;
  }
  bool applyEnabled() const { return !qv::IsGadgetDisabled(GADGET_Preferences_Apply); }
  QStringList rows(int gadget) const {
    QStringList out;
    for (int i = 0; i < qv::CountGadgetItems(gadget); ++i) out << qv::GetGadgetItemText(gadget, i);
    return out;
  }

  Preferences prefs;
  // Held by pointer so that SetUp can build it after the layer is ready and TearDown can destroy
  // it before the layer is reset.
  std::unique_ptr<PreferencesWindow> window;
  bool busy = false;
  int applied = 0;
  // Empty unless a test sets it. It gives a way to act from inside a running Apply.
  std::function<void()> onApplied;
  QStringList messages;
  QStringList added;      // compilers given to the build code
  QStringList pageCalls;  // the tools' configuration pages made and destroyed
  // Keeps its last value after the page is destroyed, so use qv::IsGadget to learn whether the
  // page is there.
  int pageGadget = 0;
};

TEST_F(PreferencesWindowTest, OpensOnTheFirstPageWithApplyDisabled) {
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Preferences_Tree), 20);
  EXPECT_EQ(shownContainers(), 1);
  EXPECT_FALSE(qv::IsGadgetHidden(431));
  EXPECT_FALSE(applyEnabled());
  // Asks for the comparison directly, so a disabled Apply can't hide a difference left by the
  // fill.
  EXPECT_EQ(window->PreferencesChangedNow(), 0);
}

TEST_F(PreferencesWindowTest, TreeItemsShowTheirContainer) {
  for (int i = 0; i < 20; ++i) {
    // Sets the row and then posts the tree's event, the two things a click on the row amounts to.
    // The window reads the row from the gadget when the event arrives.
    qv::SetGadgetState(GADGET_Preferences_Tree, i);
    event(GADGET_Preferences_Tree);
    EXPECT_EQ(window->CurrentPage(), i);
    EXPECT_FALSE(qv::IsGadgetHidden(PageContainer(i))) << i;
    EXPECT_EQ(shownContainers(), 1) << i;
  }
  // Checked after each page has been shown once, so a wrong step between rows 16 and 17 would be
  // noticed.
  for (int unused = 448; unused <= 451; ++unused) EXPECT_TRUE(qv::IsGadgetHidden(unused));
}

TEST_F(PreferencesWindowTest, PageUpAndDownStopAtTheEndsAndStartAtTheFirst) {
  shortcut(GADGET_Preferences_PageUp);
  EXPECT_EQ(window->CurrentPage(), 0);
  // Nineteen steps lead from page 0 to the last page, 19. The six extra ones must stay there and
  // not wrap round.
  for (int i = 0; i < 25; ++i) shortcut(GADGET_Preferences_PageDown);
  EXPECT_EQ(window->CurrentPage(), 19);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_Tree), 19);
  // With no row selected, Page Down picks the first row and does not go on from the page shown
  // before.
  qv::SetGadgetState(GADGET_Preferences_Tree, -1);
  shortcut(GADGET_Preferences_PageDown);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_Tree), 0);
  EXPECT_EQ(window->CurrentPage(), 0);
}

TEST_F(PreferencesWindowTest, OpeningAgainKeepsTheEdits) {
  qv::SetGadgetText(GADGET_Preferences_TabLength, "8");
  // The window is already open, so this call may not fill the gadgets again: that would put the
  // stored 2 back over the 8.
  window->OpenPreferencesWindow();
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_TabLength), "8");
}

TEST_F(PreferencesWindowTest, ApplyTakesTheEditsOnceAndThenHasNothingToDo) {
  qv::SetGadgetText(GADGET_Preferences_TabLength, "8");
  // The change event makes the window compare again, which is what enables Apply.
  event(GADGET_Preferences_TabLength, qv::EventTypeChange);
  EXPECT_TRUE(applyEnabled());
  event(GADGET_Preferences_Apply);
  EXPECT_EQ(prefs.TabLength, 8);
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(applyEnabled());
  EXPECT_TRUE(window->IsOpen());
  // Unchanged: nothing is saved or rebuilt.
  event(GADGET_Preferences_Apply);
  // Ok with nothing changed closes the window without a second apply, so the counter stays at 1.
  shortcut(GADGET_Preferences_Ok);
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(window->IsOpen());
}

TEST_F(PreferencesWindowTest, CancelEscapeAndCloseDropTheEdits) {
  for (int how = 0; how < 3; ++how) {
    // Each way of closing ends the window, so the second and third rounds need a new one. It is
    // filled from the unchanged record.
    if (!window->IsOpen()) window->OpenPreferencesWindow();
    qv::SetGadgetText(GADGET_Preferences_TabLength, "8");
    if (how == 0) event(GADGET_Preferences_Cancel);
    else if (how == 1) shortcut(GADGET_Preferences_Cancel);
    else window->PreferencesWindowEvents(qv::CloseWindowEvent);
    EXPECT_FALSE(window->IsOpen()) << how;
    // 2 is the record's tab length from before the edit.
    EXPECT_EQ(prefs.TabLength, 2) << how;
    EXPECT_EQ(applied, 0) << how;
  }
}

// A compile running: a restart would kill it, so nothing is applied and the edits stay.
TEST_F(PreferencesWindowTest, ApplyDuringACompileIsRefused) {
  // Set after opening: the window has to ask at the moment of Apply, not remember an earlier
  // answer.
  busy = true;
  qv::SetGadgetText(GADGET_Preferences_TabLength, "8");
  event(GADGET_Preferences_TabLength, qv::EventTypeChange);
  ASSERT_TRUE(applyEnabled());
  event(GADGET_Preferences_Apply);
  // Ok is refused in the same way, which gives the second message, and the window has to stay open
  // with its edits.
  shortcut(GADGET_Preferences_Ok);
  // Fatal on purpose, as the next line reads the first message and would go out of range on an
  // empty list.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "Tarnwick|The compiler can't be restarted. It is busy.|0");
  EXPECT_EQ(prefs.TabLength, 2);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_TabLength), "8");
  EXPECT_EQ(window->PreferencesChangedNow(), 1);
  EXPECT_TRUE(applyEnabled());
  // A refusal must leave the buttons usable, otherwise the user could neither try again nor
  // cancel.
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Preferences_Ok));
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Preferences_Cancel));
}

// While Apply runs (the compiler restart processes events), a second Apply returns at once
// and a close request is dropped.
TEST_F(PreferencesWindowTest, ApplyInProgressIgnoresANestedApplyAndAClose) {
  // Called from inside the outer Apply. Without the guard the nested call would apply again and
  // come back here, and the close would destroy the window under the running handler.
  onApplied = [this] {
    EXPECT_TRUE(window->applyInProgress());
    window->ApplyPreferences();
    window->PreferencesWindowEvents(qv::CloseWindowEvent);
  };
  qv::SetGadgetText(GADGET_Preferences_TabLength, "8");
  event(GADGET_Preferences_Apply);
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(window->IsOpen());
  // The flag has to be cleared once Apply returns, or each later Apply and close would be ignored.
  EXPECT_FALSE(window->applyInProgress());
}

TEST_F(PreferencesWindowTest, KeywordRemoveTakesEverySelectedRowAndKeepsTheOrder) {
  // Rows 1 and 3 hold b and d. Once b is gone d moves up to row 2, so a removal that goes by the
  // old row numbers from the top would miss it.
  qv::SetGadgetItemState(GADGET_Preferences_KeywordList, 1, qv::ItemSelected);
  qv::SetGadgetItemState(GADGET_Preferences_KeywordList, 3, qv::ItemSelected);
  event(GADGET_Preferences_KeywordRemove);
  EXPECT_EQ(rows(GADGET_Preferences_KeywordList), QStringList({"a", "c"}));
  EXPECT_TRUE(applyEnabled());
  qv::SetGadgetText(GADGET_Preferences_KeywordText, "e");
  event(GADGET_Preferences_KeywordAdd);
  EXPECT_EQ(rows(GADGET_Preferences_KeywordList), QStringList({"a", "c", "e"}));
  // A successful add empties the field, ready for the next word.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_KeywordText), "");
}

TEST_F(PreferencesWindowTest, FoldingListsHoldAtMostAHundredRows) {
  qv::ClearGadgetItems(GADGET_Preferences_FoldStartList);
  // Starts at 99 rows, so the first add reaches the limit of 100 and the second meets it.
  for (int i = 0; i < 99; ++i) qv::AddGadgetItem(GADGET_Preferences_FoldStartList, -1, "w" + QString::number(i));
  for (const char* word : {"last", "refused"}) {
    qv::SetGadgetText(GADGET_Preferences_FoldStartText, word);
    event(GADGET_Preferences_FoldStartAdd);
  }
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Preferences_FoldStartList), 100);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_FoldStartList, 99), "last");
  // A refused word stays in its field, so the user does not lose what was typed.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_FoldStartText), "refused");
}

// Add/Set compares keywords exactly: "If" with "if" selected is a new row.
TEST_F(PreferencesWindowTest, IndentAddSetReplacesOnlyTheSameKeyword) {
  const int list = GADGET_Preferences_IndentList;
  qv::ClearGadgetItems(list);
  qv::AddGadgetItem(list, -1, "if\n0\n1");
  // The selected row is the one Add/Set would replace if the keyword matched.
  qv::SetGadgetState(list, 0);
  qv::SetGadgetText(GADGET_Preferences_IndentKeyword, "If");
  qv::SetGadgetText(GADGET_Preferences_IndentBefore, "0");
  qv::SetGadgetText(GADGET_Preferences_IndentAfter, "2");
  event(GADGET_Preferences_IndentAdd);
  ASSERT_EQ(qv::CountGadgetItems(list), 2);
  EXPECT_EQ(qv::GetGadgetItemText(list, 1, 0), "If");
  // The old row keeps its 1, so the new keyword was appended and did not overwrite it.
  EXPECT_EQ(qv::GetGadgetItemText(list, 0, 2), "1");
  qv::SetGadgetState(list, 0);
  // The blanks are trimmed before comparing, so this matches the selected row and replaces it. The
  // count stays at 2.
  qv::SetGadgetText(GADGET_Preferences_IndentKeyword, " if ");
  qv::SetGadgetText(GADGET_Preferences_IndentAfter, "x");  // not a number: 0
  event(GADGET_Preferences_IndentAdd);
  EXPECT_EQ(qv::CountGadgetItems(list), 2);
  EXPECT_EQ(qv::GetGadgetItemText(list, 0, 2), "0");
}

TEST_F(PreferencesWindowTest, IssueEditorRefusesBadExpressionsAndASeventhLineIssue) {
  // A reference into the window's own edit state. The list gadget is emptied as well, because its
  // rows and these entries have to match by position.
  auto& issues = window->edit().issues;
  issues.clear();
  qv::ClearGadgetItems(GADGET_Preferences_IssueList);
  qv::SetGadgetText(GADGET_Preferences_IssueName, "x");
  // An unclosed group, which no regular expression accepts.
  qv::SetGadgetText(GADGET_Preferences_IssueExpr, "(");
  event(GADGET_Preferences_NewIssue);
  ASSERT_EQ(messages.size(), 1);
  // Compares the start and the flags but leaves the reason between them open.
  EXPECT_TRUE(messages[0].startsWith("Tarnwick|Invalid regular expression\r\n")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].endsWith("|16"));
  EXPECT_TRUE(issues.empty());

  qv::SetGadgetText(GADGET_Preferences_IssueExpr, "TODO");
  // Ticked so that each new issue changes the line background and counts towards the limit of six.
  qv::SetGadgetState(GADGET_Preferences_IssueCodeLine, 1);
  // The first six presses add an issue and the seventh brings the message. With the one about the
  // expression that makes two.
  for (int i = 0; i < 7; ++i) event(GADGET_Preferences_NewIssue);
  EXPECT_EQ(issues.size(), 6u);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], "Tarnwick|Only up to 6 issues that change the line background can be defined.|16");
  // New stores the light grey and leaves the new row unselected.
  EXPECT_EQ(issues.back().Color, 0xC0C0C0);
  EXPECT_EQ(issues.back().Priority, qv::GetGadgetState(GADGET_Preferences_IssuePriority));
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_IssueList), -1);
  // Updating one of the six keeps the count: only the others count.
  qv::SetGadgetState(GADGET_Preferences_IssueList, 2);
  // The event loads the row into the fields and enables Update. Selecting the row in code is not
  // enough.
  event(GADGET_Preferences_IssueList);
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Preferences_UpdateIssue));
  qv::SetGadgetText(GADGET_Preferences_IssueName, "renamed");
  event(GADGET_Preferences_UpdateIssue);
  // Still two messages. If the issue being updated counted itself, six existing ones would already
  // refuse it.
  EXPECT_EQ(messages.size(), 2);
  EXPECT_EQ(issues[2].Name, "renamed");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_IssueList, 2, 0), "renamed");
  // Works on the row still selected after the update. Afterwards no issue is selected, so Update
  // is disabled again.
  event(GADGET_Preferences_DeleteIssue);
  EXPECT_EQ(issues.size(), 5u);
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_UpdateIssue));
}

// Each chooser: its title, where it starts, its pattern, and where the answer goes; an
// empty answer (cancelled) changes nothing.
TEST_F(PreferencesWindowTest, ChoosersFillTheirFields) {
  // chosen is what the requester answers and shown is what the field must hold afterwards. They
  // differ where an extension is added.
  struct Case {
    int button, field;
    qv::Requester kind;
    const char* title;
    const char* pattern;  // "" for none
    const char* chosen;
    const char* shown;
  };
  const Case cases[] = {
      {GADGET_Preferences_SelectWebBrowser, GADGET_Preferences_WebBrowser, qv::Requester::OpenFile, "Select Web Browser",
       "Executable (*.exe)|*|All Files (*.*)|*.*", "/usr/bin/firefox", "/usr/bin/firefox"},
      {GADGET_Preferences_SelectJDK, GADGET_Preferences_JDK, qv::Requester::Path, "Select JDK", "", "/opt/jdk/", "/opt/jdk/"},
      {GADGET_Preferences_SelectCompiler, GADGET_Preferences_CompilerExe, qv::Requester::OpenFile,
       "Select Quorvel compiler...", "Executable (*.exe)|*|All Files (*.*)|*.*", "/c/twcompiler", "/c/twcompiler"},
      {GADGET_Preferences_GetKeywordFile, GADGET_Preferences_KeywordFile, qv::Requester::OpenFile,
       "Choose keyword list file...", "All Files (*.*)|*.*", "/k/words.txt", "/k/words.txt"},
      // A name without an extension gets ".prefs".
      {GADGET_Preferences_GetExportFile, GADGET_Preferences_ExportFile, qv::Requester::SaveFile, "Choose File to save...",
       "Preference settings (*.prefs)|*.prefs|Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "/e/mine", "/e/mine.prefs"},
      {GADGET_Preferences_GetExportFile, GADGET_Preferences_ExportFile, qv::Requester::SaveFile, "Choose File to save...",
       "Preference settings (*.prefs)|*.prefs|Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "/e/mine.txt", "/e/mine.txt"},
      {GADGET_Preferences_GetSourcePath, GADGET_Preferences_SourcePath, qv::Requester::Path, "", "", "/src/", "/src/"},
  };
  for (const Case& c : cases) {
    // A known text serves twice: it must survive a cancelled requester, and it must be offered as
    // the requester's starting value.
    qv::SetGadgetText(c.field, "start");
    std::vector<qv::RequesterCall> calls;
    QString answer = "";
    // Answers requesters in place of a person. It captures answer by reference, so the same
    // responder first cancels and then chooses.
    qv::SetResponder([&](const qv::RequesterCall& call) {
      calls.push_back(call);
      qv::RequesterAnswer a;
      if (!answer.isEmpty()) a.files = {answer};
      return a;
    });
    event(c.button);  // cancelled
    EXPECT_EQ(qv::GetGadgetText(c.field), "start") << c.title;
    answer = c.chosen;
    event(c.button);
    // Removed before the loop body ends, because the responder refers to locals of this round.
    qv::SetResponder({});
    ASSERT_EQ(calls.size(), 2u) << c.title;
    EXPECT_EQ(calls[1].kind, c.kind) << c.title;
    EXPECT_EQ(calls[1].title, c.title);
    EXPECT_EQ(calls[1].defaultValue, "start") << c.title;
    // Checked just where a pattern is expected; the folder choosers have none.
    if (*c.pattern) EXPECT_EQ(calls[1].pattern, c.pattern) << c.title;
    EXPECT_EQ(qv::GetGadgetText(c.field), c.shown) << c.title;
  }
}

// A colour row's "...": a chosen colour becomes the edit value and differs; cancelled, nothing.
TEST_F(PreferencesWindowTest, ColourButtonsEditTheirEntry) {
  // -1 is the colour requester's answer for cancelled. The responder reads this variable at each
  // call, so setting it later changes the next answer.
  int colour = -1;
  qv::SetResponder([&](const qv::RequesterCall&) {
    qv::RequesterAnswer a;
    a.result = colour;
    return a;
  });
  const int before = window->edit().colors[3].EditValue;
  // The colour buttons are numbered in a row, so the offset 3 selects entry 3 of the colours.
  event(GADGET_Preferences_FirstSelectColor + 3);
  EXPECT_EQ(window->edit().colors[3].EditValue, before);
  EXPECT_FALSE(applyEnabled());
  colour = 0x123456;
  event(GADGET_Preferences_FirstSelectColor + 3);
  qv::SetResponder({});
  EXPECT_EQ(window->edit().colors[3].EditValue, 0x123456);
  EXPECT_TRUE(applyEnabled());
}

TEST_F(PreferencesWindowTest, EnablingRulesFollowTheirCheckboxes) {
  qv::SetGadgetState(GADGET_Preferences_EnableHistory, 0);
  // The state alone does not run the rules; the checkbox's event does.
  event(GADGET_Preferences_EnableHistory);
  for (int n = 491; n <= 499; ++n) EXPECT_TRUE(qv::IsGadgetDisabled(n)) << n;
  qv::SetGadgetState(GADGET_Preferences_EnableHistory, 1);
  event(GADGET_Preferences_EnableHistory);
  for (int n = 491; n <= 499; ++n) EXPECT_FALSE(qv::IsGadgetDisabled(n)) << n;
  // Line numbers off is enough to disable the folding words, whatever the folding checkbox says.
  qv::SetGadgetState(GADGET_Preferences_EnableLineNumbers, 0);
  event(GADGET_Preferences_EnableLineNumbers);
  for (int n = 167; n <= 174; ++n) EXPECT_TRUE(qv::IsGadgetDisabled(n)) << n;
}

// Drops: text splits into the editor's words, a keyword file gives its one-word lines, a file
// on a field replaces its text (a file's folder for the source directory), files on the
// compiler list go to the build code in order.
TEST_F(PreferencesWindowTest, DropsFillListsAndFields) {
  test::TempFolder folder;
  {
    std::ofstream words(folder / "words.txt");
    // Three lines qualify once blanks at the ends are trimmed: word, two and Select. "a b" holds
    // two words, x-y holds a character no word may have, and the empty line gives nothing. The
    // stream closes with its block, so the text is on disk before the drop.
    words << "a b\nword\t\n   two  \n\nx-y\nSelect\n";
  }
  const QString dir = QString::fromStdString(folder.path());
  const QString file = QString::fromStdString(folder / "words.txt");
  struct Case {
    const char* name;
    int gadget, type;
    QString data;
    QStringList rowsAdded;  // for lists
    QString text;           // for fields
  };
  // Dropped file names are separated by newlines, and a field takes the first one. A file on the
  // source directory gives its folder with a slash, while a folder is taken as it is.
  const Case cases[] = {
      {"text on keywords", GADGET_Preferences_KeywordList, qv::DropText, "x+y z", {"x", "y", "z"}, {}},
      {"no word characters", GADGET_Preferences_KeywordList, qv::DropText, "+- (", {}, {}},
      {"keyword file", GADGET_Preferences_KeywordList, qv::DropFiles, file + "\n/none", {"word", "two", "Select"}, {}},
      {"missing keyword file", GADGET_Preferences_KeywordList, qv::DropFiles, "/none/words.txt", {}, {}},
      {"text on folding", GADGET_Preferences_FoldEndList, qv::DropText, "EndA,EndB", {"EndA", "EndB"}, {}},
      {"file on folding", GADGET_Preferences_FoldEndList, qv::DropFiles, file, {}, {}},
      {"file on source directory", GADGET_Preferences_SourcePath, qv::DropFiles, file, {}, dir + "/"},
      {"folder on source directory", GADGET_Preferences_SourcePath, qv::DropFiles, dir, {}, dir},
      {"file on keyword file", GADGET_Preferences_KeywordFile, qv::DropFiles, file + "\n/b", {}, file},
      {"file on compiler field", GADGET_Preferences_CompilerExe, qv::DropFiles, "/c/one\n/c/two", {}, "/c/one"},
      {"file on export field", GADGET_Preferences_ExportFile, qv::DropFiles, "/e/x.prefs", {}, "/e/x.prefs"},
      {"file on import field", GADGET_Preferences_ImportFile, qv::DropFiles, "/i/y.prefs", {}, "/i/y.prefs"},
  };
  for (const Case& c : cases) {
    // Read anew for each case, because the lists keep the words that earlier cases added.
    const QStringList before = rows(c.gadget);
    const QString textBefore = qv::GetGadgetText(c.gadget);
    ASSERT_TRUE(qv::DropOnGadget(c.gadget, -1, c.type, c.data)) << c.name;
    pump();
    if (c.text.isEmpty()) EXPECT_EQ(rows(c.gadget), before + c.rowsAdded) << c.name;
    else EXPECT_EQ(qv::GetGadgetText(c.gadget), c.text) << c.name;
    // With nothing expected, the gadget's text must be unchanged as well as its rows.
    if (c.rowsAdded.isEmpty() && c.text.isEmpty()) EXPECT_EQ(qv::GetGadgetText(c.gadget), textBefore) << c.name;
  }
  EXPECT_TRUE(applyEnabled());
  // The dropped path does fill the import field, yet it does not enable Import.
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_Import));

  ASSERT_TRUE(qv::DropOnGadget(GADGET_Preferences_CompilerList, -1, qv::DropFiles, "/c/one\n/c/two"));
  pump();
  EXPECT_EQ(added, (QStringList{"/c/one", "/c/two"}));
  EXPECT_EQ(rows(GADGET_Preferences_CompilerList), (QStringList{"v /c/one", "v /c/two"}));
  // The default compiler plus the two new ones, which the stub gave a version text.
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Preferences_SelectCustomCompiler), 3);

  // A folding list takes words only while it holds fewer than a hundred rows.
  qv::ClearGadgetItems(GADGET_Preferences_FoldStartList);
  for (int i = 0; i < 99; ++i) qv::AddGadgetItem(GADGET_Preferences_FoldStartList, -1, "w" + QString::number(i));
  // Two words for one free row: p becomes row 99 and q is left out, so the limit is tested for
  // each word and not once for the drop.
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Preferences_FoldStartList, -1, qv::DropText, "p q"));
  pump();
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Preferences_FoldStartList), 100);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_FoldStartList, 99), "p");
}

// The tools page: the configuration page follows the selected tool; a used tool dragged in
// again only selects its row, a used row dragged within the list moves, and dragged out of
// it goes with its page.
TEST_F(PreferencesWindowTest, ToolsPageFollowsSelectionsAndDrags) {
  const int available = GADGET_Preferences_AvailableTools, used = GADGET_Preferences_UsedTools;
  // Row 17 is the tools page, and the event below makes the window show it.
  qv::SetGadgetState(GADGET_Preferences_Tree, 17);
  event(GADGET_Preferences_Tree);
  // Selects the row, lets the window handle the selection, then starts the drag. The order
  // matters, as the drag is about the row selected at that moment.
  auto dragFrom = [&](int list, int row) {
    qv::SetGadgetState(list, row);
    event(list);
    event(list, qv::EventTypeDragStart);
  };
  auto title = [] { return qv::GetGadgetText(GADGET_Preferences_ToolSettingsTitle); };

  qv::SetGadgetState(available, 1);
  event(available);
  // A single create and no destroy: opening the window and showing the page did not build a
  // configuration page yet.
  EXPECT_EQ(pageCalls, (QStringList{"create 1"}));
  EXPECT_EQ(title(), "Configuration - Variables");
  EXPECT_TRUE(qv::IsGadget(pageGadget));
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_AddTool));  // in use already

  dragFrom(available, 1);
  // Drop type 3 carries a tool from the available list and 4 a row of the used list. Variables is
  // in use already, so the order stays 0, 1 even though it was dropped on row 0.
  ASSERT_TRUE(qv::DropOnGadget(used, 0, 3));
  pump();
  EXPECT_EQ(window->edit().tools, (std::vector<int>{0, 1}));
  EXPECT_EQ(qv::GetGadgetState(used), 1);
  EXPECT_EQ(qv::GetGadgetState(available), -1);

  dragFrom(available, 2);
  // Explorer is not in use, so it is inserted before row 0 and the order becomes 2, 0, 1.
  ASSERT_TRUE(qv::DropOnGadget(used, 0, 3));
  pump();
  EXPECT_EQ(window->edit().tools, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(rows(used), (QStringList{"Explorer", "Procedures", "Variables"}));
  EXPECT_EQ(qv::GetGadgetState(used), 0);
  EXPECT_EQ(title(), "Configuration");
  // Explorer has no page of its own, so the checkbox made for Variables must be gone and the title
  // is back to the bare word.
  EXPECT_FALSE(qv::IsGadget(pageGadget));
  EXPECT_TRUE(applyEnabled());

  dragFrom(used, 0);
  ASSERT_TRUE(qv::DropOnGadget(used, -1, 4));  // below the rows: to the last
  pump();
  // Moving row 0 to the end turns 2, 0, 1 into 0, 1, 2, and the selection follows the moved tool
  // to row 2.
  EXPECT_EQ(window->edit().tools, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rows(used), (QStringList{"Procedures", "Variables", "Explorer"}));
  EXPECT_EQ(qv::GetGadgetState(used), 2);

  dragFrom(used, 1);
  EXPECT_EQ(title(), "Configuration - Variables");
  // Remembered here so that the check after the drop asks about this very gadget.
  const int page = pageGadget;
  EXPECT_FALSE(qv::DropOnGadget(available, 0, 3));  // the available list takes moves only
  // Dropping a used row on the available list takes the tool out of use: 0, 1, 2 becomes 0, 2, and
  // its configuration page goes too.
  ASSERT_TRUE(qv::DropOnGadget(available, 0, 4));
  pump();
  EXPECT_EQ(window->edit().tools, (std::vector<int>{0, 2}));
  EXPECT_EQ(rows(used), (QStringList{"Procedures", "Explorer"}));
  EXPECT_FALSE(qv::IsGadget(page));
  EXPECT_EQ(pageCalls.last(), "destroy");
  EXPECT_EQ(title(), "Configuration");
  EXPECT_EQ(qv::GetGadgetState(used), -1);
  EXPECT_EQ(qv::GetGadgetState(available), -1);
  // No row is selected in either list, so none of the four buttons has a tool to act on.
  for (int n : {GADGET_Preferences_AddTool, GADGET_Preferences_RemoveTool, GADGET_Preferences_MoveToolUp,
                GADGET_Preferences_MoveToolDown})
    EXPECT_TRUE(qv::IsGadgetDisabled(n)) << n;
}

}  // namespace
}  // namespace tw::ide
