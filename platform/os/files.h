// Files and folders. Functions that can fail return false and, when `error` is given,
// store a one-line reason ("<path>: <system message>").
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::os {

bool readFile(const std::string& path, std::string& contents, std::string* error = nullptr);

// Writes to a temporary file in the same folder and renames it over `path`, keeping the
// old file's permission bits. On failure the old file is untouched and no temporary is left.
// A link is kept and the file it names replaced; a device or FIFO is written in place.
// Temporaries of the same file that a killed write left behind (this user's, their process
// gone, untouched for ten minutes) are removed.
// Synced: the new contents reach the disk before the rename, so that a crash never leaves a
// file a person wrote empty. Unsynced: for files a run makes again from others (compiler and
// post-processor output), where a sync per file costs more than the write.
enum class Durability { Synced, Unsynced };

bool writeFileAtomic(const std::string& path, std::string_view contents, std::string* error = nullptr,
                     Durability durability = Durability::Synced);

// Collects small writes into large ones on an open file descriptor (not owned).
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  bool write(std::string_view data);
  bool flush();
  int errorCode() const { return error_; }  // the errno of the first failed write

 private:
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// Like writeFileAtomic for contents that `fill` writes piece by piece into the sink; a false
// from `fill` (or a failed write) abandons the file.
bool writeFileAtomicStreamed(const std::string& path, const std::function<bool(FileSink&)>& fill,
                             std::string* error = nullptr, Durability durability = Durability::Synced);

// Copies a file over an existing one (atomically, like writeFileAtomic).
bool copyFile(const std::string& from, const std::string& to, std::string* error = nullptr,
              Durability durability = Durability::Synced);

bool deleteFile(const std::string& path, std::string* error = nullptr);
bool renamePath(const std::string& from, const std::string& to, std::string* error = nullptr);

bool pathExists(const std::string& path);    // anything, links not followed
bool isFolder(const std::string& path);      // links followed
bool isRegularFile(const std::string& path); // links followed
std::optional<std::uint64_t> fileSize(const std::string& path);
std::optional<std::int64_t> modifiedTime(const std::string& path);  // seconds since the epoch
// The modification time in nanoseconds since the epoch (links followed): two writes within
// one second still differ.
std::optional<std::int64_t> lastWriteDate(const std::string& path);

// Size and modification time (nanoseconds) of one stat call, links followed; nullopt when
// the file is missing.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t lastWriteDate = 0;
};
std::optional<FileStamp> fileStamp(const std::string& path);

// Two names are the same file when device and inode match (links followed).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);

struct FolderEntry {
  std::string name;       // file name only
  bool isFolder = false;  // links followed
  bool isLink = false;
  std::uint64_t size = 0;
};

// The entries of a folder except "." and "..", sorted by case-folded name, then by bytes.
bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string* error = nullptr);

// Creates the folder and every missing parent; true when it exists afterwards.
bool createFolderChain(const std::string& path, std::string* error = nullptr);

// Copies the content of `from` into `to` (created as one level when missing), recursively.
// Links are followed, except a link back to a folder being copied (an error). Goes on after
// a failed entry; true only when every entry was copied.
bool copyFolder(const std::string& from, const std::string& to, std::string* error = nullptr);

// Deletes the folder and everything in it. Links are removed, never followed ("/" is refused).
bool deleteFolder(const std::string& path, std::string* error = nullptr);

// Makes a new private folder with mkdtemp under $TMPDIR (or /tmp), named prefix + random.
bool makeTempFolder(std::string_view prefix, std::string& path, std::string* error = nullptr);

// The same, named prefix + "-" + this process's id + "-" + random, so that a later run can
// tell when the process that made it is gone.
bool makeOwnedTempFolder(std::string_view prefix, std::string& path, std::string* error = nullptr);

// Deletes the folders of makeOwnedTempFolder with this prefix, under $TMPDIR (or /tmp), that
// belong to this user and whose process no longer runs (a killed program leaves them behind).
// Another user's folder, a link, a live process's folder and any other name are left alone.
// Returns how many were deleted.
int removeStaleOwnedTempFolders(std::string_view prefix);

}  // namespace tw::os
