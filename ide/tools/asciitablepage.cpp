// The character table's page: the 256 rows and the four toggles that choose what a double
// click inserts.
#include "asciitable.h"
#include "numbers.h"
#include "operations.h"
#include "preferencefile.h"
#include "qv.h"
#include "sourcefile.h"
#include "toolpagehost.h"
#include "toolsregistry.h"

#include <array>

namespace tw::ide {
namespace {

constexpr std::array<int, 4> kToggles = {GADGET_Ascii_InsertChar, GADGET_Ascii_InsertAscii, GADGET_Ascii_InsertHex,
                                         GADGET_Ascii_InsertHtml};

void showMode() {
  for (std::size_t i = 0; i < kToggles.size(); ++i)
    qv::SetGadgetState(kToggles[i], int(i) == asciiTableSettings().Mode ? 1 : 0);
}

int create(ToolsPanelTool& tool) {
  qv::ListIconGadget(GADGET_AsciiTable, 0, 0, 0, 0, "Char", 50, qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  qv::AddGadgetColumn(GADGET_AsciiTable, 1, "Ascii", 50);
  qv::AddGadgetColumn(GADGET_AsciiTable, 2, "Hex", 50);
  qv::AddGadgetColumn(GADGET_AsciiTable, 3, "Html", 80);
  ApplyToolStyle(tool, GADGET_AsciiTable);
  const std::array<const char*, 4> captions = {"Char", "Ascii", "Hex", "Html"};
  for (std::size_t i = 0; i < kToggles.size(); ++i) qv::ButtonGadget(kToggles[i], 0, 0, 0, 0, captions[i], qv::ButtonToggle);
  showMode();
  for (int code = 0; code < 256; ++code) {
    const AsciiRow r = AsciiTableRow(code);
    qv::AddGadgetItem(GADGET_AsciiTable, -1, r.columns[0] + "\n" + r.columns[1] + "\n" + r.columns[2] + "\n" + r.columns[3]);
  }
  return 0;
}

int resize(ToolsPanelTool& tool, int width, int height) {
  int w = 0, h = 0;
  qv::GetRequiredSize(GADGET_Ascii_InsertChar, w, h);
  if (!tool.IsSeparateWindow) {
    qv::ResizeGadget(GADGET_AsciiTable, 0, 0, width, height - h - 5);
    for (int i = 0; i < 4; ++i) qv::ResizeGadget(kToggles[std::size_t(i)], i * (width / 4), height - h, width / 4, h);
  } else {
    const int inner = width - 10;
    qv::ResizeGadget(GADGET_AsciiTable, 5, 5, inner, height - h - 15);
    for (int i = 0; i < 4; ++i)
      qv::ResizeGadget(kToggles[std::size_t(i)], 5 + i * (inner / 4), height - h - 5, inner / 4, h);
  }
  return 0;
}

int events(ToolsPanelTool&, int gadget) {
  if (gadget == GADGET_AsciiTable) {
    const int row = qv::GetGadgetState(GADGET_AsciiTable);
    if (row < 0 || !ActiveSource || ActiveSource == ProjectInfoSource) return 0;
    const QString text = AsciiInsertText(row, asciiTableSettings().Mode);
    if (qv::EventType() == qv::EventTypeLeftDoubleClick) InsertTextAtCursor(text, 0);
    else if (qv::EventType() == qv::EventTypeDragStart) qv::DragText(text);
    return 0;
  }
  for (std::size_t i = 0; i < kToggles.size(); ++i)
    if (gadget == kToggles[i]) {
      asciiTableSettings().Mode = PressAsciiToggle(asciiTableSettings().Mode, int(i));
      showMode();
    }
  return 0;
}

int preferenceLoad(ToolsPanelTool&, const PreferenceFile& file) {
  LoadAsciiTablePreferences(file);
  return 0;
}
int preferenceSave(ToolsPanelTool&, PreferenceFile& file) {
  SaveAsciiTablePreferences(file);
  return 0;
}

}  // namespace

const ToolFunctions& AsciiTableFunctions() {
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Resize = resize;
    t.Events = events;
    t.PreferenceLoad = preferenceLoad;
    t.PreferenceSave = preferenceSave;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
