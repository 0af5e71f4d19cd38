/*
 * Checks the tab bar's item list and its layout arithmetic without a display. A measurer with
 * fixed character sizes makes the pixel positions exact, and the bar's posted events land in a
 * list that the tests count. Changes to items or attributes reach the geometry only through
 * Layout, so the tests call it before they read positions, and again after a change. The small
 * numbers the bar accepts as positions are indexes, while negative ones name special items such as
 * the selected one.
 */
#include "tabbar.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tw::ide {
namespace {

// Every character is 7 pixels wide; texts are 13 pixels high.
class FixedMeasurer : public TabBarMeasurer {
 public:
  int textWidth(const QString& text) override { return 7 * int(text.size()); }
  int textHeight(const QString&) override { return 13; }
};

// The measurer and the event list are declared before the bar because the bar is built with a
// reference to the first and a callback that fills the second. Attributes are assigned straight to
// the field, before a test adds its tabs.
struct Fixture {
  FixedMeasurer measure;
  std::vector<std::pair<int, int>> posted;
  TabBar bar{measure, 0, [this](int type, int datum) { posted.emplace_back(type, datum); }};
  explicit Fixture(std::uint32_t attributes = 0) { bar.Attributes = attributes; }
  void add(std::initializer_list<const char*> texts) {
    for (const char* t : texts) bar.SetItem(-1, t, 0, 0);
  }
  QString texts() {
    QStringList out;
    for (auto& item : bar.Items()) out << item->Text;
    return out.join(',');
  }
  QString selected() { return bar.SelectedItem ? bar.SelectedItem->Text : QString("-"); }
  int count(int type) {
    int n = 0;
    for (auto& p : posted) n += p.first == type;
    return n;
  }
};

// A tab of n characters is 7n + 12 long (two paddings of 6).
int tabLength(int chars) { return 7 * chars + 12; }

TEST(TabBarItems, SetItemInsertsInFrontOrAppends) {
  Fixture f;
  f.add({"a", "b"});
  EXPECT_EQ(f.bar.SetItem(0, "front", 0, 0), 0);
  EXPECT_EQ(f.bar.SetItem(-1, "end", 0, 0), 3);
  EXPECT_EQ(f.bar.SetItem(4, "count", 0, 0), 4);  // a position equal to the count appends
  EXPECT_EQ(f.bar.SetItem(99, "far", 0, 0), 5);
  EXPECT_EQ(f.texts(), "front,a,b,end,count,far");
  // Position -2 addresses the separate new-item tab: the call returns -2 and sets TabBarNewItem,
  // and the count stays at 6 because that tab is not in the item list.
  EXPECT_EQ(f.bar.SetItem(-2, "", 50, 0), -2);
  EXPECT_TRUE(f.bar.Attributes & TabBarNewItem);
  EXPECT_EQ(f.bar.ItemCount(), 6);
}

// Selecting A, B and C in turn leaves a chain through PreviousSelected. Position -3 means the
// selected item, so the two removals take C and then B, and the selection walks back along the
// chain to A. D was never selected and is not chosen, although it is the neighbour.
TEST(TabBarItems, RemovingTheSelectedTabFollowsTheSelectionHistory) {
  Fixture f;
  f.add({"A", "B", "C", "D"});
  f.bar.SelectItem(0);
  f.bar.SelectItem(1);
  f.bar.SelectItem(2);
  f.bar.RemoveItem(-3);
  EXPECT_EQ(f.selected(), "B");
  f.bar.RemoveItem(-3);
  EXPECT_EQ(f.selected(), "A");
  EXPECT_TRUE(f.bar.SelectedItem->Selected);
  EXPECT_EQ(f.texts(), "A,D");
}

TEST(TabBarItems, RemovingAnOnlySelectionSelectsANeighbour) {
  Fixture f;
  f.add({"A", "B", "C"});
  f.bar.SelectItem(1);
  // Clearing the link leaves the removal no history to follow, so the choice falls to the
  // neighbours.
  f.bar.Item(1)->PreviousSelected = nullptr;
  f.bar.RemoveItem(1);
  EXPECT_EQ(f.selected(), "C");  // the one after it
  f.bar.Item(1)->PreviousSelected = nullptr;
  f.bar.RemoveItem(1);
  EXPECT_EQ(f.selected(), "A");  // the last one goes: the one before it
}

TEST(TabBarItems, References) {
  Fixture f;
  f.add({"A", "B"});
  EXPECT_EQ(f.bar.ItemPosition(-3), -1);  // no selection
  EXPECT_EQ(f.bar.ItemPosition(2), -1);   // equal to the count
  EXPECT_EQ(f.bar.ItemPosition(1), 1);
  EXPECT_EQ(f.bar.ItemPosition(-2), -2);
  // A negative number without a special meaning resolves to 0, unlike an index past the end, which
  // gives -1.
  EXPECT_EQ(f.bar.ItemPosition(-7), 0);
  const int handle = f.bar.HandleOf(1);
  EXPECT_EQ(f.bar.ItemPosition(handle), 1);
  f.bar.SetItem(0, "front", 0, 0);
  EXPECT_EQ(f.bar.ItemPosition(handle), 2);  // a handle follows its item
  // Handling an event records its item, and -4 then refers to that item. Index 1 is "A" here
  // because "front" was inserted before it.
  f.bar.HandleEvent(TabBarEvent_CloseItem, 1);
  EXPECT_EQ(f.bar.Item(-4)->Text, "A");
  EXPECT_EQ(f.bar.ItemPosition(-4), 1);
  EXPECT_EQ(f.bar.Item(55), nullptr);
}

TEST(TabBarItems, ColoursAndAttributes) {
  Fixture f;
  f.add({"A"});
  f.bar.SetItemColor(0, 2, 0x123456);
  // A plain RGB colour is stored with full alpha added, and -1 brings back the default from the
  // settings.
  EXPECT_EQ(f.bar.Item(0)->BackColor, 0xFF123456u);
  f.bar.SetItemColor(0, 2, -1);
  EXPECT_EQ(f.bar.Item(0)->BackColor, tabBarSettings().faceColor);
  // Without "to items" only new items get the bit.
  f.bar.SetAttribute(TabBarCloseButtons, 1, false);
  f.add({"B"});
  EXPECT_FALSE(f.bar.Item(0)->Attributes & TabBarCloseButtons);
  EXPECT_TRUE(f.bar.Item(1)->Attributes & TabBarCloseButtons);
  f.bar.SetAttribute(TabBarCloseButtons, 0, true);
  EXPECT_FALSE(f.bar.Item(1)->Attributes & TabBarCloseButtons);
  f.bar.SetAttribute(TabBarScrollPosition, -5, false);
  EXPECT_EQ(f.bar.ScrollPosition, 0);
}

// Three insertions, a selection and a text change share one pending update. Layout clears the
// pending state, so the next change posts again.
TEST(TabBarItems, ManyChangesPostOneUpdateUntilTheLayout) {
  Fixture f;
  f.add({"A", "B", "C"});
  f.bar.SelectItem(1);
  f.bar.SetItemText(0, "x");
  EXPECT_EQ(f.count(TabBarEvent_Update), 1);
  f.bar.Layout(400, 25);
  f.bar.SetItemText(0, "y");
  EXPECT_EQ(f.count(TabBarEvent_Update), 2);
}

// Channels are clamped one by one and the alpha of the first colour is kept: F0 + 30 would be 120
// in hex and stops at FF, while 20 - 30 stops at 00.
TEST(TabBarItems, SaturatedColours) {
  EXPECT_EQ(AddColorSaturated(0x80F0F0F0, 0x303030), 0x80FFFFFFu);
  EXPECT_EQ(SubtractColorSaturated(0xFF202020, 0x303030), 0xFF000000u);
  EXPECT_EQ(AddColorSaturated(0xFF102030, 0x010101), 0xFF112131u);
}

TEST(TabBarLayout, SingleRowThatFitsHasNoArrows) {
  Fixture f;
  f.add({"one", "two"});
  f.bar.Layout(400, 25);
  EXPECT_FALSE(f.bar.Attributes & (TabBarBackArrow | TabBarForwardArrow));
  EXPECT_EQ(f.bar.TabHeight, 21);
  EXPECT_EQ(f.bar.Item(0)->Position, 4);
  EXPECT_EQ(f.bar.Item(0)->Length, tabLength(3));
  // Neighbours overlap by one pixel.
  EXPECT_EQ(f.bar.Item(1)->Position, 4 + tabLength(3) - 1);
  EXPECT_EQ(f.bar.LastScrollPosition, 0);
  EXPECT_EQ(f.count(TabBarEvent_HeightChanged), 1);  // first layout sets the row count
  f.bar.Layout(400, 25);
  EXPECT_EQ(f.count(TabBarEvent_HeightChanged), 1);
}

// Eight tabs of 40 that overlap by one need 8 * 39 + 1 = 313 pixels, far more than the bar has, so
// the row must scroll. Selecting a tab only takes effect on the scroll position at the next
// Layout.
TEST(TabBarLayout, OverflowShowsArrowsAndSelectingTheLastScrollsIt) {
  Fixture f(TabBarListButton);
  f.add({"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg", "hhhh"});  // 40 px each
  f.bar.Layout(200, 25);
  EXPECT_TRUE(f.bar.Attributes & TabBarBackArrow);
  EXPECT_TRUE(f.bar.Attributes & TabBarForwardArrow);
  // Room: 200 - 8 margins - 2 arrows of 18 - list 18 = 138.
  EXPECT_EQ(f.bar.LineLength(true), 138);
  EXPECT_EQ(f.bar.Item(0)->Position, 4 + 18);
  f.bar.SelectItem(7);
  f.bar.Layout(200, 25);
  EXPECT_EQ(f.bar.ScrollPosition, f.bar.LastScrollPosition);
  const TabBarEntry& last = *f.bar.Item(7);
  EXPECT_TRUE(last.Visible);
  // It ends within the row's room, the fade at the start included.
  EXPECT_LE(last.Position + last.Length, 4 + 18 + 138);
  // The tab before the first fully visible one peeks out of the start fade by one pixel.
  const TabBarEntry& peek = *f.bar.Item(f.bar.ScrollPosition - 1);
  EXPECT_TRUE(peek.Visible);
  // The start fade takes 32 pixels after the margin and the back arrow, so the shared border pixel
  // lies at 54.
  EXPECT_EQ(peek.Position + peek.Length - 1, 4 + 18 + 32);
  EXPECT_FALSE(f.bar.Item(0)->Visible);
}

// The first three tabs need 61 + 26 + 47 - 2 = 132 of the 142 pixels, and a fourth would bring
// that to 164. The next three need 104, and "gggg" would make it 143, one too many. That gives
// three rows, of which the first two are stretched.
TEST(TabBarLayout, MultilineRowsEndAtTheSamePixel) {
  Fixture f(TabBarMultiline);
  f.add({"aaaaaaa", "bb", "ccccc", "ddd", "eeeeee", "f", "gggg", "hh", "iiiiiii"});
  f.bar.Layout(150, 25);
  ASSERT_EQ(f.bar.RowCount, 3);
  std::vector<int> rowEnd(3, 0);
  for (auto& item : f.bar.Items()) rowEnd[item->Row] = std::max(rowEnd[item->Row], item->Position + item->Length - 1);
  EXPECT_EQ(rowEnd[0], rowEnd[1]);
  EXPECT_EQ(rowEnd[0], 4 + 142 - 1);  // stretched to the room: 150 - 2 margins
  EXPECT_LT(rowEnd[2], rowEnd[0]);    // the last row is not stretched
  EXPECT_EQ(f.bar.WantedThickness(), 3 * f.bar.TabHeight + 4);
  EXPECT_EQ(f.count(TabBarEvent_HeightChanged), 1);
  // Giving the bar the thickness it asked for must not post another height change, or an owner
  // that resizes on that event would never settle.
  f.bar.Layout(150, f.bar.WantedThickness());
  EXPECT_EQ(f.count(TabBarEvent_HeightChanged), 1);
}

// The full name needs 7 * 21 + 12 = 159 pixels. At most 100 leaves 88 for text, which holds 12
// characters, the two dots included.
TEST(TabBarLayout, MaxLengthShortensWithDots) {
  Fixture f;
  f.add({"averyveryverylongname"});
  f.bar.SetAttribute(TabBarMaxLength, 100, false);
  f.bar.Layout(400, 25);
  const TabBarEntry& item = *f.bar.Item(0);
  EXPECT_LE(item.Length, 100);
  EXPECT_TRUE(item.ShownText.endsWith(".."));
  EXPECT_TRUE(QString("averyveryverylongname").startsWith(item.ShownText.chopped(2)));
  EXPECT_EQ(item.Length, 7 * int(item.ShownText.size()) + 12);
}

TEST(TabBarLayout, ShortenTextsCutsTheLongestFirstButNotBelowThreeOrTheEditedItem) {
  Fixture f(TabBarShortenTexts);
  f.add({"abcdefghijkl", "abc", "abcdefgh"});
  f.bar.EditItem = f.bar.Item(2);
  // The tabs need 95 + 32 + 67 plus 1, and the margins 8, which makes 203. The bar gets 20 less,
  // so only the first tab can give way: the second has three characters and the third is being
  // edited.
  f.bar.Layout(8 + 1 + (tabLength(12) - 1) + (tabLength(3) - 1) + (tabLength(8) - 1) - 20, 25);
  EXPECT_TRUE(f.bar.Item(0)->ShownText.endsWith(".."));
  EXPECT_EQ(f.bar.Item(1)->ShownText, "abc");
  EXPECT_EQ(f.bar.Item(2)->ShownText, "abcdefgh");
  // A bar far too short stops at three characters.
  f.bar.Layout(60, 25);
  EXPECT_EQ(f.bar.Item(0)->ShownText, "abc..");
}

TEST(TabBarLayout, SelectedTabIsHigherAndWider) {
  Fixture f;
  f.add({"a", "b", "c"});
  f.bar.SelectItem(1);
  f.bar.Layout(400, 25);
  const TabBarEntry& plain = *f.bar.Item(0);
  const TabBarEntry& sel = *f.bar.Item(1);
  EXPECT_EQ(sel.Rect.height, plain.Rect.height + 4);
  // Rising by as much as it grows keeps the selected tab's bottom edge level with the others,
  // while it sticks out by 2 pixels on either side.
  EXPECT_EQ(sel.Rect.y, plain.Rect.y - 4);
  EXPECT_EQ(sel.Rect.x, sel.Position - 2);
  EXPECT_EQ(sel.Rect.width, sel.Length + 4);
  EXPECT_EQ(sel.State, 2);
  EXPECT_EQ(plain.State, 0);
}

TEST(TabBarLayout, TextAlignment) {
  Fixture f;
  f.add({"abc"});
  f.bar.SetAttribute(TabBarMinLength, 101, false);
  f.bar.Layout(400, 25);
  // The reference stays usable across the layouts below because they update the entry in place.
  const TabBarEntry& item = *f.bar.Item(0);
  EXPECT_EQ(item.textX, item.Rect.x + 6);  // -1: at the start
  f.bar.SetAttribute(TabBarTextAlignment, 0, false);
  f.bar.Layout(400, 25);
  // The free space is 101 - 12 - 21 = 68 pixels, so centring moves the text by 34.
  EXPECT_EQ(item.textX, item.Rect.x + 6 + (101 - 12 - 21) / 2);
  f.bar.SetAttribute(TabBarTextAlignment, 1, false);
  f.bar.Layout(400, 25);
  EXPECT_EQ(item.textX + 21, item.Rect.x + 101 - 6);
}

TEST(TabBarLayout, NewItemFollowsTheLastTabOrSitsAtTheEndWithArrows) {
  Fixture f;
  f.add({"a", "b"});
  f.bar.SetItem(-2, "", 0, 0);
  f.bar.Layout(400, 25);
  EXPECT_EQ(f.bar.NewItem.Length, 12 + 16);
  const TabBarEntry& last = *f.bar.Item(1);
  EXPECT_EQ(f.bar.NewItem.Position, last.Position + last.Length - 1);
  for (int i = 0; i < 20; ++i) f.bar.SetItem(-1, "tabtab", 0, 0);
  f.bar.Layout(400, 25);
  // Once the tabs overflow, the new-item tab no longer follows the last one: it stands at 400 - 28
  // - 2 = 370.
  EXPECT_EQ(f.bar.NewItem.Position, 400 - f.bar.NewItem.Length - 2);
}

}  // namespace
}  // namespace tw::ide
