// The compiler's command line.
#pragma once

namespace tw::compiler {

inline constexpr const char* kQuickHelpSwitch = "/?";

// Clears every setting, then reads the switches left to right. 0 means the process ends with
// exit code 1 (usage, version, an unknown switch or a failed check).
int ParseCompilerCommandLine(int argc, const char* const* argv);

// Appends a subsystem name; without one prints an error and parsing goes on.
void AddSubsystemSwitch(const char* name);

void PrintVersionLine();
void PrintUsage();

}  // namespace tw::compiler
