/*
 * Checks how the home folder is derived from the program path, and which variables a child process
 * receives after SetChildEnvironment(). The environment tests prepare variables and gState, make
 * that call, then run env as a child and parse its output into a map. The environment and gState
 * belong to the whole process, so the fixture saves the variables and settings it touches and puts
 * them back.
 */
#include "entry.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "os/files.h"
#include "os/process.h"
#include "state.h"

namespace tw::compiler {
namespace {

TEST(HomeFolderTest, IsTheProgramFolderWithoutItsLastFolder) {
  EXPECT_EQ(HomeFolderOf("/opt/t/compilers/twcompiler"), "/opt/t/");
  EXPECT_EQ(HomeFolderOf("/home/u/build/home/compilers/twcompiler"), "/home/u/build/home/");
}

// The environment as a child started by the compiler sees it.
std::map<std::string, std::string> ChildEnvironment() {
  os::ProcessOptions options;
  options.program = "env";
  os::ProcessResult r = os::runProcess(options);
  EXPECT_TRUE(r.ok()) << r.error;
  std::map<std::string, std::string> env;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first '=', so a value may contain more of them. Lines without one are skipped.
    auto equals = line.find('=');
    if (equals != std::string::npos) env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return env;
}

class ChildEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A variable that was unset is saved as an empty optional, which lets TearDown unset it again
    // instead of leaving it as an empty string.
    for (const char* name : {"PATH", "JAVA_HOME", "TARNWICK_HOME", "ANDROID_HOME"}) saved_[name] = os::getEnv(name);
    ASSERT_TRUE(os::makeTempFolder("tw-env-", home_));
    home_ += "/";
    // These must exist on disk, because PATH receives only existing folders.
    for (const char* f : {"android/nodejs", "android/android/sdk/platform-tools", "jdk/bin"})
      ASSERT_TRUE(os::createFolderChain(home_ + f));
    gState.paths.home = home_;
    settings_ = gState.settings;
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) os::setEnv(name, *value);
      else os::unsetEnv(name);
    }
    gState.settings = settings_;
    os::deleteFolder(home_);
  }

  std::map<std::string, std::optional<std::string>> saved_;
  std::string home_;
  CompilerSettings settings_;
};

TEST_F(ChildEnvironmentTest, WithoutJdk) {
  // Set beforehand to show that a missing JDK setting removes an inherited value.
  os::setEnv("JAVA_HOME", "/somewhere/java");
  gState.settings.JDK.reset();
  os::setEnv("PATH", "/usr/bin:relative/bin:.::/no/such/folder:/bin:");
  SetChildEnvironment();
  auto env = ChildEnvironment();
  EXPECT_EQ(env["TARNWICK_HOME"], home_);
  EXPECT_EQ(env["ANDROID_HOME"], home_ + "android/android/sdk");
  EXPECT_EQ(env.count("JAVA_HOME"), 0u);
  // Only the folders that exist, then the inherited ones that are absolute and exist.
  EXPECT_EQ(env["PATH"], home_ + "android/nodejs:" + home_ + "android/android/sdk/platform-tools:/usr/bin:/bin");
}

TEST_F(ChildEnvironmentTest, WithJdk) {
  gState.settings.JDK = home_ + "jdk";
  SetChildEnvironment();
  auto env = ChildEnvironment();
  EXPECT_EQ(env["JAVA_HOME"], home_ + "jdk");
  EXPECT_EQ(env["PATH"].rfind(home_ + "jdk/bin:" + home_ + "android/nodejs:", 0), 0u) << env["PATH"];

  // A relative folder never goes on PATH.
  os::setEnv("PATH", *saved_["PATH"]);
  // PATH was put back first because the earlier call had added the absolute jdk/bin, which the
  // search below would find.
  gState.settings.JDK = "jdk";
  SetChildEnvironment();
  env = ChildEnvironment();
  EXPECT_EQ(env["JAVA_HOME"], "jdk");
  EXPECT_EQ(env["PATH"].find("jdk/bin"), std::string::npos);
}

}  // namespace
}  // namespace tw::compiler
