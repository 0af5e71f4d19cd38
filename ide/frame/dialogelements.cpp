// Sizing and layout of the dialog elements: RequestSize bottom-up, Resize top-down.
#include "dialogelements.h"

#include "dialogmetrics.h"
#include "qv.h"

#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace tw::ide {

namespace {

bool isYes(const DialogRecord& r, const char* name) { return GetDialogAttribute(r, name).toUpper() == "YES"; }

// "ITEM:" followed by a number counted from 1; stores the 0-based index.
bool itemMode(const QString& upper, int& index) {
  // "ITEM:3" gives index 2. A number read as 0 gives -1, which matches no child.
  if (!upper.startsWith("ITEM:")) return false;
  index = DialogNumber(upper.mid(5), 0) - 1;
  return true;
}

// The product is formed in 64 bits, so large sizes do not overflow before the division. The result
// is cut toward zero: mulDiv(100, 50, 150) is 33. A zero divisor gives 0.
int mulDiv(int a, int b, int c) { return c ? int(static_cast<long long>(a) * b / c) : 0; }

}  // namespace

// Holds the panels still being built, the innermost at the back. DialogPanel pushes its entry on
// construction and takes it off in FinishChildren, so the two have to nest properly.
std::vector<DialogPanelEntry>& dialogPanelStack() {
  static std::vector<DialogPanelEntry> stack;
  return stack;
}

// ---- every element -------------------------------------------------------------------------

void DialogElement::RequestSize(int& width, int& height) {
  // A folded element is not measured at all, so its subtree keeps the sizes of its last
  // measurement.
  if (folded) {
    width = height = 0;
    return;
  }
  CalculateSize(width, height);
  // A minimum of -1 hides the real need from the parent: a text 80 pixels wide with minWidth -1
  // asks for 0. The override comes after CalculateSize, so containers still measure their
  // children.
  if (record.minWidth == -1) width = 0;
  if (record.minHeight == -1) height = 0;
}

void DialogElement::Resize(int x, int y, int width, int height) {
  if (gadget) qv::ResizeGadget(gadget, x, y, width, height);
}

// The base class takes no children: the one passed in is destroyed when the call ends.
void DialogElement::AddChild(std::unique_ptr<DialogElement>) {}

// State 0 shows and any other value hides. Showing is refused while the element is folded, so
// showing a parent does not bring a folded element back.
void DialogElement::SetHidden(int state) {
  if (!gadget || (state == 0 && folded)) return;
  qv::HideGadget(gadget, state != 0);
}

DialogElement* DialogElement::FindByName(const QString& name) { return record.name == name ? this : nullptr; }

void DialogElement::UpdateText() {
  if (gadget && textUpdate && record.hasText) qv::SetGadgetText(gadget, DialogElementText(record));
}

// An element can be out of view through a folded ancestor while its own flag is clear, so the
// whole parent chain is walked.
bool DialogElement::FoldedHere() const {
  for (const DialogElement* e = this; e; e = e->parent)
    if (e->folded) return true;
  return false;
}

// ---- gadget kinds --------------------------------------------------------------------------

DialogGadgetElement::DialogGadgetElement(DialogRecord r) : DialogElement(std::move(r)) {
  const int t = record.type;
  // With 0 the base UpdateText leaves the gadget's text alone. For list icons, trees and combo
  // boxes the override below refreshes headers or items instead.
  textUpdate = t == DialogKindImage || t == DialogKindImageButton || t == DialogKindListView ||
                       t == DialogKindListIcon || t == DialogKindTree || t == DialogKindComboBox
                   ? 0
                   : 1;
  if (t != DialogKindEmpty) gadget = CreateDialogGadget(record, DialogElementText(record));
}

bool DialogGadgetElement::TakesItems() const {
  return record.type == DialogKindListIcon || record.type == DialogKindTree || record.type == DialogKindComboBox;
}

void DialogGadgetElement::AddItem(const DialogRecord& item) {
  // Columns and items count together toward the limit of 100. Records beyond it are dropped
  // silently, as is a column meant for a tree or combo box.
  if (!TakesItems() || items.size() >= 100) return;
  const int position = int(items.size());
  if (item.type == DialogKindColumn) {
    if (record.type != DialogKindListIcon) return;
    // The column records define every column, the first one too.
    if (!columnsAdded) qv::RemoveGadgetColumn(gadget, 0);
    columnsAdded = true;
    qv::AddGadgetColumn(gadget, position, DialogElementText(item), item.minWidth);
  } else {
    qv::AddGadgetItem(gadget, position, DialogElementText(item), 0, item.flags);
  }
  // The record is kept because UpdateText walks this list in the same order to set the texts
  // again.
  items.push_back(item);
}

void DialogGadgetElement::UpdateText() {
  DialogElement::UpdateText();
  if (!gadget) return;
  if (record.type == DialogKindComboBox || record.type == DialogKindTree) {
    // The state is read before the item texts are replaced and set again afterwards, so that the
    // selection survives the refresh.
    const int selected = qv::GetGadgetState(gadget);
    int index = 0;
    for (const DialogRecord& item : items)
      if (item.type == DialogKindItem) qv::SetGadgetItemText(gadget, index++, DialogElementText(item), 0);
    qv::SetGadgetState(gadget, selected);
  } else if (record.type == DialogKindListIcon) {
    // Headers are set directly on the Qt widget. If the cast fails they stay as they are; the rows
    // of a list icon are not refreshed in either case.
    auto* tree = qobject_cast<QTreeWidget*>(qv::gadgetWidget(gadget));
    int column = 0;
    for (const DialogRecord& item : items)
      if (item.type == DialogKindColumn && tree) tree->headerItem()->setText(column++, DialogElementText(item));
  }
}

void DialogEmpty::CalculateSize(int& width, int& height) {
  width = record.minWidth;
  height = record.minHeight;
}

// On each axis the larger of natural size and record minimum is requested. Without a gadget the
// natural size counts as 0.
void DialogGadget::CalculateSize(int& width, int& height) {
  int w = 0, h = 0;
  if (gadget) dialogMetrics().NaturalSize(gadget, w, h);
  width = std::max(w, record.minWidth);
  height = std::max(h, record.minHeight);
}

void DialogGadget::Resize(int x, int y, int width, int height) {
  if (!gadget) return;
  // Plain texts sit 2 pixels lower, in line with the text of the gadget beside them.
  if (record.type == DialogKindText && !(record.flags & 0x20000)) {
    // The shift is made only if the reduced height still holds the text. With a natural height of
    // 17, a height of 24 gives 22 pixels at y + 2; a height of 18 would leave 16, so the text
    // takes the full area instead.
    int w = 0, h = 0;
    dialogMetrics().NaturalSize(gadget, w, h);
    if (height - 2 >= std::max(record.minHeight, h)) {
      qv::ResizeGadget(gadget, x, y + 2, width, height - 2);
      return;
    }
  }
  qv::ResizeGadget(gadget, x, y, width, height);
}

// Nothing is measured here: the record's minimum is the whole request, whatever the gadget
// contains.
void DialogSizedGadget::CalculateSize(int& width, int& height) {
  width = record.minWidth;
  height = record.minHeight;
}

void DialogListGadget::CalculateSize(int& width, int& height) {
  width = record.minWidth;
  height = record.minHeight;
  const int n = gadget ? dialogMetrics().ListItemHeight(gadget) : 0;
  const int e = 2 * dialogMetrics().EdgeHeight();
  // The height is rounded up so that no row is cut off. With a minimum of 100, edges of 4 in total
  // and rows of 17, k is 5 and 4 + 85 falls short, so the request is 4 + 17 * 6 = 106. A minimum
  // that already fits whole rows stays unchanged.
  if (n > 0) {
    const int k = (record.minHeight - e) / n;
    if (e + n * k < record.minHeight) height = e + n * (k + 1);
  }
}

// ---- single-child kinds --------------------------------------------------------------------

DialogSingleChild::DialogSingleChild(DialogRecord r, int defaultMargin) : DialogElement(std::move(r)) {
  // MARGIN has three forms: absent gives the kind's default on all four sides, a plain number
  // replaces it on all four, and a list such as "TOP:5,LEFT:8" sets single sides.
  const QString margin = GetDialogAttribute(record, "MARGIN").toUpper();
  if (margin.isEmpty()) {
    top = bottom = left = right = defaultMargin;
  } else if (margin.contains(':')) {
    // Only the sides named get a value; the others are 0.
    for (const QString& part : margin.split(',')) {
      const qsizetype colon = part.indexOf(':');
      if (colon < 0) continue;
      const QString side = part.left(colon).trimmed();
      const int v = DialogNumber(part.mid(colon + 1), 0);
      // Later parts override earlier ones: "VERTICAL:10,TOP:4" ends with top 4 and bottom 10.
      if (side == "TOP" || side == "VERTICAL") top = v;
      if (side == "BOTTOM" || side == "VERTICAL") bottom = v;
      if (side == "LEFT" || side == "HORIZONTAL") left = v;
      if (side == "RIGHT" || side == "HORIZONTAL") right = v;
    }
  } else {
    top = bottom = left = right = DialogNumber(margin, 0);
  }
  const QString expand = GetDialogAttribute(record, "EXPAND").toUpper();
  // Anything other than the three words tested here, an absent attribute included, lets the child
  // grow in both directions.
  expandVertical = expand != "HORIZONTAL" && expand != "NO";
  expandHorizontal = expand != "VERTICAL" && expand != "NO";
  expandWidth = DialogAttributeNumber(record, "EXPANDWIDTH", 0);
  expandHeight = DialogAttributeNumber(record, "EXPANDHEIGHT", 0);
  const QString align = GetDialogAttribute(record, "ALIGN").toUpper();
  alignVertical = alignHorizontal = 0;
  if (align.contains("TOP")) alignVertical = 1;
  if (align.contains("BOTTOM")) alignVertical = 3;
  if (align.contains("LEFT")) alignHorizontal = 1;
  if (align.contains("RIGHT")) alignHorizontal = 3;
  // CENTER applies to the axis that no side word has settled: "TOP,CENTER" is top and horizontally
  // centred, while "TOP" alone falls back to the left.
  const int rest = align.contains("CENTER") ? 2 : 1;
  if (!alignVertical) alignVertical = rest;
  if (!alignHorizontal) alignHorizontal = rest;
}

// The first child is kept and any later one is destroyed. Setting parent here is what lets
// FoldedHere climb the tree.
void DialogSingleChild::AddChild(std::unique_ptr<DialogElement> c) {
  if (child) return;
  child = std::move(c);
  child->parent = this;
}

// When folded, a request to show stops here and does not reach the child, so the whole subtree
// stays hidden.
void DialogSingleChild::SetHidden(int state) {
  if (state == 0 && folded) return;
  if (gadget) qv::HideGadget(gadget, state != 0);
  if (child) child->SetHidden(state);
}

// Searches depth first, the element before its child, and gives null when nothing matches.
DialogElement* DialogSingleChild::FindByName(const QString& name) {
  if (record.name == name) return this;
  return child ? child->FindByName(name) : nullptr;
}

void DialogSingleChild::UpdateText() {
  DialogElement::UpdateText();
  if (child) child->UpdateText();
}

// Leaves the child's request in childWidth and childHeight, where ApplyMargins reads it. Measuring
// therefore has to come before Resize.
void DialogSingleChild::requestChild() {
  childWidth = childHeight = 0;
  if (child) child->RequestSize(childWidth, childHeight);
}

// Shrinks the area by the margins, then fits the child on each axis. Take 200 pixels left and a
// request of 80: expanding fills 200; with a limit of 120 the child gets 120, and centring moves
// it by 40; without expanding, right alignment gives 80 at offset 120.
void DialogSingleChild::ApplyMargins(int& x, int& y, int& width, int& height) const {
  x += left;
  y += top;
  width -= left + right;
  height -= top + bottom;
  auto axis = [](int request, bool expands, int limit, int align, int& at, int& size) {
    // A child that asks for as much as there is, or more, simply gets the area. Alignment has
    // nothing to move then.
    if (request >= size) return;
    int s = request;
    // A limit that is not smaller than the area is ignored, and the request wins over a smaller
    // limit.
    if (expands) s = limit >= 1 && limit <= size - 1 ? std::max(request, limit) : size;
    if (align == 2) at += (size - s) / 2;
    if (align == 3) at += size - s;
    size = s;
  };
  axis(childWidth, expandHorizontal, expandWidth, alignHorizontal, x, width);
  axis(childHeight, expandVertical, expandHeight, alignVertical, y, height);
}

// The parameters are copies, so ApplyMargins can alter them without touching the caller's values.
void DialogSingleChild::resizeChild(int x, int y, int width, int height) {
  if (!child) return;
  ApplyMargins(x, y, width, height);
  child->Resize(x, y, width, height);
}

DialogWindowElement::DialogWindowElement(DialogRecord r, int owner) : DialogSingleChild(std::move(r), 10) {
  window = CreateDialogWindow(record, DialogElementText(record), owner);
}

// Besides measuring, this sets the window's bounds, and does so at every measurement, so they
// follow a changed content size. The AUTO call comes last because it also sets the maximum height.
void DialogWindowElement::CalculateSize(int& width, int& height) {
  requestChild();
  width = std::max(childWidth + left + right, record.minWidth);
  height = std::max(childHeight + top + bottom, record.minHeight);
  if (isYes(record, "FORCESIZE")) qv::WindowBounds(window, width, height);
  // "auto": never smaller than the request and never taller, so the window grows in width only.
  if (GetDialogAttribute(record, "MAXHEIGHT").toUpper() == "AUTO") qv::WindowBounds(window, width, height, qv::Ignore, height);
}

// The position is ignored since the child is placed relative to the inside of the window. The
// window itself is not resized here.
void DialogWindowElement::Resize(int, int, int width, int height) { resizeChild(0, 0, width, height); }

void DialogSingleBox::CalculateSize(int& width, int& height) {
  requestChild();
  width = std::max(childWidth + left + right, record.minWidth);
  height = std::max(childHeight + top + bottom, record.minHeight);
}

// The child gets the caller's coordinates, as the box opens no coordinate space of its own.
void DialogSingleBox::Resize(int x, int y, int width, int height) { resizeChild(x, y, width, height); }

DialogContainer::DialogContainer(DialogRecord r) : DialogSingleChild(std::move(r), 10) {
  gadget = CreateDialogGadget(record, {});
}

// Creating the container makes it the parent of the gadgets that follow. Children must be
// constructed before this call, and it must come before the next sibling is built.
void DialogContainer::FinishChildren() {
  if (gadget) qv::CloseGadgetList();
}

void DialogContainer::CalculateSize(int& width, int& height) {
  if (!borderMeasured) {
    // Measured once and then kept. The value covers both opposite borders, which is why Resize
    // halves it for the offset.
    borderWidth = borderHeight = record.flags == 0 ? 0 : (record.flags & 1) ? 2 : 2 * dialogMetrics().BorderWidth();
    borderMeasured = true;
  }
  requestChild();
  width = std::max(childWidth + left + right + borderWidth, record.minWidth);
  height = std::max(childHeight + top + bottom + borderHeight, record.minHeight);
}

// The child is placed from the container's own corner, so x and y are not passed on. With a border
// value of 2, a width of 122 leaves 120 at offset 1.
void DialogContainer::Resize(int x, int y, int width, int height) {
  if (gadget) qv::ResizeGadget(gadget, x, y, width, height);
  resizeChild(borderWidth / 2, borderHeight / 2, width - borderWidth, height - borderHeight);
}

// The page is added to the panel before any child of the tab is built. The tab has no gadget of
// its own, so its caption is handled through the panel and index.
DialogTab::DialogTab(DialogRecord r, int panelGadget, int tabIndex)
    : DialogSingleChild(std::move(r), 10), panel(panelGadget), index(tabIndex) {
  if (panel) qv::AddGadgetItem(panel, index, DialogElementText(record));
}

void DialogTab::CalculateSize(int& width, int& height) {
  requestChild();
  width = std::max(childWidth + left + right, record.minWidth);
  height = std::max(childHeight + top + bottom, record.minHeight);
}

// Coordinates start at the page's own corner; DialogPanel passes the page size.
void DialogTab::Resize(int, int, int width, int height) { resizeChild(0, 0, width, height); }

// The caption belongs to a panel item, so the base version, which needs a gadget, would not reach
// it.
void DialogTab::UpdateText() {
  if (panel && record.hasText) qv::SetGadgetItemText(panel, index, DialogElementText(record));
  if (child) child->UpdateText();
}

// Scrolling is 1 for vertical only, 2 for horizontal only and 3 for both, which is also the
// fallback for any other word.
DialogScrollArea::DialogScrollArea(DialogRecord r) : DialogSingleChild(std::move(r), 10) {
  innerWidth = DialogAttributeNumber(record, "INNERWIDTH", 0);
  innerHeight = DialogAttributeNumber(record, "INNERHEIGHT", 0);
  const QString s = GetDialogAttribute(record, "SCROLLING").toUpper();
  scrolling = s == "VERTICAL" ? 1 : s == "HORIZONTAL" ? 2 : 3;
  gadget = CreateDialogGadget(record, {});
}

void DialogScrollArea::FinishChildren() {
  if (gadget) qv::CloseGadgetList();
}

// A direction that cannot scroll has to fit the content, so the child's size counts there. In the
// scrolling direction the minimum alone is requested. With vertical scrolling, a child of 200 and
// margins of 20, the width is 200 + 20 + 22 = 242.
void DialogScrollArea::CalculateSize(int& width, int& height) {
  requestChild();
  width = record.minWidth;
  height = record.minHeight;
  if (scrolling == 1) width = std::max(childWidth + left + right + 22, record.minWidth);
  if (scrolling == 2) height = std::max(childHeight + top + bottom + 22, record.minHeight);
}

void DialogScrollArea::Resize(int x, int y, int width, int height) {
  if (gadget) qv::ResizeGadget(gadget, x, y, width, height);
  int iw = std::max(childWidth + left + right, innerWidth);
  int ih = std::max(childHeight + top + bottom, innerHeight);
  // The fixed direction follows the outer size: the 242 requested above gives back an inner width
  // of 220, just the child and its margins.
  if (scrolling == 1) iw = width - 22;
  if (scrolling == 2) ih = height - 22;
  // An inner size of -1 leaves the gadget's attribute alone, but the child is still laid out with
  // the computed size.
  if (gadget && innerWidth != -1) qv::SetGadgetAttribute(gadget, qv::AttributeInnerWidth, iw);
  if (gadget && innerHeight != -1) qv::SetGadgetAttribute(gadget, qv::AttributeInnerHeight, ih);
  resizeChild(0, 0, iw, ih);
}

DialogFrame::DialogFrame(DialogRecord r) : DialogSingleChild(std::move(r), 5) {
  textUpdate = 1;
  gadget = CreateDialogGadget(record, DialogElementText(record));
}

// The caption is measured again each time, since its text may have changed. A child of 100 by 50
// with margins of 5 and a caption of 16 asks for 118 by 80. Resize reuses captionHeight, so it
// relies on this having run.
void DialogFrame::CalculateSize(int& width, int& height) {
  captionHeight = std::max(gadget ? dialogMetrics().CaptionTextHeight(gadget, qv::GetGadgetText(gadget)) : 0, 10);
  requestChild();
  width = std::max(childWidth + left + right + 8, record.minWidth);
  height = std::max(childHeight + top + bottom + captionHeight + 4, record.minHeight);
}

// The offsets are added to x and y because the child lies beside the frame in the same parent, not
// inside it.
void DialogFrame::Resize(int x, int y, int width, int height) {
  if (gadget) qv::ResizeGadget(gadget, x, y, width, height);
  resizeChild(x + 4, y + captionHeight, width - 8, height - captionHeight - 4);
}

// ---- kinds with a list of children ---------------------------------------------------------

void DialogMultiChild::AddChild(std::unique_ptr<DialogElement> c) {
  // From the 101st on, children are destroyed instead of being added.
  if (children.size() >= 100) return;
  c->parent = this;
  children.push_back(std::move(c));
}

void DialogMultiChild::SetHidden(int state) {
  if (state == 0 && folded) return;
  if (gadget) qv::HideGadget(gadget, state != 0);
  for (auto& c : children) c->SetHidden(state);
}

// Tests the element first and then its children in order of addition, so with duplicate names the
// first one found wins.
DialogElement* DialogMultiChild::FindByName(const QString& name) {
  if (record.name == name) return this;
  for (auto& c : children)
    if (DialogElement* found = c->FindByName(name)) return found;
  return nullptr;
}

// Unlike the base version this does not look at textUpdate: a gadget whose record has a text is
// enough.
void DialogMultiChild::UpdateText() {
  if (gadget && record.hasText) qv::SetGadgetText(gadget, DialogElementText(record));
  for (auto& c : children) c->UpdateText();
}

DialogBox::DialogBox(DialogRecord r) : DialogMultiChild(std::move(r)) {
  vertical = record.type == DialogKindVerticalBox;
  spacing = DialogAttributeNumber(record, "SPACING", 5);
  const QString e = GetDialogAttribute(record, "EXPAND").toUpper();
  // 1 spreads spare room over the children, 2 leaves it unused, 3 makes the children equal and 4
  // gives it to one child. Unknown words fall back to 1.
  if (e == "NO") expand = 2;
  else if (e == "EQUAL") expand = 3;
  else if (itemMode(e, expandItem)) expand = 4;
  else expand = 1;
  // A box matches the whole word only, unlike the single-child kinds.
  const QString a = GetDialogAttribute(record, "ALIGN").toUpper();
  align = a == "CENTER" ? 2 : (a == "BOTTOM" || a == "RIGHT") ? 3 : 1;
}

void DialogBox::CalculateSize(int& width, int& height) {
  // Folded children keep a place in sizes, with 0, so its indexes match those of children.
  sizes.assign(children.size(), 0);
  int along = 0, across = 0;
  foldedChildren = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    int w = 0, h = 0;
    children[i]->RequestSize(w, h);
    if (children[i]->folded) ++foldedChildren;
    sizes[i] = vertical ? h : w;
    along += sizes[i];
    across = std::max(across, vertical ? w : h);
  }
  // Folded children take no gap. Visible ones of 30, 40 and 50 with a spacing of 5 give 120 + 2 *
  // 5 = 130, however many folded ones lie between them.
  const int v = int(children.size()) - foldedChildren;
  if (v >= 2) along += spacing * (v - 1);
  // Stored before the record minimum is applied, so Resize sees the minimum's extra pixels as
  // spare room.
  total = along;
  width = std::max(vertical ? across : along, record.minWidth);
  height = std::max(vertical ? along : across, record.minHeight);
}

void DialogBox::Resize(int x, int y, int width, int height) {
  const int v = int(children.size()) - foldedChildren;
  // Also returns when a child was added after the last measurement, as sizes would then be too
  // short for the loop below. With no visible child it avoids a division by zero.
  if (v <= 0 || sizes.size() != children.size()) return;
  const int f = vertical ? height : width;
  int at = vertical ? y : x;
  // Alignment matters only when the children do not expand and do fit. A total of 130 in 160
  // pixels starts 15 later when centred and 30 later when aligned to the end.
  if (expand == 2 && !(0 < f && f < total)) {
    if (align == 2) at += (f - total) / 2;
    if (align == 3) at += f - total;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i]->folded) continue;
    int s;
    // Take requests of 30, 40 and 50, a total of 130 and 160 pixels. Equal gives (160 - 10) / 3 =
    // 50 to each; mode 1 adds 10 to each; mode 4 adds 30 to the chosen one. With too little room,
    // all modes but equal shrink in proportion: at 65 pixels the sizes are 15, 20 and 25.
    if (expand == 3) s = (f - spacing * (v - 1)) / v;
    else if (0 < f && f < total) s = mulDiv(f, sizes[i], total);
    else if (expand == 1) s = sizes[i] + (f - total) / v;
    else if (expand == 4 && int(i) == expandItem) s = sizes[i] + f - total;
    else s = sizes[i];
    if (vertical) children[i]->Resize(x, at, width, s);
    else children[i]->Resize(at, y, s, height);
    at += s + spacing;
  }
}

// The children share one area, so the largest width and the largest height are requested, possibly
// from different children.
void DialogMultiBox::CalculateSize(int& width, int& height) {
  int w = 0, h = 0;
  for (auto& c : children) {
    int cw = 0, ch = 0;
    c->RequestSize(cw, ch);
    w = std::max(w, cw);
    h = std::max(h, ch);
  }
  width = std::max(w, record.minWidth);
  height = std::max(h, record.minHeight);
}

// All children get the same rectangle and lie on top of each other.
void DialogMultiBox::Resize(int x, int y, int width, int height) {
  for (auto& c : children) c->Resize(x, y, width, height);
}

DialogPanel::DialogPanel(DialogRecord r) : DialogMultiChild(std::move(r)) {
  gadget = CreateDialogGadget(record, {});
  // Pushed even if no gadget was created, because FinishChildren pops without checking that.
  dialogPanelStack().push_back({gadget, 0});
}

void DialogPanel::FinishChildren() {
  if (gadget) qv::CloseGadgetList();
  if (!dialogPanelStack().empty()) dialogPanelStack().pop_back();
}

// Measures every page, not just the visible one, so that switching tabs needs no new size. The
// fixed 4 and 2 pixels and the tab row come on top of the largest page.
void DialogPanel::CalculateSize(int& width, int& height) {
  int w = 0, h = 0;
  for (auto& c : children) {
    int cw = 0, ch = 0;
    c->RequestSize(cw, ch);
    w = std::max(w, cw);
    h = std::max(h, ch);
  }
  width = std::max(w + 4, record.minWidth);
  height = std::max(h + (gadget ? dialogMetrics().PanelTabRowHeight(gadget) : 0) + 2, record.minHeight);
}

void DialogPanel::Resize(int x, int y, int width, int height) {
  if (!gadget) return;
  // The panel is resized first because the page size asked for below depends on its new size.
  qv::ResizeGadget(gadget, x, y, width, height);
  int iw = 0, ih = 0;
  dialogMetrics().PanelPageSize(gadget, iw, ih);
  for (auto& c : children) c->Resize(0, 0, iw, ih);
}

// ---- grid box ------------------------------------------------------------------------------

DialogGridBox::DialogGridBox(DialogRecord r) : DialogElement(std::move(r)) {
  // The column count is limited to the fixed size of the cell and width arrays, and to at least 1
  // because it is used as a divisor.
  columns = std::clamp(DialogAttributeNumber(record, "COLUMNS", 2), 1, kColumns);
  columnSpacing = DialogAttributeNumber(record, "COLSPACING", 5);
  rowSpacing = DialogAttributeNumber(record, "ROWSPACING", 5);
  const QString c = GetDialogAttribute(record, "COLEXPAND").toUpper();
  if (c == "NO") columnExpand = 2;
  else if (c == "EQUAL") columnExpand = 3;
  else if (itemMode(c, columnItem)) columnExpand = 4;
  else columnExpand = 1;
  // Rows default to no expansion, whereas columns share the spare room unless told otherwise.
  const QString rw = GetDialogAttribute(record, "ROWEXPAND").toUpper();
  if (rw == "YES") rowExpand = 1;
  else if (rw == "EQUAL") rowExpand = 3;
  else if (itemMode(rw, rowItem)) rowExpand = 4;
  else rowExpand = 2;
}

template <class F>
void DialogGridBox::eachChild(F f) const {
  // Goes row by row and visits a spanning child once, at its top left cell; the other cells it
  // covers have no child pointer.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < columns; ++c)
      if (cells[r][c].child) f(r, c, cells[r][c]);
}

void DialogGridBox::AddChild(std::unique_ptr<DialogElement> child) {
  // The search skips cells that an earlier child's span covers. With three columns, a first child
  // with COLSPAN 2 fills cells 0 and 1, and the next child lands in cell 2. Once the grid is full,
  // further children are destroyed.
  int i = next;
  while (i < kRows * columns && (cells[i / columns][i % columns].child || cells[i / columns][i % columns].covered)) ++i;
  if (i >= kRows * columns) return;
  const int row = i / columns, column = i % columns;
  // Spans are cut at the grid's edge: COLSPAN 5 in the second of three columns becomes 2.
  const int colspan = std::min(std::max(DialogAttributeNumber(child->record, "COLSPAN", 1), 1), columns - column);
  const int rowspan = std::min(std::max(DialogAttributeNumber(child->record, "ROWSPAN", 1), 1), kRows - row);
  for (int r = row; r < row + rowspan; ++r)
    for (int c = column; c < column + colspan; ++c) cells[r][c].covered = true;
  Cell& cell = cells[row][column];
  cell.child = child.get();
  cell.columnSpan = colspan;
  cell.rowSpan = rowspan;
  next = i + 1;
  child->parent = this;
  // Ownership sits in this list; the cells hold plain pointers into it, so an element must not
  // leave it while the grid is in use.
  owned.push_back(std::move(child));
}

// The used rows end at the first one that is entirely free. Rows reached only by a ROWSPAN count
// as used. Measuring and layout depend on this number, so the call has to come after the last
// AddChild.
void DialogGridBox::FinishChildren() {
  rows = kRows;
  for (int r = 0; r < kRows; ++r) {
    bool empty = true;
    for (int c = 0; c < columns; ++c) empty = empty && !cells[r][c].child && !cells[r][c].covered;
    if (empty) {
      rows = r;
      break;
    }
  }
}

void DialogGridBox::SetHidden(int state) {
  if (state == 0 && folded) return;
  eachChild([&](int, int, const Cell& cell) { cell.child->SetHidden(state); });
}

DialogElement* DialogGridBox::FindByName(const QString& name) {
  if (record.name == name) return this;
  DialogElement* found = nullptr;
  eachChild([&](int, int, const Cell& cell) {
    // eachChild cannot stop early, so this test keeps the first match and skips the remaining
    // searches.
    if (!found) found = cell.child->FindByName(name);
  });
  return found;
}

void DialogGridBox::UpdateText() {
  eachChild([](int, int, const Cell& cell) { cell.child->UpdateText(); });
}

void DialogGridBox::CalculateSize(int& width, int& height) {
  // Without rows the max_element call below would have an empty range and no element to read.
  if (rows == 0) {
    width = record.minWidth;
    height = record.minHeight;
    return;
  }
  // The widths and heights only ever grow, so a column never narrows during the dialog's life.
  eachChild([&](int r, int c, const Cell& cell) {
    int w = 0, h = 0;
    cell.child->RequestSize(w, h);
    // The first pass sets the tracks from the children that span just one. Spanning children are
    // left for later, when it is known how much room the tracks already give them.
    if (cell.columnSpan == 1) columnWidths[c] = std::max(columnWidths[c], w);
    if (cell.rowSpan == 1) rowHeights[r] = std::max(rowHeights[r], h);
  });
  const int widest = *std::max_element(columnWidths.begin(), columnWidths.begin() + columns);
  const int tallest = *std::max_element(rowHeights.begin(), rowHeights.begin() + rows);
  if (columnExpand == 3) std::fill(columnWidths.begin(), columnWidths.begin() + columns, widest);
  if (rowExpand == 3) std::fill(rowHeights.begin(), rowHeights.begin() + rows, tallest);
  // Widens the tracks under a spanning child until it fits. With widths of 40 and 60, a spacing of
  // 5 and 125 wanted, 20 are missing: mode 1 adds 10 to both, mode 4 gives 20 to the chosen track.
  // Without expansion, or if the chosen track lies outside the span, the last track takes them.
  auto spread = [](int* sizes, int first, int span, int spacing, int mode, int item, int wanted) {
    int s = (span - 1) * spacing;
    for (int k = first; k < first + span; ++k) s += sizes[k];
    if (s >= wanted) return;
    if (mode == 3) {
      for (int k = first; k < first + span; ++k) sizes[k] = std::max(sizes[k], (wanted - (span - 1) * spacing) / span);
    } else if (mode == 1) {
      for (int k = first; k < first + span; ++k) sizes[k] += (wanted - s) / span;
    } else if (mode == 4 && item >= first && item < first + span) {
      sizes[item] += wanted - s;
    } else {
      sizes[first + span - 1] += wanted - s;
    }
  };
  eachChild([&](int r, int c, const Cell& cell) {
    if (cell.columnSpan < 2 && cell.rowSpan < 2) return;
    int w = 0, h = 0;
    // The request is asked for again, as the first pass does not store it per cell.
    cell.child->RequestSize(w, h);
    if (cell.columnSpan >= 2) spread(columnWidths.data(), c, cell.columnSpan, columnSpacing, columnExpand, columnItem, w);
    if (cell.rowSpan >= 2) spread(rowHeights.data(), r, cell.rowSpan, rowSpacing, rowExpand, rowItem, h);
  });
  // The totals include the gaps but not the record minimum; Resize compares them with the space it
  // is given.
  totalWidth = (columns - 1) * columnSpacing;
  for (int c = 0; c < columns; ++c) totalWidth += columnWidths[c];
  totalHeight = (rows - 1) * rowSpacing;
  for (int r = 0; r < rows; ++r) totalHeight += rowHeights[r];
  width = std::max(totalWidth, record.minWidth);
  height = std::max(totalHeight, record.minHeight);
}

void DialogGridBox::Resize(int x, int y, int width, int height) {
  if (rows == 0) return;
  std::array<int, kColumns> cw{};
  std::array<int, kRows> rh{};
  // Divides the available length among the tracks. With requests of 60 and 40 and a total of 105,
  // 125 pixels in mode 1 give 70 and 50. At 84 pixels they shrink to 48 and 32, unless the mode is
  // 3, which ignores the requests.
  auto share = [](int* out, const int* requested, int count, int available, int requestedTotal, int spacing, int mode,
                  int item, bool rounded) {
    if (mode == 3) {
      const int free = available - (count - 1) * spacing;
      // Many columns take the rounded share, so that the last one is not left short.
      const int each = rounded ? int(std::nearbyint(float(free) / float(count))) : free / count;
      for (int k = 0; k < count; ++k) out[k] = each;
    } else if (0 < available && available < requestedTotal) {
      for (int k = 0; k < count; ++k) out[k] = mulDiv(available, requested[k], requestedTotal);
    } else if (mode == 1) {
      for (int k = 0; k < count; ++k) out[k] = requested[k] + (available - requestedTotal) / count;
    } else {
      for (int k = 0; k < count; ++k) out[k] = requested[k] + (mode == 4 && k == item ? available - requestedTotal : 0);
    }
  };
  share(cw.data(), columnWidths.data(), columns, width, totalWidth, columnSpacing, columnExpand, columnItem, columns > 10);
  share(rh.data(), rowHeights.data(), rows, height, totalHeight, rowSpacing, rowExpand, rowItem, false);
  eachChild([&](int r, int c, const Cell& cell) {
    // A cell starts after all earlier tracks and their gaps, and a spanning cell also gets the
    // gaps it crosses. With columns of 50 and a spacing of 5, a child in the second column with
    // span 2 starts at x + 55 and is 105 wide.
    int cx = x + c * columnSpacing, cy = y + r * rowSpacing;
    for (int k = 0; k < c; ++k) cx += cw[k];
    for (int k = 0; k < r; ++k) cy += rh[k];
    int w = cw[c], h = rh[r];
    for (int k = c + 1; k < c + cell.columnSpan; ++k) w += columnSpacing + cw[k];
    for (int k = r + 1; k < std::min(r + cell.rowSpan, rows); ++k) h += rowSpacing + rh[k];
    cell.child->Resize(cx, cy, w, h);
  });
}

// ---- splitter ------------------------------------------------------------------------------

DialogSplitter::DialogSplitter(DialogRecord r) : DialogElement(std::move(r)) {
  vertical = record.flags & 1;
  DialogRecord side;
  side.type = DialogKindContainer;
  for (int& c : containers) {
    c = CreateDialogGadget(side, {});
    // The list is closed at once, so that the second container is not created inside the first.
    if (c) qv::CloseGadgetList();
  }
  gadget = CreateDialogSplitterGadget(record, containers[0], containers[1]);
  auto minimum = [&](const char* name, int attribute) {
    const QString v = GetDialogAttribute(record, name).trimmed().toUpper();
    // -1 marks a minimum that follows the side's request; CalculateSize fills it in once that is
    // known. A number is applied here and not changed again.
    if (v.isEmpty() || v == "REQUEST") return -1;
    const int n = DialogNumber(v, 0);
    if (gadget) qv::SetGadgetAttribute(gadget, attribute, n);
    return n;
  };
  firstMin = minimum("FIRSTMIN", qv::AttributeFirstMinimumSize);
  secondMin = minimum("SECONDMIN", qv::AttributeSecondMinimumSize);
  // Dragging the separator resizes the sides: both are laid out again. The splitter resizes
  // them one after the other, so the second one's size is only right once it has its own.
  for (int c : containers)
    if (c) qv::SetContainerResizeCallback(c, [this] { layoutSides(); });
  // The child built next goes into the first container. AddChild then moves on to the second, so
  // the sides must be built and added one at a time.
  if (containers[0]) qv::OpenGadgetList(containers[0]);
}

// The callbacks hold this pointer, so they are cleared before the object goes away; a later resize
// of a container would otherwise call into a dead splitter.
DialogSplitter::~DialogSplitter() {
  for (int c : containers)
    if (c) qv::SetContainerResizeCallback(c, {});
}

void DialogSplitter::AddChild(std::unique_ptr<DialogElement> child) {
  if (childCount >= 2) return;
  child->parent = this;
  sides[childCount] = std::move(child);
  if (childCount == 0) {
    // The first child is complete, so its container is closed and the second one becomes the
    // parent for the next gadgets.
    if (containers[0]) qv::CloseGadgetList();
    if (containers[1]) qv::OpenGadgetList(containers[1]);
  } else if (containers[1]) {
    qv::CloseGadgetList();
  }
  ++childCount;
}

DialogElement* DialogSplitter::FindByName(const QString& name) {
  if (record.name == name) return this;
  for (auto& s : sides)
    if (s)
      if (DialogElement* found = s->FindByName(name)) return found;
  return nullptr;
}

void DialogSplitter::UpdateText() {
  for (auto& s : sides)
    if (s) s->UpdateText();
}

void DialogSplitter::CalculateSize(int& width, int& height) {
  for (int i = 0; i < 2; ++i) {
    sideWidth[i] = sideHeight[i] = 0;
    if (sides[i]) sides[i]->RequestSize(sideWidth[i], sideHeight[i]);
    const int minimum = i == 0 ? firstMin : secondMin;
    // Set at every measurement, so the separator's limit keeps up with a side whose request has
    // changed.
    if (minimum == -1 && gadget)
      qv::SetGadgetAttribute(gadget, i == 0 ? qv::AttributeFirstMinimumSize : qv::AttributeSecondMinimumSize,
                             vertical ? sideWidth[i] : sideHeight[i]);
  }
  // Extra length between the two sides, added along the split direction. Upright sides of 100 and
  // 150 with that flag clear ask for a width of 254, and the height is that of the taller side.
  const int p = (record.flags & 2) ? 7 : 4;
  if (vertical) {
    width = sideWidth[0] + sideWidth[1] + p;
    height = std::max(sideHeight[0], sideHeight[1]);
  } else {
    width = std::max(sideWidth[0], sideWidth[1]);
    height = sideHeight[0] + sideHeight[1] + p;
  }
  width = std::max(width, record.minWidth);
  height = std::max(height, record.minHeight);
}

// Resizing the gadget gives both containers their new sizes; the layout after it reads them, so
// the order matters.
void DialogSplitter::Resize(int x, int y, int width, int height) {
  if (gadget) qv::ResizeGadget(gadget, x, y, width, height);
  layoutSides();
}

// Reached from Resize and from the container callbacks. The sizes come from the containers rather
// than from the requests, because the separator's position decides them.
void DialogSplitter::layoutSides() {
  for (int i = 0; i < 2; ++i)
    if (sides[i] && containers[i])
      sides[i]->Resize(0, 0, qv::GadgetWidth(containers[i]), qv::GadgetHeight(containers[i]));
}

}  // namespace tw::ide
