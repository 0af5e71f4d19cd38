// The versions of the history rebuilt from their rows (full copies, unchanged marks and
// deltas), with the cache of the most recently shown ones.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

struct sqlite3;

namespace tw::ide {

// One rebuilt text; shared with the cache, so that an evicted entry stays valid for its holder.
struct HistoryVersion {
  std::int64_t eventId = -1;
  int utf8 = 0;
  std::shared_ptr<const std::string> text;  // null for the empty version
};

// The 100 most recently used versions, most recent first.
class HistoryVersionCache {
 public:
  static constexpr std::size_t kSize = 100;
  // The event's text, rebuilt through its chain of rows; the empty version for a missing,
  // empty or damaged row. An unknown storage type calls unknownType.
  HistoryVersion Load(sqlite3* db, std::int64_t eventId);
  bool Holds(std::int64_t eventId) const;
  std::size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }
  std::function<void()> unknownType;

 private:
  const HistoryVersion* find(std::int64_t eventId);
  const HistoryVersion& insert(HistoryVersion version);
  std::list<HistoryVersion> entries_;
};

}  // namespace tw::ide
