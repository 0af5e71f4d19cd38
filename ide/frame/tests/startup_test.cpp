/*
 * Checks the order of steps from start to exit: RunStartup, then RunMainLoop and DispatchEvent,
 * then ShutdownIde. They work through IdeHooks and share its state, so a Recorder in place of real
 * hooks can list the steps without opening a window. State fields set before the call choose the
 * path, and hook results such as handOver choose the outcome. Several tests compare the whole
 * list, so a step added, dropped or moved in the code must be followed here.
 */
#include "startup.h"

#include <gtest/gtest.h>

#include <set>

namespace tw::ide {
namespace {

// Records every step; arguments that matter are appended to the step's name.
class Recorder : public IdeHooks {
 public:
  QStringList steps;
  // Answers the hooks give back, set by a test to steer the code. The defaults describe a start
  // that is not handed over, gets its window and finds no project.
  bool handOver = false;
  bool guiCreated = true;
  std::set<QString> projects;  // files that are projects
  std::set<QString> loadable;  // projects that load
  int lineCount = 0;
  int window = 0;
  int mainResult = 0;
  std::set<int> openWindows;
  std::set<int> toolWindows;
  bool debuggerWindow = false;

  void trace(const QString& step) override { steps << step; }
  // Needs a step already recorded: trace runs before the hook itself, so steps.back() is the entry
  // of the call now running.
  void note(const QString& text) { steps.back() += ' ' + text; }

  bool HandOverToRunningInstance(int line) override { return handOver; }
  bool CreateMainGui() override { return guiCreated; }
  void ShowMessage(const QString& title, const QString& text, int flags) override { note(text); }
  bool IsProjectFile(const QString& f) override { return projects.count(f) > 0; }
  bool LoadProject(const QString& f) override {
    note(f);
    return loadable.count(f) > 0;
  }
  void LoadSourceFile(const QString& f) override {
    note(f);
    // Counted in the state because the code under test cannot see the recorded steps; the tests
    // expect NewSource only when no source was loaded.
    ++state.openSources;
  }
  void NewSource() override { ++state.openSources; }
  int GetLineCount() override { return lineCount; }
  void GoToLine(int line, int context) override { note(QStringLiteral("%1 %2").arg(line).arg(context)); }
  void ShowMainWindow(bool maximized) override { note(maximized ? "maximized" : "normal"); }
  void RunToolsForTrigger(int trigger) override { note(QString::number(trigger)); }
  int EventWindow() override { return window; }
  int MainWindowEvents(int event) override { return mainResult; }
  bool IsWindowOpen(int w) override { return openWindows.count(w) > 0; }
  bool IsToolWindow(int w) override { return toolWindows.count(w) > 0; }
  bool DispatchDebuggerWindowEvent(int, int) override { return debuggerWindow; }

  // Compares the first word only, so LoadProject also finds "LoadProject /p2.twp"; order and
  // arguments are kept.
  QStringList only(const QStringList& names) const {
    QStringList out;
    for (const QString& s : steps)
      if (names.contains(s.section(' ', 0, 0))) out << s;
    return out;
  }
};

// The steps that open a start in either mode. The paths part only once the command line is parsed:
// build mode goes on with OpenBuildConsole, the normal start with PrepareEnvironment.
const QStringList kInitialising = {
    "ClearProcessState", "RegisterWindowAndGadgetNames", "SetDefaultFontNames", "CreateSharedCollections",
    "FillFormDesignerTables", "SetupTabBarSettings", "StartTabRepeatThread", "RegisterLibraryViewerEntries",
    "CreateActionAndEditorArrays", "InstallCrashReport", "CreateRemainingCollections", "RegisterTools",
    "FillBlockKeywordTable", "ParseCommandLine"};

TEST(StartupOrder, NormalStartWithSplash) {
  // No state is set, so the list shows the defaults: splash screen on, window maximized, a tools
  // panel without tools and so collapsed, nothing to open and so one new source. StartCompiler
  // comes early but WaitCompilerReady only near the end, so the steps between them cannot count on
  // a ready compiler.
  Recorder r;
  int code = -1;
  ASSERT_EQ(RunStartup(r, code), StartupResult::RunMainLoop);
  QStringList expected = kInitialising;
  expected << "PrepareEnvironment" << "LoadActionTable" << "InitKeywordTables" << "LoadPreferences"
           << "HandOverToRunningInstance" << "LoadLanguage" << "StartCompiler" << "OpenSplashScreen"
           << "LoadThemeImages" << "FlushEvents" << "LoadTools" << "FlushEvents" << "ScanHelpDirectory"
           << "FlushEvents" << "CreateMainGui" << "FlushEvents" << "FlushEvents" << "FlushEvents"
           << "CreateAutoCompleteWindow" << "EnsureMainWindowVisible" << "ShowMainWindow maximized"
           << "FlushEvents" << "UpdateFileMonitorTimer" << "ApplyErrorLogHeight" << "ApplyToolsPanelWidth"
           << "CollapseToolsPanel" << "OpenHistoryDatabase" << "NewSource" << "RecordHistoryEvent"
           << "FlushEvents" << "CloseSplashScreen" << "FlushEvents" << "AskForScreenReaderMode"
           << "RunToolsForTrigger 1" << "WarnCrashedSessions" << "WaitCompilerReady" << "RunUpdateCheckWhenDue"
           << "AddWelcomeLine";
  EXPECT_EQ(r.steps, expected);
}

TEST(StartupOrder, NoSplashScreenFlushesOnlyWhereStated) {
  Recorder r;
  r.state.noSplashScreen = true;
  r.state.isWindowMaximized = false;
  r.state.toolsPanelHasTools = true;
  int code = -1;
  RunStartup(r, code);
  EXPECT_FALSE(r.steps.contains("OpenSplashScreen"));
  EXPECT_FALSE(r.steps.contains("CollapseToolsPanel"));
  EXPECT_TRUE(r.steps.contains("ShowMainWindow normal"));
  // With the splash screen three flushes follow CreateMainGui; without it one remains, and those
  // after LoadThemeImages and LoadTools are gone.
  const int gui = int(r.steps.indexOf("CreateMainGui"));
  ASSERT_GT(gui, 0);
  EXPECT_EQ(r.steps.mid(int(r.steps.indexOf("LoadThemeImages")), 3),
            QStringList({"LoadThemeImages", "LoadTools", "ScanHelpDirectory"}));
  EXPECT_EQ(r.steps.mid(gui, 3), QStringList({"CreateMainGui", "FlushEvents", "CreateAutoCompleteWindow"}));
}

TEST(StartupOrder, BuildModeOpensNoWindowAndExitsWithTheBuildResult) {
  for (bool success : {false, true}) {
    int code = -1;
    // The build hook reports success through the state.
    class Build : public Recorder {
     public:
      // A local class cannot use the loop variable success, so the value is handed over through a
      // member.
      bool ok = false;
      void BuildTargetsFromCommandLine() override { state.buildSucceeded = ok; }
    } b;
    b.state.buildMode = true;
    b.ok = success;
    ASSERT_EQ(RunStartup(b, code), StartupResult::Exit);
    EXPECT_EQ(code, success ? 0 : 1);
    QStringList expected = kInitialising;
    // The hand-over is left out although a normal start asks for it by default, and so are the
    // splash screen and the main window. The console closes last, after the clean-up.
    expected << "OpenBuildConsole" << "PrepareEnvironment" << "LoadActionTable" << "InitKeywordTables"
             << "LoadPreferences" << "LoadLanguage" << "StartCompiler" << "LoadTools" << "ScanHelpDirectory"
             << "BuildTargetsFromCommandLine" << "StopCompiler" << "DeleteRegisteredTempFiles"
             << "DeleteTemporaryBuildFiles" << "ReleaseSystemHandles" << "CloseBuildConsole";
    EXPECT_EQ(b.steps, expected);
  }
}

TEST(StartupOrder, HandOverEndsBeforeTheCatalog) {
  Recorder r;
  r.handOver = true;
  int code = -1;
  ASSERT_EQ(RunStartup(r, code), StartupResult::Exit);
  EXPECT_EQ(code, 0);
  // LoadLanguage, the next step of a normal start, is not reached, and of the clean-up only
  // ReleaseSystemHandles runs.
  EXPECT_EQ(r.steps.mid(r.steps.size() - 3),
            QStringList({"LoadPreferences", "HandOverToRunningInstance", "ReleaseSystemHandles"}));

  Recorder off;
  off.handOver = true;
  // The hook would still answer true, but with runOnce off it is not even asked.
  off.state.runOnce = false;
  EXPECT_EQ(RunStartup(off, code), StartupResult::RunMainLoop);
  EXPECT_FALSE(off.steps.contains("HandOverToRunningInstance"));
}

TEST(StartupOrder, GuiFailureShowsTheMessageAndFails) {
  Recorder r;
  r.guiCreated = false;
  // Starts at 0 so that the check below proves RunStartup wrote a failure code.
  int code = 0;
  ASSERT_EQ(RunStartup(r, code), StartupResult::Exit);
  EXPECT_NE(code, 0);
  EXPECT_EQ(r.steps.last(), "ShowMessage Critical Error! Can't create GUI!");
}

TEST(StartupOrder, CommandLineProjectReopenedFilesAndStartLine) {
  Recorder r;
  // Projects and sources come mixed in one list. The projects are taken out and only the later one
  // is loaded; /last.twp is not tried. The start line is applied after the last source, with its
  // negative as the context.
  r.state.filesToOpen = {"/a.tw", "/p1.twp", "/b.tw", "/p2.twp"};
  r.state.filesToReopen = {"/old.tw"};
  r.state.openedProject = "/last.twp";
  r.state.startLine = 5;
  r.lineCount = 10;
  r.projects = {"/p1.twp", "/p2.twp"};
  r.loadable = {"/p2.twp"};
  int code = -1;
  RunStartup(r, code);
  // The last project named wins, none is opened as a source; reopened files come first.
  EXPECT_EQ(r.only({"LoadProject", "LoadSourceFile", "GoToLine", "NewSource"}),
            QStringList({"LoadProject /p2.twp", "LoadSourceFile /old.tw", "LoadSourceFile /a.tw",
                         "LoadSourceFile /b.tw", "GoToLine 5 -5"}));
  EXPECT_TRUE(r.state.openedProject.isEmpty());
  EXPECT_TRUE(r.state.filesToOpen.isEmpty());
}

struct StartLineCase {
  int line, count;
  bool goes;
};

TEST(StartupOrder, StartLineOnlyInsideTheSource) {
  // A line is used only above 0 and below the line count: of 10 lines, 9 is gone to and 10 is not.
  for (const StartLineCase c : {StartLineCase{0, 10, false}, {-1, 10, false}, {10, 10, false}, {9, 10, true}}) {
    Recorder r;
    r.state.filesToOpen = {"/a.tw"};
    r.state.startLine = c.line;
    r.lineCount = c.count;
    int code;
    RunStartup(r, code);
    EXPECT_EQ(!r.only({"GoToLine"}).isEmpty(), c.goes) << c.line << " of " << c.count;
  }
}

TEST(StartupOrder, DefaultProjectWinsOverTheLastOneAndIsClearedWhenItFails) {
  Recorder r;
  // loadable is empty, so the default project fails. /last.twp is not tried in its place, and
  // defaultProject is emptied.
  r.state.defaultProject = "/default.twp";
  r.state.openedProject = "/last.twp";
  int code;
  RunStartup(r, code);
  EXPECT_EQ(r.only({"LoadProject"}), QStringList({"LoadProject /default.twp"}));
  EXPECT_TRUE(r.state.defaultProject.isEmpty());

  Recorder last;
  last.state.openedProject = "/last.twp";
  last.loadable = {"/last.twp"};
  RunStartup(last, code);
  EXPECT_EQ(last.only({"LoadProject"}), QStringList({"LoadProject /last.twp"}));
  EXPECT_TRUE(last.state.projectOpen);
  // A project whose files are all closed still gets one new source.
  EXPECT_EQ(last.only({"NewSource"}).size(), 1);

  Recorder noReload;
  // With autoReload off, neither the last project nor the files to reopen are loaded.
  noReload.state.autoReload = false;
  noReload.state.openedProject = "/last.twp";
  noReload.state.filesToReopen = {"/old.tw"};
  RunStartup(noReload, code);
  EXPECT_TRUE(noReload.only({"LoadProject", "LoadSourceFile"}).isEmpty());
}

struct DispatchCase {
  int window, event;
  QStringList steps;
};

TEST(Dispatch, RoutesByWindow) {
  // Both hooks see an event before it is routed by window, so the expected lists all begin with
  // them.
  const QStringList hook = {"HandleRunOnceMessage", "FormDesignerEvents"};
  // Recorder does not override WindowEvents, so the window number in that step arrives with the
  // traced name. IsToolWindow is asked for window 200 because debuggerWindow is false: the
  // debugger did not take the event.
  const DispatchCase cases[] = {
      {2, 13100, hook + QStringList{"MainWindowEvents"}},
      {3, 13116, hook + QStringList{"WindowEvents 3"}},
      {113, 13118, hook + QStringList{"WindowEvents 113"}},
      // The size callback lays these out: the loop passes their size events to no handler.
      {2, 13118, hook},
      {5, 13118, hook},
      {18, 13118, hook},
      {5, 13116, hook + QStringList{"WindowEvents 5"}},
      {18, 13100, hook + QStringList{"WindowEvents 18"}},
      {200, 13118, hook + QStringList{"DispatchDebuggerWindowEvent", "IsToolWindow"}},
      // Windows without a handler: only the form designer's hook sees the event.
      {1, 13100, hook},
      {22, 13100, hook},
      {24, 13100, hook},
      {28, 13100, hook},
      // Unknown windows go to the debugger, then the tool windows, else nowhere.
      {200, 13100, hook + QStringList{"DispatchDebuggerWindowEvent", "IsToolWindow"}},
      {200, 13101, hook + QStringList{"OnDebuggerWindowMenu", "DispatchDebuggerWindowEvent", "IsToolWindow"}},
  };
  for (const DispatchCase& c : cases) {
    Recorder r;
    r.window = c.window;
    EXPECT_EQ(DispatchEvent(r, c.event), c.event);
    EXPECT_EQ(r.steps, c.steps) << c.window;
  }
  // Event 0 leaves nothing to route: it is returned and not even the two hooks run.
  Recorder none;
  EXPECT_EQ(DispatchEvent(none, 0), 0);
  EXPECT_TRUE(none.steps.isEmpty());
}

TEST(Dispatch, ShortcutInAToolWindowCanQuit) {
  Recorder r;
  r.window = 300;
  r.toolWindows = {300};
  // Event 13101 in a tool window is passed to MainWindowEvents, whose result 1 ends up in
  // quitRequested. Event 13116 goes to ToolWindowEvents and leaves quitRequested at 0.
  r.mainResult = 1;
  DispatchEvent(r, 13101);
  EXPECT_EQ(r.state.quitRequested, 1);
  EXPECT_EQ(r.steps.last(), "MainWindowEvents");
  Recorder close;
  close.window = 300;
  close.toolWindows = {300};
  DispatchEvent(close, 13116);
  EXPECT_EQ(close.steps.last(), "ToolWindowEvents");
  EXPECT_EQ(close.state.quitRequested, 0);
}

TEST(ShutdownOrder, ClosesOpenWindowsInOrderThenSaves) {
  Recorder r;
  // A set does not keep the order written here; the closing order checked below is ShutdownIde's
  // own, and windows that are not open get no step.
  r.openWindows = {27, 26, 5, 13, 14};
  r.state.projectOpen = true;
  r.state.projectFile = "/p.twp";
  ShutdownIde(r);
  // Geometry, log height and panel width are stored before CloseMainWindow, and SavePreferences
  // comes after them so that it can include them.
  const QStringList expected = {
      "RunToolsForTrigger 2", "CloseProject", "RecordCloseHistoryForAll", "WindowEvents 5", "WindowEvents 13",
      "WindowEvents 14", "WindowEvents 26", "WindowEvents 27", "DestroyPanelTools", "CloseToolWindows", "StoreMainWindowGeometry",
      "StoreErrorLogHeight", "StoreToolsPanelWidth", "CloseMainWindow", "EndHistorySession",
      "EndAllDebuggerInstances", "UnloadLibraryViewerPlugins", "StopWorkerThreads", "SavePreferences", "StopCompiler",
      "DeleteRegisteredTempFiles", "DeleteTemporaryBuildFiles", "ReleaseSystemHandles"};
  EXPECT_EQ(r.steps, expected);
  EXPECT_EQ(r.state.openedProject, "/p.twp");
  r.steps.clear();
  ShutdownIde(r);  // runs once
  EXPECT_TRUE(r.steps.isEmpty());
}

// The project remembered for the next start is the one open at the exit, not the one the
// start opened; a default project that failed to load leaves the preference too.
TEST(ShutdownOrder, RemembersTheProjectOpenAtTheExit) {
  // Imitates a project switched during the session: ReadOpenProject refreshes the state from open,
  // which the test sets after the start.
  struct Now : Recorder {
    QString open;
    int cleared = 0;
    void ReadOpenProject() override {
      state.projectOpen = !open.isEmpty();
      state.projectFile = open;
    }
    void ClearDefaultProject() override { ++cleared; }
  };
  // The empty value is a session that ends with no project open; /last.twp must not be remembered
  // then.
  for (const QString& open : {QString("/later.twp"), QString()}) {
    Now r;
    r.state.defaultProject = "/default.twp";
    r.state.openedProject = "/last.twp";
    int code;
    RunStartup(r, code);
    EXPECT_EQ(r.cleared, 1);
    r.open = open;
    ShutdownIde(r);
    EXPECT_EQ(r.state.openedProject, open);
  }
}

TEST(MainLoop, RunsUntilTheMainWindowAsksThenShutsDown) {
  class Loop : public Recorder {
   public:
    int events = 0;
    // Two events of 13100, then 13116, which MainWindowEvents answers with 1. The loop must take
    // exactly three, and HandlePendingEditorClick runs for the last one too.
    int WaitWindowEvent() override { return ++events < 3 ? 13100 : 13116; }
    int MainWindowEvents(int event) override { return event == 13116; }
  } r;
  r.window = 2;
  EXPECT_EQ(RunMainLoop(r), 0);
  EXPECT_EQ(r.events, 3);
  EXPECT_EQ(r.only({"HandlePendingEditorClick"}).size(), 3);
  EXPECT_EQ(r.steps.last(), "ReleaseSystemHandles");
}

// The session's end leaves the loop at once, even mid-dispatch, and only then are the modified
// sources kept; a quit that the main window agreed to (it asked) keeps none.
TEST(MainLoop, ASessionEndKeepsTheSourcesOnlyWhenNobodyWasAsked) {
  struct Case {
    int endAtEvent;  // the event during which the session ends
    int quitAtEvent;  // the main window agrees to quit during this event; 0: never
    bool kept;
  };
  // Case{2, 0} ends the session inside the second event's handler; a loop that went on would fetch
  // a third and events would no longer be 2. In Case{2, 2} the same event also brings the
  // agreement to quit, which wins, so no copies are kept.
  for (const Case c : {Case{2, 0, true}, Case{1, 0, true}, Case{2, 2, false}}) {
    class Loop : public Recorder {
     public:
      Case c;
      int events = 0;
      int WaitWindowEvent() override { return ++events > 10 ? 13116 : 13100; }
      int MainWindowEvents(int) override {
        if (events == c.endAtEvent) state.sessionEnding = true;
        return events == c.quitAtEvent ? 1 : 0;
      }
    } r;
    r.c = c;
    r.window = 2;
    EXPECT_EQ(RunMainLoop(r), 0);
    EXPECT_EQ(r.events, c.endAtEvent) << c.endAtEvent << " " << c.quitAtEvent;
    // indexOf gives -1 for a step that did not run. RunToolsForTrigger 2 is the first step of the
    // shutdown, and the copies must come before it.
    const int keep = int(r.steps.indexOf("KeepRecoveryCopies")), shutdown = int(r.steps.indexOf("RunToolsForTrigger 2"));
    EXPECT_EQ(keep >= 0, c.kept) << c.endAtEvent << " " << c.quitAtEvent;
    if (c.kept) {
      EXPECT_LT(keep, shutdown);
    }
    EXPECT_EQ(r.steps.last(), "ReleaseSystemHandles");
  }
}

}  // namespace
}  // namespace tw::ide
