/*
 * Reads the history database with short SQL queries and turns the rows into combo, tree and list
 * entries whose item data is an event or session id, or -1 for a file's heading. A click hands the
 * id to showHistoryEvent, which has the cache rebuild the text and puts it in the viewer. Opening
 * waits for the recorder first, and that wait may dispatch events that close the window again.
 * today_, taken at opening, decides how dates are worded; splitter_ holds the list width that
 * resizing and refreshing put back.
 */
#include "historywindow.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <vector>

#include "catalog.h"
#include "dialogwindow.h"
#include "diff.h"
#include "historydb.h"
#include "historyrecorder.h"
#include "numbers.h"
#include "preferences.h"
#include "qv.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "styles.h"
#include "themeimages.h"
#include "ui_utilities.h"
#include "windowgeometry.h"

namespace tw::ide {

namespace {

constexpr std::int64_t kDay = 86400;

// One prepared statement, finalized on scope exit.
class Query {
 public:
  // A null connection or a failed prepare leaves no statement: binding then does nothing and row()
  // is false, so callers see an empty result, not an error.
  Query(sqlite3* db, const char* sql) {
    if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Query() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same statement twice.
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  Query& bind(int i, std::int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // SQLITE_TRANSIENT has SQLite copy the bytes, so a temporary such as name.toStdString() may be
  // gone before the first row is read.
  Query& bind(int i, const std::string& v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // The column readers below need a true result from here first; they do not check for a statement
  // themselves. SQLite's pointers end with the next step, so the readers return copies.
  bool row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  std::int64_t integer(int c) { return sqlite3_column_int64(stmt_, c); }
  bool isNull(int c) { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::string bytes(int c) {
    const void* p = sqlite3_column_blob(stmt_, c);
    return p ? std::string(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, c))) : std::string();
  }
  // The text is fetched before its byte count, since fetching as text may convert the value and
  // change its length.
  QString text(int c) {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, c)) : QString();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The seconds are local time already; reading them as UTC keeps Qt from adding the zone's offset a
// second time.
QDateTime dateOf(std::int64_t date) { return QDateTime::fromSecsSinceEpoch(date, QTimeZone::utc()); }

QString twoDigits(int v) { return QString::number(v).rightJustified(2, '0'); }

// Relies on the images of kinds 0 (HistoryCreate) to 6 (HistorySnapshot) following one another; an
// unknown kind gets 0.
int kindImage(std::int64_t kind) { return kind >= 0 && kind <= 6 ? kHistoryEventImage + int(kind) : 0; }

// An id without a row gives an empty name, which fillFileEventList takes as nothing to list.
QString filenameOf(sqlite3* db, std::int64_t eventId) {
  Query q(db, "SELECT filename FROM event WHERE event_id = ?");
  q.bind(1, eventId);
  return q.row() ? q.text(0) : QString();
}

}  // namespace

// The added day keeps dates before 1970 right: for -1 the inner remainder is -1, the outer one
// 86399 and the result -86400, the midnight before it, where a plain remainder would give 0.
std::int64_t HistoryMidnight(std::int64_t date) { return date - ((date % kDay) + kDay) % kDay; }

QString FormatHistoryDate(const QString& mask, std::int64_t date) {
  const QDateTime t = dateOf(date);
  const QDate d = t.date();
  const QTime h = t.time();
  // The first token that matches wins, so %yyyy has to stand before %yy; else it would be read as
  // a two-digit year followed by "yy".
  const std::pair<const char*, QString> fields[] = {
      {"%yyyy", QString::number(d.year())}, {"%yy", twoDigits(d.year() % 100)}, {"%mm", twoDigits(d.month())},
      {"%dd", twoDigits(d.day())},          {"%hh", twoDigits(h.hour())},       {"%ii", twoDigits(h.minute())},
      {"%ss", twoDigits(h.second())}};
  QString out;
  for (int i = 0; i < mask.size();) {
    bool matched = false;
    for (const auto& [token, value] : fields) {
      const QLatin1StringView t(token);
      // Near the end of the mask mid() returns fewer characters, which match no longer token, so a
      // cut-off "%y" is copied as it stands.
      if (mask.mid(i, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
        out += value;
        i += int(t.size());
        matched = true;
        break;
      }
    }
    if (!matched) out += mask[i++];
  }
  return out;
}

QString HistoryTimeText(std::int64_t date) { return FormatHistoryDate(Language("History", "TimeFormat"), date); }

QString HistoryDateText(std::int64_t date, std::int64_t today) {
  if (date >= today) return HistoryTimeText(date);
  // Whole days before today's midnight: 345599 seconds back gives 3 and still a weekday name,
  // 345600 gives 4 and the full date. Within that span a weekday can mean only one date.
  if ((today - date) / kDay > 3) return FormatHistoryDate(Language("History", "DateTimeFormat"), date);
  const int weekday = dateOf(date).date().dayOfWeek() % 7;  // 0 Sunday
  return Language("Misc", "Weekday" + QString::number(weekday)) + " " + HistoryTimeText(date);
}

QString HistoryDisplayName(const QString& name, std::int64_t today) {
  static const QString unsaved = QStringLiteral("::unsaved::");
  if (name.startsWith(unsaved)) {
    // Behind the marker 32 characters are skipped; the rest is the creation time in decimal, or 0
    // when it is no number.
    const std::int64_t created = name.mid(unsaved.size() + 32).toLongLong();
    return Language("History", "UnsavedSource") + " (" + HistoryDateText(created, today) + ")";
  }
  // With neither slash both searches give -1, and the whole name is kept.
  const int slash = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  return name.mid(slash + 1);
}

QString SessionDisplayName(const HistorySessionRow& row, const HistoryNames& names) {
  if (row.id == names.currentSession) return Language("History", "CurrentSession");
  QString text = HistoryDateText(row.start, names.today);
  // An end time of 0 means that no end was recorded: the session still runs if its mutex exists,
  // else it is shown as crashed.
  if (row.end != 0) {
    // Whole minutes: 59 is shown as minutes, 125 as 2:05, and less than one leaves the duration
    // out.
    const std::int64_t m = (row.end - row.start) / 60;
    if (m >= 1 && m <= 59) {
      text += " (" + QString::number(m) + " " + Language("History", "DurationMinutes") + ")";
    } else if (m >= 60) {
      text += " (" + QString::number(m / 60) + ":" + twoDigits(int(m % 60)) + " " +
              Language("History", "DurationHours") + ")";
    }
  } else if (SessionMutexExists(row.osId.toStdString())) {
    text += " (" + Language("History", "SessionRunning") + ")";
  } else {
    text += " (" + Language("History", "SessionCrashed") + ")";
  }
  if (row.user != names.user) text += " - " + row.user;
  if (row.version != names.version) text += " - " + row.version;
  return text;
}

// ---- Waiting for the recorder -----------------------------------------------------------------

void WaitForHistoryRecorder(HistoryRecorder& recorder, const std::function<void()>& flush) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::unique_ptr<DialogWindow> progress;
  // flush runs on each pass, between waits of at most 50 ms, so the program goes on handling
  // events. If the progress window cannot be opened, the next pass tries again.
  while (!recorder.idle()) {
    if (flush) flush();
    if (!progress && Clock::now() - start > std::chrono::milliseconds(1000)) {
      progress = OpenDialogWindow(16, 0, nullptr);
      if (progress) {
        qv::HideWindow(WINDOW_EditHistoryShutdown, false);
        qv::SetGadgetState(GADGET_HistoryShutdown_Progress, -1);
      }
    }
    recorder.waitIdle(50);
  }
  if (progress) {
    qv::SetGadgetState(GADGET_HistoryShutdown_Progress, 0);
    CloseDialog(progress, nullptr);
  }
}

// ---- The window ---------------------------------------------------------------------------------

HistoryWindow::HistoryWindow(HistoryDatabase& history, HistoryRecorder& recorder, Preferences& prefs)
    : history_(history), recorder_(recorder), prefs_(prefs) {
  // showMessage is tested when the cache calls this, so it may be set after construction.
  cache_.unknownType = [this] {
    const QString text =
        "Unknown data type in session history database.\r\nThis database seems to be from a newer Tarnwick version";
    if (showMessage) showMessage("Tarnwick", text, 0);
  };
}

// Defined here, where DialogWindow is complete, because unique_ptr needs the full type to delete
// it.
HistoryWindow::~HistoryWindow() = default;

bool HistoryWindow::IsOpen() const { return dialog_ && dialog_->IsOpen() && qv::IsWindow(WINDOW_EditHistory); }

HistoryNames HistoryWindow::names() const {
  HistoryNames n;
  n.currentSession = history_.sessionId;
  n.user = QString::fromStdString(HistoryUserName());
  n.version = QString::fromStdString(HistoryVersionName(compilerVersion ? compilerVersion().toStdString() : ""));
  n.today = today_;
  return n;
}

void HistoryWindow::OpenEditHistoryWindow(std::int64_t session) {
  if (!history_.open) return;
  // A window left open past midnight goes on wording dates by the old day until it is opened
  // again.
  today_ = HistoryMidnight(HistoryNow(history_));
  firstLines_.clear();
  if (IsOpen()) {
    BringWindowToFront(WINDOW_EditHistory);
  } else {
    dialog_ = OpenDialogWindow(15, WINDOW_Main, &prefs_.EditHistoryWindow);
    if (!dialog_) return;
    EnsureWindowVisible(WINDOW_EditHistory);
    SetupReadOnlyEditor(GADGET_History_Source, prefs_.EnableLineNumbers != 0);
    splitter_ = prefs_.HistoryWindowSplitter;
    qv::SetGadgetState(GADGET_History_Splitter, splitter_);
  }
  // Before the queries, so that the events queued so far have their rows.
  WaitForHistoryRecorder(recorder_, flush);
  if (!IsOpen()) return;  // closed while the recorder was waited for
  fillSessionCombo(session);
  fillFileCombo();
  shownName_.clear();
  // With no event marked as shown, a click loads its text even if that event was the last one
  // displayed.
  shownEvent_ = -1;
  dialog_->ResizeToWindow();
  // Set again after the resize, and the column is fitted last, when the list has its final width.
  qv::SetGadgetState(GADGET_History_Splitter, splitter_);
  fitFileColumn();
}

void HistoryWindow::fitFileColumn() {
  if (qv::IsGadget(GADGET_History_FileList)) qv::SetGadgetColumnWidth(GADGET_History_FileList, 0, qv::ColumnFit);
}

void HistoryWindow::fillSessionCombo(std::int64_t wanted) {
  const int combo = GADGET_History_SessionCombo;
  qv::ClearGadgetItems(combo);
  if (wanted == -1) wanted = history_.sessionId;
  const HistoryNames n = names();
  Query q(history_.db,
          "SELECT session_id, os_id, version, user, start_time, end_time FROM session ORDER BY start_time DESC");
  // Stays 0, the newest session, when the wanted id is not in the table.
  int select = 0;
  for (int i = 0; q.row(); ++i) {
    HistorySessionRow r;
    r.id = q.integer(0);
    r.osId = q.isNull(1) ? QString() : q.text(1);
    r.version = q.text(2);
    r.user = q.text(3);
    r.start = q.integer(4);
    r.end = q.integer(5);
    qv::AddGadgetItem(combo, -1, SessionDisplayName(r, n));
    // The combo was cleared and rows are appended, so the row number is also the item's index.
    qv::SetGadgetItemData(combo, i, std::intptr_t(r.id));
    if (r.id == wanted) select = i;
  }
  if (qv::CountGadgetItems(combo) > 0) qv::SetGadgetState(combo, select);
  // Comes after the selection, because the tree takes its session from the selected combo item.
  fillSessionTree();
}

void HistoryWindow::fillSessionTree() {
  const int tree = GADGET_History_SessionTree;
  qv::ClearGadgetItems(tree);
  const int selected = qv::GetGadgetState(GADGET_History_SessionCombo);
  if (selected < 0) return;
  const std::int64_t session = qv::GetGadgetItemData(GADGET_History_SessionCombo, selected);
  bool severalDays = false;
  {
    // For a session without events MIN and MAX still give one row, of NULLs, hence the isNull
    // test. Events that all fall on one day are listed by time alone.
    Query q(history_.db, "SELECT MIN(time), MAX(time) FROM event WHERE session_id = ?");
    q.bind(1, session);
    if (q.row() && !q.isNull(0)) severalDays = HistoryMidnight(q.integer(0)) != HistoryMidnight(q.integer(1));
  }
  // Sorting by name first puts a file's events next to each other, so a change of name is enough
  // to start a new heading.
  Query q(history_.db,
          "SELECT event_id, filename, time, event FROM event WHERE session_id = ? ORDER BY filename ASC, time ASC");
  q.bind(1, session);
  QString previous;
  // Without this flag an empty first name would equal the initial `previous` and get no heading.
  bool first = true;
  std::vector<int> tops;
  while (q.row()) {
    const QString name = q.text(1);
    if (first || name != previous) {
      const int item = qv::AddGadgetItem(tree, -1, HistoryDisplayName(name, today_), kHistoryFileImage, 0);
      // EditHistoryWindowEvents ignores clicks on items holding -1.
      qv::SetGadgetItemData(tree, item, -1);
      tops.push_back(item);
      previous = name;
      first = false;
    }
    const std::int64_t time = q.integer(2);
    const int item = qv::AddGadgetItem(tree, -1, severalDays ? HistoryDateText(time, today_) : HistoryTimeText(time),
                                       kindImage(q.integer(3)), 1);
    qv::SetGadgetItemData(tree, item, std::intptr_t(q.integer(0)));
  }
  // Expanded at the end, once the headings have their children.
  for (int item : tops) qv::SetGadgetItemState(tree, item, qv::ItemExpanded);
}

void HistoryWindow::fillFileCombo() {
  const int combo = GADGET_History_FileCombo;
  qv::ClearGadgetItems(combo);
  // Item data holds a number and the displayed name lacks its folder, so a file is represented by
  // its lowest event id; filenameOf turns that back into the full name.
  Query q(history_.db, "SELECT MIN(e.event_id), e.filename FROM event e GROUP BY e.filename ORDER BY e.filename ASC");
  for (int i = 0; q.row(); ++i) {
    qv::AddGadgetItem(combo, -1, HistoryDisplayName(q.text(1), today_), kHistoryFileImage);
    qv::SetGadgetItemData(combo, i, std::intptr_t(q.integer(0)));
  }
  if (qv::CountGadgetItems(combo) > 0) {
    qv::SetGadgetState(combo, 0);
    fillFileEventList();
  }
}

void HistoryWindow::fillFileEventList() {
  const int list = GADGET_History_FileList;
  qv::ClearGadgetItems(list);
  const int selected = qv::GetGadgetState(GADGET_History_FileCombo);
  if (selected < 0) return;
  const QString name = filenameOf(history_.db, qv::GetGadgetItemData(GADGET_History_FileCombo, selected));
  if (name.isEmpty()) return;
  Query q(history_.db, "SELECT event_id, time, event FROM event WHERE filename = ? ORDER BY time ASC");
  q.bind(1, name.toStdString());
  int last = -1;
  while (q.row()) {
    last = qv::AddGadgetItem(list, -1, HistoryDateText(q.integer(1), today_), kindImage(q.integer(2)));
    qv::SetGadgetItemData(list, last, std::intptr_t(q.integer(0)));
  }
  // Rows run by time, so the last is the newest. It is selected without loading its text here.
  if (last >= 0) qv::SetGadgetState(list, last);
  fitFileColumn();
}

void HistoryWindow::showHistoryEvent(std::int64_t eventId) {
  if (eventId == shownEvent_) return;
  shownEvent_ = eventId;
  ScintillaEditor view(GADGET_History_Source);
  firstLines_[shownName_] = view.FirstVisibleLine();
  const HistoryVersion v = cache_.Load(history_.db, eventId);
  if (v.text) SetViewerText(GADGET_History_Source, QByteArray(v.text->data(), qsizetype(v.text->size())), v.utf8);
  else SetViewerText(GADGET_History_Source, QByteArray(), 0);
  shownName_ = filenameOf(history_.db, eventId);
  const auto it = firstLines_.find(shownName_);
  // LineScroll moves by a distance, so this relies on the view standing at its top after the new
  // text was set.
  view.LineScroll(0, it == firstLines_.end() ? 0 : it->second);
}

void HistoryWindow::EditHistoryWindowEvents(int event) {
  if (!IsOpen()) return;
  switch (event) {
    case qv::GadgetEvent: {
      const int gadget = qv::EventGadget();
      if (gadget == GADGET_History_Splitter) {
        splitter_ = qv::GetGadgetState(GADGET_History_Splitter);
        fitFileColumn();
      } else if (gadget == GADGET_History_SessionCombo) {
        fillSessionTree();
      } else if (gadget == GADGET_History_FileCombo) {
        fillFileEventList();
      } else if (gadget == GADGET_History_SessionTree || gadget == GADGET_History_FileList) {
        const int item = qv::GetGadgetState(gadget);
        if (item < 0) break;
        const std::int64_t id = qv::GetGadgetItemData(gadget, item);
        if (id != -1) showHistoryEvent(id);
      }
      break;
    }
    case qv::SizeWindowEvent:
      // The list side keeps its width; the view takes what the window gains or loses.
      dialog_->SizeUpdate();
      qv::SetGadgetState(GADGET_History_Splitter, splitter_);
      fitFileColumn();
      break;
    case qv::CloseWindowEvent: close(); break;
    default: break;
  }
}

void HistoryWindow::close() {
  if (!dialog_) return;
  if (prefs_.MemorizeWindow) {
    // Without MemorizeWindow the preferences keep their earlier splitter and window place, which
    // the next opening uses.
    prefs_.HistoryWindowSplitter = splitter_;
    CloseDialog(dialog_, &prefs_.EditHistoryWindow);
  } else {
    CloseDialog(dialog_, nullptr);
  }
  cache_.Clear();
  shownEvent_ = -1;
  shownName_.clear();
}

void HistoryWindow::RefreshHistorySourceView() {
  if (!IsOpen()) return;
  // Captions first, since new ones can need other sizes; the layout follows, and then the splitter
  // goes back to the user's width.
  dialog_->LanguageUpdate();
  dialog_->SizeUpdate();
  qv::SetGadgetState(GADGET_History_Splitter, splitter_);
  fitFileColumn();
  ApplyViewerStyles(GADGET_History_Source);
}

}  // namespace tw::ide
