// The designer's own gadget clipboard, shared by every form and kept in memory only: Copy,
// Cut, Paste and Duplicate.
#pragma once
#include "formmodel.h"

namespace tw::form {

struct ClipboardGadget {
  FormGadget gadget;   // every field; the name has "_Copy" appended
  int parentCopy = -1; // index of the parent's copy when copied as a child, else -1 (parent = its id)
};

class GadgetClipboard {
 public:
  // The selected gadgets (not splitters or their members) with everything inside them.
  void Copy(const FormRecord& form);
  // Copy, then deletes the selection as one undo step.
  void Cut(FormRecord& form, int skin);
  // Appends the copies as one undo step (kind 1); false when the clipboard is empty.
  bool Paste(FormRecord& form, DesignerState& state, int skin);
  // A copy of the first selected gadget just below it (a splitter with its two gadgets).
  bool Duplicate(FormRecord& form, DesignerState& state, int skin);

  std::vector<ClipboardGadget> items;
  int DuplicateCounter = 0;
};

}  // namespace tw::form
