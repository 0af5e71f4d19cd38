// libFuzzer entry for the expression compiler: one input is one source line, compiled as
// an assignment statement and as a condition. Any crash or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "expressions.h"
#include "memory.h"
#include "messages.h"
#include "output.h"
#include "source.h"

namespace tc = tw::compiler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    tc::InitMemoryPools();
    tc::InitOutputBuffers();
    return true;
  }();
  (void)ready;
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\0'));
  for (int pass = 0; pass < 2; ++pass) {
    tc::gState.error = tc::ErrorState{};
    tc::RecreateCompilationHeap();
    tc::ResetCompilePool();
    tc::ResetOutputBuffers();
    tc::ResetExpressionCompiler();
    tc::CurrentToken() = tc::TokenState{};
    tc::CurrentToken().Begin(line.c_str());
    if (pass == 0) {
      tc::CompileAssignmentStatement();
    } else {
      tc::CompileExpression(tc::ExprStatementStart | tc::ExprResetSlots | tc::ExprCondition, tc::ModeInteger32);
    }
  }
  return 0;
}
