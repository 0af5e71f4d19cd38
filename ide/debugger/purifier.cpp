/*
 * Lets the user set four check intervals with sliders and sends them to the debugged program as
 * command 39. The slider positions are a working copy, while PurifierIntervals in the instance
 * holds what was last applied; two conversion functions link them. Opening creates empty gadgets,
 * fills in the texts, sizes the window from the measured texts and then loads the positions. A
 * moved slider refreshes the interval texts and the Apply button. Ok and Return apply before
 * closing, and closing ends by releasing the instance, so the event handler does nothing with it
 * afterwards.
 */
#include "purifier.h"

#include <algorithm>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

constexpr int kReturnKey = 13, kEscapeKey = 27;
// Menu numbers of the two shortcuts, which arrive as menu events in PurifierWindowEvents.
constexpr int kReturnMenu = 0, kEscapeMenu = 1;
// The index here is also the index of the slider, of the interval in the instance and of its place
// in the data sent, so the order must stay the same in all of them.
const char* const kLabelKeys[4] = {"GlobalIntervall", "LocalIntervall", "StringIntervall", "DynamicIntervall"};

QString title(const DebuggerInstance& instance) { return FileFirstTitle(instance, "PurifierTitle", true); }

// Leaves out the interval texts beside the sliders: they depend on the positions and are written
// by UpdatePurifierCheckTexts.
void setTexts(const PurifierGadgets& g) {
  qv::SetGadgetText(g.Frame, DebuggerText("PurifierIntervall"));
  for (int k = 0; k < 4; ++k) qv::SetGadgetText(g.Label[k], DebuggerText(kLabelKeys[k]));
  qv::SetGadgetText(g.Ok, Language("Misc", "Ok"));
  qv::SetGadgetText(g.Cancel, Language("Misc", "Cancel"));
  qv::SetGadgetText(g.Apply, Language("Preferences", "Apply"));
}

void close(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  const int window = instance->Windows[SlotPurifier];
  if (!host || !window) return;
  // Its place is kept also when it is minimised: it has no size to lose.
  if (debuggerSettings().MemorizeWindows && host->IsWindow(window)) {
    const DebuggerWindowGeometry g = host->WindowGeometry(window);
    debuggerSettings().PurifierWindowX = g.x;
    debuggerSettings().PurifierWindowY = g.y;
  }
  // The slot is emptied before the window closes, so an event arriving during the close finds no
  // purifier window and returns early.
  instance->Windows[SlotPurifier] = 0;
  if (host->IsWindow(window)) host->CloseWindow(window);
  ReleaseDebuggerInstance(instance);
}

}  // namespace

// Position p stands for 2 to the power p: 0 gives 1, 5 gives 32 and 13 gives 8192. From 14 on the
// interval is 0, meaning no check, and a negative position counts as 0.
int PurifierPositionToInterval(int position) { return position >= kPurifierNever ? 0 : 1 << std::max(position, 0); }

// Finds the largest power of two that is not above the interval: 100 gives position 6, which
// stands for 64. Values above 8192 stop at 13, so a large interval never turns into "Never";
// anything below 1 does.
int PurifierIntervalToPosition(int interval) {
  if (interval < 1) return kPurifierNever;
  int p = 0;
  while (p < 13 && (1 << (p + 1)) <= interval) ++p;
  return p;
}

// Shifts the bytes out one by one, so the result does not depend on the machine's byte order. An
// interval of 256 becomes 0, 1, 0, 0, and the four together take 16 bytes.
QByteArray PurifierData(const std::array<int, 4>& intervals) {
  QByteArray out;
  for (int v : intervals)
    for (int b = 0; b < 4; ++b) out.append(char((std::uint32_t(v) >> (8 * b)) & 0xFF));
  return out;
}

void OpenPurifierWindow(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance) return;
  if (const int open = instance->Windows[SlotPurifier]; open && host->IsWindow(open)) {
    host->BringWindowToFront(open);
    return;
  }
  const Preferences& s = debuggerSettings();
  const int window = host->OpenFixedDebuggerWindow(s.PurifierWindowX, s.PurifierWindowY, 100, 100, title(*instance));
  if (!window) return;
  instance->Windows[SlotPurifier] = window;
  PurifierGadgets& g = instance->Purifier;
  // Drops the gadget numbers of an earlier window before the new ones are stored.
  g = {};
  qv::UseGadgetList(window);
  g.Frame = qv::FrameGadget(qv::Any, 0, 0, 0, 0, QString());
  for (int k = 0; k < 4; ++k) g.Label[k] = qv::TextGadget(qv::Any, 0, 0, 0, 0, QString());
  for (int k = 0; k < 4; ++k) g.Slider[k] = qv::TrackBarGadget(qv::Any, 0, 0, 0, 0, 0, 14, qv::TrackBarTicks);
  // Starts with the unfilled lines text, so the first ResizePurifierWindow has a text to measure
  // for this column.
  for (int k = 0; k < 4; ++k) g.Text[k] = qv::TextGadget(qv::Any, 0, 0, 0, 0, DebuggerText("CheckLines"));
  g.Ok = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString(), qv::ButtonDefault);
  g.Cancel = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.Apply = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  setTexts(g);
  host->SetWindowStayOnTop(window, s.StayOnTop != 0);
  ResizePurifierWindow(instance);
  // The positions must be set before UpdatePurifierCheckTexts, which reads them back from the
  // sliders.
  for (int k = 0; k < 4; ++k) qv::SetGadgetState(g.Slider[k], PurifierIntervalToPosition(instance->PurifierIntervals[k]));
  UpdatePurifierCheckTexts(instance);
  qv::AddKeyboardShortcut(window, kReturnKey, kReturnMenu);
  qv::AddKeyboardShortcut(window, kEscapeKey, kEscapeMenu);
  AddDebuggerShortcuts(window);
  ShowNewDebuggerWindow(window, false);
  UpdatePurifierWindowState(instance);
  ActivateDebuggerWindow(window);
}

// State -1 is a program that has ended: sliders, Ok and Apply go grey, while Cancel stays usable.
// Otherwise Apply depends on whether the positions differ from the applied intervals.
void UpdatePurifierWindowState(DebuggerInstance* instance) {
  const PurifierGadgets& g = instance->Purifier;
  const bool ended = instance->State == -1;
  for (int slider : g.Slider) qv::DisableGadget(slider, ended);
  qv::DisableGadget(g.Ok, ended);
  if (ended) qv::DisableGadget(g.Apply, true);
  else UpdatePurifierCheckTexts(instance);
}

void UpdatePurifierCheckTexts(DebuggerInstance* instance) {
  const PurifierGadgets& g = instance->Purifier;
  bool same = true;
  for (int k = 0; k < 4; ++k) {
    const int p = qv::GetGadgetState(g.Slider[k]);
    const QString text = p == 0                ? DebuggerText("CheckAlways")
                         : p >= kPurifierNever ? DebuggerText("CheckNever")
                                               : DebuggerText("CheckLines").replace("%lines%", QString::number(1 << p));
    qv::SetGadgetText(g.Text[k], text);
    // Compares intervals and not positions. A stored 100 shows as position 6, which is 64, so
    // Apply is enabled although no slider was moved.
    same = same && PurifierPositionToInterval(p) == instance->PurifierIntervals[k];
  }
  qv::DisableGadget(g.Apply, same);
}

void ApplyPurifierSettings(DebuggerInstance* instance) {
  for (int k = 0; k < 4; ++k)
    instance->PurifierIntervals[k] = PurifierPositionToInterval(qv::GetGadgetState(instance->Purifier.Slider[k]));
  SendRequestData(instance, 39, 0, PurifierData(instance->PurifierIntervals));
  // The intervals now equal the positions, so this disables Apply.
  UpdatePurifierCheckTexts(instance);
}

// Computes the size from the texts, so it must run after they change. With a text column of 80 and
// buttons of 90, the width is the largest of 470, the widest label plus 40, and 300.
void ResizePurifierWindow(DebuggerInstance* instance) {
  const int window = instance->Windows[SlotPurifier];
  if (!qv::IsWindow(window)) return;
  const PurifierGadgets& g = instance->Purifier;
  const int th = TextHeight(g.Frame);
  int lw = 0, lh = 0;
  qv::GetRequiredSize(g.Label[0], lw, lh);
  for (int k = 1; k < 4; ++k) lw = std::max(lw, RequiredWidth(g.Label[k]));
  const int cw = std::max({RequiredWidth(g.Text[0]), RequiredWidth(g.Text[1]), 80});
  int bw = 0, bh = 0;
  qv::GetRequiredSize(g.Ok, bw, bh);
  bw = std::max({bw, RequiredWidth(g.Cancel), RequiredWidth(g.Apply), 90});
  const int sh = std::max(lh, 30);
  const int W = std::max({cw + 390, lw + 40, 3 * bw + 30});
  // Frame title, four rows and buttons. With heights of 15 for title and label, 30 for the slider
  // and 25 for the button this is 15 + 240 + 25 + 65 = 345; the last row then ends at 270, inside
  // the frame's bottom at 290.
  const int H = th + 4 * (lh + sh + 15) + bh + 65;
  qv::ResizeWindow(window, qv::Ignore, qv::Ignore, W, H);
  qv::ResizeGadget(g.Frame, 10, 10, W - 20, H - bh - 40);
  int y = th + 25;
  for (int k = 0; k < 4; ++k, y += lh + sh + 15) {
    qv::ResizeGadget(g.Label[k], 20, y, W - 40, lh);
    qv::ResizeGadget(g.Slider[k], 20, y + lh + 5, W - cw - 45, sh);
    qv::ResizeGadget(g.Text[k], W - cw - 20, y + lh + 5, cw, sh);
  }
  qv::ResizeGadget(g.Ok, W - 3 * bw - 20, H - bh - 15, bw, bh);
  qv::ResizeGadget(g.Cancel, W - 2 * bw - 15, H - bh - 15, bw, bh);
  qv::ResizeGadget(g.Apply, W - bw - 10, H - bh - 15, bw, bh);
}

void PurifierWindowEvents(DebuggerInstance* instance, int event) {
  if (!instance || !instance->Windows[SlotPurifier]) return;
  const PurifierGadgets& g = instance->Purifier;
  if (event == kMenuEvent) {
    const int menu = qv::EventMenu();
    if (menu == kReturnMenu) ApplyPurifierSettings(instance), close(instance);
    else if (menu == kEscapeMenu) close(instance);
  } else if (event == kGadgetEvent) {
    const int gadget = qv::EventGadget();
    if (std::find(g.Slider.begin(), g.Slider.end(), gadget) != g.Slider.end()) UpdatePurifierCheckTexts(instance);
    else if (gadget == g.Ok) ApplyPurifierSettings(instance), close(instance);
    else if (gadget == g.Cancel) close(instance);
    else if (gadget == g.Apply) ApplyPurifierSettings(instance);
  } else if (event == kCloseWindowEvent) {
    close(instance);
  }
}

void UpdatePurifierWindowTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotPurifier] : 0;
  if (!window) return;
  qv::SetWindowTitle(window, title(*instance));
  setTexts(instance->Purifier);
  // The interval texts are translated too and must be rewritten before the window is measured
  // again.
  UpdatePurifierCheckTexts(instance);
  ResizePurifierWindow(instance);
}

}  // namespace tw::ide
