#include "compiletarget.h"

namespace tw::ide {

std::int32_t UniqueIdCounter = 0;
std::vector<std::unique_ptr<CompileTarget>> ProjectTargets;
CompileTarget* ProjectDefaultTarget = nullptr;

int NextUniqueId() {
  // Unsigned arithmetic: the counter wraps past the largest value without undefined behaviour.
  auto next = [](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u); };
  UniqueIdCounter = next(UniqueIdCounter);
  if (UniqueIdCounter == 0) UniqueIdCounter = next(UniqueIdCounter);
  return UniqueIdCounter;
}

}  // namespace tw::ide
