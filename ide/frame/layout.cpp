/*
 * Computes where the main window's parts go and switches the error log and tools panel on and off.
 * ComputeMainLayout is plain arithmetic on its input, and ResizeMainWindow feeds it the current
 * state and applies the result through parts_. The source area, log splitter and tools splitter
 * nest, so a switch moves gadgets between splitter slots, updates errorLogShown or panelExpanded,
 * and only then calls ResizeMainWindow, which picks the outermost gadget from those flags. Sizes
 * are measured before a splitter is taken apart and restored after the resize. CheckAutoHide only
 * decides; acting on its answer is left to the caller.
 */
#include "layout.h"

#include "numbers.h"

namespace tw::ide {

MainLayoutResult ComputeMainLayout(const MainLayoutInput& in) {
  MainLayoutResult out;
  const int top = in.showToolbar ? in.toolbarHeight : 0;
  // The menu height shortens the area but is not part of top, so y counts from below the menu.
  const int height = in.height - in.menuHeight - in.statusBarHeight - (in.showToolbar ? in.toolbarHeight : 0);
  const int T = in.tabBarHeight;
  int x = 0, width = in.width;
  // Only a collapsed auto-hide panel gives up width to the strip; otherwise the outer gadget gets
  // the full width.
  if (in.toolsPresent && in.autoHide && !in.panelExpanded) {
    width = in.width - in.stripWidth;
    out.placeStrip = true;
    if (in.stripHasTabControl) {
      if (in.side == 0) {
        x = 0;
        out.strip = {width + 1, top + T, 22, height - T};
      } else {
        x = in.stripWidth - 1;
        out.strip = {3, top + T, 22, height - T};
      }
      out.placeStripTab = true;
      out.stripTab = {0, 0, 22, height};
    } else {
      const int L = in.errorLogShown ? in.errorLogHeight : 0;
      // Centres the 16-pixel strip in the space above the log: height 600 and log 100 give (600 -
      // 100 - 16) / 2 = 242 below top.
      const int y = top + (height - L - 16) / 2;
      if (in.side == 0) {
        out.strip = {width + 1, y, 16, 16};
        x = 0;
      } else {
        out.strip = {1, y, 16, 16};
        x = in.stripWidth + 2;
      }
    }
  }
  out.outerGadget = in.panelExpanded   ? GADGET_ToolsSplitter
                    : in.errorLogShown ? GADGET_LogSplitter
                                       : GADGET_SourceContainer;
  out.outer = {x, top, width, height};
  return out;
}

void MainWindowLayout::ResizeMainWindow() {
  parts_.windowInnerSize(width, height);
  // Skipped unless the window is in its normal state, so a maximized size does not replace the
  // remembered geometry.
  if (parts_.windowIsNormal()) parts_.windowNormalGeometry(normalGeometry);
  MainLayoutInput in;
  in.width = width;
  in.height = height;
  in.menuHeight = settings.menuHeight;
  in.toolbarHeight = settings.toolbarHeight;
  in.statusBarHeight = settings.statusBarHeight;
  in.showToolbar = settings.showToolbar;
  in.toolsPresent = toolsPresent;
  in.panelExpanded = panelExpanded;
  in.autoHide = settings.autoHide;
  in.side = settings.side;
  in.stripWidth = stripWidth;
  in.stripHasTabControl = stripHasTabControl;
  in.errorLogShown = errorLogShown;
  in.errorLogHeight = errorLogHeightPreference;
  in.tabBarHeight = parts_.tabBarHeight();
  const MainLayoutResult r = ComputeMainLayout(in);
  if (r.placeStrip) parts_.resizeGadget(GADGET_ToolsPanelFake, r.strip);
  if (r.placeStripTab && stripTabGadget) parts_.resizeGadget(stripTabGadget, r.stripTab);
  parts_.resizeGadget(r.outerGadget, r.outer);
  // Must follow the outer resize, because it reads the panel's new size.
  if (panelExpanded && toolsPresent)
    parts_.resizeShownTool(parts_.gadgetWidth(GADGET_ToolsPanel), parts_.gadgetHeight(GADGET_ToolsPanel));
  parts_.resizeSourceArea();
}

void MainWindowLayout::HideErrorLog() {
  if (!errorLogShown) return;
  // The log's height is what lies below the splitter position: 600 - 450 = 150. Measure it before
  // the slots change.
  rememberedLogHeight = parts_.gadgetHeight(GADGET_LogSplitter) - parts_.splitterPosition(GADGET_LogSplitter);
  parts_.hideGadget(GADGET_LogSplitter, true);
  // The dummy takes the source area's slot, which frees that gadget for the tools splitter or for
  // standing alone.
  parts_.setSplitterSlot(GADGET_LogSplitter, 0, GADGET_LogDummy);
  if (panelExpanded) parts_.setSplitterSlot(GADGET_ToolsSplitter, innerSlot(), GADGET_SourceContainer);
  errorLogShown = false;
  ResizeMainWindow();
}

void MainWindowLayout::ShowErrorLog() {
  if (errorLogShown) return;
  if (panelExpanded) parts_.setSplitterSlot(GADGET_ToolsSplitter, innerSlot(), GADGET_LogSplitter);
  parts_.setSplitterSlot(GADGET_LogSplitter, 0, GADGET_SourceContainer);
  parts_.hideGadget(GADGET_LogSplitter, false);
  errorLogShown = true;
  ResizeMainWindow();
  // Counted from the bottom, so the log keeps its height even if the window was resized while it
  // was hidden.
  parts_.setSplitterPosition(GADGET_LogSplitter, parts_.gadgetHeight(GADGET_LogSplitter) - rememberedLogHeight);
}

void MainWindowLayout::CollapseToolsPanel() {
  if (!panelExpanded) return;
  const int logPosition = errorLogShown ? parts_.splitterPosition(GADGET_LogSplitter) : 0;
  parts_.suspendRedraw(true);
  // On side 0 the panel is the part after the splitter position, so 1000 - 780 remembers 220;
  // otherwise the position itself is the width.
  rememberedPanelWidth = settings.side == 0
                             ? parts_.gadgetWidth(GADGET_ToolsSplitter) - parts_.splitterPosition(GADGET_ToolsSplitter)
                             : parts_.splitterPosition(GADGET_ToolsSplitter);
  parts_.setSplitterSlot(GADGET_ToolsSplitter, innerSlot(), GADGET_ToolsDummy);
  panelExpanded = false;
  if (toolsPresent) {
    parts_.syncStripTab();
    parts_.hideGadget(GADGET_ToolsPanelFake, false);
  }
  ResizeMainWindow();
  parts_.suspendRedraw(false);
  parts_.hideGadget(GADGET_ToolsSplitter, true);
  // Puts back the position read on entry, since regrouping and resizing can move the splitter.
  if (errorLogShown) parts_.setSplitterPosition(GADGET_LogSplitter, logPosition);
}

void MainWindowLayout::ExpandToolsPanel() {
  if (panelExpanded || !toolsPresent) return;
  const int logPosition = errorLogShown ? parts_.splitterPosition(GADGET_LogSplitter) : 0;
  parts_.hideGadget(GADGET_ToolsSplitter, false);
  parts_.setSplitterSlot(GADGET_ToolsSplitter, innerSlot(), errorLogShown ? GADGET_LogSplitter : GADGET_SourceContainer);
  panelExpanded = true;
  parts_.hideGadget(GADGET_ToolsPanelFake, true);
  ResizeMainWindow();
  // Needs the splitter's width after the resize, so it cannot move above ResizeMainWindow.
  parts_.setSplitterPosition(GADGET_ToolsSplitter, settings.side == 0
                                                      ? parts_.gadgetWidth(GADGET_ToolsSplitter) - rememberedPanelWidth
                                                      : rememberedPanelWidth);
  if (errorLogShown) parts_.setSplitterPosition(GADGET_LogSplitter, logPosition);
}

int MainWindowLayout::currentErrorLogHeight() {
  return errorLogShown ? parts_.gadgetHeight(GADGET_LogSplitter) - parts_.splitterPosition(GADGET_LogSplitter)
                       : rememberedLogHeight;
}

int MainWindowLayout::currentPanelWidth() {
  if (!panelExpanded) return rememberedPanelWidth;
  return settings.side == 1 ? parts_.splitterPosition(GADGET_ToolsSplitter)
                            : parts_.gadgetWidth(GADGET_ToolsSplitter) - parts_.splitterPosition(GADGET_ToolsSplitter);
}

// A deadline of 0 means no countdown is running. With panelWidth 200 and hideDelay 500, a distance
// of 241 at time 1000 sets 1500, and a call at 1501 that still finds it beyond 240 collapses the
// panel.
AutoHideAction CheckAutoHide(std::int64_t& deadline, const AutoHideInput& in) {
  if (!in.inside) return AutoHideAction::None;
  if (in.expanded && in.distance > in.panelWidth + 40) {
    if (deadline == 0) {
      deadline = in.now + in.hideDelay;
      return AutoHideAction::None;
    }
    if (in.now > deadline) {
      deadline = 0;
      return AutoHideAction::Collapse;
    }
    return AutoHideAction::None;
  }
  if (!in.expanded && in.distance < in.stripWidth) {
    deadline = 0;
    return AutoHideAction::Expand;
  }
  return AutoHideAction::None;
}

}  // namespace tw::ide
