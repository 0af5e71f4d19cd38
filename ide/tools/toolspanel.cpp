/*
 * Runs the tabbed tools panel, its collapsed strip and the windows of tools opened outside the
 * panel. Pages are made in the order of the registry's PanelToolList, so a tab number is also an
 * index into that list. CurrentTool is the tool that receives the panel's resizes and gadget
 * events; a tool in its own window is found by window number instead. RebuildToolsPanel first ends
 * the old pages and windows, then takes over the configured list, makes the pages again and
 * finally brings the attached layout into line.
 */
#include "toolspanel.h"

#include <QEvent>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "catalog.h"
#include "layout.h"
#include "numbers.h"
#include "preferences.h"
#include "qv.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

// Set by the constructor, so the panel made last is the one the free functions reach; null when
// there is none.
ToolsPanel* gPanel = nullptr;

// A panel page that changes size (splitter, window, side, tab rows) lays its tool out again.
class PageResize : public QObject {
 public:
  // The page is the QObject parent and deletes the filter with itself. The object name is how
  // CreateToolsPanel sees that a page already has one.
  PageResize(QWidget* page, ToolsPanel& panel) : QObject(page), panel_(panel) {
    setObjectName(QStringLiteral("tw_page_resize"));
    page->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // Whichever page was resized, the current tool is the one laid out. Returning false lets the
    // page still handle the event itself.
    if (event->type() == QEvent::Resize) panel_.ResizePanelTool();
    return false;
  }

 private:
  ToolsPanel& panel_;
};

int pageWidth() { return PanelItemWidth(GADGET_ToolsPanel); }
int pageHeight() { return PanelItemHeight(GADGET_ToolsPanel); }

}  // namespace

ToolsPanel::ToolsPanel(ToolsRegistry& registry, Preferences& prefs) : registry_(registry), prefs_(prefs) { gPanel = this; }
// A newer panel may have taken the pointer over, and then it must stay.
ToolsPanel::~ToolsPanel() {
  if (gPanel == this) gPanel = nullptr;
}

ToolsPanel* toolsPanel() { return gPanel; }
void OpenTool(const QString& key) {
  if (gPanel) gPanel->OpenTool(key);
}

// Without an attached layout nothing can collapse the panel, so it counts as expanded.
bool ToolsPanel::expanded() const { return !frame_.layout || frame_.layout->panelExpanded; }

// ToolWindow counts only while IsSeparateWindow is set. The result is null for a window that
// belongs to no tool, which is what IsToolWindow tests.
ToolsPanelTool* ToolsPanel::toolOfWindow(int window) const {
  for (const auto& t : registry_.tools())
    if (t->IsSeparateWindow && t->ToolWindow == window) return t.get();
  return nullptr;
}

// The container is made once and kept; the tab gadget in it is freed and made anew on each call,
// so its titles follow the present PanelToolList.
void ToolsPanel::CreateCollapsedToolsStrip() {
  if (!qv::IsGadget(GADGET_ToolsPanelFake)) {
    qv::ContainerGadget(GADGET_ToolsPanelFake, 0, 0, 25, 100);
    qv::CloseGadgetList();
  }
  if (stripTabs_ && qv::IsGadget(stripTabs_)) qv::FreeGadget(stripTabs_);
  qv::OpenGadgetList(GADGET_ToolsPanelFake);
  stripTabs_ = qv::PanelGadget(qv::Any, 0, 0, 22, 100);
  // Two lists are open here, the new tab gadget's own and the container's, and each needs its
  // close.
  qv::CloseGadgetList();
  qv::CloseGadgetList();
  // The tabs face the outer edge: right of a panel on the right.
  qv::SetGadgetAttribute(stripTabs_, qv::AttributeTabSide, prefs_.ToolsPanelSide == 1 ? 2 : 1);
  // Loaded once and kept for later rebuilds.
  if (!stripFont_) stripFont_ = qv::LoadFont(qv::Any, "MS Sans Serif", 10);
  if (stripFont_) qv::SetGadgetFont(stripTabs_, stripFont_);
  for (ToolsPanelTool* t : registry_.PanelToolList) qv::AddGadgetItem(stripTabs_, -1, ToolTitle(*t));
  CollapsedStripWidth = 25;
  if (frame_.layout) {
    // The layout holds the gadget's number, which changes with each new strip, so it is handed
    // over again.
    frame_.layout->stripWidth = CollapsedStripWidth;
    frame_.layout->stripHasTabControl = true;
    frame_.layout->stripTabGadget = stripTabs_;
  }
}

// Serves both the first build and a rebuild: an existing panel gadget is reused, and its pages are
// made from PanelToolList.
void ToolsPanel::CreateToolsPanel() {
  qv::UseGadgetList(WINDOW_Main);
  CreateCollapsedToolsStrip();
  qv::HideGadget(GADGET_ToolsPanelFake, true);
  ToolsPanelVisible = !registry_.PanelToolList.empty();
  if (frame_.layout) frame_.layout->toolsPresent = ToolsPanelVisible;
  // With no current tool, a page resize that arrives while pages are being made reaches no tool.
  CurrentTool = nullptr;
  if (!qv::IsGadget(GADGET_ToolsPanel)) {
    qv::PanelGadget(GADGET_ToolsPanel, 0, 0, 100, 100);
    qv::CloseGadgetList();
  }
  ApplyToolsPanelStyle(GADGET_ErrorLog);
  if (!ToolsPanelVisible) {
    qv::HideGadget(GADGET_ToolsPanel, true);
    return;
  }
  qv::HideGadget(GADGET_ToolsPanel, false);
  for (ToolsPanelTool* t : registry_.PanelToolList) {
    // Tabs are added in list order. OpenTool and SelectPanelTool convert between tab and list
    // position on that basis.
    const int tab = qv::AddGadgetItem(GADGET_ToolsPanel, -1, ToolTitle(*t));
    // The page's list must be open while Create runs, so that the tool's gadgets land on its own
    // page.
    qv::OpenGadgetList(GADGET_ToolsPanel, tab);
    t->Functions->Create(*t);
    qv::CloseGadgetList();
  }
  CurrentTool = registry_.PanelToolList.front();
  qv::SetGadgetState(GADGET_ToolsPanel, 0);
  qv::SetGadgetAttribute(GADGET_ToolsPanel, qv::AttributeTabsWrap, 1);
  if (auto* tabs = qobject_cast<QTabWidget*>(qv::gadgetWidget(GADGET_ToolsPanel)))
    for (int i = 0; i < tabs->count(); ++i)
      if (QWidget* page = tabs->widget(i); page && !page->findChild<QObject*>("tw_page_resize", Qt::FindDirectChildrenOnly))
        new PageResize(page, *this);
}

// Ends a tool's window and resets its record, so that toolOfWindow no longer finds it and OpenTool
// makes a new window next time. Destroy runs first, while the tool's gadgets still exist.
void ToolsPanel::closeToolWindow(ToolsPanelTool& t, bool destroy) {
  if (destroy && t.NeedDestroy) t.Functions->Destroy(t);
  // The place must be read before the window closes. A minimized window keeps the values stored
  // earlier, since its present ones are no use for reopening.
  if (prefs_.MemorizeWindow && qv::GetWindowState(t.ToolWindow) != qv::WindowMinimized) {
    t.WindowX = qv::WindowX(t.ToolWindow);
    t.WindowY = qv::WindowY(t.ToolWindow);
    t.WindowWidth = qv::WindowWidth(t.ToolWindow);
    t.WindowHeight = qv::WindowHeight(t.ToolWindow);
  }
  qv::CloseWindow(t.ToolWindow);
  t.ToolWindow = -1;
  t.IsSeparateWindow = 0;
  t.StayOnTopGadget = -1;
}

// The old pages get their Destroy before the list is emptied and the tabs are cleared; afterwards
// there would be no way to tell which tools had a page.
void ToolsPanel::RebuildToolsPanel() {
  for (ToolsPanelTool* t : registry_.PanelToolList)
    if (t->NeedDestroy) t->Functions->Destroy(*t);
  registry_.PanelToolList.clear();
  if (qv::IsGadget(GADGET_ToolsPanel)) qv::ClearGadgetItems(GADGET_ToolsPanel);
  CurrentTool = nullptr;
  ToolsPanelVisible = !registry_.ConfiguredPanelTools.empty();
  // Windows close before the new pages are made: a tool now in a window may become a tab, and its
  // record describes one place at a time.
  for (const auto& t : registry_.tools())
    if (t->IsSeparateWindow) closeToolWindow(*t, true);
  registry_.PanelToolList = registry_.ConfiguredPanelTools;
  CreateToolsPanel();
  MainWindowLayout* layout = frame_.layout;
  if (!layout) return;
  // A preference other than 1 is taken as 0.
  const int side = prefs_.ToolsPanelSide == 1 ? 1 : 0;
  if (layout->settings.side != side) {
    // Swapping the halves mirrors the splitter. In a splitter 1000 wide, position 750 becomes 250,
    // so the panel keeps about the same width on its new side.
    const int position = qv::GetGadgetState(GADGET_ToolsSplitter);
    qv::SwapSplitterGadgets(GADGET_ToolsSplitter);
    layout->settings.side = side;
    qv::SetGadgetState(GADGET_ToolsSplitter, qv::GadgetWidth(GADGET_ToolsSplitter) - position);
  }
  layout->settings.autoHide = prefs_.AutoHide != 0;
  // CreateToolsPanel has hidden the strip, so a panel that is still collapsed needs it shown
  // again.
  if (!layout->panelExpanded && ToolsPanelVisible) qv::HideGadget(GADGET_ToolsPanelFake, false);
  if (prefs_.AutoHide || !ToolsPanelVisible) layout->CollapseToolsPanel();
  else layout->ExpandToolsPanel();
  layout->ResizeMainWindow();
  if (layout->panelExpanded) resizeCurrent();
}

void ToolsPanel::resizeCurrent() {
  if (CurrentTool) CurrentTool->Functions->Resize(*CurrentTool, pageWidth(), pageHeight());
}

// A tool in the panel list gets its tab selected. Otherwise its open window is brought forward, or
// a new one is made; an unknown key does nothing.
void ToolsPanel::OpenTool(const QString& key) {
  if (ToolsPanelVisible) {
    const auto& panel = registry_.PanelToolList;
    const auto at = std::find_if(panel.begin(), panel.end(), [&key](const ToolsPanelTool* t) { return t->ToolKey == key; });
    if (at != panel.end()) {
      CurrentTool = *at;
      qv::SetGadgetState(GADGET_ToolsPanel, int(at - panel.begin()));
      resizeCurrent();
      if (prefs_.AutoHide && frame_.layout && !frame_.layout->panelExpanded) {
        // Keeps the panel open for at least 2500 from now: a HideDelay of 1000 gives 2500, one of
        // 4000 gives 4000.
        if (frame_.hideDeadline && frame_.now) *frame_.hideDeadline = frame_.now() + std::max(2500, prefs_.HideDelay);
        frame_.layout->ExpandToolsPanel();
        // Expanding can change the page size, so the layout made above is repeated.
        resizeCurrent();
      }
      return;
    }
  }
  ToolsPanelTool* t = registry_.find(key);
  if (!t) return;
  if (t->IsSeparateWindow) {
    if (qv::GetWindowState(t->ToolWindow) == qv::WindowMinimized) qv::SetWindowState(t->ToolWindow, qv::WindowNormal);
    BringWindowToFront(t->ToolWindow);
    return;
  }
  // The stored size yields to the tool's minimum: a width of 250 with a minimum of 300 opens at
  // 300.
  const int width = std::max(t->WindowWidth, t->MinWidth), height = std::max(t->WindowHeight, t->MinHeight);
  std::uint32_t flags = qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowSizeGadget | qv::WindowMinimizeGadget;
  // X of 0 stands for no stored place and centres the window; Y is not looked at.
  if (t->WindowX == 0) flags |= qv::WindowScreenCentered;
  const int window = qv::OpenWindow(qv::Any, t->WindowX, t->WindowY, width, height, ToolTitle(*t), flags);
  if (!window) return;
  EnsureWindowVisible(window);
  qv::WindowBounds(window, t->MinWidth, t->MinHeight);
  // Set before Create, because ApplyToolStyle reads the flag to decide whether the tool takes the
  // panel's look.
  t->IsSeparateWindow = 1;
  t->ToolWindow = window;
  qv::UseGadgetList(window);
  t->Functions->Create(*t);
  // The box belongs to the window, whatever list the tool left open.
  qv::UseGadgetList(window);
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  t->StayOnTopGadget = qv::CheckBoxGadget(qv::Any, 5, 0, W - 10, 20, Language("Misc", "StayOnTop"));
  int w = 0, h = 0;
  // The box is made with a provisional height and then measured. With a window 460 high and a box
  // of 17, it sits at 438 and the tool gets the 438 above it.
  qv::GetRequiredSize(t->StayOnTopGadget, w, h);
  qv::ResizeGadget(t->StayOnTopGadget, 5, H - h - 5, W - 10, h);
  qv::SetGadgetState(t->StayOnTopGadget, t->StayOnTop ? 1 : 0);
  SetWindowStayOnTop(window, t->StayOnTop != 0);
  if (frame_.installShortcuts) frame_.installShortcuts(window);
  t->Functions->Resize(*t, W, H - h - 5);
  // Gadgets made later without naming a list go to the main window, as before.
  if (qv::IsWindow(WINDOW_Main)) qv::UseGadgetList(WINDOW_Main);
}

// Same division as in OpenTool, with the box's present height. Nothing happens before the box
// exists, as when a size event comes during Create.
void ToolsPanel::ResizeToolWindow(ToolsPanelTool& t) {
  if (!t.IsSeparateWindow || !qv::IsGadget(t.StayOnTopGadget)) return;
  const int W = qv::WindowWidth(t.ToolWindow), H = qv::WindowHeight(t.ToolWindow);
  const int h = qv::GadgetHeight(t.StayOnTopGadget);
  qv::ResizeGadget(t.StayOnTopGadget, 5, H - h - 5, W - 10, h);
  t.Functions->Resize(t, W, H - h - 5);
}

void ToolsPanel::ToolWindowEvents(int window, int event) {
  ToolsPanelTool* t = toolOfWindow(window);
  if (!t) return;
  switch (event) {
    case qv::CloseWindowEvent: closeToolWindow(*t, true); break;
    case qv::SizeWindowEvent: ResizeToolWindow(*t); break;
    case qv::GadgetEvent:
      // The box belongs to the frame, so the tool never sees its events; other gadgets are passed
      // on to the tool.
      if (qv::EventGadget() == t->StayOnTopGadget) {
        t->StayOnTop = qv::GetGadgetState(t->StayOnTopGadget) ? 1 : 0;
        SetWindowStayOnTop(window, t->StayOnTop != 0);
      } else {
        t->Functions->Events(*t, qv::EventGadget());
      }
      break;
    default: break;
  }
}

void ToolsPanel::PanelToolEvents(int gadget, int) {
  // The strip only shows.
  if (gadget == stripTabs_) return;
  if (CurrentTool) CurrentTool->Functions->Events(*CurrentTool, gadget);
}

// A collapsed panel is not laid out; OpenTool and RebuildToolsPanel do that after expanding it.
void ToolsPanel::ResizePanelTool() {
  if (ToolsPanelVisible && expanded()) resizeCurrent();
}

// A tab outside the list, such as -1 for no tab, leaves CurrentTool as it was.
void ToolsPanel::SelectPanelTool(int tab) {
  if (tab < 0 || tab >= int(registry_.PanelToolList.size())) return;
  CurrentTool = registry_.PanelToolList[std::size_t(tab)];
  resizeCurrent();
}

// Calls just the tools' Destroy; the tabs, PanelToolList and CurrentTool stay as they are.
void ToolsPanel::DestroyPanelTools() {
  for (ToolsPanelTool* t : registry_.PanelToolList)
    if (t->NeedDestroy) t->Functions->Destroy(*t);
}

// Closing resets fields of a record but takes none out of the registry, so the loop can go on over
// the same list.
void ToolsPanel::CloseToolWindows() {
  for (const auto& t : registry_.tools())
    if (t->IsSeparateWindow) closeToolWindow(*t, true);
}

}  // namespace tw::ide
