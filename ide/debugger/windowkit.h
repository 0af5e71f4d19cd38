// What the debugger windows built on the window layer share: their texts, their requests to
// the program and the window-layer calls every one of them makes.
#pragma once
#include <QByteArray>
#include <QString>

#include "catalog.h"
#include "instances.h"
#include "runcontrol.h"

namespace tw::ide {

inline QString DebuggerText(const char* key) { return Language("Debugger", key); }

// The text in UTF-16 (little-endian, as the programs read it) with its zero character.
inline QByteArray Utf16WithZero(const QString& text) {
  QByteArray out;
  out.reserve((text.size() + 1) * 2);
  for (QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  out.append(2, '\0');
  return out;
}

// Spaces (not tabs) taken off both ends, as the requests trim their fields.
inline QString TrimSpaces(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  return text.mid(from, to - from);
}

inline void SendRequest(DebuggerInstance* instance, int command, int value1 = 0, int value2 = 0) {
  DebuggerCommand c;
  c.Command = command, c.Value1 = value1, c.Value2 = value2;
  SendDebuggerCommand(instance, c);
}

inline void SendRequestData(DebuggerInstance* instance, int command, int value1, const QByteArray& data) {
  DebuggerCommand c;
  c.Command = command, c.Value1 = value1, c.DataSize = int(data.size());
  SendDebuggerData(instance, c, data.constData());
}

// Opens the kind's window through the shared opening when the slot holds none: false when
// it was open already (brought to the front) or could not open.
bool OpenNewDebuggerWindow(DebuggerInstance* instance, const struct DebuggerWindowKind& kind);
// The tail every window's opening shares: onto a desktop, shown (maximised when asked),
// then its activation through the dispatch.
void ShowNewDebuggerWindow(int window, bool maximized);
void ActivateDebuggerWindow(int window);
// The title with the file first, as most windows have it; `fullPath` false gives the file part
// whatever DisplayFullPath says.
QString FileFirstTitle(const DebuggerInstance& instance, const char* titleKey, bool fullPath);

// The windows' openers and handlers registered with the shared frame; once is enough.
void RegisterDebuggerWindows();

}  // namespace tw::ide
