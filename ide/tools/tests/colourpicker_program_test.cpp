// The colour picker of the staged Tarnwick on a real display with a window manager: opened by
// a key set in group Shortcuts, every mode clicked, bars and the wheel dragged, the colour inserted.
#include <gtest/gtest.h>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// The quoted text of a gadget's line in a window dump, such as `string 784 21,211 40x22 "255" 0`.
std::string field(const std::string& dump, const std::string& gadget) {
  const std::size_t at = dump.find("\n  " + gadget + " ");
  if (at == std::string::npos) return "(no " + gadget + ")";
  const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
  return dump.substr(open + 1, close - open - 1);
}

std::string png(const std::string& name) { return std::string(TW_BINARY_DIR) + "/ide/tools/colour-" + name + ".png"; }

TEST(ColourPickerProgram, OpenedByItsKeyEveryModeAndAnInsertedColour) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  test::TempFolder home;
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path(), "1400x900x24"));
  const std::string prefs = home / "config/tarnwick/Tarnwick.prefs";
  // Alt+K opens the picker, as a person sets it in group Shortcuts.
  test::writeBytes(prefs, "[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n"
                          "[Shortcuts]\nColorPicker = 262219\n");
  const std::string source = home / "a.tw";
  test::writeBytes(source, "x = \n");
  // The picker is the first tool window (100000). Gadgets: 766-771 mode buttons, 772 the first
  // canvas, 799 Insert Color, 800 Insert RGB.
  std::string steps =
      "wait-window 2\n"
      "wait-geometry 2 15000 * * 1000 700 normal\n"
      "key End\n"
      "key Alt+K\n"
      "wait-window 100000 10000\n"
      "pause 300\n"
      "dump 100000 " + home / "opened.txt" + "\n"
      "drag 772 5 10 400 10\n"  // past the red bar's right end
      "pause 200\n"
      "grab-screen " + png("rgb") + "\n"
      "click 100000 799\n"
      "pause 200\n"
      "dump-editor " + home / "red.txt" + "\n";
  const char* const modes[] = {"hsv", "hsl", "wheel", "palette", "name"};
  for (int i = 0; i < 5; ++i) {
    steps += "click 100000 " + std::to_string(767 + i) + "\n"
             "pause 300\n";
    if (i == 0) steps += "drag 772 5 10 400 10\npause 200\n";      // the hue bar past its end
    if (i == 2) steps += "drag 772 85 49 49 85\npause 200\n";     // along the wheel's ring, right to bottom
    if (i == 4) steps += "focus 100000 780\ntext-to 100000 dark red\npause 200\n";  // the name filter
    steps += "grab-screen " + png(modes[i]) + "\n"
             "dump 100000 " + home / (std::string(modes[i]) + ".txt") + "\n";
  }
  steps += "click 100000 800\n"
           "pause 200\n"
           "dump-editor " + home / "rgb.txt" + "\n"
           "close 100000\n"
           "pause 300\n"
           "answer 7\n"  // the changed source is not saved
           "close\n";
  ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
  launch.steps = home / "steps";
  launch.arguments = {"/NOEXT", source};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string opened = test::readBytes(home / "opened.txt");
  EXPECT_EQ(opened.rfind("window 100000 \"Color Picker\"", 0), 0u) << opened;
  // The default colour 0xBFBF3F with red dragged to 255.
  EXPECT_NE(test::readBytes(home / "red.txt").find("x = $BFBFFF"), std::string::npos) << test::readBytes(home / "red.txt");
  EXPECT_NE(test::readBytes(home / "rgb.txt").find("RGB("), std::string::npos) << test::readBytes(home / "rgb.txt");
  // Name mode: the palette combo with the installation's two palettes, "2" chosen, and the filter.
  const std::string name = test::readBytes(home / "name.txt");
  EXPECT_NE(name.find("\"Named colors (CSS)\" 1 items=2\n"), std::string::npos) << name;
  EXPECT_NE(name.find("string 780 "), std::string::npos) << name;
  EXPECT_NE(name.find("\"dark red\""), std::string::npos) << name;
  // The ring dragged from the right to below the centre: hue 90, shown in the hue input.
  const std::string wheel = test::readBytes(home / "wheel.txt");
  EXPECT_NE(wheel.find("string 788 "), std::string::npos) << wheel;
  const std::string text = test::readBytes(prefs);
  EXPECT_NE(text.find("[ColorPicker]\r\nMode = NAME\r\n"), std::string::npos) << text;
}

// Offscreen, the picker opened by its menu item: typed values, the two inserts with and without
// alpha, 25 saves, and what a restart brings back.
TEST(ColourPickerProgram, TypedValuesInsertsHistoryAndARestart) {
  test::TempFolder home;
  test::IdeLaunch launch;
  ASSERT_TRUE(test::PrepareLaunch(launch, home.path()));
  const std::string prefs = home / "config/tarnwick/Tarnwick.prefs";
  const std::string source = home / "a.tw";
  test::writeBytes(source, "x = \n");
  const auto typeInto = [](int gadget, const std::string& text) {
    return "focus 100000 " + std::to_string(gadget) + "\nkey-to 100000 End Shift+Home\ntext-to 100000 " + text + "\npause 100\n";
  };
  // 784 R, 798 the hex field, 781 Use Alpha, 799 Insert Color, 800 Insert RGB, 801 Save Color.
  std::string steps = "wait-window 2\nkey End\ncommand 89\nwait-window 100000 10000\npause 300\n" + typeInto(784, "300") +
                      "dump 100000 " + home / "red.txt" + "\n" + typeInto(798, "1F") + "dump 100000 " + home / "hex.txt" +
                      "\nclick 100000 800\nclick 100000 799\nclick 100000 781\npause 100\n" + typeInto(798, "$7F00001F") +
                      "click 100000 800\nclick 100000 799\n";
  for (int i = 0; i < 25; ++i) steps += "click 100000 801\n";
  steps += "pause 200\ndump-editor " + home / "inserted.txt" + "\nclose 100000\npause 300\nanswer 7\nclose\n";
  ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
  launch.steps = home / "steps";
  launch.arguments = {"/NOEXT", source};
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  o.timeoutMs = 60000;
  os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string red = test::readBytes(home / "red.txt"), hex = test::readBytes(home / "hex.txt");
  EXPECT_EQ(field(red, "string 784"), "300");  // the input being typed in keeps its text
  EXPECT_EQ(field(red, "string 798"), "$BFBFFF");
  EXPECT_EQ(field(hex, "string 784") + " " + field(hex, "string 785") + " " + field(hex, "string 786"), "31 0 0") << hex;
  const std::string inserted = test::readBytes(home / "inserted.txt");
  EXPECT_NE(inserted.find("x = RGB(31, 0, 0)$00001FRGBA(31, 0, 0, 127)$7F00001F"), std::string::npos) << inserted;
  const std::string saved = test::readBytes(prefs);
  EXPECT_NE(saved.find("\nColor_23 = 31\r\nAlpha_23 = 127\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\nColor_24 = "), std::string::npos) << saved;

  // Restarted: the alpha box is ticked and the last colour and its alpha are back.
  steps = "wait-window 2\ncommand 89\nwait-window 100000 10000\npause 300\ndump 100000 " + home / "again.txt" +
          "\nclose 100000\npause 300\nclose\n";
  ASSERT_TRUE(os::writeFileAtomic(home / "steps", steps));
  launch.arguments = {"/NOEXT"};
  r = os::runProcess(test::IdeProcessOptions(launch));
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string again = test::readBytes(home / "again.txt");
  EXPECT_EQ(field(again, "string 784"), "31") << again;
  EXPECT_EQ(field(again, "string 798"), "$7F00001F") << again;
  EXPECT_NE(again.find("\"Include alpha channel\" 1\n"), std::string::npos) << again;
}

}  // namespace
}  // namespace tw::ide
