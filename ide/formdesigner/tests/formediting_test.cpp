// Editing on the canvas, undo and the gadget clipboard, driven through canvas points as the
// mouse gives them.
#include <gtest/gtest.h>

#include "formclipboard.h"
#include "formcontroller.h"
#include "formfixtures.h"
#include "formundo.h"

namespace tw::form {
namespace {

using test::Add;
using test::NewForm;

// Drives the canvas editor, the undo list and the clipboard inside the test process, without a
// window. Canvas bundles a designer state, one form, an editor and the edit context; its press,
// move and release turn window-client points into canvas pixels and pass them to the editor, which
// keeps the drag between the calls, so they go in that order. The tests then read the form's
// gadgets and its undo steps. SplitForm adds a container with a splitter to that, for the cases
// where gadgets refer to each other by id.
struct Canvas {
  DesignerState state;
  FormRecord form = NewForm();
  // Members are initialised in the order of declaration and the editor is built from state, so
  // state has to stay above it.
  CanvasEditor editor{state};
  // Holds the skin and the text measure. Tests change them before the first press, as the offsets
  // below depend on the skin.
  EditContext context;
  // A window-client point as the canvas shows it.
  int cx(int x) const { return x - form.scrollx + FrameValuesFor(form, context.skin).ClientLeft + 10; }
  // The vertical offset is the frame's title, menu and toolbar on top of the same margin of 10. It
  // is worked out anew at each call, so a point stays right after a change of skin or scroll.
  int cy(int y) const {
    const FrameValues f = FrameValuesFor(form, context.skin);
    return y - form.scrolly + f.TitleHeight + f.MenuHeight + f.ToolbarHeight + 10;
  }
  void press(int x, int y, int mods = 0) { editor.Press(form, cx(x), cy(y), mods, context); }
  void move(int x, int y) { editor.Drag(form, cx(x), cy(y), context); }
  void release() { editor.Release(form, context); }
  // Goes through the midpoint first, so the editor sees a drag under way before the pointer
  // reaches its end.
  void drag(int x1, int y1, int x2, int y2) {
    press(x1, y1);
    move((x1 + x2) / 2, (y1 + y2) / 2);
    move(x2, y2);
    release();
  }
  // Throws on an unknown name, which fails the test at that point. Tests look gadgets up again by
  // name after a change, because a reference taken earlier may not survive a list that grew or
  // shrank.
  FormGadget& g(const QString& name) {
    for (FormGadget& x : form.gadgets)
      if (x.name == name) return x;
    throw std::runtime_error("no gadget");
  }
  QStringList names() const {
    QStringList n;
    for (const FormGadget& x : form.gadgets) n << x.name;
    return n;
  }
};

// Gives the edges left, top, right and bottom. Add takes a width and a height instead: 10, 10, 20,
// 20 passed there reads 10, 10, 30, 30 here.
std::tuple<int, int, int, int> rect(const FormGadget& g) { return {g.x1, g.y1, g.x2, g.y2}; }

TEST(FormLifecycle, WindowNamesCountAcrossTheRun) {
  DesignerState s;
  auto make = [&] {
    s.Forms.push_back(MakeFormWindow(s, 600, 400, {}, false, false));
    return s.Forms.back().name;
  };
  EXPECT_EQ(make(), "Window_0");
  EXPECT_EQ(make(), "Window_1");
  // With the list empty Window_1 is free and is given out a second time, but the count does not
  // fall back to Window_0.
  s.Forms.clear();
  EXPECT_EQ(make(), "Window_1");  // the counter is never lowered
  s.Forms.clear();
  // A name that did not come from the counter counts as well: an open Window_7 makes the next one
  // Window_8.
  s.Forms.push_back(NewForm("Window_7"));
  EXPECT_EQ(make(), "Window_8");
  const FormRecord& f = s.Forms.back();
  EXPECT_EQ(f.flags, FlagBit("#QV_Window_SystemMenu"));
  EXPECT_EQ(std::tie(f.width, f.height, f.color), std::make_tuple(600, 400, -1));
}

TEST(CanvasEditing, ABandMakesAButtonAndAClickMakesNothing) {
  Canvas c;
  // The points are off the grid of 10 on purpose: 42,41 snaps to 40,40 and 162,81 to 160,80, the
  // rectangle expected below.
  c.press(42, 41);
  c.move(100, 60);
  c.move(162, 81);
  // While the band is drawn there is just this flag; the gadget itself is looked for after the
  // release.
  ASSERT_TRUE(c.editor.CreatingGadget);
  c.release();
  ASSERT_EQ(c.form.gadgets.size(), 1u);
  const FormGadget& b = c.form.gadgets[0];
  EXPECT_EQ(b.name, "Button_0");
  EXPECT_EQ(rect(b), std::make_tuple(40, 40, 160, 80));
  EXPECT_TRUE(b.selected && b.lockleft && b.locktop && b.kind == 50);
  EXPECT_EQ(c.form.undo.size(), 1u);
  // A press and release on one spot draws no band, so no gadget may appear.
  c.press(300, 300);
  c.release();
  EXPECT_EQ(c.form.gadgets.size(), 1u);
  c.drag(300, 200, 400, 250);
  EXPECT_EQ(c.names(), QStringList({"Button_0", "Button_1"}));
  // The newly drawn gadget takes the selection over from the one before.
  EXPECT_FALSE(c.g("Button_0").selected);
}

TEST(CanvasEditing, ABandOnAPanelPageGoesIntoThatPage) {
  Canvas c;
  // The panel is placed one tab height above 120, so its page area starts at y 120 for whatever
  // height the skin gives the tabs.
  const int h = SkinMetricsFor(SkinWindows).PanelTabHeight;
  FormGadget& p = Add(c.form, c.state, 80, "Panel_0", 100, 120 - h, 300, 200);
  p.items = {{"A"}, {"B"}};
  p.currentitem = 1;
  // The id is kept because the next Add may move the gadgets in memory, and p with them.
  const int panel = p.id;
  for (const auto& [name, page] : std::vector<std::pair<QString, int>>{{"OnA", 0}, {"OnB", 1}}) {
    FormGadget& child = Add(c.form, c.state, 50, name, 10, 10, 20, 20);
    child.parent = panel;
    child.parentitem = page;
  }
  Add(c.form, c.state, 50, "After", 0, 0, 20, 20);
  c.drag(150, 170, 250, 220);
  // The new button goes behind the panel's last child and before After, so a parent's children
  // stay together in the list.
  ASSERT_EQ(c.names(), QStringList({"Panel_0", "OnA", "OnB", "Button_0", "After"}));
  const FormGadget& b = c.g("Button_0");
  EXPECT_EQ(b.parent, panel);
  // Page 1 was the current one when the band was drawn, so the button belongs to B.
  EXPECT_EQ(b.parentitem, 1);
  // Places count from the page's corner at 100,120: the band from 150,170 to 250,220 becomes 50,50
  // to 150,100.
  EXPECT_EQ(rect(b), std::make_tuple(50, 50, 150, 100));
}

TEST(CanvasEditing, APressOnAPanelTabShowsThatPageAndGrabsThePanel) {
  for (int skin : {SkinWindows, SkinLinux, SkinMac}) {
    Canvas c;
    c.context.skin = skin;
    // A fixed 10 pixels a character makes both titles 30 wide, so the tab places do not hang on
    // the machine's fonts.
    c.context.textWidth = [](const QString& t) { return int(t.size()) * 10; };
    FormGadget& p = Add(c.form, c.state, 80, "Panel_0", 100, 100, 300, 200);
    p.items = {{"One"}, {"Two"}};
    const auto tabs = PanelTabs(p, skin, c.context.textWidth);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1].first, tabs[0].first + tabs[0].second);
    // The Mac skin centres the row of tabs: two tabs of 30 + 24 take 108 of 300, which leaves 96
    // on the left. The other skins start at 0.
    EXPECT_EQ(tabs[0].first, skin == SkinMac ? (300 - 2 * (30 + 24)) / 2 : 0) << skin;
    // Five pixels inside the second tab and five below the panel's top edge, so the press hits the
    // strip and not the page.
    c.press(100 + tabs[1].first + 5, 105);
    EXPECT_EQ(c.g("Panel_0").currentitem, 1) << skin;
    EXPECT_TRUE(c.g("Panel_0").selected) << skin;
    EXPECT_EQ(c.editor.DragGadget, c.g("Panel_0").id);
    c.release();
    // Inside the page it is no grab: the band starts there, for a gadget on that page.
    c.press(200, 200);
    EXPECT_TRUE(c.editor.CreatingGadget);
    EXPECT_EQ(c.editor.CreationParent, c.g("Panel_0").id);
    c.release();
  }
}

TEST(CanvasEditing, ControlKeepsTheSelectionAndAClickReplacesIt) {
  Canvas c;
  Add(c.form, c.state, 50, "A", 10, 10, 50, 30);
  Add(c.form, c.state, 50, "B", 100, 10, 50, 30);
  c.press(20, 20);
  c.release();
  c.press(110, 20);
  c.release();
  EXPECT_FALSE(c.g("A").selected);
  EXPECT_TRUE(c.g("B").selected);
  // B is the selection at this point; with Control held, the press on A adds to it instead of
  // replacing it.
  c.press(20, 20, kModControl);
  c.release();
  EXPECT_TRUE(c.g("A").selected && c.g("B").selected);
}

TEST(CanvasEditing, MovesStopAtTheParentsEdgeKeepingTheSize) {
  const int tab = SkinMetricsFor(SkinWindows).PanelTabHeight;
  struct Case {
    int parentKind;
    std::tuple<int, int, int, int> expected;
  };
  // Dragged far right and down: the area is the scroll area's inner size, the panel's size
  // with its tab strip, the window's client less its status bar.
  for (const Case& k : std::vector<Case>{{76, {260, 380, 300, 400}}, {80, {160, 130 + tab, 200, 150 + tab}},
                                        {0, {560, 380, 600, 400}}}) {
    Canvas c;
    int64_t parent = 0;
    if (k.parentKind) {
      FormGadget& p = Add(c.form, c.state, k.parentKind, "P", 0, 0, 200, 150);
      // For the scroll area these are the inner width and height. The pointer moves 560 right and
      // 360 down, so x stops at 300 - 40 = 260, while y reaches 20 + 360 = 380 without touching
      // the limit of 460.
      p.min = 300, p.max = 460;
      if (k.parentKind == 80) p.items = {{"A"}};
      parent = p.id;
    }
    FormGadget& b = Add(c.form, c.state, 50, "B", 20, 20, 40, 20);
    b.parent = parent;
    // Parents without pages take -1 here; the panel's child needs the number of its page.
    b.parentitem = k.parentKind == 80 ? 0 : -1;
    // A child's y counts from below the tab strip, so the press has to lie that much lower to hit
    // the button.
    const int top = k.parentKind == 80 ? tab : 0;
    c.press(30, 30 + top);
    c.move(590, 390);
    c.release();
    EXPECT_EQ(rect(c.g("B")), k.expected) << k.parentKind;
    EXPECT_EQ(c.form.undo.size(), 1u);
    // The drag is one step with two snapshots of the gadget, one from before and one from after,
    // which Undo and Redo choose between.
    EXPECT_EQ(c.form.undo[0].snapshots.size(), 2u);
  }
}

TEST(CanvasEditing, EveryHandleMovesItsEdgesAndStopsAGridShort) {
  struct Case {
    int handle, gx, gy;  // handle's place as a fraction: 0 left/top, 1 middle, 2 right/bottom
    std::tuple<int, int, int, int> grown, collapsed;
  };
  // The gadget lies at 100,100 to 200,160; each handle is pulled out by 20 then past the far edge.
  const std::vector<Case> cases = {
      {87, 0, 0, {80, 80, 200, 160}, {190, 150, 200, 160}}, {88, 1, 0, {100, 80, 200, 160}, {100, 150, 200, 160}},
      {89, 2, 0, {100, 80, 220, 160}, {100, 150, 110, 160}}, {90, 0, 2, {80, 100, 200, 180}, {190, 100, 200, 110}},
      {91, 1, 2, {100, 100, 200, 180}, {100, 100, 200, 110}}, {92, 2, 2, {100, 100, 220, 180}, {100, 100, 110, 110}},
      {93, 0, 1, {80, 100, 200, 160}, {190, 100, 200, 160}}, {94, 2, 1, {100, 100, 220, 160}, {100, 100, 110, 160}}};
  for (const Case& k : cases) {
    Canvas c;
    FormGadget& b = Add(c.form, c.state, 50, "B", 100, 100, 100, 60);
    // Handles belong to a selected gadget; without this the press would not start a resize.
    b.selected = true;
    // Turns the fractions into points on the edge: handle 92 with 2, 2 lies at 200,160, and handle
    // 88 with 1, 0 at 150,100.
    const int hx = 100 + 50 * k.gx, hy = 100 + 30 * k.gy;
    // The outward direction comes from the fraction: 0 gives -20, 1 gives 0 and 2 gives 20, so
    // handle 92 is pulled to 220,180.
    const int out = 20, dx = (k.gx - 1) * out, dy = (k.gy - 1) * out;
    c.press(hx, hy);
    ASSERT_EQ(c.editor.ResizeGadget, b.id) << k.handle;
    EXPECT_EQ(c.g("B").handle, k.handle);
    c.move(hx + (k.gx == 1 ? 0 : dx), hy + (k.gy == 1 ? 0 : dy));
    EXPECT_EQ(rect(c.g("B")), k.grown) << k.handle;
    // Past the opposite edge: the moved edge goes one grid from it.
    const int fx = k.gx == 0 ? 300 : k.gx == 2 ? 0 : hx, fy = k.gy == 0 ? 300 : k.gy == 2 ? 0 : hy;
    // The left handle goes to 300 and the right one to 0, both far beyond the opposite edge. Left
    // stops at 190 against the right edge at 200, so a gadget keeps at least one grid of 10.
    c.move(fx, fy);
    EXPECT_EQ(rect(c.g("B")), k.collapsed) << k.handle;
    c.release();
    EXPECT_EQ(c.g("B").handle, 0);
  }
}

TEST(CanvasEditing, TheWindowCornerResizesButNotBelowItsMinimum) {
  for (int skin : {SkinWindows, SkinLinux, SkinMac}) {
    Canvas c;
    c.context.skin = skin;
    const FrameValues f = FrameValuesFor(c.form, skin);
    // The corner as the renderer draws its handle, in canvas pixels.
    const int hx = skin == SkinWindows ? c.form.width + 28 : c.form.width + 12;
    const int hy = skin == SkinWindows ? c.form.height + f.TitleHeight + 20 : c.form.height + f.TitleHeight + 12;
    // Calls the editor directly, since hx and hy are canvas pixels already and press would add the
    // frame's offsets again.
    c.editor.Press(c.form, hx, hy, 0, c.context);
    ASSERT_TRUE(c.editor.WindowResizing) << skin;
    c.editor.Drag(c.form, 30, 30, c.context);
    c.release();
    // Dragging to 30,30 asks for far less than is allowed; 80 by 5 is where the size stops in all
    // three skins.
    EXPECT_EQ(std::make_pair(c.form.width, c.form.height), std::make_pair(80, 5)) << skin;
    ASSERT_EQ(c.form.undo.size(), 1u);
    // A change of the window is kept as two window states, before and after, and not as gadget
    // snapshots.
    EXPECT_EQ(c.form.undo[0].windowstates.size(), 2u);
    ASSERT_TRUE(FormUndo(c.form, skin));
    EXPECT_EQ(std::make_pair(c.form.width, c.form.height), std::make_pair(600, 400));
  }
}

TEST(CanvasEditing, ASplitterMemberIsSelectedButNotMoved) {
  Canvas c;
  const int ia = Add(c.form, c.state, 50, "A", 0, 0, 10, 10).id;
  const int ib = Add(c.form, c.state, 50, "B", 0, 0, 10, 10).id;
  FormGadget& s = Add(c.form, c.state, 83, "S", 100, 100, 200, 100);
  s.gadget1 = ia, s.gadget2 = ib, s.state = 80;
  s.flags = KindFlagBit(83, "#QV_Splitter_Vertical");
  // The link runs both ways: the splitter names its two gadgets and they name the splitter. The
  // layout call after it gives them their real rectangles, as the sizes passed to Add are just
  // placeholders.
  c.form.gadgetById(ia)->splitter = c.form.gadgetById(ib)->splitter = s.id;
  LayoutSplitterChildren(c.form, SkinWindows);
  const auto before = rect(c.g("A"));
  c.press(120, 120);
  c.move(160, 160);
  c.release();
  EXPECT_TRUE(c.g("A").selected);
  EXPECT_EQ(rect(c.g("A")), before);
  // The press changes the selection but no geometry, and that leaves no undo step.
  EXPECT_TRUE(c.form.undo.empty());
  c.press(120, 120);  // selected now, still no handles
  EXPECT_EQ(c.editor.ResizeGadget, 0);
  c.release();
}

TEST(CanvasEditing, AScrollAreaBarDragScrollsItsContentInProportion) {
  Canvas c;
  FormGadget& area = Add(c.form, c.state, 76, "Area", 0, 0, 200, 150);
  area.min = 400, area.max = 600;  // inner width and height
  // The point 190,50 lies in the bar along the right edge of the 200 wide area, so the press takes
  // the thumb and leaves the selection alone.
  c.press(190, 50);
  ASSERT_EQ(c.editor.ScrollThumbV, c.g("Area").id);
  EXPECT_FALSE(c.g("Area").selected);
  // Visible 150, thumb 150 / 3 + 34, range 600 + 20 - 150: 50 pixels scroll 50 / 66 of 470.
  c.move(190, 100);
  // The thumb is 84 long and can travel 150 - 84 = 66 pixels, so 50 of them scroll 470 * 50 / 66 =
  // 356.
  EXPECT_EQ(c.g("Area").scrolly, 356);
  c.move(190, 300);
  EXPECT_EQ(c.g("Area").scrolly, 470);  // held at the end
  // The way back counts from the last pointer place, 300, and not from where the thumb was held,
  // so these 50 pixels scroll back at once.
  c.move(190, 250);
  EXPECT_EQ(c.g("Area").scrolly, 470 - 355);  // the fractions carried from move to move
  c.release();
  c.press(100, 140);  // the horizontal bar along the bottom
  EXPECT_EQ(c.editor.ScrollThumbH, c.g("Area").id);
  c.move(60, 140);
  EXPECT_EQ(c.g("Area").scrollx, 0);  // held at the start
  c.release();
}

TEST(CanvasEditing, ArrowKeysStepByTheGridInsideTheWindow) {
  struct Case {
    int x1, x2, key, mods;
    std::pair<int, int> expected;
  };
  const std::vector<Case> cases = {
      {15, 45, kKeyLeft, 0, {0, 30}},            // truncated to the grid
      {0, 30, kKeyLeft, 0, {0, 30}},             // would leave the window
      {560, 600, kKeyRight, 0, {560, 600}},      // at the right edge
      {560, 600, kKeyRight, kModShift, {560, 600}},
      {500, 590, kKeyRight, kModShift, {500, 600}},
      {20, 40, kKeyLeft, kModShift, {20, 30}},
      {20, 30, kKeyLeft, kModShift, {20, 30}},   // no narrower than a grid
  };
  for (const Case& k : cases) {
    Canvas c;
    // The table holds edges, while Add wants a width. In the first row 15 - 10 = 5 is truncated to
    // 0 and the width of 30 is kept.
    FormGadget& g = Add(c.form, c.state, 50, "G", k.x1, 15, k.x2 - k.x1, 20);
    g.selected = true;
    c.editor.Key(c.form, k.key, k.mods, c.context);
    EXPECT_EQ(std::make_pair(c.g("G").x1, c.g("G").x2), k.expected) << k.x1 << " " << k.key << " " << k.mods;
    // A key that leaves both edges as they were must not add a step, or Undo would seem to do
    // nothing.
    EXPECT_EQ(c.form.undo.size(), k.expected == std::make_pair(k.x1, k.x2) ? 0u : 1u);
  }
  Canvas c;
  FormGadget& g = Add(c.form, c.state, 50, "G", 0, 15, 20, 20);
  g.selected = true;
  c.editor.Key(c.form, kKeyDown, 0, c.context);
  // Down works like right: 15 + 10 = 25 is truncated to 20, and the height of 20 stays.
  EXPECT_EQ(std::make_pair(c.g("G").y1, c.g("G").y2), std::make_pair(20, 40));
}

TEST(CanvasEditing, ThePopupFollowsTheFirstSelectedKind) {
  for (const auto& [kind, menu] : std::vector<std::pair<int, int>>{
           {57, 112}, {58, 112}, {60, 112}, {68, 112}, {80, 112}, {59, 111}, {50, 96}, {79, 96}, {0, 101}}) {
    Canvas c;
    // Kind 0 stands for an empty form, where the popup is the one for the window itself.
    if (kind) {
      FormGadget& g = Add(c.form, c.state, kind, "G", 10, 10, 50, 50);
      g.selected = true;
    }
    EXPECT_EQ(c.editor.ContextMenu(c.form, 30, 30, c.context), menu) << kind;
  }
}

TEST(CanvasEditing, AlignNeedsTwoAndMeasuresAgainstTheFirst) {
  Canvas c;
  FormGadget& a = Add(c.form, c.state, 50, "A", 10, 20, 100, 30);
  a.selected = true;
  // With a single gadget selected there is nothing to align to, so the command changes nothing;
  // the count of steps at the end confirms that it recorded none.
  c.editor.PopupCommand(c.form, 130, c.context);
  EXPECT_EQ(rect(c.g("A")), std::make_tuple(10, 20, 110, 50));
  FormGadget& b = Add(c.form, c.state, 50, "B", 200, 200, 40, 10);
  b.selected = true;
  // Together the four commands give B the place and size of A, the first selected gadget, and each
  // is an undo step of its own.
  for (int item : {130, 131, 132, 133}) c.editor.PopupCommand(c.form, item, c.context);
  EXPECT_EQ(rect(c.g("B")), std::make_tuple(10, 20, 110, 50));
  EXPECT_EQ(c.form.undo.size(), 4u);
}

TEST(FormUndoList, ANewChangeDropsTheRedoTail) {
  Canvas c;
  // Three separate bands, at x 10, 110 and 210, make Button_0 to Button_2 with one undo step each.
  for (int i = 0; i < 3; ++i) c.drag(10 + 100 * i, 10, 60 + 100 * i, 40);
  ASSERT_EQ(c.form.gadgets.size(), 3u);
  EXPECT_TRUE(FormUndo(c.form, SkinWindows));
  EXPECT_TRUE(FormUndo(c.form, SkinWindows));
  EXPECT_EQ(c.names(), QStringList({"Button_0"}));
  // Two steps lie undone at this point. The new button drops them for good, and it is called
  // Button_3 although 1 and 2 are no longer in the form.
  c.drag(10, 100, 60, 140);
  EXPECT_FALSE(FormRedo(c.form, SkinWindows));
  EXPECT_EQ(c.names(), QStringList({"Button_0", "Button_3"}));
  EXPECT_EQ(c.form.undo.size(), 2u);
  EXPECT_TRUE(FormUndo(c.form, SkinWindows));
  EXPECT_TRUE(FormRedo(c.form, SkinWindows));
  EXPECT_EQ(c.names(), QStringList({"Button_0", "Button_3"}));
}

TEST(FormUndoList, KeepsAHundredSteps) {
  Canvas c;
  FormGadget& g = Add(c.form, c.state, 50, "G", 0, 0, 20, 20);
  g.selected = true;
  // Right and left take turns, so G moves between 0 and 10 and each key really changes it; a key
  // without effect would record no step and spoil the count.
  for (int i = 0; i < 101; ++i) c.editor.Key(c.form, i % 2 ? kKeyLeft : kKeyRight, 0, c.context);
  EXPECT_EQ(c.form.undo.size(), 100u);
  int undone = 0;
  while (FormUndo(c.form, SkinWindows)) ++undone;
  EXPECT_EQ(undone, 100);
  // The step from 0 to 10 was the oldest and was pushed out by the 101st, so undoing everything
  // kept ends at 10.
  EXPECT_EQ(c.g("G").x1, 10);  // the first step is gone
}

TEST(FormUndoList, AContainerDeletedDeepComesBackInOneStep) {
  Canvas c;
  Add(c.form, c.state, 50, "First", 0, 0, 20, 20);
  FormGadget& box = Add(c.form, c.state, 79, "Box", 50, 50, 300, 300);
  const int boxId = box.id;
  FormGadget& inner = Add(c.form, c.state, 79, "Inner", 10, 10, 200, 200);
  inner.parent = boxId;
  const int innerId = inner.id;
  FormGadget& leaf = Add(c.form, c.state, 50, "Leaf", 10, 10, 20, 20);
  leaf.parent = innerId;
  // These values do not show in the geometry. They are set to prove that a deletion keeps the
  // whole gadget and not just its rectangle.
  leaf.tooltip = "tip";
  leaf.tooltipvariable = true;
  leaf.constant = 3;
  leaf.img = 1;
  test::AddImage(c.form, "/x.png");
  Add(c.form, c.state, 50, "Last", 0, 0, 20, 20);
  // Only the outer container is selected; Inner and Leaf have to go with it because of their
  // parent ids.
  c.g("Box").selected = true;
  c.editor.Key(c.form, kKeyDelete, 0, c.context);
  EXPECT_EQ(c.names(), QStringList({"First", "Last"}));
  ASSERT_EQ(c.form.undo.size(), 1u);
  ASSERT_TRUE(FormUndo(c.form, SkinWindows));
  // Box returns to its old place, while its descendants come back at the end of the list. The
  // order differs from before, but a parent still precedes its children, and the validation below
  // accepts it.
  EXPECT_EQ(c.names(), QStringList({"First", "Box", "Last", "Inner", "Leaf"}));
  const FormGadget& back = c.g("Leaf");
  EXPECT_EQ(back.tooltip, "tip");
  EXPECT_TRUE(back.tooltipvariable);
  EXPECT_EQ(back.constant, 3);
  EXPECT_EQ(back.img, 1);
  EXPECT_TRUE(ValidateForm(c.form).isEmpty()) << ValidateForm(c.form).join("\n").toStdString();
  ASSERT_TRUE(FormRedo(c.form, SkinWindows));
  EXPECT_EQ(c.names(), QStringList({"First", "Last"}));
}

TEST(FormUndoList, AChangeStepRestoresBothHalves) {
  Canvas c;
  FormGadget& g = Add(c.form, c.state, 50, "G", 10, 10, 20, 20);
  g.selected = true;
  c.press(15, 15);
  c.move(55, 45);
  c.release();
  // The pointer went from 15,15 to 55,45, so both edges move by 40 and 30.
  EXPECT_EQ(rect(c.g("G")), std::make_tuple(50, 40, 70, 60));
  ASSERT_TRUE(FormUndo(c.form, SkinWindows));
  EXPECT_EQ(rect(c.g("G")), std::make_tuple(10, 10, 30, 30));
  ASSERT_TRUE(FormRedo(c.form, SkinWindows));
  EXPECT_EQ(rect(c.g("G")), std::make_tuple(50, 40, 70, 60));
}

// A splitter with two buttons, all three inside a container.
struct SplitForm : Canvas {
  // Ids and not references, as they stay valid while gadgets are added, pasted and deleted.
  int box, a, b, s;
  SplitForm() {
    box = Add(form, state, 79, "Container_0", 10, 10, 300, 200).id;
    a = Add(form, state, 50, "A_0", 0, 0, 10, 10).id;
    b = Add(form, state, 50, "B_0", 0, 0, 10, 10).id;
    FormGadget& sp = Add(form, state, 83, "Splitter_0", 10, 10, 200, 100);
    s = sp.id;
    sp.gadget1 = a, sp.gadget2 = b, sp.state = 50;
    // The members have the container as their parent, just as the splitter has; their tie to the
    // splitter is the separate splitter field.
    for (int id : {a, b, s}) form.gadgetById(id)->parent = box;
    form.gadgetById(a)->splitter = form.gadgetById(b)->splitter = s;
    // Runs last because it needs the links, the size and the state: with 50 and no vertical flag A
    // takes the upper half, 10,10 to 210,60.
    LayoutSplitterChildren(form, SkinWindows);
  }
};

TEST(FormDeletion, MembersStayOnlyWithTheirSplitter) {
  {
    SplitForm f;
    f.form.gadgetById(f.a)->selected = true;
    f.editor.Key(f.form, kKeyDelete, 0, f.context);
    EXPECT_EQ(f.form.gadgets.size(), 4u);  // the member stays with its splitter
  }
  {
    SplitForm f;
    f.form.gadgetById(f.s)->selected = true;
    f.editor.Key(f.form, kKeyDelete, 0, f.context);
    EXPECT_EQ(f.names(), QStringList({"Container_0", "A_0", "B_0"}));
    // Deleting the splitter frees its members: they stay in the container and their link is
    // cleared, and Undo has to set that link again as well.
    EXPECT_EQ(f.g("A_0").splitter, 0);
    ASSERT_TRUE(FormUndo(f.form, SkinWindows));
    EXPECT_EQ(f.g("A_0").splitter, f.s);
  }
  {
    SplitForm f;
    f.form.gadgetById(f.box)->selected = true;
    f.editor.Key(f.form, kKeyDelete, 0, f.context);
    EXPECT_TRUE(f.form.gadgets.empty());  // no orphans left behind
    ASSERT_TRUE(FormUndo(f.form, SkinWindows));
    EXPECT_TRUE(ValidateForm(f.form).isEmpty()) << ValidateForm(f.form).join("\n").toStdString();
  }
}

TEST(GadgetClipboardTest, AContainerPastesTwiceWithItsChildren) {
  SplitForm f;
  GadgetClipboard clip;
  f.form.gadgetById(f.box)->selected = true;
  clip.Copy(f.form);
  // One gadget is selected but four are copied, since a container brings along what lies inside
  // it.
  ASSERT_EQ(clip.items.size(), 4u);
  ASSERT_TRUE(clip.Paste(f.form, f.state, SkinWindows));
  ASSERT_TRUE(clip.Paste(f.form, f.state, SkinWindows));
  // mid(4) leaves out the four originals. Repeated pastes of one copy count up in the name, so the
  // second set cannot clash with the first.
  EXPECT_EQ(f.names().mid(4), QStringList({"Container_0_Copy1", "A_0_Copy1", "B_0_Copy1", "Splitter_0_Copy1",
                                           "Container_0_Copy2", "A_0_Copy2", "B_0_Copy2", "Splitter_0_Copy2"}));
  EXPECT_TRUE(ValidateForm(f.form).isEmpty()) << ValidateForm(f.form).join("\n").toStdString();
  const FormGadget& s2 = f.g("Splitter_0_Copy2");
  // Links inside the copied set are turned to the new ids; without that the second splitter would
  // still hold the original buttons.
  EXPECT_EQ(s2.gadget1, f.g("A_0_Copy2").id);
  EXPECT_EQ(f.g("B_0_Copy2").splitter, s2.id);
  EXPECT_EQ(f.g("A_0_Copy2").parent, f.g("Container_0_Copy2").id);
  EXPECT_EQ(f.g("Splitter_0").gadget1, f.a);  // the originals keep their places
  // A new Copy starts the numbering of pastes again from 0.
  clip.Copy(f.form);
  EXPECT_EQ(clip.DuplicateCounter, 0);
  // Undo takes a whole paste back.
  ASSERT_TRUE(FormUndo(f.form, SkinWindows));
  EXPECT_EQ(f.form.gadgets.size(), 8u);
}

TEST(GadgetClipboardTest, AMemberPastedAloneLeavesItsSplitterBehind) {
  SplitForm f;
  GadgetClipboard clip;
  FormGadget& member = *f.form.gadgetById(f.a);
  member.selected = true;
  clip.Copy(f.form);
  EXPECT_TRUE(clip.items.empty());  // a member is copied only with its container
  f.form.gadgetById(f.a)->selected = false;
  Add(f.form, f.state, 50, "Free_0", 0, 0, 10, 10).selected = true;
  clip.Copy(f.form);
  // The form is emptied before the paste, which shows that the clipboard holds gadgets of its own
  // and not places in the form.
  f.form.gadgets.clear();
  ASSERT_TRUE(clip.Paste(f.form, f.state, SkinWindows));
  EXPECT_EQ(f.names(), QStringList({"Free_0_Copy1"}));
  EXPECT_EQ(f.form.gadgets[0].parent, 0);
}

TEST(GadgetClipboardTest, DuplicateOfASplitterTakesItsGadgets) {
  SplitForm f;
  f.form.gadgetById(f.s)->selected = true;
  GadgetClipboard clip;
  ASSERT_TRUE(clip.Duplicate(f.form, f.state, SkinWindows));
  // Duplicate brings the splitter's two members along and numbers the names on, from A_0 to A_1,
  // instead of adding a Copy ending.
  EXPECT_EQ(f.names(), QStringList({"Container_0", "A_0", "B_0", "Splitter_0", "A_1", "B_1", "Splitter_1"}));
  EXPECT_TRUE(ValidateForm(f.form).isEmpty()) << ValidateForm(f.form).join("\n").toStdString();
  EXPECT_EQ(f.g("Splitter_0").gadget1, f.a);
  EXPECT_EQ(rect(f.g("A_0")), std::make_tuple(10, 10, 210, 60));  // the originals stay
  // The original spans y 10 to 110, so the duplicate starts right below it at 110.
  EXPECT_EQ(f.g("Splitter_1").y1, 110);
  EXPECT_TRUE(f.g("Splitter_1").selected && !f.g("Splitter_0").selected);
  // Three gadgets were added, and one Undo takes them back together.
  ASSERT_TRUE(FormUndo(f.form, SkinWindows));
  EXPECT_EQ(f.form.gadgets.size(), 4u);
}

}  // namespace
}  // namespace tw::form
