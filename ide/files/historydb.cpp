/*
 * Opens the history file, keeps one session row per run in it and purges old sessions when a run
 * ends. OpenHistoryDatabase checks the stored version, applies the schema, inserts a row with
 * end_time 0 and the name of this run's lock, then hands the recorder a second connection. A row
 * that still has end_time 0 and whose lock is gone marks a run that ended without closing;
 * WarnCrashedSessions looks for those. EndHistorySession has to stop the recorder first, so that
 * the last events are in the file before the row is closed and the purge runs.
 */
#include "historydb.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "historyrecorder.h"
#include "os/system.h"

namespace tw::ide {

namespace {

// SQLite gives a column declared STRING numeric affinity; the lock names in os_id stay text
// because they do not read as numbers. No foreign key ties event to session, so a purge has to
// delete from both tables.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS session(session_id INTEGER PRIMARY KEY, os_id STRING, version TEXT NOT NULL, "
    "user TEXT NOT NULL, start_time INTEGER NOT NULL, end_time INTEGER NOT NULL, warned INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS event(event_id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, filename "
    "TEXT NOT NULL, event INTEGER NOT NULL, time INTEGER NOT NULL, type INTEGER NOT NULL, previous_event "
    "INTEGER, encoding INTEGER NOT NULL, data BLOB)",
    "CREATE INDEX IF NOT EXISTS idx_session1 ON session (start_time)",
    "CREATE INDEX IF NOT EXISTS idx_session2 ON session (end_time)",
    "CREATE INDEX IF NOT EXISTS idx_event1 ON event (session_id, filename)",
};
// ON CONFLICT REPLACE turns the plain INSERT of SetHistoryOption into an overwrite of the row with
// the same key.
constexpr const char* kOptionsTable =
    "CREATE TABLE IF NOT EXISTS options(key TEXT UNIQUE ON CONFLICT REPLACE, value NOT NULL)";

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  // A statement that fails to prepare stays null; the binds then do nothing and row and run return
  // false, so calls can be chained without a test between them. The column readers have no such
  // guard and need a row() that returned true.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& bind(int i, std::int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
    // HistoryVersionName may be bound.
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  bool run() {
    if (!stmt_) return false;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
  }
  std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  bool isNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string text(int column) {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, column)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void closeConnection(sqlite3*& db) {
  // The v2 close leaves the connection alive until its last statement is finalized.
  // OpenHistoryDatabase depends on that: on its failure paths the insert statement is destroyed
  // after the close.
  if (db) sqlite3_close_v2(db);
  db = nullptr;
}

// "/home/a/h.db" gives "/home/a"; "/h.db" and "h.db" give an empty string, which ends the
// recursion of makeFolders.
std::string parentFolder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

// Makes the folders down to `folder` that are missing, each 0700: the file holds every source.
bool makeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!makeFolders(parentFolder(folder))) return false;
  // EEXIST counts as success because another instance may make the folder between the stat and
  // this call.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Creates the file when missing (0600) without truncating an existing one.
bool touchFile(const std::string& path) {
  if (!makeFolders(parentFolder(path))) return false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

sqlite3* openConnection(const std::string& path) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE the file has to exist already; touchFile makes it first, with its
  // own mode. A failed open can still leave a handle, which must be closed too.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    closeConnection(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  return db;
}

bool prepareConnection(sqlite3* db) {
  Statement wal(db, "PRAGMA journal_mode=WAL");
  if (!wal.row() || wal.text(0) != "wal") return false;
  return exec(db, "PRAGMA synchronous=NORMAL");
}

bool isHexUpper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

constexpr std::int64_t kDay = 86400;

}  // namespace

HistoryDatabase::HistoryDatabase() : clock([] { return os::localTimeSeconds(); }) {}

HistoryDatabase::~HistoryDatabase() { closeConnection(db); }

std::int64_t HistoryNow(const HistoryDatabase& history) {
  return history.clock ? history.clock() : os::localTimeSeconds();
}

std::string NewRandomId() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the rest is asked
  // for again.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof bytes) {
    std::random_device device;
    std::mt19937 generator(device());
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(generator());
  }
  static const char digits[] = "0123456789ABCDEF";
  std::string id;
  for (unsigned char b : bytes) {
    id += digits[b >> 4];
    id += digits[b & 15];
  }
  return id;
}

std::string HistoryVersionName(std::string text) {
  for (std::string_view part : {"Windows - ", "Linux - ", "MacOS X - ", "Tarnwick "}) {
    // The search starts over after each removal, so repeated parts go as well: "Tarnwick 6.10
    // (Linux - x64)" becomes "6.10 (x64)".
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
  }
  return text;
}

bool IsSessionMutexName(const std::string& name) {
  static const std::string prefix = "QV_Session_";
  // The prefix has 11 characters, so a well-formed name has exactly 43.
  if (name.size() != prefix.size() + 32 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!isHexUpper(name[i])) return false;
  }
  return true;
}

std::string CreateSessionMutex(HistoryDatabase& history) {
  history.sessionMutexName = "QV_Session_" + NewRandomId();
  history.sessionMutex = std::make_unique<os::NamedLock>(history.sessionMutexName);
  history.sessionMutex->tryAcquire();
  return history.sessionMutexName;
}

void ReleaseSessionMutex(HistoryDatabase& history) {
  if (!history.sessionMutex) return;
  history.sessionMutex.reset();
  // Nobody waits for a random name: the probe removes the file that would stay behind.
  os::namedLockExists(history.sessionMutexName);
}

bool SessionMutexExists(const std::string& name) { return IsSessionMutexName(name) && os::namedLockExists(name); }

std::string GetHistoryOption(sqlite3* db, const std::string& key) {
  Statement q(db, "SELECT value FROM options WHERE key = ?");
  q.bind(1, key);
  // A missing key and a failed query both give an empty string, which OpenHistoryDatabase takes as
  // a version not yet written.
  return q.row() ? q.text(0) : std::string();
}

bool SetHistoryOption(sqlite3* db, const std::string& key, const std::string& value) {
  Statement q(db, "INSERT INTO options (key, value) VALUES (?, ?)");
  q.bind(1, key).bind(2, value);
  return q.run();
}

std::string HistoryUserName() {
  if (passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(::geteuid());
}

sqlite3* OpenHistoryConnection(const std::string& path) {
  sqlite3* db = openConnection(path);
  if (db && !prepareConnection(db)) closeConnection(db);
  return db;
}

HistoryOpenResult OpenHistoryDatabase(HistoryDatabase& history, HistoryRecorder& recorder, const std::string& path,
                                      const HistoryPrefs& prefs, const std::string& compilerVersion,
                                      const std::string& user) {
  history.prefs = prefs;
  history.path = path;
  history.open = false;
  if (!prefs.Enable) return HistoryOpenResult::Off;
  // Two threads use SQLite at once here, which a library built without mutexes does not allow.
  if (!sqlite3_threadsafe()) return HistoryOpenResult::ThreadUnsafe;
  if (!touchFile(path)) return HistoryOpenResult::FileError;
  history.db = openConnection(path);
  if (!history.db) return HistoryOpenResult::FileError;
  // The version is read before anything can change the file: a newer one stays untouched.
  if (!exec(history.db, kOptionsTable)) {
    closeConnection(history.db);
    return HistoryOpenResult::FileError;
  }
  const std::string major = GetHistoryOption(history.db, "version.major");
  const std::string minor = GetHistoryOption(history.db, "version.minor");
  // The major version alone decides: "2" is refused before WAL or the schema can alter the file,
  // while an unknown minor version still opens.
  if (!major.empty() && major != "1") {
    closeConnection(history.db);
    return HistoryOpenResult::VersionError;
  }
  if (!prepareConnection(history.db)) {
    closeConnection(history.db);
    return HistoryOpenResult::FileError;
  }
  if (major.empty()) SetHistoryOption(history.db, "version.major", "1");
  if (minor.empty()) SetHistoryOption(history.db, "version.minor", "1");
  for (const char* sql : kSchema) exec(history.db, sql);

  // The lock is taken before the row is inserted; otherwise another instance could see the row
  // without its lock and report this run as crashed.
  const std::string mutexName = CreateSessionMutex(history);
  Statement insert(history.db,
                   "INSERT INTO session(os_id, version, user, start_time, end_time, warned) values (?, ?, ?, ?, 0, 0)");
  insert.bind(1, mutexName).bind(2, HistoryVersionName(compilerVersion)).bind(3, user).bind(4, HistoryNow(history));
  if (!insert.run()) {
    ReleaseSessionMutex(history);
    closeConnection(history.db);
    return HistoryOpenResult::FileError;
  }
  // The row id belongs to this connection, so the inserts of the recorder on its own connection do
  // not disturb it.
  history.sessionId = sqlite3_last_insert_rowid(history.db);
  history.versionWritten = false;

  sqlite3* own = OpenHistoryConnection(path);
  // start closes the connection itself when it fails, so it must not be closed again here.
  if (!own || !recorder.start(own, history.sessionId)) {
    ReleaseSessionMutex(history);
    closeConnection(history.db);
    return HistoryOpenResult::ThreadError;
  }
  history.open = true;
  return HistoryOpenResult::Opened;
}

// 35791 minutes are 2147460000 ms, the last whole minute that fits a 32-bit int; 35792 would
// overflow. A Timer of 0 or less gives 60000.
int HistoryTimerMs(const HistoryPrefs& prefs) { return (prefs.Timer < 1 ? 1 : prefs.Timer > 35791 ? 35791 : prefs.Timer) * 60000; }

void UpdateHistorySessionVersion(HistoryDatabase& history, const std::string& compilerVersion) {
  if (!history.open || history.versionWritten) return;
  Statement q(history.db, "UPDATE session SET version = ? WHERE session_id = ?");
  q.bind(1, HistoryVersionName(compilerVersion)).bind(2, history.sessionId);
  // The flag is set after a successful update, so a failed one is tried again at the next call.
  if (q.run()) history.versionWritten = true;
}

std::vector<std::int64_t> WarnCrashedSessions(HistoryDatabase& history) {
  std::vector<std::int64_t> crashed;
  if (!history.open) return crashed;
  {
    Statement q(history.db,
                "SELECT session_id, os_id FROM session WHERE end_time = 0 AND warned = 0 ORDER BY start_time DESC");
    while (q.row()) {
      std::int64_t id = q.integer(0);
      if (id == history.sessionId) continue;
      // A session whose lock still exists belongs to a running instance. A null os_id leaves no
      // lock to ask for, so such a row counts as crashed.
      if (!q.isNull(1) && SessionMutexExists(q.text(1))) continue;
      crashed.push_back(id);
    }
  }
  if (crashed.empty()) return crashed;
  exec(history.db, "BEGIN TRANSACTION");
  for (std::int64_t id : crashed) {
    Statement u(history.db, "UPDATE session SET warned = 1 WHERE session_id = ?");
    u.bind(1, id).run();
  }
  exec(history.db, "COMMIT TRANSACTION");
  return crashed;
}

void EndHistorySession(HistoryDatabase& history, HistoryRecorder& recorder) {
  // This comes before the open test, so the thread and its connection are released even when
  // history is not open.
  recorder.stop();
  if (!history.open) return;
  const std::int64_t now = HistoryNow(history);
  {
    // os_id is cleared together with setting the end time, so later runs have no lock name to look
    // up for this row.
    Statement q(history.db, "UPDATE session SET os_id = null, end_time = ? WHERE session_id = ?");
    q.bind(1, now).bind(2, history.sessionId).run();
  }
  ReleaseSessionMutex(history);

  // One transaction, so that a second instance never sees half a purge.
  if (exec(history.db, "BEGIN IMMEDIATE TRANSACTION")) {
    // IMMEDIATE takes the write lock before the selects, so no other instance writes between
    // choosing and deleting. If the lock cannot be had within the busy timeout, the purge is left
    // to a later run.
    std::vector<std::int64_t> purge;
    const HistoryPrefs& p = history.prefs;
    if (p.PurgeMode == 1) {
      Statement q(history.db,
                  "SELECT session_id FROM session WHERE end_time <> 0 OR warned = 1 ORDER BY start_time DESC");
      for (int row = 0; q.row(); ++row) {
        // Rows come newest first: with MaxCount 20, rows 0 to 19 stay and row 20 onward goes. The
        // session just ended counts among them.
        if (row >= p.MaxCount) purge.push_back(q.integer(0));
      }
    } else if (p.PurgeMode == 2) {
      // The limit is the midnight before now, less MaxDays: now = 1000000 lies 49600 s into its
      // day, so with 2 days the limit is 950400 - 172800 = 777600. The double remainder keeps the
      // part of the day positive for times before 1970.
      const std::int64_t limit = now - (now % kDay + kDay) % kDay - static_cast<std::int64_t>(p.MaxDays) * kDay;
      Statement q(history.db,
                  "SELECT session_id FROM session WHERE (end_time < ?1 AND end_time <> 0) "
                  "OR (end_time = 0 AND start_time < ?1 AND warned = 1)");
      q.bind(1, limit);
      while (q.row()) purge.push_back(q.integer(0));
    }
    {
      // Empty sessions go only when ended or reported, never while their instance runs.
      Statement q(history.db,
                  "SELECT session_id, os_id FROM session WHERE (end_time <> 0 OR warned = 1) "
                  "AND NOT EXISTS (SELECT 1 FROM event WHERE event.session_id = session.session_id)");
      while (q.row()) {
        if (!q.isNull(1) && SessionMutexExists(q.text(1))) continue;
        purge.push_back(q.integer(0));
      }
    }
    bool ok = true;
    for (std::int64_t id : purge) {
      Statement e(history.db, "DELETE FROM event WHERE session_id = ?");
      Statement s(history.db, "DELETE FROM session WHERE session_id = ?");
      // ok stands last so that the deletes still run after an earlier failure; one failure rolls
      // back the whole purge. An id chosen by both queries is harmless, as deleting no rows
      // succeeds.
      ok = e.bind(1, id).run() && s.bind(1, id).run() && ok;
    }
    exec(history.db, ok ? "COMMIT TRANSACTION" : "ROLLBACK TRANSACTION");
  }
  closeConnection(history.db);
  history.open = false;
}

}  // namespace tw::ide
