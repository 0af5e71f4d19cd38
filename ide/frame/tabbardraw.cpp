#include "tabbardraw.h"

#include "qv.h"

namespace tw::ide {
namespace {

std::uint32_t withAlpha(std::uint32_t c, int alpha) { return (c & 0xFFFFFF) | std::uint32_t(alpha) << 24; }

// A filled triangle of the symbol size centred on (x, y), pointing left, right or down.
void symbol(int x, int y, int direction, std::uint32_t colour) {
  const int s = tabBarSettings().symbolSize;
  for (int i = 0; i < s; ++i) {
    if (direction == 2) qv::LineXY(x - s + i + 1, y - s / 2 + i, x + s - i - 1, y - s / 2 + i, colour);
    else if (direction == 0) qv::LineXY(x - s / 2 + i, y - i, x - s / 2 + i, y + i, colour);
    else qv::LineXY(x + s / 2 - i, y - i, x + s / 2 - i, y + i, colour);
  }
}

void closeCross(int x, int y, int size, std::uint32_t colour) {
  const std::uint32_t soft = withAlpha(colour, ((colour >> 24) & 255) / 4);
  qv::LineXY(x + 1, y, x + size, y + size - 1, soft);
  qv::LineXY(x + size - 1, y, x, y + size - 1, soft);
  qv::LineXY(x, y, x + size - 1, y + size - 1, colour);
  qv::LineXY(x + size - 1, y, x, y + size - 1, colour);
}

void drawTab(TabBar& bar, const TabBarEntry& item) {
  const auto& s = tabBarSettings();
  const TabBarRect& r = item.Rect;
  const std::uint32_t B = item.BackColor;
  struct Stop {
    double at;
    std::uint32_t colour;
  };
  std::vector<Stop> stops;
  int alpha = 255;
  auto normal = [&](std::uint32_t b) {
    stops = {{0.0, AddColorSaturated(b, 0x202020)}, {0.5, b}, {0.6, SubtractColorSaturated(b, 0x101010)},
             {1.0, SubtractColorSaturated(b, 0x303030)}};
  };
  auto selected = [&] {
    const std::uint32_t S = AddColorSaturated(B, 0x101010);
    stops = {{0.0, AddColorSaturated(S, 0x101010)}, {0.5, S}, {1.0, SubtractColorSaturated(S, 0x101010)}};
  };
  switch (item.State) {
    case 1: normal(AddColorSaturated(B, 0x101010)); break;
    case 2: selected(); break;
    case 3: selected(); alpha = 0xC0; break;
    case -1: normal(B); alpha = 0x80; break;
    default: normal(B); break;
  }
  // The base corners hide under the canvas edge or the row drawn next.
  const int radius = bar.CornerRadius;
  const bool mirrored = bar.Attributes & TabBarMirrored;
  const int y = mirrored ? r.y - radius - 1 : r.y;
  const int h = r.height + radius + (mirrored ? 1 : 0);
  qv::DrawingMode(qv::DrawGradient | qv::DrawAlphaBlend);
  qv::ResetGradientColors();
  if (mirrored) qv::LinearGradient(0, r.y + r.height, 0, r.y);
  else qv::LinearGradient(0, r.y, 0, r.y + r.height);
  for (const Stop& stop : stops) qv::GradientColor(stop.at, withAlpha(stop.colour, alpha));
  qv::RoundBox(r.x, y, r.width, h, radius, radius, withAlpha(B, alpha));
  qv::DrawingMode(qv::DrawOutlined | qv::DrawAlphaBlend);
  qv::RoundBox(r.x, y, r.width, h, radius, radius, withAlpha(s.borderColor, item.State == -1 ? 0x80 : 255));
  qv::DrawingMode(qv::DrawTransparent | qv::DrawAlphaBlend);
  if (item.State == -1) qv::DrawText(item.textX, item.textY, item.ShownText, withAlpha(item.TextColor, 0x40), 0);
  else qv::DrawText(item.textX, item.textY, item.ShownText, withAlpha(item.TextColor, 255), 0);
  const bool close = (item.Attributes & TabBarCloseButtons) || ((item.Attributes & TabBarCloseOnSelected) && item.Selected);
  if (close && &item != &bar.NewItem)
    closeCross(item.closeX + 3, item.closeY + 3, s.closeSize - 6, withAlpha(item.TextColor, item.State == -1 ? 0x40 : 255));
  if (&item == &bar.NewItem && item.Text.isEmpty() && !item.Image) {
    // The new item's "+" until the icon theme gives it an image.
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    qv::LineXY(cx - 4, cy, cx + 4, cy, withAlpha(item.TextColor, 255));
    qv::LineXY(cx, cy - 4, cx, cy + 4, withAlpha(item.TextColor, 255));
  }
}

}  // namespace

bool DrawTabBar(TabBar& bar, int canvas) {
  if (!qv::StartDrawing(qv::CanvasOutput(canvas))) return false;
  const auto& s = tabBarSettings();
  const int length = qv::OutputWidth(), thickness = qv::OutputHeight();
  qv::DrawingMode(qv::DrawDefault);
  qv::Box(0, 0, length, thickness, s.backgroundColor);
  const bool forward = bar.Attributes & TabBarForwardArrow;
  const bool back = bar.Attributes & TabBarBackArrow;
  int lastRow = 0;
  for (auto& item : bar.Items()) lastRow = std::max(lastRow, item->Row);
  if (bar.Attributes & TabBarNewItem) lastRow = std::max(lastRow, bar.NewItem.Row);
  auto& items = bar.Items();
  for (int row = lastRow; row >= 0; --row) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if ((*it)->Row == row && (*it)->Visible && !(*it)->Selected && it->get() != bar.MovingItem) drawTab(bar, **it);
    if ((bar.Attributes & TabBarNewItem) && bar.NewItem.Row == row && !forward) drawTab(bar, bar.NewItem);
    if (row == 0 && (bar.Attributes & TabBarBaseLine)) {
      qv::DrawingMode(qv::DrawDefault);
      const int y = bar.Attributes & TabBarMirrored ? 0 : thickness - 1;
      qv::LineXY(0, y, length - 1, y, s.borderColor);
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if ((*it)->Row == row && (*it)->Visible && (*it)->Selected && it->get() != bar.MovingItem) drawTab(bar, **it);
    if (bar.MovingItem && bar.MovingItem->Row == row) drawTab(bar, *bar.MovingItem);
  }
  // Fades where tabs are scrolled out of view.
  auto fade = [&](int from, int to) {
    qv::DrawingMode(qv::DrawGradient | qv::DrawAlphaBlend);
    qv::ResetGradientColors();
    qv::LinearGradient(from, 0, to, 0);
    qv::GradientColor(0.0, withAlpha(s.backgroundColor, 0));
    qv::GradientColor(0.5, withAlpha(s.backgroundColor, 0xA0));
    qv::GradientColor(1.0, withAlpha(s.backgroundColor, 255));
    qv::Box(std::min(from, to), 0, std::abs(to - from) + 1, thickness, s.backgroundColor);
  };
  if (back && bar.ScrollPosition > 0) {
    const int strip = s.margin + s.arrowLength + s.fadeLength;
    qv::DrawingMode(qv::DrawDefault);
    qv::Box(0, 0, strip - s.fadeLength, thickness, s.backgroundColor);
    fade(strip, strip - s.fadeLength);
  }
  if (forward && bar.ScrollPosition < bar.LastScrollPosition) {
    int strip = s.margin + s.arrowLength + s.fadeLength;
    if (bar.Attributes & TabBarNewItem) strip += bar.NewItem.Length + s.margin;
    if (bar.Attributes & TabBarListButton) strip += s.listSize;
    qv::DrawingMode(qv::DrawDefault);
    qv::Box(length - strip + s.fadeLength, 0, strip - s.fadeLength, thickness, s.backgroundColor);
    fade(length - strip, length - strip + s.fadeLength);
  }
  qv::DrawingMode(qv::DrawAlphaBlend);
  if (back) symbol(bar.BackArrowCentre, bar.ButtonCentreAcross, 0, withAlpha(s.textColor, bar.ScrollPosition == 0 ? 0x20 : 0x80));
  if (forward)
    symbol(bar.ForwardArrowCentre, bar.ButtonCentreAcross, 1,
           withAlpha(s.textColor, bar.ScrollPosition >= bar.LastScrollPosition ? 0x20 : 0x80));
  if (forward && (bar.Attributes & TabBarNewItem)) drawTab(bar, bar.NewItem);
  qv::DrawingMode(qv::DrawAlphaBlend);
  if (bar.Attributes & TabBarListButton) symbol(bar.ListButtonCentre, bar.ButtonCentreAcross, 2, withAlpha(s.textColor, 0x80));
  qv::StopDrawing();
  return true;
}

}  // namespace tw::ide
