// A private folder for one test, removed with its content afterwards.
#pragma once
#include <string>

namespace tw::test {

class TempFolder {
 public:
  // Throws when no folder can be made, which fails the test that asked for it.
  explicit TempFolder(const std::string& prefix = "tw-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tw::test
