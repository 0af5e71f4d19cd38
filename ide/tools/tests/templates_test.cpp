// The explorer's favorites and settings, the templates file and the template tree's moves.
#include <gtest/gtest.h>

#include "explorer.h"
#include "os/files.h"
#include "preferencefile.h"
#include "templates.h"
#include "utilities.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Adding takes an equal path out of the list and appends the new one, so the newest addition is
// last and its old place is given up.
TEST(Favorites, AddingMovesTheSamePathToTheEnd) {
  QStringList f = {"/a/", "/b/x.tw", "/c/"};
  AddFavorite(f, "/a/");
  EXPECT_EQ(f, QStringList({"/b/x.tw", "/c/", "/a/"}));
  AddFavorite(f, "/b/./x.tw");  // the same file by another spelling
  EXPECT_EQ(f, QStringList({"/c/", "/a/", "/b/./x.tw"}));
  AddFavorite(f, "/d/");
  EXPECT_EQ(f.size(), 4);
  EXPECT_EQ(f.last(), "/d/");
}

// The place is counted with any copy of the path still in the list, so the index returned can be
// one less than the selected one. With "/n" at 1 and 3 selected, removal leaves /1, /3, /4 and the
// drop lands at 3 - 1 = 2. A selection of -1 or past the end appends.
TEST(Favorites, ADropGoesBeforeTheSelectedOne) {
  struct Case {
    QStringList before;
    QString path;
    int selected;
    QStringList after;
    int at;
  } cases[] = {
      {{"/1", "/2", "/3", "/4"}, "/n", 2, {"/1", "/2", "/n", "/3", "/4"}, 2},  // the third selected: the new third
      {{"/1", "/2", "/3", "/4"}, "/n", -1, {"/1", "/2", "/3", "/4", "/n"}, 4},
      {{"/1", "/2", "/3", "/4"}, "/n", 0, {"/n", "/1", "/2", "/3", "/4"}, 0},
      {{"/1", "/2", "/3", "/4"}, "/n", 9, {"/1", "/2", "/3", "/4", "/n"}, 4},
      {{"/1", "/n", "/3", "/4"}, "/n", 3, {"/1", "/3", "/n", "/4"}, 2},  // a copy before the place shifts it up
      {{"/1", "/2", "/3", "/n"}, "/n", 1, {"/1", "/n", "/2", "/3"}, 1},  // one after it does not
      {{"/n"}, "/n", 0, {"/n"}, 0},
      {{}, "/n", -1, {"/n"}, 0},
  };
  for (const Case& c : cases) {
    QStringList f = c.before;
    EXPECT_EQ(DropFavorite(f, c.path, c.selected), c.at) << c.before.join(',').toStdString() << " " << c.selected;
    EXPECT_EQ(f, c.after) << c.before.join(',').toStdString() << " " << c.selected;
  }
}

TEST(Favorites, TitlesAreTheLastComponent) {
  EXPECT_EQ(FavoriteTitle("/home/u/src/"), "src");
  EXPECT_EQ(FavoriteTitle("/"), "/");
  EXPECT_EQ(FavoriteTitle("/home/u/a.tw"), "a.tw");
}

TEST(ExplorerSettingsFile, FavoritesAndThePathSurviveAndGapsAreSkipped) {
  // The settings are shared by the whole program, so the test starts from defaults and restores
  // them at its end. A leftover Path would win over the one in the file.
  explorerSettings() = {};
  PreferenceFile in;
  // Favorites = 4 counts slots, not paths: Fav2 is empty and Fav4 is absent, so four slots give
  // two favorites.
  in.parse("[Explorer]\nMode = 1\nSplitter = 140\nPath = /p/\nFavorites = 4\nFav1 = /a/\nFav2 = \nFav3 = /b.tw\n");
  LoadExplorerPreferences(in, "/src/");
  EXPECT_EQ(explorerSettings().Mode, 1);
  EXPECT_EQ(explorerSettings().Splitter, 140);
  EXPECT_EQ(explorerSettings().Path, "/p/");
  EXPECT_EQ(explorerSettings().Favorites, QStringList({"/a/", "/b.tw"})) << "empty and missing entries skipped";
  // A folder already set (the command line's) is kept.
  explorerSettings().Path = "/given/";
  LoadExplorerPreferences(in, "/src/");
  EXPECT_EQ(explorerSettings().Path, "/given/");

  PreferenceFile out;
  SaveExplorerPreferences(out);
  explorerSettings() = {};
  PreferenceFile back;
  back.parse(out.serialize());
  LoadExplorerPreferences(back, "/src/");
  EXPECT_EQ(explorerSettings().Path, "/given/");
  EXPECT_EQ(explorerSettings().Favorites, QStringList({"/a/", "/b.tw"}));
  EXPECT_EQ(explorerSettings().Splitter, 140);

  // Without SavePath the next run starts at the source directory.
  explorerSettings().SavePath = 0;
  PreferenceFile noPath;
  SaveExplorerPreferences(noPath);
  // The reset puts SavePath back to its default too, so the fall to "/src/" has to come from the
  // saved text and not from a flag left in memory.
  explorerSettings() = {};
  PreferenceFile again;
  again.parse(noPath.serialize());
  LoadExplorerPreferences(again, "/src/");
  EXPECT_EQ(explorerSettings().Path, "/src/");
  explorerSettings() = {};
}

// The list starts with one made-up entry, so that a refused text, which leaves the list alone, can
// be told from an accepted one, which replaces it.
std::vector<TemplateEntry> read(const QByteArray& text) {
  std::vector<TemplateEntry> list{{"untouched"}};
  ReadTemplatesText(text, list);
  return list;
}

TEST(TemplatesFile, OnlyTheExactHeaderIsATemplatesFile) {
  // Each first line is off in one way, and the body after it is well formed, so a refusal can only
  // come from the header.
  for (const char* first : {"templates:1.0", "TEMPLATES:1.1", "TEMPLATES:1.0 ", " TEMPLATES:1.0", "\xEF\xBB\xBFTEMPLATES:1.0", ""}) {
    const auto list = read(QByteArray(first) + "\r\n\r\nTemplate: a\r\n  Code: x\r\n");
    ASSERT_EQ(list.size(), 1u) << first;
    EXPECT_EQ(list[0].name, "untouched") << first;
  }
  const auto list = read("TEMPLATES:1.0\nTemplate: a\n  Code: x\n");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "a") << "LF lines read as well";
}

TEST(TemplatesFile, TheNestedTreeIsWrittenAsTheGolden) {
  // The fields run name, isDirectory, level, expanded, comment, code. The tree is a flat list: an
  // entry belongs to the nearest folder above it that is one level lower, so Path at 2 is in
  // Inner, which is in Loops. Code is held escaped, ready to be written on one line.
  const std::vector<TemplateEntry> list = {
      {"Loops", 1, 0, 1, "", ""},
      {"For", 0, 1, 0, "count up", "For i = 1 To 10\\n  ^\\nNext"},
      {"Inner", 1, 1, 0, "", ""},
      {"Path", 0, 2, 0, "", "s$ = \"C:\\\\x\""},
      {"Top", 0, 0, 0, "", ""},
      {"Empty", 1, 0, 1, "", ""},
  };
  // The closes follow from the fall in level: from Path at 2 to Top at 0 two folders close, and
  // Empty closes at the end of the list. An empty comment gets no line, an empty code still gets
  // one.
  const QByteArray golden =
      "TEMPLATES:1.0\r\n"
      "\r\n"
      "Directory: Loops\r\n"
      "Expanded\r\n"
      "  Template: For\r\n"
      "    Comment: count up\r\n"
      "    Code: For i = 1 To 10\\n  ^\\nNext\r\n"
      "  Directory: Inner\r\n"
      "    Template: Path\r\n"
      "      Code: s$ = \"C:\\\\x\"\r\n"
      "  CloseDirectory\r\n"
      "CloseDirectory\r\n"
      "Template: Top\r\n"
      "  Code: \r\n"
      "Directory: Empty\r\n"
      "Expanded\r\n"
      "CloseDirectory\r\n";
  EXPECT_EQ(TemplatesFileText(list), golden);
  const auto back = read(golden);
  ASSERT_EQ(back.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(back[i].name, list[i].name);
    EXPECT_EQ(back[i].level, list[i].level) << i;
    EXPECT_EQ(back[i].isDirectory, list[i].isDirectory) << i;
    EXPECT_EQ(back[i].expanded, list[i].expanded) << i;
    EXPECT_EQ(back[i].comment, list[i].comment) << i;
    EXPECT_EQ(back[i].code, list[i].code) << i;
  }
}

TEST(TemplatesFile, CodeComesBackAsItWent) {
  const QString codes[] = {
      "\\n\r\n",              // a backslash and n, then a line break
      "a\nb",                 // a lone LF
      "a\rb",                 // a lone CR
      "    indented\r\n\tx",  // leading blanks and a TAB
      "trailing  ",
      "\\\\server\\share",
      "x\\",
  };
  for (const QString& code : codes) {
    std::vector<TemplateEntry> list = {{"t", 0, 0, 0, EscapeTemplateText("  lead " + code), EscapeTemplateText(code)}};
    const QByteArray text = TemplatesFileText(list);
    // Header, blank line, Template, Comment and Code make five line feeds. A break left unescaped
    // in either value would add another and be read back as a separate line.
    EXPECT_EQ(text.count("\n"), 5) << "one line each: " << code.toStdString();
    const auto back = read(text);
    ASSERT_EQ(back.size(), 1u);
    // Breaks come back as CRLF whatever they were. CRLF is folded to LF first, otherwise its CR
    // and LF would each become a break.
    const QString expected = QString(code).replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\r\n");
    EXPECT_EQ(UnescapeText(back[0].code, "\r\n"), expected) << code.toStdString();
    EXPECT_EQ(UnescapeText(back[0].comment, "\r\n"), "  lead " + expected);
  }
  // A backslash is doubled and a break becomes a backslash and n, which keeps the two apart on the
  // way back: the doubled backslash is read as one character and the n after it stays a letter.
  // The second argument of UnescapeText is what a break turns into.
  EXPECT_EQ(EscapeTemplateText("\\n\r\n"), "\\\\n\\n");
  EXPECT_EQ(UnescapeText("\\\\n\\n", "|"), "\\n|");
}

TEST(TemplatesFile, StrayLinesAndExtraClosesDoNoHarm) {
  // The two early closes find no open folder and leave the level at 0. "directory" counts in spite
  // of its case and blanks, so "in" gets level 1; of the next two closes the first ends that
  // folder and the second has no effect.
  const auto list = read(
      "TEMPLATES:1.0\r\n"
      "Comment: lost\r\n"
      "Code: lost too\r\n"
      "Expanded\r\n"
      "CloseDirectory\r\n"
      "CloseDirectory\r\n"
      "   directory :   Spaced   \r\n"
      "unknown: x\r\n"
      "no colon here\r\n"
      "Template: in\r\n"
      "CloseDirectory\r\n"
      "CloseDirectory\r\n"
      "Template: out\r\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Spaced");
  EXPECT_EQ(list[0].expanded, 0) << "the early Expanded went to the placeholder";
  EXPECT_EQ(list[0].level, 0);
  EXPECT_EQ(list[1].level, 1);
  EXPECT_EQ(list[1].comment, "");
  EXPECT_EQ(list[2].level, 0) << "more closes than folders stay at 0";
}

TEST(TemplatesFile, AFailedSaveIsReportedAndTheOldFileKept) {
  test::TempFolder home;
  const std::string path = home / "Templates.prefs";
  ASSERT_TRUE(os::writeFileAtomic(path, "old"));
  // SaveTemplatesFile writes the shared list, so it is filled here and cleared at the end for the
  // tests that follow.
  TemplateList() = {{"t", 0, 0, 0, "", "x"}};
  QString why;
  EXPECT_FALSE(SaveTemplatesFile(QString::fromStdString(home / "missing/Templates.prefs"), &why));
  EXPECT_FALSE(why.isEmpty());
  ASSERT_TRUE(os::createFolderChain(home / "blocked"));
  EXPECT_FALSE(SaveTemplatesFile(QString::fromStdString(home / "blocked"), &why)) << "a folder is in the way";
  EXPECT_TRUE(os::isFolder(home / "blocked"));
  EXPECT_TRUE(SaveTemplatesFile(QString::fromStdString(path), &why)) << why.toStdString();
  EXPECT_EQ(test::readBytes(path), TemplatesFileText(TemplateList()).toStdString());
  TemplateList().clear();
}

// A tree as "name level" words; folders start with "+", expanded ones with "*".
std::vector<TemplateEntry> tree(const QString& spec) {
  std::vector<TemplateEntry> list;
  for (const QString& w : spec.split(' ', Qt::SkipEmptyParts)) {
    TemplateEntry e;
    QString name = w.left(w.size() - 1);
    // The last character is the level, so a spec can use 0 to 9: "*f0" is the expanded folder f at
    // level 0.
    e.level = w.right(1).toInt();
    if (name.startsWith('+') || name.startsWith('*')) {
      e.isDirectory = 1;
      e.expanded = name.startsWith('*');
      name = name.mid(1);
    }
    e.name = name;
    list.push_back(e);
  }
  return list;
}
QString shape(const std::vector<TemplateEntry>& list) {
  QStringList out;
  for (const TemplateEntry& e : list) out << (e.isDirectory ? (e.expanded ? "*" : "+") : "") + e.name + QString::number(e.level);
  return out.join(' ');
}

TEST(TemplateTree, AddGoesWhereTheSelectionSays) {
  struct Case {
    const char* list;
    int selected;
    int index, level;
  } cases[] = {
      {"", -1, 0, 0},
      {"a0 b0", -1, 2, 0},
      {"a0 b0", 0, 1, 0},          // after a template, its level
      {"*f0 x1 b0", 1, 2, 1},
      {"*e0 b0", 0, 1, 1},         // an expanded empty folder: inside
      {"+e0 b0", 0, 1, 1},         // a collapsed empty one as well
      {"+f0 x1 y1 b0", 0, 3, 0},   // a collapsed full folder: after it, as a sibling
      {"*f0 x1 +g1 z2 b0", 0, 4, 1},  // an expanded one: after its last content
      {"*f0 x1 +g1 z2", 2, 4, 1},
  };
  for (const Case& c : cases) {
    // A folder's contents are the entries after it with a higher level. With f selected in "*f0 x1
    // +g1 z2 b0", x, g and z are passed and b ends the folder, so the index is 4; f is expanded,
    // so the level is 1.
    const TemplatePlace p = TemplateAddPlace(tree(c.list), c.selected);
    EXPECT_EQ(p.index, c.index) << c.list << " " << c.selected;
    EXPECT_EQ(p.level, c.level) << c.list << " " << c.selected;
  }
}

TEST(TemplateTree, UpAndDownStopAtTheFoldersEdges) {
  // The positions are a 0, f 1, x 2, y 3, g 4, z 5, b 6. Targets are siblings in the same folder:
  // f goes down to b, past its contents, and b goes up to f, not to z. -1 means no sibling that
  // way.
  const auto list = tree("a0 *f0 x1 y1 +g1 z2 b0");
  struct Case {
    int entry, up, down;
  } cases[] = {{0, -1, 1}, {1, 0, 6}, {2, -1, 3}, {3, 2, 4}, {4, 3, -1}, {5, -1, -1}, {6, 1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(TemplateUpTarget(list, c.entry), c.up) << c.entry;
    EXPECT_EQ(TemplateDownTarget(list, c.entry), c.down) << c.entry;
  }
}

// Mode 1 puts the entry before the target, 2 after the target and its contents, 3 into a folder or
// before a template. The result is the entry's new index, or -1 for a refusal, which leaves the
// list as it was.
TEST(TemplateTree, MovesTakeAFoldersContentsAlong) {
  struct Case {
    const char* list;
    int entry, target, mode;
    const char* after;
    int at;
  } cases[] = {
      {"a0 *f0 x1 y1 b0", 1, 0, 1, "*f0 x1 y1 a0 b0", 0},
      {"a0 *f0 x1 y1 b0", 0, 1, 2, "*f0 x1 y1 a0 b0", 3},    // after the folder's contents
      {"a0 *f0 x1 y1 b0", 1, 4, 2, "a0 b0 *f0 x1 y1", 2},
      {"a0 *f0 x1 y1 b0", 4, 1, 3, "a0 *f0 b1 x1 y1", 2},    // into a folder, first
      {"a0 *f0 x1 y1 b0", 0, 3, 3, "*f0 x1 a1 y1 b0", 2},    // onto a template: before it
      {"*g0 z1 *f0 x1", 0, 2, 3, "*f0 *g1 z2 x1", 1},        // a folder into another, one deeper
      {"*f0 *g1 z2 x1", 1, 0, 1, "*g0 z1 *f0 x1", 0},        // and back out
      {"*f0 *g1 z2 x1", 0, 2, 3, "*f0 *g1 z2 x1", -1},       // into its own contents: refused
      {"*f0 *g1 z2 x1", 0, 1, 3, "*f0 *g1 z2 x1", -1},
      {"a0 b0", 0, 0, 3, "a0 b0", -1},
  };
  for (const Case& c : cases) {
    auto list = tree(c.list);
    // The index allows for the entries taken out: f, x and y moved behind b would go to 5, less
    // the three removed, so 2. The whole subtree shifts by one amount, which turns g0 z1 into g1
    // z2 inside f.
    EXPECT_EQ(MoveTemplate(list, c.entry, c.target, c.mode), c.at) << c.list << " " << c.entry << "->" << c.target;
    EXPECT_EQ(shape(list), c.after) << c.list << " " << c.entry << "->" << c.target << " mode " << c.mode;
  }
}

TEST(TemplateTree, InsertedCodeIsIndentedLikeTheCaretsLine) {
  // The second argument is the text before the caret. The first line of code gets no indent; later
  // ones get a blank for each character of that text, or a TAB where it has one: "    x = " is 8
  // characters, so 8 blanks.
  EXPECT_EQ(IndentedTemplateCode("a = 1\\nb = 2", "    x = "), "a = 1\r\n        b = 2");
  EXPECT_EQ(IndentedTemplateCode("a\\nb\\nc", "\t \tIf "), "a\r\n\t \t   b\r\n\t \t   c") << "TABs kept";
  EXPECT_EQ(IndentedTemplateCode("one", "  "), "one");
  EXPECT_EQ(IndentedTemplateCode("x\\\\n\\n", ""), "x\\n\r\n");
}

}  // namespace
}  // namespace tw::ide
