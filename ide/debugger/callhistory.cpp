/*
 * Builds and runs the call history window of a debugged program, with a call stack page and a
 * statistics page. OpenHistoryWindow has the shared window code create it through kHistoryWindow,
 * lays it out and asks for the call stack; in this code the statistics are requested only by that
 * page's buttons. HistoryWindowEvents turns resizing, button clicks and closing into layout,
 * requests and the shared close call. The gadget handles are kept in the instance's History
 * member, which createGadgets must fill before the others use it.
 */
#include "callhistory.h"

#include <algorithm>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

// Declared early so that the table below can point to it.
bool createGadgets(DebuggerInstance& instance, int window);

const DebuggerWindowKind kHistoryWindow = {
    SlotCallHistory,
    "HistoryWindowTitle",
    {&Preferences::HistoryWindowX, &Preferences::HistoryWindowY, &Preferences::HistoryWindowWidth,
     &Preferences::HistoryWindowHeight, &Preferences::HistoryMaximize},
    createGadgets,
};

// The column titles and the position label keep the texts they were made with.
void setTexts(const CallHistoryGadgets& g) {
  // Pages are addressed by index, so 0 and 1 must stay in the order in which createGadgets adds
  // them.
  qv::SetGadgetItemText(g.Panel, 0, DebuggerText("History"));
  qv::SetGadgetItemText(g.Panel, 1, DebuggerText("Statistics"));
  qv::SetGadgetText(g.CallstackUpdate, DebuggerText("Update"));
  qv::SetGadgetText(g.UpdatingText, DebuggerText("Updating"));
  qv::SetGadgetText(g.Reset, DebuggerText("Reset"));
  qv::SetGadgetText(g.ResetAll, DebuggerText("ResetAll"));
  qv::SetGadgetText(g.StatisticsUpdate, DebuggerText("Update"));
}

bool createGadgets(DebuggerInstance& instance, int window) {
  CallHistoryGadgets& g = instance.History;
  // Starts from empty handles, so that none of a previous window remains.
  g = {};
  qv::UseGadgetList(window);
  g.Panel = qv::PanelGadget(qv::Any, 0, 0, 0, 0);
  qv::AddGadgetItem(g.Panel, -1, QString());
  qv::OpenGadgetList(g.Panel, 0);
  // Gadget lists nest here: the box lies in the scroll area, which lies in the first page. Each
  // CloseGadgetList leaves one level, and a missing one would put the later gadgets into the wrong
  // parent.
  g.CallstackArea = qv::ScrollAreaGadget(qv::Any, 0, 0, 0, 0, 1000, 1000, 10);
  g.PositionBox = qv::ContainerGadget(qv::Any, 0, 0, 0, 0, qv::ContainerSingle);
  g.PositionLabel = qv::TextGadget(qv::Any, 5, 5, 0, 25, DebuggerText("CurrentPosition"));
  g.LineText = qv::TextGadget(qv::Any, 5, 35, 0, 25, QString());
  g.FileText = qv::TextGadget(qv::Any, 5, 65, 0, 25, QString());
  qv::CloseGadgetList();  // the box
  qv::CloseGadgetList();  // the area
  // Made after the area is closed, so the button stays on the page and does not scroll with the
  // stack.
  g.CallstackUpdate = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.UpdatingText = qv::TextGadget(qv::Any, 0, 0, 0, 0, QString(), qv::TextCenter);
  // This text shares the area's rectangle in layout, so it starts out hidden and leaves the stack
  // visible.
  qv::HideGadget(g.UpdatingText, true);
  qv::CloseGadgetList();
  qv::AddGadgetItem(g.Panel, -1, QString());
  qv::OpenGadgetList(g.Panel, 1);
  g.StatisticsList = qv::ListIconGadget(qv::Any, 0, 0, 0, 0, DebuggerText("Name"), 300,
                                        qv::ListIconGridLines | qv::ListIconFullRowSelect | qv::ListIconMultiSelect |
                                            qv::ListIconAlwaysShowSelection);
  qv::AddGadgetColumn(g.StatisticsList, 1, DebuggerText("CallCount"), 100);
  g.Reset = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.ResetAll = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.StatisticsUpdate = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  qv::CloseGadgetList();
  qv::CloseGadgetList();  // the panel
  setTexts(g);
  // The last gadget created stands for the success of all of them.
  return g.StatisticsUpdate != 0;
}

void layout(DebuggerInstance& instance) {
  const int window = instance.Windows[SlotCallHistory];
  if (!qv::IsWindow(window)) return;
  const CallHistoryGadgets& g = instance.History;
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  qv::ResizeGadget(g.Panel, 10, 10, W - 20, H - 20);
  // Must follow the resizing of the panel, since the page size depends on it.
  const int PW = PanelItemWidth(g.Panel), PH = PanelItemHeight(g.Panel);
  int bw = 0, bh = 0;
  // The height of this one button is used for all buttons and for the three lines in the position
  // box.
  qv::GetRequiredSize(g.CallstackUpdate, bw, bh);
  bw = std::max(bw, 120);
  const int aw = std::max(RequiredWidth(g.ResetAll), 120), rw = std::max(RequiredWidth(g.Reset), 120);
  // The area and the button row keep gaps of 10: with PH 400 and bh 30 the area ends at 350 and
  // the buttons run from 360 to 390.
  qv::ResizeGadget(g.CallstackArea, 10, 10, PW - 20, PH - bh - 30);
  qv::ResizeGadget(g.CallstackUpdate, PW - bw - 10, PH - bh - 10, bw, bh);
  qv::ResizeGadget(g.UpdatingText, 10, 10, PW - 20, PH - bh - 30);
  qv::ResizeGadget(g.PositionLabel, 5, 5, PW - 70, bh);
  // The file goes above the line number, although the line text is created first. With bh 30 the
  // three lines start at 5, 40 and 75, and the last ends at 105 in a box 115 high.
  qv::ResizeGadget(g.FileText, 5, bh + 10, PW - 70, bh);
  qv::ResizeGadget(g.LineText, 5, 2 * bh + 15, PW - 70, bh);
  qv::ResizeGadget(g.PositionBox, 5, 10, PW - 55, 3 * bh + 25);
  qv::ResizeGadget(g.StatisticsList, 10, 10, PW - 20, PH - bh - 30);
  qv::ResizeGadget(g.ResetAll, 10, PH - bh - 10, aw, bh);
  // Placed 10 to the right of ResetAll, which itself starts at 10, hence aw + 20.
  qv::ResizeGadget(g.Reset, aw + 20, PH - bh - 10, rw, bh);
  qv::ResizeGadget(g.StatisticsUpdate, PW - bw - 10, PH - bh - 10, bw, bh);
  // The inner width equals the right edge of the box, 5 + (PW - 55), so the box fits without
  // scrolling sideways.
  qv::SetGadgetAttribute(g.CallstackArea, qv::AttributeInnerWidth, PW - 50);
  qv::SetGadgetAttribute(g.CallstackArea, qv::AttributeInnerHeight, 3 * bh + 55);
}

void onGadget(DebuggerInstance* instance) {
  const CallHistoryGadgets& g = instance->History;
  const int gadget = qv::EventGadget();
  if (gadget == g.CallstackUpdate) {
    SendRequest(instance, 16);
  } else if (gadget == g.Reset) {
    // Sends one request 20 per selected row, then a single 19, the same request the statistics
    // Update button sends. With rows 1 and 3 selected that is 20 with 1, 20 with 3, then 19; with
    // none selected only 19 goes out.
    const int rows = qv::CountGadgetItems(g.StatisticsList);
    for (int row = 0; row < rows; ++row)
      if (qv::GetGadgetItemState(g.StatisticsList, row) & qv::ItemSelected) SendRequest(instance, 20, row);
    SendRequest(instance, 19);
  } else if (gadget == g.ResetAll) {
    // Here -1 takes the place of a row number, so the selection does not matter.
    SendRequest(instance, 20, -1);
    SendRequest(instance, 19);
  } else if (gadget == g.StatisticsUpdate) {
    SendRequest(instance, 19);
  }
}

}  // namespace

void OpenHistoryWindow(DebuggerInstance* instance) {
  // When no new window was made, nothing more happens, not even a request; the assembly window, by
  // contrast, asks again if it was already open.
  if (!OpenNewDebuggerWindow(instance, kHistoryWindow)) return;
  const int window = instance->Windows[SlotCallHistory];
  qv::SetWindowTitle(window, FileFirstTitle(*instance, "HistoryWindowTitle", true));
  ShowNewDebuggerWindow(window, debuggerSettings().HistoryMaximize != 0);
  layout(*instance);
  SendRequest(instance, 16);
  ActivateDebuggerWindow(window);
}

void HistoryWindowEvents(DebuggerInstance* instance, int event) {
  // Events are ignored once the instance has no history window, as the stored handles would then
  // belong to no open window.
  if (!instance || !instance->Windows[SlotCallHistory]) return;
  if (event == kSizeWindowEvent) layout(*instance);
  else if (event == kGadgetEvent) onGadget(instance);
  else if (event == kCloseWindowEvent) CloseDebuggerWindow(instance, SlotCallHistory, kHistoryWindow.place);
}

void UpdateHistoryWindowTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotCallHistory] : 0;
  if (!window) return;
  qv::SetWindowTitle(window, FileFirstTitle(*instance, "HistoryWindowTitle", false));
  setTexts(instance->History);
  // Button widths follow their texts, so new texts need a new layout.
  layout(*instance);
}

}  // namespace tw::ide
