// The open project: its state, one record per file, and the link between a project file and
// the open source that shows it.
#pragma once
#include "parserdata.h"
#include "projectxml.h"

#include <QString>
#include <memory>
#include <vector>

namespace tw::ide {

struct SourceFile;

enum ProjectOpenMode : int {
  OpenLoadLast = 0, OpenLoadAll = 1, OpenLoadDefault = 2, OpenLoadMain = 3, OpenLoadNone = 4,
};

struct ProjectFile {
  QString FileName;  // absolute
  int AutoLoad = 0;
  int AutoScan = 0;
  int ShowPanel = 0;
  int ShowWarning = 0;
  int SortIndex = 999;
  QString PanelState;
  SourceFile* Source = nullptr;
  ParserData Parser;  // only while the file is not open and AutoScan is set
  int LastOpen = 0;
  QString Md5;  // lower case; empty when the file held none
  // The element this entry was read from: what the IDE does not know of it is written back.
  std::shared_ptr<const XmlElement> Kept;
};

struct ProjectState {
  int ProjectOpen = 0;
  QString ProjectFileName;  // absolute; its folder is the project folder
  QString ProjectName;
  QString ProjectCreator;
  QString ProjectComment;  // lines joined by CR LF
  int CloseFiles = 1;
  int OpenMode = OpenLoadLast;
  int ShowLog = 1;  // the flows mirror it in ProjectShowLog
  int BuildWindowAutoClose = 0;
  qint64 LastOpenDate = 0;  // wall-clock seconds, as the date text reads
  QString LastOpenHost, LastOpenUser;
  QString ExplorerPath;
  int ExplorerPattern = 0;
  std::vector<std::unique_ptr<ProjectFile>> ProjectFiles;
  int ProjectBusy = 0;
  int NewProjectMode = 0;

  // What the file held that the IDE does not know, written back in place: the root (its
  // unknown attributes and children), the four sections, the sections the reader skipped, and
  // the element of each target by the target's ID.
  std::shared_ptr<const XmlElement> KeptRoot;
  std::shared_ptr<const XmlElement> KeptConfig, KeptData, KeptFiles, KeptTargets;
  std::vector<std::shared_ptr<const XmlElement>> KeptSections;
  std::vector<std::pair<int, std::shared_ptr<const XmlElement>>> KeptTargetElements;

  QString ProjectFolder() const;  // with its trailing "/"
  const XmlElement* keptTarget(int id) const;
};

// The open project; closed while ProjectOpen is 0.
extern ProjectState Project;

// The window side of the link operations; the main window fills it, tests fake it.
class ProjectLinkHost {
 public:
  virtual ~ProjectLinkHost() = default;
  virtual void RefreshSourceTab(SourceFile& source) = 0;
  // The menus, the window title and the shown error log of the active source.
  virtual void UpdateActiveSourceState() = 0;
  virtual void ScanFileForItems(const QString& fileName, ParserData& data) = 0;
  virtual void FreeParserData(ParserData& data) = 0;
};

// The same file: the same path, or for files that exist the same (device, inode).
bool IsSameProjectPath(const QString& a, const QString& b);

void LinkSourceToProject(ProjectLinkHost& host, SourceFile& source, ProjectFile* file);
void UnlinkSourceFromProject(ProjectLinkHost& host, SourceFile& source, bool rescan);
void RefreshProjectFileLink(ProjectLinkHost& host, ProjectFile& file);
void FreeProjectFileScan(ProjectLinkHost& host, ProjectFile& file);

// Before a close: LastOpen and SortIndex (the tab position of the first source of that exact
// name; the information tab is 0) of every file, 999 for a file not open.
void RecordOpenProjectFiles();

}  // namespace tw::ide
