// The profiler of a debugged program: its Start/Stop/Reset/Update requests, a graph canvas
// with zoom and three mouse tools (panning, rubber-band zoom, a crosshair with numbers), and
// the list of the program's files when it has include files.
#pragma once
#include <QRect>

#include "instances.h"

namespace tw::ide {

constexpr double kProfilerMaxZoom = 30.0, kProfilerMinZoomX = 0.00001, kProfilerMinZoomY = 0.01;
void ProfilerZoomIn(double& zoomX, double& zoomY);
void ProfilerZoomOut(double& zoomX, double& zoomY);
void ProfilerZoomToFit(double& zoomX, double& zoomY, int width, int height, int maximumX, int maximumY);

// The part of the canvas the tools work in.
QRect ProfilerGraphArea(const DebuggerInstance& instance);
void ClampPointToRect(int& x, int& y, const QRect& rect);
// The page of a bar for the area and zoom (a factor 0 steps by none: the whole range), and
// whether the bar can move.
void ProfilerBarPage(int area, double zoom, int maximum, int& page, bool& enabled);
// The file-list column widths for the list's width: File, Called Lines, Calls / Line.
void ProfilerColumnWidths(int listWidth, int widths[3]);

// Digits of 7 × 9 pixels on the current drawing output; digits -1: as many as the value has.
void DrawProfilerNumber(int x, int y, int value, std::uint32_t colour, bool bold, int digits);
void DrawProfilerCrosshair(DebuggerInstance* instance, int x, int y);
void DrawProfilerSelection(DebuggerInstance* instance, int x1, int y1, int x2, int y2);
void DrawProfiler(DebuggerInstance* instance);
void UpdateProfilerScrollBars(DebuggerInstance* instance);
void UpdateProfilerButtons(DebuggerInstance* instance);

void ProfilerMouseDown(DebuggerInstance* instance, int x, int y);
void ProfilerMouseMove(DebuggerInstance* instance, int x, int y);
void ProfilerMouseUp(DebuggerInstance* instance);
void ShowProfilerMenu(DebuggerInstance* instance, int x, int y);
// 0 idle, 1 panning, 2 selecting, 3 crosshair shown; shared by every profiler window.
int ProfilerMouseMode();

void OpenProfiler(DebuggerInstance* instance);
void ProfilerWindowEvents(DebuggerInstance* instance, int event);
void UpdateProfilerTexts(DebuggerInstance* instance);

}  // namespace tw::ide
