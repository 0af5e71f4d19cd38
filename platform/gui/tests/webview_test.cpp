#include "qv.h"
#include "webview.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWebEngineView>

using namespace qv;

namespace {

// The engine starts once per process; one test covers the hook end to end.
TEST(WebView, LoadsPagesAndCallsBackBeforeAndAfterTheChannelIsUp) {
  PrepareWebView();
  InitApplication();
  OpenWindow(5, 0, 0, 400, 300, "web");
  ASSERT_NE(WebViewGadget(73, 0, 0, 400, 300), 0);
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
