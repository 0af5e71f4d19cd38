/*
 * Checks the main window's layout arithmetic without opening a window. A table of inputs covers
 * the rectangle calculation, then MainWindowLayout hides, shows, collapses and expands its parts
 * against FakeParts, and a list of timed ticks covers the auto-hide decision. FakeParts records
 * rectangles, splitter positions, slots and hidden flags in maps, which the layout changes through
 * the LayoutParts interface and the tests read back. Window ties the two together and brings them
 * to a known start: a panel 220 wide and a log 150 high.
 */
#include "layout.h"

#include "numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tw::ide {
namespace {

// One row of the table. The strip rectangle is compared only when strip is true, so rows without a
// strip leave it empty. With the tab strip hidden on the right, the content is 1000 - 24 = 976
// wide and the strip starts at y 30 + 25 = 55 with height 628 - 25 = 603.
struct LayoutCase {
  const char* name;
  MainLayoutInput in;
  int outer;
  LayoutRect outerRect;
  bool strip;
  LayoutRect stripRect;
};

// Sets sizes only. The switches keep the defaults of MainLayoutInput, so each table row names just
// what differs from them.
MainLayoutInput base() {
  MainLayoutInput in;
  in.width = 1000;
  in.height = 700;
  in.menuHeight = 20;
  in.toolbarHeight = 30;
  in.statusBarHeight = 22;
  in.tabBarHeight = 25;
  in.errorLogHeight = 150;
  in.stripWidth = 24;
  return in;
}

// Applies the change to a fresh base(), so rows cannot affect each other. The parameter is a plain
// function pointer, which means the lambdas passed in must not capture anything.
MainLayoutInput with(void (*change)(MainLayoutInput&)) {
  MainLayoutInput in = base();
  change(in);
  return in;
}

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, GadgetRectangles) {
  const LayoutCase& c = GetParam();
  const MainLayoutResult r = ComputeMainLayout(c.in);
  EXPECT_EQ(r.outerGadget, c.outer);
  EXPECT_EQ(r.outer, c.outerRect);
  EXPECT_EQ(r.placeStrip, c.strip);
  if (c.strip) EXPECT_EQ(r.strip, c.stripRect);
}

// Content height: 700 - menu 20 - status 22 - toolbar 30 = 628 below the toolbar.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, LayoutTable,
    testing::Values(
        LayoutCase{"PanelRightToolbarLog", base(), GADGET_ToolsSplitter, {0, 30, 1000, 628}, false, {}},
        LayoutCase{"PanelLeft", with([](auto& i) { i.side = 1; }), GADGET_ToolsSplitter, {0, 30, 1000, 628}, false, {}},
        LayoutCase{"NoToolbar", with([](auto& i) { i.showToolbar = false; }), GADGET_ToolsSplitter,
                   {0, 0, 1000, 658}, false, {}},
        LayoutCase{"LogHiddenPanelShown", with([](auto& i) { i.errorLogShown = false; }), GADGET_ToolsSplitter,
                   {0, 30, 1000, 628}, false, {}},
        // No tool: the content spans the width and the strip is never placed.
        LayoutCase{"NoToolsLog", with([](auto& i) { i.toolsPresent = false; i.panelExpanded = false; i.autoHide = true; }),
                   GADGET_LogSplitter, {0, 30, 1000, 628}, false, {}},
        LayoutCase{"NoToolsNoLog",
                   with([](auto& i) { i.toolsPresent = false; i.panelExpanded = false; i.errorLogShown = false; }),
                   GADGET_SourceContainer, {0, 30, 1000, 628}, false, {}},
        LayoutCase{"HiddenRightTabStrip",
                   with([](auto& i) { i.autoHide = true; i.panelExpanded = false; i.stripHasTabControl = true; }),
                   GADGET_LogSplitter, {0, 30, 976, 628}, true, {977, 55, 22, 603}},
        LayoutCase{"HiddenLeftTabStrip",
                   with([](auto& i) { i.autoHide = true; i.panelExpanded = false; i.stripHasTabControl = true; i.side = 1; }),
                   GADGET_LogSplitter, {23, 30, 976, 628}, true, {3, 55, 22, 603}},
        // The strip button is centred beside the source part, above the log.
        LayoutCase{"HiddenRightButton", with([](auto& i) { i.autoHide = true; i.panelExpanded = false; }),
                   GADGET_LogSplitter, {0, 30, 976, 628}, true, {977, 30 + (628 - 150 - 16) / 2, 16, 16}},
        LayoutCase{"HiddenLeftButtonNoLog",
                   with([](auto& i) { i.autoHide = true; i.panelExpanded = false; i.side = 1; i.errorLogShown = false; }),
                   GADGET_SourceContainer, {26, 30, 976, 628}, true, {1, 30 + (628 - 16) / 2, 16, 16}}),
    [](const auto& info) { return std::string(info.param.name); });

// Splitters that behave like the window's: the fixed part keeps its size on a resize.
class FakeParts : public LayoutParts {
 public:
  // Must agree with layout.settings.side: 0 puts the panel on the right, 1 on the left.
  int side = 0;
  int windowWidth = 1000, windowHeight = 700;
  // Gadgets not yet placed read as an empty rectangle, because operator[] inserts a default entry.
  std::map<int, LayoutRect> rect;
  std::map<int, int> position;
  // The pair holds the gadgets in slot 0 and slot 1 of each splitter.
  std::map<int, std::pair<int, int>> slotOf{{GADGET_ToolsSplitter, {GADGET_LogSplitter, GADGET_ToolsPanel}},
                                           {GADGET_LogSplitter, {GADGET_SourceContainer, GADGET_ErrorLog}}};
  std::map<int, bool> hidden;

  void windowInnerSize(int& w, int& h) override { w = windowWidth; h = windowHeight; }
  bool windowIsNormal() override { return true; }
  void windowNormalGeometry(LayoutRect& r) override { r = {10, 10, windowWidth, windowHeight}; }
  int splitterPosition(int s) override { return position[s]; }
  // Clamps the position so both parts keep their minimum size: in a tools splitter 1000 wide, 990
  // becomes 970. The inner max keeps the upper bound from falling below the lower one, which
  // std::clamp does not allow; it matters while the splitter still has no size.
  void setSplitterPosition(int s, int p) override {
    const bool across = s == GADGET_ToolsSplitter;
    const int total = across ? rect[s].width : rect[s].height;
    const int firstMin = across ? 30 : 80, secondMin = across ? 30 : 20;
    position[s] = std::clamp(p, firstMin, std::max(firstMin, total - secondMin));
  }
  int gadgetWidth(int g) override { return rect[g].width; }
  int gadgetHeight(int g) override { return rect[g].height; }
  void setSplitterSlot(int s, int slot, int g) override { (slot == 0 ? slotOf[s].first : slotOf[s].second) = g; }
  void hideGadget(int g, bool h) override { hidden[g] = h; }
  // Shifts the position by the change in size so the second part keeps its extent: a log splitter
  // growing from 648 to 748 moves from 498 to 598 and its log stays 150. The new rectangle is
  // stored first because the clamp reads it. With the panel on the left the position is itself the
  // panel's width, so it stays put.
  void resizeGadget(int g, const LayoutRect& r) override {
    const LayoutRect old = rect[g];
    rect[g] = r;
    if (g == GADGET_LogSplitter) setSplitterPosition(g, position[g] + r.height - old.height);
    if (g == GADGET_ToolsSplitter && side == 0) setSplitterPosition(g, position[g] + r.width - old.width);
  }
  int tabBarHeight() override { return 25; }
  void resizeSourceArea() override {}
};

struct Window {
  FakeParts parts;
  // Holds a reference to parts, which therefore has to be declared before it.
  MainWindowLayout layout{parts};
  explicit Window(int side = 0) {
    parts.side = side;
    layout.settings.side = side;
    layout.settings.toolbarHeight = 30;
    layout.settings.statusBarHeight = 22;
    layout.toolsPresent = true;
    layout.stripWidth = 24;
    // Gives the tools splitter its size, so it has to run after the settings and before the
    // positions are set; with no size they would be clamped to the minimum.
    layout.ResizeMainWindow();
    // FakeParts does not size the gadgets inside a splitter, so the log splitter gets its
    // rectangle by hand: 1000 - 220 wide and 700 - 30 - 22 high.
    parts.rect[GADGET_LogSplitter] = {0, 0, 780, 648};
    // The position counts from the left: 780 leaves 220 for a panel on the right, while 220 is the
    // width of one on the left.
    parts.setSplitterPosition(GADGET_ToolsSplitter, side == 0 ? 780 : 220);
    parts.setSplitterPosition(GADGET_LogSplitter, 648 - 150);
  }
};

// Hiding moves the source container into the log splitter's place in the tools splitter and leaves
// a dummy behind. While hidden, the current height is the remembered one.
TEST(MainWindowLayout, HidingAndShowingTheLogRestoresItsHeight) {
  Window w;
  w.layout.HideErrorLog();
  EXPECT_EQ(w.layout.rememberedLogHeight, 150);
  EXPECT_EQ(w.parts.slotOf[GADGET_LogSplitter].first, GADGET_LogDummy);
  EXPECT_EQ(w.parts.slotOf[GADGET_ToolsSplitter].first, GADGET_SourceContainer);
  EXPECT_TRUE(w.parts.hidden[GADGET_LogSplitter]);
  EXPECT_EQ(w.layout.currentErrorLogHeight(), 150);
  // The window grows while the log is hidden; the log comes back at its old height.
  w.parts.windowHeight = 800;
  w.layout.ResizeMainWindow();
  // Stands for the resize the real splitter would get: 800 - 30 - 22 = 748.
  w.parts.rect[GADGET_LogSplitter].height = 748;
  w.layout.ShowErrorLog();
  EXPECT_EQ(w.parts.slotOf[GADGET_ToolsSplitter].first, GADGET_LogSplitter);
  EXPECT_EQ(w.parts.slotOf[GADGET_LogSplitter].first, GADGET_SourceContainer);
  EXPECT_FALSE(w.parts.hidden[GADGET_LogSplitter]);
  EXPECT_EQ(w.layout.currentErrorLogHeight(), 150);
  // A second show changes nothing.
  w.parts.setSplitterPosition(GADGET_LogSplitter, 500);
  w.layout.ShowErrorLog();
  EXPECT_EQ(w.parts.position[GADGET_LogSplitter], 500);
}

// While the panel is collapsed a dummy holds the content's slot in the tools splitter, and hiding
// the log must leave it there. Expanding then has to put back the source container, not the log
// splitter, because the log is still hidden.
TEST(MainWindowLayout, LogHiddenWhilePanelCollapsedGoesBackIntoTheSplitterOnExpand) {
  Window w;
  w.layout.settings.autoHide = true;
  w.layout.CollapseToolsPanel();
  w.layout.HideErrorLog();
  EXPECT_EQ(w.parts.slotOf[GADGET_ToolsSplitter].first, GADGET_ToolsDummy);
  w.layout.ExpandToolsPanel();
  EXPECT_EQ(w.parts.slotOf[GADGET_ToolsSplitter].first, GADGET_SourceContainer);
  w.layout.ShowErrorLog();
  EXPECT_EQ(w.parts.slotOf[GADGET_ToolsSplitter].first, GADGET_LogSplitter);
}

class PanelSides : public testing::TestWithParam<int> {};

TEST_P(PanelSides, CollapsingAndExpandingRestoresThePanelWidth) {
  Window w(GetParam());
  EXPECT_EQ(w.layout.currentPanelWidth(), 220);
  w.layout.settings.autoHide = true;
  w.layout.CollapseToolsPanel();
  EXPECT_FALSE(w.layout.panelExpanded);
  EXPECT_EQ(w.layout.rememberedPanelWidth, 220);
  EXPECT_TRUE(w.parts.hidden[GADGET_ToolsSplitter]);
  EXPECT_FALSE(w.parts.hidden[GADGET_ToolsPanelFake]);
  EXPECT_EQ(w.layout.currentPanelWidth(), 220);  // what shutdown saves while collapsed
  // The content is the first part with the panel on the right and the second with it on the left,
  // so the dummy may be in either slot.
  EXPECT_EQ(w.parts.slotOf[GADGET_ToolsSplitter].first == GADGET_ToolsDummy ||
                w.parts.slotOf[GADGET_ToolsSplitter].second == GADGET_ToolsDummy,
            true);
  w.layout.ExpandToolsPanel();
  EXPECT_TRUE(w.layout.panelExpanded);
  EXPECT_TRUE(w.parts.hidden[GADGET_ToolsPanelFake]);
  EXPECT_EQ(w.layout.currentPanelWidth(), 220);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, PanelSides, testing::Values(0, 1));

TEST(MainWindowLayout, ExpandWithoutToolsDoesNothing) {
  Window w;
  w.layout.toolsPresent = false;
  w.layout.CollapseToolsPanel();
  w.layout.ExpandToolsPanel();
  EXPECT_FALSE(w.layout.panelExpanded);
}

// Panel 220 wide, strip 24, delay 2500 ms; each row is one tick.
struct AutoHideTick {
  bool inside;
  int distance;
  bool expanded;
  std::int64_t now;
  AutoHideAction action;
  // Zero means that no collapse is pending.
  std::int64_t deadline;  // after the tick
};

// The first distance that starts the delay is 261, just past 220 + 40, and the deadline becomes
// 500 + 2500 = 3000. Collapsing needs a time greater than the deadline, so 3000 does nothing and
// 3001 acts. Expanding has no delay: 23 is within the strip's 24, and 30 is not.
TEST(AutoHide, CollapsesAfterTheDelayAndExpandsAtTheEdge) {
  const AutoHideTick ticks[] = {
      {true, 100, true, 0, AutoHideAction::None, 0},          // over the panel
      {true, 261, true, 500, AutoHideAction::None, 3000},     // more than 40 beyond: deadline set
      {false, 900, true, 1000, AutoHideAction::None, 3000},   // outside the window: nothing changes
      {true, 100, true, 1500, AutoHideAction::None, 3000},    // back over the panel: deadline stays
      {true, 300, true, 3000, AutoHideAction::None, 3000},    // not past the deadline yet
      {true, 300, true, 3001, AutoHideAction::Collapse, 0},
      {true, 30, false, 3500, AutoHideAction::None, 0},       // collapsed, not at the strip
      {true, 23, false, 4000, AutoHideAction::Expand, 0},
  };
  // Carried from tick to tick; CheckAutoHide reads and updates it, so the rows depend on their
  // order.
  std::int64_t deadline = 0;
  for (const AutoHideTick& t : ticks) {
    AutoHideInput in;
    in.inside = t.inside;
    in.distance = t.distance;
    in.panelWidth = 220;
    in.expanded = t.expanded;
    in.stripWidth = 24;
    in.hideDelay = 2500;
    in.now = t.now;
    EXPECT_EQ(CheckAutoHide(deadline, in), t.action) << t.now;
    EXPECT_EQ(deadline, t.deadline) << t.now;
  }
}

}  // namespace
}  // namespace tw::ide
