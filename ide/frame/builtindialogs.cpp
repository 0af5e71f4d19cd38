// The IDE's dialogs by the number of their built-in description.
#include "dialogwindow.h"

namespace tw::ide {

std::unique_ptr<DialogWindow> OpenDialogWindow(int description, int owner, WindowGeometry* geometry) {
  return OpenDialogWindow(BuiltinDialogDescription(description), owner, geometry);
}

}  // namespace tw::ide
