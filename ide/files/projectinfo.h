// The project information page and the project popup without a window: the page's text, its
// file and target rows, its layout over measured sizes, and which popup items a selection
// enables.
#pragma once
#include "compiletarget.h"
#include "project.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tw::ide {

// The words the page shows, from the catalog in the program.
struct ProjectInfoTexts {
  QString projectName = "Project name", projectFile = "Project File", lastOpen = "Last open";
  QString lastOpenText = "Last opened on %date% by %user% on %host%", lastOpenEditor = "Last open editor";
  QString comments = "Comments";
  QString yes = "Yes";
  std::function<QString(qint64 seconds)> date;  // a date through the page's mask
  std::function<QString(std::int64_t bytes)> size;
};

// Wall-clock seconds (as the project file and the page read them) through a mask of %yyyy,
// %yy, %mm, %dd, %hh, %ii and %ss.
QString FormatProjectDate(const QString& mask, qint64 seconds);

QString ProjectInfoText(const ProjectState& project, const ProjectInfoTexts& texts);

struct ProjectInfoRow {
  std::array<QString, 7> columns;  // path, load, warn, scan, panel, size, modified
  int image = 0;
  ProjectFile* file = nullptr;
};
// A file's size and modification time; false when it does not exist.
using FileStat = std::function<bool(const QString& file, std::int64_t& size, qint64& modified)>;
// In project order, or by "0" / "1" / "2" + the relative path when sorted; only the paths that
// hold the filter (any case) when it is not empty.
std::vector<ProjectInfoRow> ProjectInfoRows(const ProjectState& project, bool sorted, const QString& filter,
                                            const ProjectInfoTexts& texts, const FileStat& stat);

struct TargetInfoRow {
  std::array<QString, 9> columns;
  const CompileTarget* target = nullptr;
};
std::vector<TargetInfoRow> TargetInfoRows(const std::vector<std::unique_ptr<CompileTarget>>& targets, const QString& yes);

// What the layout reads of the page: the caption height, the two buttons' and the label's
// required sizes.
struct ProjectInfoMeasures {
  int caption = 10;
  int optionsWidth = 0, optionsHeight = 0;
  int compilerWidth = 0, compilerHeight = 0;
  int labelHeight = 0;
};
struct GadgetPlace {
  int gadget, x, y, width, height;
};
// The places of gadgets 11 to 19 in the page's order (frames, label, buttons, filter, sort
// box, lists) for a page of W x H.
std::vector<GadgetPlace> ResizeProjectInfo(int width, int height, const ProjectInfoMeasures& m);

// The project popup's items 782 to 787 for what is selected.
enum class PopupSelection { None, File, Folder, InternalRoot, ExternalRoot };
struct PopupStates {
  bool open = false, viewer = false, openIn = false, rescan = false, add = false, remove = false;
};
// fileAutoScan: the selected file's flag; fromTool: the panel's tree, not the page's list.
PopupStates ProjectPopupStates(PopupSelection selection, bool fileAutoScan, bool fromTool, bool projectOpen);

}  // namespace tw::ide
