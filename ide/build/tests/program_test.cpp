// The staged Tarnwick program with the staged compiler: it starts the compiler, shows what
// the compiler says it is, and leaves nothing behind in its temporary folder.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

TEST(Program, StartsTheCompilerAndRemovesItsPrivateFolder) {
  test::TempFolder home, tmp;
  const std::string steps = home / "steps";
  const std::string dump = home / "main.txt";
  test::writeBytes(steps, "wait-text 2 60000 Tarnwick 4.00 (\ndump 2 " + dump + "\nclose\n");
  os::ProcessOptions o;
  o.program = TW_HOME_DIR "/Tarnwick";
  o.arguments = {"/NOEXT"};
  o.timeoutMs = 120000;
  o.setEnvironment = {{"XDG_CONFIG_HOME", home / "config"}, {"XDG_DATA_HOME", home / "data"},
                      {"TMPDIR", tmp.path()},               {"QT_QPA_PLATFORM", "offscreen"},
                      {"TW_TEST_STEPS", steps}};
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string text = test::readBytes(dump);
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find("\"Tarnwick 4.00 ("), std::string::npos) << first;
  // The private folder of the run (and the compile copies in it) is gone; Qt keeps its own.
  for (const std::string& name : test::namesIn(tmp.path())) EXPECT_NE(name.rfind("tarnwick-", 0), 0u) << name;
}

}  // namespace
}  // namespace tw::ide
