// The tab bar on its canvas gadget: creation, the event callback bound to the canvas, the
// icons, and the drawing of a laid-out bar.
#pragma once
#include "tabbar.h"

namespace tw::ide {

// Creates the canvas (gadget -1 takes the number the canvas gets) and its bar, binds
// TabBarEventCallback and draws it once. Returns the canvas gadget's result.
int CreateTabBar(int gadget, int x, int y, int width, int height, std::uint32_t attributes, int window);
// The bar of a canvas made by CreateTabBar, or none.
TabBar* TabBarOf(int gadget);
void RedrawTabBar(int gadget);
// Bound to every bar's canvas: input, or the bar's own events, before the owner sees them.
void TabBarEventCallback();

void BuildTabBarItemIcons(TabBar& bar, TabBarEntry& item, int image);
void FreeTabBarItemImages(TabBar& bar, TabBarEntry& item);
void RotateTabBarIcon(TabBar& bar, TabBarEntry& item);

// The repeat thread, posting TabBarEvent_Repeat with qv::PostEvent; stopped at shutdown.
void StartTabRepeatThread();
void StopTabRepeatThread();

// The bar must have been laid out for the canvas's size; false when drawing cannot begin.
bool DrawTabBar(TabBar& bar, int canvasGadget);
// Inside a drawing session (bar coordinates are mapped to the canvas for a vertical bar).
void DrawTabBarButton(const TabBar& bar, int x, int y, int width, int height, int style, std::uint32_t colour);
void DrawTabBarSymbol(const TabBar& bar, int x, int y, std::uint32_t kind, std::uint32_t colour);

}  // namespace tw::ide
