// The form designer's records: one FormRecord per designed window, its gadgets, bars and
// images, the gadget kinds table and the designer state shared by all forms.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace tw::form {

struct GadgetFlag {
  const char* name;  // the constant as written in code
  uint32_t bit;      // designer bit, unique within one kind
};

// How a kind's creation line carries its arguments after x, y, width and height; the writer
// and the reader both go by it.
enum class KindArgs {
  None,       // flags only
  Text,       // caption, flags
  TextOnly,   // caption, no flags
  Bare,       // nothing at all
  Image,      // ImageID(name) or 0, flags
  MinMax,     // min, max, flags
  ScrollBar,  // min, max, page length, flags
  Hyperlink,  // caption, colour, flags
  Date,       // mask, date (only before flags), flags
  Calendar,   // date, flags
  ListIcon,   // first column title and width, flags
  Scintilla,  // callback address
  ScrollArea, // inner width, inner height, step, flags
  Splitter,   // first and second gadget, flags
};

struct GadgetKind {
  const char* name;
  int id;
  const char* image;
  std::span<const GadgetFlag> flags;
  const char* call;    // creation call without "(", empty for the window and the bars
  const char* prefix;  // default-name prefix, empty when the kind has none
  int counter;         // index into FormRecord::counters, -1 without a prefix
  bool readerCounts;   // the reader raises the counter for names with this prefix
  KindArgs args;
};

constexpr int kWindowKind = 49;
constexpr int kCustomKind = 82;
constexpr int kToolBarKind = 84;
constexpr int kStatusBarKind = 85;
constexpr int kMenuKind = 86;
constexpr int kCounterCount = 32;
constexpr int kIgnore = -65535;  // "#QV_Ignore" as a window position

// In table order; the writer's flag order and FlagBit's search follow it.
std::span<const GadgetKind> GadgetKinds();
std::span<const GadgetFlag> FontStyles();
const GadgetKind* FindKind(int id);
// The kind a creation call makes ("Frame3DGadget" too), or nullptr.
const GadgetKind* FindKindByCall(const QString& call);
// The counter names in counter order (Web and WebView share the last).
QStringList CounterNames();
uint32_t FlagBit(const QString& name);
// The bit of a flag name within one kind's row, 0 when that kind does not offer it.
uint32_t KindFlagBit(int kind, const QString& name);

struct FormImg {
  QString id;
  QString img;  // file path
  bool isInline = false;
  bool qvany = false;
};

struct FormGadgetItem {
  QString name;
  int level = 0;
  int icon = 0;  // 1-based position in the form's images, 0 = none
};

struct FormGadgetColumn {
  QString name;
  int width = 0;
};

struct FormMenu {
  int level = 0;
  bool separator = false;
  QString id, item, shortcut;
  int icon = 0;
  QString event;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // canvas only
};

struct FormToolbar {
  QString id;
  int img = 0;
  QString tooltip;
  bool separator = false;
  bool toggle = false;
  QString event;
  int x1 = 0, x2 = 0, y = 0;
};

struct FormStatusbar {
  int width = -1;  // -1 = the field takes the rest
  QString text;
  int img = 0;
  uint32_t flags = 0;
  bool progressbar = false;
  int x1 = 0, x2 = 0, y = 0;
};

struct FormGadget {
  int id = 0;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool lockleft = false, lockright = false, locktop = false, lockbottom = false;
  int oldx = 0, oldy = 0, handle = 0;
  bool selected = false;
  QString caption;
  bool captionvariable = false;
  QString tooltip;
  bool tooltipvariable = false;
  QString name;
  int constant = 0;
  int img = 0;  // 1-based position in the form's images, 0 = none
  uint32_t flags = 0;
  int kind = 50;
  int min = 0, max = 0;
  int frontcolor = -1, backcolor = -1;
  QString fontname;
  int fontsize = 0;
  uint32_t fontflags = 0;
  int64_t parent = 0;
  int parentitem = -1;
  int currentitem = 0;
  int gadget1 = 0, gadget2 = 0;
  int splitter = 0;
  bool qvany = false;
  bool disabled = false, hidden = false;
  int state = 0;
  QString event;
  QString custominit;
  QString customcreate;
  int scrollx = 0, scrolly = 0;
  std::vector<FormGadgetItem> items;
  std::vector<FormGadgetColumn> columns;
};

// The window fields an undo step keeps.
struct FormWindowState {
  int x = 0, y = 0, width = 0, height = 0;
  QString name, caption;
  bool captionvariable = false;
  uint32_t flags = 0;
  bool qvany = false;
  int color = -1;
  bool generateevents = true, disabled = false, hidden = false;
  QString eventfile, eventproc;
};

struct GadgetSnapshot {
  FormGadget gadget;  // every persistent field; the selection is not restored
  int listpos = 0;    // place in the gadget list when taken
};

struct FormUndoStep {
  int kind = 0;  // 0 changed, 1 added, 2 deleted
  std::vector<FormToolbar> toolbarbefore, toolbarafter;
  std::vector<FormStatusbar> statusbefore, statusafter;
  std::vector<FormMenu> menubefore, menuafter;
  bool toolbar = false, status = false, menus = false;  // which lists the step holds
  std::vector<GadgetSnapshot> snapshots;
  std::vector<FormWindowState> windowstates;
};

struct FormRecord {
  int x = 0, y = 0, width = 600, height = 400;
  QString name;
  int constant = 0;
  QString caption;
  bool captionvariable = false;
  uint32_t flags = 1;  // "#QV_Window_SystemMenu"
  bool qvany = false;
  int color = -1;
  bool generateevents = true;
  bool disabled = false, hidden = false;
  QString parent;
  int refgadget = 0;
  QString eventfile;
  QString eventproc;
  QStringList extraflags;
  std::vector<FormImg> images;
  std::vector<FormGadget> gadgets;
  std::vector<FormMenu> menu;
  int menux = 0, menuy = 0;
  bool hasmenu = false;
  std::vector<FormToolbar> toolbar;
  int toolbarx = 0, toolbary = 0;
  bool hastoolbar = false;
  std::vector<FormStatusbar> statusbar;
  int statusx = 0, statusy = 0;
  bool hasstatusbar = false;
  std::vector<FormUndoStep> undo;
  int undoindex = 0;
  int scrollx = 0, scrolly = 0;
  bool modified = false;
  QString filename;
  bool codeview = false;
  bool byteOrderMark = true;  // as the file was read; a save keeps it
  int counters[kCounterCount] = {};

  FormGadget* gadgetById(int id);
  const FormGadget* gadgetById(int id) const;
};

// The designer's process-wide state: every open form and the one id counter of the run.
struct DesignerState {
  std::vector<FormRecord> Forms;
  int NextGadgetId = 1;
  std::vector<FormImg> ScratchImages;
  int WindowCounter = 0;  // the number of the next "Window_" name; never lowered
  int takeGadgetId() { return NextGadgetId++; }
};

bool IsContainer(const FormGadget& g);

struct FormObjectEntry {
  int depth = 0;
  int gadget = -1;  // index into gadgets, -1 for the window
  int id = 0;
  int item = -1;    // -1 for the gadget itself, else the index of one of its items
  QString text;
};
// The window, its gadgets and their items in tree order.
std::vector<FormObjectEntry> RefreshFormObjectList(const FormRecord& form);

// Every broken invariant (ids unique across `others` too, parents, splitters, order, names);
// empty when the form is sound.
QStringList ValidateForm(const FormRecord& form, std::span<const FormRecord> others = {});

// Drops the images nothing of the form refers to and renumbers the references.
void RemoveUnusedFormImages(FormRecord& form);
void RemoveUnusedFormImages(DesignerState& state);
int CommonDirectoryLength(const QString& a, const QString& b);
// "../" per folder of base below the common folder; both must be absolute (the same "drive").
QString MakeRelativePath(const QString& base, const QString& path);
QString QualifyWithModule(const QString& name, const QString& module);

enum Skin { SkinWindows = 1, SkinLinux = 2, SkinMac = 4 };

struct SkinMetrics {
  int TitleBarHeight, StatusBarHeight, MenuBarHeight, ToolBarHeight, PanelTabHeight, SplitterSize,
      ScrollAreaBarWidth, ScrollAreaBarSize;
};
// Another value than the three skins gives the Windows metrics (the preference's default).
SkinMetrics SkinMetricsFor(int skin);

// The heights the canvas derives from the form before every redraw; the writer reads them too.
struct FrameValues {
  int TitleHeight = 0, MenuHeight = 0, ToolbarHeight = 0, StatusHeight = 0, ClientLeft = 0;
};
FrameValues FrameValuesFor(const FormRecord& form, int skin);

// Places the two children of every splitter inside it; nested splitters settle in one call.
void LayoutSplitterChildren(FormRecord& form, int skin);

}  // namespace tw::form
