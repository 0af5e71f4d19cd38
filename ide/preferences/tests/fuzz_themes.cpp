// Theme archives (theme_fuzz) and imported settings (import_fuzz, with TW_IMPORT_FUZZ) on any
// bytes. An archive: every entry extracts to its size or not at all, every mapped name to an
// entry of its own archive. An import: the counts stay within their lists, and the values
// export and import again to themselves.
#ifdef TW_IMPORT_FUZZ
#include "exportimport.h"
#else
#include "themearchive.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tw::ide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#ifdef TW_IMPORT_FUZZ
  PreferenceFile file;
  file.parse(bytes);
  PreferenceTransfer v;
  v.toolbar = DefaultToolbar();
  const TransferParts all{true, true, true, true};
  ImportPreferenceFile(file, all, v);
  if (v.toolbar.size() > std::size_t(kMaxToolbarItems) || v.startWords.size() > kMaxFoldWords ||
      v.endWords.size() > kMaxFoldWords)
    std::abort();
  PreferenceFile again;
  again.parse(ExportPreferenceFile(all, v).serialize());
  PreferenceTransfer w = v;
  ImportPreferenceFile(again, all, w);
  if (w.shortcuts != v.shortcuts || w.toolbar != v.toolbar || w.colors != v.colors || w.used != v.used) std::abort();
#else
  ThemeData theme;
  LoadThemeArchive(theme, bytes);
  for (const ZipEntry& e : theme.archive.Entries()) {
    const auto extracted = theme.archive.ExtractZipEntry(e);
    if (extracted && extracted->size() != e.UncompressedSize) std::abort();
  }
  for (auto it = theme.names.cbegin(); it != theme.names.cend(); ++it) {
    if (*it < 0 || *it >= int(theme.archive.Entries().size())) std::abort();
    ThemeImageBytes(theme, it.key());
  }
  ZipArchive archive;
  archive.Open(bytes);
#endif
  return 0;
}
