// Numbered images, the canvas gadget and drawing sessions on either.
#include <QPointer>
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWheelEvent>

namespace qv {
namespace detail {
namespace {

// Keeps images in a numbered table and draws on them, or on a canvas widget's own buffer, through
// one global session. ImageOutput and CanvasOutput make a value that tells StartDrawing which
// pixels to open a painter on. The drawing calls then take mode, colours, font, gradient and
// filter from the session until StopDrawing drops the painter, asks a canvas to repaint and resets
// those settings. A canvas widget merely copies its buffer to the screen and passes input to its
// gadget record, which keeps the state of recent events for later reading. In custom mode shapes,
// lines and images go through a filter callback pixel by pixel instead of the painter.
std::map<int, QImage>& images() {
  static std::map<int, QImage> i;
  return i;
}
// Numbers given out for Any start high, away from small numbers chosen by callers, and only count
// up, so a freed one is not handed out again.
int nextImage = 1000000;

// These bits are combined with the image or gadget number to say which table it belongs to: image
// 5 becomes 0x40000005. Numbers must stay below the bits to be recovered, and 0 means no output.
constexpr int kImageOutput = 0x40000000;
constexpr int kCanvasOutput = 0x20000000;

QColor opaque(std::uint32_t c) { return QColor(Red(c), Green(c), Blue(c)); }
QColor withAlpha(std::uint32_t c) { return QColor(Red(c), Green(c), Blue(c), Alpha(c)); }
std::uint32_t fromColor(QRgb p) { return RGBA(qRed(p), qGreen(p), qBlue(p), qAlpha(p)); }

// The widget holds the picture in a buffer, so drawing can happen at any time and a repaint is
// just a copy. Its handlers translate Qt events to event types and hand them to report, which
// CanvasKind sets. Mouse tracking makes moves arrive even with no button held.
class Canvas : public QWidget {
 public:
  Canvas() { setMouseTracking(true); }
  QImage buffer;
  std::function<void(int, QEvent*)> report;

  // Makes the buffer match the widget, keeping the old picture at the top left. Growing from
  // 100x50 to 120x50 leaves 20 white columns on the right; shrinking cuts the picture off. With no
  // width or height the old buffer stays.
  void ensureBuffer() {
    if (buffer.size() == size() || width() <= 0 || height() <= 0) return;
    QImage grown(size(), QImage::Format_RGB32);
    grown.fill(Qt::white);
    if (!buffer.isNull()) {
      QPainter p(&grown);
      p.drawImage(0, 0, buffer);
    }
    buffer = grown;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    ensureBuffer();
    QPainter p(this);
    p.drawImage(0, 0, buffer);
  }
  void resizeEvent(QResizeEvent*) override {
    // The buffer is resized before the event is reported, so a handler that redraws already gets
    // the new size.
    ensureBuffer();
    if (report) report(EventTypeResize, nullptr);
  }
  void mouseMoveEvent(QMouseEvent* e) override { report(EventTypeMouseMove, e); }
  void mousePressEvent(QMouseEvent* e) override {
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    report(e->button() == Qt::RightButton ? EventTypeRightButtonDown
           : e->button() == Qt::MiddleButton ? EventTypeMiddleButtonDown : EventTypeLeftButtonDown, e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    report(e->button() == Qt::RightButton ? EventTypeRightButtonUp
           : e->button() == Qt::MiddleButton ? EventTypeMiddleButtonUp : EventTypeLeftButtonUp, e);
    // A click follows the button-up event, and only when the button is let go inside the widget.
    // Qt sends the release here even if the mouse was dragged out.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) report(EventTypeLeftClick, e);
    if (e->button() == Qt::RightButton && rect().contains(e->position().toPoint())) report(EventTypeRightClick, e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Qt sends this in place of the second press, so a double click reports no second button-down,
    // though the release after it still reports up and click.
    report(e->button() == Qt::RightButton ? EventTypeRightDoubleClick : EventTypeLeftDoubleClick, e);
  }
  void wheelEvent(QWheelEvent* e) override { report(EventTypeMouseWheel, e); }
  void enterEvent(QEnterEvent* e) override { report(EventTypeMouseEnter, e); }
  void leaveEvent(QEvent* e) override { report(EventTypeMouseLeave, e); }
  // A printable key gives two events, key down and then input, both made from the same Qt event.
  // Keys such as the arrows give only the first.
  void keyPressEvent(QKeyEvent* e) override { report(EventTypeKeyDown, e); if (!e->text().isEmpty() && e->text()[0].isPrint()) report(EventTypeInput, e); }
  void keyReleaseEvent(QKeyEvent* e) override { report(EventTypeKeyUp, e); }
  void focusInEvent(QFocusEvent*) override { report(EventTypeFocus, nullptr); }
  void focusOutEvent(QFocusEvent*) override { report(EventTypeLostFocus, nullptr); }
  // Refusing the focus change makes Qt deliver Tab to keyPressEvent, so a canvas that takes the
  // keyboard sees it as an ordinary key.
  bool focusNextPrevChild(bool) override { return focusPolicy() == Qt::NoFocus ? QWidget::focusNextPrevChild(true) : false; }
};

// The gadget record of a canvas: it gives each reported event a sequence number and a stored
// state, and answers attribute queries from that state. The widget may be deleted first, which is
// why the destructor goes through the guarded pointer alive and not through c.
class CanvasKind : public Gadget {
 public:
  explicit CanvasKind(Canvas* c) : Gadget(Kind::Canvas, c), c(c), alive(c) {
    c->report = [this](int type, QEvent* e) { onEvent(type, e); };
  }
  // The widget can outlive this record (its window deletes it later) and still see focus
  // and resize events on the way out.
  ~CanvasKind() override {
    // The old callback captures this record, so it must be replaced. It becomes a function that
    // does nothing, not an empty one, because most handlers call report without testing it.
    if (alive) alive->report = [](int, QEvent*) {};
  }
  // Updates only the fields the event carries, so the rest keep their last values: a key event
  // still has the latest mouse position. Focus and resize pass null and change nothing but the
  // sequence number.
  void onEvent(int type, QEvent* e) {
    if (e) {
      if (auto* m = dynamic_cast<QMouseEvent*>(e)) {
        now.mouseX = int(m->position().x());
        now.mouseY = int(m->position().y());
        // One bit a button: 1 left, 2 right, 4 middle, so left and middle together give 5. On a
        // release the button just let go is no longer included.
        now.buttons = (m->buttons() & Qt::LeftButton ? 1 : 0) | (m->buttons() & Qt::RightButton ? 2 : 0) |
                      (m->buttons() & Qt::MiddleButton ? 4 : 0);
        // Key_A merely fills the key parameter; the mask drops the low 16 bits, where the key is,
        // and leaves the modifiers.
        now.modifiers = keyFromQt(Qt::Key_A, m->modifiers()) & ~0xFFFF;
      } else if (auto* w = dynamic_cast<QWheelEvent*>(e)) {
        now.mouseX = int(w->position().x());
        now.mouseY = int(w->position().y());
        // Qt counts 120 for one wheel notch, so -240 gives -2. The division drops fractions: a
        // touchpad step of 60 gives 0.
        now.wheel = w->angleDelta().y() / 120;
        now.modifiers = keyFromQt(Qt::Key_A, w->modifiers()) & ~0xFFFF;
      } else if (auto* k = dynamic_cast<QKeyEvent*>(e)) {
        now.key = keyFromQt(k->key(), k->modifiers()) & 0xFFFF;
        now.modifiers = keyFromQt(Qt::Key_A, k->modifiers()) & ~0xFFFF;
        // The first UTF-16 unit of the typed text, or 0 for a key that types nothing.
        now.input = k->text().isEmpty() ? 0 : k->text()[0].unicode();
      }
    }
    // Each event keeps the state it came with: events queued one after another (fast typing)
    // read their own key and position when they are handled, not the last one's.
    now.sequence = ++sequence;
    history.push_back(now);
    // Bounds the memory used when events are not being read. An event older than the last 512
    // falls back to the latest state in current().
    if (history.size() > 512) history.pop_front();
    // The sequence number travels as the event's data, which is how current() finds the state
    // again.
    emitEvent(type, now.sequence);
  }
  struct State {
    int mouseX = 0, mouseY = 0, buttons = 0, modifiers = 0, wheel = 0, key = 0, input = 0;
    std::intptr_t sequence = 0;
  };
  // The state of the event being handled when it is one of this canvas's, else the latest.
  const State& current() const {
    // Numbering starts at 1, so data of 0 cannot name a stored state. If keys a and b were queued
    // as 7 and 8, handling 7 finds a here although now already holds b. The search runs from the
    // newest.
    if (EventGadget() == number && EventData() > 0)
      for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (it->sequence == EventData()) return *it;
    return now;
  }
  int attribute(int a) const override {
    const State& s = current();
    switch (a) {
      case AttributeMouseX: return s.mouseX;
      case AttributeMouseY: return s.mouseY;
      case AttributeButtons: return s.buttons;
      case AttributeModifiers: return s.modifiers;
      case AttributeWheelDelta: return s.wheel;
      case AttributeKey: return s.key;
      case AttributeInput: return s.input;
      default: return 0;
    }
  }
  void setAttribute(int a, int v) override {
    // The value is used directly as a Qt::CursorShape, so cursor constants must follow Qt's
    // numbering.
    if (a == AttributeCursor) c->setCursor(Qt::CursorShape(v));
  }
  Canvas* c;
  QPointer<Canvas> alive;
  State now;
  std::deque<State> history;
  std::intptr_t sequence = 0;
};

// The state of the one drawing in progress. The target is borrowed from the image table or a
// canvas, so that image must not be freed while the session is open. Resetting the struct restores
// the defaults: white front colour, no gradient stops, no filter.
struct Session {
  QImage* target = nullptr;
  int canvas = 0;
  std::unique_ptr<QPainter> painter;
  int mode = DrawDefault;
  std::uint32_t front = RGB(255, 255, 255);
  std::uint32_t back = 0;
  QFont font;
  QPointF g1{0, 0}, g2{1, 0};
  std::vector<std::pair<double, std::uint32_t>> stops;
  DrawingFilter filter = nullptr;
} session;

// Setting the custom mode alone is not enough: without a callback the shapes are drawn in the
// normal way.
bool filtering() { return session.mode & DrawCustom && session.filter && session.target; }

// The filter over every pixel that `paint` covers, painted opaque into a mask under the same clip.
void filterCovered(const std::function<void(QPainter&)>& paint, const std::function<std::uint32_t(int, int)>& source) {
  QImage& target = *session.target;
  QImage mask(target.size(), QImage::Format_Alpha8);
  mask.fill(0);
  QRect bounds;
  {
    // The painter has its own block so that it has finished with the mask before the mask's rows
    // are read.
    QPainter m(&mask);
    // The session's clip is copied to the mask, since the filter writes pixels directly and the
    // session's painter cannot hold it back.
    if (session.painter && session.painter->hasClipping()) m.setClipRegion(session.painter->clipRegion());
    paint(m);
  }
  // Images and canvas buffers of the layer are 32-bit pixels, so rows are written in place.
  if (target.depth() != 32) return;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* covered = mask.constScanLine(y);
    QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) {
      // Coverage is yes or no: a pixel touched at all takes the filter's full result.
      if (!covered[x]) continue;
      // The callback gets the position, the colour being drawn and the colour already there. Its
      // result replaces the pixel without blending.
      const int out = session.filter(x, y, int(source(x, y)), int(fromColor(row[x])));
      const std::uint32_t c = std::uint32_t(out);
      row[x] = qRgba(Red(c), Green(c), Blue(c), target.hasAlphaChannel() ? Alpha(c) : 255);
    }
  }
}

// Alpha counts only in alpha blend mode; otherwise a colour is drawn solid whatever its alpha.
QColor penColor(std::uint32_t c) { return session.mode & DrawAlphaBlend ? withAlpha(c) : opaque(c); }

// The brush of a filled shape: the gradient in gradient mode, else the colour.
QBrush fillBrush(std::uint32_t color) {
  if (!(session.mode & DrawGradient)) return QBrush(penColor(color));
  QLinearGradient g(session.g1, session.g2);
  // With no stops set, the gradient runs from the front colour to the back colour.
  if (session.stops.empty()) {
    g.setColorAt(0, penColor(session.front));
    g.setColorAt(1, penColor(session.back));
  }
  for (auto [pos, c] : session.stops) g.setColorAt(std::clamp(pos, 0.0, 1.0), penColor(c));
  return QBrush(g);
}

// DrawingMode only stores the mode, so drawing calls apply it here just before they paint. XOR
// wins over alpha blending, and with neither the source overwrites the pixel, alpha included.
void prepare(QPainter& p) {
  p.setCompositionMode(session.mode & DrawXOr ? QPainter::RasterOp_SourceXorDestination
                       : session.mode & DrawAlphaBlend ? QPainter::CompositionMode_SourceOver
                                                        : QPainter::CompositionMode_Source);
}

// The shared last step of boxes, rounded boxes and ellipses. When filtering, the path is painted
// white on a mask and the filter sees one flat colour; otherwise the painter draws the outline or
// the fill.
void fillOrOutline(const QPainterPath& path, std::uint32_t color) {
  QPainter* p = session.painter.get();
  if (!p) return;
  if (filtering()) {
    filterCovered(
        [&](QPainter& m) {
          if (session.mode & DrawOutlined) {
            m.setPen(QPen(Qt::white, 1));
            m.setBrush(Qt::NoBrush);
          } else {
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::white);
          }
          m.drawPath(path);
        },
        [color](int, int) { return color; });
    return;
  }
  prepare(*p);
  if (session.mode & DrawOutlined) {
    p->setPen(QPen(penColor(color), 1));
    p->setBrush(Qt::NoBrush);
  } else {
    p->setPen(Qt::NoPen);
    p->setBrush(fillBrush(color));
  }
  p->drawPath(path);
}

}  // namespace

std::unique_ptr<Gadget> makeCanvas(std::uint32_t flags) {
  auto* c = new Canvas;
  // The focus policy is the only record of the keyboard flag: clicking to focus and the handling
  // of Tab both read it back.
  c->setFocusPolicy(flags & CanvasKeyboard ? Qt::StrongFocus : Qt::NoFocus);
  return std::make_unique<CanvasKind>(c);
}

// Points into the map, whose entries stay in place when others are added. The pointer holds until
// that number is freed or the table is cleared.
QImage* image(int number) {
  auto it = images().find(number);
  return it == images().end() ? nullptr : &it->second;
}

QPixmap pixmapOf(int number) {
  QImage* i = image(number);
  return i ? QPixmap::fromImage(*i) : QPixmap();
}

QImage* canvasBuffer(int gadget) {
  Gadget* g = findGadget(gadget);
  if (!g || g->kind != Kind::Canvas) return nullptr;
  auto* c = static_cast<Canvas*>(g->widget.data());
  // Matching the size first means that drawing begun before the widget's first paint still has a
  // buffer of the right size.
  c->ensureBuffer();
  return &c->buffer;
}

void canvasUpdated(int gadget) {
  if (QWidget* w = gadgetWidget(gadget)) w->update();
}

void resetImages() {
  // An open session may point into the table, so it has to end before the images go.
  StopDrawing();
  images().clear();
}

}  // namespace detail

using namespace detail;

namespace {
// The common way into the table: a null image gives 0 and leaves the table alone, and a number
// already in use has its image replaced.
int store(int number, QImage img) {
  if (img.isNull()) return 0;
  if (number == Any) number = nextImage++;
  images()[number] = std::move(img);
  return number;
}
}  // namespace

int CreateImage(int image, int width, int height, int depth, int background) {
  if (width <= 0 || height <= 0) return 0;
  // Only depth 32 keeps an alpha channel. With any other depth, 24 for one, a fully transparent
  // black background becomes solid black.
  QImage img(width, height, depth == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  img.fill(depth == 32 ? withAlpha(std::uint32_t(background)) : opaque(std::uint32_t(background)));
  return store(image, std::move(img));
}

int LoadImage(int image, const QString& path) {
  QImage img(path);
  if (img.isNull()) return 0;
  // Files may hold palette or 16-bit pixels; converting to a 32-bit format lets QPainter draw on
  // the image and lets the filter write its rows in place.
  return store(image, img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32) : img.convertToFormat(QImage::Format_RGB32));
}

// Qt recognises the format from the bytes themselves. They are decoded during the call, so the
// caller may release them afterwards.
int CatchImage(int image, const void* data, std::size_t size) {
  QImage img;
  if (!img.loadFromData(static_cast<const uchar*>(data), int(size))) return 0;
  return store(image, img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32) : img.convertToFormat(QImage::Format_RGB32));
}

int CopyImage(int source, int image) {
  QImage* s = detail::image(source);
  // The copy is made before the table changes, so copying an image to its own number works.
  return s ? store(image, s->copy()) : 0;
}

// Scales in place under the same number, to exactly the given size without keeping the
// proportions.
bool ResizeImage(int image, int width, int height, bool smooth) {
  QImage* i = detail::image(image);
  if (!i || width <= 0 || height <= 0) return false;
  *i = i->scaled(width, height, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
  return true;
}

int GrabImage(int source, int image, int x, int y, int width, int height) {
  QImage* s = detail::image(source);
  // Parts of the rectangle outside the source come out as zero pixels: transparent with an alpha
  // channel, black without.
  return s ? store(image, s->copy(x, y, width, height)) : 0;
}

bool SaveImagePNG(int image, const QString& path) {
  QImage* i = detail::image(image);
  return i && i->save(path, "PNG");
}

bool IsImage(int image) { return detail::image(image) != nullptr; }
void FreeImage(int image) { images().erase(image); }
int ImageWidth(int image) { QImage* i = detail::image(image); return i ? i->width() : 0; }
int ImageHeight(int image) { QImage* i = detail::image(image); return i ? i->height() : 0; }
// Tells whether there is an alpha channel, not how the pixels are stored: images without one
// report 24 though they are created with 32-bit pixels.
int ImageDepth(int image) { QImage* i = detail::image(image); return i ? (i->hasAlphaChannel() ? 32 : 24) : 0; }
QImage* imageObject(int image) { return detail::image(image); }

// Unlike Point, this keeps the alpha and needs no drawing session. Outside the image it gives 0,
// the same as a transparent black pixel.
int PointOfImage(int image, int x, int y) {
  QImage* i = detail::image(image);
  if (!i || !i->valid(x, y)) return 0;
  return int(fromColor(i->pixel(x, y)));
}

// A missing image gives 0, which StartDrawing answers with false, so callers can pass the result
// straight on.
int ImageOutput(int image) { return IsImage(image) ? kImageOutput | image : 0; }
int CanvasOutput(int gadget) { return GadgetKind(gadget) == Kind::Canvas ? kCanvasOutput | gadget : 0; }

bool StartDrawing(int output) {
  // Ends a session left open, so its canvas still repaints. It also clears the settings, so mode,
  // colours and filter must be set after StartDrawing, not before.
  StopDrawing();
  if (output & kImageOutput) session.target = detail::image(output & ~kImageOutput);
  else if (output & kCanvasOutput) {
    session.canvas = output & ~kCanvasOutput;
    session.target = canvasBuffer(session.canvas);
  }
  if (!session.target || session.target->isNull()) {
    // Forgets a canvas number set just above, so that a later StopDrawing does not ask for a
    // repaint of a canvas nothing was drawn on.
    session = {};
    return false;
  }
  session.painter = std::make_unique<QPainter>(session.target);
  session.font = QApplication::font();
  session.painter->setFont(session.font);
  return true;
}

void StopDrawing() {
  // The painter goes first, while its target is still there and before the canvas is asked to show
  // the result. The update only schedules a paint event. With no session open these steps do
  // nothing.
  session.painter.reset();
  if (session.canvas) canvasUpdated(session.canvas);
  session = {};
}

void DrawingMode(int mode) { session.mode = mode; }
void CustomFilterCallback(DrawingFilter filter) { session.filter = filter; }

void DrawingFont(int font) {
  const QFont* f = fontObject(font);
  // Kept in the session as well as the painter, because text is measured with the session's copy.
  // An unknown font number selects the application's font.
  session.font = f ? *f : QApplication::font();
  if (session.painter) session.painter->setFont(session.font);
}

void FrontColor(std::uint32_t color) { session.front = color; }
void BackColor(std::uint32_t color) { session.back = color; }

void Box(int x, int y, int w, int h, std::uint32_t color) {
  QPainterPath path;
  // A one-pixel pen is centred on the path, so the path moves in by half a pixel to keep the
  // outline inside the box. Box(10, 10, 5, 5) runs from 10.5 to 14.5 and touches pixels 10 to 14,
  // the same as the filled box.
  if (session.mode & DrawOutlined) path.addRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
  else path.addRect(x, y, w, h);
  fillOrOutline(path, color);
}

void Box(int x, int y, int w, int h) { Box(x, y, w, h, session.front); }

void RoundBox(int x, int y, int w, int h, int rx, int ry, std::uint32_t color) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), rx, ry);
  // Smoothing is on only for the curve and goes off again below, so that later boxes and lines
  // keep hard edges.
  if (session.painter) session.painter->setRenderHint(QPainter::Antialiasing, true);
  fillOrOutline(path, color);
  if (session.painter) session.painter->setRenderHint(QPainter::Antialiasing, false);
}

// Both end points belong to the line. When filtering, the line is drawn on the mask instead and
// the filter decides the colours.
void LineXY(int x1, int y1, int x2, int y2, std::uint32_t color) {
  QPainter* p = session.painter.get();
  if (!p) return;
  if (filtering()) {
    filterCovered(
        [&](QPainter& m) {
          m.setPen(QPen(Qt::white, 1));
          m.drawLine(x1, y1, x2, y2);
        },
        [color](int, int) { return color; });
    return;
  }
  prepare(*p);
  p->setPen(QPen(penColor(color), 1));
  p->drawLine(x1, y1, x2, y2);
}

void Line(int x, int y, int w, int h, std::uint32_t color) {
  // Sizes count pixels and may be negative: from x 10 a width of 5 ends at 14 and a width of -5
  // ends at 6. A size of 0 has no pixels, so a horizontal line needs a height of 1 or -1.
  if (w == 0 || h == 0) return;
  LineXY(x, y, x + (w > 0 ? w - 1 : w + 1), y + (h > 0 ? h - 1 : h + 1), color);
}

void Plot(int x, int y, std::uint32_t color) {
  if (!session.target || !session.target->valid(x, y)) return;
  if (filtering()) {
    // setPixel goes around the painter, so the clip has to be tested by hand.
    if (session.painter->hasClipping() && !session.painter->clipRegion().contains(QPoint(x, y))) return;
    const QRgb there = session.target->pixel(x, y);
    const std::uint32_t c = std::uint32_t(session.filter(x, y, int(color), int(fromColor(there))));
    session.target->setPixel(x, y, qRgba(Red(c), Green(c), Blue(c), session.target->hasAlphaChannel() ? Alpha(c) : 255));
    return;
  }
  if (session.mode & DrawAlphaBlend) {
    QPainter* p = session.painter.get();
    prepare(*p);
    p->setPen(QPen(withAlpha(color), 1));
    p->drawPoint(x, y);
  } else {
    session.painter->setPen(QPen(opaque(color), 1));
    prepare(*session.painter);
    session.painter->drawPoint(x, y);
  }
}

// Gives the colour with the alpha cleared, so it compares equal to a plain colour whatever the
// image's format.
std::uint32_t Point(int x, int y) {
  if (!session.target || !session.target->valid(x, y)) return 0;
  // Pixels painted so far must be visible to the read.
  return fromColor(session.target->pixel(x, y)) & 0x00FFFFFF;
}

void Circle(int x, int y, int radius, std::uint32_t color) { Ellipse(x, y, radius, radius, color); }

// Fills outwards from a point until the border colour or the image's edge. It first collects the
// area as horizontal runs using a stack of seeds, then colours the runs, calling the filter for
// each pixel if one is active.
void FillArea(int x, int y, std::uint32_t border, std::uint32_t color) {
  QImage* t = session.target;
  if (!t || !t->valid(x, y) || !session.painter) return;
  const bool clipped = session.painter->hasClipping();
  const QRegion clip = clipped ? session.painter->clipRegion() : QRegion();
  const int w = t->width(), h = t->height();
  // 32-bit images are read a word at a time: a field of a few hundred thousand pixels is common.
  const bool words = t->format() == QImage::Format_RGB32 || t->format() == QImage::Format_ARGB32;
  const uchar* bits = t->constBits();  // read only: no copy of a shared image before the fill
  const qsizetype stride = t->bytesPerLine();
  // Borders are compared without alpha, so a half transparent pixel of the border colour also
  // stops the fill.
  const QRgb borderRgb = qRgb(int(Red(border)), int(Green(border)), int(Blue(border))) & 0xFFFFFFu;
  const auto pixelAt = [&](int px, int py) -> QRgb {
    return words ? reinterpret_cast<const QRgb*>(bits + py * stride)[px] : t->pixel(px, py);
  };
  const auto isBorder = [&](int px, int py) { return (pixelAt(px, py) & 0xFFFFFFu) == borderRgb; };
  if (isBorder(x, y)) return;
  // The area is found first, a row's run at a time, so that what the filter writes never
  // steers the fill.
  std::vector<bool> seen(std::size_t(w) * std::size_t(h), false);
  const auto open = [&](int px, int py) { return !seen[std::size_t(py) * std::size_t(w) + std::size_t(px)] && !isBorder(px, py); };
  struct Run { int y, x0, x1; };
  std::vector<Run> runs;
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    const auto [sx, sy] = seeds.back();
    seeds.pop_back();
    // A run can be seeded from the row above and from the row below; whichever seed is taken later
    // finds it done.
    if (seen[std::size_t(sy) * std::size_t(w) + std::size_t(sx)]) continue;
    int x0 = sx, x1 = sx;
    while (x0 > 0 && open(x0 - 1, sy)) --x0;
    while (x1 + 1 < w && open(x1 + 1, sy)) ++x1;
    // The whole run is marked before its neighbours are searched, which keeps the fill from
    // returning to it and makes the loop end.
    std::fill(seen.begin() + std::ptrdiff_t(sy) * w + x0, seen.begin() + std::ptrdiff_t(sy) * w + x1 + 1, true);
    runs.push_back({sy, x0, x1});
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      // Only the columns under or over this run are searched; a neighbour reaching further is
      // widened when its seed is taken. For a run from 2 to 9 with a border at 5 in the next row,
      // the seeds are 2 and 6.
      for (int nx = x0; nx <= x1; ++nx) {
        if (!open(nx, ny)) continue;
        seeds.push_back({nx, ny});
        while (nx + 1 <= x1 && open(nx + 1, ny)) ++nx;  // one seed a run
      }
    }
  }
  const bool filtered = filtering();
  const bool alpha = t->hasAlphaChannel();
  // Asking for writable bits may give a shared image its own copy at a new address. The read
  // pointer has to follow, or the filter would be shown pixels of the old copy.
  uchar* out = words ? t->bits() : nullptr;
  if (out) bits = out;
  for (const Run& run : runs) {
    for (int ax = run.x0; ax <= run.x1; ++ax) {
      // The clip limits what is coloured, not the search, so the fill can pass through a clipped
      // part and come out on the other side.
      if (clipped && !clip.contains(QPoint(ax, run.y))) continue;
      const std::uint32_t c =
          filtered ? std::uint32_t(session.filter(ax, run.y, int(color), int(fromColor(pixelAt(ax, run.y))))) : color;
      const QRgb value = qRgba(Red(c), Green(c), Blue(c), alpha ? Alpha(c) : 255);
      if (out)
        reinterpret_cast<QRgb*>(out + run.y * stride)[ax] = value;
      else
        t->setPixel(ax, run.y, value);
    }
  }
}

void Ellipse(int x, int y, int rx, int ry, std::uint32_t color) {
  QPainterPath path;
  path.addEllipse(QPointF(x, y), rx, ry);
  if (session.painter) session.painter->setRenderHint(QPainter::Antialiasing, true);
  fillOrOutline(path, color);
  if (session.painter) session.painter->setRenderHint(QPainter::Antialiasing, false);
}

void LinearGradient(int x1, int y1, int x2, int y2) {
  session.g1 = QPointF(x1, y1);
  session.g2 = QPointF(x2, y2);
}

// Stops add up until ResetGradientColors or the end of the session, so a second gradient in one
// session needs a reset first.
void GradientColor(double position, std::uint32_t color) { session.stops.emplace_back(position, color); }
void ResetGradientColors() { session.stops.clear(); }

// Draws with x, y as the top left corner and returns the x just after the text, so pieces can be
// chained on one line. Without a session it returns x unchanged.
int DrawText(int x, int y, const QString& text, std::uint32_t front, std::uint32_t back) {
  QPainter* p = session.painter.get();
  if (!p) return x;
  QFontMetrics m(session.font);
  int w = m.horizontalAdvance(text);
  prepare(*p);
  if (!(session.mode & DrawTransparent)) p->fillRect(x, y, w, m.height(), penColor(back));
  // The background box follows the drawing mode, but glyphs have soft edges that must blend with
  // what is behind them. XOR mode is kept as it is.
  if (!(session.mode & DrawXOr)) p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setPen(penColor(front));
  p->drawText(QRect(x, y, w, m.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  return x + w;
}

int DrawText(int x, int y, const QString& text) { return DrawText(x, y, text, session.front, session.back); }

void DrawRotatedText(int x, int y, const QString& text, double angle, std::uint32_t color) {
  QPainter* p = session.painter.get();
  if (!p) return;
  // Saving and restoring the painter undoes the shift and rotation, which would otherwise move
  // everything drawn later.
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->translate(x, y);
  p->rotate(-angle);  // counter-clockwise, as the angle is given
  p->setPen(penColor(color));
  QFontMetrics m(session.font);
  // This form of drawText places the baseline, so moving down by the ascent puts the text's top
  // left corner on the turning point x, y.
  p->drawText(0, m.ascent(), text);
  p->restore();
}

// Outside a session the application's font is measured, which is also the font a new session
// starts with.
int TextWidth(const QString& text) { return QFontMetrics(session.painter ? session.font : QApplication::font()).horizontalAdvance(text); }
int TextHeight(const QString&) { return QFontMetrics(session.painter ? session.font : QApplication::font()).height(); }

void DrawImage(int image, int x, int y, int w, int h) {
  QPainter* p = session.painter.get();
  QImage* i = detail::image(image);
  if (!p || !i) return;
  // If either size is Ignore, both are taken from the image, so giving only a width does not scale
  // it.
  const QRect place(x, y, w == Ignore || h == Ignore ? i->width() : w, w == Ignore || h == Ignore ? i->height() : h);
  if (filtering()) {
    // The image is brought to its final size first, so each target pixel finds its source by
    // subtracting the corner of place.
    const QImage drawn = place.size() == i->size() ? i->convertToFormat(QImage::Format_ARGB32)
                                                   : i->scaled(place.size()).convertToFormat(QImage::Format_ARGB32);
    filterCovered([&](QPainter& m) { m.fillRect(place, Qt::white); },
                  [&](int px, int py) { return fromColor(drawn.pixel(px - place.x(), py - place.y())); });
    return;
  }
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (w == Ignore || h == Ignore) p->drawImage(x, y, *i);
  else p->drawImage(place, *i);
}

void DrawAlphaImage(int image, int x, int y, int alpha) {
  QPainter* p = session.painter.get();
  QImage* i = detail::image(image);
  if (!p || !i) return;
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The opacity multiplies the image's own alpha: 128 gives about half, and values outside 0 to
  // 255 are clamped.
  p->setOpacity(std::clamp(alpha, 0, 255) / 255.0);
  p->drawImage(x, y, *i);
  p->restore();
}

void ClipOutput(int x, int y, int w, int h) {
  // A new rectangle replaces the previous one. The clip lives in the painter, so it ends with the
  // session, and the filter, Plot and FillArea consult it too.
  if (session.painter) session.painter->setClipRect(x, y, w, h);
}

void UnclipOutput() {
  if (session.painter) session.painter->setClipping(false);
}

int OutputWidth() { return session.target ? session.target->width() : 0; }
int OutputHeight() { return session.target ? session.target->height() : 0; }

}  // namespace qv

namespace qv {

// Plays a left-button press, a drag through the points and a release at the last one. A single
// point makes a click. The points are relative to the gadget.
void SendMouse(int gadget, const QList<QPoint>& points) {
  QWidget* target = gadgetWidget(gadget);
  if (!target || points.isEmpty()) return;
  QPoint offset;
  // A scroll area takes no clicks itself: its header, view or bar under the hand does.
  if (qobject_cast<QAbstractScrollArea*>(target))
    if (QWidget* child = target->childAt(points.front())) {
      // The child's own coordinates are needed: for a view 20 pixels below the gadget's top the
      // offset is (0, -20), so point (5, 30) becomes (5, 10). The whole drag goes to this child,
      // as Qt does while a button is held.
      offset = child->mapFrom(target, QPoint());
      target = child;
    }
  auto send = [target, offset](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    at += offset;
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    // The event is handled before the call returns, so the handlers see press, moves and release
    // strictly in order.
    QApplication::sendEvent(target, &e);
  };
  send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
  QPoint at = points.front();
  for (qsizetype i = 1; i < points.size(); ++i) {
    // A hand moves in small steps: every place on the way is seen.
    const QPoint from = at, to = points[i];
    // One step for about every 4 pixels of the longer direction, and at least one. From (0, 0) to
    // (10, 0) there are 2 steps, at 5 and 10, and the last step lands exactly on the point.
    const int steps = std::max(1, std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) / 4);
    for (int k = 1; k <= steps; ++k) {
      at = from + (to - from) * k / steps;
      send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
  }
  send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

}  // namespace qv
