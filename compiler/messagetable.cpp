// The built-in English message texts, indexed by message number.
#include "messagetable.h"

namespace tw::compiler {

namespace {
constexpr bool InNumberOrder() {
  for (int n = 0; n < kMessageCount; ++n)
    if (kMessageTable[n].number != n) return false;
  return true;
}
static_assert(sizeof kMessageTable / sizeof kMessageTable[0] == kMessageCount);
static_assert(InNumberOrder(), "the message list must hold every number once, in order");
}  // namespace

const char* const kBuiltinMessages[kMessageCount] = {
#define TW_MESSAGE_TEXT(number, name, text) text,
    TW_COMPILER_MESSAGES(TW_MESSAGE_TEXT)
#undef TW_MESSAGE_TEXT
};

}  // namespace tw::compiler
