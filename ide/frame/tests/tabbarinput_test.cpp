// The tab bar's input, renaming and auto-repeat, without a display: a fixed-width measurer,
// a clipboard in memory and the bar's posted events collected in a list.
#include "tabbar.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <thread>

namespace tw::ide {
namespace {

// With these sizes a label such as "tab00" is 35 pixels wide, which the tests use to work out tab
// and caret positions.
class FixedMeasurer : public TabBarMeasurer {
 public:
  int textWidth(const QString& text) override { return 7 * int(text.size()); }
  int textHeight(const QString&) override { return 13; }
};

// The stored text is public so that a test can both read what was copied and prepare what will be
// pasted.
class MemoryClipboard : public TabBarClipboard {
 public:
  QString text() override { return stored; }
  void setText(const QString& text) override { stored = text; }
  QString stored;
};

// Drives a bar as its canvas would: the helpers build an input event, hand it to HandleInput and
// lay the bar out again, so the next coordinates a test reads are current.
struct Bar {
  FixedMeasurer measure;
  MemoryClipboard clipboard;
  std::vector<std::pair<int, int>> posted;
  TabBar bar{measure, 0, [this](int type, int datum) {
               // Update and height events depend on how changes are batched, so they are dropped
               // here. The tests can then compare the list with the exact events they expect.
               if (type != TabBarEvent_Update && type != TabBarEvent_HeightChanged) posted.emplace_back(type, datum);
             }};
  int length;
  explicit Bar(std::uint32_t attributes, int tabs = 3, int length = 600) : length(length) {
    // The attributes must be in place before tabs are added, because a new item takes bits such as
    // TabBarCloseButtons from the bar at that moment.
    bar.Attributes = attributes;
    bar.Clipboard = &clipboard;
    // Padding the number to two digits keeps labels equally wide, from tab00 to tab29 in the
    // fullest bar used here.
    for (int i = 0; i < tabs; ++i) bar.SetItem(-1, QString("tab%1").arg(i, 2, 10, QChar('0')), 0, 0);
    layout();
  }
  void layout(bool held = false) { bar.Layout(length, 25, held); }
  // One canvas event, then the layout that every event is followed by.
  void send(int type, int x, int y, int modifiers = 0) {
    TabBarInput in;
    in.type = type;
    in.x = x;
    in.y = y;
    in.modifiers = modifiers;
    // A left press counts as held itself, and a move counts only between a press and its release.
    // A release reports the button as up, so the layout after it no longer treats the bar as held.
    in.leftHeld = type == TabInputLeftDown || (type == TabInputMouseMove && held);
    if (type == TabInputLeftDown) held = true;
    if (type == TabInputLeftUp) held = false;
    bar.HandleInput(in);
    layout(in.leftHeld);
  }
  void key(int key, int modifiers = 0) {
    TabBarInput in;
    in.type = TabInputKeyDown;
    in.key = key;
    in.modifiers = modifiers;
    bar.HandleInput(in);
    layout();
  }
  // Sends one character event per character with a layout in between, so ShownText and the caret
  // are brought up to date after each.
  void type(const QString& text) {
    for (QChar c : text) {
      TabBarInput in;
      in.type = TabInputCharacter;
      in.character = c;
      bar.HandleInput(in);
      layout();
    }
  }
  // The pointer is placed inside the 600 by 25 bar. Negative notches scroll forward.
  void wheel(int notches) {
    TabBarInput in;
    in.type = TabInputWheel;
    in.x = 300;
    in.y = 15;
    in.wheel = notches;
    bar.HandleInput(in);
    layout();
  }
  void click(int index, int modifiers = 0, int button = 0) {
    // The centre is read once, before the press. The press can select the tab and change its
    // rectangle, but the release must arrive at the same point to count as a click.
    const auto [x, y] = centre(index);
    send(button ? TabInputMiddleDown : TabInputLeftDown, x, y, modifiers);
    send(button ? TabInputMiddleUp : TabInputLeftUp, x, y, modifiers);
  }
  std::pair<int, int> centre(int index) {
    // The new-item tab is kept outside the item list, so -2 is handled here. The rectangle is only
    // meaningful once a layout has placed the item.
    const TabBarEntry& e = index == -2 ? bar.NewItem : *bar.Item(index);
    return {e.Rect.x + e.Rect.width / 2, e.Rect.y + e.Rect.height / 2};
  }
  std::pair<int, int> closeButton(int index) {
    const TabBarEntry& e = *bar.Item(index);
    // The offset reaches from the button's corner into its area, so the point hits the button and
    // not the tab around it.
    return {e.closeX + 6, e.closeY + 6};
  }
  std::pair<int, int> checkBox(int index) {
    const TabBarEntry& e = *bar.Item(index);
    return {e.checkX + 5, e.checkY + 5};
  }
  int count(int type) const {
    int n = 0;
    for (auto& p : posted) n += p.first == type;
    return n;
  }
  // Returns the events and empties the list in one step, so the next check sees only what was
  // posted since.
  std::vector<std::pair<int, int>> take() { return std::exchange(posted, {}); }
  QString texts() {
    QStringList out;
    for (auto& item : bar.Items()) out << item->Text;
    return out.join(',');
  }
  // Remembers the left button between send calls, which is how a later mouse move becomes a drag.
  bool held = false;
};

using Events = std::vector<std::pair<int, int>>;

TEST(TabBarInput, ClickingTheSelectedTabPostsNoSelection) {
  Bar b(0);
  b.click(1);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_Selected, 1}}));
  EXPECT_EQ(b.bar.SelectedItem, b.bar.Item(1));
  b.click(1);
  EXPECT_TRUE(b.take().empty());
}

TEST(TabBarInput, ControlClickWithMultiSelectTogglesAndPostsEveryTime) {
  Bar b(TabBarMultiSelect);
  b.click(0);
  b.click(2, kTabControl);
  b.click(2, kTabControl);
  b.click(2, kTabControl);
  // The plain click posts once and the three Control clicks once each. Tab 2 goes on, off and on
  // again, so it ends up selected beside tab 0.
  EXPECT_EQ(b.count(TabBarEvent_Selected), 4);
  EXPECT_TRUE(b.bar.Item(0)->Selected);
  EXPECT_TRUE(b.bar.Item(2)->Selected);
  // Without MultiSelect, Control changes nothing: a plain selection.
  Bar plain(0);
  plain.click(0);
  plain.click(0, kTabControl);
  EXPECT_EQ(plain.count(TabBarEvent_Selected), 1);
}

TEST(TabBarInput, MiddleClickClosesATabButNotTheNewItem) {
  Bar b(0);
  b.bar.SetItem(-2, "", 0, 0);
  // The new-item tab needs this layout before its centre can be aimed at.
  b.layout();
  b.click(1, 0, 1);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_CloseItem, 1}}));
  b.click(-2, 0, 1);
  EXPECT_TRUE(b.take().empty());
  // A middle press on one tab released over another closes nothing.
  auto [x0, y0] = b.centre(0);
  auto [x2, y2] = b.centre(2);
  b.send(TabInputMiddleDown, x0, y0);
  b.send(TabInputMiddleUp, x2, y2);
  EXPECT_TRUE(b.take().empty());
  // The new item's own click.
  b.click(-2);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_NewItem, -2}}));
}

// The close button remembers where it was pressed, so a press on the first and a release on the
// second post nothing. Both points are read beforehand, while no tab is selected.
TEST(TabBarInput, CloseButtonNeedsPressAndReleaseOnTheSameItem) {
  Bar b(TabBarCloseButtons);
  auto [x0, y0] = b.closeButton(0);
  auto [x1, y1] = b.closeButton(1);
  b.send(TabInputLeftDown, x0, y0);
  b.send(TabInputLeftUp, x1, y1);
  EXPECT_TRUE(b.take().empty());
  b.send(TabInputLeftDown, x1, y1);
  b.send(TabInputLeftUp, x1, y1);
  // A press on the close button does not select the tab.
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_CloseItem, 1}}));
  EXPECT_EQ(b.bar.SelectedItem, nullptr);
}

TEST(TabBarInput, CheckBoxPostsThenToggles) {
  Bar b(TabBarCheckBoxes);
  int seen = -1;
  // Three tabs exist already, so this one gets index 3.
  b.bar.SetItem(-1, "watched", 0, 0);
  b.layout();
  // The owner reads the state while it handles the event: still the old one.
  TabBar* bar = &b.bar;
  auto [x, y] = b.checkBox(3);
  b.send(TabInputLeftDown, x, y);
  // Read between press and release: the press alone leaves the box as it was, and the release
  // changes it.
  seen = bar->Item(3)->Checked;
  b.send(TabInputLeftUp, x, y);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_CheckBox, 3}}));
  EXPECT_TRUE(bar->Item(3)->Checked);
  b.send(TabInputLeftDown, x, y);
  b.send(TabInputLeftUp, x, y);
  EXPECT_FALSE(bar->Item(3)->Checked);
  // A disabled item's box does nothing.
  bar->Item(3)->Disabled = true;
  b.send(TabInputLeftDown, x, y);
  b.send(TabInputLeftUp, x, y);
  // The list was emptied after the first click, so the one event left comes from the second click,
  // and the disabled box added none.
  EXPECT_EQ(b.count(TabBarEvent_CheckBox), 1);
}

// A pointer offset from the press point, and whether it should start a drag.
struct DragCase {
  int dx, dy;
  bool drags;
};

class DragThreshold : public testing::TestWithParam<DragCase> {};

// The distance is checked per axis and must exceed four pixels: 4 does not drag, while 5 or -5
// does. A release ends the drag wherever it happens.
TEST_P(DragThreshold, StartsBeyondFourPixelsOnEitherAxis) {
  Bar b(0);
  auto [x, y] = b.centre(0);
  b.send(TabInputLeftDown, x, y);
  b.send(TabInputMouseMove, x + GetParam().dx, y + GetParam().dy);
  EXPECT_EQ(b.bar.MovingItem != nullptr, GetParam().drags);
  b.send(TabInputLeftUp, x, y);
  EXPECT_EQ(b.bar.MovingItem, nullptr);
}

INSTANTIATE_TEST_SUITE_P(TabBarInput, DragThreshold,
                         testing::Values(DragCase{4, 0, false}, DragCase{5, 0, true}, DragCase{-4, 0, false},
                                         DragCase{-5, 0, true}, DragCase{0, 4, false}, DragCase{0, -5, true}));

// Each tab is 5 * 7 + 12 = 47 long and overlaps the next by one, so the tabs start at 4, 50 and
// 96. The press is near 27 and the first move goes to 52, which is past both the drag threshold
// and the start of the second tab.
TEST(TabBarInput, DraggingPastANeighbourMovesItOncePerEvent) {
  Bar b(0);
  auto [x, y] = b.centre(0);
  const TabBarEntry* dragged = b.bar.Item(0);
  b.send(TabInputLeftDown, x, y);
  // Drops what the press posted, so the checks below see only moves.
  b.take();
  // Just past the right neighbour's start.
  const int beyond = b.bar.Item(1)->Position + 2;
  b.send(TabInputMouseMove, beyond, y);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_Moved, 1}}));
  EXPECT_EQ(b.texts(), "tab01,tab00,tab02");
  // Reordering moves the entry itself, so a pointer to it stays valid and can be found at its new
  // index.
  EXPECT_EQ(b.bar.Item(1), dragged);
  // A move that passes nothing posts nothing.
  b.send(TabInputMouseMove, beyond + 1, y);
  EXPECT_TRUE(b.take().empty());
  // Back over the first tab: one move backwards.
  b.send(TabInputMouseMove, b.bar.Item(0)->Position + 1, y);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_Moved, 0}}));
  EXPECT_EQ(b.texts(), "tab00,tab01,tab02");
  b.send(TabInputLeftUp, x, y);
}

TEST(TabBarInput, FixedOrderNeverDrags) {
  Bar b(TabBarFixedOrder);
  auto [x, y] = b.centre(0);
  b.send(TabInputLeftDown, x, y);
  b.send(TabInputMouseMove, x + 200, y);
  EXPECT_EQ(b.bar.MovingItem, nullptr);
  EXPECT_EQ(b.count(TabBarEvent_Moved), 0);
}

// Three tabs fit in 600 pixels, so there are no arrows and the wheel does nothing. Thirty need 30
// * 46 + 1 = 1381, so one notch moves one tab, and a notch back from 0 stays at 0.
TEST(TabBarInput, AWheelNotchScrollsOneTabOnlyWithArrows) {
  Bar wide(0, 3);
  wide.wheel(-1);
  EXPECT_EQ(wide.bar.ScrollPosition, 0);
  Bar b(0, 30);
  ASSERT_TRUE(b.bar.Attributes & TabBarForwardArrow);
  b.wheel(-1);  // towards the user: forward
  EXPECT_EQ(b.bar.ScrollPosition, 1);
  b.wheel(1);  // away: one tab back
  EXPECT_EQ(b.bar.ScrollPosition, 0);
  b.wheel(1);
  EXPECT_EQ(b.bar.ScrollPosition, 0);
}

TEST(TabBarInput, ArrowsScrollOnReleaseOverThePressedArrowOnly) {
  Bar b(0, 30);
  const int forward = b.bar.ForwardArrowCentre, across = b.bar.ButtonCentreAcross;
  b.send(TabInputLeftDown, forward, across);
  // The press publishes the bar and the direction in state shared with the repeat thread. It must
  // be cleared on release, since otherwise the thread would go on scrolling and could be left with
  // a pointer to a bar that is gone.
  EXPECT_EQ(tabRepeat().bar.load(), &b.bar);
  EXPECT_EQ(tabRepeat().direction, std::uint32_t(TabBarForwardArrow));
  b.send(TabInputLeftUp, forward, across);
  EXPECT_EQ(b.bar.ScrollPosition, 1);
  EXPECT_EQ(tabRepeat().bar.load(), nullptr);
  // Released elsewhere: no step, and the repeat stops.
  b.send(TabInputLeftDown, forward, across);
  b.send(TabInputLeftUp, 300, across);
  EXPECT_EQ(b.bar.ScrollPosition, 1);
  EXPECT_EQ(tabRepeat().bar.load(), nullptr);
  // The back arrow with nothing before it is not highlighted.
  b.bar.ScrollPosition = 0;
  b.layout();
  b.send(TabInputMouseMove, b.bar.BackArrowCentre, across);
  EXPECT_EQ(b.bar.HoverButton, 0u);
  b.send(TabInputMouseMove, forward, across);
  EXPECT_EQ(b.bar.HoverButton, std::uint32_t(TabBarForwardArrow));
}

// Renaming: a double click on the middle tab starts it with everything selected.
struct Renaming : testing::Test {
  Bar b{TabBarEditable};
  // Sends the full series a double click consists of, then drops its events. Tests call it again
  // to start a second rename, so it must also work on a bar that has been used.
  void SetUp() override {
    auto [x, y] = b.centre(1);
    b.send(TabInputLeftDown, x, y);
    b.send(TabInputLeftUp, x, y);
    b.send(TabInputLeftDoubleClick, x, y);
    b.send(TabInputLeftUp, x, y);
    b.take();
  }
  TabBarEntry& item() { return *b.bar.Item(1); }
};

TEST_F(Renaming, DoubleClickSelectsAllAndTypingReplaces) {
  ASSERT_EQ(b.bar.EditItem, &item());
  EXPECT_EQ(b.bar.Caret, 0);
  // The selection runs from the caret and has a sign: caret 0 with length 5 covers all of "tab01",
  // and the first typed character replaces it.
  EXPECT_EQ(b.bar.SelectionLength, 5);
  b.type("new");
  EXPECT_EQ(item().Text, "new");
  EXPECT_EQ(item().ShownText, "new");
  EXPECT_EQ(b.bar.Caret, 3);
  b.key(13);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_TextEdited, 1}}));
  EXPECT_EQ(b.bar.EditItem, nullptr);
}

TEST_F(Renaming, ReturnWithoutAChangePostsNothingEscapeRestores) {
  // Return posts an edit only if the text differs from what it was when the rename began. Escape
  // puts that earlier text back and posts nothing.
  b.key(13);
  EXPECT_TRUE(b.take().empty());
  SetUp();
  b.type("xy");
  b.key(27);
  EXPECT_EQ(item().Text, "tab01");
  EXPECT_EQ(item().ShownText, "tab01");
  EXPECT_EQ(b.bar.EditItem, nullptr);
  EXPECT_TRUE(b.take().empty());
}

TEST_F(Renaming, CaretKeysKeepTheSelectionInsideTheText) {
  b.key(36);  // Home
  b.key(37, kTabShift);  // Shift+Left at 0 stays at 0
  EXPECT_EQ(b.bar.SelectionLength, 0);
  b.key(35);  // End
  b.key(39, kTabShift);
  EXPECT_EQ(b.bar.SelectionLength, 0);
  b.key(37, kTabShift);
  b.key(37, kTabShift);
  EXPECT_EQ(b.bar.Caret, 5);
  // The caret is the fixed end, so two steps left from 5 give length -2 and cover characters 3 and
  // 4. Removing them has to pull the caret back to 3, or it would point past the end of "tab".
  EXPECT_EQ(b.bar.SelectionLength, -2);
  // Backspace on a negative selection removes it and moves the caret back.
  b.key(8);
  EXPECT_EQ(item().Text, "tab");
  EXPECT_EQ(b.bar.Caret, 3);
  b.key(37, kTabShift);
  b.key(46);  // Delete, likewise
  EXPECT_EQ(item().Text, "ta");
  EXPECT_EQ(b.bar.Caret, 2);
  b.key(8);
  EXPECT_EQ(item().Text, "t");
  b.key(46);  // nothing after the caret
  EXPECT_EQ(item().Text, "t");
}

TEST_F(Renaming, CopyAndPasteGoThroughTheClipboard) {
  b.key('C', kTabControl);
  EXPECT_EQ(b.clipboard.stored, "tab01");
  // End also drops the selection, so the paste below inserts at 5 and leaves the caret at 5 + 2 =
  // 7.
  b.key(35);
  b.key('C', kTabControl);  // nothing selected: the clipboard keeps its text
  EXPECT_EQ(b.clipboard.stored, "tab01");
  b.clipboard.stored = "+x";
  b.key('V', kTabControl);
  EXPECT_EQ(item().Text, "tab01+x");
  EXPECT_EQ(b.bar.Caret, 7);
}

TEST_F(Renaming, AClickOutsideOrTheLossOfFocusEndsIt) {
  b.type("a");
  auto [x, y] = b.centre(2);
  b.send(TabInputLeftDown, x, y);
  EXPECT_EQ(b.bar.EditItem, nullptr);
  EXPECT_EQ(b.count(TabBarEvent_TextEdited), 1);
  // Starting again also clears the list, so the last check counts only the edit ended by the loss
  // of focus.
  SetUp();
  b.type("b");
  TabBarInput lost;
  lost.type = TabInputLostFocus;
  b.bar.HandleInput(lost);
  EXPECT_EQ(b.bar.EditItem, nullptr);
  EXPECT_EQ(b.take(), (Events{{TabBarEvent_TextEdited, 1}}));
}

TEST_F(Renaming, APressInsidePlacesTheCaretAtTheNearestBoundary) {
  // Characters are 7 pixels wide: 10 pixels into the text is nearest to boundary 1.
  b.send(TabInputLeftDown, item().textX + 10, item().textY + 2);
  EXPECT_EQ(b.bar.Caret, 1);
  EXPECT_EQ(b.bar.SelectionLength, 0);
  b.send(TabInputMouseMove, item().textX + 25, item().textY + 2);
  // The press left the caret at boundary 1 and the drag reaches boundary 4, so the length is 4 - 1
  // = 3 while the caret stays put.
  EXPECT_EQ(b.bar.SelectionLength, 3);  // 25 is nearest to 28
  b.send(TabInputLeftUp, item().textX + 25, item().textY + 2);
  EXPECT_FALSE(b.bar.MouseSelecting);
}

// A virtual clock: the thread's sleeps advance it; the test acts at given times.
struct VirtualClock {
  // Atomic because the repeat thread advances it in its sleeps while the test thread polls it. The
  // posts list has no such protection and is compared only after Stop.
  std::atomic<int> now{0};
  std::vector<int> posts;
};

TEST(TabRepeat, FirstRepeatAfter250MsThenEvery150) {
  VirtualClock clock;
  FixedMeasurer measure;
  TabBar bar(measure, 0, {});
  bar.Window = 2;
  bar.Gadget = 1;
  {
    // The bar and the direction are set under one lock so that they belong together. Later only
    // the atomic pointer changes, which is why every recorded direction is forward.
    std::lock_guard lock(tabRepeat().mutex);
    tabRepeat().bar = &bar;
    tabRepeat().direction = TabBarForwardArrow;
  }
  TabRepeatThread thread;
  std::vector<std::uint32_t> directions;
  thread.Start(
      [&](int window, int gadget, std::uint32_t direction) {
        EXPECT_EQ(window, 2);
        EXPECT_EQ(gadget, 1);
        clock.posts.push_back(clock.now);
        directions.push_back(direction);
      },
      [&](int ms) {
        // The thread's sleeps never wait for real; they add to the clock and then act for the
        // user. The sleep from 700 ends at 850 and finds the button released, and the one from
        // 1550 ends at 1700 and finds it released for good.
        clock.now += ms;
        // Released at 800 ms; pressed again at 1000 ms.
        if (clock.now >= 800 && clock.now < 1000) tabRepeat().bar = nullptr;
        // The upper bound limits the new press to one short span, so later sleeps do not keep
        // setting the pointer.
        if (clock.now >= 1000 && clock.now < 1050) tabRepeat().bar = &bar;
        if (clock.now >= 1700) {
          tabRepeat().bar = nullptr;
          std::this_thread::yield();
        }
        // Real waiting starts only here, to keep an idle thread from racing the clock upwards
        // until Stop is called.
        if (clock.now > 3000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
  while (clock.now < 2000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The callbacks use the clock, the lists and the bar by reference, so the thread has to end
  // before these go out of scope.
  thread.Stop();
  EXPECT_FALSE(thread.running());
  // 250, 400, 550, 700; released at 850; the next press is seen at 1000, +250, then +150.
  EXPECT_EQ(clock.posts, (std::vector<int>{250, 400, 550, 700, 1250, 1400, 1550}));
  for (std::uint32_t d : directions) EXPECT_EQ(d, std::uint32_t(TabBarForwardArrow));
}

}  // namespace
}  // namespace tw::ide
