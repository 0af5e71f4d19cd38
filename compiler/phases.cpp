// Stubs of the steps that later parts bring; see phases.h.
#include "phases.h"

#include "messages.h"
#include "os/files.h"

namespace tw::compiler {

// Source reading and the parser: the main source is only checked for being readable.
bool ReadMainSource(const std::string& path) {
  std::string text;
  if (os::readFile(path, text)) return true;
  SetCompileErrorText(MsgFileNotFound, path.c_str());
  return false;
}
void ProcessMainSource() {}
void CheckUnclosedBlocks() {}
void ResetSourceState() {}

// Declarations: no table exists yet.
void InitSymbolTables() {}
void RemoveCompilationEntries() {}
void ResetComponentState() {}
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
