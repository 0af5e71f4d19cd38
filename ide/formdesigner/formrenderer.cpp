/*
 * Draws a form design into a QImage as the window would look under the chosen skin, and leaves in
 * the FormRecord where the menu titles, toolbar buttons and status fields ended up. Render first
 * settles skin and fonts, then paints back to front: frame, grid, title bar, toolbar, status bar,
 * gadgets, rubber band, menu bar. Gadgets go through gadgetPreview, which keeps finished pictures
 * under a key made of their properties and calls DrawFormGadget on a miss. RenderedRects prints
 * the same geometry as text; it reads positions that Render wrote, so Render has to run first with
 * the same skin. The caches, both function-local statics and members, have no locking, so drawing
 * belongs to one thread.
 */
#include "formrenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tw::form {
namespace {

using Color = QColor;
// Kind numbers that are needed outside the switch in DrawFormGadget as well: Render narrows the
// clip of gadgets inside these two containers.
constexpr int kPanel = 80, kScrollArea = 76;

// One-pixel shapes with the corners the canvas expects: no smoothing.
void box(QPainter& p, int x, int y, int w, int h, const Color& c) {
  // Sizes are often computed as w - 2 or smaller, so a tiny gadget can yield zero or less. Such a
  // box is skipped here, which lets callers subtract borders without checking.
  if (w > 0 && h > 0) p.fillRect(x, y, w, h, c);
}
// Draws the border inside the rectangle: the last row is y + h - 1 and the last column x + w - 1.
// A 10 by 10 outline at 0,0 therefore touches pixels 0 to 9, and the area left for a fill is 1,1
// with size w - 2, h - 2.
void outline(QPainter& p, int x, int y, int w, int h, const Color& c) {
  if (w <= 0 || h <= 0) return;
  box(p, x, y, w, 1, c);
  box(p, x, y + h - 1, w, 1, c);
  box(p, x, y, 1, h, c);
  box(p, x + w - 1, y, 1, h, c);
}
void hline(QPainter& p, int x, int y, int length, const Color& c) { box(p, x, y, length, 1, c); }
void vline(QPainter& p, int x, int y, int length, const Color& c) { box(p, x, y, 1, length, c); }
void roundBox(QPainter& p, int x, int y, int w, int h, int r, const Color& c) {
  if (w <= 0 || h <= 0) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  p.fillPath(path, c);
}
void roundOutline(QPainter& p, int x, int y, int w, int h, int r, const Color& c) {
  if (w <= 0 || h <= 0) return;
  p.save();
  p.setPen(QPen(c, 1));
  p.setBrush(Qt::NoBrush);
  // The one-pixel pen is centred on the path, so the path is moved in by half a pixel and
  // shortened by one. The stroke then falls on the same pixels outline() would use, at x to x + w
  // - 1, instead of straddling two rows.
  p.drawRoundedRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1), r, r);
  p.restore();
}
// The gradient runs from y1 to y2 in the painter's coordinates, independent of the filled
// rectangle. Rows outside that span take the nearer end colour, and a caller can let one gradient
// continue across two fills.
void vgradient(QPainter& p, int x, int y, int w, int h, int y1, const Color& c1, int y2, const Color& c2) {
  QLinearGradient g(0, y1, 0, y2);
  g.setColorAt(0, c1);
  g.setColorAt(1, c2);
  p.fillRect(x, y, w, h, g);
}
// Takes the top of the line as y, whereas drawText wants the baseline, hence the added ascent. The
// metrics come from the painter, so the font has to be set before they are asked for. Font and pen
// stay changed afterwards.
void text(QPainter& p, int x, int y, const QString& t, const QFont& f, const Color& c) {
  if (t.isEmpty()) return;
  p.setFont(f);
  p.setPen(c);
  p.drawText(x, y + p.fontMetrics().ascent(), t);
}
int textWidth(const QFont& f, const QString& t) { return QFontMetrics(f).horizontalAdvance(t); }
int textHeight(const QFont& f) { return QFontMetrics(f).height(); }

// A resize grip centred on the given point: an 8 pixel black square with a 6 pixel white one
// inside, so it stands out on dark and light ground alike.
void handle(QPainter& p, int x, int y) {
  box(p, x - 4, y - 4, 8, 8, Qt::black);
  box(p, x - 3, y - 3, 6, 6, Qt::white);
}

Color windowColour(int skin) {
  if (skin == SkinMac) return {237, 237, 237};
  if (skin == SkinLinux) return {242, 241, 240};
  return {240, 240, 240};
}

// Colours are stored with red in the lowest byte, then green, then blue, the reverse of QRgb. 255
// is pure red, and 16711680 (255 << 16) is pure blue. Callers test for -1, the mark for no colour
// set, before they get here.
Color fromRgb(int c) { return {c & 255, c >> 8 & 255, c >> 16 & 255}; }

// Flag names are looked up once: every redraw asks for the same few.
uint32_t cachedBit(int kind, const char* name) {
  // The key holds the address of the name, not its text. That makes the lookup cheap but demands
  // names that live as long as the program, such as string literals; a reused buffer would return
  // the bit of an earlier name. The same literal at two addresses merely takes two entries.
  static QHash<QPair<int, const void*>, uint32_t> bits;
  const QPair<int, const void*> key(kind, name);
  auto it = bits.constFind(key);
  // A negative kind asks for a flag shared between kinds through FlagBit; other kinds go through
  // KindFlagBit, so one name may stand for different bits in different kinds.
  if (it == bits.constEnd()) it = bits.insert(key, kind < 0 ? FlagBit(name) : KindFlagBit(kind, name));
  return *it;
}

bool hasFlag(uint32_t flags, int kind, const char* name) {
  const uint32_t bit = cachedBit(kind, name);
  // A bit of zero counts as not set, whatever the flags are.
  return bit && (flags & bit);
}

// The pictures' artwork: plain shapes at the fixed sizes.
QImage makePicture(int n) {
  struct Size {
    int w, h;
  };
  static const std::map<int, Size> sizes = {
      {123, {16, 16}}, {124, {16, 16}}, {125, {16, 16}}, {126, {5, 11}},  {127, {13, 23}}, {128, {21, 22}},
      {129, {7, 4}},   {130, {14, 15}}, {131, {15, 17}}, {132, {16, 17}}, {133, {16, 17}}, {134, {17, 19}},
      {135, {19, 17}}, {136, {12, 14}}, {137, {12, 14}}, {138, {12, 14}}, {139, {12, 14}}, {140, {9, 10}},
      {141, {29, 20}}, {142, {26, 20}}, {143, {47, 20}}, {144, {29, 20}}, {145, {26, 20}}, {146, {13, 13}},
      {147, {13, 13}}, {148, {12, 12}}, {149, {12, 12}}, {150, {10, 18}}, {151, {18, 10}}, {152, {45, 20}},
      {153, {17, 20}}, {154, {27, 20}}, {155, {13, 13}}, {156, {13, 13}}, {157, {13, 13}}, {158, {13, 13}},
      {159, {8, 18}},  {160, {7, 6}},   {161, {6, 7}},   {162, {6, 7}},   {163, {7, 6}},   {164, {7, 6}},
      {165, {18, 19}}, {166, {18, 19}}, {167, {17, 19}}, {168, {16, 14}}, {169, {4, 7}},   {170, {4, 7}},
      {171, {7, 4}},   {172, {7, 4}},   {173, {16, 16}}};
  const auto it = sizes.find(n);
  if (it == sizes.end()) return {};
  const int w = it->second.w, h = it->second.h;
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const Color dark(60, 60, 60);
  // The four arrow helpers below feed this with the corners of their rectangle, so an arrow fills
  // its rectangle exactly, with the tip in the middle of one side.
  auto triangle = [&](QPointF a, QPointF b, QPointF c, const Color& col) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, col);
  };
  auto up = [&](QRectF r, const Color& col) { triangle({r.left(), r.bottom()}, {r.right(), r.bottom()}, {r.center().x(), r.top()}, col); };
  auto down = [&](QRectF r, const Color& col) { triangle({r.left(), r.top()}, {r.right(), r.top()}, {r.center().x(), r.bottom()}, col); };
  auto left = [&](QRectF r, const Color& col) { triangle({r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.center().y()}, col); };
  auto right = [&](QRectF r, const Color& col) { triangle({r.left(), r.top()}, {r.left(), r.bottom()}, {r.right(), r.center().y()}, col); };
  // Draws both box and option marks, fitted to the picture's own size, which is why one routine
  // serves the 12, 13, 14 and larger variants. The half-pixel inset keeps the antialiased border
  // crisp.
  auto check = [&](bool checked, bool round, const Color& border) {
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::white);
    const QRectF r(0.5, 0.5, w - 1.0, h - 1.0);
    if (round) p.drawEllipse(r);
    else p.drawRoundedRect(r, 2, 2);
    if (!checked) return;
    if (round) {
      p.setPen(Qt::NoPen);
      p.setBrush(dark);
      p.drawEllipse(r.center(), w / 4.0, h / 4.0);
    } else {
      p.setPen(QPen(dark, 1.6));
      p.drawPolyline(QPolygonF({{w * 0.22, h * 0.5}, {w * 0.42, h * 0.72}, {w * 0.8, h * 0.25}}));
    }
  };
  auto titleButton = [&](const Color& back, const QString& glyph) {
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRect(0, 0, w, h);
    // A cross turns white when it lies on a coloured ground. The other glyphs, and a cross on a
    // transparent ground, take the dark pen.
    p.setPen(QPen(glyph == "x" && back != Color(0, 0, 0, 0) ? Qt::white : dark, 1.2));
    const QPointF c(w / 2.0, h / 2.0);
    if (glyph == "x") {
      p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
      p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
    } else if (glyph == "_") {
      p.drawLine(c + QPointF(-4, 3), c + QPointF(4, 3));
    } else {
      p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
    }
  };
  auto dot = [&](const Color& col) {
    p.setPen(QPen(col.darker(130), 1));
    p.setBrush(col);
    // The circle's height is taken from w as well, so it stays round in pictures that are taller
    // than wide. For 12 by 14 it spans 0.5 to 11.5 across and 1.5 to 12.5 down.
    p.drawEllipse(QRectF(0.5, 1.5, w - 1.0, w - 1.0));
  };
  const Color arrow(96, 96, 96);
  switch (n) {
    case 123: up(QRectF(3, 4, 10, 8), Color(40, 110, 200)); break;
    case 124: down(QRectF(3, 4, 10, 8), Color(40, 110, 200)); break;
    case 125:
      p.setPen(QPen(Color(200, 40, 40), 2.2));
      p.drawLine(4, 4, 12, 12);
      p.drawLine(4, 12, 12, 4);
      break;
    case 126: up(QRectF(0, 0, 5, 4), dark); down(QRectF(0, 7, 5, 4), dark); break;
    case 127: case 159:
      p.fillRect(0, 0, w, h, Color(236, 236, 236));
      up(QRectF(w * 0.25, 3, w * 0.5, 4), arrow);
      down(QRectF(w * 0.25, h - 7, w * 0.5, 4), arrow);
      break;
    case 128:
      p.setPen(QPen(Color(150, 150, 150), 1));
      p.setBrush(Color(245, 245, 245));
      p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
      up(QRectF(7, 4, 7, 5), dark);
      down(QRectF(7, 13, 7, 5), dark);
      break;
    case 129: case 160: case 164: case 172: down(QRectF(0, 0, w, h), arrow); break;
    case 163: case 171: up(QRectF(0, 0, w, h), arrow); break;
    case 161: case 169: left(QRectF(0, 0, w, h), arrow); break;
    case 162: case 170: right(QRectF(0, 0, w, h), arrow); break;
    case 140: right(QRectF(2, 1, 5, 8), dark); break;
    case 130: case 146: case 155: check(false, false, Color(120, 120, 120)); break;
    case 131: case 147: case 156: check(true, false, Color(120, 120, 120)); break;
    case 132: case 148: case 157: check(false, true, Color(120, 120, 120)); break;
    case 133: case 149: case 158: check(true, true, Color(120, 120, 120)); break;
    case 134: case 135: case 150: case 151:
      p.setPen(QPen(Color(110, 110, 110), 1));
      p.setBrush(Color(250, 250, 250));
      p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
      break;
    case 136: dot(Color(205, 205, 205)); break;
    case 137: dot(Color(255, 96, 86)); break;
    case 138: dot(Color(255, 189, 46)); break;
    case 139: dot(Color(39, 201, 63)); break;
    // The half-transparent white laid over the finished glyph fades it. Pictures 141 and 142 are
    // the faded twins of 144 and 145, which Render uses for a title button that is present but
    // switched off.
    case 141: titleButton(Color(0, 0, 0, 0), "_"); p.fillRect(0, 0, w, h, Color(255, 255, 255, 120)); break;
    case 142: titleButton(Color(0, 0, 0, 0), "o"); p.fillRect(0, 0, w, h, Color(255, 255, 255, 120)); break;
    case 143: titleButton(Color(199, 80, 80), "x"); break;
    case 144: titleButton(Color(0, 0, 0, 0), "_"); break;
    case 145: titleButton(Color(0, 0, 0, 0), "o"); break;
    case 152: titleButton(Color(232, 17, 35), "x"); break;
    case 153: titleButton(Color(0, 0, 0, 0), "_"); break;
    case 154: titleButton(Color(0, 0, 0, 0), "o"); break;
    case 165: dot(Color(223, 74, 22)); break;
    case 166: case 167: dot(Color(120, 120, 120)); break;
    case 168:
      p.fillRect(1, 1, 14, 12, Color(60, 120, 200));
      p.fillRect(2, 4, 12, 8, Qt::white);
      break;
    case 173:
      p.setPen(QPen(Color(130, 130, 130), 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 0.5, 10, 14));
      p.setPen(QPen(Color(30, 160, 40), 2.4));
      p.drawLine(QPointF(11, 6), QPointF(11, 15));
      p.drawLine(QPointF(6.5, 10.5), QPointF(15.5, 10.5));
      break;
  }
  return img;
}

// The Image kind's picture, for a toolbar button or status field without an image of its own:
// the icon theme's, else the window icon.
const QImage& imageKindPicture() {
  // Built on first use and then kept, so a later change of icon theme does not show. The pixmap
  // step needs a running QGuiApplication, so this must not be called during static initialisation.
  static const QImage picture = [] {
    const QIcon icon = QIcon::fromTheme("image-x-generic");
    const QImage themed = icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage();
    // A theme can supply an icon object and still deliver no pixels for it, so the converted image
    // is tested too before the drawn window icon steps in.
    return themed.isNull() ? DesignerPicture(168) : themed;
  }();
  return picture;
}

}  // namespace

QString DesignerFontFamily(const QString& name) {
  // The skins' own faces do not exist here; one face stands for all of them.
  static const QHash<QString, QString> faces = {
      {"Segoe UI", "DejaVu Sans"}, {"Tahoma", "DejaVu Sans"}, {"Lucida Grande", "DejaVu Sans"}};
  return faces.value(name, name);
}

// Returns the default, small and menu fonts of a skin. An unknown skin number gets the Windows
// set.
SkinFonts SkinFontsFor(int skin) {
  auto font = [](const QString& name, int size) {
    QFont f(DesignerFontFamily(name));
    // The sizes are points, turned into pixels at a fixed 96 dpi so that layouts do not depend on
    // the screen: 9 points give 12 pixels, 10 give 13, 11 give 15. Setting a point size instead
    // would let the screen's dpi in.
    f.setPixelSize(int(std::lround(size * 96.0 / 72.0)));
    return f;
  };
  if (skin == SkinMac) return {font("Lucida Grande", 10), font("Lucida Grande", 8), font("Lucida Grande", 11)};
  if (skin == SkinLinux) return {font("DejaVu Sans", 9), font("DejaVu Sans", 11), font("DejaVu Sans", 11)};
  return {font("Segoe UI", 9), font("Segoe UI", 9), font("Segoe UI", 9)};
}

// Draws a picture the first time it is asked for and keeps it. References into a std::map stay
// valid when more entries are added, so callers may hold one while requesting others. Unknown
// numbers are kept too, as null images with width and height 0.
const QImage& DesignerPicture(int number) {
  static std::map<int, QImage> pictures;
  auto it = pictures.find(number);
  if (it == pictures.end()) it = pictures.emplace(number, makePicture(number)).first;
  return it->second;
}

// Starts with the Windows fonts so that TextWidth can measure before the first Render.
FormRenderer::FormRenderer() { ApplySkin(SkinWindows); }

void FormRenderer::ApplySkin(int skin) {
  // An unknown skin leaves the current skin and fonts as they were, and is not counted as a font
  // load.
  if (skin != SkinWindows && skin != SkinLinux && skin != SkinMac) return;
  skin_ = skin;
  fonts_ = SkinFontsFor(skin);
  ++fontLoads;
}

// Measures with the default font of the skin applied last, so the result changes once Render has
// switched skins.
int FormRenderer::TextWidth(const QString& t) const { return textWidth(fonts_.defaultFont, t); }

// Finds the font a gadget is drawn with. No gadget, or one without a font name, gets the skin's
// default, and its size and style flags are then ignored. Other fonts are built once per
// combination of name, size and style. They do not depend on the skin, so ApplySkin can leave this
// cache alone.
const QFont& FormRenderer::gadgetFont(const FormGadget* g) {
  if (!g || g->fontname.isEmpty()) return fonts_.defaultFont;
  auto styled = [&](const char* name) { return (g->fontflags & cachedBit(-1, name)) != 0; };
  const bool bold = styled("#QV_Font_Bold"), italic = styled("#QV_Font_Italic");
  const bool under = styled("#QV_Font_Underline"), strike = styled("#QV_Font_StrikeOut");
  QString key = g->fontname;
  key += QString::number(g->fontsize);
  // One letter is added for each style that is on, in a fixed order, so bold italic always ends in
  // "BI". A style missing from the key would make two different fonts share an entry.
  if (bold) key += u'B';
  if (italic) key += u'I';
  if (under) key += u'U';
  if (strike) key += u'S';
  auto it = fontCache_.find(key);
  if (it == fontCache_.end()) {
    QFont f(DesignerFontFamily(g->fontname));
    // A size of zero or less falls back to 9 points, 12 pixels. The lower bound of 1 keeps
    // setPixelSize from being handed a value it rejects.
    f.setPixelSize(std::max(1, int(std::lround((g->fontsize > 0 ? g->fontsize : 9) * 96.0 / 72.0))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(under);
    f.setStrikeOut(strike);
    it = fontCache_.insert(key, f);
  }
  return *it;
}

QImage FormRenderer::formImage(const FormRecord& form, int img) {
  // Image numbers count from 1, with 0 for no image, so entry 1 is images[0]. Out-of-range numbers
  // left in a gadget give a null image rather than a bad access.
  if (img <= 0 || img > int(form.images.size())) return {};
  QString path = form.images[img - 1].img;
  // Relative paths are resolved against the form's folder when one is known. Cleaning the path
  // afterwards makes "a/../b.png" and "b.png" share one cache entry.
  if (QFileInfo(path).isRelative() && !formFolder.isEmpty()) path = QDir(formFolder).filePath(path);
  path = QDir::cleanPath(path);
  auto it = imageCache_.find(path);
  // A file that fails to load is stored as a null image, so a missing picture costs one disk
  // access and not one per redraw. The reverse also holds: a file that appears or changes later is
  // not noticed while its entry remains.
  if (it == imageCache_.end()) it = imageCache_.emplace(path, QImage(path)).first;
  return it->second;
}

// Draws one gadget of the given kind into the rectangle from x1,y1 up to but not including x2,y2.
// The painter is moved so that the drawing code works from 0,0 to w,h. g may be null, in which
// case defaults stand in for colours, state and items; form is needed just for images. Returns
// false, with nothing drawn, for an empty rectangle. Colours and look come from settings_, so that
// must be set before the call.
bool FormRenderer::DrawFormGadget(QPainter& p, int x1, int y1, int x2, int y2, int kind, const QString& captionIn,
                                  uint32_t flags, const FormGadget* g, const FormRecord* form) {
  if (x1 >= x2 || y1 >= y2) return false;
  const int w = x2 - x1, h = y2 - y1;
  const int skin = settings_.skin;
  // The two Windows looks exclude each other: look 8 is one, any other value gives the older one.
  // Both are false under Linux and Mac, so branches on them end in an else for those skins.
  const bool look8 = skin == SkinWindows && settings_.look == 8;
  const bool look7 = skin == SkinWindows && !look8;
  const QFont& font = gadgetFont(g);
  const Color front = g && g->frontcolor != -1 ? fromRgb(g->frontcolor) : Color(Qt::black);
  const bool hasBack = g && g->backcolor != -1;
  auto back = [&](const Color& otherwise) { return hasBack ? fromRgb(g->backcolor) : otherwise; };
  // A caption that names a variable is shown in square brackets, so "title$" appears as
  // "[title$]". The brackets count in the width used for centring.
  const QString caption = g && g->captionvariable ? "[" + captionIn + "]" : captionIn;
  const int hs = textHeight(font);
  const int tw = textWidth(font, caption);
  auto centred = [&](const QString& t) {
    text(p, int(std::lround((w - textWidth(font, t)) / 2.0)), int(std::lround((h - hs) / 2.0)), t, font, front);
  };
  auto vcentre = [&](int x, const QString& t) { text(p, x, int(std::lround((h - hs) / 2.0)), t, font, front); };
  auto picture = [&](int n, int x, int y) { p.drawImage(x, y, DesignerPicture(n)); };
  // These helpers take their own width ww instead of w because Spin and Date stop the field short
  // and put their buttons in the space to its right.
  auto sunken = [&](int ww, const Color& field) {
    outline(p, 0, 0, ww, h, {165, 165, 165});
    hline(p, 1, 1, ww - 2, {227, 227, 227});
    hline(p, 1, 2, ww - 2, {245, 245, 245});
    vline(p, 1, 2, h - 3, {245, 245, 245});
    vline(p, ww - 2, 2, h - 3, {245, 245, 245});
    box(p, 2, 3, ww - 4, h - 4, field);
  };
  auto flat = [&](int ww, const Color& field) {
    outline(p, 0, 0, ww, h, {171, 173, 179});
    box(p, 1, 1, ww - 2, h - 2, field);
  };
  auto listBox = [&] {
    outline(p, 0, 0, w, h, {142, 142, 142});
    box(p, 1, 1, w - 2, h - 2, back(Qt::white));
  };
  auto listHeader = [&] {
    vgradient(p, 1, 1, w - 2, 8, 1, Qt::white, 9, {244, 244, 244});
    box(p, 1, 9, w - 2, 6, {236, 236, 236});
    hline(p, 1, 15, w - 2, {244, 244, 244});
    hline(p, 1, 16, w - 2, {182, 182, 182});
  };
  auto macButton = [&] {
    vgradient(p, 1, 1, w - 2, 10, 1, Qt::white, 9, {244, 244, 244});
    box(p, 1, 11, w - 2, 9, {236, 236, 236});
    roundOutline(p, 0, 0, w, 22, 3, {144, 144, 144});
  };
  auto bevel = [&] {
    roundOutline(p, 0, 0, w, h, 4, {220, 220, 220});
    roundBox(p, 1, 1, w - 2, h - 2, 4, {241, 241, 241});
    roundOutline(p, 1, 1, w - 2, h - 2, 4, {174, 174, 174});
    hline(p, 4, 2, w - 8, Qt::white);
    hline(p, 3, 3, w - 6, {250, 250, 250});
    hline(p, 2, 4, w - 4, {246, 246, 246});
  };
  // Splits the face a little above the middle into a lighter and a darker part, both scaled with
  // the height. At h = 25 the light part is 9 rows, and the dark part starts at row 10 for a
  // button but at row 12 for a combo box. The two rounded outlines come last because the boxes
  // have square corners.
  auto look7Button = [&](bool combo) {
    const int u = int(std::lround(0.45 * h - 2));
    box(p, 1, 1, w - 2, u, {235, 235, 235});
    box(p, 1, combo ? int(std::lround(0.45 * h + 1)) : u + 1, w - 2, int(std::lround(0.55 * h - 2)), {211, 211, 211});
    roundOutline(p, 1, 1, w - 2, h - 2, 3, {250, 250, 250});
    roundOutline(p, 0, 0, w, h, 3, {111, 111, 111});
  };
  auto look8Button = [&] {
    vgradient(p, 1, 1, w - 2, h - 2, 1, {229, 229, 229}, h - 2, {240, 240, 240});
    outline(p, 0, 0, w, h, {172, 172, 172});
  };
  // Lists item names downwards, one font height plus 4 pixels apart. With no items, the
  // placeholder is written at emptyX so that an empty list can still be recognised on the canvas.
  auto items = [&](int x, int y0, const QString& empty, int emptyX) {
    if (!g || g->items.empty()) {
      text(p, emptyX, 4, empty, font, front);
      return;
    }
    double y = y0;
    for (const FormGadgetItem& item : g->items) {
      text(p, x, int(std::lround(y)), item.name, font, front);
      y = std::lround(y + hs + 4);
    }
  };
  // Draws a bar of thickness bw and the given length. The drawing is written for an upright bar;
  // offset is how far the thumb has moved from its start, in pixels. With outlineOnly set, the
  // older look leaves the ground as it is and draws just the edge, arrows and thumb.
  auto scrollBar = [&](int x, int y, int bw, int length, bool vertical, double offset, bool thumb, bool outlineOnly) {
    p.save();
    p.translate(x, y);
    if (!vertical) {
      // Turns the upright bar on its side. After the shift by bw and the quarter turn, a point (a,
      // b) of the upright bar lands at (b, bw - a), so its top becomes the left end. The shift
      // must come before the rotation; otherwise the bar would lie above its rectangle.
      p.translate(0, bw);
      p.rotate(-90);
    }
    if (skin == SkinMac) {
      const Color cols[4] = {{228, 228, 228}, {242, 242, 242}, {244, 244, 244}, {245, 245, 245}};
      for (int i = 0; i < 4; ++i) vline(p, i, 0, length, cols[i]);
      box(p, 4, 0, 10, length, {250, 250, 250});
      if (thumb) roundBox(p, 4, int(std::lround(offset)), 8, length / 3, 3, {195, 195, 195});
    } else if (look8) {
      box(p, 0, 0, bw, length, {240, 240, 240});
      vline(p, 0, 0, length, Qt::white);
      picture(163, (bw - 7) / 2, 5);  // turned with the bar
      picture(164, (bw - 7) / 2, length - 11);
      // 17 pixels at either end belong to the arrows, 34 together, and the thumb takes a third of
      // the rest. A bar of length 134 has a thumb of 33 that starts at 17 plus the offset.
      if (thumb) box(p, 1, 17 + int(std::lround(offset)), bw - 1, (length - 34) / 3, {205, 205, 205});
    } else {
      if (!outlineOnly) box(p, 0, 0, bw, length, {240, 240, 240});
      outline(p, 0, 0, bw, length, {233, 233, 233});
      picture(171, (bw - 6) / 2, 6);
      picture(172, (bw - 6) / 2, length - 10);
      if (thumb) {
        const int t = (length - 34) / 3, o = int(std::lround(offset));
        roundOutline(p, 1, 18 + o, bw - 2, t, 1, {155, 155, 155});
        box(p, 2, 19 + o, 3 * bw / 8 - 4, t - 2, {236, 236, 236});
        box(p, 3 * bw / 8 + 2, 19 + o, 5 * bw / 8 - 4, t - 2, {202, 202, 202});
      }
    }
    p.restore();
  };

  // The switch below leaves its cases with break and not return, because the matching restore
  // after it has to run. Without it, the shifted origin would carry over into whatever the caller
  // draws next.
  p.save();
  p.translate(x1, y1);
  switch (kind) {
    case 50:  // Button
      // The Mac button face has a fixed height of 22 rows, so it is used for the height of exactly
      // 25 it suits. Other heights get the bevel, which stretches.
      if (skin == SkinMac) h == 25 ? macButton() : bevel();
      else if (look7) look7Button(false);
      else if (look8) look8Button();
      else bevel();
      centred(caption);
      break;
    case 51:  // ButtonImage
      outline(p, 0, 0, w, h, {165, 165, 165});
      vgradient(p, 1, 1, w - 2, h - 2, 1, {250, 250, 250}, h - 1, {239, 239, 239});
      // The gadget supplies the image number and the form the list it points into, so both are
      // needed. The image is centred at its own size; a larger one gets a negative start and is
      // cut by the target.
      if (g && form) {
        const QImage img = formImage(*form, g->img);
        if (!img.isNull()) p.drawImage((w - img.width()) / 2, (h - img.height()) / 2, img);
      }
      break;
    case 52: case 65: {  // String, IP
      look8 ? flat(w, back(Qt::white)) : sunken(w, back(Qt::white));
      vcentre(3, caption.isEmpty() ? (kind == 52 ? "StringGadget" : "IPGadget") : caption);
      break;
    }
    case 53: case 56: {  // CheckBox, Option
      const bool on = g && g->state != 0;
      int pic;
      // Each skin has its own pair of pictures, unchecked and checked. Their heights differ, so
      // the vertical position is worked out from the chosen picture on the next line but one.
      if (kind == 53) pic = skin == SkinMac ? (on ? 131 : 130) : look8 ? (on ? 156 : 155) : (on ? 147 : 146);
      else pic = skin == SkinMac ? (on ? 133 : 132) : look8 ? (on ? 158 : 157) : (on ? 149 : 148);
      picture(pic, 0, (h - DesignerPicture(pic).height()) / 2);
      text(p, kind == 53 ? 17 : 19, (h - (kind == 53 ? 15 : 17)) / 2, caption, font, front);
      break;
    }
    case 54: case 67: {  // Text, Hyperlink
      if (kind == 54) box(p, 0, 0, w, h, back(windowColour(skin)));
      // An empty caption is replaced by the kind's name, and the width is measured again on that
      // text so that right and centred alignment fit what is actually drawn.
      const QString t = caption.isEmpty() ? (kind == 54 ? "TextGadget" : "HyperLinkGadget") : caption;
      const int ttw = textWidth(font, t);
      int x = 1;
      // Right alignment is tested first, so it wins when both flags are set.
      if (hasFlag(flags, 54, "#QV_Text_Right")) x = int(std::lround(w - ttw - 1.0));
      else if (hasFlag(flags, 54, "#QV_Text_Center")) x = int(std::lround((w - ttw) / 2.0 + 1));
      text(p, x, 0, t, font, front);
      if (hasFlag(flags, 54, "#QV_Text_Border")) outline(p, 0, 0, w, h, {142, 142, 142});
      break;
    }
    case 57:  // Tree
      listBox();
      if (g && !g->items.empty()) {
        double y = 4;
        for (const FormGadgetItem& item : g->items) {
          // Depth is shown with three spaces per level in front of the name, so a level 2 item is
          // set in by six spaces and the indent grows with the font.
          text(p, 30, int(std::lround(y)), QString(3 * item.level, u' ') + item.name, font, front);
          y = std::lround(y + hs + 6);
        }
      } else {
        text(p, 30, 4, "TreeGadget", font, front);
      }
      break;
    case 58:  // ListView
      listBox();
      items(6, 4, "ListViewGadget", 30);
      break;
    case 59: {  // ListIcon
      listBox();
      listHeader();
      if (!g) break;
      int x = 2;
      // Left edge of each column, gathered while the header is drawn and used again for the cells.
      // Columns 100 and 60 wide start at 2 and 102, with dividers at 102 and 162.
      std::vector<int> starts;
      for (const FormGadgetColumn& col : g->columns) {
        starts.push_back(x);
        text(p, x + 2, 0, col.name, font, Qt::black);
        x += col.width;
        vline(p, x, 1, 15, {182, 182, 182});
      }
      double y = 20;
      for (const FormGadgetItem& item : g->items) {
        // Without columns a row still shows, at the list's own indent.
        if (item.name.contains(u'|') && !starts.empty()) {
          const QStringList fields = item.name.split(u'|');
          // Stops at whichever runs out first. With two columns, "a|b|c" shows a and b and drops
          // c; with three columns, "a|b" leaves the last cell blank.
          for (int i = 0; i < int(fields.size()) && i < int(starts.size()); ++i)
            text(p, starts[i], int(std::lround(y)), fields[i], font, front);
        } else {
          text(p, 6, int(std::lround(y)), item.name, font, front);
        }
        y = std::lround(y + hs + 4);
      }
      break;
    }
    case 60: case 71: {  // ComboBox, ExplorerCombo
      const QString t = "Item 1";
      if (skin == SkinMac) {
        macButton();
        picture(126, w - 12, 5);
        text(p, 6, (22 - hs) / 2, t, font, front);
      } else if (kind == 60 && hasFlag(flags, 60, "#QV_ComboBox_Editable")) {
        box(p, 0, 0, w, h, Qt::white);
        outline(p, 0, 0, w, h, {150, 150, 150});
        const int pic = look8 ? 160 : 129;
        picture(pic, w - 12, (h - DesignerPicture(pic).height()) / 2);
        vcentre(3, t);
      } else {
        look8 ? look8Button() : look7Button(true);
        const int pic = look8 ? 160 : 129;
        picture(pic, w - 12, (h - DesignerPicture(pic).height()) / 2);
        vcentre(4, t);
      }
      break;
    }
    case 61:  // Spin
      if (look8) {
        // The field gives up the width of the arrow picture plus one pixel of gap. That picture is
        // 8 wide, so a spin of 100 has a field of 91.
        const int pw = DesignerPicture(159).width();
        flat(w - pw - 1, back(Qt::white));
        picture(159, w - pw, (h - DesignerPicture(159).height()) / 2);
      } else {
        sunken(w - 20, back(Qt::white));
        picture(127, w - 13, (h - 23) / 2);
      }
      vcentre(3, caption);
      break;
    case 62: {  // TrackBar
      const bool vertical = hasFlag(flags, 62, "#QV_TrackBar_Vertical");
      const bool ticks = hasFlag(flags, 62, "#QV_TrackBar_Ticks");
      if (vertical) {
        roundBox(p, 3, 0, 5, h, 1, {231, 231, 231});
        roundOutline(p, 3, 0, 5, h, 1, skin == SkinMac ? Color(116, 116, 116) : Color(176, 176, 176));
        picture(skin == SkinMac ? 135 : 151, 0, 0);
        if (ticks)
          for (int y = 9; y <= h - 9; y += 8) hline(p, 17, y, 4, {154, 154, 154});
      } else {
        roundBox(p, 0, 3, w, 5, 1, {231, 231, 231});
        roundOutline(p, 0, 3, w, 5, 1, skin == SkinMac ? Color(116, 116, 116) : Color(176, 176, 176));
        picture(skin == SkinMac ? 134 : 150, 0, 0);
        if (ticks)
          for (int x = 9; x <= w - 9; x += 8) vline(p, x, 17, 4, {154, 154, 154});
      }
      break;
    }
    case 63: {  // ProgressBar
      const bool vertical = hasFlag(flags, 63, "#QV_ProgressBar_Vertical");
      // The preview shows the bar half full along its direction, whatever the gadget's values. At
      // w = 100 a horizontal bar is filled over 48 pixels. The other dimension loses 2 for the
      // border.
      const int fw = vertical ? w - 2 : w / 2 - 2, fh = vertical ? h / 2 - 2 : h - 2;
      if (look8) {
        box(p, 0, 0, w, h, back({230, 230, 230}));
        box(p, 1, 1, fw, fh, g && g->frontcolor != -1 ? front : Color(6, 176, 37));
        outline(p, 0, 0, w, h, {188, 188, 188});
      } else {
        roundBox(p, 0, 0, w, h, 3, back({220, 220, 220}));
        box(p, 1, 1, fw, fh, g && g->frontcolor != -1 ? front : Color(134, 206, 244));
        roundOutline(p, 0, 0, w, h, 3, {152, 152, 152});
      }
      break;
    }
    case 64:  // Image
      if (!g) break;
      // The placeholder text appears when no image number is set. A number whose file cannot be
      // loaded leaves the area blank, and the selection outline still shows where the gadget is.
      if (g->img && form) {
        const QImage img = formImage(*form, g->img);
        if (!img.isNull()) p.drawImage((w - img.width()) / 2, (h - img.height()) / 2, img);
      } else {
        text(p, 0, 0, "ImageGadget", font, Qt::black);
      }
      break;
    case 66: {  // ScrollBar
      const bool vertical = hasFlag(flags, 66, "#QV_ScrollBar_Vertical");
      scrollBar(0, 0, vertical ? w : h, vertical ? h : w, vertical, 0, true, false);
      break;
    }
    case 68: case 74:  // Editor, Scintilla
      outline(p, 0, 0, w, h, {194, 194, 194});
      box(p, 1, 1, w - 2, h - 2, back(Qt::white));
      items(6, 4, kind == 68 ? "EditorGadget" : "ScintillaGadget", 30);
      break;
    case 69:  // ExplorerTree
      listBox();
      text(p, 3, 3, "Explorer Tree", font, front);
      break;
    case 70:  // ExplorerList
      listBox();
      listHeader();
      text(p, 6, 2, "Files/Drawers", fonts_.smallFont, Qt::black);
      text(p, 6, 20, "File 1", font, front);
      text(p, 6, 24 + hs, "File 2", font, front);
      break;
    case 72:  // Date
      if (skin == SkinWindows) {
        box(p, 0, 0, w, h, back(Qt::white));
        outline(p, 0, 0, w, h, {150, 150, 150});
        picture(129, w - 12, (h - 4) / 2);
      } else {
        sunken(w - 27, back(Qt::white));
        picture(128, w - 21, (h - 22) / 2);
      }
      vcentre(3, caption);
      break;
    case 73:  // Calendar
      box(p, 0, 0, w, h, back(Qt::white));
      outline(p, 0, 0, w, h, Qt::black);
      text(p, 3, 3, "Calendar Gadget", font, front);
      break;
    case 75: {  // Frame
      const QFont& sf = fonts_.smallFont;
      if (hasFlag(flags, 75, "#QV_Frame_Single")) {
        outline(p, 0, 0, w, h, skin == SkinMac ? Color(130, 130, 130) : Color(160, 160, 160));
      } else if (hasFlag(flags, 75, "#QV_Frame_Double")) {
        outline(p, 0, 0, w, h, skin == SkinMac ? Color(130, 130, 130) : Color(160, 160, 160));
        outline(p, 1, 1, w - 2, h - 2, skin == SkinMac ? Color(194, 194, 194) : Color(105, 105, 105));
      } else if (hasFlag(flags, 75, "#QV_Frame_Flat")) {
        outline(p, 0, 0, w, h, skin == SkinMac ? Color(Qt::black) : Color(100, 100, 100));
      } else if (skin == SkinMac) {
        // The border starts one line of small text plus a pixel below the top, so the caption sits
        // above it instead of cutting through it.
        const int t = int(std::lround(textHeight(sf) + 1.0));
        roundOutline(p, 0, t, w, h - t, 3, {200, 200, 200});
        roundOutline(p, 1, t + 1, w - 2, h - t - 2, 3, {222, 222, 222});
        text(p, 10, 0, caption, sf, Qt::black);
      } else {
        const Color c(221, 221, 221);
        vline(p, 0, 9, h - 9, c);
        vline(p, w - 1, 9, h - 9, c);
        hline(p, 0, h - 1, w, c);
        if (caption.isEmpty()) {
          hline(p, 0, 9, w, c);
        } else {
          const int ctw = textWidth(sf, caption);
          // The top line runs at row 9 and leaves a gap for the caption: it stops after 6 pixels,
          // the text starts at 8, and the line goes on 2 pixels behind it. A caption 40 wide lets
          // it resume at 50.
          hline(p, 0, 9, 6, c);
          hline(p, 10 + ctw, 9, w - 10 - ctw, c);
          text(p, 8, 9 - textHeight(sf) / 2, caption, sf, Qt::black);
        }
      }
      break;
    }
    case kScrollArea: {
      const SkinMetrics m = SkinMetricsFor(skin);
      const int B = m.ScrollAreaBarWidth;
      outline(p, 0, 0, w, h, {130, 130, 130});
      box(p, 1, 1, w - 2, h - 2, back({237, 237, 237}));
      const int vh = h - 2 - B, hw = w - 2 - B;
      // Converts a scroll position into thumb travel. An inner height of 400, a bar of 16 and h =
      // 216 give a range of 200. The track is 198, so the thumb is 54 and can travel 198 - 54 - 34
      // = 110; a scroll of 100 puts it at 55. A range below 1 means the content fits, and -1 then
      // tells the caller to draw no thumb.
      auto offset = [&](int scroll, int inner, int visible, int track) {
        const int range = inner + B - visible;
        if (range < 1 || !g) return -1.0;
        const int thumb = skin == SkinMac ? track / 3 : (track - 34) / 3;
        return double(scroll) / range * (skin == SkinMac ? track - thumb : track - thumb - 34);
      };
      // The inner size of the area is read from the gadget's max for the height and min for the
      // width.
      const double ov = offset(g ? g->scrolly : 0, g ? g->max : 0, h, vh);
      const double oh = offset(g ? g->scrollx : 0, g ? g->min : 0, w, hw);
      // The tracks are shortened by B in vh and hw, so the two bars leave the bottom right corner
      // free and do not cross.
      scrollBar(w - 1 - B, 1, B, vh, true, std::max(ov, 0.0), ov >= 0, true);
      scrollBar(1, h - 1 - B, B, hw, false, std::max(oh, 0.0), oh >= 0, true);
      break;
    }
    case 77: case 78:  // Web, WebView
      outline(p, 0, 0, w, h, {194, 194, 194});
      box(p, 1, 1, w - 2, h - 2, Qt::white);
      text(p, 3, 3, kind == 77 ? "Web" : "WebView", font, Qt::black);
      break;
    case 79: case kCustomKind: {  // Container, custom
      box(p, 0, 0, w, h, back({237, 237, 237}));
      // A custom gadget gets the single border whatever its flags are. For a Container the first
      // matching flag decides, and with none of them set it has no border.
      if (kind == kCustomKind || hasFlag(flags, 79, "#QV_Container_Single")) {
        outline(p, 0, 0, w, h, {130, 130, 130});
      } else if (hasFlag(flags, 79, "#QV_Container_Flat")) {
        outline(p, 0, 0, w, h, Qt::black);
      } else if (hasFlag(flags, 79, "#QV_Container_Double")) {
        outline(p, 0, 0, w, h, {130, 130, 130});
        outline(p, 1, 1, w - 2, h - 2, {194, 194, 194});
      } else if (hasFlag(flags, 79, "#QV_Container_Raised")) {
        outline(p, 0, 0, w, h, {194, 194, 194});
        outline(p, 1, 1, w - 2, h - 2, {130, 130, 130});
      }
      break;
    }
    case kPanel: {
      const int current = g ? g->currentitem : 0;
      const int count = g ? int(g->items.size()) : 0;
      if (skin == SkinMac) {
        roundBox(p, 2, 13, w - 4, h - 15, 3, {231, 231, 231});
        roundOutline(p, 1, 12, w - 2, h - 13, 3, {222, 222, 222});
        roundOutline(p, 0, 11, w, h - 11, 3, {200, 200, 200});
        if (count) {
          int total = 0;
          // The row of tabs is centred, so its full width has to be known before the first tab is
          // drawn. Each tab takes its text plus 12 pixels on either side.
          for (int i = 0; i < count; ++i) total += textWidth(font, g->items[i].name) + 24;
          const int x0 = (w - total) / 2;
          p.save();
          p.translate(x0, 0);
          const int saveW = w;
          (void)saveW;
          vgradient(p, 1, 1, total - 2, 10, 1, Qt::white, 9, {244, 244, 244});
          box(p, 1, 11, total - 2, 9, {236, 236, 236});
          roundOutline(p, 0, 0, total, 22, 3, {144, 144, 144});
          p.restore();
          int x = x0;
          for (int i = 0; i < count; ++i) {
            x += 12;
            const int ttw = textWidth(font, g->items[i].name);
            if (i == current) {
              roundBox(p, x - 12, 0, ttw + 24, 22, 3, {140, 140, 140});
              // The highlight has rounded corners, which suit the outer ends of the row. Where the
              // current tab touches a neighbour, a 3 pixel strip squares the corner off again, so
              // a tab in the middle gets both strips.
              if (i > 0) box(p, x - 12, 0, 3, 22, {140, 140, 140});
              if (i < count - 1) box(p, x + ttw + 9, 0, 3, 22, {140, 140, 140});
              text(p, x, 3, g->items[i].name, font, Qt::white);
            } else {
              text(p, x, 3, g->items[i].name, font, Qt::black);
              if (i < count - 1) vline(p, x + ttw + 12, 3, 16, {189, 189, 189});
            }
            x += ttw + 12;
          }
        }
      } else if (skin == SkinWindows) {
        outline(p, 0, 20, w, h - 20, {137, 140, 140});
        box(p, 1, 21, w - 2, h - 22, Qt::white);
        int x = 0;
        for (int i = 0; i < count; ++i) {
          const int ttw = int(std::lround(double(textWidth(font, g->items[i].name))));
          if (i == current) {
            outline(p, x, 0, ttw + 12, 21, {137, 140, 140});
            // The white fill of the current tab covers rows 1 to 20 and so wipes out the body's
            // top line at row 20, which joins tab and page. The other tabs stop above that row
            // with their inner fill and leave a line there.
            box(p, x + 1, 1, ttw + 10, 20, Qt::white);
          } else {
            box(p, x, 2, ttw + 12, 19, {137, 140, 140});
            box(p, x + 1, 3, ttw + 10, 17, {240, 240, 240});
          }
          text(p, x + 6, 3, g->items[i].name, font, Qt::black);
          x += ttw + 12;
        }
      } else {
        roundOutline(p, 0, 28, w, h - 28, 3, {184, 180, 176});
        roundBox(p, 1, 29, w - 2, h - 30, 3, {247, 246, 246});
        box(p, 1, 29, 3, 3, {247, 246, 246});
        hline(p, 0, 28, 3, {184, 180, 176});
        int x = 0;
        for (int i = 0; i < count; ++i) {
          const int ttw = textWidth(font, g->items[i].name);
          if (i == current) {
            roundOutline(p, x, 0, ttw + 14, 31, 3, {184, 180, 176});
            // The current tab's fill reaches down to row 34, over the body's top line at row 28,
            // so tab and page look like one surface.
            roundBox(p, x + 1, 1, ttw + 12, 34, 3, {247, 246, 246});
          } else {
            roundOutline(p, x, 2, ttw + 14, 29, 3, {200, 197, 194});
            roundBox(p, x + 1, 3, ttw + 12, 32, 3, {232, 232, 232});
            // The other tabs are also drawn too long, to hide their lower rounded corners. The
            // surplus from row 29 down is painted over in the page colour, then the body's top
            // line at row 28 is restored.
            box(p, x, 29, ttw + 14, 6, {247, 246, 246});
            hline(p, x, 28, ttw + 14, {184, 180, 176});
          }
          text(p, x + 6, 6, g->items[i].name, font, Qt::black);
          x += ttw + 14;
        }
        // The fills above can run over the page's left edge at x = 0, so that stretch of it is
        // drawn once more after the tabs.
        vline(p, 0, 28, 7, {184, 180, 176});
      }
      break;
    }
    case 81: case 55:  // Canvas, OpenGL
      box(p, 0, 0, w, h, {237, 237, 237});
      outline(p, 0, 0, w, h, Qt::black);
      text(p, 3, 3, kind == 81 ? "Canvas Gadget" : "OpenGL Gadget", font, Qt::black);
      break;
    case 83: {  // Splitter
      if (!g) break;
      const int size = SkinMetricsFor(skin).SplitterSize;
      const bool vertical = hasFlag(flags, 83, "#QV_Splitter_Vertical");
      // The splitter's state is the distance of its bar from the left or the top, depending on the
      // direction. The panes themselves are separate gadgets, so just the bar is painted.
      const int s = g->state;
      vertical ? box(p, s, 0, size, h, windowColour(skin)) : box(p, 0, s, w, size, windowColour(skin));
      if (skin == SkinMac) {
        p.setPen(Qt::NoPen);
        p.setBrush(Color(140, 140, 140));
        const QPointF c = vertical ? QPointF(s + size - 6, h / 2) : QPointF(w / 2, s + size - 6);
        p.drawEllipse(c, 2, 2);
      } else if (skin == SkinWindows && hasFlag(flags, 83, "#QV_Splitter_Separator")) {
        if (vertical) {
          vline(p, s + 3, 0, h, Qt::white), vline(p, s + 4, 0, h, Qt::white), vline(p, s + 5, 0, h, {140, 140, 140});
        } else {
          hline(p, 0, s + 3, w, Qt::white), hline(p, 0, s + 4, w, Qt::white), hline(p, 0, s + 5, w, {140, 140, 140});
        }
      }
      break;
    }
    default:  // the window and the bars have no preview
      break;
  }
  (void)tw;
  p.restore();
  // True means the rectangle was usable, also for a kind that has nothing to draw.
  return true;
}

// Returns the finished picture of a gadget at its own size, drawn at most once per set of
// properties. The position is not part of the key, so moving a gadget reuses its picture, as do
// two gadgets that look the same. The reference points into the cache and is to be used before the
// next call, which may add entries or clear them.
const QImage& FormRenderer::gadgetPreview(const FormGadget& g, const FormRecord& form) {
  static const QImage none;
  const int w = g.x2 - g.x1, h = g.y2 - g.y1;
  // A static null image lets the method return a reference here too. Render reads null as not
  // drawn and leaves out the selection marks as well.
  if (w <= 0 || h <= 0) return none;
  // Everything the preview reads, so that a change of any of it draws it again.
  QString key = QString::asprintf("%d %d %d %d %d %u %d %d %d %d %u %d %d %d %d %d %d %d %d|", settings_.skin, settings_.look,
                                  g.kind, w, h, g.flags, g.captionvariable, g.frontcolor, g.backcolor, g.fontsize,
                                  g.fontflags, g.state, g.currentitem, g.scrollx, g.scrolly, g.min, g.max, g.img,
                                  int(g.items.size()));
  key += g.caption;
  key += u'|';
  key += g.fontname;
  // The image goes in by path and folder rather than by number alone, because the number means
  // something else once the form's image list or folder changes. The range test mirrors the one in
  // formImage.
  if (g.img > 0 && g.img <= int(form.images.size())) key += u'|' + formFolder + u'|' + form.images[g.img - 1].img;
  for (const FormGadgetItem& item : g.items) key += u'\n' + item.name + QString::number(item.level);
  for (const FormGadgetColumn& c : g.columns) key += u'\t' + c.name + QString::number(c.width);
  auto it = previews_.find(key);
  if (it != previews_.end()) return *it;
  // Resizing by mouse leaves one entry per size passed through, so the cache is emptied once it
  // holds more than 4000. This happens before the new picture is added, so the returned reference
  // is not affected.
  if (previews_.size() > 4000) previews_.clear();
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  // QImage comes back null when the size cannot be allocated; painting on it would fail, so the
  // gadget is skipped and nothing is cached.
  if (picture.isNull()) return none;
  picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the picture goes into the cache. QImage shares its
    // pixels between copies, and a painter still active on them would stand in the way.
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    DrawFormGadget(p, 0, 0, w, h, g.kind, g.caption, g.flags, &g, &form);
  }
  return *previews_.insert(key, picture);
}

// Paints the whole canvas, with the form's scroll position taken off the window coordinates. form
// is not const because the positions of menu titles, toolbar items, status fields and their add
// buttons are written back in canvas coordinates. edit carries what is in progress with the mouse:
// a drop position in the toolbar or status bar, or the band of a gadget being created.
void FormRenderer::Render(FormRecord& form, QImage& image, const RenderSettings& settings, const RenderEdit& edit) {
  if (settings.skin != skin_) ApplySkin(settings.skin);
  // Must be stored before any gadget is drawn: DrawFormGadget and the preview key read skin and
  // look from here and not from the parameter.
  settings_ = settings;
  const int skin = settings.skin;
  const bool look8 = skin == SkinWindows && settings.look == 8;
  const FrameValues f = FrameValuesFor(form, skin);
  const SkinMetrics m = SkinMetricsFor(skin);
  const int sx = form.scrollx, sy = form.scrolly;
  const int W = form.width, H = form.height, T = f.TitleHeight, M = f.MenuHeight, TB = f.ToolbarHeight, S = f.StatusHeight;
  // Canvas position of the point 0,0 in gadget coordinates: below title, menu and toolbar, with a
  // margin of 10, less the scroll position. Unscrolled, with ClientLeft 8, T = 30, M = 22 and TB =
  // 24, it is 18,86. Gadgets, grid and rubber band build on it.
  const int GX = f.ClientLeft + 10 - sx, GY = T + M + TB + 10 - sy;
  const Color winColour = form.color == -1 ? windowColour(skin) : fromRgb(form.color);
  image.fill(QColor(150, 150, 150));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);

  // The frame.
  if (skin == SkinMac) {
    // Under Mac the menu bar lies outside the window at the top of the canvas, so the window
    // starts M lower, and its height has title and toolbar added to H. The other skins count menu
    // and toolbar as part of H.
    roundBox(p, 9 - sx, M + 9 - sy, W + 2, H + T + TB + 2, 4, winColour);
    roundOutline(p, 9 - sx, M + 9 - sy, W + 2, H + T + TB + 2, 4, {184, 184, 184});
  } else if (skin == SkinWindows) {
    if (!look8) {
      QLinearGradient gr(10 - sx, 0, W + 26 - sx, 0);
      gr.setColorAt(0, {210, 232, 232});
      gr.setColorAt(0.5, {184, 220, 250});
      gr.setColorAt(1, {210, 232, 232});
      QPainterPath path;
      path.addRoundedRect(QRectF(10 - sx, 9 - sy, W + 16, H + T + 8), 4, 4);
      p.fillPath(path, gr);
      roundOutline(p, 10 - sx, 9 - sy, W + 16, H + T + 8, 4, {37, 37, 37});
      outline(p, 17 - sx, T + 9 - sy, W + 2, H + 2, {93, 108, 122});
    } else {
      box(p, 10 - sx, 9 - sy, W + 16, H + T + 8, {107, 173, 246});
      outline(p, 10 - sx, 9 - sy, W + 16, H + T + 8, {82, 132, 188});
      outline(p, 17 - sx, T + 9 - sy, W + 2, H + 2, {91, 147, 209});
    }
    box(p, 18 - sx, T + 10 - sy, W, H, winColour);
  } else {
    if (T > 0) roundBox(p, 9 - sx, 9 - sy, W + 2, H + T + 1, 6, winColour);
    box(p, 9 - sx, T + 9 - sy, W + 2, H + 1, winColour);
    outline(p, 9 - sx, T + 9 - sy, W + 2, H + 2, {70, 70, 70});
  }
  if (settings.grid && settings.gridSize > 0) {
    // One dot a grid cell, filled as a pattern rather than dot by dot.
    const int limit = skin == SkinMac ? H : H - M - TB;
    const int g = settings.gridSize;
    QImage cell(g, g, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    cell.setPixelColor(0, 0, QColor(30, 30, 30));
    QBrush dots(cell);
    // Brush patterns are anchored at the painter's origin. Moving the pattern puts a dot exactly
    // on gadget coordinate 0,0, so the dots stay with the form as it scrolls.
    dots.setTransform(QTransform::fromTranslate(GX, GY));
    // Trims the area to end on the last dot: W = 100 with a grid of 10 gives 91 pixels and dots at
    // 0, 10 up to 90. The formula would give 1 for W = 0, hence the separate test on W below.
    const int w = (W - 1) / g * g + 1, h = limit > 0 ? (limit - 1) / g * g + 1 : 0;
    if (W > 0 && h > 0) p.fillRect(GX, GY, w, h, dots);
  }

  // The title bar.
  const bool titled = form.flags & (cachedBit(-1, "#QV_Window_SystemMenu") | cachedBit(kWindowKind, "#QV_Window_TitleBar"));
  const bool minimize = form.flags & cachedBit(kWindowKind, "#QV_Window_MinimizeGadget");
  const bool maximize = form.flags & cachedBit(kWindowKind, "#QV_Window_MaximizeGadget");
  const QFont& df = fonts_.defaultFont;
  if (titled) {
    if (skin == SkinMac) {
      hline(p, 9 - sx, M + 31 - sy, W + 2, {184, 184, 184});
      // With a toolbar the gradient is aimed far below the title, and the toolbar fills its own
      // area with nearly the same span further down. The two then read as one continuous surface;
      // without a toolbar the gradient ends with the title.
      vgradient(p, 10 - sx, M + 10 - sy, W, 21, M + 9 - sy, {228, 228, 228}, TB ? M + 99 - sy : M + 30 - sy,
                TB ? Color(175, 175, 175) : Color(183, 183, 183));
      if (!TB) hline(p, 9 - sx, M + 31 - sy, W + 2, {105, 105, 105});
      p.drawImage(19 - sx, M + 15 - sy, DesignerPicture(137));
      p.drawImage(40 - sx, M + 15 - sy, DesignerPicture(minimize ? 138 : 136));
      p.drawImage(61 - sx, M + 15 - sy, DesignerPicture(maximize ? 139 : 136));
      const int x = int((W - textWidth(df, form.caption)) / 2 + 10 - sx);
      // The caption is written twice, in white one pixel lower and then dark on top, which gives
      // it an engraved look. The order matters, since the white copy must stay underneath.
      text(p, x, M + 15 - sy, form.caption, df, Qt::white);
      text(p, x, M + 14 - sy, form.caption, df, {54, 54, 54});
    } else if (skin == SkinWindows && !look8) {
      p.drawImage(18 - sx, 18 - sy, DesignerPicture(168));
      p.drawImage(W - 29 - sx, 9 - sy, DesignerPicture(143));
      // Minimize and maximize come as a pair in this look. If the form has just one of them, the
      // other is drawn with its faded picture; with neither, both are left out. The offsets follow
      // from the widths: 84 - 29 = 55 and 55 - 26 = 29.
      if (minimize) p.drawImage(W - 84 - sx, 9 - sy, DesignerPicture(144));
      else if (maximize) p.drawImage(W - 84 - sx, 9 - sy, DesignerPicture(141));
      if (maximize) p.drawImage(W - 55 - sx, 9 - sy, DesignerPicture(145));
      else if (minimize) p.drawImage(W - 55 - sx, 9 - sy, DesignerPicture(142));
      text(p, 39 - sx, 18 - sy, form.caption, df, Qt::black);
    } else if (skin == SkinWindows) {
      p.drawImage(18 - sx, 18 - sy, DesignerPicture(168));
      // The buttons are set from the right edge inwards, and left ends up as the edge of the last
      // one drawn, so a missing button leaves no gap.
      int left = W + 18 - sx - DesignerPicture(152).width();
      p.drawImage(left, 10 - sy, DesignerPicture(152));
      if (maximize) {
        left -= DesignerPicture(154).width();
        p.drawImage(left, 10 - sy, DesignerPicture(154));
      }
      if (minimize) {
        left -= DesignerPicture(153).width();
        p.drawImage(left, 10 - sy, DesignerPicture(153));
      }
      const int R = 18 - sx + 16;
      // Centres the caption between the icon and the buttons, not in the whole window. With W =
      // 400 and both buttons, left is 418 - 45 - 27 - 17 = 329 and R is 34; a caption 95 wide
      // starts at 134.
      text(p, int(std::lround((left - R - textWidth(df, form.caption)) / 2.0 + R)), 18 - sy, form.caption, df, Qt::black);
    } else {
      roundBox(p, 9 - sx, 9 - sy, W + 2, m.TitleBarHeight, 6, {70, 70, 70});
      // Squares off the lower part of the rounded bar from 6 pixels down, the corner radius, so
      // just the top corners stay round.
      box(p, 9 - sx, 15 - sy, W + 2, m.TitleBarHeight - 6, {70, 70, 70});
      int x = 21 - sx;
      // A 0 stands for a button the form lacks and is skipped, so the following ones and the
      // caption move left.
      for (int pic : {165, minimize ? 166 : 0, maximize ? 167 : 0}) {
        if (!pic) continue;
        p.drawImage(x, 14 - sy, DesignerPicture(pic));
        x += DesignerPicture(pic).width();
      }
      text(p, x + 12, 16 - sy, form.caption, df, Qt::white);
    }
  }

  // The toolbar.
  if (TB > 0) {
    int x, y = M + T + 13 - sy;
    if (skin == SkinMac) {
      vgradient(p, 10 - sx, M + T + 10 - sy, W, TB, M + 10 - sy, {228, 228, 228}, M + 100 - sy, {175, 175, 175});
      hline(p, 10 - sx, M + T + TB + 10 - sy, W, {105, 105, 105});
      x = 17 - sx;
    } else {
      box(p, (skin == SkinWindows ? 18 : 10) - sx, M + T + 10 - sy, W, TB,
          skin == SkinWindows ? Color(240, 240, 240) : Color(242, 241, 240));
      x = 23 - sx;
    }
    for (size_t i = 0; i < form.toolbar.size(); ++i) {
      FormToolbar& t = form.toolbar[i];
      // A drop position of 0 means nothing is being dragged. The blue marker goes before an item
      // when the mouse is within 5 pixels of its left edge, or behind the last item when the mouse
      // is further right.
      if (edit.toolbarDropX) {
        if (x - 5 < edit.toolbarDropX && edit.toolbarDropX < x + 5) {
          vline(p, x - 3, y, 16, {0, 0, 255}), vline(p, x - 2, y, 16, {0, 0, 255});
        } else if (i + 1 == form.toolbar.size() && edit.toolbarDropX > x + 5) {
          vline(p, x + 16, y, 16, {0, 0, 255}), vline(p, x + 17, y, 16, {0, 0, 255});
        }
      }
      if (!t.separator) {
        QImage img = t.img ? formImage(form, t.img) : QImage();
        if (img.isNull() && !t.img) img = imageKindPicture();
        if (!img.isNull()) p.drawImage(QRect(x, y, 16, 16), img);
        // Recorded with the scroll position already taken off. Buttons are 16 wide and advance by
        // 22, separators by 10: starting at x = 23, a button covers 23 to 39, a separator after it
        // 45 to 55, and the next button begins at 55.
        t.x1 = x, t.x2 = x + 16, t.y = y;
        x += 22;
      } else {
        if (skin != SkinMac) vline(p, x + 2, y + 1, 14, {132, 132, 132});
        t.x1 = x, t.x2 = x + 10, t.y = y;
        x += 10;
      }
    }
    form.toolbarx = x, form.toolbary = y;
    p.drawImage(x, y, DesignerPicture(173));
  }

  // The status bar.
  if (S > 0) {
    // The bar sits at the bottom edge of the client area. Under Mac, menu and toolbar come on top
    // of H and are added; elsewhere H already includes them.
    const int YS = skin == SkinMac ? M + T + TB + H - S + 10 - sy : T + H - S + 10 - sy;
    int x;
    if (skin == SkinMac) {
      hline(p, 10 - sx, YS, W, {184, 184, 184});
      QLinearGradient gr(0, YS, 0, YS + 23);
      gr.setColorAt(0, {211, 211, 211});
      gr.setColorAt(1, {171, 171, 171});
      QPainterPath path;
      path.addRoundedRect(QRectF(10 - sx, YS, W, S), 3, 3);
      p.fillPath(path, gr);
      hline(p, 10 - sx, YS, W, {118, 118, 118});
      x = 17 - sx;
    } else {
      hline(p, (skin == SkinWindows ? 18 : 10) - sx, YS, W, {145, 145, 145});
      x = 25 - sx;
    }
    int fixed = 0, automatic = 0;
    // A width of -1 marks a field that shares the space the fixed ones leave. The assignment after
    // the colon belongs to the conditional's last branch, so a field counts towards one of the two
    // totals.
    for (const FormStatusbar& s : form.statusbar) s.width == -1 ? ++automatic : fixed += s.width;
    // The 14 pixels are kept back for the margins. With W = 400, one fixed field of 100 and two
    // automatic ones, each automatic field gets (400 - 100 - 14) / 2 = 143. The test avoids a
    // division by zero.
    const int autoWidth = automatic ? (W - fixed - 14) / automatic : 0;
    for (size_t i = 0; i < form.statusbar.size(); ++i) {
      FormStatusbar& s = form.statusbar[i];
      const int w = s.width == -1 ? autoWidth : s.width;
      if (edit.statusDropX) {
        // Compares against the x1 and x2 stored by the previous Render, since this pass overwrites
        // them further down in the loop. The marker itself is drawn at the new x.
        if (s.x1 - 5 < edit.statusDropX && edit.statusDropX < s.x2 - 5) {
          vline(p, x - 1, YS, 16, {0, 0, 255}), vline(p, x, YS, 16, {0, 0, 255});
        } else if (i + 1 == form.statusbar.size() && edit.statusDropX > s.x1) {
          vline(p, x + w, YS, 16, {0, 0, 255}), vline(p, x + w + 1, YS, 16, {0, 0, 255});
        }
      }
      const bool centre = s.flags & cachedBit(kStatusBarKind, "#QV_StatusBar_Center");
      const bool right = s.flags & cachedBit(kStatusBarKind, "#QV_StatusBar_Right");
      // A field shows one thing: text wins over a progress bar, and a picture is drawn when it has
      // neither. Centre wins over right where both flags are set.
      if (!s.text.isEmpty()) {
        const int ttw = textWidth(df, s.text);
        text(p, centre ? x + (w - ttw) / 2 : right ? x + w - ttw : x, YS + 4, s.text, df, Qt::black);
      } else if (s.progressbar) {
        if (look8) {
          box(p, x, YS + 5, w, 13, {230, 230, 230});
          box(p, x + 1, YS + 6, w / 2 - 2, 11, {6, 176, 37});
          outline(p, x, YS + 5, w, 13, {188, 188, 188});
        } else {
          roundBox(p, x, YS + 5, w, 13, 3, {220, 220, 220});
          box(p, x + 1, YS + 6, w / 2 - 2, 11, {134, 206, 244});
          roundOutline(p, x, YS + 5, w, 13, 3, {152, 152, 152});
        }
      } else {
        QImage img = s.img ? formImage(form, s.img) : imageKindPicture();
        if (!img.isNull())
          p.drawImage(centre ? x + (w - img.width()) / 2 : right ? x + w - img.width() : x, YS + 4, img);
      }
      s.x1 = x, s.x2 = x + w, s.y = YS;
      x += w;
      if (skin != SkinMac && i + 1 < form.statusbar.size()) vline(p, x, YS + 1, S - 1, {215, 215, 215});
    }
    p.drawImage(x, YS + 4, DesignerPicture(173));
    form.statusx = x, form.statusy = YS;
  }
  // The window edge is drawn a second time, darker, because the title's lines run across the first
  // one at both sides.
  if (skin == SkinMac) roundOutline(p, 9 - sx, M + 9 - sy, W + 2, H + T + TB + 2, 4, {118, 118, 118});

  // The gadgets, each cut to its containers.
  for (FormGadget& g : form.gadgets) {
    // Gadgets that cannot be hit are left out of the picture, so what is visible and what can be
    // clicked agree. The rest are painted in list order, later ones over earlier ones.
    if (!CanBeHit(form, g)) continue;
    const ClientRect r = GadgetClientRect(form, g, skin);
    QRect clip(0, 0, W, H);
    int64_t parent = g.parent;
    bool nearest = true;
    // Follows the parents up to the window and cuts the clip to each, so a gadget deep inside is
    // confined by every container met on the way. The count ends the walk if the parent links form
    // a ring; an id that no longer exists ends it as well.
    for (int guard = 0; parent != 0 && guard < 256; ++guard) {
      const FormGadget* a = form.gadgetById(int(parent));
      if (!a) break;
      const int l = GadgetAbsoluteEdge(form, a->id, 2, skin), t = GadgetAbsoluteEdge(form, a->id, 3, skin);
      int rr = GadgetAbsoluteEdge(form, a->id, 0, skin), b = GadgetAbsoluteEdge(form, a->id, 1, skin);
      int top = t;
      // The tab strip of a Panel and the bars of a ScrollArea are taken off for the direct parent.
      // Containers further out contribute their full rectangle.
      if (nearest && a->kind == kPanel) top += m.PanelTabHeight;
      if (nearest && a->kind == kScrollArea) rr -= m.ScrollAreaBarSize, b -= m.ScrollAreaBarSize;
      clip &= QRect(l, top, rr - l, b - top);
      nearest = false;
      parent = a->parent;
    }
    // The clip was gathered in gadget coordinates and is moved to the canvas in one step here;
    // translating earlier would shift the parents' rectangles against it.
    clip.translate(GX, GY);
    p.save();
    p.setClipRect(clip);
    const QImage& picture = gadgetPreview(g, form);
    const bool drawn = !picture.isNull();
    if (drawn) p.drawImage(GX + r.x1, GY + r.y1, picture);
    // Lifts the clip before the selection marks are drawn, so the handles of a gadget that is
    // partly cut off by its container stay visible and can be grabbed.
    p.restore();
    if (!drawn || !g.selected) continue;
    const int x1 = GX + r.x1, y1 = GY + r.y1, x2 = GX + r.x2, y2 = GY + r.y2;
    // A gadget held by a splitter gets its size from it, so it shows an inset coloured outline and
    // no resize handles.
    if (g.splitter != 0) {
      outline(p, x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2, {108, 121, 230});
      continue;
    }
    outline(p, x1, y1, x2 - x1, y2 - y1, Qt::black);
    const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    for (const auto& [hx, hy] : std::vector<std::pair<int, int>>{{x1, y1}, {mx, y1}, {x2, y1}, {x1, y2}, {mx, y2}, {x2, y2},
                                                                {x1, my}, {x2, my}})
      handle(p, hx, hy);
  }
  if (edit.creating && edit.band.x1 < edit.band.x2 && edit.band.y1 < edit.band.y2) {
    const int x1 = GX + edit.band.x1, y1 = GY + edit.band.y1, x2 = GX + edit.band.x2, y2 = GY + edit.band.y2;
    // The gadget being created does not exist yet, so a button without caption, gadget or form
    // stands in for it, drawn directly and not cached because its size changes with the mouse. An
    // empty band has been ruled out above.
    if (DrawFormGadget(p, x1, y1, x2, y2, 50, {}, 0, nullptr, nullptr)) outline(p, x1, y1, x2 - x1, y2 - y1, Qt::black);
  }
  // The window handle, where the canvas lets the window be resized.
  if (skin == SkinWindows) handle(p, W + 28 - sx, H + T + 20 - sy);
  else if (skin == SkinLinux) handle(p, W + 12 - sx, H + T + 12 - sy);
  else handle(p, W + 12 - sx, H + M + TB + T + 12 - sy);

  // The menu bar and its titles.
  const QFont& mf = fonts_.menuFont;
  int mx, my, gap;
  if (skin == SkinMac) {
    // The Mac menu bar spans the canvas and ignores the scroll position. It is painted after
    // window and gadgets so that they disappear beneath it when scrolled up.
    hline(p, 0, 0, image.width(), {85, 85, 85});
    if (M > 0) {
      vgradient(p, 0, 1, image.width(), 21, 1, {251, 251, 251}, 22, {218, 218, 218});
      hline(p, 0, 22, image.width(), {118, 118, 118});
    }
    mx = 20, my = 4, gap = 20;
  } else {
    if (M > 0) {
      if (skin == SkinWindows && !look8) {
        box(p, 18 - sx, T + 10 - sy, W, 7, {245, 245, 245});
        box(p, 18 - sx, T + 17 - sy, W, 11, {218, 224, 241});
        hline(p, 18 - sx, T + 29 - sy, W, {182, 188, 204});
        hline(p, 18 - sx, T + 30 - sy, W, {240, 240, 240});
        hline(p, 18 - sx, T + 31 - sy, W, {160, 160, 160});
      } else if (skin == SkinWindows) {
        box(p, 18 - sx, T + 10 - sy, W, 21, {245, 246, 247});
        hline(p, 18 - sx, T + 31 - sy, W, {232, 233, 234});
      } else {
        box(p, 10 - sx, T + 10 - sy, W, M - 1, {245, 246, 247});
        hline(p, 10 - sx, T + M + 9 - sy, W, {232, 233, 234});
      }
    }
    mx = 25 - sx, my = T + 12 - sy, gap = 7;
  }
  // Cleared first because just the top-level titles get a rectangle below. Entries of submenus
  // then keep an empty one and cannot be hit at a position left from an earlier menu layout.
  for (FormMenu& e : form.menu) e.x1 = e.x2 = e.y1 = e.y2 = 0;
  for (FormMenu& e : form.menu) {
    if (e.level != 0) continue;
    text(p, mx, my, e.item, mf, Qt::black);
    e.x1 = mx, e.y1 = my;
    mx += textWidth(mf, e.item) + gap;
    // The rectangle includes the gap, so it reaches up to the next title and leaves no dead strip
    // between them. A title 30 wide at 20 with a gap of 20 covers 20 to 70.
    e.x2 = mx, e.y2 = my + textHeight(mf);
  }
  // The add button's position is updated just when there is a menu bar. Without one the old values
  // stay in the form, so readers have to check the menu height first, as RenderedRects does.
  if (M > 0) {
    form.menux = mx, form.menuy = my;
    p.drawImage(mx, my, DesignerPicture(173));
  }
}

// Lists the geometry as text, one line per part. The frame and gadget rectangles are worked out
// here again with the same origin as in Render, while the menu, toolbar and status positions are
// read from the form as the last Render left them.
QString RenderedRects(const FormRecord& form, int skin) {
  const FrameValues f = FrameValuesFor(form, skin);
  const int GX = f.ClientLeft + 10 - form.scrollx, GY = f.TitleHeight + f.MenuHeight + f.ToolbarHeight + 10 - form.scrolly;
  QString out = QString("frame title %1 menu %2 toolbar %3 status %4 client %5\n")
                    .arg(f.TitleHeight).arg(f.MenuHeight).arg(f.ToolbarHeight).arg(f.StatusHeight).arg(f.ClientLeft);
  for (const FormGadget& g : form.gadgets) {
    const ClientRect r = GadgetClientRect(form, g, skin);
    out += QString("gadget %1 %2 %3 %4 %5%6\n").arg(g.name).arg(GX + r.x1).arg(GY + r.y1).arg(GX + r.x2).arg(GY + r.y2)
               .arg(CanBeHit(form, g) ? "" : " hidden");
  }
  for (const FormMenu& m : form.menu)
    if (m.x2 > m.x1) out += QString("menu %1 %2 %3 %4 %5\n").arg(m.item).arg(m.x1).arg(m.y1).arg(m.x2).arg(m.y2);
  if (f.MenuHeight) out += QString("menu-add %1 %2\n").arg(form.menux).arg(form.menuy);
  for (const FormToolbar& t : form.toolbar) out += QString("toolbar %1 %2 %3 %4\n").arg(t.id).arg(t.x1).arg(t.x2).arg(t.y);
  if (f.ToolbarHeight) out += QString("toolbar-add %1 %2\n").arg(form.toolbarx).arg(form.toolbary);
  for (const FormStatusbar& s : form.statusbar) out += QString("status %1 %2 %3\n").arg(s.x1).arg(s.x2).arg(s.y);
  if (f.StatusHeight) out += QString("status-add %1 %2\n").arg(form.statusx).arg(form.statusy);
  return out;
}

}  // namespace tw::form
