// The compiler options window's working target list and its states, without a window.
#include "optionsmodel.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// Three targets "A", "B", "C"; `def` is the default row.
OptionsTargetList Three(int def = 0) {
  OptionsTargetList l;
  for (const char* n : {"A", "B", "C"}) {
    CompileTarget t;
    t.ID = NextUniqueId();
    t.IsProject = 1;
    t.Name = n;
    t.Enabled = 1;
    // The size before the push is the index of the row being built, so exactly one row is the
    // default for a `def` from 0 to 2.
    t.Default = l.targets.size() == std::size_t(def) ? 1 : 0;
    l.targets.push_back(t);
  }
  return l;
}

// Gives one digit per row, so "010" means that the second target is the default.
QString Defaults(const OptionsTargetList& l) {
  QString s;
  for (const CompileTarget& t : l.targets) s += t.Default ? '1' : '0';
  return s;
}

// Names are trimmed and compared without regard to case, and a blank name is refused. A successful
// add returns the new last row, a refused one returns -1 and leaves the list alone.
TEST(OptionsTargets, NamesAreUniqueInAnyLetterCase) {
  OptionsTargetList l = Three();
  l.targets[1].Name = "New Target";
  EXPECT_EQ(l.add("new target"), -1);
  EXPECT_EQ(l.add("  NEW TARGET "), -1);
  EXPECT_EQ(l.add("   "), -1);
  EXPECT_EQ(l.targets.size(), 3u);
  const int row = l.add(" web ");
  ASSERT_EQ(row, 3);
  const CompileTarget& t = l.targets[3];
  EXPECT_EQ(t.Name, "web");
  EXPECT_EQ((std::vector<int>{t.IsProject, t.Enabled, t.Default, t.EnableDebugger}), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_NE(t.ID, 0);
  // Renaming to its own name in other letters is allowed, to another's is not.
  EXPECT_TRUE(l.rename(0, "a"));
  EXPECT_FALSE(l.rename(0, "WEB"));
  EXPECT_FALSE(l.rename(0, ""));
  EXPECT_EQ(l.targets[0].Name, "a");
}

// The default stays with the source, so the list still has just one, and the copy gets an id of
// its own. The name rules of adding hold here too.
TEST(OptionsTargets, ACopyKeepsTheOptionsButNotTheDefaultOrTheId) {
  OptionsTargetList l = Three(0);
  l.targets[0].HtmlFilename = "a.html";
  l.targets[0].ConstantCount = 1;
  const int row = l.copy(0, "A (Copy)");
  ASSERT_EQ(row, 3);
  EXPECT_EQ(l.targets[3].HtmlFilename, "a.html");
  EXPECT_EQ(l.targets[3].ConstantCount, 1);
  EXPECT_EQ(l.targets[3].Default, 0);
  EXPECT_NE(l.targets[3].ID, l.targets[0].ID);
  EXPECT_EQ(l.copy(0, "a (copy)"), -1);
}

TEST(OptionsTargets, RemovingPassesTheDefaultAndSelectsTheRowBefore) {
  struct Case {
    int def, removed, selected;
    const char* defaults;
  };
  // A removed default passes to the first row left: with C as default, removing row 2 gives "10"
  // and selects row 1. Removing another row leaves the default where it was, and removing row 0
  // selects the new row 0.
  const Case cases[] = {{0, 0, 0, "10"}, {2, 2, 1, "10"}, {1, 2, 1, "01"}, {1, 1, 0, "10"}};
  for (const Case& c : cases) {
    OptionsTargetList l = Three(c.def);
    EXPECT_EQ(l.remove(c.removed), c.selected) << c.def << c.removed;
    EXPECT_EQ(Defaults(l), c.defaults) << c.def << c.removed;
  }
  // The last target stays.
  OptionsTargetList one;
  one.targets.push_back(CompileTarget{});
  one.remove(0);
  EXPECT_EQ(one.targets.size(), 1u);
}

TEST(OptionsTargets, UntickingTheDefaultPassesItOn) {
  struct Case {
    int def, row;
    bool checked;
    const char* defaults;
  };
  // Unticking hands the default to the first other row, so row 0 passes it to row 1, while rows 1
  // and 2 pass it to row 0. Ticking a row takes it from the old one.
  const Case cases[] = {{0, 0, false, "010"}, {2, 2, false, "100"}, {1, 1, false, "100"}, {0, 2, true, "001"}};
  for (const Case& c : cases) {
    OptionsTargetList l = Three(c.def);
    l.setDefault(c.row, c.checked);
    EXPECT_EQ(Defaults(l), c.defaults) << c.def << c.row;
  }
  OptionsTargetList one;
  one.targets.push_back(CompileTarget{});
  one.targets[0].Default = 1;
  one.setDefault(0, false);
  EXPECT_EQ(one.targets[0].Default, 1);
}

// A move swaps neighbours and returns the new row, or -1 at either end. `current` is an index, so
// it has to change from 1 to 0 to stay with "B".
TEST(OptionsTargets, MovingKeepsTheCurrentTargetAtItsRecord) {
  OptionsTargetList l = Three();
  l.current = 1;
  EXPECT_EQ(l.move(1, -1), 0);
  EXPECT_EQ(l.targets[0].Name, "B");
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(l.move(0, -1), -1);
  EXPECT_EQ(l.move(2, 1), -1);
}

TEST(OptionsTargets, ButtonStatesFollowTheSelection) {
  OptionsTargetList l = Three(1);
  l.targets[2].Enabled = 0;
  struct Case {
    int selected;
    TargetButtons b;
  };
  const Case cases[] = {
      {-1, {}},
      {0, {true, true, true, false, true, true, false, true, true}},
      {1, {true, true, true, true, true, true, true, true, true}},
      {2, {true, true, true, true, false, true, false, true, false}},
  };
  // Lists the fields in a fixed order so that one comparison covers them all.
  auto flat = [](const TargetButtons& b) {
    return std::vector<bool>{b.rename, b.copy, b.remove, b.up, b.down, b.defaultEnabled, b.defaultChecked,
                             b.enabledEnabled, b.enabledChecked};
  };
  for (const Case& c : cases) EXPECT_EQ(flat(TargetButtonStates(l, c.selected)), flat(c.b)) << c.selected;
  // One target cannot lose its default nor be removed.
  l.targets.resize(1);
  // Even with its flag cleared, a lone target shows the default box ticked and locked.
  l.targets[0].Default = 0;
  EXPECT_EQ(flat(TargetButtonStates(l, 0)),
            (std::vector<bool>{true, true, false, false, false, false, true, true, true}));
}

TEST(OptionsTools, NamesDifferingInCaseOrBlanksShareOneKey) {
  EXPECT_EQ(ToolKey(" My Tool "), "MY_TOOL");
  // Two tools sharing a key count as enabled when either one is, and the key is listed once.
  EXPECT_EQ(CollectEnabledTools({{"My Tool", false}, {"MY TOOL", true}, {"Other", true}}), "MY_TOOL,OTHER");
  EXPECT_EQ(CollectEnabledTools({{"My Tool", false}}), "");
  for (const char* name : {"My Tool", "MY TOOL", "my_tool"}) EXPECT_TRUE(ToolEnabled("OTHER,MY_TOOL", name)) << name;
  // Whole entries are compared, so "MY_TOOLS" does not enable "MY_TOOL".
  EXPECT_FALSE(ToolEnabled("MY_TOOLS", "My Tool"));
  EXPECT_FALSE(ToolEnabled("", "My Tool"));
}

// Rows 0 to 30 fit; the next one is refused and the list keeps its 31. An empty text is refused
// even in an empty list.
TEST(OptionsConstants, TheListTakesThirtyOneByAdd) {
  QStringList rows;
  for (int i = 0; i < 31; ++i) EXPECT_TRUE(AddConstantRow(rows, QString("#C%1 = 1").arg(i)));
  EXPECT_FALSE(AddConstantRow(rows, "#C31 = 1"));
  EXPECT_EQ(rows.size(), 31);
  QStringList one;
  EXPECT_FALSE(AddConstantRow(one, ""));
}

}  // namespace
}  // namespace tw::ide
