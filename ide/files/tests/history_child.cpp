// A separate process with a history session, for the tests that kill it or keep it running.
//   history_child DB SAVES   opens DB, records an open and SAVES saves of one source (none when
//                            0), prints "ready <session id>" once they are stored, then waits
//   history_child DB script SEED
//                            edits and saves three sources at random until killed, printing
//                            "row <event id> <length> <crc>" once each save's row is committed
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "historydb.h"
#include "historyrecorder.h"
#include "sourcefile.h"

using namespace tw::ide;

namespace {

// Saves until killed; each printed row is committed before it is printed.
int script(HistoryDatabase& history, HistoryRecorder& recorder, unsigned seed) {
  std::mt19937 random(seed);
  SourceFile sources[3];
  std::vector<std::string> lines[3];
  for (int i = 0; i < 3; ++i) {
    sources[i].ID = i + 1;
    sources[i].FileName = QString::fromStdString("/w/s" + std::to_string(i) + ".tw");
    RecordHistoryEvent(history, recorder, sources[i], false, HistoryOpen, "");
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(history.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* last = nullptr;
  sqlite3_prepare_v2(db, "SELECT MAX(event_id) FROM event WHERE session_id = ?", -1, &last, nullptr);
  for (unsigned n = 0;; ++n) {
    const int i = static_cast<int>(random() % 3);
    auto& l = lines[i];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = l.empty() ? 0 : random() % (l.size() + 1);
      if (!l.empty() && random() % 3 == 0) {
        l.erase(l.begin() + static_cast<std::ptrdiff_t>(at == l.size() ? at - 1 : at));
      } else {
        l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), "Debug " + std::to_string(random()) + "\r\n");
      }
    }
    // A changed line nobody had, so that each save stores a row.
    l.push_back("' save " + std::to_string(n) + "\r\n");
    std::string text;
    for (const auto& line : l) text += line;
    RecordHistoryEvent(history, recorder, sources[i], false, HistorySave, text);
    while (!recorder.idle()) usleep(200);
    sqlite3_reset(last);
    sqlite3_bind_int64(last, 1, history.sessionId);
    if (sqlite3_step(last) != SQLITE_ROW) return 1;
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    std::printf("row %lld %zu %lu\n", static_cast<long long>(sqlite3_column_int64(last, 0)), text.size(), crc);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[2]) == "script") {
    HistoryDatabase history;
    HistoryRecorder recorder;
    if (OpenHistoryDatabase(history, recorder, argv[1], HistoryPrefs{}, "", "child") != HistoryOpenResult::Opened) {
      return 1;
    }
    return script(history, recorder, static_cast<unsigned>(std::atoi(argv[3])));
  }
  if (argc != 3) return 64;
  const int saves = std::atoi(argv[2]);
  HistoryDatabase history;
  HistoryRecorder recorder;
  if (OpenHistoryDatabase(history, recorder, argv[1], HistoryPrefs{}, "Tarnwick 4.00 (Linux - x64)",
                          HistoryUserName()) != HistoryOpenResult::Opened) {
    return 1;
  }
  SourceFile source;
  source.ID = 7;
  source.FileName = "/w/child.tw";
  std::string text = "Debug 1\r\n";
  if (saves > 0) RecordHistoryEvent(history, recorder, source, false, HistoryOpen, text);
  for (int i = 0; i < saves; ++i) {
    text += "Debug " + std::to_string(i + 2) + "\r\n";
    RecordHistoryEvent(history, recorder, source, false, HistorySave, text);
  }
  while (!recorder.idle()) usleep(1000);
  std::printf("ready %lld\n", static_cast<long long>(history.sessionId));
  std::fflush(stdout);
  for (;;) pause();
}
