// The issues tool's window-free half: the found issues of scan results, the filter entries,
// their order, the list's columns and the CSV export.
#pragma once
#include "scanner.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tw::ide {

struct DisplayIssue {
  QString name;
  QString text;
  QString file;  // full path; empty for a source never saved
  int line = 0;  // 1-based
  int priority = 0;
  friend bool operator==(const DisplayIssue&, const DisplayIssue&) = default;
};

constexpr int kIssuePriorityCount = 5;
// "Prio0".."Prio4" of group "ToolsPanel".
QString IssuePriorityText(int priority);

// One entry of the filter combo box; priority -1: no image.
struct IssueFilterEntry {
  QString text;
  int priority = -1;
};
std::vector<IssueFilterEntry> IssueFilterEntries(const std::vector<IssueDefinition>& definitions);
// The entry to use for `selected`: the empty entries, negatives and missing ones give 0.
int ValidIssueFilter(int selected, const std::vector<IssueDefinition>& definitions);

// Appends the issues of one scan result that pass the filter entry and are shown in the tool.
void CollectIssues(const QString& file, ParserData& data, int filter, const std::vector<IssueDefinition>& definitions,
                   std::vector<DisplayIssue>& out);
// By priority, then (multiFile) file, then line; equal ones keep their order.
void SortIssues(std::vector<DisplayIssue>& issues, bool multiFile);

// The file column: relative to projectFolder when it is given, "<New>" for no file, else the
// file name without folder.
QString IssueFileColumn(const DisplayIssue& issue, const QString& projectFolder);

// Quoted when it holds a comma, a double quote, CR or LF; inner quotes doubled.
QString QuoteCsvField(const QString& text);
// The export's bytes: UTF-8 without a mark, lines ended CR LF, ordered by file then line.
QByteArray IssueListCsv(const std::vector<DisplayIssue>& issues);
// The chosen name with ".csv" when it has no extension and the first pattern was chosen.
QString ExportFileName(const QString& chosen, int pattern);
// Written to a temporary and renamed over the file: on failure the old file stays.
bool WriteIssueList(const QString& path, const std::vector<DisplayIssue>& issues, QString* error = nullptr);

}  // namespace tw::ide
