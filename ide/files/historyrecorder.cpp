/*
 * Records the texts of sources as rows of the event table and rebuilds a text from them.
 * RecordHistoryEvent copies what it needs from the source into an event and queues it; the
 * recorder's thread takes the events in order and StoreHistoryEvent writes each as a full copy, a
 * delta or a mark of no change against the source's previous row. lastEvents keeps that previous
 * event with its text; the thread uses it without a lock, and stop clears it after the join.
 * ReadHistoryVersion follows previous_event back to a full or empty row and replays the chain
 * forward.
 */
#include "historyrecorder.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "diff.h"
#include "filenames.h"
#include "historydb.h"
#include "sourcefile.h"

namespace tw::ide {

namespace {

// Lowest byte first on any machine: 1000 is 0x3E8 and is written as E8 03 00 00.
void putLength(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getLength(std::string_view in) {
  std::uint32_t v = 0;
  // The cast through unsigned char keeps a byte such as 0xE8 from being widened with its sign
  // bits. The caller has to make sure that four bytes are there.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return v;
}

// The length prefix and the zlib stream at level 1; none when that is not smaller.
std::optional<std::string> compressSmaller(const std::string& plain) {
  if (plain.size() > 0x7FFFFFFF) return std::nullopt;
  uLongf bound = compressBound(static_cast<uLong>(plain.size()));
  std::string out;
  putLength(out, static_cast<std::uint32_t>(plain.size()));
  out.resize(4 + bound);
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound, reinterpret_cast<const Bytef*>(plain.data()),
                static_cast<uLong>(plain.size()), 1) != Z_OK) {
    return std::nullopt;
  }
  // compress2 has replaced bound with the real length of the stream. The four bytes of the prefix
  // count in the comparison below, so short texts mostly stay plain.
  out.resize(4 + bound);
  if (out.size() >= plain.size()) return std::nullopt;
  return out;
}

constexpr std::uint64_t kMaxStored = 1ull << 30;
constexpr std::uint64_t kZlibRatio = 1032;  // deflate cannot expand further

// Takes the event out of the list, so the source has no last event until StoreHistoryEvent puts
// the new one in.
std::unique_ptr<HistoryEvent> takeLast(HistoryRecorder& recorder, int sourceId) {
  auto& list = recorder.lastEvents;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->sourceId == sourceId; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<HistoryEvent> p = std::move(*it);
  list.erase(it);
  return p;
}

const HistoryEvent* findLast(const HistoryRecorder& recorder, int sourceId) {
  for (const auto& e : recorder.lastEvents) {
    if (e->sourceId == sourceId) return e.get();
  }
  return nullptr;
}

bool sameText(const HistoryEvent& a, const HistoryEvent& b) {
  if (a.text.has_value() != b.text.has_value()) return false;
  // Different checksums settle most cases quickly; equal ones can still collide, so the bytes
  // decide. Both events need their crc computed before this.
  return !a.text || (a.crc == b.crc && *a.text == *b.text);
}

}  // namespace

HistoryRecorder::~HistoryRecorder() { stop(); }

// Takes over the connection, also on failure, when it is closed here. The fields are set before
// the thread exists, because it reads them without a lock.
bool HistoryRecorder::start(sqlite3* connection, std::int64_t session) {
  db = connection;
  sessionId = session;
  try {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  } catch (const std::system_error&) {
    sqlite3_close_v2(db);
    db = nullptr;
    return false;
  }
  return true;
}

void HistoryRecorder::queue(std::unique_ptr<HistoryEvent> event) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(event));
  }
  // One permit per job, given after the push, so a thread that wakes finds its job in the list.
  available_.release();
}

bool HistoryRecorder::idle() {
  std::lock_guard lock(mutex_);
  // busy_ covers the job that has left the list but is still being written.
  return jobs_.empty() && !busy_;
}

bool HistoryRecorder::waitIdle(int ms) {
  std::unique_lock lock(mutex_);
  return idleChanged_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return jobs_.empty() && !busy_; });
}

// Waits for the queue to drain, so every queued event is stored first. It must not run on the
// recorder's own thread, where busy_ would stay true and the wait would not end. A second call
// finds nothing left to do.
void HistoryRecorder::stop() {
  if (thread_.joinable()) {
    {
      std::unique_lock lock(mutex_);
      idleChanged_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    }
    thread_.request_stop();
    // acquire knows nothing of the stop token; this extra permit wakes the thread so that it can
    // see the request.
    available_.release();
    thread_.join();
  }
  if (db) sqlite3_close_v2(db);
  db = nullptr;
  lastEvents.clear();
}

void HistoryRecorder::run(std::stop_token stop) {
  for (;;) {
    available_.acquire();
    std::unique_ptr<HistoryEvent> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) {
        if (stop.stop_requested()) return;
        continue;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the removal; otherwise a waiter could see an empty list and no
      // work while a job is in hand.
      busy_ = true;
    }
    // Stored outside the lock, so the GUI thread can go on queueing during a slow write.
    StoreHistoryEvent(*this, std::move(job));
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idleChanged_.notify_all();
  }
}

void RecordHistoryEvent(HistoryDatabase& history, HistoryRecorder& recorder, SourceFile& source, bool isProjectInfo,
                        int kind, std::string_view text) {
  if (!history.open || !recorder.running() || isProjectInfo || IsFormFileName(source.FileName)) return;
  if (kind < HistoryCreate || kind > HistorySnapshot) return;
  // A source that already had a file is first closed under its old HistoryName, which changes
  // further down. A fresh one needs no close: StoreHistoryEvent renames its earlier rows instead.
  if (kind == HistorySaveAs && source.FreshFile == 0) {
    RecordHistoryEvent(history, recorder, source, isProjectInfo, HistoryClose, text);
  }
  const auto length = static_cast<std::int64_t>(text.size());
  if (length > history.prefs.MaxFileSize) {
    if (kind == HistoryOpen) source.ExcludeFromHistory = 1;
    // With the limit at 2097152, a save of 3000000 bytes is dropped, but the close is still
    // recorded, so a source that grew too large ends with its last text. One already too large
    // when opened has its oversized close dropped too.
    if (kind != HistoryClose || source.ExcludeFromHistory) return;
  }
  const std::int64_t now = HistoryNow(history);
  if (kind == HistoryCreate) {
    // An unsaved source has no path, so random digits and the time keep its rows apart from those
    // of other unsaved sources.
    source.HistoryName = QString::fromStdString("::unsaved::" + NewRandomId() + std::to_string(now));
    source.FreshFile = 1;
  } else if (kind == HistoryOpen || kind == HistorySave || kind == HistorySaveAs) {
    source.HistoryName = source.FileName;
    source.FreshFile = 0;
  } else if (source.HistoryName.isEmpty()) {
    // A source whose creation or opening was not recorded still gets a name of its own.
    source.FreshFile = source.FileName.isEmpty() ? 1 : 0;
    source.HistoryName = source.FreshFile ? QString::fromStdString("::unsaved::" + NewRandomId() + std::to_string(now))
                                          : source.FileName;
  }
  auto e = std::make_unique<HistoryEvent>();
  e->sourceId = source.ID;
  e->historyName = source.HistoryName.toStdString();
  e->utf8 = source.Parser.Encoding ? 1 : 0;
  e->kind = kind;
  e->time = now;
  // An empty text is left unset and stored as StoreNone, which reads back as an empty string.
  if (!text.empty()) e->text = std::string(text);
  e->renameFlag = source.FreshFile;
  recorder.queue(std::move(e));
}

bool DeleteHistoryEvent(sqlite3* db, std::int64_t eventId) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "DELETE FROM event WHERE event_id = ?", -1, &s, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(s, 1, eventId);
  bool ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_finalize(s);
  return ok;
}

// Limited to one session, so rows of the same name in other sessions keep it.
bool RenameHistoryFile(sqlite3* db, std::int64_t sessionId, const std::string& oldName, const std::string& newName) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "UPDATE event SET filename = ? WHERE filename = ? AND session_id = ?", -1, &s, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  sqlite3_bind_text(s, 1, newName.data(), static_cast<int>(newName.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, oldName.data(), static_cast<int>(oldName.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 3, sessionId);
  bool ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_finalize(s);
  return ok;
}

void StoreHistoryEvent(HistoryRecorder& recorder, std::unique_ptr<HistoryEvent> e) {
  if (e->text && !e->crcDone) {
    e->crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e->text->data()), static_cast<uInt>(e->text->size())));
    e->crcDone = true;
  }
  if (const HistoryEvent* last = findLast(recorder, e->sourceId);
      last && e->kind == HistorySnapshot && sameText(*last, *e)) {
    return;  // an unchanged snapshot: the previous row stays the last
  }
  // From here on the source has no last event; returning early or failing to insert leaves it so.
  std::unique_ptr<HistoryEvent> p = takeLast(recorder, e->sourceId);
  if (p) {
    // Only opened or created, then closed with the same bytes: nothing worth keeping.
    if (e->kind == HistoryClose && (p->kind == HistoryCreate || p->kind == HistoryOpen) && sameText(*p, *e)) {
      // No row can refer to this one, as it is the source's latest, so deleting it breaks no
      // chain.
      if (p->eventId >= 0) DeleteHistoryEvent(recorder.db, p->eventId);
      return;
    }
    if (e->kind == HistorySaveAs && p->renameFlag == 1) {
      RenameHistoryFile(recorder.db, recorder.sessionId, p->historyName, e->historyName);
    }
  }

  int type = StoreNone;
  std::int64_t previous = 0;
  std::optional<std::string> data;
  if (!e->text) {
    e->deltaCount = 0;
  } else if (!p || !p->text || p->deltaCount >= kHistoryDeltaChain) {
    e->deltaCount = 0;
    type = StoreFull;
  } else if (sameText(*p, *e)) {
    type = StoreUnchanged;
    previous = p->eventId;
    e->deltaCount = p->deltaCount + 1;
  } else {
    e->deltaCount = p->deltaCount + 1;
    // Full is assumed first, and a delta replaces it after it has been tried on the previous text.
    type = StoreFull;
    data = MakeNarrowHistoryDelta(*e->text, *p->text);
    // A delta that does not give the text back is no delta.
    if (data && HistoryDeltaGives(*p->text, *data, *e->text)) {
      type = StoreDelta;
      previous = p->eventId;
    } else {
      data.reset();
      e->deltaCount = 0;
    }
  }
  if (type == StoreFull || type == StoreDelta) {
    const std::string& plain = type == StoreDelta ? *data : *e->text;
    if (std::optional<std::string> packed = compressSmaller(plain)) {
      data = std::move(packed);
      type = type == StoreDelta ? StoreDeltaCompressed : StoreFullCompressed;
    }
  }
  // data holds a delta or a compressed stream; a plain full text is bound straight from the event.
  // Empty and unchanged rows store NULL.
  const std::string* blob = data ? &*data : type == StoreFull ? &*e->text : nullptr;

  bool stored = false;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(recorder.db,
                         "INSERT INTO event(session_id, filename, event, time, type, previous_event, encoding, data) "
                         "VALUES (?,?,?,?,?,?,?,?)",
                         -1, &s, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(s, 1, recorder.sessionId);
    sqlite3_bind_text(s, 2, e->historyName.data(), static_cast<int>(e->historyName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, e->kind);
    sqlite3_bind_int64(s, 4, e->time);
    sqlite3_bind_int(s, 5, type);
    sqlite3_bind_int64(s, 6, previous);
    sqlite3_bind_int(s, 7, e->utf8);
    if (blob) {
      // SQLITE_STATIC avoids a copy of the text; data and the event both outlive the statement.
      sqlite3_bind_blob64(s, 8, blob->data(), blob->size(), SQLITE_STATIC);
    } else {
      sqlite3_bind_null(s, 8);
    }
    stored = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
  }
  // A lost row leaves the source without a last event, so that its next row is a full copy.
  if (!stored || e->kind == HistoryClose) return;
  // The event stays with its whole text, as the base for the next delta and for the test of
  // unchanged snapshots.
  e->eventId = sqlite3_last_insert_rowid(recorder.db);
  recorder.lastEvents.insert(recorder.lastEvents.begin(), std::move(e));
}

// An empty string is a valid result here; nullopt means an unknown type or damaged data.
std::optional<std::string> DecodeHistoryData(int type, std::string_view data) {
  switch (type) {
    case StoreNone:
    case StoreUnchanged:
      return std::string();
    case StoreDelta:
    case StoreFull:
      return std::string(data);
    case StoreDeltaCompressed:
    case StoreFullCompressed: {
      if (data.size() < 4) return std::nullopt;
      const std::uint64_t length = getLength(data);
      const std::uint64_t stream = data.size() - 4;
      // Ten bytes of stream can give at most 10320, so a prefix that claims 1000000 is refused
      // before any inflating.
      if (length > kMaxStored || length > stream * kZlibRatio) return std::nullopt;
      // The output grows as the stream gives it: a damaged length costs no memory of its own.
      z_stream z{};
      if (inflateInit(&z) != Z_OK) return std::nullopt;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + 4));
      z.avail_in = static_cast<uInt>(stream);
      std::string out;
      int rc = Z_OK;
      while (rc == Z_OK) {
        const std::size_t have = out.size();
        // One byte more than the declared length is allowed for, so a stream that is too long
        // shows itself. For length 200000 the steps are 65536, 65536 and 68929.
        const std::size_t step = std::min<std::uint64_t>(length + 1 - have, std::max<std::size_t>(have, 65536));
        out.resize(have + step);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = static_cast<uInt>(step);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(have + step - z.avail_out);
        if (out.size() > length || (rc == Z_BUF_ERROR && z.avail_in == 0)) break;
        // With input left, Z_BUF_ERROR just means that the output was full, and the next round
        // adds room. Without input the stream is cut short, and the loop has ended above.
        if (rc == Z_BUF_ERROR) rc = Z_OK;
      }
      inflateEnd(&z);
      if (rc != Z_STREAM_END || out.size() != length) return std::nullopt;
      return out;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ReplayHistoryRows(const std::vector<HistoryRow>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HistoryRow& row = rows[i];
    const bool base = row.type == StoreNone || row.type == StoreFull || row.type == StoreFullCompressed;
    // A base row further on would discard the text built so far, and a first row that is not a
    // base has nothing to build on; both mark a broken chain.
    if (base != (i == 0)) return std::nullopt;  // a chain starts at its one base row
    std::optional<std::string> data = DecodeHistoryData(row.type, row.data);
    if (!data) return std::nullopt;
    if (row.type == StoreDelta || row.type == StoreDeltaCompressed) {
      std::optional<std::string> next = ApplyHistoryDelta(text, *data);
      if (!next) return std::nullopt;
      text = std::move(*next);
    } else if (row.type != StoreUnchanged) {
      text = std::move(*data);
    }
  }
  if (rows.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> ReadHistoryVersion(sqlite3* db, std::int64_t eventId) {
  std::vector<HistoryRow> chain;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, previous_event, data FROM event WHERE event_id = ?", -1, &s, nullptr) !=
      SQLITE_OK) {
    return std::nullopt;
  }
  std::int64_t id = eventId;
  bool ok = false;
  // Each step goes to a smaller id, so the walk ends.
  for (;;) {
    // A statement that has been stepped must be reset before it takes a new value.
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, id);
    if (sqlite3_step(s) != SQLITE_ROW) break;
    HistoryRow row;
    row.type = sqlite3_column_int(s, 0);
    const std::int64_t previous = sqlite3_column_int64(s, 1);
    // SQLite gives a null pointer for NULL and for an empty blob; the row's data then stays empty.
    if (const void* blob = sqlite3_column_blob(s, 2)) {
      row.data.assign(static_cast<const char*>(blob), static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
    }
    chain.push_back(std::move(row));
    const int type = chain.back().type;
    if (type == StoreNone || type == StoreFull || type == StoreFullCompressed) {
      ok = true;
      break;
    }
    if (type != StoreUnchanged && type != StoreDelta && type != StoreDeltaCompressed) break;
    if (previous <= 0 || previous >= id) break;
    id = previous;
  }
  sqlite3_finalize(s);
  if (!ok) return std::nullopt;
  // Collected newest first: event 12, a delta on 9, which is unchanged from the full row 5, gives
  // 12, 9, 5 and is replayed as 5, 9, 12.
  std::reverse(chain.begin(), chain.end());
  return ReplayHistoryRows(chain);
}

}  // namespace tw::ide
