/*
 * Pins the contents of the startup tables: menu actions, toolbar entries, block keywords, tool
 * registrations and high-contrast colours. The tests share no state; each one fetches its table,
 * asserts the row count, then checks chosen rows or rules that hold across rows. The counts are
 * ASSERTs because the fixed indexes after them would read out of bounds on a shorter table.
 */
#include "startuptables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tw::ide {
namespace {

// Row numbers are 1-based, and 0 means that the item has no row. A row is the item number plus
// one, minus the gaps before it: item 68 follows 14, 23, 59 and 62 to 67, nine gaps, so 69 - 9 =
// 60. Of the 102 items 25 are gaps, which leaves 77.
TEST(StartupTables, ActionTableRowsAndGaps) {
  ASSERT_EQ(ActionTable().size(), 77u);
  EXPECT_EQ(ActionRowOfMenuItem(0), 1);
  EXPECT_EQ(ActionRowOfMenuItem(15), 15);
  EXPECT_EQ(ActionRowOfMenuItem(68), 60);
  EXPECT_EQ(ActionRowOfMenuItem(101), 77);
  EXPECT_STREQ(ActionTable()[76].name, "Menu:About");
  std::set<int> gaps = {14, 23, 59};
  for (int n = 62; n <= 67; ++n) gaps.insert(n);
  for (int n = 69; n <= 84; ++n) gaps.insert(n);
  for (int n = 0; n <= 101; ++n) EXPECT_EQ(ActionRowOfMenuItem(n) == 0, gaps.count(n) > 0) << n;
  std::set<std::string> names;
  for (const ActionRow& row : ActionTable()) names.insert(row.name);
  EXPECT_EQ(names.size(), 77u);
}

TEST(StartupTables, DefaultToolbarButtonsAndGaps) {
  const auto toolbar = DefaultToolbarLayout();
  ASSERT_EQ(toolbar.size(), 23u);
  int separators = 0;
  for (const ToolbarEntry& e : toolbar) {
    if (std::string(e.icon) == "Separator") {
      ++separators;
      EXPECT_STREQ(e.action, "");
    } else {
      EXPECT_STREQ(e.action, e.icon);
    }
  }
  EXPECT_EQ(separators, 5);
  EXPECT_STREQ(toolbar.front().action, "Menu:New");
  EXPECT_STREQ(toolbar.back().action, "Menu:Kill");
}

TEST(StartupTables, BlockKeywordsPairUp) {
  const auto rows = BlockKeywordTable();
  ASSERT_EQ(rows.size(), 49u);
  std::set<std::string> keywords;
  for (const BlockKeyword& row : rows) keywords.insert(row.keyword);
  EXPECT_EQ(keywords.size(), 49u);
  // Every partner named is itself a row, and the indentation of a block comes back to 0.
  for (const BlockKeyword& row : rows) {
    std::string partners = row.partner;
    // The <= lets a trailing comma yield one last empty word, which must then pass the keyword
    // lookup like the others.
    for (std::size_t start = 0; !partners.empty() && start <= partners.size();) {
      const std::size_t comma = partners.find(',', start);
      const std::string word = partners.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      EXPECT_TRUE(keywords.count(word)) << row.keyword << " names " << word;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (row.opensDeclaration) EXPECT_EQ(row.after, 1) << row.keyword;
    if (row.closesDeclaration) EXPECT_EQ(row.before, -1) << row.keyword;
  }
  EXPECT_STREQ(rows[0].keyword, "If");
  EXPECT_STREQ(rows[46].partner, "Procedure,ProcedureC,ProcedureDLL,ProcedureCDLL");
  EXPECT_STREQ(rows[48].keyword, "EndHeaderSection");
}

TEST(StartupTables, ToolsInRegistrationOrder) {
  const auto tools = RegisteredToolTable();
  ASSERT_EQ(tools.size(), 10u);
  EXPECT_STREQ(tools[0].toolKey, "AsciiTable");
  EXPECT_STREQ(tools[4].panelTitleKey, "ProcedureBrowserShort");
  EXPECT_EQ(tools[1].operations & SlotDestroy, 0u);
  EXPECT_EQ(tools[1].configurationWidth, 320);
  EXPECT_EQ(tools[9].minWidth, 220);
  // The flag and the operation bit state the same fact twice, so a change to one needs the other.
  for (const ToolRegistration& t : tools) EXPECT_EQ(t.needDestroy != 0, (t.operations & SlotDestroy) != 0) << t.toolKey;
}

TEST(StartupTables, HighContrastKeepsTheUnsetSelection) {
  const auto colors = HighContrastColors();
  ASSERT_EQ(colors.size(), 38u);
  EXPECT_EQ(colors[18], -1);
  EXPECT_EQ(colors[19], -1);
  EXPECT_EQ(colors[37], 0xFFFFFF);
}

}  // namespace
}  // namespace tw::ide
