// The built-in message table.
#pragma once
#include "messages.h"

namespace tw::compiler {

extern const char* const kBuiltinMessages[kMessageCount];

}  // namespace tw::compiler
