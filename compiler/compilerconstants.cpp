#include "compilerconstants.h"

#include <string>
#include <string_view>

#include "messages.h"
#include "symbols.h"

namespace tw::compiler {

namespace {
// Names a program can test but never set from outside.
constexpr const char* kProtectedNames[] = {
    "QV_Compiler_OS", "QV_Compiler_Processor", "QV_Compiler_Backend", "QV_Compiler_Date",
    "QV_Compiler_Debugger", "QV_Compiler_LineNumbering", "QV_Compiler_Optimizer",
    "QV_Compiler_Line", "QV_Compiler_EnumerationValue", "QV_Compiler_InlineJavaScript",
    "QV_Compiler_32Bit", "QV_Compiler_64Bit", "QV_Compiler_ExecutableFormat",
    "QV_Compiler_InlineAssembly", "QV_Compiler_Unicode", "QV_Compiler_Thread",
    "QV_Compiler_Version", "QV_Compiler_File", "QV_Compiler_FilePath", "QV_Compiler_Filename",
    "QV_Compiler_Home", "QV_Compiler_Procedure", "QV_Compiler_Module",
    "QV_Compiler_EnableExplicit", "QV_Compiler_IsMainFile", "QV_Compiler_IsIncludeFile",
    "QV_Compiler_DPIAware", "Null$",
};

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
  for (const char* p : kProtectedNames) {
    if (NamesEqual(p, name.c_str())) {
      if (show) WriteStandbyLine("Can't define a value for a built-in constant: %s\n", name.c_str());
      return 0;
    }
  }
  CommandLineConstant c{name, std::string(d.substr(equals + 1)), CommandLineConstant::String};
  bool isFloat = false;
  if (IsNumber(c.value, isFloat)) c.kind = isFloat ? CommandLineConstant::Float : CommandLineConstant::Integer;
  // Kept until the constants table defines them with the built-in mark.
  gState.commandLineConstants.push_back(std::move(c));
  return result;
}

void DefineCompilerConstants() {
  // Does nothing yet: the built-in constants arrive with the constants table.
}

}  // namespace tw::compiler
