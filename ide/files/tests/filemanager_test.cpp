// The file manager commands with a logging xdg-open first on PATH and, on this test's own
// session bus, a fake org.freedesktop.FileManager1.
#include "filemanager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <unistd.h>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;

// A name with blanks, quotes, ";" and a command substitution that a shell would run.
const std::string kAwkward = "it's a \"dir\"; $(touch x)";

struct Shell : testing::Test {
  void SetUp() override {
    int argc = 1;
    static char name[] = "files_shell_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    ASSERT_TRUE(os::createFolderChain(t / kAwkward));
    xdgLog = t / "xdg.log";
    fmLog = t / "fm.log";
    os::setEnv("PATH", std::string(TW_FAKES_DIR) + ":" + os::getEnv("PATH").value_or("/usr/bin:/bin"));
    os::setEnv("TW_XDG_LOG", xdgLog);
    os::setEnv("TW_FM_LOG", fmLog);
    ASSERT_EQ(::chdir(t.path().c_str()), 0);  // where "$(touch x)" would leave its file
  }
  void TearDown() override { ASSERT_EQ(::chdir("/"), 0); }
  // Waits for a detached program's log.
  std::string waitFor(const std::string& file) {
    std::string text;
    for (int i = 0; i < 500; ++i) {
      if (os::readFile(file, text) && !text.empty() && text.back() == '\n') {
        ::usleep(50000);  // a second line that should not come
        os::readFile(file, text);
        return text;
      }
      ::usleep(10000);
    }
    return text;
  }
  bool serviceUp() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1");
  }
  test::TempFolder t;
  std::string xdgLog, fmLog;
};

TEST_F(Shell, ShowFolderPassesTheFolderAsItsOneArgument) {
  const std::string folder = t / kAwkward + "/";
  ASSERT_TRUE(ShowFolder(QString::fromStdString(folder)));
  EXPECT_EQ(waitFor(xdgLog), "1\n[" + folder + "]\n");
  EXPECT_FALSE(os::pathExists(t / "x"));
}

TEST_F(Shell, ShowFileAsksTheFileManagerElseOpensTheFolder) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
  const std::string file = t / kAwkward + "/a b.tw";
  test::writeBytes(file, "Debug 1\n");

  // Nothing answers: the fake xdg-open gets the file's folder.
  ASSERT_FALSE(serviceUp());
  ShowFileInExplorer(QString::fromStdString(file));
  EXPECT_EQ(waitFor(xdgLog), "1\n[" + t / kAwkward + "/]\n");

  os::ChildProcess manager;
  os::ProcessOptions o;
  o.program = TW_FAKE_FILEMANAGER;
  ASSERT_TRUE(manager.start(o));
  for (int i = 0; i < 500 && !serviceUp(); ++i) ::usleep(10000);
  ASSERT_TRUE(serviceUp());
  os::deleteFile(xdgLog);
  ShowFileInExplorer(QString::fromStdString(file));
  const std::string uri = waitFor(fmLog);
  EXPECT_EQ(uri, FileUri(QString::fromStdString(file)).toStdString() + "\n");
  EXPECT_EQ(uri.rfind("file://" + t.path(), 0), 0u) << uri;
  EXPECT_NE(uri.find("it's%20a%20%22dir%22;%20$(touch%20x)/a%20b.tw"), std::string::npos) << uri;
  EXPECT_FALSE(os::pathExists(xdgLog));
  EXPECT_FALSE(os::pathExists(t / "x"));
  manager.kill();
}

}  // namespace
}  // namespace tw::ide
