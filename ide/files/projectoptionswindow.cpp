/*
 * Runs the dialog in which a project is created or its options and file list are edited. Opening
 * copies the project's values into gadgets and its files into ProjectOptionsFileList; events then
 * change that copy, and confirm checks it, writes it into Project and saves. List rows and entries
 * share one order, so handlers first read the row selection into the entries, change them, and
 * then refill the rows. Project.NewProjectMode decides between the two uses of the window and must
 * stay set until close has enabled the main window again. The explorer path and pattern are the
 * exception: they go into Project at once.
 */
#include "projectoptionswindow.h"

#include "catalog.h"
#include "compiletarget.h"
#include "dialogwindow.h"
#include "filenames.h"
#include "numbers.h"
#include "qv.h"
#include "sourcefile.h"
#include "ui_utilities.h"
#include "utilities.h"
#include "windowgeometry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tw::ide {
namespace {

constexpr const char* kTitle = "Tarnwick";
constexpr int kYes = 6;
constexpr int kErrorIcon = 16, kWarningYesNo = 52;
constexpr int kDescription = 12;

// The four file boxes and the field each stores into.
struct FileBox {
  int gadget;
  int WorkingEntry::*field;
};
// UpdateProjectFileGadgets and the event handler both walk this table, so a further box needs just
// a gadget and a field here.
constexpr FileBox kFileBoxes[] = {{GADGET_Project_FileLoad, &WorkingEntry::AutoLoad},
                                  {GADGET_Project_FileScan, &WorkingEntry::AutoScan},
                                  {GADGET_Project_FileWarn, &WorkingEntry::ShowWarning},
                                  {GADGET_Project_FilePanel, &WorkingEntry::ShowPanel}};

QString currentFolder() { return QDir::currentPath() + u'/'; }

// An empty folder stays empty, since adding a slash would turn an unset path into the root folder.
QString withSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

}  // namespace

ProjectOptionsWindow::ProjectOptionsWindow(SourceFiles& files, SourceHost& sources, ProjectHost& host, ProjectFlows& flows,
                                           Preferences& prefs)
    : files_(files), sources_(sources), host_(host), flows_(flows), prefs_(prefs) {}

ProjectOptionsWindow::~ProjectOptionsWindow() = default;

bool ProjectOptionsWindow::IsOpen() const { return dialog_ && dialog_->IsOpen(); }

int ProjectOptionsWindow::ask(const QString& title, const QString& text, int flags) {
  return sources_.ShowMessage(title, text, flags);
}

// A window already open is brought forward unless a new project is wanted while it shows an
// existing one. In that case the open project is closed first, and if CloseProject returns false
// nothing else happens here.
void ProjectOptionsWindow::OpenProjectOptionsWindow(int newProject) {
  if (IsOpen() && (!newProject || Project.NewProjectMode)) {
    BringWindowToFront(WINDOW_ProjectOptions);
    return;
  }
  if (newProject && !flows_.CloseProject(false)) return;
  // Has to come before the new dialog is opened and the mode is set, because close resets
  // NewProjectMode and empties the working list.
  if (IsOpen()) close();
  dialog_ = OpenDialogWindow(kDescription, WINDOW_Main, &prefs_.ProjectOptionsWindow);
  if (!dialog_) return;
  EnsureWindowVisible(WINDOW_ProjectOptions);
  qv::StickyWindow(WINDOW_ProjectOptions, true);
  qv::EnableGadgetDrop(GADGET_Project_Name, true);
  qv::EnableGadgetDrop(GADGET_Project_Comments, true);
  qv::EnableGadgetDrop(GADGET_Project_FileList, true);
  // A new object drops entries and selection left from an earlier opening. It also loses its
  // question callback and extensions, so both are set again before any file can be added.
  ProjectOptionsFileList = ProjectFileList{};
  ProjectOptionsFileList.codeFileExtensions = flows_.settings().codeFileExtensions;
  ProjectOptionsFileList.ask = [this](const QString& t, const QString& x, int f) { return ask(t, x, f); };
  const bool fresh = newProject != 0;
  Project.NewProjectMode = fresh ? 1 : 0;
  // The two modes share one dialog: an existing project shows its file name as fixed text, a new
  // one shows an editable box with a button to choose the file.
  qv::HideGadget(GADGET_Project_OpenOptions, fresh);
  qv::HideGadget(GADGET_Project_FileStatic, fresh);
  qv::HideGadget(GADGET_Project_File, !fresh);
  qv::HideGadget(GADGET_Project_ChooseFile, !fresh);
  if (fresh) {
    qv::SetWindowTitle(WINDOW_ProjectOptions, Language("Project", "TitleNew"));
    qv::SetGadgetText(GADGET_Project_Ok, Language("Project", "CreateProject"));
    NewProjectFileName.clear();
    qv::SetGadgetText(GADGET_Project_File, {});
    qv::SetGadgetText(GADGET_Project_Name, Language("Project", "DefaultName"));
    qv::SetGadgetState(GADGET_Project_CloseAllFiles, 1);
    qv::SetGadgetState(GADGET_Project_OpenLoadLast, 1);
    Project.ExplorerPattern = 0;
    Project.ExplorerPath = withSlash(prefs_.SourceDirectory);
    ProjectOptionsFileList.baseFolder = currentFolder();
    dialog_->SizeUpdate();
    // The main window is blocked while a new project is being set up. close lifts this, and it
    // relies on NewProjectMode still being set to know that it must.
    qv::DisableWindow(WINDOW_Main, true);
    qv::SetActiveGadget(GADGET_Project_File);
  } else {
    qv::SetGadgetText(GADGET_Project_FileStatic, Project.ProjectFileName);
    qv::SetGadgetText(GADGET_Project_Name, Project.ProjectName);
    // The comment is held with CRLF in the project and shown with LF in the gadget; confirm
    // converts it back.
    qv::SetGadgetText(GADGET_Project_Comments, QString(Project.ProjectComment).replace("\r\n", "\n"));
    qv::SetGadgetState(GADGET_Project_SetDefault, IsSamePath(prefs_.DefaultProject, Project.ProjectFileName) ? 1 : 0);
    qv::SetGadgetState(GADGET_Project_CloseAllFiles, Project.CloseFiles ? 1 : 0);
    // The option gadgets have consecutive numbers from GADGET_Project_OpenLoadLast, so the mode
    // serves as an offset. Modes 0 to 3 map directly; anything else, such as -1 or 7, selects the
    // fifth option.
    const int mode = Project.OpenMode >= 0 && Project.OpenMode <= 3 ? Project.OpenMode : 4;
    qv::SetGadgetState(GADGET_Project_OpenLoadLast + mode, 1);
    ProjectOptionsFileList.baseFolder = Project.ProjectFolder();
    // Copies the values rather than pointing at the project's files, so closing without OK leaves
    // those files as they were.
    for (const auto& f : Project.ProjectFiles) {
      WorkingEntry e;
      e.FileName = f->FileName;
      e.AutoLoad = f->AutoLoad;
      e.AutoScan = f->AutoScan;
      e.ShowPanel = f->ShowPanel;
      e.ShowWarning = f->ShowWarning;
      e.label = CreateRelativePath(ProjectOptionsFileList.baseFolder, f->FileName);
      ProjectOptionsFileList.entries.push_back(std::move(e));
    }
    refillFileList();
  }
  if (Project.ExplorerPath.isEmpty()) Project.ExplorerPath = withSlash(prefs_.SourceDirectory);
  // The wanted index is handed over before the pattern box is filled and read back afterwards, so
  // Project follows what the box really holds. Callbacks that are not set are skipped, and the
  // pattern is then empty.
  if (access.setExplorerPatternIndex) access.setExplorerPatternIndex(Project.ExplorerPattern);
  if (access.buildFilePatternLists) access.buildFilePatternLists();
  if (access.explorerPatternIndex) Project.ExplorerPattern = access.explorerPatternIndex();
  const QString pattern = access.explorerPattern ? access.explorerPattern(Project.ExplorerPattern) : QString();
  // The explorer takes folder and pattern in one text, while the combo box gets the bare folder.
  qv::SetGadgetText(GADGET_Project_Explorer, Project.ExplorerPath + pattern);
  qv::SetGadgetText(GADGET_Project_ExplorerCombo, Project.ExplorerPath);
  qv::SetGadgetColumnWidth(GADGET_Project_FileList, 0, qv::ColumnFit);
  UpdateProjectFileGadgets();
}

void ProjectOptionsWindow::UpdateProjectOptionsWindow() {
  if (!IsOpen()) return;
  dialog_->LanguageUpdate();
  // The new-project title and button text differ from the dialog's usual ones, so they are set
  // after the language update and before the sizes are worked out.
  if (Project.NewProjectMode) {
    qv::SetWindowTitle(WINDOW_ProjectOptions, Language("Project", "TitleNew"));
    qv::SetGadgetText(GADGET_Project_Ok, Language("Project", "CreateProject"));
  }
  dialog_->SizeUpdate();
}

// Rows are added in the order of the entries, which makes row i stand for entry i. Call it after
// each change to the entries, as readSelection depends on that match. Selection is restored from
// the flags.
void ProjectOptionsWindow::refillFileList() {
  qv::ClearGadgetItems(GADGET_Project_FileList);
  for (const WorkingEntry& e : ProjectOptionsFileList.entries) {
    const int row = qv::AddGadgetItem(GADGET_Project_FileList, -1, e.label);
    if (e.selected) qv::SetGadgetItemState(GADGET_Project_FileList, row, qv::ItemSelected);
  }
  qv::SetGadgetColumnWidth(GADGET_Project_FileList, 0, qv::ColumnFit);
}

// Overwrites the selected flags with what the gadget shows. It must run before entries are added,
// removed or reordered; later the row numbers would point at the wrong entries.
void ProjectOptionsWindow::readSelection() {
  auto& entries = ProjectOptionsFileList.entries;
  for (int i = 0; i < int(entries.size()); ++i)
    entries[size_t(i)].selected = qv::GetGadgetItemState(GADGET_Project_FileList, i) & qv::ItemSelected;
}

// Works from the selected flags and not from the rows, so readSelection or a refill must have
// brought the two into line first.
void ProjectOptionsWindow::UpdateProjectFileGadgets() {
  if (!IsOpen()) return;
  bool explorerPick = false;
  // The ".." row does not count as a pick, since it is no file to add. The search stops at the
  // first real one.
  for (int i = 0, n = qv::CountGadgetItems(GADGET_Project_Explorer); i < n && !explorerPick; ++i)
    explorerPick = (qv::GetGadgetItemState(GADGET_Project_Explorer, i) & qv::ItemSelected) &&
                   qv::GetGadgetItemText(GADGET_Project_Explorer, i) != QLatin1String("..");
  qv::DisableGadget(GADGET_Project_AddFile, !explorerPick);
  const bool any = ProjectOptionsFileList.anySelected();
  for (const FileBox& box : kFileBoxes) {
    // Combined gives -1 when the selected files differ, which the box shows as its mixed state.
    // With nothing selected the box is cleared and disabled.
    qv::SetGadgetState(box.gadget, ProjectOptionsFileList.Combined(box.field));
    qv::DisableGadget(box.gadget, !any);
  }
  qv::DisableGadget(GADGET_Project_RemoveFile, !any);
  qv::DisableGadget(GADGET_Project_ViewFile, Project.NewProjectMode || !any);
}

// Resolves the typed name and then rebuilds the labels, because they are relative to the new
// project's folder. For "/a/p.twp" the file "/a/src/x.tw" is labelled from "/a/". An empty name
// falls back to the current folder.
void ProjectOptionsWindow::SetNewProjectFileName(const QString& name) {
  NewProjectFileName = NewProjectFileNameFor(name, currentFolder());
  if (!NewProjectFileName.isEmpty() && qv::GetGadgetText(GADGET_Project_File) != NewProjectFileName)
    qv::SetGadgetText(GADGET_Project_File, NewProjectFileName);
  // The refill below redraws the rows from the flags, so without this step the user's current
  // selection would be lost.
  readSelection();
  ProjectOptionsFileList.Relabel(NewProjectFileName.isEmpty() ? currentFolder() : FolderPart(NewProjectFileName));
  refillFileList();
}

void ProjectOptionsWindow::AddFilesToProjectList(const QString& paths) {
  readSelection();
  // Worked out afresh for each call, since the labels of added files depend on it and a new
  // project may not have a file name yet.
  ProjectOptionsFileList.baseFolder = Project.NewProjectMode
                                          ? (NewProjectFileName.isEmpty() ? currentFolder() : FolderPart(NewProjectFileName))
                                          : Project.ProjectFolder();
  // The result is not needed: even after Cancel the selection flags have been cleared, so the list
  // and gadgets are refreshed either way.
  ProjectOptionsFileList.AddFilesToProjectList(paths);
  refillFileList();
  UpdateProjectFileGadgets();
}

// Leaves the given file as the single selected entry, adding it with scanning switched on if it is
// not listed. An entry found in the list keeps its flags. The change stays in the working copy
// until OK.
bool ProjectOptionsWindow::AddSource(const QString& fileName) {
  if (!IsOpen()) return false;
  readSelection();
  auto& entries = ProjectOptionsFileList.entries;
  bool found = false;
  for (auto& e : entries) {
    // Once one entry matches, found keeps later ones from being selected too.
    e.selected = !found && IsSamePath(e.FileName, fileName);
    found = found || e.selected;
  }
  if (!found) {
    WorkingEntry e;
    e.FileName = fileName;
    e.AutoScan = 1;
    e.selected = true;
    e.label = CreateRelativePath(ProjectOptionsFileList.baseFolder, fileName);
    entries.push_back(std::move(e));
  }
  refillFileList();
  UpdateProjectFileGadgets();
  showFilesPage();
  return true;
}

// Returns true while the window is open, even if the file was not in the list; the result says who
// handled the action, not whether something was removed.
bool ProjectOptionsWindow::RemoveSource(const QString& fileName) {
  if (!IsOpen()) return false;
  auto& entries = ProjectOptionsFileList.entries;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (IsSamePath(it->FileName, fileName)) {
      // The loop ends here because erase makes the iterator invalid.
      entries.erase(it);
      break;
    }
  // Clears the flags before the refill, so no row comes back selected and the file gadgets are
  // disabled.
  for (auto& e : entries) e.selected = false;
  refillFileList();
  UpdateProjectFileGadgets();
  showFilesPage();
  return true;
}

void ProjectOptionsWindow::showFilesPage() {
  qv::SetGadgetState(GADGET_Project_Panel, 1);
  BringWindowToFront(WINDOW_ProjectOptions);
  qv::SetActiveGadget(GADGET_Project_FileList);
}

// An existing project starts in its own folder. A new one uses the folder of its chosen file, or
// the preferred source folder while no name is set.
QString ProjectOptionsWindow::startFolder() const {
  if (!Project.NewProjectMode) return Project.ProjectFolder();
  if (!NewProjectFileName.isEmpty()) return FolderPart(NewProjectFileName);
  return withSlash(prefs_.SourceDirectory);
}

// Gives full paths joined by LF, the form that AddFilesToProjectList splits again. With nothing
// picked the result is empty and adding it changes no entries.
QString ProjectOptionsWindow::explorerSelection() const {
  const QString folder = withSlash(qv::GetGadgetText(GADGET_Project_Explorer));
  QStringList paths;
  for (int i = 0, n = qv::CountGadgetItems(GADGET_Project_Explorer); i < n; ++i) {
    if (!(qv::GetGadgetItemState(GADGET_Project_Explorer, i) & qv::ItemSelected)) continue;
    const QString name = qv::GetGadgetItemText(GADGET_Project_Explorer, i);
    if (name == QLatin1String("..")) continue;
    paths << folder + name;
  }
  return paths.join(u'\n');
}

void ProjectOptionsWindow::newFile() {
  const QString chosen =
      qv::SaveFileRequester(Language("FileStuff", "SaveFileTitle"), startFolder(), Language("FileStuff", "Pattern"), prefs_.LastFilePattern);
  if (chosen.isEmpty()) return;
  prefs_.LastFilePattern = qv::SelectedFilePattern();
  QString file = chosen;
  // Patterns 0 and 1 add ".tw" and pattern 2 adds ".twi", so "main" becomes "main.tw" or
  // "main.twi". With other patterns the name stays without an extension.
  if (ExtensionPart(file).isEmpty()) {
    if (prefs_.LastFilePattern == 0 || prefs_.LastFilePattern == 1) file += QStringLiteral(".tw");
    else if (prefs_.LastFilePattern == 2) file += QStringLiteral(".twi");
  }
  // Checked after the extension is added, so that the question is about the file that will really
  // be written.
  if (QFileInfo::exists(file) &&
      ask(kTitle, Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"), kWarningYesNo) != kYes)
    return;
  QFile f(file);
  // Creates the file on disk, or empties an existing one, before it is loaded as a source.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ask(kTitle, Language("FileStuff", "CreateError"), kErrorIcon);
    return;
  }
  f.close();
  // The file joins the list only if loading reports a positive result.
  if (files_.LoadSourceFile(file, true, true) > 0) AddFilesToProjectList(file);
}

void ProjectOptionsWindow::openFiles() {
  QString first = qv::OpenFileRequester(Language("FileStuff", "OpenFileTitle"), startFolder(), Language("FileStuff", "Pattern"),
                                        prefs_.LastFilePattern, true);
  if (first.isEmpty()) return;
  prefs_.LastFilePattern = qv::SelectedFilePattern();
  QStringList chosen{first};
  // The requester hands out further picks one at a time and ends with an empty name. They are
  // joined into one call, so the question about many files counts them together.
  for (QString next = qv::NextSelectedFileName(); !next.isEmpty(); next = qv::NextSelectedFileName()) chosen << next;
  AddFilesToProjectList(chosen.join(u'\n'));
}

// Files with a code extension open as sources; others go to the file viewer if that callback is
// set.
void ProjectOptionsWindow::viewFiles() {
  for (const WorkingEntry& e : ProjectOptionsFileList.entries) {
    if (!e.selected) continue;
    if (IsSourceFileName(e.FileName, ProjectOptionsFileList.codeFileExtensions)) files_.LoadSourceFile(e.FileName, true, true);
    else if (access.showInFileViewer) access.showInFileViewer(e.FileName);
  }
}

// Window and drop events are dealt with first and return early. What remains is gadget and menu
// events, which share one switch.
void ProjectOptionsWindow::ProjectOptionsWindowEvents(int event) {
  if (!IsOpen()) return;
  if (event == qv::CloseWindowEvent) {
    close();
    return;
  }
  if (event == qv::SizeWindowEvent) {
    dialog_->ResizeToWindow();
    qv::SetGadgetColumnWidth(GADGET_Project_FileList, 0, qv::ColumnFit);
    return;
  }
  if (event == qv::GadgetDropEvent) {
    const QString text = qv::EventDropText();
    // The project name is a single line, so line breaks in dropped text are removed: "My\nApp"
    // becomes "MyApp". Comments keep theirs.
    if (qv::EventGadget() == GADGET_Project_Name) qv::SetGadgetText(GADGET_Project_Name, QString(text).remove("\r\n").remove(u'\n'));
    else if (qv::EventGadget() == GADGET_Project_Comments) qv::SetGadgetText(GADGET_Project_Comments, text);
    else if (qv::EventGadget() == GADGET_Project_FileList) AddFilesToProjectList(text);
    return;
  }
  if (event != qv::GadgetEvent && event != qv::MenuEvent) return;
  // A menu event is treated as a left click on the gadget with the same number, so shortcuts run
  // the same code as the buttons.
  const int gadget = event == qv::MenuEvent ? qv::EventMenu() : qv::EventGadget();
  const int type = event == qv::MenuEvent ? qv::EventTypeLeftClick : qv::EventType();
  // Done before the switch because removing, viewing and storing box states act on the selected
  // flags.
  readSelection();
  switch (gadget) {
    case GADGET_Project_Cancel: close(); break;
    case GADGET_Project_Ok: confirm(); break;
    case GADGET_Project_Panel:
      // Changing the page takes over a file name that was typed but not yet resolved, so the file
      // list has the right base folder. Afterwards the text equals NewProjectFileName, and further
      // page changes do nothing.
      if (Project.NewProjectMode && qv::GetGadgetText(GADGET_Project_File) != NewProjectFileName)
        SetNewProjectFileName(qv::GetGadgetText(GADGET_Project_File));
      break;
    case GADGET_Project_OpenOptions:
      if (access.openCompilerOptions) access.openCompilerOptions();
      break;
    case GADGET_Project_ChooseFile: {
      const QString typed = qv::GetGadgetText(GADGET_Project_File);
      // A typed relative name is resolved against the current folder before the requester opens;
      // an empty box gives it no start path.
      const QString start = typed.isEmpty() ? QString() : NormalizePath(ResolvePath(currentFolder(), typed));
      QString chosen = qv::SaveFileRequester(Language("Project", "TitleSave"), start, Language("Project", "Pattern"), 0);
      if (chosen.isEmpty()) break;
      if (ExtensionPart(chosen).isEmpty() && qv::SelectedFilePattern() == 0) chosen += QStringLiteral(".twp");
      SetNewProjectFileName(chosen);
      break;
    }
    case GADGET_Project_Explorer: {
      if (type == qv::EventTypeDragStart) {
        QStringList paths;
        for (const QString& p : explorerSelection().split(u'\n', Qt::SkipEmptyParts)) paths << p;
        qv::DragFiles(paths.join(u'\n'));
        break;
      }
      const QString folder = qv::GetGadgetText(GADGET_Project_Explorer);
      // Moving to another folder in the explorer updates the combo box as well. The comparison
      // avoids rewriting it when just the selection changed.
      if (folder != Project.ExplorerPath) {
        Project.ExplorerPath = folder;
        qv::SetGadgetText(GADGET_Project_ExplorerCombo, folder);
      }
      UpdateProjectFileGadgets();
      break;
    }
    case GADGET_Project_ExplorerCombo: {
      const QString folder = withSlash(qv::GetGadgetText(GADGET_Project_ExplorerCombo));
      // A path that is not an existing folder, such as one still being typed, leaves the explorer
      // where it is.
      if (folder != Project.ExplorerPath && QFileInfo(folder).isDir()) {
        Project.ExplorerPath = folder;
        const QString pattern = access.explorerPattern ? access.explorerPattern(Project.ExplorerPattern) : QString();
        qv::SetGadgetText(GADGET_Project_Explorer, folder + pattern);
        UpdateProjectFileGadgets();
      }
      break;
    }
    case GADGET_Project_ExplorerPattern: {
      const int index = qv::GetGadgetState(GADGET_Project_ExplorerPattern);
      // A negative index is ignored, and so is the pattern already in use, which spares a reload
      // of the explorer.
      if (index != Project.ExplorerPattern && index >= 0) {
        Project.ExplorerPattern = index;
        if (access.setExplorerPatternIndex) access.setExplorerPatternIndex(index);
        const QString pattern = access.explorerPattern ? access.explorerPattern(index) : QString();
        qv::SetGadgetText(GADGET_Project_Explorer, Project.ExplorerPath + pattern);
        UpdateProjectFileGadgets();
      }
      break;
    }
    case GADGET_Project_FileList: UpdateProjectFileGadgets(); break;
    case GADGET_Project_AddFile: AddFilesToProjectList(explorerSelection()); break;
    case GADGET_Project_RemoveFile:
      ProjectOptionsFileList.RemoveSelected();
      refillFileList();
      UpdateProjectFileGadgets();
      break;
    case GADGET_Project_NewFile: newFile(); break;
    case GADGET_Project_OpenFile: openFiles(); break;
    case GADGET_Project_ViewFile: viewFiles(); break;
    default:
      // The number is compared with the four file boxes; a gadget that is none of them is ignored.
      for (const FileBox& box : kFileBoxes)
        if (gadget == box.gadget) {
          int state = qv::GetGadgetState(box.gadget);
          // The box never keeps the mixed state after a click: it reads as checked.
          if (state == -1) {
            state = 1;
            qv::SetGadgetState(box.gadget, 1);
          }
          ProjectOptionsFileList.Store(box.field, state);
        }
      break;
  }
}

// Checks come first and return with the window still open, so a missing name or a refused
// overwrite leaves Project's options and files untouched. After that the values are written, the
// files merged and the project saved.
void ProjectOptionsWindow::confirm() {
  const QString name = qv::GetGadgetText(GADGET_Project_Name).trimmed();
  if (name.isEmpty()) {
    ask(Language("Project", "Title"), Language("Project", "NeedName"), 0);
    return;
  }
  const bool fresh = Project.NewProjectMode != 0;
  if (fresh) {
    // OK can be reached without a page change, so a name typed just before is resolved here.
    if (qv::GetGadgetText(GADGET_Project_File) != NewProjectFileName) SetNewProjectFileName(qv::GetGadgetText(GADGET_Project_File));
    if (NewProjectFileName.isEmpty()) {
      ask(Language("Project", "Title"), Language("Project", "NeedFile"), 0);
      return;
    }
    if (QFileInfo::exists(NewProjectFileName) &&
        ask(Language("Project", "TitleNew"), Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"),
            kWarningYesNo) != kYes)
      return;
    // Tried beside the file, so that the user's file is never emptied by the test; the save
    // replaces it only when the new bytes are written.
    if (!CanWriteFileInFolder(NewProjectFileName)) {
      ask(Language("Project", "TitleNew"), Language("Project", "SaveError"), kErrorIcon);
      return;
    }
  }
  // Kept to tell whether the project's tab needs a new caption; a new project opens its tab below
  // instead.
  const QString oldName = Project.ProjectName;
  Project.ProjectName = name;
  // Clears what could remain from an earlier project. With ProjectFiles empty, the merge below
  // creates the whole file list from the working copy.
  if (fresh) {
    Project.ProjectOpen = 1;
    Project.ProjectFileName = NewProjectFileName;
    Project.ShowLog = 1;
    Project.LastOpenDate = 0;
    Project.LastOpenHost.clear();
    Project.LastOpenUser.clear();
    Project.ProjectCreator.clear();
    ProjectTargets.clear();
    Project.ProjectFiles.clear();
    host_.ResetProjectLog(1);
    flows_.OpenProjectInfoTab();
    if (!OpenSources.empty()) files_.ChangeActiveSource(OpenSources.front().get());
  } else if (name != oldName && ProjectInfoSource) {
    files_.RefreshSourceTab(*ProjectInfoSource);
  }
  // Line ends are first brought to LF and then to CRLF. Replacing LF directly would turn an
  // existing "\r\n" into "\r\r\n".
  Project.ProjectComment = qv::GetGadgetText(GADGET_Project_Comments).replace("\r\n", "\n").replace(u'\n', "\r\n");
  // Unticking clears the default only if it is this project; another project's setting is left
  // alone.
  if (qv::GetGadgetState(GADGET_Project_SetDefault) == 1) prefs_.DefaultProject = Project.ProjectFileName;
  else if (IsSamePath(prefs_.DefaultProject, Project.ProjectFileName)) prefs_.DefaultProject.clear();
  Project.CloseFiles = qv::GetGadgetState(GADGET_Project_CloseAllFiles) == 1 ? 1 : 0;
  // Reads the five options back through the same offset used when opening. If none is set, the old
  // mode stays.
  for (int mode = 0; mode <= 4; ++mode)
    if (qv::GetGadgetState(GADGET_Project_OpenLoadLast + mode)) Project.OpenMode = mode;
  // For a new project this must follow the clearing of ProjectFiles, which would otherwise discard
  // the merged files.
  MergeProjectFileList(Project, ProjectOptionsFileList.entries, host_);
  ProjectOptionsFileList.entries.clear();
  if (access.ensureDefaultTarget) access.ensureDefaultTarget();
  host_.RebuildMainMenu();
  // The window closes only after a successful save. After a failure the values are already in
  // Project, and a new project keeps its mode, so OK can be tried again.
  if (flows_.SaveProject(true)) {
    host_.AddRecentProject(Project.ProjectFileName);
    close();
  } else {
    // The window stays with what the user typed; its list is the project's now.
    for (const auto& f : Project.ProjectFiles) {
      WorkingEntry e;
      e.FileName = f->FileName;
      e.AutoLoad = f->AutoLoad;
      e.AutoScan = f->AutoScan;
      e.ShowPanel = f->ShowPanel;
      e.ShowWarning = f->ShowWarning;
      e.label = CreateRelativePath(Project.ProjectFolder(), f->FileName);
      ProjectOptionsFileList.entries.push_back(std::move(e));
    }
    if (IsOpen()) refillFileList();
  }
  // Runs after a failed save too, since the project's name may have changed by then.
  sources_.UpdateMainWindowTitle();
}

// Serves Cancel, the close button, a successful OK and reopening for a new project. It saves
// nothing and drops the working list. Without a dialog it does nothing.
void ProjectOptionsWindow::close() {
  if (!dialog_) return;
  // Must come before the mode is reset, or the main window would stay disabled.
  if (Project.NewProjectMode) qv::DisableWindow(WINDOW_Main, false);
  CloseDialog(dialog_, dialogRecords().onClose(&prefs_.ProjectOptionsWindow));
  Project.NewProjectMode = 0;
  ProjectOptionsFileList.entries.clear();
  // Called last, so the callback finds the mode reset and the list empty.
  if (access.afterClose) access.afterClose();
}

}  // namespace tw::ide
