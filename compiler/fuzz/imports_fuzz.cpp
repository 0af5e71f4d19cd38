// libFuzzer target of the import file reader: any bytes as an import file, then every
// imported function looked up, listed, and for the first few a call compiled.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "fuzzing.h"
#include "expressions.h"
#include "imports.h"
#include "lexer.h"
#include "memory.h"
#include "source.h"
#include "standby.h"
#include "state.h"

using namespace tw::compiler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StartInput();
  // The previous input's functions and their texts go, so that every input starts alike.
  ClearImports();
  ResetResidentPool();
  ResetCompilation();
  gState.error = ErrorState{};
  ReadImportImage("Fuzz.imp", std::string(reinterpret_cast<const char*>(data), size));
  if (gState.error.number != 0) return 0;  // the compiler ends here

  std::vector<std::string> names;
  std::size_t sum = 0;
  VisitImportedFunctions([&](const ListedImport& f) {
    names.emplace_back(f.name);
    if (f.arguments) sum += f.arguments->size();
  });
  int lines = 0;
  for (const std::string& name : names) {
    if (!FindImportCommand(name) || !IsImportedFunction(name)) std::abort();
    if (lines >= 16 || name.empty()) continue;
    ++lines;
    fuzzing::CompileLine("x = " + name + "()");
    fuzzing::CompileLine("x = " + name + "(1, \"a\", 2.5)");
    if (ImportCommand* c = UseImportCommand(name)) sum += c->useCount;
  }
  return sum == static_cast<std::size_t>(-1);
}
