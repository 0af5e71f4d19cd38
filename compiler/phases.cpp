// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include "expressions.h"
#include "messages.h"
#include "os/files.h"
#include "source.h"

namespace tw::compiler {

// Source reading; until the statement parser lands, statements are compiled by the
// assignment compiler, which passes over what it does not know.
bool ReadMainSource(const std::string& path) { return MainSourceReader().ReadMainSource(path); }
void ProcessMainSource() {
  SetStatementCompiler(AssignmentStatementCompiler());
  const TextSetting& alias = gState.settings.SOURCEALIAS;
  MainSourceReader().ProcessMainSource(IsGiven(alias) ? std::string_view(*alias) : std::string_view());
}
void CheckUnclosedBlocks() {}
void ResetSourceState() {
  // The reader forgets the last main source; the line the driver set stays.
  const std::int32_t line = gState.line.currentLine;
  MainSourceReader().Reset();
  gState.line.currentLine = line;
}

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

// Standby mode: the loop does nothing yet and ends at once.
int RunStandbyLoop() { return 0; }

// The test source: not written yet.
int WriteTestSource(const std::string&) { return 1; }

}  // namespace tw::compiler
