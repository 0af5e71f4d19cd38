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

namespace tw::ide {

SourceFilesService::SourceFilesService(std::unique_ptr<SourceHost> host, FileSettings& settings,
                                       Preferences& prefs, std::unique_ptr<RecentMenu> menu)
    : host_(std::move(host)),
      monitorWindow_(std::make_unique<ProgramMonitorWindow>()),
      files(*host_, settings),
      recent(prefs.RecentFiles, prefs.RecentProjects, prefs.HistorySize),
      viewer(prefs),
      monitor(files, *host_, *monitorWindow_, prefs.MonitorFileChanges),
      prefs_(prefs),
      menu_(std::move(menu)) {
  if (auto* program = dynamic_cast<ProgramSourceHost*>(host_.get())) {
    program->addRecentFile = [this](const QString& file) { AddRecentFile(file, false); };
    program->showFileInFileViewer = [this](const QString& file) { viewer.ShowFileInFileViewer(file); };
  }
  SetFindPreferences(&prefs);
  SetGrepHost({&prefs, [this](const QString& file) { return files.LoadSourceFile(file, true, true); }});
  monitor.compareSourceWithFile = [](SourceFile&, const QString& file, int flags) {
    NotBuilt(0, "CompareSourceWithFile", file, flags);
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

bool SourceFilesService::WindowEvents(int window, int event) {
  if (window == WINDOW_FileMonitor) FileMonitorWindowEvents(monitor, event);
  else if (window == WINDOW_Goto) GotoWindowEvents(event);
  else if (window == WINDOW_Grep) GrepWindowEvents(event);
  else if (window == WINDOW_GrepOutput) GrepOutputWindowEvents(event);
  else if (window == WINDOW_FileViewer) viewer.FileViewerWindowEvents(event);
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
