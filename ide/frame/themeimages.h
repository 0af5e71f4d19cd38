// Images of the icon theme: one per action-table row that names a standard icon, and the
// popup images 62 and 75 to 78.
#pragma once
#include <span>

namespace tw::ide {

// The tab bar's new item (Misc:FilePanelNew).
constexpr int kFilePanelNewImage = 79;
// The history window: its file entries, and its events by kind 0 to 6.
constexpr int kHistoryFileImage = 80;
constexpr int kHistoryEventImage = 81;
// The project information tab (Misc:FilePanelProject).
constexpr int kFilePanelProjectImage = 90;
// The profiler's tools: pointer, select, crosshair, zoom in, zoom out, zoom to fit.
constexpr int kProfilerImageBase = 400;
// The compare window: its ten toolbar buttons in order, then the folder states "Only in (2)"
// and "Only in (1)".
constexpr int kDiffImageBase = 160;

struct ThemeIconName {
  int image;         // the image number it loads into
  const char* name;  // a name of the freedesktop icon naming scheme
};
// Every themed image with its icon; rows without a fitting standard icon are absent.
std::span<const ThemeIconName> ThemeIconNames();

// Sets the theme ("breeze", so that every machine shows the same pictures) and loads each
// named icon at 16 x 16 scaled for the screen; an icon the theme lacks leaves its image unset.
void LoadThemeImages(std::span<const ThemeIconName> names = ThemeIconNames());

}  // namespace tw::ide
