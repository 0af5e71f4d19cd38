// The main window's layout: where the tools-panel splitter, the log splitter, the source
// container and the collapsed panel strip go, and the splitter swaps that take the error log
// or the tools panel out of the tree. Works on the LayoutParts interface so that it runs
// against a fake without a display.
#pragma once
#include <cstdint>

namespace tw::ide {

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct MainLayoutInput {
  int width = 0, height = 0;  // inner size of the main window
  int menuHeight = 0, toolbarHeight = 0, statusBarHeight = 0;
  bool showToolbar = true;
  bool toolsPresent = true;
  bool panelExpanded = true;
  bool autoHide = false;
  int side = 0;  // 0 panel on the right, 1 on the left
  int stripWidth = 0;
  bool stripHasTabControl = false;
  bool errorLogShown = true;
  int errorLogHeight = 0;
  int tabBarHeight = 0;
};

struct MainLayoutResult {
  int outerGadget = 0;  // the gadget that fills the content area: 5, 6 or 7
  LayoutRect outer;
  bool placeStrip = false;  // gadget 3
  LayoutRect strip;
  bool placeStripTab = false;  // the strip's tab control, inside gadget 3
  LayoutRect stripTab;
};

MainLayoutResult ComputeMainLayout(const MainLayoutInput& in);

// What the layout needs of the window: gadgets 5 (tools splitter), 6 (log splitter),
// 7 (source container), 2 (panel), 3 (strip), 4 (error log), 8 and 9 (dummies).
class LayoutParts {
 public:
  virtual ~LayoutParts() = default;
  virtual void windowInnerSize(int& width, int& height) = 0;
  virtual bool windowIsNormal() = 0;  // neither maximised nor minimised
  virtual void windowNormalGeometry(LayoutRect& r) = 0;
  virtual int splitterPosition(int splitter) = 0;  // the size of the first part
  virtual void setSplitterPosition(int splitter, int position) = 0;
  virtual int gadgetWidth(int gadget) = 0;
  virtual int gadgetHeight(int gadget) = 0;
  virtual void setSplitterSlot(int splitter, int slot, int gadget) = 0;  // slot 0 first, 1 second
  virtual void hideGadget(int gadget, bool hide) = 0;
  virtual void resizeGadget(int gadget, const LayoutRect& r) = 0;
  virtual void suspendRedraw(bool suspend) {}
  virtual int tabBarHeight() = 0;
  virtual void resizeShownTool(int width, int height) {}
  // The collapsed strip's tabs show the panel's selected tab.
  virtual void syncStripTab() {}
  virtual void resizeSourceArea() = 0;
};

struct MainLayoutSettings {
  bool showToolbar = true;
  bool autoHide = false;
  int side = 0;
  int menuHeight = 0, toolbarHeight = 0, statusBarHeight = 0;
};

class MainWindowLayout {
 public:
  explicit MainWindowLayout(LayoutParts& parts) : parts_(parts) {}

  MainLayoutSettings settings;
  bool errorLogShown = true;
  int rememberedLogHeight = 0;
  bool toolsPresent = false;
  bool panelExpanded = true;
  int rememberedPanelWidth = 0;
  int stripWidth = 0;
  bool stripHasTabControl = false;
  int stripTabGadget = 0;  // the strip's tab control, placed by the layout
  int errorLogHeightPreference = 0;  // ErrorLogHeight, used to centre the strip button
  int width = 0, height = 0;         // stored on every layout
  LayoutRect normalGeometry;

  void ResizeMainWindow();
  void HideErrorLog();
  void ShowErrorLog();
  void CollapseToolsPanel();
  void ExpandToolsPanel();
  // The panel's slot in splitter 5 and the other slot, for the side.
  int panelSlot() const { return settings.side == 0 ? 1 : 0; }
  int innerSlot() const { return settings.side == 0 ? 0 : 1; }
  // The values that shutdown stores: ErrorLogHeight and the tools panel's width.
  int currentErrorLogHeight();
  int currentPanelWidth();

 private:
  LayoutParts& parts_;
};

// One tick of the tools panel's auto-hide (every 500 ms). inside: the mouse is in the window's
// inner area; distance: from the panel's edge of the window.
enum class AutoHideAction { None, Collapse, Expand };
struct AutoHideInput {
  bool inside = false;
  int distance = 0;
  int panelWidth = 0;
  bool expanded = true;
  int stripWidth = 0;
  int hideDelay = 0;
  std::int64_t now = 0;
};
AutoHideAction CheckAutoHide(std::int64_t& deadline, const AutoHideInput& in);

}  // namespace tw::ide
