#include <string_view>

#include "source.h"

namespace tw::compiler {

bool ImportRegionLine(SourceReader&, std::string_view, const char*) { return false; }
void ResetImportBlocks() {}
void InstallImportStatements() {}

}  // namespace tw::compiler
