/*
 * Ties a folder on disk to an object's lifetime; when the constructor throws, no destructor runs
 * and nothing is deleted.
 */
#include "testsupport/temp_folder.h"

#include <stdexcept>

#include "os/files.h"

namespace tw::test {

TempFolder::TempFolder(const std::string& prefix) {
  std::string error;
  if (!os::makeTempFolder(prefix, path_, &error)) throw std::runtime_error("no temp folder: " + error);
}

TempFolder::~TempFolder() { os::deleteFolder(path_); }

}  // namespace tw::test
