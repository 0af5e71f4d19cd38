#include "testsupport/files.h"

#include <cstdio>
#include <stdexcept>

#include "os/files.h"

namespace tw::test {

std::string readBytes(const std::string& path) {
  std::string text;
  if (!os::readFile(path, text)) throw std::runtime_error("cannot read " + path);
  return text;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<os::FolderEntry> entries;
  os::listFolder(folder, entries);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace tw::test
