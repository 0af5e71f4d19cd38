/*
 * Builds the table of constants a compilation starts with, from fixed values, the current settings
 * and the definitions given on the command line. DefineCommandLineConstant checks one definition
 * and stores it in gState; DefineCompilerConstants later turns the stored ones into typed values
 * behind the built-in ones. The finished table stays in a static list for FindCompilerConstant and
 * is also handed to the installed definer. Settings, command-line definitions and the definer must
 * therefore be in place before DefineCompilerConstants runs.
 */
#include "compilerconstants.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numbers.h"
#include "os/system.h"

#include "messages.h"
#include "symbols.h"

namespace tw::compiler {

namespace {

// Accepts one optional sign, digits and at most one dot: "-5" is an integer, "5." and ".5" are
// floats, while "1e5", "-" and an empty value are not numbers. isFloat has a meaning only when the
// result is true.
bool IsNumber(std::string_view v, bool& isFloat) {
  std::size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
  int dots = 0, digits = 0;
  for (; i < v.size(); ++i) {
    if (v[i] == '.') ++dots;
    else if (v[i] >= '0' && v[i] <= '9') ++digits;
    else return false;
  }
  isFloat = dots == 1;
  return digits > 0 && dots <= 1;
}
}  // namespace

// Returns the caller's result on success and 0 on failure; with STANDBY set, a failure prints
// nothing.
int DefineCommandLineConstant(const char* switchText, const char* definition, int result) {
  const bool show = !gState.settings.STANDBY;
  std::string_view d = definition ? definition : "";
  std::size_t equals = d.find('=');
  if (!definition || equals == std::string_view::npos) {
    if (show) WriteStandbyLine("Error in constant definition: %s.\n", definition ? definition : "no value specified");
    return 0;
  }
  std::string name(d.substr(0, equals));
  if (name.empty()) {
    if (show) WriteStandbyLine("A constant name must be specified after %s.\n", switchText ? switchText : "");
    return 0;
  }
  // Every built-in is protected: a second definition with another value could only fail.
  for (const BuiltinConstant& builtin : BuiltinConstantValues()) {
    if (NamesEqual(builtin.name.c_str(), name.c_str())) {
      if (show) WriteStandbyLine("Can't define a value for a built-in constant: %s\n", name.c_str());
      return 0;
    }
  }
  // The split is at the first equals sign, so "A=b=c" gives A the value "b=c", and "A=" gives it
  // an empty string.
  CommandLineConstant c{name, std::string(d.substr(equals + 1)), CommandLineConstant::String};
  bool isFloat = false;
  if (IsNumber(c.value, isFloat)) c.kind = isFloat ? CommandLineConstant::Float : CommandLineConstant::Integer;
  // Kept until the constants table defines them with the built-in mark.
  gState.commandLineConstants.push_back(std::move(c));
  return result;
}

namespace {
ConstantDefiner gDefiner = nullptr;

// Fills real as well as integer, so either field can be read; kind keeps its default.
BuiltinConstant Int(const char* name, std::int64_t v) {
  BuiltinConstant c;
  c.name = name;
  c.integer = v;
  c.real = static_cast<double>(v);
  return c;
}
BuiltinConstant Text(const char* name, std::string v) {
  BuiltinConstant c;
  c.name = name;
  c.kind = BuiltinConstant::String;
  c.text = std::move(v);
  return c;
}
}  // namespace

std::vector<BuiltinConstant>& CompilerConstants() {
  static std::vector<BuiltinConstant> constants;
  return constants;
}

void SetConstantDefiner(ConstantDefiner definer) { gDefiner = definer; }

// Null when the name is not in the table, which is empty until DefineCompilerConstants runs. The
// pointer refers into the table, so don't keep it across another run.
const BuiltinConstant* FindCompilerConstant(std::string_view name) {
  std::string n(name);
  for (const BuiltinConstant& c : CompilerConstants())
    if (NamesEqual(c.name.c_str(), n.c_str())) return &c;
  return nullptr;
}

// Reads the local wall clock as if it were UTC: at one hour ahead of UTC, now = 0 gives 3600.
std::int64_t CompilerDateValue(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::int64_t>(timegm(&local));
}

// Decides the type from the text alone; the kind stored with the definition is not passed in.
BuiltinConstant CommandLineConstantValue(const std::string& name, const std::string& value) {
  BuiltinConstant c;
  c.name = name;
  bool isFloat = false;
  if (!IsNumber(value, isFloat)) {
    c.kind = BuiltinConstant::String;
    c.text = value;
    return c;
  }
  if (isFloat) {
    c.kind = BuiltinConstant::Float;
    c.real = std::strtod(value.c_str(), nullptr);
    c.integer = SaturatedTruncate(c.real);
    return c;
  }
  // strtoll reports overflow only through errno and leaves it alone on success, so an old ERANGE
  // must be cleared first. 9223372036854775807 still fits; one more becomes a string.
  errno = 0;
  long long v = std::strtoll(value.c_str(), nullptr, 10);
  if (errno == ERANGE) {
    // Beyond 64 bits the digits are kept as text rather than silently clamped.
    c.kind = BuiltinConstant::String;
    c.text = value;
    return c;
  }
  c.integer = v;
  c.real = static_cast<double>(v);
  return c;
}

std::vector<BuiltinConstant> BuiltinConstantValues() {
  const CompilerSettings& s = gState.settings;
  std::vector<BuiltinConstant> list;
  list.push_back(Int("QV_Compiler_OS", 5));
  list.push_back(Int("QV_Compiler_Processor", 5));
  list.push_back(Int("QV_Compiler_Backend", 0));
  list.push_back(Int("QV_Compiler_Date", CompilerDateValue(static_cast<std::time_t>(os::unixTimeSeconds()))));
  list.push_back(Int("QV_Compiler_Debugger", s.DEBUGGER ? 1 : 0));
  list.push_back(Int("QV_Compiler_LineNumbering", s.ONERROR ? 1 : 0));
  list.push_back(Int("QV_Compiler_Optimizer", s.OPTIMIZEJS ? 1 : 0));
  list.push_back(Int("QV_Compiler_DPIAware", s.DPIAWARE ? 1 : 0));
  list.push_back(Int("QV_Compiler_Line", 1));
  list.push_back(Int("QV_Compiler_EnumerationValue", 0));
  list.push_back(Int("QV_Compiler_InlineJavaScript", 0));
  list.push_back(Int("QV_Compiler_32Bit", 0));
  list.push_back(Int("QV_Compiler_64Bit", 1));
  // ANDROID wins when both settings are on.
  list.push_back(Int("QV_Compiler_App", s.ANDROID ? 1 : s.IOS ? 2 : 0));
  list.push_back(Int("QV_Compiler_Version", 400));
  for (const char* name : {"QV_Compiler_File", "QV_Compiler_FilePath", "QV_Compiler_Filename", "QV_Compiler_Home",
                           "QV_Compiler_Procedure", "QV_Compiler_Module"})
    list.push_back(Text(name, ""));
  list.push_back(Int("QV_Compiler_EnableExplicit", 0));
  list.push_back(Int("QV_Compiler_IsMainFile", 1));
  list.push_back(Int("QV_Compiler_IsIncludeFile", 0));
  list.push_back(Text("Null$", "!_QV_NullConstant_!"));
  return list;
}

void DefineCompilerConstants() {
  gState.debuggerMark = gState.settings.DEBUGGER;
  std::vector<BuiltinConstant>& list = CompilerConstants();
  // Assigning replaces the old contents, so a repeated run does not duplicate entries.
  list = BuiltinConstantValues();
  for (const CommandLineConstant& c : gState.commandLineConstants)
    list.push_back(CommandLineConstantValue(c.name, c.value));
  // Without a definer only the table is filled.
  if (gDefiner)
    for (const BuiltinConstant& c : list) gDefiner(c);
}

}  // namespace tw::compiler
