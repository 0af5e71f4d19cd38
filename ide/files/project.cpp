/*
 * Keeps the link between project files and the open sources that show them. A link is two
 * pointers, SourceFile::ProjectFile and ProjectFile::Source, which are set and cleared as a pair.
 * A linked file gives up its own parser data; a file without a source can be scanned from disk
 * again if AutoScan is set. RecordOpenProjectFiles reads the links, so it must run before they are
 * cut.
 */
#include "project.h"

#include "filenames.h"
#include "os/files.h"
#include "sourcefile.h"
#include "utilities.h"

namespace tw::ide {

ProjectState Project;

QString ProjectState::ProjectFolder() const { return FolderPart(ProjectFileName); }

const XmlElement* ProjectState::keptTarget(int id) const {
  for (const auto& [targetId, element] : KeptTargetElements)
    if (targetId == id) return element.get();
  return nullptr;
}

bool IsSameProjectPath(const QString& a, const QString& b) {
  if (IsSamePath(a, b)) return true;
  if (a.isEmpty() || b.isEmpty()) return false;
  // Catches one file under two names, such as a hard link. A file without an identity can match by
  // path only.
  const auto x = os::fileIdentity(a.toStdString()), y = os::fileIdentity(b.toStdString());
  return x && y && *x == *y;
}

namespace {

void afterLinkChange(ProjectLinkHost& host, SourceFile& source) {
  host.RefreshSourceTab(source);
  if (&source == ActiveSource) host.UpdateActiveSourceState();
}

}  // namespace

void FreeProjectFileScan(ProjectLinkHost& host, ProjectFile& file) { host.FreeParserData(file.Parser); }

void LinkSourceToProject(ProjectLinkHost& host, SourceFile& source, ProjectFile* file) {
  if (source.FileName.isEmpty()) return;
  if (!file) {
    for (auto& f : Project.ProjectFiles)
      if (IsSameProjectPath(f->FileName, source.FileName)) {
        file = f.get();
        break;
      }
  }
  // Also covers a source saved under a name outside the project: no entry matches, so the old link
  // ends here and none replaces it.
  if (source.ProjectFile && source.ProjectFile != file) UnlinkSourceFromProject(host, source, true);
  if (!file) return;
  // The file may have shown another source until now: that one loses its link first.
  if (file->Source && file->Source != &source) UnlinkSourceFromProject(host, *file->Source, false);
  source.ProjectFile = file;
  file->Source = &source;
  FreeProjectFileScan(host, *file);
  afterLinkChange(host, source);
}

void UnlinkSourceFromProject(ProjectLinkHost& host, SourceFile& source, bool rescan) {
  ProjectFile* file = source.ProjectFile;
  if (!file) return;
  // Both ends are cleared before the host is told, so its refresh already sees an unlinked source.
  file->Source = nullptr;
  source.ProjectFile = nullptr;
  afterLinkChange(host, source);
  if (rescan && file->AutoScan && os::isRegularFile(file->FileName.toStdString()))
    host.ScanFileForItems(file->FileName, file->Parser);
}

void RefreshProjectFileLink(ProjectLinkHost& host, ProjectFile& file) {
  FreeProjectFileScan(host, file);
  SourceFile* found = nullptr;
  for (auto& s : OpenSources)
    if (s.get() != ProjectInfoSource && !s->FileName.isEmpty() && IsSameProjectPath(s->FileName, file.FileName)) {
      found = s.get();
      break;
    }
  if (found) {
    // The entry losing its source is rescanned, as its parser data was freed when it was linked.
    if (found->ProjectFile && found->ProjectFile != &file) UnlinkSourceFromProject(host, *found, true);
    if (!found->ProjectFile) LinkSourceToProject(host, *found, &file);
    return;
  }
  if (file.Source) {
    file.Source->ProjectFile = nullptr;
    file.Source = nullptr;
  }
  if (file.AutoScan && os::isRegularFile(file.FileName.toStdString())) host.ScanFileForItems(file.FileName, file.Parser);
}

void RecordOpenProjectFiles() {
  for (auto& f : Project.ProjectFiles) {
    f->LastOpen = 0;
    f->SortIndex = 999;
    if (!f->Source) continue;
    f->LastOpen = 1;
    for (size_t i = 0; i < OpenSources.size(); ++i)
      if (OpenSources[i]->FileName == f->FileName) {
        f->SortIndex = int(i);
        break;
      }
  }
}

}  // namespace tw::ide
