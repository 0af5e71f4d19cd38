// The element classes of the dialog engine. Only the engine and its tests include this.
#pragma once
#include "dialogwindow.h"

#include <array>
#include <functional>
#include <vector>

namespace tw::ide {

// The panels being built, innermost last: {panel gadget, tabs so far}. Building is not
// re-entrant.
struct DialogPanelEntry {
  int panel = 0;
  int tabs = 0;
};
// Callers share one stack through this reference. A push can move the entries in memory, so a
// reference to an entry must not be held across one.
std::vector<DialogPanelEntry>& dialogPanelStack();

// The gadget for a record, made in the current gadget list by the one table of flags per kind.
int CreateDialogGadget(const DialogRecord& record, const QString& text);
// Separate from CreateDialogGadget because a splitter is made over two gadgets that exist already;
// that function has no case for the kind and gives 0.
int CreateDialogSplitterGadget(const DialogRecord& record, int first, int second);
// The window for a window record; owner 0 for none.
int CreateDialogWindow(const DialogRecord& record, const QString& title, int owner);

// Gadget kinds: the gadget is made by the constructor.
class DialogGadgetElement : public DialogElement {
 public:
  explicit DialogGadgetElement(DialogRecord record);
  void UpdateText() override;
  void AddItem(const DialogRecord& item) override;
  bool TakesItems() const override;
  std::vector<DialogRecord> items;  // items and columns in the order they came
  bool columnsAdded = false;
};

class DialogEmpty : public DialogGadgetElement {
 public:
  explicit DialogEmpty(DialogRecord record) : DialogGadgetElement(std::move(record)) {}
  void CalculateSize(int& width, int& height) override;
};

// Of the classes built on DialogGadgetElement, this one also replaces Resize; the empty, sized and
// list classes change the measuring alone and keep the inherited Resize.
class DialogGadget : public DialogGadgetElement {
 public:
  using DialogGadgetElement::DialogGadgetElement;
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
};

class DialogSizedGadget : public DialogGadgetElement {
 public:
  using DialogGadgetElement::DialogGadgetElement;
  void CalculateSize(int& width, int& height) override;
};

class DialogListGadget : public DialogGadgetElement {
 public:
  using DialogGadgetElement::DialogGadgetElement;
  void CalculateSize(int& width, int& height) override;
};

// Kinds with one child inside margins.
class DialogSingleChild : public DialogElement {
 public:
  DialogSingleChild(DialogRecord record, int defaultMargin);
  void AddChild(std::unique_ptr<DialogElement> child) override;
  void SetHidden(int state) override;
  DialogElement* FindByName(const QString& name) override;
  void UpdateText() override;
  // The child's rectangle inside the given one: margins, expansion, alignment.
  void ApplyMargins(int& x, int& y, int& width, int& height) const;

  // Owned here and destroyed with this element, so a pointer that FindByName gave out into the
  // tree dies with it. The dialog compiler refuses a second child but accepts an element with
  // none, which leaves this null.
  std::unique_ptr<DialogElement> child;
  int top = 0, bottom = 0, left = 0, right = 0;
  bool expandVertical = true, expandHorizontal = true;
  int expandHeight = 0, expandWidth = 0;
  int alignVertical = 1, alignHorizontal = 1;  // 1 top or left, 2 centre, 3 bottom or right
  int childWidth = 0, childHeight = 0;

 protected:
  void requestChild();
  void resizeChild(int x, int y, int width, int height);
};

class DialogWindowElement : public DialogSingleChild {
 public:
  DialogWindowElement(DialogRecord record, int owner);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  int window = 0;
};

class DialogSingleBox : public DialogSingleChild {
 public:
  explicit DialogSingleBox(DialogRecord record) : DialogSingleChild(std::move(record), 0) {}
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
};

class DialogContainer : public DialogSingleChild {
 public:
  explicit DialogContainer(DialogRecord record);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  void FinishChildren() override;
  int borderWidth = 0, borderHeight = 0;
  bool borderMeasured = false;
};

class DialogTab : public DialogSingleChild {
 public:
  DialogTab(DialogRecord record, int panel, int index);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  void UpdateText() override;
  int panel = 0, index = 0;
};

class DialogScrollArea : public DialogSingleChild {
 public:
  explicit DialogScrollArea(DialogRecord record);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  void FinishChildren() override;
  int innerWidth = 0, innerHeight = 0;
  int scrolling = 3;  // 1 vertical, 2 horizontal, 3 both
};

class DialogFrame : public DialogSingleChild {
 public:
  explicit DialogFrame(DialogRecord record);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  int captionHeight = 10;
};

// Kinds with a list of children.
class DialogMultiChild : public DialogElement {
 public:
  using DialogElement::DialogElement;
  void AddChild(std::unique_ptr<DialogElement> child) override;
  void SetHidden(int state) override;
  DialogElement* FindByName(const QString& name) override;
  void UpdateText() override;
  // The children are owned here and live as long as the element. The dialog compiler stops a box,
  // multibox or panel at 100 children.
  std::vector<std::unique_ptr<DialogElement>> children;
};

class DialogBox : public DialogMultiChild {
 public:
  explicit DialogBox(DialogRecord record);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  bool vertical = true;
  int spacing = 5;
  int expand = 1;  // 1 yes, 2 no, 3 equal, 4 item
  int expandItem = 0;
  int align = 1;
  int total = 0;
  int foldedChildren = 0;
  std::vector<int> sizes;
};

class DialogMultiBox : public DialogMultiChild {
 public:
  using DialogMultiChild::DialogMultiChild;
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
};

class DialogPanel : public DialogMultiChild {
 public:
  explicit DialogPanel(DialogRecord record);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  void FinishChildren() override;
};

class DialogGridBox : public DialogElement {
 public:
  // The dialog compiler repeats these limits as plain numbers: checkGrid turns away a span past
  // row 70, and startElement a column count outside 1 to 15. Change them together, or a
  // description that compiles could need cells this table does not have.
  static constexpr int kRows = 70, kColumns = 15;
  explicit DialogGridBox(DialogRecord record);
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  void AddChild(std::unique_ptr<DialogElement> child) override;
  void SetHidden(int state) override;
  DialogElement* FindByName(const QString& name) override;
  void FinishChildren() override;
  void UpdateText() override;

  // The child pointer is borrowed, since owned holds the element. A covered cell lies under
  // another child's span: with three columns and a first child of COLSPAN 2, that is the second
  // cell of row 0, and the next child goes to the third.
  struct Cell {
    DialogElement* child = nullptr;
    bool covered = false;
    int columnSpan = 1, rowSpan = 1;
  };
  // The cells point at these elements. Growth of the vector moves the unique_ptrs but not the
  // elements, so those pointers stay valid; removing an entry would leave its cell dangling.
  std::vector<std::unique_ptr<DialogElement>> owned;
  // All 70 x 15 = 1050 cells exist from the start with no child and spans of 1, so code that walks
  // the table must expect null children.
  std::array<std::array<Cell, kColumns>, kRows> cells{};
  // Placement runs row by row, as in the compiler's checkGrid: row next / columns, column next %
  // columns, so columns must not be 0. With two columns and a first child spanning both, position
  // 1 is skipped as used and the second child lands at 2, which is row 1, column 0.
  int columns = 2, rows = 0, next = 0;
  int columnSpacing = 5, rowSpacing = 5;
  int columnExpand = 1, rowExpand = 2;  // 1 yes, 2 no, 3 equal, 4 item
  int columnItem = 0, rowItem = 0;
  int totalWidth = 0, totalHeight = 0;
  std::array<int, kColumns> columnWidths{};
  std::array<int, kRows> rowHeights{};

 private:
  // Being const does not stop f from changing the children, because constness ends at the pointers
  // held here.
  template <class F>
  void eachChild(F f) const;
};

class DialogSplitter : public DialogElement {
 public:
  explicit DialogSplitter(DialogRecord record);
  // The body runs first, while sides still holds its elements; the members are destroyed after it.
  ~DialogSplitter() override;
  void CalculateSize(int& width, int& height) override;
  void Resize(int x, int y, int width, int height) override;
  void AddChild(std::unique_ptr<DialogElement> child) override;
  DialogElement* FindByName(const QString& name) override;
  void UpdateText() override;
  void layoutSides();
  bool vertical = false;
  int firstMin = -1, secondMin = -1;
  int sideWidth[2] = {0, 0}, sideHeight[2] = {0, 0};
  int containers[2] = {0, 0};
  // The dialog compiler insists on exactly two children, so a compiled splitter has one for each
  // slot.
  std::unique_ptr<DialogElement> sides[2];
  int childCount = 0;
};

}  // namespace tw::ide
