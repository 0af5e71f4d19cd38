// The history recorder: the GUI thread queues a copy of a source's text, a thread of its own
// stores it as a full copy, an unchanged mark or a line delta against the source's previous
// row, compressed when that is smaller.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;

namespace tw::ide {

struct HistoryDatabase;
struct SourceFile;

enum HistoryKind : int {
  HistoryCreate = 0,
  HistoryOpen = 1,
  HistoryClose = 2,
  HistorySave = 3,
  HistorySaveAs = 4,
  HistoryReload = 5,
  HistorySnapshot = 6,
};

enum HistoryStore : int {
  StoreNone = 1,
  StoreUnchanged = 2,
  StoreDelta = 3,
  StoreFull = 4,
  StoreDeltaCompressed = 5,
  StoreFullCompressed = 6,
};

constexpr int kHistoryDeltaChain = 75;

struct HistoryEvent {
  int sourceId = 0;
  std::string historyName;  // UTF-8
  int utf8 = 0;
  int kind = 0;
  std::int64_t time = 0;
  std::optional<std::string> text;  // none when the source is empty
  std::uint32_t crc = 0;
  bool crcDone = false;
  int renameFlag = 0;
  int deltaCount = 0;
  std::int64_t eventId = -1;
};

class HistoryRecorder {
 public:
  HistoryRecorder() = default;
  ~HistoryRecorder();
  HistoryRecorder(const HistoryRecorder&) = delete;
  HistoryRecorder& operator=(const HistoryRecorder&) = delete;

  // Takes the connection; false when no thread could be made (the connection is closed).
  bool start(sqlite3* connection, std::int64_t sessionId);
  bool running() const { return thread_.joinable(); }
  void queue(std::unique_ptr<HistoryEvent> event);
  // No job queued and none being written.
  bool idle();
  // Waits at most ms for idle; whether it is.
  bool waitIdle(int ms);
  // Waits for idle, then stops and joins the thread and closes its connection.
  void stop();

  // The recorder thread's own state, open for the writer.
  sqlite3* db = nullptr;
  std::int64_t sessionId = 0;
  std::vector<std::unique_ptr<HistoryEvent>> lastEvents;  // one per source with a stored row

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable idleChanged_;
  std::deque<std::unique_ptr<HistoryEvent>> jobs_;
  bool busy_ = false;
  std::counting_semaphore<> available_{0};
  std::jthread thread_;
};

// Queues the event of `kind` for the source with its editor text; nothing while history is off,
// for the project information tab and for forms. The source's history fields change as
// recorded.
void RecordHistoryEvent(HistoryDatabase& history, HistoryRecorder& recorder, SourceFile& source,
                        bool isProjectInfo, int kind, std::string_view text);

// The writer, on the recorder thread.
void StoreHistoryEvent(HistoryRecorder& recorder, std::unique_ptr<HistoryEvent> event);

bool DeleteHistoryEvent(sqlite3* db, std::int64_t eventId);
bool RenameHistoryFile(sqlite3* db, std::int64_t sessionId, const std::string& oldName,
                       const std::string& newName);

// The text stored by one event row, rebuilt through its chain of previous rows; none when a
// row of the chain is missing or damaged.
std::optional<std::string> ReadHistoryVersion(sqlite3* db, std::int64_t eventId);

// One row's data as stored: the delta or text it holds, decompressed; none when damaged.
std::optional<std::string> DecodeHistoryData(int type, std::string_view data);

// Replays a chain oldest first: rows of (type, data); none when damaged.
struct HistoryRow {
  int type = 0;
  std::string data;
};
std::optional<std::string> ReplayHistoryRows(const std::vector<HistoryRow>& oldestFirst);

}  // namespace tw::ide
