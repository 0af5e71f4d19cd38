// The colour picker at scale 2 on a 300 × 600 tool, one core: one HSV hue drag (the field of
// saturation and value recomputed for the new hue and drawn with its marks) and one drag on the
// wheel's ring (the triangle redrawn and flood-filled through its filter, then drawn). Goal
// for each: 16 ms, one frame at 60 Hz. Then all 2^24 colours through HSL and back, as
// conversions a second. A redraw whose pixels come out wrong fails the run with no figure.
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "colormodel.h"
#include "colormodes.h"
#include "colorpicker.h"
#include "qv.h"
#include "timing.h"

using namespace tw::ide;
using tw::bench::Fail;
using tw::bench::Clock;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

namespace {

constexpr int kScale = 2, kField = 1, kCanvas = 2, kWheel = 3, kWheelCanvas = 4;
ColorModeValues wheel;

std::optional<WheelTriangleShader> shader;
int TriangleFilter(int x, int y, int, int) { return (*shader)(x, y); }

// The mode area the picker's layout gives a 300 × 600 tool with common gadget sizes.
PickerRect ModeArea() {
  ColorPickerSizes z;
  z.modeWidths = {40, 40, 40, 50, 55, 50};
  z.modeHeight = 24, z.labelWidth = 16, z.labelHeight = 14, z.inputHeight = 22;
  z.buttonWidths = {90, 85, 85};
  z.buttonHeight = 24, z.checkBoxHeight = 20;
  PickerRect area;
  ColorPickerLayout(300, 600, false, z, [&](const PickerRect& a) { return area = a, a.h; });
  return area;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  const PickerRect a = ModeArea();
  const int h2 = std::min(a.h, a.w * 4 / 3);
  const int W = a.w * kScale, FH = (h2 - 35) * kScale;

  // HSV: image 203 for each new hue, then the field canvas.
  qv::CreateImage(kField, W, FH, 24, 0);
  qv::CreateImage(kCanvas, W, FH, 24, 0);
  std::vector<double> hsv;
  for (int round = 0; round < 41; ++round) {
    const float hue = float(round * 9);
    const auto start = Clock::now();
    QImage* img = qv::imageObject(kField);
    FillHSVField(hue, reinterpret_cast<std::uint32_t*>(img->bits()), W, FH, int(img->bytesPerLine() / 4));
    if (!qv::StartDrawing(qv::ImageOutput(kCanvas))) Fail("no drawing on the canvas image");
    qv::DrawImage(kField, 0, 0);
    qv::Box(W / 2 - 8, FH / 2 - 1, 7, 3, 0);
    qv::StopDrawing();
    hsv.push_back(MillisecondsSince(start));
    const int corner = qv::PointOfImage(kCanvas, W - 2, 1) & 0xFFFFFF;
    if (corner != HSVToRGB(hue, float(W - 3) / float(W - 3), 1.0f)) Fail("the field's corner is not the full hue");
  }

  // Wheel: the triangle for a new hue, flood-filled through its filter.
  const int s = std::min(a.w, a.h) * kScale, c = s / 2;
  qv::CreateImage(kWheel, s, s, 24, int(qv::RGB(255, 255, 255)));
  qv::CreateImage(kWheelCanvas, s, s, 24, 0);
  SetWheelGeometry(wheel, s);
  std::vector<double> ring;
  for (int round = 0; round < 41; ++round) {
    wheel.Hue = float(round * 9), wheel.Saturation = 0.5f, wheel.Value = 0.5f;
    const auto start = Clock::now();
    if (!qv::StartDrawing(qv::ImageOutput(kWheel))) Fail("no drawing on the wheel image");
    qv::Circle(c, c, wheel.WheelInnerRadius, qv::RGB(255, 255, 255));
    qv::DrawingMode(qv::DrawOutlined);
    qv::Circle(c, c, wheel.WheelInnerRadius, 0);
    qv::DrawingMode(qv::DrawDefault);
    const auto k = WheelTriangleCorners(wheel, s);
    for (size_t i = 0; i < 3; ++i) qv::LineXY(k[i].first, k[i].second, k[(i + 1) % 3].first, k[(i + 1) % 3].second, 0);
    qv::DrawingMode(qv::DrawCustom);
    shader.emplace(wheel, s);
    qv::CustomFilterCallback(TriangleFilter);
    qv::FillArea(c, c, 0, 0);
    shader.reset();
    qv::DrawingMode(qv::DrawDefault);
    qv::StopDrawing();
    if (!qv::StartDrawing(qv::ImageOutput(kWheelCanvas))) Fail("no drawing on the wheel canvas");
    qv::DrawImage(kWheel, 0, 0);
    const auto [x, y] = WheelTrianglePoint(wheel, s);
    qv::Box(x - 8, y - 1, 7, 3, 0);
    qv::StopDrawing();
    ring.push_back(MillisecondsSince(start));
    // The centre has value 2/3 and saturation 1/2 of the new hue.
    const int centre = qv::PointOfImage(kWheelCanvas, c, c) & 0xFFFFFF;
    const int want = WheelTriangleColor(wheel, c, c, s);
    if (centre != want) Fail("the triangle's centre is not its filter's colour");
  }

  const auto start = Clock::now();
  long worst = 0;
  for (int color = 0; color < (1 << 24); ++color) {
    float h, sat, l;
    RGBToHSL(color, h, sat, l);
    const int back = HSLToRGB(h, sat, l);
    for (int shift = 0; shift < 24; shift += 8) worst = std::max(worst, long(std::abs((color >> shift & 255) - (back >> shift & 255))));
  }
  const double sweep = MillisecondsSince(start);
  if (worst > 1) Fail("a colour came back more than one off");

  std::printf("field %d x %d, wheel %d x %d (scale %d)\n", W, FH, s, s, kScale);
  std::printf("HSV hue drag, median %.2f ms (goal <= 16)\n", Median(hsv));
  std::printf("Wheel ring drag, median %.2f ms (goal <= 16)\n", Median(ring));
  std::printf("HSL round trip of 2^24 colours: %.0f ms, %.1f million conversions a second\n", sweep,
              2.0 * (1 << 24) / sweep / 1000.0);
  return 0;
}
