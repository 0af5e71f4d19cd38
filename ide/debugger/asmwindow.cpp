/*
 * Builds and runs the assembly window of a debugged program, a panel with a register page and a
 * stack page. OpenAsmWindow has the shared window code create it through kAsmWindow, lays it out
 * and sends the requests for its data. Gadget handles live in the instance's Asm member, which
 * createGadgets fills and the other functions read. Texts and sizes are set apart from creation,
 * so that both can be renewed while the window is open.
 */
#include "asmwindow.h"

#include <algorithm>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

// Declared early because the table below needs its address.
bool createGadgets(DebuggerInstance& instance, int window);

const DebuggerWindowKind kAsmWindow = {
    SlotAssembly,
    "AsmWindowTitle",
    {&Preferences::AsmWindowX, &Preferences::AsmWindowY, &Preferences::AsmWindowWidth, &Preferences::AsmWindowHeight,
     &Preferences::AsmWindowMaximize},
    createGadgets,
};

void setTexts(const AsmWindowGadgets& g) {
  qv::SetGadgetItemText(g.Panel, 0, DebuggerText("Registers"));
  qv::SetGadgetItemText(g.Panel, 1, DebuggerText("Stack"));
  qv::SetGadgetText(g.UpdateButton, DebuggerText("Update"));
  qv::SetGadgetText(g.NoDataText, DebuggerText("NoData"));
  // The button is hidden when the stack updates by itself; layout reads the same setting and then
  // gives its space to the stack view.
  qv::HideGadget(g.UpdateButton, debuggerSettings().AutoStackUpdate != 0);
}

bool createGadgets(DebuggerInstance& instance, int window) {
  AsmWindowGadgets& g = instance.Asm;
  // Clears the handles of an earlier window before new ones are stored.
  g = {};
  qv::UseGadgetList(window);
  g.Panel = qv::PanelGadget(qv::Any, 0, 0, 0, 0);
  // The pages are made without titles; setTexts fills them in by index, so their order here must
  // match it.
  qv::AddGadgetItem(g.Panel, -1, QString());
  qv::OpenGadgetList(g.Panel, 0);
  g.NoDataText = qv::TextGadget(qv::Any, 0, 0, 0, 0, QString(), qv::TextCenter);
  qv::CloseGadgetList();
  qv::AddGadgetItem(g.Panel, -1, QString());
  qv::OpenGadgetList(g.Panel, 1);
  g.StackView = qv::EditorGadget(qv::Any, 0, 0, 0, 0, qv::EditorReadOnly);
  g.UpdateButton = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  qv::CloseGadgetList();
  qv::CloseGadgetList();  // the panel
  if (qv::IsFont(1)) qv::SetGadgetFont(g.StackView, 1);
  setTexts(g);
  // The button is the last gadget made, and its handle stands for the success of the whole set.
  return g.UpdateButton != 0;
}

void layout(DebuggerInstance& instance) {
  const int window = instance.Windows[SlotAssembly];
  if (!qv::IsWindow(window)) return;
  const AsmWindowGadgets& g = instance.Asm;
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  qv::ResizeGadget(g.Panel, 10, 10, W - 20, H - 20);
  // The page size is read only after the panel has been resized, as everything inside depends on
  // it.
  const int PW = PanelItemWidth(g.Panel), PH = PanelItemHeight(g.Panel);
  int bw = 0, bh = 0;
  qv::GetRequiredSize(g.UpdateButton, bw, bh);
  bw = std::max(bw, 120);
  qv::ResizeGadget(g.NoDataText, 10, 10, PW - 20, PH - 20);
  if (debuggerSettings().AutoStackUpdate) {
    qv::ResizeGadget(g.StackView, 10, 10, PW - 20, PH - 20);
  } else {
    // Leaves margins of 10 around view and button: with PH 400 and bh 30 the view spans 10 to 350
    // and the button 360 to 390.
    qv::ResizeGadget(g.StackView, 10, 10, PW - 20, PH - bh - 30);
    qv::ResizeGadget(g.UpdateButton, PW - bw - 10, PH - bh - 10, bw, bh);
  }
}

void sendRequests(DebuggerInstance* instance) {
  SendRequest(instance, 4);
  SendRequest(instance, 5);
  SendRequest(instance, 7, debuggerSettings().StackIsHex);
}

}  // namespace

void OpenAsmWindow(DebuggerInstance* instance) {
  if (!instance) return;
  // Read before the call below, which returns false both for a window already open and for one
  // that could not be made. Only the first case goes on to ask for fresh data.
  const bool wasOpen = instance->Windows[SlotAssembly] != 0;
  if (OpenNewDebuggerWindow(instance, kAsmWindow)) {
    const int window = instance->Windows[SlotAssembly];
    qv::SetWindowTitle(window, FileFirstTitle(*instance, "AsmWindowTitle", true));
    ShowNewDebuggerWindow(window, debuggerSettings().AsmWindowMaximize != 0);
    layout(*instance);
    ActivateDebuggerWindow(window);
  } else if (!wasOpen) {
    return;
  }
  sendRequests(instance);
}

// Of the gadgets only the Update button is handled, and it repeats just the last of the three
// opening requests.
void AsmWindowEvents(DebuggerInstance* instance, int event) {
  if (!instance || !instance->Windows[SlotAssembly]) return;
  if (event == kSizeWindowEvent) layout(*instance);
  else if (event == kGadgetEvent && qv::EventGadget() == instance->Asm.UpdateButton)
    SendRequest(instance, 7, debuggerSettings().StackIsHex);
  else if (event == kCloseWindowEvent) CloseDebuggerWindow(instance, SlotAssembly, kAsmWindow.place);
}

void UpdateAsmWindowTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotAssembly] : 0;
  if (!window) return;
  qv::SetWindowTitle(window, FileFirstTitle(*instance, "AsmWindowTitle", false));
  setTexts(instance->Asm);
  // New texts can change the size the button needs, so the layout follows them.
  layout(*instance);
}

}  // namespace tw::ide
