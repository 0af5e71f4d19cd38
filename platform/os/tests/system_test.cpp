/*
 * Checks the per-user folders, the named lock and the clocks against the real file system and
 * system time. ScopedEnv redirects the variables that the folders depend on, so that lock files
 * land in a TempFolder, and puts the old values back. The lock is looked at from a second object,
 * from the probe and, where the flock tool is installed, from another process.
 */
#include "os/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/temp_folder.h"

namespace tw::os {
namespace {

using test::TempFolder;

// Points the per-user folders at a scratch place for one test.
class ScopedEnv {
 public:
  // name_ is declared before old_ and so is initialized first. getEnv has to use the member, since
  // the parameter has been moved from by then.
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)), old_(getEnv(name_)) {
    setEnv(name_, value);
  }
  ~ScopedEnv() {
    if (old_) {
      setEnv(name_, *old_);
    } else {
      // A variable that was not set is removed again, which is not the same as setting it empty.
      unsetEnv(name_);
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(System, ConfigFolder) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(userConfigFolder(), "/cfg/tarnwick/");
  }
  // An empty XDG_CONFIG_HOME counts as not set, so the folder falls back to .config below HOME.
  ScopedEnv xdg("XDG_CONFIG_HOME", "");
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(userConfigFolder(), "/home/someone/.config/tarnwick/");
}

TEST(System, RuntimeFolderIsPrivate) {
  TempFolder t;
  ScopedEnv xdg("XDG_RUNTIME_DIR", t.path());
  EXPECT_EQ(userRuntimeFolder(), t.path() + "/tarnwick/");
  struct stat st;
  // The call above has created the folder, open to its owner alone.
  ASSERT_EQ(::stat((t / "tarnwick").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod((t / "tarnwick").c_str(), 0777), 0);
  EXPECT_EQ(userRuntimeFolder(), "");  // others could plant lock files there
  ASSERT_EQ(::chmod((t / "tarnwick").c_str(), 0700), 0);
  // Only root can give the folder away. The mode is 0700 again, so the foreign owner is the one
  // reason left to refuse.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((t / "tarnwick").c_str(), 4242, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(userRuntimeFolder(), "");
  }
}

TEST(System, RuntimeFolderRefusesLink) {
  TempFolder t;
  ASSERT_TRUE(createFolderChain(t / "elsewhere"));
  // The link's target has the right mode and owner, so only the link itself can be the reason to
  // refuse.
  ASSERT_EQ(::chmod((t / "elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("elsewhere", (t / "tarnwick").c_str()), 0);
  ScopedEnv xdg("XDG_RUNTIME_DIR", t.path());
  EXPECT_EQ(userRuntimeFolder(), "");
}

TEST(System, NamedLockExcludesOtherHolders) {
  TempFolder t;
  ScopedEnv xdg("XDG_RUNTIME_DIR", t.path());
  NamedLock a("TarnwickTest");
  // Same name as a, in the same process. Classic fcntl locks belong to the process and could not
  // keep b out.
  NamedLock b("TarnwickTest");
  NamedLock other("Other");
  EXPECT_TRUE(a.tryAcquire());
  EXPECT_TRUE(a.held());
  EXPECT_TRUE(a.tryAcquire());  // already ours
  EXPECT_FALSE(b.tryAcquire());
  EXPECT_TRUE(other.tryAcquire());
  // Another process sees the lock too.
  ProcessOptions o;
  o.program = "flock";
  o.arguments = {"-n", t / "tarnwick/TarnwickTest.lock", "true"};
  if (findProgram("flock")) {
    // With -n, flock exits with 1 if the lock is taken; 0 would mean that it got the lock and ran
    // "true".
    EXPECT_EQ(runProcess(o).exitCode, 1);
  }
  a.release();
  EXPECT_FALSE(a.held());
  EXPECT_TRUE(b.tryAcquire());
  // The name becomes part of a file path, so a slash in it could lead out of the runtime folder.
  NamedLock bad("../escape");
  EXPECT_FALSE(bad.tryAcquire());
}

TEST(System, Clock) {
  std::int64_t a = monotonicMs();
  std::int64_t b = monotonicMs();
  EXPECT_LE(a, b);
  EXPECT_GT(unixTimeSeconds(), 1700000000);
  {
    ScopedEnv tz("TZ", "UTC0");
    // The C library need not look at TZ again by itself, so a change is followed by tzset.
    tzset();
    // The two clock reads may fall on either side of a full second, hence the tolerance of 1.
    EXPECT_LE(std::abs(localTimeSeconds() - unixTimeSeconds()), 1);
  }
  {
    // POSIX counts hours west of UTC, so "-5" lies east and local time is 18000 seconds ahead.
    ScopedEnv tz("TZ", "XST-5");
    tzset();
    EXPECT_LE(std::abs(localTimeSeconds() - unixTimeSeconds() - 5 * 3600), 1);
  }
  // The old TZ is back by now, and this makes the library take it up.
  tzset();
}

// The probe never makes a file and never waits; a lock file nobody holds is stale and goes.
TEST(System, NamedLockExistsProbes) {
  TempFolder t;
  ScopedEnv xdg("XDG_RUNTIME_DIR", t.path());
  const std::string file = t / "tarnwick/Probe.lock";
  EXPECT_FALSE(namedLockExists("Probe"));
  EXPECT_FALSE(pathExists(file));
  {
    NamedLock a("Probe");
    ASSERT_TRUE(a.tryAcquire());
    EXPECT_TRUE(namedLockExists("Probe"));
    EXPECT_TRUE(a.held());  // the probe took nothing from the holder
  }
  EXPECT_TRUE(pathExists(file));  // released, the file stays
  EXPECT_FALSE(namedLockExists("Probe"));
  EXPECT_FALSE(pathExists(file));
  // Held by another process (flock -o: its command does not inherit the lock).
  if (findProgram("flock")) {
    pid_t child = fork();
    if (child == 0) {
      execlp("flock", "flock", "-n", "-o", file.c_str(), "sleep", "3", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !pathExists(file); ++i) usleep(10000);
    // flock creates the file before it takes the lock, so seeing the file is not enough.
    usleep(100000);
    EXPECT_TRUE(namedLockExists("Probe"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(namedLockExists("Probe"));
  }
  EXPECT_FALSE(namedLockExists("../Probe"));
  EXPECT_FALSE(namedLockExists(""));
}

}  // namespace
}  // namespace tw::os
