#include "preferencefile.h"

#include "os/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <random>

namespace tw::ide {
namespace {

// A file read, written back with nothing looked up, keeps every key and group.
QByteArray copied(const PreferenceFile& read) {
  PreferenceFile out;
  out.keepUnknownFrom(read);
  return out.serialize();
}
QByteArray copied(const QByteArray& bytes) {
  PreferenceFile read;
  read.parse(bytes);
  return copied(read);
}

TEST(PreferenceFile, NamesAndValuesLoseOnlyTheBlanksAndTabsAroundThem) {
  PreferenceFile f;
  f.parse(" \t[ Editor\t]\r\n \tWidth\t =  900 \t\r\nName = a  b\t c\r\nVert = \v1\r\n[  ]\r\nX = 1\r\n");
  EXPECT_EQ(f.intValue("editor", "WIDTH", 0), 900);
  EXPECT_EQ(f.value("Editor", "name", ""), "a  b\t c");
  EXPECT_EQ(f.value("Editor", "Vert", ""), "\v1");  // only blanks and tabs count
  EXPECT_TRUE(f.hasGroup("EDITOR"));
  EXPECT_TRUE(f.setGroup("editor"));
  EXPECT_EQ(f.readInt("width", 0), 900);
  EXPECT_EQ(f.readInt("X", -1), -1);  // lookups stay in the current group
  EXPECT_FALSE(f.setGroup("Other"));
  EXPECT_EQ(f.readString("Width", "dflt"), "dflt");
}

TEST(PreferenceFile, TheFirstGroupAndTheFirstKeyOfANameWin) {
  PreferenceFile f;
  f.parse("[A]\nK = 1\nk = 2\n[B]\nK = 3\n[a]\nK = 4\nL = 5\n");
  EXPECT_EQ(f.intValue("A", "K", 0), 1);
  EXPECT_EQ(f.intValue("A", "L", 0), 5);  // a later section of the group still counts
  EXPECT_EQ(f.intValue("B", "K", 0), 3);
  f.set("a", "K", 9);
  EXPECT_EQ(f.intValue("A", "K", 0), 9);
  f.set("A", "New", 7);
  EXPECT_EQ(f.serialize(), "\xEF\xBB\xBF\r\n[A]\r\nK = 9\r\nk = 2\r\nNew = 7\r\n[B]\r\nK = 3\r\n[a]\r\nK = 4\r\nL = 5\r\n");
}

TEST(PreferenceFile, IntegersComeFromTheLeadingDigitsAndSaturate) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"12abc", 12},         {"abc", 0},           {"-5", -5},         {"+7", 7},
               {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"2147483647", INT_MAX},
               {"-2147483648", INT_MIN}, {"", 0},              {"- 5", 0},         {"0x10", 0}};
  for (const auto& c : cases) {
    PreferenceFile f;
    f.parse(QByteArray("[G]\nK = ") + c.text + "\n");
    EXPECT_EQ(f.intValue("G", "K", 42), c.value) << c.text;
  }
  PreferenceFile f;
  EXPECT_EQ(f.intValue("G", "K", 42), 42);  // a missing key gives the default
}

TEST(PreferenceFile, EveryLineEndSplitsAndTheMarkIsOptional) {
  for (const char* text : {"[G]\nA = 1\nB = 2\n", "[G]\rA = 1\rB = 2", "[G]\r\nA = 1\r\nB = 2\r\n",
                           "\xEF\xBB\xBF[G]\n\rA = 1\r\r\nB = 2", "\xEF\xBB\xBF\r\n;c\r\n[G]\r\nA = 1\r\nB = 2"}) {
    PreferenceFile f;
    f.parse(text);
    EXPECT_EQ(f.intValue("G", "A", 0), 1) << text;
    EXPECT_EQ(f.intValue("G", "B", 0), 2) << text;
    EXPECT_EQ(copied(text), "\xEF\xBB\xBF\r\n[G]\r\nA = 1\r\nB = 2\r\n") << text;
  }
}

// Without a mark the text is still UTF-8; bytes that are not are a Windows-1252 file's.
TEST(PreferenceFile, BytesThatAreNotUtf8ReadAsWindows1252) {
  for (const QByteArray& bytes : {QByteArray("[G]\nK = caf\xE9\n"), QByteArray("[G]\nK = caf\xC3\xA9\n"),
                                  QByteArray("\xEF\xBB\xBF[G]\nK = caf\xE9\n")}) {
    PreferenceFile f;
    f.parse(bytes);
    EXPECT_EQ(f.value("G", "K", ""), QString::fromUtf8("caf\xC3\xA9")) << bytes.toHex().constData();
    const QByteArray saved = copied(bytes);
    EXPECT_EQ(saved, "\xEF\xBB\xBF\r\n[G]\r\nK = caf\xC3\xA9\r\n");
    EXPECT_EQ(copied(saved), saved);
  }
}

// A key pasted in from another saved file begins with a mark; it must read back the same.
TEST(PreferenceFile, AMarkAtALineStartStaysPartOfTheLine) {
  PreferenceFile f;
  f.parse("\xEF\xBB\xBF\r\n\xEF\xBB\xBF= /b\n[G]\n\xEF\xBB\xBFK = 1\n");
  EXPECT_EQ(f.value("", QString(QChar(0xFEFF)), "none"), "/b");
  EXPECT_EQ(f.intValue("G", "K", 0), 0);
  EXPECT_EQ(f.intValue("G", QString(QChar(0xFEFF)) + "K", 0), 1);
  const QByteArray once = copied(QByteArray("\xEF\xBB\xBF\r\n\xEF\xBB\xBF= /b\n[G]\n\xEF\xBB\xBFK = 1\n"));
  EXPECT_EQ(once, "\xEF\xBB\xBF\r\n\xEF\xBB\xBF = /b\r\n[G]\r\n\xEF\xBB\xBFK = 1\r\n");
  EXPECT_EQ(copied(once), once);
}

TEST(PreferenceFile, WritesOnlyTheMarkLineCommentsGroupsAndKeys) {
  PreferenceFile f;
  f.addComment(" Title");
  f.addComment("");
  f.addGroup("Global");
  f.writeInt("Version", 640);
  f.writeInt("Negative", -3);
  f.addGroup("Editor");
  f.writeString("Path", "two\r\nlines\rand\nmore");  // a break would be read as lines of its own
  f.writeString("Empty", "");
  EXPECT_EQ(f.serialize(), "\xEF\xBB\xBF\r\n;  Title\r\n; \r\n[Global]\r\nVersion = 640\r\nNegative = -3\r\n"
                           "[Editor]\r\nPath = two  lines and more\r\nEmpty = \r\n");
  PreferenceFile again;
  again.parse(f.serialize());
  EXPECT_EQ(again.value("Editor", "Path", ""), "two  lines and more");
  EXPECT_EQ(again.value("Editor", "Empty", "x"), "");
}

TEST(PreferenceFile, KeysNotLookedUpOrWrittenAreKeptWhereTheyBelong) {
  PreferenceFile read;
  read.parse("Loose = 1\n[Editor]\nWidth = 1\nOld = 2\n[Later]\nKey = value\n[Empty]\n[editor]\nNewer = 3\n"
             "[Global]\nVersion = 1\n");
  read.value("Editor", "Width", "");
  read.value("Global", "Gone", "");  // looked up but absent: nothing to keep
  PreferenceFile out;
  out.addComment("head");
  out.addGroup("Global");
  out.writeInt("Version", 640);
  out.addGroup("Editor");
  out.writeInt("Width", 5);
  out.keepUnknownFrom(read);
  EXPECT_EQ(out.serialize(), "\xEF\xBB\xBF\r\n; head\r\nLoose = 1\r\n[Global]\r\nVersion = 640\r\n[Editor]\r\n"
                             "Width = 5\r\nOld = 2\r\nNewer = 3\r\n[Later]\r\nKey = value\r\n[Empty]\r\n");
}

// Unknown groups by the thousand, between and after the ones written: each kept once, in the
// order read, with the keys of written groups after the written keys.
TEST(PreferenceFile, ThousandsOfUnknownGroupsKeepTheirOrder) {
  QByteArray text = "Loose = 0\n[Global]\nVersion = 1\nOldGlobal = g\n";
  QByteArray expected = "\xEF\xBB\xBF\r\nLoose = 0\r\n[Global]\r\nVersion = 640\r\nOldGlobal = g\r\n";
  QByteArray tail;
  for (int i = 0; i < 20000; ++i) {
    const QByteArray n = QByteArray::number(i);
    text += "[Unknown" + n + "]\nA = " + n + "\nB = x\n";
    tail += "[Unknown" + n + "]\r\nA = " + n + "\r\nB = x\r\n";
    if (i == 7000) text += "[global]\nLater = l\n";  // a second section of a written group
  }
  expected += "Later = l\r\n" + tail;
  PreferenceFile read;
  read.parse(text);
  read.readInt("Version", 0);
  PreferenceFile out;
  out.addGroup("Global");
  out.writeInt("Version", 640);
  out.keepUnknownFrom(read);
  EXPECT_EQ(out.serialize(), expected);
  EXPECT_EQ(out.keyCount("unknown19999"), 2);
  EXPECT_EQ(out.keyCount("Global"), 3);
}

// set() on a file read: the key lands at the end of its group's first section (or before the
// first group when it has none), and every lookup afterwards agrees with the file read anew.
struct SetCase {
  const char* name;
  const char* group;
  const char* key;
  const char* expected;  // the file after the set, line ends LF, no mark
};

class PreferenceFileSet : public testing::TestWithParam<SetCase> {};

TEST_P(PreferenceFileSet, PutsTheKeyWhereItBelongsAndKeepsTheIndex) {
  const SetCase& c = GetParam();
  PreferenceFile f;
  f.parse(c.expected[0] == '!' ? QByteArray("[A]\nx = 1\n") : QByteArray("; top\n[A]\nx = 1\n; about B\n[B]\ny = 2\n[a]\nz = 3\n[C]\n"));
  f.set(c.group, c.key, "v");
  f.set("B", "y2", "w");  // a second write after the first, into another group
  QByteArray got = f.serialize();
  got.replace("\r\n", "\n");
  EXPECT_EQ(got, QByteArray("\xEF\xBB\xBF\n") + (c.expected[0] == '!' ? c.expected + 1 : c.expected));
  PreferenceFile fresh;
  fresh.parse(f.serialize());
  for (const char* g : {"", "A", "B", "C", "D", "a"}) {
    EXPECT_EQ(f.keyCount(g), fresh.keyCount(g)) << g;
    for (const char* k : {"x", "y", "z", "y2", c.key}) EXPECT_EQ(f.value(g, k, "-"), fresh.value(g, k, "-")) << g << k;
  }
  f.set(c.group, c.key, "again");
  EXPECT_EQ(f.value(c.group, c.key, ""), "again");
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PreferenceFileSet,
    testing::Values(
        SetCase{"FirstGroup", "A", "n", "; top\n[A]\nx = 1\nn = v\n; about B\n[B]\ny = 2\ny2 = w\n[a]\nz = 3\n[C]\n"},
        SetCase{"SecondSectionGoesToTheFirst", "a", "n",
                "; top\n[A]\nx = 1\nn = v\n; about B\n[B]\ny = 2\ny2 = w\n[a]\nz = 3\n[C]\n"},
        SetCase{"MiddleGroup", "B", "n", "; top\n[A]\nx = 1\n; about B\n[B]\ny = 2\nn = v\ny2 = w\n[a]\nz = 3\n[C]\n"},
        SetCase{"EmptyLastGroup", "C", "n", "; top\n[A]\nx = 1\n; about B\n[B]\ny = 2\ny2 = w\n[a]\nz = 3\n[C]\nn = v\n"},
        SetCase{"NoGroup", "", "n", "; top\nn = v\n[A]\nx = 1\n; about B\n[B]\ny = 2\ny2 = w\n[a]\nz = 3\n[C]\n"},
        SetCase{"NewGroup", "D", "n", "; top\n[A]\nx = 1\n; about B\n[B]\ny = 2\ny2 = w\n[a]\nz = 3\n[C]\n[D]\nn = v\n"},
        SetCase{"KnownKeyInTheSecondSection", "A", "z",
                "; top\n[A]\nx = 1\n; about B\n[B]\ny = 2\ny2 = w\n[a]\nz = v\n[C]\n"},
        SetCase{"GroupMissingBeforeANewOne", "B", "n", "![A]\nx = 1\n[B]\nn = v\ny2 = w\n"}),
    [](const testing::TestParamInfo<SetCase>& i) { return std::string(i.param.name); });

TEST(PreferenceFile, LoadingAMissingFileLeavesItEmpty) {
  PreferenceFile f;
  f.parse("[G]\nK = 1\n");
  EXPECT_FALSE(f.load("/nonexistent/Tarnwick.prefs"));
  EXPECT_FALSE(f.hasGroup("G"));
}

// A save that cannot finish (here the file size limit, as on a full disk) keeps the old file.
TEST(PreferenceFile, ASaveFailingMidWriteKeepsTheOldFile) {
  test::TempFolder t;
  const std::string path = t / "Tarnwick.prefs";
  ASSERT_TRUE(os::writeFileAtomic(path, "old"));
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    PreferenceFile f;
    f.addGroup("G");
    f.writeString("K", QString(100000, 'x'));
    QString error;
    ::_exit(!f.save(QString::fromStdString(path), &error) && !error.isEmpty() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string contents;
  ASSERT_TRUE(os::readFile(path, contents));
  EXPECT_EQ(contents, "old");
  std::vector<os::FolderEntry> entries;
  ASSERT_TRUE(os::listFolder(t.path(), entries));
  ASSERT_EQ(entries.size(), 1u);  // no temporary left
  EXPECT_EQ(entries[0].name, "Tarnwick.prefs");
}

// A process killed at any moment of a save leaves either the old file or the new, whole.
TEST(PreferenceFile, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  test::TempFolder t;
  const std::string path = t / "Tarnwick.prefs";
  PreferenceFile a, b;
  a.addGroup("A");
  b.addGroup("B");
  for (int i = 0; i < 4000; ++i) {
    a.writeInt(QStringLiteral("Key_%1").arg(i), i);
    b.writeString(QStringLiteral("Key_%1").arg(i), "other");
  }
  const QByteArray first = a.serialize(), second = b.serialize();
  ASSERT_TRUE(a.save(QString::fromStdString(path)));
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> delay(0, 20000);
  for (int round = 0; round < 50; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0;; ++i) (i % 2 ? a : b).save(QString::fromStdString(path));
    }
    ::usleep(useconds_t(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string contents;
    ASSERT_TRUE(os::readFile(path, contents));
    const QByteArray bytes = QByteArray::fromStdString(contents);
    EXPECT_TRUE(bytes == first || bytes == second) << "round " << round << ", " << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace tw::ide
