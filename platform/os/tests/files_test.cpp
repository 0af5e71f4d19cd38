/*
 * Runs the file and folder functions of os/files.h against the real file system, using a
 * TempFolder where a test needs a tree. The helpers put, get and names go through writeFileAtomic,
 * readFile and listFolder, so a break in one of these shows up in many tests at once. Modes,
 * links, times and locks are set up with direct system calls instead. The tests of leftovers fork
 * a child, either to get the id of a process that has ended or to have a write killed midway; the
 * child leaves by _exit, so it never returns into the test runner.
 */
#include "os/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "testsupport/temp_folder.h"

namespace tw::os {
namespace {

using test::TempFolder;

// A failed ASSERT returns from this helper only, so the calling test carries on after it. ASSERT
// also needs a void function, which is why get and names, which return values, use EXPECT.
void put(const std::string& path, const std::string& contents) {
  std::string error;
  ASSERT_TRUE(writeFileAtomic(path, contents, &error)) << error;
}

std::string get(const std::string& path) {
  std::string contents;
  std::string error;
  EXPECT_TRUE(readFile(path, contents, &error)) << error;
  return contents;
}

std::vector<std::string> names(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::string error;
  EXPECT_TRUE(listFolder(folder, entries, &error)) << error;
  std::vector<std::string> out;
  for (auto& e : entries) out.push_back(e.name);
  return out;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
// regular file of mode 0751 gives 0751 and not 0100751.
mode_t modeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Files, WriteReadRoundTripKeepsBytesAndMode) {
  TempFolder t;
  std::string file = t / "a.tw";
  // The explicit length is needed: without it the string would end at the NUL and hold just "x".
  std::string bytes("x\0\r\n\xFF", 5);
  put(file, bytes);
  EXPECT_EQ(get(file), bytes);
  // An unusual mode, so that finding it again after the next write shows it was carried over from
  // the old file and is not a default.
  ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
  put(file, "second");
  EXPECT_EQ(get(file), "second");
  EXPECT_EQ(modeOf(file), 0751u);
  put(file, "");
  EXPECT_EQ(get(file), "");
  EXPECT_EQ(names(t.path()), std::vector<std::string>{"a.tw"});  // no temporary left
}

TEST(Files, WriteThroughLinkKeepsLink) {
  TempFolder t;
  put(t / "real", "old");
  ASSERT_EQ(::symlink("real", (t / "link").c_str()), 0);
  put(t / "link", "new");
  EXPECT_EQ(get(t / "real"), "new");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(t.path(), entries));
  ASSERT_EQ(entries.size(), 2u);
  // "link" sorts before "real", so entry 0 is the link. Had the write renamed its temporary over
  // the link's own name, a regular file would stand here.
  EXPECT_TRUE(entries[0].isLink);
}

// Root ignores permission bits, so failures are made with the shape of the tree.
TEST(Files, FailedWriteLeavesNothingBehind) {
  TempFolder t;
  put(t / "file", "keep");
  ASSERT_TRUE(createFolderChain(t / "folder"));
  struct Case {
    std::string path;
  } cases[] = {{t / "missing/x"}, {t / "folder"}, {t / "file/x"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(writeFileAtomic(c.path, "data", &error)) << c.path;
    // rfind with position 0 can match only at the start, so this is a prefix test: the message
    // must begin with the path as the caller gave it.
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
  }
  EXPECT_EQ(get(t / "file"), "keep");
  EXPECT_EQ(names(t.path()), (std::vector<std::string>{"file", "folder"}));
  EXPECT_TRUE(names(t / "folder").empty());
}

// A rename over the path would put a regular file where the device was, which is possible when the
// tests run as root; hence the check that it is still a character device.
TEST(Files, WriteToDeviceDoesNotReplaceIt) {
  std::string error;
  EXPECT_TRUE(writeFileAtomic("/dev/null", "discarded", &error)) << error;
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(Files, ReadErrors) {
  TempFolder t;
  // Filled beforehand, so that the empty string below shows that a failed read clears what the
  // caller passed in.
  std::string contents = "stale";
  std::string error;
  EXPECT_FALSE(readFile(t / "none", contents, &error));
  EXPECT_EQ(contents, "");
  EXPECT_NE(error.find("none: "), std::string::npos);
  EXPECT_FALSE(readFile(t.path(), contents, &error));
}

TEST(Files, CopyFileOverExistingAndNew) {
  TempFolder t;
  put(t / "src", "payload");
  ASSERT_EQ(::chmod((t / "src").c_str(), 0755), 0);
  ASSERT_TRUE(copyFile(t / "src", t / "new"));
  EXPECT_EQ(get(t / "new"), "payload");
  EXPECT_EQ(modeOf(t / "new"), 0755u);
  // Longer than "payload", so bytes left over from the old contents would show in the comparison.
  // The mode differs from the source's 0755 too: a new target takes the source's mode, an existing
  // one keeps its own.
  put(t / "old", "previous contents, longer");
  ASSERT_EQ(::chmod((t / "old").c_str(), 0600), 0);
  ASSERT_TRUE(copyFile(t / "src", t / "old"));
  EXPECT_EQ(get(t / "old"), "payload");
  EXPECT_EQ(modeOf(t / "old"), 0600u);
  EXPECT_FALSE(copyFile(t / "nothing", t / "x"));
  EXPECT_FALSE(pathExists(t / "x"));
}

// Pieces below, at and above the sink's buffer, in both durabilities: the file is their
// concatenation, the old mode stays, and a fill that gives up leaves the old file alone.
TEST(Files, StreamedWriteJoinsPiecesAndAbandonsOnRefusal) {
  TempFolder t;
  const std::string file = t / "out.js";
  put(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The first five sizes add up to exactly 384 KiB (0 + 1 + 100 + 131072 + 262043 = 393216), so
  // the 256 KiB piece starts at a round offset and the 300 KiB one at 640 KiB. The last 7 bytes
  // make the total uneven.
  const std::vector<std::size_t> sizes = {0, 1, 100, 128 * 1024, 256 * 1024 - 101, 256 * 1024, 300 * 1024, 7};
  std::string expected;
  // Each piece has its own letter, "b" for size 1 up to "h" for the last, so a piece lost,
  // repeated or out of order changes the result. The fill below must build its pieces in the same
  // way.
  for (std::size_t i = 0; i < sizes.size(); ++i) expected += std::string(sizes[i], static_cast<char>('a' + i));
  for (Durability durability : {Durability::Synced, Durability::Unsynced}) {
    std::string error;
    ASSERT_TRUE(writeFileAtomicStreamed(
        file,
        [&](FileSink& sink) {
          for (std::size_t i = 0; i < sizes.size(); ++i)
            if (!sink.write(std::string(sizes[i], static_cast<char>('a' + i)))) return false;
          return true;
        },
        &error, durability))
        << error;
    EXPECT_EQ(get(file), expected);
    EXPECT_EQ(modeOf(file), 0640u);
    ASSERT_TRUE(writeFileAtomic(file, "plain", &error, durability)) << error;
    EXPECT_EQ(get(file), "plain");
    // The write comes before the false, so the refusal happens after the sink has taken data.
    // "plain" must survive it, and the listing after the loop shows that no temporary stayed.
    EXPECT_FALSE(writeFileAtomicStreamed(file, [](FileSink& sink) { return sink.write("part") && false; }, &error,
                                         durability));
    EXPECT_EQ(get(file), "plain");
  }
  EXPECT_EQ(names(t.path()), std::vector<std::string>{"out.js"});
}

// The in-kernel copy and the read-and-write one (a device target) give the same bytes.
TEST(Files, CopyFileOfLargeFileAndToDevice) {
  TempFolder t;
  std::string big;
  // Counting numbers keep the text from repeating with a fixed period, so a block copied twice or
  // to the wrong offset is noticed. The loop stops at the first length of 3 MiB or more.
  for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) big += std::to_string(i) + "\n";
  put(t / "big", big);
  for (Durability durability : {Durability::Synced, Durability::Unsynced}) {
    std::string error;
    ASSERT_TRUE(copyFile(t / "big", t / "copy", &error, durability)) << error;
    EXPECT_EQ(get(t / "copy"), big);
    EXPECT_TRUE(copyFile(t / "big", "/dev/null", &error, durability)) << error;
  }
}

TEST(Files, QueriesAndIdentity) {
  TempFolder t;
  put(t / "f", "12345");
  ASSERT_EQ(::symlink("f", (t / "l").c_str()), 0);
  ASSERT_EQ(::symlink("gone", (t / "dangling").c_str()), 0);
  // pathExists answers for the link itself, even when its target is gone, while isRegularFile and
  // fileSize answer for the target: "l" gives 5, the size of "f".
  EXPECT_TRUE(pathExists(t / "dangling"));
  EXPECT_FALSE(isRegularFile(t / "dangling"));
  EXPECT_TRUE(isRegularFile(t / "l"));
  EXPECT_TRUE(isFolder(t.path()));
  EXPECT_FALSE(isFolder(t / "f"));
  EXPECT_EQ(fileSize(t / "l"), 5u);
  EXPECT_FALSE(fileSize(t / "none"));
  EXPECT_GT(modifiedTime(t / "f").value_or(0), 1000000000);
  // Nanoseconds: a time set with a fraction of a second reads back whole.
  const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (t / "f").c_str(), times, 0), 0);
  EXPECT_EQ(lastWriteDate(t / "l"), 1700000000123456789LL);
  // The same time in whole seconds: the fraction of 123456789 ns is dropped.
  EXPECT_EQ(modifiedTime(t / "f"), 1700000000);
  EXPECT_FALSE(lastWriteDate(t / "none"));
  EXPECT_EQ(fileIdentity(t / "l"), fileIdentity(t / "f"));
  ASSERT_EQ(::link((t / "f").c_str(), (t / "hard").c_str()), 0);
  EXPECT_EQ(fileIdentity(t / "hard"), fileIdentity(t / "f"));
  // Same contents and size as "f" but a separate file, so the identity must differ; the symbolic
  // link and the hard link above lead to the same file and must agree.
  put(t / "g", "12345");
  EXPECT_NE(fileIdentity(t / "g"), fileIdentity(t / "f"));
  EXPECT_TRUE(renamePath(t / "g", t / "h"));
  EXPECT_FALSE(pathExists(t / "g"));
  EXPECT_TRUE(deleteFile(t / "h"));
  EXPECT_FALSE(deleteFile(t / "h"));
}

TEST(Files, ListingIsSortedCaseFoldedThenByBytes) {
  TempFolder t;
  // In plain byte order "Zeta" (0x5A) would come before "_x" (0x5F), and "a.txt" (0x61) after
  // both. The last name starts with byte 0xC3, above all ASCII, so it ends the list.
  for (const char* n : {"b", "B", "a.txt", "A.txt", "_x", "Zeta", "alpha", "\xC3\xA9"}) put(t / n, "");
  ASSERT_TRUE(createFolderChain(t / "Sub"));
  // Folded to lower case, letters sort after "_"; upper case sorts first among equals.
  EXPECT_EQ(names(t.path()), (std::vector<std::string>{"_x", "A.txt", "a.txt", "alpha", "B", "b", "Sub",
                                                       "Zeta", "\xC3\xA9"}));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(t.path(), entries));
  // Index 6 is "Sub" and index 0 is "_x" in the order checked above; adding a name to the list
  // shifts these.
  EXPECT_TRUE(entries[6].isFolder);
  EXPECT_FALSE(entries[0].isFolder);
  std::string error;
  EXPECT_FALSE(listFolder(t / "none", entries, &error));
  EXPECT_FALSE(listFolder(t / "b", entries, &error));
}

TEST(Files, FolderChain) {
  TempFolder t;
  EXPECT_TRUE(createFolderChain(t / "a/b/c/"));
  EXPECT_TRUE(isFolder(t / "a/b/c"));
  EXPECT_TRUE(createFolderChain(t / "a\\b"));  // exists already
  put(t / "file", "");
  std::string error;
  EXPECT_FALSE(createFolderChain(t / "file/sub", &error));
  EXPECT_FALSE(createFolderChain("", &error));
}

TEST(Files, CopyFolderRecursively) {
  TempFolder t;
  ASSERT_TRUE(createFolderChain(t / "src/js/lib"));
  put(t / "src/top.txt", "1");
  put(t / "src/js/lib/x.js", "2");
  ASSERT_TRUE(createFolderChain(t / "src/empty"));
  put(t / "dst-old.txt", "");
  std::string error;
  // The destination has a final "/" here and none in the second copy, so both spellings must reach
  // the same folder.
  ASSERT_TRUE(copyFolder(t / "src", t / "dst/", &error)) << error;
  EXPECT_EQ(get(t / "dst/top.txt"), "1");
  EXPECT_EQ(get(t / "dst/js/lib/x.js"), "2");
  EXPECT_TRUE(isFolder(t / "dst/empty"));
  // Copying again overwrites.
  put(t / "src/top.txt", "changed");
  ASSERT_TRUE(copyFolder(t / "src", t / "dst", &error)) << error;
  EXPECT_EQ(get(t / "dst/top.txt"), "changed");
}

TEST(Files, CopyFolderFailures) {
  TempFolder t;
  ASSERT_TRUE(createFolderChain(t / "src/sub"));
  put(t / "src/sub/f", "x");
  std::string error;
  // Only one level of the destination is created.
  EXPECT_FALSE(copyFolder(t / "src", t / "missing/dst", &error));
  EXPECT_FALSE(pathExists(t / "missing"));
  EXPECT_FALSE(copyFolder(t / "nosrc", t / "dst", &error));
  put(t / "file", "");
  EXPECT_FALSE(copyFolder(t / "src", t / "file", &error));
  // A file in the way of a subfolder fails that part and still copies the rest.
  ASSERT_TRUE(createFolderChain(t / "dst"));
  put(t / "dst/sub", "in the way");
  // "z" sorts after "sub" in a listing, so its arrival shows that the copy went on past the failed
  // subfolder.
  put(t / "src/z", "later");
  EXPECT_FALSE(copyFolder(t / "src", t / "dst", &error));
  EXPECT_NE(error.find("sub"), std::string::npos) << error;
  EXPECT_EQ(get(t / "dst/z"), "later");
}

TEST(Files, CopyFolderIntoItselfTerminates) {
  TempFolder t;
  ASSERT_TRUE(createFolderChain(t / "src"));
  put(t / "src/f", "x");
  std::string error;
  // The destination lies inside the source. If the copy descended into the folder it is making, it
  // would produce inner/inner and so on without end.
  EXPECT_TRUE(copyFolder(t / "src", t / "src/inner", &error)) << error;
  EXPECT_EQ(get(t / "src/inner/f"), "x");
  EXPECT_FALSE(pathExists(t / "src/inner/inner"));
}

TEST(Files, CopyFolderRefusesLinkLoop) {
  TempFolder t;
  ASSERT_TRUE(createFolderChain(t / "src"));
  // "up" leads to the folder that holds "src", so following it gives src/up/src/up and so on. The
  // copy has to return with a failure instead of going round.
  ASSERT_EQ(::symlink("..", (t / "src/up").c_str()), 0);
  std::string error;
  EXPECT_FALSE(copyFolder(t / "src", t / "dst", &error));
}

TEST(Files, DeleteFolderNeverFollowsLinks) {
  TempFolder t;
  ASSERT_TRUE(createFolderChain(t / "keep/inner"));
  put(t / "keep/inner/precious", "x");
  ASSERT_TRUE(createFolderChain(t / "doomed/a/b"));
  put(t / "doomed/a/b/f", "");
  put(t / "doomed/g", "");
  // One link to a folder and, below, one to a file, both pointing out of the doomed tree. Deleting
  // through either would lose "precious", which is read back afterwards.
  ASSERT_EQ(::symlink((t / "keep").c_str(), (t / "doomed/a/link").c_str()), 0);
  ASSERT_EQ(::symlink((t / "keep/inner/precious").c_str(), (t / "doomed/flink").c_str()), 0);
  std::string error;
  ASSERT_TRUE(deleteFolder(t / "doomed/", &error)) << error;
  EXPECT_FALSE(pathExists(t / "doomed"));
  EXPECT_EQ(get(t / "keep/inner/precious"), "x");
  // A link to a folder given as the folder itself: only the link goes.
  ASSERT_EQ(::symlink((t / "keep").c_str(), (t / "top").c_str()), 0);
  ASSERT_TRUE(deleteFolder(t / "top", &error)) << error;
  EXPECT_FALSE(pathExists(t / "top"));
  EXPECT_TRUE(isFolder(t / "keep/inner"));
  EXPECT_FALSE(deleteFolder(t / "none", &error));
  EXPECT_FALSE(deleteFolder("", &error));
  EXPECT_FALSE(deleteFolder("/", &error));
  // A regular file is refused as well, and the next line checks that it was not removed on the
  // way.
  EXPECT_FALSE(deleteFolder(t / "keep/inner/precious", &error));
  EXPECT_TRUE(pathExists(t / "keep/inner/precious"));
}

TEST(Files, TempFoldersArePrivateAndDistinct) {
  std::string a, b, error;
  ASSERT_TRUE(makeTempFolder("tw-x-", a, &error)) << error;
  ASSERT_TRUE(makeTempFolder("tw-x-", b, &error)) << error;
  EXPECT_NE(a, b);
  EXPECT_EQ(modeOf(a), 0700u);
  EXPECT_NE(a.find("/tw-x-"), std::string::npos);
  EXPECT_TRUE(deleteFolder(a));
  EXPECT_TRUE(deleteFolder(b));
  EXPECT_FALSE(makeTempFolder("bad/prefix", a, &error));
}

TEST(Files, OwnedTempFolderNamesCarryTheProcess) {
  std::string a, error;
  ASSERT_TRUE(makeOwnedTempFolder("tw-owned", a, &error)) << error;
  EXPECT_NE(a.find("/tw-owned-" + std::to_string(::getpid()) + "-"), std::string::npos) << a;
  // 10 is the length of "/tw-owned-", followed by the process id, a "-" and 6 more characters.
  // With process id 1234 the name adds 10 + 4 + 1 + 6 = 21 characters to its parent folder.
  EXPECT_EQ(a.size(), a.find("/tw-owned-") + 10 + std::to_string(::getpid()).size() + 1 + 6);
  EXPECT_EQ(modeOf(a), 0700u);
  EXPECT_TRUE(deleteFolder(a));
}

// Only this user's folders of the prefix whose process has ended go; every other entry stays.
TEST(Files, StaleOwnedTempFoldersAreRemoved) {
  TempFolder t;
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards "old" is used
  // only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", t.path().c_str(), 1);
  // Provides the id of a process that has ended. It must be reaped too, since a zombie still holds
  // its id and can look alive.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), parent = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  const std::string stale = "tw-p-" + dead + "-abcdef";
  ASSERT_TRUE(createFolderChain(t / stale + "/inner"));
  put(t / stale + "/inner/big", "x");
  // Each name misses in one respect: a living process (the parent, this one, process 1), 3 or 7
  // characters at the end instead of 6, another prefix, no "-" after the prefix, or a process id
  // that is not all digits.
  const std::vector<std::string> kept = {"tw-p-" + parent + "-abcdef", "tw-p-" + self + "-abcdef",
                                         "tw-p-1-abcdef", "tw-p-" + dead + "-abc", "tw-p-" + dead + "-abcdefg",
                                         "tw-q-" + dead + "-abcdef", "tw-p" + dead + "-abcdef",
                                         "tw-p-" + dead + "x-abcdef"};
  for (const std::string& name : kept) ASSERT_TRUE(createFolderChain(t / name));
  put(t / ("tw-p-" + dead + "-file00"), "a file, not a folder");
  ASSERT_TRUE(createFolderChain(t / "target"));
  ASSERT_EQ(::symlink((t / "target").c_str(), (t / ("tw-p-" + dead + "-link00")).c_str()), 0);
  // Only root can give a folder to another user, so the case of a foreign owner is left out for
  // other users.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_TRUE(createFolderChain(t / ("tw-p-" + dead + "-other0")));
    ASSERT_EQ(::chown((t / ("tw-p-" + dead + "-other0")).c_str(), 4242, 4242), 0);
  }

  // One is the stale folder with its contents; the file, the link and the kept folders must not be
  // counted.
  EXPECT_EQ(removeStaleOwnedTempFolders("tw-p"), 1);
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");

  EXPECT_FALSE(pathExists(t / stale));
  for (const std::string& name : kept) EXPECT_TRUE(isFolder(t / name)) << name;
  EXPECT_TRUE(isRegularFile(t / ("tw-p-" + dead + "-file00")));
  // isFolder follows the link, so this needs both the link and its target to be there still.
  EXPECT_TRUE(isFolder(t / ("tw-p-" + dead + "-link00")));
  EXPECT_TRUE(isFolder(t / "target"));
  if (root) EXPECT_TRUE(isFolder(t / ("tw-p-" + dead + "-other0")));
}


// A write killed midway (here by the file size limit) leaves its temporary; the next write of
// the same file removes it, at once, and nothing else of the folder.
std::string killedWriteLeftover(const TempFolder& t, const std::string& name) {
  // Taken before the fork, so that the one name that is new afterwards is the leftover. An older
  // leftover is in this list and is not returned again.
  const std::vector<std::string> before = names(t.path());
  const pid_t child = ::fork();
  if (child == 0) {
    // Set in the child only, so the test process keeps its limits. Writing past 1024 bytes raises
    // SIGXFSZ, which ends the process by default, and the 1 MiB write is sure to pass that; the
    // zero core limit avoids a core file.
    const rlimit none{0, 0}, small{1024, 1024};
    ::setrlimit(RLIMIT_CORE, &none);
    ::setrlimit(RLIMIT_FSIZE, &small);
    writeFileAtomic(t / name, std::string(1 << 20, 'k'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // If the child lives through the write it exits with 0, and this check fails.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  for (const std::string& n : names(t.path()))
    if (std::find(before.begin(), before.end(), n) == before.end()) return n;
  ADD_FAILURE() << "the killed write left no temporary";
  return "";
}

// An hour back, so that a recent time cannot be what spares an entry. AT_SYMLINK_NOFOLLOW dates a
// link itself and leaves its target alone.
void makeOld(const std::string& path) {
  const timespec hourAgo{::time(nullptr) - 3600, 0};
  const timespec times[2] = {hourAgo, hourAgo};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(Files, TemporariesOfKilledWritesAreRemovedByTheNextWrite) {
  TempFolder t;
  put(t / "a.tw", "old");
  const std::string first = killedWriteLeftover(t, "a.tw");
  ASSERT_EQ(first.rfind(".a.tw.tmp-", 0), 0u) << first;
  // The next write, killed too, removed the first one's at once.
  const std::string second = killedWriteLeftover(t, "a.tw");
  EXPECT_FALSE(pathExists(t / first));
  ASSERT_EQ(second.rfind(".a.tw.tmp-", 0), 0u) << second;
  EXPECT_EQ(get(t / "a.tw"), "old");
  // The prefix ".a.tw.tmp-" has 10 characters and the last "-" ends the process id: in
  // ".a.tw.tmp-1234-abcdef" that dash is at 14, so 4 characters from 10 give "1234".
  const std::string dead = second.substr(10, second.rfind('-') - 10);
  const std::string parent = std::to_string(::getppid());
  // Kept: a live writer's, another file's, other names, a link, a folder, and one whose
  // writer this machine cannot see but which still holds its lock.
  const std::vector<std::string> kept = {".a.tw.tmp-" + parent + "-abcdef", ".b.tw.tmp-" + dead + "-abcdef",
                                         ".a.tw.tmp-" + dead + "-abcdefg", ".a.tw.tmp-abcdef",
                                         "a.tw.tmp-" + dead + "-abcdef", ".a.tw.tmp-" + dead + "x-abcdef",
                                         ".a.tw.tmp-" + dead + "-locked"};
  for (const std::string& name : kept) {
    // The descriptor goes straight to close; if open fails, close(-1) fails as well, so one
    // assertion covers both.
    ASSERT_EQ(::close(::open((t / name).c_str(), O_WRONLY | O_CREAT, 0600)), 0) << name;
    makeOld(t / name);
  }
  // An flock belongs to the open file, not to the process, so this descriptor blocks another open
  // of the file even within this test. It must stay open until the write below is done.
  const int lockedFd = ::open((t / (".a.tw.tmp-" + dead + "-locked")).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lockedFd, LOCK_EX), 0);
  const std::string link = ".a.tw.tmp-" + dead + "-link00", folder = ".a.tw.tmp-" + dead + "-fold00";
  ASSERT_EQ(::symlink("a.tw", (t / link).c_str()), 0);
  makeOld(t / link);
  ASSERT_TRUE(createFolderChain(t / folder));
  makeOld(t / folder);

  put(t / "a.tw", "new");
  ::close(lockedFd);
  EXPECT_EQ(get(t / "a.tw"), "new");
  EXPECT_FALSE(pathExists(t / second));
  for (const std::string& name : kept) EXPECT_TRUE(isRegularFile(t / name)) << name;
  // The link is checked apart from the list because isRegularFile would answer for its target,
  // "a.tw".
  EXPECT_TRUE(pathExists(t / link));
  EXPECT_TRUE(isFolder(t / folder));
}

// A write in progress holds its temporary's lock until the rename, so that a writer that
// cannot see its process takes it for a live one's.
TEST(Files, AWriteHoldsTheLockOfItsTemporary) {
  TempFolder t;
  bool lockedWhileWriting = false, seen = false;
  ASSERT_TRUE(writeFileAtomicStreamed(t / "a.tw", [&](FileSink& sink) {
    // Listed from inside the fill, the time when the temporary exists but has not yet been
    // renamed.
    for (const std::string& name : names(t.path())) {
      if (name.rfind(".a.tw.tmp-", 0) != 0) continue;
      seen = true;
      const int fd = ::open((t / name).c_str(), O_RDONLY);
      // A second open of the file competes for the flock even in the same process, so the refusal
      // proves that the writer holds it. EWOULDBLOCK tells this from other errors, such as a
      // failed open.
      lockedWhileWriting = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
    }
    return sink.write("text");
  }));
  // Tells a temporary that was never found from one that was found without a lock.
  EXPECT_TRUE(seen);
  EXPECT_TRUE(lockedWhileWriting);
  EXPECT_EQ(get(t / "a.tw"), "text");
}

}  // namespace
}  // namespace tw::os
