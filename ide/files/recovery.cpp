/*
 * Saves editor text to files of its own and reads it back, with enough in the head to tell whether
 * the source changed meanwhile. RecoveryCopyBytes and ParseRecoveryCopy are the two directions of
 * one format and must change together. WriteRecoveryCopy fills a hidden temporary file, syncs it
 * and renames it, and ReadRecoveryCopies passes over such temporaries. SourceChangedSinceKept
 * compares the stored digest with a fresh FileDigest, so both must come from the same hash.
 */
#include "recovery.h"

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::ide {

namespace {

const char kHead[] = "TarnwickRecovery 1\n";
const char kSuffix[] = ".twrecovery";

// write() may take just part of the data, so the rest is offered again; a call cut short by a
// signal is repeated.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(std::size_t(n));
  }
  return true;
}

// "Key: value" of the head, in order; false when the line is not that key.
bool headLine(const std::string& bytes, std::size_t& at, const char* key, std::string& value) {
  const std::size_t end = bytes.find('\n', at);
  const std::size_t keyLength = std::strlen(key);
  if (end == std::string::npos || bytes.compare(at, keyLength, key) != 0) return false;
  value = bytes.substr(at + keyLength, end - at - keyLength);
  at = end + 1;
  return true;
}

}  // namespace

QString RecoveryFolder() {
  const auto xdg = os::getEnv("XDG_DATA_HOME");
  const QString data = xdg && !xdg->empty() ? QString::fromStdString(*xdg)
                                            : QString::fromStdString(os::getEnv("HOME").value_or("") + "/.local/share");
  return data + "/tarnwick/recovery/";
}

// A readable empty file still has a digest of 64 digits, so an empty result means no name or no
// readable file.
QByteArray FileDigest(const QString& fileName) {
  if (fileName.isEmpty()) return {};
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return hash.result().toHex();
}

bool WriteRecoveryCopy(const QString& folder, RecoveryCopy& copy, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why + ": " + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  };
  const std::string dir = folder.toStdString();
  if (!os::isFolder(dir)) {
    // The parents are left to createFolderChain, the folder itself to mkdir so that it is made
    // with mode 0700. EEXIST is accepted, as another process may make it in between.
    const std::string parent = os::pathPart(dir.substr(0, dir.size() - (dir.ends_with('/') ? 1 : 0)));
    if (!parent.empty()) os::createFolderChain(parent);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail("cannot make " + folder);
  }
  if (!copy.kept.isValid()) copy.kept = QDateTime::currentDateTimeUtc();
  copy.kept = copy.kept.toUTC();
  // The head stores whole seconds, so the fraction is cut to let the time read back equal this
  // one.
  copy.kept.setTime(QTime(copy.kept.time().hour(), copy.kept.time().minute(), copy.kept.time().second()));
  const std::string bytes = RecoveryCopyBytes(copy);

  // A new name for every copy: the time it was kept, the process and a count.
  const QString stem = folder + (folder.endsWith('/') ? "" : "/") + copy.kept.toString("yyyyMMdd-HHmmss") + "-" +
                       QString::number(::getpid());
  QString target;
  // Copies kept by one process in the same second differ by this count: -0001, then -0002.
  for (int n = 1;; ++n) {
    target = stem + "-" + QString::number(n).rightJustified(4, QLatin1Char('0')) + kSuffix;
    if (!os::pathExists(target.toStdString())) break;
  }
  std::string temporary = dir + (dir.ends_with('/') ? "" : "/") + ".keeping-XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) return fail("cannot write in " + folder);
  // Synced before the rename, so that the final name does not appear with text still unwritten.
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), target.toStdString().c_str()) != 0) {
    if (written) errno = savedErrno;
    ::unlink(temporary.c_str());
    return fail("cannot write " + target);
  }
  // Syncs the folder so that the rename itself reaches the disk; a failure here does not undo the
  // copy.
  if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  copy.path = target;
  return true;
}

std::string RecoveryCopyBytes(const RecoveryCopy& copy) {
  std::string bytes = kHead;
  // Percent-encoding turns a line feed in a name into %0A, which keeps the head at one line a key.
  bytes += "File: " + QUrl::toPercentEncoding(copy.fileName, "/").toStdString() + "\n";
  bytes += "Kept: " + copy.kept.toUTC().toString(Qt::ISODate).toStdString() + "\n";
  // A digest is hexadecimal; anything else read from a file stands for none.
  const bool digest = !copy.diskDigest.isEmpty() &&
                      std::all_of(copy.diskDigest.begin(), copy.diskDigest.end(), [](char c) { return std::isxdigit(uchar(c)); });
  bytes += "Disk: " + (digest ? copy.diskDigest.toStdString() : std::string("-")) + "\n\n";
  bytes += copy.text;
  return bytes;
}

std::optional<RecoveryCopy> ReadRecoveryCopy(const QString& path) {
  std::string bytes;
  if (!os::readFile(path.toStdString(), bytes)) return std::nullopt;
  auto copy = ParseRecoveryCopy(bytes);
  if (copy) copy->path = path;
  return copy;
}

std::optional<RecoveryCopy> ParseRecoveryCopy(const std::string& bytes) {
  if (bytes.rfind(kHead, 0) != 0) return std::nullopt;
  std::size_t at = std::strlen(kHead);
  std::string file, kept, disk;
  // The keys must come in this order, with a blank line behind them. All that follows is the text,
  // which may be empty.
  if (!headLine(bytes, at, "File: ", file) || !headLine(bytes, at, "Kept: ", kept) || !headLine(bytes, at, "Disk: ", disk) ||
      at >= bytes.size() || bytes[at] != '\n')
    return std::nullopt;
  RecoveryCopy copy;
  copy.fileName = QUrl::fromPercentEncoding(QByteArray::fromStdString(file));
  copy.kept = QDateTime::fromString(QString::fromStdString(kept), Qt::ISODate);
  if (!copy.kept.isValid()) return std::nullopt;
  if (disk != "-") copy.diskDigest = QByteArray::fromStdString(disk);
  copy.text = bytes.substr(at + 1);
  return copy;
}

std::vector<RecoveryCopy> ReadRecoveryCopies(const QString& folder) {
  std::vector<RecoveryCopy> copies;
  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(folder.toStdString(), entries)) return copies;
  for (const os::FolderEntry& e : entries) {
    if (e.isFolder || e.name.starts_with('.') || !e.name.ends_with(kSuffix)) continue;
    if (auto copy = ReadRecoveryCopy(folder + (folder.endsWith('/') ? "" : "/") + QString::fromStdString(e.name)))
      copies.push_back(std::move(*copy));
  }
  return copies;
}

// Reads and parses the copies, so a file with the suffix that is not a valid copy does not count.
bool HasRecoveryCopies(const QString& folder) { return !ReadRecoveryCopies(folder).empty(); }

// A source missing both then and now gives two empty digests and counts as unchanged; so does a
// new source without a file name.
bool SourceChangedSinceKept(const RecoveryCopy& copy) {
  return !copy.fileName.isEmpty() && FileDigest(copy.fileName) != copy.diskDigest;
}

}  // namespace tw::ide
