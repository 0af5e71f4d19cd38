// Compiler messages: console messages, standard-output lines, the first-error state,
// warnings and the final error report.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "messagelist.h"
#include "state.h"

namespace tw::compiler {

inline constexpr int kMessageCount = 370;  // numbers 0..369
inline constexpr std::size_t kConsoleMessageMax = 2046;
inline constexpr std::size_t kWarningMessageMax = 515;
inline constexpr std::size_t kErrorMessageMax = 547;

// Progress and information: dropped with QUIET or when standard output is no terminal.
void PrintCompilerMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Protocol lines, argument-check messages, warnings and error reports; never silenced.
void WriteStandbyLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FlushStandardOutput();

// The current text of message n (built-in or from a catalog); "" for numbers without text.
const char* MessageText(int n);
void SetMessageText(int n, const char* text);
// Every text back to its built-in English form.
void RestoreBuiltinMessages();

// Only the first error of a compilation counts; ignored inside an inactive branch.
void SetCompileError(MessageNumber n);
// As SetCompileError, also inside an inactive branch (compiler-directive checks).
void SetCompileErrorAlways(MessageNumber n);
// The text of message n formatted with one text argument.
void SetCompileErrorText(MessageNumber n, const char* text);
// For the few texts with several placeholders: each "%s" in turn gets the next text.
void SetCompileErrorTexts(MessageNumber n, std::initializer_list<std::string_view> texts);
inline bool CompileErrorIsSet() { return gState.error.number != 0; }

// "%s (in a resident file)" or "%s (%s line %d)" with the declaration's file and 1-based line.
std::string FormatErrorPosition(const char* text, const char* file, int line, bool inResident);

// Never sets the error. text may be null (the message is entry n as it stands).
void ReportCompileWarning(MessageNumber n, const char* text);
// The final report; prints nothing when no error is set or it was already reported.
void ReportCompileResult();

}  // namespace tw::compiler
