#include "debuggerhost.h"

namespace tw::ide {
namespace {
DebuggerHost* gHost = nullptr;
}  // namespace

DebuggerSettings& debuggerSettings() {
  static DebuggerSettings settings;
  return settings;
}

DebuggerHost* debuggerHost() { return gHost; }
void SetDebuggerHost(DebuggerHost* host) { gHost = host; }

}  // namespace tw::ide
