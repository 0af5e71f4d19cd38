#include "qv.h"
#include "webview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWebEngineView>

#include <unistd.h>

using namespace qv;

namespace {

QString firstLine(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

// The names of this process's threads: the engine's run under its own.
bool hasThread(const QString& name) {
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (firstLine("/proc/self/task/" + task + "/comm") == name) return true;
  return false;
}

// Processes that this one started and that still run.
int childProcesses() {
  int n = 0;
  const QString self = QString::number(::getpid());
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString stat = firstLine("/proc/" + pid + "/stat");
    const QStringList rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[1] == self && rest[0] != "Z") ++n;
  }
  return n;
}

// The engine starts once per process; one test covers the hook end to end.
TEST(WebView, LoadsPagesAndCallsBackBeforeAndAfterTheChannelIsUp) {
  PrepareWebView();
  InitApplication();
  // The platform's start went without a GL integration; programs started from here get none of that.
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
  OpenWindow(5, 0, 0, 400, 300, "web");
  ASSERT_NE(WebViewGadget(73, 0, 0, 400, 300), 0);
  // Asked for before the window has painted: the engine starts after that paint, without a
  // view or any process of its own until a page comes. The area itself is hidden, as on a tab
  // that is not shown: its window's paint is the one that counts.
  HideGadget(73, true);
  StartWebViewEngineWhenShown(73);
  EXPECT_FALSE(hasThread("Chrome_IOThread"));
  QElapsedTimer startClock;
  startClock.start();
  while (!hasThread("Chrome_IOThread") && startClock.elapsed() < 10000) WaitWindowEvent(20);
  EXPECT_TRUE(hasThread("Chrome_IOThread")) << "the engine did not start after the first paint";
  for (int i = 0; i < 10; ++i) WaitWindowEvent(20);
  EXPECT_EQ(childProcesses(), 0);
  EXPECT_EQ(gadgetWidget(73)->findChild<QWebEngineView*>(), nullptr);
  HideGadget(73, false);
  QStringList got;
  BindWebViewCallback(73, "tarnDebug", [&](const QString& text) { got << text; });
  // The second form: the whole argument list as one array, with the calling page.
  QStringList calls;
  BindWebViewCallArguments(73, "tarnArgs", [&](const QString& arguments, const QUrl& page) {
    calls << arguments + " from " + page.toString();
  });
  // A blank page needs no engine: the view is made by the first page it shows, with the
  // bindings made before it.
  SetGadgetText(73, "about:blank");
  EXPECT_EQ(GetGadgetText(73), "about:blank");
  EXPECT_EQ(gadgetWidget(73)->findChild<QWebEngineView*>(), nullptr);
  bool blankLoaded = false;
  QElapsedTimer blankClock;
  blankClock.start();
  while (!blankLoaded && blankClock.elapsed() < 5000)
    if (WaitWindowEvent(100) == GadgetEvent && EventGadget() == 73)
      blankLoaded = EventType() == EventTypeChange && EventData() == 1;
  EXPECT_TRUE(blankLoaded);
  EXPECT_EQ(gadgetWidget(73)->findChild<QWebEngineView*>(), nullptr);
  // The first call runs while the document is parsed, before the channel can answer.
  SetWebViewHtml(73,
                 "<html><body><script>tarnDebug({command: 0}); tarnDebug('<b>two</b>');"
                 "var r = tarnArgs({command: 5, text: 'a'}, 'b', 3); tarnArgs();"
                 "tarnDebug('returned ' + JSON.stringify(r));</script></body></html>",
                 "http://127.0.0.1/");
  QElapsedTimer t;
  t.start();
  bool loaded = false;
  while (t.elapsed() < 30000 && (got.size() < 3 || calls.size() < 2 || !loaded)) {
    if (WaitWindowEvent(100) == GadgetEvent && EventGadget() == 73 && EventType() == EventTypeChange) loaded = EventData() == 1;
  }
  EXPECT_TRUE(loaded);
  EXPECT_NE(gadgetWidget(73)->findChild<QWebEngineView*>(), nullptr);
  EXPECT_EQ(childProcesses(), 1) << "the page's process alone";
  EXPECT_EQ(got, (QStringList{"{\"command\":0}", "<b>two</b>", "returned \"\""}));
  EXPECT_EQ(calls, (QStringList{"[{\"command\":5,\"text\":\"a\"},\"b\",3] from http://127.0.0.1/",
                                "[] from http://127.0.0.1/"}));
  WebViewExecuteScript(73, "tarnDebug('later')");
  t.restart();
  while (t.elapsed() < 10000 && got.size() < 4) WaitWindowEvent(50);
  EXPECT_EQ(got.value(3), "later");
  ResetAll();
}

}  // namespace
