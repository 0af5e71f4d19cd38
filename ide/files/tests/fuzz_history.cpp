// libFuzzer target of the history's rebuilt versions: the input is a list of event rows, each
// a type byte, a signed previous byte (negative: that many rows back; else the id itself) and a
// 16-bit little-endian data length followed by the data. Every row is rebuilt with a fresh
// cache and with one shared cache; aborts when the two differ.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "historyversions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db,
               "CREATE TABLE event(event_id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, filename TEXT NOT NULL, "
               "event INTEGER NOT NULL, time INTEGER NOT NULL, type INTEGER NOT NULL, previous_event INTEGER, "
               "encoding INTEGER NOT NULL, data BLOB)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO event VALUES (?, 1, 'f', 3, 0, ?, ?, 0, ?)", -1, &insert, nullptr);
  std::int64_t id = 0;
  for (std::size_t at = 0; at + 4 <= size && id < 40;) {
    const int type = data[at];
    const int previous = static_cast<std::int8_t>(data[at + 1]);
    std::size_t length = data[at + 2] | std::size_t(data[at + 3]) << 8;
    at += 4;
    if (length > size - at) length = size - at;
    ++id;
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_bind_int(insert, 2, type);
    sqlite3_bind_int64(insert, 3, previous < 0 ? id + previous : previous);
    if (length) sqlite3_bind_blob(insert, 4, data + at, int(length), SQLITE_STATIC);
    else sqlite3_bind_null(insert, 4);
    sqlite3_step(insert);
    at += length;
  }
  sqlite3_finalize(insert);
  tw::ide::HistoryVersionCache shared;
  for (std::int64_t i = 1; i <= id + 1; ++i) {
    tw::ide::HistoryVersionCache fresh;
    const tw::ide::HistoryVersion a = fresh.Load(db, i), b = shared.Load(db, i);
    const std::string ta = a.text ? *a.text : std::string(), tb = b.text ? *b.text : std::string();
    if (ta != tb) {
      std::fprintf(stderr, "event %lld: a fresh cache and a warm one rebuild different texts\n", (long long)i);
      std::abort();
    }
  }
  sqlite3_close(db);
  return 0;
}
