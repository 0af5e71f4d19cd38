// The toolbar page's model: row texts, the item editor's filling and its markers, the item the
// editor describes, and the edits of the layout copy at and below its limit.
#include "toolbaredit.h"

#include "catalog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tw::ide {
namespace {

const ToolbarLists& lists() {
  static const ToolbarLists l = MakeToolbarLists({"Format", "Lint"});
  return l;
}

std::vector<ToolbarItem> fifty() {
  std::vector<ToolbarItem> items;
  for (int i = 0; i < kMaxToolbarItems; ++i) items.push_back({"Menu:" + lists().actionNames[i], "Tool:" + QString::number(i)});
  return items;
}

// An editor opened on a row, as the window shows it after a selection.
struct Editor {
  std::vector<ToolbarItem> items;
  ToolbarEditorState state;
  ToolbarEditorView view;
  void select(int row, bool force = false) { UpdateToolbarItemEditor(force, row, items, lists(), state, view); }
  void update() { UpdateToolbarItemEditor(false, state.lastRow, items, lists(), state, view); }
  ToolbarItem item() const { return ToolbarItemFromEditor(view, lists()); }
};

TEST(ToolbarEdit, TheActionListsAndRowTexts) {
  ASSERT_EQ(lists().actionNames.size(), 77);
  EXPECT_EQ(lists().actionNames.first(), "New");
  EXPECT_EQ(lists().actionNames.last(), "About");
  EXPECT_FALSE(lists().actionNames.contains("Stop"));
  EXPECT_EQ(lists().menuTexts.first(), "New");  // "&New" without its marker
  struct Case {
    ToolbarItem item;
    const char *icon, *action;
  };
  const Case cases[] = {
      {{"Separator", ""}, "Separator", ""},
      {{"Space", ""}, "Space", ""},
      {{"Menu:Open", "Menu:Open"}, "Theme Icon: Open", "Menu Item: Open..."},
      {{"External:C:/icons/a.png", "Tool:Lint"}, "Icon File: C:/icons/a.png", "Run Tool: Lint"},
      {{"Standard:New", "Other"}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToolbarIconColumn(c.item).toStdString(), c.icon);
    EXPECT_EQ(ToolbarActionColumn(c.item).toStdString(), c.action);
  }
}

TEST(ToolbarEdit, EditorFillsFromTheSelectedItem) {
  Editor e;
  e.items = {{"Menu:Save", "Menu:Copy"},
             {"External:C:/icons/a.png", "Tool:Lint"},
             {"Separator", ""},
             {"Menu:Stop", "Menu:Stop"},
             {"Menu:New", "Tool:Gone"}};
  e.select(0);
  EXPECT_EQ(e.view.iconType, kIconTheme);
  EXPECT_EQ(e.view.iconItems, lists().actionNames);
  EXPECT_EQ(e.view.iconSelected, 2);
  EXPECT_EQ(e.view.actionType, kActionMenuItem);
  EXPECT_EQ(e.view.actionItems, lists().menuTexts);
  EXPECT_EQ(e.view.actionSelected, int(lists().actionNames.indexOf("Copy")));
  EXPECT_TRUE(e.view.iconListShown && e.view.iconListEnabled && e.view.actionEnabled && e.view.iconTypeEnabled);
  EXPECT_FALSE(e.view.iconNameShown);
  EXPECT_EQ(e.item(), e.items[0]);

  // A full path in the field, the tool selected by its name.
  e.select(1);
  EXPECT_EQ(e.view.iconType, kIconFile);
  EXPECT_EQ(e.view.iconName, "C:/icons/a.png");
  EXPECT_FALSE(e.view.iconListShown);
  EXPECT_TRUE(e.view.iconNameShown);
  EXPECT_EQ(e.view.actionType, kActionRunTool);
  EXPECT_EQ(e.view.actionItems, lists().toolNames);
  EXPECT_EQ(e.view.actionSelected, 1);
  EXPECT_EQ(e.item(), e.items[1]);

  // A gap: everything but the type disabled.
  e.select(2);
  EXPECT_EQ(e.view.iconType, kIconSeparator);
  EXPECT_FALSE(e.view.iconListEnabled || e.view.actionEnabled);
  EXPECT_TRUE(e.view.iconTypeEnabled);
  EXPECT_EQ(e.item(), e.items[2]);

  // Not among the 77: the first entry is shown and Set stores it.
  e.select(3);
  EXPECT_EQ(e.view.iconSelected, 0);
  EXPECT_EQ(e.view.actionSelected, 0);
  EXPECT_EQ(e.item(), (ToolbarItem{"Menu:New", "Menu:New"}));
  e.select(4);
  EXPECT_EQ(e.view.actionSelected, 0);
  EXPECT_EQ(e.item().action, "Tool:Format");

  // No row: Separator, the type disabled too.
  e.select(-1);
  EXPECT_EQ(e.view.iconType, kIconSeparator);
  EXPECT_FALSE(e.view.iconTypeEnabled);
}

// The same row again fills nothing unless forced: what the user chose stays.
TEST(ToolbarEdit, TheSameRowKeepsTheChoiceUnlessForced) {
  Editor e;
  e.items = {{"Menu:Save", "Menu:Copy"}};
  e.select(0);
  e.view.iconSelected = 5;
  e.view.actionSelected = 7;
  e.select(0);
  EXPECT_EQ(e.view.iconSelected, 5);
  EXPECT_EQ(e.view.actionSelected, 7);
  EXPECT_FALSE(e.view.iconItemsFilled || e.view.actionItemsFilled);
  e.select(0, true);
  EXPECT_EQ(e.view.iconSelected, 2);
  // A reset state (after opening or a refresh) fills the lists again.
  e.view.iconSelected = 5;
  e.state = {};
  e.update();
  e.select(0);
  EXPECT_EQ(e.view.iconSelected, 2);
  EXPECT_TRUE(e.view.iconItemsFilled);
}

TEST(ToolbarEdit, SeparatorClearsTheActionAndThemeIconOffersTheFirstEntries) {
  Editor e;
  e.items = {{"Menu:Save", "Menu:Copy"}};
  e.select(0);
  e.view.iconType = kIconSeparator;
  e.update();
  EXPECT_EQ(e.item(), (ToolbarItem{"Separator", ""}));
  e.items[0] = e.item();
  e.view.iconType = kIconTheme;
  e.update();
  EXPECT_EQ(e.view.iconSelected, 0);
  EXPECT_EQ(e.view.actionSelected, 0);
  EXPECT_EQ(e.item(), (ToolbarItem{"Menu:New", "Menu:New"}));
  // Icon File and back: the icon list is filled again, the action list kept.
  e.view.actionSelected = 3;
  e.view.iconType = kIconFile;
  e.view.iconName = "/x.png";
  e.update();
  EXPECT_EQ(e.item(), (ToolbarItem{"External:/x.png", "Menu:SaveAs"}));
  e.view.iconSelected = 9;
  e.view.iconType = kIconTheme;
  e.update();
  EXPECT_EQ(e.view.iconSelected, 0);
  EXPECT_EQ(e.view.actionSelected, 3);
  // Run Tool: the tools, the first selected.
  e.view.actionType = kActionRunTool;
  e.update();
  EXPECT_EQ(e.view.actionItems, lists().toolNames);
  EXPECT_EQ(e.item().action, "Tool:Format");
}

TEST(ToolbarEdit, EditsAtTheLimitAndAtTheEnds) {
  std::vector<ToolbarItem> items = fifty();
  EXPECT_FALSE(AddToolbarItem(items, {"Space", ""}));
  EXPECT_EQ(items.size(), 50u);
  items[49] = {"Space", ""};  // Set
  EXPECT_EQ(MoveToolbarItem(items, 49, -1), 48);
  EXPECT_EQ(items[48].icon, "Space");
  EXPECT_EQ(MoveToolbarItem(items, 48, 1), 49);
  EXPECT_EQ(items[49].icon, "Space");
  EXPECT_EQ(MoveToolbarItem(items, 49, 1), 49);  // the last cannot go down
  EXPECT_EQ(MoveToolbarItem(items, 0, -1), 0);   // nor the first up
  EXPECT_TRUE(std::equal(items.begin(), items.begin() + 49, fifty().begin()));
  EXPECT_EQ(RemoveToolbarItem(items, 49), 48);
  EXPECT_EQ(items.size(), 49u);
  EXPECT_TRUE(AddToolbarItem(items, {"Space", ""}));
  EXPECT_FALSE(AddToolbarItem(items, {"Space", ""}));

  std::vector<ToolbarItem> three = {{"Menu:New", "Menu:New"}, {"Separator", ""}, {"Menu:Open", "Menu:Open"}};
  EXPECT_EQ(RemoveToolbarItem(three, 0), 0);
  EXPECT_EQ(three.front().icon, "Separator");
  EXPECT_EQ(RemoveToolbarItem(three, 1), 0);
  EXPECT_EQ(RemoveToolbarItem(three, 0), -1);
  EXPECT_TRUE(three.empty());
  EXPECT_EQ(RemoveToolbarItem(three, 0), 0);  // nothing to remove
}

TEST(ToolbarEdit, DropsMoveTheRowAndShiftTheOthers) {
  const std::vector<ToolbarItem> start = {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}};
  auto order = [](const std::vector<ToolbarItem>& items) {
    QString s;
    for (const ToolbarItem& i : items) s += i.icon;
    return s.toStdString();
  };
  struct Case {
    int from, target;
    const char* order;
    int row;
  };
  const Case cases[] = {{0, 2, "BCAD", 2}, {3, 0, "DABC", 0}, {1, -1, "ACDB", 3}, {1, 9, "ACDB", 3},
                        {2, 2, "ABCD", 2}, {3, -1, "ABCD", 3}, {-1, 0, "ABCD", -1}, {4, 0, "ABCD", -1}};
  for (const Case& c : cases) {
    std::vector<ToolbarItem> items = start;
    EXPECT_EQ(DropToolbarItem(items, c.from, c.target), c.row) << c.from << " " << c.target;
    EXPECT_EQ(order(items), c.order) << c.from << " " << c.target;
  }
}

}  // namespace
}  // namespace tw::ide
