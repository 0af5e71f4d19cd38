#include "historyversions.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>
#include <vector>

#include "diff.h"
#include "historyrecorder.h"

namespace tw::ide {

namespace {

class EventRow {
 public:
  EventRow(sqlite3* db, std::int64_t id) {
    if (sqlite3_prepare_v2(db, "SELECT type, previous_event, encoding, data FROM event WHERE event_id = ?", -1, &stmt_,
                           nullptr) != SQLITE_OK) {
      stmt_ = nullptr;
      return;
    }
    sqlite3_bind_int64(stmt_, 1, id);
    found_ = sqlite3_step(stmt_) == SQLITE_ROW;
  }
  ~EventRow() { sqlite3_finalize(stmt_); }
  EventRow(const EventRow&) = delete;
  EventRow& operator=(const EventRow&) = delete;
  bool found() const { return found_; }
  std::int64_t integer(int c) { return sqlite3_column_int64(stmt_, c); }
  std::string bytes(int c) {
    const void* p = sqlite3_column_blob(stmt_, c);
    return p ? std::string(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, c))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool found_ = false;
};

}  // namespace

bool HistoryVersionCache::Holds(std::int64_t eventId) const {
  for (const HistoryVersion& v : entries_)
    if (v.eventId == eventId) return true;
  return false;
}

const HistoryVersion* HistoryVersionCache::find(std::int64_t eventId) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->eventId != eventId) continue;
    entries_.splice(entries_.begin(), entries_, it);
    return &entries_.front();
  }
  return nullptr;
}

const HistoryVersion& HistoryVersionCache::insert(HistoryVersion version) {
  if (entries_.size() >= kSize) entries_.pop_back();
  entries_.push_front(std::move(version));
  return entries_.front();
}

HistoryVersion HistoryVersionCache::Load(sqlite3* db, std::int64_t eventId) {
  if (const HistoryVersion* v = find(eventId)) return *v;
  struct Link {
    std::int64_t id;
    int type, encoding;
    std::string data;
  };
  // Walked back to a base row, an empty text or a cached version; each step goes to a smaller
  // id, so a damaged chain cannot loop, and the replay below is a loop, not a recursion.
  std::vector<Link> chain;
  HistoryVersion base;
  for (std::int64_t id = eventId;;) {
    if (!chain.empty())
      if (const HistoryVersion* v = find(id)) {
        base = *v;
        break;
      }
    EventRow row(db, id);
    if (!row.found()) break;  // a missing previous row: the empty text
    const int type = int(row.integer(0));
    const std::int64_t previous = row.integer(1);
    chain.push_back({id, type, int(row.integer(2)), row.bytes(3)});
    if (type == StoreNone || type == StoreFull || type == StoreFullCompressed) break;
    if (type != StoreUnchanged && type != StoreDelta && type != StoreDeltaCompressed) {
      if (unknownType) unknownType();
      return {};
    }
    if (previous >= id) return {};
    if (previous <= 0) break;
    id = previous;
  }
  if (chain.empty()) return {};
  // Replayed oldest first through two buffers used in turn, so that a long chain costs no
  // allocation per row; only the version asked for is kept.
  std::string buffers[2];
  int next = 0;
  std::string_view text = base.text ? std::string_view(*base.text) : std::string_view();
  HistoryVersion made = base;  // the version `text` is, while no row has changed it
  bool changed = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->type == StoreUnchanged) continue;  // the previous event's version stands for it
    made = {it->id, it->encoding, nullptr};
    if (it->type == StoreNone) {
      text = {};
      changed = false;
      continue;
    }
    std::optional<std::string> data = DecodeHistoryData(it->type, it->data);
    if (!data) return {};
    std::string& out = buffers[next];
    if (it->type == StoreFull || it->type == StoreFullCompressed) out = std::move(*data);
    else if (!ApplyHistoryDelta(text, *data, out)) return {};
    text = out;
    next ^= 1;
    changed = true;
  }
  if (text.empty()) return {};
  if (!changed) return made;
  made.text = std::make_shared<const std::string>(std::move(buffers[next ^ 1]));
  return insert(std::move(made));
}

}  // namespace tw::ide
