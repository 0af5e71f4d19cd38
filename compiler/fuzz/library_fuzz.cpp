// libFuzzer target of the library loader: any bytes as a library file, then every command
// looked up and every text read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver.h"
#include "libraries.h"
#include "output.h"
#include "state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tw::compiler;
  static const bool initialised = (InitCompilerTables(), gState.streams.consoleIsTerminal = 0, true);
  (void)initialised;
  InitLibraryTables();
  gState.error = ErrorState{};
  ReadLibraryImage("Fuzz", std::string(reinterpret_cast<const char*>(data), size));
  std::size_t sum = 0;
  for (ListElement* e = LibraryCommandList()->first; e; e = e->next) {
    const auto* c = static_cast<const LibraryCommand*>(e);
    sum += std::string(c->help).size();
    if (FindLibraryCommand(c->name)) ++sum;
    for (int i = 0; i < c->parameterCount; ++i) sum += c->parameterTypes[i];
  }
  for (const JsLibrary& js : JsLibraries()) sum += js.code.size() + js.debuggerCode.size();
  return sum == static_cast<std::size_t>(-1);
}
