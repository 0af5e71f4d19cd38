// Opening a dialog from its description and the operations of the open dialog.
#include "dialogwindow.h"

#include "dialogelements.h"
#include "dialogmetrics.h"
#include "qv.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tw::ide {
namespace {

// Descriptions nest a few levels; a deeper one is no built-in description.
constexpr int kMaxDepth = 64;

// State of one build, passed by reference through the recursion so that all levels advance the
// same cursor. OpenDialogWindow() goes on reading from that cursor once the tree is built.
struct Builder {
  DialogCursor cursor;
  int owner = 0;
  int depth = 0;
};

std::unique_ptr<DialogElement> makeElement(Builder& b, DialogRecord r) {
  switch (r.type) {
    case DialogKindWindow: return std::make_unique<DialogWindowElement>(std::move(r), b.owner);
    case DialogKindButton:
    case DialogKindCheckBox:
    case DialogKindImage:
    case DialogKindOption:
    case DialogKindComboBox:
    case DialogKindText:
    case DialogKindString:
    case DialogKindExplorerCombo:
    case DialogKindShortcutGadget:
    case DialogKindImageButton:
    case DialogKindHyperLink: return std::make_unique<DialogGadget>(std::move(r));
    case DialogKindListView: return std::make_unique<DialogListGadget>(std::move(r));
    case DialogKindListIcon:
    case DialogKindTree:
    case DialogKindEditor:
    case DialogKindScintilla:
    case DialogKindScrollBar:
    case DialogKindProgressBar:
    case DialogKindExplorerList:
    case DialogKindExplorerTree:
    case DialogKindTrackBar: return std::make_unique<DialogSizedGadget>(std::move(r));
    case DialogKindContainer: return std::make_unique<DialogContainer>(std::move(r));
    case DialogKindPanel: return std::make_unique<DialogPanel>(std::move(r));
    case DialogKindTab: {
      // The last stack entry is taken as the tab's panel, and its counter hands out consecutive
      // tab indexes. With an empty stack the tab gets panel 0 and index 0.
      auto& stack = dialogPanelStack();
      int panel = 0, index = 0;
      if (!stack.empty()) {
        panel = stack.back().panel;
        index = stack.back().tabs++;
      }
      return std::make_unique<DialogTab>(std::move(r), panel, index);
    }
    case DialogKindScrollArea: return std::make_unique<DialogScrollArea>(std::move(r));
    case DialogKindFrame: return std::make_unique<DialogFrame>(std::move(r));
    case DialogKindSplitter: return std::make_unique<DialogSplitter>(std::move(r));
    case DialogKindVerticalBox:
    case DialogKindHorizontalBox: return std::make_unique<DialogBox>(std::move(r));
    case DialogKindMultiBox: return std::make_unique<DialogMultiBox>(std::move(r));
    case DialogKindSingleBox: return std::make_unique<DialogSingleBox>(std::move(r));
    case DialogKindGridBox: return std::make_unique<DialogGridBox>(std::move(r));
    // Types without a case of their own still become an element, so their children are read and
    // the cursor stays in step with the data.
    default: return std::make_unique<DialogEmpty>(std::move(r));
  }
}

// The element whose record starts at the cursor, with its subtree; leaves the cursor behind
// the element's closing -1.
std::unique_ptr<DialogElement> BuildDialogElement(Builder& b) {
  // Null means too few bytes were left for a record; the caller's loop then stops adding children.
  DialogRecord r;
  if (!b.cursor.readRecord(r)) return nullptr;
  std::unique_ptr<DialogElement> element = makeElement(b, std::move(r));
  ++b.depth;
  while (!b.cursor.atEnd() && b.cursor.peek() != -1) {
    const int type = b.cursor.peek();
    // Items and columns are not tree nodes. They go to the element as plain records, and each is
    // followed directly by its own closing -1, with no children between.
    if (type == DialogKindItem || type == DialogKindColumn) {
      DialogRecord item;
      if (!b.cursor.readRecord(item)) break;
      element->AddItem(item);
      b.cursor.readInt();  // the item's closing -1
      continue;
    }
    // The root is built at depth 1, so an element at depth 64 gets no child elements. This bounds
    // the recursion.
    if (b.depth >= kMaxDepth) break;
    std::unique_ptr<DialogElement> child = BuildDialogElement(b);
    if (!child) break;
    element->AddChild(std::move(child));
  }
  --b.depth;
  b.cursor.readInt();
  // Runs once the children are all attached, and before the attributes below disable, hide or fold
  // the element.
  element->FinishChildren();
  // Elements with gadget number 0 have nothing to disable or hide here.
  if (element->gadget) {
    if (GetDialogAttribute(element->record, "DISABLED").toUpper() == "YES") qv::DisableGadget(element->gadget, true);
    if (GetDialogAttribute(element->record, "INVISIBLE").toUpper() == "YES") qv::HideGadget(element->gadget, true);
  }
  // Folding is applied outside the gadget test, so an element without a gadget of its own can be
  // folded too.
  if (GetDialogAttribute(element->record, "FOLDED").toUpper() == "YES") {
    element->folded = 1;
    element->SetHidden(1);
  }
  return element;
}

bool resizable(const DialogRecord& r) { return r.flags & 0x40000; }
bool maximizable(const DialogRecord& r) { return r.flags & 0x10000; }
bool forceSize(const DialogRecord& r) { return GetDialogAttribute(r, "FORCESIZE").toUpper() == "YES"; }

}  // namespace

std::unique_ptr<DialogWindow> OpenDialogWindow(std::span<const std::uint8_t> description, int owner,
                                               WindowGeometry* geometry) {
  DialogCursor probe(description);
  // A separate cursor looks at the first type before anything is built, so a description of
  // another kind, or an empty one, returns without creating an element.
  if (probe.peek() != DialogKindWindow) return nullptr;
  Builder b{DialogCursor(description), owner, 0};
  // The stack is shared between builds; an entry left from an earlier one would be taken as the
  // panel of a tab in this dialog.
  dialogPanelStack().clear();
  std::unique_ptr<DialogElement> built = BuildDialogElement(b);
  auto* root = dynamic_cast<DialogWindowElement*>(built.get());
  if (!root || !root->window) return nullptr;
  std::unique_ptr<DialogWindow> dialog(new DialogWindow);
  // Ownership of the whole tree passes to the dialog. The cast is sound because the dynamic_cast
  // above succeeded, and root keeps pointing at the same object.
  dialog->root_.reset(static_cast<DialogWindowElement*>(built.release()));
  dialog->window_ = root->window;
  const int window = root->window;

  // Shortcuts follow the window's closing -1 as flat groups of three integers: the type, the key
  // and the event. The first other value, or the end of the bytes, stops the loop.
  while (b.cursor.peek() == DialogKindShortcut) {
    b.cursor.readInt();
    const int key = b.cursor.readInt();
    const int event = b.cursor.readInt();
    qv::AddKeyboardShortcut(window, key, event);
  }

  int w = 0, h = 0;
  // The request must be known before placing, as it is the starting size and the lower limit under
  // FORCESIZE.
  root->RequestSize(w, h);
  DialogOpening opening;
  opening.requestWidth = w;
  opening.requestHeight = h;
  opening.resizable = resizable(root->record);
  opening.maximizable = maximizable(root->record);
  opening.forceSize = forceSize(root->record);
  DialogMetrics& m = dialogMetrics();
  m.ScreenSize(opening.screenWidth, opening.screenHeight);
  m.TitledWindowFrame(opening.frameWidth, opening.frameHeight);
  // These are full screen rectangles, without deducting panels or docks.
  for (QScreen* s : QGuiApplication::screens()) opening.desktops.push_back(s->geometry());
  const DialogPlace place = PlaceOpeningDialog(geometry, opening);
  // The normal rectangle is set even when the dialog is maximised next. In that case the layout
  // uses the size the window reports after the state change, not the one in place.
  qv::ResizeWindow(window, place.x, place.y, place.width, place.height);
  if (place.maximize) {
    qv::SetWindowState(window, qv::WindowMaximized);
    root->Resize(0, 0, qv::WindowWidth(window), qv::WindowHeight(window));
  } else {
    root->Resize(0, 0, place.width, place.height);
  }
  if (GetDialogAttribute(root->record, "DISABLED").toUpper() == "YES") qv::DisableWindow(window, true);
  // Comes last, so the dialog is shown with its layout already done.
  if (GetDialogAttribute(root->record, "INVISIBLE").toUpper() != "YES") qv::HideWindow(window, false);
  return dialog;
}

// The defaulted destructor stores no geometry, so Close() has to run before the object is dropped.
// An already empty pointer is accepted.
void CloseDialog(std::unique_ptr<DialogWindow>& dialog, WindowGeometry* geometry) {
  if (!dialog) return;
  dialog->Close(geometry);
  dialog.reset();
}

// Defined here because deleting root_ needs the complete DialogWindowElement type, which the
// header only declares.
DialogWindow::~DialogWindow() = default;

DialogElement* DialogWindow::Root() const { return root_.get(); }

// 0 is returned for an unknown name and also for an element that has no gadget, so it does not
// prove that the name is missing.
int DialogWindow::Gadget(const QString& name) const {
  if (!root_) return 0;
  DialogElement* e = root_->FindByName(name.toUpper());
  return e ? e->gadget : 0;
}

// The flag is set before FoldedHere() is asked, since that check includes the element itself.
// Unfolding an element inside a folded one only clears its own flag; it stays hidden until the
// outer one opens. The layout is redone in either case, because a folded element asks for no
// space.
void DialogWindow::Fold(const QString& name, int state) {
  if (!root_) return;
  DialogElement* e = root_->FindByName(name.toUpper());
  if (!e) return;
  e->folded = state;
  if (state) e->SetHidden(state);
  else if (!e->FoldedHere()) e->SetHidden(0);
  SizeUpdate();
}

// Changes texts only. Where a new language needs other widths, SizeUpdate() has to follow.
void DialogWindow::LanguageUpdate() {
  if (!root_) return;
  qv::SetWindowTitle(window_, DialogElementText(root_->record));
  root_->UpdateText();
}

// Lays the dialog out again after its contents changed. A fixed-size window takes the new request,
// while a resizable or maximised one keeps its size unless FORCESIZE asks for more.
void DialogWindow::SizeUpdate() {
  if (!root_) return;
  int w = 0, h = 0;
  root_->RequestSize(w, h);
  const bool maximized = qv::GetWindowState(window_) == qv::WindowMaximized;
  if (maximized || resizable(root_->record)) {
    const int iw = qv::WindowWidth(window_), ih = qv::WindowHeight(window_);
    // With a request of 400 x 350 in a window of 500 x 300, FORCESIZE gives 500 x 350; without it
    // the size stays 500 x 300. A maximised window is not resized itself, only its layout uses the
    // larger size.
    if (forceSize(root_->record)) {
      w = std::max(w, iw);
      h = std::max(h, ih);
      if (!maximized) qv::ResizeWindow(window_, qv::Ignore, qv::Ignore, w, h);
    } else {
      w = iw;
      h = ih;
    }
  } else {
    qv::ResizeWindow(window_, qv::Ignore, qv::Ignore, w, h);
  }
  root_->Resize(0, 0, w, h);
}

// The opposite direction to SizeUpdate(): the window's present size is given and the elements are
// fitted to it, without asking for their request.
void DialogWindow::ResizeToWindow() {
  if (root_) root_->Resize(0, 0, qv::WindowWidth(window_), qv::WindowHeight(window_));
}

void DialogWindow::Close(WindowGeometry* geometry) {
  if (!root_) return;
  // State and place are read while the window still exists. For a minimised window the numbers are
  // collected too, but RememberClosingDialog() drops them.
  if (geometry) {
    DialogClosing c;
    const int state = qv::GetWindowState(window_);
    c.minimized = state == qv::WindowMinimized;
    c.maximized = state == qv::WindowMaximized;
    c.x = qv::WindowX(window_);
    c.y = qv::WindowY(window_);
    c.width = qv::WindowWidth(window_);
    c.height = qv::WindowHeight(window_);
    RememberClosingDialog(*geometry, c);
  }
  // The window frees its gadgets; the elements go after it, so none touches a freed gadget.
  qv::CloseWindow(window_);
  // An empty root_ is what the other operations test, so a second Close() returns at once.
  root_.reset();
  window_ = 0;
}

}  // namespace tw::ide
