/*
 * Ties the grid model to the qv gadget layer: canvas, timer and scroll bar events become calls on
 * GridControl, and the result is painted through images kept in memory. The handlers change the
 * model first and then call settle, which brings the canvas, bars and cursor into line and calls
 * DrawGrid if a redraw is pending. DrawGrid takes its geometry from PlaceGrid and keeps one image
 * of the whole grid and one of the edited cell, so an editor-only redraw paints just the small
 * one. The views live in one shared list from CreateGrid to FreeGrid, and the event callbacks hold
 * plain pointers into it.
 */
#include "gridview.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStyleHints>
#include <algorithm>
#include <map>

#include "qv.h"

namespace tw::form {
namespace {

class QvMetrics : public GridTextMetrics {
 public:
  int headerFont = 0;
  int Width(const GridFont* f, const QString& text) override {
    // This call comes first because it also sets lastFont, which picks the table of known widths
    // below.
    const QFontMetrics* m = metrics(f);
    if (!m) return 0;
    // Shaping a text costs microseconds; grids show and measure the same texts again and again.
    QHash<QString, int>& known = widths[lastFont];
    if (auto it = known.constFind(text); it != known.constEnd()) return *it;
    // The limit holds per font, and the whole table is dropped at once; texts still in use are
    // simply measured again.
    if (known.size() > 20000) known.clear();
    const int w = m->horizontalAdvance(text);
    known.insert(text, w);
    return w;
  }
  int Height(const GridFont* f) override {
    const QFontMetrics* m = metrics(f);
    return m ? m->height() : 0;
  }

 private:
  // Measuring runs in every redraw: one set of metrics per font, made once.
  const QFontMetrics* metrics(const GridFont* f) {
    // A null font or one not yet loaded is measured in the header font, the same fallback drawRuns
    // uses for painting, so measured and drawn widths agree.
    const int n = f && f->loaded ? f->loaded : headerFont;
    if (n == lastFont && last) return last;
    auto it = made.find(n);
    if (it == made.end()) {
      const QFont* q = qv::fontObject(n);
      // Nothing is stored for a font the layer does not know: Width and Height give 0, and the
      // next call looks it up again.
      if (!q) return nullptr;
      it = made.emplace(n, std::make_unique<QFontMetrics>(*q)).first;
    }
    lastFont = n;
    return last = it->second.get();
  }
  // The metrics are held by pointer and entries are not removed, so the address kept in last stays
  // valid as more fonts are added.
  std::map<int, std::unique_ptr<QFontMetrics>> made;
  std::map<int, QHash<QString, int>> widths;
  int lastFont = -1;
  const QFontMetrics* last = nullptr;
};

class QvHost : public GridHost {
 public:
  std::int64_t NowMs() override { return QDateTime::currentMSecsSinceEpoch(); }
  int DoubleClickMs() override { return QApplication::styleHints()->mouseDoubleClickInterval(); }
  QString ClipboardText() override { return qv::GetClipboardText(); }
  void SetClipboardText(const QString& text) override { qv::SetClipboardText(text); }
};

int qtCursor(int shape) {
  switch (shape) {
    case GridCursorBeam: return Qt::IBeamCursor;
    case GridCursorLeftRight: return Qt::SizeHorCursor;
    case GridCursorUpDown: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
  }
}

// Only Shift and Control reach the grid; other modifiers are dropped here.
int gridModifiers(int qvModifiers) {
  return (qvModifiers & qv::ShortcutShift ? GridShiftKey : 0) | (qvModifiers & qv::ShortcutControl ? GridControlKey : 0);
}

// Holding the views by pointer keeps their addresses fixed while the vector grows or shrinks,
// which the bound callbacks and the GridView pointers given to callers depend on.
std::vector<std::unique_ptr<GridView>>& allGrids() {
  static std::vector<std::unique_ptr<GridView>> grids;
  return grids;
}

// Flips the three colour bytes and leaves the top byte clear: 0x102030 becomes 0xEFDFCF.
uint32_t complement(uint32_t c) { return ~c & 0xFFFFFF; }

// A font change costs the painter a font resolve: only real changes go to the layer.
int drawingFont = 0;
void useFont(int font) {
  if (font == drawingFont) return;
  qv::DrawingFont(font);
  drawingFont = font;
}
// Forgets the font of the previous drawing, so that the first useFont really reaches the layer.
// Drawings that merely copy images call qv::StartDrawing directly.
bool startDrawing(int output) {
  drawingFont = -1;
  return qv::StartDrawing(output);
}

}  // namespace

// InitGrid is given the addresses of metrics and host inside this struct, so a view must stay
// where it was made and not be copied or moved.
struct GridView {
  GridControl c;
  QvMetrics metrics;
  QvHost host;
  // Zero stands for a gadget or image that does not exist; syncBar, drawEditor and DrawGrid create
  // theirs when they find it.
  int canvas = 0, hBar = 0, vBar = 0;
  int checkImage = 0, blankImage = 0, editorImage = 0, backImage = 0;
  std::vector<int> bindings;
  // Starts at a value that differs from the usual shapes, so the first settle sets the canvas
  // cursor.
  int shownCursor = -1;
};

QString GridFontFamily(const QString& name) {
  // The designer's Windows and Mac faces are drawn with the desktop's own.
  if (name == "Segoe UI" || name == "Tahoma" || name == "Lucida Grande") return QStringLiteral("DejaVu Sans");
  return name;
}

namespace {

void loadFont(GridFont& f) {
  if (!f.loaded) f.loaded = qv::LoadFont(qv::Any, GridFontFamily(f.name), f.size);
}

// A gadgetList of -1 puts the new gadget straight into the window; otherwise the container's list
// is opened around the call and closed again. make runs before the return, so it may capture
// locals by reference.
void inGadgetList(const GridView& v, const std::function<void()>& make) {
  if (v.c.gadgetList == -1) {
    qv::UseGadgetList(v.c.window);
    make();
  } else {
    qv::OpenGadgetList(v.c.gadgetList, v.c.gadgetListItem);
    make();
    qv::CloseGadgetList();
  }
}

// Declared ahead because the two depend on each other: syncBar binds this handler, and the handler
// comes back to syncBar through settle.
void scrollBarMoved(GridView* v, bool horizontal);

// Makes, moves or frees one bar gadget so that it matches the model, where layoutOnce has already
// decided whether the bar exists. The bar fills the strip of kGridBar pixels by which the canvas
// was narrowed or shortened.
void syncBar(GridView* v, bool horizontal) {
  GridControl& g = v->c;
  const GridScrollBar& bar = horizontal ? g.hBar : g.vBar;
  int& gadget = horizontal ? v->hBar : v->vBar;
  if (!bar.exists) {
    if (gadget) qv::FreeGadget(gadget);
    gadget = 0;
    return;
  }
  const int x = horizontal ? g.x : g.x + g.canvasWidth, y = horizontal ? g.y + g.canvasHeight : g.y;
  const int w = horizontal ? g.canvasWidth : kGridBar, h = horizontal ? kGridBar : g.canvasHeight;
  // The bar's positions run from 0 to maximum - page, as the grid counts them.
  const int last = std::max(0, bar.maximum - bar.page);
  if (!gadget) {
    inGadgetList(*v, [&] {
      gadget = qv::ScrollBarGadget(qv::Any, x, y, w, h, 0, last, bar.page, horizontal ? 0u : std::uint32_t(qv::ScrollBarVertical));
    });
    v->bindings.push_back(qv::BindGadgetEvent(gadget, [v, horizontal] { scrollBarMoved(v, horizontal); }));
  } else {
    qv::ResizeGadget(gadget, x, y, w, h);
  }
  if (qv::GetGadgetAttribute(gadget, qv::AttributeMaximum) != last) {
    qv::SetGadgetAttribute(gadget, qv::AttributeMaximum, last);
    qv::SetGadgetAttribute(gadget, qv::AttributePageLength, bar.page);
  }
  // Reading the state first leaves a bar alone that already stands right, such as the one the user
  // is dragging.
  if (qv::GetGadgetState(gadget) != bar.position) qv::SetGadgetState(gadget, bar.position);
}

// After every callback: the bars and the canvas as the grid now has them, the cursor, the redraw.
void settle(GridView* v) {
  GridControl& g = v->c;
  // Once the canvas gadget is gone there is nothing to bring into line, so a late callback ends
  // here.
  if (!qv::IsGadget(v->canvas)) return;
  if (qv::GadgetX(v->canvas) != g.x || qv::GadgetY(v->canvas) != g.y || qv::GadgetWidth(v->canvas) != g.canvasWidth ||
      qv::GadgetHeight(v->canvas) != g.canvasHeight) {
    qv::ResizeGadget(v->canvas, g.x, g.y, g.canvasWidth, g.canvasHeight);
    // A canvas of another size needs its whole content again, so a request for the editor alone is
    // widened to a full redraw before the draw below.
    g.redrawPending = true;
    g.editorOnly = false;
  }
  syncBar(v, true);
  syncBar(v, false);
  if (g.cursor != v->shownCursor) {
    qv::SetGadgetAttribute(v->canvas, qv::AttributeCursor, qtCursor(g.cursor));
    v->shownCursor = g.cursor;
  }
  if (g.redrawPending) {
    DrawGrid(v, !g.editorOnly);
    // Both flags are cleared after drawing, so the next request starts from a clean state and a
    // leftover editorOnly cannot shrink it.
    g.redrawPending = g.editorOnly = false;
  }
}

void scrollBarMoved(GridView* v, bool horizontal) {
  const int gadget = horizontal ? v->hBar : v->vBar;
  if (!gadget) return;
  const int position = qv::GetGadgetState(gadget);
  // A bar that reports the position the model already has causes no scroll and no redraw; this
  // also ends an event that comes from syncBar setting the bar itself.
  if (position == (horizontal ? v->c.firstCol : v->c.firstRow)) return;
  GridScrollBarMoved(v->c, horizontal, position);
  settle(v);
}

void canvasEvent(GridView* v) {
  GridControl& g = v->c;
  const int canvas = v->canvas;
  const int x = qv::GetGadgetAttribute(canvas, qv::AttributeMouseX), y = qv::GetGadgetAttribute(canvas, qv::AttributeMouseY);
  const int modifiers = gridModifiers(qv::GetGadgetAttribute(canvas, qv::AttributeModifiers));
  switch (qv::EventType()) {
    case qv::EventTypeInput: {
      const int ch = qv::GetGadgetAttribute(canvas, qv::AttributeInput);
      // Codes below 32 are control characters such as Tab and Enter. They are not typed as text;
      // keys reach the grid through the key-down case.
      if (ch >= 32) GridTypeCharacter(g, QChar(ch));
      break;
    }
    case qv::EventTypeKeyDown:
      GridCanvasKey(g, qv::GetGadgetAttribute(canvas, qv::AttributeKey), modifiers);
      qv::SetActiveGadget(canvas);
      break;
    // Qt turns the second press of a double click into its own event; the grid times it.
    case qv::EventTypeLeftButtonDown:
    case qv::EventTypeLeftDoubleClick: GridLeftDown(g, x, y, modifiers); break;
    case qv::EventTypeLeftClick: GridClick(g, x, y); break;
    case qv::EventTypeMouseMove: GridMouseMove(g, x, y); break;
    case qv::EventTypeLeftButtonUp: GridLeftUp(g, x, y); break;
    case qv::EventTypeRightButtonDown: GridRightDown(g, x, y); break;
    case qv::EventTypeRightButtonUp: GridRightUp(g, x, y); break;
    case qv::EventTypeMouseWheel: GridWheel(g, qv::GetGadgetAttribute(canvas, qv::AttributeWheelDelta)); break;
    case qv::EventTypeResize: g.redrawPending = true, g.editorOnly = false; break;
    // Events the grid has no use for leave without settle, so they cost no gadget queries.
    default: return;
  }
  settle(v);
}

// The binding is for the window, which may run other timers and hold several grids. Each grid has
// its own binding, picks out the two timer ids it knows and ignores the rest.
void timerEvent(GridView* v) {
  if (qv::EventTimer() == kGridTimerFast) GridTick50(v->c);
  else if (qv::EventTimer() == kGridTimerBlink) GridTick500(v->c);
  else return;
  settle(v);
}

void makeCheckImages(GridView* v) {
  v->checkImage = qv::CreateImage(qv::Any, 16, 16, 24, 0xFFFFFF);
  v->blankImage = qv::CreateImage(qv::Any, 16, 16, 24, 0xFFFFFF);
  if (!qv::StartDrawing(qv::ImageOutput(v->checkImage))) return;
  const uint32_t grey = qv::RGB(128, 128, 128);
  // Three slanting lines side by side make the long arm of the check mark, and three short upright
  // ones step down to form the left arm. The blank image stays plain white.
  const int lines[][4] = {{6, 10, 12, 4}, {7, 10, 12, 5}, {7, 11, 12, 6}, {4, 8, 4, 6}, {5, 9, 5, 7}, {6, 9, 6, 8}};
  for (const auto& l : lines) qv::LineXY(l[0], l[1], l[2], l[3], grey);
  qv::StopDrawing();
}

// Draws a cell's runs from character `from` at x, cut to `width` pixels when width >= 0;
// `color` -1 keeps each run's colour.
void drawRuns(GridView* v, const GridCell& cell, int column, int row, int x, int y0, int from, int width,
              std::int64_t color, int selLo = -1, int selHi = -1, uint32_t selColor = 0) {
  GridControl& g = v->c;
  QString text = cell.text.mid(from);
  // Whole characters are dropped from the end until the rest fits: ten characters of 8 pixels in a
  // width of 50 leave six, 48 pixels wide. A negative width, as the editor passes, skips the cut.
  if (width >= 0) {
    int shown = int(text.size());
    const auto widthOf = [&](int n) {
      int w = 0, previous = 0;
      for (const GridCellStyle& run : cell.styles) {
        const int a = std::max(previous, from), b = std::min(run.style_end, from + n);
        if (b > a) w += g.metrics->Width(FindGridFont(run.fontname, run.fontsize), cell.text.mid(a, b - a));
        previous = std::max(previous, run.style_end);
      }
      return w;
    };
    while (shown > 0 && widthOf(shown) > width) --shown;
    text.truncate(shown);
  }
  const int end = from + int(text.size());
  const int fontHeight = GridCellFontHeight(g, column, row);
  qv::DrawingMode(qv::DrawTransparent);
  int previous = 0;
  for (const GridCellStyle& run : cell.styles) {
    const int a = std::max(previous, from), b = std::min(run.style_end, end);
    // Moved on before the empty piece is skipped, so a run wholly left of `from` still sets the
    // start of the next one.
    previous = std::max(previous, run.style_end);
    if (b <= a) continue;
    const GridFont* f = FindGridFont(run.fontname, run.fontsize);
    useFont(f && f->loaded ? f->loaded : v->metrics.headerFont);
    // Smaller runs start lower, so mixed sizes line up near the bottom. With a font height of 14,
    // size 12 starts at y0 + 14 - 14 = y0 and size 9 at y0 + 14 - 10 = y0 + 4.
    const int y = y0 + fontHeight - int(run.fontsize / 0.82);
    // Pieces inside and outside the editor's selection take their own colours.
    int at = a;
    while (at < b) {
      int next = b;
      const bool selected = selLo >= 0 && at >= selLo && at < selHi;
      // Cuts the run where the selection begins or ends: a run 0..10 with selection 3..6 is drawn
      // as 0..3, 3..6 and 6..10. Without a selection selLo is -1 and the run stays in one piece.
      if (selLo >= 0) next = selected ? std::min(b, selHi) : (at < selLo ? std::min(b, selLo) : b);
      const uint32_t c = selected ? selColor : color >= 0 ? uint32_t(color) : run.color;
      x = qv::DrawText(x, y, cell.text.mid(at, next - at), c, 0);
      at = next;
    }
  }
  qv::DrawingMode(qv::DrawDefault);
}

// Paints column by column, from the bottom layer up: background, the cell's own colour, the
// selection tint, then the content. A later layer would be hidden if this order changed.
void drawCells(GridView* v, const GridPositions& p) {
  GridControl& g = v->c;
  int cursorRow = 0, cursorCol = 0;
  GridCursorCell(g, cursorRow, cursorCol);
  const int linesTop = g.colHeadersHidden ? 0 : g.headerHeight;
  for (const GridSpan& col : p.columns) {
    const int x = col.start, w = col.size, right = col.end();
    // Set again for each column, because the cells of the column before may have left another font
    // selected.
    useFont(v->metrics.headerFont);
    const bool columnSelected = IsGridColumnSelected(g, col.index);
    if (!g.colHeadersHidden) {
      qv::Box(x, 0, w, g.headerHeight, columnSelected ? g.selectedHeaderBack : g.headerBack);
      auto it = g.columns.constFind(col.index);
      const bool titled = it != g.columns.constEnd() && !it->title.isEmpty();
      const QString title = titled ? it->title : GridColumnName(col.index);
      const int titleWidth = titled ? it->titleWidth : 0;
      qv::DrawingMode(qv::DrawTransparent);
      qv::DrawText(x + (w - titleWidth) / 2, 4, title, columnSelected ? g.selectedHeaderText : g.headerText, 0);
      qv::DrawingMode(qv::DrawDefault);
      qv::LineXY(x + w, 0, x + w, g.headerHeight, g.headerLines);
    }
    if (!g.vLinesHidden) qv::LineXY(right - 1, linesTop, right - 1, g.canvasHeight, g.gridLines);
    // One box in the cell background under the whole column; cells of their own colour on it.
    if (!p.rows.empty()) qv::Box(x, p.rows.front().start, w, p.rows.back().end() - p.rows.front().start, g.cellBack);
    for (const GridSpan& row : p.rows) {
      const int y = row.start, h = row.size, bottom = row.end();
      const GridCell* cell = FindGridCell(g, col.index, row.index);
      // The extra pixel reaches into the row's lower line. drawHeaders runs later and draws the
      // visible grid lines over it; with lines hidden the colour joins up with the next row.
      if (cell && cell->color != g.cellBack) qv::Box(x, y, w, h + 1, cell->color);
      const bool selected = IsGridCellSelected(g, col.index, row.index);
      if (selected) {
        qv::DrawingMode(qv::DrawAlphaBlend);
        // Where grid lines are hidden the tint takes in their pixel too, so neighbouring selected
        // cells show no gap between them.
        qv::Box(x, y, g.vLinesHidden ? w + 1 : w, g.hLinesHidden ? h + 1 : h,
                col.index == cursorCol && row.index == cursorRow ? g.cursorTint : g.selectionTint);
        qv::DrawingMode(qv::DrawDefault);
      }
      // The edited cell gets its background and tint here but no text; drawEditor paints that in
      // its own image, which is laid on top.
      if (IsGridEditCell(g, col.index, row.index) || !cell) continue;
      if (cell->kind == GridCustomCell) {
        // For a custom cell state holds the address of a drawing function, called with position,
        // size, column and row. Zero means nothing is drawn.
        if (cell->state) reinterpret_cast<GridCellDrawer>(cell->state)(x, y, right - x, bottom - y, col.index, row.index);
        drawingFont = -1;  // the callback may have chosen its own
      } else if (cell->kind == GridCheckCell) {
        qv::DrawImage(cell->state ? v->checkImage : v->blankImage, x + (right - x - 16) / 2, y + (bottom - y - 16) / 2);
      } else if (cell->kind == GridTextCell && !cell->text.isEmpty()) {
        const int offset = h + 1 - GridCellTextHeight(g, col.index, row.index);
        // Selected text is drawn in the complement of cursorTint whatever colours its runs have;
        // -1 lets the runs keep theirs.
        drawRuns(v, *cell, col.index, row.index, x, y + offset, 0, right - x, selected ? std::int64_t(complement(g.cursorTint)) : -1);
      }
    }
  }
}

void drawHeaders(GridView* v, const GridPositions& p) {
  GridControl& g = v->c;
  useFont(v->metrics.headerFont);
  const int rhw = g.rowHeaderWidth;
  if (g.colCount > 0 && !g.colHeadersHidden) qv::LineXY(0, g.headerHeight, g.canvasWidth, g.headerHeight, g.headerLines);
  for (const GridSpan& row : p.rows) {
    const int y = row.start, h = row.size;
    if (!g.rowTitlesHidden) {
      const bool selected = IsGridRowSelected(g, row.index);
      qv::Box(0, y, rhw, h, selected ? g.selectedHeaderBack : g.headerBack);
      // Row titles are looked up by the row's id, not by its position as column titles are. The
      // number shown for an untitled row is still its position plus one.
      auto it = g.rows.constFind(g.rowIds[size_t(row.index)]);
      const bool titled = it != g.rows.constEnd() && !it->title.isEmpty();
      const QString label = titled ? it->title : QString::number(row.index + 1);
      qv::DrawingMode(qv::DrawTransparent);
      qv::DrawText((rhw - v->metrics.Width(nullptr, label)) / 2, y + (h - 12) / 2, label,
                   selected ? g.selectedHeaderText : g.headerText, 0);
      qv::DrawingMode(qv::DrawDefault);
      qv::LineXY(0, y + h, rhw, y + h, g.headerLines);
    }
    if (!g.hLinesHidden) qv::LineXY(rhw, y + h, g.canvasWidth, y + h, g.gridLines);
  }
  if (!g.rowTitlesHidden && g.colCount > 0) qv::LineXY(rhw, 0, rhw, g.canvasHeight, g.headerLines);
  // With no column or row placed, the fill starts at the edge of the cell area instead, so an
  // empty grid is cleared as well.
  const int right = p.columns.empty() ? p.cellsLeft : p.columns.back().end();
  const int bottom = p.rows.empty() ? p.cellsTop : p.rows.back().end();
  // These boxes come after the grid lines, which were drawn to the canvas edge, and wipe the parts
  // beyond the last column and below the last row.
  if (right < g.canvasWidth) qv::Box(right, p.cellsTop, g.canvasWidth - right, g.canvasHeight - p.cellsTop, g.cellBack);
  if (bottom < g.canvasHeight) qv::Box(p.cellsLeft, bottom, g.canvasWidth - p.cellsLeft, g.canvasHeight - bottom, g.cellBack);
}

void drawCorner(GridView* v) {
  GridControl& g = v->c;
  const int w = g.rowHeaderWidth, h = g.headerHeight;
  if (g.rowTitlesHidden || w < 1 || g.colHeadersHidden) return;
  qv::Box(0, 0, w, h, g.headerBack);
  qv::LineXY(w - 15, h - 3, w - 4, h - 14, g.cornerMark);
  qv::LineXY(w - 4, h - 14, w - 4, h - 3, g.cornerMark);
  qv::LineXY(w - 4, h - 3, w - 15, h - 3, g.cornerMark);
  // The fill starts one pixel inside the right angle and stops at cornerMark, so the three lines
  // must have closed the triangle first.
  qv::FillArea(w - 5, h - 4, g.cornerMark, g.cornerMark);
}

// The editor image; false when its size changed and the whole grid must be drawn again.
bool drawEditor(GridView* v) {
  GridControl& g = v->c;
  // The image leaves out the pixel of the grid line: an editor from 31 to 92 is 92 - 31 - 1 = 60
  // wide.
  const int iw = g.edRight - g.edLeft - 1, ih = g.edBottom - g.edTop - 1;
  if (iw < 1 || ih < 1) return true;
  if (!v->editorImage) {
    v->editorImage = qv::CreateImage(qv::Any, iw, ih);
  } else if (qv::ImageWidth(v->editorImage) != iw || qv::ImageHeight(v->editorImage) != ih) {
    qv::ResizeImage(v->editorImage, iw, ih, false);
    return false;
  }
  if (!startDrawing(qv::ImageOutput(v->editorImage))) return true;
  const GridCell* cell = FindGridCell(g, g.editCol, g.editRow);
  const uint32_t back = cell ? cell->color : g.cellBack;
  qv::Box(0, 0, iw, ih, back);
  if (cell) {
    // Positions in the image count from the first character shown. With characters 8 wide, a
    // scroll of 4 and the caret at 6, scrollX is 32 and the caret stands at 48 - 32 = 16. Taking
    // at least 0 covers the -1 that GridCharX gives for a position outside the text.
    const int scrollX = cell->kind == GridTextCell ? std::max(0, GridCharX(g, g.editCol, g.editRow, g.editorScroll)) : 0;
    const int caretX = std::max(0, GridCharX(g, g.editCol, g.editRow, g.caret)) - scrollX;
    int textHeight = GridCellTextHeight(g, g.editCol, g.editRow);
    // An empty text has no height of its own, and the caret would vanish without this.
    if (textHeight == 0) textHeight = 16;
    const int offset = ih + 1 - textHeight;
    // The selection may have been made in either direction, so its ends are put in order before
    // measuring and drawing.
    const int lo = std::min(g.selStart, g.selEnd), hi = std::max(g.selStart, g.selEnd);
    if (g.textSelected && lo != hi) {
      const int a = GridCharX(g, g.editCol, g.editRow, lo) - scrollX, b = GridCharX(g, g.editCol, g.editRow, hi) - scrollX;
      qv::DrawingMode(qv::DrawAlphaBlend);
      // The selection is a box in the inverted background colour, and drawRuns then writes the
      // selected characters in the background colour itself, so they stay readable on it.
      qv::Box(a, offset, b - a, textHeight, ~back);
      qv::DrawingMode(qv::DrawDefault);
    }
    const int from = cell->kind == GridTextCell ? std::clamp(g.editorScroll, 0, int(cell->text.size())) : 0;
    drawRuns(v, *cell, g.editCol, g.editRow, 0, offset, from, -1, -1, g.textSelected && lo != hi ? lo : -1, hi, back);
    if (g.caretPhase) qv::LineXY(caretX, offset, caretX, offset + textHeight - 1, complement(back));
  } else if (g.caretPhase) {
    // A place without a cell yet shows a plain black caret 16 pixels high at the left edge.
    qv::LineXY(0, 0, 0, 15, 0);
  }
  qv::StopDrawing();
  return true;
}


}  // namespace

GridView* CreateGrid(int x, int y, int width, int height, int window, int columns, int rows, int rowHeight,
                     int colWidth, const QString& fontName, int fontSize, uint32_t textColor, int gadgetList,
                     int gadgetListItem, int canvas) {
  allGrids().push_back(std::make_unique<GridView>());
  GridView* v = allGrids().back().get();
  GridControl& g = v->c;
  // Set before InitGrid because inGadgetList reads the list and the window from the model when it
  // makes the canvas.
  g.gadgetList = gadgetList;
  g.gadgetListItem = gadgetListItem;
  g.window = window;
  inGadgetList(*v, [&] {
    // The canvas starts with room left for both bars; the settle at the end gives it the size the
    // layout has worked out.
    v->canvas = qv::CanvasGadget(canvas, x, y, width - kGridBar, height - kGridBar, qv::CanvasKeyboard);
  });
  qv::AddWindowTimer(window, kGridTimerBlink, 500);
  qv::AddWindowTimer(window, kGridTimerFast, 50);
  makeCheckImages(v);
  // Loaded before InitGrid receives the metrics, as it is the font they fall back on while the
  // cell font is not yet loaded.
  v->metrics.headerFont = qv::LoadFont(qv::Any, GridFontFamily("Segoe UI"), 9);
  InitGrid(g, x, y, width, height, window, columns, rows, rowHeight, colWidth, fontName, fontSize, textColor,
           gadgetList, gadgetListItem, &v->metrics, &v->host);
  loadFont(CacheGridFont(fontName, fontSize));
  qv::SetActiveGadget(v->canvas);
  // The canvas takes Tab and Shift+Tab itself.
  qv::RemoveKeyboardShortcut(window, 9);
  qv::RemoveKeyboardShortcut(window, 9 | qv::ShortcutShift);
  v->bindings.push_back(qv::BindGadgetEvent(v->canvas, [v] { canvasEvent(v); }));
  v->bindings.push_back(qv::BindEvent(qv::TimerEvent, window, [v] { timerEvent(v); }));
  settle(v);
  qv::SetActiveWindow(window);
  return v;
}

void FreeGrid(GridView* v) {
  if (!v) return;
  // Unbinding comes first: the callbacks hold v, and none may run while its gadgets and images are
  // being freed.
  for (int b : v->bindings) qv::UnbindEvent(b);
  for (int gadget : {v->hBar, v->vBar, v->canvas})
    if (gadget && qv::IsGadget(gadget)) qv::FreeGadget(gadget);
  for (int image : {v->checkImage, v->blankImage, v->editorImage, v->backImage})
    if (image) qv::FreeImage(image);
  // The timers belong to the window, so they stay as long as another grid in the same window needs
  // them.
  if (std::none_of(allGrids().begin(), allGrids().end(), [&](const auto& o) { return o.get() != v && o->c.window == v->c.window; })) {
    qv::RemoveWindowTimer(v->c.window, kGridTimerFast);
    qv::RemoveWindowTimer(v->c.window, kGridTimerBlink);
  }
  qv::FreeFont(v->metrics.headerFont);
  // Removing the entry destroys the view, so this must be the last use of v.
  std::erase_if(allGrids(), [&](const auto& o) { return o.get() == v; });
}

void ResizeGrid(GridView* v, int x, int y, int width, int height) {
  ResizeGrid(v->c, x, y, width, height);
  settle(v);
}

// Changes made through this reference show up only after settle has run, which callers reach
// through UpdateGrid.
GridControl& GridModel(GridView* v) { return v->c; }
int GridCanvas(const GridView* v) { return v ? v->canvas : 0; }
int GridBarGadget(const GridView* v, bool horizontal) { return horizontal ? v->hBar : v->vBar; }
const std::vector<std::unique_ptr<GridView>>& Grids() { return allGrids(); }

void UpdateGrid(GridView* v) { settle(v); }

// Describes the first grid found in the window; a window without one gives an empty string.
QString DumpWindowGrid(int window) {
  for (const auto& v : allGrids())
    if (v->c.window == window) return "canvas " + QString::number(v->canvas) + '\n' + DumpGrid(v->c);
  return {};
}

void DrawGrid(GridView* v, bool full) {
  GridControl& g = v->c;
  if (g.canvasWidth < 1 || g.canvasHeight < 1) return;
  // Needed for an editor-only redraw as well, since it refreshes the editor rectangle and tells
  // whether the edited cell is in view.
  const GridPositions p = PlaceGrid(g);
  if (!v->backImage || qv::ImageWidth(v->backImage) != g.canvasWidth || qv::ImageHeight(v->backImage) != g.canvasHeight) {
    if (v->backImage) qv::FreeImage(v->backImage);
    v->backImage = qv::CreateImage(qv::Any, g.canvasWidth, g.canvasHeight, 24, 0xFFFFFF);
    // A new image is blank, so an editor-only request has to become a full one.
    full = true;
  }
  if (full) {
    if (!startDrawing(qv::ImageOutput(v->backImage))) return;
    useFont(v->metrics.headerFont);
    qv::Box(0, 0, g.canvasWidth, g.canvasHeight, 0xFFFFFF);
    // The order matters: drawHeaders puts its lines and the filling of the unused area over what
    // drawCells has painted.
    drawCorner(v);
    drawCells(v, p);
    drawHeaders(v, p);
    qv::StopDrawing();
  }
  const bool editor = p.editorPlaced;
  if (editor && !drawEditor(v)) {
    // drawEditor has resized its image and painted nothing yet. The second run finds the size
    // matching and goes on to paint it.
    DrawGrid(v, true);
    return;
  }
  // The editor is copied into the grid image too, so that image holds the complete picture and a
  // full redraw can pass it to the canvas in one step.
  if (editor && qv::StartDrawing(qv::ImageOutput(v->backImage))) {
    qv::DrawImage(v->editorImage, g.edLeft, g.edTop);
    qv::StopDrawing();
  }
  if (!qv::StartDrawing(qv::CanvasOutput(v->canvas))) return;
  // After an editor-only redraw the rest of the canvas is still right, so copying the small image
  // at the editor's place is enough.
  if (full) qv::DrawImage(v->backImage, 0, 0);
  else if (editor) qv::DrawImage(v->editorImage, g.edLeft, g.edTop);
  qv::StopDrawing();
}

}  // namespace tw::form
