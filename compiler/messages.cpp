/*
 * Keeps the numbered message texts and the single compile error, and prints warnings and the final
 * report. The SetCompileError functions look a text up, fill it in and pass it to Remember, which
 * freezes the message, the reading position and any expanding macro in gState.error; nothing is
 * printed at that moment. ReportCompileResult later turns that record into output whose form
 * depends on STANDBY and on whether the standby loop runs. Error number 0 means no error, and any
 * other value blocks later errors. All output goes through Standard(), so a stream set in gState
 * redirects it.
 */
#include "messages.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "messagetable.h"
#include "os/files.h"
#include "os/system.h"
#include "texthelpers.h"

namespace tw::compiler {

namespace {
// Texts replaced by a catalog live here for the whole process.
std::vector<std::string>& ReplacedTexts() {
  // Sized once and never grown, so a pointer from MessageText stays valid until that entry gets a
  // new text.
  static std::vector<std::string> texts(kMessageCount);
  return texts;
}
std::vector<bool>& Replaced() {
  static std::vector<bool> replaced(kMessageCount, false);
  return replaced;
}

std::FILE* Standard() { return gState.streams.standard ? gState.streams.standard : stdout; }

bool ConsoleShown() {
  if (gState.settings.QUIET) return false;
  // A negative value means not asked yet; the answer is then kept, so a later change of stream
  // does not repeat the isatty call.
  if (gState.streams.consoleIsTerminal < 0)
    gState.streams.consoleIsTerminal = ::isatty(fileno(Standard())) ? 1 : 0;
  return gState.streams.consoleIsTerminal == 1;
}

void Remember(int n, std::string message) {
  ErrorState& e = gState.error;
  e.number = n;
  e.message = CutUtf8(std::move(message), kErrorMessageMax);
  e.position = gState.line.readingPosition;
  e.inMacro = gState.macro.expanding && gState.macro.text;
  if (e.inMacro) {
    // The macro text is copied, so the report does not depend on what the macro buffer holds
    // later.
    e.macroText.assign(gState.macro.text, gState.macro.length);
    auto start = reinterpret_cast<std::uintptr_t>(gState.macro.text);
    auto at = reinterpret_cast<std::uintptr_t>(e.position);
    e.macroOffset = (e.position && at >= start && at <= start + gState.macro.length) ? at - start : 0;
  }
}

// The always flag lifts only the inactive-branch block; an error already set blocks in both cases.
bool ErrorBlocked(bool always) {
  return gState.error.number != 0 || (!always && gState.error.inactiveBranch);
}

// Where the expanded macro text goes: the compiler folder, or the per-user folder when the
// installation is read-only.
std::string MacroOutPath() {
  const std::string& folder = gState.paths.compilerFolder;
  // The file name is appended directly, so both folder strings must end with a separator.
  if (!folder.empty() && ::access(folder.c_str(), W_OK) == 0) return folder + "Macro.out";
  std::string user = os::userConfigFolder();
  os::createFolderChain(user);
  return user + "Macro.out";
}

// Works on a copy in which each \x01 becomes a line break, and returns the 1-based macro line of
// macroOffset. For "a\x01b\x01" with offset 2, the break at index 1 makes macroLine 2 and
// lineCount 2, while the one at index 3 ends the text and opens no further line.
int WriteMacroOut(const ErrorState& e, int& lineCount) {
  std::string text = e.macroText;
  int macroLine = 1;
  lineCount = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x01') continue;
    text[i] = '\n';
    if (i < e.macroOffset) ++macroLine;
    if (i + 1 < text.size()) ++lineCount;
  }
  os::writeFileAtomic(MacroOutPath(), text);
  return macroLine;
}
}  // namespace

void PrintCompilerMessage(const char* format, ...) {
  if (!ConsoleShown()) return;
  char buffer[kConsoleMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::fputs(buffer, Standard());
  std::fflush(Standard());
}

void WriteStandbyLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(Standard(), format, args);
  va_end(args);
}

void FlushStandardOutput() { std::fflush(Standard()); }

const char* MessageText(int n) {
  if (n < 0 || n >= kMessageCount) return "";
  return Replaced()[n] ? ReplacedTexts()[n].c_str() : kBuiltinMessages[n];
}

void SetMessageText(int n, const char* text) {
  if (n < 0 || n >= kMessageCount) return;
  // The text must not be null, as it is assigned to a std::string.
  ReplacedTexts()[n] = text;
  Replaced()[n] = true;
}

void RestoreBuiltinMessages() {
  // Only the flags are cleared; the replaced strings stay, so pointers taken from them earlier
  // still hold.
  for (int n = 0; n < kMessageCount; ++n) Replaced()[n] = false;
}

void SetCompileError(MessageNumber n) {
  if (ErrorBlocked(false)) return;
  Remember(n, MessageText(n));
}

void SetCompileErrorAlways(MessageNumber n) {
  if (ErrorBlocked(true)) return;
  Remember(n, MessageText(n));
}

void SetCompileErrorText(MessageNumber n, const char* text) {
  if (ErrorBlocked(false)) return;
  Remember(n, FillPlaceholders(MessageText(n), {text ? text : ""}));
}

void SetCompileErrorTexts(MessageNumber n, std::initializer_list<std::string_view> texts) {
  if (ErrorBlocked(false)) return;
  Remember(n, FillPlaceholders(MessageText(n), texts));
}

std::string FormatErrorPosition(const char* text, const char* file, int line, bool inResident) {
  if (inResident) return std::string(text) + " (in a resident file)";
  return std::string(text) + " (" + file + " line " + std::to_string(line) + ")";
}

void ReportCompileWarning(MessageNumber n, const char* text) {
  std::string message = text ? FillPlaceholders(MessageText(n), {text}) : MessageText(n);
  message = CutUtf8(std::move(message), kWarningMessageMax);
  int line = gState.line.currentLine + 1;
  // The plain form ignores WARNINGS; only the STANDBY form can be switched off by it.
  if (!gState.settings.STANDBY) {
    WriteStandbyLine("Warning: Line %d - %s\n", line, message.c_str());
    return;
  }
  if (!gState.settings.WARNINGS) return;
  WriteStandbyLine("WARNING\t%d\n", line);
  WriteStandbyLine("MESSAGE\t%s\n", message.c_str());
  if (!gState.line.readingIncludeName.empty())
    WriteStandbyLine("INCLUDEFILE\t%s\t%d\n", gState.line.readingIncludeName.c_str(), line);
  WriteStandbyLine("OUTPUT\tCOMPLETE\n");
  FlushStandardOutput();
}

// Counts the continuation starts at or before position, which relies on them being in ascending
// order. With starts at 100, 140 and 180, a position of 150 gives 2.
int ContinuationLineOf(const char* position) {
  const LinePosition& l = gState.line;
  if (!position) return 0;
  auto at = reinterpret_cast<std::uintptr_t>(position);
  int k = 0;
  int count = l.continuationCount < kMaxContinuationLines ? l.continuationCount : kMaxContinuationLines;
  while (k < count && reinterpret_cast<std::uintptr_t>(l.continuationStarts[k]) <= at) ++k;
  return k;
}

void ReportCompileResult() {
  ErrorState& e = gState.error;
  if (e.number == 0 || e.reportMark != 0) return;

  int macroLine = 0;
  int macroLines = 0;
  // macroOutHandled limits this to once per error. The old Macro.out goes even when no macro was
  // involved, so it cannot be taken for this error's text.
  if (!e.userError && !e.macroOutHandled) {
    e.macroOutHandled = true;
    os::deleteFile(MacroOutPath());
    if (e.inMacro) macroLine = WriteMacroOut(e, macroLines);
  }

  const LinePosition& l = gState.line;
  int k = ContinuationLineOf(e.position);
  std::string message = e.message;
  std::string includeName;
  int includeLine = 0;
  bool includeKept = false;
  int base = l.currentLine;
  if (l.includeFileLine >= 0) {
    includeLine = l.includeFileLine + k - l.continuationCount;
    if (gState.settings.STANDBY) {
      includeName = l.includeFileName;
      includeKept = true;
    } else {
      message = "in included file '" + l.includeFileName + "'\nLine " + std::to_string(includeLine) +
                " - " + message;
    }
    // k never exceeds continuationCount, so a base of -1 keeps the line negative, which selects
    // the plain report without a main line number below.
    base = -1;
  }
  int line = base + k - l.continuationCount;

  if (gState.settings.STANDBY && gState.standbyLoopRunning) {
    WriteStandbyLine("ERROR\tSYNTAX\t%d\n", line);
    WriteStandbyLine("MESSAGE\t%s\n", message.c_str());
    if (includeKept) WriteStandbyLine("INCLUDEFILE\t%s\t%d\n", includeName.c_str(), includeLine);
    // WriteMacroOut returns at least 1, so 0 means there is no macro to show. e.macroText still
    // has its \x01 marks because only a copy was converted.
    if (macroLine) {
      std::string text = e.macroText;
      for (char& c : text)
        if (c == '\x01') c = '\n';
      WriteStandbyLine("MACRO\t%d\t%d\n", macroLine, macroLines);
      WriteStandbyLine("%s\n", text.c_str());
      WriteStandbyLine("MACRO\tCOMPLETE\n");
    }
    WriteStandbyLine("OUTPUT\tCOMPLETE\n");
    FlushStandardOutput();
  } else if (gState.settings.STANDBY) {
    WriteStandbyLine("ERROR\t%s\n", message.c_str());
    FlushStandardOutput();
  } else {
    // An include-file error names its line inside the message; the main line is meaningless.
    if (line < 0) WriteStandbyLine("Error: %s\n", message.c_str());
    else WriteStandbyLine("Error: Line %d - %s\n", line, message.c_str());
    if (macroLine) WriteStandbyLine("at line %d of the expanded macro (Macro.out)\n", macroLine);
    FlushStandardOutput();
  }
  e.reportMark = 1;
}

}  // namespace tw::compiler
