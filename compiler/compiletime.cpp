// SizeOf, OffsetOf, TypeOf, Defined, Subsystem and Bool: evaluated by the compiler.
#include "constants.h"
#include "declarations.h"
#include "imports.h"
#include "expressions.h"
#include "lexer.h"
#include "libraries.h"
#include "messages.h"
#include "modules.h"
#include "procedures.h"
#include "source.h"
#include "state.h"
#include "structures.h"
#include "symbols.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {
namespace {

// Reads and lookups leave their errors in the shared error state instead of returning them, so the
// functions below test this after a step that may have failed and return with the error still set.
bool Failed() { return CompileErrorIsSet(); }
// Fills the shared expression result with a 64-bit integer constant. The record is reset first, so
// nothing from an operand compiled earlier stays in it. The double and the decimal text repeat the
// same value.
void SetConstantResult(std::int64_t v) {
  ExpressionType& e = Expression();
  e = ExpressionType{};
  e.kind = KindConstant;
  e.integer = v;
  e.real = static_cast<double>(v);
  e.size = 8;
  e.text = Int64Text(v);
}

// Skips an optional type suffix written after a field name.
void SkipFieldSuffix() {
  TokenState& t = CurrentToken();
  // A '.' after a blank is not taken as a suffix and stays the current token.
  if (t.kind != '.' || t.blankBefore) return;
  SuffixState& st = TypeSuffix();
  // The suffix reader writes to shared state. The old value is put back afterwards, because a
  // suffix inside the parentheses must not change the type recorded for the surrounding
  // expression.
  const SuffixState saved = st;
  ReadTypeSuffixBeforeWord(kSuffixNoType, false);
  st = saved;
}

// The closing ")" and the operator after it.
bool Close() {
  // On success the current token has moved on to the operator after the ")". The compile functions
  // set their result only when this returns true, so a failed call leaves no constant behind.
  TokenState& t = CurrentToken();
  if (Failed()) return false;
  if (t.kind != ')') {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  ReadOperatorOnly(t);
  return true;
}

// A "Module::" before the name becomes the lookup's prefix.
void ReadPrefixedToken(TokenState& t) {
  ReadTokenBeforeWord(t);
  if (Failed() || t.kind != kTokenModuleSeparator) return;
  const std::string module = t.word;
  // The hook looks up the module and makes it the current prefix. If the hook has set an error of
  // its own, that one is kept; the general "module not found" is set only when there is none.
  auto use = ExpressionResolvers().useModulePrefix;
  if (!use || !use(module)) {
    if (!Failed()) SetCompileErrorText(MsgModuleNotFound, module.c_str());
    return;
  }
  ReadTokenBeforeWord(t);
}

// The name argument: an optional "*", the word. False with an error.
bool ReadName(std::string& name, bool& pointer) {
  TokenState& t = CurrentToken();
  ReadPrefixedToken(t);
  if (Failed()) return false;
  pointer = false;
  // A "*" arrives as a token without a word. The name must follow it directly: "*p" is a pointer
  // name, "* p" a syntax error.
  if (t.word.empty() && t.kind == '*') {
    if (IsBlank(*t.pos)) {
      SetCompileError(MsgSyntaxError);
      return false;
    }
    pointer = true;
    ReadTokenBeforeWord(t);
    if (Failed()) return false;
  }
  name = t.word;
  return true;
}

// A variable with a structure answers by that structure, pointer or not: 52 for an interface, else
// TypeStructure. The same 52 selects interfaces in CompileDefined.
std::uint8_t VariableTypeCode(const VariableRecord& v) {
  if (v.structure) return v.structure->IsInterface() ? 52 : TypeStructure;
  return v.type;
}

// Tries the name as a structure first and as a variable second, then narrows the size to one field
// when a "\" follows. The size is computed here entirely, so the result is a constant.
void CompileSizeOf() {
  TokenState& t = CurrentToken();
  std::string name;
  bool pointer = false;
  if (!ReadName(name, pointer)) return;
  // Kept because the variable lookup further down has to run with the same prefix as the structure
  // lookup.
  const int prefix = Modules().prefix;
  // A name with "*" can only be a variable, so the structure lookup is skipped.
  StructureRecord* s = pointer ? nullptr : FindStructure(name);
  // "Module::name" that is no structure of the module may be one of its variables.
  if (!s && prefix >= 0 && gState.error.number == MsgModuleStructureNotFound) {
    // Only the "no such structure in the module" error is dropped. Another error survives to the
    // test below and ends the function.
    gState.error = ErrorState{};
    Modules().prefix = prefix;
  }
  if (Failed()) return;
  std::int64_t size = 0;
  if (s) {
    // An interface counts 8 bytes for each method, so one with 3 methods gives 24.
    size = s->IsInterface() ? 8 * static_cast<std::int64_t>(s->methods.size()) : s->size;
  } else {
    VariableRecord* v = nullptr;
    // An empty name skips the lookup, leaves v null and ends in the operand error.
    if (!name.empty()) v = ModulePrefixPending() ? FindPrefixedVariable(name, pointer) : FindVariableInScope(name, pointer);
    if (Failed()) return;
    if (!v) return SetCompileError(MsgSizeOfOperand);
    size = v->size;
    // A pointer variable gives its own size and no structure, so a "\field" after it is a syntax
    // error here. CompileTypeOf keeps the structure in that case.
    s = v->pointer ? nullptr : v->structure;
    SkipFieldSuffix();
  }
  if (t.kind == '\\') {
    if (!s) return SetCompileError(MsgSyntaxError);
    ReadTokenBeforeWord(t);
    if (Failed()) return;
    if (s->IsInterface()) {
      size = 8;
    } else {
      const StructureField* f = FindStructureField(*s, t.word);
      if (!f) return SetCompileError(MsgSyntaxError);
      // A count of zero or more multiplies the element size: 10 elements of 4 bytes give 40. A
      // negative count means a single value. The cast makes the product 64-bit.
      size = f->staticCount >= 0 ? static_cast<std::int64_t>(f->elementSize) * f->staticCount : f->elementSize;
    }
    SkipFieldSuffix();
  }
  if (Close()) SetConstantResult(size);
}

// Accepts a structure with a field or an interface with a method, written with "()". Variables are
// not looked up here.
void CompileOffsetOf() {
  TokenState& t = CurrentToken();
  ReadPrefixedToken(t);
  if (Failed()) return;
  StructureRecord* s = FindStructure(t.word);
  if (Failed()) return;
  if (!s) return SetCompileErrorText(MsgStructureNotFound, t.word.c_str());
  if (t.kind != '\\') return SetCompileError(MsgSyntaxError);
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  // Copied because the next token read overwrites t.word, and the name is still needed for the
  // lookup and the error text.
  const std::string field = t.word;
  std::int64_t offset = 0;
  if (s->IsInterface()) {
    if (t.kind != '(') return SetCompileError(MsgSyntaxError);
    // The method's own parentheses must be empty. After them the token moves on to the ")" that
    // Close expects.
    ReadTokenBeforeWord(t);
    if (!t.word.empty() || t.kind != ')') return SetCompileError(MsgSyntaxError);
    ReadOperatorOnly(t);
    // Positions count from 1 and 0 means not found, so the third method lies at (3 - 1) * 8 = 16.
    const int position = FindInterfaceMethod(*s, field);
    if (!position) return SetCompileErrorText(MsgMethodNotFound, field.c_str());
    offset = (position - 1) * 8;
  } else {
    const StructureField* f = FindStructureField(*s, field);
    if (!f) return SetCompileErrorText(MsgStructureFieldNotFound, field.c_str());
    offset = f->offset;
    SkipFieldSuffix();
  }
  if (Close()) SetConstantResult(offset);
}

// Follows the same search order as CompileSizeOf, but yields a type code and lets a pointer
// variable reach the fields of its structure.
void CompileTypeOf() {
  TokenState& t = CurrentToken();
  std::string name;
  bool pointer = false;
  if (!ReadName(name, pointer)) return;
  const int prefix = Modules().prefix;
  StructureRecord* s = pointer ? nullptr : FindStructure(name);
  // "Module::name" that is no structure of the module may be one of its variables.
  if (!s && prefix >= 0 && (gState.error.number == MsgModuleStructureNotFound || !Failed())) {
    // The prefix is restored even when the structure lookup failed without an error, so the
    // variable lookup still searches the named module.
    gState.error = ErrorState{};
    Modules().prefix = prefix;
  }
  if (Failed()) return;
  std::int64_t code = 0;
  if (s) {
    code = s->IsInterface() ? 52 : TypeStructure;
  } else {
    VariableRecord* v = nullptr;
    if (!name.empty()) v = ModulePrefixPending() ? FindPrefixedVariable(name, pointer) : FindVariableInScope(name, pointer);
    if (Failed()) return;
    if (!v) return SetCompileError(MsgTypeOfOperand);
    code = VariableTypeCode(*v);
    s = v->structure;
    SkipFieldSuffix();
  }
  if (t.kind == '\\') {
    if (!s) return SetCompileError(MsgSyntaxError);
    ReadTokenBeforeWord(t);
    if (Failed()) return;
    if (s->IsInterface()) {
      if (!FindInterfaceMethod(*s, t.word)) return SetCompileErrorText(MsgMethodNotFound, t.word.c_str());
      // A method has the integer type, and its "()" may be written or left out.
      code = TypeInteger;
      if (t.kind == '(') {
        ReadTokenBeforeWord(t);
        if (t.kind != ')') return SetCompileError(MsgSyntaxError);
        ReadOperatorOnly(t);
      }
    } else {
      const StructureField* f = FindStructureField(*s, t.word);
      if (!f) return SetCompileErrorText(MsgStructureFieldNotFound, t.word.c_str());
      // An interface wins over the other cases. An embedded structure gives TypeStructure, while a
      // field that only points to a structure keeps its own type code.
      code = f->structure && f->structure->IsInterface() ? 52 : f->structure && !(f->flags & FieldPointer) ? TypeStructure : f->type;
      SkipFieldSuffix();
    }
  }
  if (Close()) SetConstantResult(code);
}

// A prefixed name that its module lacks is not defined, not an error.
bool IsNotFoundError(int number) { return number == MsgModuleProcedureNotFound || number == MsgModuleConstantNotFound || number == MsgModuleStructureNotFound || number == MsgModuleVariableNotFound; }

// Reads a name and a constant kind number, then asks the one table which that number selects. A
// missing name gives 0; an unknown kind is an error.
void CompileDefined() {
  TokenState& t = CurrentToken();
  std::string name;
  bool pointer = false;
  if (!ReadName(name, pointer)) return;
  bool dollar = t.dollar;
  if (t.kind == '.' && !t.blankBefore) SkipFieldSuffix();
  if (Failed()) return;
  if (t.kind != ',') return SetCompileError(MsgSyntaxError);
  // The prefix belongs to the name, not to a constant in the kind expression.
  const int prefix = Modules().prefix;
  // -1 stands for no prefix. It holds while the kind expression is compiled, and the saved prefix
  // returns before the lookups.
  Modules().prefix = -1;
  CompileExpression(ExprIntegerOnly, ModeInteger32);
  if (Failed()) return;
  // The kind picks a table during compilation, so a value known only at run time cannot be used.
  if (Expression().kind != KindConstant) return SetCompileError(MsgSyntaxError);
  const std::int64_t kind = Expression().integer;
  const std::string key = dollar ? name + "$" : name;
  Modules().prefix = prefix;
  bool known = false;
  auto structure = [&]() -> StructureRecord* { return pointer ? nullptr : FindStructure(name); };
  switch (kind) {
    // Structures and interfaces share one lookup, so kinds 7 and 52 differ only in the IsInterface
    // test.
    case 7: { StructureRecord* s = structure(); known = s && !s->IsInterface(); break; }
    case 14: known = FindList(name) != nullptr; break;
    case 15: known = FindArray(name) != nullptr; break;
    case 22: known = FindMap(name) != nullptr; break;
    case 50: known = FindConstant(name.c_str()) != nullptr; break;
    case 51:
      known = (prefix >= 0 ? FindPrefixedVariable(name, pointer) : FindVariableInScope(name, pointer)) != nullptr;
      break;
    case 52: { StructureRecord* s = structure(); known = s && s->IsInterface(); break; }
    case 53: known = FindProcedure(name) != nullptr; break;
    case 54: known = FindLibraryCommand(name.c_str()) != nullptr; break;
    // Kinds 55, 56 and 58 have no prefixed form; with a prefix they answer 0 without a lookup.
    case 55: known = prefix < 0 && UseImportCommand(name) != nullptr; break;
    case 56: known = prefix < 0 && DataLabelDefined(name); break;
    case 57: known = FindPrototype(name) != nullptr; break;
    case 58: known = prefix < 0 && FindModule(name) != nullptr; break;
    case 59: known = FindEnumeration(name) != nullptr; break;
    // The prefix is cleared on this exit too, or it would apply to the next name looked up.
    default: Modules().prefix = -1; return SetCompileError(MsgSyntaxError);
  }
  Modules().prefix = -1;
  if (IsNotFoundError(gState.error.number)) gState.error = ErrorState{};
  if (Close()) SetConstantResult(known ? 1 : 0);
}

void CompileSubsystem() {
  TokenState& t = CurrentToken();
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  // The argument must be a bare string literal. A negative length means that the token carries
  // none.
  if (t.literalLength < 0 || !t.word.empty()) return SetCompileErrorText(MsgLiteralStringExpected, "Subsystem");
  const std::string wanted = t.literal;
  bool found = false;
  for (const std::string& n : gState.subsystemNames)
    if (NamesEqual(n.c_str(), wanted.c_str())) found = true;
  if (Close()) SetConstantResult(found ? 1 : 0);
}

void CompileBool() {
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  // Saved and restored so that a Bool inside another condition leaves the outer flag as it was.
  // The restore comes before the error test, so it happens on failure as well.
  const bool condition = x.condition;
  x.condition = true;
  CompileExpression(ExprCondition, ModeInteger32);
  x.condition = condition;
  if (Failed()) return;
  // A copy, because both ways of building the result overwrite the shared expression that holds
  // the operand.
  ExpressionType e = Expression();
  if (e.IsLiteral()) return SetCompileError(MsgLiteralStringExpression);
  if (t.kind != ')') return SetCompileError(MsgSyntaxError);
  ReadOperatorOnly(t);
  // A constant operand folds at once. A float is tested by its real value, so 0.5 gives 1, where
  // its truncated integer would give 0.
  if (e.kind == KindConstant) return SetConstantResult(e.IsFloat() ? e.real != 0 : e.integer != 0);
  ExpressionType& r = Expression();
  r = ExpressionType{};
  r.kind = KindComputed;
  r.size = 8;
  // An operand "a>b" becomes "(a>b?1:0)". The outer parentheses keep the conditional together when
  // operators follow.
  r.text = "(" + e.text + "?1:0)";
}

}  // namespace

// True means only that the name is one of these functions. The call may still have failed, so the
// caller has to look at the error state.
bool CompileBuiltinFunction(const std::string& name) {
  struct Entry {
    const char* name;
    void (*compile)();
  };
  static const Entry kFunctions[] = {
      {"SizeOf", CompileSizeOf},   {"OffsetOf", CompileOffsetOf},   {"TypeOf", CompileTypeOf},
      {"Defined", CompileDefined}, {"Subsystem", CompileSubsystem}, {"Bool", CompileBool},
  };
  for (const Entry& f : kFunctions) {
    if (!NamesEqual(f.name, name.c_str())) continue;
    f.compile();
    return true;
  }
  return false;
}

}  // namespace tw::compiler
