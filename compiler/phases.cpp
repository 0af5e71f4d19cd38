// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include "expressions.h"
#include "imports.h"
#include "libraries.h"
#include "messages.h"
#include "procedures.h"
#include "os/files.h"
#include "source.h"
#include "standby.h"
#include "structures.h"
#include "symbols.h"

namespace tw::compiler {

// Declarations: no table exists yet.
void InitSymbolTables() {}
void RemoveCompilationEntries() {}
void ResetComponentState() {
  ResetExpressionCompiler();
  ResetProcedures();
  ResetStructures();
  ResetArrays();
  ResetCollections();
}


// Apps: what the used libraries and the Import statements ask of Cordova.
CordovaRequests CollectCordovaRequests() {
  CordovaRequests requests;
  for (const auto& library : LoadedLibraries()) {
    if (!library->used()) continue;
    if (NamesEqual(library->name, "InAppPurchase")) requests.inAppPurchaseUsed = true;
    for (std::string_view line : library->file.cordovaLines) requests.libraryLines.emplace_back(line);
  }
  requests.importLines = ImportFileStrings();
  return requests;
}

// The standby answers over tables that do not exist yet (the walks of those that do are in
// standbytables.cpp).

}  // namespace tw::compiler
