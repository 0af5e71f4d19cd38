// A debugger host without windows: it keeps the editors' markers, the windows' states and the
// output lines, and records the calls that the tests compare.
#pragma once
#include <QStringList>

#include <map>
#include <set>

#include "debuggerhost.h"
#include "instances.h"

namespace tw::ide {

// Answers the debugger's host calls from plain public fields, so a test sets up state first, runs
// debugger code against it and then reads the fields back. Some overrides add a text to `calls`,
// in call order. Others, such as HideWindow or DeleteMarker, change only the stored state and must
// be checked there. Windows live in `windows` under the numbers that OpenDebuggerWindow gives out,
// and the output methods find theirs through the instance's Windows[SlotDebugOutput].
class RecordingHost : public DebuggerHost {
 public:
  struct Window {
    bool visible = false;
    QStringList lines;
    QString title;
    bool onTop = false;
    std::map<int, int> shortcuts;  // key -> menu item
  };
  // Stands still until a test changes it, so times taken from it are repeatable.
  std::int64_t now = 1000;
  QStringList calls;  // editor and frame calls, one a line
  std::map<const SourceFile*, int> lineCounts;
  std::map<const SourceFile*, std::set<std::pair<int, int>>> markers;  // (line, marker)
  std::map<int, Window> windows;
  // Only counts up, so a closed window's number is not given out again: 100, then 101 even if 100
  // is gone.
  int nextWindow = 100;
  bool windowsOpen = true;
  QString clipboard;
  std::map<QString, QByteArray> files;
  QStringList saveAnswers;  // the requester's answers in turn; empty: cancelled
  int savePattern = 0;
  QList<int> messageAnswers;
  QStringList messages;
  // Entries are "host:port", the form that IsIdeServerPage builds for its lookup.
  std::set<QString> servers{"127.0.0.1:19080"};
  // What LoadSourceFile opens: path -> source (made active).
  std::map<QString, SourceFile*> loadable;

  std::int64_t NowSeconds() override { return now; }
  // A source without a set count has 10 lines; count() comes first so that asking adds no entry.
  int LineCount(SourceFile& s) override { return lineCounts.count(&s) ? lineCounts[&s] : 10; }
  void AddMarker(SourceFile& s, int line, int marker) override {
    markers[&s].insert({line, marker});
    calls << QString("add %1 %2 %3").arg(s.FileName).arg(line).arg(marker);
  }
  void DeleteMarker(SourceFile& s, int line, int marker) override { markers[&s].erase({line, marker}); }
  void DeleteAllMarkers(SourceFile& s, int marker) override {
    auto& set = markers[&s];
    // erase() returns the next valid iterator; stepping on from an erased one would be undefined.
    for (auto it = set.begin(); it != set.end();) it = it->second == marker ? set.erase(it) : std::next(it);
  }
  int FindNextBreakpoint(SourceFile& s, int line) override {
    for (auto [at, marker] : markers[&s])
      if (at >= line && marker == 15) return at;
    return -1;
  }
  void ApplyReadOnlyAppearance(SourceFile& s, bool readOnly) override {
    calls << QString("readonly %1 %2").arg(s.FileName).arg(readOnly);
  }
  void UpdateDebuggerMenuStates() override { calls << "menu states"; }
  QStringList inputAnswers;  // the input requester's answers in turn; empty: cancelled
  QString InputRequester(const QString& title, const QString& text, const QString& value) override {
    calls << QString("input %1|%2|%3").arg(title, text, value);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
  }
  void GoToLine(int line1, int context) override { calls << QString("goto %1 %2").arg(line1).arg(context); }
  bool LoadSourceFile(const QString& path) override {
    calls << "load " + path;
    auto it = loadable.find(path);
    if (it == loadable.end()) return false;
    // ActiveSource changes only on success; a failed load is still recorded in `calls` but leaves
    // the active source as it was.
    ActiveSource = it->second;
    return true;
  }
  void ShowStatusMessage(const QString& text, int ms) override { calls << QString("status %1 %2").arg(ms).arg(text); }
  void BringMainWindowToFront() override { calls << "front main"; }
  bool IsIdeServerPage(const QUrl& page) override {
    return page.scheme() == "http" && servers.count(page.host() + ":" + QString::number(page.port(80)));
  }
  int ShowMessage(const QString& title, const QString& text, int flags) override {
    messages << QString("%1|%2|%3").arg(title, text).arg(flags);
    // With no answers queued the result is 1.
    return messageAnswers.isEmpty() ? 1 : messageAnswers.takeFirst();
  }
  QString SaveFileRequester(const QString& title, const QString& file, const QString&, int& chosen) override {
    calls << "requester " + file;
    // Set even when the requester is cancelled.
    chosen = savePattern;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
  }
  void SetClipboardText(const QString& text) override { clipboard = text; }
  bool FileExists(const QString& path) override { return files.count(path) > 0; }
  bool WriteFile(const QString& path, const QByteArray& bytes) override {
    files[path] = bytes;
    return true;
  }
  bool IsWindow(int window) override { return windows.count(window) > 0; }
  void CloseWindow(int window) override {
    windows.erase(window);
    calls << QString("close %1").arg(window);
  }
  // Indexing creates a missing entry, after which IsWindow would report that number as open, so
  // pass only open windows.
  void HideWindow(int window) override { windows[window].visible = false; }
  DebuggerWindowGeometry geometry{60, 70, 320, 240};  // what every window reports
  DebuggerWindowGeometry WindowGeometry(int) override { return geometry; }
  int OpenDebuggerWindow(int, int, int, int, bool, const QString& title) override {
    // 0 means failure: no window is stored and no number is used up.
    if (!windowsOpen) return 0;
    // A new window starts hidden and without lines.
    windows[nextWindow] = {};
    windows[nextWindow].title = title;
    return nextWindow++;
  }
  void ShowWindow(int window) override { windows[window].visible = true; }
  void BringWindowToFront(int window) override { calls << QString("front %1").arg(window); }
  void SetWindowStayOnTop(int window, bool onTop) override { windows[window].onTop = onTop; }
  void AddShortcut(int window, int key, int item) override { windows[window].shortcuts[key] = item; }
  void RemoveShortcut(int window, int key) override { windows[window].shortcuts.erase(key); }
  bool CreateDebugOutputGadgets(DebuggerInstance&, int) override { return true; }
  void UpdateDebugOutputTexts(DebuggerInstance& instance) override {
    calls << QString("texts %1").arg(instance.Windows[SlotDebugOutput]);
  }
  void ShowDebugOutputWindow(DebuggerInstance& instance, bool front) override {
    // Visible either way; `front` only changes the recorded word.
    windows[instance.Windows[SlotDebugOutput]].visible = true;
    calls << QString("show %1").arg(front ? "front" : "raise");
  }
  void AppendOutputLine(DebuggerInstance& instance, const QString& line) override {
    windows[instance.Windows[SlotDebugOutput]].lines << line;
  }
  void ClearOutput(DebuggerInstance& instance) override { windows[instance.Windows[SlotDebugOutput]].lines.clear(); }
  QStringList OutputLines(DebuggerInstance& instance) override {
    return windows[instance.Windows[SlotDebugOutput]].lines;
  }

  // The markers of a source as "line:marker" texts, lines from 0.
  QStringList markersOf(const SourceFile* s) {
    QStringList out;
    // Sorted by line, then marker, whatever the order they were added in.
    for (auto [line, marker] : markers[s]) out << QString("%1:%2").arg(line).arg(marker);
    return out;
  }
  Window* outputWindow(const DebuggerInstance* instance) {
    // find() keeps the query from creating a window; the pointer is valid until that window is
    // closed.
    auto it = windows.find(instance->Windows[SlotDebugOutput]);
    return it == windows.end() ? nullptr : &it->second;
  }
};

}  // namespace tw::ide
