// The window layer: numbered windows, gadgets, menus, images and one pull-style event queue
// over Qt Widgets. Everything runs on the GUI thread except PostEvent.
#pragma once
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class QImage;
class QFont;

namespace qv {

constexpr int Any = -1;              // let the layer choose the number
constexpr int Ignore = -0x7fffffff;  // leave a coordinate or size unchanged
constexpr int All = -2;

// Window events; the numbers are the IDE's own.
enum Event : int {
  NoEvent = 0,
  GadgetEvent = 13100,
  MenuEvent = 13101,
  ActivateWindowEvent = 13104,
  WindowDropEvent = 13105,
  GadgetDropEvent = 13106,
  TimerEvent = 13110,
  CloseWindowEvent = 13116,
  MoveWindowEvent = 13117,
  SizeWindowEvent = 13118,
};

// Event types of gadget events. Types from 0x40000 up are free for custom gadgets.
enum GadgetEventType : int {
  EventTypeLeftClick = 0,
  EventTypeChange = 1,
  EventTypeLeftDoubleClick = 2,
  EventTypeRightClick = 3,
  EventTypeRightDoubleClick = 4,
  EventTypeFocus = 5,
  EventTypeLostFocus = 6,
  EventTypeDragStart = 7,
  EventTypeMouseEnter = 10,
  EventTypeMouseLeave = 11,
  EventTypeMouseMove = 12,
  EventTypeLeftButtonDown = 13,
  EventTypeLeftButtonUp = 14,
  EventTypeRightButtonDown = 15,
  EventTypeRightButtonUp = 16,
  EventTypeMiddleButtonDown = 17,
  EventTypeMiddleButtonUp = 18,
  EventTypeMouseWheel = 19,
  EventTypeKeyDown = 20,
  EventTypeKeyUp = 21,
  EventTypeInput = 22,
  EventTypeResize = 23,
  EventTypeColumnClick = 24,  // a list icon's header (ListIconColumnClicks); EventData is the column
  EventTypeCustom = 0x40000,
};

// ---- The event queue ---------------------------------------------------------------------

// Runs the Qt event loop until an event is queued or timeoutMs passes (-1: no limit).
// Returns the event number, NoEvent when the time ran out.
int WaitWindowEvent(int timeoutMs = -1);
// The next queued event without waiting (after one pass over Qt's pending events).
int WindowEvent();
int EventWindow();
int EventGadget();
int EventType();
int EventMenu();
int EventTimer();
std::intptr_t EventData();
// Files dropped with the current drop event (one path a line), or dropped text.
QString EventDropText();

// Thread-safe: queues an event from any thread and wakes the GUI thread.
void PostEvent(int event, int window, int object, int type = 0, std::intptr_t data = 0);
// The number of queued events (test side).
int PendingEventCount();

// A callback runs when a matching event is taken from the queue, before it is returned.
// window or gadget Any matches every one; type Any every type.
using EventCallback = std::function<void()>;
int BindEvent(int event, int window, EventCallback callback);
int BindGadgetEvent(int gadget, EventCallback callback, int type = Any);
void UnbindEvent(int binding);

// While watched, data to read on the descriptor ends a WaitWindowEvent early (NoEvent), so
// that a wait for window events and for a child's output is one wait.
void WakeOnReadable(int fd, bool watch);

// Dispatches every queued event through dispatch() without waiting; the current event seen
// by the caller is restored afterwards, so a handler may flush and still read its own event.
void FlushWindowEvents(const std::function<void(int event)>& dispatch);

// ---- Windows -----------------------------------------------------------------------------

enum WindowFlags : std::uint32_t {
  WindowSystemMenu = 1u << 0,
  WindowMinimizeGadget = 1u << 1,
  WindowMaximizeGadget = 1u << 2,
  WindowSizeGadget = 1u << 3,
  WindowInvisible = 1u << 4,
  WindowTitleBar = 1u << 5,
  WindowTool = 1u << 6,
  WindowBorderLess = 1u << 7,
  WindowScreenCentered = 1u << 8,
  WindowWindowCentered = 1u << 9,
  WindowMaximize = 1u << 10,
  WindowMinimize = 1u << 11,
  WindowNoActivate = 1u << 12,
  WindowNoCloseButton = 1u << 13,  // a title bar without its close button
};
enum WindowState : int { WindowNormal = 0, WindowMaximized = 1, WindowMinimized = 2 };

// Returns the window's number (the chosen one with Any), 0 on failure. parent: a window or Any.
int OpenWindow(int window, int x, int y, int width, int height, const QString& title,
               std::uint32_t flags = WindowSystemMenu | WindowTitleBar, int parent = Any);
bool IsWindow(int window);
void CloseWindow(int window);
void HideWindow(int window, bool hide);
bool IsWindowVisible(int window);
void SetWindowTitle(int window, const QString& title);
QString GetWindowTitle(int window);
// Outer position; inner (client) or outer size. The client area lies below the menu bar and
// holds the toolbar and status bar.
void ResizeWindow(int window, int x, int y, int width, int height);  // outer position, inner size
int WindowX(int window);
int WindowY(int window);
int WindowWidth(int window, bool inner = true);
int WindowHeight(int window, bool inner = true);
void SetWindowState(int window, int state);
int GetWindowState(int window);
// From minimised back to the state it had before, maximised included.
void RestoreWindow(int window);
// A disabled window takes no input; the windows it owns stay usable.
void DisableWindow(int window, bool disable);
bool IsWindowDisabled(int window);
void StickyWindow(int window, bool onTop);
bool IsStickyWindow(int window);
void WindowBounds(int window, int minWidth, int minHeight, int maxWidth = Ignore, int maxHeight = Ignore);
void EnableWindowDrop(int window, bool enable);
void SetActiveWindow(int window);
int GetActiveWindow();
QWidget* windowWidget(int window);
// The system's id of a top-level window (the X11 window), 0 when it has none.
unsigned long long WindowID(int window);
QStringList WindowNumbers();  // "n title" per open window, ascending (test side)

// Timers: at most one timer event per window and timer waits in the queue.
void AddWindowTimer(int window, int timer, int intervalMs);
void RemoveWindowTimer(int window, int timer);

// Keyboard shortcuts: key is a virtual-key code with 0x10000 Shift, 0x20000 Control,
// 0x40000 Alt. The key raises MenuEvent with the given number on that window, before
// any gadget of the window sees it.
constexpr int ShortcutShift = 0x10000;
constexpr int ShortcutControl = 0x20000;
constexpr int ShortcutAlt = 0x40000;
void AddKeyboardShortcut(int window, int key, int menuItem);
void RemoveKeyboardShortcut(int window, int key);  // key All removes every one
int KeyboardShortcutItem(int window, int key);     // -1 when none

// Virtual-key value of a Qt key and its modifiers (0 when it has none) and back.
int keyFromQt(int qtKey, unsigned qtModifiers);
int qtKeyFromKey(int key);  // Qt key combination; 0 when unknown

// ---- Gadgets -----------------------------------------------------------------------------

enum class Kind : int {
  None, Button, ButtonImage, CheckBox, Option, Text, String, Editor, ComboBox, ListView,
  ListIcon, Tree, Container, Panel, ScrollArea, Frame, Image, ProgressBar, ScrollBar,
  TrackBar, HyperLink, Shortcut, ExplorerList, ExplorerTree, ExplorerCombo, Splitter,
  Canvas, Spin, Scintilla, WebView,
};
const char* kindName(Kind kind);

// Gadget flags; each kind reads its own.
enum GadgetFlags : std::uint32_t {
  ButtonToggle = 1u << 0,
  ButtonDefault = 1u << 1,
  ButtonLeft = 1u << 2,
  ButtonRight = 1u << 3,
  ButtonMultiLine = 1u << 4,
  TextCenter = 1u << 0,
  TextRight = 1u << 1,
  TextBorder = 1u << 2,
  StringReadOnly = 1u << 0,
  StringPassword = 1u << 1,
  StringNumeric = 1u << 2,
  StringBorderLess = 1u << 3,
  StringUpperCase = 1u << 4,
  StringLowerCase = 1u << 5,
  EditorReadOnly = 1u << 0,
  EditorWordWrap = 1u << 1,
  ComboBoxEditable = 1u << 0,
  ListIconCheckBoxes = 1u << 0,
  ListIconMultiSelect = 1u << 1,
  ListIconGridLines = 1u << 2,
  ListIconFullRowSelect = 1u << 3,
  ListIconAlwaysShowSelection = 1u << 4,
  ListIconColumnClicks = 1u << 5,  // header clicks raise EventTypeColumnClick
  ListViewMultiSelect = 1u << 1,
  TreeCheckBoxes = 1u << 0,
  TreeNoLines = 1u << 1,
  TreeNoButtons = 1u << 2,
  TreeAlwaysShowSelection = 1u << 4,
  ContainerBorderLess = 0,
  ContainerFlat = 1u << 0,
  ContainerRaised = 1u << 1,
  ContainerSingle = 1u << 2,
  ContainerDouble = 1u << 3,
  CheckBoxThreeState = 1u << 0,
  ProgressBarVertical = 1u << 0,
  ScrollBarVertical = 1u << 0,
  TrackBarVertical = 1u << 0,
  TrackBarTicks = 1u << 1,
  HyperLinkUnderline = 1u << 0,
  SplitterVertical = 1u << 0,  // the two gadgets side by side
  SplitterFirstFixed = 1u << 1,
  SplitterSecondFixed = 1u << 2,
  SplitterSeparator = 1u << 3,
  CanvasBorder = 1u << 0,
  CanvasKeyboard = 1u << 1,
  ScrollAreaBorderLess = 1u << 0,
  ExplorerNoFiles = 1u << 0,
  ExplorerNoFolders = 1u << 1,
  ExplorerMultiSelect = 1u << 2,
};

// Gadget attributes (SetGadgetAttribute / GetGadgetAttribute).
enum Attribute : int {
  AttributeMinimum = 1,         // progress, scroll and track bars, spin
  AttributeMaximum,
  AttributePageLength,          // scroll bar
  AttributeFirstMinimumSize,    // splitter
  AttributeSecondMinimumSize,
  AttributeInnerWidth,          // scroll area
  AttributeInnerHeight,
  AttributeScrollX,
  AttributeScrollY,
  AttributeScrollStep,
  AttributeItemWidth,           // panel page size
  AttributeItemHeight,
  AttributeTabCount,
  AttributeMouseX,              // canvas
  AttributeMouseY,
  AttributeButtons,             // 1 left, 2 right, 4 middle
  AttributeModifiers,           // ShortcutShift | ShortcutControl | ShortcutAlt
  AttributeWheelDelta,          // in notches, positive away from the user
  AttributeKey,                 // virtual-key code of the last key event
  AttributeInput,               // character of the last input event
  AttributeCursor,
  AttributeColumnCount,         // list icon
  AttributeReadOnly,            // editor and string
  AttributeImage,               // image and image button: the image number shown
  AttributeCentered,            // editor: every paragraph centred (1) or at the start (0)
  AttributeTabsWrap,            // panel: 1 the tabs wrap onto rows, 0 one row that scrolls
  AttributeTabSide,             // panel: the tabs on top (0), right (1), left (2) or bottom (3)
};

enum ColorKind : int { ColorFront = 1, ColorBack = 2, ColorLine = 3, ColorTitleFront = 4, ColorTitleBack = 5 };
// Colours are 0x00BBGGRR as the IDE stores them; with alpha 0xAABBGGRR.
constexpr std::uint32_t RGB(int r, int g, int b) { return std::uint32_t(r & 255) | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255) << 16; }
constexpr std::uint32_t RGBA(int r, int g, int b, int a) { return RGB(r, g, b) | std::uint32_t(a & 255) << 24; }
constexpr int Red(std::uint32_t c) { return int(c & 255); }
constexpr int Green(std::uint32_t c) { return int(c >> 8 & 255); }
constexpr int Blue(std::uint32_t c) { return int(c >> 16 & 255); }
constexpr int Alpha(std::uint32_t c) { return int(c >> 24 & 255); }
constexpr int DefaultColor = -1;
// The system's colours by their classic numbers: 13 highlight, 14 highlighted text.
std::uint32_t SystemColor(int index);
// The default beep; tests read how many sounded.
void Beep();
int BeepCount();

// Every creator returns the gadget's number (the chosen one with Any), 0 on failure; an
// existing gadget with the same number is freed first. Gadgets go into the current gadget list.
int ButtonGadget(int gadget, int x, int y, int w, int h, const QString& text, std::uint32_t flags = 0);
int ButtonImageGadget(int gadget, int x, int y, int w, int h, int image, std::uint32_t flags = 0);
int CheckBoxGadget(int gadget, int x, int y, int w, int h, const QString& text, std::uint32_t flags = 0);
int OptionGadget(int gadget, int x, int y, int w, int h, const QString& text);
int TextGadget(int gadget, int x, int y, int w, int h, const QString& text, std::uint32_t flags = 0);
int StringGadget(int gadget, int x, int y, int w, int h, const QString& text, std::uint32_t flags = 0);
int EditorGadget(int gadget, int x, int y, int w, int h, std::uint32_t flags = 0);
int ComboBoxGadget(int gadget, int x, int y, int w, int h, std::uint32_t flags = 0);
int ListViewGadget(int gadget, int x, int y, int w, int h, std::uint32_t flags = 0);
int ListIconGadget(int gadget, int x, int y, int w, int h, const QString& firstColumn, int columnWidth, std::uint32_t flags = 0);
int TreeGadget(int gadget, int x, int y, int w, int h, std::uint32_t flags = 0);
int ContainerGadget(int gadget, int x, int y, int w, int h, std::uint32_t flags = 0);
int PanelGadget(int gadget, int x, int y, int w, int h);
int ScrollAreaGadget(int gadget, int x, int y, int w, int h, int innerWidth, int innerHeight, int step = 10, std::uint32_t flags = 0);
int FrameGadget(int gadget, int x, int y, int w, int h, const QString& text, std::uint32_t flags = 0);
int ImageGadget(int gadget, int x, int y, int w, int h, int image, std::uint32_t flags = 0);
// State -1 makes it a busy bar (work of unknown length) until another state is set.
int ProgressBarGadget(int gadget, int x, int y, int w, int h, int minimum, int maximum, std::uint32_t flags = 0);
int ScrollBarGadget(int gadget, int x, int y, int w, int h, int minimum, int maximum, int page, std::uint32_t flags = 0);
int TrackBarGadget(int gadget, int x, int y, int w, int h, int minimum, int maximum, std::uint32_t flags = 0);
int HyperLinkGadget(int gadget, int x, int y, int w, int h, const QString& text, std::uint32_t color, std::uint32_t flags = 0);
int ShortcutGadget(int gadget, int x, int y, int w, int h, int key);
int ExplorerListGadget(int gadget, int x, int y, int w, int h, const QString& path, std::uint32_t flags = 0);
int ExplorerTreeGadget(int gadget, int x, int y, int w, int h, const QString& path, std::uint32_t flags = 0);
int ExplorerComboGadget(int gadget, int x, int y, int w, int h, const QString& path, std::uint32_t flags = 0);
// The two gadgets move into the splitter; its state is the first gadget's size.
int SplitterGadget(int gadget, int x, int y, int w, int h, int first, int second, std::uint32_t flags = 0);
// Lays the splitter's two gadgets side by side (SplitterVertical) or one above the other,
// keeping the share of the first and each part's minimum size along the new direction.
void TurnSplitter(int splitter, bool sideBySide);
// Puts a gadget into slot 0 or 1; the gadget it replaces goes to the first parent that is no
// splitter.
void SetSplitterGadget(int splitter, int slot, int gadget);
// The two parts change places, each keeping whether it is the fixed one; the position is the
// caller's to set.
void SwapSplitterGadgets(int splitter);
int CanvasGadget(int gadget, int x, int y, int w, int h, std::uint32_t flags = 0);
int SpinGadget(int gadget, int x, int y, int w, int h, int minimum, int maximum, std::uint32_t flags = 0);

// The gadget list that new gadgets go into: a window, a container, a panel page or the
// inside of a scroll area. Open and close nest.
void UseGadgetList(int window);
void OpenGadgetList(int gadget, int item = Any);
void CloseGadgetList();

bool IsGadget(int gadget);
Kind GadgetKind(int gadget);
int GadgetWindow(int gadget);
void FreeGadget(int gadget);
QWidget* gadgetWidget(int gadget);
int gadgetFromWidget(const QWidget* widget);  // 0 when it is no gadget

void SetGadgetText(int gadget, const QString& text);
QString GetGadgetText(int gadget);
void SetGadgetState(int gadget, int state);
int GetGadgetState(int gadget);
void SetGadgetAttribute(int gadget, int attribute, int value);
int GetGadgetAttribute(int gadget, int attribute);
void SetGadgetData(int gadget, std::intptr_t data);
std::intptr_t GetGadgetData(int gadget);
void SetGadgetColor(int gadget, int kind, int color);  // DefaultColor restores
int GetGadgetColor(int gadget, int kind);
void SetGadgetFont(int gadget, int font);  // font 0: the default
void GadgetToolTip(int gadget, const QString& text);

// Items of lists, trees, combo boxes and panels. position -1 appends. For trees, flags is
// the item's level (0 top).
int AddGadgetItem(int gadget, int position, const QString& text, int image = 0, int flags = 0);
void RemoveGadgetItem(int gadget, int position);
void ClearGadgetItems(int gadget);
int CountGadgetItems(int gadget);
// The row (list view, list icon) at the top of the view; setting it scrolls it to the top.
int GetGadgetTopItem(int gadget);
void SetGadgetTopItem(int gadget, int item);
// Drags the text (a copy) from the current event's gadget until it is dropped or given up;
// 1 when a target took it. Called on a drag-start event.
int DragText(const QString& text);
// The text of the last text drag (test side).
QString LastDraggedText();
void SetGadgetItemText(int gadget, int item, const QString& text, int column = 0);
QString GetGadgetItemText(int gadget, int item, int column = 0);
enum ItemState : int { ItemSelected = 1, ItemExpanded = 2, ItemCollapsed = 4, ItemChecked = 8, ItemInbetween = 16 };
void SetGadgetItemState(int gadget, int item, int state);
int GetGadgetItemState(int gadget, int item);
void SetGadgetItemData(int gadget, int item, std::intptr_t data);
std::intptr_t GetGadgetItemData(int gadget, int item);
void SetGadgetItemImage(int gadget, int item, int image);
void SetGadgetItemColor(int gadget, int item, int kind, int color, int column = 0);
// The items become these rows, as clear, add and the first column's colours would make them,
// in one change of the list: a large list is redone without a signal per row. colours is
// empty or one per row.
struct ItemColors {
  int front = DefaultColor;
  int back = DefaultColor;
};
void SetGadgetItems(int gadget, const QStringList& rows, const std::vector<ItemColors>& colours = {});
void AddGadgetColumn(int gadget, int position, const QString& title, int width);
void RemoveGadgetColumn(int gadget, int column);
// width ColumnFit: as wide as its header and its items need, the last column at least to the
// list's right edge.
constexpr int ColumnFit = -2;
void SetGadgetColumnWidth(int gadget, int column, int width);
// The header's arrow of a list icon: direction +1 ascending, -1 descending, 0 (or column -1)
// none. Only the arrow: the rows stay in their order. Item -1 of the item texts is the header.
void SetColumnSortIndicator(int gadget, int column, int direction);
// The column's header and cells centred (list icon).
void CentreGadgetColumn(int gadget, int column);
int GetGadgetColumnWidth(int gadget, int column);

// Geometry relative to the gadget list; Ignore keeps a value.
void ResizeGadget(int gadget, int x, int y, int w, int h);
int GadgetX(int gadget);
int GadgetY(int gadget);
int GadgetWidth(int gadget);
int GadgetHeight(int gadget);
void GetRequiredSize(int gadget, int& width, int& height);  // natural size
void HideGadget(int gadget, bool hide);
bool IsGadgetHidden(int gadget);
void DisableGadget(int gadget, bool disable);
bool IsGadgetDisabled(int gadget);
void SetActiveGadget(int gadget);  // keyboard focus; -1 takes it away
int GetActiveGadget();
void EnableGadgetDrop(int gadget, bool enable);
// Starts a drag of the files (one path a line) as a person's drag from the gadget under the
// mouse; false when there is nothing to drag.
bool DragFiles(const QString& files);
// The files of the last drag (test side).
QStringList LastDraggedFiles();
// A drop on a gadget (GadgetDropEvent): EventType is DropText, DropFiles or the type of a
// private drag, EventData the row under the pointer (-1 none, or not a list).
enum DropType : int { DropText = 0, DropFiles = 1 };
enum DragAction : int { DragCopy = 1, DragMove = 2 };
// A drag of the program's own type (2 and up), taken only by a gadget that accepts that type
// and action. Called on a drag-start event; 1 when a target took it.
int DragPrivate(int type, int action);
void EnableGadgetPrivateDrop(int gadget, int type, int action);
// Test side: a person's drop of text, files (one path a line) or a private drag on the row
// (-1: below the rows) of the gadget; false when the gadget does not take it.
bool DropOnGadget(int gadget, int row, int type, const QString& data = {});

// Fonts: numbered, loaded from the system by family, point size and style.
enum FontStyle : int { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };
int LoadFont(int font, const QString& family, int size, int style = 0);
bool IsFont(int font);
void FreeFont(int font);
const QFont* fontObject(int font);

// ---- Menus, toolbar, status bar ----------------------------------------------------------

// The menu built by MenuTitle / MenuItem / OpenSubMenu is the last one created. Text after
// a TAB is shown in the shortcut column; it binds no key.
int CreateMenu(int menu, int window);
int CreatePopupMenu(int menu);
void FreeMenu(int menu);
bool IsMenu(int menu);
void MenuTitle(const QString& title);
void MenuItem(int item, const QString& text, int image = 0);
void MenuBar();
void OpenSubMenu(const QString& text, int image = 0);
void CloseSubMenu();
void SetMenuItemState(int menu, int item, bool checked);
bool GetMenuItemState(int menu, int item);
void SetMenuItemText(int menu, int item, const QString& text);
QString GetMenuItemText(int menu, int item);
void DisableMenuItem(int menu, int item, bool disable);
void SetMenuTitleText(int menu, int title, const QString& text);
// Shows a popup; its items raise MenuEvent on the window. Tests answer it with a responder.
void DisplayPopupMenu(int menu, int window, int x = Ignore, int y = Ignore);
// One line per item: number, text, " [x]" when checked, " (disabled)", " {image n}" when the
// item shows image n; "---" for separators, "> text" for submenus; titles unindented.
QStringList DumpMenu(int menu);

int CreateToolBar(int toolbar, int window);
void FreeToolBar(int toolbar);
void ToolBarImageButton(int item, int image, bool toggle = false);
void ToolBarSeparator();
void ToolBarToolTip(int toolbar, int item, const QString& text);
void SetToolBarButtonState(int toolbar, int item, bool state);
bool GetToolBarButtonState(int toolbar, int item);
void DisableToolBarButton(int toolbar, int item, bool disable);
int ToolBarHeight(int toolbar);
void HideToolBar(int toolbar, bool hide);
// One line per button: "number image n [toggle on|off] [disabled] \"tooltip\""; "---" for separators.
QStringList DumpToolBar(int toolbar);

enum StatusBarFlags : int { StatusBarCenter = 1, StatusBarRight = 2, StatusBarRaised = 4, StatusBarBorderLess = 8 };
int CreateStatusBar(int statusbar, int window);
void FreeStatusBar(int statusbar);
void AddStatusBarField(int width);  // width Ignore takes what is left
void StatusBarText(int statusbar, int field, const QString& text, int flags = 0);
QString GetStatusBarText(int statusbar, int field);
int StatusBarHeight(int statusbar);
// Field `field` shows its text with the characters L + 1 to H - 1 (1-based) in bold, where L
// and H are the low and high 16 bits of marks: a marked quick-help text, plain text only.
void StatusBarMarkedText(int statusbar, int field, const QString& text, std::uint32_t marks);
// One line per field: "field \"text\"", with " marks L,H" for a marked field.
QStringList DumpStatusBar(int statusbar);

// ---- Requesters --------------------------------------------------------------------------

// flags: the message-box type (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel,
// plus 16 error, 32 question, 48 warning, 64 information). Result: 1 OK, 2 Cancel, 4 Retry,
// 6 Yes, 7 No.
int MessageRequester(const QString& title, const QString& text, int flags = 0);
// Patterns as "Sources (*.tw)|*.tw;*.twi|All files|*". Empty result: cancelled.
QString OpenFileRequester(const QString& title, const QString& defaultFile, const QString& pattern, int patternIndex = 0, bool multiple = false);
QString SaveFileRequester(const QString& title, const QString& defaultFile, const QString& pattern, int patternIndex = 0);
QString NextSelectedFileName();  // after a multiple selection, empty at the end
int SelectedFilePattern();
QString PathRequester(const QString& title, const QString& initialPath);
int ColorRequester(int color = 0);  // -1 when cancelled
bool FontRequester(const QString& family, int size, int style);
// One line of text, shown preset; the typed text, or empty when cancelled.
QString InputRequester(const QString& title, const QString& text, const QString& preset);
QString SelectedFontName();
int SelectedFontSize();
int SelectedFontStyle();
// The session ends: every requester in its modal loop is rejected (its caller gets the cancelling
// answer), every later one gives that answer without showing, and every WaitWindowEvent in
// progress returns NoEvent, so that the caller's loop can unwind. The count of those rejected.
int RejectRequesters();
bool RequestersRejected();

// Test side: a responder answers requesters and popup menus at once, without a modal loop.
enum class Requester : int { Message, OpenFile, SaveFile, Path, Color, Font, PopupMenu, Input };
struct RequesterCall {
  Requester kind;
  QString title, text, defaultValue, pattern;
  int flags = 0;
  int menu = 0;
};
struct RequesterAnswer {
  int result = 0;           // button, colour, chosen popup item (0 none), font size
  QStringList files;        // file and path requesters; empty cancels
  QString fontName;
  int fontStyle = 0;
  int patternIndex = 0;
  QString input;            // the input requester's text; empty cancels
  bool showDialog = false;  // the responder leaves this requester to the real dialog
};
using Responder = std::function<RequesterAnswer(const RequesterCall&)>;
void SetResponder(Responder responder);  // an empty function restores the real dialogs

// ---- Key and focus filters ---------------------------------------------------------------

// What a gadget's key filter sees: a key pressed or released, or the loss of the keyboard
// focus. key is the virtual-key code with the modifier bits (0 for a key without one).
struct FilteredKey {
  enum Kind { KeyDown, KeyUp, FocusLost } kind = KeyDown;
  int key = 0;
  QString text;
  // The key as it came, so that a posted copy is the same key; 0 makes it from key.
  int qtKey = 0;
  unsigned qtModifiers = 0;
  bool autoRepeat = false;
};
// Runs before the gadget handles a key or its focus loss; true swallows the event. The
// window's shortcuts still see keys first. An empty filter removes it.
using KeyFilter = std::function<bool(const FilteredKey&)>;
void SetGadgetKeyFilter(int gadget, KeyFilter filter);
// Queues the key for the gadget: it arrives on a later pass of the event loop as a key
// typed into that gadget (its window's shortcuts see it as such). FocusLost posts nothing.
void PostGadgetKey(int gadget, const FilteredKey& key);

// ---- Measurements and resize callbacks ----------------------------------------------------

// The height of one line of a list view, and the width of its frame on each side.
int ListItemHeight(int gadget);
int ListFrameWidth(int gadget);
// The height of a panel's row of tabs.
int PanelTabRowHeight(int panel);
// What the frame of a titled window adds to its inner width and height (0 where the desktop
// draws no frames).
void TitledWindowFrame(int& width, int& height);
void PrimaryScreenSize(int& width, int& height);
// Runs after the container gadget's size changed; an empty callback removes it.
void SetContainerResizeCallback(int container, std::function<void()> callback);

// ---- Test side ---------------------------------------------------------------------------

// One line per gadget, indented by nesting: kind number x,y w×h "text" state.
QString DumpWindow(int window);
// The window's gadgets, by number.
std::vector<int> WindowGadgets(int window);
// One line per item of a list, tree or combo box, in the platform's item order:
// `item <index> <level> "<column>" ... image <n>[ front<column> <RRGGBB>][ back<column> <RRGGBB>][ checked][ selected]`.
QStringList DumpGadgetItems(int gadget);
bool GrabWindow(int window, const QString& pngPath);
// The primary screen as shown, with the frames a window manager draws.
bool GrabScreen(const QString& pngPath);
// Delivers a key press to the focused widget of the window as a user would type it; the
// window's shortcuts see it first.
void SendKey(int window, int key);
// Types each character of the text into the focused widget, as SendKey does.
void SendText(int window, const QString& text);
// The left button pressed at the first point of the gadget, moved through the others and
// released at the last, as a hand on the mouse would; one point is a click.
void SendMouse(int gadget, const QList<QPoint>& points);
// A left click (twice: a double click) on a shown, enabled gadget: on its middle, or on row
// `item` of a list or tree, on tab `item` of a panel, on item `item` of a combo box (its list
// opened first) or on the item-th option of a container. False when there is no such place.
bool ClickGadget(int gadget, int item = -1, bool twice = false);
// Delivers the key press and release to the focused widget past the shortcut filter: a
// shortcut's handler passes its key on with this without getting it back.
void DeliverKey(int window, int key);

// ---- Images and drawing ------------------------------------------------------------------

int CreateImage(int image, int width, int height, int depth = 24, int background = 0);
int LoadImage(int image, const QString& path);                 // PNG, JPEG, BMP
int CatchImage(int image, const void* data, std::size_t size);  // from memory
int CopyImage(int source, int image);
bool ResizeImage(int image, int width, int height, bool smooth = true);
int GrabImage(int source, int image, int x, int y, int width, int height);
bool SaveImagePNG(int image, const QString& path);
bool IsImage(int image);
void FreeImage(int image);
int ImageWidth(int image);
int ImageHeight(int image);
int ImageDepth(int image);
QImage* imageObject(int image);
int PointOfImage(int image, int x, int y);  // 0xAABBGGRR

// A drawing session on an image or a canvas; one at a time.
bool StartDrawing(int output);
void StopDrawing();
int ImageOutput(int image);
int CanvasOutput(int gadget);
enum DrawingModeFlags : int { DrawDefault = 0, DrawTransparent = 1, DrawXOr = 2, DrawOutlined = 4, DrawAlphaBlend = 8, DrawGradient = 16, DrawCustom = 32 };
void DrawingMode(int mode);
// With DrawCustom, every pixel a shape, an image or a fill touches becomes filter(x, y, the
// colour drawn, the colour there), colours as 0xAABBGGRR.
using DrawingFilter = int (*)(int x, int y, int source, int target);
void CustomFilterCallback(DrawingFilter filter);
void DrawingFont(int font);  // font number, 0 the default
void FrontColor(std::uint32_t color);
void BackColor(std::uint32_t color);
void Box(int x, int y, int w, int h, std::uint32_t color);
void Box(int x, int y, int w, int h);
void RoundBox(int x, int y, int w, int h, int rx, int ry, std::uint32_t color);
void LineXY(int x1, int y1, int x2, int y2, std::uint32_t color);
void Line(int x, int y, int w, int h, std::uint32_t color);
void Plot(int x, int y, std::uint32_t color);
std::uint32_t Point(int x, int y);
// Fills from (x, y) up to pixels of the border colour (RGB compared), four-connected.
void FillArea(int x, int y, std::uint32_t border, std::uint32_t color);
void Circle(int x, int y, int radius, std::uint32_t color);
void Ellipse(int x, int y, int rx, int ry, std::uint32_t color);
void LinearGradient(int x1, int y1, int x2, int y2);
void GradientColor(double position, std::uint32_t color);
void ResetGradientColors();
// Returns the x after the text.
int DrawText(int x, int y, const QString& text, std::uint32_t front, std::uint32_t back);
int DrawText(int x, int y, const QString& text);
void DrawRotatedText(int x, int y, const QString& text, double angle, std::uint32_t color);
int TextWidth(const QString& text);
int TextHeight(const QString& text);
void DrawImage(int image, int x, int y, int w = Ignore, int h = Ignore);
void DrawAlphaImage(int image, int x, int y, int alpha = 255);
void ClipOutput(int x, int y, int w, int h);
void UnclipOutput();
int OutputWidth();
int OutputHeight();

// ---- Clipboard ---------------------------------------------------------------------------

void SetClipboardText(const QString& text);
QString GetClipboardText();

// ---- Application -------------------------------------------------------------------------

// Creates the QApplication when none exists (argc/argv kept alive by the layer).
void InitApplication(int argc = 0, char** argv = nullptr);
// Frees every window, gadget, image, font, menu and binding, and empties the queue.
void ResetAll();

}  // namespace qv
