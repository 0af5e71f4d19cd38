// What the frame calls of the preferences subsystem. The frame reads the record itself; the
// window comes with the preferences module.
#pragma once
#include "servicelog.h"
#include "shortcuts.h"

namespace tw::ide {

class PreferencesService {
 public:
  virtual ~PreferencesService() = default;
  virtual void OpenPreferencesWindow() { NotBuilt(0, "OpenPreferencesWindow"); }
  virtual void PreferencesWindowEvents(int event) {}
  // The shortcut table being edited while the preferences window is open, else null.
  virtual const ShortcutKeys* EditedShortcuts() { return nullptr; }
};

}  // namespace tw::ide
