// The /CREATETESTFILE source: one call of every library command, to check the libraries.
#include <string>

#include "commands.h"
#include "libraries.h"
#include "messages.h"
#include "os/files.h"
#include "phases.h"
#include "types.h"

namespace tw::compiler {

namespace {

// Gives argument text that fits a parameter type, using the names TestSourceText declares at the
// top of its procedure, so a changed name must change in both. The default, a plain variable,
// serves every type without a case here.
const char* TestArgument(std::uint8_t type) {
  switch (type) {
    case TypeStructure: case TypeRuntimeStructure: return "TestStructure";
    case TypeString: return "a$";
    case TypeList: case TypeRuntimeList: return "List()";
    case TypeArray: case TypeRuntimeArray: return "Array()";
    case TypeMap: case TypeRuntimeMap: return "Map()";
    default: return "a";
  }
}

// These types take a place in parameterTypes but no argument in the written call, so
// TestSourceText skips them.
bool IsCompanion(std::uint8_t type) {
  return type == TypeRuntimeArrayStructure || type == TypeRuntimeListStructure ||
         type == TypeRuntimeMapStructure || type == TypeRuntimeStructureStructure ||
         type == TypeStructureCompanion;
}

}  // namespace

std::string TestSourceText() {
  std::string text =
      "Procedure TestProcedure()\n"
      "Dim Array(1)\n"
      "NewList List()\n"
      "NewMap Map()\n"
      "Structure TestStructure : a.i : EndStructure\n";
  SymbolList* list = LibraryCommandList();
  // With no command list the loop is skipped, and the result is still a whole procedure that holds
  // only the declarations.
  for (ListElement* e = list ? list->first : nullptr; e; e = e->next) {
    const auto* command = static_cast<const LibraryCommand*>(e);
    if ((command->fileFlags & (CmdInit | CmdEnd)) || (command->internalFlags & CmdCompileTime)) continue;
    text += SharedCommandName(*command);
    text += '(';
    // Follows the arguments written rather than i, since a skipped companion must leave no comma:
    // an array, its companion and a number give "Array(),a".
    bool first = true;
    for (int i = 0; i < command->parameterCount; ++i) {
      const std::uint8_t type = command->parameterTypes[i];
      if (IsCompanion(type)) continue;
      if (!first) text += ',';
      first = false;
      text += TestArgument(type);
    }
    text += ")\n";
  }
  text += "EndProcedure\n";
  return text;
}

int WriteTestSource(const std::string& path) {
  if (!os::writeFileAtomic(path, TestSourceText())) {
    PrintCompilerMessage("Test file '%s' creation failed.\n", path.c_str());
    return 0;
  }
  PrintCompilerMessage("Test file '%s' successfully created.\n", path.c_str());
  return 1;
}

}  // namespace tw::compiler
