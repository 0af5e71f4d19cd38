/*
 * Checks the IDE's helper functions: the window and gadget numbers, paths, number and text
 * conversion, the prefix tree, window placement and version strings. Tests with many inputs run
 * through a table of inputs and expected results and add the input to the failure message, so a
 * new case is usually one more row. The tests build their own data, except that the registered
 * constant names are shared state which outlives a test; whoever overwrites one must put it back.
 * The prefix tree's shape is compared as text through dump.
 */
#include "numbers.h"
#include "utilities.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

using namespace tw::ide;

namespace {

// ---- window and gadget numbers ----------------------------------------------------------------

TEST(Numbers, OneListOfNamesAndValues) {
  auto all = namedNumbers();
  // The 30 windows and 727 gadgets. Adding or removing a number means changing this count too.
  ASSERT_EQ(all.size(), 757u);
  std::set<std::string> names;
  std::set<int> windows, gadgets;
  // One pass checks that names are unique, that the windows fill the first 30 places, and that
  // values are unique and ascending within each kind. Windows and gadgets are counted separately,
  // so both may use the same value.
  for (size_t i = 0; i < all.size(); ++i) {
    std::string name = all[i].name;
    EXPECT_TRUE(names.insert(name).second) << name;
    bool window = name.rfind("#WINDOW_", 0) == 0;
    EXPECT_EQ(window, i < 30) << name;
    EXPECT_TRUE((window ? windows : gadgets).insert(all[i].value).second) << name;
    // At index 30 the list passes from windows to gadgets and the values start again at 1, so
    // neighbours are compared only when both are of the same kind.
    if (i > 0 && window == (all[i - 1].name[1] == 'W')) {
      EXPECT_GT(all[i].value, all[i - 1].value) << name;
    }
  }
  // Thirty different values between 1 and 30 leave no gap among the windows. The gadgets do have
  // gaps: 727 names spread over 1 to 958.
  EXPECT_EQ(*windows.begin(), 1);
  EXPECT_EQ(*windows.rbegin(), 30);
  EXPECT_EQ(*gadgets.begin(), 1);
  EXPECT_EQ(*gadgets.rbegin(), 958);
  // Reserved ranges carry no name.
  for (int n = 279; n <= 314; ++n) EXPECT_EQ(gadgets.count(n), 0u) << n;
  // The numbers on either side are named: 278 and 315 around the first range, 558 and 585 around
  // this one.
  for (int n = 559; n <= 584; ++n) EXPECT_EQ(gadgets.count(n), 0u) << n;
}

TEST(Numbers, RegisteredNamesResolve) {
  RegisterWindowAndGadgetNames();
  struct Case {
    const char* name;
    int value;
  };
  // Apart from the first row the values are written out, so a shifted enumeration fails here even
  // though names and constants still agree with each other.
  const Case cases[] = {
      {"#WINDOW_Main", WINDOW_Main},  {"#WINDOW_Main", 2},
      {"#WINDOW_Form_Parent", 30},    {"#GADGET_ErrorLog", 4},
      {"#Form_Prop", 25},             {"#Form_Splitter_Cancel", 34},
      {"#GADGET_Form_Parent_Select_Text", 35}, {"#GADGET_Form_Parent_Cancel", 40},
      {"#GADGET_Preferences_FirstColor", 278}, {"#GADGET_Preferences_LastColor", 315},
      {"#GADGET_Preferences_AppleTeamID", 526}, {"#GADGET_StructureViewer_Char0", 558},
      {"#GADGET_StructureViewer_Char27", 585}, {"#GADGET_Option_VersionText17", 667},
      {"#GADGET_AutoComplete_List", 745}, {"#GADGET_App_Cancel", 958},
  };
  for (const Case& c : cases) {
    auto v = ConstantNameValue(c.name);
    ASSERT_TRUE(v.has_value()) << c.name;
    EXPECT_EQ(*v, c.value) << c.name;
  }
  EXPECT_FALSE(ConstantNameValue("#GADGET_NoSuchGadget").has_value());
  EXPECT_FALSE(ConstantNameValue("WINDOW_Main").has_value());  // the "#" belongs to the name
  // Registering a known name replaces its value. The table is shared by the whole process, so the
  // real value is put back below.
  RegisterConstantName("#GADGET_ErrorLog", 99);
  EXPECT_EQ(*ConstantNameValue("#GADGET_ErrorLog"), 99);
  RegisterConstantName("#GADGET_ErrorLog", 4);
}

// ---- paths --------------------------------------------------------------------------------------

TEST(Paths, Normalize) {
  // Backslashes become slashes, repeated slashes collapse, and "." or ".." is resolved only when
  // another separator follows. In "a/../../b" the first ".." removes "a" and the second finds
  // nothing to remove, which makes the whole result empty.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"/a/b/../c/./d//e", "/a/c/d/e"},
      {"\\a\\b\\..\\c", "/a/c"},
      {"a/../../b", ""},        // climbs above the start
      {"/../b", ""},
      {"/a/..", "/a/.."},       // a trailing ".." stays
      {"/a/.", "/a/."},
      {"/a/b/../../c/", "/c/"},
      {"//a///b", "/a/b"},
      {"/a/./../b", "/b"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(NormalizePath(in).toStdString(), out) << in;
}

TEST(Paths, ResolveAndRelative) {
  // A relative path is joined to the base and then normalised: "/src" with "../w" becomes
  // "/src/../w" and so "/w". An absolute path ignores the base, and a slash at the end of the base
  // is not doubled.
  const std::tuple<const char*, const char*, const char*> resolve[] = {
      {"/src", "x.tw", "/src/x.tw"},      {"/src/", "lib/y.twi", "/src/lib/y.twi"},
      {"/src", "/lib/y.twi", "/lib/y.twi"}, {"/src", "../w", "/w"},
      {"/src", "..\\w", "/w"},            {"", "a/./b", "a/b"},
  };
  for (auto [base, path, out] : resolve) EXPECT_EQ(ResolvePath(base, path).toStdString(), out) << base << " " << path;
  // Up to three levels are climbed with "../". A path that is empty or already relative comes back
  // unchanged.
  const std::tuple<const char*, const char*, const char*> relative[] = {
      {"/a/b", "/a/x/y.tw", "../x/y.tw"},
      {"/a/b/", "/a/b/c.tw", "c.tw"},
      {"/a/b/c", "/a/x.tw", "../../x.tw"},
      {"/a/b/c/d", "/a/x.tw", "../../../x.tw"},
      {"/a/b/c/d/e", "/a/x.tw", "/a/x.tw"},  // 4 levels up: left absolute
      {"/A/b", "/a/x.tw", "../../a/x.tw"},   // names compare case-sensitively
      {"/a", "", ""},
      {"/a", "rel/x.tw", "rel/x.tw"},
  };
  for (auto [base, path, out] : relative) EXPECT_EQ(CreateRelativePath(base, path).toStdString(), out) << base << " " << path;
  EXPECT_TRUE(IsSamePath("/a/b/../c", "/a//c"));
  EXPECT_FALSE(IsSamePath("/a/C", "/a/c"));
  // Paths are compared after normalising, and an empty result equals nothing. That is why the
  // identical pair below, which climbs above its start, does not match either.
  EXPECT_FALSE(IsSamePath("", ""));
  EXPECT_FALSE(IsSamePath("a/../../x", "a/../../x"));
}

TEST(Paths, CreateDirectoryPath) {
  QTemporaryDir dir;
  QString deep = dir.path() + "/x/y/z";
  EXPECT_TRUE(CreateDirectoryPath(deep));
  EXPECT_TRUE(QDir(deep).exists());
  EXPECT_TRUE(CreateDirectoryPath(deep));
  // The temporary QFile closes at the end of the statement and leaves an empty file, which then
  // stands in the way both as the target and as a parent folder.
  QFile(dir.path() + "/file").open(QIODevice::WriteOnly);
  EXPECT_FALSE(CreateDirectoryPath(dir.path() + "/file"));
  EXPECT_FALSE(CreateDirectoryPath(dir.path() + "/file/sub"));
  EXPECT_FALSE(CreateDirectoryPath(""));
}

// ---- text and numbers -----------------------------------------------------------------------------

TEST(Text, NumbersSizesAndEscapes) {
  // The default applies only to empty text; text without a number gives 0. Reading skips the space
  // in "1 000", stops at the "p" of "+8px" and cuts 1.5 to 1. "%101" is read as binary.
  const std::tuple<const char*, int, int> numbers[] = {
      {"", 7, 7}, {"x", 7, 0}, {"42", 0, 42}, {"-12", 0, -12}, {"1.5", 0, 1}, {"$1E", 0, 30},
      {"$1F", 0, 1}, {"%101", 0, 5}, {"1 000", 0, 1000}, {"abc", 3, 0}, {"+8px", 0, 8},
  };
  for (auto [text, def, out] : numbers) EXPECT_EQ(ParseNumber(text, def), out) << text;
  // Below 1024, negative values included, the bytes are shown whole. Above that, two decimals
  // follow the division: 1536 / 1024 = 1.50.
  const std::pair<std::int64_t, const char*> sizes[] = {
      {0, "0 Byte"}, {1023, "1023 Byte"}, {-5, "-5 Byte"}, {1024, "1.00 Kb"}, {1536, "1.50 Kb"},
      {1048576, "1.00 Mb"}, {5u * 1073741824ll, "5.00 Gb"},
  };
  for (auto [bytes, out] : sizes) EXPECT_EQ(FormatByteSize(bytes).toStdString(), out) << bytes;
  // The input is three backslashes and an "n": the first pair gives one backslash, the rest gives
  // the line break passed as second argument. A single backslash at the end, as in the next case,
  // stays.
  EXPECT_EQ(UnescapeText("\\\\\\n", "\r\n"), "\\\r\n");
  EXPECT_EQ(UnescapeText("a\\nb\\", "|"), "a|b\\");
  EXPECT_EQ(UnescapeText("x", "|"), "x");
  EXPECT_EQ(UpperCaseChar('a'), 'A');
  // Only the low byte counts, so 0x17A is treated as "z". A letter outside ASCII such as 0xE4 is
  // returned unchanged.
  EXPECT_EQ(UpperCaseChar(0x100 + 'z'), 'Z');
  EXPECT_EQ(UpperCaseChar(0xE4), 0xE4);
  EXPECT_STREQ(ToUtf8Buffer(QString::fromUtf8("ä")), "\xC3\xA4");
  const std::uint16_t words[] = {5, 9, 9};
  // Of the two nines the first is found.
  EXPECT_EQ(FindInWordArray(words, 3, 9), words + 1);
  EXPECT_EQ(FindInWordArray(words, 3, 4), nullptr);
}

// ---- the prefix tree ---------------------------------------------------------------------------------

std::string dump(const PrefixTreeNode* n, int depth = 0) {
  // Siblings are walked in the loop and only children recurse, so the call depth follows the depth
  // of the tree. A node prints as "fragment=value", indented by two spaces a level.
  std::string out;
  for (; n; n = n->next.get()) {
    out += std::string(depth * 2, ' ') + n->fragment.toStdString() + "=" + std::to_string(n->value) + "\n";
    out += dump(n->child.get(), depth + 1);
  }
  return out;
}

TEST(PrefixTree, InsertSplitsAndLooksUp) {
  PrefixTree tree;
  AddToPrefixTree(tree, "print", 1);
  AddToPrefixTree(tree, "PrintN", 2);
  AddToPrefixTree(tree, "Print", 9);  // present already: the first value stays
  AddToPrefixTree(tree, "pro", 3);
  AddToPrefixTree(tree, "a", 4);
  AddToPrefixTree(tree, "zero", 0);   // no value: nothing is added
  AddToPrefixTree(tree, "p", 5);
  // "pro" splits "print" at the common "pr" into "int" and "o"; adding "p" later splits "pr" once
  // more and leaves "r" without a value. Fragments are kept in lower case, which is why "PrintN"
  // adds just "n".
  EXPECT_EQ(dump(tree.get()), "a=4\np=5\n  r=0\n    int=1\n      n=2\n    o=3\n");
  EXPECT_EQ(PrefixTreeValue(tree, "PRINT"), 1);
  EXPECT_EQ(PrefixTreeValue(tree, "printn"), 2);
  EXPECT_EQ(PrefixTreeValue(tree, "pr"), 0);      // only a prefix of longer names
  EXPECT_EQ(PrefixTreeValue(tree, "prin"), 0);
  EXPECT_EQ(PrefixTreeValue(tree, "zero"), 0);
  EXPECT_EQ(PrefixTreeValue(tree, ""), 0);
  // With false, text that ends inside a fragment still finds that node: "prin" stops within "int".
  // With true it must end exactly at the fragment's end. Text that differs or runs past the last
  // node finds nothing either way.
  const PrefixTreeNode* n = FindPrefixTreeNode(tree, "prin", false);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->fragment, "int");
  EXPECT_EQ(FindPrefixTreeNode(tree, "prin", true), nullptr);
  EXPECT_EQ(FindPrefixTreeNode(tree, "prix", false), nullptr);
  EXPECT_EQ(FindPrefixTreeNode(tree, "printnx", false), nullptr);
  FreePrefixTree(tree);
  EXPECT_EQ(tree, nullptr);
}

TEST(PrefixTree, ManyNamesStayFindable) {
  PrefixTree tree;
  // 7919 and 20011 share no factor, so each i gives a different number and the 20000 names arrive
  // in scattered order.
  for (int i = 1; i <= 20000; ++i) AddToPrefixTree(tree, "name" + QString::number(i * 7919 % 20011), i);
  int found = 0;
  for (int i = 1; i <= 20000; ++i) found += PrefixTreeValue(tree, "NAME" + QString::number(i * 7919 % 20011)) == i;
  EXPECT_EQ(found, 20000);
  // Siblings stay sorted by their first character.
  std::function<bool(const PrefixTreeNode*)> sorted = [&](const PrefixTreeNode* n) {
    for (; n; n = n->next.get()) {
      // The comparison is strict, so equal first characters fail as well: such siblings should
      // have been split under a common parent.
      if (n->next && !(n->fragment[0] < n->next->fragment[0])) return false;
      if (!sorted(n->child.get())) return false;
    }
    return true;
  };
  EXPECT_TRUE(sorted(tree.get()));
}

TEST(PrefixTree, LongSiblingChainFreesWithoutDeepRecursion) {
  PrefixTree tree;
  // Descending, so each name goes to the front and the build stays linear.
  for (int i = 59999; i >= 0; --i) AddToPrefixTree(tree, QString(QChar(0x100 + i)), 1);
  // Each sibling owns the next, so plain destruction would nest one call per sibling and could
  // exhaust the stack on a chain this long. Reaching the next line is the whole test.
  FreePrefixTree(tree);
  SUCCEED();
}

// ---- screens and version texts --------------------------------------------------------------

TEST(Screens, WindowsMoveBackOntoADesktop) {
  const std::vector<QRect> one = {QRect(0, 0, 1920, 1080)};
  const std::vector<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  struct Case {
    QRect window;
    std::vector<QRect> desktops;
    bool moves;
    QPoint to;
  };
  // At least 50 pixels of the window's width stay on a screen: 1920 - 50 = 1870 for the left edge,
  // and -350 + 400 = 50 for the right edge.
  const Case cases[] = {
      {QRect(100, 100, 400, 300), one, false, {}},
      {QRect(5000, 5000, 400, 300), one, true, QPoint(100, 100)},     // off every screen
      {QRect(300, -10, 400, 300), one, true, QPoint(300, 0)},          // top just above: case 2
      {QRect(1900, 100, 400, 300), one, true, QPoint(1870, 100)},      // case 1: left edge near the right
      {QRect(-380, 100, 400, 300), one, true, QPoint(-350, 100)},      // case 3: right edge on the screen
      {QRect(2000, 100, 400, 300), two, false, {}},                    // on the second screen
  };
  for (const Case& c : cases) {
    QPoint to;
    EXPECT_EQ(EnsureVisiblePosition(c.window, c.desktops, to), c.moves) << c.window.x() << "," << c.window.y();
    // The position matters only when a move is reported.
    if (c.moves) {
      EXPECT_EQ(to, c.to) << c.window.x() << "," << c.window.y();
    }
  }
}

TEST(Versions, VersionWords) {
  // The result is the major number times 100 plus two decimals: "4.1" is filled up to 4.10 and
  // gives 410, "4.123" is cut to 412. A part that is not a number makes the whole result 0.
  const std::pair<const char*, int> cases[] = {
      {"4.00", 400}, {"4.1", 410}, {"4.10", 410}, {"10.00", 1000}, {"4.123", 412},
      {"4", 400},    {" 6.40 ", 640}, {"", 0}, {"x.10", 0}, {"4.x", 0},
  };
  for (const auto& [word, number] : cases) EXPECT_EQ(VersionNumberFromWord(word), number) << word;
}

TEST(Versions, ParseAndCompare) {
  struct Case {
    const char* text;
    bool ok;
    int version, beta, os, cpu;
  };
  // The beta field orders the stages by plain comparison: alpha 3 is 3, beta 2 is 2 * 256 = 512,
  // and a final version is 0xFFFF, above both. "LTS" counts as final.
  const Case cases[] = {
      {"Tarnwick 4.00 (Windows - x86)", true, 400, 0xFFFF, 1, 2},
      {"Tarnwick 4.10 LTS (Windows - x64)", true, 410, 0xFFFF, 1, 4},
      {"Tarnwick 4.10 BETA 2 (Linux - x64)", true, 410, 512, 2, 4},
      {"  tarnwick 4.1 alpha 3 (MacOS - arm64)  ", true, 410, 3, 4, 6},
      {"Tarnwick 4.123 (Solaris - sparc)", true, 412, 0xFFFF, 3, 1},
      {"Tarnwick 10.00 (Linux - x64)", true, 1000, 0xFFFF, 2, 4},
      {"Other 4.00 (Windows - x86)", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    VersionInfo v;
    ASSERT_EQ(ParseVersionString(c.text, v), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v.version, c.version) << c.text;
    EXPECT_EQ(v.beta, c.beta) << c.text;
    EXPECT_EQ(v.os, c.os) << c.text;
    EXPECT_EQ(v.cpu, c.cpu) << c.text;
  }
  EXPECT_TRUE(CompareVersionStrings("Tarnwick 4.00 (Windows - x64)", "Tarnwick 4.10 (Windows - x64)", 36));
  // The versions are compared as numbers, 410 against 1000; as text "10.00" would sort before
  // "4.10".
  EXPECT_TRUE(CompareVersionStrings("Tarnwick 4.10 (Linux - x64)", "Tarnwick 10.00 (Linux - x64)", 36));
  EXPECT_FALSE(CompareVersionStrings("Tarnwick 4.10 (Windows - x64)", "Tarnwick 4.00 (Windows - x64)", 36));
  // With the same flags a newer version for another processor does not count.
  EXPECT_FALSE(CompareVersionStrings("Tarnwick 4.00 (Windows - x64)", "Tarnwick 4.10 (Windows - x86)", 36));
  EXPECT_TRUE(CompareVersionStrings("Tarnwick 4.10 BETA 1 (Linux - x64)", "Tarnwick 4.10 (Linux - x64)", 50));
  // The pair is the same as above; only the flags decide whether the final release counts as newer
  // than its beta.
  EXPECT_FALSE(CompareVersionStrings("Tarnwick 4.10 BETA 1 (Linux - x64)", "Tarnwick 4.10 (Linux - x64)", 42));
  EXPECT_FALSE(CompareVersionStrings("Other", "Tarnwick 4.10 (Linux - x64)", 0));
  // An otherwise equal version with "C Backend" after it is not reported as newer under any of
  // these flag values.
  for (int flags : {0, 36, 42, 50, 63})
    EXPECT_FALSE(CompareVersionStrings("Tarnwick 4.10 (Windows - x64)", "Tarnwick 4.10 (Windows - x64) C Backend", flags)) << flags;
}

}  // namespace
