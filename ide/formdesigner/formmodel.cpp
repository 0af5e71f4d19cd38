/*
 * Holds the fixed tables of gadget kinds and flags, and the operations that need nothing but a
 * form record: lookups, the object list, validation, image cleanup, relative paths, frame sizes
 * and splitter layout. The tables are constant and shared; the functions otherwise work on the
 * record passed to them. Gadgets refer to each other by id, with 0 for none, and to images by a
 * position counted from 1. ValidateForm checks these links and the order of the gadgets, on which
 * the object list and the splitter layout build.
 */
#include "formmodel.h"

#include "formreader.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tw::form {

namespace {

// Within each of these flag tables the bits are distinct, so flags combine with "|". The same bit
// means something else in another table, so a stored mask can be read only together with its kind:
// 1 is the system menu here and right alignment for a button.
constexpr GadgetFlag kWindowFlags[] = {
    {"#QV_Window_SystemMenu", 1},        {"#QV_Window_MinimizeGadget", 2}, {"#QV_Window_MaximizeGadget", 4},
    {"#QV_Window_SizeGadget", 8},        {"#QV_Window_Invisible", 16},     {"#QV_Window_TitleBar", 32},
    {"#QV_Window_Tool", 64},             {"#QV_Window_BorderLess", 128},   {"#QV_Window_ScreenCentered", 256},
    {"#QV_Window_WindowCentered", 512},  {"#QV_Window_Maximize", 1024},    {"#QV_Window_Minimize", 2048},
    {"#QV_Window_NoGadgets", 4096},      {"#QV_Window_NoActivate", 8192}};
constexpr GadgetFlag kButtonFlags[] = {{"#QV_Button_Right", 1}, {"#QV_Button_Left", 2}, {"#QV_Button_Default", 4},
                                       {"#QV_Button_MultiLine", 8}, {"#QV_Button_Toggle", 16}};
// Same name and bit as in the button table, so FlagBit gives 16 whichever of the two it meets
// first.
constexpr GadgetFlag kButtonImageFlags[] = {{"#QV_Button_Toggle", 16}};
constexpr GadgetFlag kCalendarFlags[] = {{"#QV_Calendar_Borderless", 1}};
constexpr GadgetFlag kCanvasFlags[] = {{"#QV_Canvas_Border", 1}, {"#QV_Canvas_ClipMouse", 2},
                                       {"#QV_Canvas_Keyboard", 4}, {"#QV_Canvas_DrawFocus", 8}};
constexpr GadgetFlag kCheckBoxFlags[] = {{"#QV_CheckBox_Right", 1}, {"#QV_CheckBox_Center", 2},
                                         {"#QV_CheckBox_ThreeState", 4}};
constexpr GadgetFlag kComboBoxFlags[] = {{"#QV_ComboBox_Editable", 1}, {"#QV_ComboBox_LowerCase", 2},
                                         {"#QV_ComboBox_UpperCase", 4}, {"#QV_ComboBox_Image", 8}};
constexpr GadgetFlag kContainerFlags[] = {{"#QV_Container_BorderLess", 1}, {"#QV_Container_Flat", 2},
                                          {"#QV_Container_Raised", 4}, {"#QV_Container_Single", 8},
                                          {"#QV_Container_Double", 16}};
constexpr GadgetFlag kDateFlags[] = {{"#QV_Date_UpDown", 1}, {"#QV_Date_CheckBox", 2}};
constexpr GadgetFlag kEditorFlags[] = {{"#QV_Editor_ReadOnly", 1}, {"#QV_Editor_WordWrap", 2},
                                       {"#QV_Editor_TabNavigation", 4}};
// The three Explorer tables share several names. A shared name must keep one bit in all of them,
// such as 32768 for NoMyDocuments, because FlagBit returns the first match without knowing the
// kind.
constexpr GadgetFlag kExplorerComboFlags[] = {{"#QV_Explorer_DrivesOnly", 8}, {"#QV_Explorer_Editable", 16},
                                              {"#QV_Explorer_NoMyDocuments", 32768}};
constexpr GadgetFlag kExplorerListFlags[] = {
    {"#QV_Explorer_NoMyDocuments", 32768}, {"#QV_Explorer_BorderLess", 4},       {"#QV_Explorer_AlwaysShowSelection", 1},
    {"#QV_Explorer_MultiSelect", 256},     {"#QV_Explorer_GridLines", 64},       {"#QV_Explorer_HeaderDragDrop", 128},
    {"#QV_Explorer_FullRowSelect", 32},    {"#QV_Explorer_NoFiles", 4096},       {"#QV_Explorer_NoFolders", 8192},
    {"#QV_Explorer_NoParentFolder", 65536}, {"#QV_Explorer_NoDirectoryChange", 1024},
    {"#QV_Explorer_NoDriveRequester", 2048}, {"#QV_Explorer_NoSort", 131072},    {"#QV_Explorer_AutoSort", 2}};
constexpr GadgetFlag kExplorerTreeFlags[] = {
    {"#QV_Explorer_BorderLess", 4}, {"#QV_Explorer_AlwaysShowSelection", 1}, {"#QV_Explorer_NoLines", 16384},
    {"#QV_Explorer_NoButtons", 512}, {"#QV_Explorer_NoFiles", 4096},         {"#QV_Explorer_NoDriveRequester", 2048},
    {"#QV_Explorer_NoMyDocuments", 32768}, {"#QV_Explorer_AutoSort", 2}};
// IsContainer tests bit 8 by number, so the Container flag must keep that value.
constexpr GadgetFlag kFrameFlags[] = {{"#QV_Frame_Single", 1}, {"#QV_Frame_Double", 2}, {"#QV_Frame_Flat", 4},
                                      {"#QV_Frame_Container", 8}};
constexpr GadgetFlag kHyperlinkFlags[] = {{"#QV_HyperLink_Underline", 1}};
constexpr GadgetFlag kImageFlags[] = {{"#QV_Image_Border", 1}};
constexpr GadgetFlag kListIconFlags[] = {
    {"#QV_ListIcon_CheckBoxes", 1},     {"#QV_ListIcon_ThreeState", 2},     {"#QV_ListIcon_MultiSelect", 4},
    {"#QV_ListIcon_GridLines", 8},      {"#QV_ListIcon_FullRowSelect", 16}, {"#QV_ListIcon_HeaderDragDrop", 32},
    {"#QV_ListIcon_AlwaysShowSelection", 64}};
constexpr GadgetFlag kListViewFlags[] = {{"#QV_ListView_MultiSelect", 1}, {"#QV_ListView_ClickSelect", 2}};
constexpr GadgetFlag kOpenGLFlags[] = {
    {"#QV_OpenGL_Keyboard", 1},          {"#QV_OpenGL_NoFlipSynchronization", 2},   {"#QV_OpenGL_FlipSynchronization", 4},
    {"#QV_OpenGL_NoDepthBuffer", 8},     {"#QV_OpenGL_16BitDepthBuffer", 16},       {"#QV_OpenGL_24BitDepthBuffer", 32},
    {"#QV_OpenGL_NoStencilBuffer", 64},  {"#QV_OpenGL_8BitStencilBuffer", 128},     {"#QV_OpenGL_NoAccumulationBuffer", 256},
    {"#QV_OpenGL_32BitAccumulationBuffer", 512}, {"#QV_OpenGL_64BitAccumulationBuffer", 1024}};
constexpr GadgetFlag kProgressBarFlags[] = {{"#QV_ProgressBar_Smooth", 1}, {"#QV_ProgressBar_Vertical", 2}};
constexpr GadgetFlag kScrollAreaFlags[] = {{"#QV_ScrollArea_Flat", 1}, {"#QV_ScrollArea_Raised", 2},
                                           {"#QV_ScrollArea_Single", 4}, {"#QV_ScrollArea_BorderLess", 8},
                                           {"#QV_ScrollArea_Center", 16}};
constexpr GadgetFlag kScrollBarFlags[] = {{"#QV_ScrollBar_Vertical", 1}};
constexpr GadgetFlag kSpinFlags[] = {{"#QV_Spin_ReadOnly", 1}, {"#QV_Spin_Numeric", 2}};
constexpr GadgetFlag kSplitterFlags[] = {{"#QV_Splitter_Vertical", 1}, {"#QV_Splitter_Separator", 2},
                                         {"#QV_Splitter_FirstFixed", 4}, {"#QV_Splitter_SecondFixed", 8}};
constexpr GadgetFlag kStringFlags[] = {{"#QV_String_Numeric", 1},   {"#QV_String_Password", 2},
                                       {"#QV_String_ReadOnly", 4},  {"#QV_String_LowerCase", 8},
                                       {"#QV_String_UpperCase", 16}, {"#QV_String_BorderLess", 32}};
constexpr GadgetFlag kTextFlags[] = {{"#QV_Text_Center", 1}, {"#QV_Text_Right", 2}, {"#QV_Text_Border", 4}};
constexpr GadgetFlag kTrackBarFlags[] = {{"#QV_TrackBar_Ticks", 1}, {"#QV_TrackBar_Vertical", 2}};
constexpr GadgetFlag kTreeFlags[] = {{"#QV_Tree_AlwaysShowSelection", 1}, {"#QV_Tree_NoLines", 2},
                                     {"#QV_Tree_NoButtons", 4}, {"#QV_Tree_CheckBoxes", 8}, {"#QV_Tree_ThreeState", 16}};
constexpr GadgetFlag kWebFlags[] = {{"#QV_Web_Edge", 1}};
constexpr GadgetFlag kWebViewFlags[] = {{"#QV_WebView_Debug", 1}};
constexpr GadgetFlag kStatusBarFlags[] = {{"#QV_StatusBar_Raised", 1}, {"#QV_StatusBar_BorderLess", 2},
                                          {"#QV_StatusBar_Center", 4}, {"#QV_StatusBar_Right", 8}};
// These styles belong to no gadget kind. FlagBit searches them after the kinds, while KindFlagBit
// does not find them.
constexpr GadgetFlag kFontStyles[] = {{"#QV_Font_Bold", 1}, {"#QV_Font_Italic", 2}, {"#QV_Font_Underline", 4},
                                      {"#QV_Font_StrikeOut", 8}};

using A = KindArgs;
// The one kinds table. Its order is FlagBit's search order; `counter` is the position in the
// form's name counters (whose order differs), `readerCounts` whether a read name raises it.
const GadgetKind kKinds[] = {
    {"Window", 49, "FormIcons:Calendar", kWindowFlags, "", "", -1, false, A::Bare},
    {"Button", 50, "FormIcons:Button", kButtonFlags, "ButtonGadget", "Button", 1, true, A::Text},
    {"ButtonImage", 51, "FormIcons:ButtonImage", kButtonImageFlags, "ButtonImageGadget", "ButtonImage", 2, true, A::Image},
    {"Calendar", 73, "FormIcons:Calendar", kCalendarFlags, "CalendarGadget", "Calendar", 3, true, A::Calendar},
    {"Canvas", 81, "FormIcons:Canvas", kCanvasFlags, "CanvasGadget", "Canvas", 0, true, A::None},
    {"CheckBox", 53, "FormIcons:CheckBox", kCheckBoxFlags, "CheckBoxGadget", "Checkbox", 4, true, A::Text},
    {"ComboBox", 60, "FormIcons:ComboBox", kComboBoxFlags, "ComboBoxGadget", "Combo", 5, true, A::None},
    {"Container", 79, "FormIcons:Container", kContainerFlags, "ContainerGadget", "Container", 6, true, A::None},
    {"Date", 72, "FormIcons:Date", kDateFlags, "DateGadget", "Date", 7, true, A::Date},
    {"Editor", 68, "FormIcons:Editor", kEditorFlags, "EditorGadget", "Editor", 8, true, A::None},
    {"Explorer Combo", 71, "FormIcons:ExplorerCombo", kExplorerComboFlags, "ExplorerComboGadget", "ExplorerCombo", 9, true, A::Text},
    {"Explorer List", 70, "FormIcons:ExplorerList", kExplorerListFlags, "ExplorerListGadget", "ExplorerList", 10, true, A::Text},
    {"Explorer Tree", 69, "FormIcons:ExplorerTree", kExplorerTreeFlags, "ExplorerTreeGadget", "ExplorerTree", 11, true, A::Text},
    {"Frame", 75, "FormIcons:Frame3D", kFrameFlags, "FrameGadget", "Frame", 12, true, A::Text},
    {"Hyperlink", 67, "FormIcons:HyperLink", kHyperlinkFlags, "HyperLinkGadget", "Hyperlink", 13, true, A::Hyperlink},
    {"Image", 64, "FormIcons:Image", kImageFlags, "ImageGadget", "Image", 14, true, A::Image},
    {"IP", 65, "FormIcons:IPAddress", {}, "IPAddressGadget", "IP", 15, true, A::Bare},
    {"ListIcon", 59, "FormIcons:ListIcon", kListIconFlags, "ListIconGadget", "ListIcon", 16, true, A::ListIcon},
    {"ListView", 58, "FormIcons:ListView", kListViewFlags, "ListViewGadget", "ListView", 17, true, A::None},
    {"OpenGL", 55, "FormIcons:Container", kOpenGLFlags, "OpenGLGadget", "OpenGL", 18, false, A::None},
    {"Option", 56, "FormIcons:Option", {}, "OptionGadget", "Option", 19, true, A::TextOnly},
    {"Panel", 80, "FormIcons:Panel", {}, "PanelGadget", "Panel", 20, true, A::Bare},
    {"ProgressBar", 63, "FormIcons:ProgressBar", kProgressBarFlags, "ProgressBarGadget", "ProgressBar", 21, true, A::MinMax},
    {"Scintilla", 74, "FormIcons:Editor", {}, "ScintillaGadget", "Scintilla", 22, true, A::Scintilla},
    {"ScrollArea", 76, "FormIcons:ScrollArea", kScrollAreaFlags, "ScrollAreaGadget", "ScrollArea", 23, true, A::ScrollArea},
    {"ScrollBar", 66, "FormIcons:ScrollBar", kScrollBarFlags, "ScrollBarGadget", "Scrollbar", 24, true, A::ScrollBar},
    {"Spin", 61, "FormIcons:Spin", kSpinFlags, "SpinGadget", "Spin", 25, true, A::MinMax},
    {"Splitter", 83, "FormIcons:Splitter", kSplitterFlags, "SplitterGadget", "Splitter", 26, true, A::Splitter},
    {"String", 52, "FormIcons:String", kStringFlags, "StringGadget", "String", 27, true, A::Text},
    {"Text", 54, "FormIcons:Text", kTextFlags, "TextGadget", "Text", 28, true, A::Text},
    {"TrackBar", 62, "FormIcons:TrackBar", kTrackBarFlags, "TrackBarGadget", "TrackBar", 29, true, A::MinMax},
    {"Tree", 57, "FormIcons:Tree", kTreeFlags, "TreeGadget", "Tree", 30, true, A::None},
    {"Web", 77, "FormIcons:Web", kWebFlags, "WebGadget", "WebView", 31, true, A::Text},
    {"WebView", 78, "FormIcons:Web", kWebViewFlags, "WebViewGadget", "WebView", 31, true, A::None},
    {"ToolBar", 84, "FormIcons:ToolBar", {}, "", "", -1, false, A::Bare},
    {"StatusBar", 85, "FormIcons:Status", kStatusBarFlags, "", "", -1, false, A::Bare},
    {"Menu", 86, "FormIcons:Menu", {}, "", "", -1, false, A::Bare},
};

}  // namespace

// The span looks into a constant table, so it and pointers to its rows stay valid while the
// program runs.
std::span<const GadgetKind> GadgetKinds() { return kKinds; }
std::span<const GadgetFlag> FontStyles() { return kFontStyles; }

// An id without a row gives null, so a caller must test the result unless it passes a fixed id
// known to be in the table.
const GadgetKind* FindKind(int id) {
  for (const GadgetKind& k : kKinds)
    if (k.id == id) return &k;
  return nullptr;
}

// The hash is built once, on the first call. Rows with an empty call, such as Window and Menu, are
// left out, so an empty name finds nothing. The match is case sensitive.
const GadgetKind* FindKindByCall(const QString& call) {
  static const QHash<QString, const GadgetKind*> byCall = [] {
    QHash<QString, const GadgetKind*> h;
    for (const GadgetKind& k : kKinds)
      if (*k.call) h.insert(QString::fromLatin1(k.call), &k);
    // The alias leads to the Frame row itself, whose call stays FrameGadget, so code that takes
    // the name from the row gets the newer spelling.
    h.insert(QStringLiteral("Frame3DGadget"), FindKind(75));  // an older spelling, read only
    return h;
  }();
  return byCall.value(call, nullptr);
}

// Each prefix goes to the row's counter position, not its place in the table: Canvas comes after
// Calendar there but takes position 0. Web and WebView share position 31 and the same prefix, so
// the second write changes nothing. kCounterCount must stay above the highest position, or the
// index would run past the list.
QStringList CounterNames() {
  QStringList names(kCounterCount);
  for (const GadgetKind& k : kKinds)
    if (k.counter >= 0) names[k.counter] = QString::fromLatin1(k.prefix);
  return names;
}

// Searches the tables without regard to kind. An unknown name gives 0, which adds nothing when it
// is combined into a mask.
uint32_t FlagBit(const QString& name) {
  for (const GadgetKind& k : kKinds)
    for (const GadgetFlag& f : k.flags)
      if (name == QLatin1String(f.name)) return f.bit;
  for (const GadgetFlag& f : kFontStyles)
    if (name == QLatin1String(f.name)) return f.bit;
  return 0;
}

// Looks in one kind only: #QV_Button_Toggle gives 16 for kind 50 and 0 for kind 53. The result is
// 0 for an unknown kind as well as an unknown name, and ValidateForm uses that to tell known
// window flags from extra ones.
uint32_t KindFlagBit(int kind, const QString& name) {
  if (const GadgetKind* k = FindKind(kind))
    for (const GadgetFlag& f : k->flags)
      if (name == QLatin1String(f.name)) return f.bit;
  return 0;
}

// Id 0 stands for no gadget and is turned away before the search, so callers can pass an unset
// link directly. The pointer goes into the gadget list and must not be kept once gadgets are
// added, removed or reordered.
FormGadget* FormRecord::gadgetById(int id) {
  if (id == 0) return nullptr;
  for (FormGadget& g : gadgets)
    if (g.id == id) return &g;
  return nullptr;
}
// Casting const away is sound here because the shared lookup changes nothing, and the result is
// const again.
const FormGadget* FormRecord::gadgetById(int id) const { return const_cast<FormRecord*>(this)->gadgetById(id); }

// Container, Panel and ScrollArea can hold gadgets by their kind; a Frame can only with its
// Container flag, bit 8. ValidateForm accepts no other parent.
bool IsContainer(const FormGadget& g) {
  return g.kind == 79 || g.kind == 80 || g.kind == 76 || (g.kind == 75 && (g.flags & 8));
}

// Flattens the form into rows in tree order, where depth gives the indent. The form comes first at
// depth 0, then each gadget goes in below its parent's row. For a panel with two pages the rows
// are form, panel, page 0, page 1; a button on page 0 then lands between the two pages at depth 3.
// Parents must come before their children in the gadget list, because a gadget whose parent has no
// row yet ends up last at depth 1.
std::vector<FormObjectEntry> RefreshFormObjectList(const FormRecord& form) {
  std::vector<FormObjectEntry> list;
  list.reserve(form.gadgets.size() * 2 + 1);
  list.push_back({0, -1, 0, -1, form.name});
  for (int i = 0; i < int(form.gadgets.size()); ++i) {
    const FormGadget& g = form.gadgets[i];
    size_t at = list.size();
    int depth = 1;
    if (g.parent != 0) {
      size_t found = list.size();
      for (size_t e = 0; e < list.size(); ++e) {
        const FormObjectEntry& o = list[e];
        if (o.gadget < 0 || o.id != g.parent) continue;
        // A page number of -1 matches the parent's own row, and a number from 0 up matches the row
        // of that page.
        if ((g.parentitem < 0 && o.item == -1) || (g.parentitem >= 0 && o.item == g.parentitem)) {
          found = e;
          break;
        }
      }
      if (found < list.size()) {
        depth = list[found].depth + 1;
        // Steps over the rows already below the parent, deeper ones included, so siblings keep the
        // order of the gadget list.
        at = found + 1;
        while (at < list.size() && list[at].depth > list[found].depth) ++at;
      }
    }
    std::vector<FormObjectEntry> entries;
    entries.push_back({depth, i, g.id, -1, g.name});
    // Item rows go in together with their gadget, because later gadgets look for a panel page's
    // row to place themselves under.
    for (int k = 0; k < int(g.items.size()); ++k) entries.push_back({depth + 1, i, g.id, k, g.items[k].name});
    list.insert(list.begin() + at, entries.begin(), entries.end());
  }
  return list;
}

namespace {

// Accepts ASCII letters, digits and underscores, with no digit in front. The test against 127 is
// needed because isLetterOrNumber also accepts letters such as é.
bool IsIdentifier(const QString& s) {
  if (s.isEmpty() || s[0].isDigit()) return false;
  for (QChar c : s)
    if (!(c.isLetterOrNumber() || c == '_') || c.unicode() > 127) return false;
  return true;
}

// An expression written in place of a text must come back as one unquoted argument.
bool IsSingleArgument(const QString& s) {
  // The closing bracket is added so that the argument has an end to find. That end must be the
  // added bracket itself; an end found sooner means the text holds more than one argument.
  return !s.isEmpty() && s.trimmed() == s && !s.startsWith('"') && !s.contains('\n') && !s.contains('\r') &&
         FindArgumentEnd(s + ')', 0) == s.size();
}

// A custom gadget's creation template gives its values back only when each placeholder after
// the "(" is a whole argument, in argument order, and one before the "=" is all of that text.
bool CustomTemplateSound(const QString& t) {
  // A word the reader looks for anywhere in a line would take the creation line for another one.
  for (const char* w : {"Custom gadget", "Procedure Open", "DataSection", "Select EventGadget()", "Select EventMenu()",
                        "XIncludeFile"})
    if (t.contains(QLatin1String(w))) return false;
  static const char* holders[] = {"%id%", "%x%", "%y%", "%w%", "%h%", "%txt%", "%hwnd%"};
  std::vector<std::pair<int, QString>> found;
  for (const char* h : holders)
    if (const int at = t.indexOf(QLatin1String(h)); at >= 0) {
      // A placeholder used twice is refused, since one value would then be read from two places.
      if (t.indexOf(QLatin1String(h), at + 1) >= 0) return false;
      found.push_back({at, QString::fromLatin1(h)});
    }
  // Sorted by position, so the walk below can compare the placeholders with the arguments from
  // left to right.
  std::sort(found.begin(), found.end());
  const int eq = t.indexOf('='), paren = t.indexOf('(');
  // Without a bracket there are no arguments, so the template passes only if it has no
  // placeholders.
  if (paren < 0) return found.empty();
  size_t next = 0;
  // In "%id% = Make(%x%, %y%)" the text before the "=" is exactly %id%, and the walk goes on with
  // the second placeholder. An "=" behind the bracket is part of an argument and does not count.
  if (eq >= 0 && eq < paren) {
    if (found.empty() || found[0].first > eq || TrimBlanks(QStringView(t).left(eq)) != found[0].second) return false;
    next = 1;
  }
  // Takes one argument per placeholder, so a fixed argument may follow the last placeholder but
  // not stand before or between them: "Make(%x%, 5, %y%)" fails at the 5.
  for (int pos = paren + 1; next < found.size(); ++next) {
    if (pos > t.size()) return false;
    const int end = FindArgumentEnd(t, pos);
    // The reader's blanks only: other white space stays in the argument it reads back.
    if (TrimBlanks(QStringView(t).mid(pos, end - pos)) != found[next].second) return false;
    pos = end + 1;
  }
  return true;
}

// The menu's levels as the writer's lines give them back: titles first, one level deeper at most.
void ValidateMenu(const FormRecord& form, QStringList& problems) {
  // Levels 0, 1, 2 pass: the title allows 1, and the item at level 1 allows 2 because a deeper
  // entry follows it. Levels 0, 1, 3 fail, since only 2 is allowed by then.
  int current = 0;  // the level the next item gets
  bool title = false;
  for (size_t i = 0; i < form.menu.size(); ++i) {
    const FormMenu& m = form.menu[i];
    // Only a MenuItem line carries an id, a shortcut and so an event.
    const bool item = !m.separator && m.level > 0 &&
                      !(i + 1 < form.menu.size() && form.menu[i + 1].level > m.level && form.menu[i + 1].level != 5);
    // An entry followed by a deeper one opens a submenu, so it counts as no item here. A next
    // entry at level 5 is the exception and does not make it a submenu.
    if (!item && (!m.id.isEmpty() || !m.shortcut.isEmpty() || !m.event.isEmpty()))
      problems << QString("menu %1: a title, submenu or separator with an id, shortcut or event").arg(m.item);
    if (m.level < 0 || m.level >= 5) problems << QString("menu %1: level %2 out of range").arg(m.item).arg(m.level);
    if (m.separator) {
      // Before the first title a separator can stand only at level 0; after it, from level 1 down
      // to the deepest level now open.
      if (title ? (m.level < 1 || m.level > current) : m.level != 0)
        problems << QString("menu separator at level %1 cannot be written").arg(m.level);
      // A separator opens nothing, so the entry after it can be no deeper than the separator
      // itself.
      current = m.level;
      continue;
    }
    if (m.level == 0) {
      title = true;
      current = 1;
      continue;
    }
    if (!title || m.level > current) problems << QString("menu %1: level %2 skips a level").arg(m.item).arg(m.level);
    current = m.level;
    // One level is added however deep the next entry is, so a jump of two levels is reported when
    // that entry's turn comes.
    if (i + 1 < form.menu.size() && form.menu[i + 1].level > m.level) current = m.level + 1;
  }
}

}  // namespace

// Collects the problems as texts instead of stopping at the first; an empty list means that the
// checks found none. The list in others may contain the form itself, which is recognised by its
// address. A copy of the form in that list would make its gadget ids count as duplicates.
QStringList ValidateForm(const FormRecord& form, std::span<const FormRecord> others) {
  QStringList problems;
  if (!IsIdentifier(form.name)) problems << QString("window name %1 is no identifier").arg(form.name);
  if (form.captionvariable && !IsSingleArgument(form.caption)) problems << "window caption is no single expression";
  // Extra flags join the known ones with "|", so each must read back as one name of its own.
  for (int i = 0; i < int(form.extraflags.size()); ++i) {
    // indexOf gives the first place of a flag, so of two equal flags the second is reported.
    const QString& e = form.extraflags[i];
    if (!IsSingleArgument(e) || e.contains('|') || e == QLatin1String("0") || KindFlagBit(kWindowKind, e) != 0 ||
        form.extraflags.indexOf(e) != i)
      problems << QString("window flag %1 does not read back").arg(e);
  }
  // A parent is a window reference, or after one "=" an expression written as it is.
  if (!form.parent.isEmpty()) {
    // For "=Expr" the part after the sign is checked and may contain brackets; a plain reference
    // may not. A second "=" is refused in both forms.
    const bool expression = form.parent.startsWith('=');
    const QString p = expression ? form.parent.mid(1) : form.parent;
    if (!IsSingleArgument(p) || p.startsWith('=') || p.contains(QLatin1String("WindowID(")) ||
        (!expression && (p.contains('(') || p.contains(')'))))
      problems << QString("window parent %1 does not read back").arg(form.parent);
  }
  ValidateMenu(form, problems);
  // The window's event procedure is called on a line of its own, which is read as a call too.
  if (!form.eventproc.isEmpty() && (!IsIdentifier(form.eventproc) || IsReadCall(form.eventproc)))
    problems << QString("window event procedure %1 reads back as a call").arg(form.eventproc);
  // Event procedures are read back from the events procedure only.
  if (!form.generateevents) {
    bool events = !form.eventproc.isEmpty();
    for (const FormGadget& g : form.gadgets) events |= !g.event.isEmpty();
    for (const FormMenu& m : form.menu) events |= !m.event.isEmpty();
    for (const FormToolbar& t : form.toolbar) events |= !t.event.isEmpty();
    if (events) problems << "event procedures without the events procedure";
  }
  // Empty ids are allowed and may repeat. Others need a "#" and an identifier behind it, so
  // "#Open" passes while "Open" and a lone "#" do not.
  QSet<QString> menuIds;
  for (const FormMenu& m : form.menu)
    if (!m.id.isEmpty()) {
      if (menuIds.contains(m.id) || !m.id.startsWith('#') || !IsIdentifier(m.id.mid(1)))
        problems << QString("menu id %1 not unique or no constant").arg(m.id);
      menuIds.insert(m.id);
    }
  // This set is separate from the menu's, so a toolbar button may share its id with a menu item,
  // but not with another button.
  QSet<QString> toolIds;
  for (const FormToolbar& t : form.toolbar)
    if (!t.separator && !t.id.isEmpty()) {
      if (toolIds.contains(t.id) || !t.id.startsWith('#') || !IsIdentifier(t.id.mid(1)))
        problems << QString("toolbar id %1 not unique or no constant").arg(t.id);
      toolIds.insert(t.id);
    }
  // Starts with the ids of the other forms, because gadget ids must be unique across all forms
  // given, while names need to be unique only within their own form.
  QSet<int> ids;
  for (const FormRecord& o : others)
    if (&o != &form)
      for (const FormGadget& g : o.gadgets) ids.insert(g.id);
  // Maps an id to its place in the list for the order checks. The first loop must fill it
  // completely before the second one starts, as links can point forward as well as back.
  QHash<int, int> position;
  QSet<QString> names;
  for (int i = 0; i < int(form.gadgets.size()); ++i) {
    const FormGadget& g = form.gadgets[i];
    if (g.id == 0 || ids.contains(g.id)) problems << QString("gadget %1: id %2 not unique").arg(g.name).arg(g.id);
    ids.insert(g.id);
    position.insert(g.id, i);
    if (!IsIdentifier(g.name) || names.contains(g.name) || g.name == form.name)
      problems << QString("gadget %1: name no identifier or not unique").arg(g.name);
    if ((g.captionvariable && !IsSingleArgument(g.caption)) || (g.tooltipvariable && !IsSingleArgument(g.tooltip)))
      problems << QString("gadget %1: text is no single expression").arg(g.name);
    // A Scintilla gadget's callback is written after an "@" as one argument.
    if (g.kind == 74 && !g.caption.isEmpty() && g.caption != QLatin1String("0") && !IsSingleArgument(u'@' + g.caption))
      problems << QString("gadget %1: callback is no single expression").arg(g.name);
    names.insert(g.name);
  }
  // 0 means no image and passes; with three images the valid values are 0 to 3.
  auto imageOk = [&](int ref) { return ref >= 0 && ref <= int(form.images.size()); };
  for (int i = 0; i < int(form.gadgets.size()); ++i) {
    const FormGadget& g = form.gadgets[i];
    // A kind in the table is not enough: Window, ToolBar, StatusBar and Menu have rows there but
    // no creation call, so they cannot be gadgets.
    if (g.kind != kCustomKind && (!FindKind(g.kind) || !*FindKind(g.kind)->call))
      problems << QString("gadget %1: kind %2 is no gadget").arg(g.name).arg(g.kind);
    if (g.kind == kCustomKind && !CustomTemplateSound(g.customcreate))
      problems << QString("gadget %1: its creation template does not give its values back").arg(g.name);
    if (!imageOk(g.img)) problems << QString("gadget %1: image %2 missing").arg(g.name).arg(g.img);
    if (g.parent != 0) {
      const FormGadget* p = form.gadgetById(int(g.parent));
      if (!p || !IsContainer(*p)) problems << QString("gadget %1: parent is no container").arg(g.name);
      else if (position.value(p->id) > i) problems << QString("gadget %1: comes before its parent").arg(g.name);
      // Inside a panel the page must exist, so with two pages 0 and 1 are valid. With any other
      // parent, or none, the page must be -1.
      if (p && p->kind == 80) {
        if (g.parentitem < 0 || g.parentitem >= int(p->items.size()))
          problems << QString("gadget %1: no such panel page").arg(g.name);
      } else if (g.parentitem != -1) {
        problems << QString("gadget %1: page without a panel").arg(g.name);
      }
    } else if (g.parentitem != -1) {
      problems << QString("gadget %1: page without a panel").arg(g.name);
    }
    if (g.kind == 83) {
      // The link between a splitter and its gadgets is kept on both sides: the splitter names its
      // two gadgets, and each of them names the splitter. Both sides must change together.
      const FormGadget* a = form.gadgetById(g.gadget1);
      const FormGadget* b = form.gadgetById(g.gadget2);
      if (!a || !b || a == b) {
        problems << QString("splitter %1: needs two gadgets").arg(g.name);
      } else {
        for (const FormGadget* c : {a, b}) {
          if (c->parent != g.parent || c->parentitem != g.parentitem || c->splitter != g.id)
            problems << QString("splitter %1: child %2 not linked").arg(g.name, c->name);
          // Here the order is the reverse of containers: both gadgets must come before their
          // splitter.
          if (position.value(c->id) > i) problems << QString("splitter %1: comes before %2").arg(g.name, c->name);
        }
      }
    } else if (g.splitter != 0) {
      // Checks the link from the gadget's side, which catches a gadget that still names a splitter
      // after the splitter has let go of it.
      const FormGadget* s = form.gadgetById(g.splitter);
      if (!s || s->kind != 83 || (s->gadget1 != g.id && s->gadget2 != g.id))
        problems << QString("gadget %1: splitter link broken").arg(g.name);
    }
  }
  for (const FormMenu& m : form.menu)
    if (!imageOk(m.icon)) problems << QString("menu %1: image missing").arg(m.item);
  for (const FormToolbar& t : form.toolbar)
    if (!imageOk(t.img)) problems << QString("toolbar %1: image missing").arg(t.id);
  for (const FormStatusbar& s : form.statusbar)
    if (!imageOk(s.img)) problems << QString("status field: image missing");
  if (form.undoindex < -1) problems << QString("undo index below -1");
  return problems;
}

// Marks the images in use, copies those to a new list and gives the references their new numbers.
// With three images of which 1 and 3 are used, image 2 goes and references to 3 become 2.
// Positions change, so an image number held outside the record is out of date afterwards.
void RemoveUnusedFormImages(FormRecord& form) {
  const int n = int(form.images.size());
  // Slot 0 takes the references that mean no image, which spares a test in the loops. Clamping
  // keeps a stray number inside the vector.
  std::vector<char> used(n + 1, 0);
  for (const FormGadget& g : form.gadgets) used[std::clamp(g.img, 0, n)] = 1;
  for (const FormMenu& m : form.menu) used[std::clamp(m.icon, 0, n)] = 1;
  for (const FormToolbar& t : form.toolbar) used[std::clamp(t.img, 0, n)] = 1;
  for (const FormStatusbar& s : form.statusbar) used[std::clamp(s.img, 0, n)] = 1;
  std::vector<int> renumber(n + 1, 0);
  std::vector<FormImg> kept;
  for (int i = 1; i <= n; ++i)
    if (used[i]) {
      kept.push_back(form.images[i - 1]);
      renumber[i] = int(kept.size());
    }
  // A reference outside 1 to n becomes 0, so none points past the new list.
  auto map = [&](int& ref) { ref = ref >= 1 && ref <= n ? renumber[ref] : 0; };
  for (FormGadget& g : form.gadgets) {
    map(g.img);
    for (FormGadgetItem& it : g.items) map(it.icon);
  }
  for (FormMenu& m : form.menu) map(m.icon);
  for (FormToolbar& t : form.toolbar) map(t.img);
  for (FormStatusbar& s : form.statusbar) map(s.img);
  form.images = std::move(kept);
}

void RemoveUnusedFormImages(DesignerState& state) {
  for (FormRecord& f : state.Forms) RemoveUnusedFormImages(f);
}

// Returns the length up to and including the last separator both paths share, ignoring case.
// "C:/a/bc/" and "C:/a/bd/x" agree as far as the "b", but the result is 5, the length of "C:/a/",
// as a half-matched name is no common directory.
int CommonDirectoryLength(const QString& a, const QString& b) {
  const QString ua = a.toUpper(), ub = b.toUpper();
  const int n = std::min(ua.size(), ub.size());
  int last = 0;
  for (int i = 0; i < n && ua[i] == ub[i]; ++i)
    if (ua[i] == '/' || ua[i] == '\\') last = i + 1;
  return last;
}

// From base "C:/a/bc/" to "C:/a/bd/x.png" the common part is "C:/a/"; one slash is left in the
// base, which gives "../bd/x.png". The base needs its closing slash, because a last part without
// one is taken for a file name and adds no step up.
QString MakeRelativePath(const QString& base, const QString& path) {
  // If either path is relative there is no common root to compare, and path comes back as it was,
  // slashes included.
  if (!QDir::isAbsolutePath(base) || !QDir::isAbsolutePath(path)) return path;
  QString b = base, p = path;
  // Both paths need forward slashes before the comparison, or mixed styles would not match and the
  // count of steps would miss backslashes.
  b.replace('\\', '/');
  p.replace('\\', '/');
  const int n = CommonDirectoryLength(b, p);
  return QString("../").repeated(b.mid(n).count('/')) + p.mid(n);
}

QString QualifyWithModule(const QString& name, const QString& module) {
  return module.isEmpty() ? name : module + "::" + name;
}

// The values fill the struct by position, so its fields and these rows must be changed together.
// An unknown skin gets the Windows row.
SkinMetrics SkinMetricsFor(int skin) {
  switch (skin) {
    case SkinMac: return {22, 24, 23, 36, 31, 12, 14, 18};
    case SkinLinux: return {28, 26, 28, 38, 29, 9, 20, 18};
    default: return {29, 23, 22, 24, 22, 9, 20, 18};
  }
}

FrameValues FrameValuesFor(const FormRecord& form, int skin) {
  const SkinMetrics m = SkinMetricsFor(skin);
  FrameValues v;
  // Either flag is enough for a title bar: the mask is 1 | 32, so flags of 1, 32 or 33 all count
  // as titled.
  const bool titled = form.flags & (FlagBit("#QV_Window_SystemMenu") | KindFlagBit(kWindowKind, "#QV_Window_TitleBar"));
  // On the Windows skin a form without a title keeps 8 pixels at the top, the same as ClientLeft
  // at the side; the other skins drop to 0.
  v.TitleHeight = titled ? m.TitleBarHeight : (skin == SkinWindows ? 8 : 0);
  // The has flags give a bar its height while its list is still empty; the toolbar and status bar
  // follow the same rule.
  v.MenuHeight = !form.menu.empty() || form.hasmenu ? m.MenuBarHeight : 0;
  v.ToolbarHeight = !form.toolbar.empty() || form.hastoolbar ? m.ToolBarHeight : 0;
  v.StatusHeight = !form.statusbar.empty() || form.hasstatusbar ? m.StatusBarHeight : 0;
  v.ClientLeft = skin == SkinWindows ? 8 : 0;
  return v;
}

// Gives the two gadgets of each splitter their rectangles from the splitter's own rectangle and
// its state, the distance from its left or top edge to the bar. A vertical splitter from x 10 to
// 210 with state 80 gives the first gadget 10 to 90; the second runs from 90 plus the bar size to
// 210. Positions stored in those gadgets are overwritten.
void LayoutSplitterChildren(FormRecord& form, int skin) {
  const int size = SkinMetricsFor(skin).SplitterSize;
  std::vector<int> splitters;
  for (int i = 0; i < int(form.gadgets.size()); ++i)
    if (form.gadgets[i].kind == 83) splitters.push_back(i);
  if (splitters.empty()) return;
  // Indexes the gadgets once, so the repeated passes need no search through the list. The pointers
  // from byId hold because the layout adds and removes no gadgets.
  QHash<int, int> at;
  for (int i = 0; i < int(form.gadgets.size()); ++i) at.insert(form.gadgets[i].id, i);
  auto byId = [&](int id) -> FormGadget* {
    const auto it = at.constFind(id);
    return id != 0 && it != at.constEnd() ? &form.gadgets[*it] : nullptr;
  };
  // Splitters can be nested, and an inner one comes earlier in a valid list, so it is laid out
  // before its outer one has placed it. Each pass carries the right size at least one level
  // further down. With A inside B inside C, the first pass places B, the second A and the third
  // A's gadgets, so as many passes as splitters are enough.
  for (size_t pass = 0; pass < splitters.size(); ++pass) {
    for (int index : splitters) {
      const FormGadget& s = form.gadgets[index];
      const bool vertical = s.flags & KindFlagBit(83, "#QV_Splitter_Vertical");
      const int p = s.state;
      FormGadget* first = byId(s.gadget1);
      FormGadget* second = byId(s.gadget2);
      if (first) {
        first->x1 = s.x1;
        first->y1 = s.y1;
        first->x2 = vertical ? s.x1 + p : s.x2;
        first->y2 = vertical ? s.y2 : s.y1 + p;
      }
      if (second) {
        // The second gadget takes what is left behind the bar; its far edge stays on the
        // splitter's edge whatever the state is.
        second->x1 = vertical ? s.x1 + p + size : s.x1;
        second->y1 = vertical ? s.y1 : s.y1 + p + size;
        second->x2 = s.x2;
        second->y2 = s.y2;
      }
    }
  }
}

}  // namespace tw::form
