// The session history window: every recorded version of every source, by session or by file,
// shown read-only; the rebuilt versions with their cache; the wait for the recorder with its
// progress window.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "historyversions.h"

struct sqlite3;

namespace tw::ide {

class DialogWindow;
class HistoryRecorder;
struct HistoryDatabase;
struct Preferences;

// Date values are local-time seconds since 1970 (the database's dates).
std::int64_t HistoryMidnight(std::int64_t date);
// "%yyyy", "%yy", "%mm", "%dd", "%hh", "%ii", "%ss" filled; other characters copied.
QString FormatHistoryDate(const QString& mask, std::int64_t date);
QString HistoryTimeText(std::int64_t date);
// today: midnight of the day the window was opened.
QString HistoryDateText(std::int64_t date, std::int64_t today);
QString HistoryDisplayName(const QString& name, std::int64_t today);

struct HistorySessionRow {
  std::int64_t id = 0;
  QString osId;  // empty for NULL
  QString version, user;
  std::int64_t start = 0, end = 0;
};
struct HistoryNames {
  std::int64_t currentSession = 0;
  QString user;     // of this process
  QString version;  // HistoryVersionName of the default compiler's version text
  std::int64_t today = 0;
};
QString SessionDisplayName(const HistorySessionRow& row, const HistoryNames& names);

// Blocks (dispatching events through flush) until the recorder has stored every queued job;
// after a second it shows the progress window and closes it at the end.
void WaitForHistoryRecorder(HistoryRecorder& recorder, const std::function<void()>& flush);

class HistoryWindow {
 public:
  HistoryWindow(HistoryDatabase& history, HistoryRecorder& recorder, Preferences& prefs);
  ~HistoryWindow();

  // -1: the current session.
  void OpenEditHistoryWindow(std::int64_t session);
  void EditHistoryWindowEvents(int event);
  void RefreshHistorySourceView();
  bool IsOpen() const;

  std::function<void()> flush;
  std::function<QString()> compilerVersion;  // the default compiler's version text
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;

 private:
  void fillSessionCombo(std::int64_t wanted);
  void fillSessionTree();
  void fillFileCombo();
  void fillFileEventList();
  void showHistoryEvent(std::int64_t eventId);
  void fitFileColumn();
  void close();
  HistoryNames names() const;

  HistoryDatabase& history_;
  HistoryRecorder& recorder_;
  Preferences& prefs_;
  std::unique_ptr<DialogWindow> dialog_;
  HistoryVersionCache cache_;
  std::int64_t today_ = 0;
  std::int64_t shownEvent_ = -1;
  int splitter_ = 300;  // the list side's width, as the user left it
  QString shownName_;
  std::map<QString, int> firstLines_;
};

}  // namespace tw::ide
