// Window 26 of the file monitor on the window layer, and its handler.
#pragma once
#include "filemonitor.h"

#include <memory>

namespace tw::ide {

class DialogWindow;

// Built by the dialog engine from its description 14.
class ProgramMonitorWindow : public MonitorWindow {
 public:
  ProgramMonitorWindow();
  ~ProgramMonitorWindow() override;
  bool Open(const QString& text) override;
  void Close() override;

 private:
  std::unique_ptr<DialogWindow> dialog_;
};

// The handler of window 26: its buttons, its shortcut (Escape for Cancel) and its close.
void FileMonitorWindowEvents(FileMonitor& monitor, int event);

}  // namespace tw::ide
