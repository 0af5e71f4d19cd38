#include "sourceservice.h"

#include "catalog.h"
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

namespace tw::ide {

SourceFilesService::SourceFilesService(std::unique_ptr<SourceHost> host, FileSettings& settings,
                                       Preferences& prefs, std::unique_ptr<RecentMenu> menu)
    : host_(std::move(host)),
      monitorWindow_(std::make_unique<ProgramMonitorWindow>()),
      files(*host_, settings),
      recent(prefs.RecentFiles, prefs.RecentProjects, prefs.HistorySize),
      viewer(prefs),
      monitor(files, *host_, *monitorWindow_, prefs.MonitorFileChanges),
      toolRuns(files, *host_),
      toolsWindows(tools, ToolsFilePatterns, toolsFile, prefs),
      diff(prefs),
      prefs_(prefs),
      menu_(std::move(menu)) {
  if (auto* program = dynamic_cast<ProgramSourceHost*>(host_.get())) {
    program->addRecentFile = [this](const QString& file) { AddRecentFile(file, false); };
    program->showFileInFileViewer = [this](const QString& file) { viewer.ShowFileInFileViewer(file); };
    program->runToolsForTrigger = [this](int trigger, SourceFile* source, const QString& file) {
      return RunToolsForSource(trigger, source, file);
    };
    program->dropSourceFromCompare = [this](SourceFile& s) { diff.window.CloseDiffForSource(&s); };
  }
  SetFindPreferences(&prefs);
  SetGrepHost({&prefs, [this](const QString& file) { return files.LoadSourceFile(file, true, true); }});
  // View Differences: the source's text on the left; the monitor's window stays.
  monitor.compareSourceWithFile = [this](SourceFile& s, const QString& file, int) { diff.CompareSourceWithFile(&s, file, false); };
  diff.projectFile = [this] { return Project().file; };
  diff.loadSourceFile = [this](const QString& file) { files.LoadSourceFile(file, true, true); };
  diff.activateSource = [this](SourceFile* s) {
    for (const auto& open : OpenSources)
      if (open.get() == s) files.ChangeActiveSource(s);
  };
}

SourceFilesService::~SourceFilesService() {
  SetFindPreferences(nullptr);
  SetGrepHost({});
}

void SourceFilesService::OpenSourceDialog() {
  const SourceFile* active = tw::ide::ActiveSource;
  QString folder;
  if (active && active == ProjectInfoSource) folder = FolderPart(Project().file);
  else if (!active || active->FileName.isEmpty()) folder = files.settings().SourceDirectory;
  else folder = FolderPart(active->FileName);
  FileSettings& settings = files.settings();
  QStringList chosen;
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

void SourceFilesService::ShowActiveFileInExplorer() {
  const SourceFile* active = tw::ide::ActiveSource;
  const QString path = active && active == ProjectInfoSource ? Project().file : active ? active->FileName : QString();
  if (!path.isEmpty()) ShowFileInExplorer(path);
}

void SourceFilesService::ShowFolder(const QString& folder) { tw::ide::ShowFolder(folder); }

void SourceFilesService::BuildFilePatternLists() {
  const FilePatternLists lists =
      tw::ide::BuildFilePatternLists(ToolsFilePatterns, Language("FileStuff", "Pattern"), Language("FileViewer", "Pattern"));
  ExplorerPatterns = lists.explorerPatterns;
  const int count = int(lists.descriptions.size());
  ExplorerPatternIndex = ValidPatternIndex(ExplorerPatternIndex, count);
  ProjectExplorerPatternIndex = ValidPatternIndex(ProjectExplorerPatternIndex, count);
  const std::pair<int, int> boxes[] = {{GADGET_Explorer_Pattern, ExplorerPatternIndex},
                                       {GADGET_Project_ExplorerPattern, ProjectExplorerPatternIndex}};
  for (const auto& [box, selected] : boxes) {
    if (!qv::IsGadget(box)) continue;
    qv::ClearGadgetItems(box);
    for (const QString& d : lists.descriptions) qv::AddGadgetItem(box, -1, d);
    qv::SetGadgetState(box, selected);
  }
}

void SourceFilesService::UpdateExternalHelpMenu(const QStringList& helpFiles) {
  for (int i = 0; i < helpFiles.size(); ++i) qv::SetMenuItemText(0, 466 + i, QString(helpFiles[i]).replace('&', "&&"));
}

void SourceFilesService::LoadTools() {
  tools = LoadToolsFile(toolsFile);
  ToolsFilePatterns = tw::ide::ToolsFilePatterns(tools);
}

std::vector<ExternalToolView> SourceFilesService::ExternalTools() {
  std::vector<ExternalToolView> views;
  views.reserve(tools.size());
  for (const ExternalTool& t : tools) views.push_back({t.MenuItemName, t.Shortcut, t.HideFromMenu != 0, t.Deactivate != 0});
  return views;
}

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

void SourceFilesService::RunToolsForTarget(int trigger, CompileTarget& target) {
  toolRuns.projectFile = Project().file;
  if (trigger == 3 || trigger == 6) toolRuns.toolCompileFile = compileResults().CompileFile;
  if (trigger == 4 || trigger == 5 || trigger == 7) toolRuns.toolExecutable = compileResults().LastOutputFile;
  const SourceFile* source = nullptr;
  for (const auto& s : OpenSources)
    if (static_cast<const CompileTarget*>(s.get()) == &target) source = s.get();
  const ToolObject object = source ? ToolObject::Source(source) : ToolObject::Target(&target);
  tw::ide::RunToolsForTrigger(tools, trigger, object, 0, toolRuns.triggerFileName, toolRuns);
}

bool SourceFilesService::RunToolsForSource(int trigger, SourceFile* source, const QString& triggerFileName) {
  toolRuns.projectFile = Project().file;
  if (IsFileTrigger(trigger)) toolRuns.triggerFileName = triggerFileName;
  return tw::ide::RunToolsForTrigger(tools, trigger, source ? ToolObject::Source(source) : ToolObject::None(), 0,
                                     toolRuns.triggerFileName, toolRuns);
}

bool SourceFilesService::WindowEvents(int window, int event) {
  if (window == WINDOW_FileMonitor) FileMonitorWindowEvents(monitor, event);
  else if (window == WINDOW_Goto) GotoWindowEvents(event);
  else if (window == WINDOW_Grep) GrepWindowEvents(event);
  else if (window == WINDOW_GrepOutput) GrepOutputWindowEvents(event);
  else if (window == WINDOW_FileViewer) viewer.FileViewerWindowEvents(event);
  else if (window == WINDOW_AddTools) toolsWindows.AddToolsWindowEvents(event);
  else if (window == WINDOW_EditTools) toolsWindows.EditToolsWindowEvents(event);
  else if (window == WINDOW_Diff) diff.window.DiffWindowEvents(event);
  else if (window == WINDOW_DiffDialog) diff.DiffDialogWindowEvents(event);
  else return false;
  return true;
}

SourceView SourceFilesService::ActiveSource() {
  SourceView v;
  const SourceFile* s = tw::ide::ActiveSource;
  if (!s) return v;
  v.present = true;
  v.infoPage = s == ProjectInfoSource;
  v.code = s->IsCode != 0;
  v.form = s->Form != nullptr;
  v.projectFile = s->ProjectFile != nullptr;
  v.fileName = s->FileName;
  v.modified = files.IsSourceModified(*s);
  v.utf8 = s->Parser.Encoding != 0;
  v.newline = s->NewLineType;
  v.showErrorLog = s->ErrorLog != 0;
  v.editorGadget = s->EditorGadget;
  return v;
}

void SourceFilesService::ActivateSource(int position) {
  if (position >= 0 && position < int(OpenSources.size())) files.ChangeActiveSource(OpenSources[position].get());
}

void SourceFilesService::OfferRecoveryCopies() {
  files.OfferRecoveryCopies(RecoveryFolder(), [] { return qv::RequestersRejected(); });
}

int SourceFilesService::CheckSourcesBeforeQuit() {
  if (!files.CheckSourcesBeforeQuit()) return 0;
  // The quit check lists the files from the last tab to the first.
  prefs_.OpenedFiles.clear();
  for (const QString& file : files.reopenList) prefs_.OpenedFiles.prepend(file);
  return 1;
}

QString SourceFilesService::GetSourceTabTitle(int position) {
  if (position < 0 || position >= int(OpenSources.size())) return {};
  return files.GetSourceTabTitle(*OpenSources[position]);
}

void SourceFilesService::SetErrorLogOption(int show) {
  if (UsesProjectLog(tw::ide::ActiveSource)) ProjectShowLog = show;
  else if (tw::ide::ActiveSource) tw::ide::ActiveSource->ErrorLog = show;
}

QStringList SourceFilesService::ErrorLogLines() { return ErrorLogLinesOf(tw::ide::ActiveSource); }

void SourceFilesService::ClearErrorLogLines() {
  ClearErrorLogOf(tw::ide::ActiveSource);
  UpdateErrorLogActions();
}

void SourceFilesService::OpenFindWindow(int replace) { tw::ide::OpenFindWindow(replace); }
QString SourceFilesService::FindText() { return findSearchState().findWord; }
void SourceFilesService::FindNextMatch(int one, int backwards) { tw::ide::FindNextMatch(one, backwards); }
void SourceFilesService::OpenGotoWindow() { tw::ide::OpenGotoWindow(); }
void SourceFilesService::OpenGrepWindow() { tw::ide::OpenGrepWindow(); }

}  // namespace tw::ide
