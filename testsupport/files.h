// Whole-file reads and writes for test set-up; they throw where a test could not go on.
#pragma once
#include <string>

namespace tw::test {

std::string readBytes(const std::string& path);
// Written with stdio rather than the code under test, so that a fault there cannot hide.
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace tw::test
