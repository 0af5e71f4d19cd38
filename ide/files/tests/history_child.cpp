// A separate process with a history session, for the tests that kill it or keep it running.
//   history_child DB SAVES   opens DB, records an open and SAVES saves of one source (none when
//                            0), prints "ready <session id>" once they are stored, then waits
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "historydb.h"
#include "historyrecorder.h"
#include "sourcefile.h"

using namespace tw::ide;

int main(int argc, char** argv) {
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
