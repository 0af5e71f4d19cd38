// Marks generated JavaScript async where it awaits: a line-based pass over text, no parser.
// Function boundaries come from unindented declaration lines, never from braces.
#pragma once
#include <string>
#include <string_view>

namespace tw::postprocessor {

enum class Status {
  Ok,
  OutOfMemory,  // "Error: Memory allocation failed"
};

// Rewrites `input` into `output` (replaced, never appended to). With `log` given, the
// diagnostics of --verbose are appended to it, line by line as the tool prints them.
// Every byte of the input that is not rewritten reaches the output unchanged, line ends and
// a missing final line end included.
Status postProcess(std::string_view input, std::string& output, std::string* log = nullptr);

}  // namespace tw::postprocessor
