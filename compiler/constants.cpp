/*
 * Keeps two stores: the table of named constants and the numbered pool of string literals.
 * DefineConstant files a constant under its module key, and FindConstant resolves a name to such a
 * key by visibility. The constants table is permanent, so RemoveCompilationConstants has to clear
 * out what one compilation added. The pool lives on the compilation heap, and ResetStringPool must
 * drop its pointers once that heap is gone. Pool numbers start at 1 and become the variable names
 * that StringPoolDeclarations writes.
 */
#include "constants.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "memory.h"
#include "messages.h"
#include "modules.h"
#include "numbers.h"

namespace tw::compiler {

namespace {

SymbolTable* gConstants = nullptr;

struct PoolEntry : TableElement {
  std::uint32_t length;
  std::uint32_t number;
};

struct StringPool {
  SymbolTable* table = nullptr;
  std::vector<PoolEntry*> byNumber;  // index number - 1
  int nullNumber = 0;
  // Tells a pool that was asked for a literal from one holding only the empty string entered by
  // InitStringPool.
  bool used = false;
};
StringPool gPool;

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Kinds must agree before values are compared, so integer 1 and float 1.0 count as different. A
// NaN never equals itself, so redefining one is a clash.
bool SameValue(const ConstantRecord& old, const ConstantValue& value) {
  const bool oldFloat = old.flags & ConstFloat;
  const bool oldString = old.flags & ConstString;
  switch (value.kind) {
    case ConstantValue::Float:
      return oldFloat && old.real == value.real;
    case ConstantValue::String:
      return oldString && value.text == old.text;
    case ConstantValue::Integer:
      return !oldFloat && !oldString && old.integer == value.integer;
  }
  return false;
}

}  // namespace

SymbolTable* GlobalConstants() {
  if (!gConstants) gConstants = NewSymbolTable(sizeof(ConstantRecord), HeapSelector::Permanent);
  return gConstants;
}

// The hash belongs to the bare name, so it helps only in a plain lookup. A resolved module key is
// another text, and the slower overload handles it.
ConstantRecord* FindConstant(const char* name, std::uint32_t hash) {
  if (PlainModuleLookup()) return TableFindAs<ConstantRecord>(GlobalConstants(), name, hash);
  return FindConstant(name);
}

ConstantRecord* FindConstant(const char* name) {
  SymbolTable* table = GlobalConstants();
  if (PlainModuleLookup()) return TableFindAs<ConstantRecord>(table, name);
  // Tells the resolver how a candidate key may be seen. Resident and built-in constants are
  // visible from every module; the others depend on their public flag.
  auto probe = [table](const std::string& key) {
    const auto* c = TableFindAs<ConstantRecord>(table, key.c_str());
    if (!c) return ItemVisibility::None;
    if (c->flags & (ConstResident | ConstBuiltin)) return ItemVisibility::GlobalBuiltin;
    return (c->flags & ConstPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key = ResolveModuleKey(name, probe, MsgModuleConstantNotPublic, MsgModuleConstantNotFound, name);
  return key.empty() ? nullptr : TableFindAs<ConstantRecord>(table, key.c_str());
}

ConstantRecord* DefineConstant(const char* name, const ConstantValue& value) {
  // An empty name fails here as well, since its first character is the NUL.
  if (!IsNameStart(name[0])) {
    SetCompileError(MsgConstantNameStart);
    return nullptr;
  }
  const std::string key = ModuleItemKey(name);
  // An equal redefinition returns the existing record untouched, with the flags of its first
  // definition.
  if (ConstantRecord* found = TableFindAs<ConstantRecord>(GlobalConstants(), key.c_str())) {
    if (!SameValue(*found, value)) {
      SetCompileErrorText(MsgConstantValueClash, name);
      return nullptr;
    }
    return found;
  }
  // The table keeps the pointer to the name, so it gets a pool copy; the local key ends with this
  // call.
  auto* c = TableAddAs<ConstantRecord>(GlobalConstants(), PoolCopyText(key.c_str()));
  c->flags = Modules().insideDeclaration ? ConstPublic : 0;
  c->integer = 0;
  c->real = 0;
  c->text = nullptr;
  const std::size_t length = std::strlen(name);
  // A name ending in '$' takes strings only. The record is still filled in, but the error makes
  // the function return null.
  if (length > 0 && name[length - 1] == '$' && value.kind != ConstantValue::String) {
    SetCompileError(MsgNumberIntoStringConstant);
  }
  switch (value.kind) {
    case ConstantValue::Float:
      c->flags |= ConstFloat;
      c->real = value.real;
      // A float also carries an integer form, cut towards zero: 2.7 gives 2. Values beyond the
      // 64-bit range are clamped, where a plain cast would be undefined.
      c->integer = SaturatedTruncate(value.real);
      break;
    case ConstantValue::String:
      c->flags |= ConstString;
      c->text = PoolCopyText(value.text.c_str());
      break;
    case ConstantValue::Integer:
      c->integer = value.integer;
      c->real = static_cast<double>(value.integer);
      break;
  }
  return CompileErrorIsSet() ? nullptr : c;
}

void RemoveCompilationConstants() {
  if (!gConstants) return;
  TableResetWalk(gConstants);
  // TableRemoveCurrent takes out the element that TableNext has just returned, so the walk can go
  // on while elements are removed.
  while (TableElement* e = TableNext(gConstants)) {
    if (static_cast<ConstantRecord*>(e)->flags & ConstResident) continue;
    TableFreeElement(gConstants, TableRemoveCurrent(gConstants));
  }
  TableResetWalk(gConstants);
}

void ResetStringPool() { gPool = StringPool{}; }

void InitStringPool() {
  gPool = StringPool{};
  gPool.table = NewSymbolTable(sizeof(PoolEntry), HeapSelector::Compilation);
  // Makes the empty string number 1. The table must be set before this call, or InternString would
  // call back here without end. The call also marks the pool as used, which the next line undoes.
  InternString("");
  gPool.used = false;
}

int InternString(std::string_view text) {
  if (!gPool.table) InitStringPool();
  gPool.used = true;
  // Keyed by the text before a NUL, as a C string of it would be; the length still counts all.
  const std::string_view head(text.data(), std::find(text.begin(), text.end(), '\0') - text.begin());
  const std::uint32_t hash = TableHash(head);
  // Table names match without regard to case, so "Yes" and "yes" lie in the same chain. The search
  // goes on until an exact match turns up or the chain ends.
  for (TableElement* e = TableFindJoined(gPool.table, {}, head, hash); e; e = TableFindAgain(gPool.table, e)) {
    // Found names are `head` up to case, so they have its length.
    auto* entry = static_cast<PoolEntry*>(e);
    if (entry->length == text.size() && std::memcmp(entry->name, head.data(), head.size()) == 0) return entry->number;
  }
  auto* entry = TableAddAs<PoolEntry>(gPool.table, PoolCopyTextPart(head.data(), head.size()), hash);
  entry->length = static_cast<std::uint32_t>(text.size());
  // The size before the push plus one, which keeps byNumber[number - 1] pointing at this entry.
  entry->number = static_cast<std::uint32_t>(gPool.byNumber.size() + 1);
  gPool.byNumber.push_back(entry);
  if (text == kNullStringMarker) gPool.nullNumber = static_cast<int>(entry->number);
  return static_cast<int>(entry->number);
}

int StringPoolCount() { return static_cast<int>(gPool.byNumber.size()); }
int NullStringNumber() { return gPool.nullNumber; }
bool StringsUsed() { return gPool.used; }

std::string PoolName(int number) {
  // Two characters and at most 11 for a 32-bit int fit the 16 bytes. Number 7 gives "_S7".
  char name[16] = {'_', 'S'};
  return std::string(name, std::to_chars(name + 2, std::end(name), number).ptr);
}

// Escapes what would end or break a double-quoted literal; other bytes pass unchanged.
std::string PoolLiteralText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string StringPoolDeclarations() {
  std::string out;
  for (const PoolEntry* entry : gPool.byNumber) {
    // The null string has a number but gets no variable. Other entries give a line such as var
    // _S2="hi"; for number 2.
    if (static_cast<int>(entry->number) == gPool.nullNumber) continue;
    out += "var " + PoolName(static_cast<int>(entry->number)) + "=\"";
    out += PoolLiteralText(std::string_view(entry->name, entry->length));
    out += "\";\n";
  }
  return out;
}

}  // namespace tw::compiler
