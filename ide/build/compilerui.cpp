/*
 * Connects the standby compiler and the compile steps to the IDE's windows, menus, preferences and
 * hooks. Three adapters do this: one serves the compiler session, one takes the output of a
 * compile, and one supplies what a compile request needs. Calls enter through the service in the
 * last part, go on to the session or the compile functions, and come back through the adapters to
 * open, fill and close the compile window. The session, the hook table, the preferences record and
 * the run mode are shared state. StartCompiler sets the run mode, the host and the session's
 * settings before it starts the process, so it has to come first.
 */
#include "compilerui.h"

#include "buildtargets.h"
#include "project.h"
#include "projecttargets.h"
#include "targetfile.h"

#include "buildtext.h"
#include "catalog.h"
#include "compiletarget.h"
#include "environment.h"
#include "errorlog.h"
#include "mainfilesettings.h"
#include "numbers.h"
#include "os/files.h"
#include "os/paths.h"
#include "qv.h"
#include "ui_utilities.h"

#include <QTimer>
#include <unistd.h>

namespace tw::ide {

namespace {

constexpr int kMainMenu = 0;
constexpr int kMainToolBar = 0;
// Items 52 and 54 also exist as toolbar buttons, so both lists must change together when such a
// command is added or renumbered.
constexpr int kCompileItems[] = {86, 59, 52, 54};
constexpr int kCompileButtons[] = {52, 54};

struct RunMode {
  bool build = false;
  bool quiet = false;
};
RunMode& runMode() {
  static RunMode mode;
  return mode;
}

// The compile window's measured heights.
struct CompilerWindowSizes {
  // Both heights are 0 until OpenCompilerWindow has measured the gadgets. They outlive the window,
  // because the Details button needs them later to switch between the two sizes.
  int smallHeight = 0;
  int largeHeight = 0;
};
CompilerWindowSizes& windowSizes() {
  static CompilerWindowSizes sizes;
  return sizes;
}

// Without withStructureViewer, item 86 keeps its state. Closing the compile window uses that form
// because opening it does not disable 86; a compiler start or stop goes through the host and
// switches all four items.
void EnableCompileItems(bool enable, bool withStructureViewer) {
  if (!qv::IsWindow(WINDOW_Main)) return;
  for (int item : kCompileItems) {
    if (item == 86 && !withStructureViewer) continue;
    qv::DisableMenuItem(kMainMenu, item, !enable);
  }
  for (int button : kCompileButtons) qv::DisableToolBarButton(kMainToolBar, button, !enable);
}

void FocusEditor() {
  if (buildHooks().focusEditor) buildHooks().focusEditor();
}

// A set hook takes the line over completely; the gadget is the fallback when there is no hook, and
// without either the line is dropped.
void AddErrorLogLine(const QString& text) {
  if (buildHooks().addErrorLogLine) buildHooks().addErrorLogLine(text);
  else if (qv::IsGadget(GADGET_ErrorLog)) qv::AddGadgetItem(GADGET_ErrorLog, -1, text);
}

class IdeHost : public CompilerHost {
 public:
  bool buildWindowOpen() override { return buildHooks().buildWindowOpen && buildHooks().buildWindowOpen(); }
  void addBuildLogLine(const QString& text, int data) override {
    if (buildHooks().addBuildLogLine) buildHooks().addBuildLogLine(text, data);
  }
  bool buildMode() override { return runMode().build; }
  bool quiet() override { return runMode().quiet; }
  // Outside build mode one step lasts at most about 10 ms, so the caller's loop can check its own
  // time limit and the abort flag between steps. Build mode has no windows to serve and just
  // sleeps 50 ms.
  void waitStep() override {
    if (runMode().build) {
      ::usleep(50 * 1000);
      return;
    }
    // Output of the compiler ends the wait at once; window events are dispatched as they come.
    const int fd = compilerSession().CompilerProcess.outputDescriptor();
    qv::WakeOnReadable(fd, true);
    const int event = frameHooks().waitWindowEvent ? frameHooks().waitWindowEvent(10) : qv::WaitWindowEvent(10);
    // The watch is removed before the event is dispatched, using the descriptor saved above. A
    // handler may stop or restart the compiler, and the old descriptor must not still be watched
    // by then.
    qv::WakeOnReadable(fd, false);
    if (event && frameHooks().dispatchEvent) frameHooks().dispatchEvent(event);
    // This runs even when the wait ended without an event, so a pending click does not have to
    // wait for further input.
    if (frameHooks().handlePendingEditorClick) frameHooks().handlePendingEditorClick();
  }
  void flushEvents() override {
    if (!runMode().build) FlushEvents();
  }
  void printLine(const QString& text) override { std::printf("%s\n", text.toUtf8().constData()); }
  void showMessage(const QString& title, const QString& text, int flags) override {
    tw::ide::ShowMessage(title, text, flags);
  }
  void addErrorLogLine(const QString& text) override { AddErrorLogLine(text); }
  void closeCompilerWindow() override { CloseCompilerWindow(); }
  // std::exit does not return: local objects of the callers are not destroyed, while static ones
  // such as the host are.
  void endProgram(int exitCode) override {
    std::fflush(stdout);
    std::exit(exitCode);
  }
  void enableCompileItems(bool enable) override { EnableCompileItems(enable, true); }
  // A zero timer runs the call when control is back in the Qt event loop, not inside the current
  // handler. A restart requested from deep within a wait therefore does not run on top of that
  // wait.
  void afterCurrentEvent(std::function<void()> call) override { QTimer::singleShot(0, std::move(call)); }
  void handleCompilerReady() override {
    EnableCompileItems(true, true);
    // Set before the hooks run, so that code called from them already finds the compiler ready.
    compilerSession().CompilerReady = true;
    if (buildHooks().compilerReadyRefresh) buildHooks().compilerReadyRefresh();
    CompilerSession& c = compilerSession();
    // An unset CurrentCompiler counts as the default one. When an extra compiler has become ready,
    // the hook is not called, since the version text passed on is that of the default compiler.
    if (buildHooks().defaultCompilerReady && (!c.CurrentCompiler || c.CurrentCompiler == &c.DefaultCompiler))
      buildHooks().defaultCompilerReady(c.DefaultCompiler.VersionText);
  }
};

class IdeOutput : public CompileOutput {
 public:
  // Build mode wins over BuildInProgress: a command line build prints to the console even while
  // targets are being built. Otherwise a running build writes to its log, and a single compile
  // uses the compile window.
  Mode mode() override {
    if (runMode().build) return Mode::Console;
    return compilerSession().BuildInProgress ? Mode::BuildLog : Mode::Ide;
  }
  bool quiet() override { return runMode().quiet; }
  void printLine(const QString& text) override { std::printf("%s\n", text.toUtf8().constData()); }
  void addBuildLogLine(const QString& text, int data) override {
    if (buildHooks().addBuildLogLine) buildHooks().addBuildLogLine(text, data);
  }
  int addBuildWarning(const QString& file, int line, int isWarning) override {
    BuildWarnings().push_back({file, line, isWarning});
    // The result is the index of the entry just added: with three warnings stored, the new one
    // makes four and 3 is returned. Removing or reordering entries would make indexes handed out
    // earlier point elsewhere.
    return int(BuildWarnings().size()) - 1;
  }
  void setCompilerStatus(const QString& text) override {
    if (qv::IsGadget(GADGET_Compiler_Text)) qv::SetGadgetText(GADGET_Compiler_Text, text);
  }
  void addCompilerWindowLine(const QString& text) override { AddCompilerWindowLine(text); }
  void setCompilerProgress(int value) override {
    if (qv::IsGadget(GADGET_Compiler_Progress)) qv::SetGadgetState(GADGET_Compiler_Progress, value);
  }
  // Hiding is not closing: the gadgets still exist and accept text, and the main window stays
  // disabled until CloseCompilerWindow runs.
  void hideCompilerWindow() override {
    if (qv::IsWindow(WINDOW_Compiler)) qv::HideWindow(WINDOW_Compiler, true);
  }
  void closeCompilerWindow() override { CloseCompilerWindow(); }
  void clearCompilerBusy() override { compilerSession().CompilerBusy = false; }
  void addErrorLogLine(const QString& text) override { AddErrorLogLine(text); }
  void addCompilerWarning(const CompilerWarning& warning) override { CompilerWarnings().push_back(warning); }
  void openWarningsWindow() override {
    if (buildHooks().openWarningsWindow) buildHooks().openWarningsWindow();
  }
  void showErrorPosition(const QString& file, int line) override {
    if (buildHooks().showErrorPosition) buildHooks().showErrorPosition(file, line);
  }
  void openMacroErrorWindow(int line, const QStringList& lines) override {
    if (buildHooks().openMacroErrorWindow) buildHooks().openMacroErrorWindow(line, lines);
  }
  bool displayErrorWindow() override { return buildPreferences().DisplayErrorWindow != 0; }
  void showMessage(const QString& title, const QString& text, int flags) override {
    tw::ide::ShowMessage(title, text, flags);
  }
  // The macro error window gets the focus first. The editor gets it when that hook is unset or
  // reports false.
  void focusAfterError() override {
    if (!(buildHooks().focusMacroErrorWindow && buildHooks().focusMacroErrorWindow())) FocusEditor();
  }
  void focusEditor() override { FocusEditor(); }
};

// An unset hook gives a plain answer: a null source, false for a save, or no action. Callers
// therefore have to handle a null source and a failed save as normal results.
class IdeRequests : public CompileRequestHost {
 public:
  CompileTarget* activeSource() override { return buildHooks().activeSource ? buildHooks().activeSource() : nullptr; }
  bool saveSourceCopy(const QString& path) override {
    return buildHooks().saveSourceCopy && buildHooks().saveSourceCopy(path);
  }
  bool readSourceSettings(CompileTarget& target, const QByteArray& bytes) override {
    return ReadMainFileSettings(target, bytes, buildPreferences().SaveSettingsMode);
  }
  bool appendSourceSettings(const CompileTarget& target, const QString& path) override {
    return AppendMainFileSettings(target, path, buildPreferences().SaveSettingsMode);
  }
  void runToolsForTrigger(int trigger, CompileTarget& target) override {
    if (buildHooks().runToolsForTrigger) buildHooks().runToolsForTrigger(trigger, target);
  }
  void openCompilerWindow() override { OpenCompilerWindow(); }
  CompileOutput& output() override { return ideCompileOutput(); }
  void clearErrorLog() override {
    if (buildHooks().clearErrorLog) buildHooks().clearErrorLog();
    else if (qv::IsGadget(GADGET_ErrorLog)) qv::ClearGadgetItems(GADGET_ErrorLog);
  }
  void saveSourcesBeforeCompile() override {
    if (buildHooks().saveSourcesBeforeCompile) buildHooks().saveSourcesBeforeCompile();
  }
  bool saveActiveSource() override { return buildHooks().saveActiveSource && buildHooks().saveActiveSource(); }
  void setActiveSourceModified() override {
    if (buildHooks().setActiveSourceModified) buildHooks().setActiveSourceModified();
  }
  CompileTarget* openSource(const QString& path) override {
    return buildHooks().openSource ? buildHooks().openSource(path) : nullptr;
  }
  void markSourceCounted(CompileTarget& source) override {
    if (buildHooks().markSourceCounted) buildHooks().markSourceCounted(source);
  }
  void registerTempFile(const QString& path) override { RegisterTempFile(path); }
  void runCompiledApp(CompileTarget& target, int compiled) override {
    if (buildHooks().runCompiledApp) buildHooks().runCompiledApp(target, compiled);
  }
  QString temporaryFolder() override { return tw::ide::environment().temporaryFolder; }
  QString projectFolder() override { return Project.ProjectOpen ? Project.ProjectFolder() : QString(); }
  void refreshProjectInfo() override {
    if (buildHooks().refreshProjectInfo) buildHooks().refreshProjectInfo();
  }
  bool autoClearLog() override { return buildPreferences().AutoClearLog != 0; }
  bool autoSave() override { return buildPreferences().AutoSave != 0; }
  int saveSettingsMode() override { return buildPreferences().SaveSettingsMode; }
};

// Just the height is passed on; position and width are left as Ignore, so the window stays where
// the user moved it. The measured heights must be there, so the window has to be opened through
// OpenCompilerWindow first.
void ResizeCompilerWindow(bool large) {
  const CompilerWindowSizes& s = windowSizes();
  qv::ResizeWindow(WINDOW_Compiler, qv::Ignore, qv::Ignore, qv::Ignore, large ? s.largeHeight : s.smallHeight);
}

}  // namespace

namespace {
Preferences defaultRecord;
// Never null: a null argument to SetBuildPreferences selects the default record again. The pointer
// is kept without a copy, so a record passed in must live as long as it is in use.
Preferences* buildRecord = &defaultRecord;
}  // namespace

Preferences& buildPreferences() { return *buildRecord; }

void SetBuildPreferences(Preferences* prefs) { buildRecord = prefs ? prefs : &defaultRecord; }

BuildHooks& buildHooks() {
  static BuildHooks hooks;
  return hooks;
}

std::vector<CompilerWarning>& CompilerWarnings() {
  static std::vector<CompilerWarning> warnings;
  return warnings;
}

CompilerHost& ideCompilerHost() {
  static IdeHost host;
  return host;
}

CompileOutput& ideCompileOutput() {
  static IdeOutput output;
  return output;
}

CompileRequestHost& ideCompileRequests() {
  static IdeRequests requests;
  return requests;
}

// Closes the windows left from the previous compile, builds the compile window invisibly, measures
// and lays it out, then shows it and blocks the main window. CloseCompilerWindow is the
// counterpart.
void OpenCompilerWindow() {
  CompilerSession& session = compilerSession();
  // The close is posted as an event, so it needs a dispatcher to act on it. It is flushed before
  // the list below is cleared, so the window is handled while its warnings still exist.
  if (qv::IsWindow(WINDOW_Warnings) && frameHooks().dispatchEvent) {
    qv::PostEvent(qv::CloseWindowEvent, WINDOW_Warnings, 0);
    FlushEvents();
  }
  CompilerWarnings().clear();
  if (qv::IsWindow(WINDOW_MacroError)) {
    qv::PostEvent(qv::CloseWindowEvent, WINDOW_MacroError, 0);
    FlushEvents();
  }
  const int owner = qv::IsWindow(WINDOW_Main) ? int(WINDOW_Main) : qv::Any;
  // If the window cannot be opened, the function ends before the main window is disabled or
  // CompilerBusy is set, but the old warnings are already gone.
  if (!qv::OpenWindow(WINDOW_Compiler, 0, 0, 400, 50, QStringLiteral("Tarnwick"),
                      qv::WindowTitleBar | qv::WindowNoCloseButton | qv::WindowInvisible | qv::WindowSizeGadget, owner))
    return;
  qv::UseGadgetList(WINDOW_Compiler);
  const QString compiling = CompilerText("Compiling");
  const int container = qv::ContainerGadget(qv::Any, 5, 5, 390, 40, qv::ContainerSingle);
  // The six-digit line count is there for measuring: the gadget gets the width of a long progress
  // text, so later counts fit. The short text is put back before the window is shown.
  qv::TextGadget(GADGET_Compiler_Text, 10, 10, 100, 20, compiling + "  (999999 " + CompilerText("Lines") + ")");
  qv::ButtonGadget(GADGET_Compiler_Details, 300, 10, 60, 20, CompilerText("Details"), qv::ButtonToggle);
  qv::CloseGadgetList();
  qv::ListViewGadget(GADGET_Compiler_List, 5, 50, 390, 250);
  qv::ProgressBarGadget(GADGET_Compiler_Progress, 5, 300, 300, 20, 0, 1000);
  qv::ButtonGadget(GADGET_Compiler_Abort, 320, 300, 60, 20, Language("Misc", "Abort"));

  const int tw = RequiredWidth(GADGET_Compiler_Text), th = RequiredHeight(GADGET_Compiler_Text);
  const int dw = std::max(RequiredWidth(GADGET_Compiler_Details), 60);
  const int aw = std::max(RequiredWidth(GADGET_Compiler_Abort), 60);
  const int bh = std::max({RequiredHeight(GADGET_Compiler_Details), RequiredHeight(GADGET_Compiler_Abort), 20});
  // The 40 covers 10 at the left, 10 between text and button, and 20 at the right. With a text of
  // 200 and a button of 60 that gives 300, so the minimum of 400 applies.
  const int W = std::max(dw + tw + 40, 400);
  const int T = 20 + std::max(th, bh);
  CompilerWindowSizes& sizes = windowSizes();
  sizes.smallHeight = T + 10;
  // With a text and button height of 20, T is 40, the small height 50 and the large one 335. The
  // list then runs from 55 to 305 and the bottom row from 310 to 330, leaving a margin of 5.
  // Changing the list height of 250 means changing 275 here and 260 below as well.
  sizes.largeHeight = T + bh + 275;
  qv::ResizeGadget(container, 5, 5, W - 10, T);
  qv::ResizeGadget(GADGET_Compiler_Text, 10, (T - th) / 2, tw, th);
  qv::ResizeGadget(GADGET_Compiler_Details, W - 20 - dw, 10, dw, sizes.smallHeight - 30);
  qv::ResizeGadget(GADGET_Compiler_List, 5, sizes.smallHeight + 5, W - 10, 250);
  // For W 400 and an Abort button of 60, the bar ends at 330 and the button runs from 335 to 395.
  qv::ResizeGadget(GADGET_Compiler_Progress, 5, sizes.smallHeight + 260, W - aw - 15, bh);
  qv::ResizeGadget(GADGET_Compiler_Abort, W - aw - 5, sizes.smallHeight + 260, aw, bh);

  // Opens in the size last chosen with the Details button, whose handler writes this preference.
  const bool large = buildPreferences().ShowCompilerProgress != 0;
  qv::SetGadgetState(GADGET_Compiler_Details, large ? 1 : 0);
  const int height = large ? sizes.largeHeight : sizes.smallHeight;
  int x = 0, y = 0;
  if (owner != qv::Any) {
    // Centres on the main window: at x 100 and width 1000, a window of 400 starts at 400. Without
    // a main window it opens at 0, 0.
    x = qv::WindowX(owner) + (qv::WindowWidth(owner, false) - W) / 2;
    y = qv::WindowY(owner) + (qv::WindowHeight(owner, false) - height) / 2;
  }
  qv::ResizeWindow(WINDOW_Compiler, x, y, W, height);
  qv::SetGadgetText(GADGET_Compiler_Text, compiling);
  AddCompilerWindowLine(compiling);
  qv::HideWindow(WINDOW_Compiler, false);

  if (qv::IsWindow(WINDOW_Main)) {
    // Item 86 is left alone here, which is why CloseCompilerWindow leaves it out when it enables
    // the others.
    qv::DisableMenuItem(kMainMenu, 59, true);
    for (int item : kCompileButtons) {
      qv::DisableMenuItem(kMainMenu, item, true);
      qv::DisableToolBarButton(kMainToolBar, item, true);
    }
    qv::DisableWindow(WINDOW_Main, true);
  }
  FlushEvents();
  session.CompilerBusy = true;
}

// While BuildInProgress is set, this clears just the busy flag, so the window stays for the next
// target and the main window stays blocked. The flag must be reset before the call that is meant
// to close the window.
void CloseCompilerWindow() {
  CompilerSession& session = compilerSession();
  if (!session.BuildInProgress) {
    if (qv::IsWindow(WINDOW_Compiler)) {
      qv::CloseWindow(WINDOW_Compiler);
      EnableCompileItems(true, false);
    }
    // Done even when there is no compile window, so the main window cannot stay blocked if that
    // window is already gone. Calling this twice has no further effect on it.
    if (qv::IsWindow(WINDOW_Main)) qv::DisableWindow(WINDOW_Main, false);
    FlushEvents();
  }
  session.CompilerBusy = false;
}

void AddCompilerWindowLine(const QString& text) {
  // Lines that arrive without an open compile window are dropped.
  if (!qv::IsGadget(GADGET_Compiler_List)) return;
  qv::AddGadgetItem(GADGET_Compiler_List, -1, text);
  ScrollGadgetToEnd(GADGET_Compiler_List);
}

void CompilerWindowEvents(int event) {
  if (event != qv::GadgetEvent) return;
  switch (qv::EventGadget()) {
    case GADGET_Compiler_Details: {
      const int state = qv::GetGadgetState(GADGET_Compiler_Details);
      // Stored at once, so the next compile opens in the same size.
      buildPreferences().ShowCompilerProgress = state;
      ResizeCompilerWindow(state != 0);
      break;
    }
    case GADGET_Compiler_Abort:
      // The flag is a request: while the compiler is busy, the code reading its answer has to
      // notice it and end the compile. With no compile under way nobody would, so the window is
      // closed right here.
      compilerSession().CompileAbortRequested = true;
      if (!compilerSession().CompilerBusy) CloseCompilerWindow();
      break;
    default:
      break;
  }
}

RunTarget RunTargetOf(const CompileTarget& target) {
  return {target.RunOutputFile, target.RunCompilerFolder, target.WebServerAddress, target.IsProject};
}

RunTarget IdeCompilerService::ActiveRunTarget() {
  const CompileTarget* active = ideCompileRequests().activeSource();
  // Without an active source the result is an empty record, not an error, so the caller has to
  // check its contents.
  return active ? RunTargetOf(*active) : RunTarget{};
}

bool IdeCompilerService::IsCompilerReady() { return compilerSession().CompilerReady; }
bool IdeCompilerService::IsCompilerBusy() { return compilerSession().CompilerBusy; }

TargetView IdeCompilerService::ActiveCompileTarget() {
  TargetView view;
  // The other fields are filled just when there is an active source; check present before relying
  // on them.
  if (CompileTarget* t = ideCompileRequests().activeSource()) {
    view.present = true;
    view.debugger = t->EnableDebugger != 0;
    view.isDefault = t->Default != 0;
    view.enabled = t->Enabled != 0;
  }
  return view;
}

// Replaces both choices and holds them for the next CompileRunActiveSource, which uses them up.
void IdeCompilerService::SetForceDebugger(int on, int off) { debugger_ = {on != 0, off != 0}; }

void IdeCompilerService::StartCompiler() {
  const LanguageSettings& ls = languageSettings();
  // Must precede the start: the session asks the host for build and quiet mode, and the host
  // answers from this record.
  runMode() = {ls.buildMode, ls.quiet};
  CompilerSession& s = compilerSession();
  s.host = &ideCompilerHost();
  s.installationFolder = tw::ide::environment().installationFolder;
  s.language = ls.currentLanguage;
  // The settings are copied into the session here. RestartCompiler below does not copy them again,
  // so a changed JDK preference reaches the session with the next call of this method.
  s.jdk = buildPreferences().JDK;
  s.StartCompiler(s.DefaultCompiler);
}

void IdeCompilerService::StopCompiler() { compilerSession().StopCompiler(); }

void IdeCompilerService::WaitCompilerReady() { compilerSession().WaitCompilerReady(false); }

void IdeCompilerService::DeleteTemporaryBuildFiles() {
  RunService::DeleteTemporaryBuildFiles();
  const QString folder = tw::ide::environment().temporaryFolder;
  tw::ide::DeleteTemporaryBuildFiles(folder);
  // The run's private folder goes with everything still in it.
  const std::string path = os::withoutTrailingSeparator(folder.toStdString());
  // The folder is deleted just when its own name begins with the prefix, so a shared temporary
  // folder survives: "/tmp/tarnwick-ab12/" goes, "/tmp/" stays. The trailing separator is removed
  // first so that the last folder name is compared. This step comes last because the deletions
  // above work on files inside that folder.
  if (os::filePart(path).rfind("tarnwick-", 0) == 0) os::deleteFolder(path);
}

void IdeCompilerService::CompileRunActiveSource(int check) {
  const DebuggerChoice debugger = debugger_;
  // Reset before the compile, not after it: events are dispatched while it runs, and a forced
  // debugger choice must count for one compile only.
  debugger_ = {};
  tw::ide::CompileRunActiveSource(ideCompileRequests(), compilerSession(), check != 0, debugger);
}

void IdeCompilerService::CompileRunProjectTarget(int check) {
  if (!ProjectDefaultTarget) return;
  tw::ide::CompileRunProjectTarget(ideCompileRequests(), compilerSession(), *ProjectDefaultTarget, check != 0);
}

void IdeCompilerService::RunProjectTarget() {
  CompilerSession& session = compilerSession();
  // Cleared before the checks, so it is false even when the method returns early.
  session.BuildInProgress = false;
  if (!session.CompilerReady || session.CompilerBusy) {
    tw::ide::ShowMessage(QStringLiteral("Tarnwick"), CompilerText("NotReady"), 0);
    return;
  }
  if (!ProjectDefaultTarget) return;
  CompileRequestHost& host = ideCompileRequests();
  if (host.autoClearLog()) host.clearErrorLog();
  // Recorded before the tools and the program start, so both find the output file of this target
  // and not that of an earlier compile.
  compileResults().LastOutputFile = ProjectDefaultTarget->RunOutputFile;
  host.runToolsForTrigger(5, *ProjectDefaultTarget);
  RunCompiledApp(RunTargetOf(*ProjectDefaultTarget), 0);
}

void IdeCompilerService::OpenCompilerOptionsWindow(int project, int target) {
  if (buildHooks().openCompilerOptions) buildHooks().openCompilerOptions(project != 0, target);
}

bool IdeCompilerService::IsCompilerOptionsWindowOpen() {
  return buildHooks().compilerOptionsOpen && buildHooks().compilerOptionsOpen();
}

void IdeCompilerService::OpenCreateAppWindow(int target, int flag) {
  // The range is checked on the signed value before the cast; -1 cast to size_t would become a
  // huge index.
  if (target < 0 || target >= int(ProjectTargets.size()) || !buildHooks().openCreateApp) return;
  buildHooks().openCreateApp(*ProjectTargets[std::size_t(target)], flag != 0);
}

void IdeCompilerService::CreateAppForActiveSource() {
  if (buildHooks().createAppForActiveSource) buildHooks().createAppForActiveSource();
}

void IdeCompilerService::BuildAllTargets() {
  if (buildHooks().buildAllTargets) buildHooks().buildAllTargets();
}

void IdeCompilerService::BuildSingleTarget(int target) {
  if (buildHooks().buildSingleTarget) buildHooks().buildSingleTarget(target);
}

int IdeCompilerService::TargetStateImage(int target) {
  // An index outside the list gives 0 instead of an image, so a caller may pass the index of a row
  // that no longer has a target.
  if (target < 0 || target >= int(ProjectTargets.size())) return 0;
  return CompilerTargetImage(tw::ide::TargetStateImage(*ProjectTargets[std::size_t(target)]));
}

void IdeCompilerService::RestartCompiler(int quiet) {
  CompilerSession& s = compilerSession();
  // Restarts with the default compiler, even if an extra compiler was the current one.
  s.RestartCompiler(s.DefaultCompiler, quiet != 0);
}

void IdeCompilerService::RefillErrorLog() { tw::ide::RefillErrorLog(); }
void IdeCompilerService::UpdateErrorLogActions() { tw::ide::UpdateErrorLogActions(); }

}  // namespace tw::ide
