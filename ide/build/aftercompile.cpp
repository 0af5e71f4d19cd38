/*
 * Runs the two windows that can follow a compile, a list of warnings and a viewer for the lines of
 * a macro error, and connects them to the compile commands. InstallAfterCompile keeps the
 * preference file and the services in one shared state, reads the settings and fills the hooks
 * that open the windows. Window events then arrive through AfterCompileWindowEvents, which picks
 * the handler by window number. Window sizes live in afterCompileSettings() during a session:
 * opening a window reads them, and closing it stores them there and in the preference file.
 */
#include "aftercompile.h"

#include "buildwindow.h"
#include "createappwindow.h"
#include "optionswindow.h"

#include "catalog.h"
#include "compilerlists.h"
#include "compilerui.h"
#include "editorsettings.h"
#include "errorlog.h"
#include "macroindent.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "quickhelp.h"
#include "scintilla.h"
#include "services/services.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "preferencefile.h"
#include "ui_utilities.h"

#include <QTreeWidget>
#include <algorithm>

namespace tw::ide {

namespace {

// Return and Escape are bound to these menu items, so both keys reach the event handlers as a
// MenuEvent and close the window.
constexpr int kWarningsCloseItem = 792;
constexpr int kMacroErrorCloseItem = 791;
constexpr int kReturnKey = 13, kEscapeKey = 27;

// Borrowed pointers, none owned here. The first two are null until InstallAfterCompile runs, and
// the code that uses them checks for that.
struct AfterCompileState {
  PreferenceFile* preferences = nullptr;
  Services* services = nullptr;
  SourceFile* warningsSource = nullptr;  // the active source when the window opened
};
AfterCompileState& state() {
  static AfterCompileState s;
  return s;
}

QString Text(const char* group, const char* key) { return Language(QLatin1String(group), QLatin1String(key)); }

// The Close button at the bottom centre, at least 80 wide; the first gadget fills the rest.
void LayoutWithCloseButton(int window, int content, int button) {
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  const int bw = std::max(RequiredWidth(button), 80), bh = RequiredHeight(button);
  // With a 470 x 180 window and an 80 x 25 button, the button lands at 195,145 and the content
  // gets 460 x 130, which leaves 10 pixels between them. The max keeps the content height from
  // going negative in a very low window.
  qv::ResizeGadget(button, (W - bw) / 2, H - bh - 10, bw, bh);
  qv::ResizeGadget(content, 5, 5, W - 10, std::max(H - bh - 25, 0));
}

// Reads the live window, so it has to run before CloseWindow. The settings are updated even
// without a preference file, so a reopened window still gets the last geometry.
void StoreWarningsGeometry() {
  AfterCompileSettings& s = afterCompileSettings();
  s.WarningX = qv::WindowX(WINDOW_Warnings);
  s.WarningY = qv::WindowY(WINDOW_Warnings);
  s.WarningWidth = qv::WindowWidth(WINDOW_Warnings);
  s.WarningHeight = qv::WindowHeight(WINDOW_Warnings);
  if (PreferenceFile* f = state().preferences) {
    f->set("MiscWindows", "WarningX", s.WarningX);
    f->set("MiscWindows", "WarningY", s.WarningY);
    f->set("MiscWindows", "WarningWidth", s.WarningWidth);
    f->set("MiscWindows", "WarningHeight", s.WarningHeight);
  }
}

void CloseWarningsWindow() {
  // Cleared before the early return, so no source stays remembered even when the window is not
  // open.
  state().warningsSource = nullptr;
  if (!qv::IsWindow(WINDOW_Warnings)) return;
  StoreWarningsGeometry();
  qv::CloseWindow(WINDOW_Warnings);
  FocusEditor();
}

void GoToWarningLine(int line) {
  GoToLine(line, 5);
  SelectLineRange(line, 1, line, -1);
}

// Rows are filled in the order of CompilerWarnings(), so the row number is also the index; a row
// outside the list is ignored.
void GoToWarning(int row) {
  const std::vector<CompilerWarning>& warnings = CompilerWarnings();
  if (row < 0 || row >= int(warnings.size())) return;
  // A copy, so the steps below do not depend on the list staying unchanged while sources are
  // switched or loaded.
  const CompilerWarning w = warnings[size_t(row)];
  SourceFile* remembered = state().warningsSource;
  if (w.WarningFile.isEmpty()) {
    // A warning of an unsaved source: back into it while it is still open.
    if (remembered && SourceIndex(remembered) >= 0 && w.WarningLine != -1) {
      // GoToWarningLine takes no source, so the right one must be active first. The remembered
      // pointer was looked up among the open sources before this use.
      if (remembered != ActiveSource) editorHost().ChangeActiveSource(remembered, nullptr);
      GoToWarningLine(w.WarningLine);
    }
    return;
  }
  Services* services = state().services;
  // Without services, or when the file does not load, the cursor stays where it is instead of
  // jumping in some other source.
  if (!services || !services->files->LoadSourceFile(w.WarningFile, 1, 1)) return;
  // Line -1 means the warning has no position; the file is still opened.
  if (w.WarningLine != -1) GoToWarningLine(w.WarningLine);
}

void StoreMacroErrorGeometry() {
  AfterCompileSettings& s = afterCompileSettings();
  // With MemorizeWindow at 0 neither the settings nor the file change, so the next window opens at
  // the size read earlier.
  if (!s.MemorizeWindow) return;
  s.MacroErrorWidth = qv::WindowWidth(WINDOW_MacroError);
  s.MacroErrorHeight = qv::WindowHeight(WINDOW_MacroError);
  if (PreferenceFile* f = state().preferences) {
    f->set("MacroErrorWindow", "Width", s.MacroErrorWidth);
    f->set("MacroErrorWindow", "Height", s.MacroErrorHeight);
  }
}

void CloseMacroErrorWindow() {
  if (!qv::IsWindow(WINDOW_MacroError)) return;
  StoreMacroErrorGeometry();
  qv::CloseWindow(WINDOW_MacroError);
}

// The lists and the editor's view of them after the default compiler said "READY".
void CompilerReadyRefresh() {
  CompilerSession& session = compilerSession();
  // No current compiler counts as the default one. When another compiler is current, the lists
  // already loaded stay as they are.
  if (session.CurrentCompiler && session.CurrentCompiler != &session.DefaultCompiler) return;
  LoadCompilerFunctionList(session, compilerListsModel());
  LoadCompilerStructureLists(session, compilerListsModel());
  BuildConstantHints();
}

// Static because SetCompilerLists receives its address, which has to stay valid after
// InstallAfterCompile returns.
ModelCompilerLists& editorView() {
  static ModelCompilerLists view(compilerListsModel());
  return view;
}

}  // namespace

AfterCompileSettings& afterCompileSettings() {
  static AfterCompileSettings settings;
  return settings;
}

void ReadAfterCompileSettings(const PreferenceFile& f) {
  // A fresh object supplies the fallback for each missing key, so the defaults are written only
  // once, in the struct.
  const AfterCompileSettings d;
  AfterCompileSettings& s = afterCompileSettings();
  s.WarningX = f.intValue("MiscWindows", "WarningX", d.WarningX);
  s.WarningY = f.intValue("MiscWindows", "WarningY", d.WarningY);
  s.WarningWidth = f.intValue("MiscWindows", "WarningWidth", d.WarningWidth);
  s.WarningHeight = f.intValue("MiscWindows", "WarningHeight", d.WarningHeight);
  s.MacroErrorWidth = f.intValue("MacroErrorWindow", "Width", d.MacroErrorWidth);
  s.MacroErrorHeight = f.intValue("MacroErrorWindow", "Height", d.MacroErrorHeight);
  s.MemorizeWindow = f.intValue("Global", "MemorizeWindow", d.MemorizeWindow);
  ErrorLogSettings& log = errorLogSettings();
  log.LogTimeStamp = f.intValue("Debugger", "LogTimeStamp", 1);
  log.AlwaysHideLog = f.intValue("Global", "AlwaysHideLog", 0);
}

// A width of 470 gives 260; from 390 downwards the result stays 180. The 210 covers the Line and
// File columns (40 + 140) and leaves 30 over.
int WarningColumnWidth(int warningWidth) { return std::max(warningWidth - 210, 180); }

void ClearCompilerWarnings() {
  // The window goes first, because its rows are indexes into the list that is emptied next.
  if (qv::IsWindow(WINDOW_Warnings)) CloseWarningsWindow();
  CompilerWarnings().clear();
}

void OpenWarningsWindow() {
  // Closing an open window stores its geometry, so the new one appears in the same place. It also
  // clears warningsSource, which is why the active source is remembered only afterwards.
  if (qv::IsWindow(WINDOW_Warnings)) CloseWarningsWindow();
  state().warningsSource = ActiveSource;
  const AfterCompileSettings& s = afterCompileSettings();
  const int owner = qv::IsWindow(WINDOW_Main) ? int(WINDOW_Main) : qv::Any;
  std::uint32_t flags = qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowSizeGadget | qv::WindowInvisible;
  // -1 is the default and stands for no stored position; one such coordinate is enough to centre
  // the window.
  if (s.WarningX == -1 || s.WarningY == -1) flags |= qv::WindowWindowCentered;
  if (!qv::OpenWindow(WINDOW_Warnings, s.WarningX, s.WarningY, s.WarningWidth, s.WarningHeight,
                      Text("Misc", "WarningsTitle"), flags, owner))
    return;
  qv::UseGadgetList(WINDOW_Warnings);
  // The positions given here are provisional: LayoutWithCloseButton sets the final ones from the
  // button's required size.
  qv::ListIconGadget(GADGET_Warnings_List, 5, 5, s.WarningWidth - 10, s.WarningHeight - 40, Text("Compiler", "Warning"),
                     WarningColumnWidth(s.WarningWidth), qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  qv::AddGadgetColumn(GADGET_Warnings_List, 1, Text("Misc", "Line"), 40);
  qv::AddGadgetColumn(GADGET_Warnings_List, 2, Text("Misc", "File"), 140);
  qv::ButtonGadget(GADGET_Warnings_Close, 5, s.WarningHeight - 30, 80, 25, Text("Misc", "Close"), qv::ButtonDefault);
  qv::AddKeyboardShortcut(WINDOW_Warnings, kReturnKey, kWarningsCloseItem);
  qv::AddKeyboardShortcut(WINDOW_Warnings, kEscapeKey, kWarningsCloseItem);
  for (const CompilerWarning& w : CompilerWarnings()) {
    const QString line = w.WarningLine == -1 ? QString() : QString::number(w.WarningLine);
    // The line breaks separate the three columns: message, line and file. A warning without a
    // position gets an empty line cell.
    qv::AddGadgetItem(GADGET_Warnings_List, -1, w.WarningMessage + '\n' + line + '\n' + w.WarningDisplayFile);
  }
  // Done while the window is still invisible, so a correction of the stored position is not seen.
  EnsureWindowVisible(WINDOW_Warnings);
  qv::HideWindow(WINDOW_Warnings, false);
  LayoutWithCloseButton(WINDOW_Warnings, GADGET_Warnings_List, GADGET_Warnings_Close);
  qv::SetActiveWindow(WINDOW_Warnings);
  qv::SetActiveGadget(GADGET_Warnings_Close);
}

void WarningsWindowEvents(int event) {
  switch (event) {
    case qv::SizeWindowEvent:
      LayoutWithCloseButton(WINDOW_Warnings, GADGET_Warnings_List, GADGET_Warnings_Close);
      break;
    case qv::CloseWindowEvent:
      CloseWarningsWindow();
      break;
    case qv::MenuEvent:
      if (qv::EventMenu() == kWarningsCloseItem) CloseWarningsWindow();
      break;
    case qv::GadgetEvent:
      if (qv::EventGadget() == GADGET_Warnings_Close) CloseWarningsWindow();
      else if (qv::EventGadget() == GADGET_Warnings_List && qv::EventType() == qv::EventTypeLeftDoubleClick)
        GoToWarning(qv::GetGadgetState(GADGET_Warnings_List));
      break;
    default:
      break;
  }
}

// Puts the current catalog texts into an open window; the warning rows keep theirs. The layout is
// repeated because a new button label can need another width.
void UpdateWarningsWindowTexts() {
  if (!qv::IsWindow(WINDOW_Warnings)) return;
  qv::SetWindowTitle(WINDOW_Warnings, Text("Misc", "WarningsTitle"));
  if (auto* list = qobject_cast<QTreeWidget*>(qv::gadgetWidget(GADGET_Warnings_List)))
    list->setHeaderLabels({Text("Compiler", "Warning"), Text("Misc", "Line"), Text("Misc", "File")});
  qv::SetGadgetText(GADGET_Warnings_Close, Text("Misc", "Close"));
  LayoutWithCloseButton(WINDOW_Warnings, GADGET_Warnings_List, GADGET_Warnings_Close);
}

void CloseWarningsWindowOf(const SourceFile& source) {
  // Only the addresses are compared. Afterwards the state holds no pointer to the source that is
  // closing.
  if (state().warningsSource == &source) CloseWarningsWindow();
}

void OpenMacroErrorWindow(int macroLine, const QStringList& lines) {
  // Stores the size of an open window first, so the new one can take it over.
  CloseMacroErrorWindow();
  const AfterCompileSettings& s = afterCompileSettings();
  const int owner = qv::IsWindow(WINDOW_Main) ? int(WINDOW_Main) : qv::Any;
  if (!qv::OpenWindow(WINDOW_MacroError, 0, 0, s.MacroErrorWidth, s.MacroErrorHeight, Text("Misc", "MacroErrorTitle"),
                      qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowSizeGadget | qv::WindowInvisible |
                          qv::WindowScreenCentered,
                      owner))
    return;
  qv::UseGadgetList(WINDOW_MacroError);
  CreateOutputScintilla(GADGET_MacroError_Scintilla, 5, 5, s.MacroErrorWidth - 10, s.MacroErrorHeight - 40, false);
  qv::ButtonGadget(GADGET_MacroError_Close, 5, s.MacroErrorHeight - 30, 80, 25, Text("Misc", "Close"), qv::ButtonDefault);
  qv::AddKeyboardShortcut(WINDOW_MacroError, kReturnKey, kMacroErrorCloseItem);
  qv::AddKeyboardShortcut(WINDOW_MacroError, kEscapeKey, kMacroErrorCloseItem);
  const EditorSettings& e = editorSettings();
  // The result carries its own error line along with the new text, so the code below uses
  // text.errorLine and not macroLine.
  const MacroErrorText text = ReindentMacroLines(lines, macroLine, e.RealTab != 0, e.TabLength);
  SetViewerText(GADGET_MacroError_Scintilla, text.text.toUtf8(), 1);
  LayoutWithCloseButton(WINDOW_MacroError, GADGET_MacroError_Scintilla, GADGET_MacroError_Close);
  qv::HideWindow(WINDOW_MacroError, false);
  ScintillaEditor view(GADGET_MacroError_Scintilla);
  const int line = std::clamp(text.errorLine - 1, 0, std::max(view.LineCount() - 1, 0));
  view.LineScroll(0, line - 5 - view.FirstVisibleLine());
  view.EnsureVisible(line);
  view.SetSelection(view.PositionFromLine(line), view.LineEndPosition(line));
  FocusMacroErrorWindow();
}

void MacroErrorWindowEvents(int event) {
  switch (event) {
    case qv::SizeWindowEvent:
      LayoutWithCloseButton(WINDOW_MacroError, GADGET_MacroError_Scintilla, GADGET_MacroError_Close);
      break;
    case qv::CloseWindowEvent:
      CloseMacroErrorWindow();
      break;
    case qv::MenuEvent:
      if (qv::EventMenu() == kMacroErrorCloseItem) CloseMacroErrorWindow();
      break;
    case qv::GadgetEvent:
      if (qv::EventGadget() == GADGET_MacroError_Close) CloseMacroErrorWindow();
      break;
    default:
      break;
  }
}

// Besides the texts, the viewer's styles are applied again; the macro lines themselves stay.
void UpdateMacroErrorWindowTexts() {
  if (!qv::IsWindow(WINDOW_MacroError)) return;
  qv::SetWindowTitle(WINDOW_MacroError, Text("Misc", "MacroErrorTitle"));
  qv::SetGadgetText(GADGET_MacroError_Close, Text("Misc", "Close"));
  ApplyViewerStyles(GADGET_MacroError_Scintilla);
  LayoutWithCloseButton(WINDOW_MacroError, GADGET_MacroError_Scintilla, GADGET_MacroError_Close);
}

bool FocusMacroErrorWindow() {
  if (!qv::IsWindow(WINDOW_MacroError)) return false;
  qv::SetActiveWindow(WINDOW_MacroError);
  qv::SetActiveGadget(GADGET_MacroError_Close);
  return true;
}

// Also serves the build, compiler options and create-app windows. True means the window belongs
// here, even if its handler ignored the event.
bool AfterCompileWindowEvents(int window, int event) {
  if (window == WINDOW_Warnings) WarningsWindowEvents(event);
  else if (window == WINDOW_MacroError) MacroErrorWindowEvents(event);
  else if (window == WINDOW_Build) BuildWindowEvents(event);
  else if (window == WINDOW_Option) CompilerOptionsWindowEvents(event);
  else if (window == WINDOW_CreateApp) CreateAppWindowEvents(event);
  else return false;
  return true;
}

void InstallAfterCompile(PreferenceFile& preferences, Services& services) {
  // Only the addresses are kept, so both objects must outlive every use of these windows.
  state().preferences = &preferences;
  state().services = &services;
  ReadAfterCompileSettings(preferences);
  BuildHooks& h = buildHooks();
  h.addBuildLogLine = [](const QString& text, int data) { AddBuildLogLine(text, data); };
  h.buildWindowOpen = [] { return IsBuildWindowOpen(); };
  h.buildAllTargets = [] { BuildAllTargets(); };
  h.buildSingleTarget = [](int index) { BuildSingleTarget(index); };
  h.openCompilerOptions = [](bool project, int target) { OpenCompilerOptionsWindow(project, target); };
  h.compilerOptionsOpen = [] { return IsCompilerOptionsWindowOpen(); };
  h.openCreateApp = [](CompileTarget& target, bool project) { OpenCreateAppWindow(target, project); };
  h.createAppForActiveSource = [] { CreateAppForActiveSource(); };
  // ActiveSource is read when the hook runs, so the line goes to the source active at that moment,
  // not at installation.
  h.addErrorLogLine = [](const QString& text) { AddErrorLogLine(ActiveSource, text, errorLogSettings().clock()); };
  // The entries are removed first, since the refill and the update of the actions should see the
  // log already cleared.
  h.clearErrorLog = [] {
    ClearErrorLogOf(ActiveSource);
    RefillErrorLog();
    UpdateErrorLogActions();
  };
  h.openWarningsWindow = OpenWarningsWindow;
  h.openMacroErrorWindow = OpenMacroErrorWindow;
  h.focusMacroErrorWindow = FocusMacroErrorWindow;
  h.compilerReadyRefresh = CompilerReadyRefresh;
  SetCompilerLists(&editorView());
}

}  // namespace tw::ide
