// Writes a theme archive: themezip <archive> <entry>=<file> ...; entries deflated, in the order
// given, with one fixed time stamp, so that the same files give the same bytes.
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: themezip <archive> <entry>=<file> ...\n");
    return 1;
  }
  std::remove(argv[1]);
  int error = 0;
  zip_t* zip = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    std::fprintf(stderr, "themezip: cannot create %s\n", argv[1]);
    return 1;
  }
  constexpr time_t kStamp = 1767225600;  // 2026-01-01 00:00 UTC
  for (int i = 2; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    if (!equals) {
      std::fprintf(stderr, "themezip: %s is not <entry>=<file>\n", argv[i]);
      zip_discard(zip);
      return 1;
    }
    const std::string name(argv[i], std::size_t(equals - argv[i]));
    zip_source_t* source = zip_source_file(zip, equals + 1, 0, -1);
    const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      std::fprintf(stderr, "themezip: cannot add %s\n", equals + 1);
      zip_discard(zip);
      return 1;
    }
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(zip, zip_uint64_t(index), kStamp, 0);
  }
  if (zip_close(zip) != 0) {
    std::fprintf(stderr, "themezip: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
