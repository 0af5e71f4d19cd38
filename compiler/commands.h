// Calls of library commands: the choice of an argument-count variant, the JavaScript name
// ("tarn_" + command, "_DEBUG" with the debugger), "await" for asynchronous commands, the
// use marks and the deprecation warning.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "libraries.h"
#include "messages.h"

namespace tw::compiler {

// One written argument of a call, compiled.
struct CallArgument {
  std::string text;
  bool isString = false;
  bool isFloat = false;
  // What goes to the companion position of an array, list or map (the element structure's
  // constructor name); empty passes "null".
  std::string companion;
};

// The number of parameter positions of `command` that `argumentCount` written arguments
// fill (a structure, runtime array, list, map or structure argument also fills its
// companion position); -1 when they do not fill the parameters exactly.
int ParameterPositionsFilled(const LibraryCommand& command, int argumentCount);

// The command itself when it takes `argumentCount` parameters, else the first of the
// variants stored behind it with that count; none when nothing fits.
LibraryCommand* SelectCommandVariant(LibraryCommand* command, int argumentCount);

// The command a variant belongs to: the nearest record before it without the variant flag.
const LibraryCommand* VariantBase(const LibraryCommand* command);
// The name a command and its variants share: the base's name, or for a variant without a
// base its name without the trailing variant number.
std::string_view SharedCommandName(const LibraryCommand& command);

// "tarn_" + the shared name, with "_DEBUG" when the debugger is on and the command has a
// debugger variant.
std::string CommandJavaScriptName(const LibraryCommand& command, bool debugger);

// "name(a,b)" with "await " in front for asynchronous callees; "0" in scan mode.
std::string EmitCallText(std::string_view name, const std::vector<std::string>& arguments, bool async,
                         bool scanMode = false);

// Counts one use outside scan mode: the library is marked used and a deprecated command
// gives its warning.
void NoteCommandUse(LibraryCommand& command, bool scanMode);

// The whole call text of the command `name` with its arguments already compiled. Picks the
// variant for the number of arguments (error 49 when none fits). A command of the debugger
// functions compiles to "0" without the debugger. False when an error is set.
bool CompileLibraryCommandCall(LibraryCommand& command, const std::vector<CallArgument>& arguments,
                               std::string& text, bool scanMode = false);

// The expression compiler's hook for a name followed by "(": a library command is compiled
// into Expression() (arguments scanned, the variant chosen, each argument compiled in the
// mode of its parameter); other names go to the hook that was installed before.
bool CompileCommandOperand(const std::string& name, bool modulePrefix);
// Installs CompileCommandOperand and the command use marks into the expression compiler.
void InstallCommandCallHooks();

}  // namespace tw::compiler
