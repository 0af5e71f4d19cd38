// The open and close rules of a dialog's remembered place, on a fake screen.
#include "dialoggeometry.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

DialogOpening screen(int w, int h, bool resizable = true, bool maximizable = true) {
  DialogOpening o;
  o.requestWidth = w;
  o.requestHeight = h;
  o.resizable = resizable;
  o.maximizable = maximizable;
  o.screenWidth = 1000;
  o.screenHeight = 800;
  o.frameWidth = 10;
  o.frameHeight = 30;
  o.desktops = {QRect(0, 0, 1000, 800)};
  return o;
}

// No record, or one with x or y unset, centres on the primary screen (frame included).
TEST(DialogGeometry, UnsetPlaceCentres) {
  const DialogOpening o = screen(300, 200);
  const WindowGeometry noX{-1, 50, 300, 200, 0}, noY{50, -1, 300, 200, 0};
  for (const WindowGeometry* g : {static_cast<const WindowGeometry*>(nullptr), &noX, &noY}) {
    const DialogPlace p = PlaceOpeningDialog(g, o);
    EXPECT_EQ(p.x, (1000 - 10 - 300) / 2);
    EXPECT_EQ(p.y, (800 - 30 - 200) / 2);
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 200);
    EXPECT_FALSE(p.maximize);
  }
}

struct SizeCase {
  const char* name;
  bool resizable, forceSize;
  int width, height;  // remembered
  int wantWidth, wantHeight;
};

// The request is 300 x 200.
const SizeCase kSizes[] = {
    {"ResizableTakesTheRememberedSizeEvenSmaller", true, false, 250, 150, 250, 150},
    {"ForceSizeNeverGoesBelowTheRequest", true, true, 250, 150, 300, 200},
    {"ForceSizeTakesALargerRememberedSize", true, true, 400, 150, 400, 200},
    {"FixedWindowKeepsItsRequest", false, false, 400, 400, 300, 200},
    {"UnsetWidthKeepsTheRequest", true, false, -1, 400, 300, 200},
    {"ZeroSizeCountsAsUnset", true, false, 0, 0, 300, 200},
};

class DialogGeometrySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DialogGeometrySize, RememberedSize) {
  const SizeCase& c = GetParam();
  DialogOpening o = screen(300, 200, c.resizable);
  o.forceSize = c.forceSize;
  const WindowGeometry g{100, 120, c.width, c.height, 0};
  const DialogPlace p = PlaceOpeningDialog(&g, o);
  EXPECT_EQ(p.width, c.wantWidth);
  EXPECT_EQ(p.height, c.wantHeight);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 120);
}

INSTANTIATE_TEST_SUITE_P(All, DialogGeometrySize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The maximised state comes back only for a dialog that can be maximised.
TEST(DialogGeometry, MaximisedOnlyWhenTheDialogCanBe) {
  const WindowGeometry g{100, 100, 300, 200, kMaximizedState};
  EXPECT_TRUE(PlaceOpeningDialog(&g, screen(300, 200, true, true)).maximize);
  EXPECT_FALSE(PlaceOpeningDialog(&g, screen(300, 200, true, false)).maximize);
  const WindowGeometry normal{100, 100, 300, 200, 0};
  EXPECT_FALSE(PlaceOpeningDialog(&normal, screen(300, 200, true, true)).maximize);
}

// A place on a screen that is gone comes back onto the desktop.
TEST(DialogGeometry, PlaceOffTheDesktopIsBroughtBack) {
  const WindowGeometry g{3000, 2000, -1, -1, 0};
  const DialogPlace p = PlaceOpeningDialog(&g, screen(300, 200));
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
}

TEST(DialogGeometry, CloseRules) {
  WindowGeometry g{10, 20, 300, 200, 0};
  RememberClosingDialog(g, {false, true, 0, 0, 1000, 770});
  EXPECT_EQ(g.IsMaximized, kMaximizedState);
  EXPECT_EQ(g.x, 10);
  EXPECT_EQ(g.width, 300);
  EXPECT_EQ(g.height, 200);
  // Minimised: nothing is stored, not even the state.
  RememberClosingDialog(g, {true, false, 5, 5, 50, 50});
  EXPECT_EQ(g.IsMaximized, kMaximizedState);
  EXPECT_EQ(g.x, 10);
  RememberClosingDialog(g, {false, false, 40, 50, 320, 210});
  EXPECT_EQ(g.IsMaximized, 0);
  EXPECT_EQ(g.x, 40);
  EXPECT_EQ(g.y, 50);
  EXPECT_EQ(g.width, 320);
  EXPECT_EQ(g.height, 210);
}

// Close stores the outer position and opening restores it: no creep by the frame.
TEST(DialogGeometry, FiveRoundsKeepThePlace) {
  WindowGeometry g;
  DialogOpening o = screen(300, 200);
  const DialogPlace first = PlaceOpeningDialog(&g, o);
  RememberClosingDialog(g, {false, false, first.x, first.y, first.width, first.height});
  for (int round = 0; round < 5; ++round) {
    const DialogPlace p = PlaceOpeningDialog(&g, o);
    EXPECT_EQ(p.x, first.x);
    EXPECT_EQ(p.y, first.y);
    RememberClosingDialog(g, {false, false, p.x, p.y, p.width, p.height});
  }
}

}  // namespace
}  // namespace tw::ide
