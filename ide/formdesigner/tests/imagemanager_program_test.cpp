// The staged IDE on a copy of a form with two images, under xvfb with openbox, driven as a
// person would: the image manager from the Form menu's command, a path typed into its grid,
// Select and Relative Path on the other row, the editor's Cut and Paste, closing with an edit
// open, then the code view and the saved file.
#include <gtest/gtest.h>

#include <string>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

namespace tw {
namespace {

std::string read(const std::string& path) {
  std::string text;
  os::readFile(path, text);
  return text;
}

// The grid's canvas in window 115 and where its cells lie: 21-pixel headers, 22-pixel rows,
// the path column first (x 100) and the buttons of columns 3 and 4 (x 530, 660).
constexpr int kCanvas = 1150;
std::string cell(int x, int row) { return std::to_string(x) + " " + std::to_string(33 + 23 * row); }

class ImageManagerIde : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::string(TW_BINARY_DIR) + "/ide/formdesigner/ide-images";
    os::createFolderChain(out_);
    os::createFolderChain(home_ / "config/tarnwick");
    test::writeBytes(home_ / "config/tarnwick/Tarnwick.prefs",
                     "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n");
    test::writeBytes(src_ / "images.twf", test::readBytes(std::string(TW_FORMS_DIR) + "/images.twf"));
  }
  os::ProcessResult run(const std::string& steps) {
    const std::string file = home_ / "steps";
    test::writeBytes(file, "wait-text 2 60000 Tarnwick 4.00 (\n" + steps + "close\n");
    test::IdeLaunch launch{home_ / "config", home_ / "data", file, {"/NOEXT"}, true, "1600x1000x24", true};
    launch.arguments.push_back(src_ / "images.twf");
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.timeoutMs = 240000;
    o.setEnvironment.push_back({"TMPDIR", tmp_.path()});
    return os::runProcess(o);
  }
  test::TempFolder home_, tmp_, src_;
  std::string out_;
};

TEST_F(ImageManagerIde, PathsTypedAndMadeRelativeReachTheCodeAndTheFile) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  test::writeBytes(src_ / "beside.png", "paths are not checked");
  const os::ProcessResult r = run(
      "wait-text 2 20000 images.twf\n"
      "command 51\n"
      "wait-window 115\n"
      "dump-grid 115 " + out_ + "/opened.txt\n"
      "grab 115 " + out_ + "/opened.png\n"
      "click " + std::to_string(kCanvas) + " " + cell(100, 0) + "\n"
      "text-to 115 pics/new.png\n"
      "grab 115 " + out_ + "/typing.png\n"
      "key-to 115 Return\n"
      "answer-file " + src_ / "beside.png" + "\n"
      "click " + std::to_string(kCanvas) + " " + cell(530, 1) + "\n"
      "click " + std::to_string(kCanvas) + " " + cell(660, 1) + "\n"
      "command 51\n"
      "dump-grid 115 " + out_ + "/relative.txt\n"
      "grab 115 " + out_ + "/relative.png\n"
      // Cut and Paste are the cell editor's here; the last text is kept when the window closes.
      "click " + std::to_string(kCanvas) + " " + cell(100, 0) + "\n"
      "text-to 115 cut\n"
      "key-to 115 Shift+Home Ctrl+X Ctrl+V Ctrl+V\n"
      "text-to 115 /kept.png\n"
      "dump-grid 115 " + out_ + "/editing.txt\n"
      "grab 115 " + out_ + "/editing.png\n"
      "close 115\n"
      "pause 300\n"
      "dump 2 " + out_ + "/main.txt\n"
      "command 49\n"
      "dump-editor " + out_ + "/code.txt\n"
      "key Ctrl+S\n"
      "pause 500\n");
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string opened = read(out_ + "/opened.txt"), relative = read(out_ + "/relative.txt");
  EXPECT_NE(opened.find("grid 5x2 "), std::string::npos) << opened;
  EXPECT_NE(opened.find("cell 0,1 kind 0 \"../img/b.png\"\ncell 1,1 kind 1 state 0\ncell 2,1 kind 1 state 1\n"), std::string::npos) << opened;
  EXPECT_NE(relative.find("cell 0,0 kind 0 \"pics/new.png\""), std::string::npos) << relative;
  EXPECT_NE(relative.find("cell 0,1 kind 0 \"beside.png\"\n"), std::string::npos) << relative;
  EXPECT_NE(relative.find("edit none"), std::string::npos) << relative;
  const std::string editing = read(out_ + "/editing.txt");
  EXPECT_NE(editing.find("edit 0,0 \"cutcut/kept.png\" caret 15"), std::string::npos) << editing;
  EXPECT_EQ(read(out_ + "/main.txt").find("window 115"), std::string::npos);
  const std::string code = read(out_ + "/code.txt");
  EXPECT_NE(code.find("Img_Window_0_1 = LoadImage(#QV_Any,\"beside.png\")"), std::string::npos) << code;
  EXPECT_NE(code.find("IncludeBinary \"cutcut/kept.png\""), std::string::npos) << code;
  const std::string saved = read(src_ / "images.twf");
  EXPECT_NE(saved.find("LoadImage(#QV_Any,\"beside.png\")"), std::string::npos) << saved;
  EXPECT_NE(saved.find("IncludeBinary \"cutcut/kept.png\""), std::string::npos) << saved;
}

}  // namespace
}  // namespace tw
