#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "entry.h"

namespace {

// The symbol tables are probed all over the heap; on 4 KB pages a large program spends much
// of its time on address translation and page faults. The heap is grown once by a large pad,
// and the whole huge pages of that pad are advised: the pad is address space, and memory is
// taken only as it is touched.
void GrowHeapOnHugePages() {
  constexpr int kPad = 32 * 1024 * 1024;
  mallopt(M_TOP_PAD, kPad);
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // More than the heap's top holds, so that it grows by the pad now; volatile, or the pair is
  // optimised away.
  void* volatile block = std::malloc(256 * 1024);
  std::free(block);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const std::uintptr_t first = (before + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = after & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
  // Large buffers grow by doubling and a standby process compiles again and again: kept in the
  // heap and never trimmed, freed memory is used again instead of being returned to the system
  // and faulted in anew, page by page.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, -1);
  GrowHeapOnHugePages();
  return tw::compiler::CompilerMain(argc, argv);
}
