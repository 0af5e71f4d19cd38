/*
 * Ties the IDE's source files, project, history, external tools and file windows into one service
 * that the main window's menus and events can call. The constructor wires the parts together with
 * callbacks, so that a flow in one of them, such as a load or a save, reaches the tools, the
 * recent files and the history without knowing them. Calls then act on state shared across the
 * IDE, chiefly the active source, the open sources and the open project, and pass the real work to
 * the part concerned. Queries return plain view structs filled at the time of the call. For the
 * history, the database has to be opened first, the closing events recorded while the sources
 * still have their editors, and the session ended last.
 */
#include "sourceservice.h"

#include "catalog.h"
#include "compiletarget.h"
#include "errorlog.h"
#include "filemanager.h"
#include "filenames.h"
#include "filepatterns.h"
#include "findwindow.h"
#include "grepwindow.h"
#include "monitorwindow.h"
#include "numbers.h"
#include "programhost.h"
#include "qv.h"
#include "windowgeometry.h"
#include "compilerequest.h"
#include "projecttargets.h"

#include <cstdio>

namespace tw::ide {

// Members are initialised in the order the class declares them, not in the order written here, so
// the host, the monitor window and the menu must be declared ahead of the members that receive
// references to them. The callbacks capture this object and the caller's settings by address: the
// service must stay where it was built, and settings and prefs must outlive it.
SourceFilesService::SourceFilesService(std::unique_ptr<SourceHost> host, FileSettings& settings,
                                       Preferences& prefs, std::unique_ptr<RecentMenu> menu,
                                       ProjectWindowAccess projectAccess)
    : historyWindow(history, recorder, prefs),
      host_(std::move(host)),
      monitorWindow_(std::make_unique<ProgramMonitorWindow>()),
      menu_(std::move(menu)),
      files(*host_, settings),
      recent(prefs.RecentFiles, prefs.RecentProjects, prefs.HistorySize),
      viewer(prefs),
      monitor(files, *host_, *monitorWindow_, prefs.MonitorFileChanges),
      toolRuns(files, *host_),
      toolsWindows(tools, ToolsFilePatterns, toolsFile, prefs),
      diff(prefs),
      projectHost(files, *menu_, std::move(projectAccess)),
      projects(files, *host_, projectHost, ProjectSettings{}),
      infoPage(prefs),
      optionsWindow(files, *host_, projectHost, projects, prefs),
      panel(files, *host_, projectHost, infoPage, prefs),
      prefs_(prefs) {
  // Only a ProgramSourceHost has these hooks to fill. With another kind of host the cast gives
  // null and that host keeps its own behaviour, while the wiring below still applies.
  if (auto* program = dynamic_cast<ProgramSourceHost*>(host_.get())) {
    program->addRecentFile = [this](const QString& file) { AddRecentFile(file, false); };
    program->showFileInFileViewer = [this](const QString& file) { viewer.ShowFileInFileViewer(file); };
    program->recordHistoryEvent = [this](SourceFile* source, int kind) { RecordSourceHistory(source, kind); };
    program->runToolsForTrigger = [this](int trigger, SourceFile* source, const QString& file) {
      return RunToolsForSource(trigger, source, file);
    };
    program->dropSourceFromCompare = [this](SourceFile& s) { diff.window.CloseDiffForSource(&s); };
    // Read at each call, so a changed preference counts from the next form file on.
    program->formVersionWarnings = [this] { return prefs_.FormVersionWarnings; };
    program->isProjectFile = [](const QString& file) { return tw::ide::IsProjectFile(file); };
    program->loadProject = [this](const QString& file) { return projects.LoadProject(file) != 0; };
    program->linkSource = [this](SourceFile& source) { projects.LinkSource(source); };
    program->unlinkSource = [this](SourceFile& source, bool rescan) { projects.UnlinkSource(source, rescan); };
  }
  recent.projectName = [](const QString& file) { return ReadProjectName(file); };
  projectHost.addRecentProject = [this](const QString& file) { AddRecentFile(file, true); };
  projectHost.refreshProjectInfo = [this] { RefreshProjectInfo(); };
  projectHost.refreshProjectPanel = [this] { RefreshProjectPanel(); };
  projectHost.buildProjectInfoPanel = [this] { infoPage.Build(); };
  ProjectOptionsAccess& options = optionsWindow.access;
  options.buildFilePatternLists = [this] { BuildFilePatternLists(); };
  options.explorerPattern = [this](int index) { return ExplorerPatternAt(ExplorerPatterns, index); };
  options.explorerPatternIndex = [this] { return ProjectExplorerPatternIndex; };
  options.setExplorerPatternIndex = [this](int index) { ProjectExplorerPatternIndex = index; };
  options.showInFileViewer = [this](const QString& file) { viewer.ShowFileInFileViewer(file); };
  viewer.runFileTrigger = [this](int trigger, const QString& file) { return RunToolsForSource(trigger, nullptr, file); };
  viewer.toolsPatterns = [this] { return ToolsFilePatterns; };
  // The fallback is static because a const reference to it is passed on, and it covers the case
  // that no defaults callback is set. The callback itself is set further down in this constructor,
  // which is early enough since it is looked up only when this runs.
  options.ensureDefaultTarget = [this] {
    static const CompilerDefaults none{};
    EnsureDefaultTarget(projects.settings().defaults ? projects.settings().defaults() : none);
  };
  options.afterClose = [this] {
    RefreshProjectInfo();
    RefreshProjectPanel();
    host_->UpdateMenuStates();
  };
  // Registers the address of a member outside this object; the destructor has to withdraw it.
  SetProjectPanelTool(&panel);
  projectHost.panel = &panel;
  panel.showInFileViewer = [this](const QString& file) { viewer.ShowFileInFileViewer(file); };
  panel.showFolder = [this](const QString& folder) { ShowFolder(folder); };
  // The info page may have no tab at the moment, and then there is no title to refresh.
  infoPage.setTabTitle = [this] {
    if (ProjectInfoSource) files.RefreshSourceTab(*ProjectInfoSource);
  };
  ProjectSettings& p = projects.settings();
  // The explicit return type matters: without it the lambda would return a copy, and the reference
  // handed to the caller would point to a destroyed temporary. As it is, callers see the current
  // compiler defaults without another sync.
  p.defaults = [&settings]() -> const CompilerDefaults& { return settings.defaults; };
  p.console = [](const QString& line) { std::fprintf(stdout, "%s\n", line.toUtf8().constData()); };
  // Gives the projects their first copy of the plain settings; later changes need another call.
  syncProjectSettings();
  SetFindPreferences(&prefs);
  SetGrepHost({&prefs, [this](const QString& file) { return files.LoadSourceFile(file, true, true); }});
  historyWindow.flush = [this] { host_->FlushEvents(); };
  // compilerVersion is tested at each call because it may be unset; the history window then gets
  // an empty text.
  historyWindow.compilerVersion = [this] { return compilerVersion ? compilerVersion() : QString(); };
  historyWindow.showMessage = [this](const QString& title, const QString& text, int flags) {
    return host_->ShowMessage(title, text, flags);
  };
  // View Differences: the source's text on the left; the monitor's window stays.
  monitor.compareSourceWithFile = [this](SourceFile& s, const QString& file, int) { diff.CompareSourceWithFile(&s, file, false); };
  diff.projectFile = [this] { return Project().file; };
  diff.loadSourceFile = [this](const QString& file) { files.LoadSourceFile(file, true, true); };
  // The window may hold the pointer of a source that has been closed since. It is therefore only
  // compared with the open sources, never dereferenced, and a source no longer open is ignored.
  diff.activateSource = [this](SourceFile* s) {
    for (const auto& open : OpenSources)
      if (open.get() == s) files.ChangeActiveSource(s);
  };
}

// The panel, the find preferences and the grep host were registered globally with pointers into
// this object or its preferences, so they are withdrawn before the members go.
SourceFilesService::~SourceFilesService() {
  SetProjectPanelTool(nullptr);
  SetFindPreferences(nullptr);
  SetGrepHost({});
}

// These values are copied, so a change to the file settings reaches the projects only after
// another call. The compiler defaults are not among them, as they are read through a callback.
void SourceFilesService::syncProjectSettings() {
  const FileSettings& settings = files.settings();
  ProjectSettings& p = projects.settings();
  p.codeFileExtensions = settings.CodeFileExtensions;
  p.sourceDirectory = settings.SourceDirectory;
  p.buildMode = settings.buildMode;
  projectHost.creator = settings.versionText;
}

// Lets the user pick one or more files and loads them in the order chosen. Cancelling returns
// early and leaves the remembered file pattern as it was.
void SourceFilesService::OpenSourceDialog() {
  const SourceFile* active = tw::ide::ActiveSource;
  QString folder;
  // The requester starts beside the active file. The project info tab counts as the project file,
  // and with no source, or one that was never saved, the configured source directory is used.
  if (active && active == ProjectInfoSource) folder = FolderPart(Project().file);
  else if (!active || active->FileName.isEmpty()) folder = files.settings().SourceDirectory;
  else folder = FolderPart(active->FileName);
  FileSettings& settings = files.settings();
  QStringList chosen;
  // The requester returns the first file and the later calls the others, until an empty name ends
  // the list. All names are collected before the first load, so the loads cannot disturb the
  // requester's selection.
  for (QString file = qv::OpenFileRequester(Language("FileStuff", "OpenFileTitle"), folder,
                                            Language("FileStuff", "Pattern"), settings.LastFilePattern, true);
       !file.isEmpty(); file = qv::NextSelectedFileName())
    chosen << file;
  if (chosen.isEmpty()) return;
  // What the requester left in the queue is dropped, not handled.
  while (qv::WindowEvent() != qv::NoEvent) {
  }
  settings.LastFilePattern = qv::SelectedFilePattern();
  for (const QString& file : chosen) {
    files.LoadSourceFile(file, true, true);
    host_->FlushEvents();
  }
}

// The project info tab stands for the project file. A new source has an empty name, so nothing is
// shown for it, just as with no source open.
void SourceFilesService::ShowActiveFileInExplorer() {
  const SourceFile* active = tw::ide::ActiveSource;
  const QString path = active && active == ProjectInfoSource ? Project().file : active ? active->FileName : QString();
  if (!path.isEmpty()) ShowFileInExplorer(path);
}

void SourceFilesService::ShowFolder(const QString& folder) { tw::ide::ShowFolder(folder); }

// Rebuilds the pattern lists from the tools' patterns and the language texts, then refills the
// pattern boxes that exist. It has to run again after either input changes.
void SourceFilesService::BuildFilePatternLists() {
  const FilePatternLists lists =
      tw::ide::BuildFilePatternLists(ToolsFilePatterns, Language("FileStuff", "Pattern"), Language("FileViewer", "Pattern"));
  ExplorerPatterns = lists.explorerPatterns;
  const int count = int(lists.descriptions.size());
  // The new list may be shorter than the one the index was chosen from, so both stored indexes are
  // checked against the new count before a box uses them.
  ExplorerPatternIndex = ValidPatternIndex(ExplorerPatternIndex, count);
  ProjectExplorerPatternIndex = ValidPatternIndex(ProjectExplorerPatternIndex, count);
  const std::pair<int, int> boxes[] = {{GADGET_Explorer_Pattern, ExplorerPatternIndex},
                                       {GADGET_Project_ExplorerPattern, ProjectExplorerPatternIndex}};
  for (const auto& [box, selected] : boxes) {
    // A box exists only while its window or panel does. Its stored index has been updated all the
    // same and serves when the lists are next built.
    if (!qv::IsGadget(box)) continue;
    qv::ClearGadgetItems(box);
    for (const QString& d : lists.descriptions) qv::AddGadgetItem(box, -1, d);
    // The selection is set last, since clearing the box dropped it and the index needs its item to
    // exist.
    qv::SetGadgetState(box, selected);
  }
}

// File i names menu item 466 + i, so the third file goes to 468. A single & would mark the next
// letter as a shortcut, so "R&D" is passed as "R&&D" to show one &.
void SourceFilesService::UpdateExternalHelpMenu(const QStringList& helpFiles) {
  for (int i = 0; i < helpFiles.size(); ++i) qv::SetMenuItemText(0, 466 + i, QString(helpFiles[i]).replace('&', "&&"));
}

// Replaces the tools with those in the file and derives their file patterns at once, so that the
// two agree. BuildFilePatternLists reads these patterns and must run afterwards for the boxes to
// show them.
void SourceFilesService::LoadTools() {
  tools = LoadToolsFile(toolsFile);
  ToolsFilePatterns = tw::ide::ToolsFilePatterns(tools);
}

// Hidden and deactivated tools stay in the list with their flags set, so that a position here is
// the same position in the tools.
std::vector<ExternalToolView> SourceFilesService::ExternalTools() {
  std::vector<ExternalToolView> views;
  views.reserve(tools.size());
  for (const ExternalTool& t : tools) views.push_back({t.MenuItemName, t.Shortcut, t.HideFromMenu != 0, t.Deactivate != 0});
  return views;
}

// Runs the tools of a trigger that comes from a menu or the program itself. The run's shared
// fields are refreshed first; the trigger file name is passed as the last file trigger left it.
// The result is 0 whatever the tools did.
int SourceFilesService::RunToolsForTrigger(int trigger, int menuItem) {
  toolRuns.projectFile = Project().file;
  if (trigger == 5) toolRuns.toolExecutable = compileResults().LastOutputFile;
  SourceFile* active = tw::ide::ActiveSource;
  // Trigger 0 runs with the active source; 5 with the program's source; 1 and 2 with none.
  const bool withSource = (trigger == 0 || trigger == 5) && active && active != ProjectInfoSource;
  tw::ide::RunToolsForTrigger(tools, trigger, withSource ? ToolObject::Source(active) : ToolObject::None(), menuItem,
                              toolRuns.triggerFileName, toolRuns);
  return 0;
}

// Runs the tools around a compile of the given target, which may be an open source or a project
// target. Only the fields that belong to the trigger are refreshed: trigger 3 takes the compile
// file, trigger 4 the output file, and the other field keeps its earlier value.
void SourceFilesService::RunToolsForTarget(int trigger, CompileTarget& target) {
  toolRuns.projectFile = Project().file;
  if (trigger == 3 || trigger == 6) toolRuns.toolCompileFile = compileResults().CompileFile;
  if (trigger == 4 || trigger == 5 || trigger == 7) toolRuns.toolExecutable = compileResults().LastOutputFile;
  const SourceFile* source = nullptr;
  // A source is also a compile target. Comparing the base addresses tells whether this target is
  // one of the open sources, and finds it as a source without a cast downwards.
  for (const auto& s : OpenSources)
    if (static_cast<const CompileTarget*>(s.get()) == &target) source = s.get();
  const ToolObject object = source ? ToolObject::Source(source) : ToolObject::Target(&target);
  tw::ide::RunToolsForTrigger(tools, trigger, object, 0, toolRuns.triggerFileName, toolRuns);
}

// The way in for the host's and the file viewer's triggers; the viewer passes no source. True
// means that a tool took the file, so the caller should not open it itself.
bool SourceFilesService::RunToolsForSource(int trigger, SourceFile* source, const QString& triggerFileName) {
  toolRuns.projectFile = Project().file;
  // Only file triggers replace the stored name. Other triggers leave it alone, even when they come
  // with an empty one.
  if (IsFileTrigger(trigger)) toolRuns.triggerFileName = triggerFileName;
  return tw::ide::RunToolsForTrigger(tools, trigger, source ? ToolObject::Source(source) : ToolObject::None(), 0,
                                     toolRuns.triggerFileName, toolRuns);
}

// The options window gets the first chance, as it may be holding its own list of the project's
// files. If it does not take the source, or the source is unnamed or already in the project, the
// call goes on to the projects.
void SourceFilesService::AddSourceToProject() {
  SourceFile* s = tw::ide::ActiveSource;
  if (tw::ide::Project.ProjectOpen && s && s != ProjectInfoSource && !s->ProjectFile && !s->FileName.isEmpty() &&
      optionsWindow.AddSource(s->FileName))
    return;
  projects.AddSourceToProject();
}

// The counterpart of adding: the options window is asked first, here only for a source that
// belongs to the project, and otherwise the projects handle it.
void SourceFilesService::RemoveSourceFromProject() {
  SourceFile* s = tw::ide::ActiveSource;
  if (tw::ide::Project.ProjectOpen && s && s != ProjectInfoSource && s->ProjectFile && optionsWindow.RemoveSource(s->FileName)) return;
  projects.RemoveSourceFromProject();
}

// Sends an event to the part that owns the window. False means the window belongs to none of them
// and the caller must handle the event; true says only that it was passed on.
bool SourceFilesService::WindowEvents(int window, int event) {
  if (window == WINDOW_ProjectOptions) optionsWindow.ProjectOptionsWindowEvents(event);
  else if (window == WINDOW_FileMonitor) FileMonitorWindowEvents(monitor, event);
  else if (window == WINDOW_Goto) GotoWindowEvents(event);
  else if (window == WINDOW_Grep) GrepWindowEvents(event);
  else if (window == WINDOW_GrepOutput) GrepOutputWindowEvents(event);
  else if (window == WINDOW_FileViewer) viewer.FileViewerWindowEvents(event);
  else if (window == WINDOW_EditHistory) historyWindow.EditHistoryWindowEvents(event);
  else if (window == WINDOW_AddTools) toolsWindows.AddToolsWindowEvents(event);
  else if (window == WINDOW_EditTools) toolsWindows.EditToolsWindowEvents(event);
  else if (window == WINDOW_Diff) diff.window.DiffWindowEvents(event);
  else if (window == WINDOW_DiffDialog) diff.DiffDialogWindowEvents(event);
  else return false;
  return true;
}

// Describes the active source as it is now. With no source open the view keeps its defaults and
// present is not set, so callers test that first.
SourceView SourceFilesService::ActiveSource() {
  SourceView v;
  const SourceFile* s = tw::ide::ActiveSource;
  if (!s) return v;
  v.present = true;
  v.infoPage = s == ProjectInfoSource;
  v.code = s->IsCode != 0;
  v.form = s->Form != nullptr;
  // A form counts as design view unless its code is showing; a plain source never does.
  v.designView = v.form && !s->FormCodeView;
  v.projectFile = s->ProjectFile != nullptr;
  v.fileName = s->FileName;
  v.modified = files.IsSourceModified(*s);
  v.utf8 = s->Parser.Encoding != 0;
  v.newline = s->NewLineType;
  v.showErrorLog = s->ErrorLog != 0;
  v.editorGadget = s->EditorGadget;
  return v;
}

// Positions count from 0 in tab order. One out of range is ignored, which covers a tab that has
// gone.
void SourceFilesService::ActivateSource(int position) {
  if (position >= 0 && position < int(OpenSources.size())) files.ChangeActiveSource(OpenSources[position].get());
}

// The callback lets the question tell a real No, which deletes the copy, from a requester that was
// withdrawn, which must keep it.
void SourceFilesService::OfferRecoveryCopies() {
  files.OfferRecoveryCopies(RecoveryFolder(), [] { return qv::RequestersRejected(); });
}

// Returns 0 when the quit is called off, and then the remembered list of open files stays
// untouched. Only a quit that goes ahead replaces it.
int SourceFilesService::CheckSourcesBeforeQuit() {
  if (!files.CheckSourcesBeforeQuit()) return 0;
  // The quit check lists the files from the last tab to the first.
  prefs_.OpenedFiles.clear();
  // Prepending turns the order round: C, B, A from the check is stored as A, B, C, so the next
  // start opens the tabs in their old order.
  for (const QString& file : files.reopenList) prefs_.OpenedFiles.prepend(file);
  return 1;
}

QString SourceFilesService::GetSourceTabTitle(int position) {
  if (position < 0 || position >= int(OpenSources.size())) return {};
  return files.GetSourceTabTitle(*OpenSources[position]);
}

// A source that uses the project's log switches the shared project flag, so the choice holds for
// all sources using that log. Another source keeps its own flag.
void SourceFilesService::SetErrorLogOption(int show) {
  if (UsesProjectLog(tw::ide::ActiveSource)) ProjectShowLog = show;
  else if (tw::ide::ActiveSource) tw::ide::ActiveSource->ErrorLog = show;
}

QStringList SourceFilesService::ErrorLogLines() { return ErrorLogLinesOf(tw::ide::ActiveSource); }

void SourceFilesService::ClearErrorLogLines() {
  ClearErrorLogOf(tw::ide::ActiveSource);
  UpdateErrorLogActions();
}

// Inside the class this name hides the global project, hence the qualified names below. With no
// project open the view keeps its defaults, so values of an earlier project cannot leak into it.
ProjectView SourceFilesService::Project() {
  ProjectView v;
  v.open = tw::ide::Project.ProjectOpen != 0;
  if (!v.open) return v;
  v.file = tw::ide::Project.ProjectFileName;
  v.showErrorLog = ProjectShowLog != 0;
  v.targetCount = int(tw::ide::ProjectTargets.size());
  v.hasDefaultTarget = ProjectDefaultTarget != nullptr;
  return v;
}

// The views keep the order of the project's targets, so a position in the result can be passed to
// SetTargetFlags. Without an open project the list is empty.
std::vector<TargetView> SourceFilesService::ProjectTargets() {
  std::vector<TargetView> out;
  if (!tw::ide::Project.ProjectOpen) return out;
  for (const auto& t : tw::ide::ProjectTargets) {
    TargetView v;
    v.present = true;
    v.debugger = t->EnableDebugger != 0;
    v.isDefault = t->Default != 0;
    v.enabled = t->Enabled != 0;
    out.push_back(v);
  }
  return out;
}

void SourceFilesService::SetTargetFlags(int target, int isDefault, int enabled) {
  if (target < 0 || target >= int(tw::ide::ProjectTargets.size())) return;
  CompileTarget& t = *tw::ide::ProjectTargets[std::size_t(target)];
  t.Default = isDefault ? 1 : 0;
  t.Enabled = enabled ? 1 : 0;
  // The default pointer follows the flag. It is cleared only if this target held it: with target 1
  // as the default, taking the flag from target 0 leaves the pointer on target 1.
  if (isDefault) ProjectDefaultTarget = &t;
  else if (ProjectDefaultTarget == &t) ProjectDefaultTarget = nullptr;
}

void SourceFilesService::OpenFindWindow(int replace) { tw::ide::OpenFindWindow(replace); }
QString SourceFilesService::FindText() { return findSearchState().findWord; }
void SourceFilesService::FindNextMatch(int one, int backwards) { tw::ide::FindNextMatch(one, backwards); }
void SourceFilesService::OpenGotoWindow() { tw::ide::OpenGotoWindow(); }
void SourceFilesService::OpenGrepWindow() { tw::ide::OpenGrepWindow(); }

// Opens the history with the preferences as they are at this moment, passed as a copy. A failure
// is shown to the user and the IDE carries on; the recording methods then do nothing because the
// history is not open.
void SourceFilesService::OpenHistoryDatabase() {
  HistoryPrefs p;
  p.Enable = prefs_.HistoryEnable;
  p.Timer = prefs_.HistoryTimer;
  p.PurgeMode = prefs_.HistoryPurgeMode;
  p.MaxCount = prefs_.HistoryMaxCount;
  p.MaxDays = prefs_.HistoryMaxDays;
  p.MaxFileSize = prefs_.HistoryMaxFileSize;
  const std::string version = compilerVersion ? compilerVersion().toStdString() : std::string();
  const HistoryOpenResult result = tw::ide::OpenHistoryDatabase(history, recorder, historyFile.toStdString(), p,
                                                                version, HistoryUserName());
  const QString title = QStringLiteral("Tarnwick");
  switch (result) {
    // The timer starts only once the database is open, at the interval worked out from the same
    // preferences.
    case HistoryOpenResult::Opened: qv::AddWindowTimer(WINDOW_Main, 2, HistoryTimerMs(p)); break;
    case HistoryOpenResult::Off: break;
    // Not the end of the IDE: it runs without history.
    case HistoryOpenResult::ThreadUnsafe: host_->ShowMessage(title, "Critical: sqlite is not compiled threadsafe", 0); break;
    case HistoryOpenResult::FileError:
      host_->ShowMessage(title, LanguagePattern("History", "FileError", "%filename%", historyFile), 0);
      break;
    case HistoryOpenResult::VersionError:
      host_->ShowMessage(title, LanguagePattern("History", "VersionError", "%filename%", historyFile), 0);
      break;
    case HistoryOpenResult::ThreadError:
      host_->ShowMessage(title, "Critical error: Cannot create thread for session history recording", 0);
      break;
  }
}

// The common path of all recorded events. It returns quietly without a source or an open history,
// so hooks may call it at any time. A source without an editor is recorded with empty text.
void SourceFilesService::RecordSourceHistory(SourceFile* source, int kind) {
  if (!source || !history.open) return;
  const std::string text = source->EditorGadget ? host_->GetEditorText(source->EditorGadget) : std::string();
  tw::ide::RecordHistoryEvent(history, recorder, *source, source == ProjectInfoSource, kind, text);
}

int SourceFilesService::RecordHistoryEvent(int kind) {
  RecordSourceHistory(tw::ide::ActiveSource, kind);
  return 0;
}

// Takes a snapshot of the open sources, leaving out the project info tab and those excluded from
// the history.
void SourceFilesService::RecordTimedHistoryEvents() {
  if (!history.open) return;
  for (auto& s : OpenSources)
    if (s.get() != ProjectInfoSource && !s->ExcludeFromHistory) RecordSourceHistory(s.get(), HistorySnapshot);
}

// Reads the texts from the editors, so it must run before the sources are closed and before
// EndHistorySession.
void SourceFilesService::RecordCloseHistoryForAll() {
  if (!history.open) return;
  for (auto& s : OpenSources) RecordSourceHistory(s.get(), HistoryClose);
}

// Asks once, however many sessions crashed, and the answer 6 opens the history window on the first
// of them.
void SourceFilesService::WarnCrashedSessions() {
  const std::vector<std::int64_t> crashed = tw::ide::WarnCrashedSessions(history);
  if (crashed.empty()) return;
  if (host_->ShowMessage("Tarnwick", Language("History", "CrashedInfo"), 36) == 6)
    historyWindow.OpenEditHistoryWindow(crashed.front());
}

// The recorder must finish its waiting events before the session is ended, or the last ones could
// be lost. Events are flushed during the wait so that the windows keep responding.
void SourceFilesService::EndHistorySession() {
  if (!history.open) return;
  WaitForHistoryRecorder(recorder, [this] { host_->FlushEvents(); });
  tw::ide::EndHistorySession(history, recorder);
}

void SourceFilesService::OpenEditHistoryWindow(int session) { historyWindow.OpenEditHistoryWindow(session); }

// OpenHistoryDatabase passes an empty version while compilerVersion is unset; this hands the
// session its version text afterwards.
void SourceFilesService::UpdateHistorySessionVersion(const QString& versionText) {
  tw::ide::UpdateHistorySessionVersion(history, versionText.toStdString());
}

}  // namespace tw::ide
