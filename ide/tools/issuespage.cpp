// The issues tool's page: the filter, the list of found issues, the single-file and
// multi-file toggles and the CSV export.
#include "catalog.h"
#include "issuestool.h"
#include "numbers.h"
#include "operations.h"
#include "preferences.h"
#include "project.h"
#include "qv.h"
#include "sourcefile.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "ui_utilities.h"

#include <QFileInfo>
#include <array>

namespace tw::ide {
namespace {

// UpdateIssueList fills this state, and the list's events and the export read it. The present flag
// is true only between create and destroy and keeps UpdateIssueList off gadgets that do not exist.
struct IssuesState {
  bool present = false;
  // Kept in the order of the list's rows, so a row number is also an index here.
  std::vector<DisplayIssue> found;
  QString lastExportFile;  // for the run
};
IssuesState& state() {
  static IssuesState s;
  return s;
}

Preferences& prefs() {
  static Preferences defaults;
  return toolPageHost().prefs ? *toolPageHost().prefs : defaults;
}

// True for the project's own page and for sources with a ProjectFile, but only while a project is
// open. A null source gives false, so ActiveSource can be passed unchecked.
bool isProjectSource(const SourceFile* s) { return s && Project.ProjectOpen && (s == ProjectInfoSource || s->ProjectFile); }

int create(ToolsPanelTool& tool) {
  Preferences& p = prefs();
  const std::vector<IssueDefinition>& defs = issueDefinitions();
  qv::ComboBoxGadget(GADGET_Issues_Filter, 0, 0, 0, 0);
  // The position of an entry is its meaning: it is stored as IssuesSelected and decoded by
  // CollectIssues, so entries must be added in the order IssueFilterEntries returns them.
  for (const IssueFilterEntry& e : IssueFilterEntries(defs))
    qv::AddGadgetItem(GADGET_Issues_Filter, -1, e.text, e.priority >= 0 ? ImagePriority0 + e.priority : 0);
  // A stored choice can lie beyond the present definitions. The corrected value is written back,
  // so that the combo box and the preferences agree.
  p.IssuesSelected = ValidIssueFilter(p.IssuesSelected, defs);
  qv::SetGadgetState(GADGET_Issues_Filter, p.IssuesSelected);
  qv::ListIconGadget(GADGET_Issues_List, 0, 0, 0, 0, Language("ToolsPanel", "IssueName"), p.IssuesColSize1,
                     qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  qv::AddGadgetColumn(GADGET_Issues_List, 1, Language("ToolsPanel", "IssueText"), p.IssuesColSize2);
  qv::AddGadgetColumn(GADGET_Issues_List, 2, Language("Misc", "Line"), p.IssuesColSize3);
  qv::AddGadgetColumn(GADGET_Issues_List, 3, Language("Misc", "File"), p.IssuesColSize4);
  qv::AddGadgetColumn(GADGET_Issues_List, 4, Language("ToolsPanel", "Priority"), p.IssuesColSize5);
  qv::ButtonImageGadget(GADGET_Issues_SingleFile, 0, 0, 0, 0, ImageSingleFile, qv::ButtonToggle);
  qv::ButtonImageGadget(GADGET_Issues_MultiFile, 0, 0, 0, 0, ImageMultiFile, qv::ButtonToggle);
  qv::ButtonImageGadget(GADGET_Issues_Export, 0, 0, 0, 0, ImageExport);
  qv::GadgetToolTip(GADGET_Issues_SingleFile, Language("ToolsPanel", "SingleFile"));
  qv::GadgetToolTip(GADGET_Issues_MultiFile, Language("ToolsPanel", "MultiFile"));
  qv::GadgetToolTip(GADGET_Issues_Export, Language("ToolsPanel", "Export"));
  // One of the two toggles is down from the start, and the events code keeps it that way.
  qv::SetGadgetState(p.IssuesMultiFile ? GADGET_Issues_MultiFile : GADGET_Issues_SingleFile, 1);
  ApplyToolStyle(tool, GADGET_Issues_List);
  // The flag must be set before the call, since UpdateIssueList returns at once without it, and
  // both must follow the creation of the gadgets.
  state().present = true;
  UpdateIssueList();
  return 0;
}

int destroy(ToolsPanelTool&) {
  Preferences& p = prefs();
  // The widths are read back while the list still exists; create uses them for the columns the
  // next time. The order here must match the column numbers.
  int* widths[] = {&p.IssuesColSize1, &p.IssuesColSize2, &p.IssuesColSize3, &p.IssuesColSize4, &p.IssuesColSize5};
  for (int c = 0; c < 5; ++c) *widths[c] = qv::GetGadgetColumnWidth(GADGET_Issues_List, c);
  state().present = false;
  return 0;
}

int resize(ToolsPanelTool& tool, int width, int height) {
  int b = 0, h = 0, cw = 0, ch = 0;
  qv::GetRequiredSize(GADGET_Issues_SingleFile, b, h);
  qv::GetRequiredSize(GADGET_Issues_Filter, cw, ch);
  // Docked in the panel, the page has no outer margin. With width 300 and buttons 24 wide these
  // stand at 222, 249 and 276, 3 apart. The list ends at height - h - 6, which leaves 4 above the
  // buttons.
  if (!tool.IsSeparateWindow) {
    qv::ResizeGadget(GADGET_Issues_Filter, 0, 0, width, ch);
    qv::ResizeGadget(GADGET_Issues_List, 0, ch + 1, width, height - ch - h - 7);
    const int y = height - h - 2;
    qv::ResizeGadget(GADGET_Issues_SingleFile, width - 3 * b - 6, y, b, h);
    qv::ResizeGadget(GADGET_Issues_MultiFile, width - 2 * b - 3, y, b, h);
    qv::ResizeGadget(GADGET_Issues_Export, width - b, y, b, h);
    return 0;
  }
  // In a window of its own the page keeps a margin of 5 on all sides, so the same buttons stand at
  // 217, 244 and 271 for width 300.
  qv::ResizeGadget(GADGET_Issues_Filter, 5, 5, width - 10, ch);
  qv::ResizeGadget(GADGET_Issues_List, 5, ch + 10, width - 10, height - ch - h - 20);
  const int y = height - h - 5;
  const int first = width - 3 * b - 6 - 5;
  qv::ResizeGadget(GADGET_Issues_SingleFile, first, y, b, h);
  qv::ResizeGadget(GADGET_Issues_MultiFile, width - 2 * b - 3 - 5, y, b, h);
  qv::ResizeGadget(GADGET_Issues_Export, width - b - 5, y, b, h);
  if (tool.StayOnTopGadget > 0 && qv::IsGadget(tool.StayOnTopGadget)) {
    int sw = 0, sh = 0;
    qv::GetRequiredSize(tool.StayOnTopGadget, sw, sh);
    // The gadget is placed only if its required width ends more than 5 before the first button. It
    // is then widened to fill the space from 5 to first - 5 and centred on the height of the
    // buttons.
    if (5 + sw < first - 5) qv::ResizeGadget(tool.StayOnTopGadget, 5, y + (h - sh) / 2, first - 10, sh);
  }
  return 0;
}

void exportIssueList() {
  IssuesState& st = state();
  Preferences& p = prefs();
  QString start = st.lastExportFile;
  // The first export of the run starts in the project's folder when the active source belongs to
  // the project, else in the source directory; later ones start from the last file.
  if (start.isEmpty()) start = isProjectSource(ActiveSource) ? QFileInfo(Project.ProjectFileName).absolutePath() + "/" : p.SourceDirectory;
  QString file = qv::SaveFileRequester(Language("FileStuff", "ExportIssueTitle"), start, Language("FileStuff", "ExportIssuePattern"));
  if (file.isEmpty()) return;
  file = ExportFileName(file, qv::SelectedFilePattern());
  // The test uses the final name: if "list" became "list.csv", it is the existing "list.csv" that
  // is asked about. Any answer but 6 ends the export with nothing written.
  if (QFileInfo::exists(file) &&
      ShowMessage("Tarnwick", Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"), 52) != 6)
    return;
  // Remembered before the write, so after a failed one the next requester still starts from this
  // name.
  st.lastExportFile = file;
  if (!WriteIssueList(file, st.found)) ShowMessage("Tarnwick", Language("FileStuff", "CreateError"), 16);
}

int events(ToolsPanelTool&, int gadget) {
  IssuesState& st = state();
  Preferences& p = prefs();
  switch (gadget) {
    case GADGET_Issues_List:
      if (qv::EventType() == qv::EventTypeLeftDoubleClick) {
        const int row = qv::GetGadgetState(GADGET_Issues_List);
        if (row < 0 || std::size_t(row) >= st.found.size()) break;
        // A copy, so the line number stays valid even if loading the file leads to a refill of the
        // found list.
        const DisplayIssue issue = st.found[std::size_t(row)];
        if (toolPageHost().loadSourceFile && toolPageHost().loadSourceFile(issue.file)) GoToLine(issue.line, -5);
      }
      break;
    case GADGET_Issues_Filter: {
      const int entry = ValidIssueFilter(qv::GetGadgetState(GADGET_Issues_Filter), issueDefinitions());
      // Choosing one of the empty entries, 1 or 7, moves the combo box to entry 0, so the box
      // shows the filter that is in force.
      if (entry != qv::GetGadgetState(GADGET_Issues_Filter)) qv::SetGadgetState(GADGET_Issues_Filter, entry);
      if (entry != p.IssuesSelected) {
        p.IssuesSelected = entry;
        UpdateIssueList();
      }
      break;
    }
    case GADGET_Issues_SingleFile:
    case GADGET_Issues_MultiFile: {
      const int multi = gadget == GADGET_Issues_MultiFile ? 1 : 0;
      // A click on the toggle that is already down would release it. It is pressed again and the
      // list is left alone, as the mode has not changed.
      if (multi == p.IssuesMultiFile) {
        qv::SetGadgetState(gadget, 1);
        break;
      }
      p.IssuesMultiFile = multi;
      qv::SetGadgetState(multi ? GADGET_Issues_SingleFile : GADGET_Issues_MultiFile, 0);
      UpdateIssueList();
      break;
    }
    case GADGET_Issues_Export:
      exportIssueList();
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

// Rebuilds the found issues and the rows together. With no page or no active source it returns
// before touching either, so the two stay in step.
void UpdateIssueList() {
  IssuesState& st = state();
  if (!st.present || !ActiveSource) return;
  Preferences& p = prefs();
  const std::vector<IssueDefinition>& defs = issueDefinitions();
  const int filter = ValidIssueFilter(p.IssuesSelected, defs);
  const int selected = qv::GetGadgetState(GADGET_Issues_List);
  // Copied before the clear below, because the row number says nothing after the new sort; the
  // issue is looked up again by its value.
  const std::optional<DisplayIssue> remembered =
      selected >= 0 && std::size_t(selected) < st.found.size() ? std::optional(st.found[std::size_t(selected)]) : std::nullopt;
  st.found.clear();
  QString projectFolder;
  const bool multi = p.IssuesMultiFile != 0;
  if (!multi) {
    if (ActiveSource != ProjectInfoSource && ActiveSource->IsCode)
      CollectIssues(ActiveSource->FileName, ActiveSource->Parser, filter, defs, st.found);
  } else if (isProjectSource(ActiveSource)) {
    projectFolder = QFileInfo(Project.ProjectFileName).absolutePath() + "/";
    // For a project file that is open the issues come from the source's own parser data, for a
    // closed one from the data kept with the project file.
    for (const auto& f : Project.ProjectFiles) {
      if (f->Source) CollectIssues(f->FileName, f->Source->Parser, filter, defs, st.found);
      else CollectIssues(f->FileName, f->Parser, filter, defs, st.found);
    }
  } else {
    // Outside the project the multi-file mode covers the open code files that do not belong to it.
    for (const auto& s : OpenSources)
      if (s.get() != ProjectInfoSource && s->IsCode && !isProjectSource(s.get()))
        CollectIssues(s->FileName, s->Parser, filter, defs, st.found);
  }
  qv::ClearGadgetItems(GADGET_Issues_List);
  if (st.found.empty()) {
    qv::DisableGadget(GADGET_Issues_Export, true);
    return;
  }
  // Must come before the rows are added, since a double click uses the row number as an index into
  // the sorted vector.
  SortIssues(st.found, multi);
  int reselect = -1;
  for (std::size_t k = 0; k < st.found.size(); ++k) {
    const DisplayIssue& i = st.found[k];
    qv::AddGadgetItem(GADGET_Issues_List, -1,
                      i.name + "\n" + i.text + "\n" + QString::number(i.line) + "\n" + IssueFileColumn(i, projectFolder) + "\n" +
                          IssuePriorityText(i.priority),
                      ImagePriority0 + std::clamp(i.priority, 0, kIssuePriorityCount - 1));
    // Several issues can be equal in all their fields; the first of them is selected.
    if (reselect < 0 && remembered && *remembered == i) reselect = int(k);
  }
  if (reselect >= 0) qv::SetGadgetState(GADGET_Issues_List, reselect);
  qv::DisableGadget(GADGET_Issues_Export, false);
}

// The tool has no preferences page: those callbacks keep the defaults of ToolFunctions.
const ToolFunctions& IssuesFunctions() {
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Destroy = destroy;
    t.Resize = resize;
    t.Events = events;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
