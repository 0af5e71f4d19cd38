/*
 * Runs the life of a project: loading, saving, closing, adding and removing files, the target
 * menus, the information tab and the order of item lookup. Loading checks the new file first,
 * closes the old project, fills Project and ProjectTargets, then links the open sources and opens
 * listed files. Closing records what is open, closes and unlinks the sources, saves, and only then
 * clears the state. ProjectBusy is set during both, because they can run event handlers that might
 * start another load or close. In build mode, loading skips the window work.
 */
#include "projectflows.h"

#include "catalog.h"
#include "compiletarget.h"
#include "filemonitor.h"
#include "filenames.h"
#include "os/files.h"
#include "projecttargets.h"

#include <algorithm>

namespace tw::ide {
namespace {

constexpr const char* kTitle = "Tarnwick";
constexpr int kYes = 6;
constexpr int kYesNoQuestion = 36, kErrorIcon = 16, kExclamationIcon = 48;
// Keeps the two menus' item numbers apart: default targets use 567 to 666 and build targets 668 to
// 767.
constexpr int kMaxTargetMenuItems = 100;

bool isRegularFile(const QString& path) { return !path.isEmpty() && os::isRegularFile(path.toStdString()); }

// A single ampersand in a menu text marks the shortcut letter, so "R&D" has to be passed as "R&&D"
// to show as written.
QString menuText(QString text) { return text.replace('&', "&&"); }

}  // namespace

bool ProjectFlows::Messages::AskYesNo(const QString& title, const QString& text) {
  return flows_.sources_.ShowMessage(title, text, kYesNoQuestion) == kYes;
}

void ProjectFlows::Messages::ShowError(const QString& title, const QString& text) {
  flows_.sources_.ShowMessage(title, text, kErrorIcon);
}

void ProjectFlows::Messages::PrintConsole(const QString& text) {
  if (flows_.settings_.console) flows_.settings_.console(text);
}

int ProjectFlows::SaveProject(bool showError) {
  if (!Project.ProjectOpen) return 0;
  // A negative value means the host has no current setting to offer, and Project.ShowLog keeps its
  // value.
  if (const int shown = host_.ProjectShowLogNow(); shown >= 0) Project.ShowLog = shown;
  return tw::ide::SaveProject(Project, ProjectTargets, host_.WriteContext(), host_.Panel(), &messages_, showError) ? 1 : 0;
}

void ProjectFlows::afterChange() {
  sources_.UpdateMenuStates();
  host_.RefreshProjectInfo();
  host_.RefreshProjectPanel();
}

// Returns 1 when the project is loaded or was open already. It returns 0 when another load or
// close is running, the file cannot be read or parsed, the version check refuses it, or the old
// project does not close; a project open before then stays open.
int ProjectFlows::LoadProject(const QString& fileName) {
  if (Project.ProjectBusy) return 0;
  if (Project.ProjectOpen && IsSameProjectPath(fileName, Project.ProjectFileName)) return 1;
  const bool build = settings_.buildMode;
  std::string bytes;
  std::shared_ptr<XmlElement> root;
  if (ReadProjectBytes(fileName, bytes)) root = ParseProjectDocument(bytes);
  if (!root) {
    if (build) {
      messages_.PrintConsole(Language("Project", "TitleShort"));
      messages_.PrintConsole(Language("Project", "LoadError"));
    } else {
      sources_.ShowMessage(Language("Project", "TitleShort"), Language("Project", "LoadError") + "\r\n" + fileName,
                           kErrorIcon);
    }
    return 0;
  }
  if (!CheckProjectVersion(fileName, *root, messages_, build)) return 0;
  if (!CloseProject(false)) return 0;

  // Set only after CloseProject(false), which refuses to run while the flag is up and lowers it
  // when done.
  Project.ProjectBusy = 1;
  if (!build) host_.AddRecentProject(fileName);
  ReadProject(*root, fileName, settings_.codeFileExtensions, Project, ProjectTargets);
  // The old pointer is dropped before EnsureDefaultTarget works on the targets just read.
  ProjectDefaultTarget = nullptr;
  static const CompilerDefaults noDefaults;
  EnsureDefaultTarget(settings_.defaults ? settings_.defaults() : noDefaults);
  if (Project.OpenMode == OpenLoadMain && !build && ProjectDefaultTarget && !ProjectDefaultTarget->MainFile.isEmpty())
    files_.LoadSourceFile(ProjectDefaultTarget->FileName, true, true);
  // ReadProject sorted the files by SortIndex.
  if (!build) {
    SourceFile* previous = ActiveSource;
    OpenProjectInfoTab();
    // Sources that were open beforehand are linked first, so the test of previous->ProjectFile
    // below can tell whether that source belongs to the new project.
    for (auto& s : OpenSources)
      if (s.get() != ProjectInfoSource) LinkSource(*s);
    // Taken only while it is a project file: an unchanged new source is closed by the first
    // load, and a later source can be allocated at its address.
    if (previous && !previous->ProjectFile) previous = nullptr;
    QString changed;
    openListedFiles(changed);
    if (!changed.isEmpty())
      sources_.ShowMessage(kTitle, Language("Project", "FilesChanged") + ":\r\n" + changed, kExclamationIcon);
    host_.RebuildMainMenu();
    host_.ResetProjectLog(Project.ShowLog);
    SourceFile* active = nullptr;
    // The earlier source wins if it is still open. Otherwise the last project source in tab order
    // is taken, and failing that the first tab: with the information tab, a, b and c open and only
    // a and b in the project, b is activated.
    if (previous && SourceIndex(previous) >= 0) active = previous;
    for (auto i = OpenSources.size(); !active && i-- > 0;)
      if (OpenSources[i]->ProjectFile) active = OpenSources[i].get();
    if (!active && !OpenSources.empty()) active = OpenSources.front().get();
    if (active) files_.ChangeActiveSource(active);
  }
  Project.ProjectBusy = 0;
  if (!build) {
    host_.RefreshProjectPanel();
    sources_.UpdateMenuStates();
    sources_.UpdateMainWindowTitle();
  }
  return 1;
}

void ProjectFlows::openListedFiles(QString& changed) {
  // By position: handlers run by FlushEvents may add to the list, and every entry is its own
  // allocation, so a file keeps its address while the list grows.
  for (std::size_t i = 0; i < Project.ProjectFiles.size(); ++i) {
    ProjectFile* f = Project.ProjectFiles[i].get();
    // A FIFO or a device counts as missing: reading it could block the load for ever.
    if (!isRegularFile(f->FileName)) {
      const QString text = Language("Project", "FileMissing").replace("%filename%", f->FileName);
      if (sources_.ShowMessage(kTitle, text, kYesNoQuestion) == kYes) {
        const QString chosen = host_.OpenFileRequester(Language("FileStuff", "OpenFileTitle"), f->FileName,
                                                       Language("Compiler", "AllFilesPattern"));
        if (!chosen.isEmpty()) {
          // The entry itself now names the chosen file, which is loaded whatever the open mode
          // says.
          f->FileName = chosen;
          files_.LoadSourceFile(chosen, true, true);
          sources_.FlushEvents();
        }
      }
    } else {
      // Md5 is kept in lower case, so the new checksum is lowered before they are compared. Names
      // are only collected here; LoadProject reports them in one message after the loop.
      if (f->ShowWarning && FileChecksum(f->FileName).toLower() != f->Md5) changed += "\r\n" + f->FileName;
      const int mode = Project.OpenMode;
      // OpenLoadMain and OpenLoadNone match none of these cases, so such projects open no listed
      // file here.
      if (mode == OpenLoadAll || (mode == OpenLoadLast && f->LastOpen) || (mode == OpenLoadDefault && f->AutoLoad)) {
        files_.LoadSourceFile(f->FileName, true, false);
        sources_.FlushEvents();
      }
    }
    // Handlers run by FlushEvents may have removed the entry. Comparing the pointer at position i
    // shows whether f is still there before it is used.
    if (i < Project.ProjectFiles.size() && Project.ProjectFiles[i].get() == f) RefreshProjectFileLink(host_, *f);
  }
}

// Returns 1 when no project is left open, including when none was. force passes over the busy
// flag, the questions about modified sources and the save error message, but a failed save still
// keeps the project open.
int ProjectFlows::CloseProject(bool force) {
  if (Project.ProjectBusy && !force) return 0;
  if (!Project.ProjectOpen) return 1;
  Project.ProjectBusy = 1;
  host_.CloseProjectWindows();
  // Must come before any source is closed, because it reads the links and tab positions that the
  // next load uses.
  RecordOpenProjectFiles();
  bool cancelled = false;
  if (Project.CloseFiles) {
    SourceFile* remembered = ActiveSource;
    for (std::size_t i = 0; i < Project.ProjectFiles.size(); ++i) {
      SourceFile* s = Project.ProjectFiles[i]->Source;
      if (!s) continue;
      // A remembered source that is a project file is about to be closed, so the pointer is given
      // up before it can go stale.
      if (s == remembered) remembered = nullptr;
      // Files are asked about and closed one at a time. Cancelling at the third of three leaves
      // the first two closed and the project open.
      if (!force && files_.AskSaveModifiedSource(s) != 1) {
        cancelled = true;
        break;
      }
      files_.CloseSource(s);
    }
    if (remembered && SourceIndex(remembered) >= 0) files_.ChangeActiveSource(remembered);
  }
  if (cancelled) {
    Project.ProjectBusy = 0;
    return 0;
  }
  // The links must go before the entries are destroyed, or sources that stay open would point to
  // freed ProjectFile objects. No rescan is asked for, since the scans are freed below.
  for (auto& s : OpenSources)
    if (s.get() != ProjectInfoSource) UnlinkSource(*s, false);
  if (!SaveProject(!force)) {
    // The project stays open: the sources that are its files belong to it again.
    for (auto& s : OpenSources)
      if (s.get() != ProjectInfoSource) LinkSource(*s);
    Project.ProjectBusy = 0;
    return 0;
  }
  for (auto& f : Project.ProjectFiles) FreeProjectFileScan(host_, *f);
  Project.ProjectFiles.clear();
  ProjectTargets.clear();
  // The default target is one of ProjectTargets, so the pointer may not outlive the clear above.
  ProjectDefaultTarget = nullptr;
  host_.ResetProjectLog(1);
  CloseProjectInfoTab();
  Project.ProjectOpen = 0;
  host_.RefreshProjectPanel();
  sources_.UpdateMenuStates();
  sources_.UpdateMainWindowTitle();
  host_.RebuildMainMenu();
  Project.ProjectBusy = 0;
  return 1;
}

void ProjectFlows::OpenProjectDialog() {
  if (Project.ProjectBusy || Project.NewProjectMode) return;
  QString folder;
  // The requester starts in the project's folder, else in that of the active named source, else in
  // the configured source directory.
  if (Project.ProjectOpen) folder = Project.ProjectFolder();
  else if (ActiveSource && ActiveSource != ProjectInfoSource && !ActiveSource->FileName.isEmpty())
    folder = FolderPart(ActiveSource->FileName);
  else folder = settings_.sourceDirectory;
  const QString chosen = host_.OpenFileRequester(Language("Project", "TitleOpen"), folder, Language("Project", "Pattern"));
  if (!chosen.isEmpty()) LoadProject(chosen);
}

void ProjectFlows::AddSourceToProject() {
  SourceFile* s = ActiveSource;
  if (!Project.ProjectOpen || !s || s == ProjectInfoSource || s->ProjectFile) return;
  // An entry needs a path, so an unnamed source is saved first; a result below 1 ends the adding.
  if (s->FileName.isEmpty() && files_.SaveSourceAs() < 1) return;
  // Saving under a project file's name links the source already.
  if (s->ProjectFile || s->FileName.isEmpty()) return;
  auto f = std::make_unique<ProjectFile>();
  f->FileName = s->FileName;
  f->AutoLoad = 0;
  f->AutoScan = 1;
  f->ShowPanel = 1;
  f->ShowWarning = 1;
  f->SortIndex = 0;
  f->LastOpen = 0;
  Project.ProjectFiles.push_back(std::move(f));
  // Finds the open source by its path, links it to the new entry and refreshes its tab.
  RefreshProjectFileLink(host_, *Project.ProjectFiles.back());
  afterChange();
}

void ProjectFlows::RemoveSourceFromProject() {
  SourceFile* s = ActiveSource;
  if (!Project.ProjectOpen || !s || s == ProjectInfoSource || !s->ProjectFile) return;
  // Kept in a local because UnlinkSource clears s->ProjectFile.
  ProjectFile* f = s->ProjectFile;
  UnlinkSource(*s, false);
  FreeProjectFileScan(host_, *f);
  auto& list = Project.ProjectFiles;
  // Erasing destroys the entry, so its parser data is freed first. The search relies on a linked
  // ProjectFile being in the list; there is no test for a miss.
  list.erase(std::find_if(list.begin(), list.end(), [f](const auto& p) { return p.get() == f; }));
  afterChange();
}

void ProjectFlows::UpdateBuildTargetMenu() {
  if (!Project.ProjectOpen) return;
  for (int i = 0; i < int(ProjectTargets.size()) && i < kMaxTargetMenuItems; ++i)
    host_.AddMenuItem(668 + i, menuText(ProjectTargets[std::size_t(i)]->Name), false);
}

void ProjectFlows::UpdateDefaultTargetMenu() {
  if (!Project.ProjectOpen) return;
  for (int i = 0; i < int(ProjectTargets.size()) && i < kMaxTargetMenuItems; ++i) {
    const CompileTarget& t = *ProjectTargets[std::size_t(i)];
    host_.AddMenuItem(567 + i, menuText(t.Name), t.Default != 0);
  }
}

void ProjectFlows::OpenProjectInfoTab() {
  if (ProjectInfoSource) return;
  // The page has no editor: every editor call checks the gadget, 0 here.
  OpenSources.insert(OpenSources.begin(), std::make_unique<SourceFile>());
  ProjectInfoSource = OpenSources.front().get();
  host_.CreateProjectInfoPanel();
  sources_.AddTab(files_.GetSourceTabTitle(*ProjectInfoSource));
  const int last = int(OpenSources.size()) - 1;
  // The source was inserted at the front, but its tab was added at the end. Moving the tab keeps
  // tab positions equal to OpenSources indexes: with three sources already open, tab 3 moves to 0.
  if (last > 0) sources_.MoveTab(last, 0);
  files_.RefreshSourceTab(*ProjectInfoSource);
  host_.SetInfoTabImage(0);
  host_.RefreshProjectInfo();
  host_.ResizeMainWindow();
}

void ProjectFlows::CloseProjectInfoTab() {
  if (!ProjectInfoSource) return;
  // Index and active state are read before the erase, which destroys the source they are read
  // from.
  const int index = SourceIndex(ProjectInfoSource);
  const bool wasActive = ActiveSource == ProjectInfoSource;
  OpenSources.erase(OpenSources.begin() + index);
  ProjectInfoSource = nullptr;
  SourceFile* current = ActiveSource;
  if (wasActive) {
    // ActiveSource would otherwise point to the destroyed source while the next one is activated.
    // The first remaining source takes over, or none if the list is empty.
    ActiveSource = nullptr;
    current = OpenSources.empty() ? nullptr : OpenSources.front().get();
  }
  sources_.RemoveTab(index);
  files_.ChangeActiveSource(current);
  if (current) sources_.FocusEditor(current->EditorGadget);
  host_.FreeProjectInfoPanel();
}

// Lists the parser data to search besides current, which is left out throughout. Project files
// come first, and only if current belongs to the open project; other open sources follow as the
// switches allow. With current in open project file a, file b not open, c open outside the project
// and everyOpenSource set, the result is b, then c.
std::vector<LookupSource> ProjectLookupOrder(const ParserData* current, bool everyOpenSource, bool projectItems,
                                             bool allFileItems) {
  std::vector<LookupSource> out;
  bool currentInProject = false;
  // current is recognised by address. It may be the data of an open source or, in the next loop,
  // of a project file that is not open.
  for (const auto& s : OpenSources)
    if (&s->Parser == current && s.get() != ProjectInfoSource) currentInProject = s->ProjectFile != nullptr;
  for (const auto& f : Project.ProjectFiles)
    if (&f->Parser == current) currentInProject = true;
  currentInProject = currentInProject && Project.ProjectOpen;
  // Leaves out sources without an editor, forms and the information tab.
  auto searchable = [](const SourceFile& s) { return s.EditorGadget && !s.Form && &s != ProjectInfoSource; };
  if (currentInProject && (projectItems || everyOpenSource)) {
    for (const auto& f : Project.ProjectFiles) {
      if (!f->Source) {
        // A project file that is not open is searched through its own scan, with a null source; an
        // open one through its source's parser data, because linking freed the file's scan.
        if (&f->Parser != current) out.push_back({&f->Parser, nullptr});
      } else if (&f->Source->Parser != current && searchable(*f->Source)) {
        out.push_back({&f->Source->Parser, f->Source});
      }
    }
  }
  if (everyOpenSource || allFileItems) {
    // The project's own sources were searched above, or (outside the project) are left to
    // the project switch.
    const bool skipProject = everyOpenSource || projectItems;
    for (const auto& s : OpenSources) {
      if (!searchable(*s) || &s->Parser == current) continue;
      if (skipProject && s->ProjectFile && Project.ProjectOpen) continue;
      out.push_back({&s->Parser, s.get()});
    }
  }
  return out;
}

}  // namespace tw::ide
