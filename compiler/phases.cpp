// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include "expressions.h"
#include "messages.h"
#include "procedures.h"
#include "os/files.h"
#include "source.h"
#include "standby.h"

namespace tw::compiler {

// Declarations: no table exists yet.
void InitSymbolTables() {}
void RemoveCompilationEntries() {}
void ResetComponentState() {
  ResetExpressionCompiler();
  ResetProcedures();
}
void ResetMacroExpansion() {}


// Apps: no library or Import statement asks anything of Cordova yet.
CordovaRequests CollectCordovaRequests() { return {}; }

// The standby answers over tables that do not exist yet (the walks of those that do are in
// standbytables.cpp).
void VisitStructures(const std::function<void(const ListedStructure&)>&) {}
std::optional<ListedStructure> FindListedStructure(std::string_view) { return std::nullopt; }

}  // namespace tw::compiler
