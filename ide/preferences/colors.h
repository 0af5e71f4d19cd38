// The colour table: 38 entries with their keys, the built-in schemes, the fallbacks of
// disabled entries, the scheme list and the text form of colours.
#pragma once
#include "colortable.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tw::ide {

constexpr int kSchemeColorCount = 40;  // the table, then the tools panel's text and background
constexpr int ToolsPanelFrontColorIndex = 38, ToolsPanelBackColorIndex = 39;
// A scheme entry of -1 stands for the system's selection colours, -2 for a colour it does not set.
constexpr int kSystemColor = -1, kUnsetColor = -2;

// The key of an entry in preference and scheme files (0..39).
QString ColorKeyName(int index);

struct ColorScheme {
  QString Name;
  QString File;  // empty for a built-in scheme
  std::array<int, kSchemeColorCount> Colors{};
  int IsDefault = 0;
  int IsAccessibility = 0;
};
// "Tarnwick", "Quorvel", "Accessibility", in this order.
const std::array<ColorScheme, 3>& BuiltInColorSchemes();

// What the system gives for selected items.
struct SystemColors {
  int highlight = 0xD77800;
  int highlightText = 0xFFFFFF;
};

// The list of the run, filled once; the accessibility scheme stands last.
std::vector<ColorScheme>& colorSchemes();
// Does nothing when the list holds schemes; an empty folder reads no files.
void LoadColorSchemes(const QString& installationFolder);
std::optional<ColorScheme> ReadColorSchemeFile(const QString& path);
void RemoveColorScheme(const QString& name);

int ParseColorText(const QString& text);
QString ColorToText(int color);

// Every DisplayValue from Value, Enabled and the fallbacks; the result is the editor's
// procedure-background switch.
bool ApplyColorTable(ColorTable& table);

bool ColorSchemeMatches(const ColorScheme& scheme, const ColorTable& table);
const ColorScheme* FindMatchingColorScheme(const ColorTable& table);

// The colours of a scheme put into the values being edited (the preferences window's copy).
struct ColorEditValues {
  ColorTable* table = nullptr;  // its EditValue fields
  int toolsPanelFront = 0, toolsPanelBack = 0;
  bool enableAccessibility = false;
};
void ApplyColorSchemeToEditValues(const ColorScheme& scheme, ColorEditValues& values, const SystemColors& system);
int DerivedSchemeColor(const ColorScheme& scheme, int index, const SystemColors& system);
// Whether the preferences window's rows 18 and 19 can be edited.
bool AccessibilityColorRowsEnabled(const ColorScheme* scheme, bool enableAccessibility);

}  // namespace tw::ide
