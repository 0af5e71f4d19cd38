/*
 * Copies gadgets with their contents into an in-memory list and puts renamed copies with fresh ids
 * back into a form. Copy fills the list parents first, and Paste depends on that order to turn
 * parent indexes into new ids. Duplicate bypasses the list but shares its number counter. Both
 * insert all new gadgets, then remap the links between them, then record undo, and lay out
 * splitters last.
 */
#include "formclipboard.h"

#include "formcontroller.h"
#include "formundo.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace tw::form {
namespace {

// Links between the new gadgets follow them; links that leave the new set are dropped.
void remapLinks(FormRecord& form, const QHash<int, int>& newIds, int from, int to) {
  for (int i = from; i < to; ++i) {
    FormGadget& g = form.gadgets[i];
    g.gadget1 = newIds.value(g.gadget1, 0);
    g.gadget2 = newIds.value(g.gadget2, 0);
    g.splitter = newIds.value(g.splitter, 0);
  }
}

}  // namespace

void GadgetClipboard::Copy(const FormRecord& form) {
  items.clear();
  DuplicateCounter = 0;
  QSet<int> copied;
  // Depth first, so a parent's index is always lower than its children's. A splitter inside a
  // copied container is taken here, though the loop below starts from none.
  std::function<void(const FormGadget&, int)> copy = [&](const FormGadget& g, int parentCopy) {
    copied.insert(g.id);
    ClipboardGadget c{g, parentCopy};
    c.gadget.name += "_Copy";
    c.gadget.selected = false;
    items.push_back(c);
    const int self = int(items.size()) - 1;
    for (const FormGadget& child : form.gadgets)
      if (child.parent == g.id && !copied.contains(child.id)) copy(child, self);
  };
  for (const FormGadget& g : form.gadgets)
    if (g.selected && g.splitter == 0 && g.kind != 83 && !copied.contains(g.id)) copy(g, -1);
}

void GadgetClipboard::Cut(FormRecord& form, int skin) {
  Copy(form);
  std::vector<int> ids;
  for (const FormGadget& g : form.gadgets)
    if (g.selected) ids.push_back(g.id);
  DeleteGadgets(form, ids, skin);
}

bool GadgetClipboard::Paste(FormRecord& form, DesignerState& state, int skin) {
  ++DuplicateCounter;
  if (items.empty()) return false;
  for (FormGadget& g : form.gadgets) g.selected = false;
  std::vector<int> newIds(items.size());
  QHash<int, int> byOld;
  const int first = int(form.gadgets.size());
  for (size_t i = 0; i < items.size(); ++i) {
    FormGadget g = items[i].gadget;
    g.name += QString::number(DuplicateCounter);
    g.id = state.takeGadgetId();
    g.selected = true;
    // The parent's copy already has its id because it stands earlier in the list. A top-level copy
    // keeps its old parent if this form has it, else it moves to the form itself.
    if (items[i].parentCopy >= 0) {
      g.parent = newIds[items[i].parentCopy];
    } else if (!(g.parent != 0 && form.gadgetById(int(g.parent)))) {
      g.parent = 0;
      g.parentitem = -1;
    }
    byOld.insert(items[i].gadget.id, g.id);
    newIds[i] = g.id;
    form.gadgets.push_back(g);
  }
  // Only now are all new ids known, as a splitter may precede its members.
  remapLinks(form, byOld, first, int(form.gadgets.size()));
  for (int i = first; i < int(form.gadgets.size()); ++i) RecordFormUndo(form, i == first, &form.gadgets[i], 1, false);
  LayoutSplitterChildren(form, skin);
  return true;
}

bool GadgetClipboard::Duplicate(FormRecord& form, DesignerState& state, int skin) {
  int at = -1;
  for (int i = 0; i < int(form.gadgets.size()); ++i)
    if (form.gadgets[i].selected) {
      at = i;
      break;
    }
  if (at < 0) return false;
  ++DuplicateCounter;
  // Taken by value because the insert below can move the vector's storage.
  const FormGadget source = form.gadgets[at];
  std::vector<FormGadget> set;
  if (source.kind == 83)
    for (int member : {source.gadget1, source.gadget2})
      if (const FormGadget* m = form.gadgetById(member)) set.push_back(*m);
  set.push_back(source);
  const int height = source.y2 - source.y1;
  QHash<int, int> byOld;
  for (FormGadget& g : set) {
    // With the counter at 3, "Button_0" becomes "Button_3" and "Box" becomes "Box_3".
    const int cut = int(g.name.lastIndexOf(u'_'));
    const QString base = cut >= 0 ? g.name.left(cut + 1) : g.name + "_";
    g.name = base + QString::number(DuplicateCounter);
    const int oldId = g.id;
    g.id = state.takeGadgetId();
    byOld.insert(oldId, g.id);
    g.selected = false;
  }
  // The source was pushed last, so a duplicated splitter is selected and its members are not.
  set.back().selected = true;
  // Members sit inside their splitter's copy, which lies just below the source.
  for (FormGadget& g : set) g.y1 += height, g.y2 += height;
  form.gadgets[at].selected = false;
  form.gadgets.insert(form.gadgets.begin() + at + 1, set.begin(), set.end());
  remapLinks(form, byOld, at + 1, at + 1 + int(set.size()));
  for (int i = at + 1; i < at + 1 + int(set.size()); ++i) RecordFormUndo(form, i == at + 1, &form.gadgets[i], 1, false);
  LayoutSplitterChildren(form, skin);
  return true;
}

}  // namespace tw::form
