// The session history: the database and its version, sessions that crashed or still run, the
// purge on a fixed clock, recorded scripts rebuilt version by version, damaged rows, and the
// recorder's orderly end. The sqlite3 tool and history_dump check the file from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diff.h"
#include "historydb.h"
#include "historyrecorder.h"
#include "os/files.h"
#include "os/process.h"
#include "sourcefile.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::TempFolder;

// Tests the session history from end to end: events are recorded through the real recorder into a
// database in a temporary folder, then read back over a separate connection. The History fixture
// supplies that folder, a private runtime folder for the session locks and a clock the tests set
// themselves. Tests usually set preferences, call Open, Record events and call EndHistorySession,
// which stores what is queued and purges, before they look at the rows. Crashes are played by a
// child process that is killed, and tables of cases drive the recorded scripts and the damaged
// rows.
constexpr std::int64_t kDay = 86400;
// A fixed local "now": some day at 12:00.
constexpr std::int64_t kToday = 20000 * kDay;
// 43200 seconds after kToday, so a limit counted from midnight differs from one counted back from
// now.
constexpr std::int64_t kNoon = kToday + 12 * 3600;

// Rows of a query, the columns joined by "|".
std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* s = nullptr;
  // A query that can't be prepared marks the test as failed and gives no rows, so the caller's
  // comparison still runs.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    return rows;
  }
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      if (i) row += '|';
      const unsigned char* t = sqlite3_column_text(s, i);
      // Read as a C string, so callers select text, numbers or flags such as "data IS NULL" rather
      // than blobs.
      row += sqlite3_column_type(s, i) == SQLITE_NULL ? "NULL" : std::string(reinterpret_cast<const char*>(t));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  return rows;
}

// A failing statement is reported with SQLite's message but does not stop the test. The message is
// allocated by SQLite and must go back through sqlite3_free, which accepts the null left by a
// success.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
  sqlite3_free(error);
}

// A connection apart from the one under test, so it sees only committed rows. It creates a missing
// file but not a missing folder, which is why tests that come here before Open make "h" first. The
// timeout waits up to 5 seconds for another writer's lock instead of failing at once.
sqlite3* OpenPlain(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

// A history child: started, read up to its "ready" line, then killed or left running.
struct Child {
  // -1 means that there is no child to kill or reap.
  pid_t pid = -1;
  std::int64_t session = 0;
  // Sends the child's standard output into a pipe and reads it up to the first newline. The child
  // prints "ready" only when its recorder is idle, so after true its rows are stored. After false
  // the pid is still set, and the destructor reaps the process.
  bool start(const std::string& db, int saves) {
    int pipes[2];
    if (pipe(pipes) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(pipes[1], 1);
      close(pipes[0]);
      execl(TW_HISTORY_CHILD, TW_HISTORY_CHILD, db.c_str(), std::to_string(saves).c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process; the parent then reads an empty line and start returns false.
      _exit(127);
    }
    // With the parent's copy of the write end open, the read loop would never see the end of the
    // pipe if the child died before its newline.
    close(pipes[1]);
    std::string line;
    char c;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipes[0]);
    if (line.rfind("ready ", 0) != 0) return false;
    session = std::atoll(line.c_str() + 6);
    return true;
  }
  void kill() {
    // The check matters: kill(-1, ...) would signal every process this user is allowed to signal.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      // Waits until the process is really gone, so its locks are released before the test goes on,
      // and leaves no zombie.
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~Child() { kill(); }
};

// Each test gets its own instance, folder and database. recorder_ is declared last and so is
// destroyed first, while history_, now_ (which the clock reads through this) and the folder still
// exist; keep that order.
class History : public ::testing::Test {
 protected:
  void SetUp() override {
    oldRuntime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    // Session lock files are placed under this folder, and child processes inherit the variable,
    // so parent and child find each other's locks without touching those of the real user.
    setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    mkdir((folder_ / "run").c_str(), 0700);
    // Folder "h" is left out on purpose of the set-up: opening the history has to create it, and a
    // test that plants a file there must make it first.
    path_ = folder_ / "h/History.db";
  }
  void TearDown() override {
    if (oldRuntime_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    }
  }
  // The clock is set before opening because the session's start time is taken from it. prefs_ is
  // passed here too, so tests change preferences before this call.
  HistoryOpenResult Open(const std::string& version = "Tarnwick 4.00 (Linux - x64)", const std::string& user = "me") {
    history_.clock = [this] { return now_.load(); };
    return OpenHistoryDatabase(history_, recorder_, path_, prefs_, version, user);
  }
  // Only hands the event over; the recorder stores it in its own time. Look for the row after
  // EndHistorySession.
  void Record(SourceFile& s, int kind, const std::string& text) {
    RecordHistoryEvent(history_, recorder_, s, false, kind, text);
  }
  std::vector<std::string> Query(const std::string& sql) {
    sqlite3* db = OpenPlain(path_);
    auto rows = Rows(db, sql);
    sqlite3_close(db);
    return rows;
  }
  // Each name is followed by a space, so "" means that no lock file is left.
  std::string RuntimeListing() {
    std::string all;
    for (const auto& n : test::namesIn(folder_ / "run/tarnwick")) all += n + " ";
    return all;
  }

  TempFolder folder_;
  std::string oldRuntime_;
  std::string path_;
  HistoryPrefs prefs_;
  // Atomic because a test may change it while the clock is being read on another thread.
  std::atomic<std::int64_t> now_{kNoon};
  HistoryDatabase history_;
  HistoryRecorder recorder_;
};

// --- the database and its version ---

TEST_F(History, FreshFileGetsVersionSchemaAndPrivateModes) {
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  EXPECT_TRUE(history_.open);
  EXPECT_EQ(GetHistoryOption(history_.db, "version.major"), "1");
  EXPECT_EQ(GetHistoryOption(history_.db, "version.minor"), "1");
  struct stat st;
  ASSERT_EQ(stat((folder_ / "h").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Query("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // Checked while the session is open, since SQLite normally removes both files when the last
  // connection closes.
  for (const char* side : {"-wal", "-shm"}) {
    ASSERT_EQ(stat((path_ + side).c_str(), &st), 0) << side;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << side;
  }
  // The title "Tarnwick 4.00 (Linux - x64)" is stored as "4.00 (x64)", and end_time stays 0 as
  // long as the session runs.
  EXPECT_EQ(Query("SELECT os_id IS NOT NULL, version, user, start_time, end_time, warned FROM session"),
            std::vector<std::string>{"1|4.00 (x64)|me|" + std::to_string(kNoon) + "|0|0"});
  EXPECT_TRUE(IsSessionMutexName(history_.sessionMutexName));
  EXPECT_TRUE(SessionMutexExists(history_.sessionMutexName));
  EndHistorySession(history_, recorder_);
  EXPECT_FALSE(history_.open);
  EXPECT_FALSE(SessionMutexExists(history_.sessionMutexName));
  EXPECT_EQ(RuntimeListing(), "");  // the lock file goes with the session
}

TEST_F(History, NewerVersionLeavesTheFileUntouched) {
  mkdir((folder_ / "h").c_str(), 0700);
  sqlite3* db = OpenPlain(path_);
  Exec(db, "CREATE TABLE options(key TEXT UNIQUE ON CONFLICT REPLACE, value NOT NULL)");
  // A fresh file gets major version 1, so 2 counts as newer. The other tables are absent, and the
  // result must still be a version error.
  Exec(db, "INSERT INTO options VALUES ('version.major', '2')");
  sqlite3_close(db);
  const std::string before = test::readBytes(path_);
  EXPECT_EQ(Open(), HistoryOpenResult::VersionError);
  EXPECT_FALSE(history_.open);
  EXPECT_EQ(history_.path, path_);
  // Comparing bytes also catches a switch to WAL mode, which would rewrite the file header.
  EXPECT_EQ(test::readBytes(path_), before);
  EXPECT_FALSE(os::pathExists(path_ + "-wal"));
  EXPECT_EQ(RuntimeListing(), "");
}

TEST_F(History, NotADatabaseIsAFileError) {
  mkdir((folder_ / "h").c_str(), 0700);
  // SQLite opens a file lazily, so bad content shows up only at the first read; the open has to
  // get that far and still leave the bytes alone.
  test::writeBytes(path_, std::string(4096, 'x'));
  EXPECT_EQ(Open(), HistoryOpenResult::FileError);
  EXPECT_FALSE(history_.open);
  EXPECT_EQ(test::readBytes(path_), std::string(4096, 'x'));
}

TEST_F(History, OffRecordsNothing) {
  prefs_.Enable = 0;
  EXPECT_EQ(Open(), HistoryOpenResult::Off);
  EXPECT_FALSE(os::pathExists(path_));
}

TEST_F(History, QuotesInNamesAreStoredAsGiven) {
  // A quote pasted into an SQL literal would end it early. Here the version, the user, the file
  // name and later an option's key and value all carry one.
  ASSERT_EQ(Open("Tarnwick 4'00 (Linux - x64)", "o'brien"), HistoryOpenResult::Opened);
  SourceFile s;
  s.ID = 1;
  s.FileName = "/w/it's.tw";
  Record(s, HistoryOpen, "a\n");
  Record(s, HistorySave, "b\n");
  EndHistorySession(history_, recorder_);
  EXPECT_EQ(Query("SELECT version, user FROM session"), std::vector<std::string>{"4'00 (x64)|o'brien"});
  EXPECT_EQ(Query("SELECT DISTINCT filename FROM event"), std::vector<std::string>{"/w/it's.tw"});
  sqlite3* db = OpenPlain(path_);
  SetHistoryOption(db, "k'; DROP TABLE event; --", "v'");
  EXPECT_EQ(GetHistoryOption(db, "k'; DROP TABLE event; --"), "v'");
  sqlite3_close(db);
  // Counting the open and the save shows that the event table outlived the key that contains a
  // DROP statement.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM event"), std::vector<std::string>{"2"});
}

TEST(HistoryNames, VersionNameAndRandomId) {
  EXPECT_EQ(HistoryVersionName("Tarnwick 4.00 (Linux - x64)"), "4.00 (x64)");
  // Each "Windows - " goes, not just the first, and "MacOS X - " too. What remains is "5 (x86) "
  // with its trailing space.
  EXPECT_EQ(HistoryVersionName("Tarnwick 5 (Windows - x86) Windows - MacOS X - "), "5 (x86) ");
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    std::string id = NewRandomId();
    EXPECT_TRUE(IsSessionMutexName("QV_Session_" + id)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 50u);
  // Lower-case letters, an id of only 31 characters and a path are all refused.
  EXPECT_FALSE(IsSessionMutexName("QV_Session_" + std::string(32, 'a')));
  EXPECT_FALSE(IsSessionMutexName("QV_Session_" + std::string(31, 'A')));
  EXPECT_FALSE(IsSessionMutexName("../x"));
  // The preference is in minutes: 0 is raised to one minute, and 5 gives 5 * 60 * 1000 = 300000.
  EXPECT_EQ(HistoryTimerMs(HistoryPrefs{.Timer = 0}), 60000);
  EXPECT_EQ(HistoryTimerMs(HistoryPrefs{.Timer = 5}), 300000);
}

TEST_F(History, VersionIsUpdatedOncePerRun) {
  // Opened without a version, which leaves it to the first update to supply one; the second update
  // must not replace it.
  ASSERT_EQ(Open(""), HistoryOpenResult::Opened);
  UpdateHistorySessionVersion(history_, "Tarnwick 4.10 (Linux - x64)");
  UpdateHistorySessionVersion(history_, "Tarnwick 9.99 (Linux - x64)");
  EXPECT_EQ(Query("SELECT version FROM session"), std::vector<std::string>{"4.10 (x64)"});
}

// --- sessions of other processes ---

TEST_F(History, KilledChildKeepsItsRowAndIsReportedOnce) {
  Child child;
  // Two saves give three events: one open (1) and two saves (3).
  ASSERT_TRUE(child.start(path_, 2));
  child.kill();
  // The killed session's row looks just like that of a running one: no end time, and its os_id
  // still set. Only the lock, which died with the process, tells them apart.
  EXPECT_EQ(Query("SELECT end_time, warned, os_id IS NOT NULL FROM session"), std::vector<std::string>{"0|0|1"});
  EXPECT_EQ(Query("SELECT event FROM event ORDER BY event_id"), (std::vector<std::string>{"1", "3", "3"}));
  EXPECT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"});

  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  // The call returns the crashed session and marks it as warned; this test's own session, also
  // without an end time, is not listed.
  EXPECT_EQ(WarnCrashedSessions(history_), std::vector<std::int64_t>{child.session});
  EXPECT_EQ(Query("SELECT warned FROM session WHERE session_id = " + std::to_string(child.session)),
            std::vector<std::string>{"1"});
  EXPECT_TRUE(WarnCrashedSessions(history_).empty());
  EndHistorySession(history_, recorder_);

  // A new session with its own objects shows that the mark is kept in the database and not in
  // memory.
  HistoryDatabase third;
  HistoryRecorder thirdRecorder;
  ASSERT_EQ(OpenHistoryDatabase(third, thirdRecorder, path_, prefs_, "", "me"), HistoryOpenResult::Opened);
  EXPECT_TRUE(WarnCrashedSessions(third).empty());
  EndHistorySession(third, thirdRecorder);
  // The saved text is still there.
  auto last = Query("SELECT MAX(event_id) FROM event");
  sqlite3* db = OpenPlain(path_);
  // The child starts with "Debug 1" and each of its two saves adds a line, so the last version has
  // three.
  EXPECT_EQ(ReadHistoryVersion(db, std::atoll(last[0].c_str())), "Debug 1\r\nDebug 2\r\nDebug 3\r\n");
  sqlite3_close(db);
}

TEST_F(History, LiveSessionIsNeverReportedNorPurged) {
  Child child;
  ASSERT_TRUE(child.start(path_, 0));  // no events: the purge's empty-session rule applies
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  EXPECT_TRUE(WarnCrashedSessions(history_).empty());
  SourceFile s;
  s.ID = 1;
  s.FileName = "/w/a.tw";
  Record(s, HistoryOpen, "x\n");
  // Ending the session runs the purge, while the child still holds its lock.
  EndHistorySession(history_, recorder_);
  EXPECT_EQ(Query("SELECT session_id, end_time FROM session WHERE session_id = " + std::to_string(child.session)),
            std::vector<std::string>{std::to_string(child.session) + "|0"});
}

// Values of os_id that are not well-formed session names.
struct OsIdCase {
  const char* name;
  const char* osId;  // null: NULL
};

class HistoryOsId : public History, public ::testing::WithParamInterface<OsIdCase> {};

// Only a well-formed name is looked up; anything else is not running, and no file is touched.
TEST_P(HistoryOsId, MalformedNameIsCrashedAndTouchesNothing) {
  mkdir((folder_ / "run/tarnwick").c_str(), 0700);
  // "../x" joined to the lock folder with ".lock" added would lead exactly here, so a changed file
  // would give the lookup away. The next file does the same for "QV_Session_zz".
  test::writeBytes(folder_ / "run/x.lock", "keep");
  test::writeBytes(folder_ / "run/tarnwick/QV_Session_zz.lock", "keep");
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  sqlite3* db = OpenPlain(path_);
  sqlite3_stmt* s = nullptr;
  // End time 0 and warned 0 make the row a session that never ended and was not yet reported.
  sqlite3_prepare_v2(db, "INSERT INTO session(os_id, version, user, start_time, end_time, warned) VALUES (?, '', '', 1, 0, 0)",
                     -1, &s, nullptr);
  if (GetParam().osId) {
    // SQLITE_STATIC makes no copy; the case's string literal outlives the statement.
    sqlite3_bind_text(s, 1, GetParam().osId, -1, SQLITE_STATIC);
  } else {
    sqlite3_bind_null(s, 1);
  }
  ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  // Kept per connection, so it must be read before the close. session_id is the integer primary
  // key and therefore the rowid.
  const std::int64_t id = sqlite3_last_insert_rowid(db);
  sqlite3_close(db);
  const std::string listing = RuntimeListing();
  EXPECT_EQ(WarnCrashedSessions(history_), std::vector<std::int64_t>{id});
  EXPECT_EQ(RuntimeListing(), listing);
  EXPECT_EQ(test::readBytes(folder_ / "run/x.lock"), "keep");
  EXPECT_EQ(test::readBytes(folder_ / "run/tarnwick/QV_Session_zz.lock"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Names, HistoryOsId,
                         ::testing::Values(OsIdCase{"DotDot", "../x"}, OsIdCase{"LowerHex", "QV_Session_zz"},
                                           OsIdCase{"Null", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the purge, on a fixed clock ---

struct PurgeFixture : History {
  // A session row with one event (unless empty); returns its id.
  std::int64_t AddSession(sqlite3* db, std::int64_t start, std::int64_t end, int warned, bool empty = false,
                          const char* osId = nullptr) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO session(os_id, version, user, start_time, end_time, warned) VALUES (?, '', '', ?, ?, ?)",
                       -1, &s, nullptr);
    // A parameter that is never bound is NULL, so without an osId the column is stored as NULL.
    if (osId) sqlite3_bind_text(s, 1, osId, -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, start);
    sqlite3_bind_int64(s, 3, end);
    sqlite3_bind_int(s, 4, warned);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    // One event without data is enough: the purge tests only need the session not to be empty.
    if (!empty) {
      Exec(db, "INSERT INTO event(session_id, filename, event, time, type, previous_event, encoding, data) VALUES (" +
                   std::to_string(id) + ", 'f', 1, 0, 1, 0, 0, NULL)");
    }
    return id;
  }
  std::set<std::int64_t> Sessions() {
    std::set<std::int64_t> ids;
    for (const auto& r : Query("SELECT session_id FROM session")) ids.insert(std::atoll(r.c_str()));
    return ids;
  }
  // Gives the current session an event; otherwise the purge at its end would remove it as empty.
  void RecordOne() {
    SourceFile s;
    s.ID = 99;
    s.FileName = "/w/now.tw";
    Record(s, HistoryOpen, "now\n");
  }
};

TEST_F(PurgeFixture, CountModeKeepsTheNewest) {
  prefs_.PurgeMode = 1;
  prefs_.MaxCount = 20;
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  RecordOne();
  sqlite3* db = OpenPlain(path_);
  std::vector<std::int64_t> ended;
  // Oldest first: i = 0 started 30 days ago and i = 24 started 6 days ago, each ending after 60
  // seconds.
  for (int i = 0; i < 25; ++i) ended.push_back(AddSession(db, kToday - (30 - i) * kDay, kToday - (30 - i) * kDay + 60, 0));
  const std::int64_t running = AddSession(db, kToday - 100 * kDay, 0, 0);  // crashed, not reported: kept
  sqlite3_close(db);
  // The current session ends now, at noon today, so it is the newest of 26 ended sessions. Keeping
  // 20 drops the six oldest, ended[0] to ended[5].
  EndHistorySession(history_, recorder_);
  std::set<std::int64_t> expected(ended.begin() + 6, ended.end());  // 19 newest and the current one
  expected.insert(history_.sessionId);
  expected.insert(running);
  EXPECT_EQ(Sessions(), expected);
  // Events must go together with their session; a row left without one would be counted here.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM event WHERE session_id NOT IN (SELECT session_id FROM session)"),
            std::vector<std::string>{"0"});
}

TEST_F(PurgeFixture, DaysModeCountsFromMidnight) {
  prefs_.PurgeMode = 2;
  prefs_.MaxDays = 1;
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  RecordOne();
  sqlite3* db = OpenPlain(path_);
  const std::int64_t lateYesterday = AddSession(db, kToday - 3600, kToday - 60, 0);
  // With MaxDays 1 the limit is kToday - kDay, the midnight that began yesterday. This session
  // ends exactly there and stays, though it started before. Counting 24 hours back from noon would
  // have removed it.
  const std::int64_t atLimit = AddSession(db, kToday - kDay - 60, kToday - kDay, 0);
  // Ends at noon two days ago, half a day before the limit, and is removed.
  const std::int64_t twoDaysAgo = AddSession(db, kToday - 2 * kDay, kToday - 2 * kDay + 43200, 0);
  // Without an end time, the warned flag decides: an old crashed session goes once it has been
  // reported, while the next one stays so that it can still be reported.
  const std::int64_t crashedOldWarned = AddSession(db, kToday - 5 * kDay, 0, 1);
  const std::int64_t crashedOldUnwarned = AddSession(db, kToday - 5 * kDay, 0, 0);
  // Empty sessions go whatever their age if they ended or were reported. The third one here,
  // neither ended nor reported, stays.
  const std::int64_t emptyEnded = AddSession(db, kToday - 60, kToday - 30, 0, true);
  const std::int64_t emptyWarned = AddSession(db, kToday - 60, 0, 1, true);
  const std::int64_t emptyUnwarned = AddSession(db, kToday - 60, 0, 0, true);
  sqlite3_close(db);
  EndHistorySession(history_, recorder_);
  EXPECT_EQ(Sessions(), (std::set<std::int64_t>{history_.sessionId, lateYesterday, atLimit, crashedOldUnwarned,
                                                emptyUnwarned}));
  (void)twoDaysAgo;
  (void)crashedOldWarned;
  (void)emptyEnded;
  (void)emptyWarned;
}

TEST_F(PurgeFixture, NeverModeDeletesOnlyEmptyEndedSessions) {
  prefs_.PurgeMode = 0;
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);  // the current session stays empty: it goes
  sqlite3* db = OpenPlain(path_);
  // Ended at second 2 of the epoch, yet kept: with purging off, age does not matter as long as
  // there is an event.
  const std::int64_t old = AddSession(db, 1, 2, 0);
  AddSession(db, kToday - 60, kToday - 30, 0, true);
  sqlite3_close(db);
  EndHistorySession(history_, recorder_);
  EXPECT_EQ(Sessions(), std::set<std::int64_t>{old});
}

// --- recorded scripts ---

std::string Lines(int count, int seed, const char* end = "\r\n") {
  // The seed is part of each line, so texts with different seeds share no line, while a shorter
  // text is a prefix of a longer one with the same seed.
  std::string text;
  for (int i = 0; i < count; ++i) text += "Debug \"line " + std::to_string(i) + " of " + std::to_string(seed) + "\"" + end;
  return text;
}

// 40 lines, 870 bytes. The constants are initialized in the order they are written, so this one
// must stay above those built from it.
const std::string kT1 = Lines(40, 1);
const std::string kT2 = kT1 + "Debug \"added\"\r\n";
const std::string kT3 = Lines(20, 1) + "If a\r\n" + Lines(20, 1).substr(30);
// Same length as kT1, one byte different in the middle.
const std::string kT1b = [] {
  std::string t = kT1;
  t[t.size() / 2] ^= 1;
  return t;
}();
// 10 * 21 + 90 * 22 + 100 * 23 = 4490 bytes, against a limit of 4096.
const std::string kBig = Lines(200, 1);  // over the fixture's MaxFileSize

struct Step {
  int source;  // index: sources 0 and 1
  // Passed to Record as it is: 1 open, 2 close, 3 save, 6 snapshot; the cases also use 0 for a new
  // file, 4 for save as and 5 for a reload.
  int kind;
  std::string text;
  const char* fileName = nullptr;  // set before the event, as save as does
};

// The number of rows need not match the number of steps: an unchanged snapshot adds none, and a
// save as under a new name adds two.
struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
  // "file kind storage" per row in order: storage N none, U unchanged, D delta, F full copy.
  std::vector<std::string> rows;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

// Drops what follows "::unsaved::" so that the expected rows need not know it. For a name without
// a slash, npos + 1 wraps to 0 and the whole name is returned.
std::string BaseName(const std::string& name) {
  if (name.rfind("::unsaved::", 0) == 0) return "::unsaved::";
  return name.substr(name.rfind('/') + 1);
}

// Types 3 and 5 are both deltas and 4 and 6 both full copies, so the tables don't depend on
// whether a row was compressed. Values outside 1 to 6 give "?".
char StorageLetter(int type) { return "?NUDFDF"[type >= 1 && type <= 6 ? type : 0]; }

class HistoryScript : public History, public ::testing::WithParamInterface<ScriptCase> {};

// Each row rebuilds byte for byte the text of the step that made it (its time is the step).
TEST_P(HistoryScript, StoresTheRowsAndRebuildsEveryVersion) {
  prefs_.MaxFileSize = 4096;
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  SourceFile sources[2];
  sources[0].ID = 11;
  sources[0].FileName = "/w/a.tw";
  sources[1].ID = 12;
  sources[1].FileName = "/w/b.tw";
  const auto& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // One second per step: a row with time kNoon + 3 came from step 3. This needs the time to be
    // taken when the event is recorded, not when it is stored.
    now_ = kNoon + static_cast<std::int64_t>(i);
    SourceFile& s = sources[steps[i].source];
    // The name changes before the event, as in the editor's save as, so the close row under the
    // old name must come from what the recorder remembers.
    if (steps[i].fileName) s.FileName = steps[i].fileName;
    Record(s, steps[i].kind, steps[i].text);
  }
  EndHistorySession(history_, recorder_);
  sqlite3* db = OpenPlain(path_);
  std::vector<std::string> rows;
  for (const std::string& r : Rows(db, "SELECT event_id, filename, event, type, time, data IS NULL FROM event ORDER BY event_id")) {
    std::vector<std::string> f;
    // Splits the row at "|". The last field ends at the end of the string, which puts a past the
    // size and stops the loop; an empty last field is kept.
    for (std::size_t a = 0, b; a <= r.size(); a = b + 1) {
      b = r.find('|', a);
      if (b == std::string::npos) b = r.size();
      f.push_back(r.substr(a, b - a));
    }
    const int type = std::atoi(f[3].c_str());
    rows.push_back(BaseName(f[1]) + " " + f[2] + " " + StorageLetter(type));
    const std::size_t step = static_cast<std::size_t>(std::atoll(f[4].c_str()) - kNoon);
    // A time before kNoon wraps to a huge number and fails here too, before it is used as an
    // index.
    ASSERT_LT(step, steps.size());
    EXPECT_EQ(ReadHistoryVersion(db, std::atoll(f[0].c_str())), steps[step].text) << "row " << f[0];
    EXPECT_EQ(f[5] == "1", type == StoreNone || type == StoreUnchanged) << "row " << f[0];
  }
  sqlite3_close(db);
  EXPECT_EQ(rows, GetParam().rows);
}

// An open followed by an unchanged close leaves no rows. An unchanged snapshot is skipped, while
// an unchanged save keeps a row without data. In GrownOverTheLimit the save that first passes the
// limit is stored as a close (2) holding the big text, and nothing follows it. After save as, rows
// of a file that had no name take the new one, while a named file gets a close row under its old
// name. An empty text is stored as N, and the next text after it is a full copy.
INSTANTIATE_TEST_SUITE_P(
    Scripts, HistoryScript,
    ::testing::Values(
        ScriptCase{"OpenClose", {{0, 1, kT1}, {0, 2, kT1}}, {}},
        // The close brings edits that were never saved: both rows stay.
        ScriptCase{"OpenEditClose", {{0, 1, kT1}, {0, 2, kT2}}, {"a.tw 1 F", "a.tw 2 D"}},
        ScriptCase{"NewClosed", {{0, 0, ""}, {0, 2, ""}}, {}},
        ScriptCase{"NewCloseEdited", {{0, 0, ""}, {0, 2, kT1}}, {"::unsaved:: 0 N", "::unsaved:: 2 F"}},
        ScriptCase{"NewSavedIsRenamed",
                   {{0, 0, ""}, {0, 6, kT1}, {0, 6, kT2}, {0, 4, kT2, "/w/n.tw"}, {0, 3, kT3}},
                   {"n.tw 0 N", "n.tw 6 F", "n.tw 6 D", "n.tw 4 U", "n.tw 3 D"}},
        ScriptCase{"SaveAsClosesTheOldName",
                   {{0, 1, kT1}, {0, 3, kT2}, {0, 4, kT2, "/w/c.tw"}, {0, 6, kT3}},
                   {"a.tw 1 F", "a.tw 3 D", "a.tw 2 U", "c.tw 4 F", "c.tw 6 D"}},
        ScriptCase{"UnchangedSnapshots", {{0, 1, kT1}, {0, 6, kT1}, {0, 6, kT1}, {0, 6, kT1}}, {"a.tw 1 F"}},
        ScriptCase{"ChangedThenUnchangedSnapshots",
                   {{0, 1, kT1}, {0, 6, kT2}, {0, 6, kT2}, {0, 6, kT2}},
                   {"a.tw 1 F", "a.tw 6 D"}},
        ScriptCase{"UnchangedSave", {{0, 1, kT1}, {0, 3, kT1}}, {"a.tw 1 F", "a.tw 3 U"}},
        // Same length, one byte apart: not unchanged.
        ScriptCase{"SameLengthOtherBytes",
                   {{0, 1, kT1}, {0, 3, kT1b}, {0, 6, kT1}, {0, 2, kT1}},
                   {"a.tw 1 F", "a.tw 3 D", "a.tw 6 D", "a.tw 2 U"}},
        ScriptCase{"EmptyThenFull", {{0, 1, ""}, {0, 3, kT1}, {0, 3, ""}}, {"a.tw 1 N", "a.tw 3 F", "a.tw 3 N"}},
        ScriptCase{"OverTheLimitAtOpen", {{0, 1, kBig}, {0, 3, kBig}, {0, 6, kBig}, {0, 2, kBig}}, {}},
        ScriptCase{"GrownOverTheLimit",
                   {{0, 1, kT1}, {0, 3, kBig}, {0, 6, kBig + "x"}, {0, 2, kBig}},
                   {"a.tw 1 F", "a.tw 2 D"}},
        ScriptCase{"ReloadThenClose", {{0, 1, kT1}, {0, 5, kT3}, {0, 2, kT3}}, {"a.tw 1 F", "a.tw 5 D", "a.tw 2 U"}},
        ScriptCase{"TwoSourcesInterleaved",
                   {{0, 1, kT1}, {1, 1, kT3}, {0, 3, kT2}, {1, 3, kT3}, {1, 2, kT3}, {0, 6, kT1}},
                   {"a.tw 1 F", "b.tw 1 F", "a.tw 3 D", "b.tw 3 U", "b.tw 2 U", "a.tw 6 D"}},
        // Deleting every line, then adding others, with line ends of each kind.
        ScriptCase{"MixedLineEnds",
                   {{0, 1, Lines(30, 2, "\n") + Lines(30, 3, "\r")}, {0, 3, Lines(30, 3, "\r") + "tail"},
                    {0, 3, std::string("a\0b\r\n", 5) + Lines(30, 3, "\r")}},
                   {"a.tw 1 F", "a.tw 3 D", "a.tw 3 D"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts of each storage type for the rows of a query.
std::vector<int> Types(sqlite3* db) {
  // One type per row in event_id order, so in a fresh file index i belongs to row i + 1.
  std::vector<int> types;
  for (const auto& r : Rows(db, "SELECT type FROM event ORDER BY event_id")) types.push_back(std::atoi(r.c_str()));
  return types;
}

TEST_F(History, EveryDeltaChainEndsAfter75) {
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  SourceFile s;
  s.ID = 1;
  s.FileName = "/w/a.tw";
  std::vector<std::string> texts;
  std::string text = Lines(100, 5);
  for (int i = 0; i < 160; ++i) {
    text += "Debug " + std::to_string(i) + "\r\n";
    texts.push_back(text);
    Record(s, i == 0 ? HistoryOpen : HistorySave, text);
  }
  EndHistorySession(history_, recorder_);
  sqlite3* db = OpenPlain(path_);
  const std::vector<int> types = Types(db);
  ASSERT_EQ(types.size(), texts.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    // One full copy and 75 deltas make a chain of 76 rows, so among 160 rows the full ones are at
    // 0, 76 and 152.
    const bool full = i % 76 == 0;
    EXPECT_EQ(types[i] == StoreFullCompressed, full) << "row " << i;
    if (!full) {
      EXPECT_TRUE(types[i] == StoreDelta || types[i] == StoreDeltaCompressed) << "row " << i;
    }
    EXPECT_EQ(ReadHistoryVersion(db, static_cast<std::int64_t>(i) + 1), texts[i]) << "row " << i;
  }
  // Copy the old text, append the one new line.
  const auto longest = Rows(db, "SELECT MAX(length(data)) FROM event WHERE type IN (3, 5)");
  ASSERT_EQ(longest.size(), 1u);
  // 4 bytes for the result's length, 5 for the copy (a letter and a 4-byte count), 5 for the
  // append and at most 11 for the line, as in "Debug 159" with its CRLF: 25 in all.
  EXPECT_LE(std::atoi(longest[0].c_str()), 4 + 5 + 5 + 11);
  sqlite3_close(db);
}

// Random bytes do not compress: they are stored plain, as a full copy or a delta.
TEST_F(History, IncompressibleDataIsStoredPlain) {
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  std::mt19937 random(7);
  auto noise = [&](int lines) {
    std::string t;
    for (int l = 0; l < lines; ++l) {
      for (int i = 0; i < 60; ++i) {
        char c = static_cast<char>(random() % 256);
        // Line-end bytes are replaced so that each line has exactly 61 bytes and only the newline
        // added below splits the text.
        t += c == '\n' || c == '\r' ? 'x' : c;
      }
      t += '\n';
    }
    return t;
  };
  const std::string first = noise(50);
  const std::string second = first + noise(3);
  SourceFile s;
  s.ID = 1;
  s.FileName = "/w/a.tw";
  Record(s, HistoryOpen, first);
  Record(s, HistorySave, second);
  EndHistorySession(history_, recorder_);
  sqlite3* db = OpenPlain(path_);
  EXPECT_EQ(Types(db), (std::vector<int>{StoreFull, StoreDelta}));
  EXPECT_EQ(ReadHistoryVersion(db, 1), first);
  EXPECT_EQ(ReadHistoryVersion(db, 2), second);
  sqlite3_close(db);
}

// An insert that fails leaves the source without a last row: the next row is a full copy.
TEST_F(History, FailedInsertMakesTheNextRowFull) {
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  // Refuses only snapshots (6), so the open before and the saves after are stored normally.
  Exec(history_.db,
       "CREATE TRIGGER refuse BEFORE INSERT ON event WHEN NEW.event = 6 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  SourceFile s;
  s.ID = 1;
  s.FileName = "/w/a.tw";
  Record(s, HistoryOpen, kT1);
  Record(s, HistorySnapshot, kT2);
  // Has the same text as the refused snapshot. A recorder that took the snapshot as stored would
  // write an "unchanged" row here, pointing to a row that does not exist.
  Record(s, HistorySave, kT2);
  Record(s, HistorySave, kT3);
  EndHistorySession(history_, recorder_);
  // The first save is full with no previous row. The second is a compressed delta against row 2,
  // because the refused insert used up no id.
  EXPECT_EQ(Query("SELECT event, type, previous_event FROM event ORDER BY event_id"),
            (std::vector<std::string>{"1|6|0", "3|6|0", "3|5|2"}));
}

TEST_F(History, ThousandQueuedEventsAreAllStoredBeforeTheEnd) {
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  SourceFile sources[10];
  for (int i = 0; i < 10; ++i) {
    sources[i].ID = i + 1;
    sources[i].FileName = QString::fromStdString("/w/" + std::to_string(i) + ".tw");
  }
  // The first ten events open the sources, then snapshots go round them. Each text is longer than
  // the one before, so none is skipped as unchanged, and nothing waits for the recorder between
  // calls.
  for (int i = 0; i < 1000; ++i) Record(sources[i % 10], i < 10 ? HistoryOpen : HistorySnapshot, Lines(5 + i, i % 10));
  EndHistorySession(history_, recorder_);
  // Ending must store the whole queue first, then stop the recorder and close both connections.
  EXPECT_FALSE(recorder_.running());
  EXPECT_EQ(recorder_.db, nullptr);
  EXPECT_EQ(history_.db, nullptr);
  EXPECT_EQ(Query("SELECT COUNT(*), COUNT(DISTINCT filename) FROM event"), std::vector<std::string>{"1000|10"});
  sqlite3* db = OpenPlain(path_);
  // Row 1000 is event i = 999: 5 + 999 = 1004 lines from source 9. The rows therefore keep the
  // order in which they were queued.
  EXPECT_EQ(ReadHistoryVersion(db, 1000), Lines(1004, 9));
  sqlite3_close(db);
  // An orderly end clears os_id and sets the end time, unlike the killed child's row.
  EXPECT_EQ(Query("SELECT os_id, end_time FROM session"), std::vector<std::string>{"NULL|" + std::to_string(kNoon)});
}

// A child saves at random and reports each committed row; killed at random moments, the file
// stays intact and every reported row rebuilds its text. Two writers at once lose nothing either.
TEST_F(History, KilledWriterLosesNoCommittedRow) {
  // A child may be killed before it makes the folder, and Query could then not open the file.
  mkdir((folder_ / "h").c_str(), 0700);
  std::mt19937 random(2024);
  struct Reported {
    // The length and checksum of the text as the child saw it; the text itself never reaches this
    // process.
    std::size_t length;
    unsigned long crc;
  };
  std::map<std::int64_t, Reported> reported;
  for (int run = 0; run < 50; ++run) {
    // Every fifth run, two writers share the file for a second.
    const int writers = run % 5 == 4 ? 2 : 1;
    std::vector<std::pair<pid_t, int>> children;
    for (int w = 0; w < writers; ++w) {
      int pipes[2];
      ASSERT_EQ(pipe(pipes), 0);
      pid_t pid = fork();
      if (pid == 0) {
        dup2(pipes[1], 1);
        close(pipes[0]);
        // run * 2 + w gives each child its own seed: run 4 starts its two writers with 8 and 9.
        execl(TW_HISTORY_CHILD, TW_HISTORY_CHILD, path_.c_str(), "script", std::to_string(run * 2 + w).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      // Closed before the next fork, so no other process holds the write end and the read below
      // ends once the child is dead.
      close(pipes[1]);
      children.emplace_back(pid, pipes[0]);
    }
    // In microseconds: one second for two writers, otherwise 5 to 155 ms, which can fall anywhere
    // from start-up to the middle of a save.
    usleep(writers == 2 ? 1000000 : 5000 + random() % 150000);
    for (auto [pid, out] : children) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    // What the children wrote before they died stays in the pipe, so it can be read after the
    // kill.
    for (auto [pid, fd] : children) {
      std::string out;
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
      close(fd);
      // Only lines with their newline count. One cut short by the kill could hold a shortened
      // number and is dropped.
      for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        long long id;
        std::size_t length;
        unsigned long crc;
        if (std::sscanf(out.c_str() + at, "row %lld %zu %lu", &id, &length, &crc) == 3) reported[id] = {length, crc};
      }
    }
    // All runs use the same file, so each later run has to open what the earlier kills left
    // behind.
    ASSERT_EQ(Query("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << "run " << run;
  }
  // Guards against passing for lack of data, for instance when the children never get as far as a
  // save.
  EXPECT_GT(reported.size(), 50u);
  sqlite3* db = OpenPlain(path_);
  for (const auto& [id, r] : reported) {
    std::optional<std::string> text = ReadHistoryVersion(db, id);
    ASSERT_TRUE(text) << "row " << id;
    EXPECT_EQ(text->size(), r.length) << "row " << id;
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(text->data()), static_cast<uInt>(text->size())), r.crc)
        << "row " << id;
  }
  sqlite3_close(db);
}

// --- damaged rows ---

std::string Le(std::uint32_t v) {
  std::string s;
  // Lowest byte first: Le(9) is the bytes 9, 0, 0, 0. Lengths and counts in stored data have this
  // form.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

struct DamageCase {
  const char* name;
  int type;
  std::int64_t previous;  // of the row under test, id 2; row 1 is a full "abc\n"
  // For a delta: the length of the result, then operations made of a letter (C copies, D skips, A
  // appends) and a 4-byte count, with the new bytes after an A.
  std::string data;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class HistoryDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(HistoryDamage, GivesNoVersion) {
  TempFolder folder;
  sqlite3* db = OpenPlain(folder / "d.db");
  Exec(db, "CREATE TABLE event(event_id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, filename TEXT NOT NULL, "
           "event INTEGER NOT NULL, time INTEGER NOT NULL, type INTEGER NOT NULL, previous_event INTEGER, encoding "
           "INTEGER NOT NULL, data BLOB)");
  Exec(db, "INSERT INTO event VALUES (1, 1, 'f', 1, 0, 4, 0, 0, CAST('abc' || char(10) AS BLOB))");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO event VALUES (2, 1, 'f', 3, 0, ?, ?, 0, ?)", -1, &s, nullptr);
  sqlite3_bind_int(s, 1, GetParam().type);
  sqlite3_bind_int64(s, 2, GetParam().previous);
  // An empty string still has a non-null pointer, so it is stored as an empty blob and not as
  // NULL.
  sqlite3_bind_blob(s, 3, GetParam().data.data(), static_cast<int>(GetParam().data.size()), SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  // Shows that the table and the base row can be read, so the missing version below is due to row
  // 2 alone.
  EXPECT_EQ(ReadHistoryVersion(db, 1), "abc\n");
  EXPECT_EQ(ReadHistoryVersion(db, 2), std::nullopt);
  sqlite3_close(db);
}

// The old text has 4 bytes, so copying 9 or skipping 5 runs past it; the huge count would wrap a
// 32-bit sum. LengthNotOutput promises 5 bytes and makes 4. An earlier version must have a smaller
// id, which rules out 2, 3 and -1 for row 2. zlib expands at most about 1032 times, so 4 bytes
// can't give 4129. The GiB case has 2000000 bytes of input, enough for that ratio, so only the
// limit on size can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Rows, HistoryDamage,
    ::testing::Values(
        DamageCase{"CopyPastOld", StoreDelta, 1, Le(9) + "C" + Le(9)},
        DamageCase{"SkipPastOld", StoreDelta, 1, Le(0) + "D" + Le(5)},
        DamageCase{"AppendPastDelta", StoreDelta, 1, Le(4) + "A" + Le(100) + "abcd"},
        DamageCase{"HugeCount", StoreDelta, 1, Le(4) + "C" + Le(0xFFFFFFFF)},
        DamageCase{"LengthNotOutput", StoreDelta, 1, Le(5) + "C" + Le(4)},
        DamageCase{"UnknownOperation", StoreDelta, 1, Le(4) + "X" + Le(4)},
        DamageCase{"CutOperation", StoreDelta, 1, Le(4) + "C" + std::string("\4\0", 2)},
        DamageCase{"PreviousIsItself", StoreUnchanged, 2, ""},
        DamageCase{"PreviousIsLater", StoreUnchanged, 3, ""},
        DamageCase{"PreviousMissing", StoreUnchanged, -1, ""},
        DamageCase{"UnknownType", 9, 0, "abc"},
        DamageCase{"LengthOverRatio", StoreFullCompressed, 0, Le(1032 * 4 + 1) + "abcd"},
        DamageCase{"LengthOverGiB", StoreFullCompressed, 0, Le(0x40000001) + std::string(2000000, 'x')},
        DamageCase{"ShortCompressed", StoreFullCompressed, 0, "ab"},
        DamageCase{"StreamNotZlib", StoreDeltaCompressed, 1, Le(20) + "not a zlib stream"}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain whose middle row points back to a delta: the loop rebuilds it without recursion.
TEST(HistoryReplay, LongChainAndWrongBase) {
  std::string text = Lines(10, 1);
  // The full copy comes first, and each delta applies to the result of the row before it.
  std::vector<HistoryRow> rows{{StoreFull, text}};
  for (int i = 0; i < 5000; ++i) {
    std::string next = text + "b\n";
    rows.push_back({StoreDelta, *MakeHistoryDelta(next, text)});
    text = next;
  }
  EXPECT_EQ(ReplayHistoryRows(rows), text);
  // Without the full copy the list starts with a delta that has nothing to apply to; that gives no
  // version, and neither does an empty list.
  rows.erase(rows.begin());
  EXPECT_EQ(ReplayHistoryRows(rows), std::nullopt);
  EXPECT_EQ(ReplayHistoryRows({}), std::nullopt);
}

// --- from outside: the sqlite3 tool and history_dump ---

std::string RunTool(const std::string& program, const std::vector<std::string>& arguments, int* code = nullptr) {
  os::ProcessOptions o;
  o.program = program;
  o.arguments = arguments;
  // Error output is dropped, so the result holds only what the tool wrote to standard output.
  o.errorOutput = os::ErrorOutput::Discarded;
  os::ProcessResult r = os::runProcess(o);
  if (code) *code = r.exitCode;
  return r.output;
}

TEST_F(History, SqliteToolSeesTheSchemaAndAnIntactFile) {
  ASSERT_EQ(Open(), HistoryOpenResult::Opened);
  SourceFile s;
  s.ID = 1;
  s.FileName = "/w/a.tw";
  // A UTF-8 byte order mark, a lone E9 byte that is not valid UTF-8, a valid two-byte character
  // and a NUL near the end. The explicit lengths keep the NUL, and the text must come back byte
  // for byte.
  const std::string saved = std::string("\xEF\xBB\xBF", 3) + "Debug \"\xE9t\xC3\xA9\"\r\n" + kT1 + std::string("\0z", 2);
  Record(s, HistoryOpen, kT1);
  Record(s, HistorySave, saved);
  Record(s, HistoryClose, saved);
  EndHistorySession(history_, recorder_);
  if (!os::findProgram("sqlite3")) GTEST_SKIP() << "no sqlite3";
  const std::string schema = RunTool("sqlite3", {path_, ".schema"});
  // The tool prints the statements as they were stored, so even a change of spacing in the schema
  // fails here.
  for (const char* statement :
       {"CREATE TABLE options(key TEXT UNIQUE ON CONFLICT REPLACE, value NOT NULL);",
        "CREATE TABLE session(session_id INTEGER PRIMARY KEY, os_id STRING, version TEXT NOT NULL, user TEXT NOT "
        "NULL, start_time INTEGER NOT NULL, end_time INTEGER NOT NULL, warned INTEGER NOT NULL);",
        "CREATE TABLE event(event_id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, filename TEXT NOT NULL, event "
        "INTEGER NOT NULL, time INTEGER NOT NULL, type INTEGER NOT NULL, previous_event INTEGER, encoding INTEGER NOT "
        "NULL, data BLOB);",
        "CREATE INDEX idx_session1 ON session (start_time);", "CREATE INDEX idx_session2 ON session (end_time);",
        "CREATE INDEX idx_event1 ON event (session_id, filename);"}) {
    EXPECT_NE(schema.find(statement), std::string::npos) << statement << "\n" << schema;
  }
  EXPECT_EQ(RunTool("sqlite3", {path_, "PRAGMA integrity_check"}), "ok\n");
  // The close has the same text as the save, so it is the only row of type 2 (unchanged).
  EXPECT_EQ(RunTool("sqlite3", {path_, "SELECT event, type = 2 FROM event ORDER BY event_id"}), "1|0\n3|0\n2|1\n");

  int code = -1;
  const std::string dump = RunTool(TW_HISTORY_DUMP, {path_}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(dump.find("session " + std::to_string(history_.sessionId) + " os_id=NULL version=4.00 (x64) user=me"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("event 2 session=" + std::to_string(history_.sessionId) + " file=/w/a.tw kind=3"),
            std::string::npos)
      << dump;
  EXPECT_EQ(RunTool(TW_HISTORY_DUMP, {path_, "--text", "2"}, &code), saved);
  EXPECT_EQ(code, 0);
  // Row 3 stores no data of its own; its text has to come from row 2.
  EXPECT_EQ(RunTool(TW_HISTORY_DUMP, {path_, "--text", "3"}, &code), saved);
  EXPECT_EQ(RunTool(TW_HISTORY_DUMP, {path_, "--text", "1"}, &code), kT1);
  // An id without a row prints nothing and exits with 1.
  EXPECT_EQ(RunTool(TW_HISTORY_DUMP, {path_, "--text", "99"}, &code), "");
  EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace tw::ide
