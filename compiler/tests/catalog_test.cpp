/*
 * Checks the catalog reader from single lines up to a whole language load. The line tests call the
 * parsers directly and need no state. The CatalogTest cases share the global catalog, the message
 * texts and the compiler's home path, so the fixture resets these around each test and points the
 * home at a temporary folder. Catalog files are written below that folder, loaded, and then judged
 * by the groups they leave or by the text that MessageText returns.
 */
#include "catalog.h"

#include <gtest/gtest.h>

#include <string>

#include "messages.h"
#include "os/files.h"

namespace tw::compiler {
namespace {

TEST(CatalogLineTest, KeyValueLines) {
  struct Case {
    const char* line;
    bool isKey;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"  5 =   text  ", true, "5", "text"},
      {"key=value", true, "key", "value"},
      {"\tkey\t=\tvalue with = inside\t", true, "key", "value with = inside"},
      {"key =", true, "key", ""},
      {"; comment = no", false, "", ""},
      {"   ;indented comment", false, "", ""},
      {"[Group]", false, "", ""},
      {"no equals sign", false, "", ""},
      {"", false, "", ""},
      {"   ", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string key, value;
    EXPECT_EQ(ParseCatalogKeyValue(c.line, key, value), c.isKey) << c.line;
    if (c.isKey) {
      EXPECT_EQ(key, c.key) << c.line;
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

TEST(CatalogLineTest, GroupLines) {
  struct Case {
    const char* line;
    bool isGroup;
    const char* name;
  };
  // A missing closing bracket is accepted and the name runs to the end of the line, but a name
  // that is empty after trimming is refused, as is text before the bracket.
  const Case cases[] = {
      {"[ErrorCodes]", true, "ErrorCodes"},
      {" \t[  Spaced Name  ]  ", true, "Spaced Name"},
      {"[Unclosed", true, "Unclosed"},
      {"[]", false, ""},
      {"[   ]", false, ""},
      {"x[Group]", false, ""},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(ParseCatalogGroupLine(c.line, name), c.isGroup) << c.line;
    if (c.isGroup) {
      EXPECT_EQ(name, c.name) << c.line;
    }
  }
}

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CompilerCatalog() = Catalog{};
    RestoreBuiltinMessages();
    ASSERT_TRUE(os::makeTempFolder("tw-catalog-", home_));
    home_ += "/";
    savedHome_ = gState.paths.home;
    gState.paths.home = home_;
    ASSERT_TRUE(os::createFolderChain(home_ + "catalogs"));
  }
  void TearDown() override {
    CompilerCatalog() = Catalog{};
    RestoreBuiltinMessages();
    gState.paths.home = savedHome_;
    os::deleteFolder(home_);
  }
  // Creates the parent folders first, by cutting the path at its last slash: "catalogs/a/x" needs
  // "catalogs/a". A failed ASSERT in here returns from Write only, not from the test that called
  // it.
  void Write(const std::string& relative, const std::string& text) {
    std::string path = home_ + relative;
    os::createFolderChain(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(os::writeFileAtomic(path, text));
  }

  std::string home_, savedHome_;
};

// The carriage returns are part of the test: one left on a value would break both the language
// match and the message comparisons.
const char kFrench[] =
    "; Compiler messages\r\n"
    "[LanguageInfo]\r\n"
    "Language = French\r\n"
    "Application = QV_Compiler\r\n"
    "\r\n"
    "[ErrorCodes]\r\n"
    "1 = Erreur de syntaxe.\r\n"
    "91 = Fichier introuvable (%s).\r\n";

TEST_F(CatalogTest, GroupsCommentsAndLineEnds) {
  ParseCatalogText(
      "ignored = before any group\n"
      "[First]\r"
      "a = 1\r\n"
      "; b = commented\n"
      "[ second ]\n"
      "B = 2\n"
      "[LanguageInfo]\n"
      "c = 3\n"  // LanguageInfo opens no group: this goes to the group opened last
      "[FIRST]\n"
      "d = 4\n");  // a group given again replaces what it held
  EXPECT_EQ(CatalogString("first", 0), kCatalogStringNotFound);
  // Groups keep the order in which they were first opened, and names match whatever their case, so
  // [FIRST] reuses slot 0 and no third group appears. Its "a" is gone and only "d" is left.
  ASSERT_EQ(CompilerCatalog().groups.size(), 2u);
  const CatalogGroup& first = CompilerCatalog().groups[0];
  ASSERT_EQ(first.loaded.size(), 1u);
  EXPECT_EQ(first.loaded[0].key, "d");
  const CatalogGroup& second = CompilerCatalog().groups[1];
  EXPECT_EQ(second.name, "second");
  ASSERT_EQ(second.loaded.size(), 2u);
  EXPECT_EQ(second.loaded[1].key, "c");
}

TEST_F(CatalogTest, LookupUsesLoadedThenDefaultEntries) {
  CatalogGroup* g = FindOrAddCatalogGroup("ErrorCodes");
  // The defaults are set by hand; parsing must then find the same group under another case and
  // fill only its loaded entries. Key 1 is in both lists and the loaded text wins, while key 2
  // falls back to its default.
  g->defaults = {{"1", "default one"}, {"2", "default two"}};
  ParseCatalogText("[errorcodes]\n1 = loaded one\n");
  EXPECT_EQ(CatalogString("ERRORCODES", 1), "loaded one");
  EXPECT_EQ(CatalogString("ErrorCodes", 2), "default two");
  EXPECT_EQ(CatalogString("ErrorCodes", 3), kCatalogStringNotFound);
  EXPECT_EQ(CatalogString("Other", 1), kCatalogStringNotFound);
}

TEST_F(CatalogTest, MatchingNeedsLanguageAndApplication) {
  struct Case {
    const char* name;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"exact", kFrench, true},
      {"case-insensitive keys and values",
       "[languageinfo]\nLANGUAGE = french\napplication = qv_compiler\n", true},
      {"byte-order mark", std::string("\xEF\xBB\xBF") + kFrench, true},
      {"another application", "[LanguageInfo]\nLanguage = French\nApplication = QV_IDE\n", false},
      {"another language", "[LanguageInfo]\nLanguage = German\nApplication = QV_Compiler\n", false},
      {"keys outside the group",
       "[LanguageInfo]\n[Other]\nLanguage = French\nApplication = QV_Compiler\n", false},
      {"no LanguageInfo", "Language = French\nApplication = QV_Compiler\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // Start empty each time, since a group left by an earlier case would spoil the check for empty
    // groups below.
    CompilerCatalog() = Catalog{};
    Write("catalogs/test.catalog", c.text);
    EXPECT_EQ(LoadCatalogIfMatching(home_ + "catalogs/test.catalog", "French"), c.matches ? 1 : 0)
        << c.name;
    // Only a matching file is parsed.
    EXPECT_EQ(CompilerCatalog().groups.empty(), !c.matches || c.text.find("ErrorCodes") == std::string::npos)
        << c.name;
  }
  EXPECT_EQ(LoadCatalogIfMatching(home_ + "catalogs/missing.catalog", "French"), 0);
}

TEST_F(CatalogTest, LanguageReplacesMessageTexts) {
  Write("catalogs/French/compiler.catalog", kFrench);
  EXPECT_EQ(LoadCompilerCatalog("French"), 1);
  EXPECT_STREQ(MessageText(1), "Erreur de syntaxe.");
  EXPECT_STREQ(MessageText(91), "Fichier introuvable (%s).");
  EXPECT_STREQ(MessageText(2), "Too many '(' parentheses.");  // missing keys keep English

  // The replaced text also serves as the format for new errors: message 91 gets the file name in
  // place of %s.
  SetCompileErrorText(MsgFileNotFound, "a.tw");
  EXPECT_EQ(gState.error.message, "Fichier introuvable (a.tw).");
  // The fixture does not reset the error state, so it is cleared here to keep it from later tests.
  gState.error = ErrorState{};

  EXPECT_EQ(LoadCompilerCatalog("Klingon"), 0);
  EXPECT_STREQ(MessageText(1), "Erreur de syntaxe.");  // a failed load changes nothing
}

TEST_F(CatalogTest, SearchFindsACatalogAnywhereBelowTheFolder) {
  Write("catalogs/a/other.catalog", "[LanguageInfo]\nLanguage = French\nApplication = QV_IDE\n");
  Write("catalogs/b/deeper/mine.catalog",
        "[LanguageInfo]\nLanguage = French\nApplication = QV_Compiler\n[ErrorCodes]\n1 = deep\n");
  Write("catalogs/c/late.catalog",
        "[LanguageInfo]\nLanguage = French\nApplication = QV_Compiler\n[ErrorCodes]\n1 = late\n");
  // The file in the first folder is for another application, so the search must go on past it and
  // down into b/deeper. The lower-case name still matches "French".
  EXPECT_EQ(LoadCompilerCatalog("french"), 1);
  EXPECT_STREQ(MessageText(1), "deep");  // the first match in listing order
}

// Hostile files parse without a crash and keep what makes sense.
TEST_F(CatalogTest, HostileText) {
  // The case with NUL bytes gives its length because a plain C string would stop after "[G]"; 14
  // is the 13 written characters and the literal's closing NUL.
  const std::string cases[] = {
      std::string(100000, '['),
      std::string(100000, '='),
      "[G]\n" + std::string(70000, 'k') + "=" + std::string(70000, 'v'),
      std::string("[G]\0\n1=\0x\r\r\r\n", 14),
      "\r\n\r\n[",
      "]]]\n[G\n=\n",
  };
  for (const std::string& text : cases) {
    CompilerCatalog() = Catalog{};
    ParseCatalogText(text);
    for (const CatalogGroup& g : CompilerCatalog().groups) CatalogString(g.name, 1);
  }
  CompilerCatalog() = Catalog{};
  ParseCatalogText("[G]\n" + std::string(300, 'k') + " = " + std::string(5000, 'v') + "\n");
  ASSERT_EQ(CompilerCatalog().groups.size(), 1u);
  EXPECT_EQ(CompilerCatalog().groups[0].loaded.at(0).value.size(), 5000u);
}

// A long LanguageInfo value is compared after its cut at 99 characters.
TEST_F(CatalogTest, LongInfoValuesAreCut) {
  std::string language(150, 'x');
  Write("catalogs/long.catalog", "[LanguageInfo]\nLanguage = " + language + "\nApplication = QV_Compiler\n");
  // The file's 150 characters are cut to 99 but the requested name is not, so the full name fails
  // and its first 99 characters match.
  EXPECT_EQ(LoadCatalogIfMatching(home_ + "catalogs/long.catalog", language), 0);
  EXPECT_EQ(LoadCatalogIfMatching(home_ + "catalogs/long.catalog", language.substr(0, 99)), 1);
}

}  // namespace
}  // namespace tw::compiler
