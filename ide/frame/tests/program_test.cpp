// The staged Tarnwick program, run as a user runs it.
#include "commandline.h"
#include "os/files.h"
#include "os/process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <vector>

namespace tw::ide {
namespace {

// The program under test as the build stages it; TW_HOME_DIR is set by the build.
const std::string kProgram = TW_HOME_DIR "/Tarnwick";

// One isolated place to run the program in. The folders live as long as the object, so a second
// start on the same IdeRun sees the files the first one left, and the options stay too unless a
// test changes them.
struct IdeRun {
  QTemporaryDir config, data, runtime;
  os::ProcessOptions options;
  IdeRun() {
    options.program = kProgram;
    options.timeoutMs = 60000;
    // A fresh configuration and instance lock; no display unless a test asks for one.
    options.setEnvironment = {{"XDG_CONFIG_HOME", config.path().toStdString()},
                              {"XDG_DATA_HOME", data.path().toStdString()},
                              {"XDG_RUNTIME_DIR", runtime.path().toStdString()}};
    // Taken away so the desktop or shell that runs the tests cannot change the outcome.
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TW_TEST_FAULTS"};
  }
  QString prefsPath() const { return config.path() + "/tarnwick/Tarnwick.prefs"; }
  // Gives an empty array when the file cannot be opened, so a check for a key then fails instead
  // of reading garbage.
  QByteArray prefs() const {
    QFile f(prefsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Lets Qt open windows without a display. The variable is also taken off the unset list, so it
  // does not stand in both lists.
  void offscreen() {
    options.setEnvironment.push_back({"QT_QPA_PLATFORM", "offscreen"});
    std::erase(options.unsetEnvironment, std::string("QT_QPA_PLATFORM"));
  }
  // Replaces the arguments of an earlier start; environment, program and timeout carry over.
  os::ProcessResult start(std::vector<std::string> arguments) {
    options.arguments = std::move(arguments);
    return os::runProcess(options);
  }
};

TEST(Program, VersionAndHelpPrintWithoutAWindow) {
  IdeRun run;
  const os::ProcessResult version = run.start({"/VERSION"});
  ASSERT_TRUE(version.ok()) << version.output;
  // Compares the whole output, so a stray message or warning also fails the test.
  EXPECT_EQ(QString::fromStdString(version.output), VersionLine() + "\n");

  for (const char* help : {"/HELP", "/?", "-h", "--help"}) {
    const os::ProcessResult r = run.start({help});
    ASSERT_TRUE(r.ok()) << help << r.output;
    EXPECT_EQ(QString::fromStdString(r.output), UsageLines().join('\n') + "\n") << help;
  }
  // Nothing of a run is left behind: no preferences were written.
  EXPECT_FALSE(QFile::exists(run.prefsPath()));
}

// The status is checked beside the code, because a build that cannot be done has to end in an
// ordinary exit with 1 and not in a signal.
TEST(Program, BuildModeOpensNoWindowAndFailsWithoutABuild) {
  IdeRun run;
  const os::ProcessResult r = run.start({"/BUILD", "project.twp", "/NOEXT"});
  EXPECT_EQ(r.status, os::ProcessStatus::Exited);
  EXPECT_EQ(r.exitCode, 1) << r.output;
}

// Runs without offscreen(), so Qt finds neither a display nor a platform to use. The program has
// to say so and exit with 1 instead of being aborted.
TEST(Program, NoDisplayIsAStartFailure) {
  IdeRun run;
  const os::ProcessResult r = run.start({"/NOEXT"});
  EXPECT_EQ(r.status, os::ProcessStatus::Exited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("Can't create GUI!"), std::string::npos) << r.output;
}

TEST(Program, PortableStartLeavesTheUserFoldersAlone) {
  // The program folder is the installation; a copy keeps its preferences beside it.
  QTemporaryDir install;
  // The preferences land beside the program that runs, so running the staged one would write into
  // the build's own folder.
  const std::string copy = install.path().toStdString() + "/Tarnwick";
  ASSERT_TRUE(os::copyFile(kProgram, copy));
  IdeRun run;
  run.offscreen();
  run.options.program = copy;
  // Makes the program close by itself, since nobody is there to close the window.
  run.options.setEnvironment.push_back({"TW_TEST_CLOSE", "1"});
  const os::ProcessResult r = run.start({"/PORTABLE"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(QFile::exists(install.path() + "/Tarnwick.prefs"));
  // The folders were created empty for this run, so anything inside them would have come from the
  // program.
  EXPECT_TRUE(QDir(run.config.path()).isEmpty());
  EXPECT_TRUE(QDir(run.data.path()).isEmpty());
}

// The kind is passed after /TESTFAULT and also names the test. The signal is what the fault
// raises, and the description is the text the report gives for it.
struct FaultCase {
  const char* kind;
  int signal;
  const char* description;
};

class ProgramFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ProgramFaults, CrashReportOnTheConsoleInBuildMode) {
  IdeRun run;
  run.options.setEnvironment.push_back({"TW_TEST_FAULTS", "1"});
  // The constructor lists this variable as one to remove, so a test that sets it has to strike it
  // from that list.
  std::erase(run.options.unsetEnvironment, std::string("TW_TEST_FAULTS"));
  const os::ProcessResult r = run.start({"/BUILD", "p.twp", "/NOEXT", "/TESTFAULT", GetParam().kind});
  EXPECT_EQ(r.status, os::ProcessStatus::Exited);
  // The program reports the crash itself and then exits with 128 plus the signal number, as shells
  // do: SIGSEGV is 11 on Linux and gives 139. That is why the status is Exited and not Signaled.
  EXPECT_EQ(r.exitCode, 128 + GetParam().signal);
  // Stops at the build text, as what follows it differs from build to build.
  const std::string head = std::string("An Error has been detected in the IDE!\r\nError: ") + GetParam().description +
                           "\r\n\r\nIDE build on ";
  EXPECT_NE(r.output.find(head), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramFaults,
                         testing::Values(FaultCase{"segv", SIGSEGV, "Invalid memory access"},
                                         FaultCase{"abort", SIGABRT, "Unknown error code"}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(Program, CrashReportInWindowModeShowsItsMessageFromAFreshProcess) {
  IdeRun run;
  run.offscreen();
  QTemporaryDir dir;
  // TW_TEST_CRASH_DIALOG names the file that receives the message, so the test can read it without
  // a dialog on the screen.
  const std::string shown = dir.path().toStdString() + "/message.txt";
  run.options.setEnvironment.push_back({"TW_TEST_FAULTS", "1"});
  run.options.setEnvironment.push_back({"TW_TEST_CRASH_DIALOG", shown});
  std::erase(run.options.unsetEnvironment, std::string("TW_TEST_FAULTS"));
  const os::ProcessResult r = run.start({"/NOEXT", "/TESTFAULT", "segv"});
  EXPECT_EQ(r.exitCode, 128 + SIGSEGV);
  std::string message;
  ASSERT_TRUE(os::readFile(shown, message));
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(message.rfind("An Error has been detected in the IDE!\r\nError: Invalid memory access\r\n\r\nIDE build on ", 0), 0u)
      << message;
  // The report saves nothing.
  EXPECT_FALSE(QFile::exists(run.prefsPath()));
}

// Without TW_TEST_FAULTS in the environment the switch has no effect as a fault.
TEST(Program, TestFaultSwitchIsAFileWithoutTheTestEnvironment) {
  IdeRun run;
  run.offscreen();
  run.options.setEnvironment.push_back({"TW_TEST_CLOSE", "1"});
  // "/TESTFAULT" and "segv" are then files to open; they do not exist, so the load error waits
  // for an answer. What matters is that no fault was injected: the program did not crash.
  run.options.timeoutMs = 15000;
  const os::ProcessResult r = run.start({"/NOEXT", "/TESTFAULT", "segv"});
  EXPECT_NE(r.status, os::ProcessStatus::Signaled) << r.output;
  // Running into the timeout is accepted here. An injected fault would have exited with 139, which
  // ok() does not accept.
  if (r.status == os::ProcessStatus::Exited) EXPECT_TRUE(r.ok()) << r.output;
}

// With MemorizeWindow off, the size in the file must survive shutdown although the window had a
// size of its own. Keys and sections the program does not know must be written back as they were.
TEST(Program, ShutdownKeepsLoadedGeometryWithoutMemorizeAndLosesNoForeignKey) {
  IdeRun run;
  // QFile does not create missing folders, so the path is made first.
  QDir().mkpath(run.config.path() + "/tarnwick");
  {
    // The inner block closes the file, and so flushes it, before the program reads it.
    QFile f(run.prefsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Global]\r\nMemorizeWindow = 0\r\nNoSplashScreen = 1\r\n[Editor]\r\nIsWindowMaximized = 0\r\n"
            "Width = 640\r\nHeight = 480\r\nEditorFontSize = 13\r\n[Later]\r\nKey = value\r\n");
  }
  run.offscreen();
  run.options.setEnvironment.push_back({"TW_TEST_CLOSE", "1"});
  const os::ProcessResult r = run.start({"/NOEXT"});
  ASSERT_TRUE(r.ok()) << r.output;
  const QByteArray prefs = run.prefs();
  EXPECT_TRUE(prefs.contains("Width = 640\r\nHeight = 480\r\n")) << prefs.constData();
  EXPECT_TRUE(prefs.contains("IsWindowMaximized = 0\r\n"));
  EXPECT_TRUE(prefs.contains("EditorFontSize = 13\r\n"));
  EXPECT_TRUE(prefs.contains("[Later]\r\nKey = value\r\n"));
}

// Starts the program as a child it can watch, waits until the trace shows that startup is done,
// and then ends the session with SIGTERM. The signal must lead to the normal shutdown, with
// preferences saved and exit code 0.
TEST(Program, SessionEndShutsDownInOrder) {
  IdeRun run;
  run.offscreen();
  // Makes the program print a line starting with "step" for each stage, which the loops below wait
  // for.
  run.options.setEnvironment.push_back({"TW_TRACE_STARTUP", "1"});
  run.options.arguments = {"/NOEXT"};
  os::ChildProcess child;
  ASSERT_TRUE(child.start(run.options));
  std::string line;
  bool running = false;
  while (!running && child.readLine(line, 30000)) running = line.rfind("step AddWelcomeLine", 0) == 0;
  ASSERT_TRUE(running);
  // Nothing is saved yet, so the file read at the end can only come from the shutdown.
  EXPECT_FALSE(QFile::exists(run.prefsPath()));
  kill(child.pid(), SIGTERM);
  // Reads on until the output ends rather than stopping at the step, so the child cannot block on
  // a full pipe while it is waited for.
  bool saved = false;
  while (child.readLine(line, 30000)) saved = saved || line.rfind("step SavePreferences", 0) == 0;
  EXPECT_TRUE(saved);
  EXPECT_EQ(child.wait(30000), 0);
  EXPECT_TRUE(run.prefs().contains("\r\nLogTimeStamp = 1\r\nErrorLogHeight = "));
}

// The step file drives the real program from its first wait on.
TEST(Program, StepFileDrivesTheProgramAndItsFailureEndsIt) {
  IdeRun run;
  run.offscreen();
  QTemporaryDir dir;
  // The space in the name checks that dump takes the rest of the line as its path.
  const QString dump = dir.path() + "/main window.txt";
  const QString steps = dir.path() + "/steps";
  {
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("wait-window 2\nwait-text 2 20000 statusbar 0\ndump 2 " + dump + "\nclose\n").toUtf8());
  }
  // Names the file, not its content, so rewriting the file is enough to give the later starts new
  // steps.
  run.options.setEnvironment.push_back({"TW_TEST_STEPS", steps.toStdString()});
  const os::ProcessResult r = run.start({"/NOEXT"});
  ASSERT_TRUE(r.ok()) << r.output;
  std::string text;
  ASSERT_TRUE(os::readFile(dump.toStdString(), text));
  EXPECT_EQ(text.rfind("window 2 \"", 0), 0u) << text;
  // The log splitter sits in the window, or inside the tools splitter while the panel holds a tool.
  EXPECT_NE(text.find(" splitter 6 "), std::string::npos) << text;
  EXPECT_NE(text.find("\nstatusbar 1 \""), std::string::npos) << text;

  {
    // Opening for writing empties the file, so the steps of the first run are gone.
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("wait-text 2 200 no such text\nclose\n");
  }
  const os::ProcessResult late = run.start({"/NOEXT"});
  EXPECT_EQ(late.status, os::ProcessStatus::Exited);
  // A failed step ends the program with 2, which tells it apart from the 1 of a failed start.
  EXPECT_EQ(late.exitCode, 2);
  EXPECT_NE(late.output.find("Tarnwick: test steps: line 1 (wait-text): window 2 did not show \"no such text\" within 200 ms"),
            std::string::npos)
      << late.output;

  {
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The unknown step stands after close and must still fail the run, so that a mistyped line
    // does not go unnoticed.
    f.write("close\nfly away\n");
  }
  const os::ProcessResult bad = run.start({"/NOEXT"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.output.find("Tarnwick: test steps: line 2: unknown step \"fly\""), std::string::npos) << bad.output;
}

// Keys typed by the steps pass the shortcut filter (F1 on the empty word sends the help's start
// page to the desktop, which offscreen only says so); command 17 ends the run.
TEST(Program, StepsTypeKeysAndQuitThroughTheMenuHandler) {
  IdeRun run;
  run.offscreen();
  QTemporaryDir dir;
  const QString steps = dir.path() + "/steps";
  {
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The typed text makes the source modified: quitting asks, and No quits without saving.
    f.write("wait-window 2\nkey Ctrl+Shift+Tab F1\ntext ab\nanswer 7\ncommand 17\n");
  }
  run.options.setEnvironment.push_back({"TW_TEST_STEPS", steps.toStdString()});
  run.options.setEnvironment.push_back({"TW_TRACE_STARTUP", "1"});
  const os::ProcessResult r = run.start({"/NOEXT"});
  ASSERT_TRUE(r.ok()) << r.output;
  // The target menus are the projects' now: without a project they add nothing and say nothing.
  EXPECT_EQ(r.output.find("service UpdateDefaultTargetMenu()"), std::string::npos);
  // The texts must appear in this order: each search starts where the one before was found. F1 has
  // to act between the end of startup and the saving on shutdown.
  std::vector<std::string> wanted = {"step LoadThemeImages\n", "step AddWelcomeLine", "help/Reference/reference.html",
                                     "step SavePreferences"};
  std::size_t at = 0;
  for (const std::string& line : wanted) {
    const std::size_t found = r.output.find(line, at);
    // Stops at the first missing text, because the next search would otherwise start from npos.
    ASSERT_NE(found, std::string::npos) << line << r.output;
    at = found;
  }
}

// A chosen file answers Ctrl+O, a typed field takes the keyboard, and the answered save
// question lands in the log; No keeps the file as it was.
TEST(Program, AnswerStepsChooseTheFileAndLogTheBoxes) {
  IdeRun run;
  run.offscreen();
  QTemporaryDir dir;
  // The source name contains a space, so the step's argument and the title text both have to keep
  // it whole.
  const QString source = dir.path() + "/a b.tw", log = dir.path() + "/boxes.log", find = dir.path() + "/find.txt";
  const QString steps = dir.path() + "/steps";
  ASSERT_TRUE(os::writeFileAtomic(source.toStdString(), "Debug 1\n", nullptr));
  {
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Answers are queued before the key that opens the box. The typed xyz makes the file modified,
    // so Ctrl+W asks whether to save. Window 7 is closed and the main window activated first, so
    // that Ctrl+W goes to the source and not to the window the search text was typed in.
    f.write(("wait-window 2\nanswer-file " + source + "\nkey Ctrl+O\nwait-text 2 20000 \"a b.tw\"\ntext xyz\n"
             "key Ctrl+F\nwait-window 7\nfocus 7 534\ntext-to 7 needle\ndump 7 " + find + "\n"
             "answer 7 " + log + "\nclose 7\nactivate\nkey Ctrl+W\nclose\n").toUtf8());
  }
  run.options.setEnvironment.push_back({"TW_TEST_STEPS", steps.toStdString()});
  const os::ProcessResult r = run.start({"/NOEXT"});
  ASSERT_TRUE(r.ok()) << r.output;
  std::string text;
  ASSERT_TRUE(os::readFile(find.toStdString(), text));
  EXPECT_NE(text.find("combobox 534 "), std::string::npos) << text;
  EXPECT_NE(text.find(" \"needle\" "), std::string::npos) << text;
  ASSERT_TRUE(os::readFile(log.toStdString(), text));
  // Each box takes one line: title, tab, message. The line break inside the message is written as
  // a backslash and an n, which keeps it on that line.
  EXPECT_EQ(text, "Tarnwick\tThe file 'a b.tw' has been modified.\\nDo you want to save the changes?\n");
  ASSERT_TRUE(os::readFile(source.toStdString(), text));
  EXPECT_EQ(text, "Debug 1\n");
}

TEST(Program, StartsUnderXvfbShowsItsWindowAndShutsDownCleanly) {
  if (!os::findProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  IdeRun run;
  const std::string grab = TW_BINARY_DIR "/ide-start-main-window.png";
  // A picture from an earlier run would make the check for it pass without a new one.
  os::deleteFile(grab);
  run.options.program = "xvfb-run";
  // The program is an argument of xvfb-run, which starts the X server, sets DISPLAY for it and,
  // through -a, picks a free server number.
  run.options.arguments = {"-a", "-s", "-screen 0 1024x768x24", kProgram, "/NOEXT"};
  run.options.setEnvironment.push_back({"TW_TEST_CLOSE", "1"});
  run.options.setEnvironment.push_back({"TW_TEST_GRAB", grab});
  const os::ProcessResult r = os::runProcess(run.options);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(os::isRegularFile(grab));
  // What shutdown writes: geometry, log height, panel width, the project of this run.
  const QByteArray prefs = run.prefs();
  // Keys joined by line ends are checked together, so their order counts as well. The log height
  // of 150 and panel width of 220 are what a start with no preferences file ends up saving.
  for (const char* key : {"[Editor]\r\nIsWindowMaximized = 1\r\nX = ", "\r\nWidth = ", "\r\nLogTimeStamp = 1\r\nErrorLogHeight = 150\r\n",
                          "[ToolsPanel]\r\nWidth = 220\r\n", "OpenedProject = \r\n"})
    EXPECT_TRUE(prefs.contains(key)) << key << "\n" << prefs.constData();
}

// The processes below `root`, itself first.
std::vector<int> processTree(int root) {
  // A snapshot of /proc as pairs; the tree is put together from it afterwards.
  std::vector<std::pair<int, int>> parents;  // pid, parent
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::string stat;
    // A process may end between the listing and this read, so a file that cannot be read is
    // skipped.
    if (!os::readFile("/proc/" + entry.toStdString() + "/stat", stat)) continue;
    // The process name stands in parentheses and may itself contain spaces or a closing one, so
    // the fields are counted from the last. From "12 (a b) S 7" the text after it and a space is
    // "S 7", and the parent is 7.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &parent) == 1) parents.push_back({entry.toInt(), parent});
  }
  std::vector<int> found{root};
  // The list grows while it is walked, so the children of children are found too. Indexes are used
  // because push_back can invalidate iterators.
  for (std::size_t i = 0; i < found.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == found[i]) found.push_back(pid);
  return found;
}

// Nothing in the IDE draws through OpenGL: under X no GL driver is loaded at its start (a
// software one costs a tenth of a second and its memory), and programs it starts get the
// desktop's own GL setting.
TEST(Program, StartsUnderXvfbWithoutLoadingAGlDriver) {
  if (!os::findProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  IdeRun run;
  QTemporaryDir dir;
  // Two files pass control back and forth: the program writes ready once its window is up and then
  // waits for release, so it stays alive while its memory map is read.
  const std::string ready = dir.path().toStdString() + "/ready", release = dir.path().toStdString() + "/release";
  const std::string steps = dir.path().toStdString() + "/steps";
  ASSERT_TRUE(os::writeFileAtomic(steps, "wait-window 2\nwrite-file " + ready + " 1\nwait-file 60000 " + release + "\nclose\n"));
  run.options.program = "xvfb-run";
  run.options.arguments = {"-a", "-s", "-screen 0 1024x768x24", kProgram, "/NOEXT"};
  run.options.setEnvironment.push_back({"TW_TEST_STEPS", steps});
  os::ChildProcess child;
  ASSERT_TRUE(child.start(run.options));
  std::string line, output;
  // Up to 600 reads of at most 100 ms each. Reading keeps the output flowing while the test waits,
  // and the loop ends early if the child dies.
  for (int i = 0; i < 600 && !os::isRegularFile(ready) && child.running(); ++i)
    if (child.readLine(line, 100)) output += line + "\n";
  ASSERT_TRUE(os::isRegularFile(ready)) << output;
  int ide = 0;
  // The child is xvfb-run, so the program is looked for by name among the processes below it. The
  // comm file ends with a line break, which the comparison includes.
  for (int pid : processTree(child.pid())) {
    std::string comm;
    if (os::readFile("/proc/" + std::to_string(pid) + "/comm", comm) && comm == "Tarnwick\n") ide = pid;
  }
  ASSERT_NE(ide, 0);
  std::string maps;
  // The maps file lists each library mapped into the process, including those loaded later at run
  // time.
  ASSERT_TRUE(os::readFile("/proc/" + std::to_string(ide) + "/maps", maps));
  for (const char* library : {"libGLX_mesa", "_dri.so", "libLLVM", "libEGL_mesa"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
  // Written after the map has been read; the program then goes on to close.
  ASSERT_TRUE(os::writeFileAtomic(release, "1"));
  while (child.readLine(line, 30000)) output += line + "\n";
  EXPECT_EQ(child.wait(30000), 0) << output;
}

}  // namespace
}  // namespace tw::ide
