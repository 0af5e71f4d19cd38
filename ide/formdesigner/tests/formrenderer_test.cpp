// The canvas picture: frame values, the recorded bar rectangles, the previews' colours at the
// places the skins put them, and hit tests that agree with what was drawn.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include "formcontroller.h"
#include "formfixtures.h"
#include "formrenderer.h"

namespace tw::form {
namespace {

using test::Add;
using test::NewForm;

// Fonts and text drawing need a QGuiApplication. It is made once, reused by later tests and never
// deleted; argc and argv are static because Qt keeps referring to them for the application's
// lifetime.
void needGui() {
  static int argc = 1;
  static char name[] = "formrenderer_test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// One preview on a grey image, at (10, 10).
QImage preview(FormRenderer& r, int skin, int look, FormGadget g) {
  RenderSettings s;
  s.skin = skin;
  s.look = look;
  FormRecord form = NewForm();
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(rgb(150, 150, 150));
  r.Render(form, image, s);  // sets the skin
  // Render has painted a whole form over the image, so it is made grey again; the tests then take
  // any other colour as the gadget's.
  image.fill(rgb(150, 150, 150));
  QPainter p(&image);
  const int w = g.x2 - g.x1, h = g.y2 - g.y1;
  r.DrawFormGadget(p, 10, 10, 10 + w, 10 + h, g.kind, g.caption, g.flags, &g, &form);
  return image;
}

// Only the size matters here, since preview() places the gadget itself.
FormGadget gadget(int kind, int w, int h) {
  FormGadget g;
  g.kind = kind;
  g.x2 = w;
  g.y2 = h;
  return g;
}

// No application is needed, as the frame values are plain numbers. Without flag 1 the title goes,
// but the Windows skin keeps its 8 pixel border at the top and left.
TEST(FormFrame, HeightsFollowTheSkinAndTheWindowFlags) {
  FormRecord f = NewForm();
  struct Case {
    int skin;
    uint32_t flags;
    int title, client;
  };
  for (const Case& k : std::vector<Case>{{SkinWindows, 1, 29, 8}, {SkinWindows, 0, 8, 8}, {SkinLinux, 1, 28, 0},
                                        {SkinLinux, 0, 0, 0}, {SkinMac, 1, 22, 0}, {SkinMac, 0, 0, 0}}) {
    f.flags = k.flags;
    const FrameValues v = FrameValuesFor(f, k.skin);
    EXPECT_EQ(v.TitleHeight, k.title) << k.skin << " " << k.flags;
    EXPECT_EQ(v.ClientLeft, k.client) << k.skin;
  }
}

TEST(FormRender, BarsRecordWhereTheyWereDrawn) {
  needGui();
  FormRenderer r;
  for (int skin : {SkinWindows, SkinLinux, SkinMac}) {
    // Render writes the bar rectangles into the form, so each skin gets a new one and cannot pass
    // on leftovers.
    FormRecord f = NewForm();
    FormToolbar button, separator;
    separator.separator = true;
    f.toolbar = {button, separator, button};
    FormStatusbar fixed, automatic;
    fixed.width = 100;
    f.statusbar = {automatic, fixed, automatic};
    f.menu = {test::MenuEntry(0, "File"), test::MenuEntry(1, "Open"), test::MenuEntry(0, "Edit")};
    QImage image(800, 600, QImage::Format_RGB32);
    RenderSettings s;
    s.skin = skin;
    r.Render(f, image, s);
    const int first = skin == SkinMac ? 17 : 23;
    EXPECT_EQ(f.toolbar[0].x1, first) << skin;
    // A button takes 22 pixels and a separator 10, so the items start at first, first + 22 and
    // first + 32, and the bar's end is first + 54.
    EXPECT_EQ(f.toolbar[1].x1, first + 22);
    EXPECT_EQ(f.toolbar[2].x1, first + 32);
    EXPECT_EQ(f.toolbarx, first + 54);
    // The automatic fields share what the fixed one and 14 pixels leave of the form's width: (600
    // - 100 - 14) / 2 = 243 each.
    const int automaticWidth = (600 - 100 - 14) / 2;
    EXPECT_EQ(f.statusbar[0].x2 - f.statusbar[0].x1, automaticWidth);
    EXPECT_EQ(f.statusbar[1].x2 - f.statusbar[1].x1, 100);
    EXPECT_EQ(f.statusbar[2].x1, f.statusbar[1].x2);
    EXPECT_EQ(f.statusx, f.statusbar[2].x2);
    EXPECT_GT(f.menu[0].x2, f.menu[0].x1);
    EXPECT_EQ(f.menu[1].x2, 0);  // only titles are drawn on the bar
    EXPECT_EQ(f.menu[2].x1, f.menu[0].x2);
  }
}

// Drawing, RenderedRects and CanvasEditor each work out where a gadget is. The menu, toolbar and
// panel shift the button away from its own coordinates, so the three agree only if they add the
// same offsets.
TEST(FormRender, APressAtADrawnGadgetSelectsIt) {
  needGui();
  FormRenderer r;
  for (int skin : {SkinWindows, SkinLinux, SkinMac}) {
    DesignerState state;
    FormRecord f = NewForm();
    f.menu = {test::MenuEntry(0, "File")};
    f.hastoolbar = true;
    FormGadget& panel = Add(f, state, 80, "Panel_0", 50, 40, 300, 200);
    panel.items = {{"One"}, {"Two"}};
    // Copied before the next Add, so nothing depends on the panel reference while the gadget list
    // grows.
    const int panelId = panel.id;
    FormGadget& b = Add(f, state, 50, "Inside", 20, 20, 60, 30);
    b.parent = panelId;
    b.parentitem = 0;
    QImage image(800, 600, QImage::Format_RGB32);
    RenderSettings s;
    s.skin = skin;
    r.Render(f, image, s);
    const QStringList lines = RenderedRects(f, skin).split('\n');
    // The trailing blank keeps longer names that start with Inside from matching. The fields after
    // the name are x1, y1, x2 and y2.
    QStringList inside = lines.filter("gadget Inside ");
    // Stops here if the line is absent, because inside[0] is read next.
    ASSERT_EQ(inside.size(), 1);
    const QStringList w = inside[0].split(' ');
    const int x1 = w[2].toInt(), y1 = w[3].toInt(), x2 = w[4].toInt(), y2 = w[5].toInt();
    // The preview's outline is where the rectangle says.
    EXPECT_NE(at(image, (x1 + x2) / 2, y1 - 1), at(image, (x1 + x2) / 2, y1 + 1)) << skin;
    CanvasEditor editor(state);
    EditContext c;
    c.skin = skin;
    editor.Press(f, (x1 + x2) / 2, (y1 + y2) / 2, 0, c);
    editor.Release(f, c);
    // The middle of the button also lies within the panel, so the press must pick the child and
    // not its container.
    EXPECT_TRUE(f.gadgets[1].selected) << skin;
    EXPECT_FALSE(f.gadgets[0].selected) << skin;
  }
}

TEST(FormPreview, PixelsAtTheSkinsPlaces) {
  needGui();
  FormRenderer r;
  {
    const QImage i = preview(r, SkinWindows, 8, gadget(63, 100, 20));
    // The gadget's corner is at (10, 10): that pixel is the border and (11, 11) the first one of
    // the fill.
    EXPECT_EQ(at(i, 11, 11), rgb(6, 176, 37));
    EXPECT_EQ(at(i, 10, 10), rgb(188, 188, 188));
  }
  {
    const QImage i = preview(r, SkinWindows, 7, gadget(63, 100, 20));
    EXPECT_EQ(at(i, 14, 15), rgb(134, 206, 244));  // clear of the rounded corner
    // With w = 100 the fill is 100 / 2 - 2 = 48 wide, at offsets 1 to 48, so 48 is the last filled
    // column and 49 the first empty one.
    EXPECT_EQ(at(i, 10 + 48, 15), rgb(134, 206, 244));  // w / 2 - 2 wide from x 1
    EXPECT_EQ(at(i, 10 + 49, 15), rgb(220, 220, 220));
  }
  {
    // A Mac Button 25 high is drawn 22 high; at 30 it takes the bevel look down to its bottom.
    const QImage i = preview(r, SkinMac, 8, gadget(50, 80, 25));
    // Drawn from y 10 and 22 high, the last row is 10 + 21; at 10 + 23 the grey background shows
    // again.
    EXPECT_EQ(at(i, 50, 10 + 21), rgb(144, 144, 144));
    EXPECT_EQ(at(i, 50, 10 + 23), rgb(150, 150, 150));
    const QImage j = preview(r, SkinMac, 8, gadget(50, 80, 30));
    EXPECT_NE(at(j, 50, 10 + 27), rgb(150, 150, 150));
  }
  for (int skin : {SkinWindows, SkinLinux, SkinMac}) {
    const QImage i = preview(r, skin, 8, gadget(59, 120, 80));
    // The line lies at offset 16 in all three skins, with the lighter row right above it.
    EXPECT_EQ(at(i, 60, 10 + 16), rgb(182, 182, 182)) << skin;
    EXPECT_EQ(at(i, 60, 10 + 15), rgb(244, 244, 244)) << skin;
  }
  {
    FormRecord form = NewForm();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(rgb(150, 150, 150));
    QPainter p(&image);
    // A width of 0 (20 to 20) and a negative height (50 to 40) are both refused: the call returns
    // false and leaves the image untouched.
    EXPECT_FALSE(r.DrawFormGadget(p, 20, 20, 20, 50, 50, "x", 0, nullptr, &form));
    EXPECT_FALSE(r.DrawFormGadget(p, 20, 50, 60, 40, 50, "x", 0, nullptr, &form));
    // Ends painting before the pixels are read back.
    p.end();
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(at(image, x, y), rgb(150, 150, 150));
  }
}

TEST(FormPreview, AGadgetOutsideItsContainerIsCut) {
  needGui();
  FormRenderer r;
  DesignerState state;
  FormRecord f = NewForm();
  // The box spans 100 to 200. The button starts at 50 inside it and is 100 wide, so it would reach
  // from 150 to 250 and must be cut at 200.
  const int box = Add(f, state, 79, "Box", 100, 100, 100, 100).id;
  FormGadget& b = Add(f, state, 50, "Half", 50, 20, 100, 30);
  b.parent = box;
  QImage image(800, 600, QImage::Format_RGB32);
  RenderSettings s;
  r.Render(f, image, s);
  const FrameValues v = FrameValuesFor(f, SkinWindows);
  // Form coordinates start after the frame and a canvas margin of 10. The settings keep their
  // default skin, which has to be SkinWindows for these offsets to fit.
  const int gx = v.ClientLeft + 10, gy = v.TitleHeight + 10;
  // Inside the box the button shows; right of the box the window colour stays.
  EXPECT_NE(at(image, gx + 190, gy + 135), rgb(240, 240, 240));
  // 205 is within the button's own width but past the box's edge.
  EXPECT_EQ(at(image, gx + 205, gy + 135), rgb(240, 240, 240));
}

TEST(FormSkins, ASkinChangeReloadsTheFontsAndLeavesTheForm) {
  needGui();
  FormRenderer r;
  // Taken as a baseline, so the test does not depend on how many loads the constructor makes.
  const int loads = r.fontLoads;
  DesignerState state;
  FormRecord f = NewForm();
  f.hasstatusbar = true;
  Add(f, state, 50, "B", 10, 10, 50, 20);
  const QString before = RenderedRects(f, SkinWindows);
  QImage image(800, 600, QImage::Format_RGB32);
  RenderSettings s;
  s.skin = SkinLinux;
  r.Render(f, image, s);
  EXPECT_EQ(r.fontLoads, loads + 1);
  EXPECT_EQ(r.fonts().menuFont.pixelSize(), SkinFontsFor(SkinLinux).menuFont.pixelSize());
  // The status bar is 26 high at the bottom of the 400 high client area, below the title and the
  // margin of 10.
  EXPECT_EQ(f.statusy, FrameValuesFor(f, SkinLinux).TitleHeight + 400 - 26 + 10);
  // The skin may move what is drawn but not what is stored: the gadget keeps 10 to 10 + 50 = 60
  // and the form its size.
  EXPECT_EQ(std::make_tuple(f.gadgets[0].x1, f.gadgets[0].x2, f.width, f.height), std::make_tuple(10, 60, 600, 400));
  r.Render(f, image, s);
  EXPECT_EQ(r.fontLoads, loads + 1);  // the same skin loads nothing
  EXPECT_NE(RenderedRects(f, SkinLinux), before);
  EXPECT_EQ(DesignerFontFamily("Segoe UI"), "DejaVu Sans");
  EXPECT_EQ(DesignerFontFamily("Lucida Grande"), "DejaVu Sans");
}

}  // namespace
}  // namespace tw::form
