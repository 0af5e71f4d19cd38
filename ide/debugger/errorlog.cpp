/*
 * Keeps the error log lines of sources and mirrors the active source's log in the main window.
 * UsesProjectLog decides for each operation whether a source works on the shared project list or
 * on its own fixed array. Adding lines stamps and stores them, then refills the gadget and updates
 * the menu and toolbar states. Clearing changes only the stored lines, so the display follows when
 * RefillErrorLog and UpdateErrorLogActions are called.
 */
#include "errorlog.h"

#include <algorithm>

#include "catalog.h"
#include "numbers.h"
#include "qv.h"
#include "sourcefile.h"

namespace tw::ide {

QStringList ProjectLog;
int ProjectShowLog = 1;

namespace {

constexpr int kMainMenu = 0;
constexpr int kMainToolBar = 0;
constexpr int kShowLogItem = 72, kClearLogItem = 73, kCopyLogItem = 74;

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

// One object for the whole program, made on the first call; changes through the reference apply to
// later lines.
ErrorLogSettings& errorLogSettings() {
  static ErrorLogSettings settings;
  return settings;
}

// Scans the mask once from left to right, so inserted digits are never read as tokens. "%hh:%ii"
// at five past nine gives "09:05".
QString FormatLogDate(const QString& mask, const QDateTime& date) {
  // Date 0 is midnight of 1 January 1970, whatever the time zone.
  const QDate d = date.isValid() ? date.date() : QDate(1970, 1, 1);
  const QTime t = date.isValid() ? date.time() : QTime(0, 0);
  QString out;
  for (qsizetype i = 0; i < mask.size();) {
    auto at = [&](const char* token) { return mask.mid(i, qsizetype(qstrlen(token))).compare(QLatin1String(token), Qt::CaseInsensitive) == 0; };
    if (mask[i] == '%') {
      // The four-letter year must be tried before %yy, which would match its start and leave "yy"
      // in the text.
      if (at("%yyyy")) { out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')); i += 5; continue; }
      if (at("%yy")) { out += TwoDigits(d.year() % 100); i += 3; continue; }
      if (at("%mm")) { out += TwoDigits(d.month()); i += 3; continue; }
      if (at("%dd")) { out += TwoDigits(d.day()); i += 3; continue; }
      if (at("%hh")) { out += TwoDigits(t.hour()); i += 3; continue; }
      if (at("%ii")) { out += TwoDigits(t.minute()); i += 3; continue; }
      if (at("%ss")) { out += TwoDigits(t.second()); i += 3; continue; }
    }
    // Ordinary characters and a percent sign that begins no known token are copied as they are.
    out += mask[i++];
  }
  return out;
}

bool UsesProjectLog(const SourceFile* source) {
  return source && (source == ProjectInfoSource || source->ProjectFile != nullptr);
}

void AddErrorLogLine(SourceFile* source, const QString& text, const QDateTime& date) {
  AddErrorLogLines(source, QStringList{text}, date);
}

void AddErrorLogLines(SourceFile* source, const QStringList& texts, const QDateTime& date) {
  if (!source || texts.isEmpty()) return;
  const QString stamp = errorLogSettings().LogTimeStamp
                            ? "[" + FormatLogDate(Language(QStringLiteral("Debugger"), QStringLiteral("TimeStamp")), date) + "] "
                            : QString();
  const bool project = UsesProjectLog(source);
  // Lines that the list would drop again within this call are never stored.
  const qsizetype keep = project ? kMaxProjectLogLines : kMaxLogLines;
  // Only the tail that can survive is visited: 300 lines for a source with room for 256 start at
  // index 44.
  for (qsizetype i = std::max<qsizetype>(0, texts.size() - keep); i < texts.size(); ++i) {
    const QString line = stamp + texts[i];
    if (project) {
      if (ProjectLog.size() >= kMaxProjectLogLines) ProjectLog.removeFirst();
      ProjectLog.append(line);
    } else {
      if (source->LogSize >= kMaxLogLines) {
        // The array is full, so the oldest entry is overwritten by moving the rest down one place,
        // which frees the last place for the new line.
        for (int i = 1; i < kMaxLogLines; ++i) source->LogLines[i - 1] = std::move(source->LogLines[i]);
        source->LogSize = kMaxLogLines - 1;
      }
      source->LogLines[source->LogSize++] = line;
    }
  }
  RefillErrorLog();
  UpdateErrorLogActions();
}

QStringList ErrorLogLinesOf(const SourceFile* source) {
  if (!source) return {};
  if (UsesProjectLog(source)) return ProjectLog;
  QStringList lines;
  for (int i = 0; i < source->LogSize && i < kMaxLogLines; ++i) lines << source->LogLines[i];
  return lines;
}

// For a project's file this empties the list that all its files share. For other sources only the
// count is reset; the old strings stay in the array until overwritten.
void ClearErrorLogOf(SourceFile* source) {
  if (!source) return;
  if (UsesProjectLog(source)) ProjectLog.clear();
  else source->LogSize = 0;
}

void RefillErrorLog() {
  if (!qv::IsGadget(GADGET_ErrorLog)) return;
  // Emptied before the test for an active source, so the gadget shows nothing when there is none.
  qv::ClearGadgetItems(GADGET_ErrorLog);
  if (!ActiveSource) return;
  for (const QString& line : ErrorLogLinesOf(ActiveSource)) qv::AddGadgetItem(GADGET_ErrorLog, -1, line);
  const int count = qv::CountGadgetItems(GADGET_ErrorLog);
  if (count > 0) qv::SetGadgetState(GADGET_ErrorLog, count - 1);
}

void UpdateErrorLogActions() {
  if (!qv::IsMenu(kMainMenu)) return;
  bool showLog = false, useLog = false;
  if (ActiveSource && !errorLogSettings().AlwaysHideLog) {
    showLog = true;
    const bool project = UsesProjectLog(ActiveSource);
    const bool shown = project ? ProjectShowLog != 0 : ActiveSource->ErrorLog != 0;
    const int count = project ? int(ProjectLog.size()) : ActiveSource->LogSize;
    // Clear and copy need a log that is both shown and not empty; the show item needs only an
    // active source and a log that is not hidden by preference.
    useLog = shown && count > 0;
  }
  qv::DisableMenuItem(kMainMenu, kShowLogItem, !showLog);
  for (int item : {kClearLogItem, kCopyLogItem}) {
    qv::DisableMenuItem(kMainMenu, item, !useLog);
    qv::DisableToolBarButton(kMainToolBar, item, !useLog);
  }
}

}  // namespace tw::ide
