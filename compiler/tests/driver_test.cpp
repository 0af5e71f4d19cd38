/*
 * Runs CompileProgram() on prepared compiler state and checks what it leaves behind: the settings
 * it filled in, the console text, the error and the files on disk. The fixture gives each test its
 * own temporary root with a private home and a src folder, and points the shared gState and the
 * console at them. No test supplies program text, so the messages report 0 lines. A test that
 * compiles repeatedly calls ResetCompilation() between runs and assigns fresh CompilerSettings
 * itself, because a reset keeps settings such as CHECK.
 */
#include "driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "memory.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "program_fixture.h"

namespace tw::compiler {
namespace {

// One compilation in a private installation and source folder, its console captured.
class DriverTest : public ::testing::Test {
 protected:
  // The current folder is saved first because a compilation leaves the process in the compiler
  // folder. The final slash on root_ lets the tests build paths by plain concatenation.
  void SetUp() override {
    cwd_ = os::currentDirectory();
    ASSERT_TRUE(os::makeTempFolder("tw-driver-", root_));
    root_ += "/";
    // Every compilation ends with the post-processor run.
    ASSERT_NO_FATAL_FAILURE(programs::MakePrivateHome(root_, {"home/libraries/javascript", "src/res/sub"}));
    ASSERT_TRUE(os::writeFileAtomic(root_ + "home/libraries/javascript/lib.js", "// lib"));
    ASSERT_TRUE(os::writeFileAtomic(root_ + "src/res/sub/a.txt", "a"));
    ASSERT_TRUE(os::writeFileAtomic(root_ + "src/icon.png", "png"));
    programs::StartCompilerState();
    programs::UsePrivateHome(root_);
    programs::CaptureConsole(out_, 1);
  }
  // Moves back to the saved folder before deleting root_, so the process isn't left standing in a
  // deleted folder.
  void TearDown() override {
    ResetCompilation();
    gState.settings = CompilerSettings{};
    programs::ReleaseConsole(out_);
    os::setCurrentDirectory(cwd_);
    os::deleteFolder(root_);
  }
  std::string Console() {
    return programs::ReadConsole(out_);
  }

  std::string root_, cwd_;
  std::FILE* out_ = nullptr;
};

TEST_F(DriverTest, WebBuildDefaultsAndMessages) {
  // Switched on so that the check below sees the compilation turn it off, not a value that was
  // never set.
  gState.settings.OPTIMIZEJS = true;
  CompileProgram();
  const CompilerSettings& s = gState.settings;
  EXPECT_EQ(gState.error.number, 0);
  EXPECT_EQ(*s.OUTPUT, "tarnwick.html");
  EXPECT_EQ(*s.JAVASCRIPT, "tarnwick.js");
  EXPECT_EQ(*s.APPNAME, "TarnApp");
  EXPECT_EQ(*s.LIBRARYPATH, "/tarnwick/libraries/javascript/");
  EXPECT_FALSE(s.OPTIMIZEJS);
  EXPECT_EQ(gState.fullOutputPath, root_ + "src/tarnwick.html");
  EXPECT_EQ(gState.outputFolder, root_ + "src/");
  EXPECT_EQ(Console(), "Starting compilation...\n0 lines processed.\nNo resource directory specified.\n");
  // The private work folder is gone, and the compiler folder is current.
  EXPECT_FALSE(gState.workFolder.empty());
  // This proves a deletion only together with the line above, which shows that a work folder had
  // been chosen.
  EXPECT_FALSE(os::pathExists(gState.workFolder));
  EXPECT_EQ(os::withTrailingSeparator(os::currentDirectory()), gState.paths.compilerFolder);
}

TEST_F(DriverTest, LibraryPathGetsAFinalSeparator) {
  struct Case {
    TextSetting libraryPath, copyLibraries;
    const char* expected;
  };
  // A trailing slash or backslash counts as a separator, so "libs" gains one while "libs/" and
  // "libs\\" stay as they are. An empty path gives way to COPYLIBRARIES, so "copied" becomes
  // "copied/". With neither set, the default path appears.
  const Case cases[] = {{"libs", {}, "libs/"},
                        {"libs/", {}, "libs/"},
                        {"libs\\", {}, "libs\\"},
                        {"", "copied", "copied/"},
                        {{}, {}, "/tarnwick/libraries/javascript/"}};
  for (const Case& c : cases) {
    gState.settings = CompilerSettings{};
    // The path is filled in for a syntax check too, so the rows need no output files.
    gState.settings.CHECK = true;
    gState.settings.LIBRARYPATH = c.libraryPath;
    gState.settings.COPYLIBRARIES = c.copyLibraries;
    CompileProgram();
    EXPECT_EQ(*gState.settings.LIBRARYPATH, c.expected);
    ResetCompilation();
  }
}

TEST_F(DriverTest, CheckOnlyProducesNothing) {
  gState.settings.CHECK = true;
  // Names a folder that exists, so the exact console text below shows that a check skips the copy
  // step altogether.
  gState.settings.RESOURCEDIRECTORY = "res";
  CompileProgram();
  EXPECT_EQ(Console(), "Starting syntax check...\nSyntax check finished without error (0 lines).\n");
  EXPECT_EQ(gState.noOutputCounter, 1);
  EXPECT_FALSE(os::pathExists(root_ + "src/tarnwick.html"));
  EXPECT_TRUE(gState.workFolder.empty());
}

TEST_F(DriverTest, CopiesResourcesLibrariesAndIcon) {
  CompilerSettings& s = gState.settings;
  // The output lies outside src so that copies landing beside the page can be told from the
  // originals. Resources are looked up from src and keep their relative name: src/res/sub/a.txt
  // arrives as out/res/sub/a.txt.
  s.OUTPUT = root_ + "out/page.html";
  ASSERT_TRUE(os::createFolderChain(root_ + "out"));
  s.RESOURCEDIRECTORY = "res/";
  s.COPYLIBRARIES = "deps/js";
  s.ICON = "icon.png";
  CompileProgram();
  EXPECT_EQ(gState.error.number, 0) << gState.error.message;
  EXPECT_TRUE(os::isRegularFile(root_ + "out/res/sub/a.txt"));
  EXPECT_TRUE(os::isRegularFile(root_ + "out/deps/js/lib.js"));
  // The copy takes a fixed base name but keeps the extension of icon.png.
  EXPECT_TRUE(os::isRegularFile(root_ + "out/favicon.png"));
  EXPECT_EQ(*s.LIBRARYPATH, "deps/js/");
  std::string console = Console();
  EXPECT_NE(console.find("Copying resource directory (res/)...\n"), std::string::npos) << console;
  EXPECT_NE(console.find("Copying javascript dependencies to '" + root_ + "out/deps/js'...\n"), std::string::npos)
      << console;
}

TEST_F(DriverTest, FailedCopiesSetTheirErrors) {
  struct Case {
    const char* name;
    TextSetting resources, icon;
    int error;
    std::string message;
  };
  // The resource message gives the full path, resolved against src, while the icon message repeats
  // the setting as written.
  const Case cases[] = {
      {"resources", "nothere", {}, 328, "Resources directory copy failed (" + root_ + "src/nothere)."},
      {"icon", {}, "missing.png", 312, "Icon file copy failed (missing.png)."},
  };
  for (const Case& c : cases) {
    // Without fresh settings the missing resource folder of the first row would still be set in
    // the second.
    gState.settings = CompilerSettings{};
    gState.settings.RESOURCEDIRECTORY = c.resources;
    gState.settings.ICON = c.icon;
    CompileProgram();
    EXPECT_EQ(gState.error.number, c.error) << c.name;
    EXPECT_EQ(gState.error.message, c.message) << c.name;
    EXPECT_EQ(gState.error.reportMark, 1) << c.name;
    // The work folder goes also after an error in a file step.
    EXPECT_FALSE(os::pathExists(gState.workFolder)) << c.name;
    ResetCompilation();
  }
}

TEST_F(DriverTest, KeptAndCustomWorkFolders) {
  gState.settings.KEEPAPPDIR = true;
  CompileProgram();
  std::string kept = gState.workFolder;
  EXPECT_TRUE(os::isFolder(kept));
  EXPECT_NE(Console().find("Temp app directory stored: " + kept + "\n"), std::string::npos);
  // KEEPAPPDIR leaves the folder on disk, so the test has to remove it itself.
  os::deleteFolder(kept);
  ResetCompilation();

  gState.settings = CompilerSettings{};
  gState.settings.CUSTOMAPPDIR = "build";
  CompileProgram();
  EXPECT_EQ(gState.workFolder, root_ + "src/build/");
  EXPECT_TRUE(os::isFolder(root_ + "src/build"));  // a custom folder is never deleted
}

// The app defaults are in place even though the run ends in an error, and the empty work folder
// shows how early it stopped.
TEST_F(DriverTest, AppDefaultsAndChecks) {
  CompilerSettings& s = gState.settings;
  s.ANDROID = true;
  s.OUTPUT = "a.apk";
  CompileProgram();
  EXPECT_EQ(gState.error.number, 341);
  EXPECT_TRUE(gState.appBuild);
  EXPECT_EQ(*s.ICON, gState.paths.compilerFolder + "tarn.png");
  EXPECT_EQ(*s.STARTUPIMAGE, gState.paths.compilerFolder + "splashscreen.png");
  EXPECT_EQ(*s.STARTUPCOLOR, "#ffffff");
  EXPECT_EQ(*s.ORIENTATION, "any");
  EXPECT_EQ(*s.COPYLIBRARIES, "tarnlibraries");
  EXPECT_TRUE(gState.workFolder.empty());  // stopped before any file step
}

TEST_F(DriverTest, ResetStartsTheNextCompilationClean) {
  gState.settings.SOURCEALIAS = "alias.tw";
  gState.settings.PREPROCESS = "pre.tw";
  gState.settings.CHECK = true;
  SetCompileError(MsgSyntaxError);
  gState.error.inactiveBranch = true;
  // The error set beforehand ends the run early. Without it, CHECK would raise noOutputCounter to
  // 1, as in CheckOnlyProducesNothing.
  CompileProgram();
  EXPECT_EQ(gState.noOutputCounter, 0);  // stopped before it was raised
  // Written by hand so that the reset has nonzero values to clear.
  gState.noOutputCounter = 2;
  gState.line.currentLine = 17;
  ResetCompilation();
  EXPECT_EQ(gState.error.number, 0);
  EXPECT_EQ(gState.error.reportMark, 0);
  EXPECT_FALSE(gState.error.inactiveBranch);
  EXPECT_EQ(gState.noOutputCounter, 0);
  EXPECT_EQ(gState.line.currentLine, 0);
  // The resting value here is -1, not 0 as for currentLine.
  EXPECT_EQ(gState.line.includeFileLine, -1);
  EXPECT_FALSE(gState.settings.SOURCEALIAS.has_value());
  EXPECT_TRUE(gState.settings.CHECK);  // settings stay
  EXPECT_EQ(CompilationHeap().BlockCount(), 0u);
}

}  // namespace
}  // namespace tw::compiler
