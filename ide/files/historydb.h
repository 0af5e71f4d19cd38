// The history database: its schema and version, the session row of this run with its named
// lock, the sessions that ended without closing, and the purge at the end of a run. Every
// value goes into SQL bound, never pasted.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tw::os {
class NamedLock;
}

namespace tw::ide {

class HistoryRecorder;

// The EditHistory preferences group.
struct HistoryPrefs {
  int Enable = 1;
  int Timer = 5;      // minutes between timed snapshots
  int PurgeMode = 2;  // 0 never, 1 keep MaxCount sessions, 2 keep MaxDays days
  int MaxCount = 20;
  int MaxDays = 30;
  std::int64_t MaxFileSize = 2097152;
};

enum class HistoryOpenResult {
  Off,           // the preference is off
  Opened,
  ThreadUnsafe,  // the SQLite library is not thread-safe: the caller says so, history stays off
  FileError,     // History/FileError with the path
  VersionError,  // History/VersionError with the path; the file is untouched
  ThreadError,   // the recorder thread could not be made
};

struct HistoryDatabase {
  HistoryDatabase();
  ~HistoryDatabase();
  HistoryDatabase(const HistoryDatabase&) = delete;
  HistoryDatabase& operator=(const HistoryDatabase&) = delete;

  bool open = false;  // the history-open flag
  std::string path;
  sqlite3* db = nullptr;  // the GUI thread's connection
  std::int64_t sessionId = 0;
  std::unique_ptr<os::NamedLock> sessionMutex;
  std::string sessionMutexName;
  bool versionWritten = false;
  HistoryPrefs prefs;
  // Date values: local-time seconds since 1970, 64 bits.
  std::function<std::int64_t()> clock;
};

// Dates in the database: whole seconds since 1970-01-01 00:00 local time.
std::int64_t HistoryNow(const HistoryDatabase& history);

// 32 upper-case hexadecimal digits of 16 random bytes.
std::string NewRandomId();

std::string HistoryVersionName(std::string text);

// "QV_Session_" followed by 32 upper-case hexadecimal digits.
bool IsSessionMutexName(const std::string& name);
std::string CreateSessionMutex(HistoryDatabase& history);
void ReleaseSessionMutex(HistoryDatabase& history);
// Only a well-formed session name is looked up; anything else is not running.
bool SessionMutexExists(const std::string& name);

std::string GetHistoryOption(sqlite3* db, const std::string& key);
bool SetHistoryOption(sqlite3* db, const std::string& key, const std::string& value);

// Opens, checks and prepares the file (its folder made 0700, the file 0600), inserts this
// run's session and starts the recorder on a connection of its own.
HistoryOpenResult OpenHistoryDatabase(HistoryDatabase& history, HistoryRecorder& recorder,
                                      const std::string& path, const HistoryPrefs& prefs,
                                      const std::string& compilerVersion, const std::string& user);

// The interval of main-window timer 2, at least one minute.
int HistoryTimerMs(const HistoryPrefs& prefs);

// Once per run.
void UpdateHistorySessionVersion(HistoryDatabase& history, const std::string& compilerVersion);

// The sessions that ended without closing and were not reported yet, newest first, now marked
// warned: the caller asks History/CrashedInfo and may open the newest.
std::vector<std::int64_t> WarnCrashedSessions(HistoryDatabase& history);

// Stores every queued event and stops the recorder, then ends the session, purges (one
// transaction) and closes the database.
void EndHistorySession(HistoryDatabase& history, HistoryRecorder& recorder);

// The user name of the process.
std::string HistoryUserName();

// Opens a connection the way the history uses one: WAL, synchronous NORMAL, busy timeout 5 s.
sqlite3* OpenHistoryConnection(const std::string& path);

}  // namespace tw::ide
