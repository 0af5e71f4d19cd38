/*
 * Builds and runs the memory viewer window of a debugged program. Opening goes through a shared
 * window opener that is given createGadgets to fill the window, and layout then derives positions
 * from the sizes the texts need. Gadget numbers are kept in the instance's Memory struct, so the
 * handlers work from the instance alone. Pressing the display button packs the two range fields
 * into one request for the program.
 */
#include "memoryviewer.h"

#include <algorithm>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

bool createGadgets(DebuggerInstance& instance, int window);

const DebuggerWindowKind kMemoryViewerWindow = {
    SlotMemoryViewer,
    "MemoryWindowTitle",
    {&Preferences::MemoryViewerX, &Preferences::MemoryViewerY, &Preferences::MemoryViewerWidth,
     &Preferences::MemoryViewerHeight, &Preferences::MemoryViewerMaximize},
    createGadgets,
};

// The order of these items is a stored format: MemoryDisplayType holds the selected index, so an
// entry inserted in the middle would shift saved choices. The eight keys take 0 to 7 and the
// string kinds 8 to 10.
void fillDisplayTypes(const MemoryViewerGadgets& g) {
  const char* keys[] = {"ViewHex", "ViewByte", "ViewChar", "ViewWord", "ViewLong", "ViewQuad", "ViewFloat", "ViewDouble"};
  for (const char* key : keys) qv::AddGadgetItem(g.DisplayType, -1, DebuggerText(key));
  for (const char* kind : {" (Ascii)", " (Unicode)", " (Utf-8)"}) qv::AddGadgetItem(g.DisplayType, -1, DebuggerText("ViewString") + kind);
}

// Kept apart from creation so that a language change can run it again. Follow it with layout,
// since the widths there come from these texts.
void setTexts(const MemoryViewerGadgets& g) {
  qv::SetGadgetText(g.RangeLabel, DebuggerText("Range") + ":");
  qv::SetGadgetText(g.DisplayButton, DebuggerText("Display"));
  qv::SetGadgetText(g.DataBox, "Data");
  qv::SetGadgetText(g.CopyButton, DebuggerText("CopyText"));
  qv::SetGadgetText(g.SaveTextButton, DebuggerText("SaveText"));
  qv::SetGadgetText(g.SaveRawButton, DebuggerText("SaveRaw"));
}

bool createGadgets(DebuggerInstance& instance, int window) {
  const Preferences& s = debuggerSettings();
  MemoryViewerGadgets& g = instance.Memory;
  g = {};
  qv::UseGadgetList(window);
  g.RangeLabel = qv::TextGadget(qv::Any, 0, 0, 0, 0, QString(), qv::TextRight);
  g.DashLabel = qv::TextGadget(qv::Any, 0, 0, 0, 0, "-", qv::TextCenter);
  g.StartField = qv::StringGadget(qv::Any, 0, 0, 0, 0, QString());
  g.EndField = qv::StringGadget(qv::Any, 0, 0, 0, 0, QString());
  g.DisplayButton = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.TextView = qv::EditorGadget(qv::Any, 0, 0, 0, 0, qv::EditorReadOnly);
  g.TableContainer = qv::ContainerGadget(qv::Any, 0, 0, 0, 0, qv::ContainerBorderLess);
  // Created while the container's gadget list is still open, so it becomes a child and layout
  // places it at 0, 0 of the container rather than of the window.
  g.TableList = qv::ListIconGadget(qv::Any, 0, 0, 0, 0, QString(), 80,
                                   qv::ListIconGridLines | qv::ListIconFullRowSelect | qv::ListIconMultiSelect);
  qv::CloseGadgetList();
  g.DisplayType = qv::ComboBoxGadget(qv::Any, 0, 0, 0, 0);
  g.NumberBase = qv::ComboBoxGadget(qv::Any, 0, 0, 0, 0);
  for (const char* base : {"DEC", "HEX", "OCT"}) qv::AddGadgetItem(g.NumberBase, -1, base);
  // The preference serves directly as the item index: 0 selects DEC, 1 HEX and 2 OCT.
  qv::SetGadgetState(g.NumberBase, s.MemoryIsHex);
  g.DataBox = qv::CheckBoxGadget(qv::Any, 0, 0, 0, 0, QString());
  g.CopyButton = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.SaveTextButton = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.SaveRawButton = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  fillDisplayTypes(g);
  qv::SetGadgetState(g.DisplayType, s.MemoryDisplayType);
  setTexts(g);
  // Text view and table get the same rectangle in layout, so one of them has to be hidden.
  qv::HideGadget(g.TableContainer, true);
  if (qv::IsFont(1)) qv::SetGadgetFont(g.TextView, 1);
  qv::SetGadgetAttribute(g.TextView, qv::AttributeReadOnly, 1);
  return g.SaveRawButton != 0;
}

void layout(DebuggerInstance& instance) {
  const int window = instance.Windows[SlotMemoryViewer];
  if (!qv::IsWindow(window)) return;
  const MemoryViewerGadgets& g = instance.Memory;
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  int dw = 0, bh = 0;
  qv::GetRequiredSize(g.DisplayButton, dw, bh);
  dw = std::max(dw, 100);
  bh = std::max(bh, RequiredHeight(g.DisplayType));
  const int rw = std::max(RequiredWidth(g.RangeLabel), 65);
  const int cw = std::max(RequiredWidth(g.DataBox), 100), copyW = std::max(RequiredWidth(g.CopyButton), 100);
  const int saveW = std::max(RequiredWidth(g.SaveTextButton), 100), rawW = std::max(RequiredWidth(g.SaveRawButton), 100);
  // The wide form ends at rw + 325 + dw, and a margin of 10 makes the limit: with rw 65 and dw 100
  // it needs a window width of 500.
  if (W >= rw + dw + 335) {
    qv::ResizeGadget(g.RangeLabel, 10, 10, rw, bh);
    qv::ResizeGadget(g.StartField, rw + 15, 10, 140, bh);
    qv::ResizeGadget(g.DashLabel, rw + 155, 10, 20, bh);
    qv::ResizeGadget(g.EndField, rw + 175, 10, 140, bh);
    qv::ResizeGadget(g.DisplayButton, rw + 325, 10, dw, bh);
  } else {
    auto sx = [&](int k) { return k * (W - 50) / 7; };
    qv::ResizeGadget(g.RangeLabel, 10, 10, sx(1) - 5, bh);
    qv::ResizeGadget(g.StartField, sx(1) + 10, 10, sx(2), bh);
    qv::ResizeGadget(g.DashLabel, sx(3) + 10, 10, 20, bh);
    qv::ResizeGadget(g.EndField, sx(3) + 30, 10, sx(1), bh);
    qv::ResizeGadget(g.DisplayButton, sx(5) + 40, 10, sx(1), bh);
  }
  // Two rows of height bh and four gaps of 10 are taken off. With H 300 and bh 25 the view runs
  // from 45 to 255 and the lower row starts at 265.
  qv::ResizeGadget(g.TextView, 10, bh + 20, W - 20, H - 2 * bh - 40);
  qv::ResizeGadget(g.TableContainer, 10, bh + 20, W - 20, H - 2 * bh - 40);
  qv::ResizeGadget(g.TableList, 0, 0, W - 20, H - 2 * bh - 40);
  const int y = H - bh - 10;
  if (W >= copyW + saveW + rawW + 250) {
    qv::ResizeGadget(g.DisplayType, 10, y, 150, bh);
    qv::ResizeGadget(g.NumberBase, 170, y, dw, bh);
    qv::ResizeGadget(g.DataBox, W - rawW - saveW - copyW - cw - 40, y, cw, bh);
    qv::ResizeGadget(g.CopyButton, W - rawW - saveW - copyW - 30, y, copyW, bh);
    qv::ResizeGadget(g.SaveTextButton, W - rawW - saveW - 20, y, saveW, bh);
    qv::ResizeGadget(g.SaveRawButton, W - rawW - 10, y, rawW, bh);
  } else {
    const int t1 = (W - 50) / 6;
    const int row[] = {g.DisplayType, g.NumberBase, g.DataBox, g.CopyButton, g.SaveTextButton, g.SaveRawButton};
    for (int k = 0; k < 6; ++k) qv::ResizeGadget(row[k], k == 0 ? 10 : k * (W - 50) / 6 + 10 * (k + 1), y, t1, bh);
  }
}

void close(DebuggerInstance* instance) {
  // The display type is kept whether or not the place is.
  debuggerSettings().MemoryDisplayType = qv::GetGadgetState(instance->Memory.DisplayType);
  CloseDebuggerWindow(instance, SlotMemoryViewer, kMemoryViewerWindow.place);
}

}  // namespace

// Packs both fields one after the other, start first. Start "1000" with end "+64" gives value1 1
// and the strings 1000 and 64, while end "1064" keeps value1 at 0. One plus sign is removed, after
// trimming, so a space behind it stays in the text. The fields are not checked here: an empty one
// goes out as an empty string.
RangeRequest MakeRangeRequest(const QString& start, const QString& end) {
  RangeRequest r;
  QString last = TrimSpaces(end);
  if (last.startsWith('+')) last.remove(0, 1), r.value1 = 1;
  r.data = Utf16WithZero(TrimSpaces(start)) + Utf16WithZero(last);
  return r;
}

void OpenMemoryViewer(DebuggerInstance* instance) {
  if (!OpenNewDebuggerWindow(instance, kMemoryViewerWindow)) return;
  const int window = instance->Windows[SlotMemoryViewer];
  qv::SetWindowTitle(window, FileFirstTitle(*instance, "MemoryWindowTitle", true));
  ShowNewDebuggerWindow(window, debuggerSettings().MemoryViewerMaximize != 0);
  // Positions depend on the window size, so this waits until the window has been shown and perhaps
  // maximized.
  layout(*instance);
  UpdateMemoryViewerState(instance);
  ActivateDebuggerWindow(window);
}

void UpdateMemoryViewerState(DebuggerInstance* instance) {
  const MemoryViewerGadgets& g = instance->Memory;
  for (int gadget : {g.StartField, g.EndField, g.DisplayButton}) qv::DisableGadget(gadget, instance->State == -1);
}

void MemoryViewerWindowEvents(DebuggerInstance* instance, int event) {
  if (!instance || !instance->Windows[SlotMemoryViewer]) return;
  const MemoryViewerGadgets& g = instance->Memory;
  if (event == kSizeWindowEvent) {
    layout(*instance);
  } else if (event == kGadgetEvent && qv::EventGadget() == g.DisplayButton) {
    const RangeRequest r = MakeRangeRequest(qv::GetGadgetText(g.StartField), qv::GetGadgetText(g.EndField));
    // This 8 is an outgoing command. The 8 that HandleDebuggerMessage tests is an incoming report.
    SendRequestData(instance, 8, r.value1, r.data);
  } else if (event == kCloseWindowEvent) {
    close(instance);
  }
}

void UpdateMemoryViewerTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotMemoryViewer] : 0;
  if (!window) return;
  const MemoryViewerGadgets& g = instance->Memory;
  qv::SetWindowTitle(window, FileFirstTitle(*instance, "MemoryWindowTitle", false));
  setTexts(g);
  // Clearing the list loses the selection. The index can be put back because fillDisplayTypes adds
  // the items in the same order in any language.
  const int selected = qv::GetGadgetState(g.DisplayType);
  qv::ClearGadgetItems(g.DisplayType);
  fillDisplayTypes(g);
  qv::SetGadgetState(g.DisplayType, selected);
  layout(*instance);
}

void OpenDataBreakpointWindow(DebuggerInstance* instance) {
  if (!instance || instance->DataBreakpointsVisible) return;
  Preferences& s = debuggerSettings();
  // A width or height of 0 counts as no stored place, and then all four values are replaced: 0 by
  // 300 at 10, 10 becomes 700 by 300 at 75, 75.
  if (s.DataBreakpointWindowWidth == 0 || s.DataBreakpointWindowHeight == 0)
    s.DataBreakpointWindowX = 75, s.DataBreakpointWindowY = 75, s.DataBreakpointWindowWidth = 700,
    s.DataBreakpointWindowHeight = 300;
  instance->DataBreakpointsVisible = true;
}

}  // namespace tw::ide
