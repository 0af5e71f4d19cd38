#include "findwindow.h"

#include "dialogwindow.h"
#include "numbers.h"
#include "qv.h"
#include "windowgeometry.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

std::unique_ptr<DialogWindow>& findDialog() {
  static std::unique_ptr<DialogWindow> dialog;
  return dialog;
}

WindowGeometry*& findGeometry() {
  static WindowGeometry* geometry = nullptr;
  return geometry;
}

// The replace combo and the two replace buttons follow DoReplace.
void UpdateReplaceLine() {
  const bool replace = qv::GetGadgetState(GADGET_Find_DoReplace) != 0;
  for (int g : {int(GADGET_Find_ReplaceWord), int(GADGET_Find_Replace), int(GADGET_Find_ReplaceAll)})
    qv::DisableGadget(g, !replace);
}

}  // namespace

bool IsFindWindowOpen() { return findDialog() && qv::IsWindow(WINDOW_Find); }

void OpenFindWindow(int replace, bool projectInfoActive, WindowGeometry* geometry) {
  if (IsFindWindowOpen()) {
    BringWindowToFront(WINDOW_Find);
    return;
  }
  if (projectInfoActive) return;
  findDialog() = OpenDialogWindow(1, WINDOW_Main, geometry);
  if (!findDialog()) return;
  findGeometry() = geometry;
  EnsureWindowVisible(WINDOW_Find);
  qv::SetGadgetState(GADGET_Find_DoReplace, replace ? 1 : 0);
  UpdateReplaceLine();
  qv::SetActiveGadget(GADGET_Find_FindWord);
}

void CloseFindWindow(WindowGeometry* geometry) { CloseDialog(findDialog(), geometry); }

void FindWindowEvents(int event) {
  if (!findDialog()) return;
  // The window's Return and Escape shortcuts raise menu events that stand for its buttons.
  int gadget = 0;
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  if (event == qv::CloseWindowEvent || gadget == GADGET_Find_Close) {
    CloseFindWindow(dialogRecords().onClose(findGeometry()));
    return;
  }
  if (gadget == GADGET_Find_DoReplace) UpdateReplaceLine();
}

}  // namespace tw::ide
