/*
 * Ties the declaration statements together: one call installs the handlers of enumerations, data
 * sections and Import blocks, hooks in the handler for region lines and then clears their state,
 * so that a compilation starts empty.
 */
#include "declarations.h"

#include <string_view>

#include "source.h"
#include "statements.h"

namespace tw::compiler {

void InstallEnumerationStatements();
void InstallDataStatements();
void InstallImportStatements();
bool EnumerationRegionLine(SourceReader& reader, std::string_view keyword, const char* start);
bool ImportRegionLine(SourceReader& reader, std::string_view keyword, const char* start);
void ResetEnumerations();
void ResetDataSections();
void ResetImportBlocks();
void ResetRuntimeItems();

namespace {
bool RegionLine(SourceReader& reader, std::string_view keyword, const char* start) {
  // An open enumeration takes the line first; otherwise the Import side decides, and its answer is
  // passed on unchanged.
  if (Statements().regions.enumeration) return EnumerationRegionLine(reader, keyword, start);
  return ImportRegionLine(reader, keyword, start);
}
}  // namespace

void InstallDeclarationStatements() {
  InstallEnumerationStatements();
  InstallDataStatements();
  InstallImportStatements();
  SetDeclarationLineHandler(RegionLine);
  ResetDeclarations();
}

void ResetDeclarations() {
  ResetEnumerations();
  ResetDataSections();
  ResetImportBlocks();
  ResetRuntimeItems();
}

}  // namespace tw::compiler
