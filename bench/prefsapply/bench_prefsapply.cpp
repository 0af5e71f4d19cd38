// Apply of the preferences window as a person feels it: the staged IDE under Xvfb with openbox
// holds ten sources of 5,000 lines; "Use real Tab" is toggled and applied five times, each timed
// from the click on Apply until the window shows Apply disabled again (every source restyled,
// the file saved, the compiler restarted). Goal: 1 s. A run that fails prints no figure and
// ends non-zero.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"
#include "timing.h"

namespace {

using tw::bench::Fail;

std::string source(int index) {
  std::string text;
  for (int line = 0; line < 5000; line += 5)
    text += "Procedure P" + std::to_string(index) + "_" + std::to_string(line) + "(a.l)\r\n  If a > " +
            std::to_string(line) + "\r\n    a + 1 ; count\r\n  EndIf\r\nEndProcedure\r\n";
  return text;
}

}  // namespace

int main() {
  if (!tw::test::HaveXvfb() || !tw::test::HaveOpenbox()) Fail("xvfb-run and openbox are needed");
  tw::test::TempFolder home("tw-bench-prefsapply-");
  const std::string times = home / "times";
  tw::test::IdeLaunch launch;
  launch.configHome = home / "config";
  launch.dataHome = home / "data";
  launch.runtimeDir = home / "runtime";
  if (!tw::os::createFolderChain(launch.configHome) || !tw::os::createFolderChain(launch.runtimeDir))
    Fail("cannot make the run's folders");
  ::chmod(launch.runtimeDir.c_str(), 0700);
  launch.arguments = {"/NOEXT", "/P", home / "p.prefs"};
  for (int i = 0; i < 10; ++i) {
    const std::string file = home / ("s" + std::to_string(i) + ".tw");
    if (!tw::os::writeFileAtomic(file, source(i))) Fail("cannot write the sources");
    launch.arguments.push_back(file);
  }
  std::string steps = "wait-window 2\nwait-text 2 120000 \"s9.tw\"\npause 1000\nactivate\ncommand 15\nwait-window 4\n";
  for (int i = 0; i < 5; ++i) steps += "key-to 4 PageDown\n";
  steps += "pause 300\n";
  for (int i = 0; i < 5; ++i)
    steps += "click 184 6 8\npause 200\nclick 86 10 8\ntime-text 4 60000 " + times + " \"Apply\" 0 disabled\n";
  steps += "key-to 4 Escape\npause 300\nanswer 7\nclose\n";
  if (!tw::os::writeFileAtomic(home / "steps", steps)) Fail("cannot write the steps");
  launch.steps = home / "steps";
  launch.xvfb = true;
  launch.windowManager = true;
  launch.screen = "1280x900x24";
  tw::os::ProcessOptions o = tw::test::IdeProcessOptions(launch);
  o.timeoutMs = 600000;
  const tw::os::ProcessResult r = tw::os::runProcess(o);
  if (!r.ok()) Fail("the staged IDE's run failed: " + r.output);
  std::string text;
  if (!tw::os::readFile(times, text)) Fail("the run wrote no times");
  const std::vector<double> runs = tw::bench::FiguresOfLines(text);
  if (runs.size() != 5) Fail("the run timed " + std::to_string(runs.size()) + " of 5 applies");
  std::string saved;
  if (!tw::os::readFile(home / "p.prefs", saved) || saved.find("RealTab = 1\r\n") == std::string::npos)
    Fail("the file does not hold the applied setting");
  std::printf("preferences Apply over 10 sources of 5,000 lines in the staged IDE under Xvfb: %.1f ms (goal 1000 ms)\n",
              tw::bench::Median(runs));
  return 0;
}
