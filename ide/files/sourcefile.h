// One open file of the IDE: one tab of the main window's tab bar. The record begins with the
// file's own compile options (its CompileTarget), then the editor, disk and scan state.
#pragma once
#include "compiletarget.h"
#include "parserdata.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace tw::ide {

struct ProjectFile;

constexpr int kMaxLogLines = 256;
constexpr int kLineHistorySize = 20;

struct SourceFile : CompileTarget {
  int NewLineType = 0;  // 0 CR LF, 1 LF, 2 CR
  int IsCode = 0;
  int ExistsOnDisk = 0;
  qint64 LastWriteDate = 0;
  qint64 DiskFileSize = 0;
  QString DiskChecksum;  // MD5, 32 hexadecimal digits
  int EditorGadget = 0;  // the editor gadget's number; 0 for the project information tab
  int CurrentLine = 1;
  int CurrentLineOld = 1;
  int ParserDataChanged = 0;
  int CurrentColumnBytes = 1;
  int CurrentColumnChars = 1;
  int CurrentColumnDisplay = 1;
  int ProcedureBrowserScroll = 0;
  ParserData Parser;
  QStringList UnknownIDEOptionsList;
  int ScintillaModified = 0;
  int DisplayModified = 0;
  int ModifiedSinceUpdate = 0;
  int ToggleFolds = 0;
  std::array<int, kLineHistorySize> LineHistory{};
  int ErrorLog = 0;
  int LogSize = 0;
  std::array<QString, kMaxLogLines> LogLines;
  int DebuggerID = 0;
  tw::ide::ProjectFile* ProjectFile = nullptr;  // the project's entry for this file, when it belongs to the project
  QString HistoryName;
  int ExcludeFromHistory = 0;
  int FreshFile = 0;
  int FormCodeView = 0;  // a form whose code, not its design, is shown
};

// The open sources in tab order: the element index is the tab index.
extern std::vector<std::unique_ptr<SourceFile>> OpenSources;
// The source shown in the editor area; null while none exists.
extern SourceFile* ActiveSource;
// The project information pseudo-source (first of OpenSources while a project is open).
extern SourceFile* ProjectInfoSource;
// Temporary files written for the compiler and tools, deleted at exit.
extern QStringList TempFiles;

// What a new source takes from the compiler defaults of the preferences, with the fixed
// values of a new record (empty current directory and purifier granularity, folds expanded,
// not on disk). ID, FileName and IsCode are the caller's.
void ApplyNewSourceDefaults(SourceFile& source, const CompilerDefaults& defaults);

// The index of the source in OpenSources, -1 when it is not there.
int SourceIndex(const SourceFile* source);

}  // namespace tw::ide
