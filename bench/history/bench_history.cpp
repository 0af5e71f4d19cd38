// The session history on E2's 100,000-line source (3.4 MB; MaxFileSize 8 MiB), on one core:
//  - one event after a one-character edit: its copy on the GUI thread, and its store and commit
//    by the recorder (median of the runs); a full copy (the first event of a source);
//  - 10,000 edits, each recorded: the database file against the data stored, the longest delta;
//  - a version rebuilt 75 deltas after its full copy;
//  - a letter typed at line 90,000 of the staged program, history on against off (medians).
// Every figure is printed with its goal (a missed one is marked); a run that fails ends with
// exit code 1 and no figure.
//
//   bench_history [--edits N] [--no-program]
#include <sched.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "historydb.h"
#include "historyrecorder.h"
#include "historyversions.h"
#include "os/files.h"
#include "os/process.h"
#include "scanner/source100k.h"
#include "sourcefile.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "timing.h"

namespace os = tw::os;
namespace test = tw::test;
using namespace tw::ide;

namespace {

// Thrown by any check that makes the figures meaningless. main catches it, prints the message and
// returns 1 before the table is reached.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// Returns the first column of the first row, or -1 if the statement does not prepare or yields no
// row, so a failed count can't equal an expected one. SQLite reads NULL as 0 here, which is what
// SUM or MAX over no rows gives.
std::int64_t Scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  std::int64_t v = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return v;
}

// One character changed, so that every snapshot differs from the one before.
void Edit(std::string& text, std::size_t at, int) { text[at] = text[at] == 'x' ? 'y' : 'x'; }

std::size_t LineStart(const std::string& text, int line) {
  std::size_t at = 0;
  for (int l = 1; l < line && at != std::string::npos; ++l) at = text.find('\n', at) + 1;
  return at;
}

// One history session on a fresh database. dir is declared first and so destroyed last: the folder
// outlives the database and the recorder that use it.
struct Recorder {
  QTemporaryDir dir;
  HistoryDatabase history;
  HistoryRecorder recorder;
  std::string path;
  Recorder() {
    path = dir.filePath("h.db").toStdString();
    HistoryPrefs prefs;
    // 8,388,608 bytes, above the 3.4 MB source, and the same limit that TypingMedian writes into
    // the preferences of the staged program.
    prefs.MaxFileSize = 8 << 20;
    prefs.PurgeMode = 0;
    if (OpenHistoryDatabase(history, recorder, path, prefs, "bench", "bench") != HistoryOpenResult::Opened)
      throw Failure("cannot open the history database");
  }
  // The file size measurement in main ends its session itself before this runs, so ending a
  // session twice must stay harmless.
  ~Recorder() { EndHistorySession(history, recorder); }
  void waitStored() {
    if (!recorder.waitIdle(60000)) throw Failure("the recorder did not finish within 60 s");
  }
};

// A finished line of the table. ok only decides whether "(missed)" is printed; a missed goal does
// not change the exit code.
struct Row {
  std::string what, value, goal;
  bool ok;
};

// Medians of the letters timed by one staged run typing at line 90,000.
double TypingMedian(const std::string& big, bool history, int core) {
  // Each run gets its own configuration, data and runtime folders and its own database, so no
  // history carries over from the run before.
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  os::createFolderChain(folder + "/config/tarnwick");
  os::createFolderChain(folder + "/data");
  os::createFolderChain(folder + "/runtime");
  test::writeBytes(folder + "/config/tarnwick/Tarnwick.prefs",
                   std::string("[Global]\r\nNoSplashScreen = 1\r\n[EditHistory]\r\nEnable = ") + (history ? "1" : "0") +
                       "\r\nMaxFileSize = 8388608\r\nTimer = 1\r\n");
  // The phrase has 24 characters, 15 of them letters, so 25 repeats make 600 keystrokes and 375
  // letters, well over the 200 demanded below.
  std::string text;
  while (text.size() < 600) text += "value = total + count : ";
  const std::string keys = folder + "/keys";
  test::writeBytes(folder + "/steps", "wait-text 2 60000 Tarnwick 4.00 (\nkey End\nkey Return\ntime-keys " + keys + " " +
                                          text + "\nanswer 7\nclose\n");
  test::IdeLaunch launch;
  launch.configHome = folder + "/config";
  launch.dataHome = folder + "/data";
  launch.runtimeDir = folder + "/runtime";
  launch.steps = folder + "/steps";
  launch.arguments = {"/H", folder + "/h.db", big, "/L", "90000"};
  launch.xvfb = true;
  launch.screen = "1600x1000x24";
  launch.windowManager = true;
  os::ProcessOptions o = test::IdeProcessOptions(launch);
  // Pins the program itself by putting taskset directly before its path, behind whatever launches
  // it: "... /x/Tarnwick /H" becomes "... taskset -c 3 /x/Tarnwick /H". Without taskset, or
  // without such a path, the command runs as it was built.
  if (os::findProgram("taskset")) {
    auto at = std::find_if(o.arguments.begin(), o.arguments.end(), [](const std::string& a) {
      return a.size() >= 9 && a.compare(a.size() - 9, 9, "/Tarnwick") == 0;
    });
    if (at != o.arguments.end()) at = o.arguments.insert(at, {"taskset", "-c", std::to_string(core)});
  }
  o.timeoutMs = 300000;
  const os::ProcessResult r = os::runProcess(o);
  if (!r.ok()) throw Failure(std::string("typing with history ") + (history ? "on" : "off") + " failed:\n" + r.output);
  std::vector<double> letters;
  std::istringstream in(test::readBytes(keys));
  // The file holds pairs of character code and milliseconds. Blanks, "=", "+" and ":" are read
  // too, to stay in step, but only letters count.
  for (int code; in >> code;) {
    double ms = 0;
    in >> ms;
    if (std::isalpha(code)) letters.push_back(ms);
  }
  if (letters.size() < 200) throw Failure("typing: only " + std::to_string(letters.size()) + " letters timed");
  return tw::bench::Median(letters);
}

}  // namespace

int main(int argc, char** argv) {
  int edits = 10000;
  bool program = true;
  for (int i = 1; i < argc; ++i) {
    // Values below 76, and text that atoi reads as 0, become 76. An --edits without a value is
    // ignored, as are unknown arguments.
    if (!std::strcmp(argv[i], "--edits") && i + 1 < argc) edits = std::max(76, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--no-program")) program = false;
  }
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  // The last core unless TW_BENCH_CORE names one: 8 cores give core 7.
  const int core = std::getenv("TW_BENCH_CORE") ? std::atoi(std::getenv("TW_BENCH_CORE")) : int(std::max(1L, cores) - 1);
  // The mask has to be set before the first Recorder exists, since a Linux thread starts with the
  // mask of the thread that creates it.
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  sched_setaffinity(0, sizeof set, &set);  // this process and its recorder thread on one core
  std::vector<Row> rows;
  try {
    const QByteArray& source = tw::bench::Source100k();
    std::string text(source.constData(), std::size_t(source.size()));
    const std::size_t line = LineStart(text, 90000);

    // One event after a one-character edit, and the full copy before it.
    {
      Recorder r;
      SourceFile s;
      s.ID = 1;
      s.FileName = "/bench/big.tw";
      // This time covers both the copy on this thread and the wait until the recorder is idle.
      auto start = tw::bench::Clock::now();
      RecordHistoryEvent(r.history, r.recorder, s, false, HistoryOpen, text);
      r.waitStored();
      const double full = tw::bench::MillisecondsSince(start);
      std::vector<double> copy, store;
      for (int i = 0; i < 31; ++i) {
        // Cycles through the first seven bytes of the line. Each edit replaces a byte in place, so
        // the length of the text never changes.
        Edit(text, line + std::size_t(i % 7), i);
        start = tw::bench::Clock::now();
        RecordHistoryEvent(r.history, r.recorder, s, false, HistorySnapshot, text);
        copy.push_back(tw::bench::MillisecondsSince(start));
        r.waitStored();
        // The time up to idle less the copy: 12 ms in all with a copy of 1.5 ms counts as 10.5 ms.
        store.push_back(tw::bench::MillisecondsSince(start) - copy.back());
      }
      // The opening event and 31 snapshots.
      if (Scalar(r.history.db, "SELECT COUNT(*) FROM event") != 32) throw Failure("not every event was stored");
      rows.push_back({"one event after a one-character edit: copy on the GUI thread, median", Fixed(tw::bench::Median(copy), 2) + " ms",
                      "<= 2 ms", tw::bench::Median(copy) <= 2});
      rows.push_back({"the same: store and commit, median", Fixed(tw::bench::Median(store), 1) + " ms", "<= 20 ms",
                      tw::bench::Median(store) <= 20});
      rows.push_back({"a full copy stored and committed", Fixed(full, 1) + " ms", "<= 80 ms", full <= 80});
    }

    // Many edits, each recorded; then the file, the longest delta and a deep rebuild.
    {
      Recorder r;
      SourceFile s;
      s.ID = 1;
      s.FileName = "/bench/big.tw";
      // The opening event is the first of the edits counted, hence the loop from 1 and the
      // comparison with edits itself. The text still carries the changes made above.
      RecordHistoryEvent(r.history, r.recorder, s, false, HistoryOpen, text);
      for (int i = 1; i < edits; ++i) {
        // 37 shares no factor with 5000, so all 5000 offsets are visited before one repeats: i = 1
        // gives 37, i = 136 gives 32.
        Edit(text, line + std::size_t((i * 37) % 5000), i);
        RecordHistoryEvent(r.history, r.recorder, s, false, HistorySnapshot, text);
        if (i % 50 == 0) r.waitStored();  // the queue holds copies of the text: keep it short
      }
      r.waitStored();
      if (Scalar(r.history.db, "SELECT COUNT(*) FROM event") != edits) throw Failure("not every edit was stored");
      const std::int64_t stored = Scalar(r.history.db, "SELECT SUM(length(data)) FROM event");
      const std::int64_t longest = Scalar(r.history.db, "SELECT MAX(length(data)) FROM event WHERE type IN (3, 5)");
      const std::int64_t deltas = Scalar(r.history.db, "SELECT COUNT(*) FROM event WHERE type IN (3, 5)");
      // The median taken in SQL: rows sorted by length, then half of them skipped. Of 5 deltas,
      // OFFSET 2 picks the third.
      const std::int64_t middle = Scalar(r.history.db, ("SELECT length(data) FROM event WHERE type IN (3, 5) ORDER BY "
                                                        "length(data) LIMIT 1 OFFSET " + std::to_string(deltas / 2)).c_str());
      // 75 deltas after a full copy: the row 76 places after the last full copy's predecessor.
      const std::int64_t deep =
          Scalar(r.history.db, "SELECT MIN(event_id) + 75 FROM event WHERE type IN (4, 6) AND event_id > 1");
      HistoryVersionCache cache;
      std::vector<double> rebuild;
      for (int i = 0; i < 5; ++i) {
        // Emptied before each load, so that no pass is served from the version the last one left
        // there.
        cache.Clear();
        const auto start = tw::bench::Clock::now();
        const HistoryVersion v = cache.Load(r.history.db, deep);
        rebuild.push_back(tw::bench::MillisecondsSince(start));
        // Comparing sizes works for any version because the edits never change the length.
        if (!v.text || v.text->size() != text.size()) throw Failure("the deep version did not rebuild");
      }
      // Ended before the files are measured, so the sizes are those after the session. A
      // write-ahead log still present is added; a missing one counts as nothing.
      EndHistorySession(r.history, r.recorder);
      struct stat st {};
      std::int64_t file = 0;
      for (const char* suffix : {"", "-wal"})
        if (::stat((r.path + suffix).c_str(), &st) == 0) file += st.st_size;
      // With 100 MB stored the file may take 114 MB.
      const double bound = 1.1 * double(stored) + 4.0 * 1024 * 1024;
      rows.push_back({"file after " + std::to_string(edits) + " recorded edits / stored data",
                      Fixed(double(file) / 1048576, 1) + " MB / " + Fixed(double(stored) / 1048576, 1) + " MB",
                      "<= 1.1 x data + 4 MB", double(file) <= bound});
      rows.push_back({"delta rows, median / longest", std::to_string(middle) + " / " + std::to_string(longest) + " bytes",
                      "<= 80 bytes", longest <= 80});
      rows.push_back({"a version 75 deltas after its full copy rebuilt, median", Fixed(tw::bench::Median(rebuild), 1) + " ms",
                      "<= 150 ms", tw::bench::Median(rebuild) <= 150});
    }

    if (program) {
      if (!test::HaveXvfb() || !test::HaveOpenbox()) throw Failure("xvfb-run and openbox are needed (or --no-program)");
      QTemporaryDir dir;
      const std::string big = dir.filePath("big.tw").toStdString();
      // Written from the untouched source, not from text, which holds the edits by now.
      test::writeBytes(big, std::string(source.constData(), std::size_t(source.size())));
      std::vector<double> on, off;
      // Off and on alternate, so a slow drift of the machine's load touches both sides about
      // equally. The figures are medians of three run medians.
      for (int i = 0; i < 3; ++i) {
        off.push_back(TypingMedian(big, false, core));
        on.push_back(TypingMedian(big, true, core));
      }
      const double difference = tw::bench::Median(on) - tw::bench::Median(off);
      rows.push_back({"a letter typed at line 90,000, history on / off, median",
                      Fixed(tw::bench::Median(on), 3) + " / " + Fixed(tw::bench::Median(off), 3) + " ms (" +
                          Fixed(difference, 3) + " ms)",
                      "difference < 0.05 ms", difference < 0.05});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_history: %s\n", e.what());
    return 1;
  }
  // Reached only when nothing was thrown, so the table is printed whole or not at all.
  for (const Row& r : rows)
    std::printf("%-75s %28s   goal %s%s\n", r.what.c_str(), r.value.c_str(), r.goal.c_str(), r.ok ? "" : "  (missed)");
  return 0;
}
