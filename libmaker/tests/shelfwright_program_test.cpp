// The staged program, run as a user runs it.
#include <gtest/gtest.h>

#include "libmaker/library_file.h"
#include "os/files.h"
#include "os/process.h"
#include "test_util.h"
#include "testsupport/temp_folder.h"

namespace tw::lib {
namespace {

const std::string kProgram = std::string(TW_HOME_DIR) + "/Shelfwright";

// Each test gets its own temporary folder as working directory, so relative arguments, the
// libraries and the log all resolve inside it.
class ShelfwrightProgram : public testing::Test {
 protected:
  // Waits at most 60000 ms. The output in the result also carries the error text, which the
  // failure tests compare.
  os::ProcessResult run(std::vector<std::string> args) {
    os::ProcessOptions o;
    o.program = kProgram;
    o.arguments = std::move(args);
    o.workingDirectory = dir_;
    o.timeoutMs = 60000;
    return os::runProcess(o);
  }
  // to is appended directly to dir_, so it has to be empty or end with a slash. The ASSERTs leave
  // only this helper; after a failed copy the calling test goes on.
  void copySmall(const std::string& to) {
    ASSERT_TRUE(os::createFolderChain(dir_ + to));
    for (const char* name : {"small.desc", "Small.js", "Small_DEBUG.js"})
      ASSERT_TRUE(os::copyFile(test::kSmallDir + name, dir_ + to + name));
  }
  std::string read(const std::string& path) {
    std::string s;
    os::readFile(dir_ + path, s);
    return s;
  }

  // Has to be declared before dir_: members are initialized in this order, and dir_ asks folder_
  // for its path.
  tw::test::TempFolder folder_;
  const std::string dir_ = folder_.path() + "/";
};

TEST_F(ShelfwrightProgram, TitleAndWindowMode) {
  os::ProcessResult r = run({"lib.desc", "/?"});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.output, "Tarnwick Libraries Maker v3.30\n");

  // Without a descriptor the window opens, whatever the options; with no display it cannot.
  os::ProcessOptions o;
  o.program = kProgram;
  o.arguments = {"/COMPRESSED"};
  o.workingDirectory = dir_;
  o.timeoutMs = 60000;
  o.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  r = os::runProcess(o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output,
            "Shelfwright: no display for the window mode; give a descriptor path to run without a window\n");
  EXPECT_FALSE(os::pathExists(dir_ + "Shelfwright.prefs"));
}

TEST_F(ShelfwrightProgram, WritesTheGoldenLibrary) {
  copySmall("src/");
  ASSERT_TRUE(os::createFolderChain(dir_ + "out"));
  // The destination is given without a slash, and the program has to add it. The log is expected
  // in the working directory, not in out.
  const os::ProcessResult r = run({"/TO", "out", "src/small.desc"});
  EXPECT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(read("out/Small"), test::readTestFile(test::kSmallDir + "expected/Small"));
  EXPECT_EQ(read("QuorLibrariesMaker.log"), "---------------- Small ------------------------\r\n");
}

// The build's library step runs where no display is: the command line starts no Qt
// application, so no platform plugin is looked for (Qt would report each it loads).
TEST_F(ShelfwrightProgram, CommandLineNeedsNoDisplay) {
  copySmall("src/");
  ASSERT_TRUE(os::createFolderChain(dir_ + "out"));
  os::ProcessOptions o;
  o.program = kProgram;
  o.arguments = {"/ALL", "/NOLOG", "/TO", "out", "src/"};
  o.workingDirectory = dir_;
  o.timeoutMs = 60000;
  o.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  o.setEnvironment = {{"QT_DEBUG_PLUGINS", "1"}};
  const os::ProcessResult r = os::runProcess(o);
  EXPECT_TRUE(r.ok()) << r.output;
  // Plugin messages from Qt would land in this output, so the empty text shows that no platform
  // plugin was looked for.
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(read("out/Small"), test::readTestFile(test::kSmallDir + "expected/Small"));
}

TEST_F(ShelfwrightProgram, CompressedLibraryReadsBack) {
  copySmall("");
  ASSERT_TRUE(run({"/COMPRESSED", "/NOLOG", "small.desc"}).ok());
  const std::string bytes = read("Small");
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  EXPECT_EQ(view.flags, kLibraryFlagCompressed);
  EXPECT_EQ(view.javaScript, test::readTestFile(test::kSmallDir + "Small.js"));
  EXPECT_FALSE(os::pathExists(dir_ + "QuorLibrariesMaker.log"));
}

TEST_F(ShelfwrightProgram, ErrorsGoToStandardErrorWithExitCode1) {
  copySmall("libs/");
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "libs/zz.desc", "C\n0\nOBJ\n0\nH\nF, Pointer\nNone\n"));
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "libs/Zz.js", "js"));
  os::ProcessResult r = run({"/ALL", "libs/"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "libs/zz.desc: Error at line 6: 'Pointer' is not a valid argument type\n");
  // zz.desc fails, yet small.desc from the same folder is still built; the exit code 1 stands for
  // the whole run. Without /TO the libraries go to the working directory, not to libs/.
  EXPECT_TRUE(os::pathExists(dir_ + "Small"));
  EXPECT_FALSE(os::pathExists(dir_ + "Zz"));

  r = run({"libs/readme.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "libs/readme.txt: Error at line 0: The Library Descriptor filename must ending by '.Desc'\n");
}

// A library that cannot be written names its file once, with the system's reason.
TEST_F(ShelfwrightProgram, AMissingDestinationFolderIsNamedWithTheReason) {
  copySmall("src/");
  const os::ProcessResult r = run({"/NOLOG", "/TO", "nowhere", "src/small.desc"});
  EXPECT_EQ(r.exitCode, 1);
  const std::size_t at = r.output.find("Can't create the library file:\nnowhere/Small: No such file or directory\n");
  EXPECT_NE(at, std::string::npos) << r.output;
  // Searches again from just behind the start of the first hit; finding nothing means the path is
  // printed once.
  EXPECT_EQ(r.output.find("nowhere/Small", r.output.find("nowhere/Small") + 1), std::string::npos) << r.output;
  EXPECT_FALSE(os::pathExists(dir_ + "nowhere"));
}

// Descriptors written on Windows in its 8-bit code page still give UTF-8 texts.
TEST_F(ShelfwrightProgram, Windows1252DescriptorBecomesUtf8) {
  // 0xE9 followed by a newline is not valid UTF-8, so the text has to be converted and cannot be
  // copied as it stands.
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "cafe.desc", "C\n0\nOBJ\n0\nCaf\xE9\nF, (Cr\xE8me)\nNone\n"));
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "Cafe.js", "js"));
  ASSERT_TRUE(run({"cafe.desc"}).ok());
  const std::string bytes = read("Cafe");
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(bytes, view), ReadStatus::Ok);
  // 0xE9 is 3 * 64 + 0x29, which UTF-8 writes as 0xC3 0xA9. The command help goes the same way
  // from 0xE8 to 0xC3 0xA8.
  EXPECT_EQ(view.helpName, "Caf\xC3\xA9");
  ASSERT_EQ(view.commands.size(), 1u);
  EXPECT_EQ(view.commands[0].help, "(Cr\xC3\xA8me)");
}

// The build rule that makes libraries from a folder of descriptors.
TEST(ShelfwrightBuildRule, MadeTheGoldenLibrary) {
  EXPECT_EQ(test::readTestFile(std::string(TW_BINARY_DIR) + "/libmaker/made/Small"),
            test::readTestFile(test::kSmallDir + "expected/Small"));
}

}  // namespace
}  // namespace tw::lib
