/*
 * Shows the images of one form as grid rows in a single window and writes edits back to the form's
 * record. Opening creates the window and the grid, then fills the rows; window events enter
 * through ImageManagerWindowEvents, which then drains the grid's own event queue and applies the
 * changes. The shared state is the grid pointer, the host callbacks and the key of the shown form.
 * A null grid pointer means closed, and the form is looked up by key again before use because it
 * can close while the window is open.
 */
#include "imagemanager.h"

#include <QFileInfo>

#include "catalog.h"
#include "gridview.h"
#include "qv.h"

namespace tw::form {
namespace {

// The start-up sets it once; every designer grid draws in it at size 10.
const QString kDesignerFontName = QStringLiteral("Segoe UI");

// The order must match the title table in OpenImageManager, and gridEvents takes the range
// ColumnPath to ColumnQvAny as the cells whose values are stored in the form.
enum Column : int { ColumnPath = 0, ColumnInline = 1, ColumnQvAny = 2, ColumnSelect = 3, ColumnRelative = 4 };

struct Manager {
  GridView* grid = nullptr;
  ImageManagerHost host;
  ImageManagerHost given;  // the IDE's, for the menu command
  // Set by FillImageManager and kept until the next fill, so edits go to the form whose rows are
  // shown even after another form becomes active.
  int formKey = -1;
};

Manager& manager() {
  static Manager m;
  return m;
}

QString form(const char* key) { return ide::Language("Form", key); }

void drawButton(int x, int y, int width, const QString& text) {
  qv::Box(x, y, width, 22, qv::RGB(236, 236, 236));
  qv::DrawingMode(qv::DrawGradient);
  qv::ResetGradientColors();
  qv::LinearGradient(x, y, x, y + 10);
  qv::GradientColor(0, qv::RGB(255, 255, 255));
  qv::GradientColor(1, qv::RGB(244, 244, 244));
  qv::Box(x, y, width, 10);
  qv::ResetGradientColors();
  qv::DrawingMode(qv::DrawOutlined);
  qv::RoundBox(x, y, width, 22, 3, 3, qv::RGB(144, 144, 144));
  // Chosen before the text is measured below, since the centring depends on the font; without a
  // match the current font stays.
  if (const GridFont* f = FindGridFont(kDesignerFontName, 10)) qv::DrawingFont(f->loaded);
  qv::DrawingMode(qv::DrawTransparent);
  // Centres the text: one 40 wide in a button 110 wide starts at x + 35.
  qv::DrawText(x + (width - qv::TextWidth(text)) / 2, y + (22 - qv::TextHeight(text)) / 2, text, 0, 0);
  qv::DrawingMode(qv::DrawDefault);
}

void DrawImageSelectButton(int x, int y, int width, int, int, int) { drawButton(x, y, width, form("Select")); }
void DrawRelativePathButton(int x, int y, int width, int, int, int) { drawButton(x, y, width, form("SetRelativePath")); }

// Every change marks the form modified; a shown code view is written again at once.
void imageChanged() {
  Manager& m = manager();
  m.host.setModified(m.formKey);
  if (m.host.showsCode(m.formKey)) m.host.regenerate(m.formKey);
}

// Drains the queue until GridEvent gives 0 and applies kind 6 events to the form. The rows match
// the form's image list by index.
void gridEvents() {
  Manager& m = manager();
  if (!m.grid) return;
  GridControl& g = GridModel(m.grid);
  while (int kind = GridEvent(g)) {
    if (kind != 6) continue;
    const int row = GridEventRow(g), column = GridEventColumn(g), data = GridEventData(g);
    if (row < 0) continue;
    // Looked up for each event, as the form may have closed since the last one; the window then
    // goes too.
    FormRecord* f = m.host.form(m.formKey);
    if (!f) {
      CloseImageManager();
      return;
    }
    // The form's list may be shorter than the grid's rows if it changed since the last fill.
    if (row >= int(f->images.size())) continue;
    FormImg& image = f->images[size_t(row)];
    if (data == 14 && column == ColumnSelect) {
      const QString file = qv::OpenFileRequester(form("SelectImage"), QString(), form("MaskAllFiles"));
      if (file.isEmpty() || !m.grid) continue;
      // The form or the grid may have changed while the file dialog was open, so the record is
      // fetched and the row checked again instead of using `image`.
      if (!(f = m.host.form(m.formKey)) || row >= int(f->images.size())) continue;
      f->images[size_t(row)].img = file;
      SetGridCellText(GridModel(m.grid), ColumnPath, row, file);
      imageChanged();
    } else if (data == 14 && column == ColumnRelative) {
      // A relative path needs a base folder, which a form without a file name does not have.
      if (f->filename.isEmpty()) {
        m.host.showMessage("Tarnwick", form("SaveRequiredWarning"), 0);
        continue;
      }
      // QFileInfo::path drops the trailing slash, so "/proj/main.x" gives "/proj" and then
      // "/proj/" as the base.
      image.img = MakeRelativePath(QFileInfo(f->filename).path() + '/', image.img);
      SetGridCellText(g, ColumnPath, row, image.img);
      imageChanged();
    } else if (data == 10 && column >= ColumnPath && column <= ColumnQvAny) {
      if (column == ColumnPath) image.img = GetGridCellText(g, ColumnPath, row);
      if (column == ColumnInline) image.isInline = GetGridCellCallback(g, ColumnInline, row) != 0;
      if (column == ColumnQvAny) image.qvany = GetGridCellCallback(g, ColumnQvAny, row) != 0;
      imageChanged();
    }
    // A callback may have closed the window, and `g` must not be used once its grid is freed.
    if (!m.grid) return;
  }
  UpdateGrid(m.grid);
}

}  // namespace

bool IsImageManagerOpen() { return manager().grid != nullptr; }
GridView* ImageManagerGrid() { return manager().grid; }

void OpenImageManager(const ImageManagerHost& host) {
  Manager& m = manager();
  if (m.grid && qv::IsWindow(kImageManagerWindow)) {
    qv::SetActiveWindow(kImageManagerWindow);
    return;
  }
  m.host = host;
  const int w = qv::OpenWindow(kImageManagerWindow, 0, 0, 770, 550, ide::Language("Misc", "ImageManagerTitle"),
                               qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowSizeGadget |
                                   qv::WindowMaximizeGadget | qv::WindowWindowCentered,
                               host.mainWindow);
  if (!w) return;
  // The numbers 21, 20 and 22 are the ones ImageManagerWindowEvents tests for Copy, Cut and Paste.
  qv::AddKeyboardShortcut(w, 'C' | qv::ShortcutControl, 21);
  qv::AddKeyboardShortcut(w, 'X' | qv::ShortcutControl, 20);
  qv::AddKeyboardShortcut(w, 'V' | qv::ShortcutControl, 22);
  m.grid = CreateGrid(0, 0, qv::WindowWidth(w), qv::WindowHeight(w), w, 5, 0, 22, 100, kDesignerFontName, 10, 0, -1, 0,
                      kImageManagerCanvas);
  GridControl& g = GridModel(m.grid);
  const struct { QString title; int width; } columns[] = {
      {form("ImageURL"), 250}, {"CatchImage?", 100}, {"QVAny?", 100}, {form("SelectImage"), 110}, {form("RelativePath"), 150}};
  for (int c = 0; c < 5; ++c) {
    SetGridColumnTitle(g, c, columns[c].title);
    SetGridColumnWidth(g, c, columns[c].width, 0);
  }
  SetGridAttribute(g, 5, 1);
  SetGridAttribute(g, 24, 1);
  FillImageManager();
}

void SetImageManagerHost(ImageManagerHost host) { manager().given = std::move(host); }

void OpenImageManager() {
  // Does nothing until SetImageManagerHost has given a host with a form lookup.
  if (manager().given.form) OpenImageManager(manager().given);
}

void FillImageManager() {
  Manager& m = manager();
  if (!m.grid) return;
  GridControl& g = GridModel(m.grid);
  ClearGrid(g);
  // Without an open form the key is -1 and the grid stays empty, but the window remains.
  m.formKey = m.host.currentForm ? m.host.currentForm() : -1;
  const FormRecord* f = m.formKey >= 0 ? m.host.form(m.formKey) : nullptr;
  if (f) {
    for (const FormImg& image : f->images) {
      InsertGridRow(g, -1);
      // Row -1 appends, so the new row is the last one.
      const int r = g.rowCount - 1;
      SetGridRowTitle(g, r, " ");
      SetGridCellText(g, ColumnPath, r, image.img);
      SetGridCellKind(g, ColumnInline, r, GridCheckCell);
      SetGridCellCallback(g, ColumnInline, r, image.isInline);
      SetGridCellKind(g, ColumnQvAny, r, GridCheckCell);
      SetGridCellCallback(g, ColumnQvAny, r, image.qvany);
      SetGridCellKind(g, ColumnSelect, r, GridCustomCell);
      // In a custom cell the callback value holds the address of a drawer, which must have the
      // GridCellDrawer signature; in the check cells above it holds the tick.
      SetGridCellCallback(g, ColumnSelect, r, reinterpret_cast<std::intptr_t>(&DrawImageSelectButton));
      SetGridCellKind(g, ColumnRelative, r, GridCustomCell);
      SetGridCellCallback(g, ColumnRelative, r, reinterpret_cast<std::intptr_t>(&DrawRelativePathButton));
    }
  }
  UpdateGrid(m.grid);
}

void ResizeImageManager() {
  Manager& m = manager();
  if (m.grid) ResizeGrid(m.grid, 0, 0, qv::WindowWidth(kImageManagerWindow), qv::WindowHeight(kImageManagerWindow));
}

void CloseImageManager() {
  Manager& m = manager();
  if (m.grid) {
    GridFinishEdit(GridModel(m.grid));
    GridView* grid = m.grid;
    // Handles what the ended edit queued while the grid still exists. If the form is gone,
    // gridEvents calls CloseImageManager again and that inner call frees the grid, so the test
    // below prevents a second free.
    gridEvents();
    if (m.grid == grid) {
      m.grid = nullptr;
      FreeGrid(grid);
    }
  }
  if (qv::IsWindow(kImageManagerWindow)) qv::CloseWindow(kImageManagerWindow);
}

void ImageManagerWindowEvents(int event) {
  Manager& m = manager();
  if (!m.grid) {
    if (event == qv::CloseWindowEvent && qv::IsWindow(kImageManagerWindow)) qv::CloseWindow(kImageManagerWindow);
    return;
  }
  // The form it shows is gone: so is the window.
  if (!m.host.form(m.formKey) && m.formKey >= 0) {
    CloseImageManager();
    return;
  }
  GridControl& g = GridModel(m.grid);
  switch (event) {
    case qv::SizeWindowEvent: ResizeImageManager(); break;
    case qv::CloseWindowEvent:
      CloseImageManager();
      if (m.host.redrawCanvas) m.host.redrawCanvas();
      // Returns instead of breaking because the grid behind `g` has been freed.
      return;
    // The window's own Cut, Copy and Paste act on the cell being edited, never on the canvas.
    case qv::MenuEvent:
      if (qv::EventMenu() == 20) GridCut(g);
      if (qv::EventMenu() == 21) GridCopy(g);
      if (qv::EventMenu() == 22) GridPaste(g);
      break;
  }
  gridEvents();
}

}  // namespace tw::form
