/*
 * Shows the project's files as a filterable tree and carries out the popup commands that this tree
 * and the information page's file list share. ProjectTree decides which items exist and reports
 * each change through InsertItem, RemoveItem and their siblings, so a position means the same item
 * in the model and in the gadget. Events arrive through the table of ProjectPanelFunctions, which
 * forwards them to the panel set by SetProjectPanelTool. UpdateProjectPanelMenu notes which gadget
 * opened the popup, and ProjectPanelMenuCommand depends on that note to find the selection.
 */
#include "projectpanel.h"

#include "catalog.h"
#include "filenames.h"
#include "numbers.h"
#include "projectoptions.h"
#include "qv.h"
#include "sourcefile.h"
#include "toolsregistry.h"
#include "utilities.h"

#include <QFileInfo>
#include <algorithm>

namespace tw::ide {
namespace {

constexpr const char* kTitle = "Tarnwick";
constexpr int kPopup = 9;
// ShowMessage takes kYesNoQuestion or kErrorIcon as its kind; kYes is the answer that lets an
// action go ahead.
constexpr int kYes = 6, kYesNoQuestion = 36, kErrorIcon = 16;

// Compares addresses without following f, so it can be asked about a pointer whose file has
// already been deleted.
bool inProject(const ProjectFile* f) {
  return std::any_of(Project.ProjectFiles.begin(), Project.ProjectFiles.end(), [f](const auto& p) { return p.get() == f; });
}

}  // namespace

ProjectPanelTool::ProjectPanelTool(SourceFiles& files, SourceHost& sources, ProjectHost& host, ProjectInfoPage& page,
                                   Preferences& prefs)
    : files_(files), sources_(sources), host_(host), page_(page), prefs_(prefs) {
  tree.texts = {Language("Project", "InternalFiles"), Language("Project", "ExternalFiles")};
}

// The item data is either a file pointer or one of the markers for roots and folders; the gadget
// stores it without reading it.
void ProjectPanelTool::InsertItem(int position, const ProjectTreeItem& item) {
  qv::AddGadgetItem(GADGET_ProjectPanel, position, item.text, item.image, item.level);
  qv::SetGadgetItemData(GADGET_ProjectPanel, position, item.data);
}

// The tree asks for this on items without children, so one row goes and the rows after it move up
// by one, as in the model.
void ProjectPanelTool::RemoveItem(int position) { qv::RemoveGadgetItem(GADGET_ProjectPanel, position); }

void ProjectPanelTool::SetItemImage(int position, int image) { qv::SetGadgetItemImage(GADGET_ProjectPanel, position, image); }

// The state is written as a whole, so the selected bit is read first and put back; otherwise
// unfolding an item would deselect it.
void ProjectPanelTool::SetItemExpanded(int position, bool expanded) {
  const int selected = qv::GetGadgetItemState(GADGET_ProjectPanel, position) & qv::ItemSelected;
  qv::SetGadgetItemState(GADGET_ProjectPanel, position, selected | (expanded ? qv::ItemExpanded : qv::ItemCollapsed));
}

void ProjectPanelTool::ClearItems() { qv::ClearGadgetItems(GADGET_ProjectPanel); }

// The filter outlives the gadgets: it fills the new input field and is carried over into the new
// tree.
void ProjectPanelTool::CreateProjectPanel(int window, bool panelLook) {
  toolWindow = window;
  // A hidden button outside the visible area, there to be measured: ResizeProjectPanel takes the
  // height of the filter field from it.
  qv::ButtonGadget(GADGET_ProjectPanel_DummyButton, -10, -10, 0, 0, QStringLiteral("Abc"));
  qv::HideGadget(GADGET_ProjectPanel_DummyButton, true);
  qv::StringGadget(GADGET_ProjectPanel_FilterInput, 0, 0, 0, 0, tree.ProjectPanelFilter);
  qv::TreeGadget(GADGET_ProjectPanel, 0, 0, 0, 0);
  const QString filter = tree.ProjectPanelFilter;
  const bool active = tree.ProjectPanelFilterActive;
  // The new gadget is empty, so the model must start empty too. Old items would count as present,
  // and the refresh would not insert them into the gadget.
  tree = ProjectTree(this);
  tree.texts = {Language("Project", "InternalFiles"), Language("Project", "ExternalFiles")};
  tree.ProjectPanelFilter = filter;
  tree.ProjectPanelFilterActive = active;
  // Set before the refresh below, which returns at once while the flag is false.
  ProjectPanelCreated = true;
  if (panelLook && applyPanelLook) applyPanelLook();
  RefreshProjectPanel();
}

void ProjectPanelTool::DestroyProjectPanel() {
  if (!ProjectPanelCreated) return;
  // The folding state is read from the tree gadget, through Items, so it has to be stored before
  // the gadgets are freed and the flag is cleared.
  if (Project.ProjectOpen) StoreProjectPanelStates(this);
  qv::FreeGadget(GADGET_ProjectPanel_DummyButton);
  qv::FreeGadget(GADGET_ProjectPanel_FilterInput);
  qv::FreeGadget(GADGET_ProjectPanel);
  ProjectPanelCreated = false;
}

// With a height of 300 and a button height of 24 the field covers 5 to 29 and the tree 34 to 295,
// which leaves 5 at the bottom. In its own window the tree also gets side margins; inside the
// tools panel it takes the full width.
void ProjectPanelTool::ResizeProjectPanel(int width, int height) {
  if (!ProjectPanelCreated) return;
  int w = 0, h = 0;
  qv::GetRequiredSize(GADGET_ProjectPanel_DummyButton, w, h);
  qv::ResizeGadget(GADGET_ProjectPanel_FilterInput, 5, 5, std::max(0, width - 10), h);
  const int treeHeight = std::max(0, height - h - 15);
  if (toolWindow) qv::ResizeGadget(GADGET_ProjectPanel, 5, h + 10, std::max(0, width - 10), treeHeight);
  else qv::ResizeGadget(GADGET_ProjectPanel, 0, h + 10, width, treeHeight);
}

void ProjectPanelTool::ProjectPanelEvents(int gadget, int type) {
  if (!ProjectPanelCreated) return;
  if (gadget == GADGET_ProjectPanel_FilterInput) {
    if (type == qv::EventTypeChange) SetProjectPanelFilter(qv::GetGadgetText(GADGET_ProjectPanel_FilterInput));
    return;
  }
  if (gadget != GADGET_ProjectPanel) return;
  // Can be negative when no item is selected, hence the range check before the item is used.
  const int item = qv::GetGadgetState(GADGET_ProjectPanel);
  if (type == qv::EventTypeDragStart) {
    const QString files = tree.DragText(item);
    if (!files.isEmpty()) qv::DragFiles(files);
  } else if (type == qv::EventTypeLeftDoubleClick) {
    if (item >= 0 && item < tree.count())
      if (ProjectFile* f = tree.items()[size_t(item)].file(); f && inProject(f)) files_.LoadSourceFile(f->FileName, true, false);
  } else if (type == qv::EventTypeRightClick) {
    UpdateProjectPanelMenu(true, GADGET_ProjectPanel);
  }
}

// Takes over the user's folding before the model changes, while positions in the gadget and the
// model still agree.
void ProjectPanelTool::RefreshProjectPanel() {
  if (!ProjectPanelCreated) return;
  readExpansion();
  tree.RefreshProjectPanel(Project);
}

// Files have a positive data value and nothing to fold, so they are skipped. SetExpanded writes to
// the model alone, which avoids sending the state back to the gadget it came from.
void ProjectPanelTool::readExpansion() {
  for (int i = 0; i < tree.count(); ++i)
    if (tree.items()[size_t(i)].data <= 0)
      tree.SetExpanded(i, qv::GetGadgetItemState(GADGET_ProjectPanel, i) & qv::ItemExpanded);
}

std::vector<PanelItem> ProjectPanelTool::Items() {
  if (!ProjectPanelCreated) return {};
  readExpansion();
  return tree.PanelItems();
}

// An empty text switches the filter off. The refresh first adds the files an earlier filter took
// out and then filters anew, so a shorter text brings rows back.
void ProjectPanelTool::SetProjectPanelFilter(const QString& text) {
  tree.ProjectPanelFilterActive = !text.isEmpty();
  tree.ProjectPanelFilter = text;
  RefreshProjectPanel();
}

// Works on the gadget that opened the popup last. Each pointer is checked against the project
// before use, so a row left over from a removed file is ignored.
ProjectPanelTool::Selection ProjectPanelTool::selection() const {
  Selection s;
  if (ProjectPopupGadget == GADGET_ProjectInfo_Files) {
    for (ProjectFile* f : page_.SelectedFiles())
      if (f && inProject(f)) s.files.push_back(f);
    // With several files selected, the first one decides the folder.
    if (!s.files.empty()) s.folder = FolderPart(s.files.front()->FileName);
    return s;
  }
  if (!ProjectPanelCreated) return s;
  const int item = qv::GetGadgetState(GADGET_ProjectPanel);
  if (item < 0 || item >= tree.count()) return s;
  for (ProjectFile* f : tree.FilesOf(item))
    if (inProject(f)) s.files.push_back(f);
  // A file item gives the folder it lies in. A folder or root gives its own folder, while files
  // holds everything below it; the external root has no folder, so the text is empty.
  if (tree.items()[size_t(item)].file()) s.folder = s.files.empty() ? QString() : FolderPart(s.files.front()->FileName);
  else s.folder = tree.GetProjectTreeItemFolder(item, Project);
  return s;
}

void ProjectPanelTool::UpdateProjectPanelMenu(bool tool, int gadget) {
  // Kept past this call, because the menu command arrives later and selection needs to know which
  // list was meant.
  ProjectPopupGadget = gadget;
  PopupSelection what = PopupSelection::None;
  bool autoScan = false;
  if (gadget == GADGET_ProjectInfo_Files) {
    // The first selected file alone decides the scan state for the menu.
    const auto files = page_.SelectedFiles();
    if (!files.empty() && files.front()) {
      what = PopupSelection::File;
      autoScan = files.front()->AutoScan != 0;
    }
  } else if (ProjectPanelCreated) {
    const int item = qv::GetGadgetState(GADGET_ProjectPanel);
    if (item >= 0 && item < tree.count()) {
      const ProjectTreeItem& it = tree.items()[size_t(item)];
      // The markers are tested first, so that what remains can be treated as a file pointer and
      // checked against the project.
      if (it.data == kTreeInternalRoot) what = PopupSelection::InternalRoot;
      else if (it.data == kTreeExternalRoot) what = PopupSelection::ExternalRoot;
      else if (it.data == kTreeFolder) what = PopupSelection::Folder;
      else if (inProject(it.file())) {
        what = PopupSelection::File;
        autoScan = it.file()->AutoScan != 0;
      }
    }
  }
  const PopupStates s = ProjectPopupStates(what, autoScan, tool, Project.ProjectOpen != 0);
  const std::pair<int, bool> items[] = {{782, s.open}, {783, s.viewer}, {784, s.openIn},
                                        {785, s.rescan}, {786, s.add},   {787, s.remove}};
  for (const auto& [menuItem, on] : items) qv::DisableMenuItem(kPopup, menuItem, !on);
  qv::DisplayPopupMenu(kPopup, tool && toolWindow ? toolWindow : WINDOW_Main);
}

void ProjectPanelTool::ProjectPanelMenuCommand(int item) {
  // Taken once, up front, so that a command which changes the lists still works on the files
  // chosen at the start.
  const Selection s = selection();
  switch (item) {
    case 782:
      for (ProjectFile* f : s.files) files_.LoadSourceFile(f->FileName, true, true);
      break;
    case 783:
      for (ProjectFile* f : s.files)
        if (showInFileViewer) showInFileViewer(f->FileName);
      break;
    case 784:
      if (!s.folder.isEmpty() && showFolder) showFolder(s.folder);
      break;
    case 785:
      // A file linked to an open source is left out, as is one that is not marked for scanning.
      for (ProjectFile* f : s.files)
        if (f->AutoScan && !f->Source) host_.ScanFileForItems(f->FileName, f->Parser);
      break;
    case 786: {
      // Without a project there is no list to add to.
      if (!Project.ProjectOpen) break;
      const QString first = qv::OpenFileRequester(Language("FileStuff", "OpenFileTitle"), Project.ProjectFolder(),
                                                  Language("FileStuff", "Pattern"), prefs_.LastFilePattern, true);
      if (first.isEmpty()) break;
      prefs_.LastFilePattern = qv::SelectedFilePattern();
      QStringList chosen{first};
      // The remaining names are fetched until an empty one comes, so the loop below, which may
      // open message boxes, works on its own list.
      for (QString next = qv::NextSelectedFileName(); !next.isEmpty(); next = qv::NextSelectedFileName()) chosen << next;
      for (const QString& file : chosen) {
        // Checked against the growing list, so a file chosen twice is added once.
        const bool known = std::any_of(Project.ProjectFiles.begin(), Project.ProjectFiles.end(),
                                       [&](const auto& f) { return IsSamePath(f->FileName, file); });
        if (known) continue;
        // The order of the conditions matters: the question comes up for a missing file only,
        // creation follows a yes, and the error appears if the file is still missing afterwards. A
        // file that something else created in the meantime is no error. Whatever the outcome, the
        // entry is added below.
        if (!QFileInfo::exists(file) &&
            sources_.ShowMessage(Language("FileStuff", "AddNewFileTitle"),
                                 LanguagePattern("FileStuff", "AddNewFileQuestion", "%filename%", file), kYesNoQuestion) == kYes &&
            !CreateNewFileExclusive(file) && !QFileInfo::exists(file))
          sources_.ShowMessage(Language("FileStuff", "AddNewFileTitle"),
                               LanguagePattern("FileStuff", "AddNewFileError", "%filename%", file), kErrorIcon);
        auto f = std::make_unique<ProjectFile>();
        f->FileName = file;
        f->AutoScan = IsSourceFileName(file, prefs_.CodeFileExtensions) ? 1 : 0;
        f->ShowPanel = 1;
        f->ShowWarning = 1;
        Project.ProjectFiles.push_back(std::move(f));
        // The pointer f is empty after the move, so the link is made through the element now in
        // the list.
        RefreshProjectFileLink(host_, *Project.ProjectFiles.back());
      }
      sources_.UpdateMenuStates();
      page_.RefreshProjectInfo();
      RefreshProjectPanel();
      break;
    }
    case 787: {
      if (s.files.empty()) break;
      // A single file goes without a question; from two on the user has to agree.
      if (s.files.size() >= 2 &&
          sources_.ShowMessage(kTitle, LanguagePattern("Project", "RemoveMany", "%count%", QString::number(s.files.size())),
                               kYesNoQuestion) != kYes)
        break;
      for (ProjectFile* f : s.files) {
        // The link and the scan data are released while the file still exists. The erase below
        // destroys it, because the list owns its files.
        if (f->Source) UnlinkSourceFromProject(host_, *f->Source, false);
        FreeProjectFileScan(host_, *f);
        auto& all = Project.ProjectFiles;
        all.erase(std::remove_if(all.begin(), all.end(), [f](const auto& p) { return p.get() == f; }), all.end());
      }
      sources_.UpdateMenuStates();
      // Both views still hold pointers to the erased files. The page clears its rows, and the tree
      // drops its items by comparing addresses.
      page_.RefreshProjectInfo();
      RefreshProjectPanel();
      break;
    }
    default: break;
  }
}

namespace {
// Not owned. The callbacks look at it on each call, so it must be set to null before the panel is
// destroyed.
ProjectPanelTool* gPanel = nullptr;
// Gives 0 for a tool inside the tools panel, which is how the panel tells the two layouts apart.
int toolWindowOf(const ToolsPanelTool& tool) { return tool.IsSeparateWindow ? tool.ToolWindow : 0; }
}  // namespace

void SetProjectPanelTool(ProjectPanelTool* panel) { gPanel = panel; }

const ToolFunctions& ProjectPanelFunctions() {
  // Made once, on the first call. The callbacks read gPanel when they run, so the table may exist
  // before the panel does.
  static const ToolFunctions table = [] {
    ToolFunctions f;
    f.Create = [](ToolsPanelTool& tool) {
      if (!gPanel) return 0;
      // Must be set before the panel is created, which calls it. It holds a reference to tool, so
      // tool has to live as long as this function may be called.
      gPanel->applyPanelLook = [&tool] { ApplyToolStyle(tool, GADGET_ProjectPanel); };
      gPanel->CreateProjectPanel(toolWindowOf(tool), true);
      return 1;
    };
    f.Destroy = [](ToolsPanelTool&) {
      if (gPanel) gPanel->DestroyProjectPanel();
      return 1;
    };
    f.Resize = [](ToolsPanelTool& tool, int width, int height) {
      if (!gPanel) return 0;
      // Renewed on each resize and event, so the layout and the popup follow a tool that has moved
      // into or out of its own window.
      gPanel->toolWindow = toolWindowOf(tool);
      gPanel->ResizeProjectPanel(width, height);
      return 1;
    };
    f.Events = [](ToolsPanelTool& tool, int gadget) {
      if (!gPanel) return 0;
      gPanel->toolWindow = toolWindowOf(tool);
      gPanel->ProjectPanelEvents(gadget, qv::EventType());
      return 1;
    };
    return f;
  }();
  return table;
}

}  // namespace tw::ide
