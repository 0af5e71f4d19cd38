// The two heaps and the two name pools of the compiler.
//
// The permanent heap holds what lives for the whole process (libraries, residents, the
// catalog); the per-compilation heap is dropped as a whole between two compilations, so
// nothing in it is ever freed one by one. Names and small records come from bump pools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::compiler {

enum class HeapSelector : std::uint32_t { Permanent = 1, Compilation = 2 };

// A growable heap that can free single blocks and drop everything at once. Each block
// carries a small header that links it into the heap's block chain.
class Heap {
 public:
  Heap() = default;
  ~Heap() { DestroyAll(); }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Never returns null: a failed allocation ends the compilation with a reported error.
  void* Alloc(std::size_t size);
  void Free(void* block);
  void DestroyAll();
  std::size_t BlockCount() const { return blocks_; }

 private:
  struct BlockHeader;
  BlockHeader* head_ = nullptr;
  std::size_t blocks_ = 0;
};

Heap& PermanentHeap();
Heap& CompilationHeap();
Heap& HeapOf(HeapSelector selector);
void* HeapAlloc(HeapSelector selector, std::size_t size);
void HeapFree(HeapSelector selector, void* block);
// Drops the per-compilation heap with everything in it; the heap stays usable.
void RecreateCompilationHeap();

struct SymbolList;

inline constexpr std::uint32_t kPoolChunkSize = 65536;

struct MemoryPool {
  SymbolList* chunks = nullptr;  // in the permanent heap
  char* current = nullptr;       // payload of the current chunk
  std::uint32_t used = 0;        // bytes used in the current chunk
};

MemoryPool& CompilePool();
MemoryPool& ResidentPool();
// The names of the open procedure's locals, which die with its scope.
MemoryPool& ProcedurePool();

// Creates the chunk lists of both pools and opens the resident pool's first chunk.
void InitMemoryPools();
// Frees every compile-pool chunk and opens one fresh chunk.
void ResetCompilePool();
// The same for the resident pool (a fuzzer's next input; nothing may point into it).
void ResetResidentPool();
// Empties the procedure pool, keeping its first chunk for the next procedure.
void ReleaseProcedurePool();

// size bytes, uninitialised, 8-aligned.
void* MemoryPoolAlloc(MemoryPool& pool, std::size_t size);
void* PoolAlloc(std::size_t size);
void* ResidentPoolAlloc(std::size_t size);
const char* PoolCopyText(const char* text);
const char* PoolCopyTextPart(const char* text, std::size_t n);
const char* ResidentPoolCopyText(const char* text);
const char* MemoryPoolCopyText(MemoryPool& pool, std::string_view text);

// A text in a pool, shared by pointer: a copy costs nothing and owns nothing. The pool is
// chosen where the text is made, by how long its record lives.
class PoolString {
 public:
  PoolString() = default;
  // In the compile pool, for the records of one compilation.
  static PoolString Copy(std::string_view text) { return PoolString(MemoryPoolCopyText(CompilePool(), text)); }
  // In the resident pool, for records that outlive a compilation.
  static PoolString Lasting(std::string_view text) { return PoolString(MemoryPoolCopyText(ResidentPool(), text)); }
  // A text already in a pool (or static).
  static PoolString Of(const char* pooled) { return PoolString(pooled); }

  const char* c_str() const { return text_; }
  const char* data() const { return text_; }
  std::size_t size() const { return std::char_traits<char>::length(text_); }
  bool empty() const { return *text_ == 0; }
  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }
  // For the callers that take a std::string.
  operator std::string() const { return text_; }
  friend bool operator==(PoolString a, PoolString b) { return a.view() == b.view(); }
  friend bool operator==(PoolString a, std::string_view b) { return a.view() == b; }

 private:
  explicit PoolString(const char* text) : text_(text) {}
  const char* text_ = "";
};

// Called when the system refuses memory; reports the failure and ends the process.
[[noreturn]] void OutOfMemory(std::size_t size);

}  // namespace tw::compiler
