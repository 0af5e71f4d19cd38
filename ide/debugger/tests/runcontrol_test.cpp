// Run control and breakpoints on a recording host: what each command does to the markers,
// the log and the instance, and what a program with a link would receive, byte for byte.
#include <gtest/gtest.h>

#include <QDateTime>

#include "errorlog.h"
#include "messages.h"
#include "recordinghost.h"
#include "recordinglink.h"
#include "runcontrol.h"
#include "weblink.h"

namespace tw::ide {
namespace {

class RunControl : public testing::Test {
 protected:
  void SetUp() override {
    EndAllDebuggerInstances();
    host = RecordingHost{};
    link = RecordingLink{};
    OpenSources.clear();
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
    debuggerSettings() = {};
    errorLogSettings().LogTimeStamp = 1;
    SetDebuggerHost(&host);
    v = EnsureWebViewInstance();
    OnWebViewDebugMessage(
        R"([{"command": 0, "filename": "/src/main.tw", "sourcePath": "/src/", "includes": ["/src/inc.twi"]}])");
  }
  void TearDown() override {
    EndAllDebuggerInstances();
    SetDebuggerHost(nullptr);
    OpenSources.clear();
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
  }
  SourceFile* open(const QString& name) {
    OpenSources.push_back(std::make_unique<SourceFile>());
    SourceFile* s = OpenSources.back().get();
    s->FileName = name;
    s->EditorGadget = 500 + int(OpenSources.size());
    ActiveSource = s;
    return s;
  }
  QString stamp() const { return "[" + QDateTime::fromSecsSinceEpoch(host.now).toString("hh:mm:ss") + "] "; }
  RecordingHost host;
  RecordingLink link;
  DebuggerInstance* v = nullptr;
};

TEST_F(RunControl, DataGoesThroughTheLinkStampedAndUntouched) {
  v->Link = &link;
  host.now = 1234567;
  const char bytes[] = {'a', 0, 'b', 0, 0, 0};
  DebuggerCommand c;
  c.Command = 34;
  c.DataSize = 6;
  c.Value1 = 0x5343494E;
  c.Value2 = -1;
  SendDebuggerData(v, c, bytes);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].header.TimeStamp, 1234567);
  EXPECT_EQ(c.TimeStamp, 1234567);  // the caller's header is the one sent
  EXPECT_EQ(link.headers(), QStringList{QString("34 %1 -1 6").arg(0x5343494E)});
  EXPECT_EQ(link.sent[0].data, QByteArray(bytes, 6));
  // A command has no data, whatever the caller left in DataSize.
  c.DataSize = 99;
  SendDebuggerCommand(v, c);
  EXPECT_EQ(link.sent.back().header.DataSize, 0);
  EXPECT_TRUE(link.sent.back().data.isEmpty());
  // An ended program and an instance without a link receive nothing.
  v->State = -1;
  SendDebuggerCommand(v, c);
  v->State = 0;
  v->Link = nullptr;
  SendDebuggerCommand(v, c);
  SendDebuggerCommand(nullptr, c);
  EXPECT_EQ(link.sent.size(), 2u);
}

// What each run-control command sends by the program's state; "" is nothing.
TEST_F(RunControl, CommandsByState) {
  struct Case {
    int state;
    const char *stop, *run, *step, *over, *out, *stepX;
  } cases[] = {
      {0, "0 0 0 0", "", "", "", "", ""},
      {3, "", "2 0 0 0", "1 1 0 0", "1 1 1 0", "1 1 2 0", "1 4 0 0"},
      {-2, "", "2 0 0 0", "1 1 0 0", "1 1 1 0", "1 1 2 0", "1 4 0 0"},
      {-1, "", "", "", "", "", ""},
      {5, "", "", "", "", "", ""},
      {6, "", "", "", "", "", ""},
  };
  SourceFile* main = open("/src/main.tw");
  for (const Case& c : cases) {
    for (bool viaActive : {false, true}) {
      ActiveSource = main;
      v->Link = &link;
      v->State = c.state;
      DebuggerInstance* passed = viaActive ? nullptr : v;
      auto sent = [&](void (*command)(DebuggerInstance*)) {
        link.sent.clear();
        command(passed);
        return link.headers().join(',');
      };
      const std::string why = std::to_string(c.state) + (viaActive ? " (active source)" : "");
      EXPECT_EQ(sent(StopProgram), c.stop) << why;
      EXPECT_EQ(sent(ContinueProgram), c.run) << why;
      EXPECT_EQ(sent(DebuggerStep), c.step) << why;
      EXPECT_EQ(sent(DebuggerStepOver), c.over) << why;
      EXPECT_EQ(sent(DebuggerStepOut), c.out) << why;
      host.calls.clear();
      host.inputAnswers = {"4"};
      EXPECT_EQ(sent(DebuggerStepX), c.stepX) << why;
      // The count is asked only when a step can be made.
      EXPECT_EQ(host.calls.filter("input").size(), *c.stepX ? 1 : 0) << why;
    }
  }
  // A source of no program: nothing, and nothing is asked.
  v->State = 3;
  open("/src/other.tw");
  link.sent.clear();
  host.calls.clear();
  for (auto command : {StopProgram, ContinueProgram, DebuggerStep, DebuggerStepX, DebuggerStepOver, DebuggerStepOut})
    command(nullptr);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_TRUE(host.calls.filter("input").isEmpty());
}

TEST_F(RunControl, StepCountsThatAreNoCountSendNothing) {
  v->Link = &link;
  v->State = 3;
  for (const char* answer : {"", "0", "-2", "three"}) {
    host.inputAnswers = {answer};
    DebuggerStepX(v);
  }
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(host.calls.filter("input").value(0), "input Quorvel Debugger|Choose step|1");
  host.inputAnswers = {" 12 "};
  DebuggerStepX(v);
  EXPECT_EQ(link.headers(), QStringList{"1 12 0 0"});
}

TEST_F(RunControl, BreakpointsMarkTheLineAndTellTheProgram) {
  v->Link = &link;
  open("/src/main.tw");
  SourceFile* inc = open("/src/inc.twi");
  ToggleBreakpoint(2);
  EXPECT_EQ(host.markersOf(inc), (QStringList{"2:15", "2:21"}));
  ToggleBreakpoint(2);
  EXPECT_TRUE(host.markersOf(inc).isEmpty());
  ToggleBreakpoint(2);
  ToggleBreakpoint(7);
  // A breakpoint further down does not make this line one.
  ToggleBreakpoint(5);
  ClearAllBreakpoints();
  EXPECT_TRUE(host.markersOf(inc).isEmpty());
  const int inc3 = (1 << 20) | 2;
  EXPECT_EQ(link.headers(), (QStringList{QString("3 1 %1 0").arg(inc3), QString("3 2 %1 0").arg(inc3),
                                         QString("3 1 %1 0").arg(inc3), QString("3 1 %1 0").arg((1 << 20) | 7),
                                         QString("3 1 %1 0").arg((1 << 20) | 5), "3 3 1 0"}));
  // In the main file: file index 0.
  link.sent.clear();
  ActiveSource = OpenSources.front().get();
  ToggleBreakpoint(0);
  ClearAllBreakpoints();
  EXPECT_EQ(link.headers(), (QStringList{"3 1 0 0", "3 3 0 0"}));
}

TEST_F(RunControl, BreakpointsOutsideTheProgramOnlyMark) {
  v->Link = &link;
  // No program has this source: the markers change, no command goes.
  SourceFile* other = open("/src/other.tw");
  ToggleBreakpoint(4);
  EXPECT_EQ(host.markersOf(other), (QStringList{"4:15", "4:21"}));
  ClearAllBreakpoints();
  EXPECT_TRUE(host.markersOf(other).isEmpty());
  EXPECT_TRUE(link.sent.empty());
  // A source that names the program by its key but none of its files: file index -1.
  v->ID = 7;
  other->DebuggerID = 7;
  ToggleBreakpoint(4);
  ClearAllBreakpoints();
  EXPECT_EQ(link.headers(), (QStringList{QString("3 1 %1 0").arg(int(0xFFF00004u)), "3 3 -1 0"}));
  // The web-view instance has no link: the markers alone.
  v->ID = 0;
  v->Link = nullptr;
  SourceFile* main = open("/src/main.tw");
  ToggleBreakpoint(1);
  EXPECT_EQ(host.markersOf(main), (QStringList{"1:15", "1:21"}));
  EXPECT_EQ(link.sent.size(), 2u);
}

TEST_F(RunControl, NothingHappensOnTheProjectPage) {
  v->Link = &link;
  SourceFile* page = open("");
  ProjectInfoSource = page;
  host.markers[page].insert({1, 15});
  ToggleBreakpoint(1);
  ToggleBreakpoint(2);
  ClearAllBreakpoints();
  EXPECT_EQ(host.markersOf(page), QStringList{"1:15"});
  EXPECT_TRUE(link.sent.empty());
}

TEST_F(RunControl, KillLogsEndsAndKeepsErrorMarksByThePreference) {
  struct Case {
    int keep, timeStamp;
    QStringList markers;  // left on the program's source
  } cases[] = {
      {1, 1, {"3:15", "3:21", "4:18", "4:20", "5:17", "5:19"}},
      {0, 1, {"3:15", "3:21"}},
      {1, 0, {"3:15", "3:21", "4:18", "4:20", "5:17", "5:19"}},
  };
  for (const Case& c : cases) {
    SetUp();
    debuggerSettings().KeepErrorMarks = c.keep;
    errorLogSettings().LogTimeStamp = c.timeStamp;
    SourceFile* main = open("/src/main.tw");
    SourceFile* other = open("/src/other.tw");
    for (auto [line, marker] : {std::pair{3, 15}, {3, 21}, {4, 18}, {4, 20}, {5, 17}, {5, 19}, {6, 16}, {6, 23}}) {
      host.markers[main].insert({line, marker});
      host.markers[other].insert({line, marker});
    }
    const int window = v->Windows[SlotDebugOutput];
    ASSERT_TRUE(host.IsWindow(window));
    host.calls.clear();
    KillProgram(v);
    const std::string why = std::to_string(c.keep) + std::to_string(c.timeStamp);
    EXPECT_EQ(host.markersOf(main), c.markers) << why;
    EXPECT_EQ(host.markersOf(other).size(), 8) << why;  // another program's source is left alone
    const QString killed = "The Program was killed.";
    EXPECT_EQ(ErrorLogLinesOf(main), QStringList{(c.timeStamp ? stamp() : QString()) + killed}) << why;
    EXPECT_TRUE(ErrorLogLinesOf(other).isEmpty()) << why;
    EXPECT_EQ(host.calls.filter("readonly"), QStringList{"readonly /src/main.tw 0"}) << why;
    EXPECT_TRUE(host.calls.contains("status 3000 " + killed)) << why;
    EXPECT_FALSE(host.IsWindow(window)) << why;
    EXPECT_EQ(WebViewInstance, nullptr) << why;
    EXPECT_TRUE(RunningDebuggers.empty()) << why;
    EXPECT_EQ(host.calls.last(), "menu states") << why;
  }
  // The next run makes a fresh instance.
  DebuggerInstance* fresh = EnsureWebViewInstance();
  EXPECT_TRUE(fresh->FileNames.isEmpty());
  EXPECT_EQ(fresh->Windows[SlotDebugOutput], 0);
}

}  // namespace
}  // namespace tw::ide
