// Paints a form as the design canvas shows it: the window frame in one of the skins, its bars,
// every gadget's preview, the selection and the rubber band. It records the bars' rectangles
// in the form, which the canvas hit tests read.
#pragma once
#include "formcontroller.h"
#include "formmodel.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <map>

class QPainter;

namespace tw::form {

struct RenderSettings {
  int skin = SkinWindows;
  int look = 8;  // the Windows skin's look, 7 or 8
  bool grid = false;
  int gridSize = 10;
};

// What the canvas shows of an edit under way.
struct RenderEdit {
  bool creating = false;
  ClientRect band;
  int toolbarDropX = 0, statusDropX = 0, menuDropX = 0, menuDropY = 0;
};

// The skin's designer fonts, numbers 117 to 119 of the IDE.
struct SkinFonts {
  QFont defaultFont, smallFont, menuFont;
};
// The family a skin font name stands for here.
QString DesignerFontFamily(const QString& name);
SkinFonts SkinFontsFor(int skin);

// The built-in pictures 123 to 173 at their sizes.
const QImage& DesignerPicture(int number);

class FormRenderer {
 public:
  FormRenderer();
  // Loads the skin's fonts again (a skin change).
  void ApplySkin(int skin);
  // Paints into `image` (its size is the canvas) and records the bar rectangles in the form.
  void Render(FormRecord& form, QImage& image, const RenderSettings& settings, const RenderEdit& edit = {});
  // One preview at (x1, y1)-(x2, y2); false when nothing was drawn. g is null for the band.
  bool DrawFormGadget(QPainter& p, int x1, int y1, int x2, int y2, int kind, const QString& caption, uint32_t flags,
                      const FormGadget* g, const FormRecord* form);
  int TextWidth(const QString& text) const;

  const SkinFonts& fonts() const { return fonts_; }
  int fontLoads = 0;  // how often the skin fonts were loaded
  QString formFolder;  // relative image paths are resolved here

 private:
  QImage formImage(const FormRecord& form, int img);
  // A gadget's preview at its size, drawn once for as long as nothing it shows changes.
  const QImage& gadgetPreview(const FormGadget& g, const FormRecord& form);
  QHash<QString, QImage> previews_;
  const QFont& gadgetFont(const FormGadget* g);
  int skin_ = 0;
  RenderSettings settings_;
  SkinFonts fonts_;
  QHash<QString, QFont> fontCache_;
  std::map<QString, QImage> imageCache_;
};

// The rectangles of a render, one line each: the frame values, every gadget's canvas rectangle
// and the recorded menu, toolbar and status rectangles.
QString RenderedRects(const FormRecord& form, int skin);

}  // namespace tw::form
