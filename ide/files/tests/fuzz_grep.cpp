// libFuzzer target of find in files' file search: the first byte gives the options (bit 0
// case, 1 whole words, 2 no comments, 3 no strings), the second the word's length (1 to 16,
// cut to what is left), then the word, then the file's bytes. Aborts when the block walk's
// rows differ from the whole-buffer walk's.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "grepcheck.h"

using namespace tw::ide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  GrepOptions o;
  o.caseSensitive = data[0] & 1;
  o.wholeWord = data[0] & 2;
  o.noComments = data[0] & 4;
  o.noStrings = data[0] & 8;
  // The editor's identifier bytes by default: letters, digits, "_" and the bytes of UTF-8.
  for (int c = 0; c < 256; ++c)
    o.identifierBytes[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 128;
  const std::size_t wordLength = std::min<std::size_t>(1 + data[1] % 16, size - 2);
  const std::string word(reinterpret_cast<const char*>(data) + 2, wordLength);
  const std::string bytes(reinterpret_cast<const char*>(data) + 2 + wordLength, size - 2 - wordLength);

  // The engine reads a file: an anonymous one in memory.
  const int fd = memfd_create("grep_fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
    close(fd);
    return 0;
  }
  std::vector<std::string> rows;
  GrepCallbacks cb;
  cb.row = [&](const GrepRow& r) { rows.push_back(grepcheck::Row(r)); };
  const bool aborted = SearchFile(QString("/proc/self/fd/%1").arg(fd), word, o, cb);
  close(fd);
  const std::vector<std::string> expected = grepcheck::WholeBufferSearch(bytes, word, o);
  if (aborted || rows != expected) {
    std::fprintf(stderr, "rows differ (options %d, word %zu bytes):\n  engine: %s\n  whole:  %s\n", data[0] & 15,
                 word.size(), grepcheck::Join(rows).c_str(), grepcheck::Join(expected).c_str());
    std::abort();
  }
  return 0;
}
