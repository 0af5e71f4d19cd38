// Find in files without its windows: the walk over a folder and the search of one file.
// The word is UTF-8 bytes, as every file here (UTF-8 with or without a mark); letter case is
// folded for ASCII letters only.
#pragma once
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tw::ide {

struct GrepOptions {
  bool caseSensitive = false;
  bool wholeWord = false;
  bool noComments = false;
  bool noStrings = false;
  bool recurse = false;
  // The editor's identifier bytes (whole words must not touch one).
  std::array<bool, 256> identifierBytes{};
};

// One hit line, or one match in a binary file (then `offset` is the match's byte offset after
// the byte-order mark and `text` is empty).
struct GrepRow {
  QString path;
  std::int64_t line = 0;  // 1-based
  std::string text;       // the line's bytes, each tab as two spaces
  bool binary = false;
  std::int64_t offset = 0;
};

struct GrepCallbacks {
  std::function<void(const GrepRow&)> row;
  std::function<void()> flush;                        // dispatch pending events
  std::function<bool()> aborted;                      // the abort flag
  std::function<void(const QString& relative)> file;  // the file about to be searched
};

// Bytes read at once; pending events are dispatched every kGrepFlushBytes of a file.
constexpr std::size_t kGrepBlockBytes = 64 * 1024;
constexpr std::size_t kGrepFlushBytes = 50000;

// The files of `folder` (a trailing "/" is added when missing) that the comma-separated
// patterns match (a list of blanks only: every file), in the walk's order, each searched
// once. True when aborted.
bool SearchFolder(const QString& folder, const std::string& word, const QString& patterns, const GrepOptions& options,
                  const GrepCallbacks& callbacks);

// Only a regular file is read; one that cannot be opened gives nothing. True when aborted.
bool SearchFile(const QString& path, const std::string& word, const GrepOptions& options,
                const GrepCallbacks& callbacks);

}  // namespace tw::ide
