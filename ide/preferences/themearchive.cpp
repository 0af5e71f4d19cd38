/*
 * Reads a theme archive and finds images in it by name. The file is read into memory under a size
 * limit, ZipArchive opens those bytes with libzip and lists the usable entries, and
 * LoadThemeArchive maps the names in theme.prefs to positions in that list. Images are extracted
 * when asked for, with size and CRC checked at that point. The positions hold as long as the
 * archive stays open, so names and archive are cleared together.
 */
#include "themearchive.h"

#include "os/text.h"
#include "preferencefile.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

namespace tw::ide {

struct ZipArchive::Handle {
  zip_t* zip = nullptr;
  ~Handle() {
    if (zip) zip_discard(zip);
  }
};

// Defined here, where Handle is a complete type, as the owning pointer needs for deleting it.
ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

std::optional<QByteArray> ReadThemeArchiveFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  // lstat() does not follow links, so a symbolic link is not a regular file here. A size equal to
  // the limit is already refused.
  if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= kMaxThemeArchiveSize)
    return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.read(kMaxThemeArchiveSize);
  // Grown or shrunk since: read whole or not at all.
  if (bytes.size() != st.st_size || !file.atEnd()) return std::nullopt;
  if (!bytes.startsWith(QByteArray("PK\x03\x04", 4))) return std::nullopt;
  return bytes;
}

void ZipArchive::Close() {
  entries_.clear();
  // The handle goes before the bytes, because libzip reads straight from them without a copy of
  // its own.
  handle_.reset();
  bytes_.clear();
}

bool ZipArchive::Open(QByteArray bytes) {
  Close();
  if (bytes.size() >= kMaxThemeArchiveSize || !bytes.startsWith(QByteArray("PK\x03\x04", 4))) return false;
  bytes_ = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    bytes_.clear();
    return false;
  }
  // On success the archive takes over the source; on failure it still belongs to this function,
  // which is why it is freed below.
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    bytes_.clear();
    return false;
  }
  handle_ = std::make_unique<Handle>();
  handle_->zip = zip;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
    const zip_uint64_t need = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                              ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    // libzip sets a bit for each field it filled in; an entry lacking one of these is skipped, as
    // the checks below would read unset values.
    if ((st.valid & need) != need) continue;
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) continue;
    if (st.encryption_method != ZIP_EM_NONE) continue;
    if (st.comp_size == 0 || st.comp_size >= zip_uint64_t(bytes_.size())) continue;
    if (st.size == 0 || st.size >= zip_uint64_t(kMaxThemeEntrySize)) continue;
    if (!st.name || !*st.name) continue;
    ZipEntry e;
    e.Name = QString::fromStdString(os::lenientUtf8(st.name));
    // The number inside the archive, not the position in entries_: if entry 0 is skipped,
    // entries_[0] has Index 1.
    e.Index = zip_uint64_t(i);
    e.Crc32 = st.crc;
    e.Method = st.comp_method == ZIP_CM_STORE ? 0 : 8;
    e.CompressedSize = std::int64_t(st.comp_size);
    e.UncompressedSize = std::int64_t(st.size);
    entries_.push_back(std::move(e));
  }
  return true;
}

std::optional<QByteArray> ZipArchive::ExtractZipEntry(const ZipEntry& entry) const {
  if (!handle_ || entry.UncompressedSize <= 0 || entry.UncompressedSize >= kMaxThemeEntrySize) return std::nullopt;
  zip_file_t* file = zip_fopen_index(handle_->zip, entry.Index, 0);
  if (!file) return std::nullopt;
  QByteArray data(qsizetype(entry.UncompressedSize), Qt::Uninitialized);
  qsizetype got = 0;
  bool ok = true;
  // A read may return less than was asked for, so it is repeated; zero means the data ended before
  // the stated size.
  while (ok && got < data.size()) {
    const zip_int64_t n = zip_fread(file, data.data() + got, zip_uint64_t(data.size() - got));
    if (n <= 0) ok = false;
    else got += qsizetype(n);
  }
  // One more read reaches the end, where the library checks the CRC; nothing may follow.
  char extra = 0;
  // Zero is the one good answer: 1 means more data than stated, a negative value an error such as
  // a wrong CRC.
  if (ok && zip_fread(file, &extra, 1) != 0) ok = false;
  zip_fclose(file);
  if (!ok) return std::nullopt;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
  if (std::uint32_t(crc) != entry.Crc32) return std::nullopt;
  return data;
}

int LoadThemeArchive(ThemeData& theme, const QByteArray& bytes) {
  FreeThemeData(theme);
  if (!theme.archive.Open(bytes)) return 0;
  const std::vector<ZipEntry>& entries = theme.archive.Entries();
  const ZipEntry* prefs = nullptr;
  // The last part of the path is compared, so theme.prefs may lie in a folder; the first match in
  // archive order is taken.
  for (const ZipEntry& e : entries)
    if (e.Name.section('/', -1).compare("theme.prefs", Qt::CaseInsensitive) == 0) {
      prefs = &e;
      break;
    }
  if (prefs) {
    if (const std::optional<QByteArray> text = theme.archive.ExtractZipEntry(*prefs)) {
      PreferenceFile file;
      file.parse(*text);
      file.forEachKey([&](const QString& group, const QString& key, const QString& value) {
        // Tabs anywhere in the line do not count.
        const QString g = QString(group).remove('\t').toLower(), k = QString(key).remove('\t').toLower();
        const QString v = QString(value).remove('\t');
        // An empty group means the key stood before the first group.
        if (g.isEmpty() || v.isEmpty()) return;
        if (g == "theme") {
          for (int i = 0; i < 3; ++i)
            if (k == "info" + QString::number(i + 1)) theme.info[std::size_t(i)] = v;
          return;
        }
        const QString name = g + ':' + k;
        if (theme.names.contains(name)) return;  // the first mapping wins
        // With theme.prefs at 0 and a.png at 1, "New = a.png" under [Menu] stores menu:new as 1. A
        // value that names no entry leaves the name free for a later line.
        for (int i = 0; i < int(entries.size()); ++i)
          if (entries[std::size_t(i)].Name.compare(v, Qt::CaseInsensitive) == 0) {
            theme.names.insert(name, i);
            break;
          }
      });
    }
  }
  // A theme with info lines but no mapped image is dropped whole, and the result is 0.
  if (theme.names.isEmpty()) FreeThemeData(theme);
  return int(theme.names.size());
}

std::optional<QByteArray> ThemeImageBytes(const ThemeData& theme, const QString& name) {
  const auto it = theme.names.constFind(name.toLower());
  if (it == theme.names.constEnd()) return std::nullopt;
  return theme.archive.ExtractZipEntry(theme.archive.Entries()[std::size_t(*it)]);
}

void FreeThemeData(ThemeData& theme) {
  theme.names.clear();
  theme.info = {};
  theme.archive.Close();
}

QString ThemeArchivePath(const QString& installationFolder, const QString& currentTheme) {
  // The name must stay within the themes folder, so separators and the two dot names give an empty
  // path.
  if (currentTheme.isEmpty() || currentTheme == "." || currentTheme == ".." || currentTheme.contains('/') ||
      currentTheme.contains('\\'))
    return {};
  QString folder = installationFolder;
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  return folder + "themes/" + currentTheme;
}

}  // namespace tw::ide
