// Shelfwright's window: its preferences file, its layout, and the program driven by a step file
// as a person drives it, offscreen and on a real X server with a window manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRegularExpression>
#include <span>

#include "dialogmetrics.h"
#include "dialogwindow.h"
#include "libmaker/library_file.h"
#include "libmaker/window.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "qv.h"
#include "test_util.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

namespace tw::lib {
namespace {

const std::string kProgram = std::string(TW_HOME_DIR) + "/Shelfwright";
// Every character a stored path may hold that a layout text or the file could change.
const QString kAwkwardPath = QString::fromUtf8("my libs/\"q\" <a&b> [x] (y) {z} é/");

// ---- the preferences file ----

class ShelfwrightPrefsFile : public testing::Test {
 protected:
  QString path() const { return QString::fromStdString(folder_ / "Shelfwright.prefs"); }
  void write(const std::string& bytes) { ASSERT_TRUE(os::writeFileAtomic(folder_ / "Shelfwright.prefs", bytes)); }
  tw::test::TempFolder folder_;
};

TEST_F(ShelfwrightPrefsFile, ReadsTheFourKeysOrTheirDefaults) {
  const struct {
    const char* name;
    std::string bytes;
    ShelfwrightPrefs want;
  } cases[] = {
      {"missing", "", {"", "", 0, 1}},
      {"any case", "sourcepath = a/\nDESTINATIONPATH = b\nprocessall = 1\nCOMPRESSION = 0\n", {"a/", "b", 1, 0}},
      {"compression off only", "Compression = 0\n", {"", "", 0, 0}},
      {"CR LF and a mark", "\xEF\xBB\xBF\r\nSourcePath = src/\r\nProcessAll = 1\r\n", {"src/", "", 1, 1}},
      {"keys after a group are not its", "[Other]\nSourcePath = x\n", {"", "", 0, 1}},
  };
  for (const auto& c : cases) {
    if (c.bytes.empty()) os::deleteFile(folder_ / "Shelfwright.prefs");
    else write(c.bytes);
    const ShelfwrightPrefs got = readShelfwrightPrefs(path());
    EXPECT_EQ(got.sourcePath, c.want.sourcePath) << c.name;
    EXPECT_EQ(got.destinationPath, c.want.destinationPath) << c.name;
    EXPECT_EQ(got.processAll, c.want.processAll) << c.name;
    EXPECT_EQ(got.compression, c.want.compression) << c.name;
  }
}

TEST_F(ShelfwrightPrefsFile, WritesThePathsBackUnchanged) {
  ASSERT_TRUE(writeShelfwrightPrefs(path(), {kAwkwardPath, "out", 1, 0}, nullptr));
  const ShelfwrightPrefs got = readShelfwrightPrefs(path());
  EXPECT_EQ(got.sourcePath, kAwkwardPath);
  EXPECT_EQ(got.destinationPath, "out");
  EXPECT_EQ(got.processAll, 1);
  EXPECT_EQ(got.compression, 0);
  std::string text;
  ASSERT_TRUE(os::readFile(folder_ / "Shelfwright.prefs", text));
  EXPECT_EQ(text.find('['), text.find("[x]")) << "no group line: " << text;
}

TEST_F(ShelfwrightPrefsFile, FailedWriteSaysWhyAndKeepsTheFolder) {
  // A folder where the file should be: the write cannot replace it.
  ASSERT_TRUE(os::createFolderChain(folder_ / "Shelfwright.prefs/inside"));
  QString why;
  EXPECT_FALSE(writeShelfwrightPrefs(path(), {"a", "b", 0, 1}, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_TRUE(os::isFolder(folder_ / "Shelfwright.prefs/inside"));
}

// ---- the window in this process, offscreen ----

// Fixed measurements: 8 pixels a character, 16 high; strings and texts alike.
class FixedMetrics : public ide::DialogMetrics {
 public:
  void NaturalSize(int gadget, int& width, int& height) override {
    const QString text = qv::GetGadgetText(gadget);
    width = 8 * int(text.size());
    height = 16;
  }
  int ListItemHeight(int) override { return 16; }
  int PanelTabRowHeight(int) override { return 20; }
  void PanelPageSize(int, int& width, int& height) override { width = height = 0; }
  int CaptionTextHeight(int, const QString&) override { return 14; }
  void TitledWindowFrame(int& width, int& height) override { width = height = 0; }
  void ScreenSize(int& width, int& height) override {
    width = 1000;
    height = 800;
  }
};

class ShelfwrightLayout : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    ide::SetDialogMetrics(std::make_unique<FixedMetrics>());
    dialog_ = ide::OpenDialogWindow(std::span(ide::kShelfwrightDialog, ide::kShelfwrightDialogSize), 0, nullptr);
    ASSERT_TRUE(dialog_);
  }
  void TearDown() override {
    ide::CloseDialog(dialog_, nullptr);
    ide::SetDialogMetrics(nullptr);
    qv::ResetAll();
  }
  std::unique_ptr<ide::DialogWindow> dialog_;
};

// 450 wide at first; made wider, the string column takes the room and the buttons keep
// theirs; made taller, the window stays at its requested height.
TEST_F(ShelfwrightLayout, GrowsInWidthOnlyIntoTheStrings) {
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Shelfwright), kShelfwrightTitle);
  EXPECT_EQ(qv::WindowWidth(WINDOW_Shelfwright), 450);
  const int height = qv::WindowHeight(WINDOW_Shelfwright);
  const int stringWidth = qv::GadgetWidth(GADGET_Source), buttonWidth = qv::GadgetWidth(GADGET_SelectSource);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Destination), stringWidth);
  EXPECT_EQ(qv::GadgetX(GADGET_SelectSource), qv::GadgetX(GADGET_Source) + stringWidth + 5);

  qv::ResizeWindow(WINDOW_Shelfwright, qv::Ignore, qv::Ignore, 650, height + 200);
  dialog_->ResizeToWindow();
  EXPECT_EQ(qv::WindowWidth(WINDOW_Shelfwright), 650);
  EXPECT_EQ(qv::WindowHeight(WINDOW_Shelfwright), height);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Source), stringWidth + 200);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Destination), stringWidth + 200);
  EXPECT_EQ(qv::GadgetWidth(GADGET_SelectSource), buttonWidth);
  EXPECT_EQ(qv::GadgetX(GADGET_SelectDestination) + buttonWidth, qv::GadgetX(GADGET_SelectSource) + buttonWidth);

  qv::ResizeWindow(WINDOW_Shelfwright, qv::Ignore, qv::Ignore, 300, height - 50);
  EXPECT_EQ(qv::WindowWidth(WINDOW_Shelfwright), 450) << "never below its request";
  EXPECT_EQ(qv::WindowHeight(WINDOW_Shelfwright), height);
}

// A run folder: the small library's files, a descriptor that fails on line 3, and one more good one.
void makeMixedFolder(const std::string& dir) {
  ASSERT_TRUE(os::createFolderChain(dir));
  for (const char* name : {"small.desc", "Small.js", "Small_DEBUG.js"})
    ASSERT_TRUE(os::copyFile(test::kSmallDir + name, dir + "/" + name));
  ASSERT_TRUE(os::writeFileAtomic(dir + "/bad.desc", "C\n0\nNOTATYPE\n0\nH\n"));
  ASSERT_TRUE(os::writeFileAtomic(dir + "/Bad.js", "js"));
  ASSERT_TRUE(os::writeFileAtomic(dir + "/tiny.desc", "C\n0\nOBJ\n0\nH\nF, Long\nNone\n"));
  ASSERT_TRUE(os::writeFileAtomic(dir + "/Tiny.js", "function f() {}"));
}

// The window run in this process with a responder that sees every box: one error box per
// failing descriptor, titled by its library, flagged as an error, while Start is disabled.
TEST(ShelfwrightWindowBoxes, OneErrorBoxPerFailingDescriptor) {
  tw::test::TempFolder folder;
  makeMixedFolder(folder / "src");
  ASSERT_TRUE(os::writeFileAtomic(folder / "Shelfwright.prefs", "SourcePath = src\nDestinationPath = out\nProcessAll = 1\n"));
  ASSERT_TRUE(os::createFolderChain(folder / "out"));
  ASSERT_TRUE(os::writeFileAtomic(folder / "steps", "wait-window 1\nclick 1 4\nclick 1 5\n"));

  qv::InitApplication();
  std::vector<qv::RequesterCall> boxes;
  bool startDisabled = false;
  qv::SetResponder([&](const qv::RequesterCall& call) {
    boxes.push_back(call);
    startDisabled = qv::IsGadgetDisabled(GADGET_Start);
    qv::RequesterAnswer a;
    a.result = 1;
    return a;
  });
  const std::string before = os::currentDirectory();
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  ::setenv("TW_TEST_STEPS", (folder / "steps").c_str(), 1);
  const int code = runShelfwrightWindow(ShelfwrightOptions{}, 0, nullptr);
  ::unsetenv("TW_TEST_STEPS");
  ASSERT_EQ(::chdir(before.c_str()), 0);
  qv::SetResponder({});
  qv::ResetAll();

  EXPECT_EQ(code, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, qv::Requester::Message);
  EXPECT_EQ(boxes[0].title, "Bad.desc");
  EXPECT_TRUE(boxes[0].text.startsWith("Error at line 3: ")) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].flags, 16);
  EXPECT_TRUE(startDisabled) << "Start is disabled while its run goes on";
  EXPECT_TRUE(os::pathExists(folder / "out/Small"));
  EXPECT_TRUE(os::pathExists(folder / "out/Tiny"));
  EXPECT_FALSE(os::pathExists(folder / "out/Bad"));
}

// ---- the staged program with a step file ----

class ShelfwrightWindowProgram : public testing::Test {
 protected:
  // Runs Shelfwright with no descriptor in the test's folder; the steps end with Quit or a close.
  os::ProcessResult run(const std::string& steps, std::vector<std::string> arguments = {}, bool xvfb = false) {
    EXPECT_TRUE(os::writeFileAtomic(dir_ + "steps", steps));
    tw::test::IdeLaunch launch;
    launch.configHome = dir_ + "config";
    launch.dataHome = dir_ + "data";
    launch.steps = dir_ + "steps";
    launch.arguments = std::move(arguments);
    launch.xvfb = xvfb;
    launch.windowManager = xvfb;
    launch.program = kProgram;
    os::ProcessOptions o = tw::test::IdeProcessOptions(launch);
    o.workingDirectory = dir_;
    o.timeoutMs = 60000;
    return os::runProcess(o);
  }
  void prefs(const std::string& source, const std::string& destination, int all, int compression) {
    ASSERT_TRUE(os::writeFileAtomic(dir_ + "Shelfwright.prefs", "SourcePath = " + source + "\nDestinationPath = " +
                                                                    destination + "\nProcessAll = " + std::to_string(all) +
                                                                    "\nCompression = " + std::to_string(compression) + "\n"));
  }
  std::string read(const std::string& path) {
    std::string s;
    os::readFile(dir_ + path, s);
    return s;
  }
  // The dump's line of that gadget.
  std::string gadgetLine(const std::string& dump, const std::string& kind, int gadget) {
    const std::string head = "  " + kind + " " + std::to_string(gadget) + " ";
    const std::size_t at = dump.find(head);
    if (at == std::string::npos) return "no " + head;
    return dump.substr(at + 2, dump.find('\n', at) - at - 2);
  }
  // What the dump shows of a gadget: its text and state.
  std::string shown(const std::string& dump, const std::string& kind, int gadget) {
    const std::string line = gadgetLine(dump, kind, gadget);
    const std::size_t quote = line.find('"');
    return quote == std::string::npos ? line : line.substr(quote);
  }
  void copySmall(const std::string& to) {
    ASSERT_TRUE(os::createFolderChain(dir_ + to));
    for (const char* name : {"small.desc", "Small.js", "Small_DEBUG.js"})
      ASSERT_TRUE(os::copyFile(test::kSmallDir + name, dir_ + to + name));
  }

  tw::test::TempFolder folder_;
  const std::string dir_ = folder_.path() + "/";
};

constexpr const char* kQuit = "click 1 5\n";

// The acceptance road offscreen: the stored choices shown, a whole-folder run, Quit; the
// library as the command line makes it, the log, the stored choices again.
TEST_F(ShelfwrightWindowProgram, WholeFolderRunFromTheStoredChoices) {
  const std::string source = test::kSmallDir;
  prefs(source, "out", 1, 0);
  ASSERT_TRUE(os::createFolderChain(dir_ + "out"));
  ASSERT_TRUE(os::createFolderChain(dir_ + "out2"));
  const os::ProcessResult r =
      run(std::string("wait-window 1\ndump 1 ") + dir_ + "dump.txt\nclick 1 4\nwait-file 10000 out/Small\n" + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string dump = read("dump.txt");
  EXPECT_NE(dump.find("window 1 \"Tarnwick Libraries Maker v3.30\" 450x"), std::string::npos) << dump;
  EXPECT_EQ(shown(dump, "string", GADGET_Source), "\"" + source + "\" 0");
  EXPECT_EQ(shown(dump, "string", GADGET_Destination), "\"out\" 0");
  EXPECT_EQ(shown(dump, "checkbox", GADGET_ProcessAll), "\"Process the whole directory\" 1");
  EXPECT_EQ(shown(dump, "checkbox", GADGET_Compression), "\"Enable compression\" 0");

  EXPECT_EQ(read("QuorLibrariesMaker.log"), "---------------- Small ------------------------\r\n");
  os::ProcessOptions cli;
  cli.program = kProgram;
  cli.arguments = {"/ALL", "/NOLOG", "/TO", "out2", source + "small.desc"};
  cli.workingDirectory = dir_;
  ASSERT_TRUE(os::runProcess(cli).ok());
  EXPECT_EQ(read("out/Small"), read("out2/Small"));
  std::vector<os::FolderEntry> out;
  ASSERT_TRUE(os::listFolder(dir_ + "out", out));
  EXPECT_EQ(out.size(), 1u);
  const ShelfwrightPrefs stored = readShelfwrightPrefs(QString::fromStdString(dir_ + "Shelfwright.prefs"));
  EXPECT_EQ(stored.sourcePath.toStdString(), source);
  EXPECT_EQ(stored.destinationPath, "out");
  EXPECT_EQ(stored.processAll, 1);
  EXPECT_EQ(stored.compression, 0);
}

// No stored choices: empty paths, the whole folder off and compression on, and the close box
// ends the window as Quit does, storing them.
TEST_F(ShelfwrightWindowProgram, WithoutPrefsShowsTheDefaultsAndTheCloseBoxStoresThem) {
  const os::ProcessResult r = run(std::string("wait-window 1\ndump 1 ") + dir_ + "dump.txt\nclose 1\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string dump = read("dump.txt");
  EXPECT_EQ(shown(dump, "string", GADGET_Source), "\"\" 0");
  EXPECT_EQ(shown(dump, "string", GADGET_Destination), "\"\" 0");
  EXPECT_EQ(shown(dump, "checkbox", GADGET_ProcessAll), "\"Process the whole directory\" 0");
  EXPECT_EQ(shown(dump, "checkbox", GADGET_Compression), "\"Enable compression\" 1");
  const ShelfwrightPrefs stored = readShelfwrightPrefs(QString::fromStdString(dir_ + "Shelfwright.prefs"));
  EXPECT_EQ(stored.processAll, 0);
  EXPECT_EQ(stored.compression, 1);
}

// Stored paths with quotes, "<&>", brackets and "é" show as they are and are stored back so.
TEST_F(ShelfwrightWindowProgram, AwkwardPathsShowAndStoreUnchanged) {
  const std::string awkward = kAwkwardPath.toStdString();
  prefs(awkward, awkward + "out", 0, 1);
  const os::ProcessResult r = run(std::string("wait-window 1\ndump 1 ") + dir_ + "dump.txt\n" + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string dump = read("dump.txt");
  EXPECT_EQ(shown(dump, "string", GADGET_Source), "\"my libs/\\\"q\\\" <a&b> [x] (y) {z} é/\" 0");
  const ShelfwrightPrefs stored = readShelfwrightPrefs(QString::fromStdString(dir_ + "Shelfwright.prefs"));
  EXPECT_EQ(stored.sourcePath, kAwkwardPath);
  EXPECT_EQ(stored.destinationPath, kAwkwardPath + "out");
}

// A failed write of the stored choices: a box that names the file, and what was there stays.
TEST_F(ShelfwrightWindowProgram, FailedPrefsWriteShowsABox) {
  ASSERT_TRUE(os::createFolderChain(dir_ + "Shelfwright.prefs/inside"));
  const os::ProcessResult r = run(std::string("answer 1 ") + dir_ + "boxes.txt\nwait-window 1\n" + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(read("boxes.txt").rfind("Tarnwick Libraries Maker v3.30\tCan't write the preferences file Shelfwright.prefs", 0), 0u)
      << read("boxes.txt");
  EXPECT_TRUE(os::isFolder(dir_ + "Shelfwright.prefs/inside"));
}

// A whole-folder run with a failing descriptor among good ones: its one box, the others
// written, exit 1; the next Start that succeeds sets the exit code back to 0.
TEST_F(ShelfwrightWindowProgram, FailingDescriptorBoxAndTheExitCodeFollowsTheLastStart) {
  makeMixedFolder(dir_ + "src");
  prefs("src", "", 1, 1);
  const std::string steps = std::string("answer 1 ") + dir_ + "boxes.txt\nwait-window 1\nclick 1 4\nwait-file 10000 Tiny\n";
  os::ProcessResult r = run(steps + kQuit);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  const std::string boxes = read("boxes.txt");
  EXPECT_EQ(boxes.rfind("Bad.desc\tError at line 3: ", 0), 0u) << boxes;
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1);
  EXPECT_TRUE(os::pathExists(dir_ + "Small"));
  EXPECT_TRUE(os::pathExists(dir_ + "Tiny"));
  EXPECT_FALSE(os::pathExists(dir_ + "Bad"));
  // Three descriptors, three lines: the log was made anew by the whole-folder run.
  EXPECT_EQ(read("QuorLibrariesMaker.log"),
            "---------------- Bad ------------------------\r\n---------------- Small ------------------------\r\n"
            "---------------- Tiny ------------------------\r\n");

  // Then one good descriptor chosen: the last Start decides.
  ASSERT_TRUE(os::deleteFile(dir_ + "Tiny"));
  r = run(steps + "click 1 3\nanswer-file " + dir_ + "src/tiny.desc\nclick 1 4\n" + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Unticked, each Start asks for one descriptor: chosen, it is made; cancelled, or a file that
// is no descriptor, the run fails; the folder buttons set their string or leave it.
TEST_F(ShelfwrightWindowProgram, RequestersOfOneDescriptorAndOfTheFolders) {
  copySmall("src/");
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "src/readme.txt", "not a descriptor"));
  prefs("src", "libs", 0, 1);
  ASSERT_TRUE(os::createFolderChain(dir_ + "libs"));
  os::ProcessResult r = run("wait-window 1\nanswer-file " + dir_ + "src/small.desc\nclick 1 4\n" + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // "libs" is a folder: the library goes inside it, not beside it as "libsSmall".
  const std::string made = read("libs/Small");
  EXPECT_FALSE(os::pathExists(dir_ + "libsSmall"));
  LibraryFileView view;
  ASSERT_EQ(readLibraryFile(made, view), ReadStatus::Ok);
  EXPECT_EQ(view.flags, kLibraryFlagCompressed);
  EXPECT_EQ(view.javaScript, test::readTestFile(test::kSmallDir + "Small.js"));

  // A good Start, then a cancelled one: the last decides.
  r = run("wait-window 1\nanswer-file " + dir_ + "src/small.desc\nclick 1 4\nanswer-file cancel\nclick 1 4\n" + kQuit);
  EXPECT_EQ(r.exitCode, 1) << r.output;

  r = run("answer 1 " + dir_ + "boxes.txt\nwait-window 1\nanswer-file " + dir_ + "src/readme.txt\nclick 1 4\n" + kQuit);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_EQ(read("boxes.txt"), "readme.txt\tError at line 0: The Library Descriptor filename must ending by '.Desc'\n");

  ASSERT_TRUE(os::createFolderChain(dir_ + "chosen dir"));
  r = run("wait-window 1\nanswer-file " + dir_ + "chosen dir\nclick 1 6\nanswer-file cancel\nclick 1 7\ndump 1 " + dir_ +
          "dump.txt\n" + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string dump = read("dump.txt");
  EXPECT_EQ(shown(dump, "string", GADGET_Source), "\"" + dir_ + "chosen dir/\" 0");
  EXPECT_EQ(shown(dump, "string", GADGET_Destination), "\"libs\" 0");
}

// The command line's /NOLOG and /CONSTANT apply to the window's runs; an empty destination is
// the current folder and a source without "/" is a folder.
TEST_F(ShelfwrightWindowProgram, CommandLineOptionsApplyToWindowRuns) {
  ASSERT_TRUE(os::createFolderChain(dir_ + "src"));
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "src/cond.desc",
                                  "C\n0\nOBJ\n0\nH\nCOMPILERIF EXTRA\nExtra, Long\nNone\nCOMPILERENDIF\nPlain\nNone\n"));
  ASSERT_TRUE(os::writeFileAtomic(dir_ + "src/Cond.js", "js"));
  prefs("src", "", 1, 0);
  os::ProcessResult r = run(std::string("wait-window 1\nclick 1 4\n") + kQuit, {"/NOLOG", "/CONSTANT", "extra"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(os::pathExists(dir_ + "QuorLibrariesMaker.log"));
  LibraryFileView with;
  const std::string withExtra = read("Cond");
  ASSERT_EQ(readLibraryFile(withExtra, with), ReadStatus::Ok);

  ASSERT_TRUE(os::deleteFile(dir_ + "Cond"));
  r = run(std::string("wait-window 1\nclick 1 4\n") + kQuit);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  LibraryFileView without;
  const std::string plain = read("Cond");
  ASSERT_EQ(readLibraryFile(plain, without), ReadStatus::Ok);
  EXPECT_EQ(with.commands.size(), without.commands.size() + 1);
  EXPECT_TRUE(os::pathExists(dir_ + "QuorLibrariesMaker.log"));
}

// A person's road on a real X server with a window manager: the stored choices, a picture,
// Start clicked, the library awaited, Quit clicked.
TEST_F(ShelfwrightWindowProgram, PersonsRoadUnderXvfb) {
  if (!tw::test::HaveXvfb() || !tw::test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  prefs(test::kSmallDir, "out", 1, 0);
  ASSERT_TRUE(os::createFolderChain(dir_ + "out"));
  const std::string grab = std::string(TW_BINARY_DIR) + "/libmaker/shelfwright_window.png";
  const os::ProcessResult r = run(std::string("wait-window 1\ndump 1 ") + dir_ + "dump.txt\ngrab 1 " + grab +
                                      "\nclick 1 4\nwait-file 10000 out/Small\n" + kQuit,
                                  {}, true);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string dump = read("dump.txt");
  EXPECT_EQ(shown(dump, "checkbox", GADGET_ProcessAll), "\"Process the whole directory\" 1");
  EXPECT_EQ(shown(dump, "checkbox", GADGET_Compression), "\"Enable compression\" 0");
  EXPECT_EQ(read("out/Small"), test::readTestFile(test::kSmallDir + "expected/Small"));
  EXPECT_TRUE(os::pathExists(grab));
  EXPECT_EQ(readShelfwrightPrefs(QString::fromStdString(dir_ + "Shelfwright.prefs")).processAll, 1);
}

// The same road typed by hand from an empty window: both paths typed into their fields (a
// synthetic click gives no keyboard focus, so the focus step stands for the click), the boxes
// ticked and unticked, Start, the library, Quit; what was typed is stored.
TEST_F(ShelfwrightWindowProgram, PersonTypesThePathsUnderXvfb) {
  if (!tw::test::HaveXvfb() || !tw::test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  ASSERT_TRUE(os::createFolderChain(dir_ + "typed out"));
  const std::string source = test::kSmallDir.substr(0, test::kSmallDir.size() - 1);  // no "/"
  const std::string grab = std::string(TW_BINARY_DIR) + "/libmaker/shelfwright_typed.png";
  const os::ProcessResult r = run("wait-window 1\nfocus 1 1\ntext-to 1 " + source + "\nfocus 1 2\ntext-to 1 typed out\n"
                                  "click 1 3\nclick 1 8\ngrab 1 " + grab + "\nclick 1 4\nwait-file 10000 typed out/Small\n" +
                                  "dump 1 " + dir_ + "dump.txt\n" + kQuit,
                                  {}, true);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string dump = read("dump.txt");
  EXPECT_EQ(shown(dump, "string", GADGET_Source), "\"" + source + "\" 0");
  EXPECT_EQ(shown(dump, "button", GADGET_Start), "\"Start\" 0") << "enabled again after the run";
  EXPECT_EQ(read("typed out/Small"), test::readTestFile(test::kSmallDir + "expected/Small"));
  const ShelfwrightPrefs stored = readShelfwrightPrefs(QString::fromStdString(dir_ + "Shelfwright.prefs"));
  EXPECT_EQ(stored.sourcePath.toStdString(), source);
  EXPECT_EQ(stored.destinationPath, "typed out");
  EXPECT_EQ(stored.processAll, 1);
  EXPECT_EQ(stored.compression, 0);
}

}  // namespace
}  // namespace tw::lib
