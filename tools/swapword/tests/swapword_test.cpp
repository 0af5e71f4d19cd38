/*
 * Checks text replacement from one table of cases, first by calling the function and then by
 * running the staged program on a real file. The remaining tests run the program alone and compare
 * its exit code, its exact message and what it leaves on disk. Tests that need files build them in
 * a temporary folder of their own, and listing that folder afterwards reveals stray files. The
 * write failures are provoked by a file size limit and by a folder without write permission, and
 * in both the original bytes must survive.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "os/files.h"
#include "os/process.h"
#include "swapword/swapword.h"
#include "testsupport/files.h"
#include "testsupport/limited_run.h"
#include "testsupport/temp_folder.h"

namespace tw::swapword {
namespace {

struct Replacement {
  // Becomes part of the gtest test name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  // Strings with a length, not C strings, so that a row can hold a NUL byte; such a row must give
  // the length itself, as the last one does with 4.
  std::string text, search, replacement, expected;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Replacement. Failures then show the row's name instead of its raw bytes.
void PrintTo(const Replacement& r, std::ostream* os) { *os << r.name; }

// The rows run both on the function and through the staged program.
const Replacement kReplacements[] = {
    {"pairs", "aaaa", "aa", "b", "bb"},
    // What was inserted is not scanned again.
    {"inserted_text_not_rescanned", "aaaa", "aa", "aab", "aabaab"},
    {"no_overlap", "aaa", "aa", "x", "xa"},
    {"case_sensitive", "word Word WORD", "WORD", "x", "word Word x"},
    {"empty_search_changes_nothing", "abc", "", "x", "abc"},
    {"empty_replacement_deletes", "a-b-c", "-", "", "abc"},
    {"empty_file", "", "a", "b", ""},
    {"no_match", "hello\n", "zz", "y", "hello\n"},
    {"crlf_kept", "one\r\ntwo\r\n", "two", "2", "one\r\n2\r\n"},
    {"across_a_line_end", "end\r\nstart", "d\r\ns", "d s", "end start"},
    // A byte-order mark is an ordinary character and stays.
    {"byte_order_mark_kept", "\xEF\xBB\xBFname", "name", "nom", "\xEF\xBB\xBFnom"},
    {"utf8", "caf\xC3\xA9 caf\xC3\xA9", "\xC3\xA9", "e", "cafe cafe"},
    // Bytes that are not UTF-8 come back as they were.
    {"other_bytes_kept", std::string("a\xE9\x00z", 4), "z", "y", std::string("a\xE9\x00y", 4)},
};

class Replacements : public testing::TestWithParam<Replacement> {};

// Each row runs once for every TEST_P of the suite, so the 13 rows make 26 tests.
INSTANTIATE_TEST_SUITE_P(SwapWord, Replacements, testing::ValuesIn(kReplacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Replacements, Function) {
  const Replacement& r = GetParam();
  EXPECT_EQ(replaceAll(r.text, r.search, r.replacement), r.expected);
}

const std::string kTool = std::string(TW_HOME_DIR) + "/swapword";

// Read-only subfolders would stop the clean-up of a non-root run.
class TempFolder : public test::TempFolder {
 public:
  // Runs before the base class's destructor, so the subfolders are writable again by then. Only
  // direct subfolders are handled, and links are skipped because chmod would follow them and
  // change their target.
  ~TempFolder() {
    std::vector<os::FolderEntry> entries;
    os::listFolder(path(), entries);
    for (const auto& e : entries)
      if (e.isFolder && !e.isLink) ::chmod((*this / e.name).c_str(), 0755);
  }
};

using test::namesIn;
using test::readBytes;
using test::writeBytes;

os::ProcessResult runTool(const std::vector<std::string>& arguments, const std::string& folder = {}) {
  os::ProcessOptions options;
  options.program = kTool;
  options.arguments = arguments;
  options.workingDirectory = folder;
  return os::runProcess(options);
}

TEST_P(Replacements, Program) {
  const Replacement& r = GetParam();
  TempFolder folder;
  writeBytes(folder / "f.txt", r.text);
  // The search and replacement texts travel as program arguments, which end at a NUL, so only text
  // and expected may contain one.
  const os::ProcessResult run = runTool({folder / "f.txt", r.search, r.replacement});
  EXPECT_TRUE(run.ok()) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(readBytes(folder / "f.txt"), r.expected);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"f.txt"});
}

TEST(SwapWord, UsageForAnyOtherNumberOfArguments) {
  // The first list spells out its type because the bare braces after it take theirs from it. No
  // f.txt is created, so getting the usage text shows that the arguments are counted before the
  // file is looked for.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"f.txt", "a"}, {"f.txt", "a", "b", "c"}}) {
    const os::ProcessResult run = runTool(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Usage: swapword filename searchstring replacestring\n");
  }
}

// The file name is printed as given, and no file is made.
TEST(SwapWord, MissingFileCannotBeOpened) {
  TempFolder folder;
  const os::ProcessResult run = runTool({"missing.txt", "a", "b"}, folder.path());
  EXPECT_EQ(run.status, os::ProcessStatus::Exited);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Can't open the file: missing.txt\n");
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(SwapWord, FolderCannotBeOpened) {
  TempFolder folder;
  ASSERT_TRUE(os::createFolderChain(folder / "sub"));
  // The path exists, so it is the regular-file check in runSwapWord that must turn it away.
  const os::ProcessResult run = runTool({folder / "sub", "a", "b"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Can't open the file: " + folder / "sub" + "\n");
  EXPECT_TRUE(os::isFolder(folder / "sub"));
}

TEST(SwapWord, KeepsPermissionsAndWritesThroughLinks) {
  TempFolder folder;
  writeBytes(folder / "real.txt", "old text");
  ASSERT_EQ(::chmod((folder / "real.txt").c_str(), 0640), 0);
  // The link's target is relative and resolves from the folder that holds the link.
  ASSERT_EQ(::symlink("real.txt", (folder / "link.txt").c_str()), 0);
  const os::ProcessResult run = runTool({folder / "link.txt", "old", "new"});
  ASSERT_TRUE(run.ok()) << run.output;
  EXPECT_EQ(readBytes(folder / "real.txt"), "new text");
  // lstat looks at the link itself and would expose a rename that had put a plain file in its
  // place; stat then reads the mode of the real file. The mask drops the file type bits and leaves
  // the permissions.
  struct stat link {}, real {};
  ASSERT_EQ(::lstat((folder / "link.txt").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(::stat((folder / "real.txt").c_str(), &real), 0);
  EXPECT_EQ(real.st_mode & 07777, 0640u);
}

using test::runLimited;

// A write that fails half-way (a full disk) must not cost the user the file.
TEST(SwapWord, FailedWriteLeavesTheOriginalIntact) {
  TempFolder folder;
  const std::string file = folder / "f.txt";
  // Each of the 1000 letters becomes four, so the result needs 4000 bytes and passes the limit of
  // 2000 part of the way through, while the original fits under it.
  const std::string original(1000, 'a');
  writeBytes(file, original);
  const os::ProcessResult outcome = runLimited(kTool, {file, "a", "bbbb"}, {.fileSize = 2000});
  ASSERT_NE(outcome.exitCode, 126) << "cannot set the limit";
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.output, "Can't write the file: " + file + "\n");
  EXPECT_EQ(readBytes(file), original);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"f.txt"});
}

// A folder the user may not write to: the tool reports it and the file stays as it was.
TEST(SwapWord, ReadOnlyFolderLeavesTheOriginalIntact) {
  TempFolder folder;
  // "nobody" must reach the tool and the file: both go in a folder open to all.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string tool = folder / "swapword";
  ASSERT_TRUE(os::copyFile(kTool, tool));
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  const std::string locked = folder / "locked";
  ASSERT_TRUE(os::createFolderChain(locked));
  const std::string file = locked + "/f.txt";
  writeBytes(file, "keep aa this");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // Comes after the file is written, since an ordinary user could not create it in the locked
  // folder. The file's own mode is not what blocks the tool: it needs to create a new file beside
  // the old one, and that takes write permission on the folder.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Root is let through because the tool itself runs as nobody. Any other user who can still write
  // here would not provoke the failure, so the test is skipped.
  if (::geteuid() != 0 && ::access(locked.c_str(), W_OK) == 0)
    GTEST_SKIP() << "the folder stays writable for this user";

  const os::ProcessResult outcome = runLimited(tool, {file, "aa", "b"}, {.asNobody = true});
  // Exit codes 126 and 127 are taken as a failed set-up, so they stop the test before its result
  // is mistaken for the tool's own.
  ASSERT_NE(outcome.exitCode, 126) << "cannot drop privileges";
  ASSERT_NE(outcome.exitCode, 127) << "nobody cannot run " << tool;
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.output, "Can't write the file: " + file + "\n");
  EXPECT_EQ(readBytes(file), "keep aa this");
  EXPECT_EQ(namesIn(locked), std::vector<std::string>{"f.txt"});
}

}  // namespace
}  // namespace tw::swapword
