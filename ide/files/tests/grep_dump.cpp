// grep_dump WORD DIR [--patterns P] [--recurse] [--case] [--word] [--no-comments] [--no-strings]:
// searches the folder as find in files does and prints the results window's lines. Exit code 2
// on a usage error.
#include <cstdio>
#include <string>

#include "findinfiles.h"
#include "keywords.h"

using namespace tw::ide;

int main(int argc, char** argv) {
  std::string word;
  QString folder, patterns;
  GrepOptions options;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // As the last argument, --patterns has no value to take and falls through to the final branch.
    // The 99 set there matches neither positional test again, so one bad argument is enough for
    // the usage error.
    if (arg == "--patterns" && i + 1 < argc) patterns = QString::fromUtf8(argv[++i]);
    else if (arg == "--recurse") options.recurse = true;
    else if (arg == "--case") options.caseSensitive = true;
    else if (arg == "--word") options.wholeWord = true;
    else if (arg == "--no-comments") options.noComments = true;
    else if (arg == "--no-strings") options.noStrings = true;
    else if (positional == 0 && !arg.starts_with("--")) word = arg, ++positional;
    else if (positional == 1 && !arg.starts_with("--")) folder = QString::fromUtf8(argv[i]), ++positional;
    else positional = 99;
  }
  if (positional != 2 || word.empty() || folder.isEmpty()) {
    std::fprintf(stderr,
                 "usage: grep_dump WORD DIR [--patterns P] [--recurse] [--case] [--word] [--no-comments] "
                 "[--no-strings]\n");
    return 2;
  }
  InitKeywordTables();
  // One entry for each byte value, so that the search can look up bytes of 128 and above too.
  for (int c = 0; c < 256; ++c) options.identifierBytes[size_t(c)] = IsIdentifierByte((unsigned char)c);
  // "src" becomes "src/", while "src/" stays as it is.
  if (!folder.endsWith('/')) folder += '/';

  std::int64_t lines = 0;
  GrepCallbacks callbacks;
  callbacks.row = [&](const GrepRow& r) {
    // Binary matches count as well, so the total in the closing line is the number of rows
    // printed.
    ++lines;
    const std::string path = r.path.toStdString();
    if (r.binary) {
      std::printf("%s: Binary file (%lld)\n", path.c_str(), (long long)r.offset);
    } else {
      std::printf("%s: %lld - ", path.c_str(), (long long)r.line);
      // Written by length, since a %s would stop at the first zero byte in the text.
      std::fwrite(r.text.data(), 1, r.text.size(), stdout);
      std::putchar('\n');
    }
  };
  std::printf("; Search started. '%s'...\n", word.c_str());
  const bool aborted = SearchFolder(folder, word, patterns, options, callbacks);
  std::printf("; %s. %lld Line(s) found.\n", aborted ? "Search aborted" : "Search finished", (long long)lines);
  // An aborted search also exits with 0; only the closing line tells the two apart.
  return 0;
}
