// The tab bar of open sources: its items, the operations the owner calls, and the layout
// that places every tab. No drawing and no window here: texts are measured through
// TabBarMeasurer and events leave through TabBar::post, so all of it runs without a display.
#pragma once
#include <QString>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tw::ide {

enum TabBarAttribute : std::uint32_t {
  TabBarCloseButtons = 1,
  TabBarNewItem = 2,
  TabBarShortenTexts = 4,
  TabBarMirrored = 8,
  TabBarVertical = 0x10,
  TabBarFixedOrder = 0x20,
  TabBarMultiline = 0x40,
  TabBarBaseLine = 0x80,
  TabBarListButton = 0x100,
  TabBarEditable = 0x200,
  TabBarMultiSelect = 0x400,
  TabBarCheckBoxes = 0x800,
  TabBarCloseOnSelected = 0x1000,
  TabBarRightToLeft = 0x2000,
  TabBarBackArrow = 0x40000000,
  TabBarForwardArrow = 0x80000000,
  // Value attributes.
  TabBarTextAlignment = 0x1000000,
  TabBarScrollPosition = 0x2000000,
  TabBarMaxLength = 0x8000000,
  TabBarMinLength = 0x10000000,
  TabBarCornerRadius = 0x20000000,
};
// The bits that every item keeps a copy of.
inline constexpr std::uint32_t kTabBarItemBits = TabBarCloseButtons | TabBarCheckBoxes | TabBarCloseOnSelected;

enum TabBarEventType : int {
  TabBarEvent_Repeat = 0x40000,
  TabBarEvent_Update = 0x40001,
  TabBarEvent_Selected = 0x40002,
  TabBarEvent_HeightChanged = 0x40003,
  TabBarEvent_NewItem = 0x40004,
  TabBarEvent_CloseItem = 0x40005,
  TabBarEvent_Moved = 0x40006,
  TabBarEvent_TextEdited = 0x40007,
  TabBarEvent_CheckBox = 0x40008,
  TabBarEvent_ListButton = 0x40009,
};

// Item references besides positions 0..count-1.
enum TabBarReference : int { TabBarNone = -1, TabBarNewItemRef = -2, TabBarSelected = -3, TabBarEventItem = -4 };

class TabBarMeasurer {
 public:
  virtual ~TabBarMeasurer() = default;
  virtual int textWidth(const QString& text) = 0;
  virtual int textHeight(const QString& text) = 0;
};

// What the canvas reports with each of its events (the window layer's event types).
enum TabBarInputType : int {
  TabInputLeftClick = 0, TabInputLeftDoubleClick = 2, TabInputRightClick = 3, TabInputFocus = 5,
  TabInputLostFocus = 6, TabInputMouseEnter = 10, TabInputMouseLeave = 11, TabInputMouseMove = 12,
  TabInputLeftDown = 13, TabInputLeftUp = 14, TabInputRightDown = 15, TabInputRightUp = 16,
  TabInputMiddleDown = 17, TabInputMiddleUp = 18, TabInputWheel = 19, TabInputKeyDown = 20,
  TabInputKeyUp = 21, TabInputCharacter = 22,
};
constexpr int kTabShift = 0x10000, kTabControl = 0x20000;
struct TabBarInput {
  int type = TabInputMouseMove;
  int x = 0, y = 0;      // canvas coordinates
  int wheel = 0;         // notches, positive away from the user
  int key = 0;           // virtual-key code
  int modifiers = 0;     // kTabShift | kTabControl
  QChar character;
  bool leftHeld = false;  // the left button is down during this event
};

class TabBarClipboard {
 public:
  virtual ~TabBarClipboard() = default;
  virtual QString text() = 0;
  virtual void setText(const QString& text) = 0;
};

// The settings shared by every bar; lengths here are already scaled.
struct TabBarSettings {
  std::uint32_t backgroundColor = 0xFFF0F0F0;
  std::uint32_t faceColor = 0xFFF0F0F0;
  std::uint32_t textColor = 0xFF000000;
  std::uint32_t borderColor = 0xFFA0A0A0;
  int paddingAlong = 6;
  int paddingAcross = 5;
  int margin = 4;
  int gap = 3;
  int closeSize = 13;
  int checkSize = 10;
  int iconSize = 16;
  int symbolSize = 5;
  int arrowLength = 18;
  int listSize = 18;
  int fadeLength = 32;
  void scale(double dpiFactor);  // multiplies the lengths marked scaled
};
TabBarSettings& tabBarSettings();

struct TabBarRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const TabBarRect&, const TabBarRect&) = default;
};

struct TabBarEntry {
  QString Text, ShownText;
  std::uint32_t TextColor = 0, BackColor = 0;
  int Image = 0;         // the icon at the icon size; 0 none
  int RotatedImage = 0;  // the icon turned for a vertical bar; 0 none
  int Data = 0;
  std::uint32_t Attributes = 0;
  bool Disabled = false, Selected = false, Checked = false;
  QString ToolTip;
  int Length = 0, Row = 0, Position = 0;
  bool Visible = false;
  int State = 0;  // -1 disabled, 0 normal, 1 under the mouse, 2 selected, 3 dragged
  TabBarRect Rect;
  int closeX = 0, closeY = 0, textX = 0, textY = 0, checkX = 0, checkY = 0, iconX = 0, iconY = 0;
  TabBarEntry* PreviousSelected = nullptr;
  int handle = 0;  // the item's identity as a reference
};

class TabBar {
 public:
  // Events the bar raises (type, datum); the owner queues them as gadget events.
  using Poster = std::function<void(int type, int datum)>;
  TabBar(TabBarMeasurer& measurer, std::uint32_t attributes, Poster post);

  // Owner operations.
  int SetItem(int position, const QString& text, int image, int data);
  void RemoveItem(int position);
  void MoveItem(int from, int to);
  void SelectItem(int position);
  void SetItemText(int position, const QString& text);
  void SetItemImage(int position, int image);
  void SetItemColor(int position, int kind, std::int64_t color);
  void SetAttribute(std::uint32_t attribute, int value, bool toItems);
  int ItemCount() const { return int(items_.size()); }
  int ItemPosition(int reference) const;
  TabBarEntry* Item(int reference);
  int HandleOf(int position) const;  // the handle reference of an item, 0 when none

  // Internal steps, public for the input handling that comes with the bar's gadget.
  void SelectEntry(TabBarEntry* item);
  void UnselectEntry(TabBarEntry* item);
  void RemoveEntry(TabBarEntry* item);
  void PostUpdate();
  void HandleEvent(int type, int datum);  // the bar sees its own events before the owner

  // Input: every mouse and keyboard event of the canvas, then the renaming it may cause.
  void HandleInput(const TabBarInput& input);
  void HandleEditing(const TabBarInput& input);
  // Whether the stored mouse position lies in the rectangle (bar coordinates); a negative
  // width or height extends it backwards.
  bool HitTest(int x, int y, int width, int height) const;
  int barLength() const { return barLength_; }
  int thickness() const { return thickness_; }
  // The canvas point in bar coordinates: along the bar (before right-to-left) and across it.
  void ToBarCoordinates(int x, int y, int& along, int& across) const;

  // Lays the bar out for a canvas of length x thickness (horizontal bar). With leftButtonHeld
  // a change of the row count does not resize the gadget yet.
  void Layout(int barLength, int thickness, bool leftButtonHeld = false);
  int LineLength(bool withNewItem) const;
  int ItemLength(TabBarEntry& item);
  int ShortenTexts();
  // After a layout that changed the number of rows: the size across the gadget must get.
  int WantedThickness() const { return wantedThickness_; }

  // State, read by drawing and tests.
  std::uint32_t Attributes = 0;
  int Gadget = 0, Window = 0;
  std::vector<std::unique_ptr<TabBarEntry>>& Items() { return items_; }
  TabBarEntry NewItem;
  TabBarEntry* SelectedItem = nullptr;
  TabBarEntry* HoverItem = nullptr;
  TabBarEntry* EditItem = nullptr;
  TabBarEntry* MovingItem = nullptr;
  TabBarEntry *HoverCloseItem = nullptr, *HoverCheckBoxItem = nullptr, *MoveCandidate = nullptr;
  TabBarEntry *PressedItem = nullptr, *PressedCloseItem = nullptr, *PressedCheckBoxItem = nullptr;
  std::uint32_t HoverButton = 0, PressedButton = 0;
  int PressX = 0, PressY = 0, MouseX = 0, MouseY = 0;
  bool MovedFlag = false;
  QString OriginalText;
  int Caret = 0, SelectionLength = 0;
  bool MouseSelecting = false;
  TabBarClipboard* Clipboard = nullptr;
  std::function<void(bool textCursor)> SetCursor;
  // Icons: built by the drawing side from the owner's image; without these the number is kept.
  std::function<void(TabBarEntry&, int image)> BuildIcons;
  std::function<void(TabBarEntry&)> FreeIcons;
  std::function<void(TabBarEntry&)> RotateIcon;
  int EventItem = -1;
  int ScrollPosition = 0, LastScrollPosition = 0;
  bool EnsureVisible = false;
  int AvailableLength = 0, UsedLength = 0;
  int CornerRadius = 3, MinLength = 0, MaxLength = 10000, TextAlignment = -1;
  int TabHeight = 0, RowCount = 0;
  bool UpdatePending = false;
  int BackArrowCentre = 0, ForwardArrowCentre = 0, ListButtonCentre = 0, ButtonCentreAcross = 0;

 private:
  TabBarEntry* find(int reference) const;
  int indexOf(const TabBarEntry* item) const;
  void setIcons(TabBarEntry& item, int image);
  void endEditing(bool keep);
  void deleteSelection();
  int nearestBoundary() const;
  void dragStep();
  void fill(TabBarEntry& item, const QString& text, int image, int data);
  void geometry(TabBarEntry& item, int index, int barLength, int thickness);
  bool showsClose(const TabBarEntry& item) const;

  TabBarMeasurer& measure_;
  Poster post_;
  std::vector<std::unique_ptr<TabBarEntry>> items_;
  int nextHandle_ = 1 << 20;  // above any position
  int barLength_ = 0, thickness_ = 0, wantedThickness_ = 0;
  std::vector<int> rowLengths_;
};

// The auto-repeat: one bar at a time keeps scrolling while an arrow is held or a tab dragged.
struct TabRepeatState {
  std::mutex mutex;                  // TabRepeatMutex: the GUI thread writes under it
  std::atomic<TabBar*> bar{nullptr};  // RepeatTabBar
  std::uint32_t direction = 0;       // RepeatDirection
};
TabRepeatState& tabRepeat();

// TabRepeatThread: the sleep and the posting are injected, so tests run it on a virtual clock.
class TabRepeatThread {
 public:
  using Sleep = std::function<void(int ms)>;
  using Post = std::function<void(int window, int gadget, std::uint32_t direction)>;
  ~TabRepeatThread() { Stop(); }
  void Start(Post post, Sleep sleep = {});
  void Stop();  // ends and joins the thread
  bool running() const { return thread_.joinable(); }
  bool stopping() const { return stop_.load(); }

 private:
  void run();
  Post post_;
  Sleep sleep_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
TabRepeatThread& tabRepeatThread();

std::uint32_t AddColorSaturated(std::uint32_t a, std::uint32_t b);
std::uint32_t SubtractColorSaturated(std::uint32_t a, std::uint32_t b);

}  // namespace tw::ide
