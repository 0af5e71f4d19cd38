// F1 help's keyword table, the pages that the compiler's answers lead to (and that no answer
// leads out of the help folder), and the Help menu's list of extra files.
#include <gtest/gtest.h>

#include "helptool.h"
#include "os/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Calls the help functions directly, without starting the IDE. A word is first looked up in the
// keyword table; if it is not there, the compiler is asked, and its answer together with the word
// is turned into a page and then an address. The tests take these stages one by one and end with
// the scan that fills the Help menu. Their tables pair an input with the exact result expected.
TEST(HelpPages, KeywordsInAnyCaseAndADollarDropped) {
  struct Case {
    const char* word;
    const char* page;
  } cases[] = {
      {"NEXT", "Reference/for_next"},     {"next", "Reference/for_next"},  {"For", "Reference/for_next"},
      {"Define$", "Reference/define"},    {"foreach", "Reference/foreach_next"},
      {"EnableJS", "Reference/compilerdirectives"}, {"CompareStructure", "Reference/compilerfunctions"},
      {"Abs", ""},                        {"NEXT$$", ""},                  {"$", ""},
      {"", ""},                           {"Fore", ""},
  };
  // One "$" at the end is dropped and no more, so "Define$" is found but "NEXT$$" is not. "Fore"
  // gives nothing because the whole word has to match, not its beginning.
  for (const Case& c : cases) EXPECT_EQ(KeywordHelpPage(c.word), c.page) << c.word;
}

TEST(HelpPages, AnswersStayInsideTheHelpFolder) {
  // No answer and an empty answer are different cases: the first shows nothing for an unknown
  // word, the second leads to the reference start page.
  const std::optional<QString> none;
  // An answer names the folder and the word names the page: "Math" and "Abs" give Math/Abs.html. A
  // .chm name in any case becomes a folder used twice, so Extra.chm and Foo give
  // Extra/Extra/Foo.html. Answers with dots alone, slashes, a backslash or a NUL fall back to the
  // start page, as does ".chm", which has no name left. QStringLiteral keeps the text behind the
  // NUL, which a plain C string would cut off.
  struct Case {
    const char* word;
    std::optional<QString> answer;
    const char* url;  // "" nothing shown
  } cases[] = {
      {"next", none, "file:///help/Reference/for_next.html"},
      {"", none, "file:///help/Reference/reference.html"},
      {"Abs", none, ""},  // no compiler ready, or it timed out
      {"Abs", QString("Math"), "file:///help/Math/Abs.html"},
      {"Abs", QString("UNKNOWN"), "file:///help/Reference/reference.html"},
      {"MessageBox_", QString("API"), "file:///help/Reference/reference.html"},
      {"Foo", QString("Extra.chm"), "file:///help/Extra/Extra/Foo.html"},
      {"Foo", QString("Extra.CHM"), "file:///help/Extra/Extra/Foo.html"},
      {"Abs", QString("../x"), "file:///help/Reference/reference.html"},
      {"Abs", QString(".."), "file:///help/Reference/reference.html"},
      {"Abs", QString("."), "file:///help/Reference/reference.html"},
      {"Abs", QString("a/b"), "file:///help/Reference/reference.html"},
      {"Abs", QString("a\\b"), "file:///help/Reference/reference.html"},
      {"Abs", QString("/etc"), "file:///help/Reference/reference.html"},
      {"Abs", QString(".chm"), "file:///help/Reference/reference.html"},
      {"Abs", QString("..chm"), "file:///help/Reference/reference.html"},
      {"Abs", QString(QStringLiteral("M\0ath")), "file:///help/Reference/reference.html"},
      {"Abs", QString(""), "file:///help/Reference/reference.html"},
  };
  for (const Case& c : cases) {
    const std::optional<HelpPage> page = HelpPageForWord(c.word, c.answer);
    // A missing page becomes a null QString, which compares equal to the "" in the table.
    const QString url = page ? HelpPageUrl("/help/", *page) : QString();
    EXPECT_EQ(url, c.url) << c.word << " " << c.answer.value_or("(none)").toStdString();
  }
}

// The empty word needs no question either, since it leads to the start page by itself.
TEST(HelpPages, OnlyAWordOutsideTheTableAsksTheCompiler) {
  EXPECT_FALSE(HelpNeedsCompiler(""));
  EXPECT_FALSE(HelpNeedsCompiler("next"));
  EXPECT_FALSE(HelpNeedsCompiler("Define$"));
  EXPECT_TRUE(HelpNeedsCompiler("Abs"));
}

TEST(HelpPages, TheMenuListsFilesOnlySortedAndAtMost101) {
  test::TempFolder help;
  // A.chm and a.chm are two files here, so the test needs a file system that tells case apart. The
  // endings GID, cnt and Chw are left out of the list in any case, and so is the hidden file.
  for (const char* f : {"b.txt", "A.chm", "a.chm", "old.GID", "x.cnt", "y.Chw", ".hidden", "notes.hlp"})
    ASSERT_TRUE(os::writeFileAtomic(help / f, "x"));
  // A folder must not turn up among the files.
  ASSERT_TRUE(os::createFolderChain(help / "Math"));
  EXPECT_EQ(ScanHelpFolder(QString::fromStdString(help.path())), QStringList({"A.chm", "a.chm", "b.txt", "notes.hlp"}));
  test::TempFolder many;
  // Numbers from 1000 all have four digits, so the order by name is also the order by number. With
  // 120 files the limit cuts the list at 1000 + 100, which is f1100.txt.
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(os::writeFileAtomic(many / ("f" + std::to_string(1000 + i) + ".txt"), ""));
  const QStringList listed = ScanHelpFolder(QString::fromStdString(many.path()));
  ASSERT_EQ(listed.size(), 101);
  EXPECT_EQ(listed.first(), "f1000.txt");
  EXPECT_EQ(listed.last(), "f1100.txt");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ScanHelpFolder(QString::fromStdString(many / "missing")).isEmpty());
  // The last ending decides, in any case of letters; "chm" without a dot is a plain name, and
  // a.chm.txt is a text file.
  for (const char* f : {"a.chm", "b.HLP"}) EXPECT_TRUE(OpensWithDesktop(f)) << f;
  for (const char* f : {"b.txt", "chm", "a.chm.txt"}) EXPECT_FALSE(OpensWithDesktop(f)) << f;
}

}  // namespace
}  // namespace tw::ide
