// The update check without a window: the versions file, what is new, the schedule and the
// download against a server on 127.0.0.1.
#include "updatecheck.h"

#include "os/files.h"
#include "testsupport/http_server.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

// Wraps entries into a complete versions file. Passing another namespace gives a file that is well
// formed and still has to be refused.
std::string versions(const std::string& entries, const std::string& ns = kVersionsNamespace) {
  return "<?xml version=\"1.0\"?>\n<versions xmlns=\"" + ns + "\">\n" + entries + "</versions>\n";
}

std::vector<VersionEntry> read(const std::string& text) {
  std::vector<VersionEntry> list;
  EXPECT_TRUE(ReadVersionsText(text, list)) << text;
  return list;
}

QStringList names(const std::vector<VersionEntry>& list) {
  QStringList out;
  for (const VersionEntry& e : list) out << e.name;
  return out;
}

// Five versions in an order that differs from the sorted one: the final 3.10 comes last, after its
// betas, so a reader that keeps the file's order fails.
const std::string kThree =
    "<version category=\"final\" name=\"3.00\" number=\"3.00\"/>"
    "<version category=\"bugfix\" name=\"3.01\" number=\"3.01\"/>"
    "<version category=\"beta\" name=\"3.10 Beta 2\" number=\"3.10\" beta=\"2\"/>"
    "<version category=\"beta\" name=\"3.10 Beta 1\" number=\"3.10\" beta=\"1\"/>"
    "<version category=\"final\" name=\"3.10\" number=\"3.10\" lts=\"1\"/>";

TEST(VersionsFile, ReadsEntriesNewestFirstAndIgnoresWhatItDoesNotKnow) {
  // "Final" with a capital and "rc" are not known categories. Both carry number 9.00, so either
  // would stand at the top of the list if it were taken.
  const auto list = read(versions(kThree + "<version category=\"Final\" name=\"caps\" number=\"9.00\"/>"
                                           "<other/><version category=\"rc\" name=\"rc\" number=\"9.00\"/>"));
  EXPECT_EQ(names(list), (QStringList{"3.10", "3.10 Beta 2", "3.10 Beta 1", "3.01", "3.00"}));
  // The number 3.10 counts as 310 and is multiplied by 10000; the 300 added for this final puts it
  // above the betas of the same number.
  EXPECT_EQ(list[0].sortKey, 310 * 10000 + 300);
  EXPECT_EQ(list[0].lts, 1);
  EXPECT_EQ(list[1].beta, 2);
  std::vector<VersionEntry> empty;
  EXPECT_TRUE(ReadVersionsText(versions(""), empty));
  EXPECT_TRUE(empty.empty());
}

TEST(VersionsFile, RefusesWhatIsNotAVersionsList) {
  for (const std::string& text : {std::string("not xml"), versions(kThree, "https://elsewhere.invalid/xml"),
                                  std::string("<versions>") + kThree + "</versions>",
                                  versions(kThree).substr(0, 60)}) {
    // Starts with one entry, so the check below shows that a refused text also empties the list.
    std::vector<VersionEntry> list{VersionEntry{}};
    EXPECT_FALSE(ReadVersionsText(text, list)) << text;
    EXPECT_TRUE(list.empty());
  }
}

struct FilterCase {
  const char* name;
  const char* ide;
  // 0 reports all releases, 1 leaves out the betas, and 2 reports just those marked for long-term
  // support.
  int setting;
  QStringList reported;
};

class Filter : public testing::TestWithParam<FilterCase> {};

TEST_P(Filter, ReportsOnlyWhatIsNewer) {
  // 10.00 and 9.90 are both here because comparing them as text would put 9.90 first.
  const auto fresh = read(versions(kThree + "<version category=\"final\" name=\"10.00\" number=\"10.00\"/>"
                                            "<version category=\"final\" name=\"9.90\" number=\"9.90\"/>"
                                            "<version category=\"final\" name=\"6.40\" number=\"6.40\"/>"
                                            "<version category=\"bugfix\" name=\"6.41\" number=\"6.41\"/>"));
  // The empty second list means that no earlier check has reported anything, so the IDE's own
  // version and the setting decide alone.
  const auto out = FilterNewReleases(fresh, {}, ReleaseOfVersionText(GetParam().ide), GetParam().setting);
  EXPECT_EQ(names(out), GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, Filter,
    testing::Values(
        FilterCase{"FinalIdeFinalReleases", "Tarnwick 3.00 (Linux - x64)", 1,
                   {"10.00", "9.90", "6.41", "6.40", "3.10", "3.01"}},
        FilterCase{"FinalIdeAllReleases", "Tarnwick 3.00 (Linux - x64)", 0,
                   {"10.00", "9.90", "6.41", "6.40", "3.10", "3.10 Beta 2", "3.10 Beta 1", "3.01"}},
        FilterCase{"BetaIdeAll", "Tarnwick 3.10 BETA 1 (Linux - x64)", 0,
                   {"10.00", "9.90", "6.41", "6.40", "3.10", "3.10 Beta 2"}},
        FilterCase{"BetaIdeFinal", "Tarnwick 3.10 BETA 1 (Linux - x64)", 1, {"10.00", "9.90", "6.41", "6.40", "3.10"}},
        FilterCase{"LongTermSupportOnly", "Tarnwick 3.00 (Linux - x64)", 2, {"3.10"}},
        // "10.00" is 1000, above 9.90 (990), as the file writes it.
        FilterCase{"TwoDigitMajor", "Tarnwick 9.90 (Linux - x64)", 1, {"10.00"}},
        // Before the compiler answers: the IDE's own 6.40 final, not version 0.
        FilterCase{"BareProductName", "Tarnwick", 1, {"10.00", "9.90", "6.41"}},
        FilterCase{"BugfixIdeSeesItsFinalAsOlder", "Tarnwick 6.41 (Linux - x64)", 1, {"10.00", "9.90"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filter, WhatThePreviousCheckListedIsNotReportedAgain) {
  const auto fresh = read(versions(kThree));
  // The bugfix 3.01 matches in full and is dropped. The 3.10 entry differs from the new one just
  // in its name, and that is enough for it to be reported again.
  const auto previous = read(versions("<version category=\"bugfix\" name=\"3.01\" number=\"3.01\"/>"
                                      "<version category=\"final\" name=\"3.10 renamed\" number=\"3.10\" lts=\"1\"/>"));
  EXPECT_EQ(names(FilterNewReleases(fresh, previous, ReleaseOfVersionText("Tarnwick 3.00"), 1)), QStringList{"3.10"});
}

// Builds the time in the local zone, at noon unless told otherwise, so the day and month a case
// names are those of the machine it runs on.
std::int64_t local(int year, int month, int day, int hour = 12) {
  return QDateTime(QDate(year, month, day), QTime(hour, 0)).toSecsSinceEpoch();
}

TEST(Schedule, IntervalsAsTheSettingNamesThem) {
  const std::int64_t last = local(2026, 3, 10);
  // Setting 0 is due at once, even when no time has passed since the last check.
  EXPECT_TRUE(UpdateCheckDue(0, last, last));
  // A week is 7 times 86400 = 604800 seconds. Exactly that much is not yet due; one second more
  // is.
  EXPECT_FALSE(UpdateCheckDue(1, last, last + 604800));
  EXPECT_TRUE(UpdateCheckDue(1, last, last + 604801));
  // Setting 2 goes by the calendar month and not by days: 21 days within March are not enough, the
  // first of April is. From December to January the month number falls from 12 to 1, and the check
  // is due all the same.
  EXPECT_FALSE(UpdateCheckDue(2, last, local(2026, 3, 31)));
  EXPECT_TRUE(UpdateCheckDue(2, last, local(2026, 4, 1)));
  EXPECT_TRUE(UpdateCheckDue(2, local(2025, 12, 20), local(2026, 1, 2)));
  // Setting 3 turns the check off, even if none was ever made.
  EXPECT_FALSE(UpdateCheckDue(3, 0, local(2030, 1, 1)));
}

TEST(UpdateSite, HttpsOrLoopbackHttpOnly) {
  for (const char* good : {"https://www.tarnwick.invalid", "http://127.0.0.1:8080", "http://localhost"})
    EXPECT_TRUE(IsAllowedUpdateSite(good)) << good;
  // Plain http is refused for a remote host, other schemes even for loopback, and https needs a
  // host after it.
  for (const char* bad : {"http://www.tarnwick.invalid", "ftp://127.0.0.1", "file:///etc", "", "https://"})
    EXPECT_FALSE(IsAllowedUpdateSite(bad)) << bad;
  // Language names are accepted in mixed or upper case, and English has its page at the root
  // without a folder.
  EXPECT_EQ(DownloadPagePath("Deutsch"), "/german/download.php");
  EXPECT_EQ(DownloadPagePath("FRANCAIS"), "/french/download.php");
  EXPECT_EQ(DownloadPagePath("English"), "/download.php");
}

class Download : public testing::Test {
 protected:
  QTemporaryDir dir;
  test::TestHttpServer server;
  QString target() const { return dir.filePath("UpdateCheck.xml_new"); }
  // Runs one download to its end and tells whether it succeeded. Start returns while the work is
  // still going on, so the loop polls until it is done before the result is read.
  bool get(const std::string& path) {
    UpdateDownload d;
    EXPECT_TRUE(d.Start(QString::fromStdString(server.url(path)), target()));
    while (!d.done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d.succeeded();
  }
};

TEST_F(Download, WritesTheBodyOfA200Answer) {
  server.set("/versions.xml", {200, "", versions(kThree)});
  ASSERT_TRUE(get("/versions.xml"));
  std::vector<VersionEntry> list;
  // Reading the file back and finding all five entries shows that the body arrived whole.
  EXPECT_TRUE(ReadVersionsFile(target(), list));
  EXPECT_EQ(list.size(), 5u);
}

TEST_F(Download, FailuresLeaveNoFile) {
  // One byte over the limit, the smallest body that must be refused.
  server.set("/big", {200, "", std::string(kMaxVersionsFile + 1, 'x')});
  server.set("/moved", {302, "Location: https://127.0.0.1:1/versions.xml\r\n", ""});
  // The body is a valid versions list, so it is the status that has to make this fail.
  server.set("/error", {500, "", versions(kThree)});
  for (const char* path : {"/big", "/moved", "/error", "/missing"}) {
    EXPECT_FALSE(get(path)) << path;
    // The target must not exist after a failure, or a later read could take a partial or wrong
    // answer for a new list.
    EXPECT_FALSE(QFile::exists(target())) << path;
  }
  // A redirect within the scheme is followed.
  server.set("/versions.xml", {200, "", versions(kThree)});
  // A relative address keeps the scheme and the host, unlike "/moved", which leads from http to
  // https.
  server.set("/old", {301, "Location: /versions.xml\r\n", ""});
  EXPECT_TRUE(get("/old"));
  server.stop();
  EXPECT_FALSE(get("/versions.xml"));
  // A site that is neither https nor loopback is not asked.
  UpdateDownload d;
  // The result of Start is not looked at here; Join waits for the end so that succeeded is read
  // when nothing is running.
  d.Start("http://www.tarnwick.invalid/versions.xml", target());
  d.Join();
  EXPECT_FALSE(d.succeeded());
}

}  // namespace
}  // namespace tw::ide
