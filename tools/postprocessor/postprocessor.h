// Marks generated JavaScript async where it awaits: a line-based pass over text, no parser.
// Function boundaries come from unindented declaration lines, never from braces.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tw::postprocessor {

enum class Status {
  Ok,
  OutOfMemory,  // "Error: Memory allocation failed"
};

// Receives the diagnostics of --verbose in order, in pieces of any size.
using LogSink = std::function<void(std::string_view text)>;

// Rewrites `input` into `output` (replaced, never appended to). With `log` given, the
// diagnostics of --verbose go to it, and the propagation runs pass by pass as they tell.
// Every byte of the input that is not rewritten reaches the output unchanged, line ends and
// a missing final line end included.
Status postProcess(std::string_view input, std::string& output, const LogSink* log = nullptr);
// The same, except that an output equal to the input is not copied: `unchanged` is set and
// `output` left empty.
Status postProcess(std::string_view input, std::string& output, bool& unchanged, const LogSink* log = nullptr);

}  // namespace tw::postprocessor
