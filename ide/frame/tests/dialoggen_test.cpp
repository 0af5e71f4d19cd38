// The description generator: the Find window's bytes against records written out by hand, the
// dump, and every refusal with its file and line.
#include "dialoggen.h"

#include "os/files.h"
#include "os/process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tw::dialoggen {
namespace {

// The tests reach the generator in two ways. Running the built tool as a process checks what a
// caller of the command line gets: exit code, printed text and written files. Calling Compile,
// Dump and Encode directly gives the records themselves, which the tool's output would show only
// indirectly.
const std::string kTool = std::string(TW_BINARY_DIR) + "/ide/frame/dialoggen";
const std::string kCatalog = std::string(TW_SOURCE_DIR) + "/ide/frame/catalogs/English.catalog";
// Ends in a slash, so a file name is appended to it as it stands.
const std::string kDialogs = std::string(TW_SOURCE_DIR) + "/ide/frame/dialogs/";

// A record as the format lays it out, written independently of the generator.
struct Hand {
  // The order matters twice: the brace lists below fill these six by position, and put() writes
  // them in the same order, followed by the attribute count. A number of -1 marks an element
  // without an id. hasText is 1 when the element has a catalog text or a literal one.
  int type, number, flags, minWidth, minHeight, hasText;
  // group and key are the two halves of a lang value: Find:SearchFor is stored as group Find and
  // key SearchFor. text is the literal text, which may stand beside them, as the ": " of the
  // search label does.
  std::u16string text, group, key;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  // A vector of the type being declared is allowed here because std::vector accepts an incomplete
  // element type since C++17.
  std::vector<Hand> children;
};

// Writes four bytes, lowest first: 550 is 0x226 and becomes 26 02 00 00. The cast to unsigned
// keeps the shift free of sign effects, so -1 becomes four bytes of FF.
void put(std::string& out, int v) {
  for (int i = 0; i < 4; ++i) out += char(std::uint32_t(v) >> (8 * i) & 0xFF);
}
// Writes two bytes for a UTF-16 unit, low byte first, and closes the string with two zero bytes.
// No length goes before it, so an empty string is just those two zero bytes.
void put(std::string& out, const std::u16string& s) {
  for (char16_t c : s) out += char(c & 0xFF), out += char(c >> 8);
  out += '\0', out += '\0';
}
// Writes a whole subtree. The attributes are counted in the seventh number because nothing marks
// their end. The children have no count: a -1 where the next child's type would stand closes the
// list, so it must be written even for a record without children.
void put(std::string& out, const Hand& h) {
  for (int v : {h.type, h.number, h.flags, h.minWidth, h.minHeight, h.hasText, int(h.attributes.size())}) put(out, v);
  // Hand has no field for a name, so this slot is always written empty. A description whose
  // elements carry a name attribute can't be compared through this helper without adding one.
  put(out, u"");  // name
  put(out, h.text);
  put(out, h.group);
  put(out, h.key);
  for (const auto& [n, v] : h.attributes) put(out, n), put(out, v);
  for (const Hand& c : h.children) put(out, c);
  put(out, -1);
}

// A check box of the options grid. hasText is 1 although the literal text is empty, because the
// caption comes from the catalog key.
Hand check(int number, const char16_t* key) { return {4, number, 0, 0, 0, 1, u"", u"Find", key, {}, {}}; }
// Takes the group as well, since the Close button draws its caption from Misc while the other four
// use Find.
Hand button(int number, const char16_t* group, const char16_t* key) { return {3, number, 0, 0, 0, 1, u"", group, key, {}, {}}; }

// The Find window's tree as the example lays it out, numbers from the gadget table.
std::string findBytes() {
  // Types, flags and attributes here can be read against the dump further down, which prints the
  // same tree in words: 36 is its gridbox, 12 a text, 11 a combobox and 4 a checkbox. The label
  // has no id and so gets -1, while the two combo boxes have ids but no text.
  Hand words{36, -1, 0, 0, 0, 0, u"", u"", u"", {{u"COLEXPAND", u"item:2"}},
             {{12, -1, 2, 0, 0, 1, u": ", u"Find", u"SearchFor", {}, {}},
              {11, 534, 66, 0, 0, 0, u"", u"", u"", {{u"BOXHEIGHT", u"150"}}, {}},
              {4, 536, 512, 0, 0, 1, u": ", u"Find", u"ReplaceWith", {}, {}},
              {11, 535, 66, 0, 0, 0, u"", u"", u"", {{u"BOXHEIGHT", u"150"}}, {}}}};
  // The numbers run 537, 541, 538, 542, 539, 540 because the records follow the order of the
  // elements in the document, not the order of the gadget numbers. Sorting them would break the
  // byte comparison.
  Hand options{10, -1, 4, 0, 0, 0, u"", u"", u"", {{u"MARGIN", u"vertical:10,horizontal:15"}},
               {{36, -1, 0, 0, 0, 0, u"", u"", u"", {{u"ROWSPACING", u"0"}},
                 {check(537, u"CaseSensitive"), check(541, u"NoComments"), check(538, u"WholeWord"),
                  check(542, u"NoStrings"), check(539, u"SelectionOnly"), check(540, u"AutoWrap")}}}};
  // The last button is the one that is taken from the Misc group; its number 547 is also the event
  // of the Escape shortcut below.
  Hand buttons{33, -1, 0, 0, 0, 0, u"", u"", u"", {{u"SPACING", u"10"}},
               {button(543, u"Find", u"FindNext"), button(544, u"Find", u"FindPrevious"),
                button(545, u"Find", u"Replace"), button(546, u"Find", u"ReplaceAll"), button(547, u"Misc", u"Close")}};
  // The window is the outermost record, with 7 as the number of #WINDOW_Find and 550 as its
  // minimum width. The number of the dialog itself, 1 for find.xml, has no place in these bytes.
  Hand window{1, 7, 0, 550, 0, 1, u"", u"Find", u"FindTitle", {},
              {{32, -1, 0, 0, 0, 0, u"", u"", u"", {{u"SPACING", u"10"}, {u"EXPAND", u"item:2"}}, {words, options, buttons}}}};
  std::string out;
  put(out, window);
  // Shortcuts follow the window's closing -1. A shortcut is three numbers: a 2 where a record
  // would have its type, the key, and the gadget number it fires. Key 13 fires 543 (FindNext) and
  // key 27 fires 547 (Close). One more -1 ends the description.
  for (auto [key, event] : {std::pair{13, 543}, std::pair{27, 547}}) put(out, 2), put(out, key), put(out, event);
  put(out, -1);
  return out;
}

// Runs the tool once with the given arguments and a limit of thirty seconds. The result carries
// both the exit code and the printed text, so callers can check a refusal as well as a success.
os::ProcessResult runTool(std::vector<std::string> arguments) {
  os::ProcessOptions o;
  o.program = kTool;
  o.arguments = std::move(arguments);
  o.timeoutMs = 30000;
  return os::runProcess(o);
}

// Checks one description twice: the binary form against bytes built without the generator's code,
// then the readable dump against a literal. The literal helps to find the element at fault when
// the byte comparison reports only that two long strings differ.
TEST(DialogGen, FindDescriptionIsTheExampleTreeByteForByte) {
  test::TempFolder dir;
  const std::string out = dir / "find.bin";
  const os::ProcessResult r = runTool({"--catalog", kCatalog, "--binary", out, kDialogs + "find.xml"});
  ASSERT_TRUE(r.ok()) << r.output;
  std::string bytes;
  ASSERT_TRUE(os::readFile(out, bytes));
  EXPECT_EQ(bytes, findBytes());

  // No catalog is passed, and lang still prints as group:key. Values that say nothing are left out
  // of the dump: flags of 0, a number of -1 and a minimum of 0 don't appear. Two blanks of indent
  // stand for one level of the tree.
  const os::ProcessResult dump = runTool({"--dump", kDialogs + "find.xml"});
  ASSERT_TRUE(dump.ok()) << dump.output;
  EXPECT_EQ(dump.output,
            "window id=#WINDOW_Find minwidth=550 lang=Find:FindTitle\n"
            "  vbox SPACING=\"10\" EXPAND=\"item:2\"\n"
            "    gridbox COLEXPAND=\"item:2\"\n"
            "      text flags=2 lang=Find:SearchFor text=\": \"\n"
            "      combobox id=#GADGET_Find_FindWord flags=66 BOXHEIGHT=\"150\"\n"
            "      checkbox id=#GADGET_Find_DoReplace flags=512 lang=Find:ReplaceWith text=\": \"\n"
            "      combobox id=#GADGET_Find_ReplaceWord flags=66 BOXHEIGHT=\"150\"\n"
            "    container flags=4 MARGIN=\"vertical:10,horizontal:15\"\n"
            "      gridbox ROWSPACING=\"0\"\n"
            "        checkbox id=#GADGET_Find_Case lang=Find:CaseSensitive\n"
            "        checkbox id=#GADGET_Find_NoComments lang=Find:NoComments\n"
            "        checkbox id=#GADGET_Find_WholeWord lang=Find:WholeWord\n"
            "        checkbox id=#GADGET_Find_NoStrings lang=Find:NoStrings\n"
            "        checkbox id=#GADGET_Find_SelectionOnly lang=Find:SelectionOnly\n"
            "        checkbox id=#GADGET_Find_AutoWrap lang=Find:AutoWrap\n"
            "    hbox SPACING=\"10\"\n"
            "      button id=#GADGET_Find_FindNext lang=Find:FindNext\n"
            "      button id=#GADGET_Find_FindPrevious lang=Find:FindPrevious\n"
            "      button id=#GADGET_Find_Replace lang=Find:Replace\n"
            "      button id=#GADGET_Find_ReplaceAll lang=Find:ReplaceAll\n"
            "      button id=#GADGET_Find_Close lang=Misc:Close\n"
            "shortcut key=13 event=#GADGET_Find_FindNext\n"
            "shortcut key=27 event=#GADGET_Find_Close\n");
}

// The descriptions keep their record counts: a gadget, item or box lost from one changes its count.
TEST(DialogGen, BuiltInDescriptionsHaveTheirRecordCounts) {
  // Loaded once and shared by the loop, since Compile checks the lang values of a description
  // against it. The assertion comes first because a catalog that failed to load would turn into
  // misleading errors about missing keys.
  CatalogCheck catalog;
  ASSERT_TRUE(LoadCatalogKeys(kCatalog, catalog));
  // The count takes in the records below the window. For find.xml that is 1 vbox, 5 for the grid
  // of words, 8 for the options container and 6 for the button row, 20 together; the window and
  // the two shortcuts are not in it. An intended change to a description's elements needs its
  // count changed here.
  for (auto [file, number, count] : {std::tuple{"find.xml", 1, 20}, std::tuple{"about.xml", 8, 5},
                                     std::tuple{"filemonitor.xml", 14, 8}, std::tuple{"updates.xml", 17, 9},
                                     std::tuple{"grep.xml", 2, 22}, std::tuple{"grepoutput.xml", 3, 5},
                                     std::tuple{"goto.xml", 5, 5}, std::tuple{"preferences.xml", 9, 583},
                                     std::tuple{"projectoptions.xml", 12, 55}, std::tuple{"build.xml", 13, 18},
                                     std::tuple{"createapp.xml", 18, 114}, std::tuple{"compileroptions.xml", 19, 52},
                                     std::tuple{"targetoptions.xml", 20, 70}}) {
    // Declared inside the loop, as is the description, so nothing of one file carries over into
    // the next. A file that fails to compile ends the test, whereas a wrong number or count is
    // reported and the loop goes on.
    std::string xml, error;
    ASSERT_TRUE(os::readFile(kDialogs + file, xml));
    Description d;
    ASSERT_TRUE(Compile(xml, file, catalog, d, error)) << error;
    EXPECT_EQ(d.number, number) << file;
    EXPECT_EQ(RecordCount(d), count) << file;
  }
}

// Attributes other than the reserved ones keep their document order; flags take names or
// numbers; a key name with modifiers becomes its code.
TEST(DialogGen, ReservedAttributesFillTheRecordAndTheRestFollowInOrder) {
  // The document below mixes both flag separators and both number forms. Its dialog number and
  // #WINDOW_About are both 3, but they are separate values; d.window.number is the window's.
  Description d;
  std::string error;
  const std::string xml =
      "<dialog number='3'>\n<window id='#WINDOW_About' flags='sizebox|$20000' minwidth='-1' name='W'>\n"
      "<text flags='center,border' ZED='1' ALPHA='2' text='x'/>\n</window>\n"
      "<shortcut key='Control+Shift+F5' event='#GADGET_About_Ok'/>\n<shortcut key='33' event='9'/>\n</dialog>";
  ASSERT_TRUE(Compile(xml, "t.xml", {}, d, error)) << error;
  EXPECT_EQ(d.window.number, 3);
  // The bar joins a name and a hexadecimal number: sizebox contributes 0x40000 and $20000 the
  // rest, which makes 0x60000. The comma in the text element's flags works the same way.
  EXPECT_EQ(d.window.flags, 0x60000);
  EXPECT_EQ(d.window.minWidth, -1);
  EXPECT_EQ(d.window.name, "W");
  // The window has neither text nor lang, so the flag stays 0, while the text element below, with
  // text='x', gets 1.
  EXPECT_EQ(d.window.hasText, 0);
  const Record& t = d.window.children.at(0);
  EXPECT_EQ(t.number, -1);
  EXPECT_EQ(t.flags, 0x20001);
  EXPECT_EQ(t.hasText, 1);
  // Two attributes are left because flags and text went into fields of the record. ZED before
  // ALPHA shows that the rest are kept as written and not sorted.
  ASSERT_EQ(t.attributes.size(), 2u);
  EXPECT_EQ(t.attributes[0].first, "ZED");
  EXPECT_EQ(t.attributes[1].first, "ALPHA");
  ASSERT_EQ(d.shortcuts.size(), 2u);
  // The modifiers sit above the key code: Control and Shift together give 0x30000, and F5 is 116.
  // The plain 33 of the second shortcut passes through unchanged.
  EXPECT_EQ(d.shortcuts[0].key, 0x30000 | 116);
  EXPECT_EQ(d.shortcuts[0].event, 742);
  EXPECT_EQ(d.shortcuts[1].key, 33);
}

struct Refusal {
  // Becomes the last part of the test's name, so it must be unique within the table and made of
  // letters and digits.
  const char* name;
  std::string body;  // inside <dialog number="5"><window id="#WINDOW_Find"> ... </window></dialog>
  int line;
  // The text after the file and line; the test puts those in front itself.
  const char* message;
};

// Repeats an element without line breaks, so a hundred children take up one line and the one too
// many has a known line. In GridSpanPastSeventyRows, 15 x 65 = 975 cells fill 65 rows of 15
// columns; the next child starts on row 66, and its span of 6 reaches row 71.
std::string many(const char* element, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += element;
  return s;
}

// Line 1 is <dialog>, line 2 <window>; the body starts on line 3.
const Refusal kRefusals[] = {
    {"UnknownKind", "<vbox>\n<knob/>\n</vbox>", 4, "unknown element kind <knob>"},
    {"UnknownName", "<button id='#GADGET_Nowhere'/>", 3, "unknown window or gadget name \"#GADGET_Nowhere\""},
    {"UnknownFlag", "<text flags='sparkly'/>", 3, "unknown flag \"sparkly\" for text"},
    {"MissingCatalogKey", "<button lang='Find:NoSuchKey'/>", 3, "catalog key \"Find:NoSuchKey\" is not in the built-in catalog"},
    {"TabOutsidePanel", "<vbox>\n<tab/>\n</vbox>", 4, "<tab> outside a panel (in <vbox>)"},
    {"NonTabInPanel", "<panel>\n<tab><empty/></tab>\n<button/>\n</panel>", 5, "<button> in a panel; a panel holds tabs only"},
    {"SplitterWithOneChild", "<splitter>\n<empty/>\n</splitter>", 3, "a splitter with 1 children; it needs exactly two"},
    {"SplitterWithThree", "<splitter><empty/><empty/>\n<empty/></splitter>", 4, "a splitter with more than two children"},
    {"OverHundredChildren", "<hbox>\n" + many("<empty/>", 100) + "\n<empty/></hbox>", 5, "over 100 children in <hbox>"},
    {"OverHundredItems", "<combobox>\n" + many("<item text='a'/>", 100) + "<item/>\n</combobox>", 4,
     "over 100 items and columns in <combobox>"},
    {"ColumnOutsideListIcon", "<tree>\n<column text='a'/>\n</tree>", 4, "<column> outside a list icon (in <tree>)"},
    {"GridOverFifteenColumns", "<gridbox COLUMNS='16'/>", 3, "a grid box of 16 columns; at most 15"},
    {"GridOverSeventyRows", "<gridbox COLUMNS='1'>\n" + many("<empty/>", 70) + "\n<empty/></gridbox>", 5,
     "a grid box over 70 rows"},
    {"GridSpanPastSeventyRows", "<gridbox COLUMNS='15'>\n" + many("<empty/>", 15 * 65) + "\n<empty ROWSPAN='6'/></gridbox>",
     5, "a grid box over 70 rows (a row span reaches row 71)"},
    {"ChildOfAGadget", "<button>\n<empty/>\n</button>", 4, "<button> takes no child elements, found <empty>"},
    {"OffsetPastTheLast", "<image id='#GADGET_Preferences_FirstColor+38'/>", 3,
     "\"#GADGET_Preferences_FirstColor+38\" is past #GADGET_Preferences_LastColor"},
    {"OffsetOnAPlainName", "<button id='#GADGET_Preferences_Ok+1'/>", 3,
     "\"#GADGET_Preferences_Ok\" takes no offset; only a First... name of a numbered series does"},
    {"OffsetNotANumber", "<button id='#GADGET_Preferences_FirstColor+x'/>", 3,
     "the offset of \"#GADGET_Preferences_FirstColor+x\" is not a whole number"},
    {"NegativeOffset", "<button id='#GADGET_Preferences_FirstColor+-1'/>", 3,
     "the offset of \"#GADGET_Preferences_FirstColor+-1\" is not a whole number"},
};

class DialogGenRefusal : public ::testing::TestWithParam<Refusal> {};

// Each refusal names the file and line, and the tool writes nothing.
TEST_P(DialogGenRefusal, NamesFileAndLineAndWritesNothing) {
  const Refusal& c = GetParam();
  test::TempFolder dir;
  const std::string xml = dir / "bad.xml", out = dir / "out.cpp";
  {
    // The inner block closes the stream before the tool starts. Without it the text could still
    // sit in the stream's buffer, and the tool would read an empty or partial file.
    std::ofstream f(xml);
    f << "<dialog number=\"5\">\n<window id=\"#WINDOW_Find\">\n" << c.body << "\n</window>\n</dialog>\n";
  }
  const os::ProcessResult r = runTool({"--catalog", kCatalog, "--output", out, xml});
  EXPECT_EQ(r.exitCode, 1);
  // Compares the whole output, so one fault must give exactly one line, with nothing before or
  // after it. The path in front is the one passed on the command line.
  EXPECT_EQ(r.output, xml + ":" + std::to_string(c.line) + ": " + c.message + "\n");
  // The folder is new for this test, so a file at this path could come only from the tool.
  EXPECT_FALSE(os::pathExists(out));
}

INSTANTIATE_TEST_SUITE_P(All, DialogGenRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Offsets reach every gadget of a series, its last one included, and the dump names them so.
TEST(DialogGen, OffsetsOfASeriesResolveUpToItsLast) {
  // FirstColor is 278, so +6 gives 284 and +37 gives 315, the last of its series; +38 is among the
  // refusals above. FirstContainer is 431, and +23 gives 454. The second image has blanks around
  // its plus sign, which must be accepted too.
  Description d;
  std::string error;
  const std::string xml =
      "<dialog number='9'><window id='#WINDOW_Preferences'><vbox>"
      "<image id='#GADGET_Preferences_FirstColor'/><image id='#GADGET_Preferences_FirstColor + 6'/>"
      "<image id='#GADGET_Preferences_FirstColor+37'/><container id='#GADGET_Preferences_FirstContainer+23'/>"
      "</vbox></window></dialog>";
  ASSERT_TRUE(Compile(xml, "t.xml", {}, d, error)) << error;
  const auto& v = d.window.children.at(0).children;
  // Must hold before the indexing below, which would otherwise read past the end of the vector.
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].number, 278);
  EXPECT_EQ(v[1].number, 284);
  EXPECT_EQ(v[2].number, 315);
  EXPECT_EQ(v[3].number, 454);
  const std::string dump = Dump(d);
  EXPECT_NE(dump.find("image id=#GADGET_Preferences_FirstColor+6\n"), std::string::npos) << dump;
  // Gadget 315 could also be written as FirstColor+37, but a number with a name of its own is
  // dumped under that name.
  EXPECT_NE(dump.find("image id=#GADGET_Preferences_LastColor\n"), std::string::npos) << dump;
}

// Walks the tree and counts how often a gadget number occurs, adding to the caller's map. Elements
// without an id (-1) are passed over, and so is type 1, the window, whose number is not a
// gadget's.
void collectNumbers(const Record& r, std::map<int, int>& seen) {
  if (r.number != -1 && r.type != 1) ++seen[r.number];
  for (const Record& c : r.children) collectNumbers(c, seen);
}

// The preferences window: its dump is the golden, and every gadget that the pages read or write
// stands exactly once in it, the 38 colour rows and the 24 containers included.
TEST(DialogGen, PreferencesDescriptionHasEveryPageGadgetOnce) {
  const os::ProcessResult dump = runTool({"--catalog", kCatalog, "--dump", kDialogs + "preferences.xml"});
  ASSERT_TRUE(dump.ok()) << dump.output;
  std::string golden;
  ASSERT_TRUE(os::readFile(std::string(TW_TESTDATA_DIR) + "/frame/preferences.dump", golden));
  // The dump is compared as a whole, so an intended change to preferences.xml or to the dump's
  // format needs the golden file renewed as well.
  EXPECT_EQ(dump.output, golden);

  std::string xml, error;
  ASSERT_TRUE(os::readFile(kDialogs + "preferences.xml", xml));
  Description d;
  ASSERT_TRUE(Compile(xml, "preferences.xml", {}, d, error)) << error;
  std::map<int, int> seen;
  collectNumbers(d.window, seen);
  // The gadgets that the page tables and the list editors name, then the numbered series.
  const std::map<std::string, int> numbers = [] {
    std::map<std::string, int> m;
// Turns the included list into map entries: TW_NUMBER(8, GADGET_X) would become m["GADGET_X"] = 8.
// The # makes a string of the identifier, so the keys have no # in front, unlike the ids in the
// descriptions.
#define TW_NUMBER(value, identifier) m[#identifier] = value;
#include "numbers.def"
#undef TW_NUMBER
    return m;
  }();
  std::vector<int> wanted;
  for (const char* name : {
      "Tree", "Ok", "Cancel", "Apply", "RunOnce", "NoSplashScreen", "MemorizeWindow", "AutoReload",
      "DisplayFullPath", "EnableAccessibility", "FileHistorySize", "FindHistorySize", "UpdateCheckInterval",
      "UpdateCheckVersions", "Languages", "LanguageInfo", "ShortcutList", "SelectShortcut", "ShortcutSet", "Themes",
      "EnableMenuIcons", "ShowMainToolbar", "ToolbarList", "ToolbarIconType", "ToolbarIconList", "ToolbarIconName",
      "ToolbarOpenIcon", "ToolbarActionType", "ToolbarActionList", "ToolbarAdd", "ToolbarSet", "ToolbarMoveUp",
      "ToolbarMoveDown", "ToolbarDelete", "ToolbarDefault", "ToolbarClassic", "FilesPanelMultiline", "FilesPanelCloseButtons",
      "FilesPanelNewButton", "MonitorFileChanges", "AutoSave", "AutoSaveAll", "MemorizeCursor", "MemorizeMarkers",
      "AlwaysHideLog", "SaveProjectSettings", "TabLength", "RealTab", "SourcePath", "GetSourcePath",
      "CodeFileExtensions", "SelectFont", "CurrentFont", "EnableBolding", "EnableCaseCorrection", "EnableBraceMatch",
      "EnableKeywordMatch", "EnableLineNumbers", "ExtraWordChars", "ColorSchemes", "KeywordList", "KeywordText",
      "KeywordAdd", "KeywordRemove", "KeywordFile", "GetKeywordFile", "EnableFolding", "FoldStartList",
      "FoldStartText", "FoldStartAdd", "FoldStartRemove", "FoldEndList", "FoldEndText", "FoldEndAdd",
      "FoldEndRemove", "IndentNo", "IndentBlock", "IndentSensitive", "ShowIndentGuides", "ShowWhiteSpace",
      "UseTabIndentForSplittedLines", "BackspaceUnindent", "IndentList", "IndentKeyword", "IndentBefore",
      "IndentAfter", "IndentAdd", "IndentRemove", "AddBrackets", "AddSpaces", "AddEndKeywords", "BoxWidth",
      "BoxHeight", "StructureItems", "ModulePrefix", "AutoPopup", "AutoPopupLength", "AutoPopupText", "CodeOptions",
      "QVOptions", "SourceOnly", "ProjectOnly", "ProjectAllFiles", "AllFiles", "IssueList", "NewIssue",
      "UpdateIssue", "DeleteIssue", "IssueName", "IssueExpr", "IssuePriority", "IssueColor", "SelectIssueColor",
      "IssueCodeNoColor", "IssueCodeBack", "IssueCodeLine", "IssueInTool", "IssueInBrowser", "EnableHistory",
      "HistoryTimer", "HistoryMaxFileSize", "HistoryPurgeNever", "HistoryPurgeByCount", "HistoryCount",
      "HistoryPurgeByCount2", "HistoryPurgeByDays", "HistoryDays", "HistoryPurgeByDays2", "HistoryFile",
      "WebBrowser", "SelectWebBrowser", "WebServerPort", "JDK", "SelectJDK", "AppleTeamID", "DefaultCompiler",
      "CompilerList", "AddCompiler", "RemoveCompiler", "ClearCompilers", "CompilerExe", "SelectCompiler", "ErrorLog",
      "UseCompileCount", "Debugger", "UseBuildCount", "CustomCompiler", "SelectCustomCompiler", "SubSystem",
      "Encoding", "NewLineType", "AvailableTools", "UsedTools", "AddTool", "RemoveTool", "MoveToolUp",
      "MoveToolDown", "ToolSettingsTitle", "ToolSettingsContainer", "ToolsPanelSide", "UseToolsPanelFont",
      "SelectToolsPanelFont", "UseToolsPanelColors", "ToolsPanelFrontColor", "ToolsPanelFrontColorText",
      "ToolsPanelFrontColorSelect", "ToolsPanelBackColor", "ToolsPanelBackColorText", "ToolsPanelBackColorSelect",
      "NoIndependentToolsColors", "AutoHidePanel", "ToolsPanelDelay", "ToolsPanelDelayText", "ExpShortcut",
      "ExpColor", "ExpToolbar", "ExpFolding", "ExportFile", "GetExportFile", "Export", "ImportFile", "GetImportFile",
      "OpenImport", "ImpShortcut", "ImpColor", "ImpToolbar", "ImpFolding", "Import",
       }) {
    // Stops at a name that the list of numbers doesn't have, and prints it, before the iterator is
    // used on the next lines.
    const auto it = numbers.find(std::string("GADGET_Preferences_") + name);
    ASSERT_NE(it, numbers.end()) << name;
    wanted.push_back(it->second);
  }
  // 278 to 429 are 152 numbers, four for each of the 38 rows. Number 430 lies between the two
  // ranges and belongs to neither.
  for (int n = 278; n <= 429; ++n) wanted.push_back(n);  // the colour rows
  for (int n = 431; n <= 454; ++n) wanted.push_back(n);  // the page containers
  // Indexing the map adds a zero for a number the tree lacks, so a missing gadget fails here as 0
  // against 1.
  for (int n : wanted) EXPECT_EQ(seen[n], 1) << "gadget " << n;
  // Covers the gadgets that the list above doesn't name as well, since it runs over what was found
  // in the tree.
  for (const auto& [n, count] : seen) EXPECT_EQ(count, 1) << "gadget " << n << " stands twice";
  // The four shortcuts: Return, Escape, Page Up, Page Down.
  ASSERT_EQ(d.shortcuts.size(), 4u);
  // Pairs of key and event, compared by position, so the order of the shortcuts in the description
  // counts too.
  const std::pair<int, int> keys[] = {{13, 84}, {27, 85}, {33, 87}, {34, 88}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.shortcuts[i].key, keys[i].first);
    EXPECT_EQ(d.shortcuts[i].event, keys[i].second);
  }
}

// A program's own names: they resolve through the names file alone, the IDE's are unknown
// there, and lang is refused, each with its file and line.
TEST(DialogGen, OwnNamesFileResolvesAndRefuses) {
  test::TempFolder dir;
  const std::string names = dir / "numbers.def", xml = dir / "own.xml", out = dir / "own.bin";
  const std::string shelfwright = std::string(TW_SOURCE_DIR) + "/libmaker/";
  auto write = [&](const std::string& body) {
    std::ofstream(xml) << "<dialog number='1'>\n<window id='#WINDOW_Own'>\n" << body << "\n</window>\n</dialog>\n";
  };
  // The comment and the blank line must be skipped by the reader. Identifiers stand here without
  // the # that the ids in the description carry.
  std::ofstream(names) << "// own names\n\nTW_NUMBER(1, WINDOW_Own)\nTW_NUMBER(8, GADGET_Check)\n";

  write("<checkbox id='#GADGET_Check' text='x'/>");
  os::ProcessResult r = runTool({"--names", names, "--binary", out, xml});
  ASSERT_TRUE(r.ok()) << r.output;
  r = runTool({"--names", names, "--dump", xml});
  EXPECT_EQ(r.output, "window id=#WINDOW_Own\n  checkbox id=#GADGET_Check text=\"x\"\n");

  std::string bytes;
  ASSERT_TRUE(os::readFile(out, bytes));
  Description d;
  std::string error;
  NumberNames table;
  // The same two names again, this time read in the test's own process; "n" merely stands in for
  // the file name in error messages.
  ASSERT_TRUE(LoadNumberNames("TW_NUMBER(1, WINDOW_Own)\nTW_NUMBER(8, GADGET_Check)\n", "n", table, error));
  write("<checkbox id='#GADGET_Check' text='x'/>");
  std::string text;
  ASSERT_TRUE(os::readFile(xml, text));
  ASSERT_TRUE(Compile(text, xml, {}, d, error, &table)) << error;
  EXPECT_EQ(d.window.number, 1);
  EXPECT_EQ(d.window.children.at(0).number, 8);
  const std::vector<std::uint8_t> encoded = Encode(d);
  // The tool's file and the encoded result of a direct Compile must be the same bytes, which ties
  // the command line to the functions the other tests call.
  EXPECT_EQ(bytes, std::string(encoded.begin(), encoded.end()));

  // Shelfwright's own description, with its names file.
  r = runTool({"--names", shelfwright + "numbers.def", "--dump", shelfwright + "dialogs/shelfwright.xml"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(r.output.find("checkbox id=#GADGET_Compression text=\"Enable compression\""), std::string::npos) << r.output;
  ASSERT_TRUE(os::readFile(shelfwright + "numbers.def", text));
  ASSERT_TRUE(LoadNumberNames(text, "numbers.def", table, error)) << error;
  EXPECT_EQ(table.at("#GADGET_Compression"), 8);
  EXPECT_EQ(table.at("#WINDOW_Shelfwright"), 1);

  const struct {
    std::string body;
    std::string message;
  } refusals[] = {
      {"<button id='#GADGET_Find_Close'/>", ":3: unknown window or gadget name \"#GADGET_Find_Close\""},
      {"<button lang='Misc:Ok'/>", ":3: lang names a text of the IDE's catalog; a description with its own names has none"},
  };
  for (const auto& c : refusals) {
    write(c.body);
    // The successful run above left its file at this path. Without the removal, the check that a
    // refused run writes nothing would find that older file. Removing a file that isn't there is
    // no error, so the second round passes here too.
    std::filesystem::remove(out);
    r = runTool({"--names", names, "--binary", out, xml});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, xml + c.message + "\n");
    EXPECT_FALSE(os::pathExists(out));
  }
  // No catalog beside own names.
  EXPECT_EQ(runTool({"--names", names, "--catalog", kCatalog, "--dump", xml}).exitCode, 1);
}

// A names file's faults, by line.
TEST(DialogGen, NamesFileRefusals) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"TW_NUMBER(1, A)\nTW_NUMBER(x, B)\n", "n.def:2: the value is not a number"},
      {"// c\nTW_NUMBER(1 A)\n", "n.def:2: expected TW_NUMBER(value, identifier)"},
      {"TW_NUMBER(1, A B)\n", "n.def:1: \"A B\" is no identifier"},
      {"TW_NUMBER(1, A)\nTW_NUMBER(2, A)\n", "n.def:2: \"A\" is given twice"},
  };
  for (const auto& c : cases) {
    NumberNames names;
    std::string error;
    EXPECT_FALSE(LoadNumberNames(c.text, "n.def", names, error)) << c.text;
    EXPECT_EQ(error, c.message);
    // The first and last cases begin with a valid entry, yet nothing of it may remain: a refused
    // file leaves no half-filled table.
    EXPECT_TRUE(names.empty());
  }
}

// A bad file among good ones leaves the earlier output as it was.
TEST(DialogGen, RefusalKeepsAnOlderOutput) {
  test::TempFolder dir;
  const std::string good = dir / "good.xml", bad = dir / "bad.xml", out = dir / "out.cpp";
  {
    std::ofstream(good) << "<dialog number='2'><window/></dialog>";
    std::ofstream(bad) << "<dialog number='3'><window>\n<window/></window></dialog>";
    std::ofstream(out) << "old";
  }
  // The good description comes first on purpose. If the tool wrote its output as it went along,
  // the file would already be changed by the time the second description is refused.
  const os::ProcessResult r = runTool({"--output", out, good, bad});
  EXPECT_EQ(r.output, bad + ":2: <window> inside the window's tree\n");
  std::string text;
  ASSERT_TRUE(os::readFile(out, text));
  // The old content has to survive as it was, neither emptied nor partly overwritten.
  EXPECT_EQ(text, "old");
}

}  // namespace
}  // namespace tw::dialoggen
