/*
 * Keeps one record per registered tool and connects it to a table of functions, which is either
 * one given under the tool's key or one that does nothing. The registry owns the records, and its
 * public lists hold plain pointers to them, so they are valid until RegisterTools runs again.
 * Tables must be given before that call, because it copies them. Afterwards TakePreferences fills
 * the records from the settings and GivePreferences writes them back, both using the place in the
 * registration table as the tool's number. The preference methods lead the configurable tools
 * through the settings window.
 */
#include "toolsregistry.h"

#include "catalog.h"
#include "preferences.h"
#include "qv.h"
#include "startuptables.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace tw::ide {
namespace {

// A static inside the function exists from the first call on, so tables can be given before there
// is a registry.
QHash<QString, ToolFunctions>& givenFunctions() {
  static QHash<QString, ToolFunctions> tables;
  return tables;
}

// One do-nothing table per registered tool: the page of a tool that is not built yet.
ToolFunctions emptyPage(std::uint32_t bits) {
  // Fills exactly the slots named in the bits. PresentSlots then returns the same bits, and the
  // table passes the check in RegisterTools.
  ToolFunctions f;
  if (bits & SlotCreate) f.Create = [](ToolsPanelTool&) { return 0; };
  if (bits & SlotDestroy) f.Destroy = [](ToolsPanelTool&) { return 0; };
  if (bits & SlotResize) f.Resize = [](ToolsPanelTool&, int, int) { return 0; };
  if (bits & SlotEvents) f.Events = [](ToolsPanelTool&, int) { return 0; };
  if (bits & SlotPreferenceLoad) f.PreferenceLoad = [](ToolsPanelTool&, const PreferenceFile&) { return 0; };
  if (bits & SlotPreferenceSave) f.PreferenceSave = [](ToolsPanelTool&, PreferenceFile&) { return 0; };
  if (bits & SlotPreferenceStart) f.PreferenceStart = [](ToolsPanelTool&) { return 0; };
  if (bits & SlotPreferenceApply) f.PreferenceApply = [](ToolsPanelTool&) { return 0; };
  if (bits & SlotPreferenceCreate) f.PreferenceCreate = [](ToolsPanelTool&) { return 0; };
  if (bits & SlotPreferenceDestroy) f.PreferenceDestroy = [](ToolsPanelTool&) { return 0; };
  if (bits & SlotPreferenceEvents) f.PreferenceEvents = [](ToolsPanelTool&, int) { return 0; };
  if (bits & SlotPreferenceChanged) f.PreferenceChanged = [](ToolsPanelTool&, int) { return 0; };
  return f;
}

// Records point into this array, so its elements must not move; hence a fixed size. The position
// is the tool's index, which limits the registration table to 16 entries. The array is shared:
// registering again overwrites the tables in place.
std::array<ToolFunctions, 16>& tablesInUse() {
  static std::array<ToolFunctions, 16> tables;
  return tables;
}

}  // namespace

// Turns non-null pointers into bits: a table with just Create and Resize gives SlotCreate |
// SlotResize. A new operation needs a line here and one in emptyPage, or the two disagree.
std::uint32_t PresentSlots(const ToolFunctions& f) {
  std::uint32_t bits = 0;
  const auto set = [&bits](bool present, ToolSlot slot) { bits |= present ? std::uint32_t(slot) : 0u; };
  set(f.Create, SlotCreate);
  set(f.Destroy, SlotDestroy);
  set(f.Resize, SlotResize);
  set(f.Events, SlotEvents);
  set(f.PreferenceLoad, SlotPreferenceLoad);
  set(f.PreferenceSave, SlotPreferenceSave);
  set(f.PreferenceStart, SlotPreferenceStart);
  set(f.PreferenceApply, SlotPreferenceApply);
  set(f.PreferenceCreate, SlotPreferenceCreate);
  set(f.PreferenceDestroy, SlotPreferenceDestroy);
  set(f.PreferenceEvents, SlotPreferenceEvents);
  set(f.PreferenceChanged, SlotPreferenceChanged);
  return bits;
}

// For a literal name the key field holds the text itself; otherwise it is looked up in the
// language catalog.
QString ToolTitle(const ToolsPanelTool& tool) {
  return tool.NameIsLiteral ? tool.PanelTitleKey : Language("ToolsPanel", tool.PanelTitleKey);
}
QString ToolLongName(const ToolsPanelTool& tool) {
  return tool.NameIsLiteral ? tool.ToolNameKey : Language("ToolsPanel", tool.ToolNameKey);
}

// Takes effect at the next RegisterTools, since records use copies of the tables. Unlike
// SetBuiltToolFunctions it replaces a table already there.
void SetToolFunctions(const QString& toolKey, const ToolFunctions& functions) {
  if (PresentSlots(functions) == 0) givenFunctions().remove(toolKey);
  else givenFunctions()[toolKey] = functions;
}

void SetBuiltToolFunctions(const QString& toolKey, const ToolFunctions& functions) {
  // The first table for a key stays. RegisterTools comes through here on each run, after a caller
  // may have given its own.
  if (!givenFunctions().contains(toolKey)) givenFunctions()[toolKey] = functions;
}

ToolsPanelStyle& toolsPanelStyle() {
  static ToolsPanelStyle style;
  return style;
}

// Frees the old font before loading another and leaves 0 when none is wanted. Gadgets do not
// change here; ApplyToolsPanelStyle has to be called for them.
void SetToolsPanelStyle(const Preferences& p) {
  ToolsPanelStyle& s = toolsPanelStyle();
  if (s.font && qv::IsFont(s.font)) qv::FreeFont(s.font);
  s.font = 0;
  if (p.ToolsPanelUseFont && !p.ToolsPanelFont.isEmpty()) {
    // The preference's style bits are translated one by one, as qv has flags of its own.
    const int style = (p.ToolsPanelFontStyle & kFontBold ? qv::FontBold : 0) |
                      (p.ToolsPanelFontStyle & kFontItalic ? qv::FontItalic : 0);
    s.font = qv::LoadFont(qv::Any, p.ToolsPanelFont, p.ToolsPanelFontSize, style);
  }
  s.useColors = p.ToolsPanelUseColors != 0;
  s.frontColor = p.ToolsPanelFrontColor;
  s.backColor = p.ToolsPanelBackColor;
  s.noIndependantColors = p.NoIndependantColors != 0;
}

// With no font or with colours off, that part of the gadget is left alone rather than set back to
// a default.
void ApplyToolsPanelStyle(int gadget) {
  const ToolsPanelStyle& s = toolsPanelStyle();
  if (s.font) qv::SetGadgetFont(gadget, s.font);
  if (s.useColors) {
    qv::SetGadgetColor(gadget, qv::ColorFront, s.frontColor);
    qv::SetGadgetColor(gadget, qv::ColorBack, s.backColor);
  }
}

void ApplyToolStyle(const ToolsPanelTool& tool, int gadget) {
  if (tool.IsSeparateWindow && toolsPanelStyle().noIndependantColors) return;
  ApplyToolsPanelStyle(gadget);
}

void ToolsRegistry::RegisterTools() {
  // Clearing tools_ deletes the records, so the lists and the two page pointers below must be
  // emptied with it or they would dangle.
  tools_.clear();
  ToolList.clear();
  PanelToolList.clear();
  ConfiguredPanelTools.clear();
  ShownToolPage = SelectedConfigurationTool = nullptr;
  // Has to come before the loop, which looks the built tools' tables up by key.
  InstallToolPages();
  const auto table = RegisteredToolTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ToolRegistration& r = table[i];
    auto t = std::make_unique<ToolsPanelTool>();
    t->ToolKey = QString::fromLatin1(r.toolKey);
    t->PanelTitleKey = QString::fromLatin1(r.panelTitleKey);
    t->ToolNameKey = QString::fromLatin1(r.toolNameKey);
    t->NeedPreferences = r.needPreferences;
    t->NeedConfiguration = r.needConfiguration;
    t->NeedDestroy = r.needDestroy;
    t->ConfigurationWidth = r.configurationWidth;
    t->ConfigurationHeight = r.configurationHeight;
    t->MinWidth = r.minWidth;
    t->MinHeight = r.minHeight;
    t->DefaultPosition = r.defaultPosition;
    // The number by which preferences name the tool; it must match the record's place in tools_.
    t->Index = int(i);
    ToolFunctions& f = tablesInUse()[i];
    const auto given = givenFunctions().constFind(t->ToolKey);
    f = given != givenFunctions().constEnd() ? *given : emptyPage(r.operations);
    // Later calls mostly look at the Need flags and not at the slot itself, so a missing function
    // would be a call through null. The comparison is exact: a slot too many stops the program as
    // well.
    if (PresentSlots(f) != r.operations) {
      std::fprintf(stderr, "Tarnwick: the tool %s fills slots %#x, registered with %#x\n", r.toolKey,
                   unsigned(PresentSlots(f)), unsigned(r.operations));
      std::abort();
    }
    t->Functions = &f;
    // The pointer must be taken before the move on the next line, which leaves t empty. The record
    // itself stays at the same address.
    ToolList.push_back(t.get());
    tools_.push_back(std::move(t));
  }
}

// An index out of range gives null, so callers can pass numbers straight from the preferences and
// test the result.
ToolsPanelTool* ToolsRegistry::tool(int index) const {
  return index >= 0 && index < int(tools_.size()) ? tools_[std::size_t(index)].get() : nullptr;
}

ToolsPanelTool* ToolsRegistry::find(const QString& key) const {
  for (const auto& t : tools_)
    if (t->ToolKey == key) return t.get();
  return nullptr;
}

// Null gives -1, which tool() in turn answers with null.
int ToolsRegistry::indexOf(const ToolsPanelTool* tool) const { return tool ? tool->Index : -1; }

void ToolsRegistry::TakePreferences(const Preferences& prefs, bool defaultPanel) {
  // The order of ActiveTools becomes the order of the tabs. Numbers that name no tool are dropped.
  PanelToolList.clear();
  for (int index : prefs.ActiveTools)
    if (ToolsPanelTool* t = tool(index)) PanelToolList.push_back(t);
  for (std::size_t i = 0; i < tools_.size(); ++i) {
    ToolsPanelTool& t = *tools_[i];
    // Settings may hold fewer entries than there are tools; the rest get the default metrics.
    const ToolMetrics m = i < prefs.ToolWindows.size() ? prefs.ToolWindows[i] : ToolMetrics{};
    t.WindowX = m.X;
    t.WindowY = m.Y;
    t.WindowWidth = m.Width;
    t.WindowHeight = m.Height;
    t.StayOnTop = m.Top;
  }
  // Rebuilt in registration order first, so an earlier sort leaves no trace and equal positions
  // keep that order. Default positions 2, 1, 1 put the second tool first, then the third, then the
  // first.
  ToolList.clear();
  for (const auto& t : tools_) ToolList.push_back(t.get());
  if (defaultPanel)
    std::stable_sort(ToolList.begin(), ToolList.end(),
                     [](const ToolsPanelTool* a, const ToolsPanelTool* b) { return a->DefaultPosition < b->DefaultPosition; });
  SetToolsPanelStyle(prefs);
}

// With ten tools, the indexes 3, 99, 0 give tools 3 and 0. A repeated index is entered twice. The
// panel itself does not change yet.
void ToolsRegistry::ConfigurePanelTools(const std::vector<int>& indexes) {
  ConfiguredPanelTools.clear();
  for (int index : indexes)
    if (ToolsPanelTool* t = tool(index)) ConfiguredPanelTools.push_back(t);
}

void ToolsRegistry::GivePreferences(Preferences& prefs) const {
  // Before registration there is nothing to write, and going on would wipe the settings that were
  // read.
  if (tools_.empty()) return;
  prefs.ActiveTools.clear();
  for (const ToolsPanelTool* t : PanelToolList) prefs.ActiveTools.push_back(t->Index);
  // One entry per tool, in table order, as TakePreferences expects. An open window's place reaches
  // its record when the window closes, so close the windows first if their latest places are to be
  // saved.
  prefs.ToolWindows.assign(tools_.size(), ToolMetrics{});
  for (std::size_t i = 0; i < tools_.size(); ++i) {
    const ToolsPanelTool& t = *tools_[i];
    prefs.ToolWindows[i] = {t.WindowX, t.WindowY, t.WindowWidth, t.WindowHeight, t.StayOnTop};
  }
}

// An index without a tool, or a tool without preferences, is passed over silently.
void ToolsRegistry::PreferenceLoad(int index, const PreferenceFile& file) {
  ToolsPanelTool* t = tool(index);
  if (t && t->NeedPreferences && t->Functions->PreferenceLoad) t->Functions->PreferenceLoad(*t, file);
}

void ToolsRegistry::PreferenceSave(int index, PreferenceFile& file) {
  ToolsPanelTool* t = tool(index);
  if (t && t->NeedPreferences && t->Functions->PreferenceSave) t->Functions->PreferenceSave(*t, file);
}

// Works on a copy of the panel list, so changes in the settings window leave the running panel
// alone. The page pointer is reset without a Destroy, so no page may still be up.
void ToolsRegistry::PreferenceStart() {
  ConfiguredPanelTools = PanelToolList;
  ShownToolPage = SelectedConfigurationTool = nullptr;
  for (ToolsPanelTool* t : ToolList)
    if (t->NeedConfiguration) t->Functions->PreferenceStart(*t);
}

// One page exists at a time, so the previous one goes first. A tool without a page still becomes
// the selected one, with ShownToolPage left null.
void ToolsRegistry::PreferenceCreate(ToolsPanelTool& tool) {
  PreferenceDestroy();
  SelectedConfigurationTool = &tool;
  if (!tool.NeedConfiguration) return;
  tool.Functions->PreferenceCreate(tool);
  // Set after the page is made, so that PreferenceEvents does not reach a half-built page.
  ShownToolPage = &tool;
}

// Can be called again without harm, as the pointer is null after the first time.
void ToolsRegistry::PreferenceDestroy() {
  if (ShownToolPage) ShownToolPage->Functions->PreferenceDestroy(*ShownToolPage);
  ShownToolPage = nullptr;
}

void ToolsRegistry::PreferenceApply() {
  // The shown page is made again so that it shows what was applied.
  if (ToolsPanelTool* shown = ShownToolPage) {
    shown->Functions->PreferenceDestroy(*shown);
    shown->Functions->PreferenceCreate(*shown);
  }
  // Applies to each configurable tool, not just the one shown, since pages visited earlier may
  // hold changes too.
  for (ToolsPanelTool* t : ToolList)
    if (t->NeedConfiguration) t->Functions->PreferenceApply(*t);
}

int ToolsRegistry::PreferenceEvents(int gadget) {
  return ShownToolPage ? ShownToolPage->Functions->PreferenceEvents(*ShownToolPage, gadget) : 0;
}

// Goes through all the tools even after a change was found. The shown one gets 1 and the others 0.
bool ToolsRegistry::PreferenceChanged() {
  bool changed = false;
  for (ToolsPanelTool* t : ToolList)
    if (t->NeedConfiguration && t->Functions->PreferenceChanged(*t, t == ShownToolPage ? 1 : 0) != 0) changed = true;
  return changed;
}

// Made on the first call and shared by all callers until the program ends.
ToolsRegistry& toolsRegistry() {
  static ToolsRegistry registry;
  return registry;
}

}  // namespace tw::ide
