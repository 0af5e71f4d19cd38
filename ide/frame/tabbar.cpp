/*
 * Keeps the tabs of a tab bar and works out where they and their parts go, leaving the drawing to
 * others. Methods that change tabs end in PostUpdate, which posts one update event until the next
 * Layout. Layout measures the tabs, wraps or scrolls them, places a dragged tab, and then sets
 * states and rectangles. Neighbouring tabs share one border pixel, so a row is 1 plus the sum of
 * each Length - 1. Selection, hover and drag are plain pointers to the entries, so a tab must
 * leave through RemoveEntry, which clears them.
 */
#include "tabbar.h"

#include <algorithm>
#include <cmath>

namespace tw::ide {

// Starts from the unscaled sizes, so calling it again replaces the factor and doesn't multiply it.
// Halves round up: a factor of 1.5 makes closeSize 20 (from 19.5) and gap 5 (from 4.5).
void TabBarSettings::scale(double f) {
  auto s = [f](int v) { return int(std::lround(v * f)); };
  paddingAlong = s(6);
  paddingAcross = s(5);
  gap = s(3);
  closeSize = s(13);
  checkSize = s(10);
  iconSize = s(16);
  symbolSize = s(5);
}

// Shared by the bars of the process. Sizes are read at each layout, but colours are copied into a
// tab when it is filled, so a later colour change doesn't reach existing tabs.
TabBarSettings& tabBarSettings() {
  static TabBarSettings settings;
  return settings;
}

// Adds red, green and blue separately, stops each at 255 and keeps the alpha of a: 0xFF80F010 plus
// 0x00902020 gives 0xFFFFFF30. Capping per channel keeps a carry out of the neighbouring channel.
std::uint32_t AddColorSaturated(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = a & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= std::uint32_t(std::min<int>(255, int(a >> shift & 255) + int(b >> shift & 255))) << shift;
  return out;
}

// The counterpart with a floor of 0: 0xFF102030 minus 0x00201010 gives 0xFF001020.
std::uint32_t SubtractColorSaturated(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = a & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= std::uint32_t(std::max<int>(0, int(a >> shift & 255) - int(b >> shift & 255))) << shift;
  return out;
}

TabBar::TabBar(TabBarMeasurer& measurer, std::uint32_t attributes, Poster post)
    : Attributes(attributes), measure_(measurer), post_(std::move(post)) {
  NewItem.TextColor = tabBarSettings().textColor;
  NewItem.BackColor = tabBarSettings().faceColor;
}

// Tries a reference as a position, then as a special constant, then as a handle. The entry found
// keeps its address when tabs are moved, but is gone after its removal.
TabBarEntry* TabBar::find(int reference) const {
  const int count = int(items_.size());
  if (reference >= 0 && reference < count) return items_[reference].get();
  switch (reference) {
    case TabBarNewItemRef: return const_cast<TabBarEntry*>(&NewItem);
    case TabBarSelected: return SelectedItem;
    // EventItem is a stored position, and tabs may have been removed since, hence the range check.
    case TabBarEventItem: return EventItem >= 0 && EventItem < count ? items_[EventItem].get() : nullptr;
    default: break;
  }
  for (const auto& item : items_)
    if (item->handle == reference) return item.get();
  return nullptr;
}

TabBarEntry* TabBar::Item(int reference) { return reference == TabBarNone ? nullptr : find(reference); }

int TabBar::HandleOf(int position) const {
  return position >= 0 && position < int(items_.size()) ? items_[position]->handle : 0;
}

// Turns a reference into a position. With three tabs, 2 gives 2 and 3 gives -1; the new-tab and
// none constants come back unchanged.
int TabBar::ItemPosition(int reference) const {
  const int count = int(items_.size());
  if (reference == TabBarEventItem) return EventItem;
  if (reference == TabBarSelected) {
    for (int i = 0; i < count; ++i)
      if (items_[i].get() == SelectedItem) return i;
    return -1;
  }
  if (reference == TabBarNewItemRef || reference == TabBarNone) return reference;
  if (reference >= 0 && reference < count) return reference;
  // Handles are looked for from 1 << 20 up, which keeps them apart from positions.
  if (reference >= (1 << 20)) {
    for (int i = 0; i < count; ++i)
      if (items_[i]->handle == reference) return i;
    return -1;
  }
  // A position at or beyond the count names no item.
  return reference >= 0 ? -1 : 0;
}

// Without a BuildIcons callback the image is used as it is, and the rotated one is cleared so that
// none is left from an earlier image.
void TabBar::setIcons(TabBarEntry& item, int image) {
  if (BuildIcons) {
    BuildIcons(item, image);
  } else {
    item.Image = image;
    item.RotatedImage = 0;
  }
}

int TabBar::indexOf(const TabBarEntry* item) const {
  for (int i = 0; i < int(items_.size()); ++i)
    if (items_[i].get() == item) return i;
  return -1;
}

void TabBar::fill(TabBarEntry& item, const QString& text, int image, int data) {
  // Text stays complete; ShownText is the copy that layout may shorten.
  item.Text = item.ShownText = text;
  setIcons(item, image);
  item.Data = data;
  item.TextColor = tabBarSettings().textColor;
  item.BackColor = tabBarSettings().faceColor;
}

// Inserts before the tab that position names, or appends when it names none. With two tabs,
// position 1 puts the new one between them and returns 1, while TabBarNone appends and returns 2.
// The new-tab constant changes the new tab itself and switches it on.
int TabBar::SetItem(int position, const QString& text, int image, int data) {
  if (position == TabBarNewItemRef) {
    Attributes |= TabBarNewItem;
    fill(NewItem, text, image, data);
    PostUpdate();
    return position;
  }
  auto item = std::make_unique<TabBarEntry>();
  fill(*item, text, image, data);
  // A tab copies the bar's attributes as they are now; later changes reach it through SetAttribute
  // with toItems.
  item->Attributes = Attributes;
  item->handle = nextHandle_++;
  TabBarEntry* before = position == TabBarNone ? nullptr : find(position);
  auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == before; });
  int result = position;
  if (before && before != &NewItem && at != items_.end()) {
    items_.insert(at, std::move(item));
  } else {
    items_.push_back(std::move(item));
    result = int(items_.size()) - 1;
  }
  PostUpdate();
  return result;
}

void TabBar::RemoveItem(int position) {
  if (position == TabBarNewItemRef) {
    Attributes &= ~std::uint32_t(TabBarNewItem);
  } else if (TabBarEntry* item = Item(position); item && item != &NewItem) {
    RemoveEntry(item);
  }
  PostUpdate();
}

// Leaves one tab selected even in multi-select mode, because the marks are cleared first. A
// position that names no tab leaves none selected.
void TabBar::SelectItem(int position) {
  for (auto& item : items_) item->Selected = false;
  if (position != TabBarSelected) {
    TabBarEntry* item = position == TabBarNone || position == TabBarNewItemRef ? nullptr : find(position);
    if (item) SelectEntry(item);
    else SelectedItem = nullptr;
  }
  PostUpdate();
}

void TabBar::SetItemText(int position, const QString& text) {
  if (TabBarEntry* item = Item(position)) item->Text = item->ShownText = text;
  PostUpdate();
}

void TabBar::SetItemImage(int position, int image) {
  if (TabBarEntry* item = Item(position)) setIcons(*item, image);
  PostUpdate();
}

void TabBar::SetItemColor(int position, int kind, std::int64_t color) {
  if (TabBarEntry* item = Item(position)) {
    // -1 asks for the default colour and is compared in 64 bits, so opaque white, 0xFFFFFFFF,
    // isn't mistaken for it. Other colours are made opaque.
    const std::uint32_t opaque = std::uint32_t(color) | 0xFF000000u;
    if (kind == 1) item->TextColor = color == -1 ? tabBarSettings().textColor : opaque;
    if (kind == 2) item->BackColor = color == -1 ? tabBarSettings().faceColor : opaque;
  }
  PostUpdate();
}

void TabBar::SetAttribute(std::uint32_t attribute, int value, bool toItems) {
  switch (attribute) {
    case TabBarTextAlignment: TextAlignment = value; break;
    // The upper limit comes from the last Layout; the next one clamps again with its own.
    case TabBarScrollPosition: ScrollPosition = std::clamp(value, 0, std::max(0, LastScrollPosition)); break;
    case TabBarMaxLength:
      // ItemLength starts from ShownText, so without this reset a text cut under the old limit
      // would stay short under a larger one.
      for (auto& item : items_) item->ShownText = item->Text;
      MaxLength = value;
      break;
    case TabBarMinLength: MinLength = value; break;
    case TabBarCornerRadius: CornerRadius = value; break;
    default: {
      // Accepts a single known bit. A power of two has no bit in common with itself minus one: 4 &
      // 3 is 0, while 6 & 5 is 4, so 6 is refused.
      const bool flag = attribute && !(attribute & (attribute - 1)) && attribute <= TabBarRightToLeft;
      if (!flag) break;
      const std::uint32_t before = Attributes;
      if (value) Attributes |= attribute; else Attributes &= ~attribute;
      if (toItems)
        for (auto& item : items_) {
          if (value) item->Attributes |= attribute; else item->Attributes &= ~attribute;
        }
      if (attribute == TabBarShortenTexts && !value)
        for (auto& item : items_) item->ShownText = item->Text;
      // Leaving multi-select keeps the mark of the main selection alone.
      if (attribute == TabBarMultiSelect && !value) {
        for (auto& item : items_) item->Selected = false;
        if (SelectedItem) SelectedItem->Selected = true;
      }
      // Runs on a real change only, so setting the same value twice doesn't turn the icons twice.
      // RowCount 0 makes the next Layout report the height again, as it finds at least one row.
      if ((attribute == TabBarMirrored || attribute == TabBarVertical) && before != Attributes) {
        RowCount = 0;
        if (RotateIcon) {
          for (auto& item : items_) RotateIcon(*item);
          RotateIcon(NewItem);
        }
      }
      break;
    }
  }
  PostUpdate();
}

// Makes item the main selection, or clears it for null. The tab selected before is remembered in
// the new one, which forms a chain that UnselectEntry follows back when a tab closes.
void TabBar::SelectEntry(TabBarEntry* item) {
  if (!(Attributes & TabBarMultiSelect))
    for (auto& other : items_) other->Selected = false;
  if (item) {
    item->Selected = true;
    // Without this test, selecting the same tab again would make it its own predecessor.
    if (SelectedItem != item) item->PreviousSelected = SelectedItem;
    EnsureVisible = true;
  }
  SelectedItem = item;
}

// Takes item out of the chain of earlier selections: if C remembers B and B remembers A, C now
// remembers A. A tab that would come to remember itself gets null. If item was the main selection,
// its predecessor takes over.
void TabBar::UnselectEntry(TabBarEntry* item) {
  item->Selected = false;
  for (auto& other : items_)
    if (other->PreviousSelected == item)
      other->PreviousSelected = item->PreviousSelected == other.get() ? nullptr : item->PreviousSelected;
  if (SelectedItem == item) {
    SelectedItem = item->PreviousSelected;
    if (SelectedItem) SelectedItem->Selected = true;
  }
}

void TabBar::RemoveEntry(TabBarEntry* item) {
  // These would point to freed memory once the entry is erased.
  for (TabBarEntry** ref : {&HoverItem, &HoverCloseItem, &HoverCheckBoxItem, &PressedItem, &PressedCloseItem,
                            &PressedCheckBoxItem, &MovingItem, &MoveCandidate, &EditItem})
    if (*ref == item) *ref = nullptr;
  if (FreeIcons) FreeIcons(*item);
  const bool hadSelection = SelectedItem != nullptr;
  UnselectEntry(item);
  auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
  if (at == items_.end()) return;
  // With no predecessor to return to, the tab to the right is selected, or the left one at the end
  // of the bar. This comes before the erase because the neighbours are found from the leaving
  // tab's place.
  if (hadSelection && !SelectedItem) {
    if (at + 1 != items_.end()) SelectEntry((at + 1)->get());
    else if (at != items_.begin()) SelectEntry((at - 1)->get());
  }
  items_.erase(at);
}

// The target is the index after the move: in A B C D, moving 0 to 2 gives B C A D. Equal or
// invalid indices change nothing and post no update.
void TabBar::MoveItem(int from, int to) {
  const int count = int(items_.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  auto moved = std::move(items_[std::size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(moved));
  PostUpdate();
}

// Several edits in a row lead to one event. The flag is cleared at the end of Layout, so the
// receiver must run it or no further update is posted.
void TabBar::PostUpdate() {
  if (UpdatePending) return;
  UpdatePending = true;
  if (post_) post_(TabBarEvent_Update, -1);
}

// A repeat event moves the scroll position by one tab, within the range found by the last Layout.
void TabBar::HandleEvent(int type, int datum) {
  if (type > TabBarEvent_Update) EventItem = datum;
  if (type == TabBarEvent_Repeat) {
    if (std::uint32_t(datum) == TabBarBackArrow && ScrollPosition > 0) --ScrollPosition;
    if (std::uint32_t(datum) == TabBarForwardArrow && ScrollPosition < LastScrollPosition) ++ScrollPosition;
  }
}

bool TabBar::showsClose(const TabBarEntry& item) const {
  return (item.Attributes & TabBarCloseButtons) || ((item.Attributes & TabBarCloseOnSelected) && item.Selected);
}

// The length left for tabs after margins, new tab, arrows and list button. It reads the arrow bits
// and NewItem.Length, so both must be current. A bar of 400 with margin 6 and a new tab of 30
// leaves 400 - 12 - 29 = 359.
int TabBar::LineLength(bool withNewItem) const {
  const auto& s = tabBarSettings();
  int length = barLength_ - 2 * s.margin;
  if ((Attributes & TabBarNewItem) && withNewItem) length -= NewItem.Length - 1;
  if (Attributes & TabBarBackArrow) length -= s.arrowLength;
  if (Attributes & TabBarForwardArrow) {
    length -= s.arrowLength;
    if (Attributes & TabBarNewItem) length -= s.margin;
  }
  if (Attributes & TabBarListButton) length -= s.listSize;
  return length;
}

// Measures a tab and, if it exceeds MaxLength, also rewrites its ShownText. MinLength is tested
// first, and the new tab is held to neither limit.
int TabBar::ItemLength(TabBarEntry& item) {
  const auto& s = tabBarSettings();
  const bool vertical = Attributes & TabBarVertical;
  auto width = [&](const QString& text) {
    const int w = measure_.textWidth(text);
    return vertical ? int(std::lround(w * 1.05)) : w;
  };
  int extra = 2 * s.paddingAlong;
  if (showsClose(item)) extra += s.closeSize + s.gap - 4;
  if (item.Attributes & TabBarCheckBoxes) extra += s.checkSize + s.gap;
  if (item.Image) extra += s.iconSize + (item.ShownText.isEmpty() ? 0 : s.gap);
  else if (&item == &NewItem && item.Text.isEmpty()) extra += 16;
  const int t = width(item.ShownText);
  if (&item == &NewItem) return t + extra;
  if (t + extra < MinLength) return MinLength;
  if (t + extra <= MaxLength) return t + extra;
  int n = int(item.Text.size());
  int w = t;
  // Cuts the full text one character at a time until it fits with its dots, but keeps at least one
  // character even when that is still too long.
  while (n > 1) {
    w = width(item.Text.left(n - 1) + "..");
    --n;
    if (w + extra <= MaxLength) break;
  }
  item.ShownText = item.Text.left(n) + "..";
  return w + extra;
}

// Takes characters from whichever tab is longest until the row fits, so short names stay readable.
// Returns the row length reached, which can still be too long.
int TabBar::ShortenTexts() {
  struct Candidate {
    TabBarEntry* item;
    int chars;
  };
  std::vector<Candidate> candidates;
  // Tabs of 50 and 40 give 1 + 49 + 39 = 89, as they share one pixel.
  int total = 1;
  for (auto& item : items_) {
    item->ShownText = item->Text;
    item->Length = ItemLength(*item);
    total += item->Length - 1;
    // The tab being edited counts towards the total but keeps its text.
    if (item.get() == EditItem) continue;
    Candidate c{item.get(), int(item->Text.size())};
    auto at = std::find_if(candidates.begin(), candidates.end(),
                           [&](const Candidate& o) { return o.item->Length < c.item->Length; });
    candidates.insert(at, c);
  }
  while (total > AvailableLength && !candidates.empty()) {
    Candidate c = candidates.front();
    candidates.erase(candidates.begin());
    // A tab down to three characters or MinLength isn't put back in the list, so the loop comes to
    // an end.
    if (c.chars <= 3 || c.item->Length <= MinLength) continue;
    --c.chars;
    c.item->ShownText = c.item->Text.left(c.chars) + "..";
    const int old = c.item->Length;
    c.item->Length = ItemLength(*c.item);
    total += c.item->Length - old;
    // Goes back in by length, ahead of equals, to keep the longest at the front.
    auto at = std::find_if(candidates.begin(), candidates.end(),
                           [&](const Candidate& o) { return o.item->Length <= c.item->Length; });
    candidates.insert(at, c);
  }
  return total;
}

// Recomputes the whole bar, and the order matters: lengths, rows or scrolling, the dragged tab,
// states, then rectangles, which need the final positions. thickness is the bar's present size
// across, which may differ from what the rows need.
void TabBar::Layout(int barLength, int thickness, bool leftButtonHeld) {
  const auto& s = tabBarSettings();
  barLength_ = barLength;
  thickness_ = thickness;
  wantedThickness_ = 0;
  // LineLength subtracts the arrows, so they start switched off and come back if the tabs
  // overflow.
  Attributes &= ~std::uint32_t(TabBarBackArrow | TabBarForwardArrow);
  // Set once and then kept. A thickness below 2 is taken as a bar without a size yet, and the font
  // gives the height; otherwise the bar is taken to hold one row.
  if (TabHeight == 0)
    TabHeight = thickness < 2 ? measure_.textHeight("|") + 2 * s.paddingAcross : thickness - s.margin;
  const bool withNew = Attributes & TabBarNewItem;
  if (withNew) {
    NewItem.Length = ItemLength(NewItem);
    NewItem.Row = 0;
  }
  const int count = int(items_.size());
  int rows = 1;

  if (Attributes & TabBarMultiline) {
    AvailableLength = LineLength(true);
    ScrollPosition = 0;
    int total = 1;
    for (auto& item : items_) {
      item->Row = 0;
      item->Visible = true;
      item->Length = ItemLength(*item);
      total += item->Length - 1;
    }
    std::vector<int> rowLength{1};
    if (total > AvailableLength) {
      // The new tab sits behind the last tab, so rows before the last one may use its space as
      // well.
      const int roomWithout = LineLength(false);
      const int roomWith = LineLength(true);
      for (int i = 0; i < count; ++i) {
        TabBarEntry& item = *items_[i];
        const int room = i == count - 1 ? roomWith : roomWithout;
        // A row takes at least one tab however long it is; otherwise an oversized tab would leave
        // an empty row before it.
        const bool rowHasItem = i > 0 && items_[i - 1]->Row == int(rowLength.size()) - 1;
        if (rowHasItem && rowLength.back() + item.Length - 1 > room) rowLength.push_back(1);
        item.Row = int(rowLength.size()) - 1;
        rowLength.back() += item.Length - 1;
      }
      if (rowLength.size() >= 2) {
        const int last = int(rowLength.size()) - 1;
        for (int r = 0, i = 0; r <= last; ++r) {
          int n = 0;
          for (int j = i; j < count && items_[j]->Row == r; ++j) ++n;
          for (; n > 0; ++i, --n) {
            // The share is worked out anew for each tab, so the rounding is spread and the row
            // ends exactly at the edge: 10 spare pixels over three tabs go out as 3, 3 and 4.
            const int share = (roomWithout - rowLength[r]) / n;
            // The last row isn't stretched, but a negative share still shrinks it.
            if (r == last && share >= 0) continue;
            items_[i]->Length += share;
            rowLength[r] += share;
          }
        }
      }
    } else {
      rowLength[0] = total;
    }
    int running = s.margin, row = 0;
    for (auto& item : items_) {
      if (item->Row != row) {
        row = item->Row;
        running = s.margin;
      }
      item->Position = running;
      running += item->Length - 1;
    }
    rows = int(rowLength.size());
    rowLengths_ = rowLength;
    if (withNew) {
      NewItem.Row = rows - 1;
      NewItem.Position = s.margin + rowLength.back() - 1;
      // No room behind the last tab: that tab gets the full line and the new tab moves to a row of
      // its own.
      if (count > 0 && rowLength.back() > LineLength(true)) {
        items_.back()->Length = LineLength(false);
        NewItem.Row = rows;
        NewItem.Position = s.margin;
        ++rows;
      }
    }
    UsedLength = rowLength.back();
  } else {
    AvailableLength = LineLength(true);
    if (Attributes & TabBarShortenTexts) {
      if (ShortenTexts() <= AvailableLength) ScrollPosition = 0;
    }
    UsedLength = 1;
    for (auto& item : items_) {
      item->Length = ItemLength(*item);
      item->Row = 0;
      UsedLength += item->Length - 1;
    }
    // The arrows take up space themselves, so the room is measured again once they are on.
    if (UsedLength > AvailableLength) {
      Attributes |= TabBarBackArrow | TabBarForwardArrow;
      AvailableLength = LineLength(true);
    }
    auto span = [&](int from, int to) {  // row length of items from..to
      int length = 1;
      for (int i = from; i <= to; ++i) length += items_[i]->Length - 1;
      return length;
    };
    // Finds the earliest first tab from which the rest still fits. From position 1 on, a fade on
    // the left costs room. Five tabs of 101, 310 pixels of room and a fade of 10: tabs 3 and 4
    // need 201, within 300, but starting at 2 needs 301, so the result is 3.
    LastScrollPosition = count > 0 ? count - 1 : 0;
    while (LastScrollPosition > 0) {
      const int earlier = LastScrollPosition - 1;
      if (span(earlier, count - 1) > AvailableLength - (earlier >= 1 ? s.fadeLength : 0)) break;
      LastScrollPosition = earlier;
    }
    int selected = -1;
    for (int i = 0; i < count; ++i)
      if (items_[i].get() == SelectedItem) selected = i;
    // Brings a newly selected tab into view, back to it if it lies to the left, or forward until
    // its end fits between the fades.
    if (EnsureVisible && selected >= 0) {
      if (ScrollPosition >= selected) {
        ScrollPosition = selected;
      } else {
        auto fades = [&] {
          return (ScrollPosition >= 1 ? s.fadeLength : 0) + (ScrollPosition < LastScrollPosition ? s.fadeLength : 0);
        };
        while (ScrollPosition < LastScrollPosition && span(ScrollPosition, selected) > AvailableLength - fades())
          ++ScrollPosition;
      }
    }
    // Applies to one layout, so later scrolling by the user isn't undone.
    EnsureVisible = false;
    // Tabs may have been removed or widened since the position was set.
    ScrollPosition = std::clamp(ScrollPosition, 0, LastScrollPosition);
    if (ScrollPosition >= 1) AvailableLength -= s.fadeLength;
    if (ScrollPosition < LastScrollPosition) AvailableLength -= s.fadeLength;

    const bool arrows = Attributes & TabBarBackArrow;
    int start = s.margin;
    if (arrows) start += s.arrowLength + (ScrollPosition > 0 ? s.fadeLength : 0);
    for (int i = 0; i < std::min(ScrollPosition, count); ++i) {
      TabBarEntry& item = *items_[i];
      // The tab just before the first stays visible so that it can show through the left fade;
      // those further back are parked far outside.
      item.Visible = i == ScrollPosition - 1;
      item.Position = item.Visible ? start - item.Length + 1 : -65535;
    }
    int used = 0, stopped = -1;
    for (int i = ScrollPosition; i < count; ++i) {
      TabBarEntry& item = *items_[i];
      item.Visible = true;
      item.Position = start + used;
      // The first tab that doesn't fit is still placed and shown, cut off by the edge.
      if (used + item.Length - 1 > AvailableLength) {
        stopped = i;
        break;
      }
      used += item.Length - 1;
    }
    if (arrows) {
      int hideFrom = count;
      // One more tab is placed behind the cut one, so the fade has something under it even when
      // the cut tab ends early.
      if (stopped >= 0 && stopped < count - 1) {
        TabBarEntry& next = *items_[stopped + 1];
        next.Visible = true;
        next.Position = items_[stopped]->Position + items_[stopped]->Length - 1;
        hideFrom = stopped + 2;
      }
      for (int i = hideFrom; i < count; ++i) {
        items_[i]->Visible = false;
        items_[i]->Position = 65535;
      }
      // With arrows the new tab stays fixed near the end of the bar; without them it follows the
      // last tab.
      NewItem.Position = barLength - NewItem.Length - s.margin / 2 - (Attributes & TabBarListButton ? s.listSize : 0);
    } else {
      NewItem.Position = start + used;
    }
    UsedLength = start + used - s.margin + 1;
    rowLengths_ = {UsedLength};
  }

  if (MovingItem) {
    // The dragged tab follows the mouse, eased over the last 24 pixels.
    const double m = Attributes & TabBarRightToLeft ? barLength - MouseX : MouseX;
    const double target = m - MovingItem->Length / 2;
    const double distance = std::abs(MovingItem->Position - target);
    if (distance > 24) {
      MovingItem->Position = int(std::lround(target));
    } else {
      // Position is at this point the tab's own slot, so a small drag barely moves it: 12 pixels
      // away gives a weight of 0.25 and a shift of 3, and from 24 pixels on it follows the mouse
      // fully.
      const double w = (distance / 24) * (distance / 24);
      MovingItem->Position = int(std::lround((1 - w) * MovingItem->Position + w * target));
    }
    const bool arrows = Attributes & TabBarBackArrow;
    if (!arrows) MovingItem->Position = std::max(MovingItem->Position, s.margin);
    else if (ScrollPosition == 0) MovingItem->Position = std::max(MovingItem->Position, s.margin + s.arrowLength);
    // The end limit applies when nothing is left to scroll to; otherwise the tab may be dragged
    // beyond it.
    if (!(Attributes & TabBarForwardArrow) || ScrollPosition >= LastScrollPosition) {
      const int row = std::clamp(MovingItem->Row, 0, int(rowLengths_.size()) - 1);
      MovingItem->Position = std::min(MovingItem->Position, rowLengths_[row] + s.margin - MovingItem->Length);
    }
  }

  // The height isn't changed while the left button is down, so the bar doesn't jump during a drag.
  // RowCount keeps its old value then, and a later Layout reports the change.
  if (rows != RowCount && !leftButtonHeld) {
    wantedThickness_ = rows * TabHeight + s.margin;
    if (post_) post_(TabBarEvent_HeightChanged, -1);
    RowCount = rows;
  }

  // The first match wins: disabled -1, dragged 3, selected 2, under the mouse 1, otherwise 0.
  for (auto& item : items_) {
    if (item->Disabled) item->State = -1;
    else if (item.get() == MovingItem) item->State = 3;
    else if (item.get() == SelectedItem || item->Selected) item->State = 2;
    else if (item.get() == HoverItem) item->State = 1;
    else item->State = 0;
  }
  NewItem.State = HoverItem == &NewItem ? 1 : 0;
  for (int i = 0; i < count; ++i) geometry(*items_[i], i, barLength, thickness);
  if (withNew) geometry(NewItem, -1, barLength, thickness);

  const bool rtl = Attributes & TabBarRightToLeft;
  // Positions run from the reading start, so right-to-left bars mirror them.
  auto along = [&](int v) { return rtl ? barLength - v : v; };
  ButtonCentreAcross = Attributes & TabBarMirrored ? (thickness - s.margin) / 2 : (thickness + s.margin) / 2;
  BackArrowCentre = along(s.arrowLength / 2);
  ListButtonCentre = along(barLength - s.listSize / 2);
  ForwardArrowCentre = along(barLength - s.arrowLength / 2 - (withNew ? NewItem.Length + s.margin : 0) -
                             (Attributes & TabBarListButton ? s.listSize : 0));
  // Edits from here on post an update again.
  UpdatePending = false;
}

// Turns Position, Length and Row into a rectangle and places the parts inside it. Row 0 lies at
// the bottom unless the bar is mirrored: thickness 50, TabHeight 20 and row 1 give y = 50 - 40 =
// 10.
void TabBar::geometry(TabBarEntry& item, int index, int barLength, int thickness) {
  const auto& s = tabBarSettings();
  const bool mirrored = Attributes & TabBarMirrored;
  const bool rtl = Attributes & TabBarRightToLeft;
  TabBarRect r;
  r.width = item.Length;
  r.height = TabHeight + 1;
  r.x = rtl ? barLength - item.Position - item.Length : item.Position;
  r.y = mirrored ? TabHeight * item.Row : thickness - TabHeight * (item.Row + 1);
  // A selected tab is taller by the margin, away from the edge its row is counted from.
  if (item.Selected) {
    r.height += s.margin;
    if (!mirrored) r.y -= s.margin;
  }
  const bool close = showsClose(item);
  const bool check = item.Attributes & TabBarCheckBoxes;
  const bool icon = item.Image != 0;
  // Subtracts the same paddings and parts that ItemLength added, so a change to one needs the
  // other.
  int inner = item.Length - 2 * s.paddingAlong;
  if (close) inner -= s.closeSize + s.gap - 4;
  if (check) inner -= s.checkSize + s.gap;
  if (icon) inner -= s.iconSize + s.gap;
  const int textWidth = measure_.textWidth(item.ShownText);
  const int textHeight = measure_.textHeight("|");
  item.closeY = r.y + (r.height - s.closeSize) / 2;
  item.checkY = r.y + (r.height - s.checkSize) / 2;
  item.iconY = r.y + (r.height - s.iconSize) / 2;
  item.textY = int(std::lround(r.y + (r.height - textHeight) / 2.0));
  // TextAlignment -1, 0 and 1 put none, half or all of the spare room before the text: 20 spare
  // pixels shift it by 0, 10 or 20.
  const double share = (inner - textWidth) * (TextAlignment + 1) / 2.0;
  if (!rtl) {
    item.closeX = r.x + r.width - s.closeSize - s.paddingAlong + 3;
    item.iconX = r.x + s.paddingAlong;
    item.textX = int(std::lround(r.x + s.paddingAlong + share)) + (icon ? s.iconSize + s.gap : 0) +
                 (check ? s.checkSize + s.gap : 0);
    item.checkX = item.textX - s.checkSize - s.gap;
  } else {
    item.closeX = r.x + s.paddingAlong - 3;
    item.iconX = r.x + r.width - s.iconSize - s.paddingAlong;
    item.textX = int(std::lround(r.x + r.width - textWidth - s.paddingAlong - share)) -
                 (icon ? s.iconSize + s.gap : 0) - (check ? s.checkSize + s.gap : 0);
    item.checkX = item.textX + textWidth + s.gap;
  }
  // A selected tab also widens by half a margin on each side, except towards a neighbour that is
  // selected too, so that the two don't overlap further. In right-to-left bars the left neighbour
  // has the next higher index. The new tab, with index -1, is left out.
  if (item.Selected && index >= 0) {
    const int count = int(items_.size());
    auto selectedAt = [&](int i) { return i >= 0 && i < count && items_[i]->Selected; };
    const int before = rtl ? index + 1 : index - 1;
    const int after = rtl ? index - 1 : index + 1;
    if (!selectedAt(before)) {
      r.x -= s.margin / 2;
      r.width += s.margin / 2;
    }
    if (!selectedAt(after)) r.width += s.margin / 2;
  }
  item.Rect = r;
}

}  // namespace tw::ide
