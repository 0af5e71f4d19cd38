// Icon themes: ZIP archives read whole into memory and opened there read-only, their
// "theme.prefs" mapping image names to entries, and the entries extracted one at a time.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tw::ide {

// An archive of this size or more is not read; an entry of this size or more does not count.
constexpr std::int64_t kMaxThemeArchiveSize = 31457280;
constexpr std::int64_t kMaxThemeEntrySize = 3145728;

struct ZipEntry {
  QString Name;  // with its folders
  std::uint64_t Index = 0;
  std::uint32_t Crc32 = 0;
  int Method = 0;  // 0 stored, 8 deflated
  std::int64_t CompressedSize = 0, UncompressedSize = 0;
};

// The whole file, when it is a regular file (no symlink followed) below the size limit that
// starts with a local file header.
std::optional<QByteArray> ReadThemeArchiveFile(const QString& path);

// One archive opened from memory with its consistency checked; the entries that count.
class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  // False (and no entries) for bytes that are no usable archive.
  bool Open(QByteArray bytes);
  void Close();
  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // Exactly UncompressedSize bytes whose CRC-32 matches, else none.
  std::optional<QByteArray> ExtractZipEntry(const ZipEntry& entry) const;

 private:
  struct Handle;
  QByteArray bytes_;
  std::unique_ptr<Handle> handle_;
  std::vector<ZipEntry> entries_;
};

// The loaded theme: its archive, the image names ("group:key", lower case) of its
// "theme.prefs" with the entries they name, and its three info texts.
struct ThemeData {
  ZipArchive archive;
  QHash<QString, int> names;  // into archive.Entries()
  std::array<QString, 3> info;
};

// Reads the bytes as a theme archive into `theme` (emptied first); the number of mapped names.
// No name mapped: the archive is closed again.
int LoadThemeArchive(ThemeData& theme, const QByteArray& bytes);
// The bytes of the entry mapped to the name (any case), or none.
std::optional<QByteArray> ThemeImageBytes(const ThemeData& theme, const QString& name);
void FreeThemeData(ThemeData& theme);

// The archive file of a `CurrentTheme` value: a bare file name in the installation's "themes/"
// folder; "" for a value holding "/" or "\", for "." and "..", and for an empty value.
QString ThemeArchivePath(const QString& installationFolder, const QString& currentTheme);

}  // namespace tw::ide
