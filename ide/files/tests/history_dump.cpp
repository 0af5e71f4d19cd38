// Test-only: the sessions and events of a history database, or one rebuilt version.
//   history_dump DB              one line per session, then one per event
//   history_dump DB --text ID    the bytes of event ID's version (exit 1: no such row or damaged)
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "historyrecorder.h"

namespace {

// Opens a history database read-only and prints its session and event rows, or the bytes of one
// rebuilt version. main chooses by argument count: with DB alone, list runs one query per table
// and column turns each cell into text, NULL included; with --text, ReadHistoryVersion does the
// work. The exit code is 64 for wrong arguments, 2 when the database can't be opened and 1 when no
// version comes back.
std::string column(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return "NULL";
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, i)) : std::string();
}

void list(sqlite3* db, const char* sql, const char* const* names, int count) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string line = names[0];
    for (int i = 0; i < count; ++i) {
      line += ' ';
      // The first name already starts the line, so column 0 follows it bare: "session 3 os_id=NULL
      // version=...".
      if (i > 0) line += std::string(names[i]) + '=';
      line += column(s, i);
    }
    std::printf("%s\n", line.c_str());
  }
  sqlite3_finalize(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--text")) {
    std::fprintf(stderr, "usage: history_dump DB [--text ID]\n");
    return 64;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  int rc = 0;
  if (argc == 4) {
    std::optional<std::string> text = tw::ide::ReadHistoryVersion(db, std::strtoll(argv[3], nullptr, 10));
    if (text) {
      // Written by size, because a version can hold NUL bytes that would end a C string early.
      std::fwrite(text->data(), 1, text->size(), stdout);
    } else {
      rc = 1;
    }
  } else {
    static const char* const session[] = {"session", "os_id", "version", "user", "start", "end", "warned"};
    list(db, "SELECT session_id, os_id, version, user, start_time, end_time, warned FROM session ORDER BY session_id",
         session, 7);
    static const char* const event[] = {"event", "session", "file", "kind", "time", "type", "previous", "encoding", "bytes"};
    // Selects the length of data, not the blob; a row without data prints bytes=NULL.
    list(db,
         "SELECT event_id, session_id, filename, event, time, type, previous_event, encoding, length(data) FROM event "
         "ORDER BY event_id",
         event, 9);
  }
  sqlite3_close_v2(db);
  return rc;
}
