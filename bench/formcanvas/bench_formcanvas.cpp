// The design canvas of a large form, offscreen: 300 gadgets of every kind in 10 fonts drawn on
// a 1280 x 960 canvas (goal: a redraw, without the pause after it, under 12 ms; the previews of
// gadgets that did not change are kept, so the first redraw of a form is shown apart), and 300 mouse
// moves dragging 50 selected gadgets (goal: the editing under 0.2 ms a move, with one redraw
// asked for per move). A redraw that paints nothing or a drag that moves nothing fails with
// exit code 1 and prints no figure.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <vector>

#include "formcontroller.h"
#include "formrenderer.h"
#include "timing.h"

using namespace tw::form;
using tw::bench::Clock;

namespace {

FormRecord BigForm(DesignerState& s) {
  FormRecord f;
  f.name = "Big";
  f.caption = "A large form";
  f.width = 1200;
  f.height = 880;
  f.hasmenu = f.hastoolbar = f.hasstatusbar = true;
  static const int kinds[] = {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66,
                              67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81};
  for (int i = 0; i < 300; ++i) {
    FormGadget g;
    g.id = s.takeGadgetId();
    g.kind = kinds[i % std::size(kinds)];
    g.name = QString("G_%1").arg(i);
    g.x1 = (i % 15) * 78;
    g.y1 = (i / 15) * 40;
    g.x2 = g.x1 + 74;
    g.y2 = g.y1 + 36;
    g.caption = QString("Caption %1").arg(i);
    g.fontname = "DejaVu Sans";
    g.fontsize = 7 + i % 10;
    g.items = {{"one"}, {"two"}, {"three"}};
    if (g.kind == 59) g.columns = {{"Name", 40}, {"Size", 30}};
    g.selected = i % 6 == 0;  // 50 of them
    f.gadgets.push_back(g);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  DesignerState state;
  FormRecord form = BigForm(state);
  FormRenderer renderer;
  RenderSettings settings;
  settings.grid = true;
  QImage image(1280, 960, QImage::Format_RGB32);
  std::vector<double> redraws;
  for (int run = 0; run < 31; ++run) {
    const Clock::time_point start = Clock::now();
    renderer.Render(form, image, settings);
    redraws.push_back(tw::bench::MillisecondsSince(start));
  }
  // A renderer of its own each time: nothing drawn before, every preview and font made anew.
  std::vector<double> cold;
  for (int run = 0; run < 5; ++run) {
    FormRenderer fresh;
    const Clock::time_point start = Clock::now();
    fresh.Render(form, image, settings);
    cold.push_back(tw::bench::MillisecondsSince(start));
  }
  if (image.pixelColor(5, 5) != QColor(150, 150, 150) || image.pixelColor(100, 100) == QColor(150, 150, 150))
    tw::bench::Fail("the redraw painted no window");

  CanvasEditor editor(state);
  EditContext c;
  // Grab the first selected gadget's body, then move in small steps as a hand would.
  const FrameValues v = FrameValuesFor(form, c.skin);
  const int gx = v.ClientLeft + 10, gy = v.TitleHeight + v.MenuHeight + v.ToolbarHeight + 10;
  editor.Press(form, gx + form.gadgets[0].x1 + 30, gy + form.gadgets[0].y1 + 15, 0, c);
  int asked = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 1; i <= 300; ++i) {
    editor.clearResults();
    editor.Drag(form, gx + 30 + (i % 100) * 2, gy + 15 + (i % 50), c);
    asked += editor.redraw;
  }
  const double perMove = tw::bench::MillisecondsSince(start) / 300;
  editor.Release(form, c);
  if (!editor.DragMoved && form.undo.empty()) tw::bench::Fail("the drag moved nothing");
  if (asked > 300) tw::bench::Fail("more redraws than moves");
  std::printf("canvas of 300 gadgets, 10 fonts, 1280 x 960: redraw %.2f ms (goal 12), median of 31\n",
              tw::bench::Median(redraws));
  std::printf("the first redraw of a form (nothing drawn before): %.2f ms, median of 5\n", tw::bench::Median(cold));
  std::printf("300 moves dragging 50 gadgets: %.4f ms a move (goal 0.2), %d redraws asked for\n", perMove, asked);
  return 0;
}
