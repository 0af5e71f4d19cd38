/*
 * Implements a linked list with a built-in cursor and a case-insensitive hash table whose elements
 * hang on two chains at once. The bucket chain, chosen by the low bits of the plain hash, fixes
 * the order in which TableNext walks; the slot chain, chosen by a mixed hash over a growing array,
 * serves the lookups. LinkHashed enters an element into both, and a removal has to take it out of
 * both. The cursor is part of the container, so two walks over the same one at the same time
 * disturb each other.
 */
#include "symbols.h"

#include <cstring>
#include <vector>

namespace tw::compiler {

namespace {
// The result goes back to unsigned so that bytes from 0x80 up enter the hash as 128 to 255, not as
// sign-extended negative values.
inline unsigned char Fold(unsigned char c) { return static_cast<unsigned char>(FoldAscii(static_cast<char>(c))); }
}  // namespace

SymbolList* NewSymbolList(std::size_t elementSize, HeapSelector heap) {
  auto* list = new (HeapAlloc(heap, sizeof(SymbolList))) SymbolList;
  list->elementSize = static_cast<std::uint32_t>(elementSize);
  list->heap = heap;
  return list;
}

ListElement* ListAddElement(SymbolList* list) {
  auto* element = static_cast<ListElement*>(HeapAlloc(list->heap, list->elementSize));
  ListElement* current = list->current;
  if (current) {
    element->previous = current;
    element->next = current->next;
    if (current->next) current->next->previous = element;
    current->next = element;
  } else {
    element->next = list->first;
    if (list->first) list->first->previous = element;
    element->previous = nullptr;
  }
  list->current = element;
  // The new element's own links decide the ends: without a neighbour on a side it is the end
  // there, so in an empty list it becomes both first and last.
  if (!element->previous) list->first = element;
  if (!element->next) list->last = element;
  return element;
}

void ListRemoveElement(SymbolList* list) {
  ListElement* element = list->current;
  if (!element) return;
  ListElement* previous = element->previous;
  ListElement* next = element->next;
  if (previous) {
    previous->next = next;
    if (next) next->previous = previous;
    else list->last = previous;
  } else if (next) {
    next->previous = nullptr;
    list->first = next;
  } else {
    list->first = list->last = nullptr;
  }
  // Removing the first element leaves no cursor, and the next ListNextElement then returns the new
  // first, which is what followed the removed one. A walk can therefore remove as it goes.
  list->current = previous;
  HeapFree(list->heap, element);
}

void ListClear(SymbolList* list) {
  ListElement* element = list->first;
  while (element) {
    // Read before the block is freed, since the link lives inside it.
    ListElement* next = element->next;
    HeapFree(list->heap, element);
    element = next;
  }
  list->first = list->last = list->current = nullptr;
}

ListElement* ListNextElement(SymbolList* list) {
  // Past the last element the cursor becomes none, so one more call starts again at the first.
  list->current = list->current ? list->current->next : list->first;
  return list->current;
}

SymbolTable* NewSymbolTable(std::size_t elementSize, HeapSelector heap) {
  auto* table = new (HeapAlloc(heap, sizeof(SymbolTable))) SymbolTable;
  table->elementSize = static_cast<std::uint32_t>(elementSize);
  table->heapFlags = heap == HeapSelector::Permanent ? 1 : 0;
  return table;
}

std::uint32_t TableHash(const char* name) {
  std::uint32_t h = 0;
  // Wraps modulo 2^32, as do the string_view overload and HashName; all must give the same value,
  // or elements stored by one would be missed by another.
  for (auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = h * 65599u + Fold(*p);
  return h;
}

NameHash HashNameLong(std::string_view name) {
  NameHash h;
  for (unsigned char c : name) {
    h.hash = h.hash * 65599u + Fold(c);
    // Ends as 65599 to the power of the length, modulo 2^32. HashName comes here for names of 160
    // bytes or more, where its table of powers ends.
    h.factor *= 65599u;
  }
  return h;
}

int CompareNames(const char* a, const char* b) {
  auto* x = reinterpret_cast<const unsigned char*>(a);
  auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && Fold(*x) == Fold(*y)) ++x, ++y;
  // A terminator ranks below every other byte, so a prefix sorts first: "ab" against "abc" gives 0
  // - 99.
  return int(Fold(*x)) - int(Fold(*y));
}

bool NamesEqual(const char* a, const char* b) {
  // Names are mostly met as they were written: the same bytes need no folding, and most
  // names that differ do so at a byte that differs folded too.
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (!*a) return true;
    } else if (Fold(static_cast<unsigned char>(*a)) != Fold(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
}

namespace {

// Every bit of the hash moves the slot: generated names differ in few of them.
inline std::uint32_t Mix(std::uint32_t h) {
  // Each step can be undone (the multipliers are odd), so different hashes stay different until
  // SlotOf masks them.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

TableElement** SlotOf(SymbolTable* table, std::uint32_t hash) { return &table->slots[Mix(hash) & table->slotMask]; }

// Twice the slots; every chain keeps its order, so equal names stay newest first.
void GrowSlots(SymbolTable* table) {
  const std::uint32_t oldCount = table->slotMask + 1;
  const std::uint32_t count = oldCount * 2;
  auto** slots = static_cast<TableElement**>(HeapAlloc(table->heap(), sizeof(TableElement*) * count));
  // For each new slot, the address of the link where its next element goes; appending there keeps
  // the chain order.
  std::vector<TableElement**> tails(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    slots[i] = nullptr;
    tails[i] = &slots[i];
  }
  for (std::uint32_t i = 0; i < oldCount; ++i) {
    for (TableElement* e = table->slots[i]; e;) {
      TableElement* next = e->sameSlot;
      // The wider mask looks at one more bit, so slot 5 of 64 splits into slots 5 and 69 of 128.
      TableElement**& tail = tails[Mix(e->hash) & (count - 1)];
      *tail = e;
      e->sameSlot = nullptr;
      tail = &e->sameSlot;
      e = next;
    }
  }
  // The first 64 slots are a member of the table itself, not a heap block of their own.
  if (table->slots != table->firstSlots) HeapFree(table->heap(), table->slots);
  table->slots = slots;
  table->slotMask = count - 1;
}

void UnlinkSlot(SymbolTable* table, TableElement* element) {
  // The link pointer starts at the slot head, so removing the head and removing from the middle
  // are the same assignment.
  TableElement** link = SlotOf(table, element->hash);
  while (*link && *link != element) link = &(*link)->sameSlot;
  if (*link) *link = element->sameSlot;
}

}  // namespace

TableElement* TableFind(SymbolTable* table, const char* name, std::uint32_t hash) {
  for (TableElement* e = *SlotOf(table, hash); e; e = e->sameSlot)
    if (e->hash == hash && NamesEqual(e->name, name)) return e;
  return nullptr;
}

TableElement* TableFind(SymbolTable* table, const char* name) {
  if (!table->count) return nullptr;  // most tables of a program stay empty
  std::uint32_t h = 0;
  const char* p = name;
  // Hash and length come out of one pass, and the length lets TableFindKey reject most other names
  // without reading them.
  for (; *p; ++p) h = h * 65599u + Fold(static_cast<unsigned char>(*p));
  return TableFindKey(table, std::string_view(name, static_cast<std::size_t>(p - name)), h);
}

namespace {
inline std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline std::uint32_t Load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The n bytes at a and b are the same; reads none beyond them.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    // Whole steps of eight, then the last eight bytes, which may overlap them: for n = 13 it
    // compares bytes 0 to 7, then 5 to 12.
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (Load8(a + i) != Load8(b + i)) return false;
    return Load8(a + n - 8) == Load8(b + n - 8);
  }
  if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
  // First, middle and last byte cover lengths 1 to 3: n = 3 checks 0, 1, 2 and n = 2 checks 0, 1,
  // 1.
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}
}  // namespace

TableElement* TableFindKey(SymbolTable* table, std::string_view key, std::uint32_t hash) {
  for (TableElement* e = *SlotOf(table, hash); e; e = e->sameSlot) {
    // The equal length is also what allows SameBytes to read key.size() bytes of the element's
    // name.
    if (e->hash != hash || e->length != key.size()) continue;
    // Names are mostly written as declared: the bytes are compared whole before folding.
    if (SameBytes(e->name, key.data(), key.size())) return e;
    std::size_t i = 0;
    while (i < key.size() && Fold(static_cast<unsigned char>(e->name[i])) == Fold(static_cast<unsigned char>(key[i]))) ++i;
    if (i == key.size()) return e;
  }
  return nullptr;
}

TableElement* TableFindJoined(SymbolTable* table, std::string_view prefix, std::string_view name, std::uint32_t hash) {
  if (prefix.empty()) return TableFindKey(table, name, hash);
  // Moves x past the part it matched, so the second call, for name, goes on where prefix ended.
  auto samePart = [](const unsigned char*& x, std::string_view part) {
    for (unsigned char c : part) {
      const unsigned char a = *x;
      if (a != c && (a == 0 || Fold(a) != Fold(c))) return false;
      ++x;
    }
    return true;
  };
  const std::size_t length = prefix.size() + name.size();
  for (TableElement* e = *SlotOf(table, hash); e; e = e->sameSlot) {
    if (e->hash != hash || e->length != length) continue;
    // Names are mostly written as declared: the bytes are compared whole before folding.
    if (SameBytes(e->name, prefix.data(), prefix.size()) && SameBytes(e->name + prefix.size(), name.data(), name.size()))
      return e;
    auto* x = reinterpret_cast<const unsigned char*>(e->name);
    if (samePart(x, prefix) && samePart(x, name)) return e;
  }
  return nullptr;
}

TableElement* TableFindJoined(SymbolTable* table, std::string_view prefix, std::string_view name) {
  if (!table->count) return nullptr;
  // Gives the hash of the joined text: "a" before "b" is 97 * 65599 + 98 = 6363201, the same as
  // TableHash("ab").
  return TableFindJoined(table, prefix, name, JoinedHash(TableHash(prefix), HashName(name)));
}

TableElement* TableFindAgain(SymbolTable*, TableElement* element) {
  // Older elements of the same name lie further down the slot chain, because linking inserts at
  // the head and growing keeps the order. The element must still be linked.
  for (TableElement* e = element->sameSlot; e; e = e->sameSlot)
    if (e->hash == element->hash && NamesEqual(e->name, element->name)) return e;
  return nullptr;
}

namespace {
void LinkHashed(SymbolTable* table, TableElement* element, std::uint32_t hash, std::size_t length) {
  element->hash = hash;
  element->length = static_cast<std::uint32_t>(length);
  // Uses the plain hash, not Mix: the walk order depends on this choice and must not change with
  // the number of slots.
  TableElement*& head = table->buckets[element->hash & (kTableBuckets - 1)];
  element->chain = head;
  head = element;
  ++table->count;
  // Grows when the 65th element arrives, to 128 slots. This must come before SlotOf, whose address
  // would otherwise point into the replaced array; the new element is not in a slot chain yet.
  if (table->count > table->slotMask + 1) GrowSlots(table);
  TableElement** slot = SlotOf(table, element->hash);
  element->sameSlot = *slot;
  *slot = element;
}
}  // namespace

void TableLinkElement(SymbolTable* table, TableElement* element) {
  // The name must already be set, as hash and length are taken from it.
  LinkHashed(table, element, TableHash(element->name), std::strlen(element->name));
}

TableElement* TableAdd(SymbolTable* table, const char* name, std::uint32_t hash, std::size_t length) {
  TableElement* element = table->spare;
  // A spare element still holds its old payload, so a caller cannot count on cleared fields.
  if (element) table->spare = element->chain;
  else element = static_cast<TableElement*>(HeapAlloc(table->heap(), table->elementSize));
  element->name = name;
  LinkHashed(table, element, hash, length);
  return element;
}

TableElement* TableAdd(SymbolTable* table, const char* name, std::uint32_t hash) {
  return TableAdd(table, name, hash, std::strlen(name));
}

TableElement* TableAdd(SymbolTable* table, const char* name) { return TableAdd(table, name, TableHash(name)); }

TableElement* TableNext(SymbolTable* table) {
  table->stepped = true;
  // Remembered for TableRemoveCurrent, which needs the chain predecessor and a place to step back
  // to.
  table->previous = table->current;
  table->previousBucket = table->currentBucket;
  if (table->current && table->current->chain) {
    table->current = table->current->chain;
    return table->current;
  }
  // Without a current element the search starts at bucket 0, so a call after the end begins a new
  // walk.
  std::uint32_t bucket = table->current ? table->currentBucket + 1 : 0;
  for (; bucket < kTableBuckets; ++bucket) {
    if (table->buckets[bucket]) {
      table->current = table->buckets[bucket];
      table->currentBucket = bucket;
      return table->current;
    }
  }
  table->current = nullptr;
  return nullptr;
}

TableElement* TableRemoveCurrent(SymbolTable* table) {
  TableElement* element = table->current;
  // After a removal the walk stands on the previous element, which was not returned last.
  if (!element || !table->stepped) return nullptr;
  // With A then B in one bucket and the walk on B, previous is A, and A's chain skips B. If the
  // walk is on A, the head moves to B and previous may belong to an earlier bucket.
  TableElement*& head = table->buckets[table->currentBucket];
  if (head == element) head = element->chain;
  else table->previous->chain = element->chain;  // within a bucket, the chain predecessor
  UnlinkSlot(table, element);
  --table->count;
  // Stepping back makes the next TableNext return what followed the removed element: from
  // an earlier bucket (or the start) its search reaches this bucket's new head.
  table->current = table->previous;
  table->currentBucket = table->previousBucket;
  // A second removal now returns null until TableNext has run, because previous no longer names
  // the predecessor of current.
  table->stepped = false;
  return element;
}

void TableRemove(SymbolTable* table, TableElement* element) {
  TableElement** link = &table->buckets[element->hash & (kTableBuckets - 1)];
  while (*link && *link != element) link = &(*link)->chain;
  if (*link) {
    *link = element->chain;
    UnlinkSlot(table, element);
    --table->count;
  }
  // The walk may have stood on this element, whose chain link is about to be reused.
  table->current = nullptr;
  TableFreeElement(table, element);
}

// Kept for the next TableAdd: the locals of each procedure come and go by the thousand.
void TableFreeElement(SymbolTable* table, TableElement* element) {
  // Overwrites the bucket link, so the element must have left its bucket first, or the walk would
  // run into the spare list.
  element->chain = table->spare;
  table->spare = element;
}

}  // namespace tw::compiler
