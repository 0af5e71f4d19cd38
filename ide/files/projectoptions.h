// The project options window's working copy of the project's file list, without a window:
// adding files and folders, the check states of the selected entries, the names of a new
// project, and the merge into the project when the window's changes are accepted.
#pragma once
#include "project.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace tw::ide {

struct WorkingEntry {
  QString FileName;
  int AutoLoad = 0, AutoScan = 0, ShowPanel = 1, ShowWarning = 1;
  bool selected = false;
  QString label;  // the path relative to the base folder
};

// The questions the list asks: ShowMessage's result (6 Yes, 7 No, 2 Cancel).
using AskMessage = std::function<int(const QString& title, const QString& text, int flags)>;

class ProjectFileList {
 public:
  std::vector<WorkingEntry> entries;
  QString baseFolder;         // with its trailing "/"
  QString codeFileExtensions;  // for AutoScan of a new entry
  AskMessage ask;

  // Paths one a line (LF); folders are asked for and walked. False when the user cancelled
  // a folder's question (nothing is added then).
  bool AddFilesToProjectList(const QString& paths);
  // Appends the files of the folder (with its trailing "/") to list, asking first; sub-folders
  // ask again. False on Cancel. A folder already on the walk (a link loop) is not entered.
  bool AddProjectDirectory(int depth, const QString& folder, QStringList& list);
  // The base folder changed: every entry's label again.
  void Relabel(const QString& baseFolder);
  // Over the selected entries: 0 or 1 when they agree, -1 when mixed; 0 with none selected.
  int Combined(int WorkingEntry::*field) const;
  // A check box's state into every selected entry; the mixed state is never stored.
  void Store(int WorkingEntry::*field, int state);
  void RemoveSelected();
  bool anySelected() const;

 private:
  std::set<std::pair<unsigned long long, unsigned long long>> walk_;
};

// The entry of the project, linked or unlinked as the working list says: entries the list
// lost go (their sources stay open, unlinked), the others take the list's flags in its order.
void MergeProjectFileList(ProjectState& project, const std::vector<WorkingEntry>& list, ProjectLinkHost& host);

// What SetNewProjectFileName makes of a typed name: ".twp" added to a file part without an
// extension, resolved against the folder; empty stays empty.
QString NewProjectFileNameFor(const QString& typed, const QString& currentFolder);

// Whether a file can be written in the file's folder, tried with a temporary file there so
// that an existing file of that name is not touched.
bool CanWriteFileInFolder(const QString& fileName);

// Creates the file empty only when no file of that name exists; false when it existed or
// cannot be made.
bool CreateNewFileExclusive(const QString& fileName);

}  // namespace tw::ide
