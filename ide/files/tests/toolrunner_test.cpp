// The runner with a real child program: what the child gets, the wait and its events, the
// main window meanwhile, the reload and a start that fails.
#include "toolrunner.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::TempFolder;

// Runs RunExternalTool and RunToolsForTrigger against a real child process, with a fake host in
// place of the IDE. The host's callbacks that touch windows, sources or the build log append a
// short line to one list, so a test compares the order of a whole run at once. The child reports
// through a JSON file in the host's temporary folder, whose path reaches it in TOOLPROBE_OUT, so
// that variable has to be set before a run starts. What a user does during a wait is played by
// onFlush, which the wait itself calls.
struct FakeHost : ToolRunHost {
  TempFolder dir;
  SourceFile active, other, fresh;
  // Holds addresses of this object's own members, as ide.activeSource does. A copied host would
  // still point into the first one.
  std::vector<const SourceFile*> open{&active, &other};
  ToolSnapshot ide;
  QStringList log;
  int flushes = 0;
  bool ending = false, maximized = true;
  std::function<void()> onFlush;  // what the user does during the wait
  FakeHost() {
    active.FileName = QString::fromStdString(dir / "a b.tw");
    // These two numbers are what %CURSOR turns into: "3x7".
    active.CurrentLine = 3, active.CurrentColumnChars = 7;
    other.FileName = QString::fromStdString(dir / "other.tw");
    // Only this source gets a file on disk. Its text is the "first" that the reload cases expect
    // ahead of "|added".
    test::writeBytes(active.FileName.toStdString(), "first\n");
    ide.activeSource = &active;
    ide.idePath = "/opt/tw/Tarnwick";
  }
  std::string out() const { return dir / "probe.json"; }
  ToolSnapshot Snapshot() override { return ide; }
  Saved SaveActiveSource() override {
    log << "save";
    return Saved::Yes;
  }
  // The copy holds other text than the source's file, so a logged reload tells which of the two
  // was read.
  QString WriteTemporaryCopy() override {
    const std::string copy = dir / "Tarnwick_TempFile0.tw";
    test::writeBytes(copy, "copy\n");
    log << "copy";
    return QString::fromStdString(copy);
  }
  // onFlush runs at each turn of the wait, not once, so what a test puts there must bear being
  // repeated.
  void FlushEvents() override {
    ++flushes;
    if (onFlush) onFlush();
  }
  bool SessionEnding() override { return ending; }
  bool MainWindowMaximized() override { return maximized; }
  void HideMainWindow() override { log << "hide"; }
  void ShowMainWindow(bool max) override { log << QString("show %1").arg(max); }
  void DisableMainWindow(bool disabled) override { log << QString("disable %1").arg(disabled); }
  // Compares addresses and does not look into the source, so a source that was closed meanwhile
  // can still be asked about.
  bool IsSourceOpen(const SourceFile* s) override { return std::find(open.begin(), open.end(), s) != open.end(); }
  const SourceFile* NewReloadSource() override {
    log << "new";
    open.push_back(&fresh);
    return &fresh;
  }
  // Whatever is neither active nor other is called "new", a null pointer too.
  // BringMainWindowToFront therefore tests for null before it calls this.
  QString name(const SourceFile* s) const { return s == &active ? "active" : s == &other ? "other" : "new"; }
  bool ReloadSourceFromFile(const SourceFile* s, const QString& file) override {
    // Logs the text found in the file at this moment: the last line break is trimmed and inner
    // ones become "|", so "first" and "added" on two lines read "first|added".
    log << "reload " + name(s) + " " + QString::fromStdString(test::readBytes(file.toStdString())).trimmed().replace('\n', '|');
    return true;
  }
  void SetSourceModified(const SourceFile* s) override { log << "modified " + name(s); }
  void RecordHistoryEvent(const SourceFile* s, int kind) override { log << QString("history %1 %2").arg(name(s)).arg(kind); }
  void TakeDiskState(const SourceFile* s) override { log << "disk " + name(s); }
  void BuildLogLine(const QString& line) override { log << "log " + line; }
  void StartFailed(const ExternalTool& tool, const QString& line, const QString& reason) override {
    // The reason is the system's wording, so only its presence is logged, as "why".
    log << "failed " + tool.MenuItemName + " [" + line + "] " + (reason.isEmpty() ? "" : "why");
  }
  void BringMainWindowToFront(const SourceFile* s) override { log << "front " + (s ? name(s) : "none"); }
};

// Waits for the child by default; flags of 0 start it detached.
ExternalTool Probe(const QString& arguments, int flags = kToolFlagWait) {
  ExternalTool t;
  t.Command = TW_TOOLPROBE;
  t.MenuItemName = "probe";
  t.Arguments = arguments;
  t.Flags = flags;
  return t;
}

// The probe's JSON lines, one a run.
std::vector<QJsonObject> Runs(const std::string& path) {
  std::vector<QJsonObject> runs;
  std::string text;
  // No file yet means no run yet. The polling loop for detached tools relies on getting an empty
  // list here.
  if (!os::readFile(path, text)) return runs;
  // A line break at the end leaves an empty last piece, which must not count as a run.
  for (const QByteArray& line : QByteArray::fromStdString(text).split('\n'))
    if (!line.isEmpty()) runs.push_back(QJsonDocument::fromJson(line).object());
  return runs;
}

QStringList Args(const QJsonObject& run) {
  QStringList args;
  for (const auto& v : run["args"].toArray()) args << v.toString();
  return args;
}

class ToolRunner : public ::testing::Test {
 protected:
  FakeHost host;
  // Set in the test's own process, from which the child takes it over.
  void SetUp() override { os::setEnv("TOOLPROBE_OUT", host.out()); }
  void TearDown() override {
    // The environment outlives the fixture. A sleep or an appended text left behind would change
    // the runs of the next test.
    for (const char* v : {"TOOLPROBE_OUT", "TOOLPROBE_APPEND", "TOOLPROBE_SLEEP_MS", "TOOLPROBE_EXIT"}) os::unsetEnv(v);
  }
};

// A file name that holds quotes, ";" and a command substitution stays one argument: nothing
// of it runs, and the IDE's own environment gets no tool variable.
TEST_F(ToolRunner, TheChildGetsEachValueInsideItsArgument) {
  const std::string canary = host.dir / "canary";
  // The quote would end a quoted argument, and what follows would run if a shell saw it. The %PATH
  // inside the name checks that a value already put in is not searched for placeholders again.
  host.active.FileName = QString::fromStdString(host.dir / "a\"; touch canary; \"$(touch canary)%PATH.tw");
  ExternalTool tool = Probe("%FILE %PATH \"%CURSOR\"");
  // "touch canary" has a relative name, so it would create the file in the working folder. That
  // has to be the folder where the canary is looked for.
  tool.WorkingDir = QString::fromStdString(host.dir.path());
  ASSERT_TRUE(RunExternalTool(tool, 0, ToolObject::Source(&host.active), host));
  const auto runs = Runs(host.out());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Args(runs[0]), (QStringList{host.active.FileName, QString::fromStdString(host.dir.path()) + "/", "3x7"}));
  // A process sees its working folder with links resolved, so the expected path is resolved as
  // well.
  EXPECT_EQ(runs[0]["cwd"].toString(), QString::fromStdString(std::filesystem::canonical(host.dir.path()).string()));
  EXPECT_EQ(runs[0]["env"].toObject()["QV_TOOL_IDE"].toString(), "/opt/tw/Tarnwick");
  EXPECT_EQ(runs[0]["env"].toObject()["QV_TOOL_Cursor"].toString(), "3x7");
  EXPECT_FALSE(std::filesystem::exists(canary));
  EXPECT_FALSE(os::getEnv("QV_TOOL_IDE").has_value());
  // %FILE is what brings in "save": the child must read the current text. The window is disabled
  // around the wait and brought to the front last.
  EXPECT_EQ(host.log, (QStringList{"save", "disable 1", "disable 0", "front active"}));
}

// The wait keeps the IDE's events going; the editor is hidden or disabled meanwhile and comes
// back as it was.
TEST_F(ToolRunner, TheWaitDispatchesEventsAndRestoresTheMainWindow) {
  os::setEnv("TOOLPROBE_SLEEP_MS", "150");
  ExternalTool tool = Probe("x");
  // With the editor hidden, the log has the hide and show pair in place of the disable pair.
  tool.HideEditor = 1;
  ASSERT_TRUE(RunExternalTool(tool, 0, ToolObject::Source(&host.active), host));
  // Five turns in 150 ms means one at least every 30 ms on average.
  EXPECT_GE(host.flushes, 5);
  EXPECT_EQ(host.log, (QStringList{"hide", "show 1", "front active"}));
  host.log.clear();
  // The state from before the hiding is handed back to ShowMainWindow, so the second run must log
  // "show 0".
  host.maximized = false;
  ASSERT_TRUE(RunExternalTool(tool, 0, ToolObject::Source(&host.active), host));
  EXPECT_EQ(host.log, (QStringList{"hide", "show 0", "front active"}));

  // A session that ends stops the wait at once.
  os::setEnv("TOOLPROBE_SLEEP_MS", "20000");
  // The first turn of the wait ends the session. The child sleeps 20 s, so coming back within 5 s
  // shows that the wait did not last until its exit.
  host.onFlush = [this] { host.ending = true; };
  const auto start = std::chrono::steady_clock::now();
  RunExternalTool(Probe("x"), 0, ToolObject::Source(&host.active), host);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// One run and its whole expected log, so a callback too many fails a case just as a missing one
// does.
struct ReloadCase {
  const char* name;
  const char* arguments;
  // 2 reloads into the source the run started from, 1 into a new source.
  int reloadSource;
  int flags;
  std::function<void(FakeHost&)> duringWait;  // may be empty
  QStringList log;
};

TEST_F(ToolRunner, TheReloadGoesIntoTheSourceTheRunStartedFrom) {
  // "disk" appears only where the source's own file was read back into it. A temporary copy or a
  // new source leaves the known disk state alone. The history kind is 5 for a reload into the old
  // source and 0 for a new one.
  const std::vector<ReloadCase> cases = {
      {"%FILE into the current source", "%FILE", 2, kToolFlagWait, {},
       {"save", "disable 1", "disable 0", "reload active first|added", "modified active", "history active 5", "disk active",
        "front active"}},
      {"%TEMPFILE: the copy's text, the file untouched", "%TEMPFILE", 2, kToolFlagWait, {},
       {"copy", "disable 1", "disable 0", "reload active copy|added", "modified active", "history active 5", "front active"}},
      {"into a new source", "%FILE", 1, kToolFlagWait, {},
       {"save", "disable 1", "disable 0", "new", "reload new first|added", "modified new", "history new 0", "front active"}},
      {"not waited for: no reload", "%FILE", 2, 0, {}, {"save", "front active"}},
      {"the tab switched during the wait", "%FILE", 2, kToolFlagWait, [](FakeHost& h) { h.ide.activeSource = &h.other; },
       {"save", "disable 1", "disable 0", "reload active first|added", "modified active", "history active 5", "disk active",
        "front active"}},
      {"the source closed during the wait", "%FILE", 2, kToolFlagWait, [](FakeHost& h) { h.open = {&h.other}; },
       {"save", "disable 1", "disable 0", "front none"}},
      {"no file placeholder: nothing to reload", "%CURSOR", 2, kToolFlagWait, {}, {"disable 1", "disable 0", "front active"}},
  };
  for (const ReloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case brings a new folder. With a shared one, the "added" lines and the
    // JSON lines of earlier cases would pile up.
    FakeHost h;
    os::setEnv("TOOLPROBE_OUT", h.out());
    os::setEnv("TOOLPROBE_APPEND", "added");
    // A child that exits at once could end the wait before onFlush was called, so these cases keep
    // it alive for 60 ms.
    os::setEnv("TOOLPROBE_SLEEP_MS", c.duringWait ? "60" : "0");
    if (c.duringWait) h.onFlush = [&h, &c] { c.duringWait(h); };
    ExternalTool tool = Probe(c.arguments, c.flags);
    tool.ReloadSource = c.reloadSource;
    ASSERT_TRUE(RunExternalTool(tool, 0, ToolObject::Source(&h.active), h));
    if (!c.flags) {  // a detached tool writes when it gets to it
      // Gives the child up to 5 s, 500 turns of 10 ms, and goes on as soon as its line is there.
      for (int i = 0; i < 500 && Runs(h.out()).empty(); ++i) ::usleep(10000);
      EXPECT_EQ(Runs(h.out()).size(), 1u);
    }
    EXPECT_EQ(h.log, c.log);
  }
}

// A start that fails says so, names the tool and its command, and changes no source.
TEST_F(ToolRunner, AStartThatFailsIsReportedAndReloadsNothing) {
  // Both ways of starting are tried because the waiting one has disabled the window by then. It
  // must be enabled again before the failure is reported.
  for (int flags : {kToolFlagWait, 0}) {
    FakeHost h;
    ExternalTool tool = Probe("%TEMPFILE", flags);
    tool.Command = QString::fromStdString(h.dir / "missing tool");
    // This setting with %TEMPFILE does reload after a run that works, so the missing reload in the
    // log comes from the failed start.
    tool.ReloadSource = 2;
    EXPECT_FALSE(RunExternalTool(tool, 0, ToolObject::Source(&h.active), h));
    // The reported line has the placeholder already replaced by the copy's path, and the space in
    // the command is left unquoted.
    const QString line = "failed probe [" + tool.Command + " " + QString::fromStdString(h.dir / "Tarnwick_TempFile0.tw") + "] why";
    const QStringList expected = flags ? QStringList{"copy", "disable 1", "disable 0", line, "front active"}
                                       : QStringList{"copy", line, "front active"};
    EXPECT_EQ(h.log, expected) << flags;
  }
}

// Build mode: no window is touched, the wait blocks, the build tools' start is logged.
TEST_F(ToolRunner, BuildModeWaitsWithoutWindowsAndLogsTheBuildTools) {
  host.ide.buildMode = true;
  os::setEnv("TOOLPROBE_SLEEP_MS", "50");
  CompileTarget target;
  target.FileName = QString::fromStdString(host.dir / "main.tw");
  target.Executable = "/out/app";
  // Differs from the target's own Executable on purpose of the check below: %EXECUTABLE must give
  // "/out/made", the snapshot's value, not "/out/app".
  host.ide.toolExecutable = "/out/made";
  ExternalTool tool = Probe("%EXECUTABLE \"a b\"");
  tool.ReloadSource = 2;
  ASSERT_TRUE(RunExternalTool(tool, 7, ToolObject::Target(&target), host));
  EXPECT_EQ(host.flushes, 0);
  // The logged line shows the arguments without their quotes, although the child gets "a b" as one
  // argument.
  EXPECT_EQ(host.log, QStringList{"log Build run tool: " TW_TOOLPROBE " /out/made a b"});
  // Read without polling: the child's line must be there once the call returns, which shows that
  // the call waited.
  ASSERT_EQ(Runs(host.out()).size(), 1u);
  EXPECT_EQ(Args(Runs(host.out())[0]), (QStringList{"/out/made", "a b"}));
}

TEST_F(ToolRunner, AFiringRunsItsSelectionAndSaysWhetherAToolTookTheFile) {
  std::vector<ExternalTool> tools(3, Probe("", kToolFlagWait));
  tools[0].Trigger = 15, tools[0].ConfigLine = "dat";
  // Extensions match in any case, and a list may have a space after its comma. For "x y.dat" the
  // first two tools run and the third does not.
  tools[1].Trigger = 15, tools[1].ConfigLine = "DAT, bin";
  tools[2].Trigger = 15, tools[2].ConfigLine = "txt";
  const QString file = QString::fromStdString(host.dir / "x y.dat");
  host.ide.triggerFileName = file;
  EXPECT_TRUE(RunToolsForTrigger(tools, 15, ToolObject::None(), 0, file, host));
  const auto runs = Runs(host.out());
  ASSERT_EQ(runs.size(), 2u);
  // The tools have no arguments of their own, so the trigger's file is passed to them, as one
  // argument despite its space.
  for (const auto& run : runs) EXPECT_EQ(Args(run), QStringList{file});
  // Only the last extension counts: "x y.dat.BIN" no longer matches "dat", so the total goes from
  // 2 runs to 3.
  EXPECT_TRUE(RunToolsForTrigger(tools, 15, ToolObject::None(), 0, file + ".BIN", host));
  EXPECT_EQ(Runs(host.out()).size(), 3u);  // "bin" matched the second tool only
  // No tool takes this extension, so the result is false and the number of runs stays at 3.
  EXPECT_FALSE(RunToolsForTrigger(tools, 15, ToolObject::None(), 0, file + ".none", host));
  EXPECT_EQ(Runs(host.out()).size(), 3u);

  // A run from a wait's events may replace the IDE's list; this walk keeps its own.
  std::vector<ExternalTool> live(2, Probe("x"));
  live[0].Trigger = live[1].Trigger = 9;
  os::setEnv("TOOLPROBE_SLEEP_MS", "40");
  // Empties the list during the first tool's wait. The second tool must still run, which makes 3 +
  // 2 = 5 lines.
  host.onFlush = [&live] { live.clear(); };
  RunToolsForTrigger(live, 9, ToolObject::Source(&host.active), 0, {}, host);
  EXPECT_EQ(Runs(host.out()).size(), 5u);
}

}  // namespace
}  // namespace tw::ide
