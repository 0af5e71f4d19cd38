/*
 * Reads, replaces, copies, lists and deletes files and folders through POSIX calls, reporting
 * trouble as a false or empty result, often with a message that starts with the path. Whole
 * writes, streamed writes and file copies meet in replaceAtomically, which fills a locked
 * temporary beside the target and renames it into place; devices and pipes are written directly.
 * Temporaries and owned temp folders carry their creator's process id in the name, and later calls
 * parse it back to clear what dead processes left. Recursive copies and deletes go on past a
 * failed entry and report the first error.
 */
#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "os/paths.h"
#include "os/text.h"

namespace tw::os {

namespace {

// Deeper trees than this are refused rather than risking the stack or the fd table.
constexpr int kMaxFolderDepth = 256;

// Returns false so that callers can fail and return in one expression. errno is passed by value,
// so building the message cannot change the code being reported; a null `error` drops the text.
bool fail(std::string* error, const std::string& path, int code) {
  if (error) *error = path + ": " + std::strerror(code);
  return false;
}

bool fail(std::string* error, const std::string& path, const char* reason) {
  if (error) *error = path + ": " + reason;
  return false;
}

// Sole owner of a descriptor, closed on scope exit. Setting fd to -1 gives up ownership, which
// replaceAtomically does before it closes by hand.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// write() may take only part of the data: if 4 of 10 bytes go out, the next round offers the
// remaining 6. A false return leaves errno from the failed write for the caller to report.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Six characters are required, because ownerOfName rejects any other suffix length. Each byte
// picks a digit by its remainder: 200 % 36 is 20, which gives 'u'.
std::string randomSuffix() {
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
    // Without kernel randomness the process id and a stack address serve. A repeated name is
    // caught by O_EXCL in replaceAtomically and costs one more attempt.
    unsigned long x = static_cast<unsigned long>(getpid()) ^ reinterpret_cast<uintptr_t>(&bytes);
    for (auto& b : bytes) b = static_cast<unsigned char>(x >>= 3);
  }
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (unsigned char b : bytes) out += kDigits[b % 36];
  return out;
}

// The process id of an owned name (prefix-<pid>-<six characters>), or 0.
pid_t ownerOfName(std::string_view name, std::string_view prefix) {
  // Nine is the shortest possible tail: a dash, one digit, a dash and six characters. For
  // ".a.txt.tmp-4321-k3x9ab" and prefix ".a.txt.tmp", `rest` becomes "4321-k3x9ab" and the result
  // is 4321.
  if (!name.starts_with(prefix) || name.size() < prefix.size() + 9 || name[prefix.size()] != '-') return 0;
  std::string_view rest = name.substr(prefix.size() + 1);
  const std::size_t dash = rest.find('-');
  // At most nine digits are accepted, so the sum below cannot overflow a 32-bit pid_t. The suffix
  // is checked for length only, not for its characters.
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6 || dash > 9) return 0;
  pid_t pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Only ESRCH says a process is gone; EPERM is another user's live one.
bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Whether someone holds the writer's lock of a temporary: a live writer whose process id this
// machine cannot see (another host or container sharing the folder) still holds it.
bool temporaryIsLocked(int dir, const char* name) {
  // O_NONBLOCK keeps the open from hanging on a pipe put under this name, and O_NOFOLLOW refuses a
  // link.
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file that cannot be opened counts as locked, so in doubt the temporary stays.
  if (fd < 0) return true;
  // LOCK_NB makes a held lock fail at once instead of waiting. If the lock is obtained here,
  // closing the descriptor releases it again.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// Removes the temporaries of `file` that a killed write left in `folder`: only our own name
// pattern, only this user's plain files, only when the writing process is gone and its lock
// is free.
void removeStaleTemporaries(const std::string& folder, const std::string& file) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string prefix = "." + file + ".tmp";
  // Names are gathered first and unlinked after the loop, so the folder is not changed while
  // readdir walks it.
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const pid_t pid = ownerOfName(entry->d_name, prefix);
    // Zero must not reach processIsGone, since kill() takes 0 as the caller's whole process group.
    // Names with our own id may belong to another write running in this process.
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (processIsGone(pid) && !temporaryIsLocked(::dirfd(dir), entry->d_name)) stale.push_back(entry->d_name);
  }
  for (const std::string& name : stale) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

// Replaces `path` by what `fill` writes into a new file beside it. `newMode` is used when
// `path` does not exist yet (nullopt: 0666 less the umask).
bool replaceAtomically(const std::string& path, std::optional<mode_t> newMode,
                       const std::function<bool(int fd, std::string* error)>& fill,
                       std::string* error, Durability durability) {
  // Writing through a link keeps the link and updates the file it names.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // From here `st` describes the target rather than the link; its mode and owner are applied to
  // the temporary further down.
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return fail(error, path, EISDIR);
  // A device or pipe (/dev/null, a FIFO) is written to, never replaced by a plain file.
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // The data goes straight into the device or pipe, with no temporary, sync or rename, so a
    // failed fill cannot be undone here.
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(error, path, errno);
    Fd guard(fd);
    return fill(fd, error);
  }
  if (exists && !S_ISREG(st.st_mode)) return fail(error, path, "not a regular file");

  std::string folder = pathPart(target);
  removeStaleTemporaries(folder, filePart(target));
  // The name carries the writer's process id, so that a later write can tell a killed
  // writer's leftover from a live one's.
  const std::string tempPrefix = folder + "." + filePart(target) + ".tmp-" + std::to_string(::getpid()) + "-";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = tempPrefix + randomSuffix();
    // O_EXCL guarantees a file created by this call. A taken name (EEXIST) leads to a new suffix,
    // up to 100 times; any other error ends the write at once.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode.value_or(0666));
    if (fd < 0 && errno != EEXIST) return fail(error, path, errno);
  }
  if (fd < 0) return fail(error, path, EEXIST);
  Fd guard(fd);
  // Held until the rename, so that no later write takes this temporary for a killed one's.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // A flock belongs to the open file description, which dup() shares. This second descriptor
  // therefore keeps the lock when `fd` is closed before the rename, and drops it when the function
  // returns.
  Fd lockHolder(::dup(fd));
  // The caller's errno is copied into `code` before unlink() can overwrite it.
  auto abandon = [&](int code) {
    ::unlink(temp.c_str());
    return fail(error, path, code);
  };
  if (exists) {
    // The rename puts a new inode under the old name, so the old file's permission bits have to be
    // carried over by hand.
    if (::fchmod(fd, st.st_mode & 07777) != 0) return abandon(errno);
    if (::geteuid() == 0) {  // root editing a user's file must not take it over
      [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
    }
  } else if (newMode) {
    ::fchmod(fd, *newMode);  // open() applied the umask
  }
  // Collected apart from `error`, so that a fill which fails without a message still yields "write
  // failed" with the path.
  std::string fillError;
  if (!fill(fd, &fillError)) {
    ::unlink(temp.c_str());
    if (error) *error = fillError.empty() ? path + ": write failed" : fillError;
    return false;
  }
  const bool sync = durability == Durability::Synced;
  // The contents must reach the disk before the rename does; otherwise a crash could leave the
  // target's name on incomplete data.
  if (sync && ::fsync(fd) != 0) return abandon(errno);
  // Ownership is given up before close(), because a second close of the same number could hit a
  // descriptor another thread has just opened. The result of close() matters, since some file
  // systems report a delayed write error only there.
  guard.fd = -1;
  if (::close(fd) != 0) return abandon(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
  if (!sync) return true;
  // Syncing the folder makes the rename itself durable. Failures are ignored here, as the target
  // has already been replaced.
  if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

bool readFile(const std::string& path, std::string& contents, std::string* error) {
  contents.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(error, path, errno);
  Fd guard(fd);
  struct stat st;
  // The open descriptor is examined, not the path, so the checks concern the very file that is
  // read.
  if (::fstat(fd, &st) != 0) return fail(error, path, errno);
  if (S_ISDIR(st.st_mode)) return fail(error, path, EISDIR);
  // One byte more, so that a reader that ends the text with a NUL needs no second buffer.
  if (S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) >= contents.capacity())
    contents.reserve(static_cast<size_t>(st.st_size) + 1);
  char buffer[65536];
  // The size from fstat only sets the reservation; reading goes on until read() returns 0. A file
  // that grows meanwhile, or one under /proc that reports size 0, is still read to its end.
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      // A failed read leaves `contents` empty rather than holding a part of the file.
      contents.clear();
      return fail(error, path, code);
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
}

// An existing file keeps its permission bits. Empty `contents` is valid and leaves an empty file.
bool writeFileAtomic(const std::string& path, std::string_view contents, std::string* error,
                     Durability durability) {
  return replaceAtomically(
      path, std::nullopt,
      [&](int fd, std::string* e) { return writeAll(fd, contents) || fail(e, path, errno); },
      error, durability);
}

namespace {
constexpr std::size_t kSinkBuffer = 256 * 1024;
}

// Small pieces gather in the buffer, and pieces of at least half its size bypass it once it has
// been flushed. With 200 KiB buffered, a 100 KiB piece forces a flush and is then buffered, while
// a 130 KiB piece is flushed past and written directly. True may mean only buffered, so the last
// data needs a flush().
bool FileSink::write(std::string_view data) {
  // The first error sticks: later writes and flushes fail at once, so nothing is appended after a
  // gap.
  if (error_) return false;
  if (buffer_.size() + data.size() <= kSinkBuffer) {
    if (buffer_.capacity() < kSinkBuffer) buffer_.reserve(kSinkBuffer);
    buffer_.append(data);
    return true;
  }
  if (!flush()) return false;
  if (data.size() >= kSinkBuffer / 2) {
    if (writeAll(fd_, data)) return true;
    error_ = errno ? errno : EIO;
    return false;
  }
  buffer_.append(data);
  return true;
}

bool FileSink::flush() {
  if (error_) return false;
  if (!writeAll(fd_, buffer_)) {
    error_ = errno ? errno : EIO;
    return false;
  }
  buffer_.clear();
  return true;
}

bool writeFileAtomicStreamed(const std::string& path, const std::function<bool(FileSink&)>& fill,
                             std::string* error, Durability durability) {
  return replaceAtomically(
      path, std::nullopt,
      [&](int fd, std::string* e) {
        FileSink sink(fd);
        // The final flush belongs to success, since the tail may still be in the buffer. A false
        // from `fill` makes replaceAtomically discard the temporary and leave an existing regular
        // file as it was.
        if (fill(sink) && sink.flush()) return true;
        return sink.errorCode() ? fail(e, path, sink.errorCode()) : false;
      },
      error, durability);
}

// The source is opened and checked before the destination is touched. A new destination gets the
// source's rwx bits without set-id or sticky bits; an existing one keeps its own mode.
bool copyFile(const std::string& from, const std::string& to, std::string* error, Durability durability) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(error, from, errno);
  Fd guard(in);
  struct stat st;
  if (::fstat(in, &st) != 0) return fail(error, from, errno);
  if (S_ISDIR(st.st_mode)) return fail(error, from, EISDIR);
  return replaceAtomically(
      to, static_cast<mode_t>(st.st_mode & 0777),
      [&](int out, std::string* e) {
        // In the kernel where it can (no copy through this process); read and write where not.
        for (bool first = true;; first = false) {
          // Null offsets make the call use and advance both descriptors' own positions, so each
          // round continues where the last one stopped, with up to 1 GiB per call.
          const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
          if (n == 0) return true;
          if (n > 0) continue;
          if (errno == EINTR) continue;
          // Falling back is allowed only on the first call, while both positions are still at the
          // start. A later error is a real failure of a copy already under way.
          if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                        errno == EBADF))
            break;
          return fail(e, to, errno);
        }
        char buffer[65536];
        for (;;) {
          ssize_t n = ::read(in, buffer, sizeof buffer);
          if (n == 0) return true;
          if (n < 0) {
            if (errno == EINTR) continue;
            return fail(e, from, errno);
          }
          if (!writeAll(out, std::string_view(buffer, static_cast<size_t>(n)))) return fail(e, to, errno);
        }
      },
      error, durability);
}

// unlink() removes a link itself, not what it points to.
bool deleteFile(const std::string& path, std::string* error) {
  return ::unlink(path.c_str()) == 0 || fail(error, path, errno);
}

// An existing file at `to` is replaced. Moving to another file system fails with EXDEV; nothing is
// copied instead.
bool renamePath(const std::string& from, const std::string& to, std::string* error) {
  return ::rename(from.c_str(), to.c_str()) == 0 || fail(error, from, errno);
}

// lstat() does not follow links, so a dangling link exists here, while isFolder and isRegularFile,
// which follow them, say false.
bool pathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::int64_t> modifiedTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtime);
}

std::optional<std::int64_t> lastWriteDate(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Nanoseconds since the epoch: 2 s and 5 ns become 2000000005.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Size and time come from one stat() call, so they describe the same moment.
std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Device and inode together name a file whatever path leads to it. Links are followed, so a link
// to a folder compares equal to the folder, which copyTree relies on to find loops.
std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string* error) {
  entries.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(error, path, errno);
  // On success the stream owns `fd`: closedir() closes it, and it may still be used for fstatat()
  // until then. On failure it must be closed by hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int code = errno;
    ::close(fd);
    return fail(error, path, code);
  }
  // readdir() returns null both at the end and on error, and only errno tells them apart. It is
  // cleared before each call, because fstatat() in the loop may have set it.
  errno = 0;
  while (dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    struct stat st;
    // An entry that cannot be examined, such as one deleted meanwhile, is still listed by name.
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.isLink = S_ISLNK(st.st_mode);
      // For a link the second call follows it, so isFolder and size describe its target. Zeroing
      // `st` makes a dangling link a non-folder of size 0.
      if (entry.isLink && ::fstatat(fd, d->d_name, &st, 0) != 0) st = {};  // dangling link
      entry.isFolder = S_ISDIR(st.st_mode);
      entry.size = entry.isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
    }
    entries.push_back(std::move(entry));
    errno = 0;
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) {
    entries.clear();
    return fail(error, path, readError);
  }
  // Lowercase keys are built once per entry, and indexes are sorted instead of entries. "README"
  // and "readme" share a key, so their exact names decide and the capital comes first, giving a
  // fixed order.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) keys.emplace_back(toLowerAscii(entries[i].name), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return entries[a.second].name < entries[b.second].name;
  });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (auto& k : keys) sorted.push_back(std::move(entries[k.second]));
  entries = std::move(sorted);
  return true;
}

bool createFolderChain(const std::string& path, std::string* error) {
  if (path.empty()) return fail(error, path, ENOENT);
  std::string p = normalizeSeparators(path);
  // Each prefix that ends before a slash or at the end is created in turn: "/a/b" gives "/a", then
  // "/a/b". Starting at 1 skips a leading slash. Existing folders are accepted, and those already
  // made stay if a later one fails.
  for (size_t at = 1; at <= p.size(); ++at) {
    if (at < p.size() && p[at] != '/') continue;
    std::string prefix = p.substr(0, at);
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    int code = errno;
    if (code != EEXIST) return fail(error, prefix, code);
    if (!isFolder(prefix)) return fail(error, prefix, ENOTDIR);
  }
  return true;
}

namespace {

// `chain` holds the source folders being copied, so a link back to one of them is refused.
bool copyTree(const std::string& from, const std::string& to, const std::optional<FileIdentity>& skip,
              std::vector<FileIdentity>& chain, std::string* error) {
  if (chain.size() > kMaxFolderDepth) return fail(error, from, "folder tree too deep");
  std::vector<FolderEntry> entries;
  if (!listFolder(from, entries, error)) return false;
  bool ok = true;
  // Only the first message is kept; later failures just keep the result false.
  auto note = [&](const std::string& e) {
    if (ok && error) *error = e;
    ok = false;
  };
  for (const FolderEntry& entry : entries) {
    std::string source = withTrailingSeparator(from) + entry.name;
    std::string target = withTrailingSeparator(to) + entry.name;
    std::string e;
    // isFolder follows links, so a linked folder is copied as a real folder with its contents, and
    // a linked file as a plain file.
    if (entry.isFolder) {
      // The destination inside the source must not be copied into itself.
      auto id = fileIdentity(source);
      if (skip && id == skip) continue;
      if (id && std::find(chain.begin(), chain.end(), *id) != chain.end()) {
        note(source + ": link to a folder that contains it");
        continue;
      }
      // An existing target folder is merged into. If the name is taken by something else, ENOTDIR
      // is reported.
      if (::mkdir(target.c_str(), 0777) != 0 && !(errno == EEXIST && isFolder(target))) {
        note(target + ": " + std::strerror(errno == EEXIST ? ENOTDIR : errno));
        continue;
      }
      if (id) chain.push_back(*id);
      if (!copyTree(source, target, skip, chain, &e)) note(e);
      // The chain holds only the folders on the current path. Popping lets the same folder be
      // copied again when a link elsewhere in the tree leads to it.
      if (id) chain.pop_back();
    } else if (!copyFile(source, target, &e)) {
      note(e);
    }
  }
  return ok;
}

// Unlinking first removes files and links without following them; only EISDIR or EPERM suggests a
// folder. Working relative to `parent` means a renamed ancestor cannot redirect the deletion, at
// the cost of one open descriptor per level. `shown` serves messages only.
bool deleteAt(int parent, const std::string& name, const std::string& shown, int depth, std::string* error) {
  if (::unlinkat(parent, name.c_str(), 0) == 0) return true;
  if (errno != EISDIR && errno != EPERM) return fail(error, shown, errno);
  if (depth > kMaxFolderDepth) return fail(error, shown, "folder tree too deep");
  const int unlinkError = errno;
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // ENOTDIR means the entry was no folder after all, so the reason unlinkat() gave is the one to
  // report.
  if (fd < 0) return fail(error, shown, errno == ENOTDIR ? unlinkError : errno);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int code = errno;
    ::close(fd);
    return fail(error, shown, code);
  }
  std::vector<std::string> names;
  while (dirent* d = ::readdir(dir)) {
    std::string_view n = d->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  bool ok = true;
  for (const std::string& n : names) {
    std::string e;
    if (!deleteAt(fd, n, shown + "/" + n, depth + 1, &e)) {
      if (ok && error) *error = e;
      ok = false;
    }
  }
  ::closedir(dir);
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
    // If a child failed, its message is already in `error` and explains why the folder could not
    // be removed.
    return ok ? fail(error, shown, errno) : false;
  }
  return ok;
}

}  // namespace

bool copyFolder(const std::string& from, const std::string& to, std::string* error) {
  if (!isFolder(from)) return fail(error, from, ENOTDIR);
  std::string dest = withoutTrailingSeparator(normalizeSeparators(to));
  if (dest.empty()) return fail(error, to, ENOENT);
  if (::mkdir(dest.c_str(), 0777) != 0) {
    if (errno != EEXIST) return fail(error, dest, errno);
    if (!isFolder(dest)) return fail(error, dest, ENOTDIR);
  }
  std::vector<FileIdentity> chain;
  // The source itself starts the chain, so a link back to it is caught. `dest` exists by now, so
  // its identity can be passed as `skip`: copying /a to /a/b leaves out b.
  if (auto id = fileIdentity(from)) chain.push_back(*id);
  return copyTree(from, dest, fileIdentity(dest), chain, error);
}

bool deleteFolder(const std::string& path, std::string* error) {
  if (path.empty()) return fail(error, path, ENOENT);
  // The trailing separator has to go first, as lstat() on "link/" would look through the link to
  // the folder behind it.
  std::string p = withoutTrailingSeparator(normalizeSeparators(path));
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return fail(error, p, errno);
  if (S_ISLNK(st.st_mode)) return deleteFile(p, error);  // the link only, never its target
  if (!S_ISDIR(st.st_mode)) return fail(error, p, ENOTDIR);
  if (p == "/") return fail(error, p, "refusing to delete the root folder");
  return deleteAt(AT_FDCWD, p, p, 0, error);
}

namespace {
std::string tempBase() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative or missing TMPDIR, or one that is no folder, is passed over for /tmp. The result
  // ends in a separator, so callers append names directly.
  return withTrailingSeparator(tmp && tmp[0] == '/' && isFolder(tmp) ? tmp : "/tmp");
}

}  // namespace

// mkdtemp() adds six characters, giving prefix-<pid>-<six characters>, the form ownerOfName reads.
// Cleanup must be given the same prefix, without the dash.
bool makeOwnedTempFolder(std::string_view prefix, std::string& path, std::string* error) {
  return makeTempFolder(std::string(prefix) + "-" + std::to_string(::getpid()) + "-", path, error);
}

int removeStaleOwnedTempFolders(std::string_view prefix) {
  const std::string base = tempBase();
  DIR* dir = ::opendir(base.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const pid_t pid = ownerOfName(entry->d_name, prefix);
    // Folders of this process are in use and stay.
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (!processIsGone(pid)) continue;
    stale.push_back(base + entry->d_name);
  }
  ::closedir(dir);
  // Deletion starts after the scan is closed. A folder that could not be removed entirely is not
  // counted.
  int removed = 0;
  for (const std::string& folder : stale)
    if (deleteFolder(folder)) ++removed;
  return removed;
}

bool makeTempFolder(std::string_view prefix, std::string& path, std::string* error) {
  path.clear();
  // A slash would place the folder somewhere other than directly under the temp base.
  if (prefix.find('/') != std::string_view::npos) return fail(error, std::string(prefix), EINVAL);
  std::string pattern = tempBase() + std::string(prefix) + "XXXXXX";
  // mkdtemp() replaces the six X's in place and creates the folder for this user only. `path` is
  // set only on success and is empty otherwise.
  if (!::mkdtemp(pattern.data())) return fail(error, pattern, errno);
  path = pattern;
  return true;
}

}  // namespace tw::os
