// Editing a form on the design canvas: the press, drag, release and key machines, the canvas
// popup's commands, drawn gadgets and deletion. Window-free: positions come in canvas pixels.
#pragma once
#include "formmodel.h"

#include <functional>

namespace tw::form {

struct EditContext {
  int skin = SkinWindows;
  int gridSize = 10;
  bool variable = false;         // the preference: new objects take a variable number
  bool variableCaption = false;  // the preference: captions are variables
  // Width of a text in the designer font (panel tabs); the renderer's font gives it.
  std::function<int(const QString&)> textWidth;
};

struct ClientRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool contains(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

int SnapToGrid(int v, int grid);
bool IsNearPoint(int x, int y, int px, int py, int tolerance);
// The gadget's rectangle in window-client coordinates (ancestors' places, scroll positions and
// panel tab strips added).
ClientRect GadgetClientRect(const FormRecord& form, const FormGadget& g, int skin);
// Where the gadget's children lie, in window-client coordinates; the window's client for 0.
ClientRect ParentArea(const FormRecord& form, int64_t parent, int skin);
// Hidden, or on a panel page that is not shown, itself or through an ancestor.
bool CanBeHit(const FormRecord& form, const FormGadget& g);
// The edge of GadgetAbsoluteEdge: 2 left, 3 top, 0 right, 1 bottom, else 0.
int GadgetAbsoluteEdge(const FormRecord& form, int id, int which, int skin);
// The x offset and width of every tab of a panel preview, as drawn.
std::vector<std::pair<int, int>> PanelTabs(const FormGadget& panel, int skin, const std::function<int(const QString&)>& width);

// The new window of a form: named "Window_" + the counter, which every open form's
// "Window_<n>" name raises to n + 1 first.
FormRecord MakeFormWindow(DesignerState& state, int width, int height, const QString& filename, bool variable,
                          bool variableCaption);
// Deletes the gadgets with everything inside them as one undo step (kind 2); false when none.
bool DeleteGadgets(FormRecord& form, const std::vector<int>& ids, int skin);

enum class CanvasCursor { Default, Move, SizeNWSE, SizeNESW, SizeNS, SizeWE };

// The canvas's drag state, one for the designer; cleared on every release.
class CanvasEditor {
 public:
  explicit CanvasEditor(DesignerState& state) : state_(state) {}

  void Press(FormRecord& form, int mx, int my, int modifiers, const EditContext& c);
  CanvasCursor Drag(FormRecord& form, int mx, int my, const EditContext& c);
  void Release(FormRecord& form, const EditContext& c);
  void Key(FormRecord& form, int key, int modifiers, const EditContext& c);
  // The popup menu the canvas opens at the point: 96, 101, 111 or 112.
  int ContextMenu(FormRecord& form, int mx, int my, const EditContext& c);
  // 125, 130 to 133; false for other items.
  bool PopupCommand(FormRecord& form, int item, const EditContext& c);

  // What the last call did, for the caller to redraw, mark and resize after the event.
  bool redraw = false, modified = false, sizeChanged = false;
  void clearResults() { redraw = modified = sizeChanged = false; }

  bool CreatingGadget = false;
  ClientRect NewGadgetRect;
  int BandStartX = 0, BandStartY = 0;
  int CreationParent = 0;
  int DragGadget = 0;  // ids
  int DragStartX = 0, DragStartY = 0, DragNowX = 0, DragNowY = 0;
  int ResizeGadget = 0;
  bool WindowResizing = false;
  int ScrollThumbH = 0, ScrollThumbV = 0;
  int ThumbMouse = 0;
  double ThumbRest = 0;
  bool DragRecorded = false, DragMoved = false, ResizeRecorded = false;
  int PopupTarget = 0;  // gadget id, 0 none

 private:
  void toClient(const FormRecord& form, int mx, int my, const EditContext& c, int& x, int& y) const;
  void createDrawnGadget(FormRecord& form, const EditContext& c);
  void clearDrag();
  DesignerState& state_;
};

// Modifier bits as the window layer reports them.
constexpr int kModShift = 0x10000;
constexpr int kModControl = 0x20000;
// Virtual-key codes.
constexpr int kKeyBack = 8, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyDelete = 46;

}  // namespace tw::form
