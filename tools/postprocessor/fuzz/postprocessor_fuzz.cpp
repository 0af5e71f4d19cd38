// libFuzzer target of twpostprocessor's pass: any bytes as the JavaScript it reads. The pass
// only inserts "async " and "await ", gives the same text with and without its diagnostics,
// and says unchanged exactly when the text comes out as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "postprocessor.h"

using namespace tw::postprocessor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string quiet;
  bool unchanged = false;
  if (postProcess(input, quiet, unchanged) != Status::Ok) std::abort();
  if (unchanged) quiet = std::string(input);
  std::string traced, trace;
  const LogSink log = [&](std::string_view text) { trace += text; };
  if (postProcess(input, traced, &log) != Status::Ok) std::abort();
  if (traced != quiet) std::abort();
  if (quiet.size() < input.size() || (quiet.size() - input.size()) % 6 != 0) std::abort();
  if (unchanged != (quiet == input)) std::abort();
  return 0;
}
