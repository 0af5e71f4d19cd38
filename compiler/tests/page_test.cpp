/*
 * Tests the HTML page that loads a compiled program. The page tests fill a PageInput, turn it into
 * text with HtmlPageText and compare that text with a stored golden file, or search it for
 * fragments that have to be there or must not be. They start from the same BasePage, so a
 * difference in the text comes from the fields a test sets itself. The library path and the
 * debugger header are also tested alone, as strings. One test goes through WriteHtmlPage to the
 * disk and expects the file to hold exactly what HtmlPageText returns.
 */
#include "page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "os/files.h"

namespace tw::compiler {
namespace {

// Ends in a slash because a golden file's name is appended to it directly.
const std::string kPages = std::string(TW_TESTDATA_DIR) + "/compiler/pages/";

// Returns a new value on each call, so a test can change its copy freely. The stamps are
// constants, not the clock, because the golden comparison is byte for byte and a changing number
// would break it on every run.
PageInput BasePage() {
  PageInput in;
  in.appName = "TarnApp";
  in.javascript = "tarnwick.js";
  // With neither a setting nor a copy folder this gives "/tarnwick/libraries/javascript/", the
  // prefix the library test below spells out.
  in.libraryPath = LibraryPathSetting("", "");
  in.debugStamp = 1700000001;
  in.mainStamp = 1700000002;
  in.debuggerHeader.filename = "/home/user/src/empty.tw";
  in.debuggerHeader.sourcePath = "/home/user/src/";
  in.debuggerHeader.includes = {"/home/user/src/a.twi", "/home/user/src/b.twi"};
  return in;
}

struct GoldenCase {
  const char* golden;
  bool appBuild;
  bool icon;
  bool debugger;
};

class PageGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

// TW_UPDATE_GOLDEN=1 rewrites the files instead, for a reviewed diff.
TEST_P(PageGoldenTest, MatchesGolden) {
  const GoldenCase& c = GetParam();
  PageInput in = BasePage();
  in.appBuild = c.appBuild;
  // An app build copies its libraries into the app, and the page loads them from there.
  if (c.appBuild) in.libraryPath = LibraryPathSetting("", "tarnlibraries");
  in.icon = c.icon;
  in.debugger = c.debugger;
  std::string text = HtmlPageText(in);
  std::string path = kPages + c.golden;
  // Only a value whose first character is 1 rewrites. Unset, empty or "0" compares as usual. A
  // rewriting run returns before the comparison, so it passes whatever the page looks like.
  if (const char* update = std::getenv("TW_UPDATE_GOLDEN"); update && *update == '1') {
    ASSERT_TRUE(os::writeFileAtomic(path, text));
    return;
  }
  std::string golden;
  // An assertion that stops the test: a golden file that can't be read is reported by its path,
  // not as a difference from an empty text.
  ASSERT_TRUE(os::readFile(path, golden)) << path;
  EXPECT_EQ(text, golden) << path;
}

INSTANTIATE_TEST_SUITE_P(SwitchSets, PageGoldenTest,
                         ::testing::Values(GoldenCase{"web.html", false, false, false},
                                           GoldenCase{"web-icon.html", false, true, false},
                                           GoldenCase{"web-debugger.html", false, false, true},
                                           GoldenCase{"web-icon-debugger.html", false, true, true},
                                           GoldenCase{"app.html", true, false, false},
                                           GoldenCase{"app-icon-debugger.html", true, true, true}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, so "web-icon-debugger.html" becomes
                           // "web_icon_debugger".
                           std::string name = info.param.golden;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST(LibraryPathTest, DefaultsAndTrailingSeparator) {
  struct Case {
    const char* setting;
    const char* copyLibraries;
    const char* expected;
  };
  // The setting wins over the copy folder, and the default is used when both are empty. A slash is
  // added only where the path doesn't already end in a slash or a backslash: "libs" gives "libs/",
  // while "libs\" stays as it is.
  const Case cases[] = {
      {"", "", "/tarnwick/libraries/javascript/"},
      {"", "tarnlibraries", "tarnlibraries/"},
      {"libs", "tarnlibraries", "libs/"},
      {"libs/", "", "libs/"},
      {"libs\\", "", "libs\\"},
      {"https://cdn.example/js", "", "https://cdn.example/js/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LibraryPathSetting(c.setting, c.copyLibraries), c.expected) << c.setting;
}

TEST(PageTest, LibraryPageFilesAreWrittenOnceInLibraryOrder) {
  std::vector<JsLibrary> libs(2);
  libs[0].name = "Grid";
  libs[0].pageFiles = {"cordova plugin add x", "styles/grid.css", "grid.js", "shared.js"};
  libs[1].name = "Chart";
  libs[1].pageFiles = {"shared.js", "chart.js"};
  // Holds indices into libs, so Chart's files come before Grid's. shared.js is therefore written
  // for Chart and skipped when Grid names it again.
  std::vector<int> order = {1, 0};
  PageInput in = BasePage();
  // The input holds pointers, so both vectors have to live until HtmlPageText has returned.
  in.libraries = &libs;
  in.order = &order;
  std::string text = HtmlPageText(in);
  const std::string lp = "/tarnwick/libraries/javascript/";
  // One unbroken text, so an extra or repeated tag between these lines fails too. The stylesheet
  // title at the end marks where the library files stop.
  std::string expected =
      "<link rel=\"stylesheet\" href=\"" + lp + "dojo/dgrid/css/dgrid.css\" />\n"
      "<script type=\"text/javascript\" src=\"" + lp + "shared.js\"></script>\n"
      "<script type=\"text/javascript\" src=\"" + lp + "chart.js\"></script>\n"
      "<link rel=\"stylesheet\" href=\"" + lp + "styles/grid.css\" type=\"text/css\" />\n"
      "<script type=\"text/javascript\" src=\"" + lp + "grid.js\"></script>\n"
      "<link rel=\"stylesheet\" title=\"Default\"";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("cordova plugin"), std::string::npos);
}

TEST(PageTest, HeaderSectionTextGoesIntoTheHeadAsItIs) {
  PageInput in = BasePage();
  in.headerSection = "<style>body { color: red; }</style>";
  std::string text = HtmlPageText(in);
  EXPECT_NE(text.find("<style>body { color: red; }</style>\n</head>\n"), std::string::npos) << text;
}

// A quote in any text that reaches the page must not end its attribute or string.
TEST(PageTest, EveryTextIsEscapedWhereItGoes) {
  // Unescaped, this text would add one "<script" and two "</script>" to the page, which the counts
  // below would show.
  const std::string evil = "x\"'</script><script>alert(1)</script>";
  struct Case {
    const char* field;
    std::function<void(PageInput&)> set;
    bool debugger;
  };
  const Case cases[] = {
      {"app name", [&](PageInput& p) { p.appName = evil; }, false},
      {"gadget theme", [&](PageInput& p) { p.gadgetTheme = evil; }, false},
      {"window theme", [&](PageInput& p) { p.windowTheme = evil; }, false},
      {"library path", [&](PageInput& p) { p.libraryPath = evil + "/"; }, false},
      {"javascript name", [&](PageInput& p) { p.javascript = evil; }, false},
      {"debugger file name", [&](PageInput& p) { p.debuggerHeader.filename = evil; }, true},
      {"debugger source path", [&](PageInput& p) { p.debuggerHeader.sourcePath = evil; }, true},
      {"debugger include", [&](PageInput& p) { p.debuggerHeader.includes = {"a", evil}; }, true},
  };
  PageInput plain = BasePage();
  for (const Case& c : cases) {
    PageInput in = BasePage();
    in.debugger = c.debugger;
    // The reference needs the same debugger switch, as that switch changes the page by itself.
    plain.debugger = c.debugger;
    c.set(in);
    std::string text = HtmlPageText(in);
    EXPECT_EQ(text.find("<script>alert(1)"), std::string::npos) << c.field << "\n" << text;
    EXPECT_EQ(text.find("x\"'"), std::string::npos) << c.field << "\n" << text;
    // Every element of the page is still there: nothing was cut or added.
    auto count = [](const std::string& s, const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
      return n;
    };
    std::string reference = HtmlPageText(plain);
    EXPECT_EQ(count(text, "<script"), count(reference, "<script")) << c.field;
    EXPECT_EQ(count(text, "</script>"), count(reference, "</script>")) << c.field;
  }
}

TEST(PageTest, DebuggerHeaderListsIncludesInOrder) {
  DebuggerHeader h;
  h.filename = "/p/main.tw";
  h.sourcePath = "/p/";
  EXPECT_EQ(DebuggerHeaderText(h),
            "tarn.debugFilename=\"/p/main.tw\";\n"
            "tarn.debugSourcePath=\"/p/\";\n"
            "tarn.debugIncludes=[\n"
            "];\n"
            "if (window.tarnDebug) { window.tarnDebug( { \"command\": 0, \"filename\": tarn.debugFilename, "
            "\"sourcePath\": tarn.debugSourcePath, \"includes\": tarn.debugIncludes } ); }\n");
  // The first include has no comma and later ones start with it, so an empty list needs no special
  // form. Backslashes are doubled because the path stands in a JavaScript string.
  h.includes = {"/p/a.twi", "C:\\old\\b.twi"};
  EXPECT_NE(DebuggerHeaderText(h).find("tarn.debugIncludes=[\n\"/p/a.twi\"\n,\"C:\\\\old\\\\b.twi\"\n];\n"),
            std::string::npos);
}

TEST(PageTest, UnwritablePageIsAnErrorNamingIt) {
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-page-test", folder));
  std::string error;
  std::string good = folder + "/index.html";
  ASSERT_TRUE(WriteHtmlPage(good, BasePage(), &error)) << error;
  std::string text;
  ASSERT_TRUE(os::readFile(good, text));
  EXPECT_EQ(text, HtmlPageText(BasePage()));
  // The parent folders don't exist, so the file can't be created. The error has to contain the
  // full path.
  std::string bad = folder + "/no/such/index.html";
  EXPECT_FALSE(WriteHtmlPage(bad, BasePage(), &error));
  EXPECT_NE(error.find(bad), std::string::npos) << error;
  os::deleteFolder(folder);
}

}  // namespace
}  // namespace tw::compiler
