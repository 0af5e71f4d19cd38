/*
 * Runs the form designer's screen side: it ties open sources to form records, shows a form as a
 * canvas or as code, and turns window events into edits. A canvas event goes to editor_, which
 * changes the record and leaves result flags; afterEdit turns those into modified marks, scroll
 * bar updates and a pending redraw. The record rules in design view and the editor text in code
 * view, so each switch writes or parses the whole form. Sources hold raw pointers into
 * state_.Forms, so that list may only grow or shrink inside reshapeForms. The gadgets and menus
 * are made with the first form.
 */
#include "formdesigner.h"

#include "catalog.h"
#include "formdump.h"
#include "formreader.h"
#include "formundo.h"
#include "formwriter.h"
#include "numbers.h"
#include "os/files.h"
#include "qv.h"
#include "sourcefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

namespace tw::ide {
namespace {

// The number just past the 123 to 173 of the theme icons. Forms are rendered into this image first
// and then copied to the canvas in one step.
constexpr int kBackingImage = 174;
// Pixels kept free at the right and bottom edges for the scroll bars, whether or not they are
// shown.
constexpr int kBarSize = 18;

// The cursor shapes of the canvas, as the window layer takes them.
int cursorShape(form::CanvasCursor c) {
  switch (c) {
    case form::CanvasCursor::Move: return Qt::PointingHandCursor;
    case form::CanvasCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case form::CanvasCursor::SizeNESW: return Qt::SizeBDiagCursor;
    case form::CanvasCursor::SizeNS: return Qt::SizeVerCursor;
    case form::CanvasCursor::SizeWE: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
}

// Enter (13), Tab (9) and Shift+Tab are shortcuts of the whole main window, so they are bound
// while code is shown and taken off while the canvas has the view. Removal has to name the same
// key and modifier pairs as the binding.
void bindCodeKeys(bool bind) {
  if (bind) {
    qv::AddKeyboardShortcut(WINDOW_Main, 13, 770);
    qv::AddKeyboardShortcut(WINDOW_Main, 9, 771);
    qv::AddKeyboardShortcut(WINDOW_Main, 9 | qv::ShortcutShift, 772);
  } else {
    qv::RemoveKeyboardShortcut(WINDOW_Main, 13);
    qv::RemoveKeyboardShortcut(WINDOW_Main, 9);
    qv::RemoveKeyboardShortcut(WINDOW_Main, 9 | qv::ShortcutShift);
  }
}

}  // namespace

FormDesigner::FormDesigner(FormDesignerHost host) : host_(std::move(host)) {}
FormDesigner::~FormDesigner() = default;

// Built anew for each event or command, so a changed preference counts from the next one on. A
// grid size of 0 or less becomes 1. The textWidth function captures this designer, so the context
// must not outlive it.
form::EditContext FormDesigner::context() {
  const FormDesignerSettings s = host_.settings ? host_.settings() : FormDesignerSettings{};
  form::EditContext c;
  c.skin = s.skin;
  c.gridSize = std::max(1, s.gridSize);
  c.variable = s.variable;
  c.variableCaption = s.variableCaption;
  c.textWidth = [this](const QString& t) { return renderer_.TextWidth(t); };
  return c;
}

// Gives the form in either view, unlike ShownForm. The result points into state_.Forms and can go
// stale once a record is added or removed; look it up again after that.
form::FormRecord* FormDesigner::formOf(const SourceFile* source) {
  if (!source || !source->Form) return nullptr;
  // Only records of the designer's own list are forms.
  for (form::FormRecord& f : state_.Forms)
    if (&f == source->Form) return &f;
  // Form is set but matches no record: it is only compared, not dereferenced, so even a stale
  // pointer ends here as null.
  return nullptr;
}

// Null in code view too, which is what keeps the canvas, scroll, undo and clipboard commands from
// touching the record while the text is being edited.
form::FormRecord* FormDesigner::ShownForm() {
  form::FormRecord* f = formOf(ActiveSource);
  return f && !f->codeview ? f : nullptr;
}

// Adding or erasing a record can move the others in memory, so each source's pointer is noted as
// an index before the change and set again after it. For a removal, removedForm_ must hold the
// erased index, and the closing source's Form must already be null, or it would be linked to the
// record that moves into its place.
void FormDesigner::reshapeForms(const std::function<void()>& change) {
  std::vector<std::pair<SourceFile*, int>> links;
  for (auto& s : OpenSources)
    if (s->Form)
      for (int i = 0; i < int(state_.Forms.size()); ++i)
        if (s->Form == &state_.Forms[i]) links.push_back({s.get(), i});
  const size_t before = state_.Forms.size();
  change();
  // A removal shifts the later records down by one; the removed form's source is gone.
  const bool removed = state_.Forms.size() < before;
  for (auto& [source, index] : links) {
    int at = index;
    // With records 0, 1, 2 and removedForm_ = 1, the source at index 2 moves to 1 and the one at 0
    // stays.
    if (removed && removedForm_ >= 0 && index > removedForm_) --at;
    source->Form = at < int(state_.Forms.size()) ? &state_.Forms[at] : nullptr;
  }
}

// Runs its body once, at the first form made or opened. created_ is set before the gadgets exist,
// so the methods called meanwhile rely on their own IsGadget tests.
void FormDesigner::createDesignerResources() {
  if (created_) return;
  created_ = true;
  ApplyFormSkinMetrics();
  // The pictures stay the renderer's own: the IDE's image numbers 123 to 173 hold theme icons.
  for (int n = 123; n <= 173; ++n) form::DesignerPicture(n);
  // Only a starting size: RedrawFormCanvas makes the image again when it differs from the canvas.
  qv::CreateImage(kBackingImage, 400, 400, 24, 0);
  auto item = [](int number, const char* key) { qv::MenuItem(number, Language("Form", key)); };
  // The part shared by the three gadget menus. Menu 111 gets both the items and the columns entry,
  // 112 the items entry only, 96 neither; ContextMenu returns one of these numbers, or 101 for the
  // menu with Paste alone.
  auto head = [&](int menu, bool items, bool columns) {
    qv::CreatePopupMenu(menu);
    item(125, "Delete");
    qv::MenuBar();
    item(20, "Cut"), item(21, "Copy"), item(22, "Paste"), item(50, "Duplicate");
    qv::MenuBar();
    if (items) item(124, "EditItems");
    if (columns) item(134, "EditColumns");
    if (items || columns) qv::MenuBar();
    item(130, "AlignLeft"), item(131, "AlignTop"), item(132, "AlignWidth"), item(133, "AlignHeight");
  };
  head(96, false, false);
  head(111, true, true);
  head(112, true, false);
  qv::CreatePopupMenu(101);
  item(22, "Paste");
  qv::OpenGadgetList(GADGET_SourceContainer);
  // Starts hidden and without size; ResizeFormArea gives it its place.
  qv::ContainerGadget(GADGET_Form, 0, 0, 0, 0);
  qv::HideGadget(GADGET_Form, true);
  qv::OpenGadgetList(GADGET_Form);
  qv::CanvasGadget(GADGET_Form_Canvas, 0, 0, 30, 30, qv::CanvasKeyboard);
  qv::ScrollBarGadget(GADGET_Form_ScrollH, 0, 0, 50, 20, 0, 600, 600);
  qv::ScrollBarGadget(GADGET_Form_ScrollV, 0, 0, 20, 50, 0, 400, 400, qv::ScrollBarVertical);
  qv::HideGadget(GADGET_Form_ScrollH, true);
  qv::HideGadget(GADGET_Form_ScrollV, true);
  qv::CloseGadgetList();
  qv::CloseGadgetList();
}

// Serves new and opened forms alike: read is null for a new one, else its form replaces the fresh
// window. Returns false, with no record added, when the host gives no source.
bool FormDesigner::createNewForm(const QString& fileName, const form::ReadResult* read) {
  SourceFile* previous = ActiveSource;
  createDesignerResources();
  SourceFile* s = host_.newSource ? host_.newSource(fileName) : nullptr;
  if (!s) return false;
  if (host_.showEditor) host_.showEditor(s->EditorGadget, false);
  const FormDesignerSettings settings = host_.settings ? host_.settings() : FormDesignerSettings{};
  reshapeForms([&] {
    form::FormRecord f = form::MakeFormWindow(state_, 600, 400, fileName, settings.variable, settings.variableCaption);
    if (read) {
      f = read->form;
      f.byteOrderMark = read->byteOrderMark;
    } else {
      // A new form has no file to take the mark from, so it follows the source's encoding: 0 means
      // no mark.
      f.byteOrderMark = s->Parser.Encoding != 0;
    }
    f.filename = fileName;
    state_.Forms.push_back(std::move(f));
  });
  // Taken only after the push, since the new record has its final address then. reshapeForms does
  // not set this link, as the source had no form when the links were noted.
  s->Form = &state_.Forms.back();
  s->IsCode = 1;
  s->FileName = fileName;
  (void)previous;
  if (host_.refreshTab) host_.refreshTab(*s);
  redrawPending_ = true;
  // Has to come before the redraw below, which draws the form of ActiveSource.
  if (host_.changeActiveSource) host_.changeActiveSource(s);
  if (host_.resizeMainWindow) host_.resizeMainWindow();
  RedrawFormCanvas();
  return true;
}

void FormDesigner::NewFormFromMenu() { createNewForm({}, nullptr); }

// The file is read and parsed before a source is made, so a file that cannot be opened leaves the
// open sources as they were.
bool FormDesigner::OpenFormFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (host_.showMessage)
      host_.showMessage("Tarnwick", Language("FileStuff", "LoadError") + "\r\n" + fileName, 16);
    return false;
  }
  const FormDesignerSettings settings = host_.settings ? host_.settings() : FormDesignerSettings{};
  form::ReaderOptions options;
  options.skin = settings.skin;
  options.fileName = fileName;
  const form::ReadResult read = form::ReadFormBytes(file.readAll(), state_, options);
  return createNewForm(fileName, &read);
}

// Returns 1 when saved, 0 when the source has no form or the write failed, and -1 when the user
// turned down the switch to design view. error is filled only for a failed write.
int FormDesigner::SaveFormFile(SourceFile& source, const QString& fileName, QString& error) {
  form::FormRecord* f = formOf(&source);
  if (!f) return 0;
  // The file is written from the record, so code typed in the editor must be parsed back into it
  // first.
  if (f->codeview && &source == ActiveSource && !SwitchFormView()) return -1;
  f = formOf(&source);
  const FormDesignerSettings settings = host_.settings ? host_.settings() : FormDesignerSettings{};
  form::WriterOptions options;
  options.skin = settings.skin;
  options.eventProcedure = settings.eventProcedure;
  const QByteArray bytes = form::FormFileBytes(form::WriteFormCode(*f, options), f->byteOrderMark);
  std::string why;
  if (!os::writeFileAtomic(fileName.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), &why)) {
    error = QString::fromStdString(why);
    return 0;
  }
  // Reached only after a successful write: a failed one keeps the old name and the modified mark.
  f->filename = fileName;
  f->modified = false;
  source.FileName = fileName;
  return 1;
}

void FormDesigner::CloseForm(SourceFile& source) {
  form::FormRecord* f = formOf(&source);
  if (!f) return;
  // Must be found out before source.Form is cleared, as formOf would then give null for the active
  // source.
  const bool shown = f == formOf(ActiveSource);
  int index = -1;
  for (int i = 0; i < int(state_.Forms.size()); ++i)
    if (&state_.Forms[i] == f) index = i;
  // Cleared first, so that reshapeForms does not note a link to the record about to go.
  source.Form = nullptr;
  if (index >= 0) {
    removedForm_ = index;
    reshapeForms([&] { state_.Forms.erase(state_.Forms.begin() + index); });
    removedForm_ = -1;
  }
  if (shown && qv::IsGadget(GADGET_Form)) {
    qv::HideGadget(GADGET_Form, true);
    bindCodeKeys(true);
  }
}

// Returns true when the view changed. Going to code writes the record into the editor; going back
// parses the text and can be refused by the user, which leaves the code view as it is.
bool FormDesigner::SwitchFormView() {
  form::FormRecord* f = formOf(ActiveSource);
  if (!f) return false;
  if (!f->codeview) {
    qv::HideGadget(GADGET_Form, true);
    if (host_.showEditor) host_.showEditor(ActiveSource->EditorGadget, true);
    RegenerateFormSource(0);
    if (host_.focusEditor) host_.focusEditor(ActiveSource->EditorGadget);
    f->codeview = true;
    // The view is kept on both the record and the source; ShowFormDesignView sets the two back
    // together.
    ActiveSource->FormCodeView = 1;
    bindCodeKeys(true);
  } else {
    if (!ShowFormDesignView()) return false;
    bindCodeKeys(false);
  }
  if (host_.resizeMainWindow) host_.resizeMainWindow();
  if (host_.updateMenuStates) host_.updateMenuStates();
  return true;
}

// Parses the editor's text into a fresh record that replaces the old one. The key bindings are
// left to the callers.
bool FormDesigner::ShowFormDesignView() {
  SourceFile* s = ActiveSource;
  form::FormRecord* f = formOf(s);
  if (!f) return false;
  const FormDesignerSettings settings = host_.settings ? host_.settings() : FormDesignerSettings{};
  form::ReaderOptions options;
  options.skin = settings.skin;
  options.fileName = f->filename;
  const QString text = host_.editorText ? host_.editorText(s->EditorGadget) : QString();
  form::ReadResult read = form::ReadFormCode(text, state_, options);
  // Code the reader does not take would be lost without a word: ask first.
  if (read.dropped > 0 && host_.showMessage) {
    const QString question =
        LanguagePattern("Form", "DroppedStatements", "%count%", QString::number(read.dropped));
    // Any answer but 6 stops here, before the record or the view is touched.
    if (host_.showMessage("Tarnwick", question, 36) != 6) return false;
  }
  // The text does not carry these three, so they are taken over from the old record; a mere switch
  // of view thus leaves the record's modified flag as it was. The move then fills the same slot in
  // state_.Forms, which keeps source->Form valid.
  read.form.filename = f->filename;
  read.form.byteOrderMark = f->byteOrderMark;
  read.form.modified = f->modified;
  // Ids are new after a read: the old steps refer to gadgets that are gone.
  *f = std::move(read.form);
  f->codeview = false;
  s->FormCodeView = 0;
  for (form::FormGadget& g : f->gadgets) g.selected = false;
  if (host_.showEditor) host_.showEditor(s->EditorGadget, false);
  qv::HideGadget(GADGET_Form, false);
  qv::SetActiveGadget(GADGET_Form_Canvas);
  redrawPending_ = true;
  RedrawFormCanvas();
  return true;
}

// Writes the record over the editor's whole text. With 0 the code is not standalone and the source
// is scanned again; any other value asks for standalone code, without a scan.
void FormDesigner::RegenerateFormSource(int switchToDesign) {
  SourceFile* s = ActiveSource;
  form::FormRecord* f = formOf(s);
  if (!f) return;
  if (switchToDesign && f->codeview) {
    // The text may be newer than the record, so it is parsed first; if the user refuses, nothing
    // is overwritten.
    if (!ShowFormDesignView()) return;
    bindCodeKeys(false);
    if (host_.resizeMainWindow) host_.resizeMainWindow();
  }
  const FormDesignerSettings settings = host_.settings ? host_.settings() : FormDesignerSettings{};
  form::WriterOptions options;
  options.skin = settings.skin;
  options.eventProcedure = settings.eventProcedure;
  options.standalone = switchToDesign != 0;
  if (host_.replaceEditorText) host_.replaceEditorText(s->EditorGadget, form::WriteFormCode(*f, options));
  if (host_.setSourceModified) host_.setSourceModified(1);
  if (!switchToDesign && host_.rescan) host_.rescan(*s);
}

// Item 49 switches the view and 50 duplicates, the same number the canvas popups use for
// Duplicate.
void FormDesigner::FormMenuCommand(int item) {
  if (item == 49) {
    SwitchFormView();
  } else if (item == 50) {
    form::FormRecord* f = ShownForm();
    if (f && clipboard_.Duplicate(*f, state_, context().skin)) {
      setFormModified();
      redrawPending_ = true;
    }
  }
  if (redrawPending_) RedrawFormCanvas();
}

void FormDesigner::setFormModified() {
  if (form::FormRecord* f = formOf(ActiveSource)) f->modified = true;
  if (host_.setSourceModified) host_.setSourceModified(1);
}

// Must follow each call into editor_: the flags stay set until cleared here, and would otherwise
// be acted on again at the next event.
void FormDesigner::afterEdit() {
  if (editor_.modified) setFormModified();
  if (editor_.sizeChanged) updateFormScrollBars(false);
  if (editor_.redraw || editor_.modified) redrawPending_ = true;
  editor_.clearResults();
}

void FormDesigner::canvasEvents(int type) {
  form::FormRecord* f = ShownForm();
  if (!f) return;
  const int mx = qv::GetGadgetAttribute(GADGET_Form_Canvas, qv::AttributeMouseX);
  const int my = qv::GetGadgetAttribute(GADGET_Form_Canvas, qv::AttributeMouseY);
  const int mods = qv::GetGadgetAttribute(GADGET_Form_Canvas, qv::AttributeModifiers);
  const form::EditContext c = context();
  switch (type) {
    case qv::EventTypeRightClick: {
      // Only opens the menu. The chosen item comes back as a menu event of the main window,
      // through FormDesignerEvents.
      const int menu = editor_.ContextMenu(*f, mx, my, c);
      qv::DisplayPopupMenu(menu, WINDOW_Main);
      break;
    }
    case qv::EventTypeMouseMove:
      // Called for every move, with or without a drag, since Drag also tells which cursor fits the
      // point.
      qv::SetGadgetAttribute(GADGET_Form_Canvas, qv::AttributeCursor, cursorShape(editor_.Drag(*f, mx, my, c)));
      break;
    case qv::EventTypeLeftButtonDown: editor_.Press(*f, mx, my, mods, c); break;
    case qv::EventTypeLeftButtonUp: editor_.Release(*f, c); break;
    case qv::EventTypeMouseWheel: {
      const int delta = qv::GetGadgetAttribute(GADGET_Form_Canvas, qv::AttributeWheelDelta);
      // At scrolly 40 a delta of 1 asks for 30 and a delta of -1 for 50. The position is then read
      // back from the bar, so the form follows what the bar accepted. With the bar hidden the form
      // fits, and the position is 0.
      int y = f->scrolly - delta * 10;
      if (qv::IsGadget(GADGET_Form_ScrollV) && !qv::IsGadgetHidden(GADGET_Form_ScrollV)) {
        qv::SetGadgetState(GADGET_Form_ScrollV, y);
        y = qv::GetGadgetState(GADGET_Form_ScrollV);
      } else {
        y = 0;
      }
      if (y != f->scrolly) f->scrolly = y, redrawPending_ = true;
      break;
    }
    case qv::EventTypeKeyDown: {
      const int key = qv::GetGadgetAttribute(GADGET_Form_Canvas, qv::AttributeKey);
      editor_.Key(*f, key, mods, c);
      // The arrow keys, 37 to 40, give the focus back to the canvas so that the next press arrives
      // here too.
      if (key >= form::kKeyLeft && key <= form::kKeyDown) qv::SetActiveGadget(GADGET_Form_Canvas);
      break;
    }
    default: break;
  }
  afterEdit();
}

void FormDesigner::popupCommand(int item) {
  form::FormRecord* f = ShownForm();
  if (!f) return;
  if (item == 124 || item == 134) return;  // the items and columns editors come with their own windows
  editor_.PopupCommand(*f, item, context());
  afterEdit();
}

// Handlers mostly just set redrawPending_, so one event leads to a single drawing at the end
// however many things it changed.
void FormDesigner::FormDesignerEvents(int event, int gadget, int type) {
  if (!created_) return;
  if (event == qv::GadgetEvent) {
    if (gadget == GADGET_Form_Canvas) canvasEvents(type);
    // The test for a shown form is needed because the assignment dereferences it, and in code view
    // there is none.
    if ((gadget == GADGET_Form_ScrollH || gadget == GADGET_Form_ScrollV) && ShownForm()) {
      (gadget == GADGET_Form_ScrollH ? ShownForm()->scrollx : ShownForm()->scrolly) = qv::GetGadgetState(gadget);
      redrawPending_ = true;
    }
    if (gadget == GADGET_Form_Canvas && type == qv::EventTypeResize) redrawPending_ = true;
  } else if (event == qv::MenuEvent && qv::EventWindow() == WINDOW_Main) {
    const int item = qv::EventMenu();
    // Takes only the items that act through editor_ or its popup target; Cut, Copy, Paste and
    // Duplicate from the same menus (20, 21, 22, 50) are passed over here.
    if (item == 124 || item == 125 || (item >= 130 && item <= 134)) popupCommand(item);
  }
  if (redrawPending_) RedrawFormCanvas();
}

// An undo is itself a change, so the form is marked modified. The step may have altered the
// window's size, hence the new scroll bars. With nothing to undo, no mark is set.
void FormDesigner::FormUndo() {
  if (form::FormRecord* f = ShownForm(); f && form::FormUndo(*f, context().skin)) {
    setFormModified();
    updateFormScrollBars(false);
    RedrawFormCanvas();
  }
}

void FormDesigner::FormRedo() {
  if (form::FormRecord* f = ShownForm(); f && form::FormRedo(*f, context().skin)) {
    setFormModified();
    updateFormScrollBars(false);
    RedrawFormCanvas();
  }
}

void FormDesigner::FormDesignerCopy() {
  if (form::FormRecord* f = ShownForm()) clipboard_.Copy(*f);
}

void FormDesigner::FormDesignerCut() {
  form::FormRecord* f = ShownForm();
  if (!f) return;
  const size_t before = f->gadgets.size();
  clipboard_.Cut(*f, context().skin);
  // A changed gadget count is the sign that something was cut; an empty cut leaves the form
  // unmarked.
  if (f->gadgets.size() != before) {
    setFormModified();
    RedrawFormCanvas();
  }
}

void FormDesigner::FormDesignerPaste() {
  form::FormRecord* f = ShownForm();
  if (f && clipboard_.Paste(*f, state_, context().skin)) {
    setFormModified();
    RedrawFormCanvas();
  }
}

void FormDesigner::ResizeFormArea(int x, int y, int width, int height) {
  if (!created_ || !qv::IsGadget(GADGET_Form)) return;
  // Stored first, because updateFormScrollBars works from these two. An area of 800 by 600 leaves
  // a canvas of 782 by 582, and a tiny area still leaves 1 by 1.
  areaW_ = width, areaH_ = height;
  qv::ResizeGadget(GADGET_Form, x, y, width, height);
  updateFormScrollBars(true);
  qv::ResizeGadget(GADGET_Form_Canvas, 0, 0, std::max(width - kBarSize, 1), std::max(height - kBarSize, 1));
  redrawPending_ = true;
  RedrawFormCanvas();
}

// Shows or hides the designer without changing the form's view flag; the code keys change along
// with it.
void FormDesigner::ShowFormArea(bool show) {
  if (!created_ || !qv::IsGadget(GADGET_Form)) return;
  qv::HideGadget(GADGET_Form, !show);
  bindCodeKeys(!show);
  if (show) {
    qv::SetActiveGadget(GADGET_Form_Canvas);
    redrawPending_ = true;
    RedrawFormCanvas();
  }
}

// Compares the drawn window, frame and margins included, with the canvas. In the Windows skin a
// form 600 wide needs 636, so the horizontal bar shows when the area is narrower than 654. Without
// a shown form both bars are hidden.
void FormDesigner::updateFormScrollBars(bool) {
  form::FormRecord* f = ShownForm();
  int W = 0, H = 0;
  const int skin = context().skin;
  if (f) {
    const form::FrameValues v = form::FrameValuesFor(*f, skin);
    if (skin == form::SkinMac) W = f->width + 20, H = f->height + v.TitleHeight + v.MenuHeight + v.ToolbarHeight + 20;
    else if (skin == form::SkinWindows) W = f->width + 36, H = f->height + v.TitleHeight + 28;
    else W = f->width + 20, H = f->height + v.TitleHeight + 20;
  }
  const int cw = std::max(areaW_ - kBarSize, 1), ch = std::max(areaH_ - kBarSize, 1);
  auto bar = [&](int gadget, bool needed, int x, int y, int w, int h, int maximum, int page, int position) {
    if (!qv::IsGadget(gadget)) return;
    qv::HideGadget(gadget, !needed);
    if (!needed) return;
    qv::ResizeGadget(gadget, x, y, w, h);
    // Range and page go in before the position, so that the position is set against the new range.
    qv::SetGadgetAttribute(gadget, qv::AttributeMaximum, maximum);
    qv::SetGadgetAttribute(gadget, qv::AttributePageLength, page);
    qv::SetGadgetState(gadget, position);
  };
  // Both tests leave out the bar strip in any case, so one bar appearing cannot make the other
  // necessary.
  const bool needH = f && areaW_ - kBarSize < W, needV = f && areaH_ - kBarSize < H;
  // With its bar gone the user could not scroll back, so the form returns to the origin.
  if (f && !needH) f->scrollx = 0;
  if (f && !needV) f->scrolly = 0;
  bar(GADGET_Form_ScrollH, needH, 0, areaH_ - kBarSize, areaW_ - kBarSize, kBarSize, W, cw, f ? f->scrollx : 0);
  bar(GADGET_Form_ScrollV, needV, areaW_ - kBarSize, 0, kBarSize, areaH_ - kBarSize, H, ch, f ? f->scrolly : 0);
  redrawPending_ = true;
}

void FormDesigner::RedrawFormCanvas() {
  // Cleared before anything else, so a call that finds no canvas also uses up the request.
  redrawPending_ = false;
  if (!created_ || !qv::IsGadget(GADGET_Form_Canvas)) return;
  // Times the drawing for the pause at the end: one that took 10 ms is followed by 15 ms of sleep,
  // one of 40 ms by none.
  QElapsedTimer clock;
  clock.start();
  form::FormRecord* f = ShownForm();
  const int w = std::max(qv::GadgetWidth(GADGET_Form_Canvas), 1), h = std::max(qv::GadgetHeight(GADGET_Form_Canvas), 1);
  if (f) {
    if (qv::ImageWidth(kBackingImage) != w || qv::ImageHeight(kBackingImage) != h) qv::CreateImage(kBackingImage, w, h, 24, 0);
    const FormDesignerSettings s = host_.settings ? host_.settings() : FormDesignerSettings{};
    form::RenderSettings r;
    r.skin = s.skin;
    r.look = s.look;
    r.grid = s.grid;
    r.gridSize = std::max(1, s.gridSize);
    form::RenderEdit edit;
    // Hands the rectangle being drawn for a new gadget to the renderer, so it is part of the same
    // picture as the form.
    edit.creating = editor_.CreatingGadget;
    edit.band = editor_.NewGadgetRect;
    renderer_.formFolder = QFileInfo(f->filename).path();
    if (QImage* image = qv::imageObject(kBackingImage)) renderer_.Render(*f, *image, r, edit);
    if (qv::StartDrawing(qv::CanvasOutput(GADGET_Form_Canvas))) {
      qv::DrawImage(kBackingImage, 0, 0);
      qv::StopDrawing();
    }
    ++redraws;
  }
  // A stream of mouse moves must leave the GUI thread time for everything else.
  if (clock.elapsed() < 35) QThread::msleep(15);
}

// The renderer takes the skin first. Frame heights differ by skin, so the scroll bars are worked
// out again before the redraw.
void FormDesigner::ApplyFormSkinMetrics() {
  const FormDesignerSettings s = host_.settings ? host_.settings() : FormDesignerSettings{};
  renderer_.ApplySkin(s.skin);
  if (created_) {
    updateFormScrollBars(false);
    RedrawFormCanvas();
  }
}

// Describes the active form in either view, as text. The keys are the three that bindCodeKeys
// handles, so the dump also shows whether they are bound. undoindex counts from 0: an index of 1
// with three steps reads "2 of 3", and -1 reads "0 of 3".
QString FormDesigner::ActiveFormDump() {
  form::FormRecord* f = formOf(ActiveSource);
  if (!f) return {};
  QString keys;
  for (int key : {13, 9, 9 | qv::ShortcutShift}) keys += ' ' + QString::number(qv::KeyboardShortcutItem(WINDOW_Main, key));
  QString selected;
  for (const form::FormGadget& g : f->gadgets)
    if (g.selected) selected += ' ' + g.name;
  return form::DumpForm(*f) + "view = " + (f->codeview ? "code" : "design") + "\nkeys =" + keys + "\nselected =" +
         selected + "\nundo = " + QString::number(f->undoindex + 1) + " of " + QString::number(f->undo.size()) +
         "\nscroll = " + QString::number(f->scrollx) + " " + QString::number(f->scrolly) + "\n";
}

}  // namespace tw::ide
