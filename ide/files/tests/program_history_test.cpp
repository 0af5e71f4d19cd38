// The staged Tarnwick recording its session history and showing it in the history window, as
// a person drives it; the database read back with the sqlite3 tool and history_dump.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <thread>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

// These tests run the program in child processes against a history database and then look at that
// database from outside, with separate tools. A run object keeps the folders, so later starts in
// one test find the preferences and sessions of earlier ones. Most checks wait for the program to
// exit first; the crash test instead polls the database while the program is alive, kills it, and
// follows the same session through two more starts.
std::string RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  os::ProcessOptions o;
  o.program = program;
  o.arguments = arguments;
  o.timeoutMs = 30000;
  o.errorOutput = os::ErrorOutput::Discarded;
  // The exit status is not looked at: a tool that fails shows up as output that does not match.
  // Error text is discarded because callers compare the output exactly.
  return os::runProcess(o).output;
}

// sqlite3 prints one row per line with columns split by a bar, so two columns holding 1 come back
// as "1|1\n", newline included.
std::string Sql(const std::string& db, const std::string& sql) { return RunTool("sqlite3", {db, sql}); }

// The folders live as long as the object, which is what lets a second start meet the first one's
// state. Use a new object for a test that needs a fresh configuration.
struct HistoryRun {
  QTemporaryDir config, data, work;
  std::string dir() const { return work.path().toStdString(); }
  std::string db() const { return dir() + "/h.db"; }
  // Every call overwrites the same steps.txt, so the run before must be over. It is separate from
  // start() because the crash test needs a process it can kill, not one it waits for.
  test::IdeLaunch launch(const std::vector<std::string>& arguments, const std::string& steps, bool xvfb) {
    writeBytes(dir() + "/steps.txt", steps);
    test::IdeLaunch l{config.path().toStdString(), data.path().toStdString(), dir() + "/steps.txt", arguments, xvfb};
    l.screen = "1280x900x24";
    // Without openbox the run still goes ahead, only with no window manager.
    l.windowManager = xvfb && test::HaveOpenbox();
    return l;
  }
  os::ProcessResult start(const std::vector<std::string>& arguments, const std::string& steps, bool xvfb) {
    os::ProcessOptions o = test::IdeProcessOptions(launch(arguments, steps, xvfb));
    o.timeoutMs = 90000;
    return os::runProcess(o);
  }
};

// A CR LF file opened, a line typed, saved; the history window shows the save's text when a
// person picks it; the database keeps the six statements, one ended session and kinds 1, 3, 2,
// and the stored save is the file byte for byte.
TEST(ProgramHistory, SaveIsShownAndStoredAsTheFile) {
  if (!test::HaveXvfb() || !os::findProgram("sqlite3")) GTEST_SKIP() << "xvfb-run or sqlite3 is missing";
  HistoryRun run;
  const std::string a = run.dir() + "/a.tw", prefs = run.dir() + "/p.prefs";
  writeBytes(a, "Debug 1\r\nDebug 2\r\n");
  writeBytes(prefs, "[Global]\r\nSaveSettingsMode = 3\r\nNoSplashScreen = 1\r\n");
  const std::string dump = run.dir() + "/w27.txt";
  const os::ProcessResult r =
      run.start({"/P", prefs, "/H", run.db(), a},
                "wait-window 2\nactivate\ntext Debug 3\nkey Ctrl+S\ncommand 16\nwait-window 27\n"
                "gadget 27 870 0 2\nwait-text 27 10000 Debug 3Debug 1\\r\\nDebug 2\\r\\n\ndump 27 " +
                    dump + "\ngrab-screen " TW_BINARY_DIR "/ide-history-window.png\nclose 27\nclose\n",
                true);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string window = readBytes(dump);
  EXPECT_NE(window.find("\"Current session\""), std::string::npos) << window;
  EXPECT_NE(window.find("item 0 0 \"a.tw\" image 80"), std::string::npos) << window;
  EXPECT_NE(window.find("item 2 1 "), std::string::npos) << window;

  const std::string schema = Sql(run.db(), ".schema");
  // The statements are matched character for character, so even a change of spacing in the
  // program's SQL fails here.
  for (const char* s : {"CREATE TABLE options(key TEXT UNIQUE ON CONFLICT REPLACE, value NOT NULL);",
                        "CREATE TABLE session(session_id INTEGER PRIMARY KEY, os_id STRING, version TEXT NOT NULL, "
                        "user TEXT NOT NULL, start_time INTEGER NOT NULL, end_time INTEGER NOT NULL, warned INTEGER NOT NULL);",
                        "CREATE TABLE event(event_id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, filename TEXT NOT NULL, "
                        "event INTEGER NOT NULL, time INTEGER NOT NULL, type INTEGER NOT NULL, previous_event INTEGER, "
                        "encoding INTEGER NOT NULL, data BLOB);",
                        "CREATE INDEX idx_session1 ON session (start_time);", "CREATE INDEX idx_session2 ON session (end_time);",
                        "CREATE INDEX idx_event1 ON event (session_id, filename);"})
    EXPECT_NE(schema.find(s), std::string::npos) << s << "\n" << schema;
  EXPECT_EQ(Sql(run.db(), "PRAGMA integrity_check"), "ok\n");
  // The single row also proves that the run stored exactly one session.
  EXPECT_EQ(Sql(run.db(), "SELECT os_id IS NULL, end_time <> 0 FROM session"), "1|1\n");
  EXPECT_EQ(Sql(run.db(), "SELECT event FROM event ORDER BY event_id"), "1\n3\n2\n");
  const std::string saveId = Sql(run.db(), "SELECT event_id FROM event WHERE event = 3");
  // The query's answer ends in a newline, which is cut off: "2\n" becomes "2". For an empty answer
  // size() - 1 wraps to the largest value and substr gives an empty string.
  const std::string text = RunTool(TW_HISTORY_DUMP, {run.db(), "--text", saveId.substr(0, saveId.size() - 1)});
  EXPECT_EQ(text, readBytes(a));
  // Comparing with the file alone would also pass if the typed line had reached neither side, so
  // the text is spelled out too.
  EXPECT_EQ(text, "Debug 3Debug 1\r\nDebug 2\r\n");
}

// Without /H the database is the configuration folder's, private to the user.
TEST(ProgramHistory, DefaultDatabaseIsPrivate) {
  HistoryRun run;
  const std::string prefs = run.dir() + "/p.prefs";
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\n");
  const os::ProcessResult r = run.start({"/P", prefs}, "wait-window 2\nclose\n", false);
  ASSERT_TRUE(r.ok()) << r.output;
  struct stat st {};
  const std::string db = run.config.path().toStdString() + "/tarnwick/History.db";
  ASSERT_EQ(::stat(db.c_str(), &st), 0) << db;
  // The mask drops the file type bits. A file made with the common mode 0644 would fail, as group
  // and others could read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Killed after its save is stored, a run keeps that row with end_time 0; the next start asks
// once and opens the window on the crashed session; the start after it asks nothing.
TEST(ProgramHistory, CrashedSessionIsReportedOnceAndOpened) {
  if (!os::findProgram("sqlite3")) GTEST_SKIP() << "sqlite3 is missing";
  HistoryRun run;
  const std::string a = run.dir() + "/a.tw", prefs = run.dir() + "/p.prefs";
  writeBytes(a, "Debug 1\r\n");
  writeBytes(prefs, "[Global]\r\nSaveSettingsMode = 3\r\nNoSplashScreen = 1\r\n");
  {
    // The last step waits for a file that is never made, which keeps the program alive, without a
    // close, until it is killed.
    os::ProcessOptions o = test::IdeProcessOptions(
        run.launch({"/P", prefs, "/H", run.db(), a},
                   "wait-window 2\nactivate\ntext Debug 0\nkey Ctrl+S\nwait-file 120000 " + run.dir() + "/never\n", false));
    os::ChildProcess ide;
    ASSERT_TRUE(ide.start(o));
    bool saved = false;
    // The sleeps add up to 60 seconds at most, half of the script's 120 second wait. Until the row
    // is stored the query gives something other than "1\n", and the loop goes on.
    for (int i = 0; i < 600 && !saved; ++i) {
      saved = Sql(run.db(), "SELECT COUNT(*) FROM event WHERE event = 3") == "1\n";
      if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(saved);
    ide.kill();
  }
  EXPECT_EQ(Sql(run.db(), "SELECT end_time, warned FROM session"), "0|0\n");
  // Kind 2, the last event of the closed run in the first test, is absent here.
  EXPECT_EQ(Sql(run.db(), "SELECT event FROM event ORDER BY event_id"), "1\n3\n");

  const std::string log = run.dir() + "/asked.txt", dump = run.dir() + "/w27.txt";
  // The answer is set up first because the question comes during the start. No step opens window
  // 27, so its appearance shows that the program opened it.
  const os::ProcessResult second = run.start(
      {"/P", prefs, "/H", run.db()},
      "answer 6 " + log + "\nwait-window 27\ndump 27 " + dump + "\nclose 27\nclose\n", false);
  ASSERT_TRUE(second.ok()) << second.output;
  const std::string asked = readBytes(log);
  EXPECT_NE(asked.find("Tarnwick\tThis session did not end normally."), std::string::npos) << asked;
  const std::string window = readBytes(dump);
  const std::size_t combo = window.find("combobox 869 ");
  ASSERT_NE(combo, std::string::npos) << window;
  // Cutting out the combobox's own line keeps a "(Crashed)" elsewhere in the dump from passing the
  // check.
  const std::string line = window.substr(combo, window.find('\n', combo) - combo);
  EXPECT_NE(line.find(" (Crashed)\" "), std::string::npos) << line;

  // A fresh log name is needed, since asked.txt already exists from the second start and the check
  // is for existence.
  const std::string log3 = run.dir() + "/asked3.txt";
  const os::ProcessResult third = run.start({"/P", prefs, "/H", run.db()}, "answer 6 " + log3 + "\nclose\n", false);
  ASSERT_TRUE(third.ok()) << third.output;
  EXPECT_FALSE(std::filesystem::exists(log3)) << "asked again";
  EXPECT_EQ(Sql(run.db(), "SELECT COUNT(*) FROM session WHERE warned = 1"), "1\n");
}

}  // namespace
}  // namespace tw::ide
