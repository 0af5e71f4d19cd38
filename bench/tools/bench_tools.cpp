// External tools: the walk a save makes over 100 tools of other triggers, and a waited tool
// that ends at once (/bin/true with every placeholder) from its start to the runner's return.
// A run that fails prints no figure and ends non-zero.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"
#include "toolrunner.h"

using namespace tw::ide;
using tw::bench::Fail;
using tw::bench::Clock;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

namespace {

// The IDE as a run sees it, without windows: nothing to save, copy or reload.
struct Host : ToolRunHost {
  SourceFile source;
  ToolSnapshot ide;
  Host() {
    source.FileName = "/tmp/a b.tw";
    ide.activeSource = &source;
  }
  ToolSnapshot Snapshot() override { return ide; }
  Saved SaveActiveSource() override { return Saved::Yes; }
  QString WriteTemporaryCopy() override { return "/tmp/Tarnwick_TempFile0.tw"; }
  void FlushEvents() override {}
  bool MainWindowMaximized() override { return false; }
  void HideMainWindow() override {}
  void ShowMainWindow(bool) override {}
  void DisableMainWindow(bool) override {}
  bool IsSourceOpen(const SourceFile*) override { return true; }
  const SourceFile* NewReloadSource() override { return &source; }
  bool ReloadSourceFromFile(const SourceFile*, const QString&) override { return true; }
  void SetSourceModified(const SourceFile*) override {}
  void RecordHistoryEvent(const SourceFile*, int) override {}
  void TakeDiskState(const SourceFile*) override {}
  void BuildLogLine(const QString&) override {}
  void StartFailed(const ExternalTool&, const QString& line, const QString& reason) override {
    Fail("the tool did not start: " + line.toStdString() + ": " + reason.toStdString());
  }
  void BringMainWindowToFront(const SourceFile*) override {}
};

}  // namespace

int main() {
  std::vector<ExternalTool> tools(100);
  for (int i = 0; i < 100; ++i) {
    tools[size_t(i)].Command = "/bin/true";
    tools[size_t(i)].MenuItemName = QString("tool %1").arg(i);
    tools[size_t(i)].Trigger = i % 9;  // 0 to 8: none of them a save's
  }
  constexpr int kWalks = 200000;
  std::size_t selected = 0;
  const auto walkStart = Clock::now();
  for (int i = 0; i < kWalks; ++i) selected += SelectToolsForTrigger(tools, 9, 0, QString()).tools.size();
  const double walkUs = MillisecondsSince(walkStart) * 1000.0 / kWalks;
  if (selected != 0) Fail("a save selected tools of other triggers");

  ExternalTool waited;
  waited.Command = "/bin/true";
  waited.MenuItemName = "true";
  waited.Arguments = "\"%FILE\" %TEMPFILE %COMPILEFILE %EXECUTABLE %PATH %CURSOR %SELECTION %WORD %PROJECT %HOME";
  waited.Flags = kToolFlagWait;
  waited.ReloadSource = 2;
  Host host;
  std::vector<double> runs;
  for (int i = 0; i < 50; ++i) {
    const auto start = Clock::now();
    if (!RunExternalTool(waited, 0, ToolObject::Source(&host.source), host)) Fail("the waited tool failed");
    runs.push_back(MillisecondsSince(start));
  }
  std::printf("trigger 9 walk over 100 tools of other triggers: %.3f us (goal < 5 us)\n", walkUs);
  std::printf("waited /bin/true with every placeholder, start to return: median %.2f ms (goal < 15 ms)\n", Median(runs));
  return 0;
}
