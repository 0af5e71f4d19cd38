#include "swapword.h"

#include "os/files.h"

namespace tw::swapword {

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + search.size()) {
    out.append(text, from, at - from);
    out.append(replacement);
  }
  out.append(text, from);
  return out;
}

int runSwapWord(const std::vector<std::string>& arguments, std::ostream& console) {
  if (arguments.size() != 3) {
    console << "Usage: swapword filename searchstring replacestring\n";
    return 1;
  }
  const std::string& file = arguments[0];
  // Bytes in, bytes out: a byte-order mark or bytes that are not UTF-8 come back unchanged.
  std::string text;
  if (!os::isRegularFile(file) || !os::readFile(file, text)) {
    console << "Can't open the file: " << file << '\n';
    return 1;
  }
  // Written beside the old file and renamed over it, so a failed write keeps the original.
  if (!os::writeFileAtomic(file, replaceAll(text, arguments[1], arguments[2]))) {
    console << "Can't write the file: " << file << '\n';
    return 1;
  }
  return 0;
}

}  // namespace tw::swapword
