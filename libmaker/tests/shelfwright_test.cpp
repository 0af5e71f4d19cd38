/*
 * Tests the argument parsing and complete runs of the library maker without touching the disk.
 * FakeFiles keeps the files in a map and acts as the file interface, while run() parses the
 * arguments, calls runShelfwright and collects the exit code and the error text. The run tests
 * fill the map with descriptors and scripts and afterwards look there for the libraries and the
 * log. Where the contents of a library matter, it is read back with readLibraryFile.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "libmaker/shelfwright.h"
#include "test_util.h"

namespace tw::lib {
namespace {

// An in-memory folder tree: paths relative to the current folder, as the run uses them.
class FakeFiles : public ShelfwrightFiles {
 public:
  // Folders are not stored: one exists only as the front part of some key, so an empty folder
  // cannot be represented.
  std::map<std::string, std::string> files;
  // Entries end with a slash, as in locked/; the empty string means the current folder.
  std::set<std::string> readOnlyFolders;  // writes into these fail
  int writes = 0;

  bool readFile(const std::string& path, std::string& contents, std::string* error) override {
    const auto it = files.find(path);
    if (it == files.end()) {
      if (error) *error = path + ": No such file or directory";
      return false;
    }
    contents = it->second;
    return true;
  }
  bool writeFileAtomic(const std::string& path, std::string_view contents, std::string* error) override {
    const std::size_t slash = path.rfind('/');
    // Keeps the slash: locked/X gives locked/, and X gives the empty string. The folder need not
    // exist, so a write to out/ succeeds with nothing there yet.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (readOnlyFolders.count(folder)) {
      if (error) *error = path + ": Permission denied";
      return false;
    }
    ++writes;
    files[path] = std::string(contents);
    return true;
  }
  bool deleteFile(const std::string& path) override { return files.erase(path) > 0; }
  // Expects path without a closing slash; libs/ would search for libs// and find nothing.
  bool isFolder(const std::string& path) override {
    const std::string prefix = path + "/";
    for (const auto& [p, _] : files)
      if (p.starts_with(prefix)) return true;
    return false;
  }
  // path is "." or ends with a slash, because it serves unchanged as the prefix of the keys. A
  // folder without entries is an error, except for the current folder.
  bool listFolder(const std::string& path, std::vector<Entry>& entries, std::string* error) override {
    const std::string prefix = path == "." ? "" : path;
    std::set<std::string> names, folders;
    for (const auto& [p, _] : files) {
      if (!p.starts_with(prefix)) continue;
      // Under libs/, the key libs/a.desc leaves a.desc, a file, while libs/sub.desc/inner leaves
      // sub.desc/inner and counts as the folder sub.desc. The set lists that folder once, however
      // many files it holds.
      const std::string rest = p.substr(prefix.size());
      const std::size_t slash = rest.find('/');
      if (slash == std::string::npos) names.insert(rest);
      else folders.insert(rest.substr(0, slash));
    }
    if (names.empty() && folders.empty() && !prefix.empty()) {
      if (error) *error = path + ": No such file or directory";
      return false;
    }
    entries.clear();
    for (const auto& f : folders) entries.push_back({f, true});
    for (const auto& n : names) entries.push_back({n, false});
    // Names equal except for case fall back to byte order, so the listing, and with it the order
    // of the log, is fully determined.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      const int c = compareFoldedNames(a.name, b.name);
      return c != 0 ? c < 0 : a.name < b.name;
    });
    return true;
  }
};

const std::string kGood = "C\n0\nOBJ\n0\nHelp\nCmd, Long, (x)\nLong\n";
// The invalid type stands on the sixth line, the number in the expected messages.
const std::string kBad = "C\n0\nOBJ\n0\nHelp\nCmd, Pointer, (x)\nLong\n";

struct RunResult {
  int code = -1;
  std::string err;
};

RunResult run(FakeFiles& files, const std::vector<std::string>& args) {
  std::ostringstream err;
  RunResult r;
  r.code = runShelfwright(parseShelfwrightArguments(args), files, err);
  r.err = err.str();
  return r;
}

TEST(ShelfwrightArguments, Parsing) {
  ShelfwrightOptions o = parseShelfwrightArguments(
      {"/all", "/To", "out", "/compressed", "/CONSTANT", "web", "/constant", "WEB", "/nolog", "a.desc", "b.desc"});
  EXPECT_TRUE(o.processAll);
  EXPECT_TRUE(o.compress);
  EXPECT_TRUE(o.noLog);
  EXPECT_FALSE(o.showTitle);
  EXPECT_EQ(o.destination, "out/");  // a folder, so the separator is added
  EXPECT_EQ(o.descriptorPath, "b.desc");  // the later path wins
  // Both spellings are one constant, kept once and in upper case.
  EXPECT_EQ(o.constants.names(), std::vector<std::string>{"WEB"});

  // As the last parameter /TO has no value to take, and the destination stays empty.
  EXPECT_EQ(parseShelfwrightArguments({"lib.desc", "/TO"}).destination, "");
  EXPECT_EQ(parseShelfwrightArguments({"/TO", "out/", "lib.desc"}).destination, "out/");
  EXPECT_TRUE(parseShelfwrightArguments({"lib.desc", "/?"}).showTitle);
  // Reading stops at the first empty parameter.
  o = parseShelfwrightArguments({"/COMPRESSED", "", "lib.desc", "/?"});
  EXPECT_TRUE(o.compress);
  EXPECT_TRUE(o.descriptorPath.empty());
  EXPECT_FALSE(o.showTitle);
}

TEST(ShelfwrightRun, WritesTheLibraryIntoTheDestination) {
  FakeFiles f;
  // The library takes the descriptor's file name with a capital first letter, so this gives Math.
  // The extension is accepted in any case.
  f.files["src/math.DESC"] = kGood;
  f.files["src/math.js"] = "function tarn_Cmd() {}";  // found although the library is "Math"
  f.files["src/Math_DEBUG.js"] = "// dbg";
  const RunResult r = run(f, {"/TO", "out", "src/math.DESC"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(f.files.count("out/Math"));
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(f.files["out/Math"], view), ReadStatus::Ok);
  EXPECT_EQ(view.name, "Math");
  EXPECT_EQ(view.javaScript, "function tarn_Cmd() {}");
  EXPECT_EQ(view.debugJavaScript, "// dbg");
  // The log stays in the current folder although /TO sends the library elsewhere.
  EXPECT_EQ(f.files["QuorLibrariesMaker.log"], "---------------- Math ------------------------\r\n");
}

TEST(ShelfwrightRun, CompressedAndConstants) {
  FakeFiles f;
  f.files["lib.desc"] = "C\n0\nOBJ\n0\nH\nCompilerIf WEB\nWeb, (x)\nNone\nCompilerEndIf\n";
  f.files["Lib.js"] = std::string(3000, 'a');
  ASSERT_EQ(run(f, {"/COMPRESSED", "/CONSTANT", "web", "lib.desc"}).code, 0);
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(f.files["Lib"], view), ReadStatus::Ok);
  EXPECT_EQ(view.flags, kLibraryFlagCompressed);
  EXPECT_EQ(view.javaScript, std::string(3000, 'a'));
  // The only command stands inside the CompilerIf block, so finding it shows that the constant
  // given as web satisfied the test for WEB.
  ASSERT_EQ(view.commands.size(), 1u);
  EXPECT_EQ(view.commands[0].name, "Web");
}

struct FailureCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> args;
  std::string err;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ShelfwrightFailure : public testing::TestWithParam<FailureCase> {};

// Each failure prints its error naming the descriptor, exits 1 and writes no library.
TEST_P(ShelfwrightFailure, ReportsAndWritesNothing) {
  FakeFiles f;
  f.files = GetParam().files;
  f.readOnlyFolders.insert("locked/");
  const auto before = f.files;
  const RunResult r = run(f, GetParam().args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, GetParam().err);
  for (const auto& [path, _] : f.files) {
    // The log is the one file that a failed run may add.
    if (path != "QuorLibrariesMaker.log") {
      EXPECT_TRUE(before.count(path)) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShelfwrightFailure,
    testing::Values(
        FailureCase{"NotADescriptorName", {{"readme.txt", kGood}}, {"readme.txt"},
                    "readme.txt: Error at line 0: The Library Descriptor filename must ending by '.Desc'\n"},
        FailureCase{"NoFileName", {}, {"some/folder/"},
                    "some/folder/: Error at line 0: The Library Descriptor filename must ending by '.Desc'\n"},
        FailureCase{"MissingDescriptor", {}, {"gone.desc"}, "gone.desc: Error at line 0: Can't open the .Desc file !\n"},
        FailureCase{"DescriptorError", {{"d/x.desc", kBad}, {"d/X.js", "js"}}, {"d/x.desc"},
                    "d/x.desc: Error at line 6: 'Pointer' is not a valid argument type\n"},
        FailureCase{"MissingJavaScript", {{"d/x.desc", kGood}}, {"d/x.desc"},
                    "d/x.desc: Error at line 7: Can't open the main .js: d/X.js\n"},
        FailureCase{"CannotCreate", {{"x.desc", kGood}, {"X.js", "js"}}, {"/TO", "locked", "x.desc"},
                    "x.desc: Error at line 7: Can't create the library file:\nlocked/X: Permission denied\n"},
        FailureCase{"MissingFolderWithAll", {}, {"/ALL", "nowhere/"},
                    "Can't read the folder nowhere/: nowhere/: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShelfwrightRun, FailedWriteKeepsTheOldLibrary) {
  FakeFiles f;
  f.files["x.desc"] = kGood;
  f.files["X"] = "old library";
  ASSERT_EQ(run(f, {"x.desc"}).code, 1);  // no X.js
  EXPECT_EQ(f.files["X"], "old library");
}

TEST(ShelfwrightRun, AllProcessesEveryDescriptorAndFailsIfAnyFails) {
  FakeFiles f;
  f.files["QuorLibrariesMaker.log"] = "old run\r\n";
  f.files["libs/a.desc"] = kBad;  // first in order, fails
  f.files["libs/A.js"] = "a";
  f.files["libs/B.DESC"] = kGood;
  f.files["libs/B.js"] = "b";
  f.files["libs/c.desc"] = kGood;
  f.files["libs/C.js"] = "c";
  f.files["libs/notes.txt"] = "not a descriptor";
  // Listed as a folder, so it has to be left out in spite of its name; taken as a descriptor it
  // would add an error or a log entry.
  f.files["libs/sub.desc/inner"] = "a folder named like a descriptor";
  // The folder is given without its slash, yet the error text is expected to show libs/ before the
  // file name.
  const RunResult r = run(f, {"/ALL", "/TO", "out/", "libs"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "libs/a.desc: Error at line 6: 'Pointer' is not a valid argument type\n");
  // A is missing here but present in the log expected below, so the log entry does not depend on
  // success.
  EXPECT_FALSE(f.files.count("out/A"));
  EXPECT_TRUE(f.files.count("out/B"));
  EXPECT_TRUE(f.files.count("out/C"));
  // The log starts afresh and lists every descriptor in folder order.
  EXPECT_EQ(f.files["QuorLibrariesMaker.log"],
            "---------------- A ------------------------\r\n"
            "---------------- B ------------------------\r\n"
            "---------------- C ------------------------\r\n");
}

TEST(ShelfwrightRun, AllEdgeCases) {
  FakeFiles f;
  f.files["QuorLibrariesMaker.log"] = "old";
  // Makes the folder exist without giving the run a descriptor to process.
  f.files["empty/readme.txt"] = "x";
  // No descriptors: success; the log is still deleted, and /NOLOG writes none.
  EXPECT_EQ(run(f, {"/ALL", "/NOLOG", "empty/"}).code, 0);
  EXPECT_FALSE(f.files.count("QuorLibrariesMaker.log"));

  f.files["here.desc"] = kGood;
  f.files["Here.js"] = "h";
  // With /ALL the file name does not matter and need not exist. This path has no folder part,
  // which selects the current folder.
  const RunResult r = run(f, {"/ALL", "/NOLOG", "anything.desc"});  // the current folder
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(f.files.count("Here"));
  EXPECT_FALSE(f.files.count("QuorLibrariesMaker.log"));
}

}  // namespace
}  // namespace tw::lib
