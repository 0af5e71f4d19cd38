// The scan result of a source: one chain of found items per line, and the per-module index
// of declared names built from the chains on demand. The scanner (editor_core) fills it; the
// types hold their own memory, so a source record frees its scan result by itself.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <new>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::ide {

enum ItemKind : std::int16_t {
  ItemVariable = 0, ItemArray = 1, ItemList = 2, ItemMap = 3, ItemProcedure = 4, ItemMacro = 5,
  ItemConstant = 7, ItemDeclareModule = 8, ItemPrototype = 9, ItemStructure = 10, ItemInterface = 11,
  ItemLabel = 12, ItemDeclare = 13, ItemInlineStart = 14, ItemFoldStart = 15, ItemFoldEnd = 16,
  ItemEndMacro = 17, ItemEndProcedure = 18, ItemInlineEnd = 19, ItemDefaultType = 20, ItemKeyword = 21,
  ItemMarker = 22, ItemIssue = 23, ItemCall = 24, ItemEndDeclareModule = 25, ItemModule = 26,
  ItemEndModule = 27, ItemUseModule = 28, ItemUnuseModule = 29,
};
constexpr int kItemKindCount = 30;
static_assert(kItemKindCount <= 32, "ParsedLine::Kinds has a bit per kind");
constexpr int kSortedTreeCount = 14;

// A name, type or text of an item: one shared copy per distinct text of a scan result.
class PooledText {
 public:
  PooledText() : p_(&none()) {}
  explicit PooledText(const std::string* p) : p_(p) {}
  const std::string& str() const { return *p_; }
  operator std::string_view() const { return *p_; }
  bool empty() const { return p_->empty(); }
  std::size_t size() const { return p_->size(); }
  bool operator==(const PooledText& o) const { return p_ == o.p_ || *p_ == *o.p_; }
  static const std::string& none() { return kNone; }

 private:
  // A static member, not a function-local one: the default text of every new item, read without a guard.
  static inline const std::string kNone{};
  const std::string* p_;
};

struct SourceItem {
  SourceItem* Next = nullptr;
  SourceItem* Previous = nullptr;
  SourceItem* NextSorted = nullptr;
  std::int32_t SortedLine = 0;
  std::int16_t Type = 0;
  // 32 bits: an item far out on a long line keeps its place.
  std::int32_t Position = -1;
  std::int32_t Length = -1;
  std::int32_t FullLength = 0;
  std::int32_t NumericData = 0;  // Keyword, Scope, IsDefinition or Issue
  PooledText Name;
  PooledText ModulePrefix;
  PooledText StringData;  // type, Prototype or Content
};

struct ParsedLine {
  SourceItem* First = nullptr;
  SourceItem* Last = nullptr;
  // A bit per kind of its items: a walk for a few kinds skips the other lines unread.
  std::uint32_t Kinds = 0;
  // Whether the line continued its statement when it was last scanned.
  bool Continued = false;
  // Whether the line starts inside an Import block, as its last scan found.
  bool ImportAtStart = false;
};

// One name tree: (lower-case name, declaring item) sorted by name, the first declaration of
// a name only.
using NameTree = std::vector<std::pair<std::string, SourceItem*>>;

struct SortedModule {
  std::string Name;
  std::array<NameTree, kSortedTreeCount> Indexed;
  NameTree& Variables() { return Indexed[0]; }
  NameTree& Structures() { return Indexed[10]; }
  NameTree& Interfaces() { return Indexed[11]; }
  NameTree& Prototypes() { return Indexed[9]; }
};

// Where the items and texts of one scan result live.
class ItemStore {
 public:
  ItemStore() = default;
  ItemStore(const ItemStore&) = delete;
  ItemStore& operator=(const ItemStore&) = delete;

  SourceItem* New() {
    SourceItem* item;
    if (free_) {
      item = free_;
      free_ = item->Next;
    } else {
      if (bump_ == bumpEnd_) grow();
      item = bump_++;
    }
    new (item) SourceItem();
    ++live_;
    return item;
  }
  void Delete(SourceItem* item) {
    item->Next = free_;
    free_ = item;
    --live_;
  }
  PooledText Text(std::string_view s) {
    if (s.empty()) return PooledText();
    const std::uint64_t hash = hashOf(s);
    if (!slots_.empty()) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.text) break;
        if (slot.hash == hash && *slot.text == s) return PooledText(slot.text);
      }
    }
    return PooledText(add(s, hash));
  }
  std::size_t LiveItems() const { return live_; }
  // Every item dropped; the item memory and the texts (which the next scan of the same
  // source mostly finds again) stay.
  void Clear() {
    free_ = nullptr;
    used_ = 0;
    bump_ = bumpEnd_ = nullptr;
    if (!chunks_.empty()) {
      bump_ = reinterpret_cast<SourceItem*>(chunks_[0].get());
      bumpEnd_ = bump_ + kChunk;
      used_ = 1;
    }
    live_ = 0;
  }
  std::size_t Bytes() const {
    std::size_t b = chunks_.size() * kChunk * sizeof(SourceItem) + slots_.size() * sizeof(Slot);
    for (const std::string& s : texts_) b += sizeof(std::string) + (s.size() > 15 ? s.size() + 1 : 0);
    return b;
  }

 private:
  static constexpr std::size_t kChunk = 4096;
  // The texts by hash, open addressing: a scan looks a text up for nearly every item.
  struct Slot {
    std::uint64_t hash = 0;
    const std::string* text = nullptr;
  };
  static std::uint64_t hashOf(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  [[gnu::noinline]] const std::string* add(std::string_view s, std::uint64_t hash) {
    texts_.emplace_back(s);
    if (2 * (texts_.size() + 1) > slots_.size()) {
      std::vector<Slot> old(std::max<std::size_t>(1024, slots_.size() * 2));
      old.swap(slots_);
      for (const Slot& o : old)
        if (o.text) place(o, slots_.size() - 1);
    }
    place({hash, &texts_.back()}, slots_.size() - 1);
    return &texts_.back();
  }
  void place(const Slot& slot, std::size_t mask) {
    std::size_t i = std::size_t(slot.hash) & mask;
    while (slots_[i].text) i = (i + 1) & mask;
    slots_[i] = slot;
  }
  // Chunks are raw memory: an item is constructed when it is handed out.
  void grow() {
    if (used_ == chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunk * sizeof(SourceItem)));
    bump_ = reinterpret_cast<SourceItem*>(chunks_[used_++].get());
    bumpEnd_ = bump_ + kChunk;
  }
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::size_t used_ = 0;
  SourceItem* bump_ = nullptr;
  SourceItem* bumpEnd_ = nullptr;
  SourceItem* free_ = nullptr;
  std::size_t live_ = 0;
  std::deque<std::string> texts_;  // a text keeps its address
  std::vector<Slot> slots_;
};

struct ParserData {
  ParserData() = default;
  ParserData(const ParserData&) = delete;
  ParserData& operator=(const ParserData&) = delete;
  // A moved result keeps its items (they live in the store); the source is left empty.
  ParserData(ParserData&& o) { *this = std::move(o); }
  ParserData& operator=(ParserData&& o) {
    if (this == &o) return *this;
    SourceItemArray = std::move(o.SourceItemArray);
    HasLineArray = std::exchange(o.HasLineArray, false);
    SourceItemCount = std::exchange(o.SourceItemCount, 0);
    SourceItemSize = std::exchange(o.SourceItemSize, 0);
    Encoding = o.Encoding;
    SortedValid = std::exchange(o.SortedValid, 0);
    IndexImportEnd = std::exchange(o.IndexImportEnd, -1);
    Modules = std::move(o.Modules);
    o.Modules.clear();
    MainModule = std::exchange(o.MainModule, nullptr);
    SortedIssues = std::exchange(o.SortedIssues, nullptr);
    Store = std::exchange(o.Store, std::make_unique<ItemStore>());
    BlockStates = std::move(o.BlockStates);
    BlockStatesValid = std::exchange(o.BlockStatesValid, 0);
    o.SourceItemArray.clear();
    return *this;
  }

  std::vector<ParsedLine> SourceItemArray;  // empty: never scanned or freed
  bool HasLineArray = false;
  std::int32_t SourceItemCount = 0;
  std::int32_t SourceItemSize = 0;
  std::int32_t Encoding = 0;  // 1 UTF-8 (written with a byte-order mark), 0 UTF-8 without a mark
  std::int32_t SortedValid = 0;
  // The last line that the index reads inside an Import block (-1: none, INT32_MAX: one that
  // is not closed); valid with the index.
  std::int32_t IndexImportEnd = -1;
  std::map<std::string, SortedModule> Modules;  // keys upper case; "" the main code
  SortedModule* MainModule = nullptr;
  SourceItem* SortedIssues = nullptr;
  std::unique_ptr<ItemStore> Store = std::make_unique<ItemStore>();
  // Folding's cache: the macro, procedure and inline depths at the start of each line, current
  // for lines 0..BlockStatesValid; the scanner lowers it to the first line it changes.
  std::vector<std::array<std::int32_t, 3>> BlockStates;
  std::int32_t BlockStatesValid = 0;
};

}  // namespace tw::ide
