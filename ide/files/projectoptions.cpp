/*
 * Keeps a working list of files apart from the project and writes it into the project when asked.
 * Added paths are expanded into candidates, compared with the entries already there, and either
 * selected or appended. The selected flag ties the rest together: adding sets it, and the check
 * states and removal act on it. The project's own files change in MergeProjectFileList. The
 * remaining functions resolve a new project's file name and test or create files on disk.
 */
#include "projectoptions.h"

#include "catalog.h"
#include "filenames.h"
#include "utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::ide {
namespace {

constexpr int kYes = 6, kCancel = 2;
constexpr int kYesNoQuestion = 36, kYesNoCancelQuestion = 35;
constexpr int kManyFiles = 50;

// Ignores case first and settles ties by UTF-8 bytes, so the order does not depend on the file
// system: "b", "a", "B" comes out as "a", "B", "b". Hidden and system entries are included.
QStringList sortedListing(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.toUtf8() < b.toUtf8();
  });
  return names;
}

}  // namespace

bool ProjectFileList::AddFilesToProjectList(const QString& paths) {
  // Old selections go first, so that afterwards just the paths of this call are selected, whether
  // they were new or already listed.
  for (auto& e : entries) e.selected = false;
  walk_.clear();
  QStringList candidates;
  for (const QString& raw : paths.split(u'\n')) {
    QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    if (QFileInfo(line).isDir()) {
      if (!line.endsWith(u'/')) line += u'/';
      // Candidates are collected apart from entries, so a Cancel deep in the walk leaves no
      // half-added folder behind.
      if (!AddProjectDirectory(0, line, candidates)) return false;
    } else {
      candidates << line;
    }
  }
  QStringList fresh;
  for (const QString& c : candidates) {
    auto known = std::find_if(entries.begin(), entries.end(), [&](const WorkingEntry& e) { return IsSameProjectPath(e.FileName, c); });
    if (known != entries.end()) known->selected = true;
    else fresh << c;
  }
  if (fresh.isEmpty()) return true;
  // 50 new files go in without a question, 51 ask. Any answer but Yes adds none of them, yet the
  // known files stay selected and the result is still true.
  if (fresh.size() > kManyFiles && ask &&
      ask(Language("Project", "Title"), LanguagePattern("Project", "AddManyFiles", "%filecount%", QString::number(fresh.size())),
          kYesNoQuestion) != kYes)
    return true;
  for (const QString& c : fresh) {
    WorkingEntry e;
    e.FileName = c;
    e.AutoScan = IsSourceFileName(c, codeFileExtensions) ? 1 : 0;
    e.selected = true;
    e.label = CreateRelativePath(baseFolder, c);
    entries.push_back(std::move(e));
  }
  return true;
}

bool ProjectFileList::AddProjectDirectory(int depth, const QString& folder, QStringList& list) {
  struct stat st;
  // A folder that cannot be read here is skipped without stopping the rest of the walk.
  if (::stat(folder.toUtf8().constData(), &st) != 0) return true;
  // A folder met again through a link is neither asked for nor walked twice.
  if (!walk_.insert({static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)}).second) return true;
  const int answer = ask ? ask(Language("Project", "Title"), Language("Project", "AddDirectory") + "\r\n" + folder, kYesNoCancelQuestion)
                         : kYes;
  // Cancel unwinds through the callers and ends the whole walk; No skips this folder with
  // everything below it.
  if (answer == kCancel) return false;
  if (answer != kYes) return true;
  for (const QString& name : sortedListing(folder)) {
    const QString path = folder + name;
    if (QFileInfo(path).isDir()) {
      if (!AddProjectDirectory(depth + 1, path + u'/', list)) return false;
    } else {
      list << path;
    }
  }
  return true;
}

void ProjectFileList::Relabel(const QString& base) {
  baseFolder = base;
  for (auto& e : entries) e.label = CreateRelativePath(baseFolder, e.FileName);
}

bool ProjectFileList::anySelected() const {
  return std::any_of(entries.begin(), entries.end(), [](const WorkingEntry& e) { return e.selected; });
}

// -2 marks that no selected entry has been seen yet. Values 1, 1 give 1; 1, 0 returns -1 at the
// second entry.
int ProjectFileList::Combined(int WorkingEntry::*field) const {
  int value = -2;
  for (const auto& e : entries) {
    if (!e.selected) continue;
    const int v = e.*field ? 1 : 0;
    if (value == -2) value = v;
    else if (value != v) return -1;
  }
  return value == -2 ? 0 : value;
}

// A state of -1 is stored as 1, like any other non-zero state.
void ProjectFileList::Store(int WorkingEntry::*field, int state) {
  const int v = state == 0 ? 0 : 1;
  for (auto& e : entries)
    if (e.selected) e.*field = v;
}

void ProjectFileList::RemoveSelected() {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const WorkingEntry& e) { return e.selected; }), entries.end());
}

void MergeProjectFileList(ProjectState& project, const std::vector<WorkingEntry>& list, ProjectLinkHost& host) {
  auto& files = project.ProjectFiles;
  for (auto it = files.begin(); it != files.end();) {
    ProjectFile& f = **it;
    const bool kept = std::any_of(list.begin(), list.end(), [&](const WorkingEntry& e) { return IsSameProjectPath(e.FileName, f.FileName); });
    if (kept) {
      ++it;
      continue;
    }
    // The source is unlinked and the scan freed while the ProjectFile still exists; erase destroys
    // it.
    if (f.Source) UnlinkSourceFromProject(host, *f.Source, false);
    FreeProjectFileScan(host, f);
    it = files.erase(it);
  }
  for (const WorkingEntry& e : list) {
    // A match is updated in place and keeps its object, so links to it stay valid; unmatched
    // entries are appended.
    auto found = std::find_if(files.begin(), files.end(), [&](const auto& f) { return IsSameProjectPath(f->FileName, e.FileName); });
    ProjectFile* f = nullptr;
    if (found != files.end()) {
      f = found->get();
    } else {
      files.push_back(std::make_unique<ProjectFile>());
      f = files.back().get();
    }
    f->FileName = e.FileName;
    f->AutoLoad = e.AutoLoad;
    f->AutoScan = e.AutoScan;
    f->ShowPanel = e.ShowPanel;
    f->ShowWarning = e.ShowWarning;
    // Runs after the fields are filled, because the link is made from the entry's new name and
    // flags.
    RefreshProjectFileLink(host, *f);
  }
}

// With the folder "/home/u", "demo" becomes "/home/u/demo.twp", while "demo.txt" keeps its
// extension.
QString NewProjectFileNameFor(const QString& typed, const QString& currentFolder) {
  if (typed.isEmpty()) return {};
  QString name = typed;
  if (ExtensionPart(name).isEmpty()) name += QStringLiteral(".twp");
  QString folder = currentFolder;
  if (!folder.endsWith(u'/')) folder += u'/';
  return NormalizePath(ResolvePath(folder, name));
}

bool CanWriteFileInFolder(const QString& fileName) {
  QString folder = FolderPart(fileName);
  if (folder.isEmpty()) folder = QStringLiteral("./");
  if (!QFileInfo(folder).isDir()) return false;
  // The probe gets a unique name from the X's, and QTemporaryFile deletes it when it goes out of
  // scope.
  QTemporaryFile probe(folder + QStringLiteral(".twp-probe-XXXXXX"));
  return probe.open();
}

bool CreateNewFileExclusive(const QString& fileName) {
  // O_EXCL makes the existence test and the creation one step, so no other process can create the
  // file in between.
  const int fd = ::open(fileName.toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace tw::ide
