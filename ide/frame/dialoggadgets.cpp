// The dialog engine's gadget factory: the only place where record flags become window-layer
// options, by one table per kind.
#include "dialogelements.h"

#include "qv.h"
#include "scintilla.h"

#include <cstdint>

namespace tw::ide {
namespace {

struct FlagRow {
  int kind;             // record type
  std::uint32_t value;  // the record bits, all of which must be set
  std::uint32_t option; // the window layer's option
};

// The values match those kFlagNames in the dialog compiler writes, so a change here needs the same
// change there. Its "centered" flag, 1, has no row and gives no option.
const FlagRow kWindowFlags[] = {
    {DialogKindWindow, 0xC00000, qv::WindowTitleBar},
    {DialogKindWindow, 0x80000, qv::WindowSystemMenu},
    {DialogKindWindow, 0x40000, qv::WindowSizeGadget},
    {DialogKindWindow, 0x20000, qv::WindowMinimizeGadget},
    {DialogKindWindow, 0x10000, qv::WindowMaximizeGadget},
    {DialogKindWindow, 0x10000000, qv::WindowInvisible},
};

// The same number means different things by kind: 2 is right alignment for a text but numeric for
// a string. The combo box value 66 is two bits, 64 + 2, so a record with 2 alone does not become
// editable.
const FlagRow kGadgetFlags[] = {
    {DialogKindText, 1, qv::TextCenter},
    {DialogKindText, 2, qv::TextRight},
    {DialogKindText, 0x20000, qv::TextBorder},
    {DialogKindString, 2, qv::StringNumeric},
    {DialogKindEditor, 1, qv::EditorReadOnly},
    {DialogKindHyperLink, 1, qv::HyperLinkUnderline},
    {DialogKindComboBox, 66, qv::ComboBoxEditable},
    {DialogKindContainer, 1, qv::ContainerFlat},
    {DialogKindContainer, 2, qv::ContainerRaised},
    {DialogKindContainer, 4, qv::ContainerSingle},
    {DialogKindContainer, 8, qv::ContainerDouble},
    {DialogKindSplitter, 1, qv::SplitterVertical},
    {DialogKindSplitter, 2, qv::SplitterSeparator},
    {DialogKindListIcon, 1, qv::ListIconCheckBoxes},
    {DialogKindListIcon, 2, qv::ListIconMultiSelect},
    {DialogKindListIcon, 4, qv::ListIconGridLines},
    {DialogKindListIcon, 8, qv::ListIconFullRowSelect},
    {DialogKindListIcon, 16, qv::ListIconAlwaysShowSelection},
    {DialogKindCheckBox, 4, qv::CheckBoxThreeState},
    {DialogKindButton, 4096, qv::ButtonToggle},
    {DialogKindExplorerList, 2, qv::ExplorerMultiSelect},
};

// Container flags 5, for example, match the rows for 1 and 4 and give ContainerFlat |
// ContainerSingle. Record bits without a row are dropped, and a row with value 0 would match every
// record of its kind.
template <std::size_t N>
std::uint32_t options(const FlagRow (&table)[N], int kind, int flags) {
  std::uint32_t out = 0;
  for (const FlagRow& row : table)
    if (row.kind == kind && (std::uint32_t(flags) & row.value) == row.value) out |= row.option;
  return out;
}

// With -1 the window layer picks the number, so later calls must use the returned gadget or
// window, not this argument. Other numbers, 0 included, pass through.
int number(const DialogRecord& r) { return r.number == -1 ? qv::Any : r.number; }

int attribute(const DialogRecord& r, const char* name, int defaultValue) {
  return DialogAttributeNumber(r, name, defaultValue);
}

}  // namespace

int CreateDialogWindow(const DialogRecord& r, const QString& title, int owner) {
  // Made invisible, with a title bar, system menu and close button unless CLOSEBUTTON says no.
  int flags = r.flags | 0x10000000;
  // Any value but NO, in upper or lower case, adds 0xC00000 and 0x80000, the title bar and system
  // menu. NO adds nothing, but it does not clear bits the record sets itself.
  if (GetDialogAttribute(r, "CLOSEBUTTON").toUpper() != "NO") flags |= 0xC80000;
  std::uint32_t o = options(kWindowFlags, DialogKindWindow, flags);
  // Tested on the merged flags, so a record that sets 0x80000 itself does not get this option even
  // with CLOSEBUTTON set to NO.
  if (!(flags & 0x80000)) o |= qv::WindowNoCloseButton;
  const int window = qv::OpenWindow(number(r), 0, 0, 0, 0, title, o, owner > 0 ? owner : qv::Any);
  // Gadgets are made in the current gadget list, so the new window's list has to be current before
  // its children are built.
  if (window) qv::UseGadgetList(window);
  return window;
}

int CreateDialogSplitterGadget(const DialogRecord& r, int first, int second) {
  if (!first || !second) return 0;
  return qv::SplitterGadget(number(r), 0, 0, 0, 0, first, second, options(kGadgetFlags, DialogKindSplitter, r.flags));
}

// Gadgets start at position and size 0 and get their real place later, through the element's
// Resize.
int CreateDialogGadget(const DialogRecord& r, const QString& text) {
  const int n = number(r);
  const std::uint32_t o = options(kGadgetFlags, r.type, r.flags);
  switch (r.type) {
    case DialogKindButton: return qv::ButtonGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindCheckBox: return qv::CheckBoxGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindImage: return qv::ImageGadget(n, 0, 0, 0, 0, 0, o);
    case DialogKindOption: return qv::OptionGadget(n, 0, 0, 0, 0, text);
    case DialogKindListView: return qv::ListViewGadget(n, 0, 0, 0, 0, o);
    case DialogKindListIcon: return qv::ListIconGadget(n, 0, 0, 0, 0, text, 300, o);
    case DialogKindTree: return qv::TreeGadget(n, 0, 0, 0, 0, o);
    case DialogKindContainer: return qv::ContainerGadget(n, 0, 0, 0, 0, o);
    case DialogKindComboBox: return qv::ComboBoxGadget(n, 0, 0, 0, 0, o);
    case DialogKindText: return qv::TextGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindString: return qv::StringGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindPanel: return qv::PanelGadget(n, 0, 0, 0, 0);
    case DialogKindScrollArea:
      return qv::ScrollAreaGadget(n, 0, 0, 0, 0, attribute(r, "INNERWIDTH", 0), attribute(r, "INNERHEIGHT", 0),
                                  attribute(r, "STEP", 10), o);
    case DialogKindFrame: return qv::FrameGadget(n, 0, 0, 0, 0, text);
    case DialogKindEditor: {
      const int g = qv::EditorGadget(n, 0, 0, 0, 0, o);
      // EditorGadget takes no text argument, so the text is set afterwards, and only if the gadget
      // exists. hasText tells a record with an empty text from one with none.
      if (g && r.hasText) qv::SetGadgetText(g, text);
      return g;
    }
    case DialogKindScintilla: return qv::ScintillaGadget(n, 0, 0, 0, 0);
    case DialogKindScrollBar:
      return qv::ScrollBarGadget(n, 0, 0, 0, 0, attribute(r, "MIN", 0), attribute(r, "MAX", 100), attribute(r, "PAGE", 10), o);
    case DialogKindProgressBar:
      return qv::ProgressBarGadget(n, 0, 0, 0, 0, attribute(r, "MIN", 0), attribute(r, "MAX", 100), o);
    case DialogKindExplorerList: return qv::ExplorerListGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindExplorerTree: return qv::ExplorerTreeGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindExplorerCombo: return qv::ExplorerComboGadget(n, 0, 0, 0, 0, text, o);
    case DialogKindShortcutGadget: return qv::ShortcutGadget(n, 0, 0, 0, 0, 0);
    case DialogKindImageButton: return qv::ButtonImageGadget(n, 0, 0, 0, 0, 0, o);
    // Without MAX a track bar ends at 10, where the scroll bar and progress bar end at 100.
    case DialogKindTrackBar: return qv::TrackBarGadget(n, 0, 0, 0, 0, attribute(r, "MIN", 0), attribute(r, "MAX", 10), o);
    case DialogKindHyperLink:
      return qv::HyperLinkGadget(n, 0, 0, 0, 0, text, std::uint32_t(attribute(r, "COLOR", 0)), o);
    // Windows and splitters are made by their own functions above; they and the other kinds
    // without a case, such as tabs, give 0 here.
    default: return 0;
  }
}

}  // namespace tw::ide
