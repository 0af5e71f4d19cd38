// The staged Tarnwick program writing its preference file.
#include "os/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

std::string readAll(const std::string& path) {
  std::string bytes;
  os::readFile(path, bytes);
  return bytes;
}

struct IdeRun {
  test::TempFolder home;
  test::IdeLaunch launch;
  IdeRun() {
    launch.configHome = home / "config";
    launch.dataHome = home / "data";
    launch.xvfb = test::HaveXvfb();
    os::createFolderChain(launch.configHome);
  }
  os::ProcessResult start(std::vector<std::string> arguments) {
    launch.arguments = std::move(arguments);
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.setEnvironment.push_back({"TW_TEST_CLOSE", "1"});
    o.timeoutMs = 90000;
    return os::runProcess(o);
  }
};

TEST(PreferencesProgram, AFileNamedWithPIsMadeWithItsFoldersAndASecondRunLeavesItUnchanged) {
  IdeRun run;
  const std::string path = run.home / "made/on/save/p.prefs";
  const os::ProcessResult first = run.start({"/P", path, "/NOEXT"});
  ASSERT_TRUE(first.ok()) << first.output;
  const std::string once = readAll(path);
  ASSERT_FALSE(once.empty());
  EXPECT_EQ(once.rfind("\xEF\xBB\xBF\r\n;  Quorvel IDE Preference File\r\n; \r\n; \r\n[Global]\r\nVersion = 640\r\n", 0), 0u);
  EXPECT_NE(once.find("[Debugger]\r\n"), std::string::npos);
  const os::ProcessResult second = run.start({"/P", path, "/NOEXT"});
  ASSERT_TRUE(second.ok()) << second.output;
  EXPECT_EQ(readAll(path), once);
}

TEST(PreferencesProgram, WithoutPTheFileIsMadeInTheConfigurationFolder) {
  IdeRun run;
  const os::ProcessResult r = run.start({"/NOEXT"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(os::isRegularFile(run.launch.configHome + "/tarnwick/Tarnwick.prefs"));
}

}  // namespace
}  // namespace tw::ide
