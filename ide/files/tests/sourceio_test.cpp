/*
 * Tests the way of a source from disk to the editor and back. Bytes are read, routed by
 * PrepareContent, split by LoadSourceText into code and settings, and written again by
 * SaveSourceToFile, which also updates the record. The first half checks routing and that an
 * unedited file survives this round trip; the second checks what a save leaves behind when it
 * succeeds, fails or is killed. The failures that need limits run in a separate process,
 * save_child, so that they do not touch the test program.
 */
#include "sourceio.h"

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "os/files.h"
#include "testsupport/files.h"
#include "testsupport/limited_run.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using namespace std::string_literals;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// The encoding and text count only for the Editor route; for the other routes the test compares
// the route alone.
struct ContentCase {
  const char* name;
  const char* file;
  std::string bytes;
  ContentRoute route;
  int encoding;
  std::string text;
};
class Content : public ::testing::TestWithParam<ContentCase> {};
TEST_P(Content, Routed) {
  const auto& c = GetParam();
  const PreparedContent p = PrepareContent(c.file, c.bytes);
  EXPECT_EQ(p.route, c.route);
  if (c.route == ContentRoute::Editor) {
    EXPECT_EQ(p.encoding, c.encoding);
    EXPECT_EQ(p.text(), c.text);
  }
}
// One control byte too many: the "tenControls" row, with ten of them, still opens in the editor,
// while these eleven send a file that is not an IDE file to the viewer.
const std::string eleven(11, '\x01');
// The s suffix keeps the zero bytes inside the literals, and a literal is split after a hex escape
// because a following "a" would be read as another hex digit. In "wide32IdeFile" the first two
// bytes are also the UTF-16 mark, so the four-byte mark has to be tried first. "malformedIdeFile"
// ends in half a UTF-16 unit.
INSTANTIATE_TEST_SUITE_P(
    Load, Content,
    ::testing::Values(
        ContentCase{"plain", "a.tw", "Debug 1", ContentRoute::Editor, 0, "Debug 1"},
        ContentCase{"utf8Mark", "a.tw", "\xEF\xBB\xBF" "x", ContentRoute::Editor, 1, "x"},
        ContentCase{"windows1252", "a.txt", "caf\xE9", ContentRoute::Editor, 0, "caf\xE9"},
        ContentCase{"binaryText", "a.txt", eleven, ContentRoute::Viewer, 0, ""},
        ContentCase{"binarySource", "a.qv", eleven, ContentRoute::Viewer, 0, ""},
        ContentCase{"tenControls", "a.txt", std::string(10, '\x01'), ContentRoute::Editor, 0, std::string(10, '\x01')},
        // IDE files skip the binary test.
        ContentCase{"binaryIdeFile", "a.tw", eleven, ContentRoute::Editor, 0, eleven},
        ContentCase{"wideText", "a.txt", "\xFF\xFE" "a\0"s, ContentRoute::Viewer, 0, ""},
        ContentCase{"wide32Text", "a.txt", "\0\0\xFE\xFF\0\0\0a"s, ContentRoute::Viewer, 0, ""},
        // A wide IDE file is decoded and saved with the UTF-8 mark from then on.
        ContentCase{"wideIdeFile", "a.twi", "\xFF\xFE" "a\0\xE9\0\r\0\n\0"s, ContentRoute::Editor, 1, "a\xC3\xA9\r\n"},
        ContentCase{"wide32IdeFile", "a.tw", "\xFF\xFE\0\0" "a\0\0\0"s, ContentRoute::Editor, 1, "a"},
        ContentCase{"malformedIdeFile", "a.tw", "\xFE\xFF\0a\0"s, ContentRoute::Malformed, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening a fifo for reading normally waits for a writer, and none comes here, so a reader that
// does not look at the file type first would hang this test. Each refusal must name its path in
// the error.
TEST(Load, OnlyRegularFilesAreRead) {
  TempFolder t;
  std::string bytes;
  QString error;
  writeBytes(t / "a.tw", "x");
  EXPECT_TRUE(ReadSourceBytes(QString::fromStdString(t / "a.tw"), bytes, &error));
  EXPECT_EQ(bytes, "x");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  for (const std::string& p : {t.path(), t / "fifo", std::string("/dev/null"), t / "missing"}) {
    EXPECT_FALSE(ReadSourceBytes(QString::fromStdString(p), bytes, &error)) << p;
    EXPECT_TRUE(error.contains(QString::fromStdString(p))) << error.toStdString();
  }
}

// A file loaded and saved unedited is the same file, byte for byte.
struct IdentityCase {
  const char* name;
  std::string file;
  int mode;
};
class Identity : public ::testing::TestWithParam<IdentityCase> {};
TEST_P(Identity, UneditedSaveKeepsEveryByte) {
  TempFolder t;
  const QString path = QString::fromStdString(t / "a.tw");
  writeBytes(path.toStdString(), GetParam().file);
  std::string bytes;
  ASSERT_TRUE(ReadSourceBytes(path, bytes));
  const PreparedContent content = PrepareContent(path, bytes);
  SourceFile s;
  s.FileName = path;
  s.IsCode = 1;
  // The encoding has to be carried over by hand, since text() no longer holds the UTF-8 mark;
  // otherwise the save would not know to write it again.
  s.Parser.Encoding = content.encoding;
  OptionsSettings o;
  o.SaveSettingsMode = GetParam().mode;
  // Must equal the "T" in the first line of the block below, because the save writes this text
  // there.
  o.versionText = "T";
  ReadState state;
  const std::string code = LoadSourceText(s, content.text(), 0, o, state);
  // Loading reports the cursor in the state, not in the record. Without this step the saved block
  // would not repeat its "CursorPosition = 2" line.
  s.CurrentLine = state.cursorPosition + 1;
  SaveReport report;
  ASSERT_TRUE(SaveSourceToFile(s, path, code, "", o, {}, report)) << report.error.toStdString();
  EXPECT_EQ(readBytes(path.toStdString()), GetParam().file);
  EXPECT_EQ(s.DiskFileSize, qint64(GetParam().file.size()));
  EXPECT_EQ(s.ExistsOnDisk, 1);
  EXPECT_EQ(s.LastWriteDate, os::lastWriteDate(path.toStdString()).value_or(-1));
}
// The block exactly as a save writes it, in that order and with no break after the last line. A
// changed order in the writer shows up as a failing identity case.
const std::string block = "; IDE Options = T\r\n; CursorPosition = 2\r\n; iOSAppOrientation = 0\r\n; AndroidAppCode = 0"
                          "\r\n; AndroidAppOrientation = 0\r\n; EnableXP\r\n; DPIAware";
// Replaces each CR LF pair and copies all other bytes. With "\n", "a\r\nb" becomes "a\nb": the
// match at 1 adds the break, and the extra step skips the LF at 2. At the last byte compare sees
// only what is left, so it does not read past the end.
std::string withBreaks(std::string s, const char* brk) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "\r\n") == 0) {
      out += brk;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}
// Mixes a lone E9, a proper UTF-8 pair and a lone 80, so it is not valid UTF-8 as a whole. A load
// or save that converted the text would change at least one of them.
const std::string code = "If a\r\n  Debug \"caf\xE9 \xC3\xA9 \x80\"\r\nEndIf\r\n\r\n";
INSTANTIATE_TEST_SUITE_P(
    Save, Identity,
    ::testing::Values(IdentityCase{"crlf", code + "\r\n" + block, 0},
                      IdentityCase{"lf", withBreaks(code + "\r\n" + block, "\n"), 0},
                      IdentityCase{"cr", withBreaks(code + "\r\n" + block, "\r"), 0},
                      IdentityCase{"mark", "\xEF\xBB\xBF" + code + "\r\n" + block, 0},
                      IdentityCase{"markLf", "\xEF\xBB\xBF" + withBreaks(code + "\r\n" + block, "\n"), 0},
                      IdentityCase{"noBlockModeThree", withBreaks(code, "\n"), 3},
                      IdentityCase{"noBreakAtEndModeThree", "Debug 1", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Records live on the heap: their scan data cannot be copied or moved.
std::unique_ptr<SourceFile> namedSource(const std::string& path) {
  // The same flags as save_child sets on its source, so that both processes save alike.
  auto record = std::make_unique<SourceFile>();
  SourceFile& s = *record;
  s.FileName = QString::fromStdString(path);
  s.IsCode = 1;
  s.EnableDebugger = 1;
  s.ErrorLog = 1;
  return record;
}

// In these tests mode 0 puts the settings block into the source, 1 writes "a.tw.cfg", 2 writes
// "project.cfg", and 3 writes no settings.
OptionsSettings mode(int m) {
  OptionsSettings o;
  o.SaveSettingsMode = m;
  return o;
}

// The link is relative and resolves from its own folder "d". A save that renamed a new file over
// the link would replace it, and a fresh file would not have the mode 0600, so the save has to
// work on the link's target and carry the mode over.
TEST(Save, LinkAndModeAreKept) {
  TempFolder t;
  writeBytes(t / "real.tw", "old");
  ASSERT_EQ(::chmod((t / "real.tw").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((t / "d").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../real.tw", (t / "d/link.tw").c_str()), 0);
  const auto record = namedSource(t / "d/link.tw");
  SourceFile& s = *record;
  SaveReport report;
  ASSERT_TRUE(SaveSourceToFile(s, s.FileName, "new", "", mode(3), {}, report));
  struct stat st;
  ASSERT_EQ(::lstat((t / "d/link.tw").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readBytes(t / "real.tw"), "new");
  ASSERT_EQ(::stat((t / "real.tw").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The folder of the target does not exist, so the save fails, and the record must not have taken
// the new name by then. The same record is then saved under a good name.
TEST(Save, FailureKeepsNameAndCodeFlag) {
  TempFolder t;
  const auto record = namedSource(t / "a.txt");
  SourceFile& s = *record;
  s.IsCode = 0;
  SaveReport report;
  const QString target = QString::fromStdString(t / "missing/b.tw");
  EXPECT_FALSE(SaveSourceToFile(s, target, "x", "", mode(0), {}, report));
  EXPECT_TRUE(report.error.contains(target)) << report.error.toStdString();
  EXPECT_EQ(s.FileName, QString::fromStdString(t / "a.txt"));
  EXPECT_EQ(s.IsCode, 0);
  EXPECT_EQ(s.ExistsOnDisk, 0);
  // Success takes the new name and its class: a ".tw" name is code and gets the block.
  const QString good = QString::fromStdString(t / "b.tw");
  ASSERT_TRUE(SaveSourceToFile(s, good, "x", "", mode(0), {}, report));
  EXPECT_EQ(s.FileName, good);
  EXPECT_EQ(s.IsCode, 1);
  // 19 is the length of the expected start: 3 bytes for "x" and its break, 16 up to the version
  // text, which is left out.
  EXPECT_EQ(readBytes(good.toStdString()).substr(0, 19), "x\r\n; IDE Options = ");
}

// The record is not code and the mode is 3, where a normal save writes no block, yet the copy gets
// one, and the lone LF becomes CR LF.
TEST(Save, CopyAlwaysHasCrLfAndTheBlock) {
  const auto record = namedSource("/d/a.txt");
  SourceFile& s = *record;
  s.IsCode = 0;
  s.NewLineType = 1;
  s.Parser.Encoding = 1;
  EXPECT_EQ(ComposeSourceCopy(s, "a\nb", mode(3), {}),
            "\xEF\xBB\xBF" "a\r\nb\r\n; IDE Options = Tarnwick\r\n; CursorColumn = 1");
}

// Modes 0 and 3 have nothing to write and still report success. They run first, while the folder
// is empty; the source itself must not appear in the later listing either.
TEST(Save, SideFileOnlyForNamedSourcesInModesOneAndTwo) {
  TempFolder t;
  const auto record = namedSource(t / "a.tw");
  SourceFile& s = *record;
  EXPECT_TRUE(SaveSideFileOnly(s, mode(0), {}, nullptr));
  EXPECT_TRUE(SaveSideFileOnly(s, mode(3), {}, nullptr));
  EXPECT_EQ(test::namesIn(t.path()), std::vector<std::string>{});
  EXPECT_TRUE(SaveSideFileOnly(s, mode(1), {}, nullptr));
  EXPECT_TRUE(SaveSideFileOnly(s, mode(2), {}, nullptr));
  EXPECT_EQ(test::namesIn(t.path()), (std::vector<std::string>{"a.tw.cfg", "project.cfg"}));
}

// The saving process with limits: a copy in a folder that uid 65534 can reach.
class Child : public ::testing::Test {
 protected:
  // The folder and the program must be open to other users, or the child could not be started once
  // it runs as uid 65534.
  void SetUp() override {
    ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
    ASSERT_TRUE(os::copyFile(TW_SAVE_CHILD, child));
    ASSERT_EQ(::chmod(child.c_str(), 0755), 0);
  }
  // These are EXPECT checks because an ASSERT cannot be used in a function that returns a value.
  os::ProcessResult run(const std::vector<std::string>& args, test::Limits limits) {
    os::ProcessResult r = test::runLimited(child, args, limits);
    EXPECT_NE(r.exitCode, 126) << "a limit could not be set";
    EXPECT_NE(r.exitCode, 127) << "the child did not start";
    return r;
  }
  TempFolder t;
  // Must stay below t, which its initialiser uses: members are built in the order of declaration.
  std::string child = t / "save_child";
};

// The file itself is writable by all and only its folder is locked, so a save that wrote in place
// would succeed. The expected refusal comes from making a new file beside the old one.
TEST_F(Child, ReadOnlyFolderKeepsTheOldFile) {
  const std::string locked = t / "locked";
  ASSERT_TRUE(os::createFolderChain(locked));
  const std::string file = locked + "/a.tw";
  writeBytes(file, "old bytes");
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Root may write anywhere, but its child runs as another user, so the test still holds there. It
  // is skipped only when an ordinary user can write despite the mode.
  if (::geteuid() != 0 && ::access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "the folder stays writable";
  const os::ProcessResult r = run({"once", file, "0", "1000"}, {.asNobody = true});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "SaveError " + file + ": Permission denied\n");
  EXPECT_EQ(readBytes(file), "old bytes");
  EXPECT_EQ(test::namesIn(locked), std::vector<std::string>{"a.tw"});
}

// A limit of 65536 bytes on file size plays the full disk: the source of 1000000 bytes fails
// partway through. The listing shows that the partial file was removed.
TEST_F(Child, FullDiskKeepsTheOldFile) {
  const std::string file = t / "a.tw";
  writeBytes(file, "old bytes");
  const os::ProcessResult r = run({"once", file, "0", "1000000"}, {.fileSize = 65536});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "SaveError " + file + ": File too large\n");
  EXPECT_EQ(readBytes(file), "old bytes");
  EXPECT_EQ(test::namesIn(t.path()), (std::vector<std::string>{"a.tw", "save_child"}));
}

// The old project.cfg is over 100000 bytes and cannot be rewritten under the limit, while the
// source of 100 bytes fits. So the source is saved first and the failure concerns the settings
// alone, which the child reports with exit code 2.
TEST_F(Child, ProjectCfgFailingMidWriteKeepsTheOldOne) {
  std::string old;
  for (int i = 0; old.size() < 100000; ++i) old += "[f" + std::to_string(i) + ".tw]\r\n  IDE Options = x\r\n";
  writeBytes(t / "project.cfg", old);
  const std::string file = t / "a.tw";
  const os::ProcessResult r = run({"once", file, "2", "100"}, {.fileSize = 65536});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find(t / "project.cfg"), std::string::npos) << r.output;
  EXPECT_EQ(readBytes(t / "project.cfg"), old);
  EXPECT_EQ(readBytes(file).size(), 100u);  // the source itself is saved
  EXPECT_EQ(test::namesIn(t.path()), (std::vector<std::string>{"a.tw", "project.cfg", "save_child"}));
}

TEST_F(Child, KillDuringSavesLeavesOldOrNewBytes) {
  const std::string file = t / "a.tw";
  const size_t size = 1 << 20;
  std::string a, b;
  {
    // The texts the child alternates, as the child writes them.
    const auto record = namedSource(file);
  SourceFile& s = *record;
    SaveReport report;
    // Must build the same bytes as text() in save_child. A line is 70 bytes, so 14979 lines make
    // 1048530, and 46 fill letters complete the 1048576.
    const auto fill = [&](char c) {
      std::string line = "Debug \"" + std::string(60, c) + "\"\r\n", out;
      while (out.size() + line.size() <= size) out += line;
      out.append(size - out.size(), c);
      return out;
    };
    // "b" is saved before "a" so that the file holds one of the two known texts before the first
    // round, even if that child is killed before it finishes a save.
    ASSERT_TRUE(SaveSourceToFile(s, s.FileName, fill('b'), "", mode(3), {}, report));
    b = readBytes(file);
    ASSERT_TRUE(SaveSourceToFile(s, s.FileName, fill('a'), "", mode(3), {}, report));
    a = readBytes(file);
  }
  // The fixed seed gives the same delays in every run, from 20 to just under 250 milliseconds;
  // only the point the child has reached then varies.
  std::mt19937 random(24);
  for (int round = 0; round < 50; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(child.c_str(), child.c_str(), "loop", file.c_str(), std::to_string(size).c_str(), nullptr);
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 230000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Shows that the child was still saving when the kill came. One that failed to start or
    // returned early would leave the file untouched and pass the check below for nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    const std::string now = readBytes(file);
    // Compared inside ASSERT_TRUE so that a failure prints the size and not two texts of a
    // megabyte.
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
  // A kill inside a write leaves its temporary behind; how many did is worth seeing.
  RecordProperty("temporariesLeft", int(test::namesIn(t.path()).size()) - 2);
}

}  // namespace
}  // namespace tw::ide
