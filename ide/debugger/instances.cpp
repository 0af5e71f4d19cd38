/*
 * Owns the running debugger instances and maps between them, their source files and their windows.
 * Sources are matched to an instance by stored id, by path, or through the temporary compile copy;
 * line ids travel the other way, to a file that can be opened and scrolled to. An instance ends in
 * steps: it is marked as ending, its windows are closed, and it is freed once none is in use. Any
 * close may free it early, so code that runs after a close must check IsRunningDebugger before
 * using the pointer.
 */
#include "instances.h"

#include <QFileInfo>

#include "catalog.h"
#include "debuggerhost.h"
#include "messages.h"
#include "utilities.h"
#include "debuggerwindows.h"

namespace tw::ide {

// The list owns the instances, and their addresses stay the same while others come and go. Erasing
// an entry frees its instance.
std::list<std::unique_ptr<DebuggerInstance>> RunningDebuggers;
// A second pointer to an entry of the list, not an owner; forget resets it before the entry goes.
DebuggerInstance* WebViewInstance = nullptr;

namespace {

bool isProjectPage(const SourceFile* source) { return source && source == ProjectInfoSource; }

// Names 2 .. IncludeCount + 1, as the init report gave them.
QStringList includeNames(const DebuggerInstance& instance) {
  QStringList names;
  // Both limits matter: the reported count may exceed the names actually stored.
  for (int i = 2; i <= instance.IncludeCount + 1 && i < instance.FileNames.size(); ++i)
    names << instance.FileNames[i];
  return names;
}

bool matchesNames(const QString& file, const DebuggerInstance& instance) {
  if (IsSamePath(file, instance.MainFileName)) return true;
  for (const QString& name : includeNames(instance))
    if (IsSamePath(file, name)) return true;
  return false;
}

void forget(DebuggerInstance* instance) {
  if (instance == WebViewInstance) WebViewInstance = nullptr;
  for (auto it = RunningDebuggers.begin(); it != RunningDebuggers.end(); ++it)
    if (it->get() == instance) {
      // This frees the instance and invalidates the iterator, hence the immediate return.
      RunningDebuggers.erase(it);
      return;
    }
}

}  // namespace

DebuggerInstance* AddDebuggerInstance() {
  RunningDebuggers.push_back(std::make_unique<DebuggerInstance>());
  return RunningDebuggers.back().get();
}

DebuggerInstance* EnsureWebViewInstance() {
  if (!WebViewInstance) WebViewInstance = AddDebuggerInstance();
  return WebViewInstance;
}

// Id 0 means no debugger, so it never matches an instance whose id is still 0.
DebuggerInstance* FindDebuggerByID(int id) {
  if (id == 0) return nullptr;
  for (auto& instance : RunningDebuggers)
    if (instance->ID == id) return instance.get();
  return nullptr;
}

bool IsTemporaryCompileCopy(const QString& path) {
  QString name = path;
  name.replace('\\', '/');
  return name.section('/', -1).toLower() == "qv_editoroutput.qv";
}

// Tries the surest link first. A stored id whose instance has gone does not end the search; the
// path comparison follows, and among several matches the instance added first wins.
DebuggerInstance* FindDebuggerOfSource(const SourceFile* source) {
  if (!source) return nullptr;
  if (source->DebuggerID)
    if (DebuggerInstance* found = FindDebuggerByID(source->DebuggerID)) return found;
  for (auto& instance : RunningDebuggers)
    if (matchesNames(source->FileName, *instance)) return instance.get();
  // A program compiled from the temporary copy is the active source's, as its markers are.
  if (source == ActiveSource && !isProjectPage(source))
    for (auto& instance : RunningDebuggers)
      if (IsTemporaryCompileCopy(instance->MainFileName)) return instance.get();
  return nullptr;
}

DebuggerInstance* GetDebuggerOfSource(const SourceFile* source) {
  // Projects keep no instance key in this system (it is always 0).
  return FindDebuggerOfSource(source);
}

bool SourceBelongsToInstance(const SourceFile* source, const DebuggerInstance* instance) {
  return source && instance && !isProjectPage(source) && FindDebuggerOfSource(source) == instance;
}

// Returns the file number that line ids use: 0 for the main file, 1 for the first include
// (FileNames[2]), -1 for no match. A source without a name counts as the main file when the
// instance is found for it.
int DebuggerFileIndexOfSource(const DebuggerInstance* instance, const SourceFile* source) {
  if (!instance || !source) return -1;
  if (source->FileName.isEmpty()) return FindDebuggerOfSource(source) == instance ? 0 : -1;
  if (IsSamePath(source->FileName, instance->MainFileName)) return 0;
  const QStringList names = includeNames(*instance);
  for (int i = 0; i < names.size(); ++i)
    if (IsSamePath(source->FileName, names[i])) return i + 1;
  return -1;
}

// Compares addresses without reading through the pointer, so it can be asked about an instance
// that may already be freed.
bool IsRunningDebugger(const DebuggerInstance* instance) {
  if (!instance) return false;
  for (auto& running : RunningDebuggers)
    if (running.get() == instance) return true;
  return false;
}

// Resolves "." and ".." as text, without looking at the disk: "src/lib/../a.qv" becomes
// "src/a.qv". A path that climbs above its start, such as "../a.qv", gives an empty string. An
// empty first component is kept, so "/a/../b" stays rooted as "/b".
QString CleanIncludePath(const QString& name) {
  QString path = name;
  path.replace('\\', '/');
  // Components with the separator that ends each; the last one has none.
  QStringList parts = path.split('/');
  QStringList kept;
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    const bool last = i == parts.size() - 1;
    if (!last && part == ".") continue;
    if (!last && part == "..") {
      // The component before must be a real one: not the root, not another parent step.
      if (kept.isEmpty() || kept.last().isEmpty() || kept.last() == "..") return {};
      kept.removeLast();
      continue;
    }
    kept << part;
  }
  return kept.join('/');
}

QString SourceFileOfLine(const DebuggerInstance* instance, int lineId) {
  if (!instance) return {};
  const int file = LineIdFile(lineId);
  if (file > instance->IncludeCount) return {};
  if (file == 0) return instance->MainFileName;
  // File number 1 is stored at index 2, so the number plus one must lie within the list.
  if (file + 1 >= instance->FileNames.size()) return {};
  return CleanIncludePath(instance->FileNames[file + 1]);
}

QString DebuggerLineFileName(const DebuggerInstance* instance, int lineId) {
  QString name = SourceFileOfLine(instance, lineId);
  if (instance && !instance->FileNames.isEmpty()) name = CreateRelativePath(instance->FileNames[0], name);
  return name.isEmpty() ? Language("FileStuff", "NewSource") : name;
}

// True also when there is nothing to load: an unknown file, the temporary copy or the file already
// active. The caller then goes on in the active source.
bool OpenDebuggedSourceFile(const DebuggerInstance* instance, int lineId) {
  QString name = SourceFileOfLine(instance, lineId);
  if (IsTemporaryCompileCopy(name)) name.clear();
  if (name.isEmpty()) return true;
  if (ActiveSource && IsSamePath(name, ActiveSource->FileName)) return true;
  DebuggerHost* host = debuggerHost();
  return host && host->LoadSourceFile(name);
}

void ShowDebuggerLine(const DebuggerInstance* instance, int lineId) {
  DebuggerHost* host = debuggerHost();
  if (!host || !OpenDebuggedSourceFile(instance, lineId)) return;
  int line = LineIdLine(lineId);
  if (ActiveSource) line = std::min(line, std::max(host->LineCount(*ActiveSource), 1));
  host->GoToLine(line, -5);
  host->FocusEditor();
}

void SaveDebuggerStateToTarget(DebuggerInstance*) {
  // The web-view instance has no target: there is nothing to store.
}

// Must run while the instance is still in the list, because the ownership test searches there.
// Error marks stay if the preference asks for it; the current-line marker and the read-only look
// go in either case.
void ReleaseDebuggedSources(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance) return;
  SaveDebuggerStateToTarget(instance);
  for (auto& owned : OpenSources) {
    SourceFile* source = owned.get();
    if (isProjectPage(source) || !SourceBelongsToInstance(source, instance)) continue;
    // A source that another live instance also claims keeps its marks.
    bool other = false;
    // Instances that are ending do not count as claimants, so two that end together cannot keep
    // each other's marks in place.
    for (auto& running : RunningDebuggers)
      if (running.get() != instance && !running->Ending &&
          ((source->DebuggerID && source->DebuggerID == running->ID) || matchesNames(source->FileName, *running)))
        other = true;
    if (other) continue;
    if (!debuggerSettings().KeepErrorMarks) ClearDebuggerMarkers(source);
    RemoveCurrentLineMarkers(source);
    host->ApplyReadOnlyAppearance(*source, false);
  }
  host->UpdateDebuggerMenuStates();
}

// Frees the instance only when it is ending and no window from slot 1 up is in use. The output,
// watch list and data breakpoint windows may exist hidden, so their visible flags decide; such
// hidden windows are closed here before the instance goes. Callers must treat the pointer as
// possibly dead afterwards.
void ReleaseDebuggerInstance(DebuggerInstance* instance) {
  if (!IsRunningDebugger(instance) || !instance->Ending) return;
  DebuggerHost* host = debuggerHost();
  auto inUse = [&](int slot) {
    const int window = instance->Windows[slot];
    if (!window) return false;
    if (slot == SlotDebugOutput) return instance->OutputVisible;
    if (slot == SlotWatchList) return instance->WatchListVisible;
    if (slot == SlotDataBreakpoints) return instance->DataBreakpointsVisible;
    return true;
  };
  for (int slot = 1; slot < kDebuggerSlots; ++slot)
    if (inUse(slot)) return;
  for (int slot : {int(SlotDebugOutput), int(SlotWatchList), int(SlotDataBreakpoints)})
    if (const int window = instance->Windows[slot]) {
      if (host && host->IsWindow(window)) host->CloseWindow(window);
      instance->Windows[slot] = 0;
    }
  forget(instance);
}

void EndDebuggerInstance(DebuggerInstance* instance) {
  if (!IsRunningDebugger(instance)) return;
  DebuggerHost* host = debuggerHost();
  // Set before any window closes, since ReleaseDebuggerInstance refuses an instance that is not
  // ending.
  instance->Ending = true;
  for (int slot = 0; slot < kDebuggerSlots; ++slot) {
    const int window = instance->Windows[slot];
    if (!window) continue;
    DispatchDebuggerWindowEvent(window, kCloseWindowEvent);
    // A close handler may have freed the instance.
    if (!IsRunningDebugger(instance)) return;
    // The handler may only have hidden the window or left it open; the IsWindow test skips one it
    // has already closed.
    if (host && host->IsWindow(window)) host->CloseWindow(window);
    instance->Windows[slot] = 0;
  }
  if (IsRunningDebugger(instance)) ReleaseDebuggerInstance(instance);
  // Removes the instance even if the release declined, which EndAllDebuggerInstances relies on:
  // its loop ends only because each call takes the front entry off the list.
  if (IsRunningDebugger(instance)) forget(instance);
}

void EndAllDebuggerInstances() {
  while (!RunningDebuggers.empty()) EndDebuggerInstance(RunningDebuggers.front().get());
}

}  // namespace tw::ide
