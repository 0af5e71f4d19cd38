// Shelfwright: turns library descriptors and their JavaScript into library files.
#include <iostream>

#include "libmaker/shelfwright.h"
#include "os/files.h"
#include "os/text.h"

namespace {

class OsFiles : public tw::lib::ShelfwrightFiles {
 public:
  bool readFile(const std::string& path, std::string& contents, std::string* error) override {
    // Only regular files: reading a folder named like a descriptor must fail cleanly.
    if (!tw::os::isRegularFile(path)) {
      if (error) *error = path + ": not a file";
      return false;
    }
    return tw::os::readFile(path, contents, error);
  }
  bool writeFileAtomic(const std::string& path, std::string_view contents, std::string* error) override {
    return tw::os::writeFileAtomic(path, contents, error);
  }
  bool deleteFile(const std::string& path) override {
    return tw::os::pathExists(path) && tw::os::deleteFile(path);
  }
  bool isFolder(const std::string& path) override { return tw::os::isFolder(path); }
  bool listFolder(const std::string& path, std::vector<Entry>& entries, std::string* error) override {
    std::vector<tw::os::FolderEntry> list;
    if (!tw::os::listFolder(path, list, error)) return false;
    entries.clear();
    for (auto& e : list) entries.push_back({std::move(e.name), e.isFolder});
    return true;
  }
  std::string lenientUtf8(std::string_view bytes) override { return tw::os::lenientUtf8(bytes); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tw::lib::ShelfwrightOptions options = tw::lib::parseShelfwrightArguments(args);
  if (options.showTitle) {
    std::cout << tw::lib::kShelfwrightTitle << std::endl;
    return 0;
  }
  if (options.descriptorPath.empty()) {
    std::cerr << "Shelfwright: the window mode is not available in this build; give a descriptor path "
                 "(Shelfwright [/ALL] [/TO folder] [/COMPRESSED] [/CONSTANT name] [/NOLOG] file.desc)"
              << std::endl;
    return 1;
  }
  OsFiles files;
  return tw::lib::runShelfwright(options, files, std::cerr);
}
