// The session history in the program's own main window: what opening, saving and closing
// record, the history window over it, its texts, and its cache of rebuilt versions.
#include "testsupport/main_window.h"
#include "catalog.h"
#include "historydb.h"
#include "historyrecorder.h"
#include "historywindow.h"
#include "ide.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "scintilla.h"
#include "sourceservice.h"
#include "startup.h"
#include "testsupport/files.h"
#include "themeimages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace tw::ide {
namespace {

using test::writeBytes;

std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_exec(
      db, sql.c_str(),
      [](void* p, int n, char** values, char**) {
        std::string line;
        for (int i = 0; i < n; ++i) line += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
        static_cast<std::vector<std::string>*>(p)->push_back(line);
        return 0;
      },
      &out, nullptr);
  sqlite3_close(db);
  return out;
}

// The lines of a window dump that belong to one gadget: its own line and its item lines.
QStringList GadgetLines(int window, int gadget) {
  QStringList out;
  bool in = false;
  for (const QString& line : qv::DumpWindow(window).split('\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith("item") && !trimmed.startsWith("column")) in = trimmed.contains(QString("#%1 ").arg(gadget)) ||
                                                                        trimmed.contains(QString(" %1 ").arg(gadget));
    if (in) out << trimmed;
  }
  return out;
}

class HistoryInMainWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dir.isValid());
    service().historyFile = dir.filePath("h.db");
    // Every question is answered No: a modified source closes unsaved.
    qv::SetResponder([](const qv::RequesterCall&) {
      qv::RequesterAnswer a;
      a.result = 7;
      return a;
    });
    service().OpenHistoryDatabase();
    ASSERT_TRUE(service().HistoryInUse());
    ide->NewSource();  // the start-up's "<New>" tab, recorded as the start-up does
    service().RecordHistoryEvent(HistoryCreate);
  }
  void TearDown() override {
    service().EndHistorySession();
    qv::SetResponder({});
    MainWindowTest::TearDown();
  }
  SourceFilesService& service() { return dynamic_cast<SourceFilesService&>(*ide->services.files); }
  std::string db() const { return dir.filePath("h.db").toStdString(); }
  void settle() { ASSERT_TRUE(service().recorder.waitIdle(5000)); }
  void dispatchAll() {
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  }

  QTemporaryDir dir;
};

// Open, edit, save and close a file: kinds 1, 3 and 2 under its name; the window lists the
// current session with the file and its three events, and the save shows the saved text.
TEST_F(HistoryInMainWindow, OpenEditSaveCloseAndTheWindowShowsTheSave) {
  const QString file = dir.filePath("a.tw");
  writeBytes(file.toStdString(), "Debug 1\r\n");
  ASSERT_EQ(service().LoadSourceFile(file, 1, 1), 1);
  InsertTextAtCursor("Debug 2\r\n", 0);
  const std::string saved = ScintillaEditor(ActiveSource->EditorGadget).Text().toStdString();
  service().SaveActiveSource();
  service().CloseSource();
  settle();
  EXPECT_EQ(Rows(db(), "SELECT event FROM event WHERE filename = '" + file.toStdString() + "' ORDER BY event_id"),
            (std::vector<std::string>{"1", "3", "2"}));

  ide->services.files->OpenEditHistoryWindow(-1);
  ASSERT_TRUE(qv::IsWindow(WINDOW_EditHistory));
  const QStringList combo = GadgetLines(WINDOW_EditHistory, GADGET_History_SessionCombo);
  EXPECT_TRUE(combo.join('\n').contains(Language("History", "CurrentSession"))) << combo.join('\n').toStdString();

  // The tree: the file's node, then its three events with their kinds' images.
  const int tree = GADGET_History_SessionTree;
  int fileNode = -1;
  for (int i = 0; i < qv::CountGadgetItems(tree); ++i)
    if (qv::GetGadgetItemText(tree, i) == "a.tw") fileNode = i;
  ASSERT_GE(fileNode, 0) << GadgetLines(WINDOW_EditHistory, tree).join('\n').toStdString();
  EXPECT_EQ(qv::GetGadgetItemData(tree, fileNode), -1);
  std::vector<std::int64_t> children;
  for (int i = fileNode + 1; i < qv::CountGadgetItems(tree) && qv::GetGadgetItemData(tree, i) != -1; ++i)
    children.push_back(qv::GetGadgetItemData(tree, i));
  ASSERT_EQ(children.size(), 3u);

  // A person clicks the save: its text shows in the view.
  qv::SetGadgetState(tree, fileNode + 2);
  qv::PostEvent(qv::GadgetEvent, WINDOW_EditHistory, tree);
  dispatchAll();
  EXPECT_EQ(ScintillaEditor(GADGET_History_Source).Text().toStdString(), saved);

  // Shutdown closes the window through its handler.
  ide->WindowEvents(WINDOW_EditHistory, qv::CloseWindowEvent);
  EXPECT_FALSE(qv::IsWindow(WINDOW_EditHistory));
}

// One name in two folders: two items of the same text in the file combo, each listing its own
// events; opening the window again lists each session once.
TEST_F(HistoryInMainWindow, OneNameInTwoFoldersIsTwoFiles) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("one") && QDir(dir.path()).mkpath("two"));
  for (const char* folder : {"one", "two"}) {
    const QString file = dir.filePath(QString(folder) + "/a.tw");
    writeBytes(file.toStdString(), "Debug 1\r\n");
    ASSERT_EQ(service().LoadSourceFile(file, 1, 1), 1);
    InsertTextAtCursor(folder, 0);
    service().SaveActiveSource();
  }
  ide->services.files->OpenEditHistoryWindow(-1);
  ide->services.files->OpenEditHistoryWindow(-1);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_History_SessionCombo), 1);
  const int combo = GADGET_History_FileCombo;
  ASSERT_EQ(qv::CountGadgetItems(combo), 2) << qv::DumpWindow(WINDOW_EditHistory).toStdString()
                                             << ::testing::PrintToString(Rows(db(), "SELECT * FROM event"));
  EXPECT_EQ(qv::GetGadgetItemText(combo, 0), "a.tw");
  EXPECT_EQ(qv::GetGadgetItemText(combo, 1), "a.tw");
  for (int item : {0, 1}) {
    qv::SetGadgetState(combo, item);
    qv::PostEvent(qv::GadgetEvent, WINDOW_EditHistory, combo);
    dispatchAll();
    EXPECT_EQ(qv::CountGadgetItems(GADGET_History_FileList), 2) << item;  // open and save
    EXPECT_EQ(qv::GetGadgetState(GADGET_History_FileList), 1) << "the last event is selected";
  }
}

// An unchanged file opened and closed leaves nothing; edited and closed unsaved, it keeps both.
TEST_F(HistoryInMainWindow, OpenCloseLeavesNothingButUnsavedEditsStay) {
  const QString a = dir.filePath("a.tw"), b = dir.filePath("b.tw");
  writeBytes(a.toStdString(), "Debug 1\r\n");
  writeBytes(b.toStdString(), "Debug 2\r\n");
  ASSERT_EQ(service().LoadSourceFile(a, 1, 1), 1);
  service().CloseSource();
  ASSERT_EQ(service().LoadSourceFile(b, 1, 1), 1);
  InsertTextAtCursor("x", 0);
  service().files.CloseSource(ActiveSource);  // the question is answered No by the responder
  settle();
  EXPECT_EQ(Rows(db(), "SELECT COUNT(*) FROM event WHERE filename = '" + a.toStdString() + "'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(Rows(db(), "SELECT event FROM event WHERE filename = '" + b.toStdString() + "' ORDER BY event_id"),
            (std::vector<std::string>{"1", "2"}));
}

// Timer 2 and the shutdown: snapshots of changed sources only, a close for every source, and
// the session ended with its lock gone.
TEST_F(HistoryInMainWindow, TimedSnapshotsAndShutdownEndTheSession) {
  const QString a = dir.filePath("a.tw");
  writeBytes(a.toStdString(), "Debug 1\r\n");
  ASSERT_EQ(service().LoadSourceFile(a, 1, 1), 1);
  service().RecordTimedHistoryEvents();  // unchanged: no row
  InsertTextAtCursor("Debug 2\r\n", 0);
  service().RecordTimedHistoryEvents();
  service().RecordTimedHistoryEvents();  // unchanged again
  service().RecordCloseHistoryForAll();
  service().EndHistorySession();
  EXPECT_FALSE(service().HistoryInUse());
  EXPECT_EQ(Rows(db(), "SELECT event FROM event WHERE filename = '" + a.toStdString() + "' ORDER BY event_id"),
            (std::vector<std::string>{"1", "6", "2"}));
  EXPECT_EQ(Rows(db(), "SELECT os_id IS NULL, end_time <> 0 FROM session"), std::vector<std::string>{"1|1"});
}

// The texts: durations, relative dates, unsaved names, other users and versions.
TEST(HistoryTexts, SessionNamesAndDates) {
  const std::int64_t today = 20000 * 86400;  // Friday 2024-10-04, 00:00
  HistoryNames names{7, "me", "1.0", today};
  const QString at10 = HistoryTimeText(today + 36000);
  EXPECT_EQ(at10, "10:00:00");
  struct Case {
    std::int64_t start, end;
    QString user, version, shown;
  };
  const Case cases[] = {
      {today + 36000, today + 36059, "me", "1.0", at10},
      {today + 36000, today + 36000 + 75 * 60, "me", "1.0", at10 + " (1:15 " + Language("History", "DurationHours") + ")"},
      {today + 36000, today + 36000 + 5 * 60, "me", "1.0", at10 + " (5 " + Language("History", "DurationMinutes") + ")"},
      {today + 36000, today + 36059, "you", "2.0", at10 + " - you - 2.0"},
  };
  for (const Case& c : cases) {
    HistorySessionRow row{1, "", c.version, c.user, c.start, c.end};
    EXPECT_EQ(SessionDisplayName(row, names), c.shown);
  }
  HistorySessionRow current{7, "", "1.0", "me", today, 0};
  EXPECT_EQ(SessionDisplayName(current, names), Language("History", "CurrentSession"));
  HistorySessionRow crashed{3, "QV_Session_zz", "1.0", "me", today + 36000, 0};
  EXPECT_EQ(SessionDisplayName(crashed, names), at10 + " (" + Language("History", "SessionCrashed") + ")");

  EXPECT_EQ(HistoryDateText(today - 60, today), Language("Misc", "Weekday4") + " 23:59:00");  // yesterday
  EXPECT_EQ(HistoryDateText(today - 5 * 86400 + 3600, today), "09/29/2024 01:00:00");
  EXPECT_EQ(HistoryDisplayName("/a/b/c.tw", today), "c.tw");
  EXPECT_EQ(HistoryDisplayName("::unsaved::" + QString(32, 'A') + QString::number(today + 36000), today),
            Language("History", "UnsavedSource") + " (" + at10 + ")");
}

// Versions rebuilt through 75 deltas; the cache holds 100 and rebuilds an evicted one again.
class HistoryVersions : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("v.db").toStdString();
    HistoryPrefs prefs;
    prefs.PurgeMode = 0;
    ASSERT_EQ(OpenHistoryDatabase(history, recorder, path, prefs, "1.0", "me"), HistoryOpenResult::Opened);
  }
  void TearDown() override { EndHistorySession(history, recorder); }
  void record(SourceFile& s, int kind, const std::string& text) {
    RecordHistoryEvent(history, recorder, s, false, kind, text);
  }
  QTemporaryDir dir;
  std::string path;
  HistoryDatabase history;
  HistoryRecorder recorder;
};

TEST_F(HistoryVersions, DeepDeltasRebuildAndTheCacheEvictsTheOldest) {
  SourceFile s;
  s.ID = 1;
  s.FileName = "/p/a.tw";
  std::vector<std::string> texts;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "Debug " + std::to_string(i * 7919 % 1000) + "\r\n";
  for (int i = 0; i < 120; ++i) {
    text += "Line " + std::to_string(i) + "\r\n";
    texts.push_back(text);
    record(s, i == 0 ? HistoryOpen : HistorySnapshot, text);
  }
  ASSERT_TRUE(recorder.waitIdle(10000));
  const auto ids = Rows(path, "SELECT event_id, type FROM event ORDER BY event_id");
  ASSERT_EQ(ids.size(), texts.size());
  const auto type = [&](std::size_t i) { return ids[i].substr(ids[i].find('|') + 1); };
  EXPECT_TRUE(type(75) == "3" || type(75) == "5") << "the 75th after the full copy is still a delta";
  EXPECT_TRUE(type(76) == "4" || type(76) == "6") << "the 76th is a full copy: " << type(76) << type(77);
  HistoryVersionCache cache;
  const HistoryVersion deep = cache.Load(history.db, 76);  // 75 deltas after the full copy
  ASSERT_TRUE(deep.text);
  EXPECT_EQ(*deep.text, texts[75]);
  // 101 distinct versions shown: the first leaves the cache and comes back rebuilt.
  cache.Clear();
  for (int id = 1; id <= 101; ++id) ASSERT_TRUE(cache.Load(history.db, id).text) << id;
  EXPECT_EQ(cache.Size(), HistoryVersionCache::kSize);
  EXPECT_FALSE(cache.Holds(1));
  EXPECT_EQ(*cache.Load(history.db, 1).text, texts[0]);
}

// Damaged rows give the empty version, never a read past a buffer; an unknown type says so.
TEST_F(HistoryVersions, DamagedRowsGiveTheEmptyVersion) {
  sqlite3* db = OpenHistoryConnection(path);
  ASSERT_TRUE(db);
  const char* rows[] = {
      "INSERT INTO event VALUES (1, 1, 'x', 3, 0, 4, 0, 0, x'41424344')",         // a full copy "ABCD"
      "INSERT INTO event VALUES (2, 1, 'x', 3, 0, 3, 1, 0, x'0800000043ff000000')",  // copy past the old text
      "INSERT INTO event VALUES (3, 1, 'x', 3, 0, 2, 3, 0, NULL)",                // previous is itself
      "INSERT INTO event VALUES (4, 1, 'x', 3, 0, 6, 0, 0, x'ffffff7f00')",        // length far past the stream
      "INSERT INTO event VALUES (5, 1, 'x', 3, 0, 9, 0, 0, NULL)",                // unknown type
      "INSERT INTO event VALUES (6, 1, 'x', 3, 0, 3, 1, 0, x'04000000580100000041')",  // unknown operation
      "INSERT INTO event VALUES (7, 1, 'x', 3, 0, 3, -1, 0, x'0100000041010000005a')",  // no base: appends only
  };
  for (const char* sql : rows) ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
  HistoryVersionCache cache;
  int unknown = 0;
  cache.unknownType = [&] { ++unknown; };
  EXPECT_EQ(*cache.Load(history.db, 1).text, "ABCD");
  for (std::int64_t id : {2, 3, 4, 5, 6, 99}) EXPECT_FALSE(cache.Load(history.db, id).text) << id;
  EXPECT_EQ(unknown, 1);
  ASSERT_TRUE(cache.Load(history.db, 7).text);
  EXPECT_EQ(*cache.Load(history.db, 7).text, "Z");
}

// A recorder held up for more than a second (another writer keeps the file locked) shows the
// progress window as a busy bar while events are dispatched, and closes it once the job is in.
TEST_F(HistoryVersions, LongWaitShowsTheBusyWindowUntilEverythingIsStored) {
  sqlite3* other = OpenHistoryConnection(path);
  ASSERT_TRUE(other);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  SourceFile s;
  s.ID = 1;
  s.FileName = "/p/a.tw";
  record(s, HistoryOpen, "Debug 1\r\n");
  int shown = 0, busy = 0;
  WaitForHistoryRecorder(recorder, [&] {
    if (!qv::IsWindow(WINDOW_EditHistoryShutdown)) return;
    shown = qv::IsWindowVisible(WINDOW_EditHistoryShutdown) ? 1 : shown;
    busy = qv::GetGadgetState(GADGET_HistoryShutdown_Progress) == -1 ? 1 : busy;
  });
  release.join();
  sqlite3_close(other);
  EXPECT_TRUE(recorder.idle());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(busy, 1);
  EXPECT_FALSE(qv::IsWindow(WINDOW_EditHistoryShutdown));
  EXPECT_EQ(Rows(path, "SELECT COUNT(*) FROM event"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace tw::ide
