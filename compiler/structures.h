// Structures and interfaces: their records and byte layout, field access in expressions,
// the constructor functions of the JavaScript file, and interface method calls.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

struct ModuleRecord;
struct HeadSections;
struct StructureRecord;
struct ProcedureInfo;

enum StructureFlag : std::uint16_t {
  StructResident = 0x2,
  StructInterface = 0x4,
  StructHasString = 0x10,
  StructUsed = 0x40,
  StructHasArray = 0x80,
  StructHasList = 0x100,
  StructHasMap = 0x200,
  StructPublic = 0x400,
  StructWritten = 0x800,
  StructHasUnion = 0x1000,
};

enum FieldFlag : std::uint16_t {
  FieldPointer = 0x1,
  FieldUnion = 0x2,
  FieldPrototype = 0x8,
  FieldInterface = 0x80,
};

enum FieldKind : std::uint8_t { FieldPlain = 0, FieldArray = 1, FieldList = 2, FieldMap = 3 };

struct StructureField {
  std::string name;
  std::string typeName;  // the structure, interface or prototype named by the suffix
  StructureRecord* structure = nullptr;  // of a structured (or pointer-to-structure) field
  ProcedureInfo* prototype = nullptr;    // of a field typed by a prototype of this compilation
  std::int32_t offset = 0;
  std::int32_t elementSize = 0;
  std::int32_t staticCount = -1;  // elements of a static array field, -1 when none
  std::uint16_t flags = 0;
  std::uint8_t type = 0;          // type code; 14, 15, 22 for list, array, map fields
  std::uint8_t elementType = 0;   // of an array, list or map field
  std::uint8_t kind = FieldPlain;
  std::int32_t fixedLength = 0;
  std::vector<std::int64_t> dimensions;  // upper bounds of an Array field
};

struct InterfaceMethod {
  std::string name;
  std::uint8_t parameterCount = 0;
  std::uint8_t returnKind = 0x20;
  std::uint8_t returnType = 21;
  std::vector<std::uint8_t> parameterTypes;
  std::vector<std::string> defaults;  // the default's text per parameter, empty when required
};

struct StructureRecord {
  std::string name;
  std::int32_t size = 0;
  std::uint16_t flags = 0;
  std::vector<StructureField> fields;
  std::vector<InterfaceMethod> methods;
  ModuleRecord* module = nullptr;
  std::int32_t alignment = 0;  // 0 none, -1 natural, n >= 2
  std::int32_t line = 0;
  std::string file;
  std::int32_t number = 0;
  std::uint8_t largestAlignment = 1;
  std::string javaScriptName;
  std::string key;  // "Module::name" inside a module, else the name

  bool IsInterface() const { return (flags & StructInterface) != 0; }
};

// Per-compilation reset: no structure open, the tables empty.
void ResetStructures();
// By the module lookup rule (a pending "Module::" prefix is consumed).
StructureRecord* FindStructure(std::string_view name);
// The public structures and interfaces of `module` (keys "module::name").
void VisitModuleStructures(std::string_view module, const std::function<void(const StructureRecord&)>& visit);
// Every structure and interface of the compilation (the residents' first), in order.
std::vector<const StructureRecord*> CompilationStructures();
const StructureField* FindStructureField(const StructureRecord& s, std::string_view name);
// 1-based position of a method, 0 when none.
int FindInterfaceMethod(const StructureRecord& s, std::string_view name);
// Marks a structure and what its fields need as used, so that their constructors are written.
void MarkStructureUsed(StructureRecord* s);
// The initial value of a declared variable or element: "new s_x()" for a structure, else "".
std::string StructureInitialValue(const StructureRecord* s, bool pointer);
// "var\\field()" (through nested structure fields) naming a whole list or map field: its
// kind (FieldList or FieldMap), JavaScript text and the end after ")"; false otherwise.
bool ContainerFieldReference(const char* start, std::uint8_t& kind, std::string& text, const char** end);
// A whole list or map field reached from any structured operand: a variable, "*pointer",
// "a(i)", "l()" or "m(k)" followed by "\\field()". Compiled from start; the token ends after it.
struct WholeContainerField {
  std::string text;
  bool isMap = false;
  StructureRecord* elementStructure = nullptr;
  bool pointerElements = false;
};
// False without an error when the operand is something else.
bool CompileWholeContainerField(const char* start, WholeContainerField& out);
// The constructor functions of every used structure, dependencies first, each once.
std::string StructureConstructors();
void FillStructureHeadSections(HeadSections& sections);
// The descriptor of a list or map element: a structure's constructor name, or the built-in
// structure of a native type ("s_long"), which is then marked used.
std::string ElementDescriptor(std::uint8_t type, const StructureRecord* s, bool pointer);
// The size of a type code as a field or element.
std::int32_t ElementSizeOf(std::uint8_t type, const StructureRecord* s, std::int32_t fixedLength);

// Arrays (arrays.cpp).
struct ArrayRecord {
  std::string name;
  std::string javaScriptName;
  std::uint8_t type = 0;
  std::int32_t elementSize = 8;
  StructureRecord* structure = nullptr;
  std::int32_t dimensions = 0;
  std::uint32_t flags = 0;
  bool pointer = false;
  bool local = false;
  bool global = false;
  std::string procedure;  // a static array: the procedure it belongs to
  std::string key;        // "Module::name" inside a module, else the name
  bool publicItem = false;
};
void ResetArrays();
// Indexes "(i, j, ...)" after an array name (the token on "("): appends the element text
// and reads the operator after ")"; false with an error set.
bool CompileArrayIndexes(std::string& text, int dimensions, const std::string& name);
// Sets the expression result to an element or field of that type.
void SetElementOperand(std::string text, std::uint8_t type, StructureRecord* structure, std::int32_t size,
                       std::int32_t fixedLength, bool pointer);
// By the module lookup rule (a pending "Module::" prefix is consumed).
ArrayRecord* FindArray(std::string_view name);
// The public arrays of `module`.
void VisitModuleArrays(std::string_view module, const std::function<void(const ArrayRecord&)>& visit);
// The head declarations of the main program's arrays.
std::string GlobalArrayDeclarations();
// The local array of an Array parameter of the procedure being opened.
ArrayRecord* DeclareArrayParameter(const std::string& name, std::uint8_t type, StructureRecord* structure,
                                   int dimensions, bool pointer);
// Shared name(): the main program's array becomes visible in the open procedure.
bool ShareArray(const std::string& name);
// Drops the procedure's local arrays at its end.
void DropLocalArrays();

// "Global Dim ...", "Protected NewList ...": the declaration after a scope keyword, with
// Scope().keyword set; the token holds the declaration's keyword.
void CompileScopedContainerDeclaration(const std::string& keyword);

// ForEach over a list or map (collections.cpp).
void DeclareContainerStatement(bool isMap);
void ResetCollections();

// Compile-time functions (compiletime.cpp): true when name is one of them (then compiled).
bool CompileBuiltinFunction(const std::string& name);

}  // namespace tw::compiler
