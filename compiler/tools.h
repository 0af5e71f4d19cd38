// Child tools of the compiler (post-processor, icon maker, app tools), the report of a failed
// tool, and the file and folder helpers of the output steps.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

// Long enough for a large post-processor run; a tool that hangs is killed at the limit.
inline constexpr int kToolTimeoutMs = 300000;
// Longer lines are cut before they reach a line callback.
inline constexpr std::size_t kToolLineLimit = 4095;

struct ToolCommand {
  std::string program;  // a path; a bare name is looked up on PATH only
  std::vector<std::string> arguments;
  std::string text;     // the command as messages show it; empty: built from the parts
  std::string workingDirectory;  // empty: the compiler's
  int timeoutMs = kToolTimeoutMs;
};

using ToolLineCallback = std::function<void(std::string_view line)>;

// How a run went, for callers whose message depends on it (a tool that is missing or
// printed nothing means something else than one that explained its failure).
struct ToolRun {
  bool started = false;
  bool printed = false;  // also set for a tool stopped at its time limit: the output says so
};

// The command as messages show it: the program and every argument that holds a blank or is
// empty between double quotes.
std::string ToolCommandText(const ToolCommand& command);

// Runs the tool with its standard output and error on one pipe and no standard input.
// True for exit code 0. Otherwise, with `output` given, it receives what the tool printed
// (NUL bytes as blanks) or, when the tool printed nothing, a text that says why it failed;
// a tool that cannot start gives "Can't execute: <command>". The callback gets each
// complete line (without its LF, a CR kept, at most kToolLineLimit bytes) as it arrives.
bool RunToolProcess(const ToolCommand& command, std::string* output,
                    const ToolLineCallback& onLine = {}, ToolRun* run = nullptr);

// A tool of the installation: "<compilerFolder><name>" when that is an executable file,
// else the first match on PATH (never the current folder).
std::optional<std::string> FindTool(std::string_view name, std::string_view compilerFolder);

// "twpostprocessor" --input <js> --output <js>, run in the work folder.
ToolCommand PostProcessorCommand(std::string_view compilerFolder, std::string_view javascript,
                                 std::string_view workFolder);

// What a failed tool prints: the standby block or the command-line form.
std::string ToolFailureText(std::string_view output, bool standby);

// The driver's steps. The post-processor rewrites the JavaScript file in place; a failure
// (also one that printed nothing) is reported and fails the compilation.
void RunPostProcessor(const std::string& javaScriptFile);
void ReportToolFailure(std::string_view output);
// Copies the finished JavaScript file into the output folder; a failure names the file.
bool CopyJavaScriptToOutput(const std::string& from, const std::string& to);

}  // namespace tw::compiler
