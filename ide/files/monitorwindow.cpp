#include "monitorwindow.h"

#include "dialogwindow.h"
#include "numbers.h"
#include "qv.h"

namespace tw::ide {
namespace {

constexpr int kMonitorDialog = 14;  // the built-in description of window 26

}  // namespace

ProgramMonitorWindow::ProgramMonitorWindow() = default;
ProgramMonitorWindow::~ProgramMonitorWindow() = default;

bool ProgramMonitorWindow::Open(const QString& text) {
  dialog_ = OpenDialogWindow(kMonitorDialog, WINDOW_Main, nullptr);
  if (!dialog_) return false;
  qv::SetGadgetText(GADGET_FileMonitor_Text, text);
  dialog_->SizeUpdate();  // the window follows the whole text
  qv::StickyWindow(WINDOW_FileMonitor, true);
  qv::DisableWindow(WINDOW_Main, true);
  qv::SetActiveWindow(WINDOW_FileMonitor);
  qv::SetActiveGadget(GADGET_FileMonitor_Reload);
  return true;
}

void ProgramMonitorWindow::Close() {
  qv::DisableWindow(WINDOW_Main, false);
  CloseDialog(dialog_, nullptr);
  // The main window takes the input back, as it had it before the question.
  qv::SetActiveWindow(WINDOW_Main);
}

void FileMonitorWindowEvents(FileMonitor& monitor, int event) {
  // The window's shortcuts count as its buttons.
  if (event == qv::GadgetEvent || event == qv::MenuEvent) {
    switch (event == qv::MenuEvent ? qv::EventMenu() : qv::EventGadget()) {
      case GADGET_FileMonitor_Reload: monitor.Reload(); break;
      case GADGET_FileMonitor_Cancel: monitor.Cancel(); break;
      case GADGET_FileMonitor_ViewDiff: monitor.ViewDifferences(); break;
    }
  } else if (event == qv::CloseWindowEvent) {
    monitor.CloseRequested();
  }
}

}  // namespace tw::ide
