// Per-user folders, lock files and the clock.
#pragma once
#include <cstdint>
#include <string>

namespace tw::os {

// $XDG_CONFIG_HOME/tarnwick/ (default ~/.config/tarnwick/), with a final "/"; not created.
std::string userConfigFolder();

// A private per-user runtime folder (mode 0700), created when missing: $XDG_RUNTIME_DIR/tarnwick/
// or /tmp/tarnwick-<uid>/, with a final "/". Refuses (returns "") a folder owned by another
// user, writable by group or others, or a link.
std::string userRuntimeFolder();

// A named mutex: an advisory flock on "<runtime folder><name>.lock".
class NamedLock {
 public:
  explicit NamedLock(std::string name) : name_(std::move(name)) {}
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  // True when this process now holds the lock; false when another holds it (or on error).
  bool tryAcquire();
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  std::string name_;
  int fd_ = -1;
};

// The desktop's list of recently used documents. Linux has no list shared by every desktop
// that a program may add to without a desktop library, so this does nothing; it is kept so
// that the callers read as on systems that have one.
void addToRecentDocuments(const std::string& path);

std::int64_t monotonicMs();
std::int64_t unixTimeSeconds();
// The local wall-clock time read as seconds since 1970-01-01 00:00 (the zone offset and
// daylight saving time applied).
std::int64_t localTimeSeconds();

// True when another open lock of that name holds it, without waiting and without making the
// lock file; a file nobody holds is stale and removed.
bool namedLockExists(const std::string& name);

}  // namespace tw::os
