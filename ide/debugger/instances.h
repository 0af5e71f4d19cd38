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

// The variable viewer's gadgets, in their order, and the sort of its six info lists (upper
// and lower arrays, lists, maps): column and direction, +1 ascending, -1 descending.
struct VariableViewerGadgets {
  int Panel = 0, VariablesSplitter = 0, VariablesUpper = 0, VariablesLower = 0, VariablesUpdate = 0;
  int ArraysUpper = 0, ArraysLower = 0, ArraysUpdate = 0, ArraysSplitter = 0;
  int ListsUpper = 0, ListsLower = 0, ListsUpdate = 0, ListsSplitter = 0;
  int MapsUpper = 0, MapsLower = 0, MapsUpdate = 0, MapsSplitter = 0;
  int ItemList = 0, AllItems = 0, NonZeroItems = 0, RangeOption = 0, RangeField = 0, NameField = 0;
  int OptionsContainer = 0, NameLabel = 0, DisplayButton = 0;
  std::array<std::int8_t, 6> SortColumn{}, SortDirection{};
};

struct MemoryViewerGadgets {
  int RangeLabel = 0, DashLabel = 0, StartField = 0, EndField = 0, DisplayButton = 0, TextView = 0;
  int TableContainer = 0, TableList = 0, DisplayType = 0, CopyButton = 0, SaveTextButton = 0, SaveRawButton = 0;
  int DataBox = 0, NumberBase = 0;
};

// Each check: its label, slider and text; in the order global, local, string, dynamic.
struct PurifierGadgets {
  int Frame = 0;
  std::array<int, 4> Label{}, Slider{}, Text{};
  int Ok = 0, Cancel = 0, Apply = 0;
};

struct AsmWindowGadgets {
  int Panel = 0, StackView = 0, UpdateButton = 0, NoDataText = 0;
};

struct CallHistoryGadgets {
  int Panel = 0, CallstackArea = 0, CallstackUpdate = 0, LineText = 0, FileText = 0, PositionLabel = 0;
  int PositionBox = 0, UpdatingText = 0, StatisticsList = 0, Reset = 0, ResetAll = 0, StatisticsUpdate = 0;
};

struct ProfilerGadgets {
  int Start = 0, Stop = 0, Reset = 0, Update = 0, Container = 0, Splitter = 0, FileList = 0, Canvas = 0;
  int HorizontalBar = 0, VerticalBar = 0, ZoomIn = 0, ZoomOut = 0, ZoomFit = 0, PointerTool = 0, SelectTool = 0;
  int CrosshairTool = 0;
};

struct LibraryViewerGadgets {
  int Label = 0, LibraryList = 0, ObjectList = 0, TextArea = 0, DisplayArea = 0, ObjectContainer = 0, ObjectGadget = 0;
  int Update = 0, OuterSplitter = 0, InnerSplitter = 0;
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
  VariableViewerGadgets Variables;
  MemoryViewerGadgets Memory;
  // Lines between the program's integrity checks (global, local, string, dynamic); 0 never.
  std::array<int, 4> PurifierIntervals{};
  PurifierGadgets Purifier;
  AsmWindowGadgets Asm;
  CallHistoryGadgets History;
  bool ProfilingOn = false;
  double ProfilerZoomX = 0, ProfilerZoomY = 0;  // pixels per unit; 0 until a zoom out or fit
  ProfilerGadgets Profiler;
  // The library viewer's choice: -1 none.
  int SelectedLibrary = -1, SelectedObject = -1;
  std::int64_t SelectedObjectHandle = -1;
  int ObjectListColumns = 0;
  LibraryViewerGadgets Library;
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
