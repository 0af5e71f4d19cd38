// The compiler's global state, one struct per concern, gathered in one CompilerState so that
// what a compilation resets is one visible step (ResetCompilation in driver.cpp).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "settings.h"

namespace tw::compiler {

// The version text names the system and processor the compiler runs on; the IDE reads both
// out of it to match compilers with targets.
#if defined(_WIN32)
#define TW_BANNER_OS "Windows"
#elif defined(__APPLE__)
#define TW_BANNER_OS "MacOS"
#else
#define TW_BANNER_OS "Linux"
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define TW_BANNER_CPU "x64"
#elif defined(__i386__) || defined(_M_IX86)
#define TW_BANNER_CPU "x86"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define TW_BANNER_CPU "ARM64"
#elif defined(__powerpc__) || defined(__ppc__)
#define TW_BANNER_CPU "PowerPC"
#else
#define TW_BANNER_CPU "other"
#endif
inline constexpr const char* kCompilerBanner = "Tarnwick 4.00 (" TW_BANNER_OS " - " TW_BANNER_CPU ")";
#undef TW_BANNER_OS
#undef TW_BANNER_CPU
inline constexpr int kMaxContinuationLines = 512;

// Where the statement being compiled stands, kept by the source reader and the lexer and
// read by the error report to name the physical line of an error.
struct LinePosition {
  // The lexer's reading position inside the current logical line (or macro expansion).
  const char* readingPosition = nullptr;
  // 0-based first physical line of the current statement in the current file; -1: no line.
  std::int32_t currentLine = -1;
  // Where each continuation line of the current logical line begins.
  std::array<const char*, kMaxContinuationLines> continuationStarts{};
  std::int32_t continuationCount = 0;
  // Line within the include file being processed, -1 when in the main file.
  std::int32_t includeFileLine = -1;
  std::string includeFileName;
  // The include file whose lines are being compiled, empty in the main file; warnings name it.
  std::string readingIncludeName;
};

// The macro expansion in progress, kept by the macro expander.
struct MacroPosition {
  bool expanding = false;
  const char* text = nullptr;  // the expansion text (code-1 bytes separate its lines)
  std::size_t length = 0;
};

// The first error of a compilation; later errors change nothing.
struct ErrorState {
  int number = 0;  // 0: none
  std::string message;
  const char* position = nullptr;  // reading position when the error was set
  int reportMark = 0;              // 0 not reported, 1 reported, 2 reported by a tool failure
  bool userError = false;          // raised by CompilerError: no Macro.out
  bool inactiveBranch = false;     // inside an inactive CompilerIf/CompilerSelect branch
  // The macro expansion active when the error was set.
  bool inMacro = false;
  std::string macroText;
  std::size_t macroOffset = 0;
  bool macroOutHandled = false;  // Macro.out deleted/written once per compilation
};

struct CompilerPaths {
  std::string home;            // the installation folder, with a final "/"
  std::string compilerFolder;  // home + "compilers/"
  std::string sourceFolder;    // relative paths of one compilation resolve here, final "/"
};

// Where messages go; tests point these at their own streams.
struct OutputStreams {
  std::FILE* standard = nullptr;  // null: stdout
  // Console messages are shown only on a terminal; -1: ask isatty on first use.
  int consoleIsTerminal = -1;
};

struct CommandLineConstant {
  std::string name;
  std::string value;
  enum Kind { Integer, Float, String } kind = String;
};

struct CompilerState {
  CompilerSettings settings;
  CompilerPaths paths;
  ErrorState error;
  LinePosition line;
  MacroPosition macro;
  OutputStreams streams;

  std::vector<std::string> subsystemNames;  // /SUBSYSTEM and -i, in order
  std::vector<CommandLineConstant> commandLineConstants;
  bool standbyLoopRunning = false;
  int noOutputCounter = 0;  // output is dropped while above 0
  bool appBuild = false;
  bool debuggerMark = false;  // the code generators' debugger support, from DEBUGGER
  std::int32_t totalLines = 0;

  // Derived per compilation by CompileProgram.
  std::string fullOutputPath;
  std::string workFolder;
  std::string appFolder;
  bool reuseAppFolder = false;  // the app folder existed: its platform is not added again
  std::string outputFolder;
};

extern CompilerState gState;

}  // namespace tw::compiler
