// The tab bar on a real canvas: mouse and keys as QTest gives them, and its drawing read back
// from the canvas. Runs offscreen; the PNG is for a person to look at.
#include "qv.h"
#include "tabbardraw.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cmath>

namespace tw::ide {
namespace {

constexpr int kWindow = 40, kBar = 41, kIcon = 42;

class TabBarCanvas : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    tabBarSettings() = TabBarSettings{};
    ASSERT_TRUE(qv::OpenWindow(kWindow, 0, 0, 640, 60, "bar"));
    qv::UseGadgetList(kWindow);
    ASSERT_TRUE(CreateTabBar(kBar, 0, 10, 640, 30, attributes, kWindow));
    bar = TabBarOf(kBar);
    ASSERT_NE(bar, nullptr);
    // A red-and-blue icon: its turns can be told apart.
    ASSERT_TRUE(qv::CreateImage(kIcon, 32, 32, 32));
    QImage& icon = *qv::imageObject(kIcon);
    icon.fill(0xFF0000FF);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) icon.setPixel(x, y, 0xFFFF0000);
  }
  void TearDown() override { qv::ResetAll(); }
  // Dispatches what is queued; the bar's callback runs as each event is taken.
  std::vector<std::pair<int, int>> pump() {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < 5; ++i)
      while (int event = qv::WindowEvent())
        if (event == qv::GadgetEvent && qv::EventType() >= TabBarEvent_Selected && qv::EventType() != TabBarEvent_HeightChanged)
          out.emplace_back(qv::EventType(), int(qv::EventData()));
    return out;
  }
  void fill(int tabs) {
    for (int i = 0; i < tabs; ++i) bar->SetItem(-1, QString("source%1.tw").arg(i), 0, 0);
    RedrawTabBar(kBar);
    pump();
  }
  QWidget* canvas() { return qv::gadgetWidget(kBar); }
  QPoint centre(int index) {
    const TabBarRect& r = bar->Item(index)->Rect;
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  std::uint32_t pixel(int x, int y) {
    qv::StartDrawing(qv::CanvasOutput(kBar));
    const std::uint32_t p = qv::Point(x, y);
    qv::StopDrawing();
    return p;
  }
  std::uint32_t attributes = TabBarCloseButtons;
  TabBar* bar = nullptr;
};

using Events = std::vector<std::pair<int, int>>;

TEST_F(TabBarCanvas, MouseSequencesOnAThirtyTabBarPostTheirEvents) {
  fill(30);
  ASSERT_TRUE(bar->Attributes & TabBarForwardArrow);
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, centre(2));
  EXPECT_EQ(pump(), (Events{{TabBarEvent_Selected, 2}}));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, centre(2));
  EXPECT_TRUE(pump().empty());
  QTest::mouseClick(canvas(), Qt::MiddleButton, {}, centre(1));
  EXPECT_EQ(pump(), (Events{{TabBarEvent_CloseItem, 1}}));
  const TabBarEntry& third = *bar->Item(3);
  const QPoint close(third.closeX + 6, third.closeY + 6);
  QTest::mouseMove(canvas(), close);
  pump();
  EXPECT_EQ(bar->HoverCloseItem, &third);
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, close);
  EXPECT_EQ(pump(), (Events{{TabBarEvent_CloseItem, 3}}));
  // A drag of the first tab over its neighbour.
  QTest::mousePress(canvas(), Qt::LeftButton, {}, centre(0));
  pump();
  QTest::mouseMove(canvas(), QPoint(bar->Item(1)->Position + 3, centre(0).y()));
  const Events moved = pump();
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.back(), (std::pair<int, int>{TabBarEvent_Moved, 1}));
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(bar->Item(1)->Position + 3, centre(0).y()));
  pump();
  EXPECT_EQ(bar->MovingItem, nullptr);
}

TEST_F(TabBarCanvas, KeysRenameInPlace) {
  bar->SetAttribute(TabBarEditable, 1, false);
  fill(3);
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, centre(1));
  pump();
  ASSERT_EQ(bar->EditItem, bar->Item(1));
  QTest::keyClicks(canvas(), "main");
  QTest::keyClick(canvas(), Qt::Key_Return);
  EXPECT_EQ(pump(), (Events{{TabBarEvent_TextEdited, 1}}));
  EXPECT_EQ(bar->Item(1)->Text, "main");
}

TEST_F(TabBarCanvas, DrawsIconsCheckBoxesAndTheEditCaret) {
  bar->SetAttribute(TabBarCheckBoxes, 1, false);
  bar->SetItem(-1, "icon.tw", kIcon, 0);
  bar->SetItem(-1, "off.tw", kIcon, 0);
  bar->SetItem(-1, "plain.tw", 0, 0);
  bar->Item(1)->Disabled = true;
  bar->Item(0)->Checked = true;
  RedrawTabBar(kBar);
  pump();
  const TabBarEntry& on = *bar->Item(0);
  const TabBarEntry& off = *bar->Item(1);
  // The icon copy is at the icon size; drawn opaque, and at alpha 64 when disabled.
  ASSERT_NE(on.Image, 0);
  EXPECT_EQ(qv::ImageWidth(on.Image), 16);
  const std::uint32_t iconPixel = pixel(on.iconX + 8, on.iconY + 2);
  EXPECT_EQ(qv::Red(iconPixel), 255);
  const std::uint32_t faded = pixel(off.iconX + 8, off.iconY + 2);
  EXPECT_LT(qv::Red(faded), 255);
  EXPECT_GT(qv::Red(faded), qv::Blue(faded));
  // Checked: the inner box is darker than the unchecked one's.
  const std::uint32_t checked = pixel(on.checkX + 5, on.checkY + 5);
  bar->Item(0)->Checked = false;
  RedrawTabBar(kBar);
  const std::uint32_t unchecked = pixel(on.checkX + 5, on.checkY + 5);
  EXPECT_LT(qv::Green(checked), qv::Green(unchecked));
  // Renaming with an empty selection: a one-pixel inverted caret.
  bar->EditItem = bar->Item(2);
  bar->Caret = 0;
  bar->SelectionLength = 0;
  const TabBarEntry& edited = *bar->Item(2);
  const std::uint32_t before = pixel(edited.textX - 1, edited.textY + 3);
  RedrawTabBar(kBar);
  const std::uint32_t caret = pixel(edited.textX - 1, edited.textY + 3);
  const std::uint32_t beside = pixel(edited.textX - 2, edited.textY + 3);
  EXPECT_EQ(caret & 0xFFFFFF, ~before & 0xFFFFFF);
  EXPECT_NE(beside & 0xFFFFFF, caret & 0xFFFFFF);
}

TEST_F(TabBarCanvas, VerticalBarsTurnTheIconEachWay) {
  bar->SetItem(-1, "a.tw", kIcon, 0);
  bar->SetAttribute(TabBarVertical, 1, false);
  TabBarEntry& item = *bar->Item(0);
  ASSERT_NE(item.RotatedImage, 0);
  // The top half of the icon is red; a quarter anticlockwise puts it on the left.
  EXPECT_EQ(qv::Red(qv::PointOfImage(item.RotatedImage, 2, 8)), 255);
  EXPECT_EQ(qv::Blue(qv::PointOfImage(item.RotatedImage, 13, 8)), 255);
  bar->SetAttribute(TabBarMirrored, 1, false);
  // Clockwise when mirrored: red on the right.
  EXPECT_EQ(qv::Red(qv::PointOfImage(item.RotatedImage, 13, 8)), 255);
  EXPECT_EQ(qv::Blue(qv::PointOfImage(item.RotatedImage, 2, 8)), 255);
}

TEST_F(TabBarCanvas, AVerticalBarRunsUpFromTheBottomAndTakesClicksThere) {
  qv::ResizeGadget(kBar, 0, 0, 30, 400);
  bar->SetAttribute(TabBarVertical, 1, false);
  fill(3);
  // Position 0 lies at the bottom: the first tab is below the second.
  const TabBarEntry& first = *bar->Item(0);
  const TabBarEntry& second = *bar->Item(1);
  const int firstY = 400 - first.Rect.x - first.Rect.width, secondY = 400 - second.Rect.x - second.Rect.width;
  EXPECT_GT(firstY, secondY);
  // Texts are 1.05 times as long along a vertical bar.
  const int advance = QFontMetrics(QApplication::font()).horizontalAdvance(first.ShownText);
  EXPECT_EQ(first.Length, 2 * 6 + (13 + 3 - 4) + int(std::lround(advance * 1.05)));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(second.Rect.y + second.Rect.height / 2, secondY + second.Rect.width / 2));
  EXPECT_EQ(pump(), (Events{{TabBarEvent_Selected, 1}}));
  // Mirrored, it runs down from the top.
  bar->SetAttribute(TabBarMirrored, 1, false);
  RedrawTabBar(kBar);
  pump();
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(first.Rect.y + first.Rect.height / 2, first.Rect.x + first.Rect.width / 2));
  EXPECT_EQ(pump(), (Events{{TabBarEvent_Selected, 0}}));
}

TEST_F(TabBarCanvas, AHoveredArrowGetsAFace) {
  fill(30);
  const int x = bar->ForwardArrowCentre, y = bar->ButtonCentreAcross + 10 - 10;
  const std::uint32_t plain = pixel(x - 7, y - 7);
  QTest::mouseMove(canvas(), QPoint(x, y));
  pump();
  EXPECT_EQ(bar->HoverButton, std::uint32_t(TabBarForwardArrow));
  const std::uint32_t face = pixel(x - 7, y - 7);
  EXPECT_NE(plain & 0xFFFFFF, face & 0xFFFFFF);
}

TEST_F(TabBarCanvas, PictureWithIconsACheckBoxAndAHoveredCloseButton) {
  bar->SetAttribute(TabBarCheckBoxes, 1, false);
  bar->SetItem(-1, "main.tw", kIcon, 0);
  bar->SetItem(-1, "window.twi", kIcon, 0);
  bar->SetItem(-1, "notes.tw", 0, 0);
  bar->Item(1)->Checked = true;
  bar->SelectItem(0);
  RedrawTabBar(kBar);
  pump();
  const TabBarEntry& second = *bar->Item(1);
  QTest::mouseMove(canvas(), QPoint(second.closeX + 6, second.closeY + 6));
  pump();
  EXPECT_EQ(bar->HoverCloseItem, &second);
  EXPECT_TRUE(qv::GrabWindow(kWindow, TW_BINARY_DIR "/tab-bar-parts.png"));
}

}  // namespace
}  // namespace tw::ide
