#include "colorpicker.h"

#include <algorithm>
#include <cmath>

#include "colormodel.h"
#include "preferencefile.h"

namespace tw::ide {

ColorHistory& colorHistory() {
  static ColorHistory history;
  return history;
}

namespace {

int AlphaByte(const ColorPickerState& s) { return FractionToComponent(s.Alpha); }

QString Hex(std::uint32_t value, int digits) {
  return QStringLiteral("$") + QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

}  // namespace

bool ApplyComponentInput(ColorPickerState& state, int channel, const QString& text) {
  int value = 0;
  if (channel < 0 || channel > 2 || !ParseColorNumber(text, value)) return false;
  value = std::clamp(value, 0, 255);
  const int shift = channel * 8;
  state.Color = (state.Color & ~(0xFF << shift)) | value << shift;
  return true;
}

bool ApplyAlphaInput(ColorPickerState& state, const QString& text) {
  int value = 0;
  if (!ParseColorNumber(text, value)) return false;
  state.Alpha = std::clamp(static_cast<float>(value) / 255.0f, 0.0f, 1.0f);
  return true;
}

bool ApplyHSLInput(ColorPickerState& state, int part, const QString& text) {
  int value = 0;
  if (part < 0 || part > 2 || !ParseColorNumber(text, value)) return false;
  value = std::max(value, 0);
  float h, s, l;
  RGBToHSL(state.Color, h, s, l);
  if (part == 0) h = static_cast<float>(std::min(value, 359));
  if (part == 1) s = static_cast<float>(std::min(value, 100)) / 100.0f;
  if (part == 2) l = value < 100 ? static_cast<float>(value) / 100.0f : 0.999f;
  state.Color = HSLToRGB(h, s, l);
  return true;
}

bool ApplyHexInput(ColorPickerState& state, const QString& text) {
  QString t = text;
  t.remove(u' ');
  t.remove(u'\t');
  if (!t.startsWith(u'$')) t.prepend(u'$');
  int value = 0;
  if (!ParseColorNumber(t, value)) return false;
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  if (state.UseAlpha) state.Alpha = static_cast<float>(v >> 24) / 255.0f;
  // The alpha lives in Alpha: Color keeps only the colour, so inserts stay six or eight digits.
  state.Color = static_cast<int>(v & 0xFFFFFFu);
  return true;
}

std::array<QString, 8> ColorInputTexts(const ColorPickerState& state) {
  std::array<QString, 8> t;
  const std::uint32_t c = static_cast<std::uint32_t>(state.Color);
  t[0] = QString::number(c & 0xFF);
  t[1] = QString::number(c >> 8 & 0xFF);
  t[2] = QString::number(c >> 16 & 0xFF);
  t[3] = QString::number(AlphaByte(state));
  float h = state.Hue, s = state.Saturation, l = state.Lightness;
  if (state.Mode != u"HSL") RGBToHSL(state.Color, h, s, l);
  t[4] = QString::number(std::lround(h));
  t[5] = QString::number(std::lround(s * 100.0f));
  t[6] = QString::number(std::lround(l * 100.0f));
  t[7] = state.UseAlpha ? Hex(static_cast<std::uint32_t>(ColorWithAlpha(state.Color, AlphaByte(state))), 8)
                        : Hex(c & 0xFFFFFFu, 6);
  return t;
}

QString InsertColorText(const ColorPickerState& state) {
  return state.UseAlpha ? Hex(static_cast<std::uint32_t>(ColorWithAlpha(state.Color, AlphaByte(state))), 8)
                        : Hex(static_cast<std::uint32_t>(state.Color) & 0xFFFFFFu, 6);
}

QString InsertRGBText(const ColorPickerState& state) {
  const std::uint32_t c = static_cast<std::uint32_t>(state.Color);
  const QString rgb = QString::number(c & 0xFF) + ", " + QString::number(c >> 8 & 0xFF) + ", " + QString::number(c >> 16 & 0xFF);
  return state.UseAlpha ? "RGBA(" + rgb + ", " + QString::number(AlphaByte(state)) + ")" : "RGB(" + rgb + ")";
}

void SaveColorToHistory(ColorHistory& history, const ColorPickerState& state) {
  std::move_backward(history.begin(), history.end() - 1, history.end());
  history[0] = {state.Color, state.UseAlpha ? AlphaByte(state) : -1};
}

int HistoryIndexAt(int x, int y, int canvasWidth) {
  if (x < 4 || y < 4) return -1;
  const int column = (x - 4) / 23, row = (y - 4) / 23;
  if (x > column * 23 + 24 || y > row * 23 + 24) return -1;
  const int columns = std::max(1, (canvasWidth - 5) / 23);
  // The canvas's last pixels lie past the last column; they are no swatch of the next row.
  if (column >= columns) return -1;
  const int index = column + row * columns;
  return index < kColorHistorySize ? index : -1;
}

void PickHistoryEntry(ColorPickerState& state, const ColorHistoryEntry& entry) {
  if (entry.alpha >= 0) {
    state.UseAlpha = 1;
    state.Alpha = static_cast<float>(entry.alpha) / 255.0f;
  } else {
    state.UseAlpha = 0;
  }
  state.Color = entry.color;
}

namespace {
const QString kGroup = QStringLiteral("ColorPicker");
}

void LoadColorPickerPreferences(const PreferenceFile& file, ColorPickerState& state, ColorHistory& history) {
  state.Mode = file.value(kGroup, "Mode", "RGB");
  state.Color = file.intValue(kGroup, "Color", 12566335) & 0xFFFFFF;
  state.UseAlpha = file.intValue(kGroup, "UseAlpha", 0) != 0;
  // A larger value would shift into the colour's bits.
  state.Alpha = static_cast<float>(std::clamp(file.intValue(kGroup, "Alpha", 255), 0, 255)) / 255.0f;
  state.PaletteName = file.value(kGroup, "Palette", "2");
  const int historySize = file.intValue(kGroup, "HistorySize", -1);
  if (historySize >= 1) {
    history.fill({0xFFFFFF, -1});
    for (int i = 1; i <= std::min(historySize, kColorHistorySize); ++i)
      history[static_cast<size_t>(i - 1)].color = file.intValue(kGroup, "RealColor_" + QString::number(i), 13684944);
    return;
  }
  for (int i = 0; i < kColorHistorySize; ++i) {
    ColorHistoryEntry& e = history[static_cast<size_t>(i)];
    e.color = file.intValue(kGroup, "Color_" + QString::number(i), 13684944);
    e.alpha = std::clamp(file.intValue(kGroup, "Alpha_" + QString::number(i), -1), -1, 255);
  }
}

void SaveColorPickerPreferences(PreferenceFile& file, const ColorPickerState& state, const ColorHistory& history,
                                const QString& currentPaletteId) {
  file.addGroup(kGroup);
  file.writeString("Mode", state.Mode);
  file.writeInt("Color", state.Color);
  file.writeInt("UseAlpha", state.UseAlpha);
  file.writeInt("Alpha", AlphaByte(state));
  file.writeString("Palette", currentPaletteId.isEmpty() ? state.PaletteName : currentPaletteId);
  for (int i = 0; i < kColorHistorySize; ++i) {
    file.writeInt("Color_" + QString::number(i), history[static_cast<size_t>(i)].color);
    file.writeInt("Alpha_" + QString::number(i), history[static_cast<size_t>(i)].alpha);
  }
}

ColorPickerPlaces ColorPickerLayout(int width, int height, bool useAlpha, const ColorPickerSizes& z,
                                    const std::function<int(const PickerRect&)>& modeLayout) {
  ColorPickerPlaces p;
  int y;
  const auto& w = z.modeWidths;
  const int sum = w[0] + w[1] + w[2] + w[3] + w[4] + w[5];
  if (width >= sum + 20) {
    const int extra = std::min((width - sum - 20) / 6, 100);
    int x = 5;
    for (size_t i = 0; i < 6; ++i) {
      p.modeButtons[i] = {x, 5, w[i] + extra, z.modeHeight};
      x += w[i] + extra + 2;
    }
    y = 5 + z.modeHeight + 5;
  } else {
    std::array<int, 3> column{};
    for (size_t c = 0; c < 3; ++c) column[c] = std::max(w[c], w[c + 3]);
    const int extra = std::max(0, (width - column[0] - column[1] - column[2] - 14) / 3);
    int x = 5;
    for (size_t c = 0; c < 3; ++c) {
      p.modeButtons[c] = {x, 5, column[c] + extra, z.modeHeight};
      p.modeButtons[c + 3] = {x, 5 + z.modeHeight + 2, column[c] + extra, z.modeHeight};
      x += column[c] + extra + 2;
    }
    y = 5 + 2 * z.modeHeight + 7;
  }

  const int lw = z.labelWidth, rh = std::max(z.labelHeight, z.inputHeight);
  const int space = width - (lw + 40) * 2 - 30;
  const auto& b = z.buttonWidths;
  const bool oneButtonRow = b[0] + b[1] + b[2] + 14 <= width;
  p.historyColumns = std::max(1, (width - 15) / 23);
  p.historyRows = (kColorHistorySize + p.historyColumns - 1) / p.historyColumns;

  int fixed = z.checkBoxHeight + 15;
  if (useAlpha) fixed += 35;
  if (space < 60) fixed += 65;
  fixed += (rh + 5) * 3;
  if (useAlpha) fixed += rh + 5;
  fixed += rh + 15;
  fixed += oneButtonRow ? z.buttonHeight + 15 : 2 * z.buttonHeight + 17;
  fixed += p.historyRows * 23 + 5;

  p.modeArea = {5, y, std::max(10, width - 10), std::max(10, height - y - fixed - 10)};
  y += (modeLayout ? modeLayout(p.modeArea) : 0) + 5;

  p.useAlpha = {5, y, width - 10, z.checkBoxHeight};
  y += z.checkBoxHeight + 5;
  if (useAlpha) {
    p.alphaBar = {5, y, width - 10, 30};
    y += 35;
  }
  y += 10;

  if (space >= 60) {
    p.SideSwatch = 1;
    p.swatch = {width - space - 5, y, space, useAlpha ? rh * 5 + 20 : rh * 4 + 15};
  } else {
    p.SideSwatch = 0;
    p.swatch = {5, y, width - 10, 60};
    y += 65;
  }

  const int labelY = (rh - z.labelHeight) / 2;
  const auto row = [&](size_t left, size_t right) {
    p.labels[left] = {5, y + labelY, lw, z.labelHeight};
    p.inputs[left] = {lw + 5, y, 40, rh};
    if (right < 7) {
      p.labels[right] = {lw + 55, y + labelY, lw, z.labelHeight};
      p.inputs[right] = {2 * lw + 55, y, 40, rh};
    }
    y += rh + 5;
  };
  row(0, 4);
  row(1, 5);
  row(2, 6);
  if (useAlpha) row(3, 7);
  p.hex = {lw + 5, y, lw + 90, rh};
  y += rh + 15;

  const int ih = z.buttonHeight;
  if (oneButtonRow) {
    const int extra = std::min((width - b[0] - b[1] - b[2] - 14) / 3, 150);
    p.buttons[0] = {5, y, b[0] + extra, ih};
    p.buttons[1] = {b[0] + extra + 7, y, b[1] + extra, ih};
    p.buttons[2] = {b[0] + b[1] + 2 * extra + 9, y, b[2] + extra, ih};
    y += ih + 15;
  } else {
    const int b1 = std::max(b[0], b[2]);
    const int extra = std::max(0, (width - b1 - b[1] - 20) / 2);
    p.buttons[0] = {5, y, b1 + extra, ih};
    p.buttons[1] = {b1 + extra + 7, y, b[1] + extra, ih};
    p.buttons[2] = {5, y + ih + 2, b1 + extra, ih};
    y += 2 * ih + 17;
  }

  const int hw = p.historyColumns * 23 + 5;
  p.history = {(width - hw) / 2, y, hw, p.historyRows * 23 + 5};
  return p;
}

}  // namespace tw::ide
