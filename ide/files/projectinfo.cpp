/*
 * Turns the project's state into what the information page and the popup show, with no window
 * involved. ProjectInfoText, ProjectInfoRows and TargetInfoRows build the text and the list rows,
 * ResizeProjectInfo computes the places, and ProjectPopupStates picks the enabled items. The
 * functions share no state: words, formatters and the file lookup come in as arguments, and the
 * rows hold plain pointers into the project's files and targets, so they must not outlive them.
 */
#include "projectinfo.h"

#include "numbers.h"
#include "projectpaths.h"
#include "projecttree.h"
#include "utilities.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace tw::ide {
namespace {

const QString kNewline = QStringLiteral("\r\n");

QString yesOrEmpty(int flag, const QString& yes) { return flag ? yes : QString(); }

}  // namespace

// The seconds already hold local wall-clock time, so they are split as UTC; converting to the
// local zone would add the offset a second time. Tokens match in any case, and "%dd.%mm" on day 5
// of month 3 gives "05.03".
QString FormatProjectDate(const QString& mask, qint64 seconds) {
  const QDateTime d = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // The first match wins, so "%yyyy" has to stand before "%yy", which is its beginning.
  const std::pair<const char*, QString> tokens[] = {
      {"%yyyy", QStringLiteral("%1").arg(d.date().year(), 4, 10, QLatin1Char('0'))},
      {"%yy", two(d.date().year() % 100)}, {"%mm", two(d.date().month())}, {"%dd", two(d.date().day())},
      {"%hh", two(d.time().hour())}, {"%ii", two(d.time().minute())}, {"%ss", two(d.time().second())}};
  QString out;
  for (qsizetype i = 0; i < mask.size();) {
    bool matched = false;
    for (const auto& [token, value] : tokens)
      if (QStringView(mask).mid(i).startsWith(QLatin1String(token), Qt::CaseInsensitive)) {
        out += value;
        i += qsizetype(qstrlen(token));
        matched = true;
        break;
      }
    // Text that starts no token is copied one character at a time, a lone "%" included.
    if (!matched) out += mask[i++];
  }
  return out;
}

QString ProjectInfoText(const ProjectState& p, const ProjectInfoTexts& t) {
  QString text = t.projectName + ": " + p.ProjectName + kNewline + t.projectFile + ": " + p.ProjectFileName;
  // Zero means that no last opening is known, which is also what an unreadable date in the project
  // file gives; the whole block is then left out.
  if (p.LastOpenDate != 0) {
    QString last = t.lastOpenText;
    last.replace(QStringLiteral("%date%"), t.date ? t.date(p.LastOpenDate) : QString::number(p.LastOpenDate));
    last.replace(QStringLiteral("%user%"), p.LastOpenUser);
    last.replace(QStringLiteral("%host%"), p.LastOpenHost);
    text += kNewline + kNewline + t.lastOpen + ": " + last + kNewline + t.lastOpenEditor + ": " + p.ProjectCreator;
  }
  if (!p.ProjectComment.trimmed().isEmpty()) text += kNewline + kNewline + t.comments + ": " + kNewline + p.ProjectComment;
  return text;
}

std::vector<ProjectInfoRow> ProjectInfoRows(const ProjectState& p, bool sorted, const QString& filter,
                                            const ProjectInfoTexts& t, const FileStat& stat) {
  struct Entry {
    ProjectFile* file;
    QString relative, key;
  };
  const QString folder = p.ProjectFolder();
  std::vector<Entry> copy;
  copy.reserve(p.ProjectFiles.size());
  for (const auto& f : p.ProjectFiles) {
    Entry e{f.get(), CreateRelativePath(folder, f->FileName), {}};
    // The leading digit groups the sorted list: files directly in the project folder, then those
    // in subfolders, then those outside. "main.x" gets the key "0main.x" and "lib/a.x" gets
    // "1lib/a.x", so "main.x" comes first.
    const char group = !IsInsideFolder(folder, f->FileName) ? '2' : (e.relative.contains(u'/') ? '1' : '0');
    e.key = QChar::fromLatin1(group) + e.relative;
    copy.push_back(std::move(e));
  }
  // Stable, so files with equal keys stay in project order.
  if (sorted) std::stable_sort(copy.begin(), copy.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<ProjectInfoRow> rows;
  for (const Entry& e : copy) {
    if (!filter.isEmpty() && !e.relative.contains(filter, Qt::CaseInsensitive)) continue;
    const ProjectFile& f = *e.file;
    ProjectInfoRow row;
    row.columns = {e.relative, yesOrEmpty(f.AutoLoad, t.yes), yesOrEmpty(f.ShowWarning, t.yes), yesOrEmpty(f.AutoScan, t.yes),
                   yesOrEmpty(f.ShowPanel, t.yes), {}, {}};
    std::int64_t size = 0;
    qint64 modified = 0;
    // Without a lookup, or for a file that does not exist, the size and date columns stay empty,
    // but the row is still listed.
    if (stat && stat(f.FileName, size, modified)) {
      row.columns[5] = t.size ? t.size(size) : QString::number(size);
      row.columns[6] = t.date ? t.date(modified) : QString::number(modified);
    }
    row.image = f.AutoScan ? kProjectFileScannedImage : kProjectFileImage;
    row.file = e.file;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TargetInfoRow> TargetInfoRows(const std::vector<std::unique_ptr<CompileTarget>>& targets, const QString& yes) {
  static const QString kFormats[] = {QStringLiteral("Windows"), QStringLiteral("Console"), QStringLiteral("Dll")};
  std::vector<TargetInfoRow> rows;
  for (const auto& target : targets) {
    const CompileTarget& t = *target;
    TargetInfoRow row;
    row.columns = {t.Name,
                   yesOrEmpty(t.EnableDebugger, yes),
                   yesOrEmpty(t.EnableThread, yes),
                   yesOrEmpty(t.EnableAsm, yes),
                   yesOrEmpty(t.EnableOnError, yes),
                   t.EnableCompileCount ? QString::number(t.CompileCount) : QString(),
                   t.EnableBuildCount ? QString::number(t.BuildCount) : QString(),
                   t.ExecutableFormat >= 0 && t.ExecutableFormat <= 2 ? kFormats[t.ExecutableFormat] : QString(),
                   t.MainFile};
    row.target = &t;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<GadgetPlace> ResizeProjectInfo(int W, int H, const ProjectInfoMeasures& m) {
  const int C = m.caption, B = m.optionsHeight;
  const int BW = std::max({m.optionsWidth, m.compilerWidth, 100});
  const int I = std::max(m.labelHeight, m.optionsHeight + m.compilerHeight + 5);
  // The cap on the project frame leaves room for the two lists on a low page.
  const int F = std::min(C + I + 15, (H - 60) / 2);
  const int R = H - F - B - 40;
  const int FH = R * 3 / 5, TH = R - FH;
  return {
      {GADGET_ProjectInfo_FrameProject, 20, 10, W - 40, F},
      {GADGET_ProjectInfo_Info, 30, C + 15, W - BW - 65, F - C - 15},
      {GADGET_ProjectInfo_OpenOptions, W - BW - 30, C + 25, BW, B},
      {GADGET_ProjectInfo_OpenCompilerOptions, W - BW - 30, C + B + 30, BW, B},
      {GADGET_ProjectInfo_FrameFiles, 20, F + 20, W - 40, FH + B + 5},
      {GADGET_ProjectInfo_FilterInput, 30, F + C + 25, 200, B},
      {GADGET_ProjectInfo_SortFiles, 240, F + C + 25, 200, B},
      {GADGET_ProjectInfo_Files, 30, F + C + B + 30, W - 60, FH - C - 15},
      {GADGET_ProjectInfo_FrameTargets, 20, F + FH + B + 30, W - 40, TH},
      {GADGET_ProjectInfo_Targets, 30, F + FH + B + C + 35, W - 60, TH - C - 15},
  };
}

PopupStates ProjectPopupStates(PopupSelection selection, bool fileAutoScan, bool fromTool, bool projectOpen) {
  PopupStates s;
  switch (selection) {
    case PopupSelection::None: break;
    case PopupSelection::File:
      s.open = s.viewer = s.openIn = s.remove = true;
      // From the page's list a file can be rescanned whatever its flag; in the tool's tree it has
      // to be marked for scanning.
      s.rescan = fileAutoScan || !fromTool;
      break;
    case PopupSelection::Folder:
    case PopupSelection::InternalRoot: s.open = s.viewer = s.openIn = s.rescan = true; break;
    case PopupSelection::ExternalRoot: s.open = s.viewer = s.rescan = true; break;
  }
  // Without a project there is no list to add to.
  s.add = projectOpen;
  return s;
}

}  // namespace tw::ide
