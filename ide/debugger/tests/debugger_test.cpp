// The running program's reports, window-free: JSON texts through the web view link give the
// instance's state, the debug output window's states, the log lines and the editor markers
// on a recording host.
#include <gtest/gtest.h>

#include <QDateTime>

#include <array>

#include "debugoutput.h"
#include "errorlog.h"
#include "instances.h"
#include "messages.h"
#include "recordinghost.h"
#include "weblink.h"
#include "debuggerwindows.h"

namespace tw::ide {
namespace {

// Gives each test a recording host, no open sources, default settings and one web view instance
// without a window. Tests feed JSON through send() and then read the instance, the host's recorded
// calls and the logs.
class DebuggerTest : public testing::Test {
 protected:
  // Also called by tests at the start of each round of a loop, without a TearDown between.
  // Instances left from the last round are therefore ended first, before the host that recorded
  // their windows is replaced.
  void SetUp() override {
    EndAllDebuggerInstances();
    host = RecordingHost{};
    OpenSources.clear();
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
    debuggerSettings() = {};
    errorLogSettings().LogTimeStamp = 1;
    SetDebuggerHost(&host);
    EnsureWebViewInstance();
  }
  void TearDown() override {
    // Ends the instances while the host is still set, so their windows can be closed through it.
    // The host is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture goes.
    EndAllDebuggerInstances();
    SetDebuggerHost(nullptr);
    OpenSources.clear();
    ActiveSource = nullptr;
  }
  // The source opened last becomes the active one, which several tests rely on. Gadget numbers
  // start at 501, so each source counts as having an editor.
  SourceFile* open(const QString& name, int lines = 10) {
    OpenSources.push_back(std::make_unique<SourceFile>());
    SourceFile* s = OpenSources.back().get();
    s->FileName = name;
    s->EditorGadget = 500 + int(OpenSources.size());
    host.lineCounts[s] = lines;
    ActiveSource = s;
    return s;
  }
  static QString send(const QString& json) { return OnWebViewDebugMessage(json); }
  // The second default include is deliberately not in its shortest form: it has to come out as
  // /src/b.twi, file 2 of the program.
  void init(const QString& main = "/src/main.tw", const QString& includes = R"(["/src/a.twi", "/src/lib/../b.twi"])") {
    send(QString(R"([{"command": 0, "filename": "%1", "sourcePath": "/src/", "includes": %2}])").arg(main, includes));
  }
  // Reads the host's clock at the time of the call, so it matches a log line only while host.now
  // is unchanged.
  QString stamp() const { return "[" + QDateTime::fromSecsSinceEpoch(host.now).toString("hh:mm:ss") + "] "; }
  static QStringList logOf(const SourceFile* s) { return ErrorLogLinesOf(s); }
  RecordingHost host;
};

// ---- Line ids and file names --------------------------------------------------------------

TEST_F(DebuggerTest, LineIdsNameTheMainFileTheIncludesOrNothing) {
  DebuggerInstance* v = WebViewInstance;
  v->MainFileName = "/src/main.tw";
  // File 0 is the main file even before any names came.
  EXPECT_EQ(SourceFileOfLine(v, MakeLineId(0, 7)), "/src/main.tw");
  EXPECT_EQ(SourceFileOfLine(v, kNoLine), "");
  init();
  struct Case {
    int lineId;
    const char* file;
  } cases[] = {
      {kNoLine, ""},
      {MakeLineId(0, 1), "/src/main.tw"},
      {MakeLineId(1, 3), "/src/a.twi"},
      {MakeLineId(2, 3), "/src/b.twi"},  // cleaned
      {MakeLineId(3, 1), ""},            // above IncludeCount
  };
  for (const Case& c : cases) EXPECT_EQ(SourceFileOfLine(v, c.lineId), c.file) << c.lineId;
  EXPECT_EQ(LineIdLine(MakeLineId(2, 12)), 12);
  // With all bits set the low 20 bits are 1048575, and adding 1 gives this line number, so callers
  // must test for kNoLine before they use the line.
  EXPECT_EQ(LineIdLine(kNoLine), 1048576);
  EXPECT_EQ(DebuggerLineFileName(v, MakeLineId(1, 1)), "a.twi");
  EXPECT_EQ(DebuggerLineFileName(v, kNoLine), "<New>");
}

// Single dots vanish, a double dot removes the folder before it, and backslashes become slashes. A
// path that climbs above its start gives an empty result, whether it is absolute or relative:
// a/../../c.twi has one folder to remove but two steps up.
TEST_F(DebuggerTest, IncludePathsAreCleaned) {
  const char* cases[][2] = {
      {"/a/b/../c.twi", "/a/c.twi"}, {"/a/./c.twi", "/a/c.twi"},   {"../c.twi", ""},
      {"a\\b\\..\\c.twi", "a/c.twi"}, {"/../c.twi", ""},            {"/a/b/../../c.twi", "/c.twi"},
      {"/a/b/c/../../d.twi", "/a/d.twi"}, {"/a/./../c.twi", "/c.twi"}, {"a/../../c.twi", ""},
  };
  for (auto& c : cases) EXPECT_EQ(CleanIncludePath(c[0]), c[1]) << c[0];
}

// Covers a main file, an include, a file of no program and a source without a name. The unnamed
// source matches nothing at first although it is the active one, because the program's main file
// is not the temporary copy.
TEST_F(DebuggerTest, SourcesFindTheirInstanceByMainFileOrInclude) {
  init();
  SourceFile* main = open("/src/main.tw");
  SourceFile* include = open("/src/b.twi");
  SourceFile* other = open("/src/other.tw");
  SourceFile* unnamed = open("");
  EXPECT_EQ(FindDebuggerOfSource(main), WebViewInstance);
  EXPECT_EQ(FindDebuggerOfSource(include), WebViewInstance);
  // File 0 is the main file and /src/a.twi is 1, so the second include is 2.
  EXPECT_EQ(DebuggerFileIndexOfSource(WebViewInstance, include), 2);
  EXPECT_EQ(FindDebuggerOfSource(other), nullptr);
  EXPECT_EQ(DebuggerFileIndexOfSource(WebViewInstance, other), -1);
  EXPECT_EQ(FindDebuggerOfSource(unnamed), nullptr);
  // A program compiled from the temporary copy belongs to the active source.
  init("/tmp/tw/QV_EditorOutput.qv", "[]");
  ActiveSource = unnamed;
  EXPECT_EQ(FindDebuggerOfSource(unnamed), WebViewInstance);
  EXPECT_EQ(DebuggerFileIndexOfSource(WebViewInstance, unnamed), 0);
  // The second init replaced the names, so the earlier main file no longer belongs to the
  // instance.
  EXPECT_EQ(FindDebuggerOfSource(main), nullptr);
}

// ---- The link: reports read member by member ----------------------------------------------

TEST_F(DebuggerTest, AnInitReportSetsTheNamesAndMakesAHiddenWindow) {
  host.now = 4711;
  EXPECT_EQ(send(R"([{"command": 0, "filename": "/src/main.tw", "sourcePath": "/src/", "includes": ["/src/a.twi"]}])"),
            "");
  const DebuggerInstance* v = WebViewInstance;
  EXPECT_EQ(v->Command, 0);
  EXPECT_EQ(v->TimeStamp, 4711);
  EXPECT_EQ(v->MainFileName, "/src/main.tw");
  EXPECT_EQ(v->IncludeCount, 1);
  EXPECT_EQ(v->FileNames, (QStringList{"/src/", "/src/main.tw", "/src/a.twi"}));
  ASSERT_NE(v->Windows[SlotDebugOutput], 0);
  EXPECT_FALSE(host.windows[v->Windows[SlotDebugOutput]].visible);
  EXPECT_TRUE(v->OutputNotShown);
  EXPECT_FALSE(v->OutputVisible);
}

// Each case starts from a full init, so names that survived the bad report would be noticed. The
// two empty entries expected in FileNames are the places of the source folder and the main file.
TEST_F(DebuggerTest, MissingOrMistypedMembersReadAsEmpty) {
  struct Case {
    const char* json;
    int command;
  } cases[] = {
      {R"([{}])", 0},                                        // no command: an init
      {R"([7])", 0},                                         // element 0 a number
      {R"(["text"])", 0},                                    // or a string
      {R"([{"command": "5", "filename": 3, "includes": 4}])", 0},  // mistyped members
      {R"([{"command": 4294967296}])", 0},                   // outside 32 bits
      {R"([{"command": -4294967297}])", 0},
  };
  for (const Case& c : cases) {
    init();
    send(c.json);
    const DebuggerInstance* v = WebViewInstance;
    EXPECT_EQ(v->Command, c.command) << c.json;
    EXPECT_EQ(v->MainFileName, "") << c.json;
    EXPECT_EQ(v->IncludeCount, 0) << c.json;
    EXPECT_EQ(v->FileNames, (QStringList{"", ""})) << c.json;
  }
  // A member of the include list that is no string keeps its place, empty.
  send(R"([{"command": 0, "filename": "/m.tw", "includes": ["/a.twi", 5]}])");
  EXPECT_EQ(WebViewInstance->FileNames, (QStringList{"", "/m.tw", "/a.twi", ""}));
  // A number beyond 32 bits in a line id reads as line 1 of the main file.
  SourceFile* main = open("/m.tw");
  send(R"([{"command": 8, "lineId": 1099511627776, "text": "x"}])");
  EXPECT_EQ(host.markersOf(main), (QStringList{"0:18", "0:20"}));
}

// The clock is moved from its starting value of 1000 to 99 after the init, so a call that got
// through would show in TimeStamp even if it left Command at 0.
TEST_F(DebuggerTest, BrokenCallsAreDropped) {
  init();
  host.now = 99;
  for (const char* json : {"", "not json", "{\"command\": 7}", "[]", "[{\"command\": 7}", "null", "\"[]\""}) {
    send(json);
    EXPECT_EQ(WebViewInstance->Command, 0) << json;
    EXPECT_EQ(WebViewInstance->TimeStamp, 1000) << json;
  }
}

// The report carries members that other commands use, to show that none of them is stored when the
// command is unknown: the names, Value1, the windows and the output flags keep their values and no
// status text appears.
TEST_F(DebuggerTest, AnUnknownCommandChangesOnlyCommandAndTimeStamp) {
  init();
  DebuggerInstance before = *WebViewInstance;
  host.now = 2000;
  send(R"([{"command": 7, "filename": "/x.tw", "text": "t", "lineId": 3, "value": 2}])");
  DebuggerInstance& v = *WebViewInstance;
  EXPECT_EQ(v.Command, 7);
  EXPECT_EQ(v.TimeStamp, 2000);
  v.Command = before.Command;
  v.TimeStamp = before.TimeStamp;
  EXPECT_EQ(v.MainFileName, before.MainFileName);
  EXPECT_EQ(v.FileNames, before.FileNames);
  EXPECT_EQ(v.Value1, before.Value1);
  EXPECT_EQ(v.Windows, before.Windows);
  EXPECT_EQ(v.OutputNotShown, before.OutputNotShown);
  EXPECT_TRUE(host.calls.filter("status").isEmpty());
}

// A second init stands for a new run: the old window is closed, not reused, and the new one starts
// hidden and without the line of the first run.
TEST_F(DebuggerTest, TwoInitsInARowReplaceTheWindow) {
  init();
  send(R"([{"command": 5, "text": "one"}])");
  const int first = WebViewInstance->Windows[SlotDebugOutput];
  init();
  const int second = WebViewInstance->Windows[SlotDebugOutput];
  EXPECT_NE(second, first);
  EXPECT_FALSE(host.IsWindow(first));
  EXPECT_TRUE(host.calls.contains(QString("close %1").arg(first)));
  EXPECT_TRUE(host.windows[second].lines.isEmpty());
  EXPECT_FALSE(host.windows[second].visible);
  EXPECT_TRUE(WebViewInstance->OutputNotShown);
}

// Follows the output window from before the init to after the user closed it. OutputNotShown lets
// the first line open the window once; later lines are added without bringing it back.
TEST_F(DebuggerTest, DebugLinesShowTheWindowOnlyTheFirstTime) {
  send(R"([{"command": 5, "text": "before any init"}])");  // no window: shown nowhere
  init();
  send(R"([{"command": 5, "text": "hello"}])");
  RecordingHost::Window* w = host.outputWindow(WebViewInstance);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->visible);
  EXPECT_EQ(host.calls.filter("show"), (QStringList{"show front"}));
  // The user closes it: the next line is kept, the window stays hidden.
  DispatchDebuggerWindowEvent(WebViewInstance->Windows[SlotDebugOutput], kCloseWindowEvent);
  EXPECT_FALSE(w->visible);
  EXPECT_FALSE(WebViewInstance->OutputVisible);
  ASSERT_TRUE(IsRunningDebugger(WebViewInstance));  // not ending: closing only hides
  send(R"([{"command": 5, "text": "later"}])");
  EXPECT_FALSE(w->visible);
  EXPECT_EQ(w->lines, (QStringList{"hello", "later"}));
  // Closing stored the window's place.
  EXPECT_EQ(debuggerSettings().DebugWindowX, 60);
  EXPECT_EQ(debuggerSettings().DebugWindowWidth, 320);
}

// Closing the window stores its place only when MemorizeWindows is set: all of it when it is
// normal, the flag alone when maximised, nothing when minimised. It is hidden, with its lines.
TEST_F(DebuggerTest, ClosingRemembersThePlaceByTheWindowsState) {
  const struct {
    const char* name;
    DebuggerWindowGeometry at;
    int memorize;
    std::array<int, 5> stored;  // x, y, width, height, maximised
  } cases[] = {
      {"moved", {700, 100, 500, 400, false, false}, 1, {700, 100, 500, 400, 0}},
      {"maximised", {0, 0, 1600, 962, true, false}, 1, {11, 22, 333, 444, 1}},
      {"minimised", {0, 0, 160, 30, false, true}, 1, {11, 22, 333, 444, 1}},
      {"notMemorized", {700, 100, 500, 400, false, false}, 0, {11, 22, 333, 444, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Preferences& s = debuggerSettings();
    s.MemorizeWindows = c.memorize;
    s.DebugWindowX = 11, s.DebugWindowY = 22, s.DebugWindowWidth = 333, s.DebugWindowHeight = 444;
    s.DebugWindowMaximize = 1;
    init();
    send(R"([{"command": 5, "text": "kept"}])");
    const int window = WebViewInstance->Windows[SlotDebugOutput];
    // Set after the window was opened and shown, so the geometry of the case is what the close
    // event reads.
    host.geometry = c.at;
    DispatchDebuggerWindowEvent(window, kCloseWindowEvent);
    EXPECT_EQ((std::array<int, 5>{s.DebugWindowX, s.DebugWindowY, s.DebugWindowWidth, s.DebugWindowHeight,
                                  s.DebugWindowMaximize}),
              c.stored);
    ASSERT_TRUE(host.IsWindow(window));
    EXPECT_FALSE(host.windows[window].visible);
    EXPECT_EQ(host.windows[window].lines, QStringList{"kept"});
  }
}

// Command 41 carries its action in value: 1 shows the window, 5 hides it, 4 copies the lines, 2
// clears them and 3, tested separately, saves them.
TEST_F(DebuggerTest, ControlReportsDriveTheWindow) {
  init();
  DebuggerInstance* v = WebViewInstance;
  RecordingHost::Window* w = host.outputWindow(v);
  send(R"([{"command": 41, "value": 1}])");
  EXPECT_TRUE(w->visible);
  send(R"([{"command": 41, "value": 5}])");
  EXPECT_FALSE(w->visible);
  // Because the flag stays true, the window counts as already shown and the next debug line does
  // not open it again.
  EXPECT_TRUE(v->OutputVisible);  // hiding does not change it
  send(R"([{"command": 5, "text": "a"}])");
  EXPECT_FALSE(w->visible);
  send(R"([{"command": 41, "value": 1}])");
  EXPECT_TRUE(w->visible);
  // 4 copies with CR LF between the lines, a pending line first.
  v->OutputPending = true;
  v->OutputPendingText = "b";
  send(R"([{"command": 41, "value": 4}])");
  EXPECT_EQ(host.clipboard, "a\r\nb");
  // 2 with a line pending: the output is empty afterwards.
  v->OutputPending = true;
  v->OutputPendingText = "c";
  send(R"([{"command": 41, "value": 2}])");
  EXPECT_TRUE(w->lines.isEmpty());
  EXPECT_FALSE(v->OutputPending);
  EXPECT_EQ(v->DataSize, 0);
}

// The file name in the report is just a suggestion for the requester; the file written is the one
// the user picks. An empty name ends the save before anything is asked.
TEST_F(DebuggerTest, AControlSaveGoesThroughTheUser) {
  init();
  // The second array element is there to show that only element 0 is read.
  send(R"([{"command": 5, "text": "x"}, "ignored"])");
  send(R"([{"command": 5, "text": "y"}])");
  // No name: nothing asked, nothing written.
  send(R"([{"command": 41, "value": 3, "filename": ""}])");
  EXPECT_TRUE(host.calls.filter("requester").isEmpty());
  // Cancel writes nothing.
  send(R"([{"command": 41, "value": 3, "filename": "/home/u/.bashrc"}])");
  // No answer is prepared in the host, which stands for the user cancelling the requester.
  EXPECT_EQ(host.calls.filter("requester"), (QStringList{"requester /home/u/.bashrc"}));
  EXPECT_TRUE(host.files.empty());
  // A chosen name is written as the text without a final line break.
  host.saveAnswers = {"/out/log.txt"};
  send(R"([{"command": 41, "value": 3, "filename": "log.txt"}])");
  EXPECT_EQ(host.files["/out/log.txt"], QByteArray("x\r\ny"));
  // An existing file asks first; No asks for a name again, Cancel ends.
  host.saveAnswers = {"/out/log.txt", "/out/log.txt"};
  host.messageAnswers = {7, 2};
  host.files["/out/log.txt"] = "old";
  send(R"([{"command": 41, "value": 3, "filename": "log.txt"}])");
  EXPECT_EQ(host.files["/out/log.txt"], QByteArray("old"));
  ASSERT_EQ(host.messages.size(), 2);
  EXPECT_EQ(host.messages[0],
            "Quorvel Debugger|The file you specified already exists!\r\nDo you want to overwrite it?|51");
}

// First come pages that differ from the served address in scheme, host, port or by being empty,
// and their reports must not reach the window. The page with the right address is accepted
// although its URL has a query.
TEST_F(DebuggerTest, ReportsOfOtherPagesAndOfNoInstanceAreDropped) {
  init();
  const QString debug = R"([{"command": 5, "text": "from the page"}])";
  for (const char* url : {"file:///tmp/tarnwick.html", "http://example.org/tarnwick.html",
                          "http://127.0.0.1:19081/tarnwick.html", "https://127.0.0.1:19080/x.html", ""})
    OnWebViewPageCall(debug, QUrl(url));
  EXPECT_TRUE(host.outputWindow(WebViewInstance)->lines.isEmpty());
  OnWebViewPageCall(debug, QUrl("http://127.0.0.1:19080/tarnwick.html?t=5"));
  EXPECT_EQ(host.outputWindow(WebViewInstance)->lines, QStringList{"from the page"});

  // Ended: a report reaches nothing; the next run makes a fresh instance.
  EndDebuggerInstance(WebViewInstance);
  EXPECT_EQ(WebViewInstance, nullptr);
  EXPECT_TRUE(RunningDebuggers.empty());
  // An init arriving after the end must not bring an instance back: only EnsureWebViewInstance
  // makes one, and a second call returns the same one.
  send(R"([{"command": 0, "filename": "/late.tw"}])");
  EXPECT_TRUE(RunningDebuggers.empty());
  DebuggerInstance* fresh = EnsureWebViewInstance();
  EXPECT_EQ(fresh->MainFileName, "");
  EXPECT_TRUE(fresh->FileNames.isEmpty());
  EXPECT_EQ(fresh->Windows[SlotDebugOutput], 0);
  EXPECT_EQ(EnsureWebViewInstance(), fresh);
}

// A page matches by http, host and port together. The host is compared without regard to case,
// path and query do not matter, and a URL without a port does not match an entry that has one.
TEST_F(DebuggerTest, PagesOfTheServersAddresses) {
  const QStringList servers{"127.0.0.1:19080", "localhost:8080"};
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:19080/a.html", true},     {"http://LOCALHOST:8080/a.html?t=1", true},
      {"http://127.0.0.1:19081/a.html", false},    {"http://127.0.0.1/a.html", false},
      {"https://127.0.0.1:19080/a.html", false},   {"file:///127.0.0.1:19080/a.html", false},
      {"http://evil.example:19080/a.html", false}, {"about:blank", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPageOfServers(QUrl(c.url), servers), c.ok) << c.url;
}

// ---- Errors and warnings ------------------------------------------------------------------

TEST_F(DebuggerTest, AnErrorMarksItsLineLogsTwiceAndShowsTheStatus) {
  init();
  SourceFile* main = open("/src/main.tw", 10);
  // Forgets what the init and the opening recorded, so the calls checked below come from the error
  // report.
  host.calls.clear();
  send(R"([{"command": 8, "lineId": 3, "text": "The list does not have a current element."}])");
  EXPECT_EQ(host.markersOf(main), (QStringList{"3:18", "3:20"}));
  EXPECT_TRUE(host.calls.contains("goto 5 -5"));  // the caret on the line after
  EXPECT_EQ(logOf(main), (QStringList{stamp() + "[ERROR] main.tw (Line: 4)",
                                      stamp() + "[ERROR] The list does not have a current element."}));
  EXPECT_TRUE(host.calls.contains("status -1 Line: 4 - The list does not have a current element."));
  EXPECT_TRUE(host.calls.contains("front main"));
  EXPECT_EQ(WebViewInstance->Data, "");  // released after its handler
}

TEST_F(DebuggerTest, ErrorsInEveryPositionOfTheLine) {
  struct Case {
    const char* why;
    int lineId;
    int lines;        // of the file that is opened
    QStringList markers;
    const char* go;   // the GoToLine call, "" for none
    const char* log1;
    const char* status;
  } cases[] = {
      {"first line", MakeLineId(0, 1), 10, {"0:18", "0:20"}, "goto 2 -5", "[ERROR] main.tw (Line: 1)", "Line: 1 - e"},
      {"last line", MakeLineId(0, 10), 10, {"9:18", "9:20"}, "goto 11 -5", "[ERROR] main.tw (Line: 10)", "Line: 10 - e"},
      {"past the end", MakeLineId(0, 40), 10, {"9:18", "9:20"}, "goto 11 -5", "[ERROR] main.tw (Line: 10)",
       "Line: 10 - e"},
      {"an include", MakeLineId(2, 5), 8, {"4:18", "4:20"}, "goto 6 -5", "[ERROR] b.twi (Line: 5)", "Line: 5 - e"},
      // No file of the init report: a line of the active source, the short form.
      {"no such include", MakeLineId(9, 2), 10, {"1:18", "1:20"}, "goto 3 -5", "[ERROR] Line: 2", "Line: 2 - e"},
      // -1 names no line at all.
      {"no line", kNoLine, 10, {}, "", "[ERROR] main.tw", "e"},
  };
  for (const Case& c : cases) {
    SetUp();
    init();
    SourceFile* main = open("/src/main.tw", 10);
    SourceFile* include = nullptr;
    if (LineIdFile(c.lineId) == 2) {
      // Built by hand and not with open(), which would make it active. It is registered with the
      // host as loadable, and OpenSources takes over its ownership.
      include = new SourceFile;
      include->FileName = "/src/b.twi";
      include->EditorGadget = 900;
      host.lineCounts[include] = c.lines;
      host.loadable["/src/b.twi"] = include;
      OpenSources.emplace_back(include);
    }
    ActiveSource = main;
    host.calls.clear();
    send(QString(R"([{"command": 8, "lineId": %1, "text": "e"}])").arg(c.lineId));
    SourceFile* marked = include ? include : main;
    EXPECT_EQ(host.markersOf(marked), c.markers) << c.why;
    EXPECT_EQ(host.calls.filter("goto"), *c.go ? QStringList{QString(c.go)} : QStringList()) << c.why;
    // value(0) gives an empty text when the log is empty, so a missing line fails the comparison
    // and does not stop the test run.
    EXPECT_EQ(logOf(marked).value(0), stamp() + c.log1) << c.why;
    EXPECT_TRUE(host.calls.contains(QString("status -1 ") + c.status)) << c.why << host.calls.join('\n').toStdString();
  }
}

// A warning gets its own pair of markers, 17 and 19, and the same two log lines and status text as
// an error, but it neither moves the caret nor brings the window to the front.
TEST_F(DebuggerTest, AWarningMarksOnly) {
  init();
  SourceFile* main = open("/src/main.tw", 10);
  main->EditorGadget = 7;
  host.calls.clear();
  send(R"([{"command": 38, "lineId": 2, "text": "w"}])");
  EXPECT_EQ(host.markersOf(main), (QStringList{"2:17", "2:19"}));
  EXPECT_TRUE(host.calls.filter("goto").isEmpty());
  EXPECT_FALSE(host.calls.contains("front main"));
  EXPECT_EQ(logOf(main), (QStringList{stamp() + "[WARNING] main.tw (Line: 3)", stamp() + "[WARNING] w"}));
  EXPECT_TRUE(host.calls.contains("status -1 Line: 3 - w"));
}

// The error markers go in one combination only: the program is killed on errors and marks are not
// kept. The log holds two lines in all cases, so a kill through this setting adds none of its own.
TEST_F(DebuggerTest, KillOnErrorAndKeepErrorMarks) {
  struct Case {
    int kill, keep;
    bool kept;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 0, true}, {0, 1, true}};
  for (const Case& c : cases) {
    SetUp();
    debuggerSettings().KillOnError = c.kill;
    debuggerSettings().KeepErrorMarks = c.keep;
    init();
    SourceFile* main = open("/src/main.tw", 10);
    host.markers[main].insert({6, 16});  // a current-line marker goes in every case
    send(R"([{"command": 8, "lineId": 1, "text": "e"}])");
    EXPECT_EQ(host.markersOf(main), c.kept ? (QStringList{"1:18", "1:20"}) : QStringList{}) << c.kill << c.keep;
    EXPECT_EQ(logOf(main).size(), 2);
    EXPECT_TRUE(host.calls.contains("status -1 Line: 2 - e"));
  }
}

// The log keeps 256 lines. After 257 additions the first is gone, so index i holds the number i +
// 2: index 0 is "2" and index 254 is "256".
TEST_F(DebuggerTest, LogsDropTheirOldestLineAndTheTimeStampCanBeOff) {
  init();
  SourceFile* main = open("/src/main.tw");
  for (int i = 1; i <= 257; ++i) AddDebuggerLogLine(WebViewInstance, QString::number(i), QDateTime::fromSecsSinceEpoch(host.now));
  QStringList log = logOf(main);
  ASSERT_EQ(log.size(), 256);
  EXPECT_EQ(log.first(), stamp() + "2");
  EXPECT_EQ(log.last(), stamp() + "257");
  EXPECT_EQ(log[254], stamp() + "256");
  // No date: no time, and the setting stays as it was.
  AddDebuggerLogLine(WebViewInstance, "undated", QDateTime());
  EXPECT_EQ(logOf(main).last(), "undated");
  EXPECT_EQ(errorLogSettings().LogTimeStamp, 1);
  errorLogSettings().LogTimeStamp = 0;
  AddDebuggerLogLine(WebViewInstance, "plain", QDateTime::fromSecsSinceEpoch(host.now));
  EXPECT_EQ(logOf(main).last(), "plain");
  // A source of no instance gets no line.
  SourceFile* other = open("/src/other.tw");
  // open() made the other file active; switching back shows that the line goes to the instance's
  // source and not to the one opened last.
  ActiveSource = main;
  AddDebuggerLogLine(WebViewInstance, "again", QDateTime::fromSecsSinceEpoch(host.now));
  EXPECT_TRUE(logOf(other).isEmpty());
}

// Puts eight markers on one line and removes them group by group: 17 to 20 are the warning and
// error markers, 16 and 23 belong to the current line, 15 and 21 to the breakpoint.
TEST_F(DebuggerTest, ClearingMarkersLeavesBreakpoints) {
  init();
  SourceFile* main = open("/src/main.tw");
  for (int m : {15, 16, 17, 18, 19, 20, 21, 23}) host.markers[main].insert({2, m});
  ClearDebuggerMarkers(main);
  EXPECT_EQ(host.markersOf(main), (QStringList{"2:15", "2:16", "2:21", "2:23"}));
  RemoveCurrentLineMarkers(main);
  EXPECT_EQ(host.markersOf(main), (QStringList{"2:15", "2:21"}));
  // Takes a line and no source: it works on the active source, which is main here.
  RemoveBreakpointMarkers(2);
  EXPECT_TRUE(host.markersOf(main).isEmpty());
}

// Ending must close the window as well as empty the list and reset WebViewInstance, since a
// pointer left there would refer to an instance that is gone.
TEST_F(DebuggerTest, EndingClosesTheWindowsAndForgetsTheInstance) {
  init();
  send(R"([{"command": 5, "text": "x"}])");
  const int window = WebViewInstance->Windows[SlotDebugOutput];
  EndAllDebuggerInstances();
  EXPECT_FALSE(host.IsWindow(window));
  EXPECT_TRUE(RunningDebuggers.empty());
  EXPECT_EQ(WebViewInstance, nullptr);
  EndAllDebuggerInstances();  // an empty list: nothing
}

// ---- The window's layout --------------------------------------------------------------------

TEST(DebugOutputLayoutTest, ButtonsRightAlignedOrInThirds) {
  DebugOutputMeasures m;
  m.copyWidth = 70, m.saveWidth = 50, m.clearWidth = 130, m.displayWidth = 55;
  m.buttonHeight = 25, m.labelWidth = 40, m.labelHeight = 15, m.comboHeight = 24, m.statusHeight = 20;
  DebugOutputRects wide = DebugOutputLayout(500, 300, m);
  // Copy and Save measure 70 and 50 but are laid out 120 wide, while Clear keeps its 130. From the
  // right edge this puts them at 100, 230 and 360, with gaps of 10.
  EXPECT_EQ(wide.copy, QRect(500 - 130 - 120 - 120 - 30, 10, 120, 25));
  EXPECT_EQ(wide.save, QRect(500 - 130 - 120 - 20, 10, 120, 25));
  EXPECT_EQ(wide.clear, QRect(500 - 130 - 10, 10, 130, 25));
  // The output starts 10 below the buttons and is 196 high, so it ends at 241, 5 above the entry
  // row at 246.
  EXPECT_EQ(wide.output, QRect(10, 45, 480, 300 - 25 - 24 - 20 - 35));
  EXPECT_EQ(wide.label, QRect(10, 300 - 24 - 20 - 10 + 2, 40, 15));
  EXPECT_EQ(wide.entry, QRect(55, 246, 500 - 60 - 40 - 30, 24));
  // Display measures 55 and is widened to 60; the entry field ends at 425, 5 before it.
  EXPECT_EQ(wide.display, QRect(500 - 60 - 10, 246, 60, 24));
  // Just too narrow (the widths plus 40 is 410): three equal thirds.
  DebugOutputRects narrow = DebugOutputLayout(409, 300, m);
  EXPECT_EQ(narrow.copy, QRect(10, 10, 123, 25));
  EXPECT_EQ(narrow.save, QRect(143, 10, 123, 25));
  EXPECT_EQ(narrow.clear, QRect(276, 10, 123, 25));
  EXPECT_EQ(DebugOutputLayout(410, 300, m).clear, QRect(270, 10, 130, 25));
}

}  // namespace
}  // namespace tw::ide
