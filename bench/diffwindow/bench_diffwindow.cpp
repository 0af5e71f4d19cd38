// The compare window on the 100,000-line source against a copy with 1 % of its lines
// replaced, offscreen: the texts stored, the diff, both sides filled, marked and coloured, and
// the window drawn. Best of 5 and the median, goal 1 s. A run whose right side does not show
// one to two differences per replaced line fails and prints no figure.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "diffwindow.h"
#include "keywords.h"
#include "numbers.h"
#include "qv.h"
#include "scanner/source100k.h"
#include "scintilla.h"
#include "timing.h"

using namespace tw::ide;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  InitKeywordTables();
  const std::string a = tw::bench::Source100k().toStdString();
  // Every hundredth line replaced.
  std::string b;
  b.reserve(a.size());
  int replaced = 0;
  for (std::size_t at = 0, line = 0; at < a.size(); ++line) {
    std::size_t end = a.find('\n', at);
    end = end == std::string::npos ? a.size() : end + 1;
    if (line % 100 == 50) {
      b += "  Debug \"replaced line " + std::to_string(line) + "\"\r\n";
      ++replaced;
    } else {
      b.append(a, at, end - at);
    }
    at = end;
  }
  qv::OpenWindow(WINDOW_Main, 0, 0, 1000, 700, "bench", qv::WindowSystemMenu | qv::WindowTitleBar);
  Preferences prefs;
  DiffWindow window(prefs);
  std::vector<double> times;
  for (int round = 0; round < 5; ++round) {
    const auto start = tw::bench::Clock::now();
    window.SetDiffText(1, a, "a.tw", false);
    window.SetDiffText(0, b, "b.tw", false);
    window.OpenDiffWindow();
    window.CompareLoadedTexts();
    qv::WindowEvent();  // one pass of the event loop: the window is drawn
    times.push_back(tw::bench::MillisecondsSince(start));
    ScintillaEditor right(GADGET_Diff_File2);
    int changed = 0;
    for (int line = right.NextMarkerLine(0, 1u << 10); line >= 0; line = right.NextMarkerLine(line + 1, 1u << 10)) ++changed;
    // Around repeated lines a replacement may show as a deletion and an addition apart.
    if (changed < replaced || changed > 2 * replaced) {
      std::printf("bench_diffwindow: %d differences shown, %d made\n", changed, replaced);
      return 1;
    }
    window.CloseDiffWindow();
  }
  std::printf("compare window, 100,000 lines, 1 %% replaced (%d): best %.0f ms, median %.0f ms (goal 1000 ms)\n", replaced,
              *std::min_element(times.begin(), times.end()), tw::bench::Median(times));
  return 0;
}
