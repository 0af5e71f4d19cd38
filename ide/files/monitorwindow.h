// Window 26 of the file monitor on the window layer, and its handler.
#pragma once
#include "filemonitor.h"

namespace tw::ide {

class ProgramMonitorWindow : public MonitorWindow {
 public:
  bool Open(const QString& text) override;
  void Close() override;
};

// The handler of window 26: its buttons, its shortcut (Escape for Cancel) and its close.
void FileMonitorWindowEvents(FileMonitor& monitor, int event);

}  // namespace tw::ide
