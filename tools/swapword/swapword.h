// swapword: replaces every occurrence of a string in a text file.
#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tw::swapword {

// Left to right, case-sensitive, without overlaps; inserted text is not scanned again.
// An empty search text changes nothing.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// Runs the tool on its arguments (without the program name); returns the exit code.
int runSwapWord(const std::vector<std::string>& arguments, std::ostream& console);

}  // namespace tw::swapword
