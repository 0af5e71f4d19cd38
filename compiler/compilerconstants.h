// Constants defined from outside the source: /CONSTANT and the standby CONSTANT line.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

// One constant that a compilation starts with: a built-in or a /CONSTANT definition.
struct BuiltinConstant {
  enum Kind { Integer, Float, String };
  std::string name;
  Kind kind = Integer;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
};

// Returns result on success, 0 on failure. The messages are printed outside standby mode
// only; switchText is empty for the standby line.
int DefineCommandLineConstant(const char* switchText, const char* definition, int result);

// The built-in constants of every compilation, then the /CONSTANT definitions; each goes
// to the constants table through the definer hook (kept in CompilerConstants() as well).
void DefineCompilerConstants();
// The built-ins alone, in definition order, with the values the settings give.
std::vector<BuiltinConstant> BuiltinConstantValues();
std::vector<BuiltinConstant>& CompilerConstants();
// Null when no constant of that name (without regard to case) was defined.
const BuiltinConstant* FindCompilerConstant(std::string_view name);
// Where the constants table takes each definition; set by the constants table.
using ConstantDefiner = void (*)(const BuiltinConstant&);
void SetConstantDefiner(ConstantDefiner definer);

// The typed value of a /CONSTANT text: a number after an optional sign with digits and at
// most one '.', else a string. Integers are read as 64-bit.
BuiltinConstant CommandLineConstantValue(const std::string& name, const std::string& value);

// Local wall-clock time read as seconds since 1970 as if it were universal time.
std::int64_t CompilerDateValue(std::time_t now);

}  // namespace tw::compiler
