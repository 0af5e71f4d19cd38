/*
 * Runs external tools for the compiler and turns their failures into messages and a compile error.
 * RunPostProcessor is the main path: PostProcessorCommand locates the tool through FindTool,
 * RunToolProcess runs it and collects its output, and ReportToolFailure prints that output and
 * marks the compilation as failed. The driver steps share gState and the compile error, and both
 * RunPostProcessor and CopyJavaScriptToOutput do nothing once an error is set.
 */
#include "tools.h"

#include <unistd.h>

#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "state.h"

namespace tw::compiler {

namespace {

// The file type is tested too, because a directory can also pass the X_OK check.
bool IsExecutableFile(const std::string& path) {
  return os::isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// Stands in for the explanation a tool did not print. A limit of 5000 ms reads "5 seconds", one of
// 1500 reads "1500 ms". For a signaled process exitCode holds the signal number.
std::string SilentFailureText(const ToolCommand& command, const os::ProcessResult& result) {
  std::string name = os::filePart(command.program);
  switch (result.status) {
    case os::ProcessStatus::TimedOut:
      return "'" + name + "' did not end within " +
             (command.timeoutMs % 1000 == 0 ? std::to_string(command.timeoutMs / 1000) + " seconds"
                                            : std::to_string(command.timeoutMs) + " ms") +
             " and was stopped.";
    case os::ProcessStatus::Signaled:
      return "'" + name + "' was stopped by signal " + std::to_string(result.exitCode) + ".";
    default:
      return "'" + name + "' ended with exit code " + std::to_string(result.exitCode) + ".";
  }
}

}  // namespace

std::string ToolCommandText(const ToolCommand& command) {
  // A prepared text wins over the parts. The result is only for display; RunToolProcess hands the
  // arguments over as a list, so the quoting here has no effect on what the tool receives.
  if (!command.text.empty()) return command.text;
  std::string text = "\"" + command.program + "\"";
  for (const std::string& a : command.arguments) {
    text.push_back(' ');
    if (a.empty() || a.find_first_of(" \t") != std::string::npos)
      text += "\"" + a + "\"";
    else
      text += a;
  }
  return text;
}

bool RunToolProcess(const ToolCommand& command, std::string* output, const ToolLineCallback& onLine,
                    ToolRun* run) {
  // Both results are reset before the first return, so a caller never reads values left from an
  // earlier run.
  if (output) output->clear();
  if (run) *run = ToolRun{};
  if (command.program.empty()) return false;
  os::ProcessOptions options;
  options.program = command.program;
  options.arguments = command.arguments;
  options.workingDirectory = command.workingDirectory;
  options.timeoutMs = command.timeoutMs;
  if (onLine) {
    // The callback is captured by reference, which holds because it outlives options, a local of
    // this call.
    options.onLine = [&onLine](std::string_view line) {
      onLine(line.size() > kToolLineLimit ? line.substr(0, kToolLineLimit) : line);
    };
  }
  os::ProcessResult result = os::runProcess(options);
  // Filled before the success return, so the flags are valid for good and failed runs alike.
  if (run) {
    run->started = result.status != os::ProcessStatus::CannotStart;
    run->printed = !result.output.empty() || result.status == os::ProcessStatus::TimedOut;
  }
  // On success the tool's printed text is dropped and output stays empty.
  if (result.ok()) return true;
  if (!output) return false;
  if (result.status == os::ProcessStatus::CannotStart) {
    *output = "Can't execute: " + ToolCommandText(command);
    return false;
  }
  *output = std::move(result.output);
  // The text is later passed on as a C string, which would end at the first NUL.
  for (char& c : *output)
    if (c == '\0') c = ' ';
  if (result.status == os::ProcessStatus::TimedOut) {
    // What the tool printed before the time limit is kept, and the notice starts on a line of its
    // own.
    if (!output->empty() && output->back() != '\n') output->push_back('\n');
    *output += SilentFailureText(command, result);
  } else if (output->empty()) {
    *output = SilentFailureText(command, result);
  }
  return false;
}

std::optional<std::string> FindTool(std::string_view name, std::string_view compilerFolder) {
  // A relative or empty folder is skipped, so the lookup does not depend on the current directory.
  if (os::isAbsolutePath(compilerFolder)) {
    std::string local = os::combinePath(compilerFolder, name);
    if (IsExecutableFile(local)) return local;
  }
  // A name with a slash is a path, not something to search for on PATH.
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  return os::findProgram(name);
}

ToolCommand PostProcessorCommand(std::string_view compilerFolder, std::string_view javascript,
                                 std::string_view workFolder) {
  ToolCommand command;
  std::optional<std::string> found = FindTool("twpostprocessor", compilerFolder);
  // A tool that is not there still gets a path, so the failure names where it was looked for.
  command.program = found ? *found : os::combinePath(compilerFolder, "twpostprocessor");
  command.arguments = {"--input", std::string(javascript), "--output", std::string(javascript)};
  command.workingDirectory = std::string(workFolder);
  command.text = "\"" + command.program + "\" --input \"" + std::string(javascript) +
                 "\" --output \"" + std::string(javascript) + "\"";
  return command;
}

std::string ToolFailureText(std::string_view output, bool standby) {
  if (!standby) {
    std::string text = "Error: java optimizer\n" + std::string(output);
    // back() is valid even for empty output, because the heading line is already in the text.
    if (text.back() != '\n') text.push_back('\n');
    return text;
  }
  std::string text = "ERROR\tJAVAOPTIMIZER\n";
  for (char c : output)
    if (c != '\r') text.push_back(c);
  text += "\nOUTPUT\tCOMPLETE\n";
  return text;
}

void ReportToolFailure(std::string_view output) {
  bool standby = gState.settings.STANDBY;
  std::string text = ToolFailureText(output, standby);
  // The text goes in as an argument and not as the format, so a "%" printed by the tool is kept as
  // it is.
  WriteStandbyLine("%s", text.c_str());
  FlushStandardOutput();
  // An error that is already set stays in place, since it is closer to the cause than this general
  // one.
  if (!CompileErrorIsSet() && !gState.error.inactiveBranch) SetCompileError(MsgCannotCreateExecutable);
  gState.error.reportMark = 2;
}

void RunPostProcessor(const std::string& javaScriptFile) {
  // Nothing to rewrite when the file could not be written; that error is the one to show.
  if (CompileErrorIsSet()) return;
  ToolCommand command =
      PostProcessorCommand(gState.paths.compilerFolder, javaScriptFile, os::pathPart(javaScriptFile));
  std::string output;
  if (!RunToolProcess(command, &output)) ReportToolFailure(output);
}

bool CopyJavaScriptToOutput(const std::string& from, const std::string& to) {
  if (CompileErrorIsSet()) return false;
  std::string error;
  if (os::copyFile(from, to, &error, os::Durability::Unsynced)) return true;
  SetCompileErrorText(MsgCompilerDirectiveText,
                      ("Can't copy the JavaScript file to the output folder (" + error + ").").c_str());
  return false;
}

}  // namespace tw::compiler
