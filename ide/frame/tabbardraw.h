// Draws a laid-out tab bar on its canvas gadget.
#pragma once
#include "tabbar.h"

namespace tw::ide {

// The bar must have been laid out for the canvas's size; false when drawing cannot begin.
bool DrawTabBar(TabBar& bar, int canvasGadget);

}  // namespace tw::ide
