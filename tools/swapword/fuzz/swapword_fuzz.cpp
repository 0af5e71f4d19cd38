// libFuzzer target of swapword's command line: the input's NUL-separated parts are the file's
// text and then the arguments after the file name. The file is always a scratch file of the
// working folder (the fuzzer must not rewrite files elsewhere); a first part that begins with
// byte 1 names a file that does not exist. What the tool leaves must be the text with every
// occurrence replaced, left to right, when it was given its three arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "os/files.h"
#include "swapword/swapword.h"

namespace {

// The rule written out once more, independently of the tool's own loop.
std::string replaced(const std::string& text, const std::string& search, const std::string& by) {
  if (search.empty()) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, search.size(), search) == 0) {
      out += by;
      i += search.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size && parts.size() <= 8; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back().push_back(static_cast<char>(data[i]));
  }
  const bool missing = !parts[0].empty() && parts[0][0] == 1;
  const std::string file = missing ? "swapword-absent.txt" : "swapword-fuzz.txt";
  std::remove("swapword-absent.txt");
  if (!missing && !tw::os::writeFileAtomic(file, parts[0])) std::abort();
  std::vector<std::string> arguments{file};
  arguments.insert(arguments.end(), parts.begin() + 1, parts.end());
  std::ostringstream console;
  const int code = tw::swapword::runSwapWord(arguments, console);
  const bool valid = arguments.size() == 3 && !missing;
  if ((code == 0) != valid) std::abort();
  if (!valid) return 0;
  std::string after;
  if (!tw::os::readFile(file, after) || after != replaced(parts[0], arguments[1], arguments[2])) std::abort();
  return 0;
}
