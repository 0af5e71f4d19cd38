// The colour picker's page: its gadgets, the six modes drawn on canvases and images 202 and
// 203, and the events that turn typing and mouse actions into the current colour.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <optional>

#include "catalog.h"
#include "colormodel.h"
#include "colormodes.h"
#include "colorpalettes.h"
#include "colorpicker.h"
#include "numbers.h"
#include "operations.h"
#include "preferencefile.h"
#include "qv.h"
#include "sourcefile.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

// Image 202 holds the hue bar in HSV mode, the hue and saturation field in HSL mode and the wheel
// in wheel mode; image 203 serves the HSV field alone. Each of these layouts creates its images
// afresh at the current size, so nothing drawn in them outlasts a resize or a mode change.
constexpr int kImage1 = 202, kImage2 = 203;

// The page's one shared record. The colour flows in a loop: a layout derives the working fractions
// in `values` from `state.Color`, a drag changes those fractions, and the mode's draw function
// turns them back into a colour that ShowCurrentColor stores in `state.Color`. Typed text and
// history picks enter at `state` and reach the mode through RefreshTool.
struct Picker {
  ColorPickerState state;
  ColorModeValues values;
  // The parsed form of `state.Mode`. Wherever one is set the other must follow, because layouts
  // and events go by this field while preferences keep the word.
  ColorMode mode = ColorMode::RGB;
  // The text field whose typing is being applied, or 0. It is set just around the redraw so that
  // SetColorInput leaves the user's own text alone.
  int EditingGadget = 0;
  // Taken from the last layout: nonzero splits the swatch into top and bottom parts instead of
  // left and right.
  int SideSwatch = 0;
  // FirstEntry is an entry index in both lists, but the scroll bar counts rows of Columns entries
  // in palette mode and single names in name mode. LineHeight is in device pixels, as text is
  // measured on the canvas.
  int FirstEntry = 0, VisibleRows = 0, Columns = 1, LineHeight = 1, SwatchWidth = 60;
  // The names left by the filter. Drawing is bounded by shownCount, so the two must be updated
  // together, as FilterNames does.
  std::vector<NamedColor> shown;
  int shownCount = 0;
  ToolsPanelTool* tool = nullptr;  // ColorPickerTool: set by Create, cleared by Destroy
  // The size last given to resize, which RefreshTool reuses for a docked tool.
  int width = 0, height = 0;
};
// A function-local static, so the colour, mode and alpha setting are still there when the tool is
// closed and created again.
Picker& picker() {
  static Picker p;
  return p;
}

// This list and the two after it are parallel, and PressModeButton compares their index with the
// numeric value of ColorMode. A new mode has to take the same position in all of them and in the
// enumeration.
constexpr int kModeButtons[6] = {GADGET_Color_RGB, GADGET_Color_HSV, GADGET_Color_HSL,
                                 GADGET_Color_Wheel, GADGET_Color_Palette, GADGET_Color_Name};
// These words are stored in `state.Mode` and given to SelectColorMode, so they are not translated;
// the captions come from the language keys below.
const char* const kModeWords[6] = {"RGB", "HSV", "HSL", "WHEEL", "PALETTE", "NAME"};
const char* const kModeKeys[6] = {"Mode_RGB", "Mode_HSV", "Mode_HSL", "Mode_Wheel", "Mode_Palette", "Mode_Name"};
// The order is that of the first seven texts from ColorInputTexts. The events also compute a
// channel by subtracting the first id of a group, so the ids within 0-2 and 4-6 must stay
// consecutive.
constexpr int kInputs[7] = {GADGET_Color_Input0, GADGET_Color_Input1, GADGET_Color_Input2, GADGET_Color_Input3,
                            GADGET_Color_Input4, GADGET_Color_Input5, GADGET_Color_Input6};
constexpr int kTexts[7] = {GADGET_Color_Text0, GADGET_Color_Text1, GADGET_Color_Text2, GADGET_Color_Text3,
                           GADGET_Color_Text4, GADGET_Color_Text5, GADGET_Color_Text6};
const char* const kTextCaptions[7] = {"R: ", "G: ", "B: ", "A: ", "H: ", "S: ", "L: "};
// The gadgets that the modes share. ShowOnly hides just what is listed here, so a mode gadget left
// out would stay visible in the other modes.
constexpr int kModeGadgets[] = {GADGET_Color_Canvas1, GADGET_Color_Canvas2, GADGET_Color_Canvas3,
                                GADGET_Color_Label1,  GADGET_Color_Label2,  GADGET_Color_Label3,
                                GADGET_Color_Scheme,  GADGET_Color_Scroll,  GADGET_Color_Filter};

QString Text(const char* key) { return Language("ToolsPanel", QString::fromLatin1(key)); }
// Keeps the bit pattern: a colour with a high alpha in its top byte is negative as an int and
// becomes the same 32 bits unsigned.
std::uint32_t U(int c) { return static_cast<std::uint32_t>(c); }
int Scaled(int v) { return DesktopScaledX(v); }
// Turns device pixels into logical ones by measuring how 960 scales. If 960 becomes 1440, a
// position of 30 gives 30 * 960 / 1440 = 20. The division truncates, and the lower bound of 1
// keeps the divisor from being zero.
int Unscaled(int v) { return v * 960 / std::max(1, DesktopScaledX(960)); }

// ---- Marks ------------------------------------------------------------------------------

void DrawSliderMarks(int x, int top, int bottom) {
  // Two white triangles point inwards from the bar's top and bottom, with rows 9, 7, 5, 3 and 1
  // pixels wide.
  for (int i = 0; i < 5; ++i) {
    const int half = 4 - i;
    qv::LineXY(x - half, top + i, x + half, top + i, qv::RGB(255, 255, 255));
    qv::LineXY(x - half, bottom - i, x + half, bottom - i, qv::RGB(255, 255, 255));
  }
  // Black rows 7, 5, 3 and 1 pixels wide go over the white ones, leaving a white pixel at either
  // end and a white tip. The mark thus shows on dark and light colours alike, and the white must
  // be drawn first.
  for (int i = 0; i < 4; ++i) {
    const int half = 3 - i;
    qv::LineXY(x - half, top + i, x + half, top + i, 0);
    qv::LineXY(x - half, bottom - i, x + half, bottom - i, 0);
  }
}

// Four black arms with white cores around an open centre. The arms cover x - 8 to x - 2 and x + 2
// to x + 8, so the 3 by 3 pixels at the chosen point stay visible.
void DrawCrossMark(int x, int y) {
  qv::Box(x - 8, y - 1, 7, 3, 0);
  qv::Box(x + 2, y - 1, 7, 3, 0);
  qv::Box(x - 1, y - 8, 3, 7, 0);
  qv::Box(x - 1, y + 2, 3, 7, 0);
  const std::uint32_t white = qv::RGB(255, 255, 255);
  qv::LineXY(x - 5, y, x - 3, y, white);
  qv::LineXY(x + 3, y, x + 5, y, white);
  qv::LineXY(x, y - 5, x, y - 3, white);
  qv::LineXY(x, y + 3, x, y + 5, white);
}

// Outlines the canvas in black and puts the drawing mode back to default. Callers draw it last,
// since content touching the edges would otherwise cover it.
void Frame(int w, int h) {
  qv::DrawingMode(qv::DrawOutlined);
  qv::Box(0, 0, w, h, 0);
  qv::DrawingMode(qv::DrawDefault);
}

// ---- The common part --------------------------------------------------------------------

void SetColorInput(int gadget, const QString& text) {
  // Skips the field being typed in, whose text must not change under the user, and fields that
  // already show the right text.
  if (gadget == picker().EditingGadget || qv::GetGadgetText(gadget) == text) return;
  qv::SetGadgetText(gadget, text);
}

// Every mode's drawing ends here. It makes the given colour the current one, then repaints the
// alpha bar and the swatch and refreshes the text fields, so a mode need not touch those gadgets
// itself.
void ShowCurrentColor(int color) {
  Picker& p = picker();
  p.state.Color = color;
  // A copy, because the Mode and HSL values set below are meant for ColorInputTexts only. Blanking
  // the mode in `p.state` itself would break the comparison in events and the saved preference.
  ColorPickerState shown = p.state;
  if (p.mode == ColorMode::HSL) {
    shown.Mode = "HSL";
    // The slider values go in directly, so the fields follow the drag rather than values worked
    // back from the rounded colour.
    shown.Hue = p.values.Hue, shown.Saturation = p.values.Saturation, shown.Lightness = p.values.Lightness;
  } else {
    shown.Mode = "";
  }
  if (p.state.UseAlpha && qv::StartDrawing(qv::CanvasOutput(GADGET_Color_CanvasAlpha))) {
    const int w = qv::OutputWidth(), h = qv::OutputHeight();
    // The black fill remains as a one-pixel border, since the gradient covers columns 1 to w - 2
    // and rows 1 to h - 2.
    qv::Box(0, 0, w, h, 0);
    qv::DrawingMode(qv::DrawCustom);
    qv::CustomFilterCallback(CheckerboardFilter);
    // Alpha runs from 0 at the first inner column to 255 at the last. With w = 258 the divisor is
    // 255, so column i + 1 gets alpha i. The lower bound of 1 covers canvases too narrow for a
    // gradient.
    for (int i = 0; i <= w - 3; ++i)
      qv::LineXY(i + 1, 1, i + 1, h - 2, U(ColorWithAlpha(color, i * 255 / std::max(1, w - 3))));
    qv::DrawingMode(qv::DrawDefault);
    // The same mapping backwards: alpha 0.5 on a bar 257 wide puts the mark at 0.5 * 254 + 1 =
    // 128.
    DrawSliderMarks(static_cast<int>(std::lround(p.state.Alpha * static_cast<float>(w - 3) + 1)), 1, Scaled(28));
    qv::StopDrawing();
  }
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Current))) {
    const int w = qv::OutputWidth(), h = qv::OutputHeight();
    // The whole swatch first gets the opaque colour. With alpha on, one half is then painted over,
    // so the two versions can be compared side by side: at w = 102 the left 50 of the 100 inner
    // pixels show the alpha.
    qv::Box(1, 1, w - 2, h - 2, U(color) & 0xFFFFFF);
    if (p.state.UseAlpha) {
      qv::DrawingMode(qv::DrawCustom);
      qv::CustomFilterCallback(CheckerboardFilter);
      const std::uint32_t c = U(ColorWithAlpha(color, FractionToComponent(p.state.Alpha)));
      if (p.SideSwatch) qv::Box(1, 1, w - 2, (h - 2) / 2, c);
      else qv::Box(1, 1, (w - 2) / 2, h - 2, c);
      qv::DrawingMode(qv::DrawDefault);
    }
    Frame(w, h);
    qv::StopDrawing();
  }
  // Entries 0-6 go to the numeric fields in the order of kInputs, and entry 7 is the hexadecimal
  // text.
  const auto texts = ColorInputTexts(shown);
  for (int i = 0; i < 7; ++i) SetColorInput(kInputs[i], texts[size_t(i)]);
  SetColorInput(GADGET_Color_Hex, texts[7]);
}

void DrawColorHistory() {
  if (!qv::StartDrawing(qv::CanvasOutput(GADGET_Color_History))) return;
  const int w = qv::OutputWidth(), h = qv::OutputHeight();
  qv::Box(0, 0, w, h, qv::RGB(255, 255, 255));
  // Cells are 20 wide on a pitch of 23 with a margin of 4. Unscaled, a canvas 97 wide gives (97 -
  // 5) / 23 = 4 columns, hence 6 rows for the 24 entries. HistoryIndexAt must use the same grid,
  // or a press would pick a neighbour.
  const int columns = std::max(1, (w - Scaled(5)) / Scaled(23));
  for (int i = 0; i < kColorHistorySize; ++i) {
    const ColorHistoryEntry& e = colorHistory()[size_t(i)];
    // With 4 columns entry 5 is column 1 of row 1, at 4 + 23 = 27 in both directions before
    // scaling.
    const int x = Scaled(4 + (i % columns) * 23), y = Scaled(4 + (i / columns) * 23), s = Scaled(20);
    // An alpha of -1 means the entry was kept without one and is drawn opaque; 0 is a real, fully
    // transparent alpha and takes the checkerboard path.
    if (e.alpha >= 0) {
      qv::DrawingMode(qv::DrawCustom);
      qv::CustomFilterCallback(CheckerboardFilter);
      qv::Box(x, y, s, s, U(ColorWithAlpha(e.color, e.alpha)));
      qv::DrawingMode(qv::DrawDefault);
    } else {
      qv::Box(x, y, s, s, U(e.color) & 0xFFFFFF);
    }
    qv::DrawingMode(qv::DrawOutlined);
    qv::Box(x, y, s, s, 0);
    qv::DrawingMode(qv::DrawDefault);
  }
  Frame(w, h);
  qv::StopDrawing();
}

// ---- Modes ------------------------------------------------------------------------------

void ShowOnly(std::initializer_list<int> gadgets) {
  // Sets the visibility of every gadget in the list, so it also brings back those that the
  // previous mode had hidden.
  for (int g : kModeGadgets) qv::HideGadget(g, std::find(gadgets.begin(), gadgets.end(), g) == gadgets.end());
}

// The mouse position is in device pixels, while gadget widths are logical. That is why the
// handlers pass widths through Scaled before comparing the two.
int MouseX(int gadget) { return qv::GetGadgetAttribute(gadget, qv::AttributeMouseX); }
int MouseY(int gadget) { return qv::GetGadgetAttribute(gadget, qv::AttributeMouseY); }
// True for the press itself and for moves while the low button bit is set, so a click without
// movement already changes the value. It reads the current event and has meaning only inside an
// event handler.
bool IsDrag() {
  const int t = qv::EventType();
  return t == qv::EventTypeLeftButtonDown ||
         (t == qv::EventTypeMouseMove && (qv::GetGadgetAttribute(qv::EventGadget(), qv::AttributeButtons) & 1));
}

// Each bar shows what the colour would become if just its own component changed, so moving one
// slider alters the other two gradients and all three are drawn again.
void DrawRGB() {
  Picker& p = picker();
  const float f[3] = {p.values.Red, p.values.Green, p.values.Blue};
  const int c[3] = {FractionToComponent(f[0]), FractionToComponent(f[1]), FractionToComponent(f[2])};
  for (int bar = 0; bar < 3; ++bar) {
    if (!qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1 + bar))) continue;
    const int w = qv::OutputWidth(), h = qv::OutputHeight();
    qv::Box(0, 0, w, h, 0);
    for (int i = 0; i <= w - 3; ++i) {
      int comp[3] = {c[0], c[1], c[2]};
      // For the colour 10, 20, 30 the second bar runs from 10, 0, 30 at the left to 10, 255, 30 at
      // the right.
      comp[bar] = i * 255 / std::max(1, w - 3);
      qv::LineXY(i + 1, 1, i + 1, h - 2, qv::RGB(comp[0], comp[1], comp[2]));
    }
    DrawSliderMarks(static_cast<int>(std::lround(f[bar] * static_cast<float>(w - 3) + 1)), 1, Scaled(28));
    qv::StopDrawing();
  }
  // Runs even when a canvas could not be opened, so the current colour still follows the
  // fractions.
  ShowCurrentColor(static_cast<int>(qv::RGB(c[0], c[1], c[2])));
}

// Places three bars 30 high on a pitch of 40, with each label centred on its bar, and then draws
// them. The ids of the canvases and labels must be consecutive, as they are reached by adding the
// bar number.
int LayoutRGB(const PickerRect& a) {
  Picker& p = picker();
  ShowOnly({GADGET_Color_Canvas1, GADGET_Color_Canvas2, GADGET_Color_Canvas3, GADGET_Color_Label1,
            GADGET_Color_Label2, GADGET_Color_Label3});
  int lw = 0, lh = 0;
  qv::GetRequiredSize(GADGET_Color_Label1, lw, lh);
  for (int i = 0; i < 3; ++i) {
    qv::ResizeGadget(GADGET_Color_Label1 + i, a.x, a.y + (30 - lh) / 2 + i * 40 + 5, lw, lh);
    qv::ResizeGadget(GADGET_Color_Canvas1 + i, a.x + lw, a.y + i * 40 + 5, a.w - lw, 30);
  }
  // The fractions are taken anew from the stored colour at each layout. This is how a typed or
  // picked colour reaches the sliders.
  const std::uint32_t c = U(p.state.Color);
  p.values.Red = static_cast<float>(qv::Red(c) / 255.0);
  p.values.Green = static_cast<float>(qv::Green(c) / 255.0);
  p.values.Blue = static_cast<float>(qv::Blue(c) / 255.0);
  DrawRGB();
  // The last bar starts at 2 * 40 + 5 = 85 and is 30 high, which makes 115.
  return 115;
}

void EventsRGB(int gadget) {
  Picker& p = picker();
  // The canvas test comes before the drag test, so events of the other mode gadgets are dropped
  // here.
  if (gadget < GADGET_Color_Canvas1 || gadget > GADGET_Color_Canvas3 || !IsDrag()) return;
  const float f = BarFraction(MouseX(gadget), Scaled(qv::GadgetWidth(gadget)));
  (gadget == GADGET_Color_Canvas1 ? p.values.Red : gadget == GADGET_Color_Canvas2 ? p.values.Green : p.values.Blue) = f;
  DrawRGB();
}

// Pixels of an image written in place: the fields are too many pixels for drawing calls.
void FillField(int image, const std::function<int(int i, int j, int w, int h)>& color) {
  QImage* img = qv::imageObject(image);
  // The pixels are written as 32-bit words, so an image stored in another depth is left alone. The
  // check concerns the storage of the QImage, not the depth asked for when it was created. The row
  // stride is passed in pixels, hence the division of the byte count by 4.
  if (!img || img->depth() != 32) return;
  FillColorField(reinterpret_cast<std::uint32_t*>(img->bits()), img->width(), img->height(),
                 int(img->bytesPerLine() / 4), color);
}

// The saturation and value field depends on the hue alone. `recompute` is therefore needed after a
// hue change or for a new image, while a drag inside the field just copies the finished image and
// moves the mark.
void DrawHSV(bool recompute) {
  Picker& p = picker();
  if (recompute)
    if (QImage* img = qv::imageObject(kImage2); img && img->depth() == 32)
      FillHSVField(p.values.Hue, reinterpret_cast<std::uint32_t*>(img->bits()), img->width(), img->height(),
                   int(img->bytesPerLine() / 4));
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1))) {
    const int w = qv::OutputWidth();
    qv::DrawImage(kImage1, 0, 0);
    // Hue 180 on a bar 363 wide gives 180 * 360 / 360 + 1 = 181. The added 1 skips the border.
    DrawSliderMarks(static_cast<int>(p.values.Hue * static_cast<float>(w - 3) / 360.0f) + 1, 1, Scaled(28));
    qv::StopDrawing();
  }
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas2))) {
    const int w = qv::OutputWidth(), h = qv::OutputHeight();
    qv::DrawImage(kImage2, 0, 0);
    // Saturation grows to the right and value grows upwards, so full value lies on the first inner
    // row.
    DrawCrossMark(static_cast<int>(p.values.Saturation * static_cast<float>(w - 3)) + 1,
                  static_cast<int>((1.0f - p.values.Value) * static_cast<float>(h - 3)) + 1);
    qv::StopDrawing();
  }
  // The colour comes from the kept fractions, and the fractions are not read back from it during a
  // drag. Passing through grey, where a colour has no hue of its own, therefore does not disturb
  // the hue slider.
  ShowCurrentColor(HSVToRGB(p.values.Hue, p.values.Saturation, p.values.Value));
}

int LayoutHSV(const PickerRect& a) {
  Picker& p = picker();
  ShowOnly({GADGET_Color_Canvas1, GADGET_Color_Canvas2});
  // The height is limited to four thirds of the width. An area 150 wide and 400 high uses 200: 30
  // for the hue bar, a gap of 5 and 165 for the field.
  const int h2 = std::min(a.h, a.w * 4 / 3);
  const int W = Scaled(a.w), bar = Scaled(30);
  // The hue bar does not depend on the current colour, so it is painted once per layout and merely
  // copied while dragging.
  qv::CreateImage(kImage1, W, bar, 24, 0);
  if (qv::StartDrawing(qv::ImageOutput(kImage1))) {
    for (int i = 0; i <= W - 3; ++i)
      qv::LineXY(i + 1, 1, i + 1, bar - 3, U(HueToColor(static_cast<float>(i) * 360.0f / static_cast<float>(std::max(1, W - 3)))));
    qv::StopDrawing();
  }
  // In a very low area h2 - 35 can be zero or negative; the image still gets a height of 3.
  qv::CreateImage(kImage2, W, std::max(3, Scaled(h2 - 35)), 24, 0);
  RGBToHSV(p.state.Color, p.values.Hue, p.values.Saturation, p.values.Value);
  qv::ResizeGadget(GADGET_Color_Canvas1, a.x, a.y, a.w, 30);
  qv::ResizeGadget(GADGET_Color_Canvas2, a.x, a.y + 35, a.w, h2 - 35);
  // The field image has just been created and holds no gradient yet, so it must be computed
  // whatever the hue.
  DrawHSV(true);
  return h2;
}

void EventsHSV(int gadget) {
  Picker& p = picker();
  if (!IsDrag()) return;
  if (gadget == GADGET_Color_Canvas1) {
    p.values.Hue = HueFromBar(MouseX(gadget), Scaled(qv::GadgetWidth(gadget)));
    // A new hue changes the whole field below, unlike the drag in the other branch, which keeps
    // the hue.
    DrawHSV(true);
  } else if (gadget == GADGET_Color_Canvas2) {
    HSVFieldDrag(p.values, MouseX(gadget), MouseY(gadget), Scaled(qv::GadgetWidth(gadget)), Scaled(qv::GadgetHeight(gadget)));
    DrawHSV(false);
  }
}

// The reverse of the HSV arrangement: the large field is fixed and comes from an image, while the
// lightness bar depends on hue and saturation and is painted at every call.
void DrawHSL() {
  Picker& p = picker();
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1))) {
    const int w = qv::OutputWidth(), h = qv::OutputHeight();
    qv::DrawImage(kImage1, 0, 0);
    DrawCrossMark(static_cast<int>(p.values.Hue * static_cast<float>(w - 3) / 360.0f) + 1,
                  static_cast<int>((1.0f - p.values.Saturation) * static_cast<float>(h - 3)) + 1);
    qv::StopDrawing();
  }
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas2))) {
    const int w = qv::OutputWidth(), h = qv::OutputHeight();
    qv::Box(0, 0, w, h, 0);
    // Lightness runs from 0, black, at the left to 1, white, at the right, with the pure tone in
    // the middle.
    for (int i = 0; i <= w - 3; ++i)
      qv::LineXY(i + 1, 1, i + 1, h - 2,
                 U(HSLToRGB(p.values.Hue, p.values.Saturation, static_cast<float>(i) / static_cast<float>(std::max(1, w - 3)))));
    DrawSliderMarks(static_cast<int>(p.values.Lightness * static_cast<float>(w - 3)) + 1, 1, h - 2);
    qv::StopDrawing();
  }
  ShowCurrentColor(HSLToRGB(p.values.Hue, p.values.Saturation, p.values.Lightness));
}

int LayoutHSL(const PickerRect& a) {
  Picker& p = picker();
  ShowOnly({GADGET_Color_Canvas1, GADGET_Color_Canvas2});
  const int h2 = std::min(a.h, a.w * 4 / 3);
  qv::CreateImage(kImage1, Scaled(a.w), std::max(3, Scaled(h2 - 35)), 24, 0);
  // The field is painted at a constant lightness of 0.5, where hues are strongest. It thus stays
  // valid for any current colour and is filled once per layout.
  FillField(kImage1, [](int i, int j, int w, int h) {
    return HSLToRGB(360.0f * static_cast<float>(i) / static_cast<float>(std::max(1, w - 3)),
                    1.0f - static_cast<float>(j) / static_cast<float>(std::max(1, h - 2)), 0.5f);
  });
  RGBToHSL(p.state.Color, p.values.Hue, p.values.Saturation, p.values.Lightness);
  qv::ResizeGadget(GADGET_Color_Canvas1, a.x, a.y, a.w, h2 - 35);
  // The bar takes the last 30 of h2 and the field the first h2 - 35, which leaves a gap of 5
  // between them.
  qv::ResizeGadget(GADGET_Color_Canvas2, a.x, a.y + h2 - 30, a.w, 30);
  DrawHSL();
  return h2;
}

// A drag in the field sets the hue and saturation, one in the bar the lightness. Other gadgets
// return before the redraw.
void EventsHSL(int gadget) {
  Picker& p = picker();
  if (!IsDrag()) return;
  if (gadget == GADGET_Color_Canvas1)
    HSLFieldDrag(p.values, MouseX(gadget), MouseY(gadget), Scaled(qv::GadgetWidth(gadget)), Scaled(qv::GadgetHeight(gadget)));
  else if (gadget == GADGET_Color_Canvas2)
    p.values.Lightness = BarFraction(MouseX(gadget), Scaled(qv::GadgetWidth(gadget)));
  else
    return;
  DrawHSL();
}

// Asks for the width of the output being drawn, so it works only between StartDrawing and
// StopDrawing on the wheel's image.
int WheelRingFilter(int x, int y, int, int) { return WheelRingColor(x, y, qv::OutputWidth()); }
// The filter callback is a plain function: the shader for the fill under way is kept here.
std::optional<WheelTriangleShader> triangleShader;
// The shader must be set whenever this runs. DrawWheel fills it just before the area fill and
// empties it right after.
int WheelTriangleFilter(int x, int y, int, int) { return (*triangleShader)(x, y); }

// The wheel's image keeps the ring and the triangle. With `recompute` the inside of the ring is
// rebuilt for the current hue; the hue line and the cross go on the canvas copy, so moving them
// leaves no trace in the image.
void DrawWheel(bool recompute) {
  Picker& p = picker();
  const int W = qv::ImageWidth(kImage1), c = W / 2;
  if (recompute && qv::StartDrawing(qv::ImageOutput(kImage1))) {
    // The white disc wipes the previous triangle without touching the ring, which would be costly
    // to shade again.
    qv::Circle(c, c, p.values.WheelInnerRadius, qv::RGB(255, 255, 255));
    qv::DrawingMode(qv::DrawOutlined);
    qv::Circle(c, c, p.values.WheelInnerRadius, 0);
    qv::DrawingMode(qv::DrawDefault);
    const auto k = WheelTriangleCorners(p.values, W);
    // The black edges have to be closed before the fill below, which starts at the centre and
    // spreads within them.
    for (size_t i = 0; i < 3; ++i) qv::LineXY(k[i].first, k[i].second, k[(i + 1) % 3].first, k[(i + 1) % 3].second, 0);
    qv::DrawingMode(qv::DrawCustom);
    triangleShader.emplace(p.values, W);
    qv::CustomFilterCallback(WheelTriangleFilter);
    qv::FillArea(c, c, 0, 0);
    triangleShader.reset();
    qv::DrawingMode(qv::DrawDefault);
    qv::StopDrawing();
  }
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1))) {
    qv::DrawImage(kImage1, 0, 0);
    // The angle runs clockwise from the right because y grows downwards: hue 90 points straight
    // down. For W = 220 the line starts at radius 110 - 10 - 1 = 99, just inside the ring's
    // outline, and ends just outside the inner circle.
    const double t = p.values.Hue * M_PI / 180.0;
    const double r1 = (W / 2 - 10) - 1, r2 = p.values.WheelInnerRadius + 1;
    qv::LineXY(static_cast<int>(std::lround(c + std::cos(t) * r1)), static_cast<int>(std::lround(c + std::sin(t) * r1)),
               static_cast<int>(std::lround(c + std::cos(t) * r2)), static_cast<int>(std::lround(c + std::sin(t) * r2)),
               qv::RGB(255, 255, 255));
    const auto [x, y] = WheelTrianglePoint(p.values, W);
    DrawCrossMark(x, y);
    qv::StopDrawing();
  }
  ShowCurrentColor(HSVToRGB(p.values.Hue, p.values.Saturation, p.values.Value));
}

// Prepares a square image with the shaded ring and leaves the triangle to DrawWheel. The geometry
// is set first, because the inner radius is read there.
int LayoutWheel(const PickerRect& a) {
  Picker& p = picker();
  ShowOnly({GADGET_Color_Canvas1});
  const int s = std::min(a.w, a.h), W = Scaled(s), c = W / 2;
  qv::CreateImage(kImage1, W, W, 24, int(qv::RGB(255, 255, 255)));
  SetWheelGeometry(p.values, W);
  if (qv::StartDrawing(qv::ImageOutput(kImage1))) {
    qv::DrawingMode(qv::DrawCustom);
    qv::CustomFilterCallback(WheelRingFilter);
    // The filter shades a full disc, not just the ring; the middle is covered by the white circle
    // that DrawWheel puts on top.
    qv::Circle(c, c, c - 10, 0);
    qv::DrawingMode(qv::DrawOutlined);
    qv::Circle(c, c, c - 10, 0);
    qv::DrawingMode(qv::DrawDefault);
    qv::StopDrawing();
  }
  RGBToHSV(p.state.Color, p.values.Hue, p.values.Saturation, p.values.Value);
  // A wide area centres the wheel: 300 by 200 leaves 50 on either side. A tall one keeps it at the
  // top, and the unused height is reported by returning just s.
  qv::ResizeGadget(GADGET_Color_Canvas1, a.w >= a.h ? a.x + (a.w - a.h) / 2 : a.x, a.y, s, s);
  DrawWheel(true);
  return s;
}

// Unlike the bar modes this one forwards releases and moves without testing the button, leaving it
// to WheelMouse to tell a drag from mere movement.
void EventsWheel(int gadget) {
  Picker& p = picker();
  if (gadget != GADGET_Color_Canvas1) return;
  const int t = qv::EventType();
  WheelEvent e;
  if (t == qv::EventTypeLeftButtonDown) e = WheelEvent::Press;
  else if (t == qv::EventTypeLeftButtonUp) e = WheelEvent::Release;
  else if (t == qv::EventTypeMouseMove) e = WheelEvent::Move;
  else return;
  const int changed = WheelMouse(p.values, e, MouseX(gadget), MouseY(gadget), Scaled(qv::GadgetWidth(gadget)));
  // A result of 0 needs no drawing, 1 asks for a new triangle, and other values just move the
  // marks.
  if (changed) DrawWheel(changed == 1);
}

// Runs at each layout of the palette and name modes. The list is loaded with PaletteName as the
// wanted palette, so that field must be up to date before a refresh.
void FillSchemes() {
  ColorPaletteList& list = colorPalettes();
  LoadColorPalettes(list, languageSettings().installationFolder, languageSettings().currentLanguage, picker().state.PaletteName);
  qv::ClearGadgetItems(GADGET_Color_Scheme);
  for (const ColorPalette& p : list.palettes) qv::AddGadgetItem(GADGET_Color_Scheme, -1, p.Name);
  qv::SetGadgetState(GADGET_Color_Scheme, list.current);
}

// Gives a default-constructed palette when none is current, which spares callers a null test. The
// reference must not be kept across FillSchemes or destroy, which refill or empty the list.
const ColorPalette& Current() {
  static const ColorPalette none;
  const ColorPalette* p = colorPalettes().CurrentPalette();
  return p ? *p : none;
}

// Cells are 17 wide on a pitch of 16, so neighbours share a border line instead of showing a
// double one.
void DrawPalette() {
  Picker& p = picker();
  if (!qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1))) return;
  const int w = qv::OutputWidth(), h = qv::OutputHeight();
  qv::Box(0, 0, w, h, qv::RGB(255, 255, 255));
  const ColorPalette& pal = Current();
  for (int row = 0; row < p.VisibleRows; ++row)
    for (int column = 0; column < p.Columns; ++column) {
      // With FirstEntry 20 and 10 columns, row 1 and column 3 show entry 33. Past the end the
      // break leaves one row, and the remaining rows stop at their first cell.
      const int index = p.FirstEntry + column + row * p.Columns;
      if (index >= pal.Count()) break;
      const int x = Scaled(column * 16), y = Scaled(row * 16);
      qv::Box(x, y, Scaled(17), Scaled(17), 0);
      qv::Box(x + Scaled(1), y + Scaled(1), Scaled(15), Scaled(15), U(pal.Colors[size_t(index)].second));
    }
  Frame(w, h);
  qv::StopDrawing();
}

int LayoutPalette(const PickerRect& a) {
  Picker& p = picker();
  ShowOnly({GADGET_Color_Canvas1, GADGET_Color_Scheme, GADGET_Color_Scroll});
  // Must come before the grid is computed, since loading decides how many colours there are to
  // place.
  FillSchemes();
  int cw = 0, ch = 0;
  qv::GetRequiredSize(GADGET_Color_Scheme, cw, ch);
  const PaletteGrid g = PaletteGridFor(a.w, a.h, ch, Current().Count());
  // A relayout returns the list to the top, and the scroll bar is set to 0 below to match.
  p.FirstEntry = 0, p.Columns = g.Columns, p.VisibleRows = g.VisibleRows;
  qv::SetGadgetAttribute(GADGET_Color_Scroll, qv::AttributeMaximum, g.scrollMaximum);
  qv::SetGadgetAttribute(GADGET_Color_Scroll, qv::AttributePageLength, std::max(1, g.VisibleRows));
  qv::SetGadgetState(GADGET_Color_Scroll, 0);
  qv::DisableGadget(GADGET_Color_Scroll, !g.scrollEnabled);
  // What does not fill whole cells is split evenly. For a width of 200, 20 goes to the scroll bar
  // and 180 % 16 = 4 is left over, so the grid moves right by 2.
  const int gx = a.x + ((a.w - 20) % 16) / 2, gy = a.y + ch + ((a.h - ch - 5) % 16) / 2 + 5;
  // The extra pixel holds the right and bottom border of the last cells.
  const int gw = g.Columns * 16 + 1, gh = g.VisibleRows * 16 + 1;
  qv::ResizeGadget(GADGET_Color_Canvas1, gx, gy, gw, gh);
  qv::ResizeGadget(GADGET_Color_Scheme, a.x, a.y, a.w, ch);
  qv::ResizeGadget(GADGET_Color_Scroll, gx + gw, gy, 20, gh);
  DrawPalette();
  ShowCurrentColor(p.state.Color);
  return a.h;
}

// Declared early because a change of palette lays out the tool again, and that path leads back
// into the layouts above.
void RefreshTool();

// Shared by the palette and name modes. It returns true for the palette box even when the choice
// is unchanged, telling the caller that the event is used up.
bool SchemeEvent(int gadget) {
  if (gadget != GADGET_Color_Scheme) return false;
  const int chosen = qv::GetGadgetState(GADGET_Color_Scheme);
  if (chosen >= 0 && chosen != colorPalettes().current) {
    colorPalettes().current = chosen;
    // Set before the refresh, because FillSchemes loads the list again with this name and would
    // otherwise ask for the previous palette.
    picker().state.PaletteName = Current().Id;
    RefreshTool();
  }
  return true;
}

void EventsPalette(int gadget) {
  Picker& p = picker();
  if (SchemeEvent(gadget)) return;
  if (gadget == GADGET_Color_Scroll) {
    // The bar counts rows: position 4 with 10 columns starts at entry 40.
    p.FirstEntry = qv::GetGadgetState(GADGET_Color_Scroll) * p.Columns;
    DrawPalette();
  } else if (gadget == GADGET_Color_Canvas1 && qv::EventType() == qv::EventTypeLeftButtonDown) {
    // The mouse is in device pixels, hence the scaled cell size. A negative index means there was
    // no colour under the press.
    const int index = PaletteIndexAt(MouseX(gadget), MouseY(gadget), Scaled(16), p.FirstEntry, p.Columns, Current().Count());
    if (index < 0) return;
    p.state.Color = Current().Colors[size_t(index)].second;
    DrawPalette();
    ShowCurrentColor(p.state.Color);
  }
}

// Rebuilds the shown names and returns to the top, as the old position may lie beyond a shorter
// result. VisibleRows has to be known by then, because it sets the page length and decides whether
// scrolling is enabled.
void FilterNames() {
  Picker& p = picker();
  p.shownCount = FilterColorNames(Current().Colors, qv::GetGadgetText(GADGET_Color_Filter), p.shown);
  qv::SetGadgetAttribute(GADGET_Color_Scroll, qv::AttributeMaximum, p.shownCount);
  qv::SetGadgetAttribute(GADGET_Color_Scroll, qv::AttributePageLength, std::max(1, p.VisibleRows));
  qv::SetGadgetState(GADGET_Color_Scroll, 0);
  p.FirstEntry = 0;
  qv::DisableGadget(GADGET_Color_Scroll, !(p.VisibleRows < p.shownCount));
}

void DrawNames() {
  Picker& p = picker();
  if (!qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1))) return;
  const int w = qv::OutputWidth(), h = qv::OutputHeight();
  qv::Box(0, 0, w, h, qv::RGB(255, 255, 255));
  // Needed for the message after the loop, which would otherwise be drawn in the default mode when
  // no row was drawn.
  qv::DrawingMode(qv::DrawTransparent);
  // Goes one row past VisibleRows so that a partly visible last line is drawn too.
  for (int i = 0; i <= p.VisibleRows && p.FirstEntry + i < p.shownCount; ++i) {
    const int y = i * p.LineHeight + 1;
    qv::DrawingMode(qv::DrawDefault);
    // The stripes follow the row on screen, not the entry, so the top row stays white while
    // scrolling.
    qv::Box(1, y, w - 2, p.LineHeight, i % 2 ? qv::RGB(0xE0, 0xE0, 0xE0) : qv::RGB(255, 255, 255));
    const NamedColor& e = p.shown[size_t(p.FirstEntry + i)];
    qv::Box(w - p.SwatchWidth - 3, y + 2, p.SwatchWidth, p.LineHeight - 4, U(e.second));
    qv::DrawingMode(qv::DrawTransparent);
    qv::DrawText(5, y + 4, e.first, 0, 0);
  }
  if (p.shownCount == 0) qv::DrawText(5, 5, Text("NoMatch"), qv::RGB(0x80, 0x80, 0x80), 0);
  qv::DrawingMode(qv::DrawDefault);
  Frame(w, h);
  qv::StopDrawing();
}

int LayoutName(const PickerRect& a) {
  Picker& p = picker();
  ShowOnly({GADGET_Color_Canvas1, GADGET_Color_Scheme, GADGET_Color_Scroll, GADGET_Color_Label1, GADGET_Color_Filter});
  FillSchemes();
  qv::SetGadgetText(GADGET_Color_Label1, Text("Color_Filter") + ": ");
  int lw = 0, lh = 0, cw = 0, ch = 0, fw = 0, fh = 0;
  qv::GetRequiredSize(GADGET_Color_Label1, lw, lh);
  qv::GetRequiredSize(GADGET_Color_Scheme, cw, ch);
  qv::GetRequiredSize(GADGET_Color_Filter, fw, fh);
  const int rh = std::max(lh, fh);
  int widest = 0;
  // Text can be measured only while drawing is open, so the canvas is opened here just for its
  // font. If that fails, LineHeight keeps its earlier value, which is at least 1, and the division
  // below still works.
  if (qv::StartDrawing(qv::CanvasOutput(GADGET_Color_Canvas1))) {
    p.LineHeight = std::max(1, qv::TextHeight("Hg") + 8);
    for (const auto& c : Current().Colors) widest = std::max(widest, qv::TextWidth(c.first));
    qv::StopDrawing();
  }
  p.SwatchWidth = NameSwatchWidth(a.w, widest);
  // Two gaps of 5 surround the list. With a height of 300, a palette box of 25 and a filter row of
  // 22, 243 remain: the list spans 30 to 273 and the filter row starts at 278.
  const int lh2 = a.h - ch - rh - 10;
  p.VisibleRows = std::max(0, Scaled(lh2 - 2) / p.LineHeight);
  // Cleared before FilterNames reads it, so each layout starts with the whole palette.
  qv::SetGadgetText(GADGET_Color_Filter, "");
  FilterNames();
  qv::ResizeGadget(GADGET_Color_Canvas1, a.x, a.y + ch + 5, a.w - 20, lh2);
  qv::ResizeGadget(GADGET_Color_Scheme, a.x, a.y, a.w, ch);
  qv::ResizeGadget(GADGET_Color_Scroll, a.x + a.w - 20, a.y + ch + 5, 20, lh2);
  qv::ResizeGadget(GADGET_Color_Label1, a.x, a.y + a.h - rh + (rh - lh) / 2, lw, lh);
  qv::ResizeGadget(GADGET_Color_Filter, a.x + lw, a.y + a.h - rh, a.w - lw, rh);
  DrawNames();
  ShowCurrentColor(p.state.Color);
  return a.h;
}

void EventsName(int gadget) {
  Picker& p = picker();
  if (SchemeEvent(gadget)) return;
  if (gadget == GADGET_Color_Scroll) {
    // One scroll step is one name here, with no multiplication by columns.
    p.FirstEntry = qv::GetGadgetState(GADGET_Color_Scroll);
    DrawNames();
  } else if (gadget == GADGET_Color_Filter && qv::EventType() == qv::EventTypeChange) {
    FilterNames();
    DrawNames();
  } else if (gadget == GADGET_Color_Canvas1) {
    if (qv::EventType() == qv::EventTypeMouseWheel) {
      p.FirstEntry = NameListWheel(p.FirstEntry, qv::GetGadgetAttribute(gadget, qv::AttributeWheelDelta), p.shownCount, p.VisibleRows);
      // The wheel moves the list without the scroll bar, so the bar is set to match; otherwise its
      // next event would make the list jump.
      qv::SetGadgetState(GADGET_Color_Scroll, p.FirstEntry);
      DrawNames();
    } else if (qv::EventType() == qv::EventTypeLeftButtonDown) {
      const int index = NameIndexAt(MouseY(gadget), p.LineHeight, p.FirstEntry, p.shownCount);
      if (index < 0) return;
      p.state.Color = p.shown[size_t(index)].second;
      DrawNames();
      ShowCurrentColor(p.state.Color);
    }
  }
}

// Handed to ColorPickerLayout as a callback. The height returned tells it how much of the area the
// mode used.
int ModeLayout(const PickerRect& a) {
  switch (picker().mode) {
    case ColorMode::RGB: return LayoutRGB(a);
    case ColorMode::HSV: return LayoutHSV(a);
    case ColorMode::HSL: return LayoutHSL(a);
    case ColorMode::Wheel: return LayoutWheel(a);
    case ColorMode::Palette: return LayoutPalette(a);
    case ColorMode::Name: return LayoutName(a);
  }
  return 0;
}

void ModeEvents(int gadget) {
  switch (picker().mode) {
    case ColorMode::RGB: return EventsRGB(gadget);
    case ColorMode::HSV: return EventsHSV(gadget);
    case ColorMode::HSL: return EventsHSL(gadget);
    case ColorMode::Wheel: return EventsWheel(gadget);
    case ColorMode::Palette: return EventsPalette(gadget);
    case ColorMode::Name: return EventsName(gadget);
  }
}

// ---- Tool slots -------------------------------------------------------------------------

void ShowAlphaGadgets() {
  // Changes visibility only. Room for the alpha bar is made by a layout, so the events follow this
  // with RefreshTool.
  const bool hide = !picker().state.UseAlpha;
  qv::HideGadget(GADGET_Color_CanvasAlpha, hide);
  qv::HideGadget(GADGET_Color_Text3, hide);
  qv::HideGadget(GADGET_Color_Input3, hide);
}

void PressModeButton() {
  const int pressed = static_cast<int>(picker().mode);
  for (int i = 0; i < 6; ++i) qv::SetGadgetState(kModeButtons[i], i == pressed);
}

// Measures the gadgets, lets ColorPickerLayout compute the places and then applies them. The
// mode's own gadgets are placed and drawn during that call, through ModeLayout, before the common
// ones are moved.
int resize(ToolsPanelTool&, int width, int height) {
  Picker& p = picker();
  p.width = width, p.height = height;
  ColorPickerSizes z;
  // The height is overwritten on each pass, so the last button's height stands for the whole
  // group; the three action buttons below share one in the same way.
  for (size_t i = 0; i < 6; ++i) qv::GetRequiredSize(kModeButtons[i], z.modeWidths[i], z.modeHeight);
  qv::GetRequiredSize(GADGET_Color_Text0, z.labelWidth, z.labelHeight);
  int iw = 0;
  qv::GetRequiredSize(GADGET_Color_Input0, iw, z.inputHeight);
  qv::GetRequiredSize(GADGET_Color_Insert, z.buttonWidths[0], z.buttonHeight);
  qv::GetRequiredSize(GADGET_Color_InsertRGB, z.buttonWidths[1], z.buttonHeight);
  qv::GetRequiredSize(GADGET_Color_Save, z.buttonWidths[2], z.buttonHeight);
  int cbw = 0;
  qv::GetRequiredSize(GADGET_Color_UseAlpha, cbw, z.checkBoxHeight);
  const ColorPickerPlaces l = ColorPickerLayout(width, height, p.state.UseAlpha, z, ModeLayout);
  const auto place = [](int g, const PickerRect& r) { qv::ResizeGadget(g, r.x, r.y, r.w, r.h); };
  for (size_t i = 0; i < 6; ++i) place(kModeButtons[i], l.modeButtons[i]);
  place(GADGET_Color_UseAlpha, l.useAlpha);
  if (p.state.UseAlpha) place(GADGET_Color_CanvasAlpha, l.alphaBar);
  // Must be set before the final ShowCurrentColor, which splits the swatch accordingly.
  p.SideSwatch = l.SideSwatch;
  place(GADGET_Color_Current, l.swatch);
  for (size_t i = 0; i < 7; ++i) {
    place(kTexts[i], l.labels[i]);
    place(kInputs[i], l.inputs[i]);
  }
  place(GADGET_Color_Hex, l.hex);
  place(GADGET_Color_Insert, l.buttons[0]);
  place(GADGET_Color_InsertRGB, l.buttons[1]);
  place(GADGET_Color_Save, l.buttons[2]);
  place(GADGET_Color_History, l.history);
  // The mode drew before the swatch had its place: draw the colour again.
  ShowCurrentColor(p.state.Color);
  DrawColorHistory();
  return 0;
}

// Lays out and redraws everything for the present state, and does nothing while the tool is
// closed. A docked tool reuses its last size; a separate window is measured now, less the
// stay-on-top box and 5: a height of 400 with a box of 20 gives 375.
void RefreshTool() {
  Picker& p = picker();
  if (!p.tool) return;
  int w = p.width, h = p.height;
  if (p.tool->IsSeparateWindow && p.tool->ToolWindow >= 0) {
    int cw = 0, ch = 0;
    if (p.tool->StayOnTopGadget >= 0) qv::GetRequiredSize(p.tool->StayOnTopGadget, cw, ch);
    w = qv::WindowWidth(p.tool->ToolWindow);
    h = qv::WindowHeight(p.tool->ToolWindow) - ch - 5;
  }
  resize(*p.tool, w, h);
}

// Scroll events arrive through this bound callback, and events ignores the same gadget so that
// they are not handled twice. The test covers a call while no tool is open.
void ColorScrollCallback() {
  if (picker().tool) ModeEvents(GADGET_Color_Scroll);
}

// Gadgets are created with zero size and get their places from the first resize. The starting
// values come from the surviving state, not from defaults.
int create(ToolsPanelTool& tool) {
  Picker& p = picker();
  p.tool = &tool;
  for (int i = 0; i < 6; ++i) qv::ButtonGadget(kModeButtons[i], 0, 0, 0, 0, Text(kModeKeys[i]), qv::ButtonToggle);
  for (int g : {GADGET_Color_Canvas1, GADGET_Color_Canvas2, GADGET_Color_Canvas3}) qv::CanvasGadget(g, 0, 0, 0, 0);
  qv::TextGadget(GADGET_Color_Label1, 0, 0, 0, 0, "R: ");
  qv::TextGadget(GADGET_Color_Label2, 0, 0, 0, 0, "G: ");
  qv::TextGadget(GADGET_Color_Label3, 0, 0, 0, 0, "B: ");
  qv::ComboBoxGadget(GADGET_Color_Scheme, 0, 0, 0, 0);
  // This range is provisional: the palette and name layouts set the maximum and page length to fit
  // their lists.
  qv::ScrollBarGadget(GADGET_Color_Scroll, 0, 0, 0, 0, 0, 100, 10, qv::ScrollBarVertical);
  qv::BindGadgetEvent(GADGET_Color_Scroll, ColorScrollCallback);
  qv::StringGadget(GADGET_Color_Filter, 0, 0, 0, 0, "");
  qv::CheckBoxGadget(GADGET_Color_UseAlpha, 0, 0, 0, 0, Text("UseAlpha"));
  qv::SetGadgetState(GADGET_Color_UseAlpha, p.state.UseAlpha);
  qv::CanvasGadget(GADGET_Color_CanvasAlpha, 0, 0, 0, 0);
  qv::CanvasGadget(GADGET_Color_Current, 0, 0, 0, 0);
  for (int i = 0; i < 7; ++i) {
    qv::TextGadget(kTexts[i], 0, 0, 0, 0, kTextCaptions[i]);
    qv::StringGadget(kInputs[i], 0, 0, 0, 0, "", qv::StringNumeric);
  }
  qv::StringGadget(GADGET_Color_Hex, 0, 0, 0, 0, "");
  qv::ButtonGadget(GADGET_Color_Insert, 0, 0, 0, 0, Text("Color_Insert"));
  qv::ButtonGadget(GADGET_Color_InsertRGB, 0, 0, 0, 0, Text("Color_RGB"));
  qv::ButtonGadget(GADGET_Color_Save, 0, 0, 0, 0, Text("Color_Save"));
  qv::CanvasGadget(GADGET_Color_History, 0, 0, 0, 0);
  ShowAlphaGadgets();
  // Derived again from the stored word so that the mode and the pressed button agree with it.
  p.mode = SelectColorMode(p.state.Mode);
  PressModeButton();
  return 0;
}

int destroy(ToolsPanelTool&) {
  Picker& p = picker();
  // Cleared first, which turns RefreshTool and ColorScrollCallback into no-ops for a tool that is
  // going away.
  p.tool = nullptr;
  qv::FreeImage(kImage1);
  qv::FreeImage(kImage2);
  // The id is copied before the list is emptied, since the pointer leads into that list. Reopening
  // can then ask for the same palette.
  if (const ColorPalette* c = colorPalettes().CurrentPalette()) p.state.PaletteName = c->Id;
  colorPalettes() = {};
  return 0;
}

// Text can go into a source only: there must be an active one, and it must not be the project
// information page.
bool CanInsert() { return ActiveSource && ActiveSource != ProjectInfoSource; }

int events(ToolsPanelTool&, int gadget) {
  Picker& p = picker();
  for (int i = 0; i < 6; ++i)
    if (gadget == kModeButtons[i]) {
      const QString word = QString::fromLatin1(kModeWords[i]);
      // A toggle button releases itself when pressed again, so the states are set even when the
      // mode stays the same.
      for (int j = 0; j < 6; ++j) qv::SetGadgetState(kModeButtons[j], j == i);
      if (word != p.state.Mode) {
        p.state.Mode = word;
        // Both forms of the mode are changed before the refresh, which picks the layout by
        // `p.mode`.
        p.mode = SelectColorMode(word);
        RefreshTool();
      }
      return 0;
    }
  switch (gadget) {
    case GADGET_Color_Canvas1: case GADGET_Color_Canvas2: case GADGET_Color_Canvas3:
    case GADGET_Color_Scheme: case GADGET_Color_Filter:
      ModeEvents(gadget);
      return 0;
    case GADGET_Color_Scroll:
      return 0;  // through ColorScrollCallback
    case GADGET_Color_UseAlpha:
      p.state.UseAlpha = qv::GetGadgetState(GADGET_Color_UseAlpha) ? 1 : 0;
      ShowAlphaGadgets();
      RefreshTool();
      return 0;
    case GADGET_Color_CanvasAlpha:
      if (IsDrag()) {
        p.state.Alpha = BarFraction(MouseX(gadget), Scaled(qv::GadgetWidth(gadget)));
        ShowCurrentColor(p.state.Color);
      }
      return 0;
    case GADGET_Color_Insert:
      if (CanInsert()) InsertTextAtCursor(InsertColorText(p.state), 0);
      return 0;
    case GADGET_Color_InsertRGB:
      if (CanInsert()) InsertTextAtCursor(InsertRGBText(p.state), 0);
      return 0;
    case GADGET_Color_Save:
      SaveColorToHistory(colorHistory(), p.state);
      DrawColorHistory();
      return 0;
    case GADGET_Color_History: {
      if (qv::EventType() != qv::EventTypeLeftButtonDown) return 0;
      // HistoryIndexAt expects logical pixels, so the mouse position is converted while the gadget
      // width, already logical, is passed as it is.
      const int index = HistoryIndexAt(Unscaled(MouseX(gadget)), Unscaled(MouseY(gadget)),
                                       qv::GadgetWidth(gadget));
      if (index < 0) return 0;
      const bool hadAlpha = p.state.UseAlpha;
      PickHistoryEntry(p.state, colorHistory()[size_t(index)]);
      if (p.state.UseAlpha != hadAlpha) {
        qv::SetGadgetState(GADGET_Color_UseAlpha, p.state.UseAlpha);
        ShowAlphaGadgets();
      }
      // A full layout, because the mode must derive its sliders from the picked colour and the
      // alpha bar may have come or gone.
      RefreshTool();
      return 0;
    }
    default: break;
  }
  // What remains are the text fields, and for them only a change of text matters.
  if (qv::EventType() != qv::EventTypeChange) return 0;
  const QString text = qv::GetGadgetText(gadget);
  bool taken = false;
  if (gadget >= GADGET_Color_Input0 && gadget <= GADGET_Color_Input2) taken = ApplyComponentInput(p.state, gadget - GADGET_Color_Input0, text);
  else if (gadget == GADGET_Color_Input3) {
    // The mode's gadgets do not depend on alpha, so showing the colour again is enough and no
    // layout is needed.
    if (ApplyAlphaInput(p.state, text)) {
      p.EditingGadget = gadget;
      ShowCurrentColor(p.state.Color);
      p.EditingGadget = 0;
    }
    return 0;
  } else if (gadget >= GADGET_Color_Input4 && gadget <= GADGET_Color_Input6) taken = ApplyHSLInput(p.state, gadget - GADGET_Color_Input4, text);
  else if (gadget == GADGET_Color_Hex) taken = ApplyHexInput(p.state, text);
  // A text that was refused leaves the colour and the field as they are. An accepted one goes
  // through a full layout with its own field protected, and the mark is removed afterwards so that
  // later updates reach that field again.
  if (taken) {
    p.EditingGadget = gadget;
    RefreshTool();
    p.EditingGadget = 0;
  }
  return 0;
}

int preferenceLoad(ToolsPanelTool&, const PreferenceFile& file) {
  LoadColorPickerPreferences(file, picker().state, colorHistory());
  picker().mode = SelectColorMode(picker().state.Mode);
  return 0;
}

int preferenceSave(ToolsPanelTool&, PreferenceFile& file) {
  // The list is filled only by the palette and name modes and emptied by destroy, so having no
  // current palette is an ordinary case and is passed on as an empty id.
  const ColorPalette* c = colorPalettes().CurrentPalette();
  SaveColorPickerPreferences(file, picker().state, colorHistory(), c ? c->Id : QString());
  return 0;
}

}  // namespace

// The table is built once, at the first call, and lives until the program ends, so callers may
// keep the reference.
const ToolFunctions& ColorPickerFunctions() {
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Destroy = destroy;
    t.Resize = resize;
    t.Events = events;
    t.PreferenceLoad = preferenceLoad;
    t.PreferenceSave = preferenceSave;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
