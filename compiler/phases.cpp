// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include <cstdint>
#include <cstdlib>

#include "expressions.h"
#include "messages.h"
#include "os/files.h"
#include "standby.h"
#include "state.h"

namespace tw::compiler {

// The parser: no block is open yet.
void CheckUnclosedBlocks() {}

// Declarations: no table exists yet.
void InitSymbolTables() {}
void RemoveCompilationEntries() {}
void ResetComponentState() { ResetExpressionCompiler(); }
void ResetMacroExpansion() {}

// Resident files: not written yet.
void WriteResidentFile(const std::string&) {}

// Apps: not built yet.
void BuildApp(const std::string&) {}
void ReportAppProgress(int) {}
bool RunCordovaCreate(const std::string&) { return true; }
void CreateAppIcons() {}
void BuildAppProject() {}

// The standby answers over tables that do not exist yet (the command table's walks are in
// standbytables.cpp): the only constants are those given from outside, which wait in the
// compiler state.
void VisitImportedFunctions(const std::function<void(const ListedImport&)>&) {}
void VisitStructures(const std::function<void(const ListedStructure&)>&) {}
std::optional<ListedStructure> FindListedStructure(std::string_view) { return std::nullopt; }
void VisitConstants(const std::function<void(const ListedConstant&)>& visit) {
  for (const CommandLineConstant& c : gState.commandLineConstants) {
    ListedConstant listed;
    listed.name = c.name;
    if (c.kind == CommandLineConstant::Integer) {
      listed.kind = ListedConstant::Integer;
      listed.integer = static_cast<std::int32_t>(std::strtol(c.value.c_str(), nullptr, 10));
    } else if (c.kind == CommandLineConstant::Float) {
      listed.kind = ListedConstant::Float;
      listed.real = std::strtod(c.value.c_str(), nullptr);
    } else {
      listed.kind = ListedConstant::String;
      listed.text = c.value;
    }
    visit(listed);
  }
}
void RemoveCompilerConstants() {}
bool IsImportedFunction(std::string_view) { return false; }

}  // namespace tw::compiler
