/*
 * Gives tests whole-file access through readBytes and writeBytes, which throw on failure, and a
 * recursive copy that reports failure by its result. copyInstallation chooses the top-level names
 * and hands each one to copyEntry, which calls itself for subfolders. Both apply transient before
 * copying, so the same names are left out at every depth.
 */
#include "testsupport/files.h"

#include <sys/stat.h>

#include <cerrno>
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
  // stdio buffers the bytes, so a full disk may show only when fclose flushes them; its result
  // counts as much as fwrite's.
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

namespace {

bool transient(const std::string& name) {
  // ".a.tmp-1" is left out, while "a.tmp-1" is copied because it does not begin with a dot.
  return name == "Macro.out" || (name.size() > 1 && name[0] == '.' && name.find(".tmp-") != std::string::npos);
}

bool copyEntry(const std::string& from, const std::string& to) {
  struct stat st;
  // A missing source counts as copied, and so does a requested entry that never existed.
  if (::stat(from.c_str(), &st) != 0) return errno == ENOENT;
  // The file can vanish after the stat above, so a failed copy is an error only while the source
  // still exists.
  if (!S_ISDIR(st.st_mode)) return os::copyFile(from, to) || !os::pathExists(from);
  if (!os::createFolderChain(to)) return false;
  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(from, entries)) return false;
  for (const auto& entry : entries)
    if (!transient(entry.name) && !copyEntry(from + "/" + entry.name, to + "/" + entry.name)) return false;
  return true;
}

}  // namespace

bool copyInstallation(const std::string& to, const std::vector<std::string>& entries) {
  const std::string home = TW_HOME_DIR;
  std::vector<std::string> names = entries.empty() ? namesIn(home) : entries;
  if (!os::createFolderChain(to)) return false;
  for (const std::string& name : names)
    if (!transient(name) && !copyEntry(home + "/" + name, to + "/" + name)) return false;
  return true;
}

}  // namespace tw::test
