// diff_dump A B [--flags N] [--delta]: prints the line diff of two files as runs
// ("kind first count bytes"), or the history delta of A → B, and checks that they cover both
// texts and rebuild B. Exit code 1 when they do not, 2 on a usage or read error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diffcheck.h"
#include "os/files.h"

namespace {

// Keeps the output printable ASCII on one line while every byte stays readable. The loop variable
// is unsigned, so 0xE9 reaches the hex branch and prints as \xE9.
void PrintEscaped(std::string_view bytes) {
  std::putchar('"');
  for (unsigned char c : bytes) {
    if (c == '\r') std::fputs("\\r", stdout);
    else if (c == '\n') std::fputs("\\n", stdout);
    else if (c == '\t') std::fputs("\\t", stdout);
    else if (c == '"' || c == '\\') std::printf("\\%c", c);
    else if (c < 0x20 || c >= 0x7F) std::printf("\\x%02X", c);
    else std::putchar(c);
  }
  std::putchar('"');
}

// Puts the number together lowest byte first, whatever the machine's byte order. The caller must
// have four bytes left at the offset.
std::int32_t ReadInt(const std::string& data, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(data[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pathA, pathB;
  int flags = 0;
  bool delta = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--delta") {
      delta = true;
    } else if (arg == "--flags" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // A non-zero *end means text after the digits, so "3x" is refused like a number outside the
      // range.
      if (*end || value < 0 || value > 15) {
        std::fprintf(stderr, "diff_dump: flags are 0 to 15\n");
        return 2;
      }
      flags = static_cast<int>(value);
    } else if (pathA.empty()) {
      pathA = arg;
    } else if (pathB.empty()) {
      pathB = arg;
    } else {
      // A third path empties pathB, which sends the run into the usage message below.
      pathB.clear();
      break;
    }
  }
  if (pathB.empty() || (delta && flags != 0)) {
    std::fprintf(stderr, "usage: diff_dump A B [--flags N] [--delta]  (a delta has no flags)\n");
    return 2;
  }
  std::string a, b;
  if (!tw::os::readFile(pathA, a) || !tw::os::readFile(pathB, b)) {
    // Reads A once more to find out which of the two files failed.
    std::fprintf(stderr, "diff_dump: cannot read %s\n", tw::os::readFile(pathA, a) ? pathB.c_str() : pathA.c_str());
    return 2;
  }
  namespace check = tw::ide::diffcheck;
  tw::ide::DiffContext context;
  // Checked before the delta branch too, so a pair whose diff fails ends with 1 in both modes.
  std::string error = check::CheckDiff(a, b, flags, &context);
  if (!error.empty()) {
    std::fprintf(stderr, "diff_dump: %s\n", error.c_str());
    return 1;
  }
  if (!delta) {
    for (const tw::ide::DiffRun& run : context.runs)
      std::printf("%s %d %d %lld\n", check::KindName(run.kind), run.first, run.count, static_cast<long long>(run.bytes));
    return 0;
  }
  // The new text comes first and the old one second, the reverse of the command line.
  const auto data = tw::ide::MakeHistoryDelta(b, a);
  // Having no delta is a regular result, hence exit code 0.
  if (!data) {
    std::printf("no delta: longer than B plus 4 bytes\n");
    return 0;
  }
  std::printf("length %d\n", ReadInt(*data, 0));
  // After the four length bytes, each operation is a letter and a four-byte count, five bytes in
  // all; only A is followed by that many bytes of text.
  for (std::size_t at = 4; at < data->size();) {
    const char op = (*data)[at];
    const std::int32_t count = ReadInt(*data, at + 1);
    at += 5;
    std::printf("%c %d", op, count);
    if (op == 'A') {
      std::putchar(' ');
      PrintEscaped(std::string_view(*data).substr(at, static_cast<std::size_t>(count)));
      at += static_cast<std::size_t>(count);
    }
    std::putchar('\n');
  }
  return 0;
}
