// What the frame calls of the form designer; the defaults describe an IDE without it.
#pragma once
#include "servicelog.h"

#include <QString>

namespace tw::ide {

class FormDesignerService {
 public:
  virtual ~FormDesignerService() = default;
  // Sees every event before the window handlers: not logged.
  virtual void FormDesignerEvents(int event, int gadget, int type) {}
  virtual void FormUndo() { NotBuilt(0, "FormUndo"); }
  virtual void FormRedo() { NotBuilt(0, "FormRedo"); }
  virtual void FormDesignerCut() { NotBuilt(0, "FormDesignerCut"); }
  virtual void FormDesignerCopy() { NotBuilt(0, "FormDesignerCopy"); }
  virtual void FormDesignerPaste() { NotBuilt(0, "FormDesignerPaste"); }
  virtual void NewFormFromMenu() { NotBuilt(0, "NewFormFromMenu"); }
  virtual void OpenImageManager() { NotBuilt(0, "OpenImageManager"); }
  virtual void RegenerateFormSource(int flag) { NotBuilt(0, "RegenerateFormSource", flag); }
  // The Form menu's view switch (49) and Duplicate (50).
  virtual void FormMenuCommand(int item) { NotBuilt(0, "FormMenuCommand", item); }
  // The design view's place in the source area, and whether it is shown.
  virtual void ResizeFormArea(int x, int y, int width, int height) {}
  virtual void ShowFormArea(bool show) {}
  // The skin preference changed.
  virtual void ApplyFormSkinMetrics() {}
  // The active form as `name = value` lines; empty without one.
  virtual QString ActiveFormDump() { return {}; }
};

}  // namespace tw::ide
