// The Find window of the real program, opened from the menu: Find (36) and Replace (40).
#include "os/files.h"
#include "os/process.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

namespace {

using namespace tw;

const std::string kProgram = TW_HOME_DIR "/Tarnwick";

// Options for one run of the program with config, data and runtime directories inside a temporary
// home, so neither the user's settings nor a running instance can affect it. TW_TEST_STEPS names
// the script that drives it.
os::ProcessOptions ideOptions(const QTemporaryDir& home, const std::string& steps) {
  os::ProcessOptions o;
  o.program = kProgram;
  o.arguments = {"/NOEXT"};
  o.timeoutMs = 60000;
  o.setEnvironment = {{"XDG_CONFIG_HOME", (home.path() + "/config").toStdString()},
                      {"XDG_DATA_HOME", (home.path() + "/data").toStdString()},
                      {"XDG_RUNTIME_DIR", home.path().toStdString()},  // an instance lock of its own
                      {"TW_TEST_STEPS", steps}};
  // The caller's display settings are removed so that each test chooses its own: the first sets
  // the offscreen platform, the second gets a display from xvfb-run.
  o.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TW_TEST_FAULTS"};
  return o;
}

// A failed read is recorded but does not stop the test, because ASSERT macros need a function that
// returns void.
std::string read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(os::readFile(path, text)) << path;
  return text;
}

bool has(const std::string& dump, const std::string& part) { return dump.find(part) != std::string::npos; }

// The state and the disabled mark of one gadget's dump line.
std::string line(const std::string& dump, int gadget) {
  // The blanks around the number keep 53 from matching 536. The first line that holds it wins.
  const std::string key = " " + std::to_string(gadget) + " ";
  for (std::size_t at = 0; at < dump.size();) {
    const std::size_t end = dump.find('\n', at);
    // For a last line without a newline, end is npos and substr stops at the end of the text.
    const std::string l = dump.substr(at, end - at);
    if (l.find(key) != std::string::npos) return l;
    at = end == std::string::npos ? dump.size() : end + 1;
  }
  return {};
}

// The program runs the whole script by itself and leaves a dump at each stage; the checks start
// only after it has ended.
TEST(FindWindowProgram, ReplaceChecksDoReplaceAndFindUnchecksIt) {
  QTemporaryDir home;
  const std::string dir = home.path().toStdString();
  const std::string steps = dir + "/steps";
  // Each wait-window lets a window appear before the next step uses it. The last two steps close
  // the Find window and the main window, so the program ends before the timeout.
  ASSERT_TRUE(os::writeFileAtomic(steps,
                                  "wait-window 2\n"
                                  "command 40\n"
                                  "wait-window 7\n"
                                  "dump 7 " + dir + "/replace.txt\n"
                                  // A click on DoReplace that unchecks it.
                                  "gadget 7 536 0 0\n"
                                  "dump 7 " + dir + "/toggled.txt\n"
                                  // Find while it is open brings it to the front: still one window.
                                  "command 36\n"
                                  "dump 7 " + dir + "/again.txt\n"
                                  // Escape's event closes it; Find opens it again without replace.
                                  "command 547 7\n"
                                  "command 36\n"
                                  "wait-window 7\n"
                                  "dump 7 " + dir + "/find.txt\n"
                                  "close 7\n"
                                  "close\n"));
  const os::ProcessResult r = os::runProcess([&] {
    os::ProcessOptions o = ideOptions(home, steps);
    o.setEnvironment.push_back({"QT_QPA_PLATFORM", "offscreen"});
    // The shared options unset this variable, so it is taken off that list as well as set; with
    // the name in both lists the result would depend on which is applied last.
    std::erase(o.unsetEnvironment, std::string("QT_QPA_PLATFORM"));
    return o;
  }());
  ASSERT_TRUE(r.ok()) << r.output;

  const std::string replace = read(dir + "/replace.txt");
  // rfind with position 0 looks only at the start of the text, so this is a "begins with" test.
  EXPECT_EQ(replace.rfind("window 7 \"Find/Replace\" ", 0), 0u) << replace;
  EXPECT_TRUE(has(line(replace, 536), "\"Replace with: \" 1")) << replace;
  // These three gadgets follow the checkbox: enabled while it is checked, disabled in the later
  // dumps where it is not.
  for (int g : {535, 545, 546}) EXPECT_FALSE(has(line(replace, g), " disabled")) << g << "\n" << replace;

  const std::string toggled = read(dir + "/toggled.txt");
  EXPECT_TRUE(has(line(toggled, 536), "\"Replace with: \" 0")) << toggled;
  for (int g : {535, 545, 546}) EXPECT_TRUE(has(line(toggled, g), " disabled")) << g << "\n" << toggled;
  // The entire dump has to match, so the second Find command changed no text, state or size in the
  // open window.
  EXPECT_EQ(read(dir + "/again.txt"), toggled);

  const std::string find = read(dir + "/find.txt");
  EXPECT_TRUE(has(line(find, 536), "\"Replace with: \" 0")) << find;
  for (int g : {535, 545, 546}) EXPECT_TRUE(has(line(find, g), " disabled")) << g << "\n" << find;
  // The search gadgets stay usable without replace, so the checkbox must not disable more than its
  // own three.
  for (int g : {534, 543, 544, 547}) EXPECT_FALSE(has(line(find, g), " disabled")) << g << "\n" << find;
}

// For a person to look at: the Replace window under a real X server.
TEST(FindWindowProgram, ReplaceWindowUnderXvfb) {
  if (!os::findProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  QTemporaryDir home;
  const std::string dir = home.path().toStdString();
  const std::string steps = dir + "/steps", grab = TW_BINARY_DIR "/find-window.png";
  // A picture left by an earlier run would satisfy the check for the file below.
  os::deleteFile(grab);
  ASSERT_TRUE(os::writeFileAtomic(steps, "wait-window 2\ncommand 40\nwait-window 7\ndump 7 " + dir +
                                             "/replace.txt\ngrab 7 " + grab + "\nclose 7\nclose\n"));
  os::ProcessOptions o = ideOptions(home, steps);
  // xvfb-run becomes the program and the real one moves into its arguments. -a picks a free
  // display number, and -s passes the screen size on to the server.
  o.arguments = {"-a", "-s", "-screen 0 1024x768x24", kProgram, "/NOEXT"};
  o.program = "xvfb-run";
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(os::isRegularFile(grab));
  const std::string replace = read(dir + "/replace.txt");
  EXPECT_TRUE(has(line(replace, 536), "\"Replace with: \" 1")) << replace;
}

}  // namespace
