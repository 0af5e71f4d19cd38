// Dim and ReDim, the arrays of each scope, and their element access in expressions.
#include <cstring>
#include <memory>

#include <strings.h>

#include "emit.h"
#include "expressions.h"
#include "lexer.h"
#include "messages.h"
#include "modules.h"
#include "procedures.h"
#include "source.h"
#include "state.h"
#include "statements.h"
#include "structures.h"
#include "symbols.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

// Compiles array declarations and element access into JavaScript text. Dim and ReDim check the
// name, type and sizes, add or reuse a record in gArrays and emit the runtime call; an expression
// that names an array finds its record through the call hook and becomes an indexed operand. Local
// records last until DropLocalArrays, the others until ResetArrays. The `var` lines of arrays that
// are not local, and the set-up of static ones, are held back for GlobalArrayDeclarations. Errors
// go to the compiler's shared state, so results have to be read together with Failed().
void SetElementOperand(std::string text, std::uint8_t type, StructureRecord* structure, std::int32_t size,
                       std::int32_t fixedLength, bool pointer);

namespace {

constexpr int kMaxDimensions = 255;

// The records are held by pointer, so an ArrayRecord* stays valid while the vector grows; it ends
// when the record is dropped or the tables are reset.
struct ArrayTables {
  std::vector<std::unique_ptr<ArrayRecord>> records;
  bool linked = false;
  std::string staticDims;
};
ArrayTables gArrays;

bool (*gPreviousCompileCall)(const std::string&, bool) = nullptr;

bool Failed() { return CompileErrorIsSet(); }
ArrayRecord* FindArrayKey(std::string_view key);

// The prefix of a module's JavaScript names, as its variables and procedures have it.
std::string ModuleJavaScriptPrefix() {
  // Only ASCII capitals are lowered: module `Gfx` gives `gfx$`, and code outside a module gives an
  // empty prefix.
  std::string prefix = Scope().module;
  if (prefix.empty()) return prefix;
  for (char& c : prefix)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return prefix + "$";
}
void LinkArrayRuntime() {
  if (gArrays.linked) return;
  gArrays.linked = true;
  if (ExpressionResolvers().markCommandUsed) ExpressionResolvers().markCommandUsed("ArraySize");
}

// Dim name.type(d1, ...) / ReDim name(d1, ...)
void DimStatement(bool redim) {
  TokenState& t = CurrentToken();
  bool pointer = false;
  if (t.kind == '*') {
    if (IsBlank(*t.pos)) return SetCompileError(MsgSyntaxError);
    pointer = true;
  }
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0])) || t.literalLength >= 0)
    return SetCompileError(MsgDimSyntax);
  const std::string name = t.word;
  if (IsReservedKeyword(name)) return SetCompileErrorText(MsgArrayIsKeyword, name.c_str());
  if (FindList(name)) return SetCompileError(MsgNameIsList);
  if (FindMap(name)) return SetCompileError(MsgNameIsMap);
  if (FindProcedure(name)) return SetCompileError(MsgNameIsProcedure);
  const bool dollar = t.dollar;
  SuffixState& st = TypeSuffix();
  // The suffix state is shared with other declarations. It is cleared here, read into locals, and
  // then put back, so that this array's type does not become the type of what is parsed next.
  const SuffixState saved = st;
  st.written = false;
  st.structure = nullptr;
  st.prototype = nullptr;
  ReadTypeSuffixBeforeWord(kSuffixNoType, pointer);
  if (Failed()) return;
  bool written = st.written;
  // A name ending in a dollar sign counts as a written type, so it also takes part in the type
  // comparison with an earlier declaration.
  if (dollar && !written) {
    st.type = TypeString;
    st.size = 8;
    written = true;
  }
  if (!written) {
    st.type = st.defaultType;
    st.size = st.defaultSize;
    st.structure = nullptr;
  }
  const std::uint8_t type = st.type;
  // An interface is recorded as an integer type that has a structure, so the type alone cannot
  // tell it from a plain integer.
  const bool interfaceType = type == TypeInteger && st.structure && st.structure->IsInterface();
  StructureRecord* structure = type == TypeStructure || interfaceType ? st.structure : nullptr;
  const bool prototype = st.prototype != nullptr;
  const std::int32_t fixedLength = st.fixedLength;
  st = saved;
  if (prototype) return SetCompileError(MsgPrototypeArray);
  if (pointer && written && type != TypeStructure && !interfaceType) return SetCompileError(MsgNativeTypePointer);
  if (t.kind != '(') return SetCompileError(MsgDimSyntax);

  ArrayRecord* a = FindArray(name);
  if (redim && !a) return SetCompileErrorText(MsgReDimUndeclared, name.c_str());
  // Only a written type is compared: `ReDim a(5)` keeps whatever type the array was declared with.
  if (a && written && (a->type != type || a->structure != structure))
    return SetCompileErrorText(MsgArrayTypeChange, redim ? "ReDim" : "Dim");

  const ScopeKeyword keyword = Scope().keyword;
  const bool isStatic = keyword == ScopeKeyword::Static && CurrentProcedure();
  if (a && !redim && keyword == ScopeKeyword::Global && !a->global && !a->local)
    return SetCompileErrorText(MsgArrayGlobalRedeclare, name.c_str());
  if (a && !redim && ((keyword == ScopeKeyword::Protected && a->local) || keyword == ScopeKeyword::Define))
    return SetCompileErrorText(MsgArrayAlreadyDeclared, name.c_str());
  if (a && !redim && !a->procedure.empty()) return SetCompileErrorText(MsgStaticArrayTwice, name.c_str());
  // Protected and Static make a new array of the procedure even when the main program has one.
  if (a && !redim && (keyword == ScopeKeyword::Protected || isStatic) && !a->local) a = nullptr;
  std::vector<std::string> dims;
  // The loop allows 256 passes, one more than the limit, so that a 256th size is collected and the
  // count check after it can report the error.
  for (int guard = 0; guard <= kMaxDimensions; ++guard) {
    CompileExpression(0, ModeInteger32);
    if (Failed()) return;
    const ExpressionType& e = Expression();
    if (e.kind == KindString) return SetCompileError(MsgDimSyntax);
    // Only a constant can be checked here; the sign of a computed size is not known until the
    // program runs.
    if (e.kind == KindConstant && e.integer < 0) return SetCompileError(MsgNegativeNotAllowed);
    // A static array's set-up goes out with the global declarations, outside the procedure, where
    // a size that uses the procedure's variables would have no meaning.
    if (isStatic && e.kind != KindConstant) return SetCompileError(MsgStaticArrayLiteralSize);
    dims.push_back(e.text);
    if (t.kind == ')') break;
    if (t.kind != ',') return SetCompileError(MsgDimSyntax);
  }
  if (static_cast<int>(dims.size()) > kMaxDimensions) return SetCompileErrorText(MsgArrayDimensionsRange, name.c_str());
  ReadOperatorOnly(t);
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  // ReDim has to name as many sizes as the array has, although only the last one reaches the
  // runtime.
  if (a && a->dimensions != static_cast<int>(dims.size()) && redim) return SetCompileError(MsgSyntaxError);

  LinkArrayRuntime();
  if (!a) {
    auto record = std::make_unique<ArrayRecord>();
    a = record.get();
    a->name = name;
    a->pointer = pointer;
    // An array of pointers stores 8-byte integers but keeps its structure: `Dim *p.Point(5)` still
    // lets `*p(2)\x` be resolved through Point.
    a->type = pointer ? static_cast<std::uint8_t>(TypeInteger) : type;
    a->structure = structure;
    a->elementSize = pointer ? 8 : ElementSizeOf(type, structure, fixedLength);
    a->global = keyword == ScopeKeyword::Global;
    // A static array is not local although it is declared in a procedure; its record therefore
    // outlives DropLocalArrays and is told apart by its procedure name.
    a->local = CurrentProcedure() != nullptr && !a->global && !isStatic;
    a->key = ModuleItemKey(name);
    a->publicItem = Scope().insideDeclareModule;
    a->javaScriptName = ArrayJavaScriptName(name, pointer);
    if (!a->local && !isStatic) a->javaScriptName = ModuleJavaScriptPrefix() + a->javaScriptName;
    if (isStatic) {
      a->procedure = Scope().procedure;
      a->javaScriptName = StaticJavaScriptName(Scope().procedure, a->javaScriptName);
    }
    gArrays.records.push_back(std::move(record));
    // Only a local array gets its variable here; the rest are declared by GlobalArrayDeclarations.
    if (a->local) EmitLine("var " + a->javaScriptName + "=new tarn_SysArray();");
  }
  // A repeated Dim that passed the checks reuses the record and may change the count: after `Dim
  // a(3)` and `Dim a(2,2)`, later accesses need two indexes.
  a->dimensions = static_cast<int>(dims.size());
  if (redim) {
    // For `ReDim a(3,8)` only the 8 is passed on; the 3 is compiled and checked, then left out.
    EmitLine("tarn_ReDim(" + a->javaScriptName + "," + dims.back() + ");");
    return;
  }
  std::string list;
  for (const std::string& d : dims) list += (list.empty() ? "" : ",") + d;
  std::string element = "null";
  // Only elements that are structures themselves need a constructor at run time; pointers,
  // interfaces and native types pass `null`.
  if (a->structure && !a->pointer && !a->structure->IsInterface()) {
    MarkStructureUsed(a->structure);
    element = a->structure->javaScriptName;
  }
  const std::string line = "tarn_Dim(" + a->javaScriptName + "," + std::to_string(a->type) + ",[" + list + "]," + element + ");";
  // A static array is made once, with the program.
  if (isStatic) gArrays.staticDims += line + "\n";
  else EmitLine(line);
}

void Dim(SourceReader&) { DimStatement(false); }

}  // namespace

void CompileScopedContainerDeclaration(const std::string& keyword) {
  if (NamesEqual(keyword.c_str(), "Dim")) return DimStatement(false);
  if (NamesEqual(keyword.c_str(), "NewList")) return DeclareContainerStatement(false);
  DeclareContainerStatement(true);
}

namespace {
void ReDim(SourceReader&) { DimStatement(true); }

// Expects the token position just after the opening parenthesis. True means the name was taken as
// an array, even if an error was set, so that no other lookup tries it again.
bool CompileArrayOperand(const ArrayRecord& a) {
  TokenState& t = CurrentToken();
  std::string text = a.javaScriptName;
  const char* p = t.pos;
  while (IsBlank(*p)) ++p;
  if (*p == ')') {
    // The whole array, for an Array parameter.
    t.pos = p + 1;
    ReadOperatorOnly(t);
    if (t.kind == '\\') return SetCompileErrorText(MsgArrayParametersMissing, a.name.c_str()), true;
    ExpressionType& e = Expression();
    e = ExpressionType{};
    e.kind = KindComputed;
    e.text = text;
    e.size = 8;
    return true;
  }
  if (!CompileArrayIndexes(text, a.dimensions, a.name)) return true;
  // The operand is structured for pointer elements too, so a following field access works on both;
  // an interface keeps its integer type.
  const bool structured = a.structure && !a.structure->IsInterface();
  SetElementOperand(text, structured ? static_cast<std::uint8_t>(TypeStructure) : a.type, a.structure,
                    a.elementSize, 0, false);
  if (t.kind == '\\') {
    if (!a.structure) return SetCompileError(MsgArrayNotStructured), true;
    ExpressionResolvers().compileStructureAccess();
  }
  return true;
}

// Tries the meanings of a name followed by a parenthesis. With a module prefix the order is array,
// list, map, and the prefix is restored after each miss; without one it is built-in function, then
// array. What is left goes to the hook that was installed before. A lookup that set an error ends
// the search with true.
bool CompileCallHook(const std::string& name, bool modulePrefix) {
  if (modulePrefix && ModulePrefixPending()) {
    // The prefix stays for the procedure lookup when the module has no such array.
    const int prefix = Modules().prefix;
    if (ArrayRecord* a = FindArray(name)) return CompileArrayOperand(*a);
    if (Failed()) return true;
    Modules().prefix = prefix;
    if (const ContainerRecord* list = FindList(name)) return CompileListElement(*list), true;
    if (Failed()) return true;
    Modules().prefix = prefix;
    if (const ContainerRecord* map = FindMap(name)) return CompileMapElement(*map), true;
    if (Failed()) return true;
    Modules().prefix = prefix;
  }
  if (!modulePrefix) {
    if (CompileBuiltinFunction(name)) return true;
    if (Failed()) return true;
    if (ArrayRecord* a = FindArray(name)) return CompileArrayOperand(*a);
  }
  return gPreviousCompileCall ? gPreviousCompileCall(name, modulePrefix) : false;
}

void Install() {
  // The call hook is chained once. A second pass would store CompileCallHook as its own
  // predecessor, and an unknown name would then recurse without end. The statement handlers are
  // simply set again.
  static bool hooked = false;
  SetStatementHandler("Dim", Dim);
  SetStatementHandler("ReDim", ReDim);
  if (hooked) return;
  hooked = true;
  ExpressionHooks& hooks = ExpressionResolvers();
  gPreviousCompileCall = hooks.compileCall;
  hooks.compileCall = &CompileCallHook;
}

// Initialising this constant runs Install at program start, so the handlers need no explicit call.
const bool kInstalled = (Install(), true);

}  // namespace

// Appends the element access to `text`: the indexes `2,i` add `.array[2][i]`. On an error it
// returns false and leaves `text` as it was. The index count must match the declared dimensions
// exactly.
bool CompileArrayIndexes(std::string& text, int dimensions, const std::string& name) {
  TokenState& t = CurrentToken();
  std::vector<std::string> indexes;
  for (int guard = 0; guard <= kMaxDimensions; ++guard) {
    CompileExpression(0, ModeInteger32);
    if (Failed()) return false;
    if (Expression().kind == KindString) {
      SetCompileError(MsgSyntaxError);
      return false;
    }
    indexes.push_back(Expression().text);
    if (t.kind == ')') break;
    if (t.kind != ',') {
      SetCompileError(MsgSyntaxError);
      return false;
    }
  }
  if (static_cast<int>(indexes.size()) != dimensions) {
    SetCompileErrorText(MsgArrayDimensionsRange, name.c_str());
    return false;
  }
  // The elements are the array's `array` member, which the runtime may replace by typed
  // storage while the array itself stays the one that names and parameters refer to.
  text += ".array";
  for (const std::string& i : indexes) text += "[" + i + "]";
  ReadOperatorOnly(t);
  return true;
}

// Frees every record, so no ArrayRecord* may be kept across this call; the runtime is linked again
// by the next array.
void ResetArrays() {
  gArrays = ArrayTables{};
  Install();
}

// Null means either no such array or an error, for instance a module item that is not public, so
// callers check Failed() before trying another meaning. A key without `::` belongs to no module
// and counts as public.
ArrayRecord* FindArray(std::string_view name) {
  // Most programs declare no array; outside modules the key resolution would only look.
  if (gArrays.records.empty() && PlainModuleLookup()) return nullptr;
  auto probe = [](const std::string& key) {
    const ArrayRecord* a = FindArrayKey(key);
    if (!a) return ItemVisibility::None;
    if (a->key.find("::") == std::string::npos) return ItemVisibility::Public;
    return a->publicItem ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key = ResolveModuleKey(name, probe, MsgModuleItemNotPublic, MsgNone, name);
  return key.empty() ? nullptr : FindArrayKey(key);
}

// The module name is compared without regard to case. The callback must not declare or drop
// arrays, since that would change the vector being walked.
void VisitModuleArrays(std::string_view module, const std::function<void(const ArrayRecord&)>& visit) {
  const std::string prefix = std::string(module) + "::";
  for (auto& a : gArrays.records)
    if (a->publicItem && strncasecmp(a->key.c_str(), prefix.c_str(), prefix.size()) == 0) visit(*a);
}

namespace {
// The array under its exact key, by the procedure scope rule.
ArrayRecord* FindArrayKey(std::string_view name) {
  const std::string key(name);
  const bool inProcedure = CurrentProcedure() != nullptr;
  ArrayRecord* outer = nullptr;
  for (auto& a : gArrays.records) {
    // Parameters are recorded without a key and are therefore matched by their plain name.
    if (!NamesEqual((a->key.empty() ? a->name : a->key).c_str(), key.c_str())) continue;
    if (!a->procedure.empty()) {
      if (inProcedure && a->procedure == Scope().procedure) return a.get();
      continue;
    }
    if (a->local) {
      if (inProcedure) return a.get();
      continue;
    }
    if (!inProcedure || a->global || (a->flags & 0x2)) outer = a.get();
  }
  return outer;
}
}  // namespace

// The static set-up lines come last because they use the variables declared before them.
std::string GlobalArrayDeclarations() {
  std::string out;
  for (auto& a : gArrays.records)
    if (!a->local) out += "var " + a->javaScriptName + "=new tarn_SysArray();\n";
  return out + gArrays.staticDims;
}

// Records a parameter as a local array without emitting a `var` line or a Dim call, as the
// caller's array arrives under that name. It disappears with the procedure's other locals.
ArrayRecord* DeclareArrayParameter(const std::string& name, std::uint8_t type, StructureRecord* structure,
                                   int dimensions, bool pointer) {
  LinkArrayRuntime();
  auto record = std::make_unique<ArrayRecord>();
  ArrayRecord* a = record.get();
  a->name = name;
  a->pointer = pointer;
  a->type = pointer ? static_cast<std::uint8_t>(TypeInteger) : type;
  a->structure = pointer ? nullptr : structure;
  a->elementSize = pointer ? 8 : ElementSizeOf(type, structure, 0);
  a->dimensions = dimensions;
  a->local = true;
  a->flags = 0x40;
  a->javaScriptName = ArrayJavaScriptName(name, pointer);
  gArrays.records.push_back(std::move(record));
  return a;
}

// Makes an outer array visible in the current procedure by setting flag 0x2, which FindArrayKey
// tests. It compares the plain name, not the module key, and returns false if nothing matches.
bool ShareArray(const std::string& name) {
  for (auto& a : gArrays.records) {
    if (a->local || !a->procedure.empty() || !NamesEqual(a->name.c_str(), name.c_str())) continue;
    a->flags |= 0x2;
    return true;
  }
  return false;
}

// Ends a procedure's view of the arrays: locals and parameters are freed, and sharing is cleared
// on the rest, so the next procedure has to share again. Pointers to the kept records stay valid,
// as only their owners move.
void DropLocalArrays() {
  std::vector<std::unique_ptr<ArrayRecord>> kept;
  for (auto& a : gArrays.records) {
    a->flags &= ~0x2u;
    if (!a->local) kept.push_back(std::move(a));
  }
  gArrays.records = std::move(kept);
}

}  // namespace tw::compiler
