// The frame every debugger window shares, on a recording host: events and local actions by
// slot, the debugger's shortcuts and their change after the preferences, opening and closing,
// and the size-event callback's routes.
#include <gtest/gtest.h>

#include <map>

#include "debuggerwindows.h"
#include "errorlog.h"
#include "numbers.h"
#include "recordinghost.h"
#include "recordinglink.h"
#include "weblink.h"

namespace tw::ide {
namespace {

constexpr int kF6 = 0x75, kF7 = 0x76, kF8 = 0x77, kF10 = 0x79, kF11 = 0x7A;

// What reached the slot handlers and the openers that the tests plug in.
QStringList gReached;

template <int Slot>
void recordEvents(DebuggerInstance*, int event) {
  gReached << QString("slot %1 event %2").arg(Slot).arg(event);
}
template <int Slot>
void recordTexts(DebuggerInstance*) {
  gReached << QString("slot %1 texts").arg(Slot);
}

class DebuggerWindows : public testing::Test {
 protected:
  void SetUp() override {
    EndAllDebuggerInstances();
    gReached.clear();
    host = RecordingHost{};
    link = RecordingLink{};
    OpenSources.clear();
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
    debuggerSettings() = {};
    SetDebuggerHost(&host);
    v = EnsureWebViewInstance();
    OnWebViewDebugMessage(R"([{"command": 0, "filename": "/src/main.tw", "sourcePath": "/src/", "includes": []}])");
    output = v->Windows[SlotDebugOutput];
    OpenSources.push_back(std::make_unique<SourceFile>());
    ActiveSource = OpenSources.back().get();
    ActiveSource->FileName = "/src/main.tw";
    ActiveSource->EditorGadget = 501;
  }
  void TearDown() override {
    for (int slot = 2; slot < kDebuggerSlots; ++slot) SetDebuggerWindowHandlers(slot, {});
    for (const char* op : kOpeners) SetDebuggerWindowOpener(op, nullptr);
    EndAllDebuggerInstances();
    SetDebuggerHost(nullptr);
    OpenSources.clear();
    ActiveSource = nullptr;
  }
  // A window of another kind, put into a slot as its opener would.
  int windowInSlot(DebuggerInstance* instance, int slot) {
    const int w = host.OpenDebuggerWindow(0, 0, 100, 100, false, "test");
    instance->Windows[slot] = w;
    AddDebuggerShortcuts(w);
    return w;
  }
  void plugAll() {
    SetDebuggerWindowHandlers(2, {recordEvents<2>, recordTexts<2>});
    SetDebuggerWindowHandlers(3, {recordEvents<3>, recordTexts<3>});
    SetDebuggerWindowHandlers(4, {recordEvents<4>, recordTexts<4>});
    SetDebuggerWindowHandlers(5, {recordEvents<5>, recordTexts<5>});
    SetDebuggerWindowHandlers(6, {recordEvents<6>, recordTexts<6>});
    SetDebuggerWindowHandlers(7, {recordEvents<7>, recordTexts<7>});
    SetDebuggerWindowHandlers(8, {recordEvents<8>, recordTexts<8>});
    SetDebuggerWindowHandlers(9, {recordEvents<9>, recordTexts<9>});
    SetDebuggerWindowHandlers(10, {recordEvents<10>, recordTexts<10>});
  }
  static constexpr const char* kOpeners[] = {"OpenWatchListWindow", "OpenVariableViewer", "OpenHistoryWindow",
                                             "OpenMemoryViewer",    "OpenLibraryViewer",  "OpenAsmWindow",
                                             "OpenDataBreakpointWindow"};
  RecordingHost host;
  RecordingLink link;
  DebuggerInstance* v = nullptr;
  int output = 0;
};

// An opener that records its name.
template <int Index>
void recordOpener(DebuggerInstance* instance) {
  gReached << QString("open %1%2").arg(Index).arg(instance == WebViewInstance ? "" : " (other instance)");
}

TEST_F(DebuggerWindows, EventsReachTheHandlerOfTheWindowsSlot) {
  plugAll();
  std::map<int, int> windows;
  for (int slot = 2; slot < kDebuggerSlots; ++slot) windows[slot] = windowInSlot(v, slot);
  for (auto [slot, window] : windows) {
    gReached.clear();
    EXPECT_TRUE(DispatchDebuggerWindowEvent(window, kGadgetEvent)) << slot;
    EXPECT_EQ(gReached, QStringList{QString("slot %1 event 13100").arg(slot)});
  }
  // The debug output window is slot 1's, whose handler is the debug output's own.
  EXPECT_TRUE(DispatchDebuggerWindowEvent(output, kCloseWindowEvent));
  EXPECT_FALSE(host.windows[output].visible);
  // A window of no instance, and slot 0, are none of the debugger's.
  gReached.clear();
  EXPECT_FALSE(DispatchDebuggerWindowEvent(999, kGadgetEvent));
  EXPECT_FALSE(DispatchDebuggerWindowEvent(0, kGadgetEvent));
  v->Windows[0] = 998;
  EXPECT_FALSE(DispatchDebuggerWindowEvent(998, kGadgetEvent));
  v->Windows[0] = 0;
  EXPECT_TRUE(gReached.isEmpty());
}

TEST_F(DebuggerWindows, LocalActionsActOnTheWindowsInstance) {
  SetDebuggerWindowOpener("OpenWatchListWindow", recordOpener<273>);
  SetDebuggerWindowOpener("OpenVariableViewer", recordOpener<274>);
  SetDebuggerWindowOpener("OpenHistoryWindow", recordOpener<275>);
  SetDebuggerWindowOpener("OpenMemoryViewer", recordOpener<276>);
  SetDebuggerWindowOpener("OpenLibraryViewer", recordOpener<277>);
  SetDebuggerWindowOpener("OpenAsmWindow", recordOpener<278>);
  SetDebuggerWindowOpener("OpenDataBreakpointWindow", recordOpener<279>);
  v->Link = &link;
  // The active source belongs to no program: the window's instance is the one acted on.
  ActiveSource->FileName = "/src/other.tw";
  const int memory = windowInSlot(v, SlotMemoryViewer);
  struct Case {
    int menu, state;
    const char* sent;
    const char* reached;
  } cases[] = {
      {265, 0, "0 0 0 0", ""},  {265, 3, "", ""},         {266, 3, "2 0 0 0", ""}, {267, 3, "1 1 0 0", ""},
      {269, 3, "1 1 2 0", ""},  {270, 3, "1 1 1 0", ""},  {266, 0, "", ""},        {273, 0, "", "open 273"},
      {274, 0, "", "open 274"}, {275, 0, "", "open 275"}, {276, 0, "", "open 276"}, {277, 0, "", "open 277"},
      {278, 0, "", "open 278"}, {279, 0, "", "open 279"},
  };
  for (const Case& c : cases)
    for (int window : {output, memory}) {
      v->State = c.state;
      link.sent.clear();
      gReached.clear();
      EXPECT_TRUE(OnDebuggerWindowMenu(window, kMenuEvent, c.menu)) << c.menu;
      EXPECT_EQ(link.headers().join(','), c.sent) << c.menu << " in " << window;
      EXPECT_EQ(gReached.join(','), c.reached) << c.menu << " in " << window;
    }
  // 268 asks for the count.
  v->State = 3;
  link.sent.clear();
  host.inputAnswers = {"3"};
  EXPECT_TRUE(OnDebuggerWindowMenu(memory, kMenuEvent, 268));
  EXPECT_EQ(link.headers(), QStringList{"1 3 0 0"});
  // 272 shows the debug output window and brings it forward.
  v->State = 0;
  host.calls.clear();
  EXPECT_TRUE(OnDebuggerWindowMenu(memory, kMenuEvent, 272));
  EXPECT_EQ(host.calls.filter("show"), QStringList{"show front"});
  EXPECT_TRUE(v->OutputVisible);
  // Unknown ids, other events and windows of no instance are not handled.
  for (int menu : {0, 264, 280, 62, 68})
    EXPECT_FALSE(OnDebuggerWindowMenu(output, kMenuEvent, menu)) << menu;
  EXPECT_FALSE(OnDebuggerWindowMenu(output, kGadgetEvent, 265));
  EXPECT_FALSE(OnDebuggerWindowMenu(999, kMenuEvent, 265));
  // 271 kills the window's program: logged, the windows closed, the instance forgotten.
  host.calls.clear();
  EXPECT_TRUE(OnDebuggerWindowMenu(memory, kMenuEvent, 271));
  EXPECT_TRUE(host.calls.contains("status 3000 The Program was killed."));
  EXPECT_FALSE(host.IsWindow(memory));
  EXPECT_FALSE(host.IsWindow(output));
  EXPECT_EQ(WebViewInstance, nullptr);
  EXPECT_FALSE(OnDebuggerWindowMenu(memory, kMenuEvent, 265));
}

TEST_F(DebuggerWindows, ShortcutsFollowTheTableAndItsChange) {
  using Keys = std::map<int, int>;
  // The defaults: the run-control keys; Kill, the windows and data breakpoints have none.
  const Keys defaults = {{kF6, 265}, {kF7, 266}, {kF8, 267}, {0x20000 | kF8, 268}, {kF11, 269}, {kF10, 270}};
  EXPECT_EQ(host.windows[output].shortcuts, defaults);
  // Every one of the fifteen, in its place.
  Preferences& s = debuggerSettings();
  for (const DebuggerLocalAction& a : kDebuggerLocalActions) s.Shortcuts[std::size_t(a.source)] = 0x40000 | a.source;
  s.Shortcuts[69] = 0x40000 | 69;  // the breakpoint is no debugger window's
  DebuggerInstance* second = AddDebuggerInstance();
  const int variables = windowInSlot(second, SlotVariableViewer);
  Keys all;
  for (const DebuggerLocalAction& a : kDebuggerLocalActions) all[0x40000 | a.source] = a.local;
  EXPECT_EQ(host.windows[variables].shortcuts, all);
  EXPECT_EQ(all[0x40000 | 67], 269);
  EXPECT_EQ(all[0x40000 | 66], 270);
  EXPECT_EQ(all[0x40000 | 71], 279);
  // Off every window of every instance, and on again.
  RemoveDebuggerShortcuts();
  EXPECT_TRUE(host.windows[variables].shortcuts.empty());
  s.Shortcuts = DefaultShortcuts();
  RemoveDebuggerShortcuts();
  EXPECT_TRUE(host.windows[output].shortcuts.empty());
  RestoreDebuggerShortcuts();
  EXPECT_EQ(host.windows[output].shortcuts, defaults);
  EXPECT_EQ(host.windows[variables].shortcuts, defaults);

  // After the preferences: Stop moves to Control+F6 in both windows, texts and StayOnTop follow.
  s.StayOnTop = 0;
  host.calls.clear();
  ApplyDebuggerPreferences([&] { s.Shortcuts[62] = 0x20000 | kF6; });
  Keys moved = defaults;
  moved.erase(kF6);
  moved[0x20000 | kF6] = 265;
  EXPECT_EQ(host.windows[output].shortcuts, moved);
  EXPECT_EQ(host.windows[variables].shortcuts, moved);
  EXPECT_EQ(host.calls.filter("texts"), QStringList{QString("texts %1").arg(output)});
  EXPECT_FALSE(host.windows[output].onTop);
  EXPECT_FALSE(host.windows[variables].onTop);
  // The table changed before the call, as the preferences window does it: the keys given
  // still come off.
  s.Shortcuts[63] = 0x7B;
  ApplyDebuggerPreferences({});
  moved.erase(kF7);
  moved[0x7B] = 266;
  EXPECT_EQ(host.windows[output].shortcuts, moved);
  EXPECT_EQ(host.windows[variables].shortcuts, moved);
}

TEST_F(DebuggerWindows, UpdatesReachEveryOpenWindowOnce) {
  plugAll();
  windowInSlot(v, SlotAssembly);
  windowInSlot(v, SlotPurifier);
  const int second = windowInSlot(AddDebuggerInstance(), SlotProfiler);
  debuggerSettings().StayOnTop = 1;
  UpdateDebuggerWindows();
  EXPECT_EQ(gReached, (QStringList{"slot 2 texts", "slot 10 texts", "slot 8 texts"}));
  EXPECT_TRUE(host.windows[second].onTop);
  EXPECT_TRUE(host.windows[output].onTop);
}

// A window kind of slot 4 at the variable viewer's place.
bool gGadgetsMade = true;
bool makeGadgets(DebuggerInstance&, int) { return gGadgetsMade; }
const DebuggerWindowKind kTestKind = {SlotVariableViewer,
                                      "VariableWindowTitle",
                                      {&Preferences::VariableWindowX, &Preferences::VariableWindowY,
                                       &Preferences::VariableWindowWidth, &Preferences::VariableWindowHeight,
                                       &Preferences::VariableViewerMaximize},
                                      makeGadgets};

TEST_F(DebuggerWindows, OpeningAndClosingFollowOnePattern) {
  plugAll();
  Preferences& s = debuggerSettings();
  s.DisplayFullPath = 1;
  s.StayOnTop = 1;
  const int window = OpenDebuggerWindow(v, kTestKind, true);
  ASSERT_NE(window, 0);
  EXPECT_EQ(v->Windows[SlotVariableViewer], window);
  EXPECT_EQ(host.windows[window].title, "Variable Viewer - /src/main.tw");
  EXPECT_TRUE(host.windows[window].visible);
  EXPECT_TRUE(host.windows[window].onTop);
  EXPECT_EQ(host.windows[window].shortcuts.size(), 6u);
  EXPECT_EQ(gReached, QStringList{"slot 4 event 13118"});  // laid out before it shows
  // Open again: brought to the front, no second window.
  host.calls.clear();
  EXPECT_EQ(OpenDebuggerWindow(v, kTestKind, true), window);
  EXPECT_EQ(host.calls, QStringList{QString("front %1").arg(window)});
  // Closing stores the place and frees the slot; the instance stays while it is not ending.
  host.geometry = {5, 6, 700, 500, false, false};
  CloseDebuggerWindow(v, SlotVariableViewer, kTestKind.place);
  EXPECT_EQ((std::array<int, 5>{s.VariableWindowX, s.VariableWindowY, s.VariableWindowWidth, s.VariableWindowHeight,
                                s.VariableViewerMaximize}),
            (std::array<int, 5>{5, 6, 700, 500, 0}));
  EXPECT_FALSE(host.IsWindow(window));
  EXPECT_EQ(v->Windows[SlotVariableViewer], 0);
  EXPECT_TRUE(IsRunningDebugger(v));
  // Gadgets that cannot be made leave the slot empty and no window behind.
  gGadgetsMade = false;
  const std::size_t before = host.windows.size();
  EXPECT_EQ(OpenDebuggerWindow(v, kTestKind, true), 0);
  gGadgetsMade = true;
  EXPECT_EQ(v->Windows[SlotVariableViewer], 0);
  EXPECT_EQ(host.windows.size(), before);
  // The last window of an ending instance frees it.
  const int last = OpenDebuggerWindow(v, kTestKind, false);
  EXPECT_FALSE(host.windows[last].visible);
  DispatchDebuggerWindowEvent(output, kCloseWindowEvent);  // hides the debug output
  v->Ending = true;
  CloseDebuggerWindow(v, SlotVariableViewer, kTestKind.place);
  EXPECT_EQ(WebViewInstance, nullptr);
  EXPECT_FALSE(host.IsWindow(output));
}

TEST_F(DebuggerWindows, SizeEventsTakeOneRouteEach) {
  plugAll();
  std::map<int, int> windows;
  for (int slot = 2; slot < kDebuggerSlots; ++slot) windows[slot] = windowInSlot(v, slot);
  const int tool = 777;
  SizeEventRoutes routes;
  routes.mainWindow = [] { gReached << "main"; };
  routes.fileViewer = [] { gReached << "file viewer"; };
  routes.macroError = [] { gReached << "macro error"; };
  routes.toolWindow = [&](int w) {
    if (w != tool) return false;
    gReached << "tool";
    return true;
  };
  struct Case {
    int window;
    const char* reached;
  } cases[] = {
      {WINDOW_Main, "main"},
      {WINDOW_FileViewer, "file viewer"},
      {WINDOW_MacroError, "macro error"},
      {tool, "tool"},
      {windows[2], "slot 2 event 13118"},
      {windows[5], "slot 5 event 13118"},
      {windows[8], "slot 8 event 13118"},
      {windows[10], ""},  // the purifier: from the main loop only
      {WINDOW_Warnings, ""},
      {4242, ""},
  };
  for (const Case& c : cases) {
    gReached.clear();
    OnSizeWindowEvent(c.window, routes);
    EXPECT_EQ(gReached.join(','), c.reached) << c.window;
  }
  // The debug output window lays itself out.
  host.calls.clear();
  gReached.clear();
  OnSizeWindowEvent(output, routes);
  EXPECT_TRUE(gReached.isEmpty());
  // Routes left empty do nothing.
  OnSizeWindowEvent(WINDOW_Main, {});
  EXPECT_TRUE(gReached.isEmpty());
}

}  // namespace
}  // namespace tw::ide
