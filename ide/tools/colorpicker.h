// The colour picker's state without its gadgets: typed inputs, the texts it shows and inserts,
// the 24-entry history, its preferences and the layout of its common gadgets.
#pragma once
#include <QString>
#include <array>
#include <functional>

namespace tw::ide {

class PreferenceFile;

struct ColorPickerState {
  QString Mode = QStringLiteral("RGB");
  int Color = 0xBFBF3F;
  int UseAlpha = 0;
  float Alpha = 1.0f;
  float Hue = 0, Saturation = 0, Lightness = 0;  // the HSL mode's own values
  QString PaletteName = QStringLiteral("2");
};

struct ColorHistoryEntry {
  int color = 0xD0D0D0;
  int alpha = -1;  // 0..255, or -1 for none
};
constexpr int kColorHistorySize = 24;
using ColorHistory = std::array<ColorHistoryEntry, kColorHistorySize>;
// The history of the run: it outlives the tool and is saved with the tool closed.
ColorHistory& colorHistory();

// Inputs 0-6: red, green, blue, alpha, hue, saturation, lightness. Each returns false, changing
// nothing, for a text that is no colour number.
bool ApplyComponentInput(ColorPickerState& state, int channel, const QString& text);
bool ApplyAlphaInput(ColorPickerState& state, const QString& text);
bool ApplyHSLInput(ColorPickerState& state, int part, const QString& text);
bool ApplyHexInput(ColorPickerState& state, const QString& text);

// What ShowCurrentColor writes: inputs 0-6 and the hexadecimal field (index 7).
std::array<QString, 8> ColorInputTexts(const ColorPickerState& state);
QString InsertColorText(const ColorPickerState& state);
QString InsertRGBText(const ColorPickerState& state);

void SaveColorToHistory(ColorHistory& history, const ColorPickerState& state);
// The entry under a press in logical pixels on a history canvas of that width, or -1.
int HistoryIndexAt(int x, int y, int canvasWidth);
void PickHistoryEntry(ColorPickerState& state, const ColorHistoryEntry& entry);

// Group "ColorPicker".
void LoadColorPickerPreferences(const PreferenceFile& file, ColorPickerState& state, ColorHistory& history);
// `currentPaletteId` is the loaded palette's id, or empty when none is loaded.
void SaveColorPickerPreferences(PreferenceFile& file, const ColorPickerState& state, const ColorHistory& history,
                                const QString& currentPaletteId);

struct PickerRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PickerRect&) const = default;
};
// Natural sizes of the gadgets, in logical pixels.
struct ColorPickerSizes {
  std::array<int, 6> modeWidths{};
  int modeHeight = 0;
  int labelWidth = 0, labelHeight = 0;  // of "R: "
  int inputHeight = 0;
  std::array<int, 3> buttonWidths{};  // Insert Color, Insert RGB, Save Color
  int buttonHeight = 0;
  int checkBoxHeight = 0;
};
struct ColorPickerPlaces {
  std::array<PickerRect, 6> modeButtons;
  PickerRect modeArea;
  PickerRect useAlpha, alphaBar;
  int SideSwatch = 0;
  PickerRect swatch;
  std::array<PickerRect, 7> labels, inputs;
  PickerRect hex;
  std::array<PickerRect, 3> buttons;
  int historyColumns = 1, historyRows = 24;
  PickerRect history;
};
// `modeLayout` places the mode's gadgets in the area it is given and returns the height it used.
ColorPickerPlaces ColorPickerLayout(int width, int height, bool useAlpha, const ColorPickerSizes& sizes,
                                    const std::function<int(const PickerRect&)>& modeLayout);

}  // namespace tw::ide
