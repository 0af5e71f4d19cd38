// libFuzzer target of the standby server's command reader: any bytes as the lines the IDE
// sends (option lines, constants, the list and lookup requests), answered into /dev/null.
// COMPILE lines are left out: a compilation reads and writes the files the lines name, and
// the source reader has a target of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver.h"
#include "fuzzing.h"
#include "libraries.h"
#include "phases.h"
#include "standby.h"
#include "state.h"

using namespace tw::compiler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StartInput();
  gState.settings.STANDBY = true;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string input;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(start, end - start);
    if (CommandFields(line).front() != "COMPILE") input += line;
    start = end;
  }
  if (input.empty()) return 0;
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  if (!in) return 0;
  StandbyInput() = in;
  gState.error = ErrorState{};
  RunStandbyLoop();
  StandbyInput() = nullptr;
  std::fclose(in);
  // What the lines set goes, as after a compilation.
  ResetCompileSettings();
  return 0;
}
