// The file viewer on a 10 MiB binary file (random bytes): the hexadecimal dump built alone
// (goal 150 ms), and the file shown offscreen on a new page, the size question answered Yes
// (goal 1 s). Best of 5 and the median. A dump of the wrong length, or a page not made, fails
// and prints no figure.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fileviewerwindow.h"
#include "keywords.h"
#include "numbers.h"
#include "qv.h"
#include "timing.h"
#include "viewerfiles.h"

using namespace tw::ide;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  InitKeywordTables();
  constexpr std::size_t kSize = 10 * 1048576;
  std::string bytes(kSize, '\0');
  std::mt19937 rng(7);
  for (char& c : bytes) c = char(rng() & 0xFF);
  const std::size_t lines = kSize / 16;

  std::vector<double> built;
  for (int round = 0; round < 5; ++round) {
    const auto start = tw::bench::Clock::now();
    const QByteArray dump = HexDump(bytes);
    built.push_back(tw::bench::MillisecondsSince(start));
    if (std::size_t(dump.count("\r\n")) != lines) {
      std::printf("bench_fileviewer: %lld dump lines, %zu expected\n", static_cast<long long>(dump.count("\r\n")), lines);
      return 1;
    }
  }

  QTemporaryDir dir;
  const QString file = dir.path() + "/data.bin";
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) return 1;
  out.close();
  qv::SetResponder([](const qv::RequesterCall&) {
    qv::RequesterAnswer a;
    a.result = 6;  // Yes: load the large file
    return a;
  });
  qv::OpenWindow(WINDOW_Main, 0, 0, 1000, 700, "bench", qv::WindowSystemMenu | qv::WindowTitleBar);
  Preferences prefs;
  FileViewerWindow viewer(prefs);
  std::vector<double> shown;
  for (int round = 0; round < 5; ++round) {
    const auto start = tw::bench::Clock::now();
    viewer.ShowFileInFileViewer(file);
    qv::WindowEvent();  // one pass of the event loop: the window is drawn
    shown.push_back(tw::bench::MillisecondsSince(start));
    if (viewer.files.files.size() != 1) {
      std::printf("bench_fileviewer: no page made\n");
      return 1;
    }
    qv::PostEvent(qv::CloseWindowEvent, WINDOW_FileViewer, 0);
    while (const int e = qv::WindowEvent()) viewer.FileViewerWindowEvents(e);
  }
  std::printf("file viewer, 10 MiB binary: dump built best %.0f ms, median %.0f ms (goal 150 ms); shown best %.0f ms, median %.0f ms (goal 1000 ms)\n",
              *std::min_element(built.begin(), built.end()), tw::bench::Median(built), *std::min_element(shown.begin(), shown.end()),
              tw::bench::Median(shown));
  return 0;
}
