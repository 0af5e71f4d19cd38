// The debug output window offscreen, on the IDE's own host: shown and hidden by the
// program's reports, its buttons, its save requester and its layout at two widths.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "debuggerui.h"
#include "debugoutput.h"
#include "qv.h"
#include "weblink.h"
#include "debuggerwindows.h"
#include "recordinglink.h"
#include "runcontrol.h"
#include "numbers.h"
#include "preferencefile.h"

namespace tw::ide {
namespace {

class DebugOutputWindow : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    debuggerSettings() = {};
    SetDebuggerHost(&host);
    v = EnsureWebViewInstance();
    OnWebViewDebugMessage(R"([{"command": 0, "filename": "/src/road.tw", "sourcePath": "/src/", "includes": []}])");
    window = v->Windows[SlotDebugOutput];
  }
  void TearDown() override {
    EndAllDebuggerInstances();
    SetDebuggerHost(nullptr);
    qv::SetResponder({});
    qv::ResetAll();
  }
  static void send(const QString& json) { OnWebViewDebugMessage(json); }
  // A click on one of the window's buttons, taken from the queue as the main loop would.
  void click(int gadget) {
    qv::PostEvent(qv::GadgetEvent, window, gadget);
    int event;
    while ((event = qv::WaitWindowEvent(1000)) && !(event == qv::GadgetEvent && qv::EventGadget() == gadget)) {
    }
    ASSERT_EQ(event, qv::GadgetEvent);
    ASSERT_TRUE(DispatchDebuggerWindowEvent(qv::EventWindow(), event));
  }
  QStringList lines() { return host.OutputLines(*v); }
  // The gadget line of a dump: "kind number x,y w×h ...".
  static QRect rectOf(const QString& dump, int gadget) {
    const QRegularExpression re(QString(R"(\S+ %1 (-?\d+),(-?\d+) (\d+)\S(\d+))").arg(gadget));
    const QRegularExpressionMatch m = re.match(dump);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt())
                        : QRect();
  }
  static void keep(const QString& name, const QString& dump) {
    QDir().mkpath(QString(TW_BINARY_DIR) + "/dumps");
    QFile f(QString(TW_BINARY_DIR) + "/dumps/" + name);
    if (f.open(QIODevice::WriteOnly)) f.write(dump.toUtf8());
  }
  IdeDebuggerHost host{{}};
  DebuggerInstance* v = nullptr;
  int window = 0;
};

TEST_F(DebugOutputWindow, ReportsShowAndHideIt) {
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "Debug Output - road.tw");
  EXPECT_FALSE(qv::IsWindowVisible(window));  // the init report leaves it hidden
  EXPECT_TRUE(qv::IsGadgetDisabled(v->Output.Entry));
  EXPECT_TRUE(qv::IsGadgetDisabled(v->Output.Display));
  EXPECT_TRUE(qv::IsStickyWindow(window));
  send(R"([{"command": 5, "text": "hello"}])");
  EXPECT_TRUE(qv::IsWindowVisible(window));
  EXPECT_EQ(lines(), QStringList{"hello"});
  // The user closes it: hidden, kept, and a later line does not show it again.
  qv::PostEvent(qv::CloseWindowEvent, window, 0);
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::CloseWindowEvent);
  ASSERT_TRUE(DispatchDebuggerWindowEvent(qv::EventWindow(), qv::CloseWindowEvent));
  EXPECT_FALSE(qv::IsWindowVisible(window));
  send(R"([{"command": 5, "text": ""}])");
  send(R"([{"command": 5, "text": "after"}])");
  EXPECT_FALSE(qv::IsWindowVisible(window));
  EXPECT_EQ(lines(), (QStringList{"hello", "", "after"}));
  send(R"([{"command": 41, "value": 1}])");
  EXPECT_TRUE(qv::IsWindowVisible(window));
  send(R"([{"command": 41, "value": 5}])");
  EXPECT_FALSE(qv::IsWindowVisible(window));
  send(R"([{"command": 41, "value": 1}])");
  EXPECT_TRUE(qv::IsWindowVisible(window));
  // 4 copies; 2 with a line pending leaves the output empty.
  send(R"([{"command": 41, "value": 4}])");
  EXPECT_EQ(qv::GetClipboardText(), "hello\r\n\r\nafter");
  v->OutputPending = true;
  v->OutputPendingText = "pending";
  send(R"([{"command": 41, "value": 2}])");
  EXPECT_TRUE(lines().isEmpty());
  EXPECT_EQ(qv::GetGadgetText(v->Output.Output), "");
}

TEST_F(DebugOutputWindow, ButtonsCopyClearAndSave) {
  QTemporaryDir dir;
  send(R"([{"command": 5, "text": "één"}])");
  send(R"([{"command": 5, "text": "two"}])");
  click(v->Output.Copy);
  EXPECT_EQ(qv::GetClipboardText(), "één\r\ntwo");

  QStringList asked;
  QList<int> answers;
  QStringList files;
  int pattern = 0;
  qv::SetResponder([&](const qv::RequesterCall& call) {
    qv::RequesterAnswer a;
    if (call.kind == qv::Requester::SaveFile) {
      asked << call.title + "|" + call.defaultValue + "|" + call.pattern;
      if (!files.isEmpty()) a.files = {files.takeFirst()};
      a.patternIndex = pattern;
    } else if (call.kind == qv::Requester::Message) {
      asked << call.title + "|" + call.text;
      a.result = answers.isEmpty() ? 1 : answers.takeFirst();
    }
    return a;
  });
  // "out" under the first pattern is out.txt, UTF-8 without a mark, CR LF after each line.
  const QString out = dir.path() + "/out";
  files = {out};
  click(v->Output.Save);
  QFile written(out + ".txt");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("\xC3\xA9\xC3\xA9n\r\ntwo\r\n"));
  written.close();
  EXPECT_EQ(asked.value(0), "Save File as...||Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  // Again: the last name is the default; it exists, No asks again, Cancel writes nothing.
  asked.clear();
  files = {out, out};
  answers = {7, 2};
  send(R"([{"command": 5, "text": "three"}])");
  click(v->Output.Save);
  EXPECT_EQ(asked.size(), 4);
  EXPECT_EQ(asked.value(0), "Save File as...|" + out + ".txt|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  EXPECT_EQ(asked.value(1),
            "Quorvel Debugger|The file you specified already exists!\r\nDo you want to overwrite it?");
  EXPECT_EQ(asked.value(2).section('|', 1, 1), out + ".txt");  // from the name just given
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("\xC3\xA9\xC3\xA9n\r\ntwo\r\n"));
  written.close();
  // Yes replaces it; "All Files" keeps a name without extension as it is.
  files = {out, dir.path() + "/plain"};
  answers = {6};
  click(v->Output.Save);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("\xC3\xA9\xC3\xA9n\r\ntwo\r\nthree\r\n"));
  written.close();
  pattern = 1;
  files = {dir.path() + "/plain"};
  click(v->Output.Save);
  EXPECT_TRUE(QFile::exists(dir.path() + "/plain"));
  EXPECT_FALSE(QFile::exists(dir.path() + "/plain.txt"));
  // A file that cannot be written: the message names it.
  asked.clear();
  pattern = 0;
  files = {dir.path() + "/no/such/folder/x.txt"};
  click(v->Output.Save);
  EXPECT_EQ(asked.value(1), "Quorvel Debugger|Cannot create File: '" + dir.path() + "/no/such/folder/x.txt'");

  click(v->Output.Clear);
  EXPECT_TRUE(lines().isEmpty());
}

TEST_F(DebugOutputWindow, LaysOutAtTwoWidths) {
  send(R"([{"command": 5, "text": "hello"}])");
  const DebugOutputGadgets& g = v->Output;
  qv::ResizeWindow(window, qv::Ignore, qv::Ignore, 560, 300);
  DebugOutputWindowEvents(v, kSizeWindowEvent);
  const QString wide = qv::DumpWindow(window);
  keep("debugoutput-560.txt", wide);
  const QRect copy = rectOf(wide, g.Copy), save = rectOf(wide, g.Save), clear = rectOf(wide, g.Clear);
  ASSERT_FALSE(copy.isNull()) << wide.toStdString();
  // Right-aligned with 10 pixels between them and at the right edge.
  EXPECT_EQ(clear.right() + 1, 560 - 10);
  EXPECT_EQ(save.right() + 1 + 10, clear.left());
  EXPECT_EQ(copy.right() + 1 + 10, save.left());
  EXPECT_GE(copy.width(), 120);
  EXPECT_EQ(copy.top(), 10);
  const QRect output = rectOf(wide, g.Output);
  EXPECT_EQ(output.left(), 10);
  EXPECT_EQ(output.width(), 540);
  EXPECT_EQ(output.top(), copy.height() + 20);
  const QRect display = rectOf(wide, g.Display);
  EXPECT_EQ(display.right() + 1, 550);

  qv::ResizeWindow(window, qv::Ignore, qv::Ignore, 300, 300);
  DebugOutputWindowEvents(v, kSizeWindowEvent);
  const QString narrow = qv::DumpWindow(window);
  keep("debugoutput-300.txt", narrow);
  const int third = (300 - 40) / 3;
  EXPECT_EQ(rectOf(narrow, g.Copy), QRect(10, 10, third, copy.height()));
  EXPECT_EQ(rectOf(narrow, g.Save), QRect(third + 20, 10, third, copy.height()));
  EXPECT_EQ(rectOf(narrow, g.Clear), QRect(2 * third + 30, 10, third, copy.height()));
}

// Step <n> asks for the count with the input requester only for a stopped program.
TEST_F(DebugOutputWindow, StepXAsksTheCountOfAStoppedProgram) {
  RecordingLink link;
  v->Link = &link;
  QStringList asked;
  QStringList answers = {"5", ""};
  qv::SetResponder([&](const qv::RequesterCall& call) {
    qv::RequesterAnswer a;
    if (call.kind == qv::Requester::Input) {
      asked << call.title + "|" + call.text + "|" + call.defaultValue;
      a.input = answers.isEmpty() ? QString() : answers.takeFirst();
    }
    return a;
  });
  DebuggerStepX(v);  // running: nothing asked, nothing sent
  EXPECT_TRUE(asked.isEmpty());
  v->State = 3;
  DebuggerStepX(v);
  DebuggerStepX(v);  // cancelled
  EXPECT_EQ(asked, (QStringList{"Quorvel Debugger|Choose step|1", "Quorvel Debugger|Choose step|1"}));
  EXPECT_EQ(link.headers(), QStringList{"1 5 0 0"});
  v->Link = nullptr;
}

// Stop moved to Control+F6 in the preferences file: the after-preferences call moves it in
// every open debugger window, the debug output's and one in slot 4.
TEST_F(DebugOutputWindow, AChangedShortcutMovesInEveryDebuggerWindow) {
  Preferences prefs;
  SetDebuggerPreferences(&prefs);
  const int variables = qv::OpenWindow(qv::Any, 0, 0, 200, 100, "slot 4", qv::WindowInvisible);
  v->Windows[SlotVariableViewer] = variables;
  RestoreDebuggerShortcuts();
  constexpr int kF6 = 0x75, kControlF6 = 0x20000 | kF6;
  for (int w : {window, variables}) {
    EXPECT_EQ(qv::KeyboardShortcutItem(w, kF6), 265) << w;
    EXPECT_EQ(qv::KeyboardShortcutItem(w, kControlF6), -1) << w;
  }
  // The preferences window takes the file's table into the record before the call.
  PreferenceFile file;
  file.parse("[Shortcuts]\nStop = 131189\n");
  LoadPreferences(file, prefs, {});
  IdeDebuggerService service;
  int rebuilt = 0;
  service.AfterPreferencesChange([&] { ++rebuilt; });
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(prefs.Shortcuts[62], kControlF6);
  for (int w : {window, variables}) {
    EXPECT_EQ(qv::KeyboardShortcutItem(w, kControlF6), 265) << w;
    EXPECT_EQ(qv::KeyboardShortcutItem(w, kF6), -1) << w;
    EXPECT_EQ(qv::KeyboardShortcutItem(w, 0x76), 266) << w;  // Continue stays on F7
  }
  // The Return shortcut of the entry line is not the debugger's and stays.
  EXPECT_EQ(qv::KeyboardShortcutItem(window, 13), 0);
  v->Windows[SlotVariableViewer] = 0;
  qv::CloseWindow(variables);
  SetDebuggerPreferences(nullptr);
}

// Kill from the debug output window's shortcut ends the instance and closes the window while
// a size event for that window is still queued: neither the size callback nor the dispatch
// may reach the freed instance (the sanitizer build catches any access).
TEST_F(DebugOutputWindow, AKillFromItsShortcutLeavesNothingForAQueuedSizeEvent) {
  constexpr int kShiftF6 = 0x10000 | 0x75;
  debuggerSettings().Shortcuts[68] = kShiftF6;
  OnWebViewDebugMessage(R"([{"command": 0, "filename": "/src/road.tw", "sourcePath": "/src/", "includes": []}])");
  window = v->Windows[SlotDebugOutput];
  send(R"([{"command": 5, "text": "start"}])");
  ASSERT_EQ(qv::KeyboardShortcutItem(window, kShiftF6), 271);
  int mainSizes = 0;
  BindSizeWindowEvent({[&] { ++mainSizes; }, {}, {}, {}});
  qv::PostEvent(qv::MenuEvent, window, 271);
  qv::PostEvent(qv::SizeWindowEvent, window, 0);
  qv::PostEvent(qv::SizeWindowEvent, WINDOW_Main, 0);
  QStringList handled;
  // As the main loop passes the events of a window that is none of the IDE's fixed ones.
  for (int event; (event = qv::WaitWindowEvent(200));) {
    const int w = qv::EventWindow();
    const bool menu = event == qv::MenuEvent && OnDebuggerWindowMenu(w, event, qv::EventMenu());
    handled << QString("%1 %2").arg(event).arg(menu || DispatchDebuggerWindowEvent(w, event));
  }
  EXPECT_EQ(WebViewInstance, nullptr);
  EXPECT_TRUE(RunningDebuggers.empty());
  EXPECT_FALSE(qv::IsWindow(window));
  EXPECT_EQ(handled.value(0), "13101 1");
  EXPECT_TRUE(handled.contains("13118 0"));
  EXPECT_EQ(mainSizes, 1);
  BindSizeWindowEvent({});
}

}  // namespace
}  // namespace tw::ide
