// Structure and interface blocks, their layout, field access and constructor functions.
#include "structures.h"
#include "residents.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "expressions.h"
#include "lexer.h"
#include "messages.h"
#include "modules.h"
#include "output.h"
#include "procedures.h"
#include "source.h"
#include "standby.h"
#include "state.h"
#include "statements.h"
#include "symbols.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {
namespace {

constexpr std::int64_t kStaticArrayLimit = 2147483647;
constexpr std::size_t kMaxInterfaceMethods = 1023;
// Bounds both walks along a chain of fields, the compiling one and the text scan in
// ContainerFieldReference.
constexpr int kMaxFieldAccessDepth = 64;

// Layout state of the block being read. offset is the end of the last field, without the padding
// that FinishStructure adds. open points to a record owned by gTables and is null between blocks.
struct Builder {
  StructureRecord* open = nullptr;
  std::int32_t offset = 0;
  bool inUnion = false;
  std::int32_t unionStart = 0;
  std::int32_t unionSize = 0;
};

// The records are held through unique_ptr so that a StructureRecord keeps its address while the
// vector grows: fields, variables and expressions hold raw pointers to them. nativeUsed is indexed
// by type code and notes which element descriptors the output needs.
struct StructureTables {
  std::vector<std::unique_ptr<StructureRecord>> records;  // declaration order
  Builder builder;
  std::int32_t counter = 0;
  std::vector<std::uint8_t> nativeUsed = std::vector<std::uint8_t>(40, 0);
};
StructureTables gTables;

bool Failed() { return CompileErrorIsSet(); }
bool IsStringType(int type) { return type == TypeString || type == TypeFixedString; }
bool Is(const std::string& word, const char* keyword) { return NamesEqual(word.c_str(), keyword); }

// Rounds up to a multiple: 13 to 8 gives (13 + 7) / 8 * 8 = 16. A step of 1 or less returns the
// value as it is, which also avoids a division by zero.
std::int32_t RoundUp(std::int32_t value, std::int32_t to) { return to > 1 ? (value + to - 1) / to * to : value; }

// An integer constant expression from the reading position; false (with an error) otherwise.
bool ReadIntegerConstant(std::int64_t& value, MessageNumber error) {
  CompileExpression(ExprIntegerOnly, ModeInteger32);
  if (Failed()) return false;
  // An expression can compile without error and still be a variable or a float, so the kind is
  // checked separately.
  if (Expression().kind != KindConstant || Expression().IsFloat()) {
    SetCompileError(error);
    return false;
  }
  value = Expression().integer;
  return true;
}

// Several type codes can share one name, as the two string types do, so whoever writes the
// descriptors has to drop duplicates. Codes without a case count as integers.
const char* NativeDescriptorName(std::uint8_t type) {
  switch (type) {
    case TypeByte: return "s_byte";
    case TypeWord: return "s_word";
    case TypeLong: return "s_long";
    case TypeString:
    case TypeFixedString: return "s_string";
    case TypeFloat: return "s_float";
    case TypeCharacter: return "s_character";
    case TypeDouble: return "s_double";
    case TypeQuad: return "s_quad";
    case TypeAsciiCharacter: return "s_ascii";
    case TypeUnicodeCharacter: return "s_unicode";
    default: return "s_integer";
  }
}

// Takes a resolved key, not a name as written in the source. A record without a key is matched by
// its plain name. Returns null when nothing matches and sets no error.
StructureRecord* FindStructureKey(const std::string& key) {
  for (auto& r : gTables.records)
    if (NamesEqual((r->key.empty() ? r->name : r->key).c_str(), key.c_str())) return r.get();
  return nullptr;
}

// The answer ResolveModuleKey asks for on each candidate key. Resident records are tested first;
// after that a key without :: belongs to no module and is public, and a module's item is public
// only with StructPublic.
ItemVisibility StructureVisibility(const std::string& key) {
  const StructureRecord* s = FindStructureKey(key);
  if (!s) return ItemVisibility::None;
  if (s->flags & StructResident) return ItemVisibility::GlobalBuiltin;
  if (s->key.find("::") == std::string::npos) return ItemVisibility::Public;
  return (s->flags & StructPublic) ? ItemVisibility::Public : ItemVisibility::Private;
}

bool FindStructureType(std::string_view name, SuffixState& out);

// ".Module::Name": the module's prototypes first, then its structures.
bool FindQualifiedType(std::string_view module, std::string_view name, SuffixState& out) {
  ModuleRecord* m = FindModule(module);
  if (!m) {
    SetCompileErrorText(MsgModuleNotFound, std::string(module).c_str());
    return false;
  }
  // The pointer difference gives the index, so FindModule must return an element of this same
  // vector.
  const int index = static_cast<int>(m - Modules().modules.data());
  Modules().prefix = index;
  if (TypeNameResolvers().findPrototype && TypeNameResolvers().findPrototype(name, out)) return true;
  // Cleared before the error check, so that a failed prototype search leaves no module prefix
  // behind for later names; the structure search then sets it again.
  Modules().prefix = -1;
  if (Failed()) return false;
  Modules().prefix = index;
  const std::string shown(name);
  const std::string key = ResolveModuleKey(name, StructureVisibility, MsgModuleItemNotPublic, MsgModuleStructureNotFound, shown);
  if (key.empty()) return false;
  StructureRecord* s = FindStructureKey(key);
  // An interface value is an object reference: an integer that knows its methods.
  out.type = s->IsInterface() ? static_cast<std::uint8_t>(TypeInteger) : static_cast<std::uint8_t>(TypeStructure);
  // A reference takes 8 bytes whatever the interface declares.
  out.size = s->IsInterface() ? 8 : s->size;
  out.structure = s;
  return true;
}

// The structure of a pointer field that was declared after the field, maybe as "Module::Name".
StructureRecord* FindLaterStructure(const std::string& typeName) {
  const std::size_t colons = typeName.find("::");
  // An unqualified name is resolved in the ordinary way. For Shapes::Point, the part before the
  // colons picks the module and the text two characters further on is the name.
  if (colons == std::string::npos) return FindStructure(typeName);
  ModuleRecord* m = FindModule(std::string_view(typeName).substr(0, colons));
  if (!m) return nullptr;
  Modules().prefix = static_cast<int>(m - Modules().modules.data());
  // FindStructure may set an error when the name is unknown, and that must not replace the
  // caller's own decision.
  const ErrorState before = gState.error;
  StructureRecord* s = FindStructure(std::string_view(typeName).substr(colons + 2));
  if (!s) gState.error = before;  // the caller reports what a missing structure means here
  return s;
}

// Resolves a type name after a dot through the TypeNameResolvers hook. When it returns false, out
// has not been touched.
bool FindStructureType(std::string_view name, SuffixState& out) {
  StructureRecord* s = FindStructure(name);
  if (!s) return false;
  // An interface value is an object reference: an integer that knows its methods.
  out.type = s->IsInterface() ? static_cast<std::uint8_t>(TypeInteger) : static_cast<std::uint8_t>(TypeStructure);
  out.size = s->IsInterface() ? 8 : s->size;
  out.structure = s;
  return true;
}

// ---- blocks ------------------------------------------------------------------------------

std::string Position(const StructureRecord& s) {
  if (s.flags & StructResident) return s.name + " (in a resident file)";
  return s.name + " (" + s.file + " line " + std::to_string(s.line) + ")";
}

// Shared start of both block kinds: checks nesting and the name, then registers the record and
// opens the region. Null means that an error is set and nothing was registered. The record is in
// the table before its lines are read, so a field can refer to the structure it stands in.
StructureRecord* StartBlock(bool isInterface) {
  TokenState& t = CurrentToken();
  StatementRegions& r = Statements().regions;
  if (r.interfaceBlock) {
    SetCompileErrorText(MsgCannotBeNested, "Interface");
    return nullptr;
  }
  if (r.structure) {
    SetCompileError(MsgStructureInStructure);
    return nullptr;
  }
  ReadTokenBeforeWord(t);
  if (Failed()) return nullptr;
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0])) || t.literalLength >= 0) {
    SetCompileError(isInterface ? MsgInterfaceNameStart : MsgStructureNameStart);
    return nullptr;
  }
  const std::string name = t.word;
  if (IsNativeTypeName(name)) {
    SetCompileErrorText(MsgNativeTypeName, name.c_str());
    return nullptr;
  }
  // The key includes the module, so the duplicate check works on the same form that the later
  // lookups use.
  const std::string key = ModuleItemKey(name);
  if (StructureRecord* old = FindStructureKey(key)) {
    SetCompileErrorText(old->IsInterface() ? MsgInterfaceAlreadyDeclared : MsgStructureAlreadyDeclared, Position(*old).c_str());
    return nullptr;
  }
  // Prototypes and structures are both written as types after a dot, so one name may not stand for
  // both.
  SuffixState probe;
  if (TypeNameResolvers().findPrototype && TypeNameResolvers().findPrototype(name, probe)) {
    SetCompileErrorText(MsgPrototypeAlreadyDeclared, name.c_str());
    return nullptr;
  }
  auto record = std::make_unique<StructureRecord>();
  StructureRecord* s = record.get();
  s->name = name;
  s->key = key;
  s->number = gTables.counter++;
  s->line = (Statements().lineId & 0xFFFFF) + 1;
  s->file = gState.line.includeFileLine >= 0 ? gState.line.includeFileName : std::string("main file");
  s->javaScriptName = StructureJavaScriptName(Scope().module, name);
  if (Scope().insideDeclareModule) s->flags |= StructPublic;
  if (isInterface) s->flags |= StructInterface;
  // Moving the unique_ptr into the vector does not move the record, so s stays valid.
  gTables.records.push_back(std::move(record));
  gTables.builder = Builder{};
  gTables.builder.open = s;
  (isInterface ? r.interfaceBlock : r.structure) = true;
  return s;
}

// Copies the members of the base into the new record. The copy is made once, at this point, so the
// base must already be complete.
void Extend(StructureRecord& s) {
  TokenState& t = CurrentToken();
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  if (t.kind == kTokenModuleSeparator) {
    const ModuleRecord* m = FindModule(t.word);
    if (!m) return SetCompileErrorText(MsgModuleNotFound, t.word.c_str());
    Modules().prefix = static_cast<int>(m - Modules().modules.data());
    ReadTokenBeforeWord(t);
    if (Failed()) return;
  }
  StructureRecord* base = t.word.empty() ? nullptr : FindStructure(t.word);
  // The prefix was only for the base name; left set, it would steer the lookups of the following
  // names.
  Modules().prefix = -1;
  if (Failed()) return;
  if (!base || base->IsInterface() != s.IsInterface()) {
    if (base == &s || NamesEqual(t.word.c_str(), s.name.c_str())) return SetCompileError(s.IsInterface() ? MsgInterfaceExtendsItself : MsgStructureExtendsItself);
    return SetCompileError(MsgExtendsExpectsType);
  }
  // The record is already registered, so a structure that names itself finds itself here.
  if (base == &s) return SetCompileError(s.IsInterface() ? MsgInterfaceExtendsItself : MsgStructureExtendsItself);
  if (s.IsInterface()) {
    // Inherited methods come first and keep their positions.
    s.methods = base->methods;
  } else {
    s.alignment = base->alignment;
    s.flags |= base->flags & (StructHasString | StructHasArray | StructHasList | StructHasMap | StructHasUnion);
    // The inherited fields become ordinary fields of this record, so FieldLine also refuses a new
    // field with an inherited name.
    s.fields = base->fields;
    s.largestAlignment = base->largestAlignment;
    // New fields start after the whole base, its end padding included, so the offsets of the base
    // hold in the derived structure too.
    gTables.builder.offset = base->size;
  }
}

void StructureStatement(SourceReader&) {
  StructureRecord* s = StartBlock(false);
  if (!s) return;
  TokenState& t = CurrentToken();
  for (int rounds = 0; rounds < 2 && t.kind == kTokenWord && !Failed(); ++rounds) {
    ReadTokenBeforeWord(t);
    if (Failed()) return;
    if (Is(t.word, "Extends")) {
      Extend(*s);
    } else if (Is(t.word, "Align")) {
      std::int64_t a = 0;
      StepBackBeforeExpression(t);
      if (!ReadIntegerConstant(a, MsgAlignConstant)) return;
      // The layout code reads -1 as alignment by the type of each field, 2 and above as one fixed
      // step, and other values as no alignment.
      s->alignment = static_cast<std::int32_t>(a);
    } else {
      return SetCompileError(MsgSyntaxError);
    }
  }
}

void InterfaceStatement(SourceReader&) {
  StructureRecord* s = StartBlock(true);
  if (!s) return;
  TokenState& t = CurrentToken();
  // Without a further word there is no Extends and the interface starts empty.
  if (t.kind != kTokenWord) return;
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  if (!Is(t.word, "Extends")) return SetCompileError(MsgSyntaxError);
  Extend(*s);
}

// Pads the end so that elements in a row stay aligned: with alignment -1, a largest field
// alignment of 8 and an end at 12, the size becomes 16.
void FinishStructure(StructureRecord& s) {
  Builder& b = gTables.builder;
  std::int32_t size = b.offset;
  if (s.alignment == -1) size = RoundUp(size, s.largestAlignment);
  else if (s.alignment >= 2) size = RoundUp(size, s.alignment);
  s.size = size;
  // The size of a list or map of the structure itself was not known while its line was read.
  // Offsets are already fixed, so setting elementSize here moves no field.
  for (StructureField& f : s.fields)
    if (f.kind != FieldPlain && f.structure == &s && !(f.flags & FieldPointer) && f.kind != FieldArray)
      f.elementSize = size;
}

void EndStructureStatement(SourceReader&) {
  StatementRegions& r = Statements().regions;
  if (CurrentToken().kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  // A failed check returns before the reset below, so the block stays open after an error.
  if (!r.structure || !gTables.builder.open) return SetCompileError(MsgEndStructureWithoutStructure);
  if (gTables.builder.inUnion) return SetCompileError(MsgStructureUnionUnclosed);
  FinishStructure(*gTables.builder.open);
  gTables.builder = Builder{};
  r.structure = false;
}

void EndInterfaceStatement(SourceReader&) {
  StatementRegions& r = Statements().regions;
  if (CurrentToken().kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  if (!r.interfaceBlock || !gTables.builder.open) return SetCompileError(MsgEndInterfaceWithoutInterface);
  // The size of the reference, not of the method table.
  gTables.builder.open->size = 8;
  gTables.builder = Builder{};
  r.interfaceBlock = false;
}

void StructureUnionStatement(SourceReader&) {
  Builder& b = gTables.builder;
  // Unions do not nest and live only inside a structure.
  if (!Statements().regions.structure || !b.open || b.inUnion) return SetCompileError(MsgSyntaxError);
  b.inUnion = true;
  // The members of the union are placed from this same start, and unionSize grows to the furthest
  // end among them.
  b.unionStart = b.offset;
  b.unionSize = 0;
  b.open->flags |= StructHasUnion;
}

void EndStructureUnionStatement(SourceReader&) {
  Builder& b = gTables.builder;
  if (!b.inUnion) return SetCompileError(MsgSyntaxError);
  // With alignment -1 and a start at 4, a long ends at 8 and a quad is moved to 8 and ends at 16.
  // unionSize is then 12, and the next field is placed from 4 + 12 = 16.
  b.offset = b.unionStart + b.unionSize;
  b.inUnion = false;
}

// ---- field and method lines -------------------------------------------------------------

std::int32_t AlignOffset(const StructureRecord& s, const StructureField& f, std::int32_t offset) {
  // A fixed step applies to fields of whatever size, so with Align 4 a byte field also starts at a
  // multiple of 4.
  if (s.alignment >= 2) return RoundUp(offset, s.alignment);
  if (s.alignment != -1) return offset;
  // An embedded structure is aligned like its most demanding field, not by its total size.
  if (f.kind == FieldPlain && f.structure && !(f.flags & FieldPointer) && !f.structure->IsInterface())
    return RoundUp(offset, f.structure->largestAlignment);
  // Containers and pointers are stored as references and are aligned to 8 even where the element
  // type is smaller.
  if (f.kind != FieldPlain || f.elementSize >= 8 || (f.flags & FieldPointer)) return RoundUp(offset, 8);
  if (f.type == TypeFixedString || f.elementSize == 2) return RoundUp(offset, 2);
  if (f.elementSize == 4) return RoundUp(offset, 4);
  return offset;
}

// Reads one field declaration: container word, star, name, type suffix, then brackets or
// parentheses. The offset and the entry in s.fields come last. RegionLine has checked that a block
// is open.
void FieldLine() {
  TokenState& t = CurrentToken();
  StructureRecord& s = *gTables.builder.open;
  StructureField f;
  if (Is(t.word, "Array")) f.kind = FieldArray;
  else if (Is(t.word, "List")) f.kind = FieldList;
  else if (Is(t.word, "Map")) f.kind = FieldMap;
  if (f.kind != FieldPlain) ReadTokenBeforeWord(t);
  if (Failed()) return;
  bool pointer = false;
  if (t.word.empty() && t.kind == '*') {
    if (IsBlank(*t.pos)) return SetCompileError(MsgSyntaxError);
    pointer = true;
    ReadTokenBeforeWord(t);
    if (Failed()) return;
  }
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0])) || t.literalLength >= 0)
    return SetCompileErrorText(MsgInvalidName, t.word.c_str());
  f.name = t.word;
  if (FindStructureField(s, f.name)) return SetCompileError(MsgFieldTwice);
  // The suffix state is shared with the rest of the compiler. Structure, prototype and written are
  // cleared so that what an earlier name left there is not taken for this field's type.
  SuffixState& st = TypeSuffix();
  const SuffixState saved = st;
  st.structure = nullptr;
  st.prototype = nullptr;
  st.written = false;
  std::string typeName;
  if (t.kind == '.' && !t.blankBefore) {
    // Looks ahead without moving t.pos, since ReadTypeSuffix reads the same text again below. For
    // .Shapes::Point the kept name is Shapes::Point.
    const char* p = t.pos;
    while (*p && (IsWordStart(static_cast<unsigned char>(*p)) || (*p >= '0' && *p <= '9'))) typeName += *p++;
    // Keep the module of a qualified name so a later structure can still be found.
    if (p[0] == ':' && p[1] == ':') {
      typeName += "::";
      p += 2;
      while (*p && (IsWordStart(static_cast<unsigned char>(*p)) || (*p >= '0' && *p <= '9'))) typeName += *p++;
    }
  }
  const bool dollar = t.dollar;
  ReadTypeSuffix(kSuffixNoType, pointer);
  ClearWordAfterWord();
  // Dropping the error is possible because typeName keeps the name: CompileStructureAccess looks
  // it up when the pointer is followed. A value field cannot wait, as its size is needed for the
  // offsets.
  if ((gState.error.number == MsgStructureNotFound || gState.error.number == MsgModuleStructureNotFound) && pointer) {
    // A pointer may name a structure declared later.
    gState.error = ErrorState{};
    st.type = TypeStructure;
    st.size = 8;
    st.written = true;
  }
  if (Failed()) return;
  const bool written = st.written || dollar;
  if (dollar && !st.written) {
    st.type = TypeString;
    st.size = 8;
  }
  // A plain field must state its type. Pointers and containers may leave it out and take the
  // current default type.
  if (!written) {
    if (!pointer && f.kind == FieldPlain) {
      st = saved;
      return SetCompileError(MsgFieldTypeMissing);
    }
    st.type = st.defaultType;
    st.size = st.defaultSize;
  }
  const bool interfaceType = st.structure && st.structure->IsInterface() && st.type == TypeInteger;
  // A prototype names a procedure, which a pointer may hold.
  if (pointer && st.type != TypeStructure && !interfaceType && !st.prototype && NativeTypeSize(st.type) && written &&
      f.kind == FieldPlain) {
    st = saved;
    return SetCompileError(MsgNativeTypePointer);
  }
  // A field keeps the structure type for an interface: its line and resident form name it.
  f.type = interfaceType ? static_cast<std::uint8_t>(TypeStructure) : st.type;
  f.typeName = typeName;
  f.fixedLength = st.fixedLength;
  if (st.prototype) {
    f.flags |= FieldPrototype;
    f.prototype = st.prototype->info;
  }
  if (pointer) f.flags |= FieldPointer;
  // Taken before the next line puts the shared state back, which would lose the structure just
  // read.
  StructureRecord* typeStructure = st.type == TypeStructure || interfaceType ? st.structure : nullptr;
  st = saved;

  std::int32_t candidate = 1;
  if (typeStructure && typeStructure->IsInterface()) {
    f.flags |= FieldInterface | FieldPointer;
    f.structure = typeStructure;
    candidate = 8;
  } else if (typeStructure) {
    // A value, static array or Array field of the structure's own type would need its elements
    // while the structure itself is being built. Lists and maps start without elements, and
    // pointers hold only a number.
    if (typeStructure == &s && !pointer && f.kind != FieldList && f.kind != FieldMap) return SetCompileError(MsgEndlessRecursion);
    f.structure = typeStructure;
    if (!pointer) {
      // The flags pass upward, so an outer structure also shows strings and containers that lie
      // deeper inside.
      s.flags |= typeStructure->flags & (StructHasString | StructHasArray | StructHasList | StructHasMap);
      candidate = typeStructure->largestAlignment;
    } else {
      candidate = 8;
    }
  }
  // The size inside the structure, not of the contents: a container takes the space of its header
  // fields however many elements it gets.
  if (f.kind == FieldArray || f.kind == FieldMap) f.elementSize = 8;
  else if (f.kind == FieldList) f.elementSize = 16;
  else if (pointer || (f.flags & FieldInterface)) f.elementSize = 8;
  else if (typeStructure) f.elementSize = typeStructure->size;
  else f.elementSize = ElementSizeOf(f.type, nullptr, f.fixedLength);
  if (!typeStructure) {
    candidate = f.kind == FieldList ? 8 : f.type == TypeFixedString ? 2 : std::min(f.elementSize, 8);
    if (!pointer && IsStringType(f.type) && f.kind == FieldPlain) s.flags |= StructHasString;
  }
  if (f.kind != FieldPlain) candidate = 8;
  // Collects the strictest alignment seen. FinishStructure pads with it, and an outer structure
  // aligns an embedded one by it.
  s.largestAlignment = static_cast<std::uint8_t>(std::max<std::int32_t>(s.largestAlignment, candidate));

  if (f.kind == FieldArray) {
    if (t.kind != '(') return SetCompileError(MsgDimSyntax);
    // From here type says that the field is an array, and elementType keeps what the elements are.
    f.elementType = f.type;
    f.type = TypeArray;
    for (int guard = 0; guard < 255; ++guard) {
      std::int64_t bound = 0;
      if (!ReadIntegerConstant(bound, MsgStaticArrayLiteralSize)) return;
      if (bound < 0) return SetCompileError(MsgNegativeNotAllowed);
      f.dimensions.push_back(bound);
      if (CurrentToken().kind == ')') break;
      if (CurrentToken().kind != ',') return SetCompileError(MsgDimSyntax);
    }
    // Two dimensions give 8 + 8 * 2 = 24 bytes; a single one keeps the 8 set above.
    if (f.dimensions.size() > 1) f.elementSize = 8 + 8 * static_cast<std::int32_t>(f.dimensions.size());
    s.flags |= StructHasArray;
    ReadOperatorOnly(t);
  } else if (f.kind == FieldList || f.kind == FieldMap) {
    if (t.kind != '(') return SetCompileError(MsgSyntaxError);
    ReadTokenBeforeWord(t);
    if (!t.word.empty() || t.kind != ')') return SetCompileError(MsgSyntaxError);
    ReadOperatorOnly(t);
    f.elementType = f.type;
    f.type = f.kind == FieldList ? TypeList : TypeMap;
    s.flags |= f.kind == FieldList ? StructHasList : StructHasMap;
  } else if (t.kind == '[') {
    std::int64_t count = 0;
    if (!ReadIntegerConstant(count, MsgSyntaxError)) return;
    if (count < 0) return SetCompileError(MsgNegativeNotAllowed);
    // The limit is on bytes and not on elements: 300,000,000 quads are refused because they need
    // 2,400,000,000 bytes, although the count alone is below the limit.
    if (count * std::max<std::int32_t>(f.elementSize, 1) > kStaticArrayLimit) return SetCompileError(MsgStaticArrayTooBig);
    if (CurrentToken().kind != ']') return SetCompileError(MsgSyntaxError);
    ReadOperatorOnly(t);
    f.staticCount = static_cast<std::int32_t>(count);
  }
  // The offset and the field list change only after this check, so a refused line adds no field.
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);

  Builder& b = gTables.builder;
  if (b.inUnion) {
    f.flags |= FieldUnion;
    // Measured from the start of the union and not from the previous member, so the members
    // overlap.
    f.offset = AlignOffset(s, f, b.unionStart);
  } else {
    f.offset = AlignOffset(s, f, b.offset);
  }
  // A static array of 3 longs takes 12 bytes, and a count of 0 takes none. A negative staticCount
  // marks a field that is no static array.
  const std::int32_t bytes = f.elementSize * (f.staticCount >= 0 ? f.staticCount : 1);
  if (b.inUnion) {
    b.unionSize = std::max(b.unionSize, f.offset + bytes - b.unionStart);
  } else {
    b.offset = f.offset + bytes;
  }
  s.fields.push_back(std::move(f));
}

// The type of each parameter as written ("a.l, *b, c$"); structures go as integers.
std::vector<std::uint8_t> ParameterTypes(std::string_view list, std::vector<std::string>* defaults = nullptr) {
  std::vector<std::uint8_t> types;
  std::size_t start = 0;
  // The comparison includes the end, so an empty list gives one item and text after the last comma
  // is still read. MethodLine therefore calls this only when there is a parameter.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    std::uint8_t type = TypeInteger;
    const std::size_t equals = item.find('=');
    // One entry is added for each parameter to keep both lists in step. An empty entry means the
    // parameter is required, so an equals sign with nothing after it is stored as 0.
    if (defaults) {
      std::string value;
      if (equals != std::string_view::npos) {
        value = std::string(item.substr(equals + 1));
        while (!value.empty() && IsBlank(value.front())) value.erase(value.begin());
        while (!value.empty() && IsBlank(value.back())) value.pop_back();
        if (value.empty()) value = "0";
      }
      defaults->push_back(std::move(value));
    }
    // The default is cut off before the type is looked for, or the point in b = 1.5 would be read
    // as a type suffix.
    if (equals != std::string_view::npos) item = item.substr(0, equals);
    const std::size_t dot = item.find('.');
    // The star wins over a suffix: a pointer is passed as an integer whatever it points to.
    if (!item.empty() && item.front() == '*') {
      type = TypeInteger;
    } else if (item.find('$') != std::string_view::npos) {
      type = TypeString;
    } else if (dot != std::string_view::npos) {
      std::string name;
      for (std::size_t i = dot + 1; i < item.size() && (IsWordStart(static_cast<unsigned char>(item[i])) || (item[i] >= '0' && item[i] <= '9')); ++i)
        name += item[i];
      static const std::pair<const char*, std::uint8_t> kLetters[] = {
          {"b", TypeByte}, {"w", TypeWord}, {"l", TypeLong}, {"s", TypeString}, {"f", TypeFloat},
          {"c", TypeCharacter}, {"d", TypeDouble}, {"q", TypeQuad}, {"i", TypeInteger},
          {"a", TypeAsciiCharacter}, {"u", TypeUnicodeCharacter}};
      // Only a whole single-letter name matches. A structure name after the dot matches none and
      // leaves the integer type.
      for (const auto& [letter, code] : kLetters)
        if (NamesEqual(letter, name.c_str())) type = code;
    }
    types.push_back(type);
    start = end + 1;
  }
  return types;
}

// Reads one method as name, return type and parameter list. The list is scanned as raw text and
// not compiled; CompileStructureAccess compiles the defaults at the calls that leave an argument
// out.
void MethodLine() {
  TokenState& t = CurrentToken();
  StructureRecord& s = *gTables.builder.open;
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0]))) return SetCompileErrorText(MsgInvalidName, t.word.c_str());
  InterfaceMethod m;
  m.name = t.word;
  if (FindInterfaceMethod(s, m.name)) return SetCompileErrorText(MsgDuplicatedMethod, m.name.c_str());
  SuffixState& st = TypeSuffix();
  const SuffixState saved = st;
  ReadTypeSuffix(kSuffixDefaultInteger, false);
  ClearWordAfterWord();
  if (Failed()) return;
  m.returnType = st.type;
  // The kinds are separate bits that CompileStructureAccess tests to type the call result. It
  // knows string, float and double; the other kinds give a 64-bit integer there.
  switch (st.type) {
    case TypeStructure: st = saved; return SetCompileError(MsgStructureReturn);
    case TypeString: m.returnKind = 0x1; break;
    case TypeFloat: m.returnKind = 0x2; break;
    case TypeDouble: m.returnKind = 0x10; break;
    case TypeQuad: m.returnKind = 0x8; break;
    case TypeInteger: m.returnKind = 0x20; break;
    default: m.returnKind = 0x4; break;
  }
  st = saved;
  if (t.kind != '(') return SetCompileError(MsgSyntaxError);
  // The parameters only count here: the call passes them as written.
  int depth = 1, count = 0;
  // Tells () from (a): both hold no comma, but only the second has a parameter.
  bool any = false;
  const char* p = t.pos;
  // Commas count only at depth 1. In (a.l, b$) one comma is found, so the method has two
  // parameters.
  for (; *p && depth > 0; ++p) {
    if (*p == '(') ++depth;
    else if (*p == ')') --depth;
    else if (*p == ',' && depth == 1) ++count;
    else if (!IsBlank(*p)) any = true;
  }
  if (depth != 0) return SetCompileError(MsgProcedureArgumentSyntax);
  m.parameterCount = static_cast<std::uint8_t>(any ? count + 1 : 0);
  // p stands after the closing parenthesis, so p - 1 leaves that character out of the text.
  if (any) m.parameterTypes = ParameterTypes(std::string_view(t.pos, static_cast<std::size_t>(p - 1 - t.pos)), &m.defaults);
  // Optional parameters may only follow the required ones.
  bool optional = false;
  for (const std::string& d : m.defaults) {
    if (!d.empty()) optional = true;
    else if (optional) return SetCompileError(MsgProcedureArgumentSyntax);
  }
  // The scan above moved only p; the reader has to be put after the parameter list itself.
  t.pos = p;
  ReadOperatorOnly(t);
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  // Methods copied by Extends count toward the limit, as they are in the same list.
  if (s.methods.size() >= kMaxInterfaceMethods) return SetCompileError(MsgSyntaxError);
  s.methods.push_back(std::move(m));
}

void RegionLine(SourceReader&) {
  // The builder can be empty even though a line was passed on, and both line readers use open
  // without checking it.
  if (!gTables.builder.open) return SetCompileError(MsgSyntaxError);
  if (gTables.builder.open->IsInterface()) MethodLine();
  else FieldLine();
}

// ---- field access -----------------------------------------------------------------------

void SetTypedResult(std::string text, std::uint8_t type, StructureRecord* structure, std::int32_t size,
                    std::int32_t fixedLength, bool pointer) {
  ExpressionType& e = Expression();
  // Starts from an empty value so that no flag of the previous operand remains.
  e = ExpressionType{};
  e.text = std::move(text);
  e.elementType = type;
  e.size = size;
  e.structure = structure;
  e.pointerMark = pointer;
  // A pointer value is a 64-bit number whatever it points to, so its target type does not choose
  // the flags. It stays readable in elementType.
  if (pointer) {
    e.kind = KindVariable;
    e.flags |= Flag64;
    if (structure) e.flags |= FlagPointer;
  } else if (IsStringType(type)) {
    e.kind = KindString;
    e.flags |= FlagStringExpression;
    if (type == TypeFixedString) {
      e.flags |= FlagFixedString;
      e.fixedLength = fixedLength;
    }
  } else {
    e.kind = KindVariable;
    switch (type) {
      case TypeFloat: e.flags |= FlagFloat; break;
      case TypeDouble: e.flags |= FlagFloat | FlagDouble; break;
      case TypeQuad:
      case TypeInteger: e.flags |= Flag64; break;
      case TypeStructure: e.flags |= FlagStructured; break;
      default: break;
    }
  }
  CheckExpressionText(e.text);
}

// An index expression between the reading position and `close`; the operator after the
// closing one is read.
bool ReadIndex(std::string& index, std::int32_t close, MessageNumber missing) {
  TokenState& t = CurrentToken();
  // This replaces the shared result, so the caller must already hold the text of the field in a
  // variable of its own.
  CompileExpression(0, ModeInteger32);
  if (Failed()) return false;
  if (t.kind != close) {
    SetCompileError(missing);
    return false;
  }
  index = Expression().text;
  return true;
}

}  // namespace

// Gives code outside this unit the same typing rules for an element that field access uses.
void SetElementOperand(std::string text, std::uint8_t type, StructureRecord* structure, std::int32_t size,
                       std::int32_t fixedLength, bool pointer) {
  SetTypedResult(std::move(text), type, structure, size, fixedLength, pointer);
}

namespace {

// The result of a whole list or map field.
void WholeContainerResult(const std::string& text, bool isMap, StructureRecord* element, bool pointer) {
  ExpressionType& r = Expression();
  r = ExpressionType{};
  r.kind = KindVariable;
  r.text = text;
  // CompileWholeContainerField tests this flag to tell a whole container from an element value.
  // The structure and pointer mark describe the elements.
  r.flags = FlagWholeContainer;
  r.elementType = isMap ? TypeMap : TypeList;
  r.structure = element;
  r.pointerMark = pointer;
}

bool CompileStructureAccess() {
  TokenState& t = CurrentToken();
  for (int depth = 0; depth < kMaxFieldAccessDepth; ++depth) {
    // A copy, because index and argument expressions overwrite the shared result while the text of
    // the object is still needed.
    ExpressionType e = Expression();
    StructureRecord* s = e.structure;
    if (!s) {
      SetCompileErrorText(MsgNotStructuredField, e.text.c_str());
      return true;
    }
    if (s->IsInterface()) {
      // Object\Method(arguments)
      ReadTokenBeforeWord(t);
      if (Failed()) return true;
      if (t.word.empty()) return SetCompileError(MsgFieldMissing), true;
      const std::string method = t.word;
      // Counts from 1, and 0 means not found; the vector index below is therefore one less.
      const int position = FindInterfaceMethod(*s, method);
      if (t.kind != '(') return SetCompileError(MsgSyntaxError), true;
      if (!position) return SetCompileErrorText(MsgMethodNotFound, method.c_str()), true;
      const InterfaceMethod& m = s->methods[static_cast<std::size_t>(position - 1)];
      const char* close = t.pos;
      while (IsBlank(*close)) ++close;
      if (Expr().methodAddressWanted) {
        // An address takes no arguments, so only blanks may stand between the parentheses.
        if (*close != ')') return SetCompileError(MsgSyntaxError), true;
        // @object\Method(): the method's function itself.
        Expr().methodAddressWanted = false;
        ReadTokenBeforeWord(t);
        if (Failed()) return true;
        ReadOperatorOnly(t);
        ExpressionType& r = Expression();
        const std::string object = e.text;
        r = ExpressionType{};
        r.text = object + "._vt._" + m.name;
        r.kind = KindComputed;
        r.flags = FlagAddress;
        r.size = 8;
        return true;
      }
      Expr().methodAddressWanted = false;
      ScannedArguments scanned;
      if (!ScanCallArguments(scanned, method.c_str())) return true;
      // Trailing parameters with a default may be left out: with three parameters and defaults on
      // the last two, one argument is enough.
      int required = m.parameterCount;
      while (required > 0 && static_cast<std::size_t>(required) <= m.defaults.size() &&
             !m.defaults[static_cast<std::size_t>(required - 1)].empty())
        --required;
      if (scanned.count > m.parameterCount || scanned.count < required)
        return SetCompileErrorText(MsgIncorrectParameterCount, m.name.c_str()), true;
      // Each argument is compiled by moving t.pos to its start, so the state after the whole call
      // is kept and put back once the arguments are done.
      const TokenState after = t;
      // The object is also passed as the first argument: o\Move(1, 2) becomes o._vt._Move(o,1,2).
      std::string text = e.text + "._vt._" + m.name + "(" + e.text;
      for (int i = 0; i < m.parameterCount; ++i) {
        const std::uint8_t type = static_cast<std::size_t>(i) < m.parameterTypes.size()
                                      ? m.parameterTypes[static_cast<std::size_t>(i)] : TypeInteger;
        const bool stringParameter = type == TypeString || type == TypeFixedString;
        const bool floatParameter = type == TypeFloat || type == TypeDouble;
        // Omitted arguments take the declared default, compiled where the call is.
        t.pos = i < scanned.count ? scanned.starts[static_cast<std::size_t>(i)]
                                  : m.defaults[static_cast<std::size_t>(i)].c_str();
        CompileExpression(0, type == TypeFloat ? ModeFloat : type == TypeDouble ? ModeDouble
                             : type == TypeQuad ? ModeInteger64 : ModeInteger32);
        if (Failed()) return true;
        ExpressionType& a = Expression();
        const bool isString = a.kind == KindString;
        if (stringParameter && !isString) return SetCompileError(MsgStringExpected), true;
        if (!stringParameter && isString) return SetCompileError(MsgNumberExpected), true;
        FinishLiteralOperand(a);
        if (Failed()) return true;
        // A float given to an integer parameter is rounded where the call is made.
        if (!isString && !floatParameter && a.IsFloat()) text += ",tarn_BankerRound(" + a.text + ")";
        else text += "," + a.text;
      }
      text += ")";
      t = after;
      ExpressionType& r = Expression();
      r = ExpressionType{};
      r.text = std::move(text);
      r.size = 8;
      r.flags = FlagCall;
      // Reads the bits MethodLine chose from the return type.
      if (m.returnKind & 0x1) {
        r.kind = KindString;
        r.flags |= FlagStringExpression;
        Expr().usesStrings = true;
      } else {
        r.kind = KindComputed;
        if (m.returnKind & 0x2) r.flags |= FlagFloat;
        else if (m.returnKind & 0x10) r.flags |= FlagFloat | FlagDouble;
        else r.flags |= Flag64;
      }
      return true;
    }
    ReadTokenBeforeWord(t);
    if (Failed()) return true;
    if (t.word.empty() || t.literalLength >= 0) return SetCompileError(MsgFieldMissing), true;
    const StructureField* f = FindStructureField(*s, t.word);
    if (!f) return SetCompileErrorText(MsgStructureFieldNotFound, t.word.c_str()), true;
    // The type may be repeated after a field name. It has to agree with the field or its elements,
    // and a fixed string also accepts the plain string type.
    if (t.kind == '.' && !t.blankBefore) {
      SuffixState& st = TypeSuffix();
      const SuffixState saved = st;
      ReadTypeSuffix(kSuffixNoType, (f->flags & FieldPointer) != 0);
      ClearWordAfterWord();
      const std::uint8_t written = st.type;
      const bool ok = !st.written || written == f->type || written == f->elementType ||
                      (f->type == TypeFixedString && written == TypeString);
      // The shared suffix state is put back before the error check, so a failure does not leave it
      // changed.
      st = saved;
      if (Failed()) return true;
      if (!ok) return SetCompileErrorText(MsgFieldTypeMismatch, f->name.c_str()), true;
    }
    // Uses the declared spelling and not the one typed here, since WriteConstructor creates the
    // property under that name.
    std::string text = e.text + "._" + f->name;
    if ((f->flags & FieldPrototype) && f->kind == FieldPlain && f->staticCount < 0 && t.kind == '(') {
      // A field holding a procedure of a prototype is called through it.
      // A resident structure's field knows its prototype by name only.
      if (ProcedureInfo* prototype = f->prototype ? f->prototype : FindPrototype(f->typeName)) {
        Expression() = ExpressionType{};
        CompileProcedureCall(*prototype, text);
        return true;
      }
    }
    const bool pointer = (f->flags & FieldPointer) != 0;
    StructureRecord* next = f->structure;
    if (pointer && !next && !f->typeName.empty()) {
      next = FindLaterStructure(f->typeName);
      if (!next && t.kind == '\\') return SetCompileErrorText(MsgUndefinedStructure, f->typeName.c_str()), true;
    }
    // The elements of a list or map of interface values hold them as integers.
    const bool heldInterface = next && next->IsInterface();
    std::uint8_t type = f->type;
    std::int32_t size = f->elementSize;
    bool resultPointer = pointer && !(f->flags & FieldInterface);
    if (f->staticCount >= 0) {
      if (t.kind != '[') return SetCompileError(MsgSyntaxError), true;
      std::string index;
      if (!ReadIndex(index, ']', MsgBracketMissing)) return true;
      text += ".array[" + index + "]";
      ReadOperatorOnly(t);
    } else if (f->kind == FieldArray) {
      if (t.kind != '(') return SetCompileErrorText(MsgArrayParametersMissing, f->name.c_str()), true;
      if (!CompileArrayIndexes(text, static_cast<int>(f->dimensions.size()), f->name)) return true;
      type = f->elementType;
      size = ElementSizeOf(type, next, f->fixedLength);
    } else if (f->kind == FieldList) {
      if (t.kind != '(') return SetCompileError(MsgSyntaxError), true;
      ReadTokenBeforeWord(t);
      if (!t.word.empty() || t.kind != ')') return SetCompileError(MsgListParensExpected), true;
      ReadOperatorOnly(t);
      if (Expr().wholeContainerWanted && t.kind != '\\') return WholeContainerResult(text, false, next, pointer), true;
      text = gState.settings.DEBUGGER ? "tarn.debug.CheckListCurrentElement(" + text + ")" : text + ".current";
      // A native value sits in a field of its element object and needs that field's name appended.
      // For a structure the element object is itself the value.
      const std::string field = NativeElementField(heldInterface ? static_cast<std::uint8_t>(TypeInteger) : f->elementType, pointer);
      if (!field.empty() && (!next || heldInterface)) text += "." + field;
      type = f->elementType;
      size = ElementSizeOf(type, next, f->fixedLength);
    } else if (f->kind == FieldMap) {
      if (t.kind != '(') return SetCompileError(MsgSyntaxError), true;
      const char* close = t.pos;
      while (IsBlank(*close)) ++close;
      // Looks ahead for an empty pair of parentheses, because () names the map or its current
      // element and other text is a key.
      if (*close == ')') {
        // "f()": the whole map where one is wanted, else its current element.
        t.pos = close + 1;
        ReadOperatorOnly(t);
        if (Expr().wholeContainerWanted && t.kind != '\\') return WholeContainerResult(text, true, next, pointer), true;
        text += ".current";
      } else {
        std::string key;
        if (!ReadIndex(key, ')', MsgCloseParenExpected)) return true;
        ReadOperatorOnly(t);
        text = "tarn_GetMapElement(" + text + "," + key + ")";
      }
      const std::string field = NativeElementField(heldInterface ? static_cast<std::uint8_t>(TypeInteger) : f->elementType, pointer);
      if (!field.empty() && (!next || heldInterface)) text += "." + field;
      type = f->elementType;
      size = ElementSizeOf(type, next, f->fixedLength);
    }
    // Marks structures reached through a pointer as well; MarkStructureUsed does not follow those
    // by itself.
    if (next && !next->IsInterface()) MarkStructureUsed(next);
    if ((f->flags & FieldInterface) || (next && next->IsInterface())) {
      SetTypedResult(text, TypeStructure, next, 8, 0, false);
      Expression().kind = KindVariable;
      Expression().flags = Flag64;
      Expression().structure = next;
      if (t.kind == '\\') continue;
      return true;
    }
    SetTypedResult(text, next ? static_cast<std::uint8_t>(TypeStructure) : type, next, size, f->fixedLength,
                   resultPointer && !next);
    if (resultPointer && next) {
      Expression().flags = Flag64 | FlagPointer;
      Expression().pointerMark = true;
    }
    if (t.kind != '\\') return true;
    if (!next) return SetCompileErrorText(MsgNotStructuredField, f->name.c_str()), true;
  }
  // Reached only when the chain is still going on after the last permitted round.
  SetCompileError(MsgTooComplexForCpu);
  return true;
}

// Lets a structure name stand as an operand: its text is the name of the JavaScript constructor.
// Returning false means the name is no structure.
bool StructureOperand(const std::string& name) {
  StructureRecord* s = FindStructure(name);
  if (!s) return false;
  ExpressionType& e = Expression();
  e = ExpressionType{};
  e.kind = KindConstant;
  e.structure = s;
  e.text = s->javaScriptName;
  if (!s->IsInterface()) MarkStructureUsed(s);
  return true;
}

// ---- constructors -----------------------------------------------------------------------

// One copy method on the prototype, not a closure made by every element and value; not
// enumerable, so that what walks an element's fields does not take it for one.
void OpenCopyMethod(std::string& out, const std::string& constructor) {
  // The text ends inside the function body. The caller has to add the copy statements and close it
  // with }}); and k is declared for the loops over static arrays.
  out += "Object.defineProperty(" + constructor + ".prototype, \"copy\", {value: function(dest) { var k;\n";
}

void NativeConstructor(std::string& out, std::uint8_t type) {
  const std::string name = NativeDescriptorName(type);
  // TypeNone falls back to the integer field, in line with the integer descriptor name it gets.
  const std::string field = NativeElementField(type == TypeNone ? TypeInteger : type, false);
  out += "function " + name + "() {\n";
  out += "this." + field + (IsStringType(type) ? "=\"\";\n" : "=0;\n");
  out += "}\n";
  OpenCopyMethod(out, name);
  out += "dest." + field + "=this." + field + ";\n";
  out += "}});\n";
}

std::string ContainerCall(const StructureField& f, const std::string& target) {
  const bool pointer = (f.flags & FieldPointer) != 0;
  // Also notes the descriptor as used, not just its name.
  const std::string descriptor = ElementDescriptor(f.elementType, f.structure, pointer);
  // Interface values are integers: the elements hold them as a native container does.
  const bool native = !pointer && (!f.structure || f.structure->IsInterface());
  if (f.kind == FieldList) {
    const bool held = f.structure && f.structure->IsInterface();
    // The field in which the list finds an element's value: the native one, _i for pointers, or
    // object for structures.
    const std::string field = native ? NativeElementField(held ? static_cast<std::uint8_t>(TypeInteger) : f.elementType, false) : pointer ? "_i" : "object";
    return target + "=tarn_NewList(" + descriptor + ",\"" + field + "\"," + (native ? "true" : "false") + ");\n";
  }
  return target + "=tarn_NewMap(" + descriptor + "," + (native ? "true" : "false") + ");\n";
}

void WriteConstructor(std::string& out, StructureRecord& s, int depth) {
  if ((s.flags & StructWritten) || s.IsInterface() || depth > 256) return;
  // Set before the recursion, so a structure holding a list of itself ends here. The flag stays
  // set, so a second call for the same record writes nothing.
  s.flags |= StructWritten;
  // Structures held by value or as container elements are written before the one that uses them.
  // Pointer targets are skipped because the field starts as 0.
  for (StructureField& f : s.fields)
    if (f.structure && !f.structure->IsInterface() && !(f.flags & FieldPointer))
      WriteConstructor(out, *f.structure, depth + 1);
  out += "function " + s.javaScriptName + "() {\n";
  for (const StructureField& f : s.fields) {
    const std::string F = "this._" + f.name;
    const bool pointer = (f.flags & FieldPointer) != 0;
    const std::string elementStructure =
        f.structure && !pointer && !f.structure->IsInterface() ? f.structure->javaScriptName : "null";
    // Tested first because a static array keeps the plain field kind and would otherwise be
    // written as a single value.
    if (f.staticCount >= 0) {
      out += F + "=new tarn_SysArray();\n";
      // tarn_Dim gets the highest index: a count of 5 is passed as 4, for elements 0 to 4. The
      // bounds of an Array field are passed below as declared.
      out += "tarn_Dim(" + F + "," + std::to_string(pointer ? TypeInteger : f.type) + ",[" +
             std::to_string(f.staticCount - 1) + "]," + elementStructure + ");\n";
    } else if (f.kind == FieldList || f.kind == FieldMap) {
      out += ContainerCall(f, F);
    } else if (f.kind == FieldArray) {
      std::string dims;
      for (std::int64_t d : f.dimensions) dims += (dims.empty() ? "" : ",") + std::to_string(d);
      out += F + "=new tarn_SysArray();\n";
      out += "tarn_Dim(" + F + "," + std::to_string(pointer ? TypeInteger : f.elementType) + ",[" + dims + "]," +
             elementStructure + ");\n";
    } else if (f.structure && !pointer && !f.structure->IsInterface()) {
      out += F + "=new " + f.structure->javaScriptName + "();\n";
    } else if (!pointer && IsStringType(f.type)) {
      out += F + "=\"\";\n";
    } else {
      out += F + "=0;\n";
    }
  }
  out += "}\n";
  OpenCopyMethod(out, s.javaScriptName);
  for (const StructureField& f : s.fields) {
    const std::string F = "_" + f.name;
    const bool pointer = (f.flags & FieldPointer) != 0;
    // Embedded structures are copied element by element with their own copy method, since plain
    // assignment would make both sides share one object. Pointers and simple values are assigned.
    if (f.staticCount >= 0) {
      out += "for (k = 0; k < " + std::to_string(f.staticCount) + "; k++) {\n";
      if (f.structure && !pointer && !f.structure->IsInterface())
        out += "this." + F + ".array[k].copy(dest." + F + ".array[k]);\n";
      else
        out += "dest." + F + ".array[k] = this." + F + ".array[k];\n";
      out += "}\n";
    } else if (f.kind == FieldList) {
      out += "tarn_CopyList(this." + F + ", dest." + F + ");\n";
    } else if (f.kind == FieldArray) {
      out += "tarn_CopyArray(this." + F + ", dest." + F + ");\n";
    } else if (f.kind == FieldMap) {
      out += "tarn_CopyMap(this." + F + ", dest." + F + ");\n";
    } else if (f.structure && !pointer && !f.structure->IsInterface()) {
      out += "this." + F + ".copy(dest." + F + ");\n";
    } else {
      out += "dest." + F + "=this." + F + ";\n";
    }
  }
  // Closes the function, the property descriptor and the call that OpenCopyMethod left open.
  out += "}});\n";
}

// Connects this unit to the statement dispatch, the type lookup and the expression compiler. It
// only stores function pointers, so it can be run again, as ResetStructures does.
void Install() {
  SetStatementHandler("Structure", StructureStatement);
  SetStatementHandler("EndStructure", EndStructureStatement);
  SetStatementHandler("Interface", InterfaceStatement);
  SetStatementHandler("EndInterface", EndInterfaceStatement);
  SetStatementHandler("StructureUnion", StructureUnionStatement);
  SetStatementHandler("EndStructureUnion", EndStructureUnionStatement);
  StructureRegionLines() = RegionLine;
  TypeNameResolvers().findStructure = FindStructureType;
  TypeNameResolvers().findQualified = FindQualifiedType;
  ExpressionHooks& hooks = ExpressionResolvers();
  hooks.compileStructureAccess = CompileStructureAccess;
  hooks.structureOperand = StructureOperand;
}

// The initializer exists for its side effect: it runs Install while the static objects are being
// initialized.
const bool kInstalled = (Install(), true);

}  // namespace

// Destroys the records of the previous compilation, so pointers to them must not be kept across
// this call. Resident structures are taken over before the first statement is read.
void ResetStructures() {
  gTables = StructureTables{};
  AdoptResidentStructures(gTables.records, gTables.counter);
  Install();
}

// The pointers stay owned by the table and are valid until the next ResetStructures.
std::vector<const StructureRecord*> CompilationStructures() {
  std::vector<const StructureRecord*> all;
  for (const auto& r : gTables.records) all.push_back(r.get());
  return all;
}

// Resolves the name by the module rules first and then looks up the key. A null result may come
// with an error set, so callers that can do without the structure have to save and restore the
// error state.
StructureRecord* FindStructure(std::string_view name) {
  const std::string shown(name);
  const std::string key = ResolveModuleKey(name, StructureVisibility, MsgModuleItemNotPublic, MsgModuleStructureNotFound, shown);
  return key.empty() ? nullptr : FindStructureKey(key);
}

void VisitModuleStructures(std::string_view module, const std::function<void(const StructureRecord&)>& visit) {
  // The colons are part of the prefix, so module Math does not also match the keys of Math2.
  const std::string prefix = std::string(module) + "::";
  for (auto& r : gTables.records)
    if ((r->flags & StructPublic) && strncasecmp(r->key.c_str(), prefix.c_str(), prefix.size()) == 0) visit(*r);
}

// Searches inherited fields too, as Extend copied them in. The pointer goes into s.fields and must
// not be kept while fields are still being added.
const StructureField* FindStructureField(const StructureRecord& s, std::string_view name) {
  const std::string key(name);
  for (const StructureField& f : s.fields)
    if (NamesEqual(f.name.c_str(), key.c_str())) return &f;
  return nullptr;
}

int FindInterfaceMethod(const StructureRecord& s, std::string_view name) {
  const std::string key(name);
  for (std::size_t i = 0; i < s.methods.size(); ++i)
    if (NamesEqual(s.methods[i].name.c_str(), key.c_str())) return static_cast<int>(i + 1);
  return 0;
}

void MarkStructureUsed(StructureRecord* s) {
  if (!s || (s->flags & StructUsed)) return;
  // Set before the fields are visited, which ends the recursion for structures that contain lists
  // of themselves.
  s->flags |= StructUsed;
  for (StructureField& f : s->fields) {
    if (f.structure && !(f.flags & FieldPointer)) MarkStructureUsed(f.structure);
    // Called only to note the native descriptor. StructureConstructors writes those before the
    // structures, so noting it while a constructor is being written would be too late.
    if ((f.kind == FieldList || f.kind == FieldMap) && !f.structure)
      ElementDescriptor(f.elementType, nullptr, (f.flags & FieldPointer) != 0);
  }
}

std::string StructureInitialValue(const StructureRecord* s, bool pointer) {
  // The empty text tells the caller that there is no object to create: pointers and interface
  // values start as numbers.
  if (!s || pointer || s->IsInterface()) return "";
  MarkStructureUsed(const_cast<StructureRecord*>(s));
  return "new " + s->javaScriptName + "()";
}

// Returns the constructor name for container elements and marks it as needed in the output.
// Pointers and interface values are held as integers and share the integer descriptor.
std::string ElementDescriptor(std::uint8_t type, const StructureRecord* s, bool pointer) {
  if (s && !pointer && !s->IsInterface()) {
    MarkStructureUsed(const_cast<StructureRecord*>(s));
    return s->javaScriptName;
  }
  const std::uint8_t native = pointer || s ? static_cast<std::uint8_t>(TypeInteger) : type;
  // A type code beyond the table is counted as an integer, so the index stays inside it.
  gTables.nativeUsed[native < gTables.nativeUsed.size() ? native : TypeInteger] = 1;
  return NativeDescriptorName(native);
}

std::int32_t ElementSizeOf(std::uint8_t type, const StructureRecord* s, std::int32_t fixedLength) {
  if (s) return s->IsInterface() ? 8 : s->size;
  // Two bytes for each character: a fixed string of length 10 takes 20.
  if (type == TypeFixedString) return fixedLength * 2;
  const int n = NativeTypeSize(type);
  return n ? n : 8;
}

std::string StructureConstructors() {
  std::string out;
  std::vector<bool> nativeDone(gTables.nativeUsed.size(), false);
  for (std::size_t type = 0; type < gTables.nativeUsed.size(); ++type) {
    if (!gTables.nativeUsed[type]) continue;
    const std::string name = NativeDescriptorName(static_cast<std::uint8_t>(type));
    // Type codes can share a descriptor name. When both string types were used, s_string is
    // written only for the lower code.
    bool seen = false;
    for (std::size_t other = 0; other < type; ++other)
      if (gTables.nativeUsed[other] && name == NativeDescriptorName(static_cast<std::uint8_t>(other))) seen = true;
    if (!seen) NativeConstructor(out, static_cast<std::uint8_t>(type));
  }
  // WriteConstructor goes into embedded structures itself and skips written ones, so the order of
  // the records does not matter here.
  for (auto& r : gTables.records)
    if (r->flags & StructUsed) WriteConstructor(out, *r, 0);
  return out;
}

// Recognizes a list or map field such as a\items() from the source text alone, without moving the
// reading position. kind, text and end are written only on success; other text gives false.
bool ContainerFieldReference(const char* start, std::uint8_t& kind, std::string& text, const char** end) {
  auto blanks = [](const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
  };
  auto word = [](const char*& p) {
    std::string w;
    while (IsWordStart(static_cast<unsigned char>(*p)) || (*p >= '0' && *p <= '9')) w += *p++;
    return w;
  };
  const char* p = blanks(start);
  const bool pointer = *p == '*';
  if (pointer) ++p;
  const std::string name = word(p);
  if (name.empty()) return false;
  // A type suffix is skipped here without being compared with the declared type.
  if (*p == '.') {
    ++p;
    word(p);
  }
  if (*blanks(p) != '\\') return false;
  VariableRecord* v = FindVariableInScope(name, pointer);
  if (!v || !v->structure || v->structure->IsInterface()) return false;
  const StructureRecord* s = v->structure;
  std::string out = v->javaScriptName;
  for (int depth = 0; depth < kMaxFieldAccessDepth; ++depth) {
    p = blanks(blanks(p) + 1);
    const std::string fieldName = word(p);
    const StructureField* f = FindStructureField(*s, fieldName);
    if (!f) return false;
    if (*p == '.') {
      ++p;
      word(p);
    }
    out += "._" + f->name;
    p = blanks(p);
    if (*p == '\\') {
      // The path may go on only through a single structure or a pointer to one. Array elements and
      // containers in the middle would need an index, which this scan does not read.
      if (!f->structure || f->kind != FieldPlain || f->structure->IsInterface() || f->staticCount >= 0) return false;
      s = f->structure;
      continue;
    }
    // Only a list or map with empty parentheses is accepted; with a key, the text names one
    // element and not the container.
    if (*p != '(' || (f->kind != FieldList && f->kind != FieldMap)) return false;
    p = blanks(p + 1);
    if (*p != ')') return false;
    kind = f->kind;
    text = std::move(out);
    if (end) *end = p + 1;
    return true;
  }
  return false;
}

bool CompileWholeContainerField(const char* start, WholeContainerField& out) {
  // Only an operand with a field in it can name a container field.
  bool field = false;
  // A quick test up to the end of the statement. Returning here leaves the reader untouched, while
  // past this point the reading position moves even if the result is false.
  for (const char* p = start; *p && *p != ':' && !field; ++p) field = *p == '\\';
  if (!field) return false;
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  // Saved and put back before the error check, since this call may run inside another expression
  // that set the flag.
  const bool saved = x.wholeContainerWanted;
  t.pos = start;
  x.wholeContainerWanted = true;
  CompileExpression(0, ModeUntyped);
  x.wholeContainerWanted = saved;
  if (Failed()) return false;
  const ExpressionType& e = x.result;
  if (!(e.flags & FlagWholeContainer)) return false;
  out.text = e.text;
  out.isMap = e.elementType == TypeMap;
  out.elementStructure = e.structure;
  out.pointerElements = e.pointerMark;
  return true;
}

namespace {
ListedStructure Listed(const StructureRecord& s) {
  ListedStructure l;
  l.name = s.name;
  l.isInterface = s.IsInterface();
  for (const StructureField& f : s.fields) {
    ListedField lf;
    lf.name = f.name;
    // A pointer declared before its structure has no record to ask, so the name kept from the
    // source is listed.
    if (f.structure) lf.typeName = f.structure->name;
    else if (!f.typeName.empty() && (f.type == TypeStructure || (f.flags & FieldPrototype))) lf.typeName = f.typeName;
    // FieldLine sets the pointer flag on interface fields as well, though no star was written, so
    // they are taken out here.
    lf.pointer = (f.flags & FieldPointer) && !(f.flags & FieldInterface);
    lf.arraySize = f.staticCount;
    lf.offset = f.offset;
    l.fields.push_back(lf);
  }
  for (const InterfaceMethod& m : s.methods) {
    ListedMethod lm;
    lm.name = m.name;
    lm.returnType = m.returnType;
    lm.parameterTypes = m.parameterTypes;
    l.methods.push_back(std::move(lm));
  }
  return l;
}
}  // namespace

void VisitStructures(const std::function<void(const ListedStructure&)>& visit) {
  for (auto& r : gTables.records) visit(Listed(*r));
}

// Returns a copy, so the caller holds no pointer into the tables. An unknown name gives an empty
// optional.
std::optional<ListedStructure> FindListedStructure(std::string_view name) {
  const StructureRecord* s = FindStructure(name);
  if (!s) return std::nullopt;
  return Listed(*s);
}

// Has to run after the statements are compiled, because the constructors cover only the structures
// and native types marked by then.
void FillStructureHeadSections(HeadSections& sections) {
  sections.globals += GlobalArrayDeclarations();
  sections.globals += StructureConstructors();
}

}  // namespace tw::compiler
