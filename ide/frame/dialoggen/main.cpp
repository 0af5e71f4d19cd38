// dialoggen [--catalog <file> | --names <numbers.def>] (--output <file.cpp> | --binary <file> | --dump)
//           <description.xml>...
// Refusals go to standard error as "file:line: message"; nothing is written then.
#include "dialoggen.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: dialoggen [--catalog <file> | --names <numbers.def>] (--output <file.cpp> | --binary <file> | --dump) "
               "<description.xml>...\n");
  return 1;
}

// An empty file still counts as read: inserting its buffer sets the fail bit on s, but only the
// opening of the file decides the result, and text becomes empty.
bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Written beside the target and renamed over it, so that a failed write leaves the old file.
bool writeFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) return false;
  }
  // The stream went out of scope with the block above, so its buffer is flushed and the file
  // closed before the rename.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tw::dialoggen;
  std::string catalogPath, namesPath, output, binary;
  bool dump = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without a value, falls through to the dash test and ends in the usage
    // text. A repeated option keeps its last value.
    if ((a == "--catalog" || a == "--names" || a == "--output" || a == "--binary") && i + 1 < argc) {
      (a == "--catalog" ? catalogPath : a == "--names" ? namesPath : a == "--output" ? output : binary) = argv[++i];
    } else if (a == "--dump") {
      dump = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      inputs.push_back(a);
    }
  }
  // Exactly one output mode must be chosen: --output x.cpp with --dump adds up to 1 + 0 + 1 = 2
  // and is refused, as is a sum of 0.
  if (inputs.empty() || int(!output.empty()) + int(!binary.empty()) + int(dump) != 1) return usage();
  if (!binary.empty() && inputs.size() != 1) return usage();
  // A program with its own names has no catalog.
  if (!namesPath.empty() && !catalogPath.empty()) return usage();

  // Without --catalog this stays an empty std::function, which throws when called, so it has to be
  // tested before use.
  CatalogCheck catalog;
  if (!catalogPath.empty() && !LoadCatalogKeys(catalogPath, catalog)) {
    std::fprintf(stderr, "dialoggen: cannot read the catalog %s\n", catalogPath.c_str());
    return 1;
  }
  NumberNames names;
  if (!namesPath.empty()) {
    std::string text, error;
    if (!readFile(namesPath, text)) {
      std::fprintf(stderr, "%s:0: cannot read the file\n", namesPath.c_str());
      return 1;
    }
    if (!LoadNumberNames(text, namesPath, names, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  const NumberNames* ownNames = namesPath.empty() ? nullptr : &names;
  // All inputs are compiled before any output starts, so a refusal in the last file also keeps the
  // earlier ones from being dumped.
  std::vector<Description> all;
  std::set<int> numbers;
  for (const std::string& path : inputs) {
    std::string xml, error;
    if (!readFile(path, xml)) {
      std::fprintf(stderr, "%s:0: cannot read the file\n", path.c_str());
      return 1;
    }
    Description d;
    if (!Compile(xml, path, catalog, d, error, ownNames)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Compile sees one file at a time, so numbers shared between files can only be caught here;
    // the later file gets the message.
    if (!numbers.insert(d.number).second) {
      std::fprintf(stderr, "%s:1: description %d is given twice\n", path.c_str(), d.number);
      return 1;
    }
    all.push_back(std::move(d));
  }
  if (dump) {
    // The text goes through "%s" because a percent sign in a dialog's text would otherwise be
    // taken as a format.
    for (const Description& d : all) std::printf("%s", Dump(d, ownNames).c_str());
    return 0;
  }
  std::string bytes;
  if (!binary.empty()) {
    const std::vector<std::uint8_t> b = Encode(all.front());
    bytes.assign(b.begin(), b.end());
  } else {
    bytes = CppSource(all);
  }
  // The dump has already returned, so exactly one of the two paths is set.
  const std::string& target = binary.empty() ? output : binary;
  if (!writeFile(target, bytes)) {
    std::fprintf(stderr, "dialoggen: cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
