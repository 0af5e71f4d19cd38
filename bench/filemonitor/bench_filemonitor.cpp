// One file-monitor check over 200 open sources of 2 MB each (sparse files: the walk reads
// nothing but their stat), none changed; and a check after every file was touched, which
// hashes each file once and takes the new date over.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "filemonitor.h"
#include "os/files.h"
#include "quiet_source_host.h"

namespace {

using namespace tw::ide;

constexpr int kSources = 200;
// 2 << 20 is 2,097,152 bytes.
constexpr off_t kSize = 2 << 20;

// Stands in for the monitor's window and only counts how often it is opened. Both benchmarks
// expect the count to stay 0.
struct CountingWindow : MonitorWindow {
  int opened = 0;
  bool Open(const QString&) override { return ++opened, true; }
  void Close() override {}
};

// Members are built in the order declared, and `files` and `monitor` take references to the ones
// above them, so the order must stay. `ok` remains false when the constructor returns early.
struct Setup {
  std::string folder;
  tw::bench::QuietSourceHost host;
  FileSettings settings;
  SourceFiles files{host, settings};
  CountingWindow window;
  int enabled = 1;
  FileMonitor monitor{files, host, window, enabled};
  bool ok = false;
  Setup() {
    if (!tw::os::makeTempFolder("tw-bench-monitor-", folder)) return;
    OpenSources.clear();
    for (int i = 0; i < kSources; ++i) {
      const std::string path = folder + "/s" + std::to_string(i) + ".tw";
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      // ftruncate gives the file its length without writing any data.
      if (fd < 0 || ::ftruncate(fd, kSize) != 0) return;
      ::close(fd);
      auto s = std::make_unique<SourceFile>();
      s->FileName = QString::fromStdString(path);
      // The size, date and checksum are recorded as they are on disk, so the first check finds
      // nothing changed.
      const auto stamp = tw::os::fileStamp(path);
      if (!stamp) return;
      s->ExistsOnDisk = 1;
      s->DiskFileSize = qint64(stamp->size);
      s->LastWriteDate = stamp->lastWriteDate;
      // Reads the whole file, about 400 MiB over all sources; this happens once, outside the timed
      // loops.
      s->DiskChecksum = FileChecksum(s->FileName);
      OpenSources.push_back(std::move(s));
    }
    ok = true;
  }
  ~Setup() {
    OpenSources.clear();
    if (!folder.empty()) tw::os::deleteFolder(folder);
  }
  bool touchAll(std::int64_t seconds) {
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to a whole
    // second.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    for (auto& s : OpenSources)
      if (::utimensat(AT_FDCWD, s->FileName.toStdString().c_str(), times, 0) != 0) return false;
    return true;
  }
};

// Built on the first call and shared by both benchmarks, so `window.opened` adds up over them. The
// folder is deleted when the program exits.
Setup& setup() {
  static Setup s;
  return s;
}

void BM_CheckUnchanged(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("the sources could not be made");
    return;
  }
  for (auto _ : state) s.monitor.CheckSourcesOnDisk();
  if (s.window.opened != 0) state.SkipWithError("an unchanged file was reported");
}
BENCHMARK(BM_CheckUnchanged)->Unit(benchmark::kMillisecond);

// The touched files are hashed by the first check only: the second is as fast as an unchanged one.
void BM_CheckAfterTouch(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("the sources could not be made");
    return;
  }
  // Raised before each touch, so every pass sets a date the sources do not hold yet; five passes
  // end at 1,000,000,005.
  std::int64_t seconds = 1'000'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    if (!s.touchAll(++seconds)) {
      state.SkipWithError("touch failed");
      break;
    }
    state.ResumeTiming();
    s.monitor.CheckSourcesOnDisk();
    s.monitor.CheckSourcesOnDisk();
  }
  for (auto& source : OpenSources)
    if (source->LastWriteDate != seconds * 1'000'000'000) {
      state.SkipWithError("a touched file's date was not taken over");
      break;
    }
  if (s.window.opened != 0) state.SkipWithError("a touched file was reported");
}
BENCHMARK(BM_CheckAfterTouch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
