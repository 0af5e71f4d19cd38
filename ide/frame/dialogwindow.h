// The IDE's dialog layout engine: a dialog window built from its compiled description, with a
// tree of elements that sizes and places the gadgets, re-translates them and remembers where
// the dialog was.
#pragma once
#include "dialoggeometry.h"
#include "dialogrecord.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>

namespace tw::ide {

// One node of a dialog's element tree.
class DialogElement {
 public:
  explicit DialogElement(DialogRecord record) : record(std::move(record)) {}
  virtual ~DialogElement() = default;
  DialogElement(const DialogElement&) = delete;
  DialogElement& operator=(const DialogElement&) = delete;

  // The size the element asks for: 0 x 0 while folded, no width or height where the record
  // asks for none (-1).
  void RequestSize(int& width, int& height);
  virtual void CalculateSize(int& width, int& height) = 0;
  virtual void Resize(int x, int y, int width, int height);
  virtual void AddChild(std::unique_ptr<DialogElement> child);
  virtual void SetHidden(int state);
  virtual DialogElement* FindByName(const QString& name);
  virtual void FinishChildren() {}
  virtual void UpdateText();
  // Items and columns of list gadgets.
  virtual void AddItem(const DialogRecord& item) {}
  virtual bool TakesItems() const { return false; }
  // Whether it or an element above it is folded.
  bool FoldedHere() const;

  DialogRecord record;
  DialogElement* parent = nullptr;
  int gadget = 0;
  int folded = 0;
  int textUpdate = 0;
};

class DialogWindowElement;

class DialogWindow {
 public:
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  int Window() const { return window_; }
  // The gadget number of the element of that name (upper-cased), 0 when there is none.
  int Gadget(const QString& name) const;
  void Fold(const QString& name, int state);
  void LanguageUpdate();
  void SizeUpdate();
  void ResizeToWindow();
  // Remembers the place in the record (when given), closes the window and frees the tree;
  // afterwards the object holds nothing and every operation does nothing.
  void Close(WindowGeometry* geometry);
  bool IsOpen() const { return root_ != nullptr; }

  // The window's element (the tree's root), for tests and lookups.
  DialogElement* Root() const;

 private:
  friend std::unique_ptr<DialogWindow> OpenDialogWindow(std::span<const std::uint8_t>, int, WindowGeometry*);
  DialogWindow() = default;
  std::unique_ptr<DialogWindowElement> root_;
  int window_ = 0;
};

// Builds the dialog, installs its shortcuts, sizes and places it (from the geometry record
// when one is given), and shows it unless the description says INVISIBLE. owner: the window
// that owns the dialog, or 0. Null when the description does not begin with a window.
std::unique_ptr<DialogWindow> OpenDialogWindow(std::span<const std::uint8_t> description, int owner,
                                               WindowGeometry* geometry);
// The same for a built-in description of the IDE by its number (the IDE defines it).
std::unique_ptr<DialogWindow> OpenDialogWindow(int description, int owner, WindowGeometry* geometry);

// Close and drop: the usual end of an owner's dialog.
void CloseDialog(std::unique_ptr<DialogWindow>& dialog, WindowGeometry* geometry);

}  // namespace tw::ide
