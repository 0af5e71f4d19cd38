/*
 * Keeps a form's edits as a list of steps and moves the form along that list in both directions.
 * RecordFormUndo adds snapshots to the last step and leaves undoindex on it; FormUndo reverts the
 * step at undoindex and lowers it, while FormRedo raises it and applies the step it reaches. Both
 * find gadgets by id, then relink splitters and lay out their children, and finally restore the
 * bars, menu and window state the step holds.
 */
#include "formundo.h"

#include <algorithm>

namespace tw::form {
namespace {

// Compares addresses, so g must point into form.gadgets itself; a pointer to a copy gives the
// list's size.
int listPosition(const FormRecord& form, const FormGadget* g) {
  for (int i = 0; i < int(form.gadgets.size()); ++i)
    if (&form.gadgets[i] == g) return i;
  return int(form.gadgets.size());
}

// The live gadget keeps its selection and drag fields; everything else comes back.
void restoreInto(FormGadget& live, const FormGadget& saved) {
  // Read before the assignment below, which overwrites the whole gadget.
  const bool selected = live.selected;
  const int oldx = live.oldx, oldy = live.oldy, handle = live.handle;
  live = saved;
  live.selected = selected;
  live.oldx = oldx, live.oldy = oldy, live.handle = handle;
}

// A position past the end of a list that has become shorter is clamped: 7 in a list of 3 gadgets
// appends at 3.
void insertAt(FormRecord& form, const GadgetSnapshot& s) {
  FormGadget g = s.gadget;
  g.selected = false;
  const int at = std::clamp(s.listpos, 0, int(form.gadgets.size()));
  form.gadgets.insert(form.gadgets.begin() + at, g);
}

void removeIds(FormRecord& form, const std::vector<GadgetSnapshot>& snapshots) {
  std::erase_if(form.gadgets, [&](const FormGadget& g) {
    return std::any_of(snapshots.begin(), snapshots.end(), [&](const GadgetSnapshot& s) { return s.gadget.id == g.id; });
  });
}

// A gadget of kind 83 names two others by id; those found in the form get their splitter field set
// to its id, and the rest are skipped.
void relinkSplitters(FormRecord& form, const std::vector<GadgetSnapshot>& snapshots) {
  for (const GadgetSnapshot& s : snapshots) {
    if (s.gadget.kind != 83) continue;
    for (int child : {s.gadget.gadget1, s.gadget.gadget2})
      if (FormGadget* c = form.gadgetById(child)) c->splitter = s.gadget.id;
  }
}

}  // namespace

FormWindowState WindowStateOf(const FormRecord& f) {
  return {f.x, f.y, f.width, f.height, f.name, f.caption, f.captionvariable, f.flags, f.qvany, f.color,
          f.generateevents, f.disabled, f.hidden, f.eventfile, f.eventproc};
}

void ApplyWindowState(FormRecord& f, const FormWindowState& s) {
  f.x = s.x, f.y = s.y, f.width = s.width, f.height = s.height;
  f.name = s.name, f.caption = s.caption, f.captionvariable = s.captionvariable, f.flags = s.flags;
  f.qvany = s.qvany, f.color = s.color, f.generateevents = s.generateevents;
  f.disabled = s.disabled, f.hidden = s.hidden, f.eventfile = s.eventfile, f.eventproc = s.eventproc;
}

void RecordFormUndo(FormRecord& form, bool begin, const FormGadget* gadget, int kind, bool flag, int toolbar,
                    int statusbar, int menu) {
  auto& steps = form.undo;
  // Recording after an undo drops the steps that could be redone: with undoindex 2 and 5 steps,
  // steps 3 and 4 go; with -1 all go.
  if (form.undoindex < int(steps.size()) - 1) steps.erase(steps.begin() + std::max(form.undoindex + 1, 0), steps.end());
  // The limit counts whole steps: the after half of a step never drops another one.
  if (begin)
    while (int(steps.size()) > kUndoLimit) steps.erase(steps.begin());
  // An empty list needs a new step even without begin, since back() requires one. Only a new step
  // takes kind; later parts ignore it.
  if (begin || steps.empty()) {
    steps.emplace_back();
    steps.back().kind = kind;
  }
  FormUndoStep& step = steps.back();
  if (!gadget) {
    if (toolbar == 1) {
      (flag ? step.toolbarafter : step.toolbarbefore) = form.toolbar;
      step.toolbar = true;
    }
    if (statusbar == 1) {
      (flag ? step.statusafter : step.statusbefore) = form.statusbar;
      step.status = true;
    }
    if (menu == 1) {
      (flag ? step.menuafter : step.menubefore) = form.menu;
      step.menus = true;
    }
    // States before and after share one list: undo applies its front, redo its back.
    if (toolbar != 1 && statusbar != 1 && menu != 1) step.windowstates.push_back(WindowStateOf(form));
  } else {
    GadgetSnapshot s{*gadget, listPosition(form, gadget)};
    s.gadget.selected = false;
    auto& list = step.snapshots;
    // Keeps all first states ahead of all second states when gadgets are recorded in pairs: with
    // A, A' held, a flagged B goes in at index 1, giving A, B, A', and an unflagged B' then goes
    // to the end.
    if (flag && list.size() >= 2) list.insert(list.begin() + list.size() / 2, s);
    else list.push_back(s);
  }
  form.undoindex = int(steps.size()) - 1;
}

bool FormUndo(FormRecord& form, int skin) {
  if (form.undoindex < 0 || form.undo.empty() || form.undoindex >= int(form.undo.size())) return false;
  const FormUndoStep& step = form.undo[form.undoindex--];
  if (!step.snapshots.empty()) {
    if (step.kind == 1) {
      removeIds(form, step.snapshots);
    } else if (step.kind == 2) {
      // Children first went after their parents; a top-level gadget goes back to its place.
      for (const GadgetSnapshot& s : step.snapshots) {
        if (s.gadget.parent != 0) {
          FormGadget g = s.gadget;
          form.gadgets.push_back(g);
        } else {
          insertAt(form, s);
        }
      }
    } else {
      // The first half is the state before the change: of 4 snapshots, undo restores 0 and 1, and
      // redo restores 2 and 3.
      const size_t half = step.snapshots.size() / 2;
      for (size_t i = 0; i < half; ++i)
        if (FormGadget* g = form.gadgetById(step.snapshots[i].gadget.id)) restoreInto(*g, step.snapshots[i].gadget);
    }
    // Has to follow the restoring above, as the lookup by id only finds gadgets that are back in
    // the list.
    relinkSplitters(form, step.snapshots);
    LayoutSplitterChildren(form, skin);
  }
  if (step.toolbar) form.toolbar = step.toolbarbefore;
  if (step.status) form.statusbar = step.statusbefore;
  if (step.menus) form.menu = step.menubefore;
  if (!step.windowstates.empty()) ApplyWindowState(form, step.windowstates.front());
  return true;
}

bool FormRedo(FormRecord& form, int skin) {
  if (form.undo.empty() || form.undoindex >= int(form.undo.size()) - 1) return false;
  const FormUndoStep& step = form.undo[++form.undoindex];
  if (!step.snapshots.empty()) {
    if (step.kind == 1) {
      for (const GadgetSnapshot& s : step.snapshots) insertAt(form, s);
    } else if (step.kind == 2) {
      removeIds(form, step.snapshots);
    } else {
      const size_t half = step.snapshots.size() / 2;
      for (size_t i = half; i < step.snapshots.size(); ++i)
        if (FormGadget* g = form.gadgetById(step.snapshots[i].gadget.id)) restoreInto(*g, step.snapshots[i].gadget);
    }
    relinkSplitters(form, step.snapshots);
    LayoutSplitterChildren(form, skin);
  }
  if (step.toolbar) form.toolbar = step.toolbarafter;
  if (step.status) form.statusbar = step.statusafter;
  if (step.menus) form.menu = step.menuafter;
  if (!step.windowstates.empty()) ApplyWindowState(form, step.windowstates.back());
  return true;
}

}  // namespace tw::form
