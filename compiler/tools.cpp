#include "tools.h"

#include <unistd.h>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler {

namespace {

bool IsExecutableFile(const std::string& path) {
  return os::isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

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

bool RunToolProcess(const ToolCommand& command, std::string* output, const ToolLineCallback& onLine) {
  if (output) output->clear();
  if (command.program.empty()) return false;
  os::ProcessOptions options;
  options.program = command.program;
  options.arguments = command.arguments;
  options.workingDirectory = command.workingDirectory;
  options.timeoutMs = command.timeoutMs;
  if (onLine) {
    options.onLine = [&onLine](std::string_view line) {
      onLine(line.size() > kToolLineLimit ? line.substr(0, kToolLineLimit) : line);
    };
  }
  os::ProcessResult result = os::runProcess(options);
  if (result.ok()) return true;
  if (!output) return false;
  if (result.status == os::ProcessStatus::CannotStart) {
    *output = "Can't execute: " + ToolCommandText(command);
    return false;
  }
  *output = std::move(result.output);
  for (char& c : *output)
    if (c == '\0') c = ' ';
  if (result.status == os::ProcessStatus::TimedOut) {
    if (!output->empty() && output->back() != '\n') output->push_back('\n');
    *output += SilentFailureText(command, result);
  } else if (output->empty()) {
    *output = SilentFailureText(command, result);
  }
  return false;
}

std::optional<std::string> FindTool(std::string_view name, std::string_view compilerFolder) {
  if (os::isAbsolutePath(compilerFolder)) {
    std::string local = os::combinePath(compilerFolder, name);
    if (IsExecutableFile(local)) return local;
  }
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
  if (!standby) return "Error: java optimizer\n" + std::string(output);
  std::string text = "ERROR\tJAVAOPTIMIZER\n";
  for (char c : output)
    if (c != '\r') text.push_back(c);
  text += "\nOUTPUT\tCOMPLETE\n";
  return text;
}

std::string CombinePath(std::string_view folder, std::string_view name) {
  return os::combinePath(folder, name);
}

std::string GetFilePart(std::string_view path) { return os::filePart(path); }
std::string GetPathPart(std::string_view path) { return os::pathPart(path); }
bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
bool IsAbsolutePath(std::string_view path) { return os::isAbsolutePath(path); }
bool FolderExists(const std::string& path) { return os::isFolder(path); }

bool CopyFileUtf8(const std::string& from, const std::string& to, std::string* error) {
  return os::copyFile(from, to, error);
}

bool DeleteFileUtf8(const std::string& path) { return os::deleteFile(path); }

bool CopyDirectoryTree(const std::string& from, const std::string& to, std::string* error) {
  std::string source = os::withoutTrailingSeparator(os::normalizeSeparators(from));
  std::string destination = os::withoutTrailingSeparator(os::normalizeSeparators(to));
  if (!os::isFolder(source)) {
    if (error) *error = source + ": no such folder";
    return false;
  }
  return os::copyFolder(source, destination, error);
}

bool WorkFolder::Create(std::string_view custom, std::string_view sourceFolder, std::string* error) {
  path_.clear();
  temporary_ = false;
  if (custom.empty()) {
    std::string made;
    if (!os::makeTempFolder("Tarnwick", made, error)) return false;
    path_ = os::withTrailingSeparator(made);
    temporary_ = true;
    return true;
  }
  std::string folder = os::combinePath(sourceFolder, custom);
  if (!os::createFolderChain(folder, error)) return false;
  path_ = os::withTrailingSeparator(folder);
  return true;
}

bool WorkFolder::Remove() {
  if (!temporary_ || path_.empty()) return false;
  bool ok = os::deleteFolder(os::withoutTrailingSeparator(path_));
  temporary_ = false;
  return ok;
}

}  // namespace tw::compiler
