/*
 * Exercises a number-keyed GUI layer on top of Qt: windows, gadgets, menus, images and fonts are
 * created under integers and later addressed by them. A typical test builds a window, empties the
 * event queue, provokes something through a program call, a synthetic Qt event or a posted event,
 * then pulls from the queue and checks what surfaced. The Event accessors describe the event being
 * handled, so they are read before the next one is taken. The layer's state is shared by the whole
 * process, which is why the fixture resets it after each test. Requesters run modal loops, so
 * their tests either install a responder or schedule a timer beforehand that acts from inside the
 * loop.
 */
#include "qv.h"
#include "scintilla.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QAbstractScrollArea>
#include <QUrl>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QInputDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QAction>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace qv;

namespace {

// Fixture for the tests that need the GUI layer. In a process that runs several tests, setup calls
// InitApplication again for each one, so that function has to tolerate repeated calls. The helpers
// are static because they work on the process-wide event queue and hold nothing of their own.
class Gui : public ::testing::Test {
 protected:
  void SetUp() override { InitApplication(); }
  void TearDown() override {
    // Responders capture locals of the test body by reference, and those locals are gone once
    // teardown runs. The responder is therefore dropped first, before the reset or the next test
    // could call into it.
    SetResponder({});
    ResetAll();
  }
  // Waits up to limitMs for one event; the event number or 0.
  static int next(int limitMs = 2000) { return WaitWindowEvent(limitMs); }
  // Skips events the test does not look at (size, move, activate).
  static int nextOf(int wanted, int limitMs = 2000) {
    // One clock covers the whole call, and each wait gets just the remainder: with a limit of 2000
    // and an unwanted event after 300 ms, the next wait may last 1700 ms. A stream of other events
    // therefore cannot stretch the limit. The skipped events are consumed, so a test that needs
    // one of them later has to look for it first.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
      int e = WaitWindowEvent(int(limitMs - t.elapsed()));
      if (e == wanted) return e;
      // An empty wait ends the search at once, even if the limit has not been reached, because a
      // wait can also return without an event when something other than the queue woke it.
      if (e == NoEvent) break;
    }
    return NoEvent;
  }
  // Throws away whatever is queued now, such as the events left by opening a window, so that the
  // checks that follow see just what the test provokes. It polls and does not wait, so an event
  // that arrives afterwards is still delivered.
  static void drain() {
    while (WindowEvent() != NoEvent) {
    }
  }
};

QString readFile(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty string, so a missing golden file shows up as a failed
  // comparison and not as a separate error.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// ---- the event queue ----------------------------------------------------------------------

TEST_F(Gui, TimerDeliversItsNumber) {
  // With an explicit number, OpenWindow returns that same number; with Any it returns one it
  // picked itself.
  ASSERT_EQ(OpenWindow(5, 0, 0, 200, 100, "t"), 5);
  drain();
  AddWindowTimer(5, 1, 50);
  ASSERT_EQ(nextOf(TimerEvent), TimerEvent);
  EXPECT_EQ(EventWindow(), 5);
  EXPECT_EQ(EventTimer(), 1);
  RemoveWindowTimer(5, 1);
}

TEST_F(Gui, TimerEventsCoalesceWhileAHandlerIsSlow) {
  OpenWindow(5, 0, 0, 200, 100, "t");
  drain();
  // Two timers on the same window show that merging is done per timer number. In the 200 ms loop
  // below, a 10 ms interval gives each timer room for about twenty timeouts, yet no more than one
  // event of each may be waiting afterwards.
  AddWindowTimer(5, 1, 10);
  AddWindowTimer(5, 2, 10);
  ASSERT_EQ(nextOf(TimerEvent), TimerEvent);
  // A slow handler that keeps Qt running (as a long operation does) sees many timeouts.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // The timers are removed before counting, otherwise fresh timeouts could join while the queue is
  // being read. What is counted must already have been queued, so an event that is waiting has to
  // outlive the removal of its timer.
  RemoveWindowTimer(5, 1);
  RemoveWindowTimer(5, 2);
  int timer1 = 0, timer2 = 0;
  // WindowEvent returns 0 when the queue is empty, which ends the loop; other events are skipped
  // without being counted.
  while (int e = WindowEvent()) {
    if (e != TimerEvent) continue;
    (EventTimer() == 1 ? timer1 : timer2)++;
  }
  EXPECT_LE(timer1, 1);
  EXPECT_LE(timer2, 1);
  EXPECT_EQ(timer1 + timer2 >= 1, true);
}

TEST_F(Gui, EventsFromAWorkerArriveInOrder) {
  OpenWindow(5, 0, 0, 200, 100, "t");
  drain();
  // Posts from a thread that is not the GUI thread while the main thread is reading. The data
  // value carries the running number, so a lost, repeated or reordered event shows as a wrong
  // value at its index.
  std::thread worker([] {
    for (int i = 0; i < 1000; ++i) PostEvent(GadgetEvent, 5, 7, EventTypeCustom, i);
  });
  std::vector<std::intptr_t> seen;
  QElapsedTimer t;
  t.start();
  // The loop has a limit of its own besides the limit of each wait, so lost events end in a failed
  // size check after about ten seconds and not in a hang.
  while (seen.size() < 1000 && t.elapsed() < 10000) {
    if (WaitWindowEvent(1000) == GadgetEvent && EventGadget() == 7) seen.push_back(EventData());
  }
  worker.join();
  // The size has to be asserted before the loop that indexes the vector, since a short vector
  // would be read past its end.
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
  // Reading stops at 1000 events, so a surplus one would not show in the vector; the empty queue
  // here rules it out.
  EXPECT_EQ(WindowEvent(), NoEvent);
}

TEST_F(Gui, WaitWithTimeoutReturnsNothingWhenIdle) {
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(WaitWindowEvent(30), NoEvent);
  // The lower bound lies 5 ms below the requested 30, which leaves room for a timer that fires
  // slightly early.
  EXPECT_GE(t.elapsed(), 25);
}

TEST_F(Gui, ReentrantFlushNeitherLosesNorDuplicates) {
  for (int i = 1; i <= 6; ++i) PostEvent(GadgetEvent, 9, i);
  std::vector<int> order;
  // A named std::function is used because the handler passes itself to the nested flush, which a
  // plain lambda cannot do by name. The event number it receives is ignored; what it records is
  // the gadget number of the current event.
  std::function<void(int)> dispatch = [&](int) {
    int me = EventGadget();
    order.push_back(me);
    // The handler of event 2 runs a long operation that flushes; it still reads its own event.
    if (me == 2) {
      PostEvent(GadgetEvent, 9, 7);
      // At this point 3 to 6 are still queued and 7 has just joined them. The nested flush handles
      // 3, 4, 5, 6 and 7, then control returns to the handler of 2, and the outer flush finds
      // nothing left. That gives the order 1 to 7, each once.
      FlushWindowEvents(dispatch);
      // The nested flush made other events current in the meantime, so it has to put the
      // interrupted one back before it returns.
      EXPECT_EQ(EventGadget(), 2);
    }
  };
  FlushWindowEvents(dispatch);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(PendingEventCount(), 0);
}

TEST_F(Gui, BoundCallbacksRunBeforeTheEventSurfaces) {
  QStringList log;
  // Any as the window makes the callback run for a menu event from whichever window. The returned
  // handle is what UnbindEvent takes further down.
  int b1 = BindEvent(MenuEvent, Any, [&] { log << QString("menu %1").arg(EventMenu()); });
  // This binding is narrowed to one gadget and one event type. The left click posted for the same
  // gadget below therefore leaves no line in the log.
  BindGadgetEvent(3, [&] { log << QString("gadget %1/%2").arg(EventGadget()).arg(EventType()); }, EventTypeChange);
  PostEvent(MenuEvent, 1, 42);
  PostEvent(GadgetEvent, 1, 3, EventTypeLeftClick);
  PostEvent(GadgetEvent, 1, 3, EventTypeChange);
  ASSERT_EQ(WindowEvent(), MenuEvent);
  ASSERT_EQ(log, QStringList{"menu 42"});
  // The first of these two calls takes the left click, which matches no binding; the second takes
  // the change and logs its line. Callbacks run inside WindowEvent, so the log has to be read
  // after the call that takes the event.
  WindowEvent();
  WindowEvent();
  EXPECT_EQ(log, (QStringList{"menu 42", "gadget 3/1"}));
  UnbindEvent(b1);
  PostEvent(MenuEvent, 1, 43);
  // After unbinding, the event still leaves the queue as usual but no longer adds a line, so the
  // log stays at two.
  WindowEvent();
  EXPECT_EQ(log.size(), 2);
}

// ---- windows --------------------------------------------------------------------------------

TEST_F(Gui, CloseBoxOnlyAsks) {
  OpenWindow(5, 10, 10, 200, 100, "t", WindowSystemMenu | WindowTitleBar | WindowSizeGadget);
  drain();
  // Qt's close normally hides the widget. Here it must be turned into an event and refused, so the
  // window stays open and visible until the program itself calls CloseWindow.
  windowWidget(5)->close();
  ASSERT_EQ(nextOf(CloseWindowEvent), CloseWindowEvent);
  EXPECT_EQ(EventWindow(), 5);
  EXPECT_TRUE(IsWindow(5));
  EXPECT_TRUE(IsWindowVisible(5));
  CloseWindow(5);
  EXPECT_FALSE(IsWindow(5));
}

TEST_F(Gui, DisabledOwnerKeepsItsOwnedWindowUsable) {
  OpenWindow(5, 10, 10, 200, 100, "owner");
  ButtonGadget(51, 5, 5, 80, 20, "main");
  OpenWindow(6, 20, 20, 150, 60, "owned", WindowTitleBar | WindowNoCloseButton, 5);
  ButtonGadget(61, 5, 5, 80, 20, "abort");
  // Window 6 belongs to window 5 yet must stay enabled, since its button has to remain usable
  // while the owner is blocked. The checks look at the Qt widgets as well as the layer's own flag,
  // because the widgets decide whether input is accepted.
  DisableWindow(5, true);
  EXPECT_TRUE(IsWindowDisabled(5));
  EXPECT_FALSE(gadgetWidget(51)->isEnabled());
  EXPECT_TRUE(gadgetWidget(61)->isEnabled());
  EXPECT_TRUE(windowWidget(6)->isEnabled());
  EXPECT_TRUE(DumpWindow(5).startsWith("window 5 \"owner\" 200x100 disabled\n"));
  // The flag given at opening must take the close button off window 6, while window 5, opened
  // without flags, keeps its own.
  EXPECT_FALSE(windowWidget(6)->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(windowWidget(5)->windowFlags() & Qt::WindowCloseButtonHint);
  DisableWindow(5, false);
  EXPECT_FALSE(IsWindowDisabled(5));
  EXPECT_TRUE(gadgetWidget(51)->isEnabled());
}

TEST_F(Gui, AWatchedDescriptorEndsTheWait) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Registers the reading end of the pipe, so a byte written by the other thread makes the event
  // loop return from its wait.
  WakeOnReadable(fds[0], true);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    [[maybe_unused]] ssize_t n = ::write(fds[1], "x", 1);
  });
  // Without the wake the wait would last its whole minute.
  QElapsedTimer t;
  t.start();
  // The wake puts no event in the queue, so the wait returns NoEvent long before its limit. A
  // caller cannot tell a wake from a timeout by the result alone; here the elapsed time tells them
  // apart.
  EXPECT_EQ(WaitWindowEvent(60000), NoEvent);
  writer.join();
  EXPECT_LT(t.elapsed(), 30000);
  // The descriptor is unregistered before it is closed, because the system may reuse a closed
  // number for another file, which the layer would then be watching. The byte is never read, so
  // the descriptor stays readable until this call.
  WakeOnReadable(fds[0], false);
  ::close(fds[0]);
  ::close(fds[1]);
}

// Closing must not let the focused canvas report its lost focus through a freed record
// (AddressSanitizer shows the fault; here its events must not surface for a closed window).
// A window's owned windows close before it, so that what runs while they go (focus changes,
// their gadgets' ends) still finds the owner and leaves no record of them behind.
TEST_F(Gui, ClosingAWindowClosesTheWindowsItOwnsFirst) {
  OpenWindow(5, 0, 0, 200, 100, "owner");
  OpenWindow(6, 0, 0, 100, 50, "owned", WindowSystemMenu | WindowTitleBar, 5);
  OpenWindow(7, 0, 0, 100, 50, "owned by the owned", WindowSystemMenu | WindowTitleBar, 6);
  UseGadgetList(7);
  ButtonGadget(70, 0, 0, 50, 20, "b");
  // Starting at -1 keeps a signal that never arrived apart from one that arrived when the window
  // was already gone, which would leave 0.
  int ownerSeen = -1, ownedSeen = -1;
  // The destroyed signal fires while the button in the innermost window is being torn down. Both
  // outer windows must still be known at that moment, so the closing order has to be 7, then 6,
  // then 5.
  QObject::connect(gadgetWidget(70), &QObject::destroyed, [&] {
    ownerSeen = IsWindow(5);
    ownedSeen = IsWindow(6);
  });
  CloseWindow(5);
  EXPECT_EQ(ownerSeen, 1);
  EXPECT_EQ(ownedSeen, 1);
  for (int w : {5, 6, 7}) EXPECT_FALSE(IsWindow(w)) << w;
  EXPECT_FALSE(IsGadget(70));
}

TEST_F(Gui, ClosingAWindowWithAFocusedCanvas) {
  OpenWindow(5, 10, 10, 200, 100, "t", WindowSystemMenu | WindowTitleBar);
  CanvasGadget(7, 0, 0, 100, 50, CanvasKeyboard);
  SetActiveGadget(7);
  drain();
  CloseWindow(5);
  EXPECT_FALSE(IsGadget(7));
  // Waits instead of just polling, so that late events get a chance to appear; the loop ends after
  // 50 ms without one. Other events are allowed through, but none may name the canvas that is
  // gone.
  while (int e = WaitWindowEvent(50)) {
    if (e == GadgetEvent) EXPECT_NE(EventGadget(), 7);
  }
}

TEST_F(Gui, InnerSizeExcludesTheMenuBar) {
  OpenWindow(5, 0, 0, 300, 200, "t", WindowSystemMenu | WindowTitleBar | WindowSizeGadget);
  CreateMenu(1, 5);
  MenuTitle("File");
  MenuItem(1, "Open\tCtrl+O");
  MenuTitle("Edit");
  MenuItem(2, "Undo");
  QCoreApplication::processEvents();
  EXPECT_EQ(WindowWidth(5), 300);  // the menu bar comes on top of the inner area
  EXPECT_EQ(WindowHeight(5), 200);
  // With false as the second argument the height includes the menu bar, so 200 inner pixels must
  // come to more than 215 in total.
  EXPECT_GT(WindowHeight(5, false), 215);
  ResizeWindow(5, Ignore, Ignore, 320, 240);
  EXPECT_EQ(WindowWidth(5), 320);
  EXPECT_EQ(WindowHeight(5), 240);
  EXPECT_GT(WindowHeight(5, false), 240);
  // Ignore leaves a value as it is, so just the height changes here. Both sizes passed to
  // ResizeWindow count the inner area, with the menu bar on top of them.
  ResizeWindow(5, Ignore, Ignore, Ignore, 250);
  EXPECT_EQ(WindowWidth(5), 320);
  EXPECT_EQ(WindowHeight(5), 250);
  int outer = WindowHeight(5, false);
  // Removing the menu must shrink the window and leave the inner area alone: the inner height
  // stays 250 while the outer height drops by more than 15. Events are processed first so that the
  // layout has settled before it is measured.
  FreeMenu(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(WindowHeight(5), 250);
  EXPECT_LT(WindowHeight(5, false), outer - 15);
}

// A dialog is built invisible at 0x0, measured, placed and only then shown.
TEST_F(Gui, WindowsBuiltAtZeroSizeTakeTheirLayoutSize) {
  // Runs once with a fixed size and once with a resizable frame, as both must end up at the
  // measured size.
  for (std::uint32_t sizable : {0u, std::uint32_t(WindowSizeGadget)}) {
    int w = OpenWindow(Any, 0, 0, 0, 0, "dialog", WindowInvisible | WindowSystemMenu | WindowTitleBar | sizable);
    ASSERT_NE(w, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    int b = ButtonGadget(Any, 0, 0, 0, 0, "A longer button text");
    int bw, bh;
    // The button is created at zero size, so its real size comes from this measurement. Placed at
    // 10,10 in a window 20 larger each way, it keeps a margin of 10 on every side.
    GetRequiredSize(b, bw, bh);
    ResizeGadget(b, 10, 10, bw, bh);
    ResizeWindow(w, 100, 80, bw + 20, bh + 20);
    HideWindow(w, false);
    EXPECT_TRUE(IsWindowVisible(w));
    // Read after showing, because the size set on a hidden window has to survive the moment it
    // becomes visible.
    EXPECT_EQ(WindowWidth(w), bw + 20) << sizable;
    EXPECT_EQ(WindowHeight(w), bh + 20) << sizable;
    EXPECT_EQ(GadgetWidth(b), bw);
    CloseWindow(w);
  }
}

// A window laid out before it is shown reads back the inner size it was given, and its
// minimum size counts from that inner size.
TEST_F(Gui, HiddenWindowKnowsItsInnerSize) {
  int w = OpenWindow(Any, 0, 0, 0, 0, "dialog", WindowInvisible | WindowSystemMenu | WindowTitleBar | WindowSizeGadget);
  WindowBounds(w, 120, 90);
  ResizeWindow(w, 10, 10, 150, 100);
  EXPECT_EQ(WindowWidth(w), 150);
  EXPECT_EQ(WindowHeight(w), 100);
  HideWindow(w, false);
  EXPECT_EQ(WindowWidth(w), 150);
  EXPECT_EQ(WindowHeight(w), 100);
  // The requested 50x50 lies below the bounds of 120x90, so both sides are raised to the minimum.
  // Had the minimum been applied to the frame and not the inner area, these values would differ.
  ResizeWindow(w, Ignore, Ignore, 50, 50);
  EXPECT_EQ(WindowWidth(w), 120);
  EXPECT_EQ(WindowHeight(w), 90);
}

// What the dialog layout measures: a list's line, a panel's tab row, the screen; a
// container reports its size changes.
TEST_F(Gui, MeasurementsAndContainerResizes) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  const int list = ListViewGadget(Any, 0, 0, 100, 100);
  const int empty = ListItemHeight(list);
  EXPECT_GT(empty, 8);
  AddGadgetItem(list, -1, "one");
  // The line height must be known before the list has a row and must not change once it has one.
  // The count of 1 below also shows that measuring the empty list left no row behind.
  EXPECT_EQ(ListItemHeight(list), empty);
  EXPECT_EQ(CountGadgetItems(list), 1);
  UseGadgetList(5);
  const int panel = PanelGadget(Any, 0, 0, 200, 100);
  AddGadgetItem(panel, -1, "Tab");
  CloseGadgetList();
  EXPECT_GT(PanelTabRowHeight(panel), 8);
  // A gadget without tabs gives 0 here and not an error value, so a caller can add the result
  // without checking the kind.
  EXPECT_EQ(PanelTabRowHeight(list), 0);
  int sw = 0, sh = 0;
  PrimaryScreenSize(sw, sh);
  EXPECT_GT(sw, 0);
  EXPECT_GT(sh, 0);
  UseGadgetList(5);
  const int box = ContainerGadget(Any, 0, 0, 50, 50);
  CloseGadgetList();
  int calls = 0;
  // One ResizeGadget call changes both width and height and must still cause a single report. The
  // callback refers to a local counter, so it has to be removed before that counter goes out of
  // scope; the second resize proves the removal worked.
  SetContainerResizeCallback(box, [&] { ++calls; });
  ResizeGadget(box, 0, 0, 80, 60);
  EXPECT_EQ(calls, 1);
  SetContainerResizeCallback(box, {});
  ResizeGadget(box, 0, 0, 90, 60);
  EXPECT_EQ(calls, 1);
}

// ---- shortcuts --------------------------------------------------------------------------------

TEST_F(Gui, ShortcutWinsOverTheFocusedLineEdit) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  StringGadget(10, 5, 5, 200, 24, "abc");
  EditorGadget(11, 5, 40, 200, 100);
  // Return and Tab are the keys the two text gadgets would otherwise take for themselves, so they
  // show that the window's shortcut is asked before the focused gadget.
  AddKeyboardShortcut(5, 0x0D, 770);
  AddKeyboardShortcut(5, 0x09, 771);
  drain();
  SetActiveGadget(10);
  SendKey(5, 0x0D);
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 770);
  EXPECT_EQ(EventWindow(), 5);
  SetActiveGadget(11);
  SendKey(5, 0x09);
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 771);
  EXPECT_EQ(GetGadgetText(11), "");  // the editor never saw the Tab
  // Without the shortcut the keys reach the gadget again.
  RemoveKeyboardShortcut(5, All);
  SendKey(5, 0x09);
  EXPECT_EQ(GetGadgetText(11), "\t");
  drain();
}

TEST_F(Gui, AShortcutGadgetRecordsEvenTheWindowsKeys) {
  OpenWindow(4, 0, 0, 300, 200, "preferences");
  // A gadget that records shortcuts turns the order round: it gets the key before the window does.
  // Return is bound in this window, yet it must end up as the gadget's state and raise no menu
  // event.
  ShortcutGadget(1, 5, 5, 200, 24, 0);
  AddKeyboardShortcut(4, 0x0D, 84);
  drain();
  SetActiveGadget(1);
  SendKey(4, 0x0D);
  EXPECT_EQ(nextOf(MenuEvent, 100), NoEvent);
  EXPECT_EQ(GetGadgetState(1), 0x0D);
  // One key makes a shortcut: the next press replaces it.
  SendKey(4, ShortcutControl | 'K');
  SendKey(4, ShortcutAlt | 'B');
  EXPECT_EQ(GetGadgetState(1), ShortcutAlt | 'B');
}

TEST_F(Gui, ShortcutsBelongToTheirWindow) {
  OpenWindow(5, 0, 0, 300, 200, "a");
  StringGadget(10, 5, 5, 200, 24, "");
  OpenWindow(6, 0, 0, 300, 200, "b");
  StringGadget(20, 5, 5, 200, 24, "");
  AddKeyboardShortcut(5, ShortcutControl | 'S', 2);
  drain();
  SetActiveGadget(20);
  // The same key combination is sent to the window that has no such shortcut. Nothing may be
  // raised, although window 5 does have it and is open at the same time.
  SendKey(6, ShortcutControl | 'S');
  EXPECT_EQ(nextOf(MenuEvent, 100), NoEvent);
  SetActiveGadget(10);
  SendKey(5, ShortcutControl | 'S');
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventWindow(), 5);
  EXPECT_EQ(EventMenu(), 2);
  EXPECT_EQ(KeyboardShortcutItem(5, ShortcutControl | 'S'), 2);
  // A lookup that finds no shortcut gives -1, so 0 stays usable as an item number.
  EXPECT_EQ(KeyboardShortcutItem(6, ShortcutControl | 'S'), -1);
}

TEST_F(Gui, TypedTextAndKeysPassedOnPastTheShortcuts) {
  OpenWindow(5, 0, 0, 300, 200, "a");
  StringGadget(10, 5, 5, 200, 24, "");
  AddKeyboardShortcut(5, 'A', 7);
  AddKeyboardShortcut(5, 0x0D, 770);
  drain();
  SetActiveGadget(10);
  // Typed text passes the shortcuts like keys: "a" raises 7 and never reaches the line.
  SendText(5, "Ba b");
  EXPECT_EQ(GetGadgetText(10), "B b");
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 7);
  EXPECT_EQ(nextOf(MenuEvent, 50), NoEvent);
  // A delivered key reaches the line and raises nothing.
  DeliverKey(5, 'A');
  EXPECT_EQ(GetGadgetText(10), "B ba");
  DeliverKey(5, 0x0D);
  EXPECT_EQ(nextOf(MenuEvent, 50), NoEvent);
  SendKey(5, 0x0D);
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 770);
}

// A list's key filter sees keys after the window's shortcuts and before the list; what it
// posts to another gadget arrives later, as typed there (shortcuts included); focus loss
// reaches it too.
TEST_F(Gui, AKeyFilterPassesSwallowsAndPostsKeys) {
  OpenWindow(5, 0, 0, 300, 200, "main");
  StringGadget(10, 5, 5, 200, 24, "");
  AddKeyboardShortcut(5, 0x0D, 770);
  OpenWindow(6, 0, 0, 100, 100, "popup", WindowBorderLess, 5);
  ListViewGadget(20, 0, 0, 100, 80);
  StringGadget(21, 0, 80, 100, 20, "");
  for (const char* t : {"one", "two", "three"}) AddGadgetItem(20, -1, t);
  SetGadgetState(20, 0);
  AddKeyboardShortcut(6, 0x1B, 121);
  drain();
  std::vector<std::pair<int, int>> seen;  // kind, key
  // Returning true swallows the key and false lets the list have it. The mask removes the modifier
  // bits above the low 16, so Down is recognised with or without modifiers. Focus loss is no key,
  // so it is recorded but not posted on.
  SetGadgetKeyFilter(20, [&](const FilteredKey& k) {
    seen.emplace_back(int(k.kind), k.key);
    if (k.kind == FilteredKey::FocusLost || (k.key & 0xFFFF) == 0x28) return false;
    PostGadgetKey(10, k);
    return true;
  });
  // Activating a window takes effect through the event loop, so events are processed before focus
  // is set and keys are sent.
  SetActiveWindow(6);
  QApplication::processEvents();
  SetActiveGadget(20);
  SendKey(6, 0x28);  // Down: passed on, the list moves
  EXPECT_EQ(GetGadgetState(20), 1);
  SendKey(6, 0x1B);  // the window's shortcut first: the filter never sees it
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 121);
  SendText(6, "Ab");
  EXPECT_EQ(GetGadgetState(20), 1) << "swallowed keys do not reach the list";
  // Posting a key puts it off to the event loop, so the line is still empty here and gets its text
  // once events are processed.
  EXPECT_EQ(GetGadgetText(10), "") << "posted keys wait for the event loop";
  SendKey(6, 0x0D);
  QApplication::processEvents();
  EXPECT_EQ(GetGadgetText(10), "Ab");
  // The posted Return is typed into window 5: its shortcut raises 770 there.
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventWindow(), 5);
  EXPECT_EQ(EventMenu(), 770);
  // Each pair is kind and key, 0 for a press and 1 for a release. The press with code 0x1B is
  // missing because the window's shortcut took it, but its release still passes the filter. The
  // capital A appears as 0x10041, which is 0x41 plus the Shift bit, and the small b as plain 0x42.
  const std::vector<std::pair<int, int>> keys = {{0, 0x28}, {1, 0x28}, {1, 0x1B}, {0, 0x10041}, {1, 0x10041}, {0, 0x42}, {1, 0x42}, {0, 0x0D}, {1, 0x0D}};
  EXPECT_EQ(seen, keys);
  // Cleared so that the focus change below must be the one and only entry.
  seen.clear();
  SetActiveGadget(21);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, int(FilteredKey::FocusLost));
  // A key made from its virtual-key code alone.
  PostGadgetKey(10, {FilteredKey::KeyDown, 'Z', "z"});
  QApplication::processEvents();
  EXPECT_EQ(GetGadgetText(10), "Abz");
  // An empty filter removes the old one. Down then reaches the list directly and moves it from row
  // 1 to row 2, while the record of seen keys stays at one entry.
  SetGadgetKeyFilter(20, {});
  SetActiveGadget(20);
  SendKey(6, 0x28);
  EXPECT_EQ(GetGadgetState(20), 2);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_GE(ListFrameWidth(20), 0);
  EXPECT_EQ(ListFrameWidth(10), 0);
}

// Needs no fixture, since the conversion functions are called without any window. Each code goes
// to Qt's combined value and back, and has to come out unchanged with its modifier bits; 0 from
// the first step would mean that the key has no Qt counterpart.
TEST(Keys, VirtualKeysRoundTripThroughQt) {
  const int keys[] = {0x0D, 0x09, 0x1B, 0x41, 0x5A, 0x30, 0x39, 0x70, 0x87, 0x60, 0x69, 0x21, 0x28,
                      0x2E, 0xBB, 0xBD, 0x6B, 0x6D, 0x08, 0x20, ShortcutControl | 0x4E,
                      ShortcutControl | ShortcutShift | 0x26, ShortcutAlt | 0x73, ShortcutShift | 0x72};
  for (int k : keys) {
    int q = qtKeyFromKey(k);
    ASSERT_NE(q, 0) << std::hex << k;
    QKeyCombination c = QKeyCombination::fromCombined(q);
    EXPECT_EQ(keyFromQt(c.key(), c.keyboardModifiers()), k) << std::hex << k;
  }
  // What a keyboard reports for shifted and keypad keys.
  EXPECT_EQ(keyFromQt(Qt::Key_Backtab, Qt::ShiftModifier), ShortcutShift | 0x09);
  EXPECT_EQ(keyFromQt(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier), ShortcutControl | ShortcutShift | 0xBB);
  EXPECT_EQ(keyFromQt(Qt::Key_Enter, Qt::KeypadModifier), 0x0D);
  EXPECT_EQ(keyFromQt(Qt::Key_Shift, Qt::ShiftModifier), ShortcutShift | 0x10);
}

// ---- gadgets ----------------------------------------------------------------------------------

// One gadget of every kind, dumped and compared with the golden dump.
TEST_F(Gui, EveryKindDumpsAsExpected) {
  // Fixed numbers and positions keep the dump the same from run to run. A new gadget kind needs a
  // gadget here and a golden file written anew.
  OpenWindow(2, 0, 0, 800, 600, "All kinds");
  int img = CreateImage(1, 16, 16, 24, int(RGB(255, 0, 0)));
  ButtonGadget(1, 5, 5, 80, 24, "Button");
  ButtonImageGadget(2, 90, 5, 30, 24, img, ButtonToggle);
  CheckBoxGadget(3, 125, 5, 80, 24, "Check");
  SetGadgetState(3, 1);
  OptionGadget(4, 210, 5, 80, 24, "Option");
  TextGadget(5, 295, 5, 80, 24, "<b>plain</b>", TextBorder);
  StringGadget(6, 380, 5, 100, 24, "string");
  EditorGadget(7, 5, 35, 150, 60);
  SetGadgetText(7, "line 1\nline 2");
  ComboBoxGadget(8, 160, 35, 100, 24);
  AddGadgetItem(8, -1, "one");
  AddGadgetItem(8, -1, "two");
  SetGadgetState(8, 1);
  ListViewGadget(9, 265, 35, 100, 60);
  AddGadgetItem(9, -1, "a");
  ListIconGadget(10, 370, 35, 200, 60, "Name", 100);
  AddGadgetColumn(10, 1, "Size", 50);
  // A newline in the item text separates the columns, so this row holds "x.tw" under Name and "12"
  // under Size.
  AddGadgetItem(10, -1, "x.tw\n12");
  TreeGadget(11, 575, 35, 100, 60);
  AddGadgetItem(11, -1, "root", 0, 0);
  AddGadgetItem(11, -1, "child", 0, 1);
  ContainerGadget(12, 5, 100, 150, 80, ContainerSingle);
  ButtonGadget(13, 5, 5, 60, 24, "Inner");
  CloseGadgetList();
  PanelGadget(14, 160, 100, 200, 100);
  // Adding an item to a panel opens a page, and gadgets created next are placed on it until
  // another item is added or the list is closed. The text gadget below therefore belongs to the
  // first page and the second stays empty.
  AddGadgetItem(14, -1, "First");
  TextGadget(15, 5, 5, 80, 20, "on page 1");
  AddGadgetItem(14, -1, "Second");
  CloseGadgetList();
  ScrollAreaGadget(16, 365, 100, 120, 80, 300, 300);
  TextGadget(17, 0, 0, 80, 20, "scrolled");
  CloseGadgetList();
  FrameGadget(18, 490, 100, 150, 80, "Frame");
  ImageGadget(19, 645, 100, 16, 16, img);
  ProgressBarGadget(20, 5, 210, 100, 20, 0, 100);
  SetGadgetState(20, 40);
  ScrollBarGadget(21, 110, 210, 100, 20, 0, 100, 10);
  TrackBarGadget(22, 215, 210, 100, 20, 0, 10);
  SetGadgetState(22, 3);
  HyperLinkGadget(23, 320, 210, 100, 20, "link", RGB(0, 0, 255));
  ShortcutGadget(24, 425, 210, 100, 24, ShortcutControl | 'S');
  // The mixed case of the two file names matters: with plain byte order and with folded names
  // "A.tw" comes before "b.tw" either way, but the folder has to come ahead of both. The names are
  // checked separately after the dump.
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("sub");
  QFile(dir.filePath("b.tw")).open(QIODevice::WriteOnly);
  QFile(dir.filePath("A.tw")).open(QIODevice::WriteOnly);
  ExplorerListGadget(25, 5, 240, 150, 80, dir.path());
  ExplorerTreeGadget(26, 160, 240, 150, 80, dir.path());
  ExplorerComboGadget(27, 315, 240, 150, 24, "/usr/share");
  ContainerGadget(28, 0, 0, 10, 10);
  CloseGadgetList();
  ContainerGadget(29, 0, 0, 10, 10);
  CloseGadgetList();
  // The splitter takes over the two containers created just before it, so their own positions and
  // sizes of 10x10 no longer count.
  SplitterGadget(30, 470, 240, 200, 100, 28, 29, SplitterVertical | SplitterFirstFixed);
  SetGadgetState(30, 60);
  CanvasGadget(31, 5, 330, 100, 50);
  SpinGadget(32, 110, 330, 60, 24, 0, 9);
  SetGadgetState(32, 4);
  ScintillaGadget(33, 175, 330, 150, 60);
  SetGadgetText(33, "Debug 1");
  HideGadget(5, false);
  DisableGadget(6, true);

  QString dump = DumpWindow(2);
  // The explorer list names the temporary folder's entries; the tree's path varies.
  QString golden = QStringLiteral(TW_TESTDATA_DIR) + "/gui/allkinds.dump";
  // The temporary folder has a new name on each run, so its path is replaced by a fixed word
  // before comparing.
  dump.replace(dir.path(), "TMP");
  // With this variable set, the golden file is overwritten with the current dump, and the
  // comparison below then reads back what was just written. A run in this mode checks nothing
  // about the dump, so the changed file has to be read through by hand. The block's end closes the
  // file, which flushes it before it is read.
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDEN")) {
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dump.toUtf8());
  }
  // Compared as standard strings so that a failure prints readable text with the differing lines.
  EXPECT_EQ(dump.toStdString(), readFile(golden).toStdString());
  EXPECT_EQ(GetGadgetItemText(25, 0), "..");  // up, folders, then files by folded name
  EXPECT_EQ(GetGadgetItemText(25, 1), "sub/");
  EXPECT_EQ(GetGadgetItemText(25, 2), "A.tw");
  EXPECT_EQ(GetGadgetItemText(25, 3), "b.tw");
  // Markup stays text.
  auto* label = qobject_cast<QLabel*>(gadgetWidget(5));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  QString png = QStringLiteral(TW_BINARY_DIR) + "/allkinds.png";
  EXPECT_TRUE(GrabWindow(2, png));
  EXPECT_FALSE(QImage(png).isNull());
}

TEST_F(Gui, QueuedCanvasEventsReadTheirOwnKeysAndPositions) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  CanvasGadget(6, 0, 0, 300, 200, CanvasKeyboard);
  drain();
  QWidget* canvas = gadgetWidget(6);
  // Three events queued before any is handled, as fast typing gives them.
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // sendEvent works synchronously, so the canvas has queued its events by the time each call
  // returns, and nothing is taken from the queue between the three.
  QApplication::sendEvent(canvas, &a);
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 7), QPointF(40, 7), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, "B");
  QApplication::sendEvent(canvas, &b);
  std::vector<std::pair<int, int>> seen;
  while (int event = WindowEvent()) {
    if (event != GadgetEvent || EventGadget() != 6) continue;
    // The pairs hold two kinds of data: character and modifiers for input, x and y for a mouse
    // move. Were the attributes read from the live state, the first entry would already show the B
    // with Shift; each event must instead carry the values from the time it was raised.
    if (EventType() == EventTypeInput) seen.push_back({GetGadgetAttribute(6, AttributeInput), GetGadgetAttribute(6, AttributeModifiers)});
    if (EventType() == EventTypeMouseMove) seen.push_back({GetGadgetAttribute(6, AttributeMouseX), GetGadgetAttribute(6, AttributeMouseY)});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{'a', 0}, {40, 7}, {'B', ShortcutShift}}));
  // Outside the handling of an event the latest state is read.
  EXPECT_EQ(GetGadgetAttribute(6, AttributeInput), 'B');
}

TEST_F(Gui, ACentredEditorCentresEveryParagraphItHolds) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  EditorGadget(7, 5, 5, 280, 150, EditorReadOnly);
  // Centring is set before the text arrives, so it must belong to the document as a whole and hold
  // for paragraphs added later.
  SetGadgetAttribute(7, AttributeCentered, 1);
  SetGadgetText(7, "short\na much longer line");
  auto* editor = qobject_cast<QPlainTextEdit*>(gadgetWidget(7));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetGadgetAttribute(7, AttributeCentered), 1);
  EXPECT_EQ(editor->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
  // The first line starts further in than it would at the start.
  const QTextLayout* first = editor->document()->firstBlock().layout();
  ASSERT_GT(first->lineCount(), 0);
  EXPECT_GT(first->lineAt(0).naturalTextRect().left(), 40);
  SetGadgetAttribute(7, AttributeCentered, 0);
  EXPECT_EQ(editor->document()->defaultTextOption().alignment(), Qt::AlignLeft);
}

TEST_F(Gui, ReusedNumberFreesTheOldGadget) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  ContainerGadget(10, 0, 0, 100, 100);
  ButtonGadget(11, 0, 0, 50, 20, "inner");
  CloseGadgetList();
  // A QPointer turns null when its widget is destroyed. It is checked right after the number is
  // used again, with no event processing between, so the old widget has to be destroyed at once
  // and not at some later turn of the event loop.
  QPointer<QWidget> old = gadgetWidget(10);
  TextGadget(10, 0, 0, 50, 20, "new");
  EXPECT_TRUE(old.isNull());
  EXPECT_FALSE(IsGadget(11));  // it lived inside the freed container
  EXPECT_EQ(GadgetKind(10), Kind::Text);
  int img = CreateImage(Any, 8, 8);
  ButtonImageGadget(12, 0, 0, 20, 20, 0);
  SetGadgetAttribute(12, AttributeImage, img);
  EXPECT_EQ(GetGadgetAttribute(12, AttributeImage), img);
  int any = ButtonGadget(Any, 0, 0, 10, 10, "");
  // Numbers handed out for Any lie above 958, which keeps them apart from the lower numbers that
  // programs choose themselves.
  EXPECT_GT(any, 958);
  EXPECT_EQ(GadgetWindow(any), 5);
  FreeGadget(10);
  EXPECT_FALSE(IsGadget(10));
}

TEST_F(Gui, OnlyTheUsersChangesRaiseEvents) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  ButtonGadget(1, 0, 0, 50, 20, "b");
  TrackBarGadget(2, 0, 30, 100, 20, 0, 10);
  ListViewGadget(3, 0, 60, 100, 60);
  PanelGadget(4, 110, 0, 150, 100);
  AddGadgetItem(4, -1, "one");
  AddGadgetItem(4, -1, "two");
  CloseGadgetList();
  StringGadget(6, 0, 130, 100, 20, "");
  drain();
  // Qt widgets can signal a changed value whoever changed it, so the layer has to keep its own
  // setters quiet. Without that, a handler that updates a gadget would be called again by its own
  // update.
  SetGadgetState(2, 5);
  AddGadgetItem(3, -1, "x");
  AddGadgetItem(3, -1, "y");
  SetGadgetState(3, 1);
  SetGadgetState(4, 1);
  SetGadgetText(6, "typed by the program");
  ClearGadgetItems(3);
  EXPECT_EQ(nextOf(GadgetEvent, 50), NoEvent);
  // The same changes made through the widgets, as a user makes them, are reported.
  qobject_cast<QAbstractButton*>(gadgetWidget(1))->click();
  ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent);
  EXPECT_EQ(EventGadget(), 1);
  EXPECT_EQ(EventType(), EventTypeLeftClick);
  qobject_cast<QAbstractSlider*>(gadgetWidget(2))->setValue(7);
  ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent);
  EXPECT_EQ(EventGadget(), 2);
  EXPECT_EQ(GetGadgetState(2), 7);
}

TEST_F(Gui, DropsOnWindowsAndGadgets) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  ListIconGadget(1, 0, 0, 200, 100, "Files", 100);
  EnableWindowDrop(5, true);
  EnableGadgetDrop(1, true);
  drain();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.tw"), QUrl::fromLocalFile("/tmp/b c.tw")});
  auto drop = [&](QWidget* on) {
    // As a real drag does: the target accepts the enter first.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDropEvent e(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &e);
  };
  // In a scroll area it is the viewport, not the outer widget, that receives drag and drop events,
  // so the drop is sent there. It must still be reported under the gadget's number.
  drop(qobject_cast<QAbstractScrollArea*>(gadgetWidget(1))->viewport());
  ASSERT_EQ(nextOf(GadgetDropEvent), GadgetDropEvent);
  EXPECT_EQ(EventGadget(), 1);
  // The dropped files arrive as plain local paths joined by newlines. The space in the second name
  // shows that paths are not left in their encoded URL form.
  EXPECT_EQ(EventDropText(), "/tmp/a.tw\n/tmp/b c.tw");
  drop(windowWidget(5));
  ASSERT_EQ(nextOf(WindowDropEvent), WindowDropEvent);
  EXPECT_EQ(EventWindow(), 5);
  EXPECT_EQ(EventDropText(), "/tmp/a.tw\n/tmp/b c.tw");
}

// A private drag is taken only where its type is accepted; the event names the type and the
// row under the pointer, files and text their own kinds.
TEST_F(Gui, PrivateDropsCarryTheirTypeAndRow) {
  OpenWindow(5, 0, 0, 300, 300, "t");
  ListViewGadget(1, 0, 0, 200, 200);
  for (const char* row : {"a", "b", "c"}) AddGadgetItem(1, -1, row);
  StringGadget(2, 0, 210, 200, 20, "");
  // Each accepted private type is registered separately with its own action, and the second call
  // adds to the first: the cases below succeed with both 3 and 4.
  EnableGadgetPrivateDrop(1, 3, DragCopy);
  EnableGadgetPrivateDrop(1, 4, DragMove);
  drain();
  // A refused drop returns false and must queue nothing, which the wait after the three refusals
  // confirms.
  EXPECT_FALSE(DropOnGadget(1, 0, 2));  // a type it does not take
  EXPECT_FALSE(DropOnGadget(1, 0, DropText, "x"));  // no file or text drops enabled
  EXPECT_FALSE(DropOnGadget(2, -1, 3));
  EXPECT_EQ(nextOf(GadgetDropEvent, 100), NoEvent);
  struct Case {
    // Row -1 stands for a drop that hits no row; it is accepted like the others and handed on as
    // the event's data.
    int row, type;
  } cases[] = {{1, 3}, {2, 4}, {-1, 4}};
  for (const Case& c : cases) {
    ASSERT_TRUE(DropOnGadget(1, c.row, c.type)) << c.type;
    ASSERT_EQ(nextOf(GadgetDropEvent), GadgetDropEvent);
    EXPECT_EQ(EventGadget(), 1);
    EXPECT_EQ(EventType(), c.type);
    EXPECT_EQ(EventData(), c.row);
  }
  // This one switch turns on text as well as files: the text drop refused above now succeeds.
  EnableGadgetDrop(1, true);
  ASSERT_TRUE(DropOnGadget(1, 0, DropText, "x y"));
  ASSERT_EQ(nextOf(GadgetDropEvent), GadgetDropEvent);
  EXPECT_EQ(EventType(), DropText);
  EXPECT_EQ(EventDropText(), "x y");
  ASSERT_TRUE(DropOnGadget(1, 2, DropFiles, "/tmp/a\n/tmp/b"));
  ASSERT_EQ(nextOf(GadgetDropEvent), GadgetDropEvent);
  EXPECT_EQ(EventType(), DropFiles);
  EXPECT_EQ(EventData(), 2);
  EXPECT_EQ(EventDropText(), "/tmp/a\n/tmp/b");
  // Turning file drops off keeps the private ones.
  EnableGadgetDrop(1, false);
  EXPECT_FALSE(DropOnGadget(1, 0, DropFiles, "/tmp/a"));
  EXPECT_TRUE(DropOnGadget(1, 0, 3));
}

TEST_F(Gui, FontsAndColours) {
  OpenWindow(5, 0, 0, 300, 200, "t", WindowSystemMenu | WindowTitleBar | WindowSizeGadget);
  TextGadget(1, 0, 0, 100, 20, "text");
  int font = LoadFont(Any, "DejaVu Sans Mono", 13, FontBold | FontItalic);
  ASSERT_TRUE(IsFont(font));
  SetGadgetFont(1, font);
  QFont f = gadgetWidget(1)->font();
  EXPECT_EQ(f.family(), "DejaVu Sans Mono");
  EXPECT_EQ(f.pointSize(), 13);
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.italic());
  // Font 0 takes the gadget back to its default font, so bold must be gone.
  SetGadgetFont(1, 0);
  EXPECT_FALSE(gadgetWidget(1)->font().bold());
  StringGadget(2, 0, 30, 100, 20, "");
  SetGadgetColor(2, ColorFront, int(RGB(200, 10, 20)));
  EXPECT_EQ(GetGadgetColor(2, ColorFront), int(RGB(200, 10, 20)));
  SetGadgetColor(2, ColorBack, int(RGB(1, 2, 3)));
  EXPECT_EQ(GetGadgetColor(2, ColorBack), int(RGB(1, 2, 3)));
  // DefaultColor removes the gadget's own colour. What is read afterwards depends on the palette,
  // so the check is just that the old colour has gone.
  SetGadgetColor(2, ColorFront, DefaultColor);
  EXPECT_NE(GetGadgetColor(2, ColorFront), int(RGB(200, 10, 20)));
  // The inner size never goes below the window's bounds.
  WindowBounds(5, 200, 150);
  ResizeWindow(5, Ignore, Ignore, 100, 100);
  EXPECT_EQ(WindowWidth(5), 200);
  EXPECT_EQ(WindowHeight(5), 150);
}

TEST_F(Gui, ResizeWithIgnoreKeepsValues) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  ButtonGadget(1, 10, 20, 30, 40, "b");
  // Ignore keeps x at 10 and the width at 30, while y goes from 20 to 25 and the height from 40 to
  // 45.
  ResizeGadget(1, Ignore, 25, Ignore, 45);
  EXPECT_EQ(GadgetX(1), 10);
  EXPECT_EQ(GadgetY(1), 25);
  EXPECT_EQ(GadgetWidth(1), 30);
  EXPECT_EQ(GadgetHeight(1), 45);
  int w, h;
  GetRequiredSize(1, w, h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

TEST_F(Gui, ItemsAndItemData) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  TreeGadget(1, 0, 0, 100, 100);
  AddGadgetItem(1, -1, "a", 0, 0);
  AddGadgetItem(1, -1, "a1", 0, 1);
  AddGadgetItem(1, -1, "b", 0, 0);
  AddGadgetItem(1, 2, "a2", 0, 1);  // inserted before "b"'s position: beside it
  ASSERT_EQ(CountGadgetItems(1), 4);
  SetGadgetItemData(1, 3, 77);
  EXPECT_EQ(GetGadgetItemData(1, 3), 77);
  ListIconGadget(2, 0, 0, 200, 100, "Name", 80);
  AddGadgetColumn(2, 1, "Size", 40);
  AddGadgetItem(2, -1, "f\n1");
  // Inserting at 0 pushes the earlier row down, so "e" is row 0 and "f" is row 1.
  AddGadgetItem(2, 0, "e\n2");
  EXPECT_EQ(GetGadgetItemText(2, 0, 1), "2");
  EXPECT_EQ(GetGadgetItemText(2, 1, 0), "f");
  // Removing the first column moves the rest to the left: the size, read as column 1 before, is
  // now found in column 0.
  RemoveGadgetColumn(2, 0);
  EXPECT_EQ(GetGadgetItemText(2, 0, 0), "2");
  EXPECT_EQ(GetGadgetAttribute(2, AttributeColumnCount), 1);
  ComboBoxGadget(3, 0, 0, 100, 20, ComboBoxEditable);
  AddGadgetItem(3, -1, "x");
  SetGadgetText(3, "typed");
  EXPECT_EQ(GetGadgetText(3), "typed");
}

// A hand on a list icon's header reports the column and leaves the rows in their order; the
// arrow is the program's, shown only once it sets one.
TEST_F(Gui, HeaderClicksReportTheColumnAndTheArrowIsSetApart) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  ListIconGadget(1, 0, 0, 280, 150, "Name", 100, ListIconColumnClicks);
  AddGadgetColumn(1, 1, "Value", 100);
  ListIconGadget(2, 0, 150, 280, 50, "Plain", 100);
  AddGadgetItem(1, -1, "b\n1");
  AddGadgetItem(1, -1, "a\n2");
  HideWindow(5, false);
  drain();
  // Row -1 addresses the header, so this reads a column's title.
  EXPECT_EQ(GetGadgetItemText(1, -1, 1), "Value");
  EXPECT_FALSE(DumpWindow(5).contains("sort="));
  for (int column : {1, 0}) {
    // Both columns are 100 wide, so the press lands in the middle of one: x is 150 for column 1
    // and 50 for column 0. The 8 keeps it inside the header's height.
    SendMouse(1, {QPoint(column * 100 + 50, 8)});
    ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent) << column;
    EXPECT_EQ(EventGadget(), 1);
    EXPECT_EQ(EventType(), EventTypeColumnClick);
    EXPECT_EQ(EventData(), column);
    drain();
  }
  // A list that did not ask for them raises nothing.
  SendMouse(2, {QPoint(50, 8)});
  EXPECT_EQ(nextOf(GadgetEvent, 300), NoEvent);
  EXPECT_FALSE(DumpWindow(5).contains("sort="));
  EXPECT_EQ(GetGadgetItemText(1, 0), "b");
  // The arguments are list, column and direction. -1 is dumped as "1-" for column 1 and +1 as "0+"
  // for column 0, while column -1 takes the arrow away. The first row still reads "b" afterwards,
  // since setting an arrow sorts nothing.
  SetColumnSortIndicator(1, 1, -1);
  EXPECT_TRUE(DumpWindow(5).contains("columns=2 items=2 sort=1-")) << DumpWindow(5).toStdString();
  SetColumnSortIndicator(1, 0, 1);
  EXPECT_TRUE(DumpWindow(5).contains("columns=2 items=2 sort=0+")) << DumpWindow(5).toStdString();
  EXPECT_EQ(GetGadgetItemText(1, 0), "b");
  SetColumnSortIndicator(1, -1, 0);
  EXPECT_FALSE(DumpWindow(5).contains("sort="));
}

TEST_F(Gui, ListsKeepTheirTopRowAndStartDragsFromRows) {
  OpenWindow(5, 0, 0, 300, 200, "t");
  ListIconGadget(1, 0, 0, 200, 100, "Name", 80);
  ListViewGadget(2, 0, 100, 200, 100);
  for (int i = 0; i < 60; ++i) AddGadgetItem(1, -1, QString("row %1\n%1").arg(i)), AddGadgetItem(2, -1, QString("row %1").arg(i));
  for (int g : {1, 2}) {
    EXPECT_EQ(GetGadgetTopItem(g), 0) << g;
    SetGadgetTopItem(g, 20);
    EXPECT_EQ(GetGadgetTopItem(g), 20) << g;
    SetGadgetTopItem(g, 999);  // past the end: as far as the list scrolls
    EXPECT_GT(GetGadgetTopItem(g), 20) << g;
    // Scrolled back to the top so that the presses below, near the upper edge, begin on a known
    // row.
    SetGadgetTopItem(g, 0);
  }
  drain();
  // Plays a press, a move with the button held and a release on the viewport. Positions are also
  // given in global coordinates, as a real mouse event carries both.
  auto press = [](int gadget, QPoint from, QPoint to) {
    QWidget* viewport = static_cast<QAbstractScrollArea*>(gadgetWidget(gadget))->viewport();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), b, held, Qt::NoModifier);
      QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  };
  // Counts the drag starts of one gadget and empties the queue as it goes, so each call sees just
  // what has happened since the last one.
  auto dragStarts = [&](int gadget) {
    int count = 0;
    while (WaitWindowEvent(50) != NoEvent)
      if (EventGadget() == gadget && EventType() == EventTypeDragStart) ++count;
    return count;
  };
  for (int g : {1, 2}) {
    // A move of 50 pixels counts as a drag and one of a single pixel does not, so the start
    // depends on the distance and not on just any movement with the button down.
    press(g, {10, 5}, {60, 5});
    EXPECT_EQ(dragStarts(g), 1) << "a drag from a row, gadget " << g;
    press(g, {10, 5}, {11, 5});
    EXPECT_EQ(dragStarts(g), 0) << "a click is no drag, gadget " << g;
  }
  ClearGadgetItems(2);
  press(2, {10, 5}, {60, 5});
  EXPECT_EQ(dragStarts(2), 0) << "no row under the press";
}

TEST_F(Gui, ItemDumpShowsLevelColumnsImageColoursAndSelection) {
  ASSERT_NE(CreateImage(7, 16, 16), 0);
  OpenWindow(5, 0, 0, 400, 300, "t");
  TreeGadget(1, 0, 0, 100, 100);
  AddGadgetItem(1, -1, "top", 7, 0);
  AddGadgetItem(1, -1, "child \"quoted\"", 0, 1);
  AddGadgetItem(1, -1, "grandchild", 0, 2);
  // The colour is dumped as six hex digits in the order red, green, blue, so 255, 0, 16 becomes
  // FF0010. The number after "front" or "back" is the column: the default column gives "front0",
  // and the explicit 1 on the list icon below gives "back1".
  SetGadgetItemColor(1, 1, ColorFront, int(RGB(255, 0, 16)));
  SetGadgetItemState(1, 2, ItemSelected);
  ListIconGadget(2, 0, 0, 200, 100, "Name", 80);
  AddGadgetColumn(2, 1, "Size", 40);
  AddGadgetItem(2, -1, "f\n1");
  SetGadgetItemColor(2, 0, ColorBack, int(RGB(0, 128, 255)), 1);
  SetGadgetItemImage(2, 0, 7);
  ListViewGadget(3, 0, 0, 100, 100);
  AddGadgetItem(3, -1, "one");
  AddGadgetItem(3, -1, "two", 7);
  SetGadgetState(3, 1);
  ComboBoxGadget(4, 0, 0, 100, 20);
  AddGadgetItem(4, -1, "x");
  AddGadgetItem(4, -1, "y", 7);
  SetGadgetState(4, 0);
  // A line holds the row, its level in the tree, one quoted text per column and the image number,
  // then any colours and the selection. Rows are numbered straight through whatever their level,
  // and quotes inside a text are escaped so that a line can still be split reliably.
  EXPECT_EQ(DumpGadgetItems(1), (QStringList{"item 0 0 \"top\" image 7", "item 1 1 \"child \\\"quoted\\\"\" image 0 front0 FF0010",
                                             "item 2 2 \"grandchild\" image 0 selected"}));
  EXPECT_EQ(DumpGadgetItems(2), (QStringList{"item 0 0 \"f\" \"1\" image 7 back1 0080FF"}));
  EXPECT_EQ(DumpGadgetItems(3), (QStringList{"item 0 0 \"one\" image 0", "item 1 0 \"two\" image 7 selected"}));
  EXPECT_EQ(DumpGadgetItems(4), (QStringList{"item 0 0 \"x\" image 0 selected", "item 1 0 \"y\" image 7"}));
  // An unknown gadget number gives an empty list, so a caller need not check first.
  EXPECT_TRUE(DumpGadgetItems(999).isEmpty());
  const std::vector<int> numbers = WindowGadgets(5);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
  // The window goes first, since its gadgets still show image 7 until they are closed.
  CloseWindow(5);
  FreeImage(7);
}

// A batch of rows must leave each list as clear, add and colour calls would: old rows and
// selection gone, texts, columns and colours as given, and every row reachable by number after.
TEST_F(Gui, SetItemsMatchesClearAddAndColour) {
  OpenWindow(5, 0, 0, 400, 300, "t");
  const QStringList rows = {"a\n1", "b", "c\n3"};
  const std::vector<ItemColors> colours = {{int(RGB(255, 0, 16)), DefaultColor}, {}, {DefaultColor, int(RGB(0, 128, 255))}};
  for (const bool withColours : {true, false}) {
    for (const int kind : {0, 1}) {
      SCOPED_TRACE(QString("kind %1 colours %2").arg(kind).arg(withColours).toStdString());
      // Gadget 1 is the reference, filled by single calls, and gadget 2 gets the same rows as a
      // batch. Using the numbers again in each round frees the gadgets of the round before.
      for (const int g : {1, 2}) {
        if (kind == 0) {
          ListIconGadget(g, 0, 0, 200, 100, "Name", 80);
          AddGadgetColumn(g, 1, "Size", 40);
        } else {
          ListViewGadget(g, 0, 0, 100, 100);
        }
        // Four old rows with the last one selected outnumber the three new ones, so a batch that
        // merely overwrote rows would leave a fourth row or a stale selection behind.
        for (const char* old : {"old0", "old1", "old2", "old3"}) AddGadgetItem(g, -1, old);
        SetGadgetState(g, 3);
      }
      // Colours are given just to the list icon; the plain list view takes an empty vector, which
      // stands for no colours at all.
      const std::vector<ItemColors> given = withColours && kind == 0 ? colours : std::vector<ItemColors>{};
      ClearGadgetItems(1);
      for (int i = 0; i < rows.size(); ++i) {
        AddGadgetItem(1, -1, rows[i]);
        if (!given.empty()) {
          SetGadgetItemColor(1, i, ColorFront, given[std::size_t(i)].front);
          SetGadgetItemColor(1, i, ColorBack, given[std::size_t(i)].back);
        }
      }
      SetGadgetItems(2, rows, given);
      EXPECT_EQ(DumpGadgetItems(2), DumpGadgetItems(1));
      EXPECT_EQ(CountGadgetItems(2), 3);
      EXPECT_EQ(GetGadgetState(2), -1);
      // Changing one row by its number after the batch checks that the new rows are numbered
      // properly and not merely displayed.
      SetGadgetItemText(2, 2, "z");
      EXPECT_EQ(GetGadgetItemText(2, 2), "z");
      SetGadgetItems(2, {}, {});
      EXPECT_EQ(CountGadgetItems(2), 0);
    }
  }
  CloseWindow(5);
}

TEST_F(Gui, SplitterKeepsItsFixedSide) {
  struct Case {
    std::uint32_t flags;
    bool firstKept, secondKept;
  };
  for (Case c : {Case{SplitterFirstFixed, true, false}, Case{SplitterSecondFixed, false, true}}) {
    OpenWindow(5, 0, 0, 500, 400, "t");
    ContainerGadget(1, 0, 0, 10, 10);
    CloseGadgetList();
    ContainerGadget(2, 0, 0, 10, 10);
    CloseGadgetList();
    // Without the vertical flag the two parts lie one above the other, so the state is the height
    // of the upper one. Had the bar a height of 4, the parts would start at 100 and 196.
    SplitterGadget(3, 0, 0, 400, 300, 1, 2, c.flags);
    SetGadgetState(3, 100);
    QCoreApplication::processEvents();
    int first = GadgetHeight(1), second = GadgetHeight(2);
    ASSERT_EQ(first, 100);
    // The 80 extra pixels must go wholly to the part that is not fixed. With a bar of 4, a fixed
    // first part gives 100 and 276, a fixed second part 180 and 196.
    ResizeGadget(3, Ignore, Ignore, Ignore, 380);
    QCoreApplication::processEvents();
    EXPECT_EQ(GadgetHeight(1) == first, c.firstKept) << c.flags;
    EXPECT_EQ(GadgetHeight(2) == second, c.secondKept) << c.flags;
    // The bar's height is what the two parts left over of the first 300 pixels, so the same amount
    // has to be missing from 380.
    EXPECT_EQ(GadgetHeight(1) + GadgetHeight(2), 380 - (300 - first - second));
    CloseWindow(5);
  }
}

// Turned round, the splitter keeps its two gadgets, their share and their minimum sizes along
// the new direction; freeing it frees both.
TEST_F(Gui, SplitterTurnsRoundItsGadgets) {
  OpenWindow(5, 0, 0, 500, 400, "t");
  ContainerGadget(1, 0, 0, 10, 10);
  CloseGadgetList();
  ContainerGadget(2, 0, 0, 10, 10);
  CloseGadgetList();
  SplitterGadget(3, 0, 0, 400, 300, 1, 2, SplitterVertical);
  SetGadgetAttribute(3, AttributeFirstMinimumSize, 80);
  SetGadgetAttribute(3, AttributeSecondMinimumSize, 90);
  // 200 of 400 pixels puts the bar in the middle. After the turn that share must become about 150
  // of 300, and the tolerance of 5 leaves room for the bar.
  SetGadgetState(3, 200);
  QCoreApplication::processEvents();
  ASSERT_EQ(GadgetWidth(1), 200);
  EXPECT_EQ(GadgetY(1), GadgetY(2));
  TurnSplitter(3, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(GadgetX(1), GadgetX(2));
  EXPECT_GT(GadgetY(2), GadgetY(1));
  EXPECT_EQ(GadgetWidth(1), 400);
  EXPECT_NEAR(GadgetHeight(1), 150, 5);
  EXPECT_EQ(GetGadgetAttribute(3, AttributeFirstMinimumSize), 80);
  EXPECT_EQ(GetGadgetAttribute(3, AttributeSecondMinimumSize), 90);
  // While the parts stood side by side the minimum limited the width. After the turn it has to
  // limit the height instead, so the old width limit must be lifted again.
  EXPECT_EQ(gadgetWidget(1)->minimumWidth(), 0);
  TurnSplitter(3, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(GadgetY(1), GadgetY(2));
  EXPECT_EQ(GetGadgetAttribute(3, AttributeSecondMinimumSize), 90);
  // Freeing the splitter takes the containers along, so their numbers are no longer valid
  // afterwards.
  FreeGadget(3);
  EXPECT_FALSE(IsGadget(1));
  EXPECT_FALSE(IsGadget(2));
  CloseWindow(5);
}

// Swapped, the parts change places with their own fixed side: a resize still keeps the
// fixed part's size, now on the other side.
TEST_F(Gui, SplitterPartsSwapAndExchange) {
  OpenWindow(5, 0, 0, 500, 400, "t");
  for (int n : {1, 2, 4}) {
    ContainerGadget(n, 0, 0, 10, 10);
    CloseGadgetList();
  }
  SplitterGadget(3, 0, 0, 400, 300, 1, 2, SplitterVertical | SplitterSecondFixed);
  SetGadgetAttribute(3, AttributeFirstMinimumSize, 30);
  SetGadgetAttribute(3, AttributeSecondMinimumSize, 40);
  SetGadgetState(3, 300);
  QCoreApplication::processEvents();
  // The bar's width is not known in advance, so the fixed size is read from the gadget: it is what
  // 400 leaves after the 300 and the bar.
  const int fixed = GadgetWidth(2);
  SwapSplitterGadgets(3);
  QCoreApplication::processEvents();
  EXPECT_LT(GadgetX(2), GadgetX(1));
  EXPECT_EQ(GadgetWidth(2), fixed);
  // The state gives the size of the part that now comes first, which after the swap is gadget 2.
  // The minimum sizes, by contrast, stay with the position, so the first still reads 30 and the
  // second 40.
  EXPECT_EQ(GetGadgetState(3), fixed);
  EXPECT_EQ(GetGadgetAttribute(3, AttributeFirstMinimumSize), 30);
  EXPECT_EQ(GetGadgetAttribute(3, AttributeSecondMinimumSize), 40);
  ResizeGadget(3, Ignore, Ignore, 480, Ignore);
  QCoreApplication::processEvents();
  // The splitter grew from 400 to 480, and gadget 1 must have taken those 80 pixels, since gadget
  // 2 is still the fixed part.
  EXPECT_EQ(GadgetWidth(2), fixed);
  // The exchanged part goes back to the window, shown, where a layout can place it.
  SetSplitterGadget(3, 1, 4);
  QCoreApplication::processEvents();
  EXPECT_EQ(gadgetWidget(1)->parentWidget(), gadgetWidget(3)->parentWidget());
  EXPECT_TRUE(IsGadget(1));
  EXPECT_EQ(gadgetWidget(4)->parentWidget(), gadgetWidget(3));
  CloseWindow(5);
}

// A narrow panel's tabs wrap onto rows; each tab and each row is clicked where it shows, as a
// hand would; a hidden gadget cannot be clicked.
// A combo box item is picked as a hand does, through the opened list; a container's options
// are clicked by their place among its options.
TEST_F(Gui, ClicksPickComboItemsAndContainerOptions) {
  OpenWindow(5, 0, 0, 400, 300, "t");
  ComboBoxGadget(1, 0, 0, 150, 25);
  for (const char* item : {"one", "two", "three"}) AddGadgetItem(1, -1, item);
  SetGadgetState(1, 0);
  ContainerGadget(2, 0, 40, 200, 150);
  TextGadget(3, 0, 0, 100, 20, "label");
  for (int i = 0; i < 3; ++i) OptionGadget(10 + i, 0, 25 + 25 * i, 150, 20, QStringLiteral("option %1").arg(i));
  CloseGadgetList();
  QCoreApplication::processEvents();
  drain();
  // The second argument is the item's index. Index 3 is refused below because the box has three
  // items, 0 to 2, and even the refused click must leave no opened list behind.
  ASSERT_TRUE(ClickGadget(1, 2));
  EXPECT_EQ(GetGadgetState(1), 2);
  ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent);
  EXPECT_EQ(EventGadget(), 1);
  EXPECT_FALSE(ClickGadget(1, 3));
  drain();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The index counts options alone, so the label before them is passed over and 1 means gadget 11.
  // The event names that option and not the container.
  ASSERT_TRUE(ClickGadget(2, 1));
  EXPECT_EQ(GetGadgetState(11), 1);
  ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent);
  EXPECT_EQ(EventGadget(), 11);
  ASSERT_TRUE(ClickGadget(2, 2));
  // Options in one container exclude each other, so choosing gadget 12 has to clear gadget 11.
  EXPECT_EQ(GetGadgetState(11), 0);
  EXPECT_EQ(GetGadgetState(12), 1);
  EXPECT_FALSE(ClickGadget(2, 3));
}

TEST_F(Gui, ClicksOnWrappedTabsAndListRows) {
  OpenWindow(5, 0, 0, 500, 400, "t");
  PanelGadget(1, 0, 0, 150, 200);
  for (const char* title : {"Procedures", "Project", "Explorer", "WebView"}) AddGadgetItem(1, -1, title);
  CloseGadgetList();
  ListIconGadget(2, 200, 0, 200, 200, "Name", 100);
  // Rows wider than the view are clicked in their shown part.
  AddGadgetColumn(2, 1, "Text", 400);
  for (int i = 0; i < 30; ++i) AddGadgetItem(2, -1, QStringLiteral("row %1").arg(i));
  SetGadgetAttribute(1, AttributeTabsWrap, 1);
  QCoreApplication::processEvents();
  // How many rows the tabs need depends on the font, so the pattern accepts two to four.
  EXPECT_TRUE(DumpWindow(5).contains(QRegularExpression("panel 1 0,0 150x200 \"Procedures\" 0 tabs=4 rows=[2-4]")))
      << DumpWindow(5).toStdString();
  EXPECT_EQ(DumpGadgetItems(1).join('\n').toStdString(),
            "item 0 0 \"Procedures\" image 0 selected\nitem 1 0 \"Project\" image 0\n"
            "item 2 0 \"Explorer\" image 0\nitem 3 0 \"WebView\" image 0");
  // The bar is as high as its rows and the page starts below them.
  EXPECT_GT(PanelTabRowHeight(1), 40);
  EXPECT_LE(GetGadgetAttribute(1, AttributeItemHeight), 200 - PanelTabRowHeight(1));
  drain();
  // The panel starts on tab 0, and each entry differs from the one before it, so each click is a
  // real change that must raise an event. The last one ends on tab 0 again, which the presses
  // below rely on.
  for (int tab : {3, 1, 2, 0}) {
    ASSERT_TRUE(ClickGadget(1, tab)) << tab;
    EXPECT_EQ(GetGadgetState(1), tab);
    ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent) << tab;
    EXPECT_EQ(EventGadget(), 1);
  }
  // The current tab's row is the one next to the page: a press on the top row brings that row
  // down, so the same place at the bottom then holds the tab just chosen.
  QTabBar* bar = static_cast<QTabWidget*>(gadgetWidget(1))->tabBar();
  auto press = [bar](QPoint at) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
  };
  press(QPoint(3, bar->height() - 3));
  EXPECT_EQ(GetGadgetState(1), 0);
  press(QPoint(3, 3));
  const int chosen = GetGadgetState(1);
  EXPECT_NE(chosen, 0);
  press(QPoint(3, bar->height() - 3));
  EXPECT_EQ(GetGadgetState(1), chosen);
  SetGadgetState(1, 0);
  drain();
  EXPECT_FALSE(ClickGadget(1, 4));
  // True asks for a double click. Row 25 of 30 lies outside the part first shown, so the list has
  // to scroll to it before it can be pressed.
  ASSERT_TRUE(ClickGadget(2, 25, true));
  EXPECT_EQ(GetGadgetState(2), 25);
  bool doubled = false;
  // A double click may bring other gadget events with it, so they are taken one by one until the
  // double click is found or the wait runs out.
  for (int e; !doubled && (e = nextOf(GadgetEvent)) == GadgetEvent;)
    doubled = EventGadget() == 2 && EventType() == EventTypeLeftDoubleClick;
  EXPECT_TRUE(doubled);
  ASSERT_TRUE(ClickGadget(2, 3));
  EXPECT_EQ(GetGadgetState(2), 3);
  EXPECT_FALSE(ClickGadget(2, 30));
  // A row wider than the view is pressed where it shows, not in the middle of its full width.
  AddGadgetColumn(2, 1, "Text", 600);
  QCoreApplication::processEvents();
  drain();
  ASSERT_TRUE(ClickGadget(2, 7, true));
  EXPECT_EQ(GetGadgetState(2), 7);
  doubled = false;
  for (int e; !doubled && (e = nextOf(GadgetEvent)) == GadgetEvent;)
    doubled = EventGadget() == 2 && EventType() == EventTypeLeftDoubleClick;
  EXPECT_TRUE(doubled);
  // Once hidden, the list refuses clicks with and without a row number; a number that belongs to
  // no gadget is refused in the same way.
  HideGadget(2, true);
  EXPECT_FALSE(ClickGadget(2, 3));
  EXPECT_FALSE(ClickGadget(2));
  EXPECT_FALSE(ClickGadget(99));
  // Facing right, the tabs stand in one column and do not wrap.
  SetGadgetAttribute(1, AttributeTabSide, 1);
  EXPECT_TRUE(DumpWindow(5).contains("tabs=4 side=1\n")) << DumpWindow(5).toStdString();
  CloseWindow(5);
}

// ---- menus, toolbar, status bar ------------------------------------------------------------

TEST_F(Gui, MenusToolbarAndStatusBar) {
  OpenWindow(2, 0, 0, 400, 300, "main");
  int img = CreateImage(Any, 16, 16);
  CreateMenu(0, 2);
  MenuTitle("File");
  // The tab character separates the label from the shortcut text, and the dump keeps both. Items
  // go to the menu opened last, so the order of these calls builds the tree.
  MenuItem(1, "New\tCtrl+N", img);
  MenuBar();
  OpenSubMenu("Recent");
  MenuItem(164, "a.tw");
  CloseSubMenu();
  MenuTitle("Edit");
  MenuItem(18, "Undo");
  SetMenuItemState(0, 18, true);
  DisableMenuItem(0, 1, true);
  // The dump shows the nesting by indentation: titles at the edge, items two spaces in and the
  // entries of a submenu four. The checked and disabled states set above are appended to their
  // items.
  EXPECT_EQ(DumpMenu(0), (QStringList{"File", "  1 New\tCtrl+N (disabled) {image " + QString::number(img) + "}", "  ---",
                                      "  > Recent", "    164 a.tw", "Edit", "  18 Undo [x]"}));
  CreateToolBar(0, 2);
  ToolBarImageButton(5, img);
  ToolBarSeparator();
  ToolBarImageButton(6, img, true);
  EXPECT_GT(ToolBarHeight(0), 0);
  SetToolBarButtonState(0, 6, true);
  EXPECT_TRUE(GetToolBarButtonState(0, 6));
  DisableToolBarButton(0, 5, true);
  ToolBarToolTip(0, 6, "Use <&Debugger>");
  const QString i = QString::number(img);
  EXPECT_EQ(DumpToolBar(0), (QStringList{"5 image " + i + " disabled \"\"", "---", "6 image " + i + " toggle on \"Use <&Debugger>\""}));
  drain();
  auto* bar = windowWidget(2)->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  // The separator counts as an action too, so index 2 is the second button. Toolbar buttons raise
  // the same menu event as menu items, with the button's number as the item.
  bar->actions().at(0)->trigger();  // disabled: nothing
  bar->actions().at(2)->trigger();
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 6);
  EXPECT_EQ(nextOf(MenuEvent, 50), NoEvent);
  SetClipboardText("copied \u00e4");
  EXPECT_EQ(GetClipboardText(), QString::fromUtf8("copied ä"));
  CreateStatusBar(0, 2);
  AddStatusBarField(100);
  AddStatusBarField(Ignore);
  StatusBarText(0, 1, "ready");
  EXPECT_EQ(GetStatusBarText(0, 1), "ready");
  EXPECT_GT(StatusBarHeight(0), 0);
  CreatePopupMenu(9);
  MenuItem(782, "Open");
  MenuItem(783, "View");
  // A popup menu normally waits for a choice. The responder gives the chosen item instead, and
  // that must come out as an ordinary menu event for the window named in the call.
  SetResponder([](const RequesterCall& call) {
    RequesterAnswer a;
    if (call.kind == Requester::PopupMenu && call.menu == 9) a.result = 783;
    return a;
  });
  drain();
  DisplayPopupMenu(9, 2);
  ASSERT_EQ(nextOf(MenuEvent), MenuEvent);
  EXPECT_EQ(EventMenu(), 783);
  EXPECT_EQ(EventWindow(), 2);
}

// ---- requesters -------------------------------------------------------------------------------

// The session's end: each requester in its modal loop gives its cancelling answer, later ones
// give it without showing, and a wait in progress returns. The rejection lasts for the rest
// of the process, so each case runs in a process of its own.
struct RejectCase {
  const char* name;
  std::function<QString()> ask;  // the answer as text
  const char* cancelled;
};

// GoogleTest finds this function by the argument's type and uses it to print the case by name
// instead of dumping the bytes of the struct.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

// Not based on the other fixture, because the application is set up in the child process of each
// case and nothing is needed in the parent.
class RequesterRejection : public testing::TestWithParam<RejectCase> {};

TEST_P(RequesterRejection, GivesTheCancellingAnswerNowAndLater) {
  // In this style the child process starts the test binary again instead of continuing from a
  // fork, so it does not inherit a half-copied GUI with its threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RejectCase& c = GetParam();
  // The child reports through its exit code: 0 when everything matched, 1 when a value was wrong
  // and 3 when a second dialog appeared. It leaves by _Exit, so no destructors run and a rejected
  // layer need not shut down cleanly; stderr is flushed by hand for that reason.
  EXPECT_EXIT(
      {
        InitApplication();
        int rejected = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
          // The timer fires inside the requester's own modal loop, since the call that opened it
          // is still blocking. It rejects once, as soon as a dialog is up, and keeps the returned
          // count, which must be 1 for the one open requester.
          if (rejected < 0 && QApplication::activeModalWidget()) rejected = RejectRequesters();
        });
        poll.start(10);
        const QString first = c.ask();
        // Asked again, nothing shows: a dialog would be rejected by no one and the case would hang.
        QTimer::singleShot(2000, [] {
          // Runs only if the second call blocks in an event loop, or during the wait that follows;
          // a visible dialog then ends the child at once.
          if (QApplication::activeModalWidget()) std::_Exit(3);
        });
        const QString again = c.ask();
        int waited = -1;
        QTimer::singleShot(0, [] { RejectRequesters(); });
        waited = WaitWindowEvent(-1);
        const bool ok = rejected == 1 && first == c.cancelled && again == c.cancelled && RequestersRejected() &&
                        waited == NoEvent;
        if (!ok)
          std::fprintf(stderr, "rejected %d first %s again %s waited %d\n", rejected, qPrintable(first),
                       qPrintable(again), waited);
        std::fflush(stderr);
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Each case pairs a requester with its cancelling answer as text. A box without a Cancel button
// falls back to another one: 7, the result of No, for a yes/no box, and 1 for a box with just OK.
// File, path and text requesters give an empty string, colour gives -1 and font gives 0.
INSTANTIATE_TEST_SUITE_P(
    Gui, RequesterRejection,
    testing::Values(RejectCase{"yes_no_cancel", [] { return QString::number(MessageRequester("T", "Save?", 35)); }, "2"},
                    RejectCase{"yes_no", [] { return QString::number(MessageRequester("T", "Open?", 36)); }, "7"},
                    RejectCase{"ok", [] { return QString::number(MessageRequester("T", "Error", 16)); }, "1"},
                    RejectCase{"open_file", [] { return OpenFileRequester("Open", "/", "All|*", 0, true); }, ""},
                    RejectCase{"save_file", [] { return SaveFileRequester("Save", "/", "All|*", 0); }, ""},
                    RejectCase{"path", [] { return PathRequester("Folder", "/"); }, ""},
                    RejectCase{"color", [] { return QString::number(ColorRequester(0)); }, "-1"},
                    RejectCase{"font", [] { return QString::number(FontRequester("Sans", 10, 0)); }, "0"},
                    RejectCase{"input", [] { return InputRequester("Add", "Name", "New"); }, ""}));

// A window closed under an open message box deletes the box with it: the requester reads the
// cancelling answer from its guard instead of freeing a dialog that is gone.
TEST_F(Gui, AMessageBoxWhoseWindowClosesUnderItCancels) {
  OpenWindow(5, 0, 0, 200, 100, "owner");
  SetActiveWindow(5);
  QApplication::processEvents();
  QWidget* owner = QApplication::activeWindow();
  // The box takes the active window as its parent, so the test makes sense only where the platform
  // really activates one.
  if (!owner) GTEST_SKIP() << "the platform activates no window";
  QPointer<QWidget> box;
  bool ownedByTheWindow = false;
  // Scheduled before the blocking call, this runs inside the box's modal loop. It notes whether
  // the box is a window of its own with window 5 as its parent, then destroys that parent while
  // the requester is still waiting.
  QTimer::singleShot(0, [&] {
    box = QApplication::activeModalWidget();
    ownedByTheWindow = box && box->window() == box && box->parentWidget() && box->parentWidget()->window() == owner;
    CloseWindow(5);
  });
  EXPECT_EQ(MessageRequester("T", "Save?", 35), 2);
  EXPECT_TRUE(ownedByTheWindow);
  EXPECT_TRUE(box.isNull());
  EXPECT_FALSE(IsWindow(5));
}

TEST_F(Gui, MessageBoxFlagsMapToButtonsAndResults) {
  struct Case {
    int flags;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    int result;
  };
  // The flags are a sum of a button set and an icon: 0 is OK, 1 adds Cancel, 3 is Yes, No and
  // Cancel, 4 is Yes and No; 16, 32, 48 and 64 choose critical, question, warning and information.
  // So 52 is 4 + 48, a warning with Yes and No, where pressing No returns 7.
  const Case cases[] = {
      {0, {QMessageBox::Ok}, QMessageBox::NoIcon, QMessageBox::Ok, 1},
      {16, {QMessageBox::Ok}, QMessageBox::Critical, QMessageBox::Ok, 1},
      {48, {QMessageBox::Ok}, QMessageBox::Warning, QMessageBox::Ok, 1},
      {64, {QMessageBox::Ok}, QMessageBox::Information, QMessageBox::Ok, 1},
      {4, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::NoIcon, QMessageBox::No, 7},
      {36, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Question, QMessageBox::Yes, 6},
      {52, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Warning, QMessageBox::No, 7},
      {68, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Information, QMessageBox::Yes, 6},
      {35, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Question, QMessageBox::Cancel, 2},
      {33, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Question, QMessageBox::Cancel, 2},
  };
  for (const Case& c : cases) {
    std::vector<QMessageBox::StandardButton> shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // Has to be queued before MessageRequester, which does not return until a button is pressed.
    // The click at its end is what closes the box, so everything to be compared is read before it.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      for (auto* b : box->buttons()) shown.push_back(box->standardButton(b));
      icon = box->icon();
      text = box->text();
      box->button(c.press)->click();
    });
    int result = MessageRequester("Tarnwick", "<i>x</i> & y", c.flags);
    // Both lists are sorted because the order of the buttons in a box depends on the platform, and
    // just the set matters here.
    std::sort(shown.begin(), shown.end());
    auto want = c.buttons;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want) << c.flags;
    EXPECT_EQ(icon, c.icon) << c.flags;
    EXPECT_EQ(result, c.result) << c.flags;
    // The text must come back as it was passed, with its markup characters neither interpreted nor
    // escaped.
    EXPECT_EQ(text, "<i>x</i> & y");
  }
}

TEST_F(Gui, RespondersAnswerWithoutAModalLoop) {
  std::vector<RequesterCall> calls;
  SetResponder([&](const RequesterCall& call) {
    // A copy of each call is kept, so the title, text and flags can be checked after the requester
    // has returned.
    calls.push_back(call);
    RequesterAnswer a;
    switch (call.kind) {
      case Requester::Message: a.result = 6; break;
      case Requester::OpenFile: a.files = {"/a.tw", "/b.tw"}; a.patternIndex = 1; break;
      case Requester::Path: a.files = {"/tmp"}; break;
      case Requester::Color: a.result = int(RGB(1, 2, 3)); break;
      case Requester::Font: a.fontName = "Mono"; a.result = 11; a.fontStyle = FontBold; break;
      case Requester::Input: a.input = call.defaultValue + " 2"; break;
      default: break;
    }
    return a;
  });
  EXPECT_EQ(InputRequester("Add", "Enter name", "web"), "web 2");
  EXPECT_EQ(calls.back().title, "Add");
  EXPECT_EQ(calls.back().text, "Enter name");
  EXPECT_EQ(MessageRequester("T", "Sure?", 36), 6);
  EXPECT_EQ(calls.back().flags, 36);
  EXPECT_EQ(OpenFileRequester("Open", "/", "Sources|*.tw|All|*", 0, true), "/a.tw");
  // The first file is the result of the requester itself and the others are fetched one at a time;
  // an empty string marks the end.
  EXPECT_EQ(NextSelectedFileName(), "/b.tw");
  EXPECT_EQ(NextSelectedFileName(), "");
  EXPECT_EQ(SelectedFilePattern(), 1);
  // The responder gave "/tmp" without a slash. The requester adds one, so a file name can be
  // appended directly.
  EXPECT_EQ(PathRequester("Folder", "/"), "/tmp/");
  EXPECT_EQ(ColorRequester(0), int(RGB(1, 2, 3)));
  ASSERT_TRUE(FontRequester("Sans", 10, 0));
  EXPECT_EQ(SelectedFontName(), "Mono");
  EXPECT_EQ(SelectedFontSize(), 11);
  EXPECT_EQ(SelectedFontStyle(), FontBold);
}

TEST_F(Gui, AResponderCanLeaveARequesterToItsDialog) {
  int asked = 0;
  SetResponder([&](const RequesterCall& call) {
    ++asked;
    RequesterAnswer a;
    a.result = 6;
    // Only message boxes are passed on to their real dialog. The colour requester further down
    // gets no dialog, so the 6 set here is its answer.
    a.showDialog = call.kind == Requester::Message;
    return a;
  });
  // The shown box is closed as a person would close it: the cancelling answer, not the responder's.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  closer.start(20);
  // Flag 4 offers Yes and No, and closing such a box counts as No, which is 7. A result of 6 would
  // mean the responder's answer had been used although the dialog was shown.
  EXPECT_EQ(MessageRequester("T", "Sure?", 4), 7);
  closer.stop();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ColorRequester(0), 6);
  SetResponder({});
}

// The real dialog, typed into as a person would: Return gives the edited text, Escape and the
// close box give the empty, cancelling text.
TEST_F(Gui, TheInputDialogGivesTheTypedTextOrNothing) {
  struct Case {
    const char* name;
    QString typed;
    Qt::Key finish;
    QString expected;
  };
  const Case cases[] = {{"return", "x y", Qt::Key_Return, "Newx y"},
                        {"escape", "abc", Qt::Key_Escape, ""},
                        {"preset", "", Qt::Key_Return, "New"}};
  for (const Case& c : cases) {
    QString label, title;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Stopped at the first sight of the dialog, so a later tick cannot type the text a second
      // time.
      typist.stop();
      label = dialog->labelText();
      title = dialog->windowTitle();
      QWidget* field = dialog->focusWidget() ? dialog->focusWidget() : dialog;
      // Moves the cursor behind the preset text and drops any selection, so typing appends: "New"
      // and "x y" give "Newx y". With the preset still selected, the first letter would replace
      // it.
      if (auto* line = qobject_cast<QLineEdit*>(field)) line->end(false);
      for (QChar ch : c.typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
      }
      QKeyEvent key(QEvent::KeyPress, c.finish, Qt::NoModifier);
      QApplication::sendEvent(field, &key);
    });
    typist.start(10);
    EXPECT_EQ(InputRequester("Add new target", "Enter target name", "New"), c.expected) << c.name;
    EXPECT_EQ(title, "Add new target") << c.name;
    EXPECT_EQ(label, "Enter target name") << c.name;
  }
}

// ---- images and drawing ---------------------------------------------------------------------

TEST_F(Gui, GradientHasItsColoursAtTheStops) {
  // With 101 pixels, columns 0, 50 and 100 fall exactly on the three stops. Column 25 lies halfway
  // between red and green, which gives about 128 of each.
  ASSERT_TRUE(CreateImage(1, 101, 4));
  ASSERT_TRUE(StartDrawing(ImageOutput(1)));
  DrawingMode(DrawGradient);
  LinearGradient(0, 0, 100, 0);
  GradientColor(0.0, RGB(255, 0, 0));
  GradientColor(0.5, RGB(0, 255, 0));
  GradientColor(1.0, RGB(0, 0, 255));
  Box(0, 0, 101, 4);
  StopDrawing();
  // Compares channel by channel with a tolerance of 6, as interpolation and rounding may shift a
  // colour slightly.
  auto near = [](int got, std::uint32_t want) {
    std::uint32_t g = std::uint32_t(got);
    return std::abs(Red(g) - Red(want)) <= 6 && std::abs(Green(g) - Green(want)) <= 6 && std::abs(Blue(g) - Blue(want)) <= 6;
  };
  EXPECT_TRUE(near(PointOfImage(1, 0, 1), RGB(255, 0, 0))) << std::hex << PointOfImage(1, 0, 1);
  EXPECT_TRUE(near(PointOfImage(1, 50, 1), RGB(0, 255, 0))) << std::hex << PointOfImage(1, 50, 1);
  EXPECT_TRUE(near(PointOfImage(1, 100, 1), RGB(0, 0, 255))) << std::hex << PointOfImage(1, 100, 1);
  EXPECT_TRUE(near(PointOfImage(1, 25, 1), RGB(128, 128, 0))) << std::hex << PointOfImage(1, 25, 1);
}

TEST_F(Gui, DrawingModes) {
  CreateImage(1, 10, 10, 24, int(RGB(0, 0, 0)));
  ASSERT_TRUE(StartDrawing(ImageOutput(1)));
  Box(0, 0, 10, 10, RGBA(200, 100, 50, 0));  // alpha is ignored outside alpha blending
  EXPECT_EQ(Point(5, 5), RGB(200, 100, 50));
  DrawingMode(DrawAlphaBlend);
  // An alpha of 128 mixes the two colours about half and half: red goes from 200 to about 100 and
  // blue from 50 to about 150.
  Box(0, 0, 10, 10, RGBA(0, 0, 250, 128));
  std::uint32_t p = Point(5, 5);
  EXPECT_NEAR(Red(p), 100, 3);
  EXPECT_NEAR(Blue(p), 150, 3);
  DrawingMode(DrawXOr);
  Box(0, 0, 10, 10, RGB(255, 255, 255));
  Box(0, 0, 10, 10, RGB(255, 255, 255));
  EXPECT_EQ(Point(5, 5), p);  // XOR twice restores
  DrawingMode(DrawOutlined);
  // An outlined box paints just its border, so the corner turns green while the middle keeps the
  // colour saved above.
  Box(0, 0, 10, 10, RGB(0, 255, 0));
  EXPECT_EQ(Point(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(Point(5, 5), p);
  DrawingMode(DrawTransparent);
  // The return value is the x position behind the text. Drawn from 0, it must equal the text's
  // width.
  int end = DrawText(0, 0, "W", RGB(255, 255, 255), 0);
  EXPECT_EQ(end, TextWidth("W"));
  EXPECT_GT(TextHeight("W"), 0);
  StopDrawing();
}

TEST_F(Gui, ImagesLoadCopyResizeAndSave) {
  QTemporaryDir dir;
  CreateImage(1, 20, 10, 24, int(RGB(10, 20, 30)));
  QString png = dir.filePath("a.png");
  ASSERT_TRUE(SaveImagePNG(1, png));
  ASSERT_EQ(LoadImage(2, png), 2);
  EXPECT_EQ(ImageWidth(2), 20);
  // The mask drops the top byte, so an alpha value in the pixel does not disturb the comparison of
  // the colour.
  EXPECT_EQ(PointOfImage(2, 3, 3) & 0xFFFFFF, int(RGB(10, 20, 30)));
  QFile f(png);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  int caught = CatchImage(Any, bytes.constData(), size_t(bytes.size()));
  ASSERT_NE(caught, 0);
  EXPECT_EQ(ImageHeight(caught), 10);
  // Bytes that cannot be decoded give 0 even though Any was passed, so 0 is never a valid image
  // number. A missing file is reported in the same way.
  EXPECT_EQ(CatchImage(Any, "nope", 4), 0);
  EXPECT_EQ(LoadImage(3, dir.filePath("missing.png")), 0);
  QImage(8, 8, QImage::Format_RGB32).save(dir.filePath("b.jpg"), "JPEG");
  ASSERT_EQ(LoadImage(6, dir.filePath("b.jpg")), 6);
  EXPECT_EQ(ImageWidth(6), 8);
  ASSERT_EQ(CopyImage(1, 4), 4);
  // Image 4 is an independent copy: enlarging it to 40 must leave image 1 at 20.
  ASSERT_TRUE(ResizeImage(4, 40, 20));
  EXPECT_EQ(ImageWidth(4), 40);
  EXPECT_EQ(ImageWidth(1), 20);
  EXPECT_EQ(GrabImage(1, 5, 2, 2, 4, 4), 5);
  EXPECT_EQ(ImageWidth(5), 4);
}

TEST_F(Gui, CanvasReportsMouseAndDrawsOnScreen) {
  OpenWindow(5, 0, 0, 200, 200, "c");
  CanvasGadget(1, 10, 10, 100, 100, CanvasKeyboard);
  ASSERT_TRUE(StartDrawing(CanvasOutput(1)));
  Box(0, 0, 100, 100, RGB(0, 0, 255));
  StopDrawing();
  drain();
  QWidget* w = gadgetWidget(1);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), w->mapToGlobal(QPointF(30, 40)), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(w, &press);
  ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent);
  EXPECT_EQ(EventGadget(), 1);
  EXPECT_EQ(EventType(), EventTypeLeftButtonDown);
  EXPECT_EQ(GetGadgetAttribute(1, AttributeMouseX), 30);
  EXPECT_EQ(GetGadgetAttribute(1, AttributeMouseY), 40);
  EXPECT_EQ(GetGadgetAttribute(1, AttributeModifiers), ShortcutShift);
  // Renders the widget as it would appear on screen, which shows that what was drawn on the canvas
  // is kept and painted later, outside the drawing block.
  QImage shot = w->grab().toImage();
  EXPECT_EQ(shot.pixelColor(50, 50), QColor(0, 0, 255));
  drain();
  // Qt counts 120 units for one notch of the wheel, so -240 has to be reported as -2.
  QWheelEvent wheel(QPointF(10, 20), w->mapToGlobal(QPointF(10, 20)), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  ASSERT_EQ(nextOf(GadgetEvent), GadgetEvent);
  EXPECT_EQ(EventType(), EventTypeMouseWheel);
  EXPECT_EQ(GetGadgetAttribute(1, AttributeWheelDelta), -2);
  EXPECT_EQ(GetGadgetAttribute(1, AttributeModifiers), ShortcutControl);
  // Keys reach a keyboard canvas as key and input events.
  SetActiveGadget(1);
  drain();
  SendKey(5, 'Q');
  // The types are collected and then searched, so the order of the key and input events, and other
  // events between them, do not matter. The key is reported as the code 'Q', but the character as
  // 'q', since Shift was not held.
  std::vector<int> types;
  while (nextOf(GadgetEvent, 200) == GadgetEvent) types.push_back(EventType());
  EXPECT_NE(std::find(types.begin(), types.end(), int(EventTypeKeyDown)), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), int(EventTypeInput)), types.end());
  EXPECT_EQ(GetGadgetAttribute(1, AttributeKey), 'Q');
  EXPECT_EQ(GetGadgetAttribute(1, AttributeInput), 'q');
}

}  // namespace

namespace {
// Marks every pixel it is asked for: red in the low byte from the source, the old green kept.
int MarkFilter(int x, int y, int source, int target) { return (source & 0xFF) | (target & 0xFF00) | ((x + y) & 0xFF) << 16; }
}  // namespace

TEST_F(Gui, CustomFilterSeesEveryPixelAShapeTouches) {
  const auto marked = [](int x, int y) { return (PointOfImage(1, x, y) & 0xFF) == 0x11; };
  CreateImage(1, 40, 40, 24, int(RGB(0, 0x22, 0)));
  ASSERT_TRUE(StartDrawing(ImageOutput(1)));
  DrawingMode(DrawCustom);
  CustomFilterCallback(MarkFilter);
  // The box starts at 2 and is 3 wide, so it covers 2 to 4 in both directions; 5 and 1 are already
  // outside.
  Box(2, 2, 3, 3, RGB(0x11, 0, 0));
  EXPECT_TRUE(marked(2, 2) && marked(4, 4));
  EXPECT_FALSE(marked(5, 5) || marked(1, 2));
  // Worked through for x 3 and y 4: the low byte 0x11 comes from the source, the middle byte 0x22
  // from the image, and 3 + 4 puts 7 in the third byte.
  EXPECT_EQ(PointOfImage(1, 3, 4) & 0xFFFFFF, int(RGB(0x11, 0x22, 7)));  // the filter's value, as it gave it
  // Both ends of a line belong to it, so y 0 and y 9 are marked and y 10 is not.
  LineXY(10, 0, 10, 9, RGB(0x11, 0, 0));
  EXPECT_TRUE(marked(10, 0) && marked(10, 9));
  EXPECT_FALSE(marked(11, 5) || marked(10, 10));
  Plot(30, 30, RGB(0x11, 0, 0));
  EXPECT_TRUE(marked(30, 30));
  Circle(20, 25, 4, RGB(0x11, 0, 0));
  EXPECT_TRUE(marked(20, 25));
  EXPECT_FALSE(marked(20, 31));
  // Clipped: nothing outside the clip.
  ClipOutput(0, 20, 40, 20);
  // The box spans y 15 to 24, but the clip begins at 20, so the filter is asked for rows 20 to 24
  // alone.
  Box(0, 15, 2, 10, RGB(0x11, 0, 0));
  EXPECT_FALSE(marked(0, 19));
  EXPECT_TRUE(marked(0, 20));
  UnclipOutput();
  // Without the flag the filter is not asked.
  DrawingMode(DrawDefault);
  Box(35, 0, 2, 2, RGB(0x33, 0, 0));
  EXPECT_EQ(PointOfImage(1, 35, 0) & 0xFFFFFF, int(RGB(0x33, 0, 0)));
  StopDrawing();
}

TEST_F(Gui, FillAreaStopsAtTheBorderAndFiltersWhatItFills) {
  CreateImage(1, 20, 20, 24, int(RGB(0, 0, 0)));
  ASSERT_TRUE(StartDrawing(ImageOutput(1)));
  // A white ring of a box: inside and outside apart.
  DrawingMode(DrawOutlined);
  // The ring runs along 5 and 14, which leaves 6 to 13 as its inside. Filling from 10,10 must
  // colour up to 6,6 and stop at the white border.
  Box(5, 5, 10, 10, RGB(255, 255, 255));
  DrawingMode(DrawDefault);
  FillArea(10, 10, RGB(255, 255, 255), RGB(0, 0, 200));
  EXPECT_EQ(PointOfImage(1, 10, 10) & 0xFFFFFF, int(RGB(0, 0, 200)));
  EXPECT_EQ(PointOfImage(1, 6, 6) & 0xFFFFFF, int(RGB(0, 0, 200)));
  EXPECT_EQ(PointOfImage(1, 5, 5) & 0xFFFFFF, int(RGB(255, 255, 255)));
  EXPECT_EQ(PointOfImage(1, 2, 2) & 0xFFFFFF, int(RGB(0, 0, 0)));
  // The filter writes the border colour itself: the fill still covers the whole area, once each.
  DrawingMode(DrawCustom);
  // Each pixel this filter writes looks like border at once. A fill that read the image again as
  // it went would stop at its own output, so the area has to be worked out independently of what
  // is being written.
  CustomFilterCallback([](int, int, int, int) { return int(RGB(255, 255, 255)); });
  // Starts outside the ring. Reaching 19,19 and 0,19 proves that the fill goes all the way round
  // it.
  FillArea(0, 0, RGB(255, 255, 255), RGB(1, 1, 1));
  EXPECT_EQ(PointOfImage(1, 19, 19) & 0xFFFFFF, int(RGB(255, 255, 255)));
  EXPECT_EQ(PointOfImage(1, 0, 19) & 0xFFFFFF, int(RGB(255, 255, 255)));
  EXPECT_EQ(PointOfImage(1, 10, 10) & 0xFFFFFF, int(RGB(0, 0, 200)));  // inside the ring untouched
  // Started on the border: nothing.
  FillArea(5, 5, RGB(255, 255, 255), RGB(9, 9, 9));
  EXPECT_EQ(PointOfImage(1, 10, 10) & 0xFFFFFF, int(RGB(0, 0, 200)));
  StopDrawing();
}

TEST_F(Gui, CustomFilterOverAnImageGetsTheImagesPixels) {
  CreateImage(2, 4, 4, 32, int(RGBA(0x11, 0, 0, 0x80)));
  CreateImage(1, 10, 10, 24, int(RGB(0, 0x22, 0)));
  ASSERT_TRUE(StartDrawing(ImageOutput(1)));
  DrawingMode(DrawCustom);
  // Puts the source's alpha into the red channel, to show that the filter receives the alpha as
  // well. The cast to unsigned matters: 0x80 in the top byte makes the int negative, and shifting
  // that directly would fill the upper bits with ones.
  CustomFilterCallback([](int, int, int source, int target) { return int((std::uint32_t(source) >> 24) | (target & 0xFF00)); });
  // A 4x4 image drawn at 3,3 covers 3 to 6, so 7,7 keeps its old colour.
  DrawImage(2, 3, 3);
  EXPECT_EQ(PointOfImage(1, 3, 3) & 0xFFFFFF, int(RGB(0x80, 0x22, 0)));
  EXPECT_EQ(PointOfImage(1, 6, 6) & 0xFFFFFF, int(RGB(0x80, 0x22, 0)));
  EXPECT_EQ(PointOfImage(1, 7, 7) & 0xFFFFFF, int(RGB(0, 0x22, 0)));
  DrawImage(2, 0, 0, 2, 2);  // scaled down
  // Scaled to 2x2 the image covers 0 and 1, so the filter is asked for the scaled area and not for
  // the image's own size.
  EXPECT_EQ(PointOfImage(1, 1, 1) & 0xFFFFFF, int(RGB(0x80, 0x22, 0)));
  EXPECT_EQ(PointOfImage(1, 2, 0) & 0xFFFFFF, int(RGB(0, 0x22, 0)));
  StopDrawing();
}
