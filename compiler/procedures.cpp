/*
 * Compiles procedure headers, bodies, returns and calls, and the statements that give variables a
 * scope, to JavaScript. A header becomes a ProcedureInfo record in a symbol table; the statements
 * of an open body then go to the shared procedure buffer, and the function's head is built at its
 * end, when the locals are known. Records keep offsets into these two texts, from which
 * AppendProcedureBodyParts gives the finished functions in table order. Statement handlers and
 * expression hooks are installed during static initialization and lead into this code. The state
 * of one compilation is in gProcedures and two constant pointers, which ResetProcedures clears
 * after the compilation heap has been renewed.
 */
#include "procedures.h"
#include "residents.h"
#include "declarations.h"
#include "structures.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "constants.h"
#include "emit.h"
#include "expressions.h"
#include "lexer.h"
#include "libraries.h"
#include "memory.h"
#include "messages.h"
#include "modules.h"
#include "output.h"
#include "source.h"
#include "statements.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

namespace {

// The state of one compilation. Records and pooled texts belong to the pools and tables to the
// heap, so assigning a fresh struct is enough to forget them; nothing here is freed one by one.
struct ProcedureState {
  SymbolTable* procedures = nullptr;
  SymbolTable* prototypes = nullptr;
  std::size_t recordCount = 0;  // the records are in the compile pool
  std::vector<ProcedureParameter> parameters;  // of the header being read
  PoolString module;                           // the module of the last record made
  // Null outside a body. StartProcedure sets it and EndProcedureStatement clears it, and the
  // return and scope statements rely on it to know the procedure they are in.
  ProcedureInfo* current = nullptr;
  std::vector<VariableRecord*> parameterLocals;  // of the current procedure
  std::vector<std::string> parameterNames;       // the JavaScript parameters, in order
  int counter = 0;
  // The records hold offsets into this string and not pointers, because it moves in memory as it
  // grows.
  std::string headers;  // every procedure's header, one after the other
};
ProcedureState gProcedures;

// What stood in the two hook slots before these hooks were installed, null when there was nothing.
// A name that is not a procedure is passed on to them.
bool (*gPreviousCompileCall)(const std::string&, bool) = nullptr;
std::string (*gPreviousProcedureAddress)(const std::string&) = nullptr;

bool Failed() { return CompileErrorIsSet(); }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

bool IsStringParameter(std::uint8_t type) { return type == TypeString || type == TypeFixedString; }
bool IsFloatType(std::uint8_t type) { return type == TypeFloat || type == TypeDouble; }

// The mode in which a value for this type is compiled. TypeInteger, the small integers and the
// string types share the 32-bit default; callers that deal with pointers choose ModeInteger64
// themselves instead of asking here.
std::int32_t ModeOfType(std::uint8_t type) {
  switch (type) {
    case TypeFloat: return ModeFloat;
    case TypeDouble: return ModeDouble;
    case TypeQuad: return ModeInteger64;
    case TypeAny: return ModeUntyped;
    default: return ModeInteger32;
  }
}

// The bits are added and old ones are not cleared, so this is meant for a fresh record. They take
// part in the comparison of SameParameters: a Declare that returns a string and a definition that
// returns a long differ there.
void SetReturnFlags(ProcedureInfo& p, std::uint8_t type) {
  p.returnType = type;
  switch (type) {
    case TypeByte: p.flags |= ProcReturnByte; break;
    case TypeLong: p.flags |= ProcReturnLong; break;
    case TypeString: p.flags |= ProcReturnString; break;
    case TypeFloat: p.flags |= ProcReturnFloat; break;
    case TypeDouble: p.flags |= ProcReturnDouble; break;
    case TypeQuad: p.flags |= ProcReturnQuad; break;
    case TypeCharacter: p.secondFlags |= ProcReturnCharacter; break;
    case TypeInteger: p.secondFlags |= ProcReturnInteger; break;
    case TypeAsciiCharacter: p.secondFlags |= ProcReturnAscii; break;
    case TypeUnicodeCharacter: p.secondFlags |= ProcReturnUnicode; break;
    default: break;
  }
}

SymbolTable*& TableSlot(bool prototype) { return prototype ? gProcedures.prototypes : gProcedures.procedures; }

// Makes the table on first use. The lookup functions read the pointer directly instead and take
// null as an empty table, so a search does not create one.
SymbolTable* Table(bool prototype) {
  SymbolTable*& slot = TableSlot(prototype);
  if (!slot)
    slot = NewSymbolTable(prototype ? sizeof(PrototypeRecord) : sizeof(ProcedureRecord), HeapSelector::Compilation);
  return slot;
}

// Pool memory is given back as a block and no destructor runs, so a member that owns memory would
// leak.
static_assert(std::is_trivially_destructible_v<ProcedureInfo>);

// Makes an empty record and enters it under its key; the caller fills in the rest and has already
// ruled out a duplicate. The record is in the pool and the table entry just points to it, so
// pointers to the record do not depend on the table's layout.
ProcedureInfo* NewRecord(std::string_view name, bool prototype) {
  auto* info = new (PoolAlloc(sizeof(ProcedureInfo))) ProcedureInfo;
  ++gProcedures.recordCount;
  const std::string_view module = ModuleKeyPrefix();
  const char* key;
  if (module.empty()) {
    // Outside a module the key and the name are one pooled text. In a module the key carries the
    // module's prefix, so the plain name needs a copy of its own.
    key = PoolCopyTextPart(name.data(), name.size());
    info->name = PoolString::Of(key);  // the key is the name
  } else {
    key = PoolCopyText(ModuleKey(module, name).c_str());
    info->name = PoolString::Copy(name);
  }
  if (prototype) TableAddAs<PrototypeRecord>(Table(true), key)->info = info;
  else TableAddAs<ProcedureRecord>(Table(false), key)->info = info;
  return info;
}

// The parameter lists match as the Declare/definition rule wants: same count, types and
// defaults (texts byte by byte, numbers as 64-bit values).
bool SameParameters(const ProcedureInfo& a, const ProcedureInfo& b) {
  if (a.parameters.size() != b.parameters.size() || a.defaultCount != b.defaultCount) return false;
  // The masked bits may differ between a Declare and its definition. DeclareProcedure compares the
  // DLL bit itself, to report it with a message of its own.
  if ((a.flags & ~(ProcDeclared | ProcDLL | ProcCConvention)) != (b.flags & ~(ProcDeclared | ProcDLL | ProcCConvention)))
    return false;
  if ((a.secondFlags & ~(ProcRuntime | ProcPublic)) != (b.secondFlags & ~(ProcRuntime | ProcPublic))) return false;
  for (std::size_t i = 0; i < a.parameters.size(); ++i) {
    const ProcedureParameter& x = a.parameters[i];
    const ProcedureParameter& y = b.parameters[i];
    // Structures and prototypes are compared by the address of their records. Parameter names are
    // left out on purpose of the rule: "Declare f(a)" and "Procedure f(b)" match.
    if (x.type != y.type || x.pointer != y.pointer || x.structure != y.structure || x.prototype != y.prototype)
      return false;
    if (x.elementType != y.elementType || x.dimensions != y.dimensions || x.pointerElements != y.pointerElements)
      return false;
    if (x.hasDefault != y.hasDefault) return false;
    if (!x.hasDefault) continue;
    if (x.defaultIsText != y.defaultIsText) return false;
    // Float defaults are covered by the integer comparison too, because ReadParameterDefault
    // stores the bits of the double in defaultInteger.
    if (x.defaultIsText ? x.defaultText != y.defaultText : x.defaultInteger != y.defaultInteger) return false;
  }
  return true;
}

}  // namespace

// Copies the list byte by byte into the pool, which the assertion on the type permits. The copy
// lives as long as the pool; an empty list allocates nothing and keeps the default list.
ParameterList PoolParameters(MemoryPool& pool, const std::vector<ProcedureParameter>& parameters) {
  ParameterList list;
  if (parameters.empty()) return list;
  static_assert(std::is_trivially_copyable_v<ProcedureParameter>);
  list.items = static_cast<ProcedureParameter*>(MemoryPoolAlloc(pool, sizeof(ProcedureParameter) * parameters.size()));
  std::memcpy(static_cast<void*>(list.items), parameters.data(), sizeof(ProcedureParameter) * parameters.size());
  list.count = static_cast<std::uint32_t>(parameters.size());
  return list;
}

namespace {

// "=" and a constant after a parameter (the token stands on the "=").
bool ReadParameterDefault(ProcedureParameter& p) {
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  // The depth goes back down before the result is tested, so an error in the constant leaves it
  // balanced.
  ++x.scanDepth;
  const int ok = CompileExpression(ExprKeepLiteral, IsFloatType(p.type) ? ModeDouble : ModeInteger64);
  --x.scanDepth;
  if (!ok || Failed()) return false;
  const ExpressionType& e = Expression();
  p.hasDefault = true;
  if (IsStringPointerType(p.type)) {
    // A string pointer type takes no default but the integer constant 0; a text or another number
    // is refused.
    if (e.kind != KindConstant || e.IsFloat() || e.integer != 0) {
      SetCompileError(MsgPseudotypeDefault);
      return false;
    }
    p.defaultInteger = 0;
  } else if (e.IsLiteral() && IsStringParameter(p.type)) {
    p.defaultIsText = true;
    p.defaultText = PoolString::Copy(e.literal);
  } else if (e.kind == KindConstant && !IsStringParameter(p.type)) {
    if (IsFloatType(p.type) || e.IsFloat()) {
      p.defaultReal = e.IsFloat() ? e.real : static_cast<double>(e.integer);
      // With the usual rounding mode halves go to the even neighbour: a default of 2.5 is kept as
      // 2 and 3.5 as 4. Both fields then hold the rounded number.
      if (!IsFloatType(p.type)) {
        // An integer parameter keeps the rounded value that a call would pass.
        p.defaultInteger = static_cast<std::int64_t>(std::nearbyint(p.defaultReal));
        p.defaultReal = static_cast<double>(p.defaultInteger);
      } else {
        // The bits of the double and not its value, so that two float defaults can be compared as
        // 64-bit integers.
        std::memcpy(&p.defaultInteger, &p.defaultReal, sizeof p.defaultReal);
      }
    } else {
      p.defaultInteger = e.integer;
      p.defaultReal = static_cast<double>(e.integer);
    }
  } else {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  // False without an error when something else follows the constant; ReadParameter then reports
  // the argument syntax.
  return t.kind == ',' || t.kind == ')' || t.kind == kTokenEndOfStatement;
}

// "Array name.type(n)", "List name.type()" or "Map name.type()"; the token is on the keyword.
bool ReadContainerParameter(ProcedureInfo& info, std::vector<ProcedureParameter>& parameters) {
  TokenState& t = CurrentToken();
  ProcedureParameter p;
  // The caller has checked that the word is one of the three keywords, so what is neither Array
  // nor List is Map. This type says which container it is, and the type of its elements is kept
  // apart in elementType.
  p.type = NamesEqual(t.word.c_str(), "Array") ? std::uint8_t{TypeArray}
           : NamesEqual(t.word.c_str(), "List") ? std::uint8_t{TypeList}
                                                : std::uint8_t{TypeMap};
  ReadTokenBeforeWord(t);
  if (Failed()) return false;
  if (t.word.empty() && t.kind == '*') {
    // The star has to touch the name, as it is part of the name and not an operator.
    if (IsBlank(*t.pos)) {
      SetCompileError(MsgSyntaxError);
      return false;
    }
    p.pointerElements = true;
    ReadTokenBeforeWord(t);
    if (Failed()) return false;
  }
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0])) || t.literalLength >= 0) {
    SetCompileError(MsgProcedureArgumentSyntax);
    return false;
  }
  p.name = PoolString::Copy(t.word);
  const bool dollar = t.dollar;
  ReadTypeSuffixBeforeWord(0, p.pointerElements);
  if (Failed()) return false;
  const SuffixState& s = TypeSuffix();
  // Pointer elements count as integers whatever suffix is written. Otherwise a "$" without a
  // written type means string, and the suffix decides the rest.
  p.elementType = p.pointerElements ? std::uint8_t{TypeInteger} : dollar && !s.written ? std::uint8_t{TypeString} : s.type;
  p.structure = p.pointerElements ? nullptr : s.structure;
  p.localType = p.type;
  if (s.prototype) {
    SetCompileError(p.type == TypeArray ? MsgPrototypeArray : MsgPrototypeListMap);
    return false;
  }
  if (t.kind != '(') {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  const char* q = SkipBlanks(t.pos);
  if (p.type == TypeArray) {
    int count = 0;
    while (IsDigit(static_cast<unsigned char>(*q)) && count <= 255) count = count * 10 + (*q++ - '0');
    if (count < 1 || count > 255 || IsWordCharacter(static_cast<unsigned char>(*q))) {
      SetCompileErrorText(MsgArrayDimensionsRange, p.name.c_str());
      return false;
    }
    p.dimensions = static_cast<std::uint8_t>(count);
    q = SkipBlanks(q);
  }
  if (*q != ')') {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  t.pos = q + 1;
  ReadOperatorOnly(t);
  // Names have to differ within one kind of container. An array and a list may share a name, since
  // their types differ.
  for (const ProcedureParameter& other : parameters) {
    if (other.type == p.type && NamesEqual(other.name.c_str(), p.name.c_str())) {
      SetCompileErrorText(MsgParameterTwice, p.name.c_str());
      return false;
    }
  }
  // A container has no default value, and it cannot follow a parameter that has one, because a
  // call leaves out arguments from the end.
  if (t.kind == '=' || info.defaultCount > 0) {
    SetCompileError(MsgOptionalParametersLast);
    return false;
  }
  if ((info.flags & ProcDLL) && gState.settings.DLL) ReportCompileWarning(MsgListParameterExport, nullptr);
  parameters.push_back(p);
  return true;
}

// One parameter from the token after "(" or ","; the token ends on the operator after it.
bool ReadParameter(ProcedureInfo& info, std::vector<ProcedureParameter>& parameters, bool& defaultsStarted) {
  TokenState& t = CurrentToken();
  ReadTokenBeforeWord(t);
  if (Failed()) return false;
  ProcedureParameter p;
  if (t.word.empty() && t.kind == '*') {
    if (IsBlank(*t.pos)) {
      SetCompileError(MsgSyntaxError);
      return false;
    }
    p.pointer = true;
    ReadTokenBeforeWord(t);
    if (Failed()) return false;
  }
  // The keyword test needs a word without a star, so "*List" is an ordinary pointer parameter
  // while "List" alone starts a container.
  if (!p.pointer && t.kind == kTokenWord &&
      (NamesEqual(t.word.c_str(), "Array") || NamesEqual(t.word.c_str(), "List") ||
       NamesEqual(t.word.c_str(), "Map")))
    return ReadContainerParameter(info, parameters);
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0])) || t.literalLength >= 0) {
    SetCompileError(MsgProcedureArgumentSyntax);
    return false;
  }
  p.name = PoolString::Copy(t.word);
  const bool dollar = t.dollar;
  ReadTypeSuffixBeforeWord(0, p.pointer);
  if (Failed()) return false;
  SuffixState& s = TypeSuffix();
  // A "$" gives a string unless a type was written out, which then wins.
  p.type = dollar && !s.written ? std::uint8_t{TypeString} : s.type;
  p.structure = s.structure;
  p.prototype = s.prototype;
  p.localType = p.type;
  if (p.type == TypeFixedString) {
    SetCompileError(MsgFixedStringArgument);
    return false;
  }
  // A structure can be passed by pointer but not by value.
  if (p.type == TypeStructure && !p.pointer) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  // The call passes an address, so the parameter itself is an integer. localType was set before
  // this and still holds the type pointed to, which the local variable in the body needs.
  if (p.pointer) p.type = TypeInteger;
  for (const ProcedureParameter& other : parameters) {
    // The star belongs to the name: "*a" and "a" can stand in one header, two of the same form
    // cannot.
    if (other.pointer == p.pointer && NamesEqual(other.name.c_str(), p.name.c_str())) {
      SetCompileErrorText(MsgParameterTwice, p.name.c_str());
      return false;
    }
  }
  if (t.kind == '=') {
    defaultsStarted = true;
    if (!ReadParameterDefault(p)) {
      if (!Failed()) SetCompileError(MsgProcedureArgumentSyntax);
      return false;
    }
    // CompileProcedureCall subtracts this count to find the fewest arguments a call may have. It
    // is enough to count, because the branch below keeps parameters with defaults at the end.
    ++info.defaultCount;
  } else if (defaultsStarted) {
    SetCompileError(MsgOptionalParametersLast);
    return false;
  }
  parameters.push_back(p);
  return true;
}

bool IsContainerParameter(std::uint8_t type) { return type == TypeArray || type == TypeList || type == TypeMap; }

// The local array, list or map that an Array, List or Map parameter names in the body.
std::string DeclareContainerParameter(const ProcedureParameter& p) {
  if (p.type == TypeArray)
    return DeclareArrayParameter(p.name, p.elementType, p.structure, p.dimensions, p.pointerElements)->javaScriptName;
  const bool isList = p.type == TypeList;
  // A main-program container of the name: the parameter takes its JavaScript name, which the
  // function's parameter then shadows.
  if (const ContainerRecord* outer = isList ? FindList(p.name) : FindMap(p.name)) {
    // One record then serves both containers, so the elements have to agree in type, structure and
    // pointer form. An empty name returned from here comes with the error set.
    if (outer->elementType != p.elementType || outer->structure != p.structure ||
        ((outer->flags & ContainerPointers) != 0) != p.pointerElements) {
      SetCompileErrorText(isList ? MsgListTypeClash : MsgMapTypeClash, p.name.c_str());
      return {};
    }
    return outer->javaScriptName;
  }
  // The declaring functions take the element type from the suffix state and not from arguments.
  // DeclareParameterLocals saved that state and puts it back after its loop.
  SuffixState& s = TypeSuffix();
  s.type = p.elementType;
  s.size = p.pointerElements ? 8 : ElementSizeOf(p.elementType, p.structure, 0);
  s.structure = p.structure;
  s.prototype = nullptr;
  const ContainerRecord* c = p.type == TypeList ? DeclareList(p.name, p.pointerElements)
                                                : DeclareMap(p.name, p.pointerElements);
  return c ? std::string(c->javaScriptName) : std::string();
}

// The parameters' local variables, named as the body uses them.
void DeclareParameterLocals(const ProcedureInfo& info) {
  // Runs after the whole header was accepted and before the body is read. It borrows the suffix
  // state and the scope keyword to declare each plain parameter as a Protected variable, then
  // restores both. parameterNames gets an entry for each parameter in order, while parameterLocals
  // leaves out the containers.
  SuffixState& s = TypeSuffix();
  const SuffixState saved = s;
  const ScopeKeyword keyword = Scope().keyword;
  Scope().keyword = ScopeKeyword::Protected;
  gProcedures.parameterLocals.clear();
  gProcedures.parameterNames.clear();
  for (const ProcedureParameter& p : info.parameters) {
    if (IsContainerParameter(p.type)) {
      gProcedures.parameterNames.push_back(DeclareContainerParameter(p));
      continue;
    }
    s.type = p.localType;
    // Pointers take 8 bytes, and so do types for which NativeTypeSize gives 0.
    s.size = p.pointer ? 8 : (NativeTypeSize(p.localType) ? NativeTypeSize(p.localType) : 8);
    s.structure = p.structure;
    s.prototype = p.prototype;
    s.fixedLength = 0;
    gProcedures.parameterLocals.push_back(DeclareVariableRecord(p.name, p.pointer));
    gProcedures.parameterNames.push_back(gProcedures.parameterLocals.back()->javaScriptName);
  }
  Scope().keyword = keyword;
  s = saved;
}

// Writes one local with a start value, as a bare "var" in JavaScript would leave it undefined. A
// structure uses its own initial text, a string starts as "" and a pointer to a string as 0.
void AppendLocalDeclaration(std::string& h, const VariableRecord& v) {
  h += "var ";
  h += v.javaScriptName;
  const std::string structure = StructureInitialValue(v.structure, v.pointer != 0);
  if (!structure.empty()) {
    h += "=";
    h += structure;
    h += ";\n";
    return;
  }
  h += !v.pointer && (v.type == TypeString) ? "=\"\";\n" : "=0;\n";
}

// Called at the end of a body, because locals can be declared down to its last line while
// JavaScript wants them at the top. The header goes to its own string, so the body already written
// need not be moved to make room.
void BuildHeader(ProcedureInfo& info) {
  std::string& h = gProcedures.headers;
  info.headerOffset = h.size();
  h += "function ";
  h += info.javaScriptName;
  h += "(";
  for (std::size_t i = 0; i < gProcedures.parameterNames.size(); ++i) {
    if (i) h += ",";
    h += gProcedures.parameterNames[i];
  }
  h += ") {\n";
  for (const VariableRecord* v : ProcedureLocalVariables()) {
    // A static must keep its value between calls, so it is declared once outside the functions by
    // FillProcedureHeadSections.
    if (v->flags & VarStatic) continue;
    bool parameter = false;
    for (const VariableRecord* p : gProcedures.parameterLocals) parameter = parameter || p == v;
    // A parameter is among the locals too, but a "var a=0;" for it would overwrite the argument on
    // entry.
    if (!parameter) AppendLocalDeclaration(h, *v);
  }
  info.headerLength = h.size() - info.headerOffset;
}

// The built-in constant that names the procedure being compiled.
// The record is found at the procedure's start and kept for its end.
ConstantRecord* gProcedureConstant = nullptr;
// Outside modules the name always finds the same record: it is looked up once per compilation.
ConstantRecord* gMainProcedureConstant = nullptr;

// The pointer is cached just for the plain lookup. Inside modules the same name may lead to a
// different record, so it is searched for again, with the hash already computed at compile time.
ConstantRecord* FindProcedureConstant() {
  static constexpr std::uint32_t kHash = TableHash(std::string_view("QV_Compiler_Procedure"));
  if (!PlainModuleLookup()) return FindConstant("QV_Compiler_Procedure", kHash);
  if (!gMainProcedureConstant) gMainProcedureConstant = FindConstant("QV_Compiler_Procedure", kHash);
  return gMainProcedureConstant;
}

// With a name it looks up the constant and sets its text for the body. With an empty name it
// clears the text through the record kept from the start, so the end of a procedure changes the
// same record even if a lookup would now give another, and then forgets it.
void SetProcedureConstant(PoolString name) {
  if (!name.empty() || !gProcedureConstant) gProcedureConstant = FindProcedureConstant();
  if (gProcedureConstant) gProcedureConstant->text = name.c_str();
  if (name.empty()) gProcedureConstant = nullptr;
}

// ---- statements ---------------------------------------------------------------------

void StartProcedure(std::uint32_t flags, bool stringReturn) {
  // Declare and Prototype lines end after DeclareProcedure, since they have no body; inside a
  // block or a DeclareModule they are allowed. A real procedure goes on to open the scope, declare
  // its parameters and redirect the output.
  StatementState& st = Statements();
  const bool declaration = (flags & (ProcDeclared | ProcPrototype)) != 0;
  if (st.regions.procedure) return SetCompileError(MsgProcedureInProcedure);
  if (!declaration) {
    if (!st.blocks.empty()) return SetCompileError(MsgProcedureInsideBlock);
    if (st.regions.declareModule) return SetCompileError(MsgProcedureInDeclareModule);
  }
  ProcedureInfo* info = DeclareProcedure(flags, stringReturn);
  if (!info || declaration) return;
  // The region and the scope's procedure name are set before the parameters are declared, so that
  // these become variables of this procedure.
  st.regions.procedure = true;
  gProcedures.current = info;
  Scope().procedure = info->name;
  DeclareParameterLocals(*info);
  if (Failed()) return;
  if (st.lineMarkers) info->secondFlags |= ProcLineMarkers;
  SetProcedureConstant(info->name);
  OutputBuffer& body = Output().procedure;
  if (!PushOutputBuffer(body)) return SetCompileError(MsgProcedureStackNegative);
  // The buffer holds the bodies one behind the other. If the earlier ones take 120 bytes, this one
  // starts at offset 120, and its length is set at EndProcedure.
  info->bodyOffset = body.text.size();
}

void EndProcedureStatement(SourceReader&) {
  StatementState& st = Statements();
  if (!st.regions.procedure || !gProcedures.current) return SetCompileError(MsgEndProcedureWithoutProcedure);
  // An open block must be closed before the function is, or the closing brace written below would
  // end the block instead.
  if (ReportMissingBlockEnd()) return;
  ProcedureInfo& info = *gProcedures.current;
  EmitDebuggerLineMarker(st.lineId);
  // Reached when the body runs to its end without a ProcedureReturn; the caller then gets "" or 0
  // and not undefined.
  EmitLine(info.returnType == TypeString ? "return \"\";" : "return 0;");
  EmitLine("}");
  OutputBuffer& body = Output().procedure;
  // Measured after the closing brace was emitted, so the brace is part of the body's range.
  info.bodyLength = body.text.size() - info.bodyOffset;
  // Has to come before the scope and the parameter lists are cleared below, because the header is
  // built from them.
  BuildHeader(info);
  PopOutputBuffer();
  EndProcedureScope();
  DropLocalArrays();
  gProcedures.parameterLocals.clear();
  gProcedures.parameterNames.clear();
  gProcedures.current = nullptr;
  Scope().procedure.clear();
  st.regions.procedure = false;
  // The last step; the empty name empties the constant and drops the record held since the start.
  SetProcedureConstant(PoolString());
}

void ProcedureReturnStatement(SourceReader&) {
  StatementState& st = Statements();
  TokenState& t = CurrentToken();
  if (!st.regions.procedure || !gProcedures.current) return SetCompileErrorText(MsgInsideProcedureOnly, "ProcedureReturn");
  const ProcedureInfo& info = *gProcedures.current;
  EmitDebuggerLineMarker(st.lineId);
  if (t.kind == kTokenEndOfStatement) {
    EmitLine(ProcedureReturnText(info, nullptr, false));
    return;
  }
  // The tokens in this range are operators that cannot begin an expression. Not is the exception,
  // as it takes its operand from the right.
  if (t.kind >= kTokenTo && t.kind <= kTokenOr && t.kind != kTokenNot) return SetCompileError(MsgSyntaxError);
  StepBackBeforeExpression(t);
  if (!CompileExpression(ExprResetSlots | 0x20, ModeOfType(info.returnType))) return;
  ExpressionType& e = Expression();
  const bool isString = e.kind == KindString;
  // Strings and numbers are not converted into each other on return. Conversion between number
  // types is left to ProcedureReturnText.
  if (info.returnType == TypeString && !isString) return SetCompileErrorText(MsgStringExpectedNotNumber, "ProcedureReturn");
  if (info.returnType != TypeString && isString) return SetCompileErrorText(MsgNumberExpectedNotStringFor, "ProcedureReturn");
  // A literal has to be finished before its text is used as JavaScript.
  FinishLiteralOperand(e);
  if (Failed()) return;
  EmitLine(ProcedureReturnText(info, &e.text, e.IsFloat()));
}

// The flags are template arguments so that each keyword gets a plain function of the handler type,
// with no data to carry along.
template <std::uint32_t Flags, bool StringReturn>
void HeaderStatement(SourceReader&) {
  StartProcedure(Flags, StringReturn);
}

// ---- the scope statements ------------------------------------------------------------

// The name of the item at the reading position, without moving it.
std::string PeekItemName(const char* p, bool& pointer) {
  // Works on the source text and not on tokens, so the caller can still read the item in the
  // normal way. No blank is skipped after the star: "* a" gives an empty name, which ScopeItems
  // refuses.
  p = SkipBlanks(p);
  pointer = *p == '*';
  if (pointer) ++p;
  const char* start = p;
  while (IsWordCharacter(static_cast<unsigned char>(*p))) ++p;
  return std::string(start, static_cast<std::size_t>(p - start));
}

VariableRecord* LocalNamed(const std::string& name, bool pointer) { return FindLocalVariable(name, pointer); }

// Looks at the record's parameters and not at the locals, so a container parameter is found as
// well.
bool IsParameterName(const std::string& name, bool pointer) {
  if (!gProcedures.current) return false;
  for (const ProcedureParameter& p : gProcedures.current->parameters)
    if (p.pointer == pointer && NamesEqual(p.name.c_str(), name.c_str())) return true;
  return false;
}

// The value of `Static x = literal`, kept in the static's record for the head.
bool StaticInitialValue(const VariableRecord& v, StaticRecord& r) {
  // Compiles what follows the "=" and stores it in the record without emitting an assignment. The
  // value must be a literal or a numeric constant of the matching kind.
  ExpressionState& x = Expr();
  const bool isString = !v.pointer && (v.type == TypeString || v.type == TypeFixedString);
  ++x.scanDepth;
  const int ok = CompileExpression(ExprKeepLiteral, v.pointer ? ModeInteger64 : ModeOfType(v.type));
  --x.scanDepth;
  if (!ok || Failed()) return false;
  const ExpressionType& e = Expression();
  if (e.IsLiteral()) {
    if (!isString) {
      SetCompileError(MsgStringIntoNumericType);
      return false;
    }
    // Index 0 stands for an empty text, and StaticDeclaration writes \"\" for it.
    r.literal = (e.flags & FlagNullString) || e.literal.empty() ? 0 : InternString(e.literal);
    return true;
  }
  if (e.kind != KindConstant) {
    SetCompileError(MsgStaticLiteralOnly);
    return false;
  }
  if (isString) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  // Both forms are stored because StaticDeclaration picks the one that suits the type: 2.5 gives
  // real 2.5 and integer 2.
  r.real = e.IsFloat() ? e.real : static_cast<double>(e.integer);
  r.integer = e.IsFloat() ? static_cast<std::int64_t>(std::nearbyint(e.real)) : e.integer;
  return true;
}

// "var name=value;" of a static, its value in the static's type.
std::string StaticDeclaration(const StaticRecord& r) {
  std::string value;
  switch (r.kind) {
    case TypeFloat: value = FormatDouble(static_cast<float>(r.real)); break;
    case TypeDouble: value = FormatDouble(r.real); break;
    case TypeString: value = r.literal ? PoolName(r.literal) : "\"\""; break;
    case TypeFixedString:
      value = "tarn_AssignFixedString(" + (r.literal ? PoolName(r.literal) : std::string("\"\"")) + "," +
              std::to_string(r.fixedLength) + ")";
      break;
    // The casts wrap a constant into the range of its type: a byte of 200 is written as -56, an
    // ASCII character of 300 as 44 and a word of 40000 as -25536.
    case TypeByte: value = Int64Text(static_cast<std::int8_t>(r.integer)); break;
    case TypeAsciiCharacter: value = Int64Text(static_cast<std::uint8_t>(r.integer)); break;
    case TypeWord: value = Int64Text(static_cast<std::int16_t>(r.integer)); break;
    case TypeCharacter: case TypeUnicodeCharacter: value = Int64Text(static_cast<std::uint16_t>(r.integer)); break;
    case TypeLong: value = Int64Text(static_cast<std::int32_t>(r.integer)); break;
    default: value = Int64Text(r.integer); break;
  }
  return "var " + r.javaScriptName + "=" + value + ";\n";
}

// Define, Global, Protected and Static items, and Shared.
void ScopeItems(ScopeKeyword keyword, bool dollar, MessageNumber badItemError) {
  // Handles a comma-separated list, one item per turn of the loop. Each item is first read ahead
  // as text to check its name against the scope rules, then compiled as an operand under the scope
  // keyword, which makes the variable, and last given its start value.
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  StatementState& st = Statements();
  SuffixState& s = TypeSuffix();
  const SuffixState savedSuffix = s;
  // A type after the keyword is the default type of this statement.
  if (t.kind == '.' && !t.blankBefore) {
    // In "Define.l a, b.s" the type after the keyword goes to a, which has none of its own, while
    // b keeps what is written.
    ReadTypeSuffixBeforeWord(0, false);
    if (Failed()) return;
    if (t.kind == kTokenEndOfStatement) return SetCompileError(MsgSyntaxError);
    s.defaultType = s.type;
    s.defaultSize = s.size;
  } else if (dollar) {
    s.defaultType = TypeString;
    s.defaultSize = 8;
  }
  // The defaults and the scope keyword are global state, and a later statement would inherit them.
  // Each way out of the loop below therefore runs this, with or without an error.
  auto restore = [&] {
    s.defaultType = savedSuffix.defaultType;
    s.defaultSize = savedSuffix.defaultSize;
    s.defaultLetter = savedSuffix.defaultLetter;
    Scope().keyword = ScopeKeyword::None;
  };
  StepBackBeforeExpression(t);
  for (;;) {
    bool pointer = false;
    const std::string name = PeekItemName(t.pos, pointer);
    if (name.empty() || !IsWordStart(static_cast<unsigned char>(name[0]))) {
      restore();
      return SetCompileError(badItemError);
    }
    const char first = static_cast<char>(name[0] | 0x20);  // only these three start with d or n
    if ((first == 'd' || first == 'n') &&
        (NamesEqual(name.c_str(), "Dim") || NamesEqual(name.c_str(), "NewList") || NamesEqual(name.c_str(), "NewMap"))) {
      if (keyword == ScopeKeyword::Shared) {
        restore();
        return SetCompileErrorText(MsgCompilerDirectiveText, ("'" + name + "' is not supported yet.").c_str());
      }
      ReadTokenBeforeWord(t);
      // The container declaration gets the rest of the statement together with the scope keyword.
      // No further item is read here afterwards.
      Scope().keyword = keyword;
      CompileScopedContainerDeclaration(name);
      restore();
      return;
    }
    // A variable made by Define or Global under a parameter's name would clash with it. For the
    // other keywords the next test does this, as it looks through the locals.
    if (st.regions.procedure && (keyword == ScopeKeyword::Define || keyword == ScopeKeyword::Global) &&
        IsParameterName(name, pointer)) {
      restore();
      return SetCompileErrorText(MsgVariableIsParameter, name.c_str());
    }
    if ((keyword == ScopeKeyword::Protected || keyword == ScopeKeyword::Static || keyword == ScopeKeyword::Shared) &&
        LocalNamed(name, pointer)) {
      restore();
      return SetCompileErrorText(MsgLocalVariableTwice, name.c_str());
    }
    // A main-program variable that is not global cannot become global from a procedure.
    if (keyword == ScopeKeyword::Global && st.regions.procedure) {
      const VariableRecord* main = FindMainVariable(name, pointer);
      if (main && !(main->flags & VarGlobal)) {
        restore();
        return SetCompileErrorText(MsgVariableScopeClash, name.c_str());
      }
    }
    VariableRecord* shared = nullptr;
    if (keyword == ScopeKeyword::Shared) {
      // Shared name(): a list or map of the main program, which every function sees already.
      const char* after = SkipBlanks(SkipBlanks(t.pos) + (pointer ? 1 : 0) + name.size());
      if (!pointer && *after == '(') {
        const ContainerRecord* c = FindList(name);
        if (!c) c = FindMap(name);
        // A container that is local to the procedure does not count as one of the main program.
        // Lists are tried first, then maps, then arrays.
        if ((!c || (c->flags & ContainerLocal)) && !ShareArray(name)) {
          restore();
          return SetCompileErrorText(MsgNotDeclaredInMain, name.c_str());
        }
        const char* close = SkipBlanks(after + 1);
        if (*close != ')') {
          restore();
          return SetCompileError(MsgSyntaxError);
        }
        t.pos = close + 1;
        ReadOperatorOnly(t);
        if (t.kind == ',') continue;
        if (t.kind != kTokenEndOfStatement) SetCompileError(MsgSyntaxError);
        return restore();
      }
      shared = FindMainVariable(name, pointer);
      // Without explicit mode an unknown name is no error: the operand below creates the variable
      // in the main program.
      if (!shared && Scope().explicitMode) {
        restore();
        return SetCompileErrorText(MsgExplicitUndeclared, (pointer ? "*" + name : name).c_str());
      }
      // An existing variable is marked before its operand is read. One created by that operand is
      // marked after it.
      if (shared) shared->flags |= VarShared;
    }
    const char* start = SkipBlanks(t.pos);
    t.pos = start;
    // Each item is compiled as if it began a statement, with its own start, an empty result and
    // fresh temporary slots, so nothing of the item before it carries over.
    x.statementStart = start;
    x.statementDone = false;
    x.result = ExpressionType{};
    ResetTemporarySlots();
    // Shared names a variable that lives elsewhere, so the operand is read without a declaring
    // keyword.
    Scope().keyword = keyword == ScopeKeyword::Shared ? ScopeKeyword::None : keyword;
    std::string procedure;
    // With the procedure name swapped out, the scope looks like the main program while the operand
    // is read. It is swapped back before the error test, so a failure does not lose it.
    if (keyword == ScopeKeyword::Shared && !shared) procedure.swap(Scope().procedure);  // declared in the main program
    ++x.scanDepth;
    ReadAndCompileOperand();
    --x.scanDepth;
    if (!procedure.empty()) procedure.swap(Scope().procedure);
    if (Failed()) return restore();
    VariableRecord* v = x.result.variable;
    // The item has to come out as a variable; other operands are refused with the keyword's own
    // message.
    if (!v || x.result.kind == KindNone) {
      restore();
      return SetCompileError(badItemError);
    }
    if (keyword == ScopeKeyword::Shared) v->flags |= VarShared;
    if (t.kind == '=') {
      if (keyword == ScopeKeyword::Shared) {
        restore();
        return SetCompileError(MsgSyntaxError);
      }
      if (keyword == ScopeKeyword::Static) {
        // The value goes into the record and not into the body, since an assignment there would
        // run again at each call. The comparison makes sure that the newest record belongs to this
        // variable.
        StaticRecord* r = LastStaticRecord();
        if (!r || r->javaScriptName != v->javaScriptName) {
          restore();
          return SetCompileError(MsgSyntaxError);
        }
        if (!StaticInitialValue(*v, *r)) return restore();
      } else {
        EmitDebuggerLineMarker(st.lineId);
        // For the other keywords the value is an ordinary assignment at this place, so "Define a =
        // 1, b = 2" gives two statements in order.
        CompileAssignment(start, false, false);
        if (Failed()) return restore();
        CloseWithSemicolon();
      }
    }
    if (t.kind == ',') continue;  // the reading position is at the next item
    if (t.kind != kTokenEndOfStatement) {
      restore();
      return SetCompileError(badItemError);
    }
    return restore();
  }
}

void DefineStatement(SourceReader&) { ScopeItems(ScopeKeyword::Define, false, MsgDefineOperator); }
void DefineStringStatement(SourceReader&) { ScopeItems(ScopeKeyword::Define, true, MsgDefineOperator); }
void GlobalStatement(SourceReader&) { ScopeItems(ScopeKeyword::Global, false, MsgSyntaxError); }
void GlobalStringStatement(SourceReader&) { ScopeItems(ScopeKeyword::Global, true, MsgSyntaxError); }
void ProtectedStatementOf(bool dollar) {
  if (!Statements().regions.procedure) return SetCompileErrorText(MsgInsideProcedureOnly, "Protected");
  ScopeItems(ScopeKeyword::Protected, dollar, MsgSyntaxError);
}
void ProtectedStatement(SourceReader&) { ProtectedStatementOf(false); }
void ProtectedStringStatement(SourceReader&) { ProtectedStatementOf(true); }
void StaticStatement(SourceReader&) {
  if (!Statements().regions.procedure) return SetCompileErrorText(MsgInsideProcedureOnly, "Static");
  ScopeItems(ScopeKeyword::Static, false, MsgSyntaxError);
}
void SharedStatement(SourceReader&) {
  if (!Statements().regions.procedure) return SetCompileErrorText(MsgInsideProcedureOnly, "Shared");
  ScopeItems(ScopeKeyword::Shared, false, MsgSyntaxError);
}

// Runtime Procedure ... marks the procedure for access by name at run time.
void RuntimeStatement(SourceReader&) {
  // Three forms are told apart by reading ahead in the text: a procedure definition, the name of a
  // known procedure with empty parentheses, and the rest, which goes to RuntimeItemsStatement.
  TokenState& t = CurrentToken();
  if (t.kind == kTokenWord) {
    bool pointer = false;
    const std::string word = PeekItemName(t.pos, pointer);
    const char* after = SkipBlanks(t.pos) + word.size();
    const bool dollar = *after == '$';
    if (!pointer && (NamesEqual(word.c_str(), "Procedure"))) {
      ReadTokenBeforeWord(t);
      if (Failed()) return;
      StartProcedure(0, dollar);
      if (gProcedures.current) {
        gProcedures.current->secondFlags |= ProcRuntime;
        // Access by name leaves no call in the source, so the use is counted here.
        ++gProcedures.current->useCount;
      }
      return;
    }
    // Runtime Name(): a procedure defined before.
    const char* q = SkipBlanks(after);
    if (!pointer && *q == '(' && *SkipBlanks(q + 1) == ')') {
      ProcedureInfo* p = FindProcedure(word);
      if (!p) return SetCompileErrorText(MsgRuntimeUndeclared, (word + "()").c_str());
      p->secondFlags |= ProcRuntime;
      // Also allowed after a mere Declare. The use counted here makes CheckProceduresDefined
      // report the procedure if its definition does not follow.
      ++p->useCount;
      t.pos = SkipBlanks(q + 1) + 1;
      ReadOperatorOnly(t);
      if (t.kind != kTokenEndOfStatement) SetCompileError(MsgSyntaxError);
      return;
    }
  }
  RuntimeItemsStatement();
}

// ---- call resolution ------------------------------------------------------------------

bool CompileCallHook(const std::string& name, bool modulePrefix) {
  // Procedures come first, then variables of a prototype type, then the hook installed before this
  // one. True means that the name was dealt with, which includes an error.
  if (ProcedureInfo* p = FindProcedure(name)) {
    CompileProcedureCall(*p, p->javaScriptName);
    return true;
  }
  // The lookup through a module prefix may have set an error. Claiming the name stops the other
  // resolvers from looking on and reporting something else.
  if (modulePrefix && CompileErrorIsSet()) return true;
  if (!modulePrefix) {
    VariableRecord* v = FindVariableInScope(name, false);
    if (v && v->prototype) {
      // The callee is the variable, which holds the function; the prototype's record supplies the
      // parameters and the return type.
      CompileProcedureCall(*v->prototype->info, v->javaScriptName);
      return true;
    }
  }
  return gPreviousCompileCall ? gPreviousCompileCall(name, modulePrefix) : false;
}

bool CompilePointerCallHook(const std::string& name) {
  VariableRecord* v = FindVariableInScope(name, true);
  if (!v || !v->prototype) return false;
  CompileProcedureCall(*v->prototype->info, v->javaScriptName);
  return true;
}

std::string ProcedureAddressHook(const std::string& name) {
  // A JavaScript function is a value, so its name serves as the address.
  if (ProcedureInfo* p = FindProcedure(name)) return p->javaScriptName;
  return gPreviousProcedureAddress ? gPreviousProcedureAddress(name) : std::string();
}

// The compilation's prototype that the module rules make visible; `prefixed` tells whether a
// module prefix named the module to search.
PrototypeRecord* FindPrototypeRecord(const std::string& name, bool& prefixed) {
  SymbolTable* table = gProcedures.prototypes;
  prefixed = Modules().prefix >= 0;
  if (PlainModuleLookup()) return table ? TableFindAs<PrototypeRecord>(table, name.c_str()) : nullptr;
  auto probe = [table](const std::string& key) {
    const auto* r = table ? TableFindAs<PrototypeRecord>(table, key.c_str()) : nullptr;
    // The probe tells the module rules whether a key exists and whether other modules may see it.
    // It does not choose the item itself.
    if (!r) return ItemVisibility::None;
    return (r->info->secondFlags & ProcPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  // No message is given for a name that is not found, because the callers can still look among the
  // resident prototypes.
  const std::string key = ResolveModuleKey(name, probe, MsgModulePrototypeNotPublic, MsgNone, name);
  return key.empty() ? nullptr : TableFindAs<PrototypeRecord>(table, key.c_str());
}

// Resident prototypes stand in the global table and are seen from every module too, but not
// through another module's prefix.
bool SeesResidentPrototypes(bool prefixed) { return !prefixed && !CompileErrorIsSet(); }

bool FindPrototypeType(std::string_view name, SuffixState& out) {
  bool prefixed = false;
  PrototypeRecord* r = FindPrototypeRecord(std::string(name), prefixed);
  if (!r) return SeesResidentPrototypes(prefixed) && FindResidentPrototypeType(name, out);
  // A variable of a prototype type is an 8-byte integer that carries the prototype with it. When
  // nothing is found here, `out` is not changed by this function.
  out.type = TypeInteger;
  out.size = 8;
  out.prototype = r;
  return true;
}

// Enters the statement handlers. It runs at start-up and again in ResetProcedures, and unlike the
// hooks the handlers do not chain, so entering them twice does no harm.
void Install() {
  struct Handler {
    const char* keyword;
    StatementHandler handler;
  };
  const Handler handlers[] = {
      {"Procedure", HeaderStatement<0, false>},
      {"Procedure$", HeaderStatement<0, true>},
      {"ProcedureC", HeaderStatement<ProcCConvention, false>},
      {"ProcedureC$", HeaderStatement<ProcCConvention, true>},
      {"ProcedureDLL", HeaderStatement<ProcDLL, false>},
      {"ProcedureDLL$", HeaderStatement<ProcDLL, true>},
      {"ProcedureCDLL", HeaderStatement<ProcDLL | ProcCConvention, false>},
      {"ProcedureCDLL$", HeaderStatement<ProcDLL | ProcCConvention, true>},
      {"Declare", HeaderStatement<ProcDeclared, false>},
      {"Declare$", HeaderStatement<ProcDeclared, true>},
      {"DeclareC", HeaderStatement<ProcDeclared | ProcCConvention, false>},
      {"DeclareC$", HeaderStatement<ProcDeclared | ProcCConvention, true>},
      {"DeclareDLL", HeaderStatement<ProcDeclared | ProcDLL, false>},
      {"DeclareDLL$", HeaderStatement<ProcDeclared | ProcDLL, true>},
      {"DeclareCDLL", HeaderStatement<ProcDeclared | ProcDLL | ProcCConvention, false>},
      {"DeclareCDLL$", HeaderStatement<ProcDeclared | ProcDLL | ProcCConvention, true>},
      {"Prototype", HeaderStatement<ProcPrototype, false>},
      {"Prototype$", HeaderStatement<ProcPrototype, true>},
      {"PrototypeC", HeaderStatement<ProcPrototype | ProcCConvention, false>},
      {"PrototypeC$", HeaderStatement<ProcPrototype | ProcCConvention, true>},
      {"EndProcedure", EndProcedureStatement},
      {"ProcedureReturn", ProcedureReturnStatement},
      {"Define", DefineStatement},
      {"Define$", DefineStringStatement},
      {"Global", GlobalStatement},
      {"Global$", GlobalStringStatement},
      {"Protected", ProtectedStatement},
      {"Protected$", ProtectedStringStatement},
      {"Static", StaticStatement},
      {"Shared", SharedStatement},
      {"Runtime", RuntimeStatement},
  };
  for (const Handler& h : handlers) SetStatementHandler(h.keyword, h.handler);
}

// Once per process: the hooks chain to what was there, and the command calls chain to these,
// so installing them again would make a cycle.
void InstallHooks() {
  ExpressionHooks& hooks = ExpressionResolvers();
  // Once only: a later hook on top of this one would otherwise be chained below it again.
  static bool chained = false;
  if (!chained && hooks.compileCall != &CompileCallHook) {
    chained = true;
    gPreviousCompileCall = hooks.compileCall;
    hooks.compileCall = &CompileCallHook;
  }
  hooks.compilePointerCall = &CompilePointerCallHook;
  // If the slot already holds this hook, saving it as the previous one would make it call itself
  // without end.
  if (hooks.procedureAddress != &ProcedureAddressHook) {
    gPreviousProcedureAddress = hooks.procedureAddress;
    hooks.procedureAddress = &ProcedureAddressHook;
  }
  TypeNameResolvers().findPrototype = &FindPrototypeType;
}

// The comma expression runs both installers while this file's statics are initialized; the
// constant itself carries no information.
const bool kProceduresInstalled = (Install(), InstallHooks(), true);

}  // namespace

void ResetProcedures() {
  // The tables live in the compilation heap, which the reset has just made anew.
  gProcedures = ProcedureState{};
  // These point to records of the compilation that has ended, so they are dropped before the next
  // lookup.
  gProcedureConstant = nullptr;
  gMainProcedureConstant = nullptr;
  Install();
}

// Creates the table if needed and so gives no null, whereas PrototypeTable gives null until a
// prototype has been declared.
SymbolTable* ProcedureTable() { return Table(false); }

// Null means that no visible procedure has this name. With modules in play an error may be set as
// well, which callers have to test.
ProcedureInfo* FindProcedure(const std::string& name) {
  SymbolTable* table = gProcedures.procedures;
  if (PlainModuleLookup()) {
    const auto* r = table ? TableFindAs<ProcedureRecord>(table, name.c_str()) : nullptr;
    return r ? r->info : nullptr;
  }
  auto probe = [table](const std::string& key) {
    const auto* r = table ? TableFindAs<ProcedureRecord>(table, key.c_str()) : nullptr;
    if (!r) return ItemVisibility::None;
    return (r->info->secondFlags & ProcPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key = ResolveModuleKey(name, probe, MsgModuleProcedureNotPublic, MsgModuleProcedureNotFound, name);
  if (key.empty()) return nullptr;
  // The result is used without a test, which relies on the resolver returning a key just for an
  // entry that the probe has seen.
  return TableFindAs<ProcedureRecord>(table, key.c_str())->info;
}

// Searches the current module alone, without prefix or visibility rules. A definition is thus
// compared with the Declare of its own module and not with a procedure of the same name elsewhere.
ProcedureInfo* FindOwnProcedure(const std::string& name) {
  if (!gProcedures.procedures) return nullptr;
  const std::string_view module = ModuleKeyPrefix();
  auto* r = static_cast<ProcedureRecord*>(
      module.empty() ? TableFindJoined(gProcedures.procedures, {}, name)
                     : TableFind(gProcedures.procedures, ModuleKey(module, name).c_str()));
  return r ? r->info : nullptr;
}

ProcedureInfo* FindPrototype(const std::string& name) {
  bool prefixed = false;
  if (PrototypeRecord* r = FindPrototypeRecord(name, prefixed)) return r->info;
  if (!SeesResidentPrototypes(prefixed)) return nullptr;
  const ResidentPrototype* p = FindResidentPrototype(name);
  return p ? p->info : nullptr;
}

ProcedureInfo* CurrentProcedure() { return gProcedures.current; }

SymbolTable* PrototypeTable() { return gProcedures.prototypes; }

// Returns the record, or null with an error set. The header is read into a local first, and a new
// record is entered once it is complete and valid, so a faulty line leaves no half-filled entry. A
// definition that follows its Declare gets the record already there.
ProcedureInfo* DeclareProcedure(std::uint32_t flags, bool stringReturn) {
  TokenState& t = CurrentToken();
  const bool prototype = (flags & ProcPrototype) != 0;
  const bool declaration = (flags & ProcDeclared) != 0;
  if (t.kind != kTokenWord && t.kind != '.' && t.kind != kTokenEndOfStatement) {
    if (t.precedence > 0) SetCompileErrorText(MsgProcedureIsOperand, TokenKindName(t.kind).c_str());
    else SetCompileError(MsgProcedureNameStart);
    return nullptr;
  }
  std::uint8_t returnType = TypeInteger;
  // The return type stands between the keyword and the name and must touch the keyword, as in
  // "Procedure.l f()".
  if (t.kind == '.' && !t.blankBefore) {
    ReadTypeSuffixBeforeWord(kSuffixDefaultInteger, false);
    if (Failed()) return nullptr;
    returnType = TypeSuffix().type;
    if (returnType == TypeStructure) {
      SetCompileError(MsgStructureReturn);
      return nullptr;
    }
  }
  // The \"$\" of the keyword wins over a type written after it.
  if (stringReturn) returnType = TypeString;
  ReadTokenBeforeWord(t);
  if (Failed()) return nullptr;
  const std::string name = t.word;
  if (name.empty() || t.literalLength >= 0 || !IsWordStart(static_cast<unsigned char>(name[0])) ||
      IsDigit(static_cast<unsigned char>(name[0]))) {
    SetCompileError(MsgProcedureNameStart);
    return nullptr;
  }
  if (t.kind != '(') {
    SetCompileError(MsgProcedureOpenParen);
    return nullptr;
  }
  if (IsReservedKeyword(name)) {
    SetCompileErrorText(MsgProcedureIsKeyword, name.c_str());
    return nullptr;
  }
  // A prototype's name is used as a type, so it is checked against types and other prototypes. A
  // procedure is written with parentheses, so it must not share its name with a command, an array,
  // a list, a map or a prototype variable.
  if (prototype) {
    if (IsNativeTypeName(name)) {
      SetCompileErrorText(MsgNativeTypeName, name.c_str());
      return nullptr;
    }
    if (FindPrototype(name)) {
      SetCompileErrorText(MsgPrototypeAlreadyDeclared, name.c_str());
      return nullptr;
    }
  } else {
    if (const LibraryCommand* command = FindLibraryCommand(name.c_str())) {
      SetCompileErrorText(MsgNameIsCommand, command->library ? command->library->name : "");
      return nullptr;
    }
    if (FindArray(name)) {
      SetCompileError(MsgNameIsArray);
      return nullptr;
    }
    if (FindList(name)) {
      SetCompileError(MsgNameIsList);
      return nullptr;
    }
    if (FindMap(name)) {
      SetCompileError(MsgNameIsMap);
      return nullptr;
    }
    VariableRecord* v = FindVariableInScope(name, false);
    if (v && v->prototype) {
      SetCompileErrorText(MsgPrototypeVariableTwice, name.c_str());
      return nullptr;
    }
  }

  ProcedureInfo header;
  std::vector<ProcedureParameter>& parameters = gProcedures.parameters;
  // The vector is reused from header to header to save allocations. header.parameters just borrows
  // its storage until the list is copied into the pool at the end, so nothing may keep that
  // pointer.
  parameters.clear();
  header.flags = ProcAlways | (flags & (ProcDLL | ProcCConvention | ProcPrototype));
  SetReturnFlags(header, returnType);
  const char* p = SkipBlanks(t.pos);
  if (*p == ')') {
    t.pos = p + 1;
    ReadOperatorOnly(t);
  } else {
    bool defaultsStarted = false;
    for (;;) {
      if (!ReadParameter(header, parameters, defaultsStarted)) return nullptr;
      if (t.kind == ',') continue;
      if (t.kind == ')') {
        ReadOperatorOnly(t);
        break;
      }
      SetCompileError(t.kind == kTokenEndOfStatement ? MsgProcedureCloseParen : MsgProcedureArgumentSyntax);
      return nullptr;
    }
  }
  if (Failed()) return nullptr;
  header.parameters = ParameterList{parameters.data(), static_cast<std::uint32_t>(parameters.size())};

  ProcedureInfo* existing = prototype ? nullptr : FindOwnProcedure(name);
  // A second definition is an error. A record without a body comes from a Declare, and a further
  // Declare is accepted if it repeats the header.
  if (existing && existing->defined) {
    SetCompileErrorText(MsgProcedureAlreadyDeclared, name.c_str());
    return nullptr;
  }
  if (existing) {
    // A definition (or a second Declare) of a declared procedure must repeat its header.
    if (!SameParameters(*existing, header)) {
      SetCompileError(MsgDeclareMismatch);
      return nullptr;
    }
    if ((existing->flags & ProcDLL) != (header.flags & ProcDLL)) {
      SetCompileError(MsgDeclareDllMismatch);
      return nullptr;
    }
    if (!declaration) {
      // The definition's names are those the body uses.
      for (std::size_t i = 0; i < header.parameters.size(); ++i)
        existing->parameters[i].name = header.parameters[i].name;
      // From here on the record counts as defined. AppendProcedureBodyParts skips records that
      // still carry this bit, so the body would be missing from the file without this.
      existing->flags &= ~ProcDeclared;
      existing->defined = true;
    }
    return existing;
  }
  ProcedureInfo* info = NewRecord(name, prototype);
  const int number = gProcedures.counter;
  gProcedures.counter += 2;
  // NewRecord has set the name, and assigning the header overwrites the whole record, so the name
  // is kept aside and put back.
  const PoolString recordName = info->name;
  *info = header;
  info->name = recordName;
  // Replaces the pointer into the reused vector by a lasting copy; the next header would otherwise
  // change the parameters of this procedure.
  info->parameters = PoolParameters(CompilePool(), parameters);
  info->number = number;
  info->javaScriptName = PoolString::Copy(ProcedureJavaScriptName(Scope().module, name));
  // Procedures that follow each other in one module share a single pooled copy of its name.
  if (gProcedures.module != std::string_view(Scope().module)) gProcedures.module = PoolString::Copy(Scope().module);
  info->module = gProcedures.module;
  info->declarationLineId = Statements().lineId;
  if (declaration) info->flags |= ProcDeclared;
  else if (!prototype) info->defined = true;
  if (Scope().insideDeclareModule) info->secondFlags |= ProcPublic;
  return info;
}

namespace {
// The call's value as the expression compiler goes on with it.
void SetCallResult(const ProcedureInfo& procedure, std::string_view text) {
  std::uint32_t resultFlags = 0;
  switch (procedure.returnType) {
    case TypeString: resultFlags = 0x10; break;
    case TypeFloat: resultFlags = 0x20; break;
    case TypeDouble: resultFlags = 0x08000000; break;
    default: break;
  }
  // The flags decide the kind of the result, so the text and the call flag are set after this.
  // Quad and integer results are marked as 64-bit on top.
  SetResultTypeFromFlags(resultFlags);
  ExpressionType& e = Expression();
  e.text.assign(text);
  e.flags |= FlagCall;
  if (procedure.returnType == TypeQuad || procedure.returnType == TypeInteger) e.flags |= Flag64;
}
}  // namespace

namespace {
// A whole array, list or map "name()" passed to a container parameter; the token ends on the
// operator after it and `name` is its JavaScript reference.
bool ReadContainerArgument(const ProcedureParameter& p, std::string& name) {
  // Reads the argument from the source text: a name followed by empty parentheses and nothing
  // else. An expression or a single element such as "a(1)" is refused, as the whole container is
  // passed.
  TokenState& t = CurrentToken();
  const MessageNumber wrongKind = p.type == TypeArray ? MsgArrayExpected : p.type == TypeList ? MsgListExpected : MsgMapExpected;
  const char* q = SkipBlanks(t.pos);
  const char* start = q;
  while (IsWordCharacter(static_cast<unsigned char>(*q))) ++q;
  const std::string word(start, static_cast<std::size_t>(q - start));
  const char* open = SkipBlanks(q);
  const char* close = *open == '(' ? SkipBlanks(open + 1) : nullptr;
  if (word.empty() || !close || *close != ')') {
    SetCompileError(wrongKind);
    return false;
  }
  std::uint8_t elementType = 0;
  const StructureRecord* structure = nullptr;
  bool pointerElements = false;
  int dimensions = 0;
  if (p.type == TypeArray) {
    const ArrayRecord* a = FindArray(word);
    if (!a) {
      SetCompileError(wrongKind);
      return false;
    }
    elementType = a->type;
    structure = a->structure;
    pointerElements = a->pointer;
    dimensions = a->dimensions;
    name = a->javaScriptName;
  } else {
    const ContainerRecord* c = p.type == TypeList ? FindList(word) : FindMap(word);
    if (!c) {
      SetCompileError(wrongKind);
      return false;
    }
    elementType = c->elementType;
    structure = c->structure;
    pointerElements = (c->flags & ContainerPointers) != 0;
    name = c->javaScriptName;
  }
  // The called function handles the container by its declared element type, so these have to agree
  // exactly. For lists and maps the dimensions stay 0 on this side.
  if (elementType != p.elementType || structure != p.structure || pointerElements != p.pointerElements ||
      dimensions != p.dimensions) {
    SetCompileError(p.type == TypeArray ? MsgArrayParameterMismatch : p.type == TypeList ? MsgListParameterMismatch : MsgMapParameterMismatch);
    return false;
  }
  t.pos = close + 1;
  ReadOperatorOnly(t);
  return true;
}
}  // namespace

// Works in two passes. The scan finds where each argument starts and where the call ends; then the
// arguments are compiled one by one from those places, checked against the parameters and appended
// to the text of the call. On an error it returns before a result is set.
void CompileProcedureCall(ProcedureInfo& procedure, const std::string& callee) {
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  // A literal still waiting as the current result is finished first, because compiling the
  // arguments produces new results.
  if (x.result.IsLiteral()) FinishLiteralOperand(x.result);
  if (t.kind != '(') return SetCompileError(MsgCallOpenParenMissing);
  // Serves as the token state from which each argument is started, with just the position
  // exchanged.
  const TokenState atParenthesis = t;
  // Borrowed per call, since an argument may itself hold a call that comes through here while this
  // list is still in use.
  Borrowed<ScannedArguments> scannedLoan;
  ScannedArguments& scanned = *scannedLoan;
  if (!ScanCallArguments(scanned, procedure.name.c_str())) return;
  const TokenState afterCall = t;
  const int written = scanned.count;
  const int count = static_cast<int>(procedure.parameters.size());
  // With three parameters of which one has a default, two or three arguments are accepted.
  if (written > count || written < count - procedure.defaultCount)
    return SetCompileErrorText(MsgIncorrectParameterCount, procedure.name.c_str());
  // A scan only needs the call's type: compiling the arguments again at every level of
  // nested calls would double the work per level.
  if (ScanMode()) {
    SetCallResult(procedure, "0");
    return;
  }

  const std::int32_t savedMode = x.mode;
  // The call's text: the callee, then each argument as it is compiled.
  Borrowed<std::string> textLoan;
  std::string& text = *textLoan;
  text.clear();
  // The call becomes the first argument of RestoreLine, so JavaScript runs the procedure before
  // RestoreLine itself. The line and the closing parenthesis are added at the end.
  if (gState.settings.DEBUGGER) text += "tarn.debug.RestoreLine(";
  AppendParts(text, callee, "(");
  for (int i = 0; i < written; ++i) {
    const ProcedureParameter& p = procedure.parameters[static_cast<std::size_t>(i)];
    t = atParenthesis;
    t.pos = scanned.starts[static_cast<std::size_t>(i)];
    if (IsContainerParameter(p.type)) {
      std::string name;
      if (!ReadContainerArgument(p, name)) break;
      if (i) text += ",";
      text += name;
      // A comma has to follow each argument but the last, which the closing parenthesis ends.
      // Anything else means that the argument was not read to its end.
      if (i + 1 < written ? t.kind != ',' : t.kind != ')') {
        SetCompileError(MsgSyntaxError);
        break;
      }
      continue;
    }
    CompileExpression(0, p.pointer ? ModeInteger64 : ModeOfType(p.type));
    if (Failed()) break;
    ExpressionType& e = Expression();
    const bool isString = e.kind == KindString;
    if (IsStringParameter(p.type) || IsStringPointerType(p.type)) {
      if (!isString) {
        SetCompileError(MsgStringExpected);
        break;
      }
    } else if (isString) {
      SetCompileError(MsgNumberExpected);
      break;
    }
    FinishLiteralOperand(e);
    if (Failed()) break;
    if (i) text += ",";
    const bool integerParameter = !isString && (p.pointer || !IsFloatType(p.type));
    // A float passed for an integer parameter is rounded at run time in the call, since the
    // JavaScript function does no conversion of its own.
    if (integerParameter && e.IsFloat()) AppendParts(text, "tarn_BankerRound(", e.text, ")");
    else text += e.text;
    if (i + 1 < written ? t.kind != ',' : t.kind != ')') {
      SetCompileError(MsgSyntaxError);
      break;
    }
  }
  // Restored before the error test, so that the surrounding expression keeps its mode in both
  // cases.
  x.mode = savedMode;
  if (Failed()) return;
  // The JavaScript functions are written without defaults, so the call supplies them. For f(a,
  // b=2, c=3), the call "f(1)" has one written argument and the loop adds b and c: "1,2,3".
  for (int i = written; i < count; ++i) {
    const ProcedureParameter& p = procedure.parameters[static_cast<std::size_t>(i)];
    if (i) text += ",";
    if (p.defaultIsText) text += LiteralPoolText(p.defaultText, p.defaultText.empty());
    else if (IsFloatType(p.type)) text += FormatDouble(p.defaultReal);
    else text += Int64Text(p.defaultInteger);
  }
  // The last argument leaves the token inside the call; parsing goes on after the closing
  // parenthesis that the scan found.
  t = afterCall;

  // Reached just by a real compilation, because a scan has returned above. A call that is scanned
  // several times therefore does not add extra uses.
  ++procedure.useCount;
  text += ")";
  if (gState.settings.DEBUGGER) AppendParts(text, ",", std::to_string(Statements().lineId), ")");
  SetCallResult(procedure, text);
}

// The view may point to the static text below, which the next call overwrites, so it has to be
// used at once. Narrow types are cast on each return, while Integer and Quad are rounded for a
// float value and returned unchanged otherwise.
std::string_view ProcedureReturnText(const ProcedureInfo& procedure, const std::string* value, bool valueIsFloat) {
  const std::uint8_t type = procedure.returnType;
  if (!value) return type == TypeString ? "if (1) return \"\";" : "if (1) return 0;";
  const char* cast = nullptr;
  switch (type) {
    case TypeByte: cast = "tarn_CastByte"; break;
    case TypeLong: cast = "tarn_CastLong"; break;
    case TypeCharacter: cast = "tarn_CastCharacter"; break;
    case TypeAsciiCharacter: cast = "tarn_CastAscii"; break;
    case TypeUnicodeCharacter: cast = "tarn_CastUnicode"; break;
    case TypeWord: cast = "tarn_CastWord"; break;
    case TypeInteger: case TypeQuad: if (valueIsFloat) cast = "tarn_BankerRound"; break;
    default: break;
  }
  static std::string text;
  text.clear();
  if (cast) AppendParts(text, "if (1) return ", cast, "(", *value, ");");
  else AppendParts(text, "if (1) return ", *value, ";");
  return text;
}

// A Declare without a definition is an error if the procedure was used, and an unused one passes.
// The first such entry in table order is reported.
void CheckProceduresDefined() {
  if (Failed() || !gProcedures.procedures) return;
  SymbolTable* table = gProcedures.procedures;
  TableResetWalk(table);
  while (auto* r = static_cast<ProcedureRecord*>(TableNext(table))) {
    const ProcedureInfo& p = *r->info;
    if (p.defined || !(p.flags & ProcDeclared) || p.useCount == 0) continue;
    SetCompileErrorText(MsgProcedureNotDefined, p.name.c_str());
    break;
  }
  // The table keeps the position of the walk itself. The loop may have stopped halfway, so the
  // position is set back for the next user.
  TableResetWalk(table);
}

// Gives each function as two views, header and then body, without copying them. The views point
// into the header string and the procedure buffer, so neither may change until the parts have been
// written out.
void AppendProcedureBodyParts(std::vector<std::string_view>& parts) {
  SymbolTable* table = gProcedures.procedures;
  if (!table) return;
  const std::string_view bodies = Output().procedure.text;
  parts.reserve(parts.size() + 2 * gProcedures.recordCount + 8);  // one table, not two while it grows
  TableResetWalk(table);
  while (auto* r = static_cast<ProcedureRecord*>(TableNext(table))) {
    const ProcedureInfo& p = *r->info;
    if (!p.defined || (p.flags & (ProcImported | ProcDeclared))) continue;
    // A range that reaches past the buffer is left out, since the view would end outside the text.
    if (p.bodyOffset + p.bodyLength > bodies.size()) continue;
    parts.push_back(std::string_view(gProcedures.headers).substr(p.headerOffset, p.headerLength));
    parts.push_back(bodies.substr(p.bodyOffset, p.bodyLength));
  }
  TableResetWalk(table);
}

// The same parts joined into one string; the sizes are added up first so that the string is
// allocated once.
std::string AssembleProcedureBodies() {
  std::vector<std::string_view> parts;
  AppendProcedureBodyParts(parts);
  std::size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  std::string out;
  out.reserve(total);
  for (std::string_view part : parts) out += part;
  return out;
}

std::string RuntimeProcedureRegistrations() {
  std::string out;
  SymbolTable* table = gProcedures.procedures;
  if (!table) return out;
  TableResetWalk(table);
  while (auto* r = static_cast<ProcedureRecord*>(TableNext(table))) {
    const ProcedureInfo& p = *r->info;
    if (!(p.secondFlags & ProcRuntime) || !p.defined) continue;
    // A procedure in a module is registered as "module::name()" and one outside as "name()", each
    // with the JavaScript name that it leads to.
    const std::string runtimeName = p.module.empty() ? std::string(p.name) : std::string(p.module) + "::" + p.name.c_str();
    out += "tarn_Runtime_AddProcedure(\"" + JsStringText(runtimeName) + "()\", \"" + p.javaScriptName.c_str() + "\");\n";
  }
  TableResetWalk(table);
  return out;
}

// Adds to the sections without clearing them, so text already there stays and a second run would
// repeat the lines. It belongs after the last procedure, when the statics and runtime marks are
// complete. Static lists, maps and arrays are not written here.
void FillProcedureHeadSections(HeadSections& sections) {
  // Every static, also of a procedure never called: one reached by its address or by its
  // runtime name would otherwise read an undeclared name.
  for (const StaticRecord& r : StaticRecords())
    if (r.kind != TypeList && r.kind != TypeMap && r.kind != TypeArray) sections.globals += StaticDeclaration(r);
  sections.runtimeRegistrations += RuntimeProcedureRegistrations();
}

}  // namespace tw::compiler
