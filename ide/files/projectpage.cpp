/*
 * Builds the project information page and keeps it in step with the open project and the current
 * language. Build creates the gadgets without a size, RefreshProjectInfo refills the text and both
 * lists from Project and ProjectTargets, and ResizeProjectInfo then places everything. Build has
 * to run first; refreshing, resizing and asking for the selection do nothing until the file list
 * exists. Each file row carries a bare ProjectFile pointer that SelectedFiles hands back, so the
 * list must be refilled once files leave the project.
 */
#include "projectpage.h"

#include "catalog.h"
#include "compiletarget.h"
#include "numbers.h"
#include "qv.h"
#include "sourcefile.h"
#include "utilities.h"
#include "os/files.h"

#include <QWidget>
#include <algorithm>
#include <ctime>

namespace tw::ide {
namespace {

// The key is looked up in the "Project" group of the catalog. The width is the starting one:
// setTexts re-makes a column with whatever width it has by then.
struct Column {
  const char* key;
  int width;
};
// The order here must match the order of the columns in a ProjectInfoRow. Build and setTexts loop
// to a literal 7, and the centred and fitted columns are picked by index, so a new column means
// changing those places too.
constexpr Column kFileColumns[] = {{"Filename", 300},      {"FileLoadShort", 60}, {"FileWarnShort", 60}, {"FileScanShort", 60},
                                   {"FilePanelShort", 60}, {"FileSize", 80},      {"FileModified", 60}};
// The same holds for the targets, with 9 as the literal bound and TargetInfoRow as the source of
// the columns.
constexpr Column kTargetColumns[] = {{"TargetShort", 200},      {"DebugShort", 60},   {"ThreadShort", 60},
                                     {"AsmShort", 60},          {"OnErrorShort", 60}, {"CompileCountShort", 60},
                                     {"BuildCountShort", 60},   {"FormatShort", 60},  {"InputFile", 200}};

// Texts are looked up afresh at each refresh, so a changed language reaches the rows without any
// cache to clear.
ProjectInfoTexts pageTexts() {
  ProjectInfoTexts t;
  t.projectName = Language("Project", "ProjectName");
  t.projectFile = Language("Project", "ProjectFile");
  t.lastOpen = Language("Project", "LastOpen");
  t.lastOpenText = Language("Project", "LastOpenText");
  t.lastOpenEditor = Language("Project", "LastOpenEditor");
  t.comments = Language("Project", "Comments");
  t.yes = Language("Misc", "Yes");
  const QString mask = Language("Project", "FileDateFormat");
  // The mask is captured by value because the function object leaves with t and outlives this
  // call.
  t.date = [mask](qint64 seconds) { return FormatProjectDate(mask, seconds); };
  t.size = [](std::int64_t bytes) { return FormatByteSize(bytes); };
  return t;
}

// The modification time as wall-clock seconds, as the project file keeps its dates.
// One stat call and the C library's zone offset: QFileInfo's local dates cost a zone lookup
// each, which a page of thousands of rows feels.
bool statFile(const QString& file, std::int64_t& size, qint64& modified) {
  // Without a stamp the result is false and both outputs stay as the caller set them.
  const auto stamp = tw::os::fileStamp(file.toStdString());
  if (!stamp) return false;
  size = std::int64_t(stamp->size);
  // Integer division drops the part below a second: 1700000000900000000 becomes 1700000000.
  const std::time_t seconds = std::time_t(stamp->lastWriteDate / 1000000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff counts seconds east of UTC, so in a zone two hours ahead 1700000000 becomes
  // 1700007200. The result is local wall-clock time and must not be converted to local time again.
  modified = qint64(seconds) + local.tm_gmtoff;
  return true;
}

// Guards the methods that can be called while the page is closed.
bool pageExists() { return ProjectInfoSource && qv::IsGadget(GADGET_ProjectInfo_Files); }

}  // namespace

// All sizes are 0 here because ResizeProjectInfo sets them later from the measured gadgets. The
// gadget list of the container is opened first and closed at the end, so that the gadgets land
// inside it.
void ProjectInfoPage::Build() {
  qv::OpenGadgetList(GADGET_ProjectInfo);
  qv::FrameGadget(GADGET_ProjectInfo_FrameProject, 0, 0, 0, 0, Language("Project", "ProjectInfo"));
  qv::TextGadget(GADGET_ProjectInfo_Info, 0, 0, 0, 0, {});
  qv::ButtonGadget(GADGET_ProjectInfo_OpenOptions, 0, 0, 0, 0, Language("Project", "ProjectOptions"));
  qv::ButtonGadget(GADGET_ProjectInfo_OpenCompilerOptions, 0, 0, 0, 0, Language("Project", "CompilerOptions"));
  qv::FrameGadget(GADGET_ProjectInfo_FrameFiles, 0, 0, 0, 0, Language("Project", "FileTab"));
  // The filter text lives in this object, not in the gadget, so a page built again shows the
  // filter that is still in force.
  qv::StringGadget(GADGET_ProjectInfo_FilterInput, 0, 0, 0, 0, ProjectInfoFilter);
  qv::CheckBoxGadget(GADGET_ProjectInfo_SortFiles, 0, 0, 0, 0, Language("Project", "FileListSort"));
  qv::ListIconGadget(GADGET_ProjectInfo_Files, 0, 0, 0, 0, Language("Project", kFileColumns[0].key), kFileColumns[0].width,
                     qv::ListIconMultiSelect | qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  // Column 0 came with the gadget itself, so the loop starts at 1.
  for (int c = 1; c < 7; ++c) qv::AddGadgetColumn(GADGET_ProjectInfo_Files, c, Language("Project", kFileColumns[c].key), kFileColumns[c].width);
  qv::FrameGadget(GADGET_ProjectInfo_FrameTargets, 0, 0, 0, 0, Language("Project", "ProjectTargets"));
  qv::ListIconGadget(GADGET_ProjectInfo_Targets, 0, 0, 0, 0, Language("Project", kTargetColumns[0].key),
                     kTargetColumns[0].width, qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  for (int c = 1; c < 9; ++c)
    qv::AddGadgetColumn(GADGET_ProjectInfo_Targets, c, Language("Project", kTargetColumns[c].key), kTargetColumns[c].width);
  qv::CloseGadgetList();
  // The check box has to carry the stored preference from the start, since RefreshProjectInfo
  // reads the sort order from the box and not from prefs_.
  qv::SetGadgetState(GADGET_ProjectInfo_SortFiles, prefs_.ProjectFilesSort ? 1 : 0);
  for (int c = 1; c <= 4; ++c) qv::CentreGadgetColumn(GADGET_ProjectInfo_Files, c);
  for (int c = 1; c <= 7; ++c) qv::CentreGadgetColumn(GADGET_ProjectInfo_Targets, c);
  int w = 0, h = 0;
  qv::GetRequiredSize(GADGET_ProjectInfo_FrameProject, w, h);
  // An empty frame measures as its caption (the dialogs' frames do the same); without it the
  // first line of the information would run into the frame's top.
  if (const QWidget* frame = qv::gadgetWidget(GADGET_ProjectInfo_FrameProject))
    h = std::max(h, frame->fontMetrics().boundingRect(qv::GetGadgetText(GADGET_ProjectInfo_FrameProject)).height());
  // Three units of air below the caption, with a floor of 10: a height of 14 gives 17, a height of
  // 5 gives 10.
  ProjectInfoCaptionHeight = std::max(10, h + 3);
}

// Has no check of its own for the gadgets; UpdateProjectInfoTab makes that check before calling
// it.
void ProjectInfoPage::setTexts() {
  qv::SetGadgetText(GADGET_ProjectInfo_FrameProject, Language("Project", "ProjectInfo"));
  qv::SetGadgetText(GADGET_ProjectInfo_FrameFiles, Language("Project", "FileTab"));
  qv::SetGadgetText(GADGET_ProjectInfo_FrameTargets, Language("Project", "ProjectTargets"));
  qv::SetGadgetText(GADGET_ProjectInfo_SortFiles, Language("Project", "FileListSort"));
  qv::SetGadgetText(GADGET_ProjectInfo_OpenOptions, Language("Project", "ProjectOptions"));
  qv::SetGadgetText(GADGET_ProjectInfo_OpenCompilerOptions, Language("Project", "CompilerOptions"));
  // Headers are re-made in place: a column removed and added again keeps its width.
  for (int c = 0; c < 7; ++c) {
    // The width must be read before the column is removed, as it goes with the column.
    const int width = qv::GetGadgetColumnWidth(GADGET_ProjectInfo_Files, c);
    qv::RemoveGadgetColumn(GADGET_ProjectInfo_Files, c);
    qv::AddGadgetColumn(GADGET_ProjectInfo_Files, c, Language("Project", kFileColumns[c].key), width);
  }
  for (int c = 0; c < 9; ++c) {
    const int width = qv::GetGadgetColumnWidth(GADGET_ProjectInfo_Targets, c);
    qv::RemoveGadgetColumn(GADGET_ProjectInfo_Targets, c);
    qv::AddGadgetColumn(GADGET_ProjectInfo_Targets, c, Language("Project", kTargetColumns[c].key), width);
  }
  // The columns are new after the loops above, so the centring done in Build is applied again.
  for (int c = 1; c <= 4; ++c) qv::CentreGadgetColumn(GADGET_ProjectInfo_Files, c);
  for (int c = 1; c <= 7; ++c) qv::CentreGadgetColumn(GADGET_ProjectInfo_Targets, c);
}

// Clears and refills both lists. Nothing here puts the selection or the scroll position back.
void ProjectInfoPage::RefreshProjectInfo() {
  if (!pageExists()) return;
  const ProjectInfoTexts texts = pageTexts();
  qv::SetGadgetText(GADGET_ProjectInfo_Info, ProjectInfoText(Project, texts));
  qv::ClearGadgetItems(GADGET_ProjectInfo_Files);
  const bool sorted = qv::GetGadgetState(GADGET_ProjectInfo_SortFiles) == 1;
  for (const ProjectInfoRow& row :
       ProjectInfoRows(Project, sorted, ProjectInfoFilterActive ? ProjectInfoFilter : QString(), texts, statFile)) {
    // The gadget takes all cells of a row as one text with line feeds between them.
    QStringList columns(row.columns.begin(), row.columns.end());
    const int item = qv::AddGadgetItem(GADGET_ProjectInfo_Files, -1, columns.join('\n'), row.image);
    // The row borrows the pointer; the project's list owns the file.
    qv::SetGadgetItemData(GADGET_ProjectInfo_Files, item, reinterpret_cast<std::intptr_t>(row.file));
  }
  qv::ClearGadgetItems(GADGET_ProjectInfo_Targets);
  int i = 0;
  for (const TargetInfoRow& row : TargetInfoRows(ProjectTargets, texts.yes)) {
    QStringList columns(row.columns.begin(), row.columns.end());
    // The callback gets the target's position in the list. Without a callback the row has no
    // image.
    qv::AddGadgetItem(GADGET_ProjectInfo_Targets, -1, columns.join('\n'), targetStateImage ? targetStateImage(i) : 0);
    ++i;
  }
  // Laid out last because some columns are fitted to the rows just added.
  ResizeProjectInfo(qv::GadgetWidth(GADGET_ProjectInfo), qv::GadgetHeight(GADGET_ProjectInfo));
}

// Measures the gadgets, then leaves the arithmetic to the free function of the same name. That
// call needs its namespace, since the bare name would find this method.
void ProjectInfoPage::ResizeProjectInfo(int width, int height) {
  if (!pageExists()) return;
  ProjectInfoMeasures m;
  m.caption = ProjectInfoCaptionHeight;
  qv::GetRequiredSize(GADGET_ProjectInfo_OpenOptions, m.optionsWidth, m.optionsHeight);
  qv::GetRequiredSize(GADGET_ProjectInfo_OpenCompilerOptions, m.compilerWidth, m.compilerHeight);
  // The layout needs the height of the text but not its width, so w is dropped.
  int w = 0;
  qv::GetRequiredSize(GADGET_ProjectInfo_Info, w, m.labelHeight);
  // A page smaller than the layout needs gets empty gadgets, never negative sizes.
  for (const GadgetPlace& p : tw::ide::ResizeProjectInfo(width, height, m))
    qv::ResizeGadget(p.gadget, p.x, p.y, std::max(0, p.width), std::max(0, p.height));
  // Columns 0 and 5 of the files, and 0 and 7 of the targets, are left out and keep their width.
  for (const int c : {1, 2, 3, 4, 6}) qv::SetGadgetColumnWidth(GADGET_ProjectInfo_Files, c, qv::ColumnFit);
  for (const int c : {1, 2, 3, 4, 5, 6, 8}) qv::SetGadgetColumnWidth(GADGET_ProjectInfo_Targets, c, qv::ColumnFit);
}

void ProjectInfoPage::SetProjectInfoFilter(const QString& text) {
  ProjectInfoFilterActive = !text.isEmpty();
  ProjectInfoFilter = text;
  RefreshProjectInfo();
}

// The captions are set before the resize because the buttons are measured with them.
void ProjectInfoPage::UpdateProjectInfoTab() {
  if (!pageExists()) return;
  if (setTabTitle) setTabTitle();
  setTexts();
  ResizeProjectInfo(qv::GadgetWidth(GADGET_ProjectInfo), qv::GadgetHeight(GADGET_ProjectInfo));
  RefreshProjectInfo();
}

// Stores the choice for the next Build. The refresh takes the order from the check box, so the box
// must already show the same state.
void ProjectInfoPage::SetFilesSort(int sorted) {
  prefs_.ProjectFilesSort = sorted ? 1 : 0;
  RefreshProjectInfo();
}

// Gives the pointers in row order, as stored by the last refresh. They are valid as long as those
// files are still in the project.
std::vector<ProjectFile*> ProjectInfoPage::SelectedFiles() const {
  std::vector<ProjectFile*> files;
  if (!pageExists()) return files;
  const int n = qv::CountGadgetItems(GADGET_ProjectInfo_Files);
  for (int i = 0; i < n; ++i)
    if (qv::GetGadgetItemState(GADGET_ProjectInfo_Files, i) & qv::ItemSelected)
      files.push_back(reinterpret_cast<ProjectFile*>(qv::GetGadgetItemData(GADGET_ProjectInfo_Files, i)));
  return files;
}

QString ProjectInfoPage::SelectedFile() const {
  const auto files = SelectedFiles();
  return files.empty() || !files.front() ? QString() : files.front()->FileName;
}

int ProjectInfoPage::SelectedTarget() const {
  return pageExists() ? qv::GetGadgetState(GADGET_ProjectInfo_Targets) : -1;
}

}  // namespace tw::ide
