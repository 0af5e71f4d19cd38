// Symbol containers: a doubly linked list with one built-in cursor, and a case-insensitive
// hash table whose walk goes through 1,024 buckets with head insertion.
//
// The walk orders are part of the compiler's output (procedure order, list answers of the
// standby protocol), so both containers keep their own link structure instead of using a
// standard container. Elements are raw blocks of the container's element size taken from
// its heap; payload structs derive from ListElement or TableElement and must be trivially
// destructible (names are pool or file pointers, never owned strings).
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "memory.h"

namespace tw::compiler {

struct ListElement {
  ListElement* next;
  ListElement* previous;
};

struct SymbolList {
  ListElement* current = nullptr;  // none: the cursor stands before the first element
  ListElement* first = nullptr;
  ListElement* last = nullptr;
  std::uint32_t elementSize = 0;
  HeapSelector heap = HeapSelector::Permanent;
};

// Header allocated in the given heap.
SymbolList* NewSymbolList(std::size_t elementSize, HeapSelector heap);

// A new element after the cursor (at the front when the cursor is none); it becomes current.
ListElement* ListAddElement(SymbolList* list);
// Unlinks and frees the current element; its predecessor becomes current.
void ListRemoveElement(SymbolList* list);
void ListClear(SymbolList* list);
// One step of a walk: the element after current (the first when current is none).
ListElement* ListNextElement(SymbolList* list);
inline void ListResetWalk(SymbolList* list) { list->current = nullptr; }

template <class T>
T* ListAdd(SymbolList* list) {
  static_assert(std::is_base_of_v<ListElement, T> && std::is_trivially_destructible_v<T>);
  return static_cast<T*>(ListAddElement(list));
}

// The two leading link words are unused by the table, so that one record can be in a
// SymbolList and a SymbolTable at once (library commands are).
struct TableElement : ListElement {
  const char* name;        // not owned
  TableElement* chain;     // next element of the same bucket
  TableElement* sameSlot;  // next element of the same lookup slot
  std::uint32_t hash;      // TableHash(name)
  std::uint32_t length;    // of name, set when linked; in what was padding
};

inline constexpr std::uint32_t kTableBuckets = 1024;

struct SymbolTable {
  TableElement* buckets[kTableBuckets] = {};
  TableElement* current = nullptr;
  std::uint32_t currentBucket = 0;
  TableElement* previous = nullptr;
  std::uint32_t previousBucket = 0;
  std::uint32_t elementSize = 0;
  std::uint8_t heapFlags = 0;  // bit 0 set: permanent heap
  std::uint32_t count = 0;
  bool stepped = false;  // current was returned by TableNext (not stepped back by a removal)
  // Lookups go through slots of their own that grow with the table: the buckets above keep
  // the walk order, but their fixed number would make long chains of a large program.
  TableElement* firstSlots[64] = {};  // until the table outgrows them
  TableElement** slots = firstSlots;
  std::uint32_t slotMask = 63;
  TableElement* spare = nullptr;  // freed elements, taken again before the heap is asked

  HeapSelector heap() const {
    return (heapFlags & 1) ? HeapSelector::Permanent : HeapSelector::Compilation;
  }
};

SymbolTable* NewSymbolTable(std::size_t elementSize, HeapSelector heap);

// h = h * 65599 + fold(c) over the bytes, fold lowering only 'A'..'Z'.
std::uint32_t TableHash(const char* name);
inline std::uint32_t TableBucket(const char* name) { return TableHash(name) & (kTableBuckets - 1); }
// Case-insensitive for A-Z only; every other byte compares exactly.
bool NamesEqual(const char* a, const char* b);
// <0, 0, >0 with the same folding as NamesEqual.
int CompareNames(const char* a, const char* b);

// Names fold ASCII letters only: every lookup, hash and JavaScript name agrees on this.
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A name's hash and the factor that puts a prefix in front of it:
// TableHash(prefix + name) == TableHash(prefix) * factor + hash.
struct NameHash {
  std::uint32_t hash = 0;
  std::uint32_t factor = 1;
};
// 65599 to the power of the index: the factor of a name of that length (words are shorter).
inline constexpr auto kHashFactors = [] {
  std::array<std::uint32_t, 160> f{};
  std::uint32_t power = 1;
  for (std::uint32_t& x : f) {
    x = power;
    power *= 65599u;
  }
  return f;
}();
NameHash HashNameLong(std::string_view name);
// Inline: every variable operand hashes its name.
inline NameHash HashName(std::string_view name) {
  const std::size_t n = name.size();
  if (n >= kHashFactors.size()) return HashNameLong(name);
  const char* p = name.data();
  NameHash h;
  std::size_t i = 0;
  // Four bytes at a time, folded at once: 'A'..'Z' are the ASCII bytes from 0x41 to 0x5A.
  static_assert(std::endian::native == std::endian::little, "the first byte is the low one");
  for (; i + 4 <= n; i += 4) {
    std::uint32_t w;
    std::memcpy(&w, p + i, 4);
    const std::uint32_t low = w & 0x7f7f7f7fu;
    w |= (((low + 0x3f3f3f3fu) ^ (low + 0x25252525u)) & ~w & 0x80808080u) >> 2;
    h.hash = h.hash * kHashFactors[4] + (w & 0xffu) * kHashFactors[3] + ((w >> 8) & 0xffu) * kHashFactors[2] +
             ((w >> 16) & 0xffu) * kHashFactors[1] + (w >> 24);
  }
  for (; i < n; ++i) {
    h.hash = h.hash * 65599u + static_cast<unsigned char>(FoldAscii(p[i]));
  }
  h.factor = kHashFactors[n];
  return h;
}
// TableHash of a text that is not terminated; usable for constants.
constexpr std::uint32_t TableHash(std::string_view text) {
  std::uint32_t h = 0;
  for (char c : text) h = h * 65599u + static_cast<unsigned char>(FoldAscii(c));
  return h;
}
inline std::uint32_t JoinedHash(std::uint32_t prefixHash, NameHash name) { return prefixHash * name.factor + name.hash; }

TableElement* TableFind(SymbolTable* table, const char* name);
TableElement* TableFind(SymbolTable* table, const char* name, std::uint32_t hash);
// The element named `key`, a text that need not be terminated, with TableHash(key) known.
TableElement* TableFindKey(SymbolTable* table, std::string_view key, std::uint32_t hash);
// The element named `prefix` followed by `name`, found without joining them.
TableElement* TableFindJoined(SymbolTable* table, std::string_view prefix, std::string_view name);
// The same with the joined hash known.
TableElement* TableFindJoined(SymbolTable* table, std::string_view prefix, std::string_view name, std::uint32_t hash);
// The next element after `element` whose name equals its name (an older one: names are
// found newest first).
TableElement* TableFindAgain(SymbolTable* table, TableElement* element);
// A new element at the head of its bucket; no duplicate check; payload left to the caller.
TableElement* TableAdd(SymbolTable* table, const char* name);
// The same with TableHash(name) known.
TableElement* TableAdd(SymbolTable* table, const char* name, std::uint32_t hash);
// The same with the length of name known too.
TableElement* TableAdd(SymbolTable* table, const char* name, std::uint32_t hash, std::size_t length);
// Links an element allocated elsewhere (a library command of the command list).
void TableLinkElement(SymbolTable* table, TableElement* element);
inline void TableResetWalk(SymbolTable* table) { table->current = nullptr; }
// One step of a walk in bucket order; none (and current none) at the end.
TableElement* TableNext(SymbolTable* table);
// Unlinks the element the walk stands on, keeping the walk valid; the caller frees it.
TableElement* TableRemoveCurrent(SymbolTable* table);
// Unlinks element (found by identity), resets the walk and frees the element.
void TableRemove(SymbolTable* table, TableElement* element);
void TableFreeElement(SymbolTable* table, TableElement* element);

template <class T>
T* TableAddAs(SymbolTable* table, const char* name) {
  static_assert(std::is_base_of_v<TableElement, T> && std::is_trivially_destructible_v<T>);
  return static_cast<T*>(TableAdd(table, name));
}

template <class T>
T* TableAddAs(SymbolTable* table, const char* name, std::uint32_t hash) {
  static_assert(std::is_base_of_v<TableElement, T> && std::is_trivially_destructible_v<T>);
  return static_cast<T*>(TableAdd(table, name, hash));
}

template <class T>
T* TableAddAs(SymbolTable* table, const char* name, std::uint32_t hash, std::size_t length) {
  static_assert(std::is_base_of_v<TableElement, T> && std::is_trivially_destructible_v<T>);
  return static_cast<T*>(TableAdd(table, name, hash, length));
}

template <class T>
T* TableFindAs(SymbolTable* table, const char* name) {
  return static_cast<T*>(TableFind(table, name));
}

template <class T>
T* TableFindAs(SymbolTable* table, const char* name, std::uint32_t hash) {
  return static_cast<T*>(TableFind(table, name, hash));
}

}  // namespace tw::compiler
