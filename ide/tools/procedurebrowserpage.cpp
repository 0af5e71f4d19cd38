// The procedure browser's page: the list of the active source's entries, the filter, the
// option toggles and the colour and copy buttons, and the caret check on timer 6.
#include "catalog.h"
#include "colortable.h"
#include "numbers.h"
#include "operations.h"
#include "preferencefile.h"
#include "procedurebrowser.h"
#include "qv.h"
#include "scanner.h"
#include "scintilla.h"
#include "sourcefile.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "ui_utilities.h"

#include <QTreeWidget>
#include <array>

namespace tw::ide {
namespace {

// create adds the timer under this id, the bound handler compares EventTimer with it, and destroy
// removes the timer by it, so the three uses must agree.
constexpr int kHighlightTimer = 6;

// One state for the page, which outlives the gadgets: destroy clears the entries, but the filter
// text and filterActive stay and return with the next create. An index into `entries` is also the
// row number in the list, so neither may change without the other.
struct BrowserState {
  bool present = false;
  // Applying the preferences can change the setting while the page stands. The gadgets that create
  // made do not change with it, so the callbacks test this copy.
  bool multicolor = true;  // the mode the page was made in
  bool inWindow = false;
  std::vector<ProcedureEntry> entries;
  QString filter;
  bool filterActive = false;
  // The HighlightProcedure setting from before the filter was filled; an active filter turns
  // highlighting off, and emptying the input brings this value back.
  int highlightBeforeFilter = 1;
  ProcedureHighlight highlight;
  ProcedurePalette palette;
  int timerBinding = 0;
  // Compared with ActiveSource to notice a switch of source. It is kept between calls, so it is
  // looked up with SourceIndex before it is written through.
  SourceFile* shown = nullptr;  // the source whose entries the list holds
  // The working copy of the preferences page.
  int workSort = 0, workPrototype = 0, workMulticolor = 1;
};
BrowserState& state() {
  static BrowserState s;
  return s;
}

// Entry k of this group and entry k of kColourButtons share the position place(k) in resize, and
// one of the two groups is hidden at a time.
constexpr std::array<int, 4> kOptionToggles = {GADGET_ProcedureBrowser_HideModuleNames,
                                               GADGET_ProcedureBrowser_HighlightProcedure,
                                               GADGET_ProcedureBrowser_ScrollProcedure,
                                               GADGET_ProcedureBrowser_EnableFolding};
// The three buttons that need a marked row come first, because setColourButtons works on indexes 0
// to 2; the copy button has to stay last.
constexpr std::array<int, 4> kColourButtons = {GADGET_ProcedureBrowser_FrontColor, GADGET_ProcedureBrowser_BackColor,
                                               GADGET_ProcedureBrowser_RestoreColor,
                                               GADGET_ProcedureBrowser_CopyClipboard};

bool codeSourceActive() {
  if (!ActiveSource || ActiveSource == ProjectInfoSource || !ActiveSource->IsCode) return false;
  return true;
}

// The single-colour page has no toggle for module names, so there the prefix is shown whatever
// HideModuleName holds.
bool showModules() {
  const ProcedureBrowserSettings& s = procedureBrowserSettings();
  return !s.Multicolor || !s.HideModuleName;
}

// Needed instead of recolourRow after a colour changes: colours are kept by name, and several rows
// can carry the same one, for example two modules' procedures once the prefix is ignored.
void recolourAll() {
  BrowserState& st = state();
  const std::vector<ProcedureRowColors> colours =
      ProcedureRowColours(st.entries, ProcedureColors(), st.palette, showModules(), st.highlight.Marked());
  for (std::size_t k = 0; k < colours.size(); ++k) {
    qv::SetGadgetItemColor(GADGET_ProcedureBrowser, int(k), qv::ColorFront, colours[k].front);
    qv::SetGadgetItemColor(GADGET_ProcedureBrowser, int(k), qv::ColorBack, colours[k].back);
  }
}

// Colours one row through the same rules as the whole list by passing a list of one entry. The
// marked index therefore refers to that list: row 7 is passed as 0 when marked and as -1 when not.
// A row of -1, meaning nothing is marked, is ignored.
void recolourRow(int row, bool marked) {
  BrowserState& st = state();
  if (row < 0 || std::size_t(row) >= st.entries.size()) return;
  const std::vector<ProcedureEntry> one = {st.entries[std::size_t(row)]};
  const ProcedureRowColors c = ProcedureRowColours(one, ProcedureColors(), st.palette, showModules(), marked ? 0 : -1)[0];
  qv::SetGadgetItemColor(GADGET_ProcedureBrowser, row, qv::ColorFront, c.front);
  qv::SetGadgetItemColor(GADGET_ProcedureBrowser, row, qv::ColorBack, c.back);
}

void setColourButtons(bool enabled) {
  for (int i = 0; i < 3; ++i) qv::DisableGadget(kColourButtons[std::size_t(i)], !enabled);
}

int caretLine() { return ActiveSource ? ActiveSource->CurrentLine : -1; }

// The timer and the rebuild pass -1 three times, which asks for the caret's entry; a click passes
// its row, type and line. The present check comes first because the list gadget exists only
// between create and destroy.
void highlightCurrentProcedure(int index, int type, int line) {
  BrowserState& st = state();
  if (!st.present || !st.multicolor || !codeSourceActive()) return;
  const HighlightChange c = st.highlight.Update(st.entries, procedureBrowserSettings(), caretLine(), index, type, line);
  if (!c.changed) return;
  // Unmarking comes before marking, so a row named by both would end up in its selection colours.
  if (c.unmark >= 0) recolourRow(c.unmark, false);
  if (c.mark >= 0) {
    recolourRow(c.mark, true);
    if (c.scroll) {
      // The mark is shown by the item colours, so the list's own selection is taken away again at
      // once.
      qv::SetGadgetState(GADGET_ProcedureBrowser, c.mark);
      qv::SetGadgetState(GADGET_ProcedureBrowser, -1);
    }
  }
  setColourButtons(c.colourButtons);
}

// Read only while create runs, so later changes to these colours show when the page is made again.
// Marker rows take the comment colour, or the panel's text colour when the comment colour is not
// enabled.
void takePalette() {
  BrowserState& st = state();
  const ToolsPanelStyle& style = toolsPanelStyle();
  const ColorTable& colours = colorTable();
  st.palette.front = style.frontColor;
  st.palette.back = style.backColor;
  st.palette.selectionFront = colours[SelectionFrontColor].DisplayValue;
  st.palette.selectionBack = colours[SelectionColor].DisplayValue;
  st.palette.marker = colours[CommentColor].Enabled ? colours[CommentColor].DisplayValue : style.frontColor;
}

int create(ToolsPanelTool& tool) {
  BrowserState& st = state();
  const ProcedureBrowserSettings& s = procedureBrowserSettings();
  st.multicolor = s.Multicolor != 0;
  st.inWindow = tool.IsSeparateWindow != 0;
  // The new list has no coloured row yet, so the row marked in an earlier page must not be carried
  // over.
  st.highlight.Reset();
  takePalette();
  if (st.multicolor) {
    qv::StringGadget(GADGET_ProcedureBrowser_FilterInput, 0, 0, 0, 0, st.filter);
    // The order matters twice: position i selects the image ImageHideModuleNames + i, and the
    // first four become toggles. FrontColor, at position 4, gets the fifth image and is a plain
    // button.
    const std::array<std::pair<int, const char*>, 9> buttons = {{
        {GADGET_ProcedureBrowser_HideModuleNames, "HideModuleNames"},
        {GADGET_ProcedureBrowser_HighlightProcedure, "HighlightProcedure"},
        {GADGET_ProcedureBrowser_ScrollProcedure, "ScrollProcedure"},
        {GADGET_ProcedureBrowser_EnableFolding, "EnableFolding"},
        {GADGET_ProcedureBrowser_FrontColor, "FrontColor"},
        {GADGET_ProcedureBrowser_BackColor, "BackColor"},
        {GADGET_ProcedureBrowser_RestoreColor, "RestoreColor"},
        {GADGET_ProcedureBrowser_CopyClipboard, "CopyClipboard"},
        {GADGET_ProcedureBrowser_SwitchButtons, "SwitchButtons"},
    }};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      qv::ButtonImageGadget(buttons[i].first, 0, 0, 0, 0, ImageHideModuleNames + int(i), i < 4 ? qv::ButtonToggle : 0);
      qv::GadgetToolTip(buttons[i].first, Language("ToolsPanel", buttons[i].second));
    }
    qv::SetGadgetState(GADGET_ProcedureBrowser_HideModuleNames, s.HideModuleName);
    qv::SetGadgetState(GADGET_ProcedureBrowser_HighlightProcedure, s.HighlightProcedure);
    qv::SetGadgetState(GADGET_ProcedureBrowser_ScrollProcedure, s.ScrollProcedure);
    qv::SetGadgetState(GADGET_ProcedureBrowser_EnableFolding, s.EnableFolding);
    // A filter kept from an earlier page is still in force, and the highlight toggle stays locked
    // as long as it is.
    if (st.filterActive) qv::DisableGadget(GADGET_ProcedureBrowser_HighlightProcedure, true);
    // No row is marked at this point; highlightCurrentProcedure enables the buttons when an entry
    // they can act on gets the mark.
    setColourButtons(false);
    // With SwitchButtons at 0 the toggles are visible and the colour buttons hidden; any other
    // value is the reverse.
    for (int g : (s.SwitchButtons ? kOptionToggles : kColourButtons)) qv::HideGadget(g, true);
    qv::ListIconGadget(GADGET_ProcedureBrowser, 0, 0, 0, 0, Language("ToolsPanel", "ProcedureBrowserShort"), 100,
                       qv::ListIconFullRowSelect);
    if (auto* tree = qobject_cast<QTreeWidget*>(qv::gadgetWidget(GADGET_ProcedureBrowser))) tree->setHeaderHidden(true);
  } else {
    qv::ListViewGadget(GADGET_ProcedureBrowser, 0, 0, 0, 0);
  }
  ApplyToolStyle(tool, GADGET_ProcedureBrowser);
  // Has to be set before the update, which returns without filling the list while the page is not
  // present.
  st.present = true;
  if (ActiveSource) UpdateProcedureBrowser(-1);
  if (st.multicolor) {
    // An interval of zero or less from the preferences becomes 1.
    qv::AddWindowTimer(WINDOW_Main, kHighlightTimer, std::max(1, s.HighlightTimer));
    st.timerBinding = qv::BindEvent(qv::TimerEvent, WINDOW_Main, [] {
      if (qv::EventTimer() == kHighlightTimer) highlightCurrentProcedure(-1, -1, -1);
    });
  }
  return 0;
}

// timerBinding is set only for a multicolour page, so the single-colour page skips the timer part.
// Clearing `shown` makes the next page treat the active source as new and go to the scroll
// position stored with it.
int destroy(ToolsPanelTool&) {
  BrowserState& st = state();
  if (st.timerBinding) {
    qv::RemoveWindowTimer(WINDOW_Main, kHighlightTimer);
    qv::UnbindEvent(st.timerBinding);
    st.timerBinding = 0;
  }
  st.present = false;
  st.shown = nullptr;
  st.entries.clear();
  return 0;
}

int resize(ToolsPanelTool& tool, int width, int height) {
  BrowserState& st = state();
  const bool window = tool.IsSeparateWindow != 0;
  if (!st.multicolor) {
    if (window) qv::ResizeGadget(GADGET_ProcedureBrowser, 5, 5, width - 10, height - 10);
    else qv::ResizeGadget(GADGET_ProcedureBrowser, 0, 0, width, height);
    return 0;
  }
  int b = 0, h = 0;
  // The size the switch button asks for is used for all the buttons, and its height also for the
  // filter input.
  qv::GetRequiredSize(GADGET_ProcedureBrowser_SwitchButtons, b, h);
  qv::ResizeGadget(GADGET_ProcedureBrowser_FilterInput, 5, 5, width - 10, h);
  const int y = height - h - 5;
  // Left edge of button k, counted from the right: 5 pixels of margin and 3 between buttons. With
  // width 300 and b 24, place(4) is 271, place(3) is 244 and place(0) is 163.
  auto place = [&](int k) { return width - b * (5 - k) - 3 * (4 - k) - 5; };
  for (int k = 0; k < 4; ++k) {
    qv::ResizeGadget(kOptionToggles[std::size_t(k)], place(k), y, b, h);
    qv::ResizeGadget(kColourButtons[std::size_t(k)], place(k), y, b, h);
  }
  qv::ResizeGadget(GADGET_ProcedureBrowser_SwitchButtons, place(4), y, b, h);
  if (window) {
    // With height 400 and h 24 the list runs from 34 to 361 and the buttons start at 371, a gap of
    // 10. The docked list below ends at 366, a gap of 5.
    qv::ResizeGadget(GADGET_ProcedureBrowser, 5, h + 10, width - 10, height - 25 - 2 * h);
    // The stay-on-top box moves up to the buttons' row when it fits left of them.
    if (tool.StayOnTopGadget > 0 && qv::IsGadget(tool.StayOnTopGadget)) {
      int cw = 0, ch = 0;
      qv::GetRequiredSize(tool.StayOnTopGadget, cw, ch);
      // The box gets the space from 5 to place(0) - 5, centred on the buttons' height. With
      // place(0) at 163 a box narrower than 153 is moved; a wider one is left as it was.
      if (5 + cw < place(0) - 5) qv::ResizeGadget(tool.StayOnTopGadget, 5, y + (h - ch) / 2, place(0) - 10, ch);
    }
  } else {
    qv::ResizeGadget(GADGET_ProcedureBrowser, 0, h + 10, width, height - 20 - 2 * h);
  }
  const int scrollBar = 16;
  // Leaves room for a vertical scroll bar beside the only column, and never goes below 10 when the
  // panel is very narrow.
  qv::SetGadgetColumnWidth(GADGET_ProcedureBrowser, 0, std::max(10, qv::GadgetWidth(GADGET_ProcedureBrowser) - scrollBar - 5));
  return 0;
}

void focusEditorInPanel(const ToolsPanelTool& tool) {
  if (!tool.IsSeparateWindow) FocusEditor();
}

// Works on the marked row, as this mode keeps no selection. The colour is stored by name, so it
// holds for later scans and for other rows of that name.
void setColour(bool front) {
  BrowserState& st = state();
  const int row = st.highlight.Marked();
  if (row < 0 || std::size_t(row) >= st.entries.size()) return;
  const QString name = ProcedureColorName(st.entries[std::size_t(row)].name, showModules());
  std::vector<ProcedureColor>& colours = ProcedureColors();
  ProcedureColor* found = nullptr;
  for (ProcedureColor& c : colours)
    if (c.name == name) found = &c;
  const int chosen = qv::ColorRequester(found ? (front ? found->frontColor : found->backColor) : -1);
  // Leaving before the entry is added means that a cancelled choice changes nothing.
  if (chosen < 0) return;
  if (!found) {
    colours.push_back({name, -1, -1});
    // The pointer is taken after push_back, which may move the vector's elements. The colour that
    // was not chosen stays -1.
    found = &colours.back();
  }
  (front ? found->frontColor : found->backColor) = chosen;
  recolourAll();
}

int events(ToolsPanelTool& tool, int gadget) {
  BrowserState& st = state();
  if (!codeSourceActive()) return 0;
  ProcedureBrowserSettings& s = procedureBrowserSettings();
  const int type = qv::EventType();
  if (gadget == GADGET_ProcedureBrowser) {
    // In the multicolour list only a change event counts as a pick; other events just clear the
    // selection.
    if (st.multicolor && type != qv::EventTypeChange) {
      qv::SetGadgetState(GADGET_ProcedureBrowser, -1);
      return 0;
    }
    const int row = qv::GetGadgetState(GADGET_ProcedureBrowser);
    if (row < 0 || std::size_t(row) >= st.entries.size()) return 0;
    // A copy, so that line and type stay valid even if the list is rebuilt during the calls below.
    const ProcedureEntry e = st.entries[std::size_t(row)];
    GoToLine(e.line, -5);
    // The single-colour page has no folding toggle, so there the target line is always made
    // visible.
    if (!st.multicolor || s.EnableFolding) ScintillaEditor(ActiveSource->EditorGadget).EnsureVisible(e.line);
    if (st.multicolor) {
      st.highlight.Force();
      // Passing the row marks exactly the entry picked, not the one the caret rule would find for
      // the line.
      highlightCurrentProcedure(row, e.type, e.line);
    }
    return 0;
  }
  if (!st.multicolor) return 0;
  switch (gadget) {
    case GADGET_ProcedureBrowser_FilterInput: {
      const QString text = qv::GetGadgetText(GADGET_ProcedureBrowser_FilterInput);
      if (!text.isEmpty()) {
        // Saved only on the step from empty to filled. With highlighting at 1, typing "a" saves 1
        // and sets 0; saving again at "ab" would store that 0, and clearing the input could not
        // restore 1.
        if (!st.filterActive) st.highlightBeforeFilter = s.HighlightProcedure;
        st.filterActive = true;
        qv::SetGadgetState(GADGET_ProcedureBrowser_HighlightProcedure, 0);
        qv::DisableGadget(GADGET_ProcedureBrowser_HighlightProcedure, true);
        s.HighlightProcedure = 0;
      } else if (st.filterActive) {
        st.filterActive = false;
        s.HighlightProcedure = st.highlightBeforeFilter;
        qv::DisableGadget(GADGET_ProcedureBrowser_HighlightProcedure, false);
        qv::SetGadgetState(GADGET_ProcedureBrowser_HighlightProcedure, s.HighlightProcedure);
      }
      // The update reads the filter from the state, so it must be stored first.
      st.filter = text;
      UpdateProcedureBrowser(-1);
      // Returns instead of breaking, because the code after the switch would move the focus to the
      // editor in the middle of typing.
      return 0;
    }
    case GADGET_ProcedureBrowser_HideModuleNames:
      s.HideModuleName = qv::GetGadgetState(gadget);
      // Collecting the entries reads the setting just written, so the order of these two lines
      // matters.
      UpdateProcedureBrowser(-1);
      recolourRow(st.highlight.Marked(), true);
      st.highlight.Force();
      break;
    case GADGET_ProcedureBrowser_HighlightProcedure:
      s.HighlightProcedure = qv::GetGadgetState(gadget);
      if (s.HighlightProcedure) st.highlight.Force();
      break;
    case GADGET_ProcedureBrowser_ScrollProcedure:
      s.ScrollProcedure = qv::GetGadgetState(gadget);
      break;
    case GADGET_ProcedureBrowser_EnableFolding:
      s.EnableFolding = qv::GetGadgetState(gadget);
      break;
    case GADGET_ProcedureBrowser_FrontColor:
    case GADGET_ProcedureBrowser_BackColor:
      setColour(gadget == GADGET_ProcedureBrowser_FrontColor);
      break;
    case GADGET_ProcedureBrowser_RestoreColor: {
      const int row = st.highlight.Marked();
      if (row >= 0 && std::size_t(row) < st.entries.size()) {
        const QString name = ProcedureColorName(st.entries[std::size_t(row)].name, showModules());
        // Drops both the text and the background colour of the name.
        std::erase_if(ProcedureColors(), [&](const ProcedureColor& c) { return c.name == name; });
        recolourAll();
      }
      break;
    }
    case GADGET_ProcedureBrowser_CopyClipboard: {
      // The entries are already sorted and filtered, so the copy follows what the list shows. An
      // empty result leaves the clipboard untouched.
      const QString text = ProcedureNamesText(st.entries, IsModifierKeyDown(qv::ShortcutControl), IsModifierKeyDown(qv::ShortcutShift));
      if (!text.isEmpty()) qv::SetClipboardText(text);
      break;
    }
    case GADGET_ProcedureBrowser_SwitchButtons:
      s.SwitchButtons = s.SwitchButtons ? 0 : 1;
      for (int g : kOptionToggles) qv::HideGadget(g, s.SwitchButtons != 0);
      for (int g : kColourButtons) qv::HideGadget(g, s.SwitchButtons == 0);
      break;
    default:
      return 0;
  }
  focusEditorInPanel(tool);
  return 0;
}

int preferenceLoad(ToolsPanelTool&, const PreferenceFile& file) {
  LoadProcedureBrowserPreferences(file);
  return 0;
}
int preferenceSave(ToolsPanelTool&, PreferenceFile& file) {
  SaveProcedureBrowserPreferences(file);
  return 0;
}
// Fills the working copy that the preferences page edits, so the live settings stay unchanged
// until preferenceApply.
int preferenceStart(ToolsPanelTool&) {
  const ProcedureBrowserSettings& s = procedureBrowserSettings();
  state().workSort = s.Sort, state().workPrototype = s.Prototype, state().workMulticolor = s.Multicolor;
  return 0;
}
// Takes the working copy, not the gadgets: what the page shows counts only after preferenceDestroy
// has stored it.
int preferenceApply(ToolsPanelTool&) {
  ProcedureBrowserSettings& s = procedureBrowserSettings();
  s.Sort = state().workSort, s.Prototype = state().workPrototype, s.Multicolor = state().workMulticolor;
  return 0;
}

constexpr std::array<std::pair<int, const char*>, 4> kPageBoxes = {{
    {GADGET_Preferences_ProcedureBrowserSort, "ProcedureSort"},
    {GADGET_Preferences_ProcedureBrowserGroup, "ProcedureGroup"},
    {GADGET_Preferences_ProcedureProtoType, "ProcedurePrototype"},
    {GADGET_Preferences_ProcedureMulticolor, "ProcedureMulticolor"},
}};

// The boxes are made without a size, measured, and then all set to the widest width and the first
// box's height. With h 20 they stand at 10, 35, 60 and 85.
int preferenceCreate(ToolsPanelTool&) {
  int widest = 0, h = 0;
  for (const auto& [gadget, key] : kPageBoxes) {
    qv::CheckBoxGadget(gadget, 10, 10, 0, 0, Language("Preferences", key));
    int w = 0, bh = 0;
    qv::GetRequiredSize(gadget, w, bh);
    widest = std::max(widest, w);
    if (!h) h = bh;
  }
  for (std::size_t i = 0; i < kPageBoxes.size(); ++i)
    qv::ResizeGadget(kPageBoxes[i].first, 10, 10 + int(i) * (h + 5), widest, h);
  const BrowserState& st = state();
  // The sort number holds two choices: 2 or more ticks the sort box, and an odd number ticks the
  // group box, so 3 ticks both.
  qv::SetGadgetState(GADGET_Preferences_ProcedureBrowserSort, st.workSort >= 2 ? 1 : 0);
  qv::SetGadgetState(GADGET_Preferences_ProcedureBrowserGroup, st.workSort % 2);
  qv::SetGadgetState(GADGET_Preferences_ProcedureProtoType, st.workPrototype);
  qv::SetGadgetState(GADGET_Preferences_ProcedureMulticolor, st.workMulticolor);
  return 0;
}

struct PageValues {
  int sort, prototype, multicolor;
};
PageValues pageValues() {
  // The reverse of the split in preferenceCreate: sort ticked and group clear gives 2 * 1 + 0 = 2.
  return {2 * qv::GetGadgetState(GADGET_Preferences_ProcedureBrowserSort) + qv::GetGadgetState(GADGET_Preferences_ProcedureBrowserGroup),
          qv::GetGadgetState(GADGET_Preferences_ProcedureProtoType), qv::GetGadgetState(GADGET_Preferences_ProcedureMulticolor)};
}

// Must run while the boxes still exist, since their states are read here.
int preferenceDestroy(ToolsPanelTool&) {
  const PageValues v = pageValues();
  state().workSort = v.sort, state().workPrototype = v.prototype, state().workMulticolor = v.multicolor;
  return 0;
}
int preferenceEvents(ToolsPanelTool&, int) { return 0; }
int preferenceChanged(ToolsPanelTool&, int isShownPage) {
  const ProcedureBrowserSettings& s = procedureBrowserSettings();
  // The boxes can be read only while the page is shown; otherwise the working copy holds the last
  // values.
  const PageValues v = isShownPage ? pageValues() : PageValues{state().workSort, state().workPrototype, state().workMulticolor};
  return v.sort != s.Sort || v.prototype != s.Prototype || v.multicolor != s.Multicolor;
}

}  // namespace

// A topIndex of -1 keeps the current scroll position, or takes the new source's stored one after a
// switch; other values are used as given. The issue list is updated even when the page is not
// present.
void UpdateProcedureBrowser(int topIndex) {
  UpdateIssueList();
  BrowserState& st = state();
  // Another source: the one shown keeps where its list stood, the new one comes back to its own.
  if (st.present && st.shown != ActiveSource) {
    // Read here because the list still holds the old source's rows; further down they are
    // replaced.
    if (st.shown && SourceIndex(st.shown) >= 0) st.shown->ProcedureBrowserScroll = qv::GetGadgetTopItem(GADGET_ProcedureBrowser);
    st.shown = ActiveSource;
    if (topIndex == -1 && ActiveSource) topIndex = ActiveSource->ProcedureBrowserScroll;
  }
  if (!codeSourceActive()) {
    st.entries.clear();
    if (st.present) qv::ClearGadgetItems(GADGET_ProcedureBrowser);
    return;
  }
  if (!st.present) return;
  const ProcedureBrowserSettings& s = procedureBrowserSettings();
  BuildItemIndex(ActiveSource->Parser, nullptr, true);
  // The single-colour page has no filter input, so a filter left from a multicolour page is not
  // applied there.
  st.entries = ProcedureBrowserEntries(ActiveSource->Parser, s, issueDefinitions(),
                                       st.multicolor && st.filterActive ? st.filter : QString());
  // From here to the end no path may return early, or the list would stay without redraw.
  DisableGadgetRedraw(GADGET_ProcedureBrowser);
  const int selected = qv::GetGadgetState(GADGET_ProcedureBrowser);
  // The selection is carried over by text, since a new entry can shift the row numbers. Case is
  // ignored, and of several equal rows the first is selected.
  const QString selectedText = selected >= 0 ? qv::GetGadgetItemText(GADGET_ProcedureBrowser, selected) : QString();
  const int top = topIndex == -1 ? qv::GetGadgetTopItem(GADGET_ProcedureBrowser) : topIndex;
  int reselect = -1;
  QStringList rows;
  rows.reserve(qsizetype(st.entries.size()));
  for (std::size_t k = 0; k < st.entries.size(); ++k) {
    rows << ProcedureRowText(st.entries[k], s.Prototype != 0);
    if (reselect < 0 && selected >= 0 && rows.back().compare(selectedText, Qt::CaseInsensitive) == 0) reselect = int(k);
  }
  std::vector<qv::ItemColors> colours;
  if (st.multicolor) {
    // Also sets the force flag, as the caret's entry may now stand in another row; the highlight
    // call below works with it.
    st.highlight.Rebuilt(reselect);
    for (const ProcedureRowColors& c :
         ProcedureRowColours(st.entries, ProcedureColors(), st.palette, showModules(), st.highlight.Marked()))
      colours.push_back({c.front, c.back});
  }
  qv::SetGadgetItems(GADGET_ProcedureBrowser, rows, colours);
  if (reselect >= 0) qv::SetGadgetState(GADGET_ProcedureBrowser, reselect);
  // Comes after the selection, which may itself scroll the list.
  qv::SetGadgetTopItem(GADGET_ProcedureBrowser, top);
  if (st.multicolor) highlightCurrentProcedure(-1, -1, -1);
  EnableGadgetRedraw(GADGET_ProcedureBrowser);
}


// The table is filled on the first call, and every caller gets the same one.
const ToolFunctions& ProcedureBrowserFunctions() {
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Destroy = destroy;
    t.Resize = resize;
    t.Events = events;
    t.PreferenceLoad = preferenceLoad;
    t.PreferenceSave = preferenceSave;
    t.PreferenceStart = preferenceStart;
    t.PreferenceApply = preferenceApply;
    t.PreferenceCreate = preferenceCreate;
    t.PreferenceDestroy = preferenceDestroy;
    t.PreferenceEvents = preferenceEvents;
    t.PreferenceChanged = preferenceChanged;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
