#include "monitorwindow.h"

#include "catalog.h"
#include "numbers.h"
#include "qv.h"

#include <algorithm>

namespace tw::ide {
namespace {

constexpr int kMinWidth = 400, kMinHeight = 130, kMargin = 10, kSpacing = 10, kButtonWidth = 90;
constexpr int kEscape = 27;

int requiredWidth(int gadget) {
  int w = 0, h = 0;
  qv::GetRequiredSize(gadget, w, h);
  return w;
}
int requiredHeight(int gadget) {
  int w = 0, h = 0;
  qv::GetRequiredSize(gadget, w, h);
  return h;
}

// The window's size follows its text: the text in a margin of 10 above a row of buttons.
void fitToText() {
  const int text = GADGET_FileMonitor_Text;
  const int buttons[3] = {GADGET_FileMonitor_ViewDiff, GADGET_FileMonitor_Reload, GADGET_FileMonitor_Cancel};
  int bw[3], bh = 0;
  for (int k = 0; k < 3; ++k) {
    bw[k] = std::max(kButtonWidth, requiredWidth(buttons[k]));
    bh = std::max(bh, requiredHeight(buttons[k]));
  }
  const int tw = requiredWidth(text), th = requiredHeight(text);
  const int row = bw[0] + kSpacing + kSpacing + bw[1] + kSpacing + bw[2];
  const int width = std::max(kMinWidth, 2 * kMargin + std::max(tw, row));
  const int height = std::max(kMinHeight, 2 * kMargin + th + kSpacing + bh + kMargin);
  const int inner = width - 2 * kMargin;
  const int rowY = height - kMargin - bh;
  qv::ResizeGadget(text, kMargin, kMargin, inner, rowY - kSpacing - 2 * kMargin);
  qv::ResizeGadget(buttons[0], kMargin, rowY, bw[0], bh);
  qv::ResizeGadget(buttons[2], width - kMargin - bw[2], rowY, bw[2], bh);
  qv::ResizeGadget(buttons[1], width - kMargin - bw[2] - kSpacing - bw[1], rowY, bw[1], bh);
  qv::ResizeWindow(WINDOW_FileMonitor, qv::Ignore, qv::Ignore, width, height);
  qv::WindowBounds(WINDOW_FileMonitor, width, height);
}

}  // namespace

bool ProgramMonitorWindow::Open(const QString& text) {
  if (!qv::OpenWindow(WINDOW_FileMonitor, 0, 0, kMinWidth, kMinHeight, "Quorvel",
                      qv::WindowTitleBar | qv::WindowNoCloseButton | qv::WindowWindowCentered | qv::WindowInvisible,
                      WINDOW_Main))
    return false;
  qv::UseGadgetList(WINDOW_FileMonitor);
  qv::TextGadget(GADGET_FileMonitor_Text, kMargin, kMargin, 10, 10, Language("FileStuff", "ModifiedOnDisk1"));
  qv::ButtonGadget(GADGET_FileMonitor_ViewDiff, 0, 0, kButtonWidth, 25, Language("FileStuff", "ViewDiff"));
  qv::ButtonGadget(GADGET_FileMonitor_Reload, 0, 0, kButtonWidth, 25, Language("FileStuff", "Reload"));
  qv::ButtonGadget(GADGET_FileMonitor_Cancel, 0, 0, kButtonWidth, 25, Language("Misc", "Cancel"));
  qv::AddKeyboardShortcut(WINDOW_FileMonitor, kEscape, GADGET_FileMonitor_Cancel);
  qv::SetGadgetText(GADGET_FileMonitor_Text, text);
  fitToText();
  qv::StickyWindow(WINDOW_FileMonitor, true);
  qv::DisableWindow(WINDOW_Main, true);
  qv::HideWindow(WINDOW_FileMonitor, false);
  qv::SetActiveWindow(WINDOW_FileMonitor);
  qv::SetActiveGadget(GADGET_FileMonitor_Reload);
  return true;
}

void ProgramMonitorWindow::Close() {
  qv::DisableWindow(WINDOW_Main, false);
  if (qv::IsWindow(WINDOW_FileMonitor)) qv::CloseWindow(WINDOW_FileMonitor);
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
