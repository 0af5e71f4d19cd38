// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include "expressions.h"
#include "messages.h"
#include "procedures.h"
#include "os/files.h"
#include "source.h"
#include "standby.h"
#include "structures.h"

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


// Apps: no library or Import statement asks anything of Cordova yet.
CordovaRequests CollectCordovaRequests() { return {}; }

// The standby answers over tables that do not exist yet (the walks of those that do are in
// standbytables.cpp).

}  // namespace tw::compiler
