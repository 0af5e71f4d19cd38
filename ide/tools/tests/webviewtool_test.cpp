// The web view tool in the main window's tools panel, showing a page that the staged
// twmongoose serves.
#include "webviewtool.h"
#include "toolspanel.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

#include "mainwindow.h"
#include "numbers.h"
#include "os/process.h"
#include "qv.h"
#include "preferences.h"
#include "testsupport/files.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"
#include "ui_utilities.h"
#include "webview.h"
#include "webserver.h"
#include "debuggerui.h"
#include "instances.h"
#include "weblink.h"

namespace tw::ide {
namespace {

// Builds a main window whose tools panel holds the web view tool alone. Members are destroyed in
// reverse order, so window_ goes before the services, registry and preferences it was built from.
class WebViewToolTest : public testing::Test {
 protected:
  void SetUp() override {
    qv::PrepareWebView();
    qv::InitApplication();
    // A fixed, unmaximized size gives each test the same starting layout.
    prefs_.IsWindowMaximized = 0;
    prefs_.Width = 900;
    prefs_.Height = 600;
    registry_.RegisterTools();
    // The lookup needs RegisterTools to have run; the list is then cut to one tool, which is why
    // the panel has a single page.
    registry_.PanelToolList = {registry_.find("WebView")};
    auto panel = std::make_unique<ToolsPanel>(registry_, prefs_);
    // services_ takes ownership below, so panel_ only borrows the panel for later calls.
    panel_ = panel.get();
    services_.tools = std::move(panel);
    window_ = std::make_unique<MainWindow>(prefs_, &services_);
    ASSERT_TRUE(window_->CreateMainGui("Tarnwick 4.00 (Linux - x64)"));
    qv::HideWindow(WINDOW_Main, false);
    window_->ResizeMainWindow();
  }
  void TearDown() override {
    // The tools go while their window still exists, then the window, and the toolkit's state last.
    panel_->DestroyPanelTools();
    window_.reset();
    qv::ResetAll();
  }
  // Waits for the view's load to end; its success.
  bool waitForLoad() {
    // Unrelated events are taken from the queue and dropped. A failed load returns false at once,
    // the same answer as running out of the 30 seconds.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000)
      if (qv::WaitWindowEvent(100) == qv::GadgetEvent && qv::EventGadget() == GADGET_WebView_WebView &&
          qv::EventType() == qv::EventTypeChange)
        return qv::EventData() == 1;
    return false;
  }
  Preferences prefs_;
  ToolsRegistry registry_;
  Services services_;
  ToolsPanel* panel_ = nullptr;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WebViewToolTest, FillsThePanelPage) {
  // The expected places come from the panel's real size, since borders and tabs depend on the
  // desktop.
  const int w = PanelItemWidth(GADGET_ToolsPanel), h = PanelItemHeight(GADGET_ToolsPanel);
  ASSERT_GT(w, 100);
  EXPECT_TRUE(IsWebViewToolOpen());
  EXPECT_EQ(qv::CountGadgetItems(GADGET_ToolsPanel), 1);
  EXPECT_EQ(qv::GadgetKind(GADGET_WebView_Url), qv::Kind::String);
  EXPECT_EQ(qv::GadgetKind(GADGET_WebView_OpenBrowser), qv::Kind::ButtonImage);
  EXPECT_EQ(qv::GadgetKind(GADGET_WebView_WebView), qv::Kind::WebView);
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_WebView_Url, qv::AttributeReadOnly), 1);
  struct Box {
    int gadget, x, y, w, h;
  };
  // With w = 300 and h = 500 the field spans 4 to 269, the button 273 to 298, and the view starts
  // at 33 (4 + 25 + 4) and is 467 high.
  for (const Box& b : {Box{GADGET_WebView_Url, 4, 4, w - 35, 25}, Box{GADGET_WebView_OpenBrowser, w - 27, 4, 25, 25},
                       Box{GADGET_WebView_WebView, 0, 33, w, h - 33}}) {
    EXPECT_EQ(qv::GadgetX(b.gadget), b.x) << b.gadget;
    EXPECT_EQ(qv::GadgetY(b.gadget), b.y) << b.gadget;
    EXPECT_EQ(qv::GadgetWidth(b.gadget), b.w) << b.gadget;
    EXPECT_EQ(qv::GadgetHeight(b.gadget), b.h) << b.gadget;
  }
  // A wider panel widens the field and the view and moves the button.
  window_->setSplitterPosition(GADGET_ToolsSplitter, qv::GadgetWidth(GADGET_ToolsSplitter) - 400);
  // Handles pending events so that the new splitter position reaches the page before it is
  // measured.
  qv::WaitWindowEvent(10);
  const int wider = PanelItemWidth(GADGET_ToolsPanel);
  // Without real growth the checks below would also hold for a page that never resized.
  ASSERT_GT(wider, w);
  EXPECT_EQ(qv::GadgetWidth(GADGET_WebView_Url), wider - 35);
  EXPECT_EQ(qv::GadgetX(GADGET_WebView_OpenBrowser), wider - 27);
  EXPECT_EQ(qv::GadgetWidth(GADGET_WebView_WebView), wider);
}

TEST_F(WebViewToolTest, ShowsTheServedPageAndEndsIt) {
  test::TempFolder site;
  test::writeBytes(site / "Tarnwick_Compilation0.html",
                   "<html><head><title>TarnApp</title></head><body>Hello from Tarnwick</body></html>");
  // The port is picked first because both the server's arguments and the page's address need it.
  const int port = test::freeLoopbackPort();
  os::ChildProcess server;
  os::ProcessOptions o;
  o.program = std::string(TW_HOME_DIR) + "/compilers/twmongoose";
  o.arguments = {"-listening_ports", "127.0.0.1:" + std::to_string(port), "-document_root", site.path(),
                 "-tarnwick_root", TW_HOME_DIR};
  ASSERT_TRUE(server.start(o));
  std::string banner;
  // The server's first output line shows that it is running; asking for the page earlier could
  // meet a closed port.
  ASSERT_TRUE(server.readLine(banner, 10000)) << banner;

  const QString url = QString("http://127.0.0.1:%1/Tarnwick_Compilation0.html?t=1").arg(port);
  ShowUrlInWebViewTool(url);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(qv::GetGadgetText(GADGET_WebView_Url), url);
  EXPECT_EQ(qv::GetGadgetText(GADGET_WebView_WebView), url);
  const QString dump = qv::DumpWindow(WINDOW_Main);
  // A panel of 300 by 500 gives "0,33 300x467". The address is filled in last, so a percent sign
  // in it cannot be taken for a place marker.
  const QString line = QString("webview %1 0,33 %2x%3 \"%4\" 0 title=\"TarnApp\"\n")
                           .arg(GADGET_WebView_WebView)
                           .arg(PanelItemWidth(GADGET_ToolsPanel))
                           .arg(PanelItemHeight(GADGET_ToolsPanel) - 33)
                           .arg(url);
  EXPECT_TRUE(dump.contains(line)) << dump.toStdString();
  // A picture for a person; the page paints a moment after its load ends.
  QElapsedTimer painted;
  painted.start();
  while (painted.elapsed() < 1500) qv::WaitWindowEvent(50);
  qv::GrabWindow(WINDOW_Main, QString(TW_BINARY_DIR) + "/ide/tools/webview-tool.png");

  // The menu's Kill: an empty address ends the page.
  ShowUrlInWebViewTool("");
  // The result is ignored: the wait lets the blank page replace the old one, and the checks below
  // decide.
  waitForLoad();
  EXPECT_EQ(qv::GetGadgetText(GADGET_WebView_Url), "");
  // The field is empty while the view reports its blank page, so the two texts differ here, unlike
  // after a normal load.
  EXPECT_EQ(qv::GetGadgetText(GADGET_WebView_WebView), "about:blank");
  EXPECT_FALSE(qv::DumpWindow(WINDOW_Main).contains("TarnApp"));
}

TEST_F(WebViewToolTest, TheButtonOpensTheFieldsUrlInTheBrowser) {
  test::TempFolder folder;
  const std::string browser = folder / "browser";
  test::writeBytes(browser, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.got\"\n");
  ::chmod(browser.c_str(), 0755);
  // The hook outlives this fixture, so the test clears it at the end.
  frameHooks().webBrowser = QString::fromStdString(browser);
  const QString url = "http://127.0.0.1:19080/a%20b.html?t=7";
  // Setting the field directly loads no page; the address has to come from the field's text.
  qv::SetGadgetText(GADGET_WebView_Url, url);
  panel_->PanelToolEvents(GADGET_WebView_OpenBrowser, qv::EventTypeLeftClick);
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(QString::fromStdString(browser + ".got")) && t.elapsed() < 20000) qv::WaitWindowEvent(50);
  // The leading 1 proves that the address arrived as one argument, with "%20" and the query
  // unchanged.
  EXPECT_EQ(test::readBytes(browser + ".got"), "1|" + url.toStdString());
  frameHooks().webBrowser.clear();
}

// A page of inline calls, as the debugger's script would make them, through the tool's
// "tarnDebug" binding: only a page of a server the IDE started reaches the debugger.
class WebViewLinkTest : public WebViewToolTest {
 protected:
  void SetUp() override {
    WebViewToolTest::SetUp();
    WebServerSettings settings;
    settings.installationFolder = QString(TW_HOME_DIR) + "/";
    settings.webServerPort = test::freeLoopbackPort();
    // Answers every message with 1 without opening a dialog that would stall the run.
    settings.showMessage = [](const QString&, const QString&, int) { return 1; };
    servers_ = std::make_unique<WebServerRegistry>(settings);
    DebuggerFrameHooks hooks;
    hooks.showStatusMessage = [this](const QString& text, int) { got_ << "status " + text; };
    // Returning false reports that the file did not become the active source; the request is still
    // recorded.
    hooks.loadSourceFile = [this](const QString& file) {
      got_ << "load " + file;
      return false;
    };
    // The server list is read at each call, so servers started after SetUp count too. The hook
    // needs servers_ to be alive.
    hooks.isIdeServerPage = [this](const QUrl& page) {
      return IsPageOfServers(page, servers_->DocumentRootServers().values());
    };
    host_ = std::make_unique<IdeDebuggerHost>(hooks);
    // The debugger gets a plain pointer; host_ keeps ownership, and TearDown withdraws the pointer
    // before host_ is destroyed.
    SetDebuggerHost(host_.get());
    EnsureWebViewInstance();
    // Records the suggested name of a save requester and gives an empty answer in place of the
    // dialog.
    qv::SetResponder([this](const qv::RequesterCall& call) {
      if (call.kind == qv::Requester::SaveFile) got_ << "requester " + call.defaultValue;
      return qv::RequesterAnswer{};
    });
    // The calls run in order while the page loads, and their return values end up in the title,
    // where a window dump can show them.
    test::writeBytes(site_ / "calls.html", R"(<html><head><title>calls</title><script>
var r = [];
r.push(tarnDebug({command: 0, filename: "/src/main.tw", sourcePath: "/src/", includes: ["/src/a.twi", "/src/b.twi"]}));
r.push(tarnDebug({command: 5, text: "hello"}));
r.push(tarnDebug({command: 8, lineId: (1 << 20) | 4, text: "boom"}));
r.push(tarnDebug({command: 38, lineId: 2, text: "careful"}));
r.push(tarnDebug({command: 41, value: 2}));
r.push(tarnDebug({command: 41, value: 3, filename: "out.txt"}));
document.title = "calls " + JSON.stringify(r);
</script></head><body>calls</body></html>)");
  }
  void TearDown() override {
    qv::SetResponder({});
    // Instances end while the host is still set, and the servers go only after the host is
    // withdrawn.
    EndAllDebuggerInstances();
    SetDebuggerHost(nullptr);
    servers_.reset();
    WebViewToolTest::TearDown();
  }
  // Events until the text arrived or the time is up.
  void waitFor(const QString& text, int ms) {
    // Compares whole entries, not parts of them. Running out of time is no failure here; the
    // caller's checks show it.
    QElapsedTimer t;
    t.start();
    while (!got_.contains(text) && t.elapsed() < ms) qv::WaitWindowEvent(50);
  }
  test::TempFolder site_;
  std::unique_ptr<WebServerRegistry> servers_;
  std::unique_ptr<IdeDebuggerHost> host_;
  QStringList got_;
};

TEST_F(WebViewLinkTest, ThePageOfTheIdesServerReportsInOrder) {
  const QString address = servers_->ServerForPage(QString::fromStdString(site_ / "calls.html"), "", "");
  ASSERT_FALSE(address.isEmpty());
  ShowUrlInWebViewTool("http://" + address + "/calls.html?t=1");
  ASSERT_TRUE(waitForLoad());
  // The save requester belongs to the page's last call, so its entry means that the earlier ones
  // were handled.
  waitFor("requester out.txt", 20000);
  EXPECT_EQ(got_, (QStringList{"load /src/a.twi", "status Line: 5 - boom", "load /src/main.tw",
                               "status Line: 3 - careful", "requester out.txt"}));
  const DebuggerInstance* v = WebViewInstance;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->MainFileName, "/src/main.tw");
  EXPECT_EQ(v->IncludeCount, 2);
  ASSERT_NE(v->Windows[SlotDebugOutput], 0);
  EXPECT_TRUE(qv::IsWindowVisible(v->Windows[SlotDebugOutput]));
  // 41/2 emptied the window after "hello" showed it.
  EXPECT_TRUE(host_->OutputLines(*WebViewInstance).isEmpty());
  // The binding returns "" at once to every call.
  EXPECT_TRUE(qv::DumpWindow(WINDOW_Main).contains(R"(title="calls [\"\",\"\",\"\",\"\",\"\",\"\"]")"))
      << qv::DumpWindow(WINDOW_Main).toStdString();
}

TEST_F(WebViewLinkTest, OtherPagesDeliverNothing) {
  // The same page from a file, and from a server the IDE did not start.
  ShowUrlInWebViewTool(QString::fromStdString("file://" + (site_ / "calls.html")));
  // The load must succeed, or silence would prove nothing about the binding.
  ASSERT_TRUE(waitForLoad());
  const int port = test::freeLoopbackPort();
  os::ChildProcess server;
  os::ProcessOptions o;
  o.program = std::string(TW_HOME_DIR) + "/compilers/twmongoose";
  o.arguments = {"-listening_ports", "127.0.0.1:" + std::to_string(port), "-document_root", site_.path(),
                 "-tarnwick_root", TW_HOME_DIR};
  ASSERT_TRUE(server.start(o));
  std::string banner;
  ASSERT_TRUE(server.readLine(banner, 10000)) << banner;
  ShowUrlInWebViewTool(QString("http://127.0.0.1:%1/calls.html?t=2").arg(port));
  ASSERT_TRUE(waitForLoad());
  // No hook records "never", so this waits the full two seconds and gives late reports time to
  // arrive.
  waitFor("never", 2000);
  EXPECT_TRUE(got_.isEmpty()) << got_.join('\n').toStdString();
  // Even command 0, which names the files, left no trace in the instance.
  EXPECT_TRUE(WebViewInstance->FileNames.isEmpty());
  EXPECT_EQ(WebViewInstance->Windows[SlotDebugOutput], 0);
}

}  // namespace
}  // namespace tw::ide
