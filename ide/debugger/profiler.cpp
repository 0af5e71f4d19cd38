/*
 * Runs the profiler window: command buttons, a canvas with two scroll bars, and a file list when
 * the program has include files. Size changes go through layout and layoutInside, which refresh
 * the bar pages and then repaint. Zoom factors are pixels per bar unit and belong to the instance,
 * while the mouse mode and its points are shared by the profiler windows. Crosshair and selection
 * are XOR overlays, so drawing one again with the same values removes it, and the mouse handlers
 * depend on that pairing.
 */
#include "profiler.h"

#include <algorithm>
#include <cmath>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "qv.h"
#include "themeimages.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
// The line entries use 9 to 264, which is 256 ids: the id minus 9 is the file number, 0 to 255.
constexpr int kZoomInMenu = 7, kZoomOutMenu = 8, kFirstLineMenu = 9, kLastLineMenu = 264;
constexpr int kPopupMenu = 8100;

// The values are also offsets from kProfilerImageBase, so their order has to match the order of
// the tool images.
enum ProfilerTool : int { ToolPointer, ToolSelect, ToolCrosshair, ToolZoomIn, ToolZoomOut, ToolZoomFit };

// 0 is idle, 1 drags the view, 2 draws a selection and 3 shows the crosshair. In modes 2 and 3 an
// overlay is on the canvas and must be removed before the mode is left, unless the canvas is
// repainted.
int mouseMode = 0;
// downPoint stays where the button went down; lastPoint follows the mouse and tells where the
// current overlay was drawn, which is what erasing it needs.
QPoint downPoint, lastPoint;
// Counted from 0 and taken when the popup menu opens, because the mouse has moved on by the time
// onMenu gets the choice.
int menuLine = 0;

bool createGadgets(DebuggerInstance& instance, int window);

const DebuggerWindowKind kProfilerWindow = {
    SlotProfiler,
    "ProfilerTitle",
    {&Preferences::ProfilerX, &Preferences::ProfilerY, &Preferences::ProfilerWidth, &Preferences::ProfilerHeight,
     &Preferences::ProfilerMaximize},
    createGadgets,
};

// Indexed by digit, with one byte for each of nine rows. DrawProfilerNumber reads bit 6 as the
// leftmost of seven columns.
constexpr std::uint8_t kDigits[10][9] = {
    {0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38}, {0x08, 0x18, 0x28, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1C},
    {0x38, 0x44, 0x04, 0x04, 0x08, 0x10, 0x20, 0x40, 0x7C}, {0x38, 0x44, 0x04, 0x04, 0x18, 0x04, 0x04, 0x44, 0x38},
    {0x04, 0x0C, 0x14, 0x24, 0x44, 0x7C, 0x04, 0x04, 0x04}, {0x7C, 0x40, 0x40, 0x40, 0x78, 0x04, 0x04, 0x44, 0x38},
    {0x38, 0x44, 0x40, 0x40, 0x78, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x04, 0x04, 0x08, 0x08, 0x10, 0x10, 0x20, 0x20},
    {0x38, 0x44, 0x44, 0x44, 0x38, 0x44, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x3C, 0x04, 0x04, 0x44, 0x38},
};

// Gives 1 for 0 as well, so a zero still gets a cell; 1234 gives 4.
int digitCount(int value) {
  int n = 1;
  while (value >= 10) value /= 10, ++n;
  return n;
}

// A step of `pixels` at the zoom, in bar units; none while the factor is 0.
int unitsOf(double pixels, double zoom) { return zoom == 0 ? 0 : int(std::floor(pixels / zoom)); }
// Rounds to the nearest unit where unitsOf rounds down: 7 pixels at zoom 2 are 4 units here and 3
// there. Drags use this one so that moves to either side count alike, while a position under the
// mouse needs the unit it lies in.
int roundedUnits(double pixels, double zoom) { return zoom == 0 ? 0 : int(std::lround(pixels / zoom)); }

// The highest useful position is the maximum less one page: 10000 with a page of 400 allows 0 to
// 9600. When the page covers the whole range the bar is left as it is. Set the page length first,
// since the room is worked out from it.
void setBarClamped(int bar, int position) {
  const int room = qv::GetGadgetAttribute(bar, qv::AttributeMaximum) - qv::GetGadgetAttribute(bar, qv::AttributePageLength);
  if (room >= 1) qv::SetGadgetState(bar, std::clamp(position, 0, room));
}

void setTexts(DebuggerInstance& instance) {
  const ProfilerGadgets& g = instance.Profiler;
  qv::SetGadgetText(g.Start, Language("Misc", "Start"));
  qv::SetGadgetText(g.Stop, Language("Misc", "Stop"));
  qv::SetGadgetText(g.Reset, DebuggerText("Reset"));
  qv::SetGadgetText(g.Update, DebuggerText("Update"));
  if (g.FileList) {
    const char* keys[] = {"File", "CalledLines", "CallsPerLine"};
    // Row -1 addresses the column headers.
    for (int c = 0; c < 3; ++c) qv::SetGadgetItemText(g.FileList, -1, DebuggerText(keys[c]), c);
  }
}

bool createGadgets(DebuggerInstance& instance, int window) {
  ProfilerGadgets& g = instance.Profiler;
  g = {};
  qv::UseGadgetList(window);
  g.Start = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.Stop = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.Reset = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.Update = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  qv::DisableGadget(instance.ProfilingOn ? g.Start : g.Stop, true);
  g.ZoomIn = qv::ButtonImageGadget(qv::Any, 0, 0, 0, 0, kProfilerImageBase + ToolZoomIn);
  g.ZoomOut = qv::ButtonImageGadget(qv::Any, 0, 0, 0, 0, kProfilerImageBase + ToolZoomOut);
  g.ZoomFit = qv::ButtonImageGadget(qv::Any, 0, 0, 0, 0, kProfilerImageBase + ToolZoomFit);
  g.PointerTool = qv::ButtonImageGadget(qv::Any, 0, 0, 0, 0, kProfilerImageBase + ToolPointer, qv::ButtonToggle);
  g.SelectTool = qv::ButtonImageGadget(qv::Any, 0, 0, 0, 0, kProfilerImageBase + ToolSelect, qv::ButtonToggle);
  g.CrosshairTool = qv::ButtonImageGadget(qv::Any, 0, 0, 0, 0, kProfilerImageBase + ToolCrosshair, qv::ButtonToggle);
  // Selecting is the starting tool. It alternates with the pointer tool in onGadget, while the
  // crosshair toggle is independent of both.
  qv::SetGadgetState(g.SelectTool, 1);
  g.Container = qv::ContainerGadget(qv::Any, 0, 0, 0, 0, qv::ContainerSingle);
  g.Canvas = qv::CanvasGadget(qv::Any, 0, 0, 0, 0);
  g.HorizontalBar = qv::ScrollBarGadget(qv::Any, 0, 0, 0, 0, 0, 1, 10000);
  g.VerticalBar = qv::ScrollBarGadget(qv::Any, 0, 0, 0, 0, 0, 1, 1000, qv::ScrollBarVertical);
  qv::CloseGadgetList();
  // File 0 is the main file, so a program with two includes lists three rows. The row number
  // equals the file number, and ShowProfilerMenu builds line ids from it, so the rows must stay in
  // this order.
  if (instance.IncludeCount >= 1) {
    g.FileList = qv::ListIconGadget(qv::Any, 0, 0, 0, 0, QString(), 260,
                                    qv::ListIconCheckBoxes | qv::ListIconMultiSelect | qv::ListIconAlwaysShowSelection);
    qv::AddGadgetColumn(g.FileList, 1, QString(), 120);
    qv::AddGadgetColumn(g.FileList, 2, QString(), 120);
    // The program's files, named as in the titles; their counts would come with its profile.
    for (int file = 0; file <= instance.IncludeCount; ++file)
      qv::AddGadgetItem(g.FileList, -1, DebuggerWindowFileName(SourceFileOfLine(&instance, MakeLineId(file, 1))));
    g.Splitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.Container, g.FileList, qv::SplitterSecondFixed);
    qv::SetGadgetAttribute(g.Splitter, qv::AttributeFirstMinimumSize, 100);
    qv::SetGadgetAttribute(g.Splitter, qv::AttributeSecondMinimumSize, 100);
  }
  setTexts(instance);
  return g.Canvas != 0;
}

// Leaves 15 pixels at the right and bottom for the bars. The bars are updated after the canvas is
// resized, because their page length comes from its size, and the repaint comes last.
void layoutInside(DebuggerInstance& instance, int CW, int CH) {
  const ProfilerGadgets& g = instance.Profiler;
  qv::ResizeGadget(g.Canvas, 0, 0, CW - 15, CH - 15);
  qv::ResizeGadget(g.HorizontalBar, 0, CH - 15, CW - 15, 15);
  qv::ResizeGadget(g.VerticalBar, CW - 15, 0, 15, CH - 15);
  UpdateProfilerScrollBars(&instance);
  DrawProfiler(&instance);
}

void layout(DebuggerInstance& instance) {
  const int window = instance.Windows[SlotProfiler];
  if (!qv::IsWindow(window)) return;
  const ProfilerGadgets& g = instance.Profiler;
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  int bw = 100, bh = 0, w = 0, h = 0;
  // The four buttons share the width of the widest text, with 100 as the least, so a longer
  // translation widens the whole column.
  for (int b : {g.Start, g.Stop, g.Reset, g.Update}) qv::GetRequiredSize(b, w, h), bw = std::max(bw, w);
  qv::GetRequiredSize(g.Update, w, bh);
  qv::ResizeGadget(g.Start, 10, 10, bw, bh);
  qv::ResizeGadget(g.Stop, 10, bh + 15, bw, bh);
  qv::ResizeGadget(g.Reset, 10, 2 * bh + 20, bw, bh);
  qv::ResizeGadget(g.Update, 10, 3 * bh + 35, bw, bh);
  // The tool buttons stand 35 apart and end at bw + 10, flush with the buttons above. With bw 100
  // they start at 10, 45 and 80, and the last ends at 110.
  qv::ResizeGadget(g.PointerTool, bw - 90, 4 * bh + 50, 30, 30);
  qv::ResizeGadget(g.SelectTool, bw - 55, 4 * bh + 50, 30, 30);
  qv::ResizeGadget(g.CrosshairTool, bw - 20, 4 * bh + 50, 30, 30);
  qv::ResizeGadget(g.ZoomIn, bw - 90, 4 * bh + 85, 30, 30);
  qv::ResizeGadget(g.ZoomOut, bw - 55, 4 * bh + 85, 30, 30);
  qv::ResizeGadget(g.ZoomFit, bw - 20, 4 * bh + 85, 30, 30);
  // With a splitter the container's size follows from the split, so it is read back after the
  // resize. Without one it is known from the window. Both ways take 4 off for the container's
  // border.
  if (g.Splitter) {
    qv::ResizeGadget(g.Splitter, bw + 20, 10, W - bw - 30, H - 20);
    layoutInside(instance, qv::GadgetWidth(g.Container) - 4, qv::GadgetHeight(g.Container) - 4);
  } else {
    qv::ResizeGadget(g.Container, bw + 20, 10, W - bw - 30, H - 20);
    layoutInside(instance, W - bw - 34, H - 24);
  }
}

void zoom(DebuggerInstance* instance, int tool) {
  double& zx = instance->ProfilerZoomX;
  double& zy = instance->ProfilerZoomY;
  const ProfilerGadgets& g = instance->Profiler;
  if (tool == ToolZoomIn) ProfilerZoomIn(zx, zy);
  else if (tool == ToolZoomOut) ProfilerZoomOut(zx, zy);
  else {
    const QRect area = ProfilerGraphArea(*instance);
    ProfilerZoomToFit(zx, zy, area.width(), area.height(), qv::GetGadgetAttribute(g.HorizontalBar, qv::AttributeMaximum),
                      qv::GetGadgetAttribute(g.VerticalBar, qv::AttributeMaximum));
    // A fitted graph shows the whole range, so both positions go back to the start.
    qv::SetGadgetState(g.HorizontalBar, 0);
    qv::SetGadgetState(g.VerticalBar, 0);
  }
  UpdateProfilerScrollBars(instance);
  DrawProfiler(instance);
}

bool inside(const QRect& a, int x, int y) { return a.contains(x, y); }
// Takes in one more pixel at the right and bottom than inside does: for left 16 and width 100 it
// accepts x = 116, where inside stops at 115. DrawProfilerCrosshair tests with inside on drawing
// and on erasing, so such an edge point leaves nothing behind.
bool withinBounds(const QRect& a, int x, int y) {
  return x >= a.left() && x <= a.left() + a.width() && y >= a.top() && y <= a.top() + a.height();
}

void onCanvas(DebuggerInstance* instance) {
  const int canvas = instance->Profiler.Canvas;
  // Scaled to the same pixels as ProfilerGraphArea, since the handlers compare these points with
  // that rectangle.
  const int x = DesktopScaledX(qv::GetGadgetAttribute(canvas, qv::AttributeMouseX));
  const int y = DesktopScaledY(qv::GetGadgetAttribute(canvas, qv::AttributeMouseY));
  switch (qv::EventType()) {
    case qv::EventTypeMouseEnter:
    case qv::EventTypeMouseMove: ProfilerMouseMove(instance, x, y); break;
    case qv::EventTypeLeftButtonDown: ProfilerMouseDown(instance, x, y); break;
    case qv::EventTypeLeftButtonUp: ProfilerMouseUp(instance); break;
    case qv::EventTypeRightButtonDown: ShowProfilerMenu(instance, x, y); break;
    default: break;
  }
}

void onGadget(DebuggerInstance* instance) {
  const ProfilerGadgets& g = instance->Profiler;
  const int gadget = qv::EventGadget();
  if (gadget == g.Canvas) {
    onCanvas(instance);
  } else if (gadget == g.Start) {
    SendRequest(instance, 28);
    instance->ProfilingOn = true;
    UpdateProfilerButtons(instance);
  } else if (gadget == g.Stop) {
    SendRequest(instance, 29);
    // Stopping and resetting also send 32, the request behind the update button, so the user need
    // not press it.
    SendRequest(instance, 32);
    instance->ProfilingOn = false;
    UpdateProfilerButtons(instance);
  } else if (gadget == g.Reset) {
    SendRequest(instance, 30);
    SendRequest(instance, 32);
  } else if (gadget == g.Update) {
    SendRequest(instance, 32);
  } else if (g.Splitter && gadget == g.Splitter) {
    // Moving the split changes the container but not the window, so the inner layout alone is
    // enough.
    layoutInside(*instance, qv::GadgetWidth(g.Container) - 4, qv::GadgetHeight(g.Container) - 4);
  } else if (g.FileList && gadget == g.FileList) {
    // Other events may have changed which files are checked or selected.
    if (qv::EventType() != qv::EventTypeRightClick && qv::EventType() != qv::EventTypeDragStart) DrawProfiler(instance);
  } else if (gadget == g.SelectTool || gadget == g.PointerTool) {
    // The buttons are toggles, so a second click on the active tool would release it. Setting it
    // again and clearing its partner keeps exactly one of the two pressed.
    qv::SetGadgetState(gadget, 1);
    qv::SetGadgetState(gadget == g.SelectTool ? g.PointerTool : g.SelectTool, 0);
  } else if (gadget == g.ZoomIn) {
    zoom(instance, ToolZoomIn);
  } else if (gadget == g.ZoomOut) {
    zoom(instance, ToolZoomOut);
  } else if (gadget == g.ZoomFit) {
    zoom(instance, ToolZoomFit);
  } else if (gadget == g.HorizontalBar || gadget == g.VerticalBar) {
    DrawProfiler(instance);
  }
}

void onMenu(DebuggerInstance* instance) {
  // A line entry carries the file in the bits from 20 up and the line below them: item 11 is file
  // 2, and with menuLine 41 the id is 2 * 1048576 + 41 = 2097193.
  const int item = qv::EventMenu();
  if (item == kZoomInMenu) zoom(instance, ToolZoomIn);
  else if (item == kZoomOutMenu) zoom(instance, ToolZoomOut);
  else if (item >= kFirstLineMenu && item <= kLastLineMenu)
    ShowDebuggerLine(instance, int((std::uint32_t(item - kFirstLineMenu) << 20) | std::uint32_t(menuLine)));
}

void close(DebuggerInstance* instance) {
  const ProfilerGadgets& g = instance->Profiler;
  // The split is kept whether or not the place is.
  if (g.Splitter) debuggerSettings().ProfilerSplitter = qv::GetGadgetState(g.Splitter);
  CloseDebuggerWindow(instance, SlotProfiler, kProfilerWindow.place);
}

}  // namespace

// A factor of 0 stays 0 here, while ProfilerZoomOut lifts it to the minimum.
void ProfilerZoomIn(double& zoomX, double& zoomY) {
  zoomX = std::min(zoomX * 1.15, kProfilerMaxZoom);
  zoomY = std::min(zoomY * 1.15, kProfilerMaxZoom);
}

// Not the exact reverse of zooming in: one step in and one out multiply to 0.9775, so the view
// ends slightly smaller.
void ProfilerZoomOut(double& zoomX, double& zoomY) {
  zoomX = std::max(zoomX * 0.85, kProfilerMinZoomX);
  zoomY = std::max(zoomY * 0.85, kProfilerMinZoomY);
}

// The 0.995 leaves a little slack so that rounding cannot cut off the end. Width 800 and maximum
// 10000 give 0.0796, a page of about 10050, and so a disabled bar. A maximum of 0 leaves that
// factor unchanged. There is a ceiling but no floor, so the result may lie below the limits of
// ProfilerZoomOut.
void ProfilerZoomToFit(double& zoomX, double& zoomY, int width, int height, int maximumX, int maximumY) {
  if (maximumX > 0) zoomX = std::min(double(width) / maximumX * 0.995, kProfilerMaxZoom);
  if (maximumY > 0) zoomY = std::min(double(height) / maximumY * 0.995, kProfilerMaxZoom);
}

// Margins are 16 left, 11 top, 11 right and 27 bottom: a canvas of 800 by 400 leaves 773 by 362.
// The least size of 20 keeps the area from being empty, which the clamping and the divisions by
// its width and height need.
QRect ProfilerGraphArea(const DebuggerInstance& instance) {
  const int canvas = instance.Profiler.Canvas;
  const int w = DesktopScaledX(qv::GadgetWidth(canvas)), h = DesktopScaledY(qv::GadgetHeight(canvas));
  return QRect(16, 11, std::max(w - 27, 20), std::max(h - 38, 20));
}

// The last pixel inside is left + width - 1. The rectangle must be at least one pixel each way, or
// the lower bound would exceed the upper one, which std::clamp does not permit.
void ClampPointToRect(int& x, int& y, const QRect& r) {
  x = std::clamp(x, r.left(), r.left() + r.width() - 1);
  y = std::clamp(y, r.top(), r.top() + r.height() - 1);
}

// The page is the number of units that fit: 500 pixels at zoom 2 show 250, so a maximum of 1000
// can scroll. At zoom 0.25 it would be 2000, which is cut to 1000 and disables the bar. Zoom 0
// counts as everything visible, which also avoids the division.
void ProfilerBarPage(int area, double zoom, int maximum, int& page, bool& enabled) {
  page = zoom == 0 ? maximum : int(std::lround(area / zoom));
  enabled = page < maximum;
  if (page > maximum) page = maximum;
}

// From a usable width of 360 the counts keep 120 each and the file name takes the rest: a list of
// 400 gives 140, 120, 120. A list of 300 gives 93 for each.
void ProfilerColumnWidths(int listWidth, int widths[3]) {
  const int W = listWidth - 20;
  if (W < 360) widths[0] = widths[1] = widths[2] = W / 3;
  else widths[0] = W - 240, widths[1] = widths[2] = 120;
}

// Needs drawing to be started by the caller. Digits are taken from the right, so the number is
// right-aligned in its cells: 42 with digits 4 fills the last two and leaves the first two blank.
// With too few cells the leading digits are lost, 1234 in 2 cells showing 34. Negative values draw
// nothing.
void DrawProfilerNumber(int x, int y, int value, std::uint32_t colour, bool bold, int digits) {
  if (value < 0) return;
  if (digits < 0) digits = digitCount(value);
  const int width = qv::OutputWidth(), height = qv::OutputHeight();
  for (int cell = digits - 1; cell >= 0; --cell) {
    const std::uint8_t* glyph = kDigits[value % 10];
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 7; ++c)
        if (glyph[r] & (1 << (6 - c))) {
          const int px = x + 7 * cell + c, py = y + r;
          // The last column is left out so that the second pixel of a bold digit still falls
          // inside the output.
          if (px >= 0 && py >= 0 && px < width - 1 && py < height) {
            qv::Plot(px, py, colour);
            if (bold) qv::Plot(px + 1, py, colour);
          }
        }
    value /= 10;
    // Tested after drawing, so that a value of 0 still shows one digit.
    if (value == 0) break;
  }
}

// Calling it twice with the same point restores the canvas. This holds only while zoom and bar
// positions are unchanged, because the two numbers are part of the overlay and come from them.
void DrawProfilerCrosshair(DebuggerInstance* instance, int x, int y) {
  const QRect a = ProfilerGraphArea(*instance);
  if (!inside(a, x, y) || !qv::StartDrawing(qv::CanvasOutput(instance->Profiler.Canvas))) return;
  qv::DrawingMode(qv::DrawXOr | qv::DrawTransparent);
  const int top = a.top(), left = a.left(), width = a.width(), height = a.height();
  // Each arm stops about 6 pixels short of the mouse and is skipped when there is no room for it.
  // Plotting each fifth pixel again in XOR mode turns it back, which breaks the line into dashes.
  if (y > top + 6) {
    qv::Line(x, top, 1, y - top - 6, kWhite);
    for (int py = top; py <= y - 6; py += 5) qv::Plot(x, py, kWhite);
  }
  if (y < top + height - 6) {
    qv::Line(x, y + 6, 1, top + height - y - 6, kWhite);
    for (int py = y + 6; py <= top + height; py += 5) qv::Plot(x, py, kWhite);
  }
  if (x > left + 6) {
    qv::Line(left, y, x - left - 6, 1, kWhite);
    for (int px = left; px <= x - 6; px += 5) qv::Plot(px, y, kWhite);
  }
  if (x < left + width - 6) {
    qv::Line(x + 6, y, left + width - x - 6, 1, kWhite);
    for (int px = x + 6; px <= left + width; px += 5) qv::Plot(px, y, kWhite);
  }
  const ProfilerGadgets& g = instance->Profiler;
  // The number counts from 1: with the bar at 100, 45 pixels below the top and zoom 2, it is 100 +
  // 22 + 1 = 123.
  const int line = qv::GetGadgetState(g.VerticalBar) + unitsOf(y - top, instance->ProfilerZoomY) + 1;
  const int count = qv::GetGadgetState(g.HorizontalBar) + unitsOf(x - left, instance->ProfilerZoomX) + 1;
  DrawProfilerNumber(left + width - 7 * digitCount(line) - 2, y - 12, line, kWhite, false, -1);
  DrawProfilerNumber(x - 7 * digitCount(count) - 2, top + 3, count, kWhite, false, -1);
  qv::StopDrawing();
}

void DrawProfilerSelection(DebuggerInstance* instance, int x1, int y1, int x2, int y2) {
  const QRect a = ProfilerGraphArea(*instance);
  // Both corners are held inside the area, so a drag may leave the canvas and equal arguments
  // still give the same frame, as erasing needs.
  ClampPointToRect(x1, y1, a);
  ClampPointToRect(x2, y2, a);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!qv::StartDrawing(qv::CanvasOutput(instance->Profiler.Canvas))) return;
  qv::DrawingMode(qv::DrawXOr | qv::DrawOutlined);
  qv::Box(x1, y1, x2 - x1 + 1, y2 - y1 + 1, kWhite);
  // With both edges on one row the two plots would hit the same pixel and cancel each other, so
  // the dashing is skipped.
  if (y1 != y2)
    for (int x = x1; x <= x2; x += 5) qv::Plot(x, y1, kWhite), qv::Plot(x, y2, kWhite);
  if (x1 != x2)
    for (int y = y1; y <= y2; y += 5) qv::Plot(x1, y, kWhite), qv::Plot(x2, y, kWhite);
  qv::StopDrawing();
}

// Paints over the full canvas, so an overlay drawn before it is gone afterwards and must not be
// erased again.
void DrawProfiler(DebuggerInstance* instance) {
  if (!qv::StartDrawing(qv::CanvasOutput(instance->Profiler.Canvas))) return;
  qv::DrawingMode(qv::DrawDefault);
  qv::Box(0, 0, qv::OutputWidth(), qv::OutputHeight(), kWhite);
  qv::DrawText(10, 10, DebuggerText("ProfilerNoData"), 0x000000, kWhite);
  qv::StopDrawing();
}

void UpdateProfilerScrollBars(DebuggerInstance* instance) {
  const QRect a = ProfilerGraphArea(*instance);
  const ProfilerGadgets& g = instance->Profiler;
  const std::pair<int, std::pair<int, double>> bars[] = {{g.HorizontalBar, {a.width(), instance->ProfilerZoomX}},
                                                         {g.VerticalBar, {a.height(), instance->ProfilerZoomY}}};
  for (const auto& [bar, size] : bars) {
    int page = 0;
    bool enabled = false;
    ProfilerBarPage(size.first, size.second, qv::GetGadgetAttribute(bar, qv::AttributeMaximum), page, enabled);
    qv::SetGadgetAttribute(bar, qv::AttributePageLength, page);
    qv::DisableGadget(bar, !enabled);
  }
}

// Also sends a request: in a state other than 0, -1 and -2 the update button is disabled and 32 is
// sent from here instead. A call is therefore more than a refresh of the buttons.
void UpdateProfilerButtons(DebuggerInstance* instance) {
  const ProfilerGadgets& g = instance->Profiler;
  if (instance->State == -1) {
    for (int b : {g.Start, g.Stop, g.Reset, g.Update}) qv::DisableGadget(b, true);
    return;
  }
  qv::DisableGadget(g.Start, instance->ProfilingOn);
  qv::DisableGadget(g.Stop, !instance->ProfilingOn);
  qv::DisableGadget(g.Reset, false);
  const bool stopped = instance->State != 0 && instance->State != -2;
  qv::DisableGadget(g.Update, stopped);
  if (stopped) SendRequest(instance, 32);
}

int ProfilerMouseMode() { return mouseMode; }

void ProfilerMouseDown(DebuggerInstance* instance, int x, int y) {
  // The crosshair has to go before lastPoint is overwritten, or its position would be lost.
  if (mouseMode == 3) DrawProfilerCrosshair(instance, lastPoint.x(), lastPoint.y());
  downPoint = lastPoint = QPoint(x, y);
  if (!qv::GetGadgetState(instance->Profiler.SelectTool)) {
    mouseMode = 1;
  } else {
    mouseMode = 2;
    // Draws a frame of one pixel, so that the first move has something to erase.
    DrawProfilerSelection(instance, x, y, x, y);
  }
}

void ProfilerMouseMove(DebuggerInstance* instance, int x, int y) {
  const QRect a = ProfilerGraphArea(*instance);
  const ProfilerGadgets& g = instance->Profiler;
  if (mouseMode == 0) {
    if (qv::GetGadgetState(g.CrosshairTool) && withinBounds(a, x, y)) {
      mouseMode = 3;
      DrawProfilerCrosshair(instance, x, y);
    }
  } else if (mouseMode == 3) {
    // Erases at the old point first. Leaving the area then simply ends the mode, with nothing left
    // on the canvas.
    DrawProfilerCrosshair(instance, lastPoint.x(), lastPoint.y());
    if (withinBounds(a, x, y)) DrawProfilerCrosshair(instance, x, y);
    else mouseMode = 0;
  } else if (mouseMode == 1) {
    // The graph follows the mouse, hence the minus: dragging 30 pixels to the right at zoom 2
    // lowers the position by 15.
    setBarClamped(g.HorizontalBar, qv::GetGadgetState(g.HorizontalBar) - roundedUnits(x - lastPoint.x(), instance->ProfilerZoomX));
    setBarClamped(g.VerticalBar, qv::GetGadgetState(g.VerticalBar) - roundedUnits(y - lastPoint.y(), instance->ProfilerZoomY));
    DrawProfiler(instance);
  } else if (mouseMode == 2 && QPoint(x, y) != lastPoint) {
    // The first call removes the old frame and the second draws the new one. An unmoved mouse is
    // filtered out above.
    DrawProfilerSelection(instance, downPoint.x(), downPoint.y(), lastPoint.x(), lastPoint.y());
    DrawProfilerSelection(instance, downPoint.x(), downPoint.y(), x, y);
  }
  lastPoint = QPoint(x, y);
}

void ProfilerMouseUp(DebuggerInstance* instance) {
  if (mouseMode == 1) {
    mouseMode = 0;
    return;
  }
  if (mouseMode != 2) return;
  const QRect a = ProfilerGraphArea(*instance);
  const ProfilerGadgets& g = instance->Profiler;
  int dx = downPoint.x(), dy = downPoint.y(), lx = lastPoint.x(), ly = lastPoint.y();
  ClampPointToRect(dx, dy, a);
  ClampPointToRect(lx, ly, a);
  if (dx > lx) std::swap(dx, lx);
  if (dy > ly) std::swap(dy, ly);
  double& zx = instance->ProfilerZoomX;
  double& zy = instance->ProfilerZoomY;
  // The new start positions must be worked out with the old zoom, since the selection was drawn at
  // that scale; the lines below change it.
  const int h = qv::GetGadgetState(g.HorizontalBar) + roundedUnits(dx - a.left(), zx);
  const int v = qv::GetGadgetState(g.VerticalBar) + roundedUnits(dy - a.top(), zy);
  // A selection of at most one pixel in either direction counts as a click: the zoom stays and the
  // view moves to start at that point. Otherwise the selection is stretched over the area, so 200
  // of 800 pixels make the horizontal zoom four times as large, up to the limit.
  if (lx > dx + 1 && ly > dy + 1) {
    zx = std::min(zx / (double(lx - dx) / a.width()), kProfilerMaxZoom);
    zy = std::min(zy / (double(ly - dy) / a.height()), kProfilerMaxZoom);
  }
  // The pages come before the positions, because a larger zoom shortens the page and so allows
  // positions that setBarClamped would have cut.
  UpdateProfilerScrollBars(instance);
  setBarClamped(g.HorizontalBar, h);
  setBarClamped(g.VerticalBar, v);
  DrawProfiler(instance);
  mouseMode = 0;
}

void ShowProfilerMenu(DebuggerInstance* instance, int x, int y) {
  // Takes the overlay off and ends the mode first, so an unfinished selection is dropped even if
  // no menu appears.
  if (mouseMode == 2) DrawProfilerSelection(instance, downPoint.x(), downPoint.y(), lastPoint.x(), lastPoint.y());
  else if (mouseMode == 3) DrawProfilerCrosshair(instance, lastPoint.x(), lastPoint.y());
  mouseMode = 0;
  const QRect a = ProfilerGraphArea(*instance);
  if (!inside(a, x, y)) return;
  const ProfilerGadgets& g = instance->Profiler;
  menuLine = qv::GetGadgetState(g.VerticalBar) + unitsOf(y - a.top(), instance->ProfilerZoomY);
  if (!qv::CreatePopupMenu(kPopupMenu)) return;
  qv::MenuItem(kZoomInMenu, DebuggerText("Zoomin"));
  qv::MenuItem(kZoomOutMenu, DebuggerText("Zoomout"));
  qv::MenuBar();
  if (instance->IncludeCount >= 1) {
    qv::OpenSubMenu(DebuggerText("ViewLine") + " ...");
    const int rows = qv::CountGadgetItems(g.FileList);
    // A file gets an entry when its row is checked or selected. The id keeps the row number even
    // when rows before it are left out, so onMenu can turn it back into the file. Rows past 255
    // have no id and are not offered.
    for (int row = 0; row < rows && row <= kLastLineMenu - kFirstLineMenu; ++row)
      if (qv::GetGadgetItemState(g.FileList, row) & (qv::ItemChecked | qv::ItemSelected))
        qv::MenuItem(kFirstLineMenu + row, DebuggerLineFileName(instance, MakeLineId(row, 1)));
    qv::CloseSubMenu();
  } else {
    // This is the id of file 0, the main file, as there are no others to choose from.
    qv::MenuItem(kFirstLineMenu, DebuggerText("ViewLine"));
  }
  qv::DisplayPopupMenu(kPopupMenu, instance->Windows[SlotProfiler]);
}

void OpenProfiler(DebuggerInstance* instance) {
  if (!OpenNewDebuggerWindow(instance, kProfilerWindow)) return;
  const int window = instance->Windows[SlotProfiler];
  const Preferences& s = debuggerSettings();
  const ProfilerGadgets& g = instance->Profiler;
  // Only a preference change puts it on top; it opens as an ordinary window.
  if (DebuggerHost* host = debuggerHost()) host->SetWindowStayOnTop(window, false);
  ShowNewDebuggerWindow(window, s.ProfilerMaximize != 0);
  // The splitter needs its size before the saved position can be applied. Setting that position
  // changes the container again, so the inner layout is repeated below.
  layout(*instance);
  if (g.FileList) {
    qv::SetGadgetState(g.Splitter, s.ProfilerSplitter);
    layoutInside(*instance, qv::GadgetWidth(g.Container) - 4, qv::GadgetHeight(g.Container) - 4);
    int widths[3];
    ProfilerColumnWidths(qv::GadgetWidth(g.FileList), widths);
    for (int c = 0; c < 3; ++c) qv::SetGadgetColumnWidth(g.FileList, c, widths[c]);
  }
  UpdateProfilerButtons(instance);
  ActivateDebuggerWindow(window);
  if (!s.ProfilerRunAtStart) SendRequest(instance, 31);
  // In state -1 no request is sent, and the window is painted directly instead.
  if (instance->State == -1) {
    DrawProfiler(instance);
    UpdateProfilerButtons(instance);
  } else {
    SendRequest(instance, 32);
  }
}

void ProfilerWindowEvents(DebuggerInstance* instance, int event) {
  if (!instance || !instance->Windows[SlotProfiler]) return;
  if (event == kSizeWindowEvent) layout(*instance);
  else if (event == kGadgetEvent) onGadget(instance);
  else if (event == kMenuEvent) onMenu(instance);
  else if (event == kCloseWindowEvent) close(instance);
}

void UpdateProfilerTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotProfiler] : 0;
  if (!window) return;
  // The title is built before the layout runs again, which is needed because new texts may need
  // wider buttons.
  qv::SetWindowTitle(window, DebuggerText("ProfilerTitle") + " - " + DebuggerWindowFileName(instance->MainFileName));
  setTexts(*instance);
  layout(*instance);
}

}  // namespace tw::ide
