// The tab bar's mouse and keyboard input, its in-place renaming and the auto-repeat thread.
#include "tabbar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace tw::ide {
namespace {

// Applies one input record at a time to the bar's state. HandleInput maps the pointer into bar
// coordinates, finds what lies under it, acts on presses and releases, passes the record to
// HandleEditing and finishes with a drag step; events leave through post_. The hit tests read
// rectangles and centres stored in the bar beforehand, so it has to be laid out before input
// arrives. A pressed arrow or a drag on a bar with arrows registers the bar in one shared state,
// which the repeat thread polls and reads under a mutex.
constexpr int kKeyBack = 8, kKeyReturn = 13, kKeyEscape = 27, kKeyEnd = 35, kKeyHome = 36, kKeyLeft = 37,
              kKeyRight = 39, kKeyDelete = 46, kKeyC = 67, kKeyV = 86;

// Everything but keys and characters counts, so the wheel, leaving and losing focus do too.
bool isMouse(int type) { return type != TabInputKeyDown && type != TabInputKeyUp && type != TabInputCharacter; }

}  // namespace

// One state serves all bars, so a single bar repeats at a time; a later press on another bar
// replaces the pointer.
TabRepeatState& tabRepeat() {
  static TabRepeatState state;
  return state;
}

TabRepeatThread& tabRepeatThread() {
  static TabRepeatThread thread;
  return thread;
}

// A second call while the thread runs is ignored and keeps the first callbacks. The callbacks and
// stop_ are set before the thread is created, because run() reads them at once.
void TabRepeatThread::Start(Post post, Sleep sleep) {
  if (thread_.joinable()) return;
  post_ = std::move(post);
  sleep_ = sleep ? std::move(sleep) : Sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  stop_ = false;
  thread_ = std::thread([this] { run(); });
}

// Blocks until run() notices stop_, which it tests only between sleeps: up to 250 ms with the
// default sleep.
void TabRepeatThread::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void TabRepeatThread::run() {
  TabRepeatState& r = tabRepeat();
  while (!stop_) {
    // A cheap look without the mutex decides whether to wake up.
    if (!r.bar.load(std::memory_order_acquire)) {
      sleep_(50);
      continue;
    }
    // With the 50 ms poll, the first repeat comes about 250 to 300 ms after a press. A click
    // released sooner finds bar null below and posts nothing.
    sleep_(250);
    while (!stop_) {
      {
        // The mutex keeps bar and direction consistent and makes a release wait until bar has been
        // read. post_ runs with it held, so it must not wait for HandleInput, which takes the same
        // mutex.
        std::lock_guard lock(r.mutex);
        TabBar* bar = r.bar.load();
        if (!bar) break;
        post_(bar->Window, bar->Gadget, r.direction);
      }
      sleep_(150);
    }
  }
}

// Along is counted from the bar's start, whichever way it runs. In an unmirrored vertical bar 300
// long, y 299 gives along 0 and y 0 gives 299.
void TabBar::ToBarCoordinates(int x, int y, int& along, int& across) const {
  if (Attributes & TabBarVertical) {
    // A vertical bar runs from the bottom unless it is mirrored.
    along = Attributes & TabBarMirrored ? y : barLength_ - 1 - y;
    across = x;
  } else {
    along = x;
    across = y;
  }
}

// Works on the stored bar coordinates, not canvas ones. A negative size extends backwards: x 100
// with width -20 covers 80 to 99. The far edge is excluded.
bool TabBar::HitTest(int x, int y, int width, int height) const {
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  return MouseX >= x && MouseX < x + width && MouseY >= y && MouseY < y + height;
}

void TabBar::HandleInput(const TabBarInput& in) {
  const auto& s = tabBarSettings();
  ToBarCoordinates(in.x, in.y, MouseX, MouseY);
  MovedFlag = false;
  EventItem = -1;
  HoverItem = HoverCloseItem = HoverCheckBoxItem = nullptr;
  HoverButton = 0;
  const bool down = in.type == TabInputLeftDown, up = in.type == TabInputLeftUp;

  // During a drag HoverItem stays null, so the item block below is skipped and dragStep alone
  // handles the movement.
  if (!MovingItem && isMouse(in.type) && in.type != TabInputMouseLeave) {
    for (auto& item : items_) {
      const TabBarRect& r = item->Rect;
      if (item->Visible && HitTest(r.x, r.y, r.width - 1, r.height - 1)) HoverItem = item.get();
    }
    const TabBarRect& n = NewItem.Rect;
    if ((Attributes & TabBarNewItem) && HitTest(n.x, n.y, n.width, n.height)) HoverItem = &NewItem;
  }

  const bool arrows = Attributes & TabBarBackArrow;
  if (arrows) {
    // A turn past either end stops there: position 2 with wheel 3 gives 0. std::clamp requires
    // that LastScrollPosition is not negative.
    if (in.type == TabInputWheel) ScrollPosition = std::clamp(ScrollPosition - in.wheel, 0, LastScrollPosition);
    TabRepeatState& r = tabRepeat();
    std::lock_guard lock(r.mutex);
    r.direction = 0;
    for (std::uint32_t arrow : {std::uint32_t(TabBarBackArrow), std::uint32_t(TabBarForwardArrow)}) {
      const int centre = arrow == TabBarBackArrow ? BackArrowCentre : ForwardArrowCentre;
      if (!HitTest(centre - s.arrowLength / 2, ButtonCentreAcross - s.listSize / 2, s.arrowLength, s.listSize)) continue;
      HoverButton = arrow;
      // The button takes the pointer from any tab beneath it, so a press here cannot also select
      // or drag that tab.
      HoverItem = nullptr;
      r.direction = arrow;
      if (down) {
        PressedButton = arrow;
        r.bar = this;
      } else if (up && PressedButton == arrow) {
        // A press only arms the arrow; the step is taken on release, and only over the same arrow.
        if (arrow == TabBarBackArrow && ScrollPosition > 0) --ScrollPosition;
        if (arrow == TabBarForwardArrow && ScrollPosition < LastScrollPosition) ++ScrollPosition;
      }
    }
  }

  if ((Attributes & TabBarListButton) &&
      HitTest(ListButtonCentre - s.listSize / 2, ButtonCentreAcross - s.listSize / 2, s.listSize, s.listSize)) {
    HoverButton = TabBarListButton;
    HoverItem = nullptr;
    if (down) PressedButton = TabBarListButton;
    else if (up && PressedButton == TabBarListButton && post_) post_(TabBarEvent_ListButton, -1);
  }

  if (TabBarEntry* item = HoverItem) {
    const bool isNew = item == &NewItem;
    const int position = isNew ? TabBarNewItemRef : indexOf(item);
    // These keep a press on the close or check box from also selecting the tab or making it a drag
    // candidate.
    bool closePressed = false, checkPressed = false;
    if (!isNew && showsClose(*item) && item != EditItem && HitTest(item->closeX, item->closeY, s.closeSize, s.closeSize)) {
      HoverCloseItem = item;
      if (down) {
        PressedCloseItem = item;
        closePressed = true;
      } else if (up && PressedCloseItem == item) {
        EventItem = position;
        if (post_) post_(TabBarEvent_CloseItem, position);
      }
    }
    if (!isNew && (item->Attributes & TabBarCheckBoxes) && !item->Disabled && item != EditItem &&
        HitTest(item->checkX, item->checkY, s.checkSize, s.checkSize)) {
      HoverCheckBoxItem = item;
      if (down) {
        PressedCheckBoxItem = item;
        checkPressed = true;
      } else if (up && PressedCheckBoxItem == item) {
        EventItem = position;
        if (post_) post_(TabBarEvent_CheckBox, position);
        item->Checked = !item->Checked;
      }
    }
    EventItem = position;
    if (down) {
      PressedItem = item;
      if (isNew) {
        if (post_) post_(TabBarEvent_NewItem, TabBarNewItemRef);
      } else if (!closePressed && !checkPressed) {
        if (!item->Disabled) {
          if ((Attributes & TabBarMultiSelect) && (in.modifiers & kTabControl)) {
            if (item->Selected) UnselectEntry(item);
            else SelectEntry(item);
            if (post_) post_(TabBarEvent_Selected, position);
          } else {
            for (auto& other : items_) other->Selected = false;
            // Compared before SelectEntry runs, so pressing the tab that is already SelectedItem
            // posts nothing.
            if (item != SelectedItem && post_) post_(TabBarEvent_Selected, position);
            SelectEntry(item);
          }
        }
        if (!(Attributes & TabBarFixedOrder) && !EditItem) {
          MoveCandidate = item;
          PressX = MouseX;
          PressY = MouseY;
        }
      }
    }
    if (in.type == TabInputMiddleDown) PressedItem = item;
    if (in.type == TabInputMiddleUp && PressedItem == item && !isNew && item != EditItem) {
      if (post_) post_(TabBarEvent_CloseItem, position);
      MovingItem = MoveCandidate = nullptr;
    }
    // Movement must exceed 4 on one axis, so a slightly shaky click stays a click: pressed at 100,
    // 104 does nothing and 105 starts the drag.
    if (in.type == TabInputMouseMove && MoveCandidate &&
        (std::abs(MouseX - PressX) > 4 || std::abs(MouseY - PressY) > 4)) {
      MovingItem = MoveCandidate;
      if (arrows) {
        // The earlier lock ended with its block, so taking the mutex again is possible here. The
        // thread then posts the current direction: an arrow while the pointer is on one, otherwise
        // 0.
        std::lock_guard lock(tabRepeat().mutex);
        tabRepeat().bar = this;
      }
    }
    if (in.type == TabInputLeftDoubleClick && (Attributes & TabBarEditable) && !item->Disabled && !isNew) {
      EditItem = item;
      // Kept so that Escape can restore it. HandleEditing receives this same double click below
      // and selects the whole text.
      OriginalText = item->Text;
    }
  }
  // Has to follow the middle-release test above, which compares PressedItem; a release elsewhere
  // still forgets the press.
  if (in.type == TabInputMiddleUp) PressedItem = nullptr;

  HandleEditing(in);

  // Cleared last, since the release branches above compare against these fields. The shared
  // pointer is dropped only if it is this bar's own.
  if (up) {
    PressedCloseItem = PressedCheckBoxItem = MovingItem = MoveCandidate = nullptr;
    PressedButton = 0;
    std::lock_guard lock(tabRepeat().mutex);
    if (tabRepeat().bar == this) tabRepeat().bar = nullptr;
  }
  if (in.type == TabInputMouseLeave) HoverItem = MovingItem = MoveCandidate = nullptr;
  if ((HoverButton == TabBarBackArrow && ScrollPosition == 0) ||
      (HoverButton == TabBarForwardArrow && ScrollPosition >= LastScrollPosition))
    HoverButton = 0;
  if (MovingItem) dragStep();
}

// Moves the dragged tab past its neighbours by swapping both list order and positions, so the next
// comparison works without a new layout.
void TabBar::dragStep() {
  const auto& s = tabBarSettings();
  EventItem = MovingItem->handle;
  const int coordinate = Attributes & TabBarRightToLeft ? barLength_ - MouseX : MouseX;
  int f = coordinate;
  if ((Attributes & TabBarMultiline) && TabHeight > 0 && RowCount > 0) {
    // Rows count from the bottom unless mirrored. With 3 rows of height 20 and the pointer 5 past
    // the margin, 3 - 0.25 floors to row 2; with AvailableLength 400, f becomes 800 plus the
    // coordinate.
    const double rows = double(MouseY - s.margin) / TabHeight;
    int row = int(std::floor(Attributes & TabBarMirrored ? rows : RowCount - rows));
    row = std::clamp(row, 0, RowCount - 1);
    f = row * AvailableLength + coordinate;
  }
  int index = indexOf(MovingItem);
  if (index < 0) return;
  // Lays the rows end to end, on the same scale as f.
  auto along = [&](const TabBarEntry& item) { return item.Position + item.Row * AvailableLength; };
  const int count = int(items_.size());
  while (index + 1 < count && along(*items_[index + 1]) < f) {
    TabBarEntry& passed = *items_[index + 1];
    passed.Position = MovingItem->Position;
    MovingItem->Position = passed.Position + passed.Length;
    std::swap(items_[index], items_[index + 1]);
    ++index;
    MovedFlag = true;
    EventItem = index;
  }
  // Skipped after a forward move, so one input cannot move the tab both ways.
  if (!MovedFlag) {
    while (index - 1 >= 0 && index - 1 >= ScrollPosition - 1) {
      TabBarEntry& passed = *items_[index - 1];
      // The shorter length prevents flicker. Dragging a tab of 50 back over one of 80 at 0 waits
      // for f below 50; swapping at 60 would put the neighbour at 50, and the forward loop would
      // swap them again.
      if (!(f < along(passed) + std::min(passed.Length, MovingItem->Length))) break;
      MovingItem->Position = passed.Position;
      passed.Position = MovingItem->Position + MovingItem->Length;
      std::swap(items_[index], items_[index - 1]);
      --index;
      MovedFlag = true;
      EventItem = index;
    }
  }
  if (MovedFlag && post_) post_(TabBarEvent_Moved, EventItem);
}

// Measures every prefix, longest first, and keeps the closest. A tie goes to the longer one: text
// at 10 with prefix widths 0 and 8 and the pointer at 14 gives 1. EditItem must be set.
int TabBar::nearestBoundary() const {
  const TabBarEntry& item = *EditItem;
  int best = 0, bestDistance = -1;
  for (int n = int(item.Text.size()); n >= 0; --n) {
    const int distance = std::abs(item.textX + measure_.textWidth(item.Text.left(n)) - MouseX);
    if (bestDistance < 0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  }
  return best;
}

// SelectionLength is signed and counts from Caret. Caret 5 with -3 removes characters 2 to 4 and
// leaves Caret at 2; a positive length leaves Caret alone. Callers refresh ShownText.
void TabBar::deleteSelection() {
  QString& text = EditItem->Text;
  if (SelectionLength > 0) {
    text.remove(Caret, SelectionLength);
  } else if (SelectionLength < 0) {
    const int from = std::max(0, Caret + SelectionLength);
    text.remove(from, Caret - from);
    Caret = from;
  }
  SelectionLength = 0;
}

// EditItem is cleared only after the post, which needs its index. Unchanged text posts nothing.
void TabBar::endEditing(bool keep) {
  if (!EditItem) return;
  if (!keep) {
    EditItem->Text = EditItem->ShownText = OriginalText;
  } else if (EditItem->Text != OriginalText && post_) {
    post_(TabBarEvent_TextEdited, indexOf(EditItem));
  }
  EditItem = nullptr;
  MouseSelecting = false;
}

void TabBar::HandleEditing(const TabBarInput& in) {
  if (!EditItem) {
    if (SetCursor && isMouse(in.type)) SetCursor(false);
    return;
  }
  const TabBarRect& r = EditItem->Rect;
  const bool over = HitTest(r.x, r.y, r.width, r.height);
  if (SetCursor && isMouse(in.type)) SetCursor(over);
  QString& text = EditItem->Text;
  const int length = int(text.size());
  switch (in.type) {
    case TabInputLeftDoubleClick:
      if (over) {
        Caret = 0;
        SelectionLength = length;
        MouseSelecting = false;
      }
      break;
    case TabInputLeftDown:
      if (!over) {
        endEditing(true);
        return;
      }
      Caret = nearestBoundary();
      SelectionLength = 0;
      MouseSelecting = true;
      break;
    case TabInputMouseMove:
      // Caret stays as the anchor: from 2, boundary 5 gives 3 and boundary 0 gives -2.
      if (MouseSelecting && over) SelectionLength = nearestBoundary() - Caret;
      break;
    case TabInputLeftUp: MouseSelecting = false; break;
    case TabInputLostFocus: endEditing(true); return;
    case TabInputCharacter:
      // Control characters, such as those of Return or Backspace, are dropped; those keys are
      // handled as key presses.
      if (in.character.isNull() || !in.character.isPrint()) break;
      deleteSelection();
      text.insert(Caret, in.character);
      ++Caret;
      EditItem->ShownText = text;
      break;
    case TabInputKeyDown: {
      const bool shift = in.modifiers & kTabShift, control = in.modifiers & kTabControl;
      switch (in.key) {
        case kKeyReturn: endEditing(true); return;
        case kKeyEscape: endEditing(false); return;
        case kKeyLeft:
          if (shift) {
            // Caret plus SelectionLength is the moving end, held between 0 and the text's length.
            if (Caret + SelectionLength >= 1) --SelectionLength;
          } else {
            SelectionLength = 0;
            if (Caret > 0) --Caret;
          }
          break;
        case kKeyRight:
          if (shift) {
            if (Caret + SelectionLength < length) ++SelectionLength;
          } else {
            SelectionLength = 0;
            if (Caret < length) ++Caret;
          }
          break;
        case kKeyHome: Caret = SelectionLength = 0; break;
        case kKeyEnd:
          Caret = length;
          SelectionLength = 0;
          break;
        case kKeyBack:
          if (SelectionLength) deleteSelection();
          else if (Caret > 0) text.remove(--Caret, 1);
          break;
        case kKeyDelete:
          if (SelectionLength) deleteSelection();
          else if (Caret < length) text.remove(Caret, 1);
          break;
        case kKeyC:
          if (control && SelectionLength && Clipboard)
            Clipboard->setText(text.mid(std::min(Caret, Caret + SelectionLength), std::abs(SelectionLength)));
          break;
        case kKeyV:
          if (control && Clipboard) {
            // Comes before the insert because it may move Caret to the start of the removed text.
            deleteSelection();
            const QString pasted = Clipboard->text();
            text.insert(Caret, pasted);
            Caret += int(pasted.size());
          }
          break;
        default: break;
      }
      // Return and Escape have already left the function, as endEditing sets EditItem to null.
      EditItem->ShownText = text;
      break;
    }
    default: break;
  }
}

}  // namespace tw::ide
