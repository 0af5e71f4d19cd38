/*
 * Paints a TabBar on a canvas gadget and gives it what it lacks without a display: text widths,
 * clipboard, cursor, icon copies and queued events. CreateTabBar stores each bar in one registry
 * under its gadget number, and the later calls look it up there. Canvas events arrive in
 * TabBarEventCallback, go to the bar as input or as its own events, and then usually lead to
 * layoutAndDraw, which must lay out before it draws because drawing reads the rectangles the
 * layout left. Drawing code thinks of a horizontal bar, and toCanvas turns the result for a
 * vertical one.
 */
#include "tabbardraw.h"

#include "qv.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <map>
#include <optional>

namespace tw::ide {
namespace {

// Replaces the top byte whatever it held: withAlpha(0xFFA0A0A0, 0x80) gives 0x80A0A0A0. The alpha
// is not masked, so it must lie in 0..255.
std::uint32_t withAlpha(std::uint32_t c, int alpha) { return (c & 0xFFFFFF) | std::uint32_t(alpha) << 24; }
int alphaOf(std::uint32_t c) { return int(c >> 24 & 255); }

// Every tab is measured on every event: the metrics are made once per font, not per text.
class FontMeasurer : public TabBarMeasurer {
 public:
  int textWidth(const QString& text) override { return metrics().horizontalAdvance(text); }
  // The height depends on the font alone, which is why drawTab can pass a bare "|" for it.
  int textHeight(const QString&) override { return metrics().height(); }

 private:
  // Compares with the application font on each call, so a font change takes effect at the next
  // measurement without a notice. The returned reference should not be kept, because a later call
  // may rebuild the metrics.
  const QFontMetrics& metrics() {
    const QFont font = QApplication::font();
    if (!metrics_ || font != font_) {
      font_ = font;
      metrics_.emplace(font);
    }
    return *metrics_;
  }
  QFont font_;
  // Optional because QFontMetrics has no default constructor; empty means nothing has been
  // measured yet.
  std::optional<QFontMetrics> metrics_;
};

class SystemClipboard : public TabBarClipboard {
 public:
  QString text() override { return qv::GetClipboardText(); }
  void setText(const QString& text) override { qv::SetClipboardText(text); }
};

struct BarRecord {
  std::unique_ptr<TabBar> bar;
  std::vector<int> images;  // icon images made for the items
};
// Members are destroyed in reverse order, so the bars go before the measurer and the clipboard
// that they refer to.
struct Registry {
  FontMeasurer measurer;
  SystemClipboard clipboard;
  std::map<int, BarRecord> bars;
  // Counts up for each copy and is not wound back, even when creating the image fails.
  int nextImage = 0x7E000000;  // icon copies, far from the IDE's own image numbers
};
// Built at the first call. Nothing here locks its contents, so callers have to stay on the GUI
// thread.
Registry& registry() {
  static Registry r;
  return r;
}

bool vertical(const TabBar& bar) { return bar.Attributes & TabBarVertical; }

// A rectangle of the bar's coordinates on the canvas.
TabBarRect toCanvas(const TabBar& bar, TabBarRect r) {
  if (!vertical(bar)) return r;
  // A vertical bar runs upwards from the bottom edge, a mirrored one downwards from the top. With
  // bar length 200, {10, 0, 50, 24} becomes {0, 140, 24, 50}, since 200 - 10 - 50 = 140; mirrored,
  // y stays 10.
  const int y = bar.Attributes & TabBarMirrored ? r.x : bar.barLength() - r.x - r.width;
  return {r.y, y, r.height, r.width};
}

void box(const TabBar& bar, TabBarRect r, std::uint32_t colour) {
  r = toCanvas(bar, r);
  qv::Box(r.x, r.y, r.width, r.height, colour);
}

void line(const TabBar& bar, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  // The ends are mapped as 1x1 rectangles, not bare points, so that the flip keeps them on the
  // canvas: along 0 on a bar of 200 lands on pixel 199, not 200.
  const TabBarRect a = toCanvas(bar, {x1, y1, 1, 1}), b = toCanvas(bar, {x2, y2, 1, 1});
  qv::LineXY(a.x, a.y, b.x, b.y, colour);
}

// A gradient across the bar (top to bottom of a horizontal tab, reversed when mirrored).
void gradientAcross(const TabBar& bar, const TabBarRect& r, bool reversed) {
  const TabBarRect c = toCanvas(bar, r);
  // Clears the old stops and sets the direction; the caller must add its colours afterwards.
  qv::ResetGradientColors();
  if (!vertical(bar)) {
    if (reversed) qv::LinearGradient(0, c.y + c.height, 0, c.y);
    else qv::LinearGradient(0, c.y, 0, c.y + c.height);
  } else {
    if (reversed) qv::LinearGradient(c.x + c.width, 0, c.x, 0);
    else qv::LinearGradient(c.x, 0, c.x + c.width, 0);
  }
}

void drawIcon(const TabBar& bar, const TabBarEntry& item, int alpha) {
  // A vertical bar needs the turned copy. If that could not be made the number is 0 and the tab
  // simply shows no icon.
  const int image = vertical(bar) ? item.RotatedImage : item.Image;
  if (!image || !qv::IsImage(image)) return;
  const int size = tabBarSettings().iconSize;
  const TabBarRect c = toCanvas(bar, {item.iconX, item.iconY, size, size});
  qv::DrawAlphaImage(image, c.x, c.y, alpha);
}

void drawText(const TabBar& bar, int x, int y, int width, int height, const QString& text, std::uint32_t colour) {
  if (!vertical(bar)) {
    qv::DrawingMode(qv::DrawTransparent | qv::DrawAlphaBlend);
    qv::DrawText(x, y, text, colour, 0);
    return;
  }
  // Width and height matter just for rotated text, which starts at a corner of its box: bottom
  // left when it reads upwards, top right when mirrored. A box {5, 140, 16, 40} starts at (5, 180)
  // or (21, 140).
  const TabBarRect c = toCanvas(bar, {x, y, width, height});
  if (bar.Attributes & TabBarMirrored) qv::DrawRotatedText(c.x + c.width, c.y, text, 270, colour);
  else qv::DrawRotatedText(c.x, c.y + c.height, text, 90, colour);
}

void closeCross(const TabBar& bar, int x, int y, int size, std::uint32_t colour) {
  // A line at a quarter of the alpha (255 gives 63) runs beside each stroke to smooth it. These
  // lines reach one pixel past the square on both sides, so the caller has to leave a margin.
  const std::uint32_t soft = withAlpha(colour, alphaOf(colour) / 4);
  qv::DrawingMode(qv::DrawAlphaBlend);
  line(bar, x + 1, y, x + size, y + size - 1, soft);
  line(bar, x + size - 2, y, x - 1, y + size - 1, soft);
  line(bar, x, y, x + size - 1, y + size - 1, colour);
  line(bar, x + size - 1, y, x, y + size - 1, colour);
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
    // Lighter at the outer edge and darkest at the base; the short step from 0.5 to 0.6 makes a
    // visible crease across the middle.
    stops = {{0.0, AddColorSaturated(b, 0x202020)}, {0.5, b}, {0.6, SubtractColorSaturated(b, 0x101010)},
             {1.0, SubtractColorSaturated(b, 0x303030)}};
  };
  auto selected = [&] {
    const std::uint32_t S = AddColorSaturated(B, 0x101010);
    stops = {{0.0, AddColorSaturated(S, 0x101010)}, {0.5, S}, {1.0, SubtractColorSaturated(S, 0x101010)}};
  };
  // Hover is the normal look on a brighter base, and a dragged tab is the selected look at alpha
  // 0xC0, so the tabs below shine through. Unlisted states fall back to normal.
  switch (item.State) {
    case 1: normal(AddColorSaturated(B, 0x101010)); break;
    case 2: selected(); break;
    case 3: selected(); alpha = 0xC0; break;
    case -1: normal(B); alpha = 0x80; break;
    default: normal(B); break;
  }
  const bool disabled = item.State == -1;
  // The base corners hide under the canvas edge or the row drawn next.
  const int radius = bar.CornerRadius;
  const bool mirrored = bar.Attributes & TabBarMirrored;
  // With radius 3, a tab at y 4 and height 20 becomes y 4, height 23. Mirrored it becomes y 0,
  // height 24, so its outer edge stays at 24 and just the base grows.
  const TabBarRect shape{r.x, mirrored ? r.y - radius - 1 : r.y, r.width, r.height + radius + (mirrored ? 1 : 0)};
  const TabBarRect c = toCanvas(bar, shape);
  qv::DrawingMode(qv::DrawGradient | qv::DrawAlphaBlend);
  // Spans the tab's own rectangle, not the extended shape, so the corner radius does not shift the
  // colours.
  gradientAcross(bar, r, mirrored);
  for (const Stop& stop : stops) qv::GradientColor(stop.at, withAlpha(stop.colour, alpha));
  qv::RoundBox(c.x, c.y, c.width, c.height, radius, radius, withAlpha(B, alpha));
  qv::DrawingMode(qv::DrawOutlined | qv::DrawAlphaBlend);
  qv::RoundBox(c.x, c.y, c.width, c.height, radius, radius, withAlpha(s.borderColor, disabled ? 0x80 : 255));

  drawIcon(bar, item, disabled ? 64 : 255);
  const int textHeight = registry().measurer.textHeight("|");
  const int textWidth = registry().measurer.textWidth(item.ShownText);
  drawText(bar, item.textX, item.textY, textWidth, textHeight, item.ShownText, withAlpha(item.TextColor, disabled ? 0x40 : 255));

  if (&item == bar.EditItem) {
    // The selection (or a one-pixel caret) inverted.
    const int from = std::min(bar.Caret, bar.Caret + bar.SelectionLength);
    // SelectionLength may be negative, when the selection extends back from the caret: caret 5 and
    // length -3 give from 2 and the three characters after it.
    const int before = registry().measurer.textWidth(item.Text.left(from));
    const int selected = registry().measurer.textWidth(item.Text.mid(from, std::abs(bar.SelectionLength)));
    // Must follow the text, since XOR with white inverts what is already there. A selection length
    // of 0 leaves a width of 1, which is the caret.
    qv::DrawingMode(qv::DrawXOr);
    box(bar, {item.textX + before - 1, item.textY, selected + 1, textHeight}, 0xFFFFFFFF);
  }
  if (item.Attributes & TabBarCheckBoxes) {
    const int size = s.checkSize;
    const TabBarRect square = toCanvas(bar, {item.checkX, item.checkY, size, size});
    // Under the mouse the frame takes the full text colour, even on a disabled tab.
    const std::uint32_t frame = &item == bar.HoverCheckBoxItem ? withAlpha(item.TextColor, 255)
                                                               : withAlpha(s.borderColor, disabled ? 0x40 : 255);
    qv::DrawingMode(qv::DrawOutlined | qv::DrawAlphaBlend);
    qv::RoundBox(square.x, square.y, square.width, square.height, 2, 2, frame);
    if (item.Checked) {
      qv::DrawingMode(qv::DrawGradient | qv::DrawAlphaBlend);
      qv::ResetGradientColors();
      // The mark is a block set in by 2 pixels on each side, so a check size of 10 leaves 6x6,
      // densest along the middle of the diagonal.
      qv::LinearGradient(square.x + 2, square.y + 2, square.x + size - 2, square.y + size - 2);
      qv::GradientColor(0.0, withAlpha(item.TextColor, disabled ? 0x20 : 0x80));
      qv::GradientColor(0.5, withAlpha(item.TextColor, disabled ? 0x30 : 0xC0));
      qv::GradientColor(1.0, withAlpha(item.TextColor, disabled ? 0x20 : 0x80));
      qv::Box(square.x + 2, square.y + 2, size - 4, size - 4, item.TextColor);
    }
  }
  // The bits come from the item's own copy, so tabs of one bar can differ. The new-item tab gets
  // no cross whatever its bits say.
  const bool close = &item != &bar.NewItem && ((item.Attributes & TabBarCloseButtons) ||
                                               ((item.Attributes & TabBarCloseOnSelected) && item.Selected));
  if (close) {
    // The face goes first, or it would cover the cross. With a close size of 13 the cross is 7
    // wide and starts 3 in, so its soft lines stay inside the face.
    if (&item == bar.HoverCloseItem)
      DrawTabBarButton(bar, item.closeX, item.closeY, s.closeSize, s.closeSize, &item == bar.PressedCloseItem ? -1 : 1, B);
    closeCross(bar, item.closeX + 3, item.closeY + 3, s.closeSize - 6, withAlpha(item.TextColor, disabled ? 0x40 : 255));
  }
}

// Navigation elements: a face under the mouse, the symbol in any case.
void drawNavigation(TabBar& bar, std::uint32_t kind, int centre, int length, bool nothingToDo) {
  const auto& s = tabBarSettings();
  const int across = s.listSize;
  // The pressed look needs the mouse over the button, so dragging off it shows it released.
  // Hovering also overrides the faint symbol of an arrow with nothing left to scroll.
  if (bar.HoverButton == kind) {
    DrawTabBarButton(bar, centre - length / 2, bar.ButtonCentreAcross - across / 2, length, across,
                     bar.PressedButton == kind ? -1 : 1, s.faceColor);
    DrawTabBarSymbol(bar, centre, bar.ButtonCentreAcross, kind, withAlpha(s.textColor, 255));
  } else {
    DrawTabBarSymbol(bar, centre, bar.ButtonCentreAcross, kind, withAlpha(s.textColor, nothingToDo ? 0x20 : 0x80));
  }
}

}  // namespace

// Style 0 draws nothing, a positive one looks raised, and a negative one looks sunken because the
// light and dark ends are swapped.
void DrawTabBarButton(const TabBar& bar, int x, int y, int width, int height, int style, std::uint32_t colour) {
  if (style == 0) return;
  const TabBarRect c = toCanvas(bar, {x, y, width, height});
  qv::DrawingMode(qv::DrawGradient | qv::DrawAlphaBlend);
  qv::ResetGradientColors();
  // Unlike gradientAcross this ignores mirroring, so the light falls from the same canvas side on
  // both kinds of bar.
  if (vertical(bar)) qv::LinearGradient(c.x, 0, c.x + c.width, 0);
  else qv::LinearGradient(0, c.y, 0, c.y + c.height);
  const std::uint32_t light = withAlpha(AddColorSaturated(colour, 0x404040), 255);
  const std::uint32_t dark = withAlpha(SubtractColorSaturated(colour, 0x404040), 255);
  qv::GradientColor(0.0, style > 0 ? light : dark);
  qv::GradientColor(0.5, withAlpha(colour, 255));
  qv::GradientColor(1.0, style > 0 ? dark : light);
  qv::RoundBox(c.x, c.y, c.width, c.height, 3, 3, colour);
  qv::DrawingMode(qv::DrawOutlined | qv::DrawAlphaBlend);
  qv::RoundBox(c.x, c.y, c.width, c.height, 3, 3, withAlpha(tabBarSettings().borderColor, 0x80));
}

void DrawTabBarSymbol(const TabBar& bar, int x, int y, std::uint32_t kind, std::uint32_t colour) {
  const int size = tabBarSettings().symbolSize;
  const bool rtl = bar.Attributes & TabBarRightToLeft;
  // In bar coordinates "back" points to where position 0 lies; the mapping to the canvas turns
  // it for a vertical bar.
  int direction;  // 0 towards smaller along, 1 towards larger along, 2 across (the list)
  // Right-to-left swaps the two arrows: there position 0 lies at the far end, so "back" points
  // towards larger along.
  if (kind == TabBarListButton) direction = 2;
  else direction = (kind == TabBarBackArrow) != rtl ? 0 : 1;
  const std::uint32_t edge = withAlpha(colour, alphaOf(colour) / 4);
  qv::DrawingMode(qv::DrawAlphaBlend);
  if (direction == 2) {
    // Down on a horizontal bar; on a vertical one it points away from the tabs' base.
    const int sign = vertical(bar) && (bar.Attributes & TabBarMirrored) ? -1 : 1;
    // Rows shrink by one pixel at both ends. With size 5 they run from x-4..x+4 at y-2 down to the
    // single pixel x at y+2, or the other way up when sign is -1.
    for (int i = 0; i < size; ++i) {
      const int yy = y + sign * (i - size / 2);
      line(bar, x - size + i + 1, yy, x + size - i - 1, yy, colour);
    }
    line(bar, x - size, y - sign * size / 2, x, y + sign * (size - size / 2), edge);
    line(bar, x + size, y - sign * size / 2, x, y + sign * (size - size / 2), edge);
    return;
  }
  const int sign = direction == 0 ? -1 : 1;
  // Columns shrink towards the tip. For a back arrow of size 5 the base is at x+2, reaching from
  // y-4 to y+4, and the tip is the pixel at x-2.
  for (int i = 0; i < size; ++i) {
    const int xx = x - sign * (size / 2 - i);
    line(bar, xx, y - (size - 1 - i), xx, y + (size - 1 - i), colour);
  }
  // The slanted edges again, softly, so the triangle does not look ragged.
  line(bar, x - sign * (size / 2 + 1), y - size, x + sign * (size - size / 2), y, edge);
  line(bar, x - sign * (size / 2 + 1), y + size, x + sign * (size - size / 2), y, edge);
}

// Paints the state left by the last Layout and does not lay out itself. Returns false, with
// nothing painted, when drawing on the canvas cannot start.
bool DrawTabBar(TabBar& bar, int canvas) {
  if (!qv::StartDrawing(qv::CanvasOutput(canvas))) return false;
  const auto& s = tabBarSettings();
  const int length = bar.barLength(), thickness = bar.thickness();
  qv::DrawingMode(qv::DrawDefault);
  qv::Box(0, 0, qv::OutputWidth(), qv::OutputHeight(), s.backgroundColor);
  const bool forward = bar.Attributes & TabBarForwardArrow;
  const bool back = bar.Attributes & TabBarBackArrow;
  int lastRow = 0;
  for (auto& item : bar.Items()) lastRow = std::max(lastRow, item->Row);
  if (bar.Attributes & TabBarNewItem) lastRow = std::max(lastRow, bar.NewItem.Row);
  auto& items = bar.Items();
  // Later paint covers earlier, so the order is the stacking. Rows go from the last to row 0,
  // whose tabs cover the extended bases of the row behind. Within a row tabs go from last to
  // first, then come the selected ones, and the dragged tab lies on top of its row.
  for (int row = lastRow; row >= 0; --row) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if ((*it)->Row == row && (*it)->Visible && !(*it)->Selected && it->get() != bar.MovingItem) drawTab(bar, **it);
    // With a forward arrow this tab sits among the buttons, so it is painted after the fade, which
    // would otherwise cover it.
    if ((bar.Attributes & TabBarNewItem) && bar.NewItem.Row == row && !forward) drawTab(bar, bar.NewItem);
    // The line comes before the selected tabs so that they cover it and look joined to the
    // content.
    if (row == 0 && (bar.Attributes & TabBarBaseLine)) {
      qv::DrawingMode(qv::DrawDefault);
      const int y = bar.Attributes & TabBarMirrored ? 0 : thickness - 1;
      line(bar, 0, y, length - 1, y, s.borderColor);
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if ((*it)->Row == row && (*it)->Visible && (*it)->Selected && it->get() != bar.MovingItem) drawTab(bar, **it);
    if (bar.MovingItem && bar.MovingItem->Row == row) drawTab(bar, *bar.MovingItem);
  }
  const bool rtl = bar.Attributes & TabBarRightToLeft;
  // Fades where tabs are scrolled out of view: opaque at the edge, transparent inwards.
  auto fade = [&](bool atStart, int strip) {
    // For length 500 and strip 54 with a fade of 32, the low end is solid over 0..21 and fades out
    // from 22 to 54. The high end starts to fade at 446 and is solid from 478.
    const bool low = atStart != rtl;  // the strip lies at along 0
    const int solidFrom = low ? 0 : length - strip + s.fadeLength;
    const int clear = low ? strip : length - strip;
    const int opaque = low ? strip - s.fadeLength : length - strip + s.fadeLength;
    qv::DrawingMode(qv::DrawDefault);
    box(bar, {solidFrom, 0, strip - s.fadeLength, thickness}, s.backgroundColor);
    const TabBarRect c = toCanvas(bar, {std::min(clear, opaque), 0, s.fadeLength, thickness});
    // The gradient runs from the clear end to the opaque end as mapped points, so the same three
    // stops serve both ends, both orientations and right-to-left.
    const TabBarRect a = toCanvas(bar, {clear, 0, 1, 1}), b = toCanvas(bar, {opaque, 0, 1, 1});
    qv::DrawingMode(qv::DrawGradient | qv::DrawAlphaBlend);
    qv::ResetGradientColors();
    qv::LinearGradient(a.x, a.y, b.x, b.y);
    qv::GradientColor(0.0, withAlpha(s.backgroundColor, 0));
    qv::GradientColor(0.5, withAlpha(s.backgroundColor, 0xA0));
    qv::GradientColor(1.0, withAlpha(s.backgroundColor, 255));
    qv::Box(c.x, c.y, c.width, c.height, s.backgroundColor);
  };
  if (back && bar.ScrollPosition > 0) fade(true, s.margin + s.arrowLength + s.fadeLength);
  if (forward && bar.ScrollPosition < bar.LastScrollPosition) {
    int strip = s.margin + s.arrowLength + s.fadeLength;
    // The strip grows by whatever else stands at this end, so no tab shows between the buttons. A
    // new-item tab of 24 and a list button of 18 take it from 54 to 54 + 24 + 4 + 18 = 100.
    if (bar.Attributes & TabBarNewItem) strip += bar.NewItem.Length + s.margin;
    if (bar.Attributes & TabBarListButton) strip += s.listSize;
    fade(false, strip);
  }
  // The buttons come after the fades, which would otherwise paint over them.
  if (back) drawNavigation(bar, TabBarBackArrow, bar.BackArrowCentre, s.arrowLength, bar.ScrollPosition == 0);
  if (forward)
    drawNavigation(bar, TabBarForwardArrow, bar.ForwardArrowCentre, s.arrowLength,
                   bar.ScrollPosition >= bar.LastScrollPosition);
  if (forward && (bar.Attributes & TabBarNewItem)) drawTab(bar, bar.NewItem);
  if (bar.Attributes & TabBarListButton) drawNavigation(bar, TabBarListButton, bar.ListButtonCentre, s.listSize, false);
  qv::StopDrawing();
  return true;
}

void FreeTabBarItemImages(TabBar&, TabBarEntry& item) {
  // Setting the numbers to 0 makes a second call do nothing and keeps drawIcon from using a freed
  // image.
  for (int* image : {&item.Image, &item.RotatedImage}) {
    if (*image && qv::IsImage(*image)) qv::FreeImage(*image);
    *image = 0;
  }
}

// Drops the old turned copy first, so after a switch to a horizontal bar this call just cleans up.
// It reads iconSize pixels each way from item.Image and so relies on the icon having been built at
// the current size.
void RotateTabBarIcon(TabBar& bar, TabBarEntry& item) {
  if (item.RotatedImage && qv::IsImage(item.RotatedImage)) qv::FreeImage(item.RotatedImage);
  item.RotatedImage = 0;
  if (!vertical(bar) || !item.Image || !qv::IsImage(item.Image)) return;
  const QImage* source = qv::imageObject(item.Image);
  const int size = tabBarSettings().iconSize;
  const int number = registry().nextImage++;
  if (!qv::CreateImage(number, size, size, 32)) return;
  QImage& turned = *qv::imageObject(number);
  // A new QImage has undefined pixels, hence the fill before use.
  turned = QImage(size, size, QImage::Format_ARGB32);
  turned.fill(Qt::transparent);
  const bool mirrored = bar.Attributes & TabBarMirrored;
  // At size 16 the top left pixel (0, 0) moves to the bottom left (0, 15), or to the top right
  // (15, 0) when mirrored, matching the reading direction of the rotated text.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // A quarter anticlockwise, clockwise when mirrored.
      if (mirrored) turned.setPixel(size - 1 - y, x, source->pixel(x, y));
      else turned.setPixel(y, size - 1 - x, source->pixel(x, y));
    }
  item.RotatedImage = number;
}

// Gives the item its own scaled copy, so it does not depend on the owner's image afterwards. The
// item's old images are freed first, so image must not be one of them. Number 0 or an unknown
// image leaves the item without an icon.
void BuildTabBarItemIcons(TabBar& bar, TabBarEntry& item, int image) {
  FreeTabBarItemImages(bar, item);
  if (!image || !qv::IsImage(image)) return;
  const int size = tabBarSettings().iconSize;
  const int number = registry().nextImage++;
  if (!qv::CreateImage(number, size, size, 32)) return;
  QImage& icon = *qv::imageObject(number);
  icon = QImage(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  {
    // The inner block ends the painter before RotateTabBarIcon reads the icon's pixels. The source
    // is stretched to the square without keeping its proportions.
    QPainter p(&icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, size, size), *qv::imageObject(image));
  }
  item.Image = number;
  RotateTabBarIcon(bar, item);
}

// A record stays in the map after its gadget is gone, so the gadget is checked as well; callers
// get null in both cases.
TabBar* TabBarOf(int gadget) {
  auto it = registry().bars.find(gadget);
  return it == registry().bars.end() || !qv::IsGadget(gadget) ? nullptr : it->second.bar.get();
}

namespace {

void layoutAndDraw(TabBar& bar, bool leftHeld) {
  const int gadget = bar.Gadget;
  const bool vert = vertical(bar);
  const int w = qv::GadgetWidth(gadget), h = qv::GadgetHeight(gadget);
  bar.Layout(vert ? h : w, vert ? w : h, leftHeld);
  // A wanted thickness of 0 means no change. If rows were added and 24 must become 48, the gadget
  // is resized and the bar laid out again at 48, because the first layout placed the tabs for the
  // old size.
  if (const int wanted = bar.WantedThickness(); wanted && wanted != (vert ? w : h)) {
    if (vert) qv::ResizeGadget(gadget, qv::Ignore, qv::Ignore, wanted, qv::Ignore);
    else qv::ResizeGadget(gadget, qv::Ignore, qv::Ignore, qv::Ignore, wanted);
    bar.Layout(vert ? h : w, wanted, leftHeld);
  }
  if (!DrawTabBar(bar, gadget)) bar.UpdatePending = false;
}

}  // namespace

void RedrawTabBar(int gadget) {
  if (TabBar* bar = TabBarOf(gadget)) layoutAndDraw(*bar, false);
}

// Bound to the canvas, so it sees both the raw input and the events the bar posted to itself.
void TabBarEventCallback() {
  TabBar* bar = TabBarOf(qv::EventGadget());
  if (!bar) return;
  const int type = qv::EventType();
  // Repeat is the lowest of the bar's own event numbers, so this one comparison separates them
  // from canvas events. Of these just Repeat and Update repaint; the others are passed to
  // HandleEvent and change nothing on screen here.
  if (type >= TabBarEvent_Repeat) {
    bar->HandleEvent(type, int(qv::EventData()));
    if (type == TabBarEvent_Repeat || type == TabBarEvent_Update) layoutAndDraw(*bar, false);
    return;
  }
  // layoutAndDraw resizes the gadget itself and then paints, so reacting here would repeat that
  // work. Whoever resizes the canvas from outside has to call RedrawTabBar.
  if (type == qv::EventTypeResize) return;
  const int g = bar->Gadget;
  TabBarInput in;
  in.type = type;
  in.x = qv::GetGadgetAttribute(g, qv::AttributeMouseX);
  in.y = qv::GetGadgetAttribute(g, qv::AttributeMouseY);
  in.wheel = qv::GetGadgetAttribute(g, qv::AttributeWheelDelta);
  in.key = qv::GetGadgetAttribute(g, qv::AttributeKey);
  in.modifiers = qv::GetGadgetAttribute(g, qv::AttributeModifiers);
  in.character = QChar(char16_t(qv::GetGadgetAttribute(g, qv::AttributeInput)));
  in.leftHeld = qv::GetGadgetAttribute(g, qv::AttributeButtons) & 1;
  bar->HandleInput(in);
  // Passing the button state keeps the gadget's height steady during a press or drag, even if the
  // number of rows changes meanwhile.
  layoutAndDraw(*bar, in.leftHeld);
}

// Returns what the canvas creation returned, 0 on failure, in which case no bar is registered.
int CreateTabBar(int gadget, int x, int y, int width, int height, std::uint32_t attributes, int window) {
  const int result = qv::CanvasGadget(gadget, x, y, width, height, qv::CanvasKeyboard);
  if (!result) return 0;
  // With Any the result is the new gadget number; otherwise the caller's number is the key.
  const int number = gadget == qv::Any ? result : gadget;
  Registry& r = registry();
  // Reusing a number destroys the old bar at the assignment below. The repeat state may still
  // point to it, so that pointer is cleared first, under the mutex shared with the repeat thread.
  if (auto old = r.bars.find(number); old != r.bars.end()) {
    std::lock_guard lock(tabRepeat().mutex);
    if (tabRepeat().bar == old->second.bar.get()) tabRepeat().bar = nullptr;
  }
  auto bar = std::make_unique<TabBar>(r.measurer, attributes, [number, window](int type, int datum) {
    qv::PostEvent(qv::GadgetEvent, window, number, type, datum);
  });
  TabBar* b = bar.get();
  b->Gadget = number;
  b->Window = window;
  b->Clipboard = &r.clipboard;
  b->SetCursor = [number](bool text) {
    qv::SetGadgetAttribute(number, qv::AttributeCursor, text ? int(Qt::IBeamCursor) : int(Qt::ArrowCursor));
  };
  // These callbacks hold a plain pointer to the bar that owns them, so they cannot outlast it.
  // Moving the unique_ptr into the record does not change the address.
  b->BuildIcons = [b](TabBarEntry& item, int image) { BuildTabBarItemIcons(*b, item, image); };
  b->FreeIcons = [b](TabBarEntry& item) { FreeTabBarItemImages(*b, item); };
  b->RotateIcon = [b](TabBarEntry& item) { RotateTabBarIcon(*b, item); };
  r.bars[number] = BarRecord{std::move(bar), {}};
  // Bound after the record is stored, since the callback finds its bar through the registry.
  qv::BindGadgetEvent(number, [] { TabBarEventCallback(); });
  RedrawTabBar(number);
  return result;
}

// The callback runs on the repeat thread, so it just posts an event and leaves the bar to the GUI
// thread.
void StartTabRepeatThread() {
  tabRepeatThread().Start([](int window, int gadget, std::uint32_t direction) {
    // The direction travels as a signed 32-bit value: 0x80000000, the forward arrow, becomes
    // negative, and the int cast in TabBarEventCallback gives the same bits back.
    qv::PostEvent(qv::GadgetEvent, window, gadget, TabBarEvent_Repeat, std::intptr_t(std::int32_t(direction)));
  });
}

void StopTabRepeatThread() { tabRepeatThread().Stop(); }

}  // namespace tw::ide
