// Load, save, load, save: a project file that loads must come back the same from its first save.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiletarget.h"
#include "projectio.h"

using namespace tw::ide;

namespace {

// Loads the bytes and saves them again, returning the new document. An empty string comes back
// when parsing fails, so callers go by loaded.
std::string roundTrip(const std::string& bytes, bool* loaded) {
  const auto root = ParseProjectDocument(bytes);
  *loaded = root != nullptr;
  if (!root) return {};
  ProjectState state;
  std::vector<std::unique_ptr<CompileTarget>> targets;
  ReadProject(*root, QStringLiteral("/nonexistent/p.twp"), {}, state, targets);
  ProjectWriteContext context;
  // A fixed time, user and host keep these values from making two saves differ.
  context.clock = [] { return qint64(86400); };
  context.user = "u";
  context.host = "h";
  return BuildProjectDocument(state, targets, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= std::size_t(kMaxProjectFileSize)) return 0;
  bool loaded = false;
  const std::string first = roundTrip(std::string(reinterpret_cast<const char*>(data), size), &loaded);
  if (!loaded) return 0;
  // The first save is the reference, not the raw input, which may hold the same project written
  // another way.
  const std::string second = roundTrip(first, &loaded);
  if (!loaded || second != first) std::abort();
  return 0;
}
