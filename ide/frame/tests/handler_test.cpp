// The main menu handler, the menu states, the key routing and the keys of window 2.
#include "commandsfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <set>

namespace tw::ide {
namespace {

// Drives the main window's handler with command numbers, window events and keys, and checks the
// calls that reach the fake services, the menu and toolbar states and the popups. A test usually
// fills the project, source, target or debugger view of the services, opens the window, runs the
// handler and then reads a call log or a dump. The event queue is shared, so helpers drain it
// first and leftovers of one step are not taken for results of the next. Preferences that shape
// the menus, toolbar or shortcuts are set before the window opens, or are followed by a rebuild.
struct Context {
  const char* name;
  // Runs after the loop has emptied the project, the targets and the selection. The source is not
  // emptied there, so a setup has to assign it whole or the one before would show through.
  std::function<void(FakeServices&)> setup;
};

// The second target is selected while the first is the default, so the target commands have
// something to change: 789 moves the default from index 0 to index 1.
void withProject(FakeServices& s) {
  s.files_->project = {true, "/work/p.twp", true, 2, true};
  s.files_->sources = 3;
  s.files_->targets = {{true, false, true, true}, {true, false, false, true}};
  s.files_->selectedTarget = 1;
}

const Context kContexts[] = {
    {"code source",
     [](FakeServices& s) {
       withProject(s);
       s.files_->source = {true, false, true, false, false, false, "/work/a.tw", true};
     }},
    {"information page",
     [](FakeServices& s) {
       withProject(s);
       s.files_->source = {true, true, false};
     }},
    {"project file",
     [](FakeServices& s) {
       withProject(s);
       s.files_->source = {true, false, true, false, false, true, "/work/b.tw", true};
     }},
    {"form in design view",
     [](FakeServices& s) {
       withProject(s);
       s.files_->source = {true, false, false, true, true, false, "/work/f.twf", true};
     }},
    // The code view: Edit goes to the editor, Duplicate does nothing, the view switch stays.
    {"form in code view",
     [](FakeServices& s) {
       withProject(s);
       s.files_->source = {true, false, false, true, false, false, "/work/f.twf", true};
     }},
    {"no project",
     [](FakeServices& s) {
       s.files_->sources = 1;
       s.files_->source = {true, false, true, false, false, false, "/work/a.tw", true};
     }},
};

// 0 to 122 gives 123 numbers and the list below adds 24, so each context fills 147 lines of the
// golden file. A command outside these numbers goes unlogged until it is added here.
std::vector<int> loggedCommands() {
  std::vector<int> commands;
  for (int c = 0; c <= 122; ++c) commands.push_back(c);
  // The ends of each dynamic range.
  for (int c : {164, 263, 264, 363, 365, 465, 466, 566, 567, 667, 668, 768, 770, 771, 772, 773, 781, 782, 787, 788,
                789, 790, 1793, 1800})
    commands.push_back(c);
  return commands;
}

// All contexts go into one text, one line per command, so a changed call, argument or order of
// calls shows up as a difference in one golden file.
TEST_F(Commands, EachCommandCallsItsServices) {
  open();
  CallLog log;
  QString text;
  for (const Context& context : kContexts) {
    text += QStringLiteral("== %1\n").arg(context.name);
    for (int command : loggedCommands()) {
      // The handler changes the services it works on, as 789 does with the default flags. Starting
      // afresh for each command keeps a line independent of the commands before it.
      services.files_->project = {};
      services.files_->targets = {};
      services.files_->selectedTarget = -1;
      context.setup(services);
      services.compiler_->target = {true, false};
      services.debugger_->program = {true, 3};
      // Entry 100 holds only blanks, so the log also records what its command does with a name
      // that has no visible text.
      services.files_->recent = {{1, "/r/one.tw"}, {100, "  "}, {101, "/r/p.twp"}};
      // Throws away what was logged so far; the take() after the handler then holds the calls of
      // this command alone.
      log.take();
      const int quit = window->MainMenuHandler(command);
      text += QStringLiteral("%1%2: ").arg(command).arg(quit ? " quits" : "") + log.take().join("; ") + '\n';
      // Events a command posted must not stay queued for the next one.
      drain();
    }
  }
  expectGolden(text, "command-log.txt");
}

// Three ways to quit are tried: command 17, the close event and a menu event with item 17. With
// three answers each, that makes the nine questions counted at the end.
TEST_F(Commands, QuitOnlyWhenTheSourcesAgree) {
  open();
  CallLog log;
  // 7 is there beside 1 because any answer other than 0 counts as agreement.
  for (int answer : {0, 1, 7}) {
    serviceLog().answers["CheckSourcesBeforeQuit"] = answer;
    EXPECT_EQ(window->MainMenuHandler(17), answer != 0) << answer;
    EXPECT_EQ(window->MainWindowEvents(qv::CloseWindowEvent), answer != 0) << answer;
    // MainWindowEvents gets only the kind of event. Item 17 has to come from the current event, so
    // it is posted and waited for before the call.
    qv::PostEvent(qv::MenuEvent, WINDOW_Main, 17);
    ASSERT_EQ(qv::WaitWindowEvent(1000), qv::MenuEvent);
    EXPECT_EQ(window->MainWindowEvents(qv::MenuEvent), answer != 0) << answer;
  }
  EXPECT_EQ(log.calls.count("CheckSourcesBeforeQuit()"), 9);
}

TEST_F(Commands, DroppedFilesOpenOneByOne) {
  open();
  CallLog log;
  int flushes = 0;
  window->flushEvents = [&] { log.calls << QStringLiteral("flush %1").arg(++flushes); };
  // Names are split at line ends, not at blanks, and the last line end adds no empty third name.
  // The flush follows each load, so the window can catch up between files.
  window->OpenDroppedFiles("/a/one.tw\n/b/two words.tw\n");
  EXPECT_EQ(log.calls, (QStringList{"LoadSourceFile(\"/a/one.tw\", 1, 1)", "flush 1",
                                    "LoadSourceFile(\"/b/two words.tw\", 1, 1)", "flush 2"}));
}

// ---- menu states -----------------------------------------------------------------------------

// A toolbar with a button for every fixed command shows the states the menu cannot.
void addAllButtons() {
  for (int c = 0; c <= 101; ++c) qv::ToolBarImageButton(c, kSpaceImage);
}

// A dump line starts with the item number, which section() cuts out up to the first blank. Only
// watched items are returned, so buttons a test says nothing about cannot make it fail.
std::set<int> disabledButtons(const std::set<int>& watched) {
  std::set<int> out;
  for (const QString& line : qv::DumpToolBar(0))
    if (line.contains(" disabled ") && watched.count(line.section(' ', 0, 0).toInt())) out.insert(line.section(' ', 0, 0).toInt());
  return out;
}

bool checked(int item) { return qv::GetMenuItemState(0, item); }

// disabled lists the watched items that must be off; a watched item missing from it must be on,
// since the sets are compared for equality.
struct StateCase {
  const char* name;
  bool project;
  SourceView source;
  std::set<int> disabled;
  std::set<int> checkedItems;  // of 9 to 13
};

// The cases run on one window in turn, so each also shows that UpdateMenuStates switches back on
// what the case before had switched off. For example, item 2 goes off for the information page and
// must be on again for the project file.
TEST_F(Commands, MenuStatesBySourceKindAndProject) {
  const std::set<int> watched = {2, 3, 5, 6, 8, 14, 16, 24, 29, 38, 43, 44, 45, 46, 47, 52, 58, 60};
  SourceView code{true, false, true, false, false, false, "/w/a.tw", true};
  SourceView info{true, true, false};
  SourceView projectFile{true, false, true, false, false, true, "/w/b.tw", false};
  // The last two fields decide the check marks: false and 0 give items 9 and 11 here, true and 2
  // give 10 and 13 for the unnamed source. Views that leave them out get 10 and 12.
  SourceView other{true, false, false, false, false, false, "/w/notes.txt", true, false, 0};
  SourceView form{true, false, false, true, true, false, "/w/f.twf", true};
  SourceView unnamed{true, false, true, false, false, false, "", false, true, 2};
  const StateCase cases[] = {
      {"code", true, code, {16, 46}, {10, 12}},
      {"code, no project", false, code, {16, 43, 44, 45, 46, 47}, {10, 12}},
      {"information page", true, info, {2, 3, 5, 6, 8, 14, 16, 24, 29, 38, 45, 46}, {10, 12}},
      {"project file", true, projectFile, {8, 16, 45}, {10, 12}},
      {"other file", true, other, {16, 24, 29, 46, 52, 58, 60}, {9, 11}},
      {"other file, no project", false, other, {16, 24, 29, 43, 44, 45, 46, 47, 52, 58, 60}, {9, 11}},
      {"form", true, form, {5, 8, 16, 24, 29, 46, 52, 58, 60}, {10, 12}},
      {"form, no project", false, form, {5, 8, 16, 24, 29, 43, 44, 45, 46, 47, 52, 58, 60}, {10, 12}},
      {"unnamed", true, unnamed, {5, 8, 14, 16, 46}, {10, 13}},
      {"unnamed, no project", false, unnamed, {5, 8, 14, 16, 43, 44, 45, 46, 47}, {10, 13}},
  };
  // The toolbar is emptied before the window opens, so the buttons added by addAllButtons are the
  // ones the dump shows.
  prefs.Toolbar.clear();
  services.compiler_->ready = true;
  open();
  addAllButtons();
  for (const StateCase& c : cases) {
    services.files_->project = c.project ? ProjectView{true, "/w/p.twp"} : ProjectView{};
    services.files_->source = c.source;
    window->UpdateMenuStates();
    EXPECT_EQ(disabledButtons(watched), c.disabled) << c.name;
    std::set<int> on;
    for (int item = 9; item <= 13; ++item)
      if (checked(item)) on.insert(item);
    EXPECT_EQ(on, c.checkedItems) << c.name;
  }
  // Nothing active: nothing changes.
  services.files_->source = {};
  window->UpdateMenuStates();
  // The last case was the unnamed source without a project. Its states must still stand, although
  // the active source is gone.
  EXPECT_EQ(disabledButtons(watched), cases[std::size(cases) - 1].disabled);
  // The compile buttons wait for the compiler, whatever the source.
  services.compiler_->ready = false;
  services.files_->source = code;
  window->UpdateMenuStates();
  // 58 is watched too, to show that it stays on for a code source while 52 and 54 wait.
  EXPECT_EQ(disabledButtons({52, 54, 58}), (std::set<int>{52, 54}));
}

// Splits the watched items three ways: those in disabled end up off, those in kept hold their
// earlier state, and the rest end up on.
struct DebuggerCase {
  const char* name;
  bool hasProgram;
  int state;
  bool purifier;
  std::set<int> disabled;  // whatever they were before
  std::set<int> kept;      // left as they were
};

// Each case runs four times, with the debugger flag off and on and with all items on and off
// beforehand. Only the two starting states together can tell an item that was left alone from one
// that was set.
TEST_F(Commands, DebuggerMenuStatesByFlagProgramAndPurifier) {
  const std::set<int> watched = {61, 62, 63, 67, 68, 69, 70, 71, 72, 75, 76, 83, 84};
  const std::set<int> idle = {62, 63, 67, 71, 76, 83, 84};
  const DebuggerCase cases[] = {
      {"no program", false, 0, false, {62, 63, 67, 71, 72, 76, 83, 84}, {68}},
      {"ended", true, -1, false, idle, {68, 72}},
      {"running", true, 0, false, {63, 67, 84}, {61, 72}},
      {"running with purifier", true, 0, true, {63, 67}, {61, 72}},
      {"waiting", true, -2, false, {63, 67, 84}, {61, 72}},
      {"stopped for good (5)", true, 5, true, {62, 63, 67}, {61, 72}},
      {"stopped for good (6)", true, 6, false, {62, 63, 67, 84}, {61, 72}},
      {"stopped at a breakpoint", true, 3, false, {62, 84}, {61, 72}},
      {"stopped with purifier", true, 3, true, {62}, {61, 72}},
  };
  prefs.Toolbar.clear();
  open();
  addAllButtons();
  services.files_->source = {true, false, true, false, false, false, "/w/a.tw"};
  for (const DebuggerCase& c : cases)
    for (bool flag : {false, true})
      for (bool before : {false, true}) {
        const std::string name = std::string(c.name) + (flag ? ", debugger on" : "") + (before ? ", all disabled before" : "");
        services.compiler_->target = {true, flag};
        services.debugger_->program = {c.hasProgram, c.state, c.purifier};
        // Puts every watched item into a known state first; without it the kept items would carry
        // over from the previous pass.
        for (int item : watched) window->DisableMenuAndToolbarItem(item, before);
        window->UpdateDebuggerMenuStates();
        std::set<int> expected = c.disabled;
        // Without a program the debugger flag alone makes the idle branch.
        if (!c.hasProgram && flag) expected = idle;
        // For the case without a program the flag changes one thing: with it off, 72 is disabled
        // outright, with it on, 72 keeps its state like 68.
        const std::set<int> kept = !c.hasProgram && flag ? std::set<int>{68, 72} : c.kept;
        // Kept items are expected off only if they were off before. For "running" that gives 63,
        // 67 and 84 at first, and 61 and 72 as well in the second pass.
        if (before) expected.insert(kept.begin(), kept.end());
        EXPECT_EQ(disabledButtons(watched), expected) << name;
        EXPECT_EQ(checked(61), flag) << name;
      }
  // The information page: breakpoints and error marks need a source.
  services.files_->project = {true, "/w/p.twp"};
  services.files_->source = {true, true, false};
  services.compiler_->target = {true, false};
  services.debugger_->program = {};
  window->UpdateDebuggerMenuStates();
  // These are the eight items of the case without a program plus 69, 70 and 75, which need a
  // source. 68 is absent because the last pass of the loop left it on and this branch does not
  // touch it.
  EXPECT_EQ(disabledButtons(watched), (std::set<int>{62, 63, 67, 69, 70, 71, 72, 75, 76, 83, 84}));
}

// ---- targets -----------------------------------------------------------------------------------

struct TargetCase {
  const char* name;
  std::vector<TargetView> targets;
  int selected;
  std::vector<bool> defaults;  // after 789
};

// 789 works on the selected target. If that is already the default, the flag goes to the first
// other target: with the middle one of three selected and default, index 0 gets it. A single
// target has no other to give it to and keeps it.
TEST_F(Commands, DefaultTargetCommand) {
  const TargetCase cases[] = {
      {"the only target stays default", {{true, false, true}}, 0, {true}},
      {"the default among three gives way to the first other", {{true, false, false}, {true, false, true}, {true}}, 1,
       {true, false, false}},
      {"the first as default gives way to the second", {{true, false, true}, {true}, {true}}, 0, {false, true, false}},
      {"another target becomes the default", {{true, false, true}, {true}, {true}}, 2, {false, false, true}},
      {"no selection changes nothing", {{true, false, true}, {true}}, -1, {true, false}},
  };
  open();
  for (const TargetCase& c : cases) {
    services.files_->project = {true, "/w/p.twp"};
    services.files_->targets = c.targets;
    services.files_->selectedTarget = c.selected;
    window->MainMenuHandler(789);
    std::vector<bool> defaults;
    for (const TargetView& t : services.files_->targets) defaults.push_back(t.isDefault);
    EXPECT_EQ(defaults, c.defaults) << c.name;
  }
  // The selected target is not the default here, so the test can see that 790 turns off enabled on
  // index 0 and leaves the default on index 1.
  services.files_->targets = {{true, false, false, true}, {true, false, true, true}};
  services.files_->selectedTarget = 0;
  window->MainMenuHandler(790);
  EXPECT_FALSE(services.files_->targets[0].enabled);
  EXPECT_TRUE(services.files_->targets[1].isDefault);
}

// ---- keys --------------------------------------------------------------------------------------

class WindowKeys : public Commands {
 protected:
  // Gadget 40 plays the editor and the two project lists play the information page; the third list
  // belongs to neither and stands for any other gadget. UseGadgetList comes first so that they are
  // created in the main window.
  void openWithLine() {
    open();
    qv::UseGadgetList(WINDOW_Main);
    qv::StringGadget(40, 0, 0, 100, 20, "");
    qv::ListIconGadget(GADGET_ProjectInfo_Files, 0, 30, 100, 50, "File", 90);
    qv::AddGadgetItem(GADGET_ProjectInfo_Files, -1, "a.tw");
    qv::ListIconGadget(GADGET_ProjectInfo_Targets, 0, 90, 100, 50, "Target", 90);
    qv::AddGadgetItem(GADGET_ProjectInfo_Targets, -1, "Default");
    qv::ListIconGadget(GADGET_ErrorLog + 100, 0, 150, 100, 50, "Other", 90);
    drain();
  }
  // The menu events a key raises on the window.
  static std::vector<int> raised(int key) {
    // Events from before the key would otherwise be counted as raised by it. The loop below reads
    // until the queue is empty and drops everything but menu events.
    drain();
    qv::SendKey(WINDOW_Main, key);
    std::vector<int> items;
    while (int e = qv::WindowEvent())
      if (e == qv::MenuEvent) items.push_back(qv::EventMenu());
    return items;
  }
};

TEST_F(WindowKeys, KeysRaiseTheirCommands) {
  openWithLine();
  // The low part of a key is its code and the high part its modifiers: 0x2004E is Ctrl+N, as
  // 0x20000 is Ctrl and 0x4E is N. 0x10000 is Shift, so 0x10009 is Shift+Tab.
  const std::pair<int, int> keys[] = {{0x2004E, 0}, {0x10072, 38}, {0x30009, 103}, {0x73, 31},
                                      {0x200BB, 116}, {0x0D, 770}, {0x09, 771}, {0x10009, 772}};
  for (int focus : {40, int(GADGET_FilesPanel)}) {
    qv::SetActiveGadget(focus);
    ASSERT_EQ(qv::GetActiveGadget(), focus);
    for (auto [key, command] : keys) EXPECT_EQ(raised(key), std::vector<int>{command}) << std::hex << key << " focus " << focus;
  }
  // Escape belongs to the auto-complete window only; a key of no command raises nothing.
  EXPECT_EQ(raised(0x1B), std::vector<int>{});
  // Ctrl+Q is free in the default table; a later test gives it to a command.
  EXPECT_EQ(raised(0x20051), std::vector<int>{});
}

// One row is one key command with the state around it and exactly one outcome: editor calls, a
// moved focus, a posted double click, or, if all of these are empty, the key passed on to the
// focused gadget.
struct RouteCase {
  const char* name;
  int command;              // 770, 771, 772
  int confirmKey;           // shortcut entry 120
  bool autoComplete, pending, editorFocus, severalLines;
  bool project, infoPage;
  int focus;                // gadget focused when not the editor
  std::vector<const char*> calls;  // the editor calls made
  int focusAfter;           // 0: unchanged
  int posted;               // the gadget of a posted double click, 0 none
};

class Routing : public WindowKeys, public testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, KeyGoesWhereItBelongs) {
  const RouteCase& c = GetParam();
  // Set before the window opens, so that its shortcuts are built with this confirm key.
  prefs.Shortcuts[120] = c.confirmKey;
  openWithLine();
  services.files_->source = {true, c.infoPage, !c.infoPage};
  services.files_->source.editorGadget = 40;
  if (c.project) services.files_->project = {true, "/w/p.twp"};
  serviceLog().answers["IsAutoCompleteOpen"] = c.autoComplete;
  serviceLog().answers["HasPendingEndKeyword"] = c.pending;
  qv::SetActiveGadget(c.editorFocus ? 40 : c.focus);
  if (c.severalLines) {
    struct Lines : EditorService {
      void GetSelectionRange(int& first, int& last) override { first = 3, last = 5; }
    };
    services.editor = std::make_unique<Lines>();
  }
  CallLog log;
  serviceLog().answers["IsAutoCompleteOpen"] = c.autoComplete;
  serviceLog().answers["HasPendingEndKeyword"] = c.pending;
  // Keys that reach the focused gadget.
  int delivered = 0;
  // Counts key presses on their way to the gadget. Returning false lets the gadget handle them as
  // usual, so the filter does not alter the result.
  struct Counter : QObject {
    int& n;
    explicit Counter(int& n) : n(n) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++n;
      return false;
    }
  } counter(delivered);
  // Fetched before the command runs, because the command may move the focus and the filter must
  // sit on the gadget that had it.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  focused->installEventFilter(&counter);
  drain();
  window->MainMenuHandler(c.command);
  focused->removeEventFilter(&counter);
  // The three questions the routing asks are left out; how often and in which order it asks them
  // is not part of the result.
  QStringList made;
  for (const QString& call : log.calls)
    if (!call.startsWith("IsAutoCompleteOpen") && !call.startsWith("HasPendingEndKeyword") && !call.startsWith("GetSelectionRange"))
      made << call;
  QStringList expected;
  for (const char* call : c.calls) expected << call;
  EXPECT_EQ(made.join("; ").toStdString(), expected.join("; ").toStdString());
  if (c.focusAfter) EXPECT_EQ(qv::GetActiveGadget(), c.focusAfter);
  // The double click on a list is posted, not handled at once, so it can only be seen by reading
  // the queue after the handler returns.
  int posted = 0, menus = 0;
  while (int e = qv::WindowEvent()) {
    if (e == qv::GadgetEvent && qv::EventType() == qv::EventTypeLeftDoubleClick) posted = qv::EventGadget();
    if (e == qv::MenuEvent) ++menus;
  }
  EXPECT_EQ(posted, c.posted);
  // A key passed on arrives once and never comes back as a command.
  const bool passedOn = expected.isEmpty() && !c.posted && !c.focusAfter;
  // A key that was used up must not reach the gadget as well, or Return would both confirm the
  // list and break the line.
  EXPECT_EQ(delivered, passedOn ? 1 : 0);
  EXPECT_EQ(menus, 0);
}

// kOther is neither Tab nor Return, so with it as confirm key neither of them accepts a
// suggestion.
constexpr int kTab = 9, kReturn = 13, kOther = 0x20020;
constexpr int kFiles = GADGET_ProjectInfo_Files, kTargets = GADGET_ProjectInfo_Targets;

// Return and Tab confirm only if they are the confirm key: with an open list and kTab, Return
// makes a new line. Shift+Tab ignores the list and the pending keyword. Tab moves between the two
// lists of the information page and enters the file list from elsewhere. The row names become test
// names, so they hold letters only and differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Commands, Routing,
    testing::Values(
        RouteCase{"ReturnConfirmsTheList", 770, kReturn, true, false, true, false, false, false, 0, {"InsertAutoCompleteSelection()"}, 0, 0},
        RouteCase{"ReturnWithTabConfirmIsANewLine", 770, kTab, true, false, true, false, false, false, 0, {"EditorNewLine()"}, 0, 0},
        RouteCase{"ReturnEndsThePendingKeyword", 770, kReturn, false, true, true, false, false, false, 0, {"InsertPendingEndKeyword()"}, 0, 0},
        RouteCase{"ReturnPendingOtherConfirm", 770, kOther, false, true, true, false, false, false, 0, {"EditorNewLine()"}, 0, 0},
        RouteCase{"ReturnOnTheFileList", 770, kTab, false, false, false, false, true, true, kFiles, {}, 0, kFiles},
        RouteCase{"ReturnOnTheTargetList", 770, kTab, false, false, false, false, true, true, kTargets, {}, 0, kTargets},
        RouteCase{"ReturnOnAListWithoutProject", 770, kTab, false, false, false, false, false, false, kFiles, {}, 0, 0},
        RouteCase{"ReturnElsewhere", 770, kTab, false, false, false, false, true, false, GADGET_ErrorLog + 100, {}, 0, 0},
        RouteCase{"TabConfirmsTheList", 771, kTab, true, false, true, false, false, false, 0, {"InsertAutoCompleteSelection()"}, 0, 0},
        RouteCase{"TabWithReturnConfirmTabs", 771, kReturn, true, false, true, false, false, false, 0, {"EditorTab()"}, 0, 0},
        RouteCase{"TabEndsThePendingKeyword", 771, kTab, false, true, true, false, false, false, 0, {"InsertPendingEndKeyword()"}, 0, 0},
        RouteCase{"TabIndentsSeveralLines", 771, kOther, false, false, true, true, false, false, 0, {"IndentSelection()"}, 0, 0},
        RouteCase{"TabFromFilesToTargets", 771, kTab, false, false, false, false, true, true, kFiles, {}, kTargets, 0},
        RouteCase{"TabOnTheInformationPage", 771, kTab, false, false, false, false, true, true, GADGET_ErrorLog + 100, {}, kFiles, 0},
        RouteCase{"TabElsewhere", 771, kTab, false, false, false, false, false, false, GADGET_ErrorLog + 100, {}, 0, 0},
        RouteCase{"ShiftTabBackTabs", 772, kTab, true, true, true, false, false, false, 0, {"EditorBackTab()"}, 0, 0},
        RouteCase{"ShiftTabUnindents", 772, kTab, false, false, true, true, false, false, 0, {"UnindentSelection()"}, 0, 0},
        RouteCase{"ShiftTabFromFiles", 772, kTab, false, false, false, false, true, true, kFiles, {}, kTargets, 0},
        RouteCase{"ShiftTabElsewhere", 772, kTab, false, false, false, false, true, false, GADGET_ErrorLog + 100, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An open preferences or tools window holds changes not yet applied. The conflict check must then
// compare with those copies, and with the applied tables while the windows are closed.
TEST_F(WindowKeys, ShortcutConflictsReadTheOpenWindowsEditCopies) {
  struct EditedPrefs : PreferencesService {
    ShortcutKeys keys = DefaultShortcuts();
    const ShortcutKeys* EditedShortcuts() override { return &keys; }
  };
  struct EditedTools : FakeFiles {
    std::vector<int> keys = {0x40031};
    const std::vector<int>* EditedToolShortcuts() override { return &keys; }
  };
  auto* prefsService = new EditedPrefs;
  // The service takes ownership; the plain pointer is kept so that the test can change a key
  // later.
  services.preferences.reset(prefsService);
  auto* files = new EditedTools;
  files->tools = {{"Tool", 0x40032}};
  services.files.reset(files);
  // The old fake was deleted by the reset, so the fixture's own pointer must follow to the new
  // one.
  services.files_ = files;
  open();
  // Its own key counts while the preferences window is closed, not while it is open.
  EXPECT_TRUE(window->IsShortcutUsed(0x2004E, 0, -1));
  EXPECT_TRUE(window->IsShortcutUsed(0x40032, 5, -1));
  EXPECT_FALSE(window->IsShortcutUsed(0x40031, 5, -1));
  // An invisible window is enough, as the check depends on the window being open. The same
  // question about command 0 now gets the opposite answer.
  qv::OpenWindow(WINDOW_Preferences, 0, 0, 100, 100, "Preferences", qv::WindowInvisible);
  EXPECT_FALSE(window->IsShortcutUsed(0x2004E, 0, -1));
  // The edited table is read at each call, so a key changed while the window is open counts at
  // once.
  prefsService->keys[3] = 0x20055;
  EXPECT_TRUE(window->IsShortcutUsed(0x20055, 0, -1));
  qv::OpenWindow(WINDOW_AddTools, 0, 0, 100, 100, "Tools", qv::WindowInvisible);
  EXPECT_FALSE(window->IsShortcutUsed(0x40032, 5, -1));
  EXPECT_TRUE(window->IsShortcutUsed(0x40031, 5, -1));
  // The last argument names the tool that asks. Tool 0 holds this key itself, so it is no conflict
  // for it.
  EXPECT_FALSE(window->IsShortcutUsed(0x40031, -1, 0));
  EXPECT_TRUE(window->IsShortcutUsed(0x40046, 5, -1));   // Alt+F
  EXPECT_FALSE(window->IsShortcutUsed(0x40050, 5, -1));  // Alt+P
}

// ---- popups ------------------------------------------------------------------------------------

class Popups : public Commands {
 protected:
  // The popups shown, by number, with the dump each had when it was shown.
  std::vector<std::pair<int, QStringList>> shown;
  void SetUp() override {
    Commands::SetUp();
    // The responder captures this fixture, so TearDown has to remove it before the object goes
    // away. An empty answer closes the popup without a choice.
    qv::SetResponder([this](const qv::RequesterCall& call) {
      if (call.kind == qv::Requester::PopupMenu) shown.push_back({call.menu, qv::DumpMenu(call.menu)});
      return qv::RequesterAnswer{};
    });
  }
  void TearDown() override {
    qv::SetResponder({});
    Commands::TearDown();
  }
  // Posts the event and waits for it, so that the gadget and type the window asks for are those of
  // this event.
  void gadgetEvent(int gadget, int type) {
    drain();
    qv::PostEvent(qv::GadgetEvent, WINDOW_Main, gadget, type);
    ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetEvent);
    window->MainWindowEvents(qv::GadgetEvent);
  }
};

// Which popup opens depends on where the bar was hit: a tab gives popup 13, the list button popup
// 11, the new item none but a new source.
TEST_F(Popups, TabBarRightClickAndListButton) {
  services.files_->project = {true, "/w/p.twp"};
  services.files_->sources = 2;
  services.files_->source = {true, false, true, false, false, false, ""};
  open();
  CallLog log;
  // The new item and the empty bar show nothing.
  gadgetEvent(GADGET_FilesPanel, qv::EventTypeRightClick);
  EXPECT_TRUE(shown.empty());
  window->tabBar().SetItem(-1, "one.tw", 0, 0);
  window->tabBar().SetItem(-1, "two.tw", 0, 0);
  qv::ResizeGadget(GADGET_FilesPanel, 0, 0, 600, qv::Ignore);  // wide enough for both tabs
  // The redraw gives the tabs their rectangles, which the click position below is worked out from.
  window->RedrawTabBar();
  // A right click on the second tab, as the mouse gives it: the bar finds the tab first.
  drain();
  const TabBarRect& r = window->tabBar().Item(1)->Rect;
  QTest::mouseClick(qv::gadgetWidget(GADGET_FilesPanel), Qt::RightButton, {}, QPoint(r.x + r.width / 2, r.y + r.height / 2));
  // A real click raises more than one event. Only the right click is handed on, so exactly one
  // popup is expected.
  for (int event; (event = qv::WindowEvent()) != qv::NoEvent;)
    if (event == qv::GadgetEvent && qv::EventType() == qv::EventTypeRightClick) window->MainWindowEvents(event);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 13);
  // An unnamed source outside the project: it may be added, not removed, reloaded or shown.
  const QStringList& tab = shown[0].second;
  for (int item : {46, 5, 14})
    EXPECT_EQ(tab.filter(QRegularExpression(QStringLiteral("^%1 .*\\(disabled\\)").arg(item))).size(), 1) << item;
  for (int item : {45, 2, 3})
    EXPECT_EQ(tab.filter(QRegularExpression(QStringLiteral("^%1 .*\\(disabled\\)").arg(item))).size(), 0) << item;
  EXPECT_TRUE(log.calls.contains("ActivateSource(1)"));
  log.take();
  gadgetEvent(GADGET_FilesPanel, TabBarEvent_ListButton);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].first, 11);
  // The items are numbered from 1793 by tab index, so tabs 0 and 1 become 1793 and 1794.
  EXPECT_EQ(shown[1].second, (QStringList{"1793 ", "1794 "}));
  EXPECT_EQ(log.calls, (QStringList{"GetSourceTabTitle(0)", "GetSourceTabTitle(1)"}));
  log.take();
  gadgetEvent(GADGET_FilesPanel, TabBarEvent_NewItem);
  EXPECT_EQ(log.take(), (QStringList{"NewSource(\"\", 1)", "RecordHistoryEvent(0)"}));
}

TEST_F(Popups, ErrorLogAndEditorRightClicks) {
  services.files_->source = {true};
  services.files_->source.editorGadget = 40;
  open();
  qv::UseGadgetList(WINDOW_Main);
  qv::StringGadget(40, 0, 0, 100, 20, "");
  CallLog log;
  gadgetEvent(GADGET_ErrorLog, qv::EventTypeRightClick);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 12);
  EXPECT_EQ(shown[0].second.join('|').toStdString(), "73 &Clear Log|74 C&opy Log|---|75 Clear &Error Marks");
  // One right click opens popup 1 once, and the panel tool still sees the event.
  gadgetEvent(40, qv::EventTypeRightClick);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].first, 1);
  EXPECT_TRUE(log.calls.contains("PanelToolEvents(40, 3)"));
  gadgetEvent(40, qv::EventTypeLeftClick);
  EXPECT_EQ(shown.size(), 2u);
}

// New keys work only after a rebuild, which must bind the new key, release the old one and rebuild
// the popups to match the preferences.
TEST_F(Popups, RebuildFollowsTheShortcutTable) {
  open();
  prefs.Shortcuts[0] = 0x20051;  // Ctrl+Q for New
  prefs.EnableFolding = 0;
  window->RebuildMenusAndShortcuts();
  EXPECT_EQ(qv::DumpMenu(0).filter("0 &New\t").first().toStdString(), "  0 &New\tCtrl+Q {image 201}");
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, 0x20051), 0);
  // -1 means that no item has the key. If the old binding stayed, Ctrl+N would still raise command
  // 0.
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, 0x2004E), -1);
  // Return was not changed, but the rebuild must leave it bound, or the routing of 770 would no
  // longer be reached.
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, 0x0D), 770);
  EXPECT_TRUE(qv::DumpMenu(1).filter("Toggle").isEmpty());
}

// ---- status field -----------------------------------------------------------------------------

TEST_F(Commands, MarkedStatusField) {
  struct Case {
    int low, high;
    const char* dump;
  };
  // low is the number of characters before the mark, and high is the position, counted from 1, of
  // the first character after it. 4 and 10 therefore mark 10 - 4 - 1 = 5 characters, "(a, b". A
  // high beyond the text marks to its end, and 6 with 6 gives an empty mark instead of a negative
  // length.
  const Case cases[] = {
      {4, 10, "1 \"Left\" *\"(a, b\"* \") As i\""},
      {0, 5, "1 \"\" *\"Left\"* \"(a, b) As i\""},
      {10, 100, "1 \"Left(a, b)\" *\" As i\"* \"\""},
      {5, 7, "1 \"Left(\" *\"a\"* \", b) As i\""},
      {6, 6, "1 \"Left(a\" *\"\"* \", b) As i\""},
  };
  open();
  for (const Case& c : cases) {
    window->ShowMarkedStatus("Left(a, b) As i", c.low, c.high);
    EXPECT_EQ(qv::DumpStatusBar(0).at(1).toStdString(), c.dump);
  }
  // A plain text clears the marks.
  window->ShowStatusMessage("plain", 0);
  EXPECT_EQ(qv::DumpStatusBar(0).at(1).toStdString(), "1 \"plain\"");
}

}  // namespace
}  // namespace tw::ide
