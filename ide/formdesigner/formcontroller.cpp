/*
 * Turns mouse and key input on the form designer's canvas into changes to a form's gadgets, and
 * holds the geometry behind it. Gadget coordinates are relative to the parent, so hit tests first
 * add up the offsets of all ancestors. A gesture runs as Press, which picks one mode, then Drag,
 * which applies it on each move, then Release, which finishes the undo step and clears the mode.
 * Changes are recorded for undo around each edit, splitters are laid out again after gadgets move
 * or change size, and the redraw, modified and sizeChanged flags tell the caller what to refresh.
 */
#include "formcontroller.h"

#include "formundo.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tw::form {
namespace {

constexpr int kContainer = 79, kPanel = 80, kScrollArea = 76, kFrame = 75, kSplitter = 83;

bool boxLike(const FormGadget& g) {
  return g.kind == kContainer || g.kind == kPanel || g.kind == kScrollArea || g.kind == kFrame;
}

int panelTab(int skin) { return SkinMetricsFor(skin).PanelTabHeight; }

// Sum of the ancestors' places as the children see them.
void parentOffset(const FormRecord& form, int64_t parent, int skin, int& ox, int& oy) {
  // Starts with the given parent itself and walks outwards. A parent at x 20 scrolled by 5 puts
  // its child's x 10 at 25 in the form. The guard of 256 levels ends the walk if the parent links
  // form a loop.
  ox = oy = 0;
  for (int guard = 0; parent != 0 && guard < 256; ++guard) {
    const FormGadget* p = form.gadgetById(int(parent));
    if (!p) break;
    ox += p->x1 - p->scrollx;
    oy += p->y1 - p->scrolly;
    if (p->kind == kPanel) oy += panelTab(skin);
    parent = p->parent;
  }
}

int defaultWidth(const QString& text) { return int(text.size()) * 7; }

std::vector<int> selectedIds(const FormRecord& form) {
  std::vector<int> ids;
  for (const FormGadget& g : form.gadgets)
    if (g.selected) ids.push_back(g.id);
  return ids;
}

void deselectAll(FormRecord& form) {
  for (FormGadget& g : form.gadgets) g.selected = false;
}

struct Handle {
  int number, x, y;
};

std::vector<Handle> handlesOf(const ClientRect& r) {
  // Corners come from the rectangle itself, edge handles from the midpoints. Press stores these
  // numbers in the gadget, and moveEdges and handleCursor decode them, so all three must agree.
  const int mx = (r.x1 + r.x2) / 2, my = (r.y1 + r.y2) / 2;
  return {{87, r.x1, r.y1}, {89, r.x2, r.y1}, {88, mx, r.y1}, {90, r.x1, r.y2},
          {92, r.x2, r.y2}, {91, mx, r.y2}, {93, r.x1, my}, {94, r.x2, my}};
}

CanvasCursor handleCursor(int handle) {
  switch (handle) {
    case 87: case 92: return CanvasCursor::SizeNWSE;
    case 89: case 90: return CanvasCursor::SizeNESW;
    case 88: case 91: return CanvasCursor::SizeNS;
    default: return CanvasCursor::SizeWE;
  }
}

bool splitterVertical(const FormGadget& g) { return g.flags & KindFlagBit(kSplitter, "#QV_Splitter_Vertical"); }

// The size a child may use inside its parent, in the parent's own coordinates.
void parentSize(const FormRecord& form, const FormGadget& g, const EditContext& c, const FrameValues& f, int& w, int& h) {
  if (g.parent == 0) {
    w = form.width;
    h = form.height - f.StatusHeight;
    if (c.skin == SkinMac) h -= f.MenuHeight + f.ToolbarHeight;
    return;
  }
  const FormGadget* p = form.gadgetById(int(g.parent));
  if (!p) {
    w = form.width, h = form.height;
    return;
  }
  // A scroll area offers its inner size, kept in min and max, rather than its visible one.
  if (p->kind == kScrollArea) {
    w = p->min, h = p->max;
  } else {
    w = p->x2 - p->x1, h = p->y2 - p->y1;
  }
  if (p->kind == kPanel) h += panelTab(c.skin);
}

void keepInside(FormGadget& g, int w, int h) {
  // Keeps the size and shifts the gadget: one 50 wide at x 180 in a width of 200 ends at 150 to
  // 200. The right and bottom checks come last, so they win for a gadget larger than its parent.
  const int gw = g.x2 - g.x1, gh = g.y2 - g.y1;
  if (g.x1 < 0) g.x1 = 0, g.x2 = gw;
  if (g.y1 < 0) g.y1 = 0, g.y2 = gh;
  if (g.x2 > w) g.x2 = w, g.x1 = w - gw;
  if (g.y2 > h) g.y2 = h, g.y1 = h - gh;
}

// Moves the edges a handle names; below a size of 1 the moved edge goes a grid from the other.
void moveEdges(FormGadget& g, int handle, int dx, int dy, bool absolute, int ax, int ay, int grid) {
  // In absolute mode ax and ay are the new edge position in the parent's coordinates; otherwise dx
  // and dy are added. A handle in the middle of an edge leaves the other axis alone.
  const bool left = handle == 87 || handle == 90 || handle == 93;
  const bool right = handle == 89 || handle == 92 || handle == 94;
  const bool top = handle == 87 || handle == 88 || handle == 89;
  const bool bottom = handle == 90 || handle == 91 || handle == 92;
  if (left) g.x1 = absolute ? ax : g.x1 + dx;
  if (right) g.x2 = absolute ? ax : g.x2 + dx;
  if (top) g.y1 = absolute ? ay : g.y1 + dy;
  if (bottom) g.y2 = absolute ? ay : g.y2 + dy;
  // Stops the gadget from turning inside out. With x1 at 50 and a grid of 10, pulling the right
  // edge to 40 gives x2 60, while a left edge pulled past x2 is set to x2 - 10.
  if (g.x2 - g.x1 < 1) {
    if (left) g.x1 = g.x2 - grid;
    else g.x2 = g.x1 + grid;
  }
  if (g.y2 - g.y1 < 1) {
    if (top) g.y1 = g.y2 - grid;
    else g.y2 = g.y1 + grid;
  }
}

}  // namespace

// Integer division rounds towards zero: with a grid of 10, 27 gives 20 and -7 gives 0. A grid of 0
// or less leaves the value unchanged.
int SnapToGrid(int v, int grid) { return grid > 0 ? v / grid * grid : v; }

// The tolerance spans a square, inclusive on both sides, not a circle.
bool IsNearPoint(int x, int y, int px, int py, int tolerance) {
  return std::abs(x - px) <= tolerance && std::abs(y - py) <= tolerance;
}

ClientRect GadgetClientRect(const FormRecord& form, const FormGadget& g, int skin) {
  int ox, oy;
  parentOffset(form, g.parent, skin, ox, oy);
  return {g.x1 + ox, g.y1 + oy, g.x2 + ox, g.y2 + oy};
}

// The area in which a child can be clicked. A panel's area starts below its tabs, and a parent of
// 0 or one that is not found gives the whole form.
ClientRect ParentArea(const FormRecord& form, int64_t parent, int skin) {
  const FormGadget* p = parent ? form.gadgetById(int(parent)) : nullptr;
  if (!p) return {0, 0, form.width, form.height};
  ClientRect r = GadgetClientRect(form, *p, skin);
  if (p->kind == kPanel) r.y1 += panelTab(skin);
  return r;
}

bool CanBeHit(const FormRecord& form, const FormGadget& g) {
  const FormGadget* child = &g;
  if (g.hidden) return false;
  // Every panel on the way up must show the page that holds this branch, so the page is compared
  // with the direct child on the path, not with g itself.
  for (int guard = 0; child->parent != 0 && guard < 256; ++guard) {
    const FormGadget* p = form.gadgetById(int(child->parent));
    if (!p) break;
    if (p->hidden) return false;
    if (p->kind == kPanel && p->currentitem != child->parentitem) return false;
    child = p;
  }
  return true;
}

int GadgetAbsoluteEdge(const FormRecord& form, int id, int which, int skin) {
  const FormGadget* g = form.gadgetById(id);
  if (!g || which < 0 || which > 3) return 0;
  int left = g->x1, top = g->y1;
  int64_t parent = g->parent;
  for (int guard = 0; parent != 0 && guard < 256; ++guard) {
    const FormGadget* p = form.gadgetById(int(parent));
    if (!p) break;
    // Unlike parentOffset, scrolling and the tab height are subtracted or added only while the
    // sums tested here are positive.
    left += p->x1;
    top += p->y1;
    if (p->x1 + p->scrollx > 0) left -= p->scrollx;
    if (p->y1 + p->scrolly > 0) top -= p->scrolly;
    if (p->kind == kPanel && p->y1 + panelTab(skin) > 0) top += panelTab(skin);
    parent = p->parent;
  }
  // 0 is the right edge, 1 the bottom, 2 the left and 3 the top. Right and bottom are the absolute
  // left or top plus the gadget's own size.
  switch (which) {
    case 2: return left;
    case 3: return top;
    case 0: return left + g->x2 - g->x1;
    default: return top + g->y2 - g->y1;
  }
}

std::vector<std::pair<int, int>> PanelTabs(const FormGadget& panel, int skin,
                                           const std::function<int(const QString&)>& width) {
  std::vector<std::pair<int, int>> tabs;
  auto tw = [&](const QString& t) { return width ? width(t) : defaultWidth(t); };
  // Each pair is a start relative to the panel's left edge and a width. On the Mac skin the row is
  // centred: texts 26 and 50 wide in a panel of 200 give tabs of 50 and 74, starting at 38 and 88.
  // On the other skins the row starts at 0.
  if (skin == SkinMac) {
    int total = 0;
    for (const FormGadgetItem& item : panel.items) total += tw(item.name) + 24;
    int x = (panel.x2 - panel.x1 - total) / 2;
    for (const FormGadgetItem& item : panel.items) {
      const int w = tw(item.name) + 24;
      tabs.push_back({x, w});
      x += w;
    }
    return tabs;
  }
  const int pad = skin == SkinLinux ? 14 : 12;
  int x = 0;
  for (const FormGadgetItem& item : panel.items) {
    const int w = tw(item.name) + pad;
    tabs.push_back({x, w});
    x += w;
  }
  return tabs;
}

FormRecord MakeFormWindow(DesignerState& state, int width, int height, const QString& filename, bool variable,
                          bool variableCaption) {
  // Raises the counter above every existing "Window_N", so with "Window_7" present the new name is
  // at least "Window_8". The counter is not advanced for the new form, so the caller has to add
  // the form to Forms before the next call for the names to differ.
  for (const FormRecord& f : state.Forms) {
    const int cut = int(f.name.lastIndexOf(u'_'));
    if (cut < 0 || f.name.left(cut) != QLatin1String("Window")) continue;
    bool ok = false;
    int n = f.name.mid(cut + 1).toInt(&ok);
    if (!ok) n = 0;
    if (n >= state.WindowCounter) state.WindowCounter = n + 1;
  }
  FormRecord form;
  form.width = width;
  form.height = height;
  form.name = "Window_" + QString::number(state.WindowCounter);
  form.qvany = variable;
  form.captionvariable = variableCaption;
  form.color = -1;
  form.flags = FlagBit("#QV_Window_SystemMenu");
  form.filename = filename;
  form.generateevents = true;
  return form;
}

// Returns true if at least one gadget was removed, and all removals form one undo step. Ids that
// the form does not have are ignored.
bool DeleteGadgets(FormRecord& form, const std::vector<int>& ids, int skin) {
  // Marking order: each named gadget, then everything inside it, depth first.
  std::vector<int> marks;
  QSet<int> marked;
  // The set of marked ids keeps a gadget from being listed twice when both it and its container
  // are named.
  std::function<void(int)> mark = [&](int id) {
    if (marked.contains(id)) return;
    marked.insert(id);
    marks.push_back(id);
    for (const FormGadget& g : form.gadgets)
      if (g.parent == id) mark(g.id);
  };
  for (int id : ids)
    if (form.gadgetById(id)) mark(id);
  if (marks.empty()) return false;
  const QSet<int> named(ids.begin(), ids.end());
  bool begun = false;
  for (int id : marks) {
    FormGadget* g = form.gadgetById(id);
    if (!g) continue;
    // A member stays only with its splitter; inside a deleted container it goes with it.
    if (g->splitter != 0 && !marked.contains(g->splitter) && named.contains(id) && !marked.contains(int(g->parent)))
      continue;
    // Links to survivors are cut: a deleted splitter releases its members, and a deleted member
    // empties its slot in the splitter. Partners that are marked too need no change.
    if (g->kind == kSplitter) {
      for (int child : {g->gadget1, g->gadget2})
        if (FormGadget* c = form.gadgetById(child); c && !marked.contains(child)) c->splitter = 0;
    } else if (g->splitter != 0) {
      if (FormGadget* s = form.gadgetById(g->splitter); s && !marked.contains(s->id)) {
        if (s->gadget1 == id) s->gadget1 = 0;
        if (s->gadget2 == id) s->gadget2 = 0;
      }
    }
    // Has to come before the erase, which destroys the gadget that g points to. Erasing also
    // shifts the vector, which is why each round looks its gadget up again by id.
    RecordFormUndo(form, !begun, g, 2, false);
    begun = true;
    const auto at = std::find_if(form.gadgets.begin(), form.gadgets.end(), [&](const FormGadget& x) { return x.id == id; });
    form.gadgets.erase(at);
  }
  return begun;
}

// Maps a canvas position to the form's client area, whose top-left corner is 0, 0, by adding the
// scroll position and taking off the frame parts and a margin of 10. Results can be negative over
// the title, menu or toolbar.
void CanvasEditor::toClient(const FormRecord& form, int mx, int my, const EditContext& c, int& x, int& y) const {
  const FrameValues f = FrameValuesFor(form, c.skin);
  x = mx + form.scrollx - f.ClientLeft - 10;
  y = my + form.scrolly - f.TitleHeight - f.MenuHeight - f.ToolbarHeight - 10;
}

// Runs at the start of Press and the end of Release, so state from one gesture cannot leak into
// the next.
void CanvasEditor::clearDrag() {
  CreatingGadget = false;
  NewGadgetRect = {};
  BandStartX = BandStartY = 0;
  CreationParent = 0;
  DragGadget = ResizeGadget = 0;
  DragStartX = DragStartY = DragNowX = DragNowY = 0;
  WindowResizing = false;
  ScrollThumbH = ScrollThumbV = 0;
  ThumbMouse = 0;
  ThumbRest = 0;
  DragRecorded = DragMoved = ResizeRecorded = false;
}

// Tries in order the handles of selected gadgets, the gadgets from last to first, the window's
// corner, and finally a rubber band for a new gadget. The first match decides what Drag will do.
void CanvasEditor::Press(FormRecord& form, int mx, int my, int modifiers, const EditContext& c) {
  clearDrag();
  int x, y;
  toClient(form, mx, my, c, x, y);
  const int sx = SnapToGrid(x, c.gridSize), sy = SnapToGrid(y, c.gridSize);
  const SkinMetrics m = SkinMetricsFor(c.skin);
  const std::vector<int> selected = selectedIds(form);
  const bool control = modifiers & kModControl;
  // Handles reach 4 pixels outside their gadget, so they are tested before anything lying there
  // can take the click. Splitter members have none, since the splitter's layout sets their size.
  for (const int id : selected) {
    FormGadget* g = form.gadgetById(id);
    if (!g || g->splitter != 0 || !ParentArea(form, g->parent, c.skin).contains(x, y)) continue;
    for (const Handle& h : handlesOf(GadgetClientRect(form, *g, c.skin))) {
      if (!IsNearPoint(x, y, h.x, h.y, 4)) continue;
      g->handle = h.number;
      g->selected = true;
      ResizeGadget = g->id;
      return;
    }
  }
  // A group of two or more stays selected so that pressing on one of its gadgets drags them all.
  // Control keeps a single selection and adds to it.
  if (selected.size() < 2 && !control) deselectAll(form);
  // Stores the snapped start point and the place of every selected gadget. Callers select g first,
  // or its old place would be missing from the move.
  auto beginMove = [&](FormGadget& g) {
    DragGadget = g.id;
    DragStartX = DragNowX = sx;
    DragStartY = DragNowY = sy;
    for (FormGadget& s : form.gadgets)
      if (s.selected) s.oldx = s.x1, s.oldy = s.y1;
  };
  bool grabbed = false;
  // Later gadgets count as lying on top, so the search runs backwards.
  for (int i = int(form.gadgets.size()) - 1; i >= 0 && !grabbed; --i) {
    FormGadget& g = form.gadgets[i];
    const ClientRect r = GadgetClientRect(form, g, c.skin);
    if (!r.contains(x, y) || !ParentArea(form, g.parent, c.skin).contains(x, y) || !CanBeHit(form, g)) continue;
    if (g.kind == kSplitter) {
      // Only the bar or the 4-pixel edge grabs a splitter; elsewhere the click goes on to the
      // gadgets beneath. With SplitterSize 9, r.x1 100 and state 60, the bar of a vertical one is
      // hit from x 160 to 168.
      const int half = m.SplitterSize / 2;
      const bool onBar = splitterVertical(g) ? IsNearPoint(x, 0, r.x1 + g.state + half, 0, half)
                                             : IsNearPoint(0, y, 0, r.y1 + g.state + half, half);
      const bool onEdge = x - r.x1 <= 4 || r.x2 - x <= 4 || y - r.y1 <= 4 || r.y2 - y <= 4;
      if (!onBar && !onEdge) continue;
      g.selected = true;
      beginMove(g);
      grabbed = true;
    } else if (!boxLike(g)) {
      // A member can be selected but not dragged, because LayoutSplitterChildren would put it
      // back. Selecting one deselects its partner.
      if (g.splitter != 0) {
        if (const FormGadget* s = form.gadgetById(g.splitter))
          for (int member : {s->gadget1, s->gadget2})
            if (FormGadget* o = form.gadgetById(member)) o->selected = false;
        g.selected = true;
        redraw = true;
        return;
      }
      g.selected = true;
      beginMove(g);
      grabbed = true;
    } else {
      // The inside of a container is left free for drawing, so only its border or a panel's tabs
      // move it. A press on a tab also switches the page.
      const bool border = x - r.x1 <= 4 || r.x2 - 1 - x <= 4 || y - r.y1 <= 4 || r.y2 - 1 - y <= 4;
      const bool tabs = g.kind == kPanel && y < r.y1 + m.PanelTabHeight;
      if (tabs) {
        const auto list = PanelTabs(g, c.skin, c.textWidth);
        for (int t = 0; t < int(list.size()); ++t)
          if (x - r.x1 >= list[t].first && x - r.x1 < list[t].first + list[t].second) g.currentitem = t;
      }
      if (border || tabs) {
        g.selected = true;
        beginMove(g);
        grabbed = true;
      } else if (g.kind == kScrollArea && x >= r.x2 - m.ScrollAreaBarWidth) {
        ScrollThumbV = g.id;
        ThumbMouse = y;
        redraw = true;
        return;
      } else if (g.kind == kScrollArea && y >= r.y2 - m.ScrollAreaBarWidth) {
        ScrollThumbH = g.id;
        ThumbMouse = x;
        redraw = true;
        // The innermost container under the mouse becomes the parent of what is drawn, and the
        // search ends so that nothing behind it is grabbed. A frame cannot be a parent, so the
        // search goes on behind it.
        return;
      } else if (g.kind != kFrame) {
        CreationParent = g.id;
        break;
      }
    }
  }
  redraw = true;
  if (grabbed) return;
  // The window's bottom-right corner.
  int cx, cy, py = y;
  if (c.skin == SkinWindows) cx = form.width + 10, cy = form.height + 10;
  else cx = form.width + 2, cy = form.height + 2;
  // Outside the Mac skin the form's height includes menu and toolbar, which toClient has taken
  // off, so they are added back.
  if (c.skin != SkinMac) {
    const FrameValues f = FrameValuesFor(form, c.skin);
    py += f.MenuHeight + f.ToolbarHeight;
  }
  if (IsNearPoint(x, py, cx, cy, 4)) {
    // The old size is recorded now, since Drag changes it without recording; Release adds the
    // closing record.
    RecordFormUndo(form, true, nullptr, 0, false);
    WindowResizing = true;
    return;
  }
  const std::vector<int> now = selectedIds(form);
  // A lone selection can get this far only with Control held, and it is kept if it is a container.
  const bool keepContainer = now.size() == 1 && boxLike(*form.gadgetById(now.front()));
  if (!keepContainer) deselectAll(form);
  CreatingGadget = true;
  BandStartX = sx, BandStartY = sy;
  NewGadgetRect = {sx, sy, sx, sy};
}

CanvasCursor CanvasEditor::Drag(FormRecord& form, int mx, int my, const EditContext& c) {
  int x, y;
  toClient(form, mx, my, c, x, y);
  const FrameValues f = FrameValuesFor(form, c.skin);
  const SkinMetrics m = SkinMetricsFor(c.skin);
  int u = SnapToGrid(x, c.gridSize), v = SnapToGrid(y, c.gridSize);
  // The unclamped value is needed for resizing the window, which must be able to grow beyond its
  // present width.
  const int rawU = u;
  u = std::clamp(u, 0, std::max(form.width, 0));
  int vmax = form.height - f.StatusHeight;
  if (c.skin != SkinMac) vmax -= f.MenuHeight + f.ToolbarHeight;
  v = std::clamp(v, 0, std::max(vmax, 0));
  if (CreatingGadget) {
    const int x1 = std::clamp(std::min(BandStartX, u), 0, form.width), x2 = std::clamp(std::max(BandStartX, u), 0, form.width);
    const int y1 = std::clamp(std::min(BandStartY, v), 0, form.height), y2 = std::clamp(std::max(BandStartY, v), 0, form.height);
    NewGadgetRect = {x1, y1, x2, y2};
    redraw = true;
    return CanvasCursor::Default;
  }
  if (DragGadget) {
    // Moves are measured from the start point, not from the last event: a gadget at 40 pressed at
    // 50 and dragged to 80 lands at 70. Being held at an edge on the way therefore adds no drift.
    const int dx = u - DragStartX, dy = v - DragStartY;
    if (u != DragNowX || v != DragNowY) {
      // Recording waits for the first real change, so a plain click leaves no undo step.
      if (!DragRecorded) {
        bool begin = true;
        for (const FormGadget& g : form.gadgets)
          if (g.selected) RecordFormUndo(form, std::exchange(begin, false), &g, 0, false);
        DragRecorded = true;
      }
      for (FormGadget& g : form.gadgets) {
        if (!g.selected) continue;
        const int w = g.x2 - g.x1, h = g.y2 - g.y1;
        g.x1 = g.oldx + dx, g.y1 = g.oldy + dy, g.x2 = g.x1 + w, g.y2 = g.y1 + h;
        int pw, ph;
        parentSize(form, g, c, f, pw, ph);
        keepInside(g, pw, ph);
      }
      LayoutSplitterChildren(form, c.skin);
      DragMoved = true;
      DragNowX = u, DragNowY = v;
      redraw = modified = true;
    }
    return CanvasCursor::Move;
  }
  if (ResizeGadget) {
    FormGadget* g = form.gadgetById(ResizeGadget);
    if (!g) return CanvasCursor::Default;
    const int grabbed = g->handle;
    int ox, oy;
    parentOffset(form, g->parent, c.skin, ox, oy);
    // The resize is tried on a copy, so the old state is still in the form when it is recorded.
    // Mouse coordinates are made relative to the parent first.
    FormGadget probe = *g;
    moveEdges(probe, g->handle, 0, 0, true, u - ox, v - oy, c.gridSize);
    if (probe.x1 != g->x1 || probe.x2 != g->x2 || probe.y1 != g->y1 || probe.y2 != g->y2) {
      if (!ResizeRecorded) {
        bool begin = true;
        for (const FormGadget& s : form.gadgets)
          if (s.selected) RecordFormUndo(form, std::exchange(begin, false), &s, 0, false);
        ResizeRecorded = true;
      }
      const bool left = g->handle == 87 || g->handle == 90 || g->handle == 93;
      const bool top = g->handle == 87 || g->handle == 88 || g->handle == 89;
      // The other selected gadgets follow by the distance the grabbed edge really moved, after
      // snapping and the minimum size.
      const int dx = left ? probe.x1 - g->x1 : probe.x2 - g->x2;
      const int dy = top ? probe.y1 - g->y1 : probe.y2 - g->y2;
      const int handle = g->handle;
      for (FormGadget& s : form.gadgets)
        if (s.selected && s.id != ResizeGadget) moveEdges(s, handle, dx, dy, false, 0, 0, c.gridSize);
      *form.gadgetById(ResizeGadget) = probe;
      LayoutSplitterChildren(form, c.skin);
      redraw = modified = true;
    }
    return handleCursor(grabbed);
  }
  if (ScrollThumbH || ScrollThumbV) {
    FormGadget* g = form.gadgetById(ScrollThumbH ? ScrollThumbH : ScrollThumbV);
    if (!g) return CanvasCursor::Default;
    const bool vertical = ScrollThumbV != 0;
    const int visible = vertical ? g->y2 - g->y1 : g->x2 - g->x1;
    const int inner = vertical ? g->max : g->min;
    const int bar = m.ScrollAreaBarWidth;
    // Mouse travel is scaled from the thumb's free track to the scroll range. With 200 visible, an
    // inner size of 390 and a bar of 10 on the Windows skin, the thumb is 100 and the range 200,
    // so one pixel scrolls two. ThumbRest carries the fraction lost by truncation.
    const int thumb = visible / 3 + (c.skin == SkinMac ? 0 : 34);
    const int range = inner + bar - visible;
    const int mouse = vertical ? y : x;
    if (range > 0 && visible - thumb > 0) {
      ThumbRest += double(mouse - ThumbMouse) / (visible - thumb) * range;
      const int whole = int(ThumbRest);
      int& pos = vertical ? g->scrolly : g->scrollx;
      const int before = pos;
      pos = std::clamp(pos + whole, 0, range);
      ThumbRest -= whole;
      if (pos != before || pos == 0 || pos == range) ThumbMouse = mouse;
      if (pos != before) redraw = true;
    }
    return CanvasCursor::Default;
  }
  if (WindowResizing) {
    int w, h;
    // Windows and Linux measure the height from below the title, so menu and toolbar count in it;
    // the Mac skin uses y, which starts beneath them.
    if (c.skin == SkinWindows) {
      w = SnapToGrid(rawU - 8, c.gridSize);
      h = SnapToGrid(my + form.scrolly - f.TitleHeight - 18, c.gridSize);
    } else if (c.skin == SkinLinux) {
      w = rawU;
      h = SnapToGrid(my + form.scrolly - f.TitleHeight - 10, c.gridSize);
    } else {
      w = rawU;
      h = SnapToGrid(y, c.gridSize);
    }
    if (h < 6) h = 5;
    if (w < 81) w = 80;
    if (w != form.width || h != form.height) {
      form.width = w, form.height = h;
      redraw = modified = sizeChanged = true;
    }
    return CanvasCursor::SizeNWSE;
  }
  // Hover cursor.
  for (const FormGadget& g : form.gadgets) {
    if (!g.selected || g.splitter != 0 || !CanBeHit(form, g)) continue;
    for (const Handle& h : handlesOf(GadgetClientRect(form, g, c.skin)))
      if (IsNearPoint(x, y, h.x, h.y, 4)) return handleCursor(h.number);
  }
  // Only the topmost gadget decides: inside a container the search stops, and just the window's
  // corner can still change the cursor.
  for (int i = int(form.gadgets.size()) - 1; i >= 0; --i) {
    const FormGadget& g = form.gadgets[i];
    const ClientRect r = GadgetClientRect(form, g, c.skin);
    if (!r.contains(x, y) || !CanBeHit(form, g)) continue;
    if (!boxLike(g)) return CanvasCursor::Move;
    const bool border = x - r.x1 <= 4 || r.x2 - 1 - x <= 4 || y - r.y1 <= 4 || r.y2 - 1 - y <= 4;
    if (border || (g.kind == kPanel && y < r.y1 + m.PanelTabHeight)) return CanvasCursor::Move;
    break;
  }
  int py = y;
  if (c.skin != SkinMac) py += f.MenuHeight + f.ToolbarHeight;
  const int cx = c.skin == SkinWindows ? form.width + 10 : form.width + 2;
  const int cy = c.skin == SkinWindows ? form.height + 10 : form.height + 2;
  if (IsNearPoint(x, py, cx, cy, 4)) return CanvasCursor::SizeNWSE;
  return CanvasCursor::Default;
}

void CanvasEditor::createDrawnGadget(FormRecord& form, const EditContext& c) {
  // A band without width or height, such as a simple click, creates nothing.
  if (!CreatingGadget || NewGadgetRect.x1 == NewGadgetRect.x2 || NewGadgetRect.y1 == NewGadgetRect.y2) return;
  const GadgetKind* kind = FindKind(50);
  FormGadget g;
  g.name = QString::fromLatin1(kind->prefix) + u'_' + QString::number(form.counters[kind->counter]++);
  deselectAll(form);
  ClientRect r = NewGadgetRect;
  int at = int(form.gadgets.size());
  const FormGadget* parent = CreationParent ? form.gadgetById(CreationParent) : nullptr;
  if (parent) {
    int ox, oy;
    parentOffset(form, parent->id, c.skin, ox, oy);
    const int page = parent->kind == kPanel ? parent->currentitem : -1;
    int i = 0;
    while (i < int(form.gadgets.size()) && form.gadgets[i].id != parent->id) ++i;
    // The new gadget goes behind its parent's directly following children up to its own page. With
    // children on pages 0, 0, 1 and 2, one drawn on page 1 is inserted before the last.
    at = i + 1;
    while (at < int(form.gadgets.size()) && form.gadgets[at].parent == parent->id && form.gadgets[at].parentitem <= page)
      ++at;
    r = {r.x1 - ox, r.y1 - oy, r.x2 - ox, r.y2 - oy};
    g.parent = parent->id;
    g.parentitem = page;
  }
  g.x1 = r.x1, g.y1 = r.y1, g.x2 = r.x2, g.y2 = r.y2;
  g.selected = true;
  g.kind = 50;
  g.id = state_.takeGadgetId();
  g.frontcolor = g.backcolor = -1;
  g.constant = 0;
  g.qvany = c.variable;
  g.captionvariable = g.tooltipvariable = c.variableCaption;
  g.lockleft = g.locktop = true;
  form.gadgets.insert(form.gadgets.begin() + at, g);
  RecordFormUndo(form, true, &form.gadgets[at], 1, false);
  modified = redraw = true;
}

void CanvasEditor::Release(FormRecord& form, const EditContext& c) {
  // Must run before clearDrag, which wipes the band and the parent it needs.
  createDrawnGadget(form, c);
  if (WindowResizing) {
    form.scrollx = form.scrolly = 0;
    RecordFormUndo(form, false, nullptr, 0, true);
    modified = sizeChanged = true;
  }
  // Adds the final state to the step Drag began; without a recorded change there is no step to
  // complete.
  if ((ResizeGadget && ResizeRecorded) || (DragGadget && DragMoved)) {
    for (const FormGadget& g : form.gadgets)
      if (g.selected) RecordFormUndo(form, false, &g, 0, false);
  }
  for (FormGadget& g : form.gadgets) {
    if (g.selected) g.oldx = g.x1, g.oldy = g.y1;
    g.handle = 0;
  }
  if (selectedIds(form).empty()) sizeChanged = true;
  clearDrag();
  redraw = true;
}

void CanvasEditor::Key(FormRecord& form, int key, int modifiers, const EditContext& c) {
  const int G = c.gridSize;
  if (key == kKeyDelete || key == kKeyBack) {
    if (DeleteGadgets(form, selectedIds(form), c.skin)) redraw = modified = true;
    return;
  }
  if (key != kKeyLeft && key != kKeyRight && key != kKeyUp && key != kKeyDown) return;
  const bool shift = modifiers & kModShift;
  bool begun = false;
  for (FormGadget& g : form.gadgets) {
    if (!g.selected) continue;
    const bool horizontal = key == kKeyLeft || key == kKeyRight;
    int& a = horizontal ? g.x1 : g.y1;
    int& b = horizontal ? g.x2 : g.y2;
    const int limit = horizontal ? form.width : form.height;
    const bool back = key == kKeyLeft || key == kKeyUp;
    int na = a, nb = b;
    if (!shift) {
      // Plain arrows move by one grid step and snap the leading edge, keeping the size: with a
      // grid of 10, Right takes 23 to 63 to 30 to 70. A move past 0 or the form's limit is
      // dropped.
      const int first = SnapToGrid(back ? a - G : a + G, G);
      const int last = SnapToGrid(back ? b - G : b + G, G);
      if (first >= 0 && last <= limit) na = first, nb = b + (first - a);
    } else if (back) {
      // With Shift only the far edge moves. It shrinks while its snapped position stays beyond the
      // near edge: 20 to 40 becomes 20 to 30, and then stops.
      if (a < SnapToGrid(b - G, G)) nb = b - G;
    } else if (SnapToGrid(b + G, G) <= limit) {
      nb = b + G;
    }
    if (na == a && nb == b) continue;
    RecordFormUndo(form, !begun, &g, 0, true);
    begun = true;
    a = na, b = nb;
    RecordFormUndo(form, false, &g, 0, false);
  }
  if (begun) {
    LayoutSplitterChildren(form, c.skin);
    redraw = modified = true;
  }
}

int CanvasEditor::ContextMenu(FormRecord& form, int, int, const EditContext&) {
  // The first selected gadget picks the menu number and is remembered, so that PopupCommand can
  // delete it later.
  PopupTarget = 0;
  for (const FormGadget& g : form.gadgets) {
    if (!g.selected) continue;
    PopupTarget = g.id;
    switch (g.kind) {
      case 57: case 58: case 60: case 68: case kPanel: return 112;
      case 59: return 111;
      default: return 96;
    }
  }
  return 101;
}

// Returns false only for items it does not handle; a handled item gives true even when nothing
// changed.
bool CanvasEditor::PopupCommand(FormRecord& form, int item, const EditContext& c) {
  if (item == 125) {
    if (PopupTarget && DeleteGadgets(form, {PopupTarget}, c.skin)) redraw = modified = true;
    PopupTarget = 0;
    return true;
  }
  if (item < 130 || item > 133) return false;
  // The first selected gadget is the measure; alone it has nothing to align.
  std::vector<FormGadget*> chosen;
  for (FormGadget& g : form.gadgets)
    if (g.selected) chosen.push_back(&g);
  if (chosen.size() < 2) return true;
  const FormGadget ref = *chosen.front();
  bool begun = false;
  for (size_t i = 1; i < chosen.size(); ++i) {
    FormGadget& g = *chosen[i];
    FormGadget after = g;
    const int w = g.x2 - g.x1, h = g.y2 - g.y1;
    // 130 and 131 align the left or top edge, 132 and 133 copy the width or height. With the
    // reference at 10 to 60, a gadget at 30 to 50 becomes 10 to 30 with 130 and 30 to 80 with 132.
    if (item == 130) after.x1 = ref.x1, after.x2 = ref.x1 + w;
    if (item == 131) after.y1 = ref.y1, after.y2 = ref.y1 + h;
    if (item == 132) after.x2 = after.x1 + (ref.x2 - ref.x1);
    if (item == 133) after.y2 = after.y1 + (ref.y2 - ref.y1);
    if (after.x1 == g.x1 && after.x2 == g.x2 && after.y1 == g.y1 && after.y2 == g.y2) continue;
    RecordFormUndo(form, !begun, &g, 0, true);
    begun = true;
    g = after;
    RecordFormUndo(form, false, &g, 0, false);
  }
  if (begun) {
    LayoutSplitterChildren(form, c.skin);
    redraw = modified = true;
  }
  return true;
}

}  // namespace tw::form
