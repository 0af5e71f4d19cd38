// The tab bar of open sources: its items, the operations the owner calls, and the layout
// that places every tab. No drawing and no window here: texts are measured through
// TabBarMeasurer and events leave through TabBar::post, so all of it runs without a display.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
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
  int Image = 0;  // the owner's image number; 0 none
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
  std::vector<std::unique_ptr<TabBarEntry>>& Items() { return items_; }
  TabBarEntry NewItem;
  TabBarEntry* SelectedItem = nullptr;
  TabBarEntry* HoverItem = nullptr;
  TabBarEntry* EditItem = nullptr;
  TabBarEntry* MovingItem = nullptr;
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
  void fill(TabBarEntry& item, const QString& text, int image, int data);
  void geometry(TabBarEntry& item, int index, int barLength, int thickness);
  bool showsClose(const TabBarEntry& item) const;

  TabBarMeasurer& measure_;
  Poster post_;
  std::vector<std::unique_ptr<TabBarEntry>> items_;
  int nextHandle_ = 1 << 20;  // above any position
  int barLength_ = 0, thickness_ = 0, wantedThickness_ = 0;
};

std::uint32_t AddColorSaturated(std::uint32_t a, std::uint32_t b);
std::uint32_t SubtractColorSaturated(std::uint32_t a, std::uint32_t b);

}  // namespace tw::ide
