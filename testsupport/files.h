// Whole-file reads and writes for test set-up; they throw where a test could not go on.
#pragma once
#include <string>
#include <vector>

namespace tw::test {

std::string readBytes(const std::string& path);
// Written with stdio rather than the code under test, so that a fault there cannot hide.
void writeBytes(const std::string& path, const std::string& bytes);
// The names in a folder in listing order; none where it cannot be listed.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace tw::test
