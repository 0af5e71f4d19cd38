// The running programs that report to the IDE: one DebuggerInstance each in RunningDebuggers,
// the lookups that tie an instance to open sources, the line ids of its reports, and the end
// of an instance. In this system only the web-view instance exists.
#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <list>
#include <memory>

#include "sourcefile.h"

namespace tw::ide {

// Window slots of an instance; slot 0 is never filled.
enum DebuggerSlot : int {
  SlotDebugOutput = 1,
  SlotAssembly = 2,
  SlotMemoryViewer = 3,
  SlotVariableViewer = 4,
  SlotCallHistory = 5,
  SlotWatchList = 6,
  SlotLibraryViewer = 7,
  SlotProfiler = 8,
  SlotDataBreakpoints = 9,
  SlotPurifier = 10,
};
constexpr int kDebuggerSlots = 11;

// One command for a program: its number, the length of its data and two values, and the date
// (seconds) when it was sent.
struct DebuggerCommand {
  int Command = 0, DataSize = 0, Value1 = 0, Value2 = 0;
  std::int64_t TimeStamp = 0;
};

// Where an instance's commands go to its program. The data (DataSize bytes, or none) stays
// the caller's.
class DebuggerLink {
 public:
  virtual ~DebuggerLink() = default;
  virtual void Deliver(const DebuggerCommand& command, const void* data) = 0;
};

// The debug output window's gadgets, in their order.
struct DebugOutputGadgets {
  int StatusBar = 0, Output = 0, Copy = 0, Clear = 0, Save = 0, Label = 0, Entry = 0, Display = 0;
};

struct DebuggerInstance {
  int ID = 0;              // 0: no key (the web-view instance)
  DebuggerLink* Link = nullptr;  // not owned; none for the web-view instance
  // The last report: command, data length, two values, and when it arrived (seconds).
  int Command = 0, DataSize = 0, Value1 = 0, Value2 = 0;
  std::int64_t TimeStamp = 0;
  QString Data;  // the report's text, released once its handler has returned
  QString MainFileName;
  int IncludeCount = 0;
  // 0 the source path, 1 the main file, i + 1 include file i; empty before the first init.
  QStringList FileNames;
  int State = 0;  // 0 running, -1 ended, -2 waiting for a step, else stopped
  bool Ending = false;
  bool OutputVisible = false;
  bool WatchListVisible = false, DataBreakpointsVisible = false;
  bool OutputNotShown = false;
  bool OutputPending = false;
  QString OutputPendingText;
  int TargetID = 0;
  std::array<int, kDebuggerSlots> Windows{};
  DebugOutputGadgets Output;
};

// In order; pointers stay valid until an instance is deleted.
extern std::list<std::unique_ptr<DebuggerInstance>> RunningDebuggers;
// The instance of every program shown in the web view tool, or none.
extern DebuggerInstance* WebViewInstance;

// Line ids: file index in bits 20 to 31, line - 1 in bits 0 to 19; -1 names no line.
constexpr int kNoLine = -1;
constexpr int LineIdFile(int lineId) { return int((std::uint32_t(lineId) >> 20) & 4095u); }
constexpr int LineIdLine(int lineId) { return (lineId & 0xFFFFF) + 1; }
constexpr int MakeLineId(int file, int line1) { return int((std::uint32_t(file) << 20) | std::uint32_t(line1 - 1)); }

// A new all-zero instance at the end of the list.
DebuggerInstance* AddDebuggerInstance();
// The run command's: the web-view instance, made on the first run shown in the web view.
DebuggerInstance* EnsureWebViewInstance();

DebuggerInstance* FindDebuggerByID(int id);
DebuggerInstance* FindDebuggerOfSource(const SourceFile* source);
DebuggerInstance* GetDebuggerOfSource(const SourceFile* source);
int DebuggerFileIndexOfSource(const DebuggerInstance* instance, const SourceFile* source);
bool IsRunningDebugger(const DebuggerInstance* instance);

// An include name with "\" read as "/", each "/./" made one "/" and each "/../" removed with
// the component before it; empty when a parent step has no component before it.
QString CleanIncludePath(const QString& name);
QString SourceFileOfLine(const DebuggerInstance* instance, int lineId);
QString DebuggerLineFileName(const DebuggerInstance* instance, int lineId);
// True when the line's file is now the active source, or when the line names no file or the
// temporary compile copy (the line is then one of the active source).
bool OpenDebuggedSourceFile(const DebuggerInstance* instance, int lineId);
void ShowDebuggerLine(const DebuggerInstance* instance, int lineId);
void ReleaseDebuggedSources(DebuggerInstance* instance);
void SaveDebuggerStateToTarget(DebuggerInstance* instance);
void EndDebuggerInstance(DebuggerInstance* instance);
void EndAllDebuggerInstances();
void ReleaseDebuggerInstance(DebuggerInstance* instance);

// Whether the file name is the IDE's temporary compile copy.
bool IsTemporaryCompileCopy(const QString& path);
// The open sources of the instance (the project information page left out): those whose
// path is one of its names, and the active source for a program compiled from the
// temporary copy.
bool SourceBelongsToInstance(const SourceFile* source, const DebuggerInstance* instance);

}  // namespace tw::ide
