#include "qv.h"
#include "webview.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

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
  // The first call runs while the document is parsed, before the channel can answer.
  SetWebViewHtml(73, "<html><body><script>tarnDebug({command: 0}); tarnDebug('<b>two</b>');</script></body></html>",
                 "http://127.0.0.1/");
  QElapsedTimer t;
  t.start();
  bool loaded = false;
  while (t.elapsed() < 30000 && (got.size() < 2 || !loaded)) {
    if (WaitWindowEvent(100) == GadgetEvent && EventGadget() == 73 && EventType() == EventTypeChange) loaded = EventData() == 1;
  }
  EXPECT_TRUE(loaded);
  EXPECT_EQ(got, (QStringList{"{\"command\":0}", "<b>two</b>"}));
  WebViewExecuteScript(73, "tarnDebug('later')");
  t.restart();
  while (t.elapsed() < 10000 && got.size() < 3) WaitWindowEvent(50);
  EXPECT_EQ(got.value(2), "later");
  ResetAll();
}

}  // namespace
