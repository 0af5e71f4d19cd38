/*
 * Serves memory at two levels: heaps whose malloc blocks are chained so they can be dropped
 * together, and bump pools that cut small records from chunks. The pools take their chunks from
 * the permanent heap, so dropping the compilation heap leaves them untouched. A pool request moves
 * an offset forward inside the current chunk, and AppendChunk is reached when the rest of that
 * chunk is too small. InitMemoryPools has to run before the two resets, which hand the chunk list
 * to ListClear without testing it. A malloc failure in a heap ends in OutOfMemory, so the callers
 * here use the result unchecked.
 */
#include "memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"
#include "symbols.h"

namespace tw::compiler {

// 16 bytes keeps every payload 16-aligned behind the header on 64-bit systems.
struct alignas(16) Heap::BlockHeader {
  // The block allocated before this one, because Alloc pushes at the head; null in the oldest
  // block.
  BlockHeader* next;
  // Null only in the head block, which is how Free recognises that head_ itself must move.
  BlockHeader* previous;
};

// Places a header in front of the payload and pushes the block at the head of the chain, so the
// cost doesn't depend on how many blocks exist. The caller gets the address just past the header;
// Free relies on that distance to find the header again. The payload is not initialised.
void* Heap::Alloc(std::size_t size) {
  // A request for 0 bytes still gets one payload byte, so the returned address lies inside the
  // block and differs from that of every other live block.
  auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (size ? size : 1)));
  if (!block) OutOfMemory(size);
  block->previous = nullptr;
  block->next = head_;
  if (head_) head_->previous = block;
  head_ = block;
  ++blocks_;
  return block + 1;
}

// Steps back over the header and unlinks the block without a search. The payload must be the exact
// pointer that Alloc of this same heap returned: head_ and blocks_ belong to one heap, and a block
// of the other would leave both chains and counts wrong. Null is accepted and does nothing.
void Heap::Free(void* payload) {
  if (!payload) return;
  BlockHeader* block = static_cast<BlockHeader*>(payload) - 1;
  // Without a predecessor the block is the head, so the head moves on to the next block, or to
  // null if this was the only one.
  if (block->previous) block->previous->next = block->next;
  else head_ = block->next;
  if (block->next) block->next->previous = block->previous;
  --blocks_;
  std::free(block);
}

// Walks the chain from the head and frees every block, after which all payload pointers of this
// heap are dead. No destructors run for objects placed in the payloads. The heap ends up empty and
// can be used again at once, and a call on an empty heap changes nothing.
void Heap::DestroyAll() {
  while (head_) {
    // The link is read before the free, as it is stored inside the block being released.
    BlockHeader* next = head_->next;
    std::free(head_);
    head_ = next;
  }
  blocks_ = 0;
}

namespace {
// The pools have no destructor of their own: their chunks are blocks of the permanent heap and go
// when that heap is destroyed at normal exit.
Heap gPermanentHeap;
Heap gCompilationHeap;
MemoryPool gCompilePool;
MemoryPool gResidentPool;
MemoryPool gProcedurePool;

// A chunk is its two list links followed by the payload; heap blocks are 16-aligned, so the
// payload is too.
constexpr std::size_t kChunkHeader = sizeof(ListElement);
// MemoryPoolAlloc hands out offsets that are multiples of 8, so the payload must start on a
// multiple of 8 too, or its promise of 8-aligned blocks would fail.
static_assert(kChunkHeader % 8 == 0);

char* AppendChunk(MemoryPool& pool, std::size_t payloadSize) {
  // A pool used before its list exists gets one here, in the same heap that the chunks come from.
  if (!pool.chunks) pool.chunks = NewSymbolList(kChunkHeader + kPoolChunkSize, HeapSelector::Permanent);
  // Appending needs the cursor on the last chunk.
  pool.chunks->current = pool.chunks->last;
  auto* list = pool.chunks;
  // Chunks of a different size than the list's element size are allocated here directly.
  auto* chunk = static_cast<ListElement*>(PermanentHeap().Alloc(kChunkHeader + payloadSize));
  // On an empty list the cursor is null, so the new chunk has no predecessor and also becomes the
  // first.
  chunk->previous = list->current;
  chunk->next = nullptr;
  if (list->current) list->current->next = chunk;
  else list->first = chunk;
  list->last = chunk;
  list->current = chunk;
  // Allocation starts behind the two links; writing over them would break the walk in
  // ReleaseProcedurePool.
  pool.current = reinterpret_cast<char*>(chunk) + kChunkHeader;
  return pool.current;
}
}  // namespace

Heap& PermanentHeap() { return gPermanentHeap; }
Heap& CompilationHeap() { return gCompilationHeap; }
// Every selector other than Permanent leads to the compilation heap.
Heap& HeapOf(HeapSelector selector) {
  return selector == HeapSelector::Permanent ? gPermanentHeap : gCompilationHeap;
}
void* HeapAlloc(HeapSelector selector, std::size_t size) { return HeapOf(selector).Alloc(size); }
// The selector must be the one the block was allocated with, since each heap keeps its own chain.
void HeapFree(HeapSelector selector, void* block) { HeapOf(selector).Free(block); }
// Pointers into this heap that are held elsewhere are not cleared, so they must be dropped by
// their owners before the next compilation reads them.
void RecreateCompilationHeap() { gCompilationHeap.DestroyAll(); }

MemoryPool& CompilePool() { return gCompilePool; }
MemoryPool& ResidentPool() { return gResidentPool; }
MemoryPool& ProcedurePool() { return gProcedurePool; }

// Brings all three pools to a known state and can be called again: an earlier list is emptied and
// released before a new one replaces it. Anything still pointing into the pools is invalid
// afterwards. The procedure pool gets a list but no chunk yet.
void InitMemoryPools() {
  for (MemoryPool* pool : {&gCompilePool, &gResidentPool, &gProcedurePool}) {
    if (pool->chunks) {
      // The chunks go before the list record, because they can only be reached through it.
      ListClear(pool->chunks);
      PermanentHeap().Free(pool->chunks);
    }
    pool->chunks = NewSymbolList(kChunkHeader + kPoolChunkSize, HeapSelector::Permanent);
    // A null payload pointer makes MemoryPoolAlloc skip the fast path and open a chunk. This is
    // how the procedure pool gets its first one, on its first request.
    pool->current = nullptr;
    pool->used = 0;
  }
  AppendChunk(gResidentPool, kPoolChunkSize);
  ResetCompilePool();
}

// The offset returns to 0 because AppendChunk replaces only the payload pointer. Every text and
// record taken from PoolAlloc or the PoolCopyText functions dies here, including those shared
// through a PoolString.
void ResetCompilePool() {
  ListClear(gCompilePool.chunks);
  AppendChunk(gCompilePool, kPoolChunkSize);
  gCompilePool.used = 0;
}

// Works like ResetCompilePool, but ends the life of texts made with PoolString::Lasting, so
// records that hold such texts must be gone first.
void ResetResidentPool() {
  ListClear(gResidentPool.chunks);
  AppendChunk(gResidentPool, kPoolChunkSize);
  gResidentPool.used = 0;
}

// Does nothing while the pool has no chunk. The kept chunk has at least kPoolChunkSize payload
// bytes, even if an oversized request opened it, so it can serve as an ordinary chunk again. Its
// old contents are not wiped, only overwritten by later requests.
void ReleaseProcedurePool() {
  MemoryPool& pool = gProcedurePool;
  if (!pool.chunks || !pool.chunks->first) return;
  // Every chunk after the first goes; the first is used again from its start.
  ListElement* first = pool.chunks->first;
  for (ListElement* chunk = first->next; chunk;) {
    // Read before the free, since the link lies in the chunk that is released.
    ListElement* next = chunk->next;
    PermanentHeap().Free(chunk);
    chunk = next;
  }
  first->next = nullptr;
  // Both the end and the cursor may still name a chunk just freed, and AppendChunk would link the
  // next chunk behind it.
  pool.chunks->last = pool.chunks->current = first;
  pool.current = reinterpret_cast<char*>(first) + kChunkHeader;
  pool.used = 0;
}

// Returns the next free bytes of the current chunk, or of a new one if they don't fit. Blocks
// can't be given back singly; they live until their pool is reset or released. The unused tail of
// a chunk is abandoned once another is opened, because only the newest chunk is looked at.
void* MemoryPoolAlloc(MemoryPool& pool, std::size_t size) {
  // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16. A size of 0 stays 0, so such a
  // block takes no room and shares its address with the block that follows it in the chunk.
  size = (size + 7) & ~std::size_t{7};
  // A block may end exactly at the chunk's end: with 65528 bytes used, 8 more fit and 16 do not.
  if (pool.current && pool.used + size <= kPoolChunkSize) {
    char* block = pool.current + pool.used;
    pool.used += static_cast<std::uint32_t>(size);
    return block;
  }
  // A request larger than a chunk gets a chunk of its own; the next request opens another.
  char* block = AppendChunk(pool, size <= kPoolChunkSize ? kPoolChunkSize : size);
  // One more than the chunk size makes the test above fail for every later request, even one of 0
  // bytes. After a request of 70000 bytes used is 65537, so a request of 8 gives 65545, over
  // 65536, and opens an ordinary chunk.
  pool.used = size <= kPoolChunkSize ? static_cast<std::uint32_t>(size) : kPoolChunkSize + 1;  // full
  return block;
}

void* PoolAlloc(std::size_t size) { return MemoryPoolAlloc(gCompilePool, size); }
void* ResidentPoolAlloc(std::size_t size) { return MemoryPoolAlloc(gResidentPool, size); }

namespace {
// Copies n bytes and adds the terminating zero, so the source needs no terminator of its own. A
// text of 5 characters needs 6 bytes and takes 8 from the pool. A zero byte within the n is copied
// as well, but readers of the result as a C string stop there.
const char* CopyInto(MemoryPool& pool, const char* text, std::size_t n) {
  auto* copy = static_cast<char*>(MemoryPoolAlloc(pool, n + 1));
  std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}
}  // namespace

const char* PoolCopyText(const char* text) { return CopyInto(gCompilePool, text, std::strlen(text)); }
// The length is taken as given and not checked against a terminator, so n bytes must be readable
// at text.
const char* PoolCopyTextPart(const char* text, std::size_t n) { return CopyInto(gCompilePool, text, n); }
const char* ResidentPoolCopyText(const char* text) {
  return CopyInto(gResidentPool, text, std::strlen(text));
}
// The length comes from the view, so a slice of a longer text can be passed; the copy is
// terminated.
const char* MemoryPoolCopyText(MemoryPool& pool, std::string_view text) {
  return CopyInto(pool, text.data(), text.size());
}

// Reports in the form that fits the current mode: a complete syntax error reply while the standby
// loop runs, a single ERROR line in standby mode outside the loop, and a plain message otherwise.
// It doesn't return, which is why Heap::Alloc can go on to use its block without another test.
void OutOfMemory(std::size_t size) {
  // Nothing is allocated from here on: the message is formatted on the stack.
  char message[96];
  // A size of 0 selects the text without a byte count. The longest count has 20 digits for a
  // 64-bit size, which makes 53 characters and fits the buffer.
  if (size) std::snprintf(message, sizeof message, "Out of memory (%zu bytes requested).", size);
  else std::snprintf(message, sizeof message, "Out of memory.");
  // Memory can run out before an output stream has been set, so stdout stands in for it.
  std::FILE* out = gState.streams.standard ? gState.streams.standard : stdout;
  if (gState.settings.STANDBY && gState.standbyLoopRunning)
    std::fprintf(out, "ERROR\tSYNTAX\t-1\nMESSAGE\t%s\nOUTPUT\tCOMPLETE\n", message);
  else if (gState.settings.STANDBY)
    std::fprintf(out, "ERROR\t%s\n", message);
  else
    std::fprintf(out, "Error: %s\n", message);
  // _Exit is not required to flush open streams, so without this the report could be lost in the
  // buffer.
  std::fflush(out);
  // Ends at once with exit code 1, without running the destructors of the global heaps or any exit
  // handlers.
  std::_Exit(1);
}

}  // namespace tw::compiler
