/*
 * Turns an error or warning report of a running program into editor markers, log lines and a
 * status text. HandleDebuggerMessage opens the source that the line id names, marks the line
 * there, then builds the texts from the same line number and logs them. The marker functions work
 * through the debugger host and do nothing when there is no host or the source has no editor.
 */
#include "messages.h"

#include "catalog.h"
#include "debuggerhost.h"
#include "errorlog.h"

namespace tw::ide {
namespace {

// The null test matters while ProjectInfoSource is itself null, since a null source would
// otherwise equal it.
bool isProjectPage(const SourceFile* source) { return source && source == ProjectInfoSource; }

void deleteMarkers(SourceFile* source, std::initializer_list<int> markers) {
  DebuggerHost* host = debuggerHost();
  if (!host || !source || !source->EditorGadget) return;
  for (int marker : markers) host->DeleteAllMarkers(*source, marker);
  if (source == ActiveSource) host->RedrawEditor(*source);
}

// As the editor's MarkWarningLine, through the host.
void markWarningLine(int line1) {
  DebuggerHost* host = debuggerHost();
  if (!host || !ActiveSource || !ActiveSource->EditorGadget) return;
  host->AddMarker(*ActiveSource, line1 - 1, MarkerWarning);
  host->AddMarker(*ActiveSource, line1 - 1, MarkerWarningSymbol);
}

QString fileName(const QString& path) {
  QString name = path;
  name.replace('\\', '/');
  return name.section('/', -1);
}

}  // namespace

void AddErrorMarkers(int line1) {
  DebuggerHost* host = debuggerHost();
  if (!host || !ActiveSource || !ActiveSource->EditorGadget) return;
  host->AddMarker(*ActiveSource, line1 - 1, MarkerError);
  host->AddMarker(*ActiveSource, line1 - 1, MarkerErrorSymbol);
}

void ClearDebuggerMarkers(SourceFile* source) {
  deleteMarkers(source, {MarkerWarning, MarkerWarningSymbol, MarkerError, MarkerErrorSymbol});
}

void RemoveCurrentLineMarkers(SourceFile* source) {
  deleteMarkers(source, {MarkerCurrentLine, MarkerCurrentLineSymbol});
}

void ClearBreakpointMarkers(SourceFile* source) {
  deleteMarkers(source, {MarkerBreakpoint, MarkerBreakpointSymbol});
}

void RemoveBreakpointMarkers(int line) {
  DebuggerHost* host = debuggerHost();
  if (!host || !ActiveSource || !ActiveSource->EditorGadget) return;
  host->DeleteMarker(*ActiveSource, line, MarkerBreakpoint);
  host->DeleteMarker(*ActiveSource, line, MarkerBreakpointSymbol);
  host->RedrawEditor(*ActiveSource);
}

void AddDebuggerLogLine(DebuggerInstance* instance, const QString& text, const QDateTime& date) {
  if (!instance) return;
  // Each source that belongs to the program keeps the line in its own log (the project's
  // for a project file), so that the line is there again when the tab is shown again.
  // A line without a date has no time (the log's writer would stamp it with date 0).
  const int prefix = errorLogSettings().LogTimeStamp;
  if (!date.isValid()) errorLogSettings().LogTimeStamp = 0;
  for (auto& source : OpenSources)
    if (SourceBelongsToInstance(source.get(), instance)) AddErrorLogLine(source.get(), text, date);
  // LogTimeStamp is a shared setting: left at 0 it would strip the time from later dated lines as
  // well.
  errorLogSettings().LogTimeStamp = prefix;
}

void HandleDebuggerMessage(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance || (instance->Command != 8 && instance->Command != 38)) return;
  const bool error = instance->Command == 8;
  const int lineId = instance->Value1;
  // -1 names no line: nothing is marked and no line number is shown.
  const bool noLine = lineId == kNoLine;
  const QString file = noLine ? instance->MainFileName : SourceFileOfLine(instance, lineId);
  int line = LineIdLine(lineId);
  // A report without a line skips the opening. The order of the tests matters, since ActiveSource
  // has to be looked at after the opening, which may change it.
  if (!noLine && OpenDebuggedSourceFile(instance, lineId) && ActiveSource && !isProjectPage(ActiveSource)) {
    line = std::min(line, std::max(host->LineCount(*ActiveSource), 1));
    if (error) {
      // The current-line marker may sit in a different file of the program than the failing line,
      // so its open sources are gone through before the error is marked.
      for (auto& source : OpenSources)
        if (!isProjectPage(source.get()) && FindDebuggerOfSource(source.get()) == instance)
          RemoveCurrentLineMarkers(source.get());
      AddErrorMarkers(line);
      host->GoToLine(line + 1, -5);
    } else {
      markWarningLine(line);
    }
  }
  const QString kind = Language("Debugger", error ? "LogError" : "LogWarning");
  const QString lineWord = Language("Misc", "Line");
  // The name of a temporary compile copy is left out, so the text becomes "kind Line: 12" instead
  // of "kind name (Line: 12)".
  const QString shownFile = IsTemporaryCompileCopy(file) ? QString() : fileName(file);
  QString first;
  if (noLine) first = shownFile.isEmpty() ? kind : kind + " " + shownFile;
  else if (!shownFile.isEmpty()) first = kind + " " + shownFile + " (" + lineWord + ": " + QString::number(line) + ")";
  else first = kind + " " + lineWord + ": " + QString::number(line);
  const QDateTime date = QDateTime::fromSecsSinceEpoch(instance->TimeStamp);
  AddDebuggerLogLine(instance, first, date);
  AddDebuggerLogLine(instance, kind + " " + instance->Data, date);
  host->ShowStatusMessage(noLine ? instance->Data : lineWord + ": " + QString::number(line) + " - " + instance->Data, -1);
  if (!error) return;
  // Sources are released before the menu states are worked out, so that the menus reflect it.
  if (debuggerSettings().KillOnError) ReleaseDebuggedSources(instance);
  host->UpdateDebuggerMenuStates();
  host->BringMainWindowToFront();
}

}  // namespace tw::ide
