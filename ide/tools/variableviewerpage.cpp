// The variable viewer's page: the kind, the filter and the list of names, with its page of
// the preferences window (where the names come from).
#include "catalog.h"
#include "numbers.h"
#include "operations.h"
#include "preferencefile.h"
#include "projectflows.h"
#include "qv.h"
#include "scintilla.h"
#include "sourcefile.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "variableviewer.h"

#include <array>
#include <memory>

namespace tw::ide {
namespace {

// One instance serves every callback below. `present` is true from create to destroy and tells
// UpdateVariableViewer whether there is a list to fill. The two work values hold the preferences
// page's choice until preferenceApply copies them, so the settings stay as they were if it is not
// called.
struct ViewerState {
  bool present = false;
  int kindGadget = 0, filterGadget = 0, listGadget = 0;
  int workShowAllFiles = 0, workShowProject = 1;
  std::array<int, 4> optionGadgets{};
  int textGadget = 0;
};
ViewerState& state() {
  static ViewerState s;
  return s;
}

// The page's four choices: (showProject, showAllFiles).
constexpr std::array<std::pair<const char*, std::pair<int, int>>, 4> kChoices = {{
    {"SourceOnly", {0, 0}},
    {"ProjectOnly", {1, 0}},
    {"ProjectAllFiles", {1, 1}},
    {"AllFiles", {0, 1}},
}};

// Lets the window-free UpdateRowsInPlace write to a real list gadget. It keeps the gadget's number
// and does not own the gadget, so a temporary one per update is enough.
class GadgetRows : public ListRows {
 public:
  explicit GadgetRows(int gadget) : gadget_(gadget) {}
  int Count() const override { return qv::CountGadgetItems(gadget_); }
  QString Text(int row) const override { return qv::GetGadgetItemText(gadget_, row); }
  void SetText(int row, const QString& text) override { qv::SetGadgetItemText(gadget_, row, text); }
  void Add(const QString& text) override { qv::AddGadgetItem(gadget_, -1, text); }
  void Remove(int row) override { qv::RemoveGadgetItem(gadget_, row); }

 private:
  int gadget_;
};

int create(ToolsPanelTool& tool) {
  ViewerState& st = state();
  VariableViewerSettings& s = variableViewerSettings();
  st.kindGadget = qv::ComboBoxGadget(qv::Any, 0, 0, 0, 0);
  // The items follow the table's order, so the combo box's state serves directly as the index that
  // Current stores.
  for (const VariableViewerKind& k : kVariableViewerKinds)
    qv::AddGadgetItem(st.kindGadget, -1, Language("Preferences", QStringLiteral("Option_") + k.name));
  st.filterGadget = qv::StringGadget(qv::Any, 0, 0, 0, 0, QString());
  st.listGadget = qv::ListViewGadget(qv::Any, 0, 0, 0, 0);
  ApplyToolStyle(tool, st.listGadget);
  // Current may hold an index outside the table, so it is brought into 0 to 7 before the combo box
  // takes it as its state.
  s.Current = std::clamp(s.Current, 0, int(kVariableViewerKinds.size()) - 1);
  qv::SetGadgetState(st.kindGadget, s.Current);
  // Has to come before the update, which returns at once while `present` is false and would leave
  // the new list empty.
  st.present = true;
  UpdateVariableViewer();
  return 0;
}

int destroy(ToolsPanelTool&) {
  ViewerState& st = state();
  // The check with IsGadget keeps a gadget that is already gone from being freed again.
  for (int g : {st.kindGadget, st.filterGadget, st.listGadget})
    if (g && qv::IsGadget(g)) qv::FreeGadget(g);
  st.kindGadget = st.filterGadget = st.listGadget = 0;
  st.present = false;
  return 0;
}

// The combo box and the filter share the height h that the combo box asks for, and the list takes
// the rest. In the panel, with h = 25 and height = 400, the filter starts at 26 and the list at 52
// with 348 left, ending at 400. A separate window adds a margin of 5 at the left, right and top.
int resize(ToolsPanelTool& tool, int width, int height) {
  ViewerState& st = state();
  int w = 0, h = 0;
  qv::GetRequiredSize(st.kindGadget, w, h);
  if (!tool.IsSeparateWindow) {
    qv::ResizeGadget(st.kindGadget, 0, 0, width, h);
    qv::ResizeGadget(st.filterGadget, 0, h + 1, width, h);
    qv::ResizeGadget(st.listGadget, 0, 2 * h + 2, width, height - 2 * h - 2);
  } else {
    qv::ResizeGadget(st.kindGadget, 5, 5, width - 10, h);
    qv::ResizeGadget(st.filterGadget, 5, h + 7, width - 10, h);
    qv::ResizeGadget(st.listGadget, 5, 2 * h + 13, width - 10, height - 2 * h - 15);
  }
  return 0;
}

int events(ToolsPanelTool&, int gadget) {
  ViewerState& st = state();
  VariableViewerSettings& s = variableViewerSettings();
  if (gadget == st.listGadget) {
    const int row = qv::GetGadgetState(st.listGadget);
    // No row is selected, so there is no name to insert or drag.
    if (row < 0) return 0;
    const QString text = qv::GetGadgetItemText(st.listGadget, row);
    if (qv::EventType() == qv::EventTypeLeftDoubleClick) {
      if (ActiveSource != ProjectInfoSource) InsertTextAtCursor(text, 0);
    } else if (qv::EventType() == qv::EventTypeDragStart) {
      qv::DragText(text);
    }
  } else if (gadget == st.kindGadget) {
    const int chosen = qv::GetGadgetState(st.kindGadget);
    if (chosen >= 0 && chosen != s.Current) {
      s.Current = chosen;
      // The selection goes first because the update rewrites rows in place: a row that stayed
      // selected would suddenly stand for a different name.
      qv::SetGadgetState(st.listGadget, -1);
      UpdateVariableViewer();
    }
  } else if (gadget == st.filterGadget && qv::EventType() == qv::EventTypeChange) {
    // Typing "a" leaves the list alone, "ab" filters it, and clearing the field shows the full
    // list again. An update for another reason still uses the field's text, even a single
    // character.
    if (FilterChangeUpdates(qv::GetGadgetText(st.filterGadget))) {
      qv::SetGadgetState(st.listGadget, -1);
      UpdateVariableViewer();
    }
  }
  return 0;
}

int preferenceLoad(ToolsPanelTool&, const PreferenceFile& file) {
  LoadVariableViewerPreferences(file);
  return 0;
}
int preferenceSave(ToolsPanelTool&, PreferenceFile& file) {
  SaveVariableViewerPreferences(file);
  return 0;
}
// Fills the working values that preferenceCreate shows, so it has to run before the page is built.
int preferenceStart(ToolsPanelTool&) {
  state().workShowAllFiles = variableViewerSettings().ShowAllFiles;
  state().workShowProject = variableViewerSettings().ShowProject;
  return 0;
}
// Takes the working values, not the option gadgets. A choice on the page gets there through
// preferenceDestroy, which therefore has to run first.
int preferenceApply(ToolsPanelTool&) {
  variableViewerSettings().ShowAllFiles = state().workShowAllFiles;
  variableViewerSettings().ShowProject = state().workShowProject;
  return 0;
}

// Any nonzero setting counts as 1, so (2, 0) finds the pair (1, 0) at index 1. The table holds all
// four combinations, so the 0 at the end is only a formal fallback.
int choiceOf(int showProject, int showAllFiles) {
  for (std::size_t i = 0; i < kChoices.size(); ++i)
    if (kChoices[i].second == std::pair(showProject ? 1 : 0, showAllFiles ? 1 : 0)) return int(i);
  return 0;
}

int preferenceCreate(ToolsPanelTool& tool) {
  ViewerState& st = state();
  st.textGadget = qv::TextGadget(qv::Any, 10, 10, 0, 0, Language("Preferences", "AddFrom"));
  int tw = 0, th = 0;
  qv::GetRequiredSize(st.textGadget, tw, th);
  int widest = 0, y = 10 + th + 2, bottom = y;
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    st.optionGadgets[i] = qv::OptionGadget(qv::Any, 25, y, 0, 0, Language("Preferences", kChoices[i].first));
    int w = 0, h = 0;
    qv::GetRequiredSize(st.optionGadgets[i], w, h);
    qv::ResizeGadget(st.optionGadgets[i], 25, y, w, h);
    widest = std::max(widest, w);
    y += h;
    bottom = y;
  }
  // The options start 15 to the right of the text, hence the addition. With a widest option of 200
  // and a text of 150 this gives 215; adding 10 on both sides makes 235, and the page still gets
  // its minimum of 320.
  const int textWidth = std::max(widest + 15, tw);
  qv::ResizeGadget(st.textGadget, 10, 10, textWidth, th);
  tool.ConfigurationWidth = std::max(320, textWidth + 20);
  tool.ConfigurationHeight = bottom + 10;
  // Selected from the working values, so a page that is built again shows the choice made before,
  // applied or not.
  qv::SetGadgetState(st.optionGadgets[std::size_t(choiceOf(st.workShowProject, st.workShowAllFiles))], 1);
  return 0;
}

// Reads the gadgets, so it is meaningful only while the page exists. With no option set it answers
// 0, the first choice.
int pageChoice() {
  for (std::size_t i = 0; i < kChoices.size(); ++i)
    if (qv::GetGadgetState(state().optionGadgets[i])) return int(i);
  return 0;
}

// Frees no gadget. It saves the page's choice into the working values while the option gadgets can
// still be read.
int preferenceDestroy(ToolsPanelTool&) {
  const auto& [project, all] = kChoices[std::size_t(pageChoice())].second;
  state().workShowProject = project;
  state().workShowAllFiles = all;
  return 0;
}
int preferenceEvents(ToolsPanelTool&, int) { return 0; }
// Only the shown page has gadgets to ask; otherwise the working values stand in for them.
// Comparing indexes instead of raw settings keeps a stored 2 from counting as a change against 1.
int preferenceChanged(ToolsPanelTool&, int isShownPage) {
  const VariableViewerSettings& s = variableViewerSettings();
  const int choice = isShownPage ? pageChoice() : choiceOf(state().workShowProject, state().workShowAllFiles);
  return choice != choiceOf(s.ShowProject, s.ShowAllFiles);
}

}  // namespace

void UpdateVariableViewer() {
  ViewerState& st = state();
  if (!st.present || !ActiveSource) return;
  // These sources have no names to offer, so the list is emptied. Without any active source the
  // return above leaves the rows as they are.
  if (ActiveSource == ProjectInfoSource || !ActiveSource->IsCode || !ActiveSource->EditorGadget) {
    qv::ClearGadgetItems(st.listGadget);
    return;
  }
  const VariableViewerSettings& s = variableViewerSettings();
  ScintillaEditor doc(ActiveSource->EditorGadget);
  // The lookups' order of the other sources, with the viewer's own two switches.
  std::vector<std::unique_ptr<ScintillaEditor>> docs;
  std::vector<ScanSource> others;
  for (const LookupSource& l : ProjectLookupOrder(&ActiveSource->Parser, false, s.ShowProject != 0, s.ShowAllFiles != 0)) {
    // An entry without a source has scan data but no editor, so it is passed with a null document
    // and counted as code.
    if (!l.source) {
      others.push_back({l.data, nullptr, true});
      continue;
    }
    // `others` keeps a raw pointer to each document. The documents are allocated one by one so
    // that these pointers survive the growth of `docs`, which must live until VariableViewerNames
    // has returned.
    docs.push_back(std::make_unique<ScintillaEditor>(l.source->EditorGadget));
    others.push_back({l.data, docs.back().get(), l.source->IsCode != 0});
  }
  // Clamped here too, so the table access does not depend on create having corrected Current.
  const int kind = kVariableViewerKinds[std::size_t(std::clamp(s.Current, 0, 7))].itemKind;
  GadgetRows rows(st.listGadget);
  UpdateRowsInPlace(rows, VariableViewerNames(ActiveSource->Parser, &doc, others, kind, qv::GetGadgetText(st.filterGadget)));
}

const ToolFunctions& VariableViewerFunctions() {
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
