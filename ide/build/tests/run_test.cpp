// Runs against the staged twmongoose (copied into a private installation) and against
// stand-ins in its place that misbehave in the ways a server can.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>


#include "os/files.h"
#include "os/process.h"
#include "run.h"
#include "testsupport/files.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"
#include "webserver.h"

namespace tw::ide {
namespace {

using test::TempFolder;

int freePort() { return test::freeLoopbackPort(); }
bool processGone(int pid) { return test::processEnds(pid); }

// The status and body of a GET; status 0 when nothing answers.
std::pair<int, std::string> fetch(int port, const std::string& host, const std::string& target) {
  const test::HttpReply r =
      test::loopbackRequest(port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
  return {r.status, r.status ? r.body : std::string()};
}

}  // namespace
}  // namespace tw::ide

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace tw::ide {
namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "run_core_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// A socket that holds a loopback port as another program would.
struct HeldPort {
  explicit HeldPort(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    held = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
  }
  ~HeldPort() { ::close(fd); }
  int fd;
  bool held;
};

std::string environmentValue(std::int64_t pid, const std::string& name) {
  std::string all = test::readBytes("/proc/" + std::to_string(pid) + "/environ");
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(at, end - at);
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

struct Message {
  QString title, text;
  int flags;
};

// A private installation with compilers/twmongoose, two page folders, and the messages the
// registry shows (questions answered by `answer`).
class RunFixture : public testing::Test {
 protected:
  void SetUp() override {
    app();
    ::mkdir((home_ / "compilers").c_str(), 0755);
    installServer(std::string(TW_HOME_DIR) + "/compilers/twmongoose");
    for (const char* folder : {"a", "b", "compiler"}) ::mkdir((home_ / folder).c_str(), 0755);
    test::writeBytes(home_ / "a/page.html", "page of a");
    test::writeBytes(home_ / "b/page.html", "page of b");
    port_ = freePort();
  }
  void installServer(const std::string& program) {
    ASSERT_TRUE(os::copyFile(program, home_ / "compilers/twmongoose"));
    ::chmod((home_ / "compilers/twmongoose").c_str(), 0755);
  }
  // A shell script as the server; "$0" names its own path for the files it leaves.
  void installScript(const std::string& body) {
    test::writeBytes(home_ / "compilers/twmongoose", "#!/bin/sh\n" + body);
    ::chmod((home_ / "compilers/twmongoose").c_str(), 0755);
  }
  WebServerRegistry& registry() {
    if (!registry_) {
      WebServerSettings s;
      s.installationFolder = QString::fromStdString(home_.path() + "/");
      s.webServerPort = port_;
      s.bannerTimeoutMs = bannerTimeoutMs_;
      s.automaticPortTries = portTries_;
      s.showMessage = [this](const QString& title, const QString& text, int flags) {
        messages_.push_back({title, text, flags});
        return flags == 36 ? answer_ : 1;
      };
      registry_ = std::make_unique<WebServerRegistry>(s);
    }
    return *registry_;
  }
  QString serve(const char* folder, const QString& address = {}) {
    return registry().ServerForPage(QString::fromStdString(home_ / folder) + "/page.html",
                                    QString::fromStdString(home_ / "compiler"), address);
  }
  QString lastText() const { return messages_.empty() ? QString() : messages_.back().text; }
  std::string scriptFile(const char* suffix) const { return home_ / ("compilers/twmongoose" + std::string(suffix)); }

  TempFolder home_{"tw-run-"};
  int port_ = 0;
  int bannerTimeoutMs_ = 10000;
  int portTries_ = 100;
  int answer_ = 6;
  std::vector<Message> messages_;
  std::unique_ptr<WebServerRegistry> registry_;
};

TEST_F(RunFixture, AutomaticServersOnePerFolderOnConsecutivePorts) {
  const std::string pathBefore = os::getEnv("PATH").value_or("");
  const QString p = QString::number(port_), q = QString::number(port_ + 1);
  EXPECT_EQ(serve("a"), "127.0.0.1:" + p);
  EXPECT_EQ(serve("a"), "127.0.0.1:" + p) << "a second run reuses the server";
  EXPECT_EQ(serve("b"), "127.0.0.1:" + q);
  EXPECT_EQ(serve("a"), "127.0.0.1:" + p);
  EXPECT_EQ(registry().WebServerCount(), 2);
  ASSERT_EQ(registry().WebServers().size(), 2u);
  EXPECT_TRUE(messages_.empty()) << lastText().toStdString();
  EXPECT_EQ(fetch(port_, "127.0.0.1:" + p.toStdString(), "/page.html?t=1"), std::make_pair(200, std::string("page of a")));
  EXPECT_EQ(fetch(port_ + 1, "127.0.0.1:" + q.toStdString(), "/page.html"), std::make_pair(200, std::string("page of b")));
  // The compiler's folder is first on the server's PATH, and on no one else's.
  EXPECT_EQ(environmentValue(registry().WebServers()[0], "PATH"), home_ / "compiler" + ":" + pathBefore);
  EXPECT_EQ(os::getEnv("PATH").value_or(""), pathBefore);
  registry().EndAll();
  EXPECT_TRUE(registry().WebServers().empty());
  EXPECT_EQ(fetch(port_, "127.0.0.1:" + p.toStdString(), "/page.html").first, 0);
}

TEST_F(RunFixture, ANamedLoopbackHostListensOnItsAddressAndKeepsItsName) {
  const QString address = "localhost:" + QString::number(port_);
  EXPECT_EQ(serve("a", address), address);
  EXPECT_TRUE(messages_.empty()) << "no question for a loopback address";
  const std::string host = address.toStdString();
  EXPECT_EQ(fetch(port_, host, "/page.html"), std::make_pair(200, std::string("page of a")));
  // The target's own address keeps the folder's server; another address starts a second one.
  EXPECT_EQ(serve("a", address), address);
  EXPECT_EQ(registry().WebServerCount(), 1);
  const QString other = "127.0.0.1:" + QString::number(port_ + 1);
  EXPECT_EQ(serve("a", other), other);
  EXPECT_EQ(registry().DocumentRootServers().value(QString::fromStdString(home_ / "a")), other);
}

struct Refusal {
  const char* why;
  QString address;  // %P: the fixture's port
  QString message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.why; }

class RefusalTest : public RunFixture, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, ShowsTheMessageAndStartsNothing) {
  QString address = GetParam().address;
  address.replace("%P", QString::number(port_));
  ASSERT_FALSE(serve("b").isEmpty());  // the other folder's server, on the automatic port
  messages_.clear();
  EXPECT_EQ(serve("a", address), QString());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].title, "Error");
  EXPECT_EQ(messages_[0].flags, 16);
  QString expected = GetParam().message;
  EXPECT_EQ(messages_[0].text, expected.replace("%P", QString::number(port_)));
  EXPECT_EQ(registry().WebServerCount(), 1);
  EXPECT_EQ(registry().WebServers().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusalTest, testing::Values(
    Refusal{"no port", "127.0.0.1", "Invalid server address (127.0.0.1). It should be specified as 'address:port'"},
    Refusal{"another folder's address", "127.0.0.1:%P",
            "Invalid server address (127.0.0.1:%P). This adress is already in use in another tarnwick source."}));

TEST_F(RunFixture, AnAddressBeyondLoopbackIsStartedOnlyAfterYes) {
  installScript("printf '%s\\n' \"$@\" > \"$0.args\"\necho 'Mongoose web server v.4.2 started'\nexec sleep 600\n");
  const QString address = "0.0.0.0:" + QString::number(port_);
  answer_ = 7;
  EXPECT_EQ(serve("a", address), QString());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].flags, 36);
  EXPECT_TRUE(messages_[0].text.contains(address)) << messages_[0].text.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(scriptFile(".args")))) << "No starts nothing";
  answer_ = 6;
  EXPECT_EQ(serve("a", address), address);
  EXPECT_EQ(test::readBytes(scriptFile(".args")), "-listening_ports\n" + address.toStdString() + "\n-document_root\n" +
                                                      home_ / "a" + "\n-tarnwick_root\n" + home_.path() + "/\n");
}

TEST_F(RunFixture, AHostNameGoesToTheServerForItsHostCheck) {
  installScript("printf '%s\\n' \"$@\" > \"$0.args\"\necho 'Mongoose web server v.4.2 started'\nexec sleep 600\n");
  const QString address = "localhost:" + QString::number(port_);
  EXPECT_EQ(serve("a", address), address);
  EXPECT_EQ(test::readBytes(scriptFile(".args")),
            "-listening_ports\n127.0.0.1:" + std::to_string(port_) + "\n-document_root\n" + home_ / "a" +
                "\n-tarnwick_root\n" + home_.path() + "/\n-allowed_host\nlocalhost\n");
}

TEST_F(RunFixture, AnUnresolvableNameIsAskedAboutAndTheFailureNamesItsPort) {
  const QString address = "nosuch.invalid:" + QString::number(port_ + 7);
  EXPECT_EQ(serve("a", address), QString());
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].flags, 36);
  EXPECT_EQ(messages_[1].text, "Can't start mongoose on address " + address + " (may be the port '" +
                                   QString::number(port_ + 7) + "' is in use)");
  EXPECT_TRUE(registry().WebServers().empty());
}

// Another program on the configured port: the next free one serves the page.
TEST_F(RunFixture, ATakenAutomaticPortGivesWayToTheNextOne) {
  HeldPort held(port_);
  ASSERT_TRUE(held.held);
  const QString address = serve("a");
  ASSERT_FALSE(address.isEmpty()) << lastText().toStdString();
  EXPECT_TRUE(messages_.empty()) << lastText().toStdString();
  const int port = address.section(':', 1).toInt();
  EXPECT_GT(port, port_);
  EXPECT_LT(port, port_ + 100);
  EXPECT_EQ(fetch(port, address.toStdString(), "/page.html"), std::make_pair(200, std::string("page of a")));
  EXPECT_EQ(registry().DocumentRootServers().value(QString::fromStdString(home_ / "a")), address);
  EXPECT_EQ(registry().WebServerCount(), 1);
  // The next folder goes past the ports of the IDE's own servers.
  const QString second = serve("b");
  EXPECT_GT(second.section(':', 1).toInt(), port) << second.toStdString();
}

// Every port tried is taken: the message names the address and the reason, nothing runs, and
// the next run tries again.
TEST_F(RunFixture, WhenNoPortCanBeBoundTheReasonIsShownAndTheNextRunTriesAgain) {
  portTries_ = 3;
  const QString p = QString::number(port_), last = QString::number(port_ + 2);
  {
    std::vector<std::unique_ptr<HeldPort>> held;
    for (int n = 0; n < 3; ++n) held.push_back(std::make_unique<HeldPort>(port_ + n));
    ASSERT_TRUE(held[0]->held);
    EXPECT_EQ(serve("a"), QString());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].title, "Error");
    EXPECT_EQ(messages_[0].flags, 16);
    EXPECT_EQ(lastText(), "Can't start mongoose on address 127.0.0.1:" + p +
                              " (Address already in use, tried ports " + p + " to " + last + ")");
    EXPECT_EQ(registry().WebServerCount(), 0);
    EXPECT_TRUE(registry().WebServers().empty());
  }
  EXPECT_EQ(serve("a"), "127.0.0.1:" + p);
}

// A target's own address is not moved to another port: its failure names the reason.
TEST_F(RunFixture, ATakenAddressOfTheTargetNamesTheReason) {
  HeldPort held(port_);
  ASSERT_TRUE(held.held);
  const QString address = "127.0.0.1:" + QString::number(port_);
  EXPECT_EQ(serve("a", address), QString());
  EXPECT_EQ(lastText(), "Can't start mongoose on address " + address + " (Address already in use)");
  EXPECT_TRUE(registry().WebServers().empty());
}

TEST_F(RunFixture, AServerThatEndedIsReplaced) {
  EXPECT_EQ(serve("a"), "127.0.0.1:" + QString::number(port_));
  ASSERT_EQ(registry().WebServers().size(), 1u);
  ::kill(static_cast<pid_t>(registry().WebServers()[0]), SIGKILL);
  ASSERT_TRUE(processGone(static_cast<int>(registry().WebServers()[0])));
  EXPECT_EQ(serve("a"), "127.0.0.1:" + QString::number(port_ + 1));
  EXPECT_EQ(registry().WebServers().size(), 1u);
}

struct BadServer {
  const char* why;
  std::string script;  // empty: swapword in the server's place
};

void PrintTo(const BadServer& c, std::ostream* os) { *os << c.why; }

class BadServerTest : public RunFixture, public testing::WithParamInterface<BadServer> {};

TEST_P(BadServerTest, ShowsTheMessageAndLeavesNoProcess) {
  bannerTimeoutMs_ = 1500;
  if (GetParam().script.empty())
    installServer(std::string(TW_HOME_DIR) + "/swapword");
  else
    installScript("echo $$ > \"$0.pid\"\n" + GetParam().script);
  EXPECT_EQ(serve("a"), QString());
  const QString p = QString::number(port_);
  EXPECT_EQ(lastText(), "Can't start mongoose on address 127.0.0.1:" + p + " (may be the port '" + p + "' is in use)");
  EXPECT_TRUE(registry().WebServers().empty());
  if (!GetParam().script.empty()) {
    int pid = std::atoi(test::readBytes(scriptFile(".pid")).c_str());
    EXPECT_TRUE(processGone(pid));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadServerTest, testing::Values(
    BadServer{"another program", ""},
    BadServer{"a silent server", "exec sleep 600\n"},
    BadServer{"another first line", "echo 'Listening on port 8080'\nexec sleep 600\n"},
    BadServer{"a server that ends without a line", "exit 0\n"},
    BadServer{"a banner without its line end", "printf 'Mongoose web server v.4.2 started'\nexec sleep 600\n"}));

TEST_F(RunFixture, AServerWritingMuchAfterItsBannerIsNotBlocked) {
  installScript("echo 'Mongoose web server v.4.2 started'\nhead -c 1048576 /dev/zero\n"
                "echo done > \"$0.done\"\nexec sleep 600\n");
  ASSERT_FALSE(serve("a").isEmpty()) << lastText().toStdString();
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(QString::fromStdString(scriptFile(".done"))) && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(scriptFile(".done"))));
}

struct PageName {
  QString name;
  QString path;
};

class PageUrlTest : public testing::TestWithParam<PageName> {};

TEST_P(PageUrlTest, EncodesTheFileName) {
  EXPECT_EQ(RunPageUrl("127.0.0.1:19080", GetParam().name, 1700000000),
            "http://127.0.0.1:19080/" + GetParam().path + "?t=1700000000");
}

INSTANTIATE_TEST_SUITE_P(Table, PageUrlTest, testing::Values(
    PageName{"Tarnwick_Compilation0.html", "Tarnwick_Compilation0.html"},
    PageName{"a b.html", "a%20b.html"},
    PageName{"x#1.html", "x%231.html"},
    PageName{"100%.html", "100%25.html"},
    PageName{"q?.html", "q%3F.html"},
    PageName{QString::fromUtf8("\xC3\xA9.html"), "%C3%A9.html"}));

TEST(ServerPath, TheCompilerFolderComesFirst) {
  EXPECT_EQ(ServerChildPath("/opt/t/compilers/", "/usr/bin:/bin"), "/opt/t/compilers:/usr/bin:/bin");
  EXPECT_EQ(ServerChildPath("/opt/t/compilers", ""), "/opt/t/compilers");
}

TEST(HostAddress, ResolvesNumericAndLocalNames) {
  EXPECT_EQ(ResolveHostAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveHostAddress("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveHostAddress("nosuch.invalid"), QString());
  EXPECT_FALSE(ResolveHostAddress("").isEmpty()) << "this machine's own name";
}

// The run commands, with every hook recorded.
class RunCommandTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    installScript("echo 'Mongoose web server v.4.2 started'\nexec sleep 600\n");
    hooks_.compileRun = [this](bool project) { log_.push_back(project ? "compile project" : "compile source"); return 1; };
    hooks_.clearDebuggerMarkers = [this] { log_.push_back("clear markers"); };
    hooks_.webViewToolOpen = [this] { return webViewOpen_; };
    hooks_.ensureWebViewInstance = [this] { log_.push_back("web view instance"); };
    hooks_.showUrlInWebViewTool = [this](const QString& url) { log_.push_back("web view " + url.toStdString()); };
    hooks_.openWebBrowser = [this](const QString& url) { log_.push_back("browser " + url.toStdString()); };
    hooks_.secondsNow = [] { return std::int64_t(42); };
    hooks_.compilerReady = [this] { return ready_; };
    hooks_.showMessage = [this](const QString&, const QString& text, int) { log_.push_back(text.toStdString()); return 1; };
    hooks_.runExternalTools = [this](int trigger) { log_.push_back("tools " + std::to_string(trigger)); };
  }
  RunTarget target(const char* page) {
    RunTarget t;
    t.RunOutputFile = QString::fromStdString(home_ / page);
    t.RunCompilerFolder = QString::fromStdString(home_ / "compiler");
    return t;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page.html?t=42"; }

  RunHooks hooks_;
  std::vector<std::string> log_;
  bool webViewOpen_ = true;
  bool ready_ = true;
};

TEST_F(RunCommandTest, ThePageGoesToTheWebViewTool) {
  RunCompiledApp(registry(), target("a/page.html"), true, hooks_);
  EXPECT_EQ(log_, (std::vector<std::string>{"clear markers", "web view instance", "web view " + url()}));
}

TEST_F(RunCommandTest, WithoutTheWebViewToolThePageGoesToTheBrowser) {
  webViewOpen_ = false;
  RunCompiledApp(registry(), target("a/page.html"), true, hooks_);
  EXPECT_EQ(log_, (std::vector<std::string>{"clear markers", "browser " + url()}));
}

TEST_F(RunCommandTest, AMissingOutputIsCompiledFirstOnlyFromTheMenu) {
  test::writeBytes(home_ / "a/empty.html", "");
  for (const char* page : {"a/none.html", "a/empty.html"}) {
    log_.clear();
    EXPECT_EQ(RunCompiledApp(registry(), target(page), true, hooks_), 0);
    EXPECT_TRUE(log_.empty()) << page;
    EXPECT_EQ(RunCompiledApp(registry(), target(page), false, hooks_), 1);
    EXPECT_EQ(log_, std::vector<std::string>{"compile source"}) << page;
  }
  RunTarget project = target("a/none.html");
  project.IsProject = 1;
  log_.clear();
  RunCompiledApp(registry(), project, false, hooks_);
  EXPECT_EQ(log_, std::vector<std::string>{"compile project"});
  EXPECT_EQ(registry().WebServerCount(), 0);
}

TEST_F(RunCommandTest, RunActiveSourceWaitsForTheCompiler) {
  ready_ = false;
  RunActiveSource(registry(), target("a/page.html"), true, hooks_);
  EXPECT_EQ(log_, std::vector<std::string>{"The compiler isn't loaded yet... please try again."});
  ready_ = true;
  log_.clear();
  RunActiveSource(registry(), target("a/page.html"), false, hooks_);
  EXPECT_TRUE(log_.empty()) << "only a code source runs";
  RunActiveSource(registry(), target("a/page.html"), true, hooks_);
  EXPECT_EQ(log_, (std::vector<std::string>{"tools 5", "clear markers", "web view instance", "web view " + url()}));
}

}  // namespace
}  // namespace tw::ide
