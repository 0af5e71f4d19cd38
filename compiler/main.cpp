#include <malloc.h>

#include "entry.h"

int main(int argc, char** argv) {
  // Large buffers grow by doubling and a standby process compiles again and again: kept in the
  // heap and never trimmed, freed memory is used again instead of being returned to the system
  // and faulted in anew, page by page.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, -1);
  return tw::compiler::CompilerMain(argc, argv);
}
