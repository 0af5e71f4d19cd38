// Find in files without its windows: grep_dump against a golden and against grep, the line
// walk's rules in every position, the folder walk (patterns, links, FIFOs), block edges,
// abort, and memory that does not grow with the file.
#include "findinfiles.h"
#include "grepcheck.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "keywords.h"
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

GrepOptions Options(const std::string& flags) {
  GrepOptions o;
  InitKeywordTables();
  for (int c = 0; c < 256; ++c) o.identifierBytes[size_t(c)] = IsIdentifierByte((unsigned char)c);
  o.caseSensitive = flags.find('c') != std::string::npos;
  o.wholeWord = flags.find('w') != std::string::npos;
  o.noComments = flags.find(';') != std::string::npos;
  o.noStrings = flags.find('"') != std::string::npos;
  o.recurse = flags.find('r') != std::string::npos;
  return o;
}

using grepcheck::Join;
using grepcheck::Row;

std::string SearchBytes(const std::string& bytes, const std::string& word, const std::string& flags) {
  test::TempFolder dir;
  test::writeBytes(dir / "f.tw", bytes);
  std::vector<std::string> rows;
  GrepCallbacks cb;
  cb.row = [&](const GrepRow& r) { rows.push_back(Row(r)); };
  EXPECT_FALSE(SearchFile(QString::fromStdString(dir / "f.tw"), word, Options(flags), cb));
  return Join(rows);
}

os::ProcessResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder = "") {
  os::ProcessOptions o;
  o.program = program;
  o.arguments = arguments;
  o.workingDirectory = folder;
  o.setEnvironment = {{"LC_ALL", "C"}};
  return os::runProcess(o);
}

// --- the dump over the fixture tree ------------------------------------------------------------

TEST(GrepDump, FixtureTreeEqualsTheGolden) {
  const std::vector<std::vector<std::string>> runs = {
      {"Debug", "tree"},
      {"Debug", "tree", "--recurse"},
      {"Debug", "tree", "--recurse", "--case"},
      {"Debug", "tree", "--recurse", "--word"},
      {"Debug", "tree", "--recurse", "--no-comments"},
      {"Debug", "tree", "--recurse", "--no-strings"},
      {"Debug", "tree", "--recurse", "--no-comments", "--no-strings", "--word", "--case"},
      {"debug", "tree", "--patterns", " *.TW , *.tw, *.*", "--recurse"},
      {"debug", "tree", "--patterns", "*.txt,,*.tw"},
      {"caf\xC3\xA9", "tree/"},
  };
  std::string all;
  for (const auto& args : runs) {
    all += "$ grep_dump";
    for (const auto& a : args) all += " '" + a + "'";
    all += "\n";
    const auto r = RunTool(TW_GREP_DUMP, args, TW_GREP_FIXTURES);
    EXPECT_TRUE(r.ok()) << r.output;
    all += r.output;
  }
  const std::string golden = std::string(TW_GREP_FIXTURES) + "/tree.golden";
  if (qEnvironmentVariableIntValue("TW_UPDATE_GOLDENS")) test::writeBytes(golden, all);
  EXPECT_EQ(all, test::readBytes(golden));
}

TEST(GrepDump, UsageErrorsExitTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"word"}, {"", "dir"}, {"a", "b", "c"}, {"a", "b", "--bogus"}})
    EXPECT_EQ(RunTool(TW_GREP_DUMP, args).exitCode, 2) << args.size();
}

// The (path, line) pairs of grep_dump's hit lines and of "grep -rn -F".
std::set<std::string> DumpPairs(const std::string& output) {
  std::set<std::string> pairs;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("; ")) continue;
    const size_t colon = line.find(": ");
    const size_t dash = line.find(" - ", colon);
    if (colon == std::string::npos || dash == std::string::npos) {
      ADD_FAILURE() << line;
      continue;
    }
    pairs.insert(line.substr(0, colon) + ":" + line.substr(colon + 2, dash - colon - 2));
  }
  return pairs;
}

std::set<std::string> GrepPairs(const std::string& output) {
  std::set<std::string> pairs;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find(':');
    const size_t b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) {
      ADD_FAILURE() << line;
      continue;
    }
    pairs.insert(line.substr(0, b));
  }
  return pairs;
}

TEST(GrepDump, LinesAreThoseOfGrepOnLfAndCrLfText) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "t/one/two"));
  const std::vector<std::string> pieces = {"Debug", "debug", "DEBUG", "deBUG", "Debu", "g", " ", "\t", "x = 1", "caf\xC3\xA9",
                                           "CAF\xC3\x89", "\"", ";", "_", "9", "DebugDebug"};
  std::mt19937 random(52);
  const char* folders[] = {"t/", "t/one/", "t/one/two/"};
  for (int f = 0; f < 24; ++f) {
    const std::string end = f % 2 ? "\r\n" : "\n";
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 40)(random);
    for (int l = 0; l < lines; ++l) {
      const int n = std::uniform_int_distribution<int>(0, 8)(random);
      for (int i = 0; i < n; ++i) text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
      if (l + 1 < lines || f % 3) text += end;  // some files end without a break
    }
    test::writeBytes(dir / (std::string(folders[f % 3]) + "f" + std::to_string(f) + ".tw"), text);
  }
  for (const char* word : {"Debug", "debug", "DEBUG", "caf\xC3\xA9", "g\tx", "bugDe"}) {
    for (const bool matchCase : {false, true}) {
      std::vector<std::string> dumpArgs = {word, "t", "--recurse"}, grepArgs = {"-rn", "-F"};
      if (matchCase) dumpArgs.push_back("--case");
      else grepArgs.push_back("-i");
      grepArgs.push_back("--");
      grepArgs.push_back(word);
      grepArgs.push_back("t/");
      const auto dump = RunTool(TW_GREP_DUMP, dumpArgs, dir.path());
      const auto grep = RunTool("grep", grepArgs, dir.path());
      ASSERT_TRUE(dump.ok()) << dump.output;
      ASSERT_LE(grep.exitCode, 1) << grep.output;
      const auto expected = GrepPairs(grep.output);
      EXPECT_FALSE(expected.empty() && std::string(word) == "Debug") << "the random text holds no match";
      EXPECT_EQ(DumpPairs(dump.output), expected) << word << (matchCase ? " --case" : "");
    }
  }
}

// --- the line walk -----------------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string bytes;
  std::string word;
  std::string flags;  // c case, w whole word, ; no comments, " no strings
  std::string rows;
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, Rows) {
  const LineCase& c = GetParam();
  EXPECT_EQ(SearchBytes(c.bytes, c.word, c.flags), c.rows);
}

const std::string k10Controls = "\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c";

INSTANTIATE_TEST_SUITE_P(
    FindInFiles, Lines,
    testing::Values(
        LineCase{"ThreeMatchesOneLine", "ab ab ab\nab\n", "ab", "", "1:ab ab ab|2:ab"},
        LineCase{"TabsBecomeTwoSpaces", "\tx\t=ab\n", "ab", "", "1:  x  =ab"},
        LineCase{"LfNumbering", "a\nb\nab\n", "ab", "", "3:ab"},
        LineCase{"CrLfNumbering", "a\r\nb\r\nab\r\n", "ab", "", "3:ab"},
        LineCase{"CrNumbering", "a\rb\rab\r", "ab", "", "3:ab"},
        LineCase{"LfCrIsTwoBreaks", "a\n\rab", "ab", "", "3:ab"},
        LineCase{"NoBreakAtTheEnd", "a\nxab", "ab", "", "2:xab"},
        // A word that begins with a line break: one hit for the line it ends, and the walk ends.
        LineCase{"WordBeginsWithABreak", "a\r\nb\rc\n", "\r", "", "1:a|2:b"},
        LineCase{"WordIsALineEnd", "a\r\nb\r\n", "\r\nb", "", "1:a"},
        LineCase{"EmptyFile", "", "ab", "", ""},
        LineCase{"CaseFoldedByDefault", "AB\naB\nab\n", "ab", "", "1:AB|2:aB|3:ab"},
        LineCase{"CaseKept", "AB\naB\nab\n", "ab", "c", "3:ab"},
        // ASCII letters only are folded: "É" is not "é"
        LineCase{"NonAsciiNotFolded", "\xC3\x89t\xC3\xA9\n\xC3\xA9t\xC3\xA9\n", "\xC3\xA9t\xC3\xA9", "", "2:\xC3\xA9t\xC3\xA9"},
        LineCase{"Utf8WordWithMark", "\xEF\xBB\xBFx\nd\xC3\xA9j\xC3\xA0\n", "d\xC3\xA9j\xC3\xA0", "", "2:d\xC3\xA9j\xC3\xA0"},
        LineCase{"Utf8WordWithoutMark", "x\nd\xC3\xA9j\xC3\xA0\n", "d\xC3\xA9j\xC3\xA0", "", "2:d\xC3\xA9j\xC3\xA0"},
        LineCase{"Windows1252ByteNotFound", "d\xE9j\xE0\n", "d\xC3\xA9j\xC3\xA0", "", ""},
        LineCase{"MatchAfterMultibyte", "\xC3\xA9\xF0\x9F\x98\x80" "ab\n", "ab", "w", "1:\xC3\xA9\xF0\x9F\x98\x80" "ab"},
        // whole words: at line start and end, beside "_", digits, letters, other characters
        LineCase{"WholeWordAtLineStartAndEnd", "ab\nab x\nx ab\n", "ab", "w", "1:ab|2:ab x|3:x ab"},
        LineCase{"WholeWordBesideUnderscore", "_ab\nab_\n", "ab", "w", ""},
        LineCase{"WholeWordBesideDigits", "1ab\nab2\n", "ab", "w", ""},
        LineCase{"WholeWordBesideLetters", "xab\nabx\n", "ab", "w", ""},
        LineCase{"WholeWordBesidePunctuation", "(ab)\n.ab,\n", "ab", "w", "1:(ab)|2:.ab,"},
        LineCase{"WholeWordAfterPreviousLineEnd", "x\nab\n", "ab", "w", "2:ab"},
        LineCase{"WholeWordAfterCrLf", "x\r\nab\r\n", "ab", "w", "2:ab"},
        LineCase{"WholeWordLaterOnTheLine", "abx ab\n", "ab", "w", "1:abx ab"},
        LineCase{"WholeWordAtTheEndOfTheFile", "x ab", "ab", "w", "1:x ab"},
        // comments: at line start, after code, inside strings (a ";" there is no comment)
        LineCase{"CommentAtLineStart", "; ab\nab\n", "ab", ";", "2:ab"},
        LineCase{"CommentAfterCode", "x = 1 ; ab\n", "ab", ";", ""},
        LineCase{"MatchBeforeTheComment", "ab ; ab\n", "ab", ";", "1:ab ; ab"},
        LineCase{"CommentEndsAtTheLine", "; ab\r\nab ; x\r\n", "ab", ";", "2:ab ; x"},
        LineCase{"SemicolonInsideAString", "s = \"; ab\"\n", "ab", ";", "1:s = \"; ab\""},
        LineCase{"CommentAfterAString", "s = \"x\" ; ab\n", "ab", ";", ""},
        LineCase{"SemicolonInAnEscapedString", "s = ~\"\\\"; ab\"\n", "ab", ";", "1:s = ~\"\\\"; ab\""},
        LineCase{"CommentsKeptWithoutTheOption", "; ab\n", "ab", "", "1:; ab"},
        // strings: plain, escaped with "~", the escape of a quote, the line end closing them
        LineCase{"InsideAString", "s = \"ab\"\n", "ab", "\"", ""},
        LineCase{"AfterAString", "s = \"x\" + ab\n", "ab", "\"", "1:s = \"x\" + ab"},
        LineCase{"StringAtLineStart", "\"ab\" ab\n", "ab", "\"", "1:\"ab\" ab"},
        LineCase{"StringEndsAtTheLine", "s = \"x\nab\n", "ab", "\"", "2:ab"},
        LineCase{"InsideAnEscapedString", "s = ~\"a\\\"ab\\\"\"\n", "ab", "\"", ""},
        LineCase{"AfterAnEscapedString", "s = ~\"a\\\"a\" + ab\n", "ab", "\"", "1:s = ~\"a\\\"a\" + ab"},
        LineCase{"EscapedStringEndsAtTheLine", "s = ~\"x\nab\n", "ab", "\"", "2:ab"},
        // a backslash at the line end takes no line break along: the numbering stays right
        LineCase{"BackslashAtTheLineEnd", "s = ~\"x\\\nab\n", "ab", "\"", "2:ab"},
        LineCase{"BackslashAtACrLf", "s = ~\"x\\\r\nab\r\n", "ab", "\"", "2:ab"},
        LineCase{"CharacterConstantKept", "c = 'ab'\n", "ab", "\"", "1:c = 'ab'"},
        LineCase{"StringsKeptWithoutTheOption", "s = \"ab\"\n", "ab", "", "1:s = \"ab\""},
        LineCase{"CommentInsideAStringWithBoth", "s = \"; x\" + ab ; ab\n", "ab", ";\"", "1:s = \"; x\" + ab ; ab"},
        // control bytes: more than ten make later matches binary lines (offsets after the mark)
        LineCase{"ElevenControlsBinary", "ab\n" + k10Controls + "\x0e" + "ab ab\n", "ab", "", "1:ab|@14|@17"},
        LineCase{"BinaryOffsetsAfterTheMark", "\xEF\xBB\xBF" + k10Controls + "\x0e" + "ab", "ab", "", "@11"},
        LineCase{"BinaryOverlapping", k10Controls + "\x0e" + "aaa", "aa", "", "@11|@12"},
        LineCase{"TenControlsStillLines", k10Controls + "\nab ab\n", "ab", "", "2:ab ab"},
        LineCase{"TenControlsNoMoreCommentSkips", k10Controls + "\n; ab\n\"ab\"\n", "ab", ";\"", "2:; ab|3:\"ab\""},
        LineCase{"NineControlsStillSkipComments", k10Controls.substr(1) + "\n; ab\n\"ab\"\n", "ab", ";\"", ""},
        LineCase{"EscapedStringsSkippedAtAnyCount", k10Controls + "\x0e\n~\"ab\" ab", "ab", "\"", "@18"},
        LineCase{"TabsAreNoControls", "\t\t\t\t\t\t\t\t\t\t\t\tab\n", "ab", "", "1:                        ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindInFiles, EmptyWordFindsNothing) { EXPECT_EQ(SearchBytes("ab\n", "", ""), ""); }

// --- block edges and memory --------------------------------------------------------------------

TEST(FindInFiles, MatchesAndLinesAcrossBlockEdges) {
  const size_t edge = kGrepBlockBytes;
  struct Case {
    const char* name;
    std::string bytes;
    std::string word, flags, rows;
  };
  std::string longLine(3 * edge, 'x');
  longLine.replace(2 * edge - 1, 2, "ab");
  const std::vector<Case> cases = {
      // the word split by the edge
      {"WordAcrossTheEdge", std::string(edge - 1, '.') + "ab\n", "ab", "", "1:" + std::string(edge - 1, '.') + "ab"},
      // the hit line's text starts in the first block and ends in the next
      {"HitLineAcrossTheEdge", "x\n" + std::string(edge - 4, '.') + "ab" + std::string(10, '-') + "\nab\n", "ab", "",
       "2:" + std::string(edge - 4, '.') + "ab" + std::string(10, '-') + "|3:ab"},
      // a line of several blocks, the match on a later edge
      {"LongLine", longLine + "\nab", "ab", "", "1:" + longLine + "|2:ab"},
      // a CR at the end of a block and its LF at the start of the next are one break
      {"CrLfAcrossTheEdge", std::string(edge - 1, '.') + "\r\nab\n", "ab", "", "2:ab"},
      {"CrLfAcrossTheEdgeOneByteWord", std::string(edge - 1, '.') + "\r\na\n", "a", "", "2:a"},
      // whole word: the byte before is the last of the previous block, the byte after the first of the next
      {"WholeWordBeforeTheEdge", std::string(edge - 1, '.') + "x" + "ab\n", "ab", "w", ""},
      {"WholeWordAfterTheEdge", std::string(edge - 2, '.') + "ab" + "x\n", "ab", "w", ""},
      // a string opened in one block and closed in the next
      {"StringAcrossTheEdge", std::string(edge - 3, '.') + "\"" + std::string(10, 'a') + "ab\" ab\n", "ab", "\"",
       "1:" + std::string(edge - 3, '.') + "\"" + std::string(10, 'a') + "ab\" ab"},
      // in a binary file, offsets past the first block
      {"BinaryPastTheEdge", k10Controls + "\x0e" + std::string(2 * edge, '.') + "ab", "ab", "",
       "@" + std::to_string(11 + 2 * edge)},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchBytes(c.bytes, c.word, c.flags), c.rows) << c.name;
}

TEST(FindInFiles, BlockWalkEqualsAWholeBufferWalkOnRandomBytes) {
  const std::vector<std::string> pieces = {"ab", "aB", "a", "b", "x", "_", "1", " ", "\t", ";", "\"", "~", "~\"", "\\",
                                           "\r", "\n", "\r\n", "\x01", "\xC3\xA9", "'"};
  const std::vector<std::string> words = {"ab", "AB", "a", "b;a", "\"a", "\xC3\xA9a", "abab"};
  std::mt19937 random(146);
  for (int round = 0; round < 120; ++round) {
    // lines from a few bytes to several blocks long, some files with a mark, some binary
    const int breakOdds = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 100000 : 30;
    const int controlOdds = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? 2000 : 1000000;
    const size_t size = std::uniform_int_distribution<size_t>(0, 3 * kGrepBlockBytes)(random);
    std::string bytes = round % 5 == 0 ? "\xEF\xBB\xBF" : "";
    while (bytes.size() < size) {
      const int pick = std::uniform_int_distribution<int>(0, breakOdds)(random);
      if (pick == 0) bytes += "\n";
      else if (std::uniform_int_distribution<int>(0, controlOdds)(random) == 0) bytes += '\x02';
      else bytes += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    }
    const std::string& word = words[size_t(round) % words.size()];
    std::string flags;
    for (const char f : {'c', 'w', ';', '"'})
      if (std::uniform_int_distribution<int>(0, 1)(random)) flags += f;
    EXPECT_EQ(SearchBytes(bytes, word, flags), grepcheck::Join(grepcheck::WholeBufferSearch(bytes, word, Options(flags))))
        << "round " << round << " flags " << flags << " word " << word << " size " << bytes.size();
  }
}

// A file of zero bytes (a hole) twice the address space left: a whole-file read fails,
// the block walk finds the word at its end.
TEST(FindInFiles, FileLargerThanTheAddressSpaceLeft) {
  test::TempFolder dir;
  const std::string path = dir / "sparse.bin";
  const off_t size = off_t(512) << 20;
  {
    std::ofstream f(path, std::ios::binary);
    f.seekp(size);
    f << "needle\n";
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // the limit is what this process has mapped now plus 256 MiB
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    status >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
    std::vector<GrepRow> rows;
    GrepCallbacks cb;
    cb.row = [&](const GrepRow& row) { rows.push_back(row); };
    SearchFile(QString::fromStdString(path), "needle", Options(""), cb);
    _exit(rows.size() == 1 && rows[0].binary && rows[0].offset == std::int64_t(size) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the search died under the limit";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- the folder walk ---------------------------------------------------------------------------

struct Walk {
  std::vector<std::string> files;  // relative paths of the files searched, in order
  std::vector<std::string> rows;   // relative path ":" row
  bool aborted = false;
};

Walk SearchTree(const std::string& folder, const std::string& word, const QString& patterns, const std::string& flags,
                int abortAfterFlushes = -1) {
  Walk w;
  int flushes = 0;
  const QString root = QString::fromStdString(folder + "/");
  GrepCallbacks cb;
  cb.row = [&](const GrepRow& r) { w.rows.push_back(r.path.mid(root.size()).toStdString() + ":" + Row(r)); };
  cb.file = [&](const QString& relative) { w.files.push_back(relative.toStdString()); };
  cb.flush = [&] { ++flushes; };
  cb.aborted = [&] { return abortAfterFlushes >= 0 && flushes >= abortAfterFlushes; };
  w.aborted = SearchFolder(QString::fromStdString(folder), word, patterns, Options(flags), cb);
  return w;
}

TEST(FindInFiles, PatternsSearchEachFileOnce) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "t/sub"));
  for (const char* f : {"t/a.tw", "t/A.tw", "t/b.TW", "t/c.txt", "t/sub/d.tw"}) test::writeBytes(dir / f, "ab\n");
  const struct {
    const char* patterns;
    const char* flags;
    std::vector<std::string> files;
  } cases[] = {
      {"*.tw, *.*", "", {"A.tw", "a.tw", "b.TW", "c.txt"}},
      {"*.tw,*.tw", "", {"A.tw", "a.tw", "b.TW"}},
      {"   ", "", {"A.tw", "a.tw", "b.TW", "c.txt"}},
      {" , ,", "", {"A.tw", "a.tw", "b.TW", "c.txt"}},
      {"", "", {"A.tw", "a.tw", "b.TW", "c.txt"}},
      // patterns in any letter case; names compared exactly, so "A.tw" and "a.tw" are two files
      {"*.TW", "", {"A.tw", "a.tw", "b.TW"}},
      {"a.tw", "", {"A.tw", "a.tw"}},
      {" *.txt , *.tw ", "", {"c.txt", "A.tw", "a.tw", "b.TW"}},
      // an empty field or "*" ends the list
      {"*.txt,,*.tw", "", {"c.txt"}},
      {"*.txt,*,*.tw", "", {"c.txt", "A.tw", "a.tw", "b.TW"}},
      // sub-folders first
      {"*.tw", "r", {"sub/d.tw", "A.tw", "a.tw", "b.TW"}},
  };
  for (const auto& c : cases) {
    const Walk w = SearchTree(dir / "t", "ab", c.patterns, c.flags);
    EXPECT_EQ(w.files, c.files) << "'" << c.patterns << "'";
    EXPECT_EQ(w.rows.size(), c.files.size()) << "'" << c.patterns << "'";
    EXPECT_FALSE(w.aborted);
  }
}

TEST(FindInFiles, LinksFifosAndUnreadableFiles) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "t/sub/deeper"));
  ASSERT_TRUE(os::createFolderChain(dir / "elsewhere"));
  test::writeBytes(dir / "t/a.tw", "ab\n");
  test::writeBytes(dir / "t/sub/deeper/e.tw", "ab\n");
  test::writeBytes(dir / "elsewhere/x.tw", "ab\n");
  // a loop back to the root, a loop to the parent, a folder outside, a link to a file
  ASSERT_EQ(symlink((dir / "t").c_str(), (dir / "t/sub/deeper/root").c_str()), 0);
  ASSERT_EQ(symlink("..", (dir / "t/sub/up").c_str()), 0);
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "t/out").c_str()), 0);
  ASSERT_EQ(symlink((dir / "t/a.tw").c_str(), (dir / "t/f.tw").c_str()), 0);
  ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "t/dangling.tw").c_str()), 0);
  // a FIFO nobody writes to: reading it would block
  ASSERT_EQ(mkfifo((dir / "t/pipe.tw").c_str(), 0600), 0);
  const Walk w = SearchTree(dir / "t", "ab", "*.tw", "r");
  EXPECT_EQ(w.files, (std::vector<std::string>{"out/x.tw", "sub/deeper/e.tw", "a.tw", "f.tw"}));
  EXPECT_EQ(w.rows.size(), 4u);
  EXPECT_FALSE(w.aborted);

  std::vector<std::string> rows;
  GrepCallbacks cb;
  cb.row = [&](const GrepRow& r) { rows.push_back(Row(r)); };
  EXPECT_FALSE(SearchFile(QString::fromStdString(dir / "t/pipe.tw"), "ab", Options(""), cb));
  EXPECT_FALSE(SearchFile(QString::fromStdString(dir / "t"), "ab", Options(""), cb));
  EXPECT_FALSE(SearchFile(QString::fromStdString(dir / "missing"), "ab", Options(""), cb));
  EXPECT_TRUE(rows.empty());
}

TEST(FindInFiles, UnreadableFileIsPassedOver) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "t"));
  test::writeBytes(dir / "t/a.tw", "ab\n");
  test::writeBytes(dir / "t/b.tw", "ab\n");
  test::writeBytes(dir / "t/c.tw", "ab\n");
  ASSERT_EQ(chmod((dir / "t/b.tw").c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // root reads every file: search as nobody
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const Walk w = SearchTree(dir / "t", "ab", "*.tw", "");
    _exit(w.files.size() == 3 && w.rows == std::vector<std::string>{"a.tw:1:ab", "c.tw:1:ab"} ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- abort -------------------------------------------------------------------------------------

TEST(FindInFiles, AbortStopsTheWalkWithTheHitsSoFar) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "t/sub"));
  for (const char* f : {"t/sub/a.tw", "t/b.tw", "t/c.tw", "t/d.tw"}) test::writeBytes(dir / f, "ab\n");
  // flushes: the four entries of "t" looked at for folders, a.tw in "sub" for folders and
  // then as a file, then b.tw, c.tw and d.tw as files
  const struct {
    int abortAfter;
    std::vector<std::string> rows;
  } cases[] = {
      {0, {}},
      {6, {}},
      {7, {"sub/a.tw:1:ab"}},
      {9, {"sub/a.tw:1:ab", "b.tw:1:ab", "c.tw:1:ab"}},
  };
  for (const auto& c : cases) {
    const Walk w = SearchTree(dir / "t", "ab", "*.tw", "r", c.abortAfter);
    EXPECT_TRUE(w.aborted) << c.abortAfter;
    EXPECT_EQ(w.rows, c.rows) << c.abortAfter;
  }
  const Walk all = SearchTree(dir / "t", "ab", "*.tw", "r", 100);
  EXPECT_FALSE(all.aborted);
  EXPECT_EQ(all.rows.size(), 4u);
}

TEST(FindInFiles, AbortInsideALargeFile) {
  test::TempFolder dir;
  std::string text;
  while (text.size() < 5 * kGrepFlushBytes) text += "ab " + std::to_string(text.size()) + "\n";
  test::writeBytes(dir / "big.tw", text);
  int flushes = 0;
  std::vector<GrepRow> rows;
  GrepCallbacks cb;
  cb.row = [&](const GrepRow& r) { rows.push_back(r); };
  cb.flush = [&] { ++flushes; };
  cb.aborted = [&] { return flushes >= 2; };
  EXPECT_TRUE(SearchFile(QString::fromStdString(dir / "big.tw"), "ab", Options(""), cb));
  EXPECT_EQ(flushes, 2);
  ASSERT_FALSE(rows.empty());
  // every line that starts before the second flush point is listed, none after it
  const std::string last = rows.back().text;
  const size_t lastStart = text.find(last + "\n");
  EXPECT_LT(lastStart, 2 * kGrepFlushBytes);
  EXPECT_GE(lastStart + last.size() + 1, 2 * kGrepFlushBytes);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].line, std::int64_t(i + 1));
}

}  // namespace
}  // namespace tw::ide
