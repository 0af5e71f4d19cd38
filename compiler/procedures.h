// Procedures and prototypes: headers and their parameters, Declare/definition matching, the
// procedure bodies (collected in the procedure buffer, placed in the file in the table's
// walk order), returns, calls and the scope statements (Define, Global, Protected, Shared,
// Static).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory.h"
#include "symbols.h"

namespace tw::compiler {

struct StructureRecord;
struct VariableRecord;
struct PrototypeRecord;
struct HeadSections;

enum ProcedureFlag : std::uint32_t {
  ProcReturnByte = 0x4,
  ProcReturnLong = 0x8,
  ProcReturnString = 0x10,
  ProcReturnFloat = 0x20,
  ProcAlways = 0x800,
  ProcDLL = 0x1000,
  ProcDeclared = 0x4000,  // declared by Declare and not defined yet
  ProcCConvention = 0x200000,
  ProcReturnDouble = 0x8000000,
  ProcPrototype = 0x10000000,
  ProcReturnQuad = 0x20000000,
  ProcImported = 0x40000000,
};

enum ProcedureSecondFlag : std::uint32_t {
  ProcReturnCharacter = 0x2,
  ProcReturnInteger = 0x4,
  ProcReturnAscii = 0x20,
  ProcReturnUnicode = 0x40,
  ProcLineMarkers = 0x400,
  ProcPublic = 0x800,
  ProcRuntime = 0x1000,
};

// Records of a compilation live in its pools and are never freed one by one (those of
// residents and import files in the resident pool), so they hold no owning member.
struct ProcedureParameter {
  PoolString name;  // as written
  StructureRecord* structure = nullptr;
  PrototypeRecord* prototype = nullptr;  // a parameter that holds a procedure of this type
  std::int64_t defaultInteger = 0;       // also the bits of a float default
  double defaultReal = 0;
  PoolString defaultText;
  std::uint8_t type = 0;
  bool pointer = false;
  std::uint8_t localType = 0;  // the written type, which the local variable keeps
  bool hasDefault = false;
  bool defaultIsText = false;
  // Array, List and Map parameters (type TypeArray, TypeList, TypeMap): what they hold.
  std::uint8_t elementType = 0;
  bool pointerElements = false;
  std::uint8_t dimensions = 0;  // 1 to 255
};

// A procedure's parameters, in the pool of its record.
struct ParameterList {
  ProcedureParameter* items = nullptr;
  std::uint32_t count = 0;

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  ProcedureParameter& operator[](std::size_t i) const { return items[i]; }
  ProcedureParameter* begin() const { return items; }
  ProcedureParameter* end() const { return items + count; }
};
ParameterList PoolParameters(MemoryPool& pool, const std::vector<ProcedureParameter>& parameters);

struct ProcedureInfo {
  PoolString name;
  PoolString javaScriptName;
  PoolString module;  // empty in the main program
  ParameterList parameters;
  std::uint32_t flags = ProcAlways;
  std::uint32_t secondFlags = 0;
  int defaultCount = 0;
  int useCount = 0;
  int number = 0;
  std::int32_t declarationLineId = 0;
  // "function ...(...) {" and the local declarations, in the text all headers share
  std::size_t headerOffset = 0;
  std::size_t headerLength = 0;
  std::size_t bodyOffset = 0;  // in the procedure buffer
  std::size_t bodyLength = 0;
  std::uint8_t returnType = 0;  // type code of the return value
  bool defined = false;
};

struct ProcedureRecord : TableElement {
  ProcedureInfo* info;
};
struct PrototypeRecord : TableElement {
  ProcedureInfo* info;
};

void ResetProcedures();
// Procedures and prototypes of the compilation, in the tables' walk order.
SymbolTable* ProcedureTable();
ProcedureInfo* FindProcedure(const std::string& name);
// In the current module (or the main program) only, as a declaration sees it.
ProcedureInfo* FindOwnProcedure(const std::string& name);
ProcedureInfo* FindPrototype(const std::string& name);
SymbolTable* PrototypeTable();  // null before the first Prototype
// The open procedure, or null in the main program.
ProcedureInfo* CurrentProcedure();

// Parses a header from the token after its keyword; null after an error.
ProcedureInfo* DeclareProcedure(std::uint32_t flags, bool stringReturn);
// Compiles a call; the token stands on the "(" after the name. `callee` is the JavaScript
// text called (the procedure's function or a prototype variable).
void CompileProcedureCall(ProcedureInfo& procedure, const std::string& callee);

// Error 148 for a procedure that was declared and called but never defined.
void CheckProceduresDefined();
// Every defined procedure's header and body, in the procedure table's walk order, as views
// into the records and the procedure buffer.
void AppendProcedureBodyParts(std::vector<std::string_view>& parts);
std::string AssembleProcedureBodies();
std::string RuntimeProcedureRegistrations();
// Statics and runtime registrations for the head of the file (the procedures follow it).
void FillProcedureHeadSections(HeadSections& sections);

// "if (1) return ...;" for a value text of the given kind in a procedure of the return type.
// The text is built in one buffer that keeps its capacity: it lasts until the next call.
std::string_view ProcedureReturnText(const ProcedureInfo& procedure, const std::string* value, bool valueIsFloat);

}  // namespace tw::compiler
