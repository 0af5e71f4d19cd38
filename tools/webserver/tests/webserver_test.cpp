// The staged twmongoose, run for real on the loopback address and asked over raw sockets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"
#include "webserver/webserver.h"

namespace tw::webserver {
namespace {

using test::TempFolder;
using Response = test::HttpReply;

// Short names for the shared test helpers, so that the cases below read as a request and its
// expected answer.
int freePort() { return test::freeLoopbackPort(); }
Response ask(int port, const std::string& request) { return test::loopbackRequest(port, request); }
bool processGone(int pid) { return test::processEnds(pid); }

// The program under test is the staged binary below TW_HOME_DIR, run as a process of its own. Only
// HostCheck calls the server's code directly.
const std::string kServer = std::string(TW_HOME_DIR) + "/compilers/twmongoose";
// The start of the line that run prints once its handler is in place; the address follows it. The
// text must stay the same here and in run, for start takes a server without it as not started.
constexpr std::string_view kBanner = "Mongoose web server v.4.2 started";

// Names the server by its bound address and port, so the Host check lets the request through and
// the answer depends on the target and method alone. The extra text goes straight between two
// header lines, so each line in it must bring its own CRLF.
Response get(int port, const std::string& target, const std::string& method = "GET",
             const std::string& extra = "") {
  return ask(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\n" + extra + "Connection: close\r\n\r\n");
}

// A running server; killed with the test.
struct Running {
  // Held by pointer, so that start can return a Running by value without moving the process object
  // itself.
  std::unique_ptr<os::ChildProcess> child = std::make_unique<os::ChildProcess>();
  std::string firstLine;
  // True only when the first line came in time and begins with the banner; any other first line,
  // such as an error message, leaves it false and stays in firstLine for the failure text.
  bool started = false;
};

Running start(const std::vector<std::string>& arguments) {
  Running r;
  os::ProcessOptions o;
  o.program = kServer;
  o.arguments = arguments;
  std::string error;
  // An EXPECT, since ASSERT needs a function that returns void; the callers assert on started
  // instead.
  EXPECT_TRUE(r.child->start(o, &error)) << error;
  r.started = r.child->readLine(r.firstLine, 10000) && r.firstLine.starts_with(kBanner);
  return r;
}

// The folder tree every request case runs against:
//   root/     the document root          home/     the -tarnwick_root
//   x, secret.txt, outside/              lie beside them, outside both roots
class ServedTree : public testing::Test {
 protected:
  // Runs once for each test suite, not for each test. Every class derived from this one, and every
  // instantiation of it, is a suite with a tree and a server of its own, while the tests within a
  // suite share them. A test that changes the tree is therefore seen by the later tests of its
  // suite.
  static void SetUpTestSuite() {
    tree_ = new TempFolder("tw-webserver-");
    const TempFolder& t = *tree_;
    // Parents stand before their children, because mkdir makes one level at a time.
    for (const char* folder : {"root", "root/sub", "home", "home/libraries", "home/libraries/javascript", "outside"})
      ::mkdir((t / folder).c_str(), 0755);
    // The files outside the roots hold the words "outside" and "secret", which FetchTest looks for
    // in refused answers. The wasm bytes are given with their length, since their first byte is
    // NUL and would end a C string.
    const std::map<std::string, std::string> files = {
        {"root/page.html", "<p>page</p>"},
        {"root/sub/a.js", "var a = 1;"},
        {"root/style.CSS", "p {}"},
        {"root/data.json", "{}"},
        {"root/pic.png", "\x89PNG"},
        {"root/font.woff2", "wOF2"},
        {"root/sound.ogg", "OggS"},
        {"root/m.wasm", std::string("\0asm", 4)},
        {"root/blob.bin", "bytes"},
        {"root/a b.html", "blank"},
        {"root/x#1.html", "hash"},
        {"root/100%.html", "percent"},
        {"root/\xC3\xA9.html", "accent"},
        {"root/x.cgi", "#!/bin/sh\necho Content-Type: text/plain; echo; echo ran\n"},
        {"root/x.php", "<?php echo 'ran'; ?>"},
        {"root/x.shtml", "<!--#exec cmd=\"echo ran\" -->"},
        {"home/libraries/javascript/x.js", "var fromHome = 1;"},
        {"x", "outside"},
        {"secret.txt", "secret"},
        {"outside/secret.txt", "secret"},
    };
    // The files come first, then the mode and the links. The script is made executable, so that
    // getting its bytes back cannot be put down to a missing permission. A link's target is
    // relative to the link's own folder: "../../secret.txt" in home/libraries leads to secret.txt
    // at the top of the tree.
    for (const auto& [name, bytes] : files) test::writeBytes(t / name, bytes);
    ::chmod((t / "root/x.cgi").c_str(), 0755);
    ::symlink("../secret.txt", (t / "root/link-out").c_str());
    ::symlink("../outside", (t / "root/linkdir-out").c_str());
    ::symlink("page.html", (t / "root/link-in.html").c_str());
    ::symlink("../../secret.txt", (t / "home/libraries/link-out.js").c_str());
    port_ = freePort();
    // Started last, because the server resolves both roots at its start and ends with an error if
    // one is not a folder.
    server_ = new Running(start({"-listening_ports", "127.0.0.1:" + std::to_string(port_), "-document_root",
                                 t / "root", "-tarnwick_root", t / "home"}));
  }
  static void TearDownTestSuite() {
    // The server goes before the folder it serves. The next suite sets both pointers again.
    delete server_;
    delete tree_;
  }
  // A failed assertion here skips the test's body, so a server that did not start is reported with
  // its first line and not as a row of failed requests.
  void SetUp() override { ASSERT_TRUE(server_->started) << server_->firstLine; }

  static inline TempFolder* tree_ = nullptr;
  static inline Running* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(ServedTree, TheBannerComesFirstAndNamesTheAddress) {
  // Equal and not just a prefix: nothing may follow the address on this line.
  EXPECT_EQ(server_->firstLine, std::string(kBanner) + " on 127.0.0.1:" + std::to_string(port_));
}

// A file's validator lets the engine ask again without its bytes; a changed file gets
// another one. Asked with the tag it has, and with others.
struct Revalidate {
  const char* why;
  std::string target;
  std::string ifNoneMatch;  // "%" stands for the tag of the first answer
  int status;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its reason
// instead of dumping the bytes of the struct. The other tables do the same.
void PrintTo(const Revalidate& c, std::ostream* os) { *os << c.why; }

// Takes WithParamInterface and not TestWithParam, which would bring in testing::Test a second time
// beside the one of ServedTree.
class RevalidateTest : public ServedTree, public testing::WithParamInterface<Revalidate> {};

TEST_P(RevalidateTest, AnUnchangedFileComesWithoutItsBytes) {
  const Revalidate& c = GetParam();
  Response first = get(port_, c.target);
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.headers["etag"];
  // Two quotes and at least one character between them.
  ASSERT_GE(tag.size(), 3u);
  EXPECT_EQ(tag.front(), '"');
  EXPECT_FALSE(first.headers["last-modified"].empty());
  std::string match = c.ifNoneMatch;
  // "*" and the foreign tag hold no "%" and are sent as they stand; "W/%" becomes W/ followed by
  // the quoted tag.
  if (const size_t at = match.find('%'); at != std::string::npos) match.replace(at, 1, tag);
  // Both methods must revalidate alike. The headers checked here belong to the 304 as well as to
  // the 200, so that the client can go on using its copy and ask again with the same tag.
  for (const char* method : {"GET", "HEAD"}) {
    Response again = get(port_, c.target, method, "If-None-Match: " + match + "\r\n");
    EXPECT_EQ(again.status, c.status) << method << " " << c.why;
    EXPECT_EQ(again.headers["cache-control"], "no-cache");
    EXPECT_EQ(again.headers["etag"], tag);
    // Two answers have no body: a 304, and whatever is sent to HEAD. Only a GET with status 200
    // repeats the bytes of the first answer.
    if (c.status == 304 || std::string(method) == "HEAD") EXPECT_EQ(again.body, "") << method;
    else EXPECT_EQ(again.body, first.body);
  }
}

// The list case sends "other", a comma, a blank and the real tag, so the server must split and
// trim before it compares. The empty header names no tag at all and must bring the whole file, as
// a foreign tag does.
INSTANTIATE_TEST_SUITE_P(Table, RevalidateTest, testing::Values(
    Revalidate{"its own tag", "/page.html", "%", 304},
    Revalidate{"its tag, weak", "/sub/a.js", "W/%", 304},
    Revalidate{"its tag in a list", "/page.html", "\"other\", %", 304},
    Revalidate{"any tag", "/tarnwick/libraries/javascript/x.js", "*", 304},
    Revalidate{"another tag", "/page.html", "\"other\"", 200},
    Revalidate{"an empty header", "/page.html", "", 200}));

TEST_F(ServedTree, AChangedFileGetsAnotherTag) {
  // The two contents have 10 and 11 bytes. The size is part of the tag, so the tags differ even if
  // both writes should get the same modification time.
  test::writeBytes(*tree_ / "root/changing.js", "var v = 1;");
  Response first = get(port_, "/changing.js");
  ASSERT_EQ(first.status, 200);
  test::writeBytes(*tree_ / "root/changing.js", "var v = 22;");
  Response again = get(port_, "/changing.js", "GET", "If-None-Match: " + first.headers["etag"] + "\r\n");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, "var v = 22;");
  EXPECT_NE(again.headers["etag"], first.headers["etag"]);
}

struct Fetch {
  const char* why;
  std::string target;
  int status;
  std::string type;  // expected Content-Type of a 200
  std::string body;  // expected body of a 200
};

void PrintTo(const Fetch& c, std::ostream* os) { *os << c.why; }

class FetchTest : public ServedTree, public testing::WithParamInterface<Fetch> {};

// HEAD must give the status that GET gives and, for a file, the length of the body it leaves out.
TEST_P(FetchTest, AnswersGetAndHeadAlike) {
  const Fetch& c = GetParam();
  Response r = get(port_, c.target);
  EXPECT_EQ(r.status, c.status) << c.target << "\n" << r.body;
  // Checked for errors too, so that a 404 is asked again once the file exists.
  EXPECT_EQ(r.headers["cache-control"], "no-cache") << c.target;
  if (c.status == 200) {
    EXPECT_EQ(r.headers["content-type"], c.type) << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
  } else {
    // The words are the contents of the files outside the roots. Some refused targets hold them in
    // their names, so an error page that repeated the path would fail here as well.
    EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.target;
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << c.target;
  }
  Response head = get(port_, c.target, "HEAD");
  EXPECT_EQ(head.status, c.status) << "HEAD " << c.target;
  EXPECT_EQ(head.body, "") << "HEAD " << c.target;
  if (c.status == 200) {
    // For the wasm file this is 4, counted from the string's length and not up to its leading NUL.
    EXPECT_EQ(head.headers["content-length"], std::to_string(c.body.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FetchTest, testing::Values(
    Fetch{"the page, query ignored", "/page.html?t=1", 200, "text/html", "<p>page</p>"},
    Fetch{"a file in a sub-folder", "/sub/a.js", 200, "text/javascript", "var a = 1;"},
    Fetch{"the installation under its alias", "/tarnwick/libraries/javascript/x.js?t=5", 200, "text/javascript",
          "var fromHome = 1;"},
    Fetch{"an extension in capitals", "/style.CSS", 200, "text/css", "p {}"},
    Fetch{"json", "/data.json", 200, "application/json", "{}"},
    Fetch{"an image", "/pic.png", 200, "image/png", "\x89PNG"},
    Fetch{"a font", "/font.woff2", 200, "font/woff2", "wOF2"},
    Fetch{"audio", "/sound.ogg", 200, "audio/ogg", "OggS"},
    Fetch{"wasm", "/m.wasm", 200, "application/wasm", std::string("\0asm", 4)},
    Fetch{"an unknown extension", "/blob.bin", 200, "application/octet-stream", "bytes"},
    Fetch{"an encoded blank", "/a%20b.html", 200, "text/html", "blank"},
    Fetch{"an encoded hash", "/x%231.html", 200, "text/html", "hash"},
    Fetch{"an encoded percent", "/100%25.html", 200, "text/html", "percent"},
    Fetch{"an encoded UTF-8 letter", "/%C3%A9.html", 200, "text/html", "accent"},
    Fetch{"a symlink inside the root", "/link-in.html", 200, "text/html", "<p>page</p>"},
    Fetch{"a missing file", "/missing.html", 404, "", ""},
    Fetch{"a missing file under the alias", "/tarnwick/missing.js", 404, "", ""}));

// Scripts come back as their bytes: nothing is run.
INSTANTIATE_TEST_SUITE_P(Scripts, FetchTest, testing::Values(
    Fetch{"cgi", "/x.cgi", 200, "application/octet-stream",
          "#!/bin/sh\necho Content-Type: text/plain; echo; echo ran\n"},
    Fetch{"php", "/x.php", 200, "application/octet-stream", "<?php echo 'ran'; ?>"},
    Fetch{"server-side include", "/x.shtml", 200, "application/octet-stream", "<!--#exec cmd=\"echo ran\" -->"}));

// Nothing outside the roots, in any spelling, and no folder listed.
INSTANTIATE_TEST_SUITE_P(Refused, FetchTest, testing::Values(
    Fetch{"dot-dot", "/../x", 403, "", ""},
    Fetch{"encoded dot-dot", "/%2e%2e/x", 403, "", ""},
    Fetch{"encoded dot-dot in capitals", "/%2E%2E/x", 403, "", ""},
    Fetch{"half-encoded dot-dot", "/.%2e/x", 403, "", ""},
    Fetch{"dot-dot after the alias", "/tarnwick/../x", 403, "", ""},
    Fetch{"encoded dot-dot after the alias", "/tarnwick/%2e%2e/secret.txt", 403, "", ""},
    Fetch{"dot-dot inside a sub-folder", "/sub/../../x", 403, "", ""},
    Fetch{"encoded slashes", "/sub/..%2f..%2fx", 403, "", ""},
    Fetch{"all encoded", "/%2e%2e%2f%2e%2e%2fsecret.txt", 403, "", ""},
    Fetch{"a single dot", "/./page.html", 403, "", ""},
    Fetch{"a doubled slash stays in the root", "//etc/passwd", 404, "", ""},
    Fetch{"a symlink to a file outside", "/link-out", 403, "", ""},
    Fetch{"through a symlinked folder outside", "/linkdir-out/secret.txt", 403, "", ""},
    Fetch{"a symlink out of the installation", "/tarnwick/libraries/link-out.js", 403, "", ""},
    Fetch{"a malformed escape", "/page%zz.html", 403, "", ""},
    Fetch{"an escaped NUL", "/page.html%00.txt", 403, "", ""},
    Fetch{"the root folder", "/", 403, "", ""},
    Fetch{"a folder", "/sub", 403, "", ""},
    Fetch{"a folder with its slash", "/sub/", 403, "", ""},
    Fetch{"the alias itself", "/tarnwick/", 403, "", ""},
    Fetch{"a folder under the alias", "/tarnwick/libraries", 403, "", ""}));

struct Method {
  const char* why;
  std::string request;  // %P is the port
};

void PrintTo(const Method& c, std::ostream* os) { *os << c.why; }

class MethodTest : public ServedTree, public testing::WithParamInterface<Method> {};

TEST_P(MethodTest, IsRefusedAndChangesNothing) {
  std::string request = GetParam().request;
  // Every request of the table must hold %P: without it find gives npos and replace throws. The
  // Host has to be right, since the server checks it before the method and would answer 403
  // instead of 405.
  request.replace(request.find("%P"), 2, std::to_string(port_));
  Response r = ask(port_, request);
  EXPECT_EQ(r.status, 405) << r.body;
  EXPECT_EQ(r.headers["allow"], "GET, HEAD");
  // Without this header a browser takes the preflight as refused and does not send the
  // cross-origin PUT.
  EXPECT_EQ(r.headers.count("access-control-allow-origin"), 0u);
  // The status alone would not show that nothing happened, so the disk is looked at: the page
  // keeps its bytes, and sub holds neither the uploaded file nor the new folder.
  EXPECT_EQ(test::readBytes(*tree_ / "root/page.html"), "<p>page</p>");
  EXPECT_EQ(test::namesIn(*tree_ / "root/sub"), std::vector<std::string>{"a.js"});
}

INSTANTIATE_TEST_SUITE_P(Table, MethodTest, testing::Values(
    Method{"an upload", "PUT /sub/new.txt HTTP/1.1\r\nHost: 127.0.0.1:%P\r\nContent-Length: 3\r\n\r\nnew"},
    Method{"an upload over a page", "PUT /page.html HTTP/1.1\r\nHost: 127.0.0.1:%P\r\nContent-Length: 1\r\n\r\nx"},
    Method{"a delete", "DELETE /page.html HTTP/1.1\r\nHost: 127.0.0.1:%P\r\n\r\n"},
    Method{"a post to a script", "POST /x.cgi HTTP/1.1\r\nHost: 127.0.0.1:%P\r\nContent-Length: 1\r\n\r\nx"},
    Method{"a cross-origin preflight",
           "OPTIONS /page.html HTTP/1.1\r\nHost: 127.0.0.1:%P\r\nOrigin: http://other.example\r\n"
           "Access-Control-Request-Method: PUT\r\n\r\n"},
    Method{"a folder made", "MKCOL /sub/made HTTP/1.1\r\nHost: 127.0.0.1:%P\r\n\r\n"}));

struct Host {
  const char* why;
  std::string header;  // the whole Host line, %P is the port; empty: none
  int status;
};

void PrintTo(const Host& c, std::ostream* os) { *os << c.why; }

class HostTest : public ServedTree, public testing::WithParamInterface<Host> {};

TEST_P(HostTest, OnlyTheServersOwnNamesAreServed) {
  std::string header = GetParam().header;
  // Only the first %P is replaced, and a header without one is sent unchanged.
  if (size_t at = header.find("%P"); at != std::string::npos) header.replace(at, 2, std::to_string(port_));
  // The header brings its own CRLF, so an empty one leaves no blank line behind that would end the
  // request early.
  Response r = ask(port_, "GET /page.html HTTP/1.1\r\n" + header + "Connection: close\r\n\r\n");
  EXPECT_EQ(r.status, GetParam().status) << header;
  if (r.status != 200) {
    // The refusal must not carry the text of the page that was asked for.
    EXPECT_EQ(r.body.find("page"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostTest, testing::Values(
    Host{"the bound address", "Host: 127.0.0.1:%P\r\n", 200},
    Host{"localhost with the port", "Host: localhost:%P\r\n", 200},
    Host{"localhost in capitals", "Host: LocalHost:%P\r\n", 200},
    Host{"another name", "Host: other.example\r\n", 403},
    Host{"another name with the port", "Host: other.example:%P\r\n", 403},
    Host{"a name that ends in localhost", "Host: evil-localhost:%P\r\n", 403},
    Host{"localhost without the port", "Host: localhost\r\n", 403},
    Host{"the address with another port", "Host: 127.0.0.1:1%P\r\n", 403},
    Host{"another loopback address", "Host: 127.0.0.2:%P\r\n", 403},
    Host{"no Host header", "", 403}));

TEST_F(ServedTree, ListensOnlyOnTheGivenAddress) {
  // Listening sockets of IPv4 and IPv6 with this port: only 127.0.0.1 (0100007F) may appear.
  char portHex[8];
  // The kernel's tables write the port as four hexadecimal digits in capitals: 8000 is 1F40. The
  // buffer has room for these and the final NUL.
  std::snprintf(portHex, sizeof portHex, "%04X", port_);
  std::vector<std::string> listening;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line of each table holds the column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State 0A is a listening socket. The check for it leaves out the connections that earlier
      // tests opened on the same port.
      if (state == "0A" && local.ends_with(std::string(":") + portHex)) listening.push_back(local);
    }
  }
  // The whole list is compared, so a second socket bound to all addresses, or one of IPv6, fails
  // the test as much as a missing one does.
  EXPECT_EQ(listening, std::vector<std::string>{std::string("0100007F:") + portHex});
}

// Needs a server of its own, since allowed names are given at the start. The name is written
// "My.Box" there and "my.box" in the request, so it must match whatever the case on either side.
TEST_F(ServedTree, AnAllowedHostNameIsServedToo) {
  int port = freePort();
  Running named = start({"-listening_ports", "127.0.0.1:" + std::to_string(port), "-document_root",
                         *tree_ / "root", "-tarnwick_root", *tree_ / "home", "-allowed_host", "My.Box"});
  ASSERT_TRUE(named.started) << named.firstLine;
  std::string p = std::to_string(port);
  EXPECT_EQ(ask(port, "GET /page.html HTTP/1.1\r\nHost: my.box:" + p + "\r\n\r\n").status, 200);
  EXPECT_EQ(ask(port, "GET /page.html HTTP/1.1\r\nHost: your.box:" + p + "\r\n\r\n").status, 403);
}

// Asks hostAllowed directly, so no server has to be bound to all addresses of the machine for the
// test.
TEST(HostCheck, AWildcardBindingIsNamedByAnyNumericAddressOnly) {
  Options o;
  o.address = "0.0.0.0";
  o.port = 8000;
  EXPECT_TRUE(hostAllowed("0.0.0.0:8000", o));
  EXPECT_TRUE(hostAllowed("192.168.1.20:8000", o));
  EXPECT_TRUE(hostAllowed("localhost:8000", o));
  // A name that someone else's DNS may point at this machine; only numeric addresses, localhost
  // and the allowed names count as the server's own.
  EXPECT_FALSE(hostAllowed("rebound.example:8000", o));
  EXPECT_FALSE(hostAllowed("192.168.1.20:8001", o));
  // No port means 80, and the server has 8000.
  EXPECT_FALSE(hostAllowed("192.168.1.20", o));
}

// Another socket on the address: the exit code says so, and the message gives the reason.
TEST_F(ServedTree, ASecondServerOnTheSamePortFailsWithoutTheBanner) {
  os::ProcessOptions o;
  o.program = kServer;
  o.arguments = {"-listening_ports", "127.0.0.1:" + std::to_string(port_), "-document_root", *tree_ / "root",
                 "-tarnwick_root", *tree_ / "home"};
  // Ends the wait if the second server should start after all instead of failing.
  o.timeoutMs = 30000;
  os::ProcessResult r = os::runProcess(o);
  EXPECT_EQ(r.status, os::ProcessStatus::Exited);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.exitCode, kExitAddressInUse);
  EXPECT_EQ(r.output.find(kBanner), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("127.0.0.1:" + std::to_string(port_)), std::string::npos) << r.output;
  // The last part is the system's text for EADDRINUSE. It comes from the server's own second
  // attempt to bind, so this line also tests that path.
  EXPECT_NE(r.output.find("twmongoose: cannot listen on 127.0.0.1:" + std::to_string(port_) +
                          ": Address already in use\n"),
            std::string::npos)
      << r.output;
  // The failed start must leave the first server working.
  EXPECT_EQ(get(port_, "/page.html").status, 200);
}

struct BadLine {
  const char* why;
  std::vector<std::string> arguments;  // %R: a folder that exists
  std::string message;
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << c.why; }

// Needs no tree and no shared server: each of these command lines ends the program before it
// listens.
class BadLineTest : public testing::TestWithParam<BadLine> {};

TEST_P(BadLineTest, EndsWithAMessageAndNoBanner) {
  TempFolder folder;
  os::ProcessOptions o;
  o.program = kServer;
  // %R stands for the same empty folder wherever it appears, so both roots may be one folder. The
  // argument is a copy, and the table stays as it is.
  for (std::string argument : GetParam().arguments) o.arguments.push_back(argument == "%R" ? folder.path() : argument);
  o.timeoutMs = 30000;
  os::ProcessResult r = os::runProcess(o);
  EXPECT_EQ(r.status, os::ProcessStatus::Exited);
  // The code for a bad command line, other than the one for an address in use.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output.find(kBanner), std::string::npos);
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
}

// The first cases fail in parseOptions. With no arguments its loop does not run, and the check for
// the required options gives the usage line. Five arguments leave the last name without a partner,
// hence "needs a value". Port 65536 has five digits and passes the length check but not the range.
// The last two cases parse well and fail when run resolves the folders: one does not exist, the
// other is a file.
INSTANTIATE_TEST_SUITE_P(Table, BadLineTest, testing::Values(
    BadLine{"nothing", {}, "usage"},
    BadLine{"no roots", {"-listening_ports", "127.0.0.1:8000"}, "usage"},
    BadLine{"a value missing", {"-document_root", "%R", "-tarnwick_root", "%R", "-listening_ports"}, "needs a value"},
    BadLine{"an unknown option", {"-cgi_pattern", "**", "-listening_ports", "127.0.0.1:8000"}, "unknown option"},
    BadLine{"no port", {"-listening_ports", "127.0.0.1", "-document_root", "%R", "-tarnwick_root", "%R"},
            "not address:port"},
    BadLine{"a host name", {"-listening_ports", "localhost:8000", "-document_root", "%R", "-tarnwick_root", "%R"},
            "not address:port"},
    BadLine{"port 0", {"-listening_ports", "127.0.0.1:0", "-document_root", "%R", "-tarnwick_root", "%R"},
            "not address:port"},
    BadLine{"a port too large",
            {"-listening_ports", "127.0.0.1:65536", "-document_root", "%R", "-tarnwick_root", "%R"},
            "not address:port"},
    BadLine{"a missing document root",
            {"-listening_ports", "127.0.0.1:8000", "-document_root", "/nonexistent/x", "-tarnwick_root", "%R"},
            "'/nonexistent/x' is not a folder"},
    BadLine{"a file as the installation",
            {"-listening_ports", "127.0.0.1:8000", "-document_root", "%R", "-tarnwick_root", "/etc/hostname"},
            "'/etc/hostname' is not a folder"}));

// Local users who hold connections open cannot stall the server: with a thousand held
// requests whose header never ends (opened again as the server closes them), a real request
// is still answered, well before the 10 s of silence after which the client gives up.
TEST_F(ServedTree, AThousandHeldHalfSentRequestsLeaveRoomForARealOne) {
  // Ends after the Host line: the blank line that would close the header is missing, so the server
  // goes on waiting for more.
  const std::string header = "GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  test::HeldConnections held(port_, 1000, header);
  ASSERT_EQ(held.opened(), 1000) << "the server did not take them (or the limit of open files is too low)";
  // Asked several times, so that one lucky free worker is not enough to pass.
  for (int i = 0; i < 3; ++i) {
    const Response r = get(port_, "/page.html");
    EXPECT_EQ(r.status, 200) << i;
    EXPECT_EQ(r.body, "<p>page</p>");
  }
  // Shows that the load was still there while the real requests were answered; with most
  // connections gone, their success would prove little.
  EXPECT_GE(held.held(), 900);
}

struct Idle {
  const char* why;
  std::string sent;  // %P: the server's port
};

void PrintTo(const Idle& c, std::ostream* os) { *os << c.why; }

class IdleTest : public ServedTree, public testing::WithParamInterface<Idle> {};

// A connection that never completes its request is closed by the server after a short limit.
TEST_P(IdleTest, IsClosedByTheServer) {
  std::string sent = GetParam().sent;
  if (const std::size_t at = sent.find("%P"); at != std::string::npos) sent.replace(at, 2, std::to_string(port_));
  // A handful is enough here: the question is whether each one is closed, not how many the server
  // can bear.
  test::HeldConnections held(port_, 5, sent);
  ASSERT_EQ(held.opened(), 5);
  // Generous for a limit of a few seconds (a 10 s limit once let a few users stall the server).
  for (int i = 0; i < 80 && held.closed() < 5; ++i) ::usleep(100 * 1000);
  // The loop looks 80 times, 100 ms apart, and so waits about 8 s at most, but stops as soon as
  // all five are closed.
  EXPECT_GE(held.closed(), 5);
}

INSTANTIATE_TEST_SUITE_P(Table, IdleTest, testing::Values(
    Idle{"nothing sent", ""},
    Idle{"the first byte", "G"},
    Idle{"a request line", "GET /page.html HTTP/1.1\r\n"},
    Idle{"a header without its end", "GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:%P\r\n"},
    // Answered and closed: no connection is kept alive after its request.
    Idle{"a complete request", "GET /page.html HTTP/1.1\r\nHost: 127.0.0.1:%P\r\nConnection: keep-alive\r\n\r\n"}));

TEST(ServerLifetime, EndsOnSigterm) {
  TempFolder folder;
  int port = freePort();
  Running r = start({"-listening_ports", "127.0.0.1:" + std::to_string(port), "-document_root", folder.path(),
                     "-tarnwick_root", folder.path()});
  ASSERT_TRUE(r.started) << r.firstLine;
  ::kill(r.child->pid(), SIGTERM);
  // The server takes the signal with sigwait and exits by itself, hence an exit code of 0 and not
  // a death by signal.
  EXPECT_EQ(r.child->wait(10000), std::optional<int>(0));
  // With the process gone nothing answers on its port.
  EXPECT_EQ(ask(port, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n").status, 0);
}

TEST(ServerLifetime, EndsWhenItsParentDies) {
  TempFolder folder;
  int port = freePort();
  os::ProcessOptions o;
  // With sh -c, the first argument after the script becomes $0 and the others "$@", so the script
  // starts the server with its arguments without any quoting of paths.
  o.program = "sh";
  // The shell is the server's parent; it reports the server's process id and waits.
  o.arguments = {"-c", "\"$0\" \"$@\" & echo pid $!; wait", kServer, "-listening_ports",
                 "127.0.0.1:" + std::to_string(port), "-document_root", folder.path(), "-tarnwick_root",
                 folder.path()};
  os::ChildProcess shell;
  ASSERT_TRUE(shell.start(o));
  int serverPid = 0;
  bool banner = false;
  std::string line;
  // The shell and the server write to the same output at the same time, so the two lines may come
  // in either order; the loop reads until it has seen both.
  while ((!serverPid || !banner) && shell.readLine(line, 10000)) {
    if (line.starts_with("pid ")) serverPid = std::atoi(line.c_str() + 4);
    if (line.starts_with(kBanner)) banner = true;
  }
  ASSERT_TRUE(serverPid > 0 && banner) << line;
  // The server answers, if only with a 403 for the root folder, so it was alive before its parent
  // is killed.
  EXPECT_EQ(ask(port, "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n").status, 403);
  // The shell alone: its process group holds the server too.
  ::kill(shell.pid(), SIGKILL);
  // Waits for the shell's end, so that the check below starts with the parent truly gone.
  shell.wait(10000);
  // The server asked the kernel for a SIGTERM at its parent's death, and that alone must end it,
  // since nothing else signals it.
  EXPECT_TRUE(processGone(serverPid));
  // Leaves no server running behind a failed test.
  if (!processGone(serverPid)) ::kill(serverPid, SIGKILL);
}

}  // namespace
}  // namespace tw::webserver
