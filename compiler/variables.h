// Variables of a compilation, their scopes, and the JavaScript name of every named thing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "symbols.h"

namespace tw::compiler {

struct StructureRecord;
struct PrototypeRecord;
struct ModuleRecord;

enum VariableFlag : std::uint16_t {
  VarShared = 0x1,  // shared into the current procedure (cleared at EndProcedure)
  VarGlobal = 0x2,
  VarStatic = 0x10,
  VarPrototype = 0x100,
  VarImportedName = 0x400,
  VarPublic = 0x4000,
};

struct VariableRecord : TableElement {  // name: the key ("v_x", "p_x", "+v_x" for a local)
  std::uint8_t type;
  std::uint8_t pointer;
  std::int32_t size;
  std::int32_t fixedLength;
  std::uint16_t flags;
  std::uint32_t javaScriptLength;  // of javaScriptName: every operand copies it
  StructureRecord* structure;
  PrototypeRecord* prototype;
  ModuleRecord* module;
  const char* javaScriptName;
  const char* sourceName;  // as first written, for messages
  bool local;              // belongs to the current procedure
};

enum class ScopeKeyword { None, Global, Protected, Static, Shared, Define };

// Where a name is being resolved; the statement parser and the procedure and module parts
// keep it.
struct ScopeState {
  std::string procedure;  // empty in the main program
  std::string module;     // empty in the main module
  bool insideDeclareModule = false;
  bool explicitMode = false;  // EnableExplicit
  ScopeKeyword keyword = ScopeKeyword::None;
};
ScopeState& Scope();

void ResetVariables();

// JavaScript names.
std::string VariableJavaScriptName(std::string_view name, bool pointer, bool global,
                                   std::string_view module);
std::string StaticJavaScriptName(std::string_view procedure, std::string_view ownName);
std::string ProcedureJavaScriptName(std::string_view module, std::string_view name);
std::string StructureJavaScriptName(std::string_view module, std::string_view name);
std::string ArrayJavaScriptName(std::string_view name, bool pointer);
std::string ListJavaScriptName(std::string_view name, bool pointer);
std::string MapJavaScriptName(std::string_view name, bool pointer);
std::string LabelJavaScriptName(std::string_view module, std::string_view name);

VariableRecord* FindVariable(const char* key);
// A public variable of a module in use (UseModule) under its bare name.
VariableRecord* FindUsedModuleVariable(std::string_view name, bool pointer);
// The variable after "Module::": public, or error 280 (private) or 286 (none).
VariableRecord* FindPrefixedVariable(std::string_view name, bool pointer);
void VisitVariables(const std::function<void(const VariableRecord&)>& visit);
// The variable a name stands for here, by the scope rules; null when none.
VariableRecord* FindVariableInScope(std::string_view name, bool pointer);
// A new variable with the type in force (TypeSuffix()) under the scope keyword.
VariableRecord* DeclareVariableRecord(std::string_view name, bool pointer);
// The operand compiler's default case: the token's word is the name (after "*" for the
// pointer form); declares it when allowed and sets Expression().
void CompileVariableOperand(bool declareMode, bool pointer);

// ReadTypeSuffix where a word may follow the suffix ("Procedure.i Name"): the error 79 for
// that word is dropped, as ClearWordAfterWord does, without being made.
void ReadTypeSuffixBeforeWord(int mode, bool pointer);
// Drops the current procedure's locals.
void EndProcedureScope();
// The current procedure's locals in declaration order (its header declares them).
const std::vector<VariableRecord*>& ProcedureLocalVariables();
// By their bare keys ("+v_x", "v_x"), without the module or scope rules.
VariableRecord* FindLocalVariable(std::string_view name, bool pointer);
VariableRecord* FindMainVariable(std::string_view name, bool pointer);

// "var v_x=0;" lines of the main program's variables, in declaration order, then
// "var t_x;" for lists and "var m_x={};" for maps.
std::string GlobalVariableDeclarations();

// One Static variable, list, map or array: declared once at the head of the file, whatever
// procedure it belongs to.
struct StaticRecord {
  std::string javaScriptName;
  std::uint8_t kind;         // the type code; TypeList, TypeMap or TypeArray for those
  std::int64_t integer = 0;  // initial value
  double real = 0;
  int literal = 0;           // pool number of a string's initial value, 0: the empty string
  std::int32_t fixedLength = 0;
  std::string procedure;
};
StaticRecord& CreateStaticRecord(std::uint8_t kind, std::string javaScriptName, std::int32_t fixedLength = 0);
const std::vector<StaticRecord>& StaticRecords();
// The static record made last (Static fills in its initial value), or null.
StaticRecord* LastStaticRecord();

// Linked lists and maps.
enum ContainerFlag : std::uint16_t {
  ContainerByKeyword = 0x1,
  ContainerPointers = 0x8,  // elements by pointer
  ContainerLocal = 0x10,
  ContainerStatic = 0x20,  // made once at the head of the file, seen by its procedure only
  ContainerField = 0x100,
  ContainerPublic = 0x200,
};

struct ContainerRecord : TableElement {  // name: as written at its declaration
  std::uint16_t flags;
  std::uint8_t elementType;
  std::int32_t elementSize;
  StructureRecord* structure;
  const char* javaScriptName;
  std::int32_t slots;  // maps: the slot count given, 0 when none
};

// NewList / NewMap name(): the record side, with the element type in force (TypeSuffix()).
// Null when an error was set.
ContainerRecord* DeclareList(std::string_view name, bool pointerElements);
ContainerRecord* DeclareMap(std::string_view name, bool pointerElements, std::int32_t slots = 0);
// The creation line of a Static list or map, which runs once with the program.
void AddStaticContainerLine(const std::string& line);
ContainerRecord* FindList(std::string_view name);
ContainerRecord* FindMap(std::string_view name);
// The bare names of the public lists and maps of `module`.
void VisitModuleContainers(std::string_view module, const std::function<void(const char*)>& visit);
// The operand text of List() and of Map() or Map(key); the token stands on the "(" after
// the name. Sets Expression() like a variable, marked as an element.
void CompileListElement(const ContainerRecord& list);
void CompileMapElement(const ContainerRecord& map);
// The element field of a native type ("_l", "_s", ...); empty for structures.
std::string NativeElementField(int type, bool pointer);

}  // namespace tw::compiler
