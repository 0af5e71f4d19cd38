// The built-in message table, made from the message list.
#pragma once
#include "messagelist.h"
#include "messages.h"

namespace tw::compiler {

struct MessageEntry {
  int number;
  const char* name;
  const char* text;
};

inline constexpr MessageEntry kMessageTable[] = {
#define TW_MESSAGE_ENTRY(number, name, text) {number, #name, text},
    TW_COMPILER_MESSAGES(TW_MESSAGE_ENTRY)
#undef TW_MESSAGE_ENTRY
};

extern const char* const kBuiltinMessages[kMessageCount];

}  // namespace tw::compiler
