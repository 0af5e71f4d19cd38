#include "symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "memory.h"

namespace tw::compiler {
namespace {

struct Item : ListElement {
  int value;
};

struct Named : TableElement {
  int value;
};

std::vector<int> Walk(SymbolList* list) {
  std::vector<int> out;
  ListResetWalk(list);
  while (auto* e = static_cast<Item*>(ListNextElement(list))) out.push_back(e->value);
  return out;
}

std::vector<std::string> WalkNames(SymbolTable* table) {
  std::vector<std::string> out;
  TableResetWalk(table);
  while (auto* e = TableNext(table)) out.push_back(e->name);
  return out;
}

class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryPools();
    list = NewSymbolList(sizeof(Item), HeapSelector::Compilation);
    table = NewSymbolTable(sizeof(Named), HeapSelector::Compilation);
  }
  void TearDown() override { RecreateCompilationHeap(); }

  void Add(int v) { ListAdd<Item>(list)->value = v; }
  Named* Put(const char* name) {
    auto* e = TableAddAs<Named>(table, name);
    e->value = int(table->count);
    return e;
  }

  SymbolList* list = nullptr;
  SymbolTable* table = nullptr;
};

TEST_F(SymbolsTest, ListAddsAfterTheCursor) {
  Add(1);
  Add(2);
  Add(3);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 3}));  // filled after a walk to its end: in order

  // With the cursor reset, a new element goes to the front.
  ListResetWalk(list);
  Add(0);
  EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2, 3}));

  // Between two elements: after the cursor, and it becomes current.
  ListResetWalk(list);
  ListNextElement(list);
  ListNextElement(list);  // on 1
  Add(9);
  EXPECT_EQ(static_cast<Item*>(list->current)->value, 9);
  EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 9, 2, 3}));
  EXPECT_EQ(static_cast<Item*>(list->first)->value, 0);
  EXPECT_EQ(static_cast<Item*>(list->last)->value, 3);
  EXPECT_EQ(list->current, nullptr);  // a full walk leaves the cursor on none
}

TEST_F(SymbolsTest, ListRemovalMovesTheCursorBack) {
  for (int v : {1, 2, 3}) Add(v);

  ListRemoveElement(list);  // 3, the current element
  EXPECT_EQ(static_cast<Item*>(list->current)->value, 2);
  EXPECT_EQ(static_cast<Item*>(list->last)->value, 2);

  // Removing during a walk continues with the element after the removed one.
  std::vector<int> seen;
  Add(3);
  Add(4);
  ListResetWalk(list);
  while (auto* e = static_cast<Item*>(ListNextElement(list))) {
    seen.push_back(e->value);
    if (e->value % 2 == 1) ListRemoveElement(list);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Walk(list), (std::vector<int>{2, 4}));
  EXPECT_EQ(list->first->previous, nullptr);

  ListResetWalk(list);
  ListRemoveElement(list);  // no current element: nothing happens
  EXPECT_EQ(Walk(list), (std::vector<int>{2, 4}));

  ListClear(list);
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(list->last, nullptr);
  EXPECT_EQ(Walk(list), std::vector<int>{});
}

TEST(TableHashTest, HashAndFolding) {
  // h = h * 65599 + fold(c); only A-Z fold.
  EXPECT_EQ(TableHash(""), 0u);
  EXPECT_EQ(TableHash("a"), 97u);
  EXPECT_EQ(TableHash("A"), 97u);
  EXPECT_EQ(TableHash("ab"), 97u * 65599u + 98u);
  EXPECT_EQ(TableHash("Print"), TableHash("PRINT"));
  // The low ten bits equal those of h * 63 + c on 16 bits.
  for (const char* name : {"Print", "OpenWindow", "x", "_Var123", "LongerNameWithDigits42"}) {
    std::uint16_t h16 = 0;
    for (const char* p = name; *p; ++p) {
      unsigned char c = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
      h16 = std::uint16_t(h16 * 63 + c);
    }
    EXPECT_EQ(TableBucket(name), h16 & 1023u) << name;
  }
  EXPECT_TRUE(NamesEqual("PRINT", "print"));
  EXPECT_FALSE(NamesEqual("caf\xC3\xA9", "caf\xC3\x89"));  // only ASCII letters fold
  EXPECT_FALSE(NamesEqual("ab", "abc"));
  EXPECT_LT(CompareNames("Apple", "banana"), 0);
  EXPECT_GT(CompareNames("b", "A"), 0);
}

TEST_F(SymbolsTest, FindIsCaseInsensitiveAndNewestFirst) {
  Put("Print");
  EXPECT_NE(TableFind(table, "PRINT"), nullptr);
  EXPECT_EQ(TableFind(table, "Prin"), nullptr);
  EXPECT_EQ(TableFind(table, "Print\xC3\xA9"), nullptr);

  auto* older = Put("name");
  auto* newer = Put("NAME");  // no duplicate check: both are kept
  EXPECT_EQ(TableFind(table, "Name"), newer);
  EXPECT_EQ(table->count, 3u);
  TableRemove(table, newer);
  EXPECT_EQ(TableFind(table, "Name"), older);
  EXPECT_EQ(table->count, 2u);
}

// Names with known buckets: "a" 97, "b" 98, "c" 99; "ab" and "a" differ.
TEST_F(SymbolsTest, WalkIsInBucketOrderAndNewestFirstWithinABucket) {
  // Find two names that share a bucket.
  std::string first = "k0", second;
  for (int i = 1; second.empty(); ++i) {
    std::string candidate = "k" + std::to_string(i);
    if (TableBucket(candidate.c_str()) == TableBucket(first.c_str())) second = candidate;
  }
  std::vector<std::string> names = {"c", first, "a", second, "b"};
  for (const std::string& n : names) Put(n.c_str());

  std::vector<std::string> expected;
  std::vector<std::pair<std::uint32_t, int>> order;  // bucket, then newest first
  for (int i = 0; i < int(names.size()); ++i) order.push_back({TableBucket(names[i].c_str()), -i});
  std::sort(order.begin(), order.end());
  for (auto [bucket, negIndex] : order) expected.push_back(names[-negIndex]);
  EXPECT_EQ(WalkNames(table), expected);

  // Removing the head of the shared bucket during the walk continues with the other name.
  TableResetWalk(table);
  std::vector<std::string> seen;
  while (auto* e = TableNext(table)) {
    seen.push_back(e->name);
    if (e->name == second) TableFreeElement(table, TableRemoveCurrent(table));
  }
  EXPECT_EQ(seen, expected);
  auto remaining = expected;
  remaining.erase(std::find(remaining.begin(), remaining.end(), second));
  EXPECT_EQ(WalkNames(table), remaining);
  EXPECT_EQ(table->count, 4u);

  // Removing the second of the two (not a bucket head) relinks its predecessor.
  Put(second.c_str());
  TableResetWalk(table);
  while (auto* e = TableNext(table))
    if (e->name == first) TableFreeElement(table, TableRemoveCurrent(table));
  EXPECT_EQ(TableFind(table, first.c_str()), nullptr);
  EXPECT_NE(TableFind(table, second.c_str()), nullptr);
  EXPECT_EQ(table->count, 4u);
}

TEST_F(SymbolsTest, RemovingTheFirstElementOfAWalk) {
  for (const char* n : {"a", "b", "c"}) Put(n);
  TableResetWalk(table);
  TableElement* e = TableNext(table);
  ASSERT_STREQ(e->name, "a");
  TableFreeElement(table, TableRemoveCurrent(table));
  EXPECT_STREQ(TableNext(table)->name, "b");
  // A second removal without a step in between finds nothing to remove.
  TableElement* b = TableRemoveCurrent(table);
  ASSERT_NE(b, nullptr);
  TableFreeElement(table, b);
  EXPECT_EQ(TableRemoveCurrent(table), nullptr);
  EXPECT_STREQ(TableNext(table)->name, "c");
  EXPECT_EQ(TableNext(table), nullptr);
  EXPECT_EQ(table->current, nullptr);
  EXPECT_EQ(WalkNames(table), std::vector<std::string>{"c"});
}

TEST_F(SymbolsTest, RemovingEveryElementDuringAWalk) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("n" + std::to_string(i));
  for (const std::string& n : names) Put(n.c_str());
  int seen = 0;
  TableResetWalk(table);
  while (TableNext(table)) {
    ++seen;
    TableFreeElement(table, TableRemoveCurrent(table));
  }
  EXPECT_EQ(seen, 3000);
  EXPECT_EQ(table->count, 0u);
  for (auto* head : table->buckets) EXPECT_EQ(head, nullptr);
}

TEST(PoolTest, RoundingAndChunks) {
  InitMemoryPools();
  MemoryPool& pool = CompilePool();
  auto chunks = [&] {
    int n = 0;
    for (ListElement* e = pool.chunks->first; e; e = e->next) ++n;
    return n;
  };
  ASSERT_EQ(chunks(), 1);

  // Requests round up to 8 bytes.
  auto* a = static_cast<char*>(PoolAlloc(3));
  auto* b = static_cast<char*>(PoolAlloc(3));
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);

  // A whole chunk fits exactly into a fresh one; the next byte opens another.
  ResetCompilePool();
  PoolAlloc(kPoolChunkSize);
  EXPECT_EQ(chunks(), 1);
  PoolAlloc(1);
  EXPECT_EQ(chunks(), 2);
  EXPECT_EQ(pool.used, 8u);

  // A request larger than a chunk gets its own; the next request opens another chunk.
  auto* big = static_cast<char*>(PoolAlloc(100000));
  EXPECT_EQ(chunks(), 3);
  big[99999] = 1;  // the whole block is usable
  PoolAlloc(8);
  EXPECT_EQ(chunks(), 4);

  // A request that does not fit abandons the end of the current chunk.
  ResetCompilePool();
  PoolAlloc(kPoolChunkSize - 8);
  char* last = static_cast<char*>(PoolAlloc(8));
  EXPECT_EQ(chunks(), 1);
  char* next = static_cast<char*>(PoolAlloc(16));
  EXPECT_EQ(chunks(), 2);
  EXPECT_NE(next, last + 8);

  ResetCompilePool();
  EXPECT_EQ(chunks(), 1);
  EXPECT_EQ(pool.used, 0u);
  EXPECT_STREQ(PoolCopyText("Hello"), "Hello");
  EXPECT_STREQ(PoolCopyTextPart("Hello", 3), "Hel");
  EXPECT_STREQ(ResidentPoolCopyText("kept"), "kept");
}

// Generated names of a large program: every one stays findable as the lookup slots grow,
// a name entered twice is found newest first (then the older one), and removals by walk and
// by identity leave the rest findable.
TEST_F(SymbolsTest, LargeTableFindsEveryNameThroughGrowthAndRemoval) {
  constexpr int kNames = 20000;
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) names.push_back("Work" + std::to_string(i));
  std::vector<Named*> first;
  for (const std::string& n : names) first.push_back(Put(n.c_str()));
  const std::vector<std::string> walkBefore = WalkNames(table);
  Named* again = Put("WORK77");
  Named* third = Put("work77");
  for (int i = 0; i < kNames; i += 7) {
    const std::string upper = "WORK" + std::to_string(i);
    EXPECT_EQ(TableFind(table, names[i].c_str()), i == 77 ? third : first[i]) << names[i];
    EXPECT_EQ(TableFind(table, upper.c_str()), TableFind(table, names[i].c_str()));
  }
  EXPECT_EQ(TableFindAgain(table, third), again);
  EXPECT_EQ(TableFindAgain(table, again), first[77]);
  EXPECT_EQ(TableFindAgain(table, first[77]), nullptr);
  EXPECT_EQ(TableFind(table, "Work"), nullptr);
  EXPECT_EQ(TableFind(table, "Work200000"), nullptr);

  TableRemove(table, third);
  EXPECT_EQ(TableFind(table, "Work77"), again);
  TableRemove(table, again);
  EXPECT_EQ(WalkNames(table), walkBefore);  // the walk order does not depend on the slots
  // Every other name removed during a walk (values count from 1: the even names go).
  TableResetWalk(table);
  while (auto* e = static_cast<Named*>(TableNext(table)))
    if (e->value % 2) TableFreeElement(table, TableRemoveCurrent(table));
  for (int i = 0; i < kNames; ++i) {
    TableElement* found = TableFind(table, names[i].c_str());
    if (i % 2 == 0) EXPECT_EQ(found, nullptr) << names[i];
    else EXPECT_EQ(found, first[i]) << names[i];
  }
  EXPECT_EQ(table->count, std::uint32_t(kNames / 2));
}

// A name looked up in two parts matches only the whole name, folded as TableFind folds it.
TEST_F(SymbolsTest, JoinedLookupMatchesTheWholeName) {
  Named* local = Put("+v_Total");
  Named* main = Put("v_total");
  struct Case {
    const char* prefix;
    const char* name;
    Named* found;
  } const cases[] = {
      {"+v_", "Total", local}, {"+V_", "TOTAL", local}, {"", "+v_total", local}, {"+v_total", "", local},
      {"v_", "total", main},   {"v_", "Tota", nullptr}, {"v_", "totals", nullptr}, {"+v", "total", nullptr},
      {"p_", "total", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableFindJoined(table, c.prefix, c.name), c.found) << c.prefix << "|" << c.name;
    const std::string whole = std::string(c.prefix) + c.name;
    EXPECT_EQ(TableFindJoined(table, c.prefix, c.name), TableFind(table, whole.c_str())) << whole;
  }
}

// Names are hashed and compared several bytes at a time: each byte at the edges of the
// folded range, in every place of names of each length, folds as one byte alone would.
TEST(TableHashTest, EveryByteFoldsInEveryPlace) {
  const unsigned char edges[] = {0x00, 0x01, '@', 'A', 'M', 'Z', '[', '`', 'a', 'z', '{', 0x7f, 0x80, 0xc0, 0xc1, 0xda, 0xdb, 0xe1, 0xff};
  auto byteByByte = [](const std::string& text) {
    std::uint32_t h = 0;
    for (unsigned char c : text) h = h * 65599u + (c >= 'A' && c <= 'Z' ? c + 32 : c);
    return h;
  };
  for (std::size_t length = 1; length <= 11; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (unsigned char edge : edges) {
        std::string name(length, 'Q');
        name[at] = static_cast<char>(edge);
        EXPECT_EQ(HashName(name).hash, byteByByte(name)) << length << " " << at << " " << int(edge);
      }
    }
  }
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } const cases[] = {
      {"", "", true},    {"a", "A", true},    {"Ab", "aB", true},  {"zZ", "Zz", true},  {"a", "", false},
      {"", "a", false},  {"[", "{", false},   {"@", "`", false},   {"a[", "A{", false}, {"Work1", "work10", false},
      {"Ab", "Ac", false}, {"Á", "á", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesEqual(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

// A key is compared a word at a time: a single byte that differs at any place of a name of
// any length is a miss, case alone is not, and the key need not be terminated.
TEST_F(SymbolsTest, KeyLookupComparesEveryByte) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz_0123456789";
  for (std::size_t length = 1; length <= 25; ++length) {
    const std::string name = letters.substr(0, length);
    Named* stored = Put(PoolCopyText(name.c_str()));
    const std::string padded = name + "tail";  // the key is its first `length` bytes
    EXPECT_EQ(TableFindKey(table, std::string_view(padded).substr(0, length), TableHash(name.c_str())), stored) << name;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(TableFindKey(table, upper, TableHash(upper.c_str())), stored) << upper;
    EXPECT_EQ(TableFindJoined(table, std::string_view(upper).substr(0, length / 2), std::string_view(name).substr(length / 2)), stored)
        << name;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = name;
      changed[at] = '#';
      // The stored hash, so that only the comparison can tell them apart.
      EXPECT_EQ(TableFindKey(table, changed, stored->hash), nullptr) << changed;
      EXPECT_EQ(TableFindJoined(table, std::string_view(changed).substr(0, at), std::string_view(changed).substr(at), stored->hash), nullptr)
          << changed;
    }
    EXPECT_EQ(TableFindKey(table, std::string_view(padded).substr(0, length + 1), stored->hash), nullptr) << name;
  }
}

// An element linked from elsewhere is found like one the table made.
TEST_F(SymbolsTest, LinkedElementIsFoundByKey) {
  auto* linked = static_cast<Named*>(HeapAlloc(HeapSelector::Compilation, sizeof(Named)));
  linked->name = "OpenWindow";
  TableLinkElement(table, linked);
  EXPECT_EQ(TableFindKey(table, "openwindow", TableHash("openwindow")), linked);
  EXPECT_EQ(TableFindJoined(table, "Open", "Window"), linked);
  EXPECT_EQ(TableFindJoined(table, "Open", "Windows"), nullptr);
}

// A prefix's hash joined to a name's is the hash of the whole, folded alike.
TEST_F(SymbolsTest, JoinedHashIsTheHashOfTheWholeName) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"", "x"}, {"+v_", ""}, {"+v_", "Total"}, {"Module::", "+P_Item"}, {"v_", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& [prefix, name] : cases) {
    const std::string whole = std::string(prefix) + name;
    EXPECT_EQ(JoinedHash(TableHash(std::string_view(prefix)), HashName(name)), TableHash(whole.c_str())) << whole;
  }
  // Names about and beyond the longest word take the factor from a table, then a loop.
  for (std::size_t length : {127u, 128u, 129u, 130u, 159u, 160u, 161u, 400u}) {
    const std::string name(length, 'N');
    EXPECT_EQ(JoinedHash(TableHash(std::string_view("+v_")), HashName(name)), TableHash(("+v_" + name).c_str())) << length;
  }
}

// A removed element is given out again whole: found by its new name only, walked once.
TEST_F(SymbolsTest, RemovedElementsAreReused) {
  Named* gone = Put("first");
  Put("kept");
  TableRemove(table, gone);
  Named* again = Put("second");
  EXPECT_EQ(again, gone);
  EXPECT_EQ(TableFind(table, "first"), nullptr);
  EXPECT_EQ(TableFind(table, "second"), again);
  std::vector<std::string> names = WalkNames(table);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "second"}));
}

TEST(HeapTest, CompilationHeapIsDroppedAsAWhole) {
  RecreateCompilationHeap();
  SymbolList* list = NewSymbolList(sizeof(Item), HeapSelector::Compilation);
  for (int i = 0; i < 10; ++i) ListAdd<Item>(list)->value = i;
  SymbolTable* table = NewSymbolTable(sizeof(Named), HeapSelector::Compilation);
  TableAdd(table, "x");
  EXPECT_EQ(CompilationHeap().BlockCount(), 13u);
  std::size_t permanent = PermanentHeap().BlockCount();
  RecreateCompilationHeap();
  EXPECT_EQ(CompilationHeap().BlockCount(), 0u);
  EXPECT_EQ(PermanentHeap().BlockCount(), permanent);

  // Single frees return blocks to the heap.
  SymbolList* kept = NewSymbolList(sizeof(Item), HeapSelector::Permanent);
  ListAdd<Item>(kept);
  ListRemoveElement(kept);
  EXPECT_EQ(PermanentHeap().BlockCount(), permanent + 1);
  PermanentHeap().Free(kept);
  EXPECT_EQ(PermanentHeap().BlockCount(), permanent);
}

// A procedure's names go with its scope; the compile pool keeps its own.
TEST(PoolTest, ProcedurePoolStartsOverAtItsFirstChunk) {
  InitMemoryPools();
  const char* kept = PoolCopyText("kept");
  void* first = MemoryPoolAlloc(ProcedurePool(), 8);
  for (int i = 0; i < 3; ++i) MemoryPoolAlloc(ProcedurePool(), kPoolChunkSize);
  ReleaseProcedurePool();
  EXPECT_EQ(ProcedurePool().chunks->first->next, nullptr);
  EXPECT_EQ(MemoryPoolAlloc(ProcedurePool(), 8), first);
  EXPECT_STREQ(kept, "kept");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(HeapDeathTest, RefusedAllocationIsAReportedError) {
  EXPECT_EXIT(PermanentHeap().Alloc(std::size_t(1) << 62), ::testing::ExitedWithCode(1), "");
}
#endif

}  // namespace
}  // namespace tw::compiler
