/*
 * Turns the issues of scan results into the rows of a list and into CSV bytes. A filter is a
 * position in the combo box: IssueFilterEntries lays the entries out, ValidIssueFilter corrects a
 * position and CollectIssues translates it into a priority or a definition. CollectIssues appends
 * to the caller's vector, so one list can be gathered from several files and then sorted once. The
 * export sorts its own copy and does not depend on the order shown. Nothing is kept between calls.
 */
#include "issuestool.h"

#include "catalog.h"
#include "os/files.h"
#include "utilities.h"

#include <QFileInfo>
#include <algorithm>
#include <tuple>

namespace tw::ide {

// Out-of-range priorities take the nearest text: -1 gives that of 0, and 7 gives that of 4.
QString IssuePriorityText(int priority) {
  return Language("ToolsPanel", "Prio" + QString::number(std::clamp(priority, 0, kIssuePriorityCount - 1)));
}

namespace {
// The entries before the definitions: all, a gap, five priorities, a gap.
constexpr int kFirstDefinitionEntry = 8;
}  // namespace

// With three definitions the entries are 0 for all, 2 to 6 for the priorities and 8 to 10 for the
// definitions. ValidIssueFilter and CollectIssues hold these positions as numbers, so a change of
// the layout or of kIssuePriorityCount must be made there too.
std::vector<IssueFilterEntry> IssueFilterEntries(const std::vector<IssueDefinition>& definitions) {
  std::vector<IssueFilterEntry> out;
  out.push_back({Language("ToolsPanel", "AllIssues"), -1});
  out.push_back({});
  for (int p = 0; p < kIssuePriorityCount; ++p)
    out.push_back({Language("ToolsPanel", "Priority") + ": " + IssuePriorityText(p), p});
  out.push_back({});
  for (const IssueDefinition& d : definitions) out.push_back({d.Name, std::clamp(d.Priority, 0, kIssuePriorityCount - 1)});
  return out;
}

int ValidIssueFilter(int selected, const std::vector<IssueDefinition>& definitions) {
  if (selected < 0 || selected == 1 || selected == 7) return 0;
  if (selected >= kFirstDefinitionEntry + int(definitions.size())) return 0;
  return selected;
}

void CollectIssues(const QString& file, ParserData& data, int filter, const std::vector<IssueDefinition>& definitions,
                   std::vector<DisplayIssue>& out) {
  int priority = -1, definition = -1;
  // Entry 4 selects priority 2 and entry 9 definition 1. For entry 0 both stay -1, which restricts
  // nothing.
  if (filter >= 2 && filter <= 6) priority = filter - 2;
  else if (filter >= kFirstDefinitionEntry) definition = filter - kFirstDefinitionEntry;
  BuildItemIndex(data, nullptr, true);
  for (const SourceItem* it = data.SortedIssues; it; it = it->NextSorted) {
    const int d = it->NumericData;
    // The item stores an index into the definitions; one that does not fit the list passed in is
    // skipped.
    if (d < 0 || std::size_t(d) >= definitions.size()) continue;
    const IssueDefinition& def = definitions[std::size_t(d)];
    if (!def.InTool || (priority >= 0 && def.Priority != priority) || (definition >= 0 && d != definition)) continue;
    // SortedLine counts from 0, the displayed line from 1.
    out.push_back({def.Name, QString::fromUtf8(it->Name.str()), file, it->SortedLine + 1, def.Priority});
  }
}

void SortIssues(std::vector<DisplayIssue>& issues, bool multiFile) {
  std::stable_sort(issues.begin(), issues.end(), [&](const DisplayIssue& a, const DisplayIssue& b) {
    // Lower numbers come first. The file takes part only in multi-file mode.
    if (a.priority != b.priority) return a.priority < b.priority;
    if (multiFile && a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
}

QString IssueFileColumn(const DisplayIssue& issue, const QString& projectFolder) {
  if (issue.file.isEmpty()) return Language("FileStuff", "NewSource");
  if (!projectFolder.isEmpty()) return CreateRelativePath(projectFolder, issue.file);
  return QFileInfo(issue.file).fileName();
}

QString QuoteCsvField(const QString& text) {
  const bool quote = text.contains(',') || text.contains('"') || text.contains('\r') || text.contains('\n');
  if (!quote) return text;
  // For example, the text a "b", c becomes "a ""b"", c".
  QString inner = text;
  inner.replace("\"", "\"\"");
  return "\"" + inner + "\"";
}

QByteArray IssueListCsv(const std::vector<DisplayIssue>& issues) {
  // A sorted copy, because the caller's vector must keep the order of the rows on the page.
  std::vector<DisplayIssue> sorted = issues;
  std::stable_sort(sorted.begin(), sorted.end(), [](const DisplayIssue& a, const DisplayIssue& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  auto row = [](const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << QuoteCsvField(f);
    return quoted.join(',') + "\r\n";
  };
  QString out = row({Language("Misc", "File"), Language("Misc", "Line"), Language("ToolsPanel", "IssueName"),
                     Language("ToolsPanel", "IssueText"), Language("ToolsPanel", "Priority")});
  for (const DisplayIssue& i : sorted)
    out += row({i.file, QString::number(i.line), i.name, i.text, IssuePriorityText(i.priority)});
  return out.toUtf8();
}

QString ExportFileName(const QString& chosen, int pattern) {
  // With the first pattern "list" becomes "list.csv", while "list.txt" stays as typed.
  if (pattern == 0 && QFileInfo(chosen).suffix().isEmpty()) return chosen + ".csv";
  return chosen;
}

bool WriteIssueList(const QString& path, const std::vector<DisplayIssue>& issues, QString* error) {
  const QByteArray bytes = IssueListCsv(issues);
  std::string why;
  // The view points into bytes, which therefore has to live until the call returns.
  const bool ok = os::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())), &why);
  if (!ok && error) *error = QString::fromStdString(why);
  return ok;
}

}  // namespace tw::ide
