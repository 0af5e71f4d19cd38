// A private folder for one test, removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "os/files.h"

namespace tw::os {

class TempFolder {
 public:
  TempFolder() {
    std::string error;
    // A failure is recorded but does not stop the test.
    EXPECT_TRUE(makeTempFolder("tw-os-test-", path_, &error)) << error;
  }
  ~TempFolder() {
    // An empty path means that no folder was made.
    if (!path_.empty()) deleteFolder(path_);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // Joins the strings only; nothing is created.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tw::os
