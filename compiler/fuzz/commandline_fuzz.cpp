// libFuzzer target of the compiler's command line: the input's NUL- or LF-separated parts as
// the arguments, read as the compiler reads them at start-up (its texts go to /dev/null).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commandline.h"
#include "driver.h"
#include "fuzzing.h"
#include "state.h"

using namespace tw::compiler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StartInput();
  std::vector<std::string> parts{"twcompiler"};
  std::string part;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0 || data[i] == '\n') {
      if (i < size || !part.empty()) parts.push_back(part);
      part.clear();
      if (parts.size() > 64) break;
    } else {
      part.push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> argv;
  for (const std::string& p : parts) argv.push_back(p.c_str());
  argv.push_back(nullptr);
  const int ok = ParseCompilerCommandLine(static_cast<int>(parts.size()), argv.data());
  // Accepted means there is something to do: a source, the standby loop or a test file.
  const CompilerSettings& s = gState.settings;
  if (ok && !s.SOURCE && !s.STANDBY && !s.CREATETESTFILE) std::abort();
  gState.subsystemNames.clear();
  gState.commandLineConstants.clear();
  gState.settings = CompilerSettings{};
  return 0;
}
