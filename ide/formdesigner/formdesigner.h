// The form designer in the IDE: form tabs with their design and code views, the canvas and
// its scroll bars, the popup menus, undo, redo and the gadget clipboard.
#pragma once
#include "formclipboard.h"
#include "formcontroller.h"
#include "formmodel.h"
#include "formreader.h"
#include "formrenderer.h"
#include "imagemanager.h"
#include "services/formdesignerservice.h"

#include <QString>
#include <functional>

namespace tw::ide {

struct SourceFile;

struct FormDesignerSettings {
  int skin = form::SkinWindows, look = 8;
  bool grid = true;
  int gridSize = 10;
  bool variable = true, variableCaption = false, eventProcedure = true;
};

// What the designer asks of the frame and the source files.
struct FormDesignerHost {
  std::function<FormDesignerSettings()> settings;
  // A new source tab with its editor, made the active source; null when none could be made.
  std::function<SourceFile*(const QString& fileName)> newSource;
  std::function<void(SourceFile*)> changeActiveSource;  // shows the source's view
  std::function<void(SourceFile&)> refreshTab;
  std::function<void(int state)> setSourceModified;     // the active source
  std::function<void(SourceFile&)> rescan;               // scan, folds, procedure browser, variables
  std::function<void()> resizeMainWindow;
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
  std::function<void()> updateMenuStates;
  // The form's editor: its text, a whole new text (undo emptied), shown or hidden, focused.
  std::function<QString(int gadget)> editorText;
  std::function<void(int gadget, const QString& text)> replaceEditorText;
  std::function<void(int gadget, bool show)> showEditor;
  std::function<void(int gadget)> focusEditor;
};

class FormDesigner : public FormDesignerService {
 public:
  explicit FormDesigner(FormDesignerHost host);
  ~FormDesigner() override;

  void FormDesignerEvents(int event, int gadget, int type) override;
  void FormUndo() override;
  void FormRedo() override;
  void FormDesignerCut() override;
  void FormDesignerCopy() override;
  void FormDesignerPaste() override;
  void NewFormFromMenu() override;
  void RegenerateFormSource(int switchToDesign) override;
  void OpenImageManager() override { form::OpenImageManager(); }
  void FormMenuCommand(int item) override;
  void ResizeFormArea(int x, int y, int width, int height) override;
  void ShowFormArea(bool show) override;
  void ApplyFormSkinMetrics() override;
  QString ActiveFormDump() override;

  // The source routes: an open form file (false leaves no tab), a save (1 saved, 0 failed,
  // -1 nothing saved), and the end of a form's tab.
  bool OpenFormFile(const QString& fileName);
  int SaveFormFile(SourceFile& source, const QString& fileName, QString& error);
  void CloseForm(SourceFile& source);

  // Design view to code view and back (popup command 49); false when the view stays.
  bool SwitchFormView();
  bool ShowFormDesignView();
  void RedrawFormCanvas();

  form::DesignerState& state() { return state_; }
  form::CanvasEditor& editor() { return editor_; }
  form::FormRenderer& renderer() { return renderer_; }
  form::FormRecord* ShownForm();
  int redraws = 0;

 private:
  bool createNewForm(const QString& fileName, const form::ReadResult* read);
  void createDesignerResources();
  void canvasEvents(int type);
  void popupCommand(int item);
  void afterEdit();
  void setFormModified();
  void updateFormScrollBars(bool recreate);
  form::EditContext context();
  form::FormRecord* formOf(const SourceFile* source);
  // Forms live in one vector: a change of it points the sources at their records again.
  void reshapeForms(const std::function<void()>& change);

  FormDesignerHost host_;
  form::DesignerState state_;
  form::CanvasEditor editor_{state_};
  form::GadgetClipboard clipboard_;
  form::FormRenderer renderer_;
  bool created_ = false;
  bool redrawPending_ = false;
  int removedForm_ = -1;
  int areaW_ = 0, areaH_ = 0;
};

}  // namespace tw::ide
