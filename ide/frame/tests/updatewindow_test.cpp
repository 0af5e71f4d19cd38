// The update check from the menu and at start-up, against a server on 127.0.0.1; the main
// window is a bare window 2 that carries timer 4.
#include "updatewindow.h"

#include "catalog.h"
#include "numbers.h"
#include "os/files.h"
#include "qv.h"
#include "testsupport/http_server.h"

#include <gtest/gtest.h>

#include <vector>

#include <QFile>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

// The finals stand oldest first, so a message that starts with 7.00 shows that the check sorts
// them. The beta never appears in the messages expected below, which name only the two finals.
const std::string kList =
    "<?xml version=\"1.0\"?><versions xmlns=\"https://www.tarnwick.invalid/xml/versions\">"
    "<version category=\"final\" name=\"Tarnwick 6.50\" number=\"6.50\"/>"
    "<version category=\"final\" name=\"Tarnwick 7.00\" number=\"7.00\"/>"
    "<version category=\"beta\" name=\"Tarnwick 7.10 Beta 1\" number=\"7.10\" beta=\"1\"/>"
    "</versions>";
// SetUp stores this as the list of the previous check. An automatic check therefore drops 6.50 and
// reports 7.00 alone, while a manual one reports both.
const std::string kOld =
    "<?xml version=\"1.0\"?><versions xmlns=\"https://www.tarnwick.invalid/xml/versions\">"
    "<version category=\"final\" name=\"Tarnwick 6.50\" number=\"6.50\"/></versions>";

class UpdateWindow : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    // A failed ASSERT here skips the test body, but TearDown still runs, perhaps with check still
    // null, which reset() accepts.
    ASSERT_TRUE(qv::OpenWindow(WINDOW_Main, 0, 0, 400, 300, "main", qv::WindowInvisible));
    server.set("/versions.xml", {200, "", kList});
    prefs.UpdateCheckSite = QString::fromStdString(server.url());
    file = dir.filePath("UpdateCheck.xml");
    ASSERT_TRUE(os::writeFileAtomic(file.toStdString(), kOld, nullptr));
    UpdateCheckContext c;
    c.prefs = &prefs;
    c.updateCheckFile = file;
    // The running version lies below 6.50 and 7.00, so both finals count as updates until the
    // stored list filters them.
    c.compilerVersionText = [] { return QString("Tarnwick 6.40 (Linux - x64)"); };
    c.now = [this] { return clock; };
    // Records the box as "title|text|flags" and answers at once, so a test never blocks on a
    // message and can compare all three parts as one string.
    c.showMessage = [this](const QString& title, const QString& text, int flags) {
      messages << title + "|" + text + "|" + QString::number(flags);
      return 1;
    };
    c.openUrl = [this](const QString& url) { opened << url; };
    check = std::make_unique<UpdateCheck>(std::move(c));
  }
  // The check goes first, while the window layer it works with is still set up; its callbacks also
  // capture this fixture.
  void TearDown() override {
    check.reset();
    qv::ResetAll();
  }
  // Timer 4's ticks go to CheckUpdateResult, as the main window's handler sends them.
  void settle() {
    // Gives up after 400 waits of at most 50 ms, about 20 seconds. Running out is not reported
    // here, so it shows up in the assertions that follow. Events other than timer 4's are taken
    // from the queue and dropped.
    for (int i = 0; i < 400 && check->checking(); ++i)
      if (qv::WaitWindowEvent(50) == qv::TimerEvent && qv::EventWindow() == WINDOW_Main && qv::EventTimer() == 4)
        check->CheckUpdateResult();
  }
  // A file that cannot be opened reads as an empty string, which differs from both lists.
  QString stored() {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  test::TestHttpServer server;
  QTemporaryDir dir;
  QString file;
  Preferences prefs;
  std::int64_t clock = 1'800'000'000;
  QStringList messages, opened;
  std::unique_ptr<UpdateCheck> check;
};

TEST_F(UpdateWindow, AManualCheckShowsEveryNewReleaseNewestFirst) {
  check->CheckForUpdatesNow();
  settle();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Updates));
  // Two releases select the plural heading, and each name ends with its own line break.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Updates_Message),
            Language("Updates", "MessageMulti") + ":\r\n\r\nTarnwick 7.00\r\nTarnwick 6.50\r\n");
  EXPECT_TRUE(qv::DumpWindow(WINDOW_Updates).contains(Language("Updates", "VisitWebSite")));
  // The server's list has replaced the stored one unchanged, and the "_new" file beside it is
  // gone.
  EXPECT_EQ(stored(), QString::fromStdString(kList));
  EXPECT_FALSE(QFile::exists(file + "_new"));
  EXPECT_EQ(prefs.LastUpdateCheck, clock);
  EXPECT_TRUE(messages.isEmpty());
  // Return (the window's shortcut) closes it; the website link opens the download page.
  qv::PostEvent(qv::MenuEvent, WINDOW_Updates, GADGET_Updates_Website);
  // UpdatesWindowEvents is passed only the kind of event, so the posted one has to be taken from
  // the queue first to become the current event.
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::MenuEvent);
  check->UpdatesWindowEvents(qv::MenuEvent);
  EXPECT_FALSE(qv::IsWindow(WINDOW_Updates));
  EXPECT_EQ(opened, QStringList{prefs.UpdateCheckSite + "/download.php"});
}

// The window opens from the preferences' record and, closed, stores its place there only
// while MemorizeWindow is on.
TEST_F(UpdateWindow, ItOpensFromItsPreferenceRecordAndClosesIntoIt) {
  // The first round leaves the server's list stored, yet the window opens again in the second,
  // because a manual check does not filter by that list.
  for (const int memorize : {1, 0}) {
    prefs.MemorizeWindow = memorize;
    prefs.UpdatesWindow = {40, 50, 0, 0, 0};
    check->CheckForUpdatesNow();
    settle();
    ASSERT_TRUE(qv::IsWindow(WINDOW_Updates));
    EXPECT_EQ(qv::WindowX(WINDOW_Updates), 40);
    EXPECT_EQ(qv::WindowY(WINDOW_Updates), 50);
    qv::ResizeWindow(WINDOW_Updates, 70, 90, qv::Ignore, qv::Ignore);
    // The size is read before closing, since the window no longer exists afterwards. Ignore left
    // it as it was opened, so only the position differs from the start.
    const int width = qv::WindowWidth(WINDOW_Updates), height = qv::WindowHeight(WINDOW_Updates);
    check->UpdatesWindowEvents(qv::CloseWindowEvent);
    EXPECT_FALSE(qv::IsWindow(WINDOW_Updates));
    const WindowPosition want = memorize ? WindowPosition{70, 90, width, height, 0} : WindowPosition{40, 50, 0, 0, 0};
    const WindowPosition& got = prefs.UpdatesWindow;
    EXPECT_EQ(std::vector<int>({got.x, got.y, got.width, got.height, got.IsMaximized}),
              std::vector<int>({want.x, want.y, want.width, want.height, want.IsMaximized}))
        << memorize;
  }
}

TEST_F(UpdateWindow, AnAutomaticCheckLeavesOutWhatTheLastOneListed) {
  // An interval of 0 makes the check due at once.
  prefs.UpdateCheckInterval = 0;
  check->RunUpdateCheckWhenDue();
  settle();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Updates));
  // 6.50 is in the stored list and drops out, which leaves one release and the singular heading.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Updates_Message),
            Language("Updates", "MessageSingle") + ":\r\n\r\nTarnwick 7.00\r\n");
  qv::CloseWindow(WINDOW_Updates);
  // Right after: nothing is new, and nothing is said.
  check->RunUpdateCheckWhenDue();
  settle();
  EXPECT_FALSE(qv::IsWindow(WINDOW_Updates));
  EXPECT_TRUE(messages.isEmpty());
  // A manual check with nothing new says so.
  server.set("/versions.xml", {200, "", std::string(kOld).replace(kOld.find("6.50\"/>"), 4, "6.40")});
  // Only the number attribute became 6.40, because the searched text includes the closing quote
  // and "/>"; the name still reads 6.50. As 6.40 is the running version, nothing is newer.
  check->CheckForUpdatesNow();
  settle();
  EXPECT_EQ(messages, QStringList{Language("Updates", "Title") + "|" + Language("Updates", "NoUpdates") + "|64"});
}

TEST_F(UpdateWindow, AFailedCheckKeepsTheOldListAndTheDate) {
  // A value unlike the clock, so that a date written by mistake would show.
  prefs.LastUpdateCheck = 1000;
  server.stop();
  prefs.UpdateCheckInterval = 0;
  check->RunUpdateCheckWhenDue();
  settle();
  EXPECT_TRUE(messages.isEmpty());  // automatic: nothing shown
  // The same failure again, this time asked for by the user, so it is reported.
  check->CheckForUpdatesNow();
  settle();
  EXPECT_EQ(messages, QStringList{Language("Updates", "Title") + "|" + Language("Updates", "Error") + "|0"});
  EXPECT_FALSE(qv::IsWindow(WINDOW_Updates));
  // The old list has to survive a failure, as the next automatic check compares against it.
  EXPECT_EQ(stored(), QString::fromStdString(kOld));
  EXPECT_EQ(prefs.LastUpdateCheck, 1000);
}

TEST_F(UpdateWindow, AForeignFileIsDeletedAndTheOldOneKept) {
  // The download itself succeeds with status 200; the file is turned down for the namespace of its
  // root element.
  server.set("/versions.xml", {200, "", "<versions xmlns=\"https://elsewhere.invalid\"/>"});
  check->CheckForUpdatesNow();
  settle();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_FALSE(QFile::exists(file + "_new"));
  EXPECT_EQ(stored(), QString::fromStdString(kOld));
}

TEST_F(UpdateWindow, OneCheckAtATimeAndAManualRequestMakesItManual) {
  prefs.UpdateCheckInterval = 0;
  check->RunUpdateCheckWhenDue();
  // The call returns while the download is still under way; its result is handled in settle.
  EXPECT_TRUE(check->checking());
  check->CheckForUpdatesNow();
  EXPECT_TRUE(check->manual());
  settle();
  // Manual: the old list is left out, so 6.50 is reported too.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Updates_Message),
            Language("Updates", "MessageMulti") + ":\r\n\r\nTarnwick 7.00\r\nTarnwick 6.50\r\n");
  // The second request joined the running check and did not start another download.
  EXPECT_EQ(server.requestedPaths().size(), 1u);
}

}  // namespace
}  // namespace tw::ide
