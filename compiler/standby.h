// The standby server: with /STANDBY the compiler stays loaded and serves the IDE one
// command line at a time on standard input, answering on standard output.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

// Where the loop reads its command lines; null: standard input. Tests point it elsewhere.
std::FILE*& StandbyInput();

// One command line read whole, with its LF when it has one; false at end of input.
bool ReadCommandLine(std::FILE* in, std::string& line);
// The fields of a command line: split at TAB and LF, empty fields kept.
std::vector<std::string_view> CommandFields(std::string_view line);

// Clears what option lines and COMPILE flags set; command-line settings stay.
void ResetCompileSettings();
// With the COMPILE flag REDIRECT the IDE names the file to open in place of `path`
// (key "MAINFILE" or "INCLUDEFILE"); without it the path is returned unchanged.
std::string AskIdeRedirect(const char* key, const std::string& path);

// What the list answers show of the compiler's tables. The tables fill these through the
// visitors below; the answers only format them.
struct ListedFunction {
  std::string_view name;
  std::string_view help;
  std::uint32_t fileFlags = 0;
};
struct ListedImport {
  std::string_view name;
  std::optional<std::string_view> arguments;
};
struct ListedField {
  std::string_view name;
  std::string_view typeName;  // the structure, interface or prototype; empty for native types
  bool pointer = false;
  std::int64_t arraySize = -1;  // < 0: not an array
  std::int64_t offset = 0;
};
struct ListedMethod {
  std::string_view name;
  std::uint8_t returnType = 0;
  std::vector<std::uint8_t> parameterTypes;
};
struct ListedStructure {
  std::string_view name;
  bool isInterface = false;
  std::vector<ListedField> fields;    // declaration order
  std::vector<ListedMethod> methods;  // declaration order
};
struct ListedConstant {
  enum Kind { Integer, Float, String } kind = Integer;
  std::string_view name;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

// The tables. Each visits its entries in table order (standbytables.cpp; stand-ins in
// phases.cpp for the tables that do not exist yet).
void VisitCommandList(const std::function<void(const ListedFunction&)>& visit);
void VisitImportedFunctions(const std::function<void(const ListedImport&)>& visit);
void VisitStructures(const std::function<void(const ListedStructure&)>& visit);
std::optional<ListedStructure> FindListedStructure(std::string_view name);
void VisitConstants(const std::function<void(const ListedConstant&)>& visit);
// The constants table's entries, so that what a list request defines is removed again.
using ConstantSnapshot = std::vector<const void*>;
ConstantSnapshot SnapshotConstants();
void RemoveConstantsNotIn(const ConstantSnapshot& kept);
// The help name (or the name) of the library of a listed command of an enabled library.
std::optional<std::string> LibraryHelpNameOf(std::string_view command);
bool IsImportedFunction(std::string_view name);

// The answers, each complete with its final line.
std::string FunctionListAnswer(const std::vector<ListedFunction>& commands);
std::string ImportListAnswer(const std::vector<ListedImport>& imports);
std::string StructureListAnswer(const std::vector<ListedStructure>& structures, bool interfaces);
std::string StructureAnswer(const std::optional<ListedStructure>& structure);
std::string InterfaceAnswer(const std::optional<ListedStructure>& interface);
std::string ConstantListAnswer(const std::vector<ListedConstant>& constants);
std::string HelpDirectoryAnswer(std::string_view word);

}  // namespace tw::compiler
