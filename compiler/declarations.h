// The declaration statements of enumerations, data sections and Import blocks, and what
// they leave for the JavaScript file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::compiler {

struct HeadSections;

// Fills the keyword slots of Enumeration, DataSection, Data, Read, Restore, Import and
// their ends; safe to call for every compilation.
void InstallDeclarationStatements();

// A "name:" line inside a DataSection.
void DefineDataLabel(const std::string& name);
// A data label of that name exists.
bool DataLabelDefined(const std::string& name);
// Error 101 for a Restore whose label was never defined.
void CheckLabelReferences();
// The data pointer, the label positions and the data array.
void FillDataHeadSections(HeadSections& sections);

struct EnumerationRecord {
  std::string name;
  std::uint8_t flags = 0;
  std::int64_t step = 1;
  std::int64_t current = 0;
};
enum EnumerationFlag : std::uint8_t { EnumPublic = 0x2, EnumRuntime = 0x4, EnumBinary = 0x8 };
// The named enumeration visible by the module rules; null when none.
EnumerationRecord* FindEnumeration(const std::string& name);

// Runtime items (constants, variables, procedures) and the Runtime Enumeration forms, after
// the keyword; their registrations for the head of the file.
void RuntimeItemsStatement();
void FillRuntimeItemSections(HeadSections& sections);

// Per compilation: no enumeration, no data, no import entries.
void ResetDeclarations();

}  // namespace tw::compiler
