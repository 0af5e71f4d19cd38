// Resident files: declarations that every compilation sees without a source (constants,
// structures and interfaces, macros, prototypes), read at start-up and kept for the whole
// run, and the RES9 writer of /RESIDENT.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

struct ProcedureInfo;
struct SuffixState;
struct SymbolTable;
struct StructureRecord;

struct ResidentDefault {
  bool isText = false;
  std::string text;
  std::uint64_t bits = 0;  // the 64-bit value or the double's bits
};

struct ResidentStructure;

// A parameter of an interface method, or the element of a list, array or map field.
struct ResidentElement {
  std::uint8_t type = 0;
  std::uint8_t elementType = 0;
  std::uint8_t dimensions = 0;
  std::string elementStructure;
  const ResidentStructure* elementLink = nullptr;
};

struct ResidentMethod {
  std::string name;
  std::uint8_t returnKind = 0;
  std::vector<ResidentElement> parameters;
  std::vector<ResidentDefault> defaults;
};

struct ResidentField {
  std::string name;
  std::uint8_t type = 0;
  std::uint16_t flags = 0;
  std::string typeName;
  std::int32_t offset = 0;
  std::int32_t elementSize = 0;
  std::int32_t arrayCount = -1;
  // List, array and map fields.
  ResidentElement element;
  std::uint32_t containerFlags = 0;
  std::uint32_t slots = 0;
  std::int32_t containerElementSize = 0;
  std::vector<std::int32_t> counts;
  const ResidentStructure* link = nullptr;  // the structure of a non-pointer field of type 7
};

enum ResidentStructureFlag : std::uint16_t { kResidentStructureMark = 0x2, kResidentInterface = 0x4 };

struct ResidentStructure {
  std::string name;
  std::int32_t size = 0;
  std::uint16_t flags = 0;
  std::uint8_t largestAlignment = 4;
  std::int32_t alignment = 0;  // 0 none, -1 natural, n explicit
  std::vector<ResidentField> fields;
  std::vector<ResidentMethod> methods;
  std::uint32_t number = 0;  // order of reading, from 1
};

struct ResidentMacro {
  std::string name;
  std::uint32_t flags = 0;
  std::vector<std::string> parameters;
  std::vector<std::string> defaults;
  std::string body;
  std::string file;
};

struct ResidentPrototypeParameter {
  std::uint8_t type = 0;
  std::uint8_t argumentSize = 8;
  std::uint16_t attribute = 0;
};

struct ResidentPrototype {
  std::string name;
  std::uint8_t stringParameters = 0;
  std::uint16_t argumentSize = 0;
  std::uint32_t flags = 0;
  std::vector<ResidentPrototypeParameter> parameters;
  std::vector<ResidentDefault> defaults;
  int stringPointerParameters = 0;
  ProcedureInfo* info = nullptr;  // the form the call compiler uses
};

// What the resident files read so far hold. A later structure of the same name is found
// first; macros and prototypes are unique.
const ResidentStructure* FindResidentStructure(std::string_view name);
const ResidentMacro* FindResidentMacro(std::string_view name);
const ResidentPrototype* FindResidentPrototype(std::string_view name);
std::vector<const ResidentStructure*> ResidentStructures();  // in reading order
std::uint32_t FirstCompilationStructureNumber();
// The type-name resolver's view of a resident prototype.
bool FindResidentPrototypeType(std::string_view name, SuffixState& out);

// The bytes of a RES9 file for the records given (the writer and the tests use it).
struct ResidentContent {
  struct Constant {
    std::string name;
    enum Kind { Integer, Float, String } kind = Integer;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
  };
  std::vector<ResidentStructure> structures;
  std::vector<Constant> constants;
  std::vector<ResidentMacro> macros;
  std::vector<ResidentPrototype> prototypes;
};
std::string ResidentFileBytes(const ResidentContent& content);

// Reads a resident file image; `path` names it in messages. A file without the magic or a
// known version is ignored; a truncated or corrupt one is an error that names it.
void ReadResidentImage(const std::string& path, const std::string& bytes);

// Copies of the resident structures for a compilation's structure table, linked among
// themselves; `counter` numbers them.
void AdoptResidentStructures(std::vector<std::unique_ptr<StructureRecord>>& records, std::int32_t& counter);

// Enters the resident macros into the compilation's macro table.
void EnterResidentMacros(SymbolTable* table);

// Forgets every resident record (tests; the run keeps them).
void ClearResidents();

}  // namespace tw::compiler
