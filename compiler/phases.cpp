// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include "expressions.h"
#include "messages.h"
#include "os/files.h"

namespace tw::compiler {

// Declarations: no table exists yet.
void InitSymbolTables() {}
void RemoveCompilationEntries() {}
void ResetComponentState() { ResetExpressionCompiler(); }
void ResetMacroExpansion() {}

// Resident files: not written yet.
void WriteResidentFile(const std::string&) {}

// Apps: no library or Import statement asks anything of Cordova yet.
CordovaRequests CollectCordovaRequests() { return {}; }

// Standby mode: the loop does nothing yet and ends at once.
int RunStandbyLoop() { return 0; }

// The test source: not written yet.
int WriteTestSource(const std::string&) { return 1; }

}  // namespace tw::compiler
