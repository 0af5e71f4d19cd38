/*
 * Resolves the per-user folders, keeps named locks as flocks on files in the runtime folder, and
 * reads the clocks. NamedLock::tryAcquire and namedLockExists build the same path, runtime folder
 * plus name plus ".lock", so a change to one must be made to the other. Both turn down an empty
 * name or one with a "/", and give false when userRuntimeFolder returns "". A held lock is an open
 * descriptor in fd_, and -1 means not held.
 */
#include "os/system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace tw::os {

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// Creates `path` (one level, 0700) when missing; true when it is a private folder of ours.
bool privateFolder(const std::string& path) {
  // A folder that exists already is no failure here; the checks below decide whether it may be
  // used.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // 022 covers the write bits of group and others: 0755 passes, 0775 does not, because 0775 & 022
  // is 020.
  return st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

}  // namespace

std::string userConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config && config[0] == '/' ? config : withSlash(homeFolder()) + ".config";
  return withSlash(base) + "tarnwick/";
}

std::string userRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  struct stat st;
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
    folder = withSlash(runtime) + "tarnwick";
  } else {
    folder = "/tmp/tarnwick-" + std::to_string(::geteuid());
  }
  return privateFolder(folder) ? folder + "/" : std::string();
}

NamedLock::~NamedLock() { release(); }

bool NamedLock::tryAcquire() {
  // Opening the file again would give a second, independent flock holder, which the lock already
  // held by this object would refuse.
  if (fd_ >= 0) return true;
  if (name_.empty() || name_.find('/') != std::string::npos) return false;
  std::string folder = userRuntimeFolder();
  if (folder.empty()) return false;
  std::string file = folder + name_ + ".lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// The file stays: removing it would let a waiting process lock a name nobody else sees.
void NamedLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t monotonicMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t unixTimeSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t localTimeSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so a zone two hours ahead adds 7200.
  return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

void addToRecentDocuments(const std::string&) {}

bool namedLockExists(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return false;
  std::string folder = userRuntimeFolder();
  if (folder.empty()) return false;
  std::string file = folder + name + ".lock";
  int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
  }
  // Removed while locked, so that no holder can take this file between the test and the unlink.
  ::unlink(file.c_str());
  ::close(fd);
  return false;
}

}  // namespace tw::os
