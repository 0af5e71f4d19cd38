// Two staged IDE processes under xvfb-run, sharing one user's folders: the second start hands
// its files to the first, or opens its own window where the rules say so.
#include "testsupport/ide_process.h"
#include "os/files.h"
#include "os/process.h"
#include "runoncechannel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tw::ide {
namespace {

// Starts real IDE processes that share config, data and runtime folders, and judges them by exit
// codes, traced startup steps and dumps. The first instance runs on another thread under a step
// script, and a test waits until it answers on its socket before it starts the second one or sends
// frames. Most tests then create a "go" file, which lets the first instance close, and read its
// output only after it has ended. The socket name comes from the program's path, which decides
// whether two starts find each other.
const QString kProgram = TW_HOME_DIR "/Tarnwick";

class TwoInstances : public testing::Test {
 protected:
  // Skipping here also skips the test body. The tarnwick folder must exist before setRunOnce can
  // write the preferences into it.
  void SetUp() override {
    if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_TRUE(QDir().mkpath(config.path() + "/tarnwick"));
    for (const char* name : {"a.tw", "b.tw"}) {
      QString text;
      for (int i = 1; i <= 20; ++i) text += QString("Debug %1\n").arg(i);
      ASSERT_TRUE(os::writeFileAtomic(work.filePath(name).toStdString(), text.toStdString(), nullptr));
    }
  }
  // Replaces the whole preferences file, so it has to run before the instance that should read it
  // is started.
  void setRunOnce(int on) {
    ASSERT_TRUE(os::writeFileAtomic((config.path() + "/tarnwick/Tarnwick.prefs").toStdString(),
                                    "[Global]\nRunOnce = " + std::to_string(on) + "\n", nullptr));
  }
  // Builds one start in the shared folders. With empty steps no script is given, which suits a
  // start that should hand over its files and end by itself.
  os::ProcessOptions options(const QString& program, const QString& steps, std::vector<std::string> arguments) {
    test::IdeLaunch launch;
    launch.configHome = config.path().toStdString();
    launch.dataHome = data.path().toStdString();
    launch.xvfb = true;
    launch.runtimeDir = runtime.path().toStdString();
    launch.arguments = std::move(arguments);
    if (!steps.isEmpty()) {
      // The number keeps the scripts of two starts in one test apart; the first may still be using
      // its own.
      const QString file = work.filePath(QString("steps%1.txt").arg(stepFiles++));
      EXPECT_TRUE(os::writeFileAtomic(file.toStdString(), steps.toStdString(), nullptr));
      launch.steps = file.toStdString();
    }
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    // xvfb-run starts the program given after its own switches.
    for (std::string& a : o.arguments)
      if (a == TW_HOME_DIR "/Tarnwick") a = program.toStdString();
    o.setEnvironment.push_back({"TW_TRACE_STARTUP", "1"});
    // Relative names such as a.tw are resolved against this folder, so the first instance can be
    // checked for the full path.
    o.workingDirectory = work.path().toStdString();
    o.timeoutMs = 90000;
    return o;
  }
  // The first instance runs until the test creates its "go" file.
  std::future<os::ProcessResult> startFirst(const QString& program = kProgram) {
    // The script gives up waiting after 80 seconds, before the process limit of 90, so a test that
    // fails early still ends. The future's destructor waits for that end.
    const QString steps = "answer 7\nwait-file 80000 " + work.filePath("go") + "\nclose 2\n";
    auto o = options(program, steps, {});
    return std::async(std::launch::async, [o] { return os::runProcess(o); });
  }
  // The path is made canonical first, so a link to the program leads to the same socket, while a
  // copy elsewhere has another one.
  QString socketOf(const QString& program) {
    return runtime.path() + "/tarnwick/" + RunOnceName(QFileInfo(program).canonicalFilePath()) + ".sock";
  }
  // The pid the first instance answers FIND with, once it listens.
  std::int64_t waitForListener(const QString& program = kProgram) {
    // Up to 600 tries with 100 ms between them allow at least a minute for startup. After that -1
    // is returned, which the callers' check for a positive pid catches.
    for (int i = 0; i < 600; ++i) {
      if (auto answer = RunOnceRequest(socketOf(program), RunOnceFind, {}, 1000); answer && answer->code == RunOnceHwnd)
        return DecodePid(answer->payload);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  // Creating the file ends the script's wait, and get() then blocks until the process has exited.
  // It can be called only once for a future.
  os::ProcessResult finish(std::future<os::ProcessResult>& first) {
    EXPECT_TRUE(QFile(work.filePath("go")).open(QIODevice::WriteOnly));
    return first.get();
  }
  QTemporaryDir config, data, runtime, work;
  int stepFiles = 0;
};

TEST_F(TwoInstances, SecondStartHandsItsFilesToTheFirst) {
  auto first = startFirst();
  const std::int64_t pid = waitForListener();
  ASSERT_GT(pid, 0);
  // FIND answers with the IDE's own process.
  EXPECT_EQ(QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath(), QFileInfo(kProgram).canonicalFilePath());
  // No steps are given: if the hand-over failed, this start would open a window with no script to
  // close it.
  const os::ProcessResult second = os::runProcess(options(kProgram, "", {"a.tw", "b.tw", "/L", "10"}));
  EXPECT_TRUE(second.ok()) << second.output;
  EXPECT_EQ(second.output.find("step CreateMainGui"), std::string::npos) << second.output;
  const os::ProcessResult r = finish(first);
  EXPECT_TRUE(r.ok()) << r.output;
  for (const char* name : {"a.tw", "b.tw"})
    EXPECT_NE(r.output.find(("step LoadSourceFile " + work.filePath(name)).toStdString()), std::string::npos)
        << name << r.output;
}

TEST_F(TwoInstances, WithRunOnceOffTheSecondOpensItsOwnWindow) {
  setRunOnce(0);
  auto first = startFirst();
  ASSERT_GT(waitForListener(), 0);  // FIND is answered whatever RunOnce says
  const os::ProcessResult second = os::runProcess(options(kProgram, "answer 7\nclose 2\n", {"a.tw"}));
  EXPECT_TRUE(second.ok()) << second.output;
  EXPECT_NE(second.output.find("step CreateMainGui"), std::string::npos) << second.output;
  const os::ProcessResult r = finish(first);
  EXPECT_EQ(r.output.find("step LoadSourceFile"), std::string::npos) << r.output;
}

// No RunOnce setting is written, as in the first test, so the different path alone must keep the
// two apart.
TEST_F(TwoInstances, CopiesAtTwoPathsRunSideBySide) {
  QTemporaryDir install;
  const QString copy = install.filePath("Tarnwick");
  ASSERT_TRUE(os::copyFile(kProgram.toStdString(), copy.toStdString()));
  auto first = startFirst();
  ASSERT_GT(waitForListener(), 0);
  const os::ProcessResult second = os::runProcess(options(copy, "answer 7\nclose 2\n", {"a.tw"}));
  EXPECT_TRUE(second.ok()) << second.output;
  EXPECT_NE(second.output.find("step CreateMainGui"), std::string::npos) << second.output;
  finish(first);
}

TEST_F(TwoInstances, AStoppedFirstInstanceMakesTheSecondFailAfterTenSeconds) {
  auto first = startFirst();
  const std::int64_t pid = waitForListener();
  ASSERT_GT(pid, 0);
  // A stopped process keeps its listening socket, so the second start can still connect but gets
  // no answer. It must be continued before finish(), or it could not see the "go" file.
  ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
  const auto begin = std::chrono::steady_clock::now();
  const os::ProcessResult second = os::runProcess(options(kProgram, "answer 1\n", {"a.tw"}));
  const auto waited = std::chrono::steady_clock::now() - begin;
  ::kill(pid_t(pid), SIGCONT);
  EXPECT_EQ(second.status, os::ProcessStatus::Exited);
  EXPECT_EQ(second.exitCode, 1) << second.output;
  // Only the lower bound is checked, as the measured time also includes the second process's own
  // startup.
  EXPECT_GE(waited, std::chrono::seconds(10));
  EXPECT_NE(second.output.find("did not answer within 10 seconds"), std::string::npos) << second.output;
  finish(first);
}

// A program floods the running IDE with LOG frames on one connection: every line reaches the
// active source's error log in order, and the window goes on (its steps run, it grabs).
TEST_F(TwoInstances, AFloodOfLogFramesReachesTheErrorLog) {
  const QString dump = work.filePath("main.txt"), png = work.filePath("flood.png");
  constexpr int kLines = 10000;
  const QString last = QString("[TOOL] flood line %1").arg(kLines - 1);
  const QString ready = work.filePath("ready.txt");
  // The first dump tells the test that a.tw is open. The closing quote after the last line makes
  // the script wait for the whole entry before it dumps, grabs and closes.
  const QString steps = "answer 7\nwait-text 2 60000 a.tw\ndump 2 " + ready + "\nwait-text 2 120000 " + last + "\"\ndump 2 " + dump + "\ngrab 2 " + png +
                        "\nclose 2\n";
  auto o = options(kProgram, steps, {"a.tw"});
  o.timeoutMs = 180000;
  auto first = std::async(std::launch::async, [o] { return os::runProcess(o); });
  ASSERT_GT(waitForListener(), 0);
  // The log needs an active source: the flood starts once a.tw is open.
  for (int i = 0; i < 600 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(QFile::exists(ready));
  QByteArray flood;
  for (int i = 0; i < kLines; ++i)
    flood += EncodeRunOnceFrame(RunOnceLog, "[TOOL] flood line " + QByteArray::number(i) + '\0');
  const QByteArray path = QFile::encodeName(socketOf(kProgram));
  // Zeroed first, so the path copied in without its end mark is still terminated.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // send() may accept only part of the data, so the loop goes on from where it stopped.
  // MSG_NOSIGNAL turns a broken connection into an error return, where a signal would end the test
  // program.
  for (qsizetype done = 0; done < flood.size();) {
    const ssize_t n = ::send(fd, flood.constData() + done, std::size_t(flood.size() - done), MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    done += n;
  }
  ::close(fd);
  const os::ProcessResult r = first.get();
  ASSERT_TRUE(r.ok()) << r.output;
  QFile file(dump);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList logged;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
    if (line.startsWith("errorlog \"") && line.contains("[TOOL] flood line ")) logged << line;
  // The source's log keeps its last 256 lines.
  ASSERT_EQ(logged.size(), 256);
  // Of the 10000 lines, 9744 to 9999 must remain, in that order. The closing quote in the
  // comparison makes sure that the number ends there.
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(logged[i].endsWith(QString("[TOOL] flood line %1\"").arg(kLines - 256 + i))) << logged[i].toStdString();
  EXPECT_TRUE(QFile::exists(png));
}

}  // namespace
}  // namespace tw::ide
