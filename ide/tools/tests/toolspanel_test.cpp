// The tools panel in a main window: its tabs and strip from the preferences, OpenTool, the
// auto-hide on a fake clock, the side swap, the tool windows and the rebuild after the
// preferences window.
#include "toolspanel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QWidget>

#include "mainwindow.h"
#include "numbers.h"
#include "preferences.h"
#include "qv.h"
#include "startuptables.h"
#include "ui_utilities.h"
#include "webview.h"

namespace tw::ide {
namespace {

// One log for the whole file: the recorders append to it in call order, SetUp() empties it, and a
// test empties it again just before the step whose calls it wants to compare.
QStringList gCalls;

// A table with the row's slots, recording the frame's calls.
ToolFunctions recording(std::uint32_t bits) {
  // Fills just the slots whose bits are set and leaves the others as a default ToolFunctions has
  // them. The bits come from the tool's own row, because RegisterTools() dies on a table whose
  // slots differ from that row.
  ToolFunctions f;
  if (bits & SlotCreate)
    f.Create = [](ToolsPanelTool& t) {
      // The second value tells where the tool is being made: "Create Issues 0" is a page of the
      // panel, "Create ColorPicker 1" a window of its own.
      gCalls << QStringLiteral("Create %1 %2").arg(t.ToolKey).arg(t.IsSeparateWindow);
      return 0;
    };
  if (bits & SlotDestroy)
    f.Destroy = [](ToolsPanelTool& t) {
      gCalls << "Destroy " + t.ToolKey;
      return 0;
    };
  if (bits & SlotResize)
    f.Resize = [](ToolsPanelTool& t, int w, int h) {
      gCalls << QStringLiteral("Resize %1 %2 %3").arg(t.ToolKey).arg(w).arg(h);
      return 0;
    };
  if (bits & SlotEvents)
    f.Events = [](ToolsPanelTool& t, int g) {
      gCalls << QStringLiteral("Events %1 %2").arg(t.ToolKey).arg(g);
      return 0;
    };
  // The preference slots have to be present to match the row, but they log nothing, so gCalls
  // holds only Create, Destroy, Resize and Events lines.
  const auto none = [](ToolsPanelTool&) { return 0; };
  const auto noneOf = [](ToolsPanelTool&, int) { return 0; };
  if (bits & SlotPreferenceLoad) f.PreferenceLoad = [](ToolsPanelTool&, const PreferenceFile&) { return 0; };
  if (bits & SlotPreferenceSave) f.PreferenceSave = [](ToolsPanelTool&, PreferenceFile&) { return 0; };
  if (bits & SlotPreferenceStart) f.PreferenceStart = none;
  if (bits & SlotPreferenceApply) f.PreferenceApply = none;
  if (bits & SlotPreferenceCreate) f.PreferenceCreate = none;
  if (bits & SlotPreferenceDestroy) f.PreferenceDestroy = none;
  if (bits & SlotPreferenceEvents) f.PreferenceEvents = noneOf;
  if (bits & SlotPreferenceChanged) f.PreferenceChanged = noneOf;
  return f;
}

// The prefix is used as a regular expression anchored at the start of the entry, so "Create" can't
// match in the middle of a line. It isn't escaped, so pass plain words only.
QStringList callsOf(const QString& prefix) { return gCalls.filter(QRegularExpression("^" + prefix)); }

// Builds a real main window with a real panel over preferences given as text. SetUp() swaps in the
// recorders, open() makes the window, and a test that runs several cases calls TearDown() and
// SetUp() itself between them.
class ToolsPanelTest : public testing::Test {
 protected:
  // The recorders have to be set before open(), which registers the tools and so checks their
  // tables against the rows.
  void SetUp() override {
    qv::PrepareWebView();
    qv::InitApplication();
    gCalls.clear();
    // Every tool but the web view records; the web view is the real one.
    for (const ToolRegistration& r : RegisteredToolTable())
      if (QString(r.toolKey) != "WebView") SetToolFunctions(r.toolKey, recording(r.operations));
  }
  // Tools and tool windows go first, while the main window and its gadgets still exist; after that
  // the window, then the whole gadget layer. In tests that loop over cases this runs once more at
  // the end, with panel_ still pointing at the panel services_ owns.
  void TearDown() override {
    if (panel_) {
      panel_->DestroyPanelTools();
      panel_->CloseToolWindows();
    }
    window_.reset();
    qv::ResetAll();
    // The tables are set through a free function and outlive this fixture's registry, so an empty
    // one is put back for each tool that had a recorder.
    for (const ToolRegistration& r : RegisteredToolTable())
      if (QString(r.toolKey) != "WebView") SetToolFunctions(r.toolKey, ToolFunctions{});
  }
  // The main window over preferences read from this text, as start-up makes it.
  void open(const QByteArray& text) {
    // Registration comes first because TakePreferences() below turns the loaded settings into
    // pointers to these records.
    registry_.RegisterTools();
    PreferenceFile file;
    file.parse(text);
    PreferencesEnvironment env;
    env.tools = RegisteredPanelTools();
    env.fingerprint = [](const QString&) { return QString(); };
    // Answering false for each compiler keeps the load independent of what is installed on the
    // machine running the test.
    env.queryCompilerVersion = [](const QString&, CompilerInfo&) { return false; };
    LoadPreferences(file, prefs_, env);
    // The second argument says whether the file names no ActiveTools at all. Empty text reads as
    // -1, so it is true and the default tools come; "ActiveTools = 0" reads as 0, so it is false
    // and the panel stays empty.
    registry_.TakePreferences(prefs_, file.intValue("ToolsPanel", "ActiveTools", -1) < 0);
    // Set after LoadPreferences(), which fills the same record. The fixed 900 by 600 window at the
    // origin gives the width and mouse checks known ground.
    prefs_.IsWindowMaximized = 0;
    prefs_.X = prefs_.Y = 0;
    prefs_.Width = 900;
    prefs_.Height = 600;
    auto panel = std::make_unique<ToolsPanel>(registry_, prefs_);
    // The plain pointer has to be taken before the move below hands ownership to services_.
    panel_ = panel.get();
    services_.tools = std::move(panel);
    window_ = std::make_unique<MainWindow>(prefs_, &services_);
    // The lambda reads now_ at each call, so a test moves time by assigning now_ and never has to
    // sleep.
    window_->clock = [this] { return now_; };
    ASSERT_TRUE(window_->CreateMainGui("Tarnwick 4.00 (Linux - x64)"));
    qv::HideWindow(WINDOW_Main, false);
    window_->ResizeMainWindow();
    // An auto-hiding panel starts collapsed, and so does one without tools. This is done after the
    // first layout, so the collapse works on a window that already has its size.
    if (prefs_.AutoHide || !panel_->PanelHasTools()) window_->layout().CollapseToolsPanel();
    settle();
  }
  // Runs the event loop for a fixed 30 ms, so that queued resize and paint events are handled
  // before a test reads sizes or positions.
  static void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30) QCoreApplication::processEvents();
  }
  // Works for the panel and for its strip alike, since both are read as gadgets with items; a
  // gadget without items gives an empty list.
  static QStringList tabs(int panel) {
    QStringList out;
    for (int i = 0; i < qv::CountGadgetItems(panel); ++i) out << qv::GetGadgetItemText(panel, i);
    return out;
  }
  // A gadget event of a tool window as the dispatcher hands it over.
  void deliver(int window, int gadget) {
    // Empties the queue first, so that an event left over from an earlier step can't be taken for
    // the one posted below.
    while (qv::WindowEvent()) {
    }
    qv::PostEvent(qv::GadgetEvent, window, gadget, qv::EventTypeLeftClick);
    QElapsedTimer t;
    t.start();
    // Waits in slices of 100 ms for up to 2 seconds and drops events of other gadgets on the way.
    // If the click never comes, the test fails at the end of the function instead of hanging.
    while (t.elapsed() < 2000)
      if (qv::WaitWindowEvent(100) == qv::GadgetEvent && qv::EventGadget() == gadget) {
        // ToolWindowEvents() is given the window and the event type but no gadget, so it has to
        // run while the matching event is still the current one.
        panel_->ToolWindowEvents(window, qv::GadgetEvent);
        return;
      }
    ADD_FAILURE() << "no event of gadget " << gadget;
  }
  // The mouse at main-window pixels.
  static void mouseAt(int x, int y) { QCursor::setPos(qv::windowWidget(WINDOW_Main)->mapToGlobal(QPoint(x, y))); }

  // Members are destroyed in reverse order, so the window goes first and the preferences last. The
  // panel and the window work on this very record: changing prefs_ after open() changes what they
  // do.
  Preferences prefs_;
  ToolsRegistry registry_;
  Services services_;
  // Borrowed from services_, which owns the panel. The next open() replaces both.
  ToolsPanel* panel_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  // The fake time in milliseconds. Tests count from this base, as in 1000000 + 2500.
  std::int64_t now_ = 1000000;
};

// Empty text names no ActiveTools, so the four default tools appear, and the first of them is
// current.
TEST_F(ToolsPanelTest, WithoutActiveToolsTheDefaultTabsAndAFourTabStrip) {
  open("");
  EXPECT_EQ(tabs(GADGET_ToolsPanel), QStringList({"Procedures", "Project", "Explorer", "WebView"}));
  EXPECT_EQ(qv::GetGadgetState(GADGET_ToolsPanel), 0);
  EXPECT_EQ(panel_->CurrentTool, registry_.find("ProcedureBrowser"));
  // Four tabs but three entries: the web view keeps its real table and logs nothing.
  EXPECT_EQ(callsOf("Create"), QStringList({"Create ProcedureBrowser 0", "Create ProjectPanel 0", "Create Explorer 0"}));
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_ToolsPanel, qv::AttributeTabsWrap), 1);
  const int strip = panel_->stripTabs();
  EXPECT_EQ(tabs(strip), tabs(GADGET_ToolsPanel));
  // 1 goes with the panel to the right of the editor; after the swap in
  // TheOtherSideAfterARebuildKeepsThePanelsWidth the same attribute reads 2.
  EXPECT_EQ(qv::GetGadgetAttribute(strip, qv::AttributeTabSide), 1);
  EXPECT_EQ(window_->layout().stripWidth, 25);
  EXPECT_TRUE(window_->layout().stripHasTabControl);
  EXPECT_TRUE(window_->layout().panelExpanded);
  EXPECT_TRUE(qv::IsWindowVisible(WINDOW_Main));
  // The current tool was laid out in its page.
  EXPECT_TRUE(callsOf("Resize ProcedureBrowser").contains(QStringLiteral("Resize ProcedureBrowser %1 %2")
                                                                .arg(PanelItemWidth(GADGET_ToolsPanel))
                                                                .arg(PanelItemHeight(GADGET_ToolsPanel))))
      << gCalls.join('\n').toStdString();
}

// Zero tools is a choice of its own and must not fall back to the defaults as a file without the
// key does.
TEST_F(ToolsPanelTest, NoActiveToolsHideThePanelAndTheStrip) {
  open("[ToolsPanel]\nActiveTools = 0\n");
  EXPECT_FALSE(panel_->PanelHasTools());
  EXPECT_EQ(qv::CountGadgetItems(GADGET_ToolsPanel), 0);
  EXPECT_FALSE(window_->layout().panelExpanded);
  EXPECT_TRUE(qv::gadgetWidget(GADGET_ToolsPanelFake)->isHidden());
  EXPECT_FALSE(qv::gadgetWidget(GADGET_ToolsPanel)->isVisible());
  // The editor and the log take the whole width.
  EXPECT_EQ(qv::GadgetWidth(GADGET_LogSplitter), qv::WindowWidth(WINDOW_Main));
  EXPECT_TRUE(callsOf("Create").isEmpty());
  // Issues isn't a tab here, so the call has to leave the empty panel collapsed and give the tool
  // a window.
  panel_->OpenTool("Issues");
  EXPECT_FALSE(window_->layout().panelExpanded);
  EXPECT_NE(registry_.find("Issues")->ToolWindow, -1) << "outside the panel a tool opens in a window";
}

// A listed tool named twice shows once; auto-hide starts collapsed, and a tool opened from the
// menu expands the panel for at least 2500 ms, or "HideDelay" when longer, before the mouse
// being away collapses it.
TEST_F(ToolsPanelTest, OpeningACollapsedPanelsToolKeepsItOpenForTheHideDelay) {
  // kept is how long, in milliseconds, the panel stays after the menu call, the larger of 2500 and
  // HideDelay: 1000 is raised to 2500, 2500 stays as it is, and 4000 wins over 2500.
  struct Case {
    int hideDelay;
    std::int64_t kept;
  };
  for (const Case c : {Case{1000, 2500}, Case{2500, 2500}, Case{4000, 4000}}) {
    SCOPED_TRACE(c.hideDelay);
    open(QStringLiteral("[ToolsPanel]\nActiveTools = 3\nTool_1 = issues\nTool_2 = Issues\nTool_3 = AsciiTable\n"
                        "AutoHide = 1\nHideDelay = %1\n")
             .arg(c.hideDelay)
             .toUtf8());
    // Names in the preferences match in any case, so "issues" and "Issues" are one tool and three
    // entries give two tabs. The character table therefore has index 1.
    EXPECT_EQ(tabs(GADGET_ToolsPanel), QStringList({"Issues", "Character Table"}));
    EXPECT_EQ(tabs(panel_->stripTabs()), QStringList({"Issues", "Character Table"}));
    ASSERT_FALSE(window_->layout().panelExpanded);
    EXPECT_FALSE(qv::gadgetWidget(GADGET_ToolsPanelFake)->isHidden());
    EXPECT_EQ(qv::GadgetWidth(panel_->stripTabs()), 22);
    // The strip shows the panel's tab as it collapsed.
    EXPECT_EQ(qv::GetGadgetState(panel_->stripTabs()), 0);
    // 90 is the character table's menu item, the same number the Alt+A shortcut delivers in a tool
    // window.
    window_->MainMenuHandler(90);
    ASSERT_TRUE(window_->layout().panelExpanded);
    EXPECT_EQ(qv::GetGadgetState(GADGET_ToolsPanel), 1);
    EXPECT_EQ(panel_->CurrentTool, registry_.find("AsciiTable"));
    settle();
    // With the mouse outside the window nothing changes, however late.
    mouseAt(-40, 200);
    // Five seconds past the limit, yet the panel stays: the time alone doesn't collapse it while
    // the mouse is outside the main window, here 40 pixels left of its edge.
    now_ = 1000000 + c.kept + 5000;
    window_->CheckToolsPanelAutoHide();
    EXPECT_TRUE(window_->layout().panelExpanded);
    // Now the mouse is inside the window but at its left edge, away from the panel on the right,
    // so from here only the clock decides.
    mouseAt(5, 200);
    // The clock can go back to the start since it is only a number. The limit itself still counts
    // as open: with kept 2500 the panel stands at 1002500 and goes at 1002501.
    for (std::int64_t at : {std::int64_t(0), c.kept - 1, c.kept}) {
      now_ = 1000000 + at;
      window_->CheckToolsPanelAutoHide();
      EXPECT_TRUE(window_->layout().panelExpanded) << at;
    }
    now_ = 1000000 + c.kept + 1;
    window_->CheckToolsPanelAutoHide();
    EXPECT_FALSE(window_->layout().panelExpanded);
    // Collapsing carries the tab opened from the menu over to the strip, which showed 0 before.
    EXPECT_EQ(qv::GetGadgetState(panel_->stripTabs()), 1);
    // Each case needs a new window, default preferences and the clock at its base; otherwise the
    // panel state and the time of the previous case would leak into the next.
    TearDown();
    SetUp();
    prefs_ = Preferences();
    now_ = 1000000;
  }
}

TEST_F(ToolsPanelTest, TheOtherSideAfterARebuildKeepsThePanelsWidth) {
  open("[ToolsPanel]\nActiveTools = 2\nTool_1 = Issues\nTool_2 = AsciiTable\nWidth = 260\n");
  // The splitter position counts from the left and the panel is on the right, so the full width
  // less 260 leaves it about 260. The check below allows 2 pixels of difference.
  window_->setSplitterPosition(GADGET_ToolsSplitter, qv::GadgetWidth(GADGET_ToolsSplitter) - 260);
  settle();
  const int width = window_->layout().currentPanelWidth();
  ASSERT_NEAR(width, 260, 2);
  ASSERT_GT(qv::GadgetX(GADGET_ToolsPanel), qv::GadgetX(GADGET_LogSplitter));
  prefs_.ToolsPanelSide = 1;
  // The rebuild takes its tools from ConfiguredPanelTools, so the current list is copied there to
  // let the side be the only change.
  registry_.ConfiguredPanelTools = registry_.PanelToolList;
  gCalls.clear();
  panel_->RebuildToolsPanel();
  settle();
  EXPECT_LT(qv::GadgetX(GADGET_ToolsPanel), qv::GadgetX(GADGET_LogSplitter));
  EXPECT_EQ(window_->layout().settings.side, 1);
  EXPECT_EQ(window_->layout().currentPanelWidth(), width);
  EXPECT_EQ(qv::GadgetWidth(GADGET_ToolsPanel), width);
  EXPECT_EQ(qv::GetGadgetAttribute(panel_->stripTabs(), qv::AttributeTabSide), 2);
  // Only a tool whose row has the Destroy slot can log one, and of these two that is Issues. Both
  // are created again, in tab order.
  EXPECT_EQ(callsOf("Destroy"), QStringList({"Destroy Issues"}));
  EXPECT_EQ(callsOf("Create"), QStringList({"Create Issues 0", "Create AsciiTable 0"}));
  // A resize of the window keeps the panel's width on its new side.
  qv::ResizeWindow(WINDOW_Main, qv::Ignore, qv::Ignore, 1000, 600);
  // No main loop runs in the test, so the layout has to be asked for by hand after the window has
  // changed its size.
  window_->ResizeMainWindow();
  settle();
  EXPECT_EQ(qv::GadgetWidth(GADGET_ToolsPanel), width);
}

// The stored 100 by 100 for the colour picker lies below its minimum on purpose, to show that the
// size is raised on opening.
TEST_F(ToolsPanelTest, OpenToolSelectsAPanelTabOrOpensAWindowByTheExactKey) {
  open("[ToolsPanel]\nActiveTools = 2\nTool_1 = Issues\nTool_2 = AsciiTable\n"
       "[ToolsPanelMetrics]\nColorPicker_Width = 100\nColorPicker_Height = 100\n");
  gCalls.clear();
  panel_->OpenTool("AsciiTable");
  EXPECT_EQ(qv::GetGadgetState(GADGET_ToolsPanel), 1);
  ASSERT_FALSE(gCalls.isEmpty());
  // Each logged call must be a Resize of the selected tool: switching tabs neither creates nor
  // destroys anything and leaves the other tool alone.
  EXPECT_EQ(gCalls.filter("Resize AsciiTable").size(), gCalls.size()) << gCalls.join('\n').toStdString();
  EXPECT_EQ(gCalls.last(), QStringLiteral("Resize AsciiTable %1 %2")
                               .arg(PanelItemWidth(GADGET_ToolsPanel))
                               .arg(PanelItemHeight(GADGET_ToolsPanel)));
  // OpenTool() compares keys exactly, so "webview" and "asciitable" do nothing here, although the
  // preferences would accept them as tool names.
  for (const char* none : {"Form", "webview", "asciitable", ""}) {
    gCalls.clear();
    panel_->OpenTool(none);
    EXPECT_TRUE(gCalls.isEmpty()) << none;
  }
  for (const auto& t : registry_.tools()) EXPECT_EQ(t->ToolWindow, -1) << t->ToolKey.toStdString();
  // Smaller than its minimum, a window opens at the minimum, centred while never placed.
  panel_->OpenTool("ColorPicker");
  ToolsPanelTool& picker = *registry_.find("ColorPicker");
  ASSERT_NE(picker.ToolWindow, -1);
  const int window = picker.ToolWindow;
  EXPECT_TRUE(panel_->IsToolWindow(window));
  EXPECT_EQ(picker.IsSeparateWindow, 1);
  // The stored width of 100 becomes 200 and the stored height of 100 becomes 480, the picker's
  // minimum size.
  EXPECT_EQ(qv::WindowWidth(window), 200);
  EXPECT_EQ(qv::WindowHeight(window), 480);
  EXPECT_EQ(qv::GetWindowTitle(window), "Color Picker");
  const int h = qv::GadgetHeight(picker.StayOnTopGadget);
  EXPECT_EQ(qv::GetGadgetText(picker.StayOnTopGadget), "Stay on top");
  // The box stands 5 pixels above the bottom edge and the tool gets the height over it. With a box
  // 20 pixels high, its top and the tool's height would both be 480 - 20 - 5 = 455.
  EXPECT_EQ(qv::GadgetY(picker.StayOnTopGadget), 480 - h - 5);
  EXPECT_EQ(gCalls, QStringList({"Create ColorPicker 1", QStringLiteral("Resize ColorPicker 200 %1").arg(480 - h - 5)}));
  // Open already: restored and brought forward, not opened twice.
  gCalls.clear();
  // Minimised first, so that the check below can tell a restored window from one that was merely
  // left alone.
  qv::SetWindowState(window, qv::WindowMinimized);
  panel_->OpenTool("ColorPicker");
  EXPECT_EQ(picker.ToolWindow, window);
  EXPECT_EQ(qv::GetWindowState(window), qv::WindowNormal);
  EXPECT_TRUE(gCalls.isEmpty());
}

// The stored place is filed under "IssuesLong", while the tool is opened by its key "Issues".
TEST_F(ToolsPanelTest, AToolWindowLaysOutRoutesAndRemembersItsPlace) {
  open("[ToolsPanel]\nActiveTools = 1\nTool_1 = AsciiTable\n"
       "[ToolsPanelMetrics]\nIssuesLong_X = 40\nIssuesLong_Y = 50\nIssuesLong_Width = 300\nIssuesLong_Height = 320\n");
  panel_->OpenTool("Issues");
  ToolsPanelTool& issues = *registry_.find("Issues");
  const int window = issues.ToolWindow;
  ASSERT_NE(window, -1);
  EXPECT_EQ(qv::WindowWidth(window), 300);
  EXPECT_EQ(qv::WindowHeight(window), 320);
  // A size event places the box and lays the tool out above it.
  gCalls.clear();
  qv::ResizeWindow(window, qv::Ignore, qv::Ignore, 260, 300);
  // The event is handed over directly, as the dispatcher would do it, because resizing the window
  // alone doesn't call the panel in this test.
  panel_->ToolWindowEvents(window, qv::SizeWindowEvent);
  const int h = qv::GadgetHeight(issues.StayOnTopGadget);
  EXPECT_EQ(qv::GadgetX(issues.StayOnTopGadget), 5);
  EXPECT_EQ(qv::GadgetY(issues.StayOnTopGadget), 300 - h - 5);
  // The window's 260 less a margin of 5 on each side.
  EXPECT_EQ(qv::GadgetWidth(issues.StayOnTopGadget), 250);
  EXPECT_EQ(gCalls, QStringList({QStringLiteral("Resize Issues 260 %1").arg(300 - h - 5)}));
  // The box sets the stay-on-top flag; the tool's own gadgets go to its Events.
  qv::SetGadgetState(issues.StayOnTopGadget, 1);
  // Setting the gadget's state doesn't touch the record; StayOnTop follows only when the click
  // reaches ToolWindowEvents().
  deliver(window, issues.StayOnTopGadget);
  EXPECT_EQ(issues.StayOnTop, 1);
  // An id that isn't the box stands for a gadget of the tool itself; whatever isn't the frame's
  // own is passed on to the tool's Events slot.
  deliver(window, GADGET_AsciiTable + 1000);
  EXPECT_EQ(gCalls.last(), QStringLiteral("Events Issues %1").arg(GADGET_AsciiTable + 1000));
  // The main window's shortcuts work in it: Alt+A is the character table's menu item there.
  qv::SetActiveWindow(window);
  qv::SendKey(window, qv::ShortcutAlt | 'A');
  int event = 0;
  QElapsedTimer t;
  t.start();
  while (event != qv::MenuEvent && t.elapsed() < 2000) event = qv::WaitWindowEvent(100);
  ASSERT_EQ(event, qv::MenuEvent);
  EXPECT_EQ(qv::EventWindow(), window);
  EXPECT_EQ(qv::EventMenu(), 90);
  // Closed, it keeps its place and size, and is a window no more.
  gCalls.clear();
  qv::ResizeWindow(window, 60, 70, 280, 310);
  settle();
  // Read back from the window instead of expecting 60 and 70, since the window system may place it
  // a little differently.
  const int x = qv::WindowX(window), y = qv::WindowY(window);
  // No size event was delivered after the last resize, so the place and size kept below must come
  // from the window itself at closing.
  panel_->ToolWindowEvents(window, qv::CloseWindowEvent);
  EXPECT_EQ(gCalls, QStringList({"Destroy Issues"}));
  EXPECT_FALSE(qv::IsWindow(window));
  EXPECT_FALSE(panel_->IsToolWindow(window));
  EXPECT_EQ(issues.ToolWindow, -1);
  EXPECT_EQ(issues.IsSeparateWindow, 0);
  EXPECT_EQ(issues.WindowX, x);
  EXPECT_EQ(issues.WindowY, y);
  EXPECT_EQ(issues.WindowWidth, 280);
  EXPECT_EQ(issues.WindowHeight, 310);
  Preferences saved;
  registry_.GivePreferences(saved);
  // The saved metrics sit at the tool's registration index. The final 1 is the stay-on-top flag
  // that the click above set, which outlives the window.
  EXPECT_EQ(saved.ToolWindows[std::size_t(issues.Index)], (ToolMetrics{x, y, 280, 310, 1}));
}

// Either reason is enough by itself: the first case memorizes but is minimised, the second is a
// normal window with memorizing off.
TEST_F(ToolsPanelTest, AClosedWindowKeepsItsOldPlaceWhenMinimisedOrNotMemorized) {
  struct Case {
    bool minimised;
    int memorize;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    open("[ToolsPanel]\nActiveTools = 1\nTool_1 = AsciiTable\n");
    // Set after open(), which fills prefs_ from the text.
    prefs_.MemorizeWindow = c.memorize;
    panel_->OpenTool("Templates");
    ToolsPanelTool& templates = *registry_.find("Templates");
    ASSERT_NE(templates.ToolWindow, -1);
    EXPECT_EQ(qv::WindowWidth(templates.ToolWindow), 250);
    // Moves and resizes the window away from its stored values, so that a place remembered by
    // mistake would show in the checks below as 60 or 280.
    qv::ResizeWindow(templates.ToolWindow, 60, 70, 280, 310);
    if (c.minimised) qv::SetWindowState(templates.ToolWindow, qv::WindowMinimized);
    settle();
    panel_->ToolWindowEvents(templates.ToolWindow, qv::CloseWindowEvent);
    EXPECT_EQ(templates.ToolWindow, -1);
    EXPECT_EQ(templates.WindowX, 0);
    EXPECT_EQ(templates.WindowWidth, 250);
    TearDown();
    SetUp();
    prefs_ = Preferences();
  }
}

// The preferences window's road: the working copy changes, Apply, then the rebuild takes it
// over and closes the tool windows.
// The panel's font and colours go to the error log and to the tools' gadgets; a tool in its
// own window takes them only when "NoIndependantColors" is off, and without "UseColors" only
// the font goes.
TEST_F(ToolsPanelTest, ThePanelsLookGoesToTheLogAndTheToolsAndToWindowsWhenAsked) {
  // Static, so that the Create lambda can reach it without a capture. It collects the gadgets in
  // the order the tools are made.
  static std::vector<int> made;
  const auto styled = [](const char* key) {
    for (const ToolRegistration& r : RegisteredToolTable())
      if (QString(r.toolKey) == key) {
        // Starts from the row's full set of slots and replaces Create alone, so the table still
        // matches its row at registration.
        ToolFunctions f = recording(r.operations);
        f.Create = [](ToolsPanelTool& t) {
          made.push_back(qv::ListViewGadget(qv::Any, 0, 0, 50, 50));
          ApplyToolStyle(t, made.back());
          return 0;
        };
        SetToolFunctions(key, f);
      }
  };
  struct Case {
    int useColors, noIndependant;
    bool windowStyled;
  };
  // Colours on with windows left out, colours on with windows included, and colours off with
  // windows included, where the window's tool still takes the font.
  for (const Case c : {Case{1, 1, false}, Case{1, 0, true}, Case{0, 0, true}}) {
    SCOPED_TRACE(c.useColors * 10 + c.noIndependant);
    made.clear();
    // Has to come after SetUp(), which sets plain recorders for these tools, and before open(),
    // which creates them.
    styled("Issues");
    styled("AsciiTable");
    open(QStringLiteral("[ToolsPanel]\nActiveTools = 1\nTool_1 = Issues\nUseFont = 1\nFont = DejaVu Sans\n"
                        "Fontsize = 17\nUseColors = %1\nFrontColor = 255\nBackColor = 65280\nNoIndependantColors = %2\n")
             .arg(c.useColors)
             .arg(c.noIndependant)
             .toUtf8());
    panel_->OpenTool("AsciiTable");
    // made[0] is the list of Issues in the panel and made[1] that of AsciiTable in its window,
    // since open() creates the panel's tool first.
    ASSERT_EQ(made.size(), 2u);
    // With UseColors off, the gadgets must read 0 on 0xFFFFFF, although the file still names other
    // colours.
    const int front = c.useColors ? 255 : 0, back = c.useColors ? 65280 : 0xFFFFFF;
    for (int gadget : {int(GADGET_ErrorLog), made[0]}) {
      EXPECT_EQ(qv::GetGadgetColor(gadget, qv::ColorFront), front) << gadget;
      EXPECT_EQ(qv::GetGadgetColor(gadget, qv::ColorBack), back) << gadget;
      EXPECT_EQ(qv::gadgetWidget(gadget)->font().pointSize(), 17) << gadget;
    }
    const bool windowColors = c.windowStyled && c.useColors;
    EXPECT_EQ(qv::GetGadgetColor(made[1], qv::ColorFront), windowColors ? 255 : 0);
    EXPECT_EQ(qv::GetGadgetColor(made[1], qv::ColorBack), windowColors ? 65280 : 0xFFFFFF);
    // Compared as a truth value, so the case without window styling also proves that the font did
    // not reach the window.
    EXPECT_EQ(qv::gadgetWidget(made[1])->font().pointSize() == 17, c.windowStyled);
    TearDown();
    SetUp();
    prefs_ = Preferences();
  }
}

TEST_F(ToolsPanelTest, TheRebuildTakesTheConfiguredToolsAndClosesTheToolWindows) {
  open("[ToolsPanel]\nActiveTools = 1\nTool_1 = AsciiTable\n");
  panel_->OpenTool("VariableViewer");
  const int window = registry_.find("VariableViewer")->ToolWindow;
  ASSERT_NE(window, -1);
  // Copies the panel's present list into ConfiguredPanelTools, the working copy that the
  // preferences page edits; the assignment below stands in for the user's changes.
  registry_.PreferenceStart();
  EXPECT_EQ(registry_.ConfiguredPanelTools, registry_.PanelToolList);
  registry_.ConfiguredPanelTools = {registry_.find("Templates"), registry_.find("AsciiTable")};
  registry_.PreferenceApply();
  EXPECT_FALSE(registry_.PreferenceChanged());
  EXPECT_EQ(tabs(GADGET_ToolsPanel), QStringList({"Character Table"})) << "not before the rebuild";
  gCalls.clear();
  // Only here does the working copy become the panel: the tabs are made anew in its order, the
  // first becomes current, and the separate windows close.
  panel_->RebuildToolsPanel();
  EXPECT_EQ(tabs(GADGET_ToolsPanel), QStringList({"Templates", "Character Table"}));
  EXPECT_EQ(panel_->CurrentTool, registry_.find("Templates"));
  EXPECT_FALSE(qv::IsWindow(window));
  // The variable viewer's entry comes from its window being closed. The character table is rebuilt
  // too but has no Destroy slot to log.
  EXPECT_EQ(callsOf("Destroy"), QStringList({"Destroy VariableViewer"}));
  EXPECT_EQ(callsOf("Create"), QStringList({"Create Templates 0", "Create AsciiTable 0"}));
  // Emptied, the panel goes and the editor takes the width.
  registry_.ConfiguredPanelTools.clear();
  panel_->RebuildToolsPanel();
  settle();
  EXPECT_FALSE(panel_->PanelHasTools());
  EXPECT_FALSE(window_->layout().panelExpanded);
  EXPECT_TRUE(qv::gadgetWidget(GADGET_ToolsPanelFake)->isHidden());
  EXPECT_EQ(qv::GadgetWidth(GADGET_LogSplitter), qv::WindowWidth(WINDOW_Main));
  // And back.
  registry_.ConfiguredPanelTools = {registry_.find("Issues")};
  panel_->RebuildToolsPanel();
  settle();
  EXPECT_TRUE(window_->layout().panelExpanded);
  EXPECT_EQ(tabs(GADGET_ToolsPanel), QStringList({"Issues"}));
  // After having been empty the panel must get a usable width back, not just count as expanded.
  EXPECT_GT(qv::GadgetWidth(GADGET_ToolsPanel), 100);
}

}  // namespace
}  // namespace tw::ide
