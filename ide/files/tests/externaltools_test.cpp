// The tools file, the tools' file patterns and which tools a trigger runs.
#include "externaltools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Reference bytes of a tools file, under a folder named by a macro from the build. The tests here
// only read it.
const std::string kGolden = std::string(TW_TESTDATA_DIR) + "/files/tools/Tools.prefs";

// The same list as the golden file holds, so a value changed here needs the same change there.
// Fields are filled by position: command first, menu name fourth, trigger seventh, flags eighth.
// Neighbouring numbers swapped by mistake would still compile; the two tools differ in every field
// so that a mix-up shows.
std::vector<ExternalTool> GoldenTools() {
  ExternalTool viewer{"/usr/bin/viewer", "\"%FILE\" -l %CURSOR", "/w/", "Viewer", 0, "png,bmp", 15, 1, 0, 0, 1, 0, 1};
  ExternalTool probe{"toolprobe", "%FILE", "", "My Tool", 0x60054, "", 0, 3, 2, 1, 0, 1, 0};  // hidden kept
  return {viewer, probe};
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Saved bytes are compared with the golden, then both files are read back. A round trip alone
// would miss a mistake that writer and reader share.
TEST(ToolsFile, WrittenAsTheGoldenAndReadBackFieldForField) {
  TempFolder dir;
  const std::string path = dir / "Tools.prefs";
  // The path starts out occupied, so the save has to replace the text; any leftover would break
  // the byte comparison.
  writeBytes(path, "old contents");
  QString error;
  ASSERT_TRUE(SaveToolsFile(Q(path), GoldenTools(), &error)) << error.toStdString();
  EXPECT_EQ(readBytes(path), readBytes(kGolden));
  EXPECT_EQ(LoadToolsFile(Q(path)), GoldenTools());
  EXPECT_EQ(LoadToolsFile(Q(kGolden)), GoldenTools());
}

TEST(ToolsFile, NoToolsIsTheHeaderAndACountOfZero) {
  // The text opens with the UTF-8 byte order mark, every line ends in CR LF, and no tool group
  // follows the count.
  EXPECT_EQ(ToolsFileBytes({}).toStdString(),
            "\xEF\xBB\xBF\r\n;  Quorvel IDE ToolsMenu Configuration\r\n; \r\n[ToolsInfo]\r\nToolCount = 0\r\n");
}

// Groups and keys are looked up by name, in any order and case.
TEST(ToolsFile, ReadsKeysInAnyOrderAndMissingOnesAsDefaults) {
  TempFolder dir;
  // Group Tool_1 comes first in the text yet loads as the second tool: the number in the group's
  // name sets the position. This text also has no byte order mark or header comment.
  writeBytes(dir / "t.prefs",
             "[tool_1]\r\nmenuitemname = Second\r\ncommand = /b\r\n"
             "[Tool_0]\r\nTrigger = 12\r\nCommand = /a\r\nFlags = 3\r\n"
             "[TOOLSINFO]\r\ntoolcount = 2\r\n");
  const std::vector<ExternalTool> tools = LoadToolsFile(Q(dir / "t.prefs"));
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0], (ExternalTool{"/a", "", "", "", 0, "", 12, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(tools[1], (ExternalTool{"/b", "", "", "Second", 0, "", 0, 0, 0, 0, 0, 0, 0}));
}

// The limit cuts the end of the list: of 150 tools, numbers 0 to 99 come back in order.
TEST(ToolsFile, PastTheHundredthToolNoneLoad) {
  std::vector<ExternalTool> many(150);
  for (int i = 0; i < 150; ++i) many[i].Command = many[i].MenuItemName = "tool" + QString::number(i);
  TempFolder dir;
  writeBytes(dir / "t.prefs", ToolsFileBytes(many).toStdString());
  const std::vector<ExternalTool> tools = LoadToolsFile(Q(dir / "t.prefs"));
  ASSERT_EQ(tools.size(), 100u);
  EXPECT_EQ(tools.front().Command, "tool0");
  EXPECT_EQ(tools.back().Command, "tool99");
}

struct CountCase {
  const char* name;
  // Kept as text so that a case can hold counts that are no number.
  const char* count;  // null: no ToolCount key
  size_t tools;
};

class ToolCounts : public testing::TestWithParam<CountCase> {};

// The file has two tool groups in every case and only the count line varies, so the number loaded
// follows the count and not the groups found.
TEST_P(ToolCounts, LoadAsManyToolsAsTheCountSaysWithinTheLimit) {
  std::string text = "[ToolsInfo]\r\n";
  // A null must skip the line, since appending a null pointer to a string is undefined. The empty
  // string still writes the key with no value, which is a separate case.
  if (GetParam().count) text += std::string("ToolCount = ") + GetParam().count + "\r\n";
  text += "[Tool_0]\r\nCommand = /a\r\n[Tool_1]\r\nCommand = /b\r\n";
  TempFolder dir;
  writeBytes(dir / "t.prefs", text);
  const std::vector<ExternalTool> tools = LoadToolsFile(Q(dir / "t.prefs"));
  ASSERT_EQ(tools.size(), GetParam().tools);
  // A count past the groups gives empty tools after the real ones.
  for (size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(tools[i].Command, i == 0 ? "/a" : i == 1 ? "/b" : "");
}

// Counts above the limit are cut to 100, even one too large for a 32-bit int, while malformed or
// negative ones give 0. The last argument names each test after its case, so names must be unique
// and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    , ToolCounts,
    testing::Values(CountCase{"Missing", nullptr, 0}, CountCase{"Zero", "0", 0}, CountCase{"One", "1", 1},
                    CountCase{"Two", "2", 2}, CountCase{"PastTheGroups", "5", 5}, CountCase{"Plus", "+2", 2},
                    CountCase{"Hundred", "100", 100}, CountCase{"HundredAndOne", "101", 100},
                    CountCase{"Huge", "99999999999999", 100},
                    // Damaged counts allocate nothing.
                    CountCase{"Negative", "-5", 0}, CountCase{"Letters", "abc", 0}, CountCase{"TrailingJunk", "2x", 0},
                    CountCase{"Float", "1e9", 0}, CountCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolsFile, AMissingFileHasNoTools) {
  TempFolder dir;
  EXPECT_TRUE(LoadToolsFile(Q(dir / "none.prefs")).empty());
}

// A failed write keeps what is there and says why.
TEST(ToolsFile, AFailedSaveKeepsTheOldFile) {
  TempFolder dir;
  writeBytes(dir / "file", "a file, not a folder");
  QString error;
  // The parent of this path is a regular file, so nothing can be created below it.
  EXPECT_FALSE(SaveToolsFile(Q(dir / "file/Tools.prefs"), GoldenTools(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(readBytes(dir / "file"), "a file, not a folder");

  // Where the file's name is taken by a folder the folder and what is in it stay.
  writeBytes(dir / "old.prefs", "old");
  ASSERT_TRUE(SaveToolsFile(Q(dir / "keep.prefs"), GoldenTools()));
  const std::string before = readBytes(dir / "keep.prefs");
  // A folder with something in it holds the target name, so the save can neither open it as a file
  // nor put a file in its place.
  std::filesystem::create_directory(dir / "Tools.prefs");
  writeBytes(dir / "Tools.prefs/inside", "x");
  // Emptied so that the message of the first failure can't satisfy the check below.
  error.clear();
  EXPECT_FALSE(SaveToolsFile(Q(dir / "Tools.prefs"), {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(readBytes(dir / "Tools.prefs/inside"), "x");
  EXPECT_EQ(readBytes(dir / "keep.prefs"), before);
}

struct PatternCase {
  const char* name;
  const char* menuItemName;
  const char* configLine;
  const char* pair;
};

class PatternPairs : public testing::TestWithParam<PatternCase> {};

// The extensions appear twice: joined by commas in the readable part, by semicolons in the
// pattern. "png,bmp" gives "(*.png,*.bmp)" and then "*.png;*.bmp".
TEST_P(PatternPairs, NameThenPatternsEachClosedByABar) {
  ExternalTool t;
  t.MenuItemName = GetParam().menuItemName;
  t.ConfigLine = GetParam().configLine;
  EXPECT_EQ(ToolPatternPair(t).toStdString(), GetParam().pair);
}

// Blanks around an extension are dropped, and so is the blank field after a trailing comma. An
// entirely empty line still yields one pattern, "*.".
INSTANTIATE_TEST_SUITE_P(, PatternPairs,
                         testing::Values(PatternCase{"Two", "Viewer", "png,bmp", "Viewer (*.png,*.bmp)|*.png;*.bmp|"},
                                         PatternCase{"SpacesAndTrailingComma", "Open", " tw , twi, ",
                                                     "Open (*.tw,*.twi)|*.tw;*.twi|"},
                                         PatternCase{"One", "Dat", "dat", "Dat (*.dat)|*.dat|"},
                                         PatternCase{"Empty", "Open", "", "Open (*.)|*.|"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolsFilePatterns, OnlyTriggers12And15InListOrder) {
  std::vector<ExternalTool> tools(5);
  // Tools 0, 2 and 4 qualify. Their triggers run 15, 12, 15, so output grouped by trigger would
  // not match.
  const int triggers[] = {15, 0, 12, 11, 15};
  for (int i = 0; i < 5; ++i) {
    tools[i].MenuItemName = "T" + QString::number(i);
    tools[i].ConfigLine = "e" + QString::number(i);
    tools[i].Trigger = triggers[i];
  }
  tools[4].Deactivate = 1;  // still a pattern: the file keeps it
  EXPECT_EQ(ToolsFilePatterns(tools).toStdString(), "T0 (*.e0)|*.e0|T2 (*.e2)|*.e2|T4 (*.e4)|*.e4|");
  EXPECT_EQ(ToolsFilePatterns({}), "");
}

struct SpecificCase {
  // This is the tool name under test, not a case label. Some values hold blanks, which test names
  // can't, so the suite has no name function and its cases are numbered.
  const char* name;
  const char* enabledTools;
  bool runs;
};

class SourceSpecific : public testing::TestWithParam<SpecificCase> {};

// Whole entries must match: "my tool" finds MY_TOOL, but "tool" and "my" do not, though both are
// part of it.
TEST_P(SourceSpecific, TheSourceListsTheToolByItsKey) {
  EXPECT_EQ(SourceEnablesTool(GetParam().enabledTools, GetParam().name), GetParam().runs)
      << GetParam().name << " in " << GetParam().enabledTools;
}

INSTANTIATE_TEST_SUITE_P(, SourceSpecific,
                         testing::Values(SpecificCase{"my tool", "MY_TOOL,OTHER", true},
                                         SpecificCase{"  My Tool ", "MY_TOOL,OTHER", true},
                                         SpecificCase{"other", "MY_TOOL,OTHER", true},
                                         SpecificCase{"mytool", "MY_TOOL,OTHER", false},
                                         SpecificCase{"tool", "MY_TOOL,OTHER", false},
                                         SpecificCase{"my tool", "", false},
                                         SpecificCase{"my", "MY_TOOL", false}));

// Outer blanks go, inner ones become underscores and letters turn upper case. The commas keep a
// key from matching inside a longer name.
TEST(SourceSpecificKey, IsCommaNameComma) { EXPECT_EQ(SourceSpecificKey(" a b c "), ",A_B_C,"); }

// ---- which tools a trigger runs ----

struct ToolSpec {
  // The one field without a default, so {16} is a complete tool in the cases below.
  int trigger;
  const char* configLine = "";
  int deactivate = 0;
};

struct SelectCase {
  const char* name;
  std::vector<ToolSpec> tools;
  int trigger;
  int menuItem;
  const char* file;
  // Positions in the full tool list, counting the tools that are passed over.
  std::vector<int> runs;
  bool clears;
};

class Selection : public testing::TestWithParam<SelectCase> {};

TEST_P(Selection, RunsTheseToolsInOrder) {
  const SelectCase& c = GetParam();
  std::vector<ExternalTool> tools;
  for (const ToolSpec& s : c.tools) {
    ExternalTool t;
    // The same command for every tool, so only the positions tell which ones were chosen.
    t.Command = "/x";
    t.Trigger = s.trigger;
    t.ConfigLine = s.configLine;
    t.Deactivate = s.deactivate;
    tools.push_back(t);
  }
  const ToolSelection got = SelectToolsForTrigger(tools, c.trigger, c.menuItem, c.file);
  EXPECT_EQ(got.tools, c.runs);
  EXPECT_EQ(got.clearsUnhandled, c.clears);
}

// Triggers 12 and 15 run each tool whose list has the file's extension; 10, 11, 16 and 17 stop at
// the first active tool; 1 and 9 run all active ones. Trigger 0 takes the menu event less 365 as
// the position, so 366 is tool 1. The clear flag is set only when something runs, and not for 0, 1
// or 9.
INSTANTIATE_TEST_SUITE_P(
    , Selection,
    testing::Values(
        SelectCase{"ExtensionInTwoTools", {{15, "dat"}, {15, "DAT, bin"}}, 15, 0, "/t/x.dat", {0, 1}, true},
        SelectCase{"ExtensionCaseOfTheFile", {{15, "dat"}, {15, "bin"}}, 15, 0, "/t/X.DAT", {0}, true},
        SelectCase{"ExtensionSecondField", {{12, "png, bmp"}}, 12, 0, "/t/a.bmp", {0}, true},
        SelectCase{"ExtensionOtherTrigger", {{12, "dat"}, {15, "dat"}}, 15, 0, "/t/x.dat", {1}, true},
        SelectCase{"ExtensionNone", {{15, "bin"}}, 15, 0, "/t/x.dat", {}, false},
        // An empty field ends the walk.
        SelectCase{"EmptyFieldEndsTheWalk", {{15, "bin,,dat"}}, 15, 0, "/t/x.dat", {}, false},
        SelectCase{"ExtensionDeactivated", {{15, "dat", 1}, {15, "dat"}}, 15, 0, "/t/x.dat", {1}, true},
        SelectCase{"ExtensionOfTheNameOnly", {{15, "d/x"}}, 15, 0, "/t/a.d/x", {}, false},
        SelectCase{"FirstOfTrigger16Only", {{0}, {16}, {16}}, 16, 0, "/t/b", {1}, true},
        SelectCase{"DeactivatedNeverRuns", {{16, "", 1}, {16}}, 16, 0, "/t/b", {1}, true},
        SelectCase{"OnlyDeactivated", {{17, "", 1}}, 17, 0, "/t/b", {}, false},
        SelectCase{"FirstOf10", {{10}, {10}}, 10, 0, "/t/b", {0}, true},
        SelectCase{"FirstOf11", {{11}, {11}}, 11, 0, "/t/b", {0}, true},
        SelectCase{"FirstOf17", {{17}, {17}}, 17, 0, "/t/b", {0}, true},
        SelectCase{"EveryToolOf9", {{9}, {8}, {9}, {9, "", 1}}, 9, 0, "", {0, 2}, false},
        SelectCase{"Trigger1", {{1}, {1}}, 1, 0, "", {0, 1}, false},
        // Trigger 0 names the tool by its menu event, whatever its own trigger.
        SelectCase{"MenuFirst", {{5}, {0}}, 0, 365, "", {0}, false},
        SelectCase{"MenuLast", {{5}, {0}}, 0, 366, "", {1}, false},
        SelectCase{"MenuPastTheList", {{5}, {0}}, 0, 367, "", {}, false},
        SelectCase{"MenuBelow", {{0}}, 0, 364, "", {}, false},
        SelectCase{"MenuDeactivated", {{0, "", 1}}, 0, 365, "", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::ide
