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
// Copies the staged installation, or only its named top-level entries, into `to`. Tests run
// in parallel write into the installation (the compiler's Macro.out, hidden temporaries of
// atomic writes): those are left out, and a file that vanishes during the copy is skipped.
bool copyInstallation(const std::string& to, const std::vector<std::string>& entries = {});

}  // namespace tw::test
