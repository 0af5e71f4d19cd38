/*
 * Keeps the variables, lists and maps of one compilation and turns their names into JavaScript
 * operands and declarations. CompileVariableOperand takes the name in the current token, has its
 * suffix read, looks the name up by scope, declares it on a miss and leaves the operand in
 * Expression(). Records sit in symbol tables, while vectors beside them keep declaration order.
 * gScope, the token and the suffix are shared state, so scope and suffix must be set before a
 * declaration. EndProcedureScope drops what a procedure declared, GlobalVariableDeclarations
 * writes the head, and ResetVariables starts over.
 */
#include "variables.h"

#include "structures.h"

#include <algorithm>
#include <cstring>

#include "expressions.h"
#include "lexer.h"
#include "memory.h"
#include "messages.h"
#include "modules.h"
#include "source.h"
#include "texthelpers.h"
#include "types.h"

namespace tw::compiler {

namespace {

// The vectors hold pointers to records that belong to the symbol tables, so a record taken out of
// a table must leave its vector too, as EndProcedureScope does.
struct VariableTables {
  SymbolTable* table = nullptr;           // the main module's variables and every local
  std::vector<VariableRecord*> order;     // declaration order, for the head's declarations
  std::vector<VariableRecord*> locals;    // the open procedure's, in declaration order
  std::string scratch;                    // a JavaScript name being made
  SymbolTable* lists = nullptr;
  SymbolTable* maps = nullptr;
  std::vector<ContainerRecord*> containers;  // lists and maps in declaration order
  std::vector<StaticRecord> statics;
  std::string staticContainers;  // creation lines of the Static lists and maps
};
VariableTables gVariables;
ScopeState gScope;

// The table is made on first use, so after ResetVariables has cleared the pointer the next lookup
// starts an empty one.
SymbolTable* Table() {
  if (!gVariables.table) gVariables.table = NewSymbolTable(sizeof(VariableRecord), HeapSelector::Compilation);
  return gVariables.table;
}

SymbolTable* Containers(bool maps) {
  // Bound by reference, so that a new table is stored in gVariables and not just in a local
  // pointer.
  SymbolTable*& table = maps ? gVariables.maps : gVariables.lists;
  if (!table) table = NewSymbolTable(sizeof(ContainerRecord), HeapSelector::Compilation);
  return table;
}

// Lists and maps are stored under their module key; messages show the bare name.
ContainerRecord* FindContainerKey(bool maps, const std::string& key) {
  return TableFindAs<ContainerRecord>(Containers(maps), key.c_str());
}
// "Gfx::Items" gives "Items". The result points into `key` and lives no longer than it.
const char* ShownName(const char* key) {
  const char* bare = std::strstr(key, "::");
  return bare ? bare + 2 : key;
}
ContainerRecord* FindContainer(bool maps, std::string_view name) {
  // Without modules the key is the name itself.
  if (PlainModuleLookup()) return static_cast<ContainerRecord*>(TableFindJoined(Containers(maps), {}, name));
  // A key without "::" belongs to the main program and counts as public whatever its flags say; a
  // module's container needs ContainerPublic to be seen from outside.
  auto probe = [maps](const std::string& key) {
    const ContainerRecord* c = FindContainerKey(maps, key);
    if (!c) return ItemVisibility::None;
    if (!std::strstr(c->name, "::")) return ItemVisibility::Public;
    return (c->flags & ContainerPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key = ResolveModuleKey(name, probe, MsgModuleItemNotPublic, MsgNone, name);
  return key.empty() ? nullptr : FindContainerKey(maps, key);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

// "Gfx" gives "gfx$". An empty module gives an empty string, not a lone "$", so callers can put
// the result in front without a test.
std::string ModulePrefix(std::string_view module) {
  return module.empty() ? std::string() : Lower(module) + "$";
}

// The "+" keeps a local apart from a main variable of the same name within one table: "+v_x" and
// "v_x" are two entries, as are "p_x" and "v_x". DeclareHashedVariable builds the same layout by
// hand, so the two must change together.
std::string Key(std::string_view name, bool pointer, bool local) {
  std::string key = local ? "+" : "";
  key += pointer ? "p_" : "v_";
  key += name;
  return ModuleItemKey(key);
}

// An empty procedure name stands for the main program.
bool InProcedure() { return !gScope.procedure.empty(); }

bool IsStringType(int type) { return type == TypeString || type == TypeFixedString; }

// The flags an operand of this variable carries.
std::uint32_t TypeFlags(const VariableRecord& v) {
  std::uint32_t flags = 0;
  // A pointer is a 64-bit value whatever it points to, so the type switch below must not add float
  // or structure flags to it.
  if (v.pointer) return FlagPointer | Flag64;
  switch (v.type) {
    case TypeFloat: flags |= FlagFloat; break;
    case TypeDouble: flags |= FlagFloat | FlagDouble; break;
    case TypeQuad:
    case TypeInteger: flags |= Flag64; break;
    case TypeCharacter:
    case TypeAsciiCharacter:
    case TypeUnicodeCharacter: flags |= FlagUnsignedSmall; break;
    case TypeStructure: flags |= FlagStructured; break;
    default: break;
  }
  if (v.flags & (VarGlobal | VarPublic)) flags |= FlagGlobal;
  return flags;
}

}  // namespace

ScopeState& Scope() { return gScope; }

// Just the pointers to the symbol tables are dropped here, not the tables' memory. Record pointers
// obtained earlier must not be used after this.
void ResetVariables() {
  gVariables = VariableTables{};
  gScope = ScopeState{};
  ReleaseProcedurePool();
}

namespace {
// Grows the string once and writes in place. `text` must not view `out` itself, since the resize
// may move the characters it points to.
void AppendLower(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  char* p = out.data() + at;
  for (char c : text) *p++ = FoldAscii(c);
}

// Decides whether a name can serve as its own JavaScript name, which is in lower case.
bool HasUpper(std::string_view text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

// The global pointer "Buf" of module "Gfx" becomes "gfx$gp_buf"; a plain local "Buf" becomes
// "v_buf".
void AppendVariableJavaScriptName(std::string& out, std::string_view name, bool pointer, bool global,
                                  std::string_view module) {
  // A global pointer keeps a name of its own: *x and x are two variables.
  if (!module.empty()) {
    AppendLower(out, module);
    out.push_back('$');
  }
  out += global ? (pointer ? "gp_" : "g_") : (pointer ? "p_" : "v_");
  AppendLower(out, name);
}
}  // namespace

std::string VariableJavaScriptName(std::string_view name, bool pointer, bool global,
                                   std::string_view module) {
  std::string out;
  // Four bytes cover the longest additions: the "$" behind the module and "gp_".
  out.reserve(module.size() + name.size() + 4);
  AppendVariableJavaScriptName(out, name, pointer, global, module);
  return out;
}

// A Static "v_n" of procedure "Draw" becomes "so_draw$v_n", so equal names in two procedures stay
// apart. The procedure is folded to lower case, but ownName is appended as it comes.
std::string StaticJavaScriptName(std::string_view procedure, std::string_view ownName) {
  std::string out = "so_";
  out.reserve(procedure.size() + ownName.size() + 4);
  AppendLower(out, procedure);
  out += '$';
  out += ownName;
  return out;
}

std::string ProcedureJavaScriptName(std::string_view module, std::string_view name) {
  std::string out;
  out.reserve(module.size() + name.size() + 3);
  if (!module.empty()) {
    AppendLower(out, module);
    out += '$';
  }
  out += "f_";
  AppendLower(out, name);
  return out;
}

// The module prefix takes the place of "s_" and is not added to it: "Point" gives "s_point", and
// in module "Gfx" it gives "gfx$point".
std::string StructureJavaScriptName(std::string_view module, std::string_view name) {
  if (!module.empty()) return ModulePrefix(module) + Lower(name);
  return "s_" + Lower(name);
}

std::string ArrayJavaScriptName(std::string_view name, bool pointer) {
  return (pointer ? "aa_" : "a_") + std::string(name);
}
// The name keeps its written case, unlike a variable's. DeclareContainer therefore stores the
// result in the record, and element access takes it from there and does not build it again from
// the name at hand.
std::string ListJavaScriptName(std::string_view name, bool pointer) {
  return (pointer ? "ll_" : "t_") + std::string(name);
}
std::string MapJavaScriptName(std::string_view name, bool pointer) {
  return (pointer ? "mm_" : "m_") + std::string(name);
}
std::string LabelJavaScriptName(std::string_view module, std::string_view name) {
  return ModulePrefix(module) + "l_" + Lower(name);
}

// The reference points into a vector and is good until the next static record is added. The
// procedure is taken from the scope at this moment, so call it while that procedure is still open.
StaticRecord& CreateStaticRecord(std::uint8_t kind, std::string javaScriptName, std::int32_t fixedLength) {
  StaticRecord r;
  r.javaScriptName = std::move(javaScriptName);
  r.kind = kind;
  r.fixedLength = fixedLength;
  r.procedure = gScope.procedure;
  gVariables.statics.push_back(std::move(r));
  return gVariables.statics.back();
}

const std::vector<StaticRecord>& StaticRecords() { return gVariables.statics; }
// Null when there are no statics; otherwise valid until the next record is added, like the
// reference from CreateStaticRecord.
StaticRecord* LastStaticRecord() { return gVariables.statics.empty() ? nullptr : &gVariables.statics.back(); }

// Expects the complete key with its tag, such as "v_x" or "+p_x", not the name as written.
VariableRecord* FindVariable(const char* key) { return TableFindAs<VariableRecord>(Table(), key); }

// The used modules are searched in their listed order and the first public match wins. The keys
// carry no "+", so another module's locals are not found.
VariableRecord* FindUsedModuleVariable(std::string_view name, bool pointer) {
  const ModuleScope& m = Modules();
  for (int index : m.used) {
    // The current module is left out because FindVariableInScope has already asked for its key.
    if (index == m.current) continue;
    std::string key = ModuleKey(m.modules[static_cast<std::size_t>(index)].name,
                                std::string(pointer ? "p_" : "v_") + std::string(name));
    VariableRecord* v = FindVariable(key.c_str());
    // A variable that is not public is passed over without an error, so a later module can still
    // supply the name.
    if (v && (v->flags & VarPublic)) return v;
  }
  return nullptr;
}

VariableRecord* FindPrefixedVariable(std::string_view name, bool pointer) {
  auto probe = [](const std::string& key) {
    const VariableRecord* v = FindVariable(key.c_str());
    // Another procedure-bound name must not answer to a module prefix, so a local counts as
    // absent, not as private.
    if (!v || v->local) return ItemVisibility::None;
    return (v->flags & VarPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key =
      ResolveModuleKey(std::string(pointer ? "p_" : "v_") + std::string(name), probe, MsgModuleItemNotPublic, MsgModuleVariableNotFound, name);
  // An empty key means the name was not resolved. The caller tells a plain miss from a reported
  // error with CompileErrorIsSet.
  return key.empty() ? nullptr : FindVariable(key.c_str());
}

void VisitVariables(const std::function<void(const VariableRecord&)>& visit) {
  SymbolTable* table = Table();
  // The walk position belongs to the table, so it is rewound before and after. `visit` must not
  // start a second walk over the same table, or this one would lose its place.
  TableResetWalk(table);
  while (TableElement* e = TableNext(table)) visit(*static_cast<VariableRecord*>(e));
  TableResetWalk(table);
}

namespace {
// A name copied behind the tag of its local key ("+v_x"): the main program's key ("v_x")
// starts a byte later, so each lookup compares one run of bytes. Terminated.
class TaggedName {
 public:
  [[gnu::always_inline]] TaggedName(std::string_view name, bool pointer) {
    // The text needs n + 4 bytes: three for the tag, n for the name and one for the ending zero.
    const std::size_t n = name.size();
    // Longer than any word the lexer gives: never met, kept for the compilation.
    char* text = n + 4 <= sizeof(buffer_) ? buffer_ : static_cast<char*>(MemoryPoolAlloc(CompilePool(), n + 4));
    text[0] = '+';
    text[1] = pointer ? 'p' : 'v';
    text[2] = '_';
    // Words are short: a call to memcpy would cost more than the copy.
    const char* from = name.data();
    char* to = text + 3;
    std::size_t i = 0;
    // Blocks of eight, then at most one of four, then single bytes. A name of 13 characters takes
    // one block of each size and one last byte.
    for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 8);
    if (i + 4 <= n) std::memcpy(to + i, from + i, 4), i += 4;
    for (; i < n; ++i) to[i] = from[i];
    to[n] = 0;
    // The view leaves out the ending zero, which is there for Text().
    local_ = {text, n + 3};
  }
  // A copy would keep local_ pointing into the buffer_ of the object it came from, which may be
  // gone by then.
  TaggedName(const TaggedName&) = delete;
  TaggedName& operator=(const TaggedName&) = delete;

  bool Pointer() const { return local_[1] == 'p'; }
  std::string_view Name() const { return local_.substr(3); }
  // Ends with a zero, so it can be handed on as a C string, as the error messages do.
  const char* Text() const { return local_.data() + 3; }
  std::string_view LocalKey() const { return local_; }
  std::string_view MainKey() const { return local_.substr(1); }

 private:
  char buffer_[3 + kMaxNameLength + 2];  // the tag, a word with its '$', the end
  std::string_view local_;
};

// The hashes of the tags of the bare keys, by pointer.
constexpr std::uint32_t kLocal[2] = {TableHash(std::string_view("+v_")), TableHash(std::string_view("+p_"))};
// Indexed by a bool: entry 0 is the variable's tag and entry 1 the pointer's. JoinedHash combines
// it with the name's hash, so the name is hashed once for several keys.
constexpr std::uint32_t kMain[2] = {TableHash(std::string_view("v_")), TableHash(std::string_view("p_"))};

// Outside every module the keys are the bare ones: "+v_x" for a local, "v_x" for the main
// program's. One hash of the name serves both, and the declaration after a miss.
VariableRecord* FindPlainVariable(const TaggedName& name, const NameHash& h) {
  const bool pointer = name.Pointer();
  // The local key is tried first, so a procedure's own variable hides a main one of the same name.
  // The main program skips this step.
  if (InProcedure())
    if (auto* v = static_cast<VariableRecord*>(TableFindKey(Table(), name.LocalKey(), JoinedHash(kLocal[pointer], h))))
      return v;
  auto* main = static_cast<VariableRecord*>(TableFindKey(Table(), name.MainKey(), JoinedHash(kMain[pointer], h)));
  if (!main || (InProcedure() && !(main->flags & (VarGlobal | VarShared)))) return nullptr;
  return main;
}
}  // namespace

// Searches the procedure's locals, then the current module or main program, then the public
// variables of used modules. The Global or Shared test at the end applies to a used module's
// variable as well. A hit in the current module ends the search even when that test then rejects
// it.
VariableRecord* FindVariableInScope(std::string_view name, bool pointer) {
  if (PlainModuleLookup()) return FindPlainVariable(TaggedName(name, pointer), HashName(name));
  if (InProcedure()) {
    if (VariableRecord* local = FindVariable(Key(name, pointer, true).c_str())) return local;
  }
  VariableRecord* main = FindVariable(Key(name, pointer, false).c_str());
  if (!main) main = FindUsedModuleVariable(name, pointer);
  if (!main) return nullptr;
  // A main-program name seen from a procedure is that variable only when it is shared in.
  if (InProcedure() && !(main->flags & (VarGlobal | VarShared))) return nullptr;
  return main;
}

// Asks for the bare local key alone, without a module prefix and without falling back to the main
// program.
VariableRecord* FindLocalVariable(std::string_view name, bool pointer) {
  const TaggedName tagged(name, pointer);
  return static_cast<VariableRecord*>(TableFindKey(Table(), tagged.LocalKey(), JoinedHash(kLocal[pointer], HashName(name))));
}

// Finds the main program's variable without the Global or Shared test, so a procedure gets it even
// when the name is not visible there.
VariableRecord* FindMainVariable(std::string_view name, bool pointer) {
  const TaggedName tagged(name, pointer);
  return static_cast<VariableRecord*>(TableFindKey(Table(), tagged.MainKey(), JoinedHash(kMain[pointer], HashName(name))));
}

namespace {
// Type, size, length and structure come from TypeSuffix(), so the suffix must have been read
// first. `h` must be the hash of `name`, because the entry is filed under a hash joined from the
// key's prefix and `h`.
VariableRecord* DeclareHashedVariable(std::string_view name, bool pointer, const NameHash& h) {
  const SuffixState& s = TypeSuffix();
  const bool global = gScope.keyword == ScopeKeyword::Global;
  // Static has an effect in a procedure alone; in the main program the variable is an ordinary
  // one.
  const bool isStatic = gScope.keyword == ScopeKeyword::Static && InProcedure();
  // A Global declared inside a procedure is filed with the main variables and in the compilation's
  // pool, so it outlives the procedure.
  const bool local = InProcedure() && !global;
  // A local's names die with its procedure's scope.
  MemoryPool& pool = local ? ProcedurePool() : CompilePool();
  // The key ("Module::" "+" "v_" name) is built in place; the name as written is its tail.
  const std::string_view module = ModuleKeyPrefix();
  // For a local "x" under the prefix "Gfx" the key is "Gfx::+v_x": tagAt is 3 + 2 = 5, nameAt is 5
  // + 3 = 8, and with the name and the ending zero the key takes 10 bytes.
  const std::size_t tagAt = module.empty() ? 0 : module.size() + 2;
  const std::size_t nameAt = tagAt + (local ? 3 : 2);
  auto* key = static_cast<char*>(MemoryPoolAlloc(pool, nameAt + name.size() + 1));
  if (!module.empty()) {
    std::memcpy(key, module.data(), module.size());
    std::memcpy(key + module.size(), "::", 2);
  }
  char* tag = key + tagAt;
  if (local) *tag++ = '+';
  tag[0] = pointer ? 'p' : 'v';
  tag[1] = '_';
  std::memcpy(key + nameAt, name.data(), name.size());
  key[nameAt + name.size()] = 0;
  auto* v = TableAddAs<VariableRecord>(Table(), key, JoinedHash(TableHash(std::string_view(key, nameAt)), h), nameAt + name.size());
  v->type = s.type;
  v->pointer = pointer ? 1 : 0;
  v->size = pointer ? 8 : s.size;
  v->fixedLength = s.fixedLength;
  v->flags = 0;
  if (global) v->flags |= VarGlobal;
  if (isStatic) v->flags |= VarStatic;
  if (gScope.insideDeclareModule) v->flags |= VarPublic;
  v->structure = s.structure;
  v->prototype = s.prototype;
  v->module = nullptr;
  v->local = local;
  // Points into the key's own buffer, so the key must live as long as the record; both uses depend
  // on the pool chosen above.
  v->sourceName = key + nameAt;
  // Steps over the "+" of a local: "+v_x" is read from "v_x" on, which may already be the
  // JavaScript name.
  const char* keyTail = key + tagAt + (local ? 1 : 0);
  // A local's JavaScript name carries no module, even though its key does.
  const std::string_view jsModule = local ? std::string_view() : gScope.module;
  // Each of these would make the name differ from the key: a module adds a prefix, Global turns
  // "v_" into "g_", Static adds "so_" and the procedure, and capitals must be folded.
  if (module.empty() && jsModule.empty() && !global && !isStatic && !HasUpper(name)) {
    // The key without its mark is the name: "v_" or "p_" and the lower-case name.
    v->javaScriptName = keyTail;
    v->javaScriptLength = static_cast<std::uint32_t>(2 + name.size());
  } else {
    std::string& js = gVariables.scratch;
    js.clear();
    AppendVariableJavaScriptName(js, name, pointer, global, jsModule);
    if (isStatic) {
      // The finished name is wrapped once more, and the static record made here lets the variable
      // be declared at the head of the file. A pointer is recorded as an integer there.
      js = StaticJavaScriptName(gScope.procedure, js);
      CreateStaticRecord(pointer ? static_cast<std::uint8_t>(TypeInteger) : s.type, js, s.fixedLength);
    }
    // The scratch string is overwritten by the next declaration, so its text is copied to the pool
    // unless the key already holds the same characters.
    v->javaScriptName = module.empty() && js == keyTail ? keyTail : MemoryPoolCopyText(pool, js);
    v->javaScriptLength = static_cast<std::uint32_t>(js.size());
  }
  (local ? gVariables.locals : gVariables.order).push_back(v);
  return v;
}
}  // namespace

// Makes the record without asking whether the name is already declared; the caller must have
// looked it up.
VariableRecord* DeclareVariableRecord(std::string_view name, bool pointer) {
  return DeclareHashedVariable(name, pointer, HashName(name));
}

namespace {

// The suffix tokens after a name: ".l", ".Module::Type", ".s{8}". The texts live until the
// next suffix is read, which is after ApplyTypeSuffix has used them.
std::string gSuffixModule, gSuffixName;
// Set while ReadTypeSuffixBeforeWord reads: its caller drops error 79.
bool gSuffixBeforeWord = false;

void ReadSuffixToken(TokenState& t) {
  if (gSuffixBeforeWord) ReadTokenBeforeDroppedWord(t);
  else ReadSourceToken(t);
}

// One read gives a word together with the operator behind it. For ".Gfx::Point" the first read
// gives "Gfx" and the separator, the second "Point". For ".s{8}" it gives "s" and the open brace,
// then "8" and the closing brace, and a last read moves to what follows.
void ReadSuffixTokens(WrittenSuffix& w) {
  std::string& module = gSuffixModule;
  std::string& name = gSuffixName;
  TokenState& t = CurrentToken();
  module.clear();
  name.clear();
  // A blank before the dot means it is no suffix. The token is left where it was and w.written is
  // not set.
  if (t.kind != '.' || t.blankBefore) return;
  w.written = true;
  ReadSuffixToken(t);
  name = t.word;
  if (t.kind == kTokenModuleSeparator) {
    // The first word was taken for the type until the separator showed it to be the module.
    module = name;
    ReadSuffixToken(t);
    name = t.word;
  }
  if (t.kind == '{') {
    w.hasBraces = true;
    ReadSuffixToken(t);
    // When no digit starts the word, hasNumericLength stays unset, and without a closing brace so
    // does `closed`; nothing is reported here.
    if (!t.word.empty() && IsDigit(static_cast<unsigned char>(t.word[0]))) {
      w.hasNumericLength = true;
      w.length = std::strtoll(t.word.c_str(), nullptr, 10);
    }
    if (t.kind == '}') {
      w.closed = true;
      ReadSuffixToken(t);  // the operator after the closing brace
    }
  }
  w.module = module;
  w.name = name;
}

// The assignment runs while the program's static objects are set up, which installs the reader
// before any suffix is compiled. The constant exists to give that assignment a place.
[[maybe_unused]] const bool gSuffixReaderInstalled = (SuffixReader() = ReadSuffixTokens, true);

}  // namespace

void ReadTypeSuffixBeforeWord(int mode, bool pointer) {
  // The flag reaches ReadSuffixTokens through the installed reader. It must be cleared again
  // afterwards, or later suffixes would go through the wrong token function.
  gSuffixBeforeWord = true;
  ReadTypeSuffix(mode, pointer);
  gSuffixBeforeWord = false;
  ClearWordAfterWord();
}

// Used for declarations and plain uses alike: declareMode adds checks of the name, but an unknown
// name is declared in either mode unless explicit mode forbids it. On an early error Expression()
// still holds its former content, so callers must test the error first.
void CompileVariableOperand(bool declareMode, bool pointer) {
  TokenState& t = CurrentToken();
  ExpressionType& e = Expression();
  // Kept: the suffix reader moves the token on.
  const TaggedName tagged(t.word, pointer);
  const std::string_view name = tagged.Name();
  if (declareMode) {
    if (name.empty() || !IsWordStart(static_cast<unsigned char>(name[0]))) {
      SetCompileErrorText(MsgInvalidName, tagged.Text());
      return;
    }
    if (IsReservedKeyword(name)) {
      SetCompileErrorText(MsgVariableIsKeyword, tagged.Text());
      return;
    }
  }
  // Taken before the suffix is read, since that moves the token on and the mark would be lost.
  const bool dollar = t.dollar;
  // The default type in force applies to names declared without a suffix.
  ReadTypeSuffix(0, pointer);
  if (CompileErrorIsSet()) return;
  SuffixState& s = TypeSuffix();
  const bool written = s.written;
  // "a$" is a string whatever the default type is. "a$.s" is accepted as well, while "a$.l" is a
  // type clash.
  if (dollar && !written) {
    s.type = TypeString;
    s.size = 8;
  }
  if (dollar && written && !IsStringType(s.type)) {
    SetCompileErrorText(MsgVariableTypeClash, tagged.Text());
    return;
  }

  const bool plain = PlainModuleLookup();
  // The hash is made once and serves both the lookup and, after a miss, the declaration.
  const NameHash hash = plain ? HashName(name) : NameHash{};
  VariableRecord* v = plain                  ? FindPlainVariable(tagged, hash)
                      : ModulePrefixPending() ? FindPrefixedVariable(name, pointer)
                                              : FindVariableInScope(name, pointer);
  // Null alone means undeclared. With an error set the name was refused, and going on would
  // declare it by mistake.
  if (!v && CompileErrorIsSet()) return;
  const ScopeKeyword keyword = gScope.keyword;
  // Protected and Static give the procedure its own variable over a Global of the name.
  if (v && !v->local && InProcedure() && !(v->flags & VarShared) &&
      (keyword == ScopeKeyword::Protected || keyword == ScopeKeyword::Static))
    v = nullptr;
  if (v) {
    // The procedure already has its own variable of this name, so a Global of that name could not
    // be reached here.
    if (keyword == ScopeKeyword::Global && InProcedure() && v->local) {
      SetCompileErrorText(MsgVariableScopeClash, tagged.Text());
      return;
    }
    if ((keyword == ScopeKeyword::Global && !(v->flags & VarGlobal)) ||
        (keyword == ScopeKeyword::Define && (v->flags & VarGlobal))) {
      SetCompileErrorText(MsgVariableScopeClash, tagged.Text());
      return;
    }
    if ((keyword == ScopeKeyword::Protected || keyword == ScopeKeyword::Static) && (v->flags & VarShared)) {
      SetCompileErrorText(MsgLocalVariableTwice, tagged.Text());
      return;
    }
    // A repeated suffix must agree with the declaration. The one exception is a fixed string named
    // with plain ".s": declared as "a.s{8}", it may be used as "a.s".
    if (written && s.type != v->type) {
      const bool fixedAsString = v->type == TypeFixedString && s.type == TypeString;
      if (!fixedAsString) {
        SetCompileErrorText(MsgVariableTypeClash, tagged.Text());
        return;
      }
    }
    // The length is part of the type: "a.s{10}" after "a.s{8}" is an error.
    if (written && s.type == TypeFixedString && s.fixedLength != v->fixedLength) {
      SetCompileError(MsgFixedStringSizeChanged);
      return;
    }
  } else {
    // In explicit mode a bare use may not declare. Without it, the first use of a name creates the
    // variable with the type in force.
    if (gScope.explicitMode && keyword == ScopeKeyword::None) {
      SetCompileErrorText(MsgExplicitUndeclared, (pointer ? "*" + std::string(name) : std::string(name)).c_str());
      return;
    }
    v = plain ? DeclareHashedVariable(name, pointer, hash) : DeclareVariableRecord(name, pointer);
  }

  e.Clear();
  e.text.append(v->javaScriptName, v->javaScriptLength);  // cleared above: no overlap to handle
  e.elementType = v->type;
  e.size = v->size;
  e.pointerMark = v->pointer != 0;
  e.structure = v->structure;
  e.variable = v;
  e.flags = TypeFlags(*v);
  // A pointer to a string is a number, not a string, so it takes the other branch.
  if (!v->pointer && IsStringType(v->type)) {
    e.kind = KindString;
    e.flags |= FlagStringExpression;
    if (v->type == TypeFixedString) {
      e.flags |= FlagFixedString;
      e.fixedLength = v->fixedLength;
    }
  } else {
    e.kind = KindVariable;
  }

  if (t.kind == '\\') {
    // A field can follow a structure, a pointer that has a structure, or a variable whose
    // structure is an interface.
    if (!(e.flags & FlagStructured) && !(v->pointer && v->structure) && !(v->structure && v->structure->IsInterface())) {
      SetCompileErrorText(MsgVariableNotStructured, tagged.Text());
      return;
    }
    ExpressionHooks& hooks = ExpressionResolvers();
    if (!hooks.compileStructureAccess || !hooks.compileStructureAccess()) {
      // The resolver may have reported something more exact; the general message is set just when
      // it did not.
      if (!CompileErrorIsSet()) SetCompileErrorText(MsgVariableNotStructured, tagged.Text());
    }
  }
}

// Call this after the procedure's code and its local declarations are written, as
// ProcedureLocalVariables is empty afterwards.
void EndProcedureScope() {
  SymbolTable* table = Table();
  // Statics are declared at the head of the file from their static records.
  for (VariableRecord* v : gVariables.locals) TableRemove(table, v);
  gVariables.locals.clear();
  ReleaseProcedurePool();
  // Shared lasts for one procedure; left set, it would let the next procedure see the variable
  // without asking for it.
  for (VariableRecord* v : gVariables.order) v->flags &= static_cast<std::uint16_t>(~VarShared);
  auto& containers = gVariables.containers;
  if (std::none_of(containers.begin(), containers.end(), [](const ContainerRecord* c) { return c->flags & ContainerLocal; }))
    return;
  std::vector<ContainerRecord*> kept;
  for (ContainerRecord* c : containers) {
    if (c->flags & ContainerLocal) {
      // The record does not say whether it is a list or a map. It is a map exactly when the map
      // table gives back this same record for its name, so the test must run before the removal.
      TableRemove(Containers(FindContainerKey(true, c->name) == c), c);
      continue;
    }
    kept.push_back(c);
  }
  containers = std::move(kept);
}

// An empty result means the element has no value field, as with a structure; SetElementResult then
// uses the element object itself.
std::string NativeElementField(int type, bool pointer) {
  if (pointer) return "_i";
  switch (type) {
    case TypeByte: return "_b";
    case TypeWord: return "_w";
    case TypeLong: return "_l";
    case TypeString:
    case TypeFixedString: return "_s";
    case TypeFloat: return "_f";
    case TypeCharacter: return "_c";
    case TypeDouble: return "_d";
    case TypeQuad: return "_q";
    case TypeInteger: return "_i";
    case TypeAsciiCharacter: return "_a";
    case TypeUnicodeCharacter: return "_u";
    default: return "";
  }
}

namespace {

// Returns null with an error set when the name cannot be used. A matching earlier declaration is
// an error under Protected, Define or no keyword, and gives back the old record under the others.
ContainerRecord* DeclareContainer(std::string_view name, bool pointerElements, bool isMap,
                                  std::int32_t slots) {
  const std::string text(name);
  if (IsReservedKeyword(text)) {
    SetCompileErrorText(MsgListIsKeyword, text.c_str());
    return nullptr;
  }
  if (TypeSuffix().prototype) {
    SetCompileError(MsgPrototypeListMap);
    return nullptr;
  }
  const std::string key = ModuleItemKey(text);
  // Lists and maps have separate tables but share their names, so the other table is checked
  // before adding.
  if (FindContainerKey(true, key) && !isMap) {
    SetCompileError(MsgNameIsMap);
    return nullptr;
  }
  if (FindContainerKey(false, key) && isMap) {
    SetCompileError(MsgNameIsList);
    return nullptr;
  }
  const SuffixState& s = TypeSuffix();
  const std::uint8_t type = pointerElements ? static_cast<std::uint8_t>(TypeInteger) : s.type;
  if (ContainerRecord* old = FindContainerKey(isMap, key)) {
    if (old->elementType != type || old->structure != s.structure) {
      SetCompileErrorText(isMap ? MsgMapTypeClash : MsgListTypeClash, text.c_str());
      return nullptr;
    }
    if (gScope.keyword == ScopeKeyword::Protected || gScope.keyword == ScopeKeyword::Define ||
        gScope.keyword == ScopeKeyword::None) {
      SetCompileErrorText(isMap ? MsgMapAlreadyDeclared : MsgListAlreadyDeclared, text.c_str());
      return nullptr;
    }
    return old;
  }
  // `key` ends with this function, so the record gets a copy of the text.
  auto* c = TableAddAs<ContainerRecord>(Containers(isMap), PoolCopyText(key.c_str()));
  c->flags = 0;
  if (gScope.keyword != ScopeKeyword::None) c->flags |= ContainerByKeyword;
  if (pointerElements) c->flags |= ContainerPointers;
  const bool isStatic = InProcedure() && gScope.keyword == ScopeKeyword::Static;
  if (InProcedure() && gScope.keyword != ScopeKeyword::Global) c->flags |= ContainerLocal;
  if (isStatic) c->flags |= ContainerStatic;
  if (gScope.insideDeclareModule) c->flags |= ContainerPublic;
  c->elementType = type;
  c->elementSize = pointerElements ? 8 : s.size;
  c->structure = pointerElements ? nullptr : s.structure;
  c->slots = slots;
  // A list "Items" of module "Gfx" becomes "gfx$t_Items". A local gets no module prefix, and a
  // Static in "Draw" becomes "so_draw$t_Items".
  std::string js = ModulePrefix((c->flags & ContainerLocal) ? std::string_view() : gScope.module) +
                   (isMap ? MapJavaScriptName(text, pointerElements) : ListJavaScriptName(text, pointerElements));
  if (isStatic) js = StaticJavaScriptName(gScope.procedure, js);
  c->javaScriptName = PoolCopyText(js.c_str());
  gVariables.containers.push_back(c);
  return c;
}

// The element object's value as an operand, like a variable of the element type.
void SetElementResult(const ContainerRecord& c, std::string text, std::uint32_t marks) {
  ExpressionType& e = Expression();
  e.Clear();
  const bool pointer = (c.flags & ContainerPointers) != 0;
  const std::string field = NativeElementField(c.elementType, pointer);
  if (!field.empty()) text += "." + field;
  e.text = std::move(text);
  e.elementType = c.elementType;
  e.size = c.elementSize;
  e.structure = c.structure;
  e.flags = marks;
  if (pointer) {
    e.flags |= Flag64;
    e.kind = KindVariable;
  } else if (IsStringType(c.elementType)) {
    e.kind = KindString;
    e.flags |= FlagStringExpression;
  } else {
    e.kind = KindVariable;
    switch (c.elementType) {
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

}  // namespace

ContainerRecord* DeclareList(std::string_view name, bool pointerElements) {
  return DeclareContainer(name, pointerElements, false, 0);
}

ContainerRecord* DeclareMap(std::string_view name, bool pointerElements, std::int32_t slots) {
  return DeclareContainer(name, pointerElements, true, slots);
}

ContainerRecord* FindList(std::string_view name) { return FindContainer(false, name); }

ContainerRecord* FindMap(std::string_view name) { return FindContainer(true, name); }

// Compares without regard to case and passes on the bare name, which points into the record. Lists
// and maps come mixed, in declaration order.
void VisitModuleContainers(std::string_view module, const std::function<void(const char*)>& visit) {
  const std::string prefix = std::string(module) + "::";
  for (const ContainerRecord* c : gVariables.containers)
    if ((c->flags & ContainerPublic) && strncasecmp(c->name, prefix.c_str(), prefix.size()) == 0)
      visit(c->name + prefix.size());
}

void CompileListElement(const ContainerRecord& list) {
  TokenState& t = CurrentToken();
  if (t.kind != '(') {
    SetCompileErrorText(MsgMissingOpenParenAfterList, ShownName(list.name));
    return;
  }
  ReadSourceToken(t);
  // Nothing may stand between the parentheses. The literal's length is tested too, because an
  // empty string literal has an empty word but a length of 0.
  if (!t.word.empty() || t.literalLength >= 0 || t.kind != ')') {
    SetCompileError(MsgListParensExpected);
    return;
  }
  // The closing parenthesis is used up here, so the token is cleared and moved to the operator
  // behind the element.
  t.word.clear();
  t.precedence = 0;
  ReadOperatorAfterWord(t);
  const std::string name = list.javaScriptName;
  // With the debugger on, the current element goes through a check call; otherwise the property is
  // read directly.
  std::string text = gState.settings.DEBUGGER ? "tarn.debug.CheckListCurrentElement(" + name + ")" : name + ".current";
  SetElementResult(list, std::move(text), FlagListElement);
  if (t.kind == '\\' && !list.structure) SetCompileError(MsgListNotStructured);
  else if (t.kind == '\\' && ExpressionResolvers().compileStructureAccess) ExpressionResolvers().compileStructureAccess();
}

void CompileMapElement(const ContainerRecord& map) {
  TokenState& t = CurrentToken();
  if (t.kind != '(') {
    SetCompileErrorText(MsgMissingOpenParenAfterMap, ShownName(map.name));
    return;
  }
  // Looks ahead in the source without taking a token, so that CompileExpression can still read the
  // key from its start.
  const char* p = t.pos;
  while (IsBlank(*p)) ++p;
  const std::string name = map.javaScriptName;
  // Empty parentheses mean the current element, and no key is looked up.
  if (*p == ')') {
    t.pos = p + 1;
    ReadOperatorOnly(t);
    SetElementResult(map, name + ".current", FlagMapElement);
    if (t.kind == '\\' && map.structure && ExpressionResolvers().compileStructureAccess)
      ExpressionResolvers().compileStructureAccess();
    return;
  }
  CompileExpression(ExprStringRequired, ModeInteger32);
  if (CompileErrorIsSet()) return;
  if (t.kind != ')') {
    SetCompileError(MsgCloseParenExpected);
    return;
  }
  // Copied now, because SetElementResult clears Expression(), where the key's text was built.
  const std::string key = Expression().text;
  ReadOperatorOnly(t);
  SetElementResult(map, "tarn_GetMapElement(" + name + "," + key + ")", FlagMapElement);
  if (t.kind == '\\' && map.structure && ExpressionResolvers().compileStructureAccess)
    ExpressionResolvers().compileStructureAccess();
}

const std::vector<VariableRecord*>& ProcedureLocalVariables() { return gVariables.locals; }

// The lines are collected here and come out at the end of GlobalVariableDeclarations.
void AddStaticContainerLine(const std::string& line) { gVariables.staticContainers += line + "\n"; }

std::string GlobalVariableDeclarations() {
  std::string out;
  for (const VariableRecord* v : gVariables.order) {
    // Statics are declared from their static records, so a line here would declare them twice.
    if (v->flags & (VarStatic | VarImportedName)) continue;
    out += "var ";
    out += v->javaScriptName;
    // A structure's own initial value goes first; without one a string starts as "" and everything
    // else, pointers included, as 0, for example "var v_count=0;".
    const std::string structure = StructureInitialValue(v->structure, v->pointer != 0);
    if (!structure.empty()) {
      out += "=" + structure + ";\n";
    } else if (!v->pointer && IsStringType(v->type)) {
      out += "=\"\";\n";
    } else {
      out += "=0;\n";
    }
  }
  for (const ContainerRecord* c : gVariables.containers) {
    if (c->flags & (ContainerLocal | ContainerField)) continue;
    out += "var ";
    out += c->javaScriptName;
    // The same identity test as in EndProcedureScope tells a map, which starts as an empty object,
    // from a list, which is declared without a value.
    out += FindContainerKey(true, c->name) == c ? "={};\n" : ";\n";
  }
  return out + gVariables.staticContainers;
}

}  // namespace tw::compiler
