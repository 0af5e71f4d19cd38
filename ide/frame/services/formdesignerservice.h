// What the frame calls of the form designer. Not built yet: every operation does nothing.
#pragma once
#include "servicelog.h"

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
};

}  // namespace tw::ide
