// The error log under the editor: each source's own lines, the open project's shared list, and
// the gadget #GADGET_ErrorLog with the menu items and toolbar buttons that act on it.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tw::ide {

struct SourceFile;

constexpr int kMaxProjectLogLines = 2560;

// The open project's shared log and its shown flag (the project's ShowLog). The projects fill
// them when they load; until then no source belongs to a project and the list stays empty.
extern QStringList ProjectLog;
extern int ProjectShowLog;

// The preferences read here, with their defaults, and the clock of the lines written "now".
struct ErrorLogSettings {
  int LogTimeStamp = 1;   // group "Debugger"
  int AlwaysHideLog = 0;  // group "Global"
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};
ErrorLogSettings& errorLogSettings();

// A date mask of the catalog: %yyyy %yy %mm %dd %hh %ii %ss. An invalid date is date 0.
QString FormatLogDate(const QString& mask, const QDateTime& date);

// The project information tab and the project's files share the project's log.
bool UsesProjectLog(const SourceFile* source);

// One line about a source: the time prefix with LogTimeStamp (also for an invalid date), then
// the source's own list (256 lines) or the project's (2,560), the oldest dropped when full;
// the gadget and the actions follow. A null source stores nothing.
void AddErrorLogLine(SourceFile* source, const QString& text, const QDateTime& date);
// The same for several lines of one date, the gadget and the actions following once.
void AddErrorLogLines(SourceFile* source, const QStringList& texts, const QDateTime& date);

// The log in use for the source (the project's or its own), and emptying it.
QStringList ErrorLogLinesOf(const SourceFile* source);
void ClearErrorLogOf(SourceFile* source);

// #GADGET_ErrorLog filled with the active source's log, its last line selected.
void RefillErrorLog();
// Items 72 (menu), 73 and 74 (menu and toolbar) of the main window.
void UpdateErrorLogActions();

}  // namespace tw::ide
