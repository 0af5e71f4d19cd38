/*
 * Runs an instance's debug output window: opens it hidden, shows it, feeds it lines, and copies,
 * clears or saves its text. Two paths lead in: the program's control reports arrive as command 41,
 * and the user's button, size and close events arrive through the window's event handler. Both end
 * in calls on the debugger host, which holds the lines already output. One further line can wait
 * on the instance, and the reports that clear, save or copy append it first. The layout is plain
 * arithmetic that touches neither host nor instance.
 */
#include "debugoutput.h"

#include <QFileInfo>

#include <algorithm>

#include "catalog.h"
#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "runcontrol.h"

namespace tw::ide {
namespace {

const QString kMessageTitle = QStringLiteral("Quorvel Debugger");
constexpr int kYesNoCancelWarning = 51, kErrorIcon = 16;
constexpr int kCancel = 2, kNo = 7;

// The default of the next save requester: the last file saved.
QString gLastSavedFile;

QString debuggerText(const char* key) { return Language("Debugger", key); }

// The save requester with the overwrite question; empty when the user gives up.
QString askSaveName(DebuggerHost& host, QString file) {
  // Each round starts from the name chosen last, so answering No reopens the requester on it. With
  // pattern 0, "report" becomes "report.txt" before the existence test, so the overwrite question
  // concerns the file that will really be written.
  for (;;) {
    int pattern = 0;
    file = host.SaveFileRequester(debuggerText("SaveFileTitle"), file, debuggerText("SaveFilePattern"), pattern);
    if (file.isEmpty()) return {};
    if (pattern == 0 && QFileInfo(file).suffix().isEmpty()) file += ".txt";
    if (!host.FileExists(file)) return file;
    const int answer = host.ShowMessage(
        kMessageTitle, Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"),
        kYesNoCancelWarning);
    if (answer == kCancel) return {};
    if (answer != kNo) return file;
  }
}

// The default for the next save moves on only after a successful write. A failed write leaves it
// alone and shows the catalog's error text with the file name filled in.
void writeOrReport(DebuggerHost& host, const QString& file, const QString& text) {
  if (host.WriteFile(file, text.toUtf8())) {
    gLastSavedFile = file;
    return;
  }
  QString message = debuggerText("SaveError");
  message.replace(QStringLiteral("%filename%"), file, Qt::CaseInsensitive);
  host.ShowMessage(kMessageTitle, message, kErrorIcon);
}

}  // namespace

QString DebugOutputTitle(const DebuggerInstance* instance) {
  return debuggerText("DebugWindowTitle") + " - " + DebuggerWindowFileName(instance ? instance->MainFileName : QString());
}

void CreateDebugOutputWindow(DebuggerInstance* instance) {
  if (!instance) return;
  // Created hidden: the first debug line shows it.
  if (!OpenDebuggerWindow(instance, kDebugOutputWindow, false)) return;
  // Set only once the window is open; ShowDebugOutputWindow turns both flags round.
  instance->OutputNotShown = true;
  instance->OutputVisible = false;
}

// Does nothing until the window exists. The flags change before the activate event goes out, so
// the slot's handler finds the window marked as shown. OutputVisible also makes
// ReleaseDebuggerInstance keep an ending instance while its output can still be read.
void ShowDebugOutputWindow(DebuggerInstance* instance, bool bringToFront) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance || !instance->Windows[SlotDebugOutput]) return;
  host->ShowDebugOutputWindow(*instance, bringToFront);
  instance->OutputVisible = true;
  instance->OutputNotShown = false;
  DispatchDebuggerWindowEvent(instance->Windows[SlotDebugOutput], kActivateWindowEvent);
}

void HideDebugOutputWindow(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (host && instance && instance->Windows[SlotDebugOutput]) host->HideWindow(instance->Windows[SlotDebugOutput]);
}

void AppendPendingOutput(DebuggerInstance* instance) {
  if (!instance || !instance->OutputPending) return;
  DebuggerHost* host = debuggerHost();
  // Without a window (before the first init report) the line is shown nowhere.
  if (host && instance->Windows[SlotDebugOutput]) host->AppendOutputLine(*instance, instance->OutputPendingText);
  // Dropped even when there was no window to append to, so a later call cannot add the same line
  // again.
  instance->OutputPendingText.clear();
  instance->OutputPending = false;
}

QString DebugOutputText(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance || !instance->Windows[SlotDebugOutput]) return {};
  // CR LF stands only between lines: "a" and "b" give two lines without a final break, whereas
  // SaveDebugOutput ends the last line too.
  return host->OutputLines(*instance).join(QStringLiteral("\r\n"));
}

void HandleDebugOutputMessage(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance || instance->Command != 41) return;
  switch (instance->Value1) {
    case 1: ShowDebugOutputWindow(instance, true); break;
    case 2:
      // Appending before clearing removes the waiting line as well; left pending, it would turn up
      // later in the emptied window.
      AppendPendingOutput(instance);
      if (instance->Windows[SlotDebugOutput]) host->ClearOutput(*instance);
      break;
    case 3: {
      if (instance->DataSize <= 0 || instance->Data.isEmpty()) break;
      // DataSize caps the name in characters; a value beyond the string's length takes all of it.
      const QString suggested = instance->Data.left(instance->DataSize);
      AppendPendingOutput(instance);
      // The page only proposes the name: the user chooses where its text goes.
      const QString file = askSaveName(*host, suggested);
      if (!file.isEmpty()) writeOrReport(*host, file, DebugOutputText(instance));
      break;
    }
    case 4:
      AppendPendingOutput(instance);
      host->SetClipboardText(DebugOutputText(instance));
      break;
    case 5: HideDebugOutputWindow(instance); break;
    default: break;
  }
}

void SaveDebugOutput(DebuggerInstance* instance) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance) return;
  const QString file = askSaveName(*host, gLastSavedFile);
  if (file.isEmpty()) return;
  QString text;
  for (const QString& line : host->OutputLines(*instance)) text += line + "\r\n";
  writeOrReport(*host, file, text);
}

void DebugOutputWindowEvents(DebuggerInstance* instance, int event) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance) return;
  switch (event) {
    case kSizeWindowEvent: host->LayoutDebugOutputWindow(*instance); break;
    case kGadgetEvent: {
      // Gadget 0 is ruled out in each test below, since it would match a button whose id is still
      // 0.
      const int gadget = host->EventGadget();
      if (gadget && gadget == instance->Output.Copy) host->SetClipboardText(DebugOutputText(instance));
      else if (gadget && gadget == instance->Output.Clear) host->ClearOutput(*instance);
      else if (gadget && gadget == instance->Output.Save) SaveDebugOutput(instance);
      break;
    }
    // Closing may free the instance, so nothing after this call may use the pointer.
    case kCloseWindowEvent: CloseDebuggerWindow(instance, SlotDebugOutput, kDebugOutputWindow.place); break;
    default: break;  // the entry line and its Display button stay disabled
  }
}

void RequestVariableCallTip(DebuggerInstance* instance, const QString& expression, int line) {
  if (!instance || expression.isEmpty()) return;
  // UTF-16 with its terminator. No answer comes from a program in the web view, so no call
  // tip is shown.
  std::u16string text = expression.toStdU16String();
  DebuggerCommand command;
  command.Command = CommandVariableCallTip;
  command.Value1 = 0x5343494E;
  command.Value2 = int((std::uint32_t(DebuggerFileIndexOfSource(instance, ActiveSource)) << 20) | std::uint32_t(line));
  // Counted in bytes with the terminator: three UTF-16 units give (3 + 1) * 2 = 8.
  command.DataSize = int((text.size() + 1) * sizeof(char16_t));
  SendDebuggerData(instance, command, text.c_str());
}

// The output takes the height the fixed rows leave. With H 400, buttons 25, combo 25 and status
// 20, it spans 45 to 340 and the entry row starts at 345.
DebugOutputRects DebugOutputLayout(int W, int H, const DebugOutputMeasures& m) {
  const int cw = std::max(m.copyWidth, 120), sw = std::max(m.saveWidth, 120), clw = std::max(m.clearWidth, 120);
  const int dw = std::max(m.displayWidth, 60);
  const int h = m.buttonHeight, c = m.comboHeight, s = m.statusHeight;
  DebugOutputRects r;
  r.output = QRect(10, h + 20, W - 20, H - h - c - s - 35);
  const int y = H - c - s - 10;
  r.label = QRect(10, y + 2, m.labelWidth, m.labelHeight);
  r.entry = QRect(m.labelWidth + 15, y, W - dw - m.labelWidth - 30, c);
  r.display = QRect(W - dw - 10, y, dw, c);
  // The row needs the three widths plus 40 for margins and gaps, so at least 400, and is then
  // aligned right. Below that the buttons share the width: W 340 gives 100 each, at x 10, 120 and
  // 230.
  if (W >= cw + sw + clw + 40) {
    r.copy = QRect(W - clw - sw - cw - 30, 10, cw, h);
    r.save = QRect(W - clw - sw - 20, 10, sw, h);
    r.clear = QRect(W - clw - 10, 10, clw, h);
  } else {
    const int third = (W - 40) / 3;
    r.copy = QRect(10, 10, third, h);
    r.save = QRect(third + 20, 10, third, h);
    r.clear = QRect(2 * third + 30, 10, third, h);
  }
  return r;
}

}  // namespace tw::ide
