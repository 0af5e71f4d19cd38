/*
 * Holds the debugger's two shared pointers, host and preferences, neither owned here; until
 * preferences are set, readers share one default record.
 */
#include "debuggerhost.h"

namespace tw::ide {
namespace {
DebuggerHost* gHost = nullptr;
Preferences* gPrefs = nullptr;
}  // namespace

Preferences& debuggerSettings() {
  static Preferences defaults;
  return gPrefs ? *gPrefs : defaults;
}

void SetDebuggerPreferences(Preferences* prefs) { gPrefs = prefs; }

DebuggerHost* debuggerHost() { return gHost; }
void SetDebuggerHost(DebuggerHost* host) { gHost = host; }

}  // namespace tw::ide
