/*
 * Runs the compare window: it diffs two loaded texts, shows them as aligned halves that scroll
 * together, and lists the results of a folder compare. Mode 0 shows the texts, mode 1 the list and
 * the texts, mode 2 the list alone. Callers set the inputs, open the window, choose the mode and
 * then call CompareLoadedTexts or ShowDirectoryResults. Side 1 is text A and side 0 is text B
 * throughout; swapped changes only how they are shown, not the diff itself. Work outside the
 * window goes through callbacks, which may be empty.
 */
#include "diffwindow.h"

#include <QDateTime>
#include <algorithm>

#include "catalog.h"
#include "colortable.h"
#include "editorsettings.h"
#include "errorlog.h"
#include "numbers.h"
#include "qv.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "styles.h"
#include "themeimages.h"
#include "ui_utilities.h"
#include "windowgeometry.h"

namespace tw::ide {
namespace {

constexpr int kMargin = 5, kGap = 2, kMinPart = 80;
constexpr std::uint32_t kJumpMask = 1u << kDiffJumpMarker;
// Scintilla's marker symbols.
constexpr int kMarkShortArrow = 4, kMarkPlus = 8, kMarkMinus = 7;

// Indexed by DiffBlockKind: filler, same, added, deleted, changed.
constexpr int kBlockColours[5] = {int(qv::RGB(192, 192, 192)), int(qv::RGB(255, 255, 255)), int(qv::RGB(144, 238, 144)),
                                  int(qv::RGB(255, 127, 80)), int(qv::RGB(255, 255, 128))};

struct StateLook {
  const char* key;
  int image;
  int colour;  // -1: none
};
// Indexed by the state of a DirectoryCompareEntry, which is clamped to 0 to 4 before use. An image
// of 0 means no icon.
const StateLook kStates[5] = {{"", 0, -1},
                              {"FileEqual", 0, -1},
                              {"FileAdd", kDiffImageBase + 10, int(qv::RGB(144, 238, 144))},
                              {"FileDelete", kDiffImageBase + 11, int(qv::RGB(255, 127, 80))},
                              {"FileModify", 0, int(qv::RGB(255, 255, 128))}};

int colour(int index) { return colorTable()[std::size_t(index)].DisplayValue; }

int titleGadget(int editor) { return editor == GADGET_Diff_File1 ? GADGET_Diff_Title1 : GADGET_Diff_Title2; }

// A date of 0 stands for no date and leaves the column blank; it would otherwise show as the start
// of the Unix epoch.
QString dateText(std::int64_t date) {
  if (!date) return {};
  return FormatLogDate(Language("Diff", "DateFormat"), QDateTime::fromSecsSinceEpoch(date));
}

}  // namespace

// A UTF-8 byte order mark overrides the caller's utf8 flag and is cut off, so it neither shows nor
// counts as a difference. The old bytes are replaced, so the blocks of an earlier compare must not
// be drawn until CompareLoadedTexts has built new ones.
void DiffWindow::SetDiffText(int side, std::string data, const QString& title, bool utf8) {
  if (data.size() > 2 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    data.erase(0, 3);
    utf8 = true;
  }
  Text& t = side ? textA : textB;
  t.bytes = std::move(data);
  t.title = title;
  t.utf8 = utf8;
}

bool DiffWindow::IsOpen() const { return qv::IsWindow(WINDOW_Diff); }

// Modes 1 and 2 share one stored position; mode 0 has its own.
WindowPosition& DiffWindow::geometry() { return mode == 0 ? prefs_.DiffOutputWindow : prefs_.DiffDirectoryWindow; }

// Reads labels and toggle states afresh, which is why UpdateDiffWindow frees the bar and calls
// this again.
void DiffWindow::createToolbar() {
  if (!qv::CreateToolBar(kDiffToolbar, WINDOW_Diff)) return;
  struct Button {
    int item;
    const char* key;
    bool toggle;
  };
  const Button buttons[] = {{kDiffShowTool, "ShowTool", false}, {kDiffOpen1, "Open1", false},    {kDiffOpen2, "Open2", false},
                            {0, nullptr, false},                 {kDiffColors, "Colors", true},   {kDiffVertical, "Vertical", true},
                            {kDiffHideFiles, "HideFiles", false}, {0, nullptr, false},             {kDiffSwap, "Swap", false},
                            {kDiffRefresh, "Refresh", false},    {0, nullptr, false},             {kDiffUp, "Up", false},
                            {kDiffDown, "Down", false}};
  for (const Button& b : buttons) {
    if (!b.item) {
      qv::ToolBarSeparator();
      continue;
    }
    qv::ToolBarImageButton(b.item, qv::IsImage(kDiffImageBase + b.item - 1) ? kDiffImageBase + b.item - 1 : 0, b.toggle);
    qv::ToolBarToolTip(kDiffToolbar, b.item, Language("Diff", b.key));
  }
  qv::SetToolBarButtonState(kDiffToolbar, kDiffColors, prefs_.DiffColors != 0);
  qv::SetToolBarButtonState(kDiffToolbar, kDiffVertical, prefs_.DiffVertical != 0);
}

// An open window only comes to the front and keeps its mode, so callers must still call
// SetDiffWindowMode. A new one is made invisible, laid out in mode 0 and then shown.
void DiffWindow::OpenDiffWindow(bool folders) {
  if (IsOpen()) {
    BringWindowToFront(WINDOW_Diff);
    return;
  }
  const WindowPosition& g = folders ? prefs_.DiffDirectoryWindow : prefs_.DiffOutputWindow;
  std::uint32_t flags = qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowMinimizeGadget | qv::WindowMaximizeGadget |
                        qv::WindowSizeGadget | qv::WindowInvisible;
  if (g.x == -1 || g.y == -1) flags |= qv::WindowScreenCentered;
  if (!qv::OpenWindow(WINDOW_Diff, g.x, g.y, std::max(g.width, 200), std::max(g.height, 200), Language("Diff", "Title"), flags,
                      WINDOW_Main))
    return;
  qv::WindowBounds(WINDOW_Diff, 200, 200);
  createToolbar();
  qv::AddKeyboardShortcut(WINDOW_Diff, 13, kDiffOpenFile);
  qv::UseGadgetList(WINDOW_Diff);
  qv::TextGadget(GADGET_Diff_Busy, 0, 0, 200, 20, Language("Diff", "Busy"), qv::TextCenter);
  qv::HideGadget(GADGET_Diff_Busy, true);
  mode = 0;
  // No mode has this number, so the call below cannot skip building the gadgets.
  shownMode_ = -1;
  SetDiffWindowMode(0);
  EnsureWindowVisible(WINDOW_Diff);
  if (g.IsMaximized) MaximizeWindow(WINDOW_Diff);
  else qv::HideWindow(WINDOW_Diff, false);
  resizeWindow();
}

// The two containers, each a title over an editor, in the text splitter.
void DiffWindow::createTextSides() {
  for (int side = 0; side < 2; ++side) {
    const int container = side ? GADGET_Diff_Container2 : GADGET_Diff_Container1;
    const int editor = side ? GADGET_Diff_File2 : GADGET_Diff_File1;
    qv::ContainerGadget(container, 0, 0, 200, 200, qv::ContainerBorderLess);  // opens its list
    qv::TextGadget(titleGadget(editor), 0, 0, 200, 18, QString());
    qv::ScintillaGadget(editor, 0, 20, 200, 180,
                        [this](int gadget, const qv::ScintillaNotification& n) { SyncDiffScrolling(gadget, n); });
    qv::CloseGadgetList();
    qv::SetContainerResizeCallback(container, [this] { LayoutDiffEditors(); });
    ScintillaEditor e(editor);
    e.ConfigureViewer(false, QByteArray());
    // Nothing here reads changes; a notification per margin text and marker would cost seconds.
    e.SetModificationEventMask(0);
    ApplyWordChars(editor);
    e.SetCaretLineVisible(false);
    e.SetMarginWidth(0, 0);
    e.SetRightTextMargin(1);
    e.SetSymbolMargin(2, 0x1FFFFFF);
    for (int m = 0; m < 3; ++m) e.SetMarginSensitive(m, false);
    for (int m = 0; m <= 4; ++m) e.MarkerDefine(m, kMarkBackground);
    // Symbols for marker 5 + kind: none for filler and same, plus for added, minus for deleted, an
    // arrow for changed. The last entry is the jump marker, which is searched for but has no
    // visible sign.
    const int symbols[] = {kMarkEmpty, kMarkEmpty, kMarkPlus, kMarkMinus, kMarkShortArrow, kMarkEmpty};
    for (int i = 0; i < 6; ++i) e.MarkerDefine(5 + i, symbols[i]);
    for (int m = 0; m <= 4; ++m) e.MarkerSetBack(m, kBlockColours[m]);
  }
  // DiffVertical is the reverse of the splitter's flag: when set, it leaves SplitterVertical out.
  // The toolbar handler negates it for TurnSplitter too.
  const std::uint32_t side = prefs_.DiffVertical ? 0 : qv::SplitterVertical;
  qv::SplitterGadget(GADGET_Diff_Splitter, 0, 0, 400, 300, GADGET_Diff_Container1, GADGET_Diff_Container2, side);
  qv::SetGadgetAttribute(GADGET_Diff_Splitter, qv::AttributeFirstMinimumSize, kMinPart);
  qv::SetGadgetAttribute(GADGET_Diff_Splitter, qv::AttributeSecondMinimumSize, kMinPart);
  ScintillaEditor left(GADGET_Diff_File1);
  // SyncDiffScrolling compares against these values, so they have to match the new editors before
  // the first notification is handled.
  lastZoom_ = left.Zoom();
  lastXOffset_ = 0;
  lastFirstLine_ = 0;
}

// Builds gadgets only when the mode differs from the one last built, so a repeated call keeps
// texts and list. A rebuild leaves both empty, and the caller has to fill them again. Modes
// outside 0 to 2 are clamped.
void DiffWindow::SetDiffWindowMode(int newMode) {
  if (!IsOpen()) return;
  newMode = std::clamp(newMode, 0, 2);
  if (newMode != shownMode_) {
    // The layout below the toolbar is rebuilt for the mode; a compare fills it afterwards.
    for (int g : {int(GADGET_Diff_Splitter2), int(GADGET_Diff_Splitter), int(GADGET_Diff_Files), int(GADGET_Diff_FileTitle)})
      if (qv::IsGadget(g)) qv::FreeGadget(g);
    qv::UseGadgetList(WINDOW_Diff);
    createTextSides();
    if (newMode > 0) {
      qv::TextGadget(GADGET_Diff_FileTitle, 0, 0, 200, 30, QString());
      qv::ListIconGadget(GADGET_Diff_Files, 0, 0, 200, 100, Language("Diff", "Filename"), 250,
                         qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
      qv::AddGadgetColumn(GADGET_Diff_Files, 1, Language("Diff", "State"), 100);
      qv::AddGadgetColumn(GADGET_Diff_Files, 2, Language("Diff", "Date1"), 130);
      qv::AddGadgetColumn(GADGET_Diff_Files, 3, Language("Diff", "Date2"), 130);
      if (newMode == 1) {
        qv::SplitterGadget(GADGET_Diff_Splitter2, 0, 0, 400, 300, GADGET_Diff_Files, GADGET_Diff_Splitter);
        qv::SetGadgetAttribute(GADGET_Diff_Splitter2, qv::AttributeFirstMinimumSize, kMinPart);
        qv::SetGadgetAttribute(GADGET_Diff_Splitter2, qv::AttributeSecondMinimumSize, kMinPart);
      } else {
        // The editors exist in mode 2 as well, only hidden, so code that looks for them finds them
        // in each mode.
        qv::HideGadget(GADGET_Diff_Splitter, true);
      }
    }
    shownMode_ = newMode;
  }
  mode = newMode;
  UpdateDiffToolbar();
  resizeWindow();
  LayoutDiffEditors();
}

// Hides the outer gadgets of the current mode while the label shows. The call with false must come
// in the same mode as the one with true, or what was hidden stays hidden.
void DiffWindow::SetDiffBusy(bool busy) {
  if (!IsOpen()) return;
  qv::HideGadget(GADGET_Diff_Busy, !busy);
  if (mode == 2) {
    qv::HideGadget(GADGET_Diff_FileTitle, busy);
    qv::HideGadget(GADGET_Diff_Files, busy);
  } else if (mode == 1) {
    qv::HideGadget(GADGET_Diff_Splitter2, busy);
  } else {
    qv::HideGadget(GADGET_Diff_Splitter, busy);
  }
}

void DiffWindow::UpdateDiffToolbar() {
  if (!IsOpen()) return;
  for (int item : {int(kDiffOpen1), int(kDiffOpen2), int(kDiffColors), int(kDiffVertical)})
    qv::DisableToolBarButton(kDiffToolbar, item, mode == 2);
  qv::DisableToolBarButton(kDiffToolbar, kDiffHideFiles, mode != 1);
}

void DiffWindow::resizeWindow() {
  if (!IsOpen()) return;
  const int bar = qv::ToolBarHeight(kDiffToolbar);
  const int x = kMargin, y = bar + kMargin;
  const int w = std::max(qv::WindowWidth(WINDOW_Diff) - 2 * kMargin, 1);
  // With a window height of 300 and a bar of 30, y is 35 and h is 260; a title of 30 then puts the
  // list at 67 with a height of 228. The floor of 1 keeps sizes positive in a tiny window.
  const int h = std::max(qv::WindowHeight(WINDOW_Diff) - bar - 2 * kMargin, 1);
  int bw = 0, bh = 0;
  qv::GetRequiredSize(GADGET_Diff_Busy, bw, bh);
  qv::ResizeGadget(GADGET_Diff_Busy, x + (w - bw) / 2, y + (h - bh) / 2, bw, bh);
  if (mode == 0) {
    qv::ResizeGadget(GADGET_Diff_Splitter, x, y, w, h);
    return;
  }
  const int title = std::max(30, RequiredHeight(GADGET_Diff_FileTitle));
  qv::ResizeGadget(GADGET_Diff_FileTitle, x, y, w, title);
  const int below = y + title + kGap, rest = std::max(h - title - kGap, 1);
  qv::ResizeGadget(mode == 1 ? int(GADGET_Diff_Splitter2) : int(GADGET_Diff_Files), x, below, w, rest);
}

// The container callbacks run this too, so a moved splitter reaches the editors. A container 100
// high with a title of 18 puts the editor at 20 with a height of 80.
void DiffWindow::LayoutDiffEditors() {
  if (!IsOpen() || !qv::IsGadget(GADGET_Diff_File1)) return;
  for (int editor : {int(GADGET_Diff_File1), int(GADGET_Diff_File2)}) {
    const int container = editor == GADGET_Diff_File1 ? GADGET_Diff_Container1 : GADGET_Diff_Container2;
    const int w = qv::GadgetWidth(container), h = qv::GadgetHeight(container);
    const int title = std::max(18, RequiredHeight(titleGadget(editor)));
    qv::ResizeGadget(titleGadget(editor), 0, 0, w, title);
    qv::ResizeGadget(editor, 0, title + kGap, w, std::max(h - title - kGap, 0));
  }
}

void DiffWindow::CompareLoadedTexts() {
  if (!IsOpen()) return;
  // The old blocks carry pointers from the last compare, whose texts may have been replaced since.
  // They are dropped before FlushEvents, which could let an event draw them.
  blocks_ = DiffBlocks{};
  SetDiffBusy(true);
  FlushEvents();
  const int flags = (prefs_.DiffIgnoreCase ? DiffIgnoreCase : 0) | (prefs_.DiffIgnoreSpaceAll ? DiffIgnoreSpaceAll : 0) |
                    (prefs_.DiffIgnoreSpaceLeft ? DiffIgnoreSpaceLeft : 0) | (prefs_.DiffIgnoreSpaceRight ? DiffIgnoreSpaceRight : 0);
  DiffTexts(context_, textA.bytes.data(), textA.bytes.size(), textB.bytes.data(), textB.bytes.size(), flags);
  linesA_ = int(context_.linesA.size());
  linesB_ = int(context_.linesB.size());
  blocks_ = BuildDiffBlocks(context_);
  qv::SetGadgetText(GADGET_Diff_Title1, swapped ? textB.title : textA.title);
  qv::SetGadgetText(GADGET_Diff_Title2, swapped ? textA.title : textB.title);
  LayoutDiffEditors();
  ShowDiffSide(1, true);
  ShowDiffSide(0, true);
  SetDiffBusy(false);
  UpdateDiffToolbar();
  GoToDifference(GADGET_Diff_File1, true, true);
}

// Draws a side into the half that swapped picks: side 1 goes left normally and right when swapped.
// Without reload only fonts, colours and margin widths are set again, and the text with its
// markers stays.
void DiffWindow::ShowDiffSide(int side, bool reload) {
  if (!IsOpen() || !qv::IsGadget(GADGET_Diff_File1)) return;
  const int gadget = (side == 1) != swapped ? GADGET_Diff_File1 : GADGET_Diff_File2;
  ScintillaEditor e(gadget);
  const EditorSettings& s = editorSettings();
  const bool colours = prefs_.DiffColors != 0;
  // Style 32 is Scintilla's default style. ClearAllStyles copies it to the others, so it has to be
  // complete before that call, and the special styles are set after it.
  SetStyleFont(gadget, 32, s.EditorFontName, s.EditorFontSize);
  e.StyleSetBold(32, s.EditorFontStyle & qv::FontBold);
  e.StyleSetItalic(32, s.EditorFontStyle & qv::FontItalic);
  e.StyleSetBack(32, colours ? colour(BackgroundColor) : int(qv::RGB(255, 255, 255)));
  e.StyleSetFore(32, colours ? colour(NormalTextColor) : 0);
  e.ClearAllStyles();
  if (colours) {
    if (s.EnableKeywordBolding)
      for (int style : {2, 14}) e.StyleSetBold(style, true);
    for (int m = 5; m <= 9; ++m) {
      e.MarkerSetFore(m, colour(NormalTextColor));
      e.MarkerSetBack(m, colour(NormalTextColor));
    }
    e.StyleSetFore(33, colour(LineNumberColor));
    e.StyleSetBack(33, colour(LineNumberBackColor));
    const int styleColours[14] = {NormalTextColor, BasicKeywordColor, CommentColor,   ConstantColor, StringColor,
                                  QuorKeywordColor, ASMKeywordColor,  OperatorColor,  StructureColor, NumberColor,
                                  PointerColor,     SeparatorColor,   LabelColor,     CustomKeywordColor};
    for (int style = 1; style <= 14; ++style) e.StyleSetFore(style, colour(styleColours[style - 1]));
    const bool system = s.EnableAccessibility || colour(SelectionColor) == -1 || colour(SelectionFrontColor) == -1;
    e.SetSelectionColours(system ? int(qv::SystemColor(13)) : colour(SelectionColor),
                          system ? int(qv::SystemColor(14)) : colour(SelectionFrontColor));
    e.SetCaretFore(colour(CursorColor));
  } else {
    for (int m = 5; m <= 9; ++m) {
      e.MarkerSetFore(m, 0);
      e.MarkerSetBack(m, 0);
    }
    e.StyleSetFore(33, 0);
    e.StyleSetBack(33, int(qv::RGB(255, 255, 255)));
    e.SetSelectionColours(int(qv::SystemColor(13)), int(qv::SystemColor(14)));
    e.SetCaretFore(0);
  }
  e.SetTabs(s.TabLength, s.RealTab);
  // Both halves use the larger count, so their margins match. There are at least two digits: 7
  // lines measure 99_, and 12345 lines measure 99999_.
  const int digits = int(QString::number(std::max({linesA_, linesB_, 10})).size());
  e.SetMarginWidth(1, e.TextWidth(33, QByteArray(digits, '9') + "_"));
  e.SetMarginWidth(2, e.TextHeight(0));

  const std::vector<DiffBlock>& blocks = side == 1 ? blocks_.a : blocks_.b;
  if (reload) {
    const DiffSideView view = BuildDiffSideView(blocks, swapped);
    e.SetReadOnly(false);
    e.SetUtf8((side == 1 ? textA : textB).utf8);
    e.ClearAll();
    e.AddText(QByteArray::fromRawData(view.text.data(), qsizetype(view.text.size())));
    e.SetSelection(0, 0);  // as a text set whole leaves it
    // ClearAll leaves one line, which may still carry markers of the deleted ones, so old markers
    // are removed before new ones are set.
    e.ClearMarginTexts();
    for (int m = 0; m <= kDiffJumpMarker; ++m) e.DeleteAllMarkers(m);
    for (std::size_t line = 0; line < view.lines.size(); ++line) {
      const DiffDisplayLine& l = view.lines[line];
      for (int m = 0; m <= kDiffJumpMarker; ++m)
        if (l.markers & (1u << m)) e.AddMarker(int(line), m);
      if (l.number) e.SetMarginText(int(line), QByteArray::number(l.number), 33);
    }
    e.EmptyUndoBuffer();
  }
  if (colours) {
    HighlightViewer(gadget);
  } else {
    e.StartStyling(0);
    e.SetStyling(e.Length(), 1);
  }
  if (reload) e.SetReadOnly(true);
}

void DiffWindow::GoToDifference(int gadget, bool forward, bool fromStart) {
  if (!IsOpen()) return;
  if (mode == 2 || gadget == GADGET_Diff_Files) {
    const int count = qv::CountGadgetItems(GADGET_Diff_Files);
    // With no row selected, the search starts from row 0. Take 3 rows of which only row 1 changed:
    // a start from the top picks row 1, and a further step down passes row 2, reaches 3 and leaves
    // the selection alone. Rows and results must have the same order.
    int row = fromStart ? 0 : std::max(qv::GetGadgetState(GADGET_Diff_Files), 0);
    if (!fromStart) row += forward ? 1 : -1;
    while (row >= 0 && row < count && results[std::size_t(row)].state == DirectoryUnchanged) row += forward ? 1 : -1;
    if (row >= 0 && row < count) qv::SetGadgetState(GADGET_Diff_Files, row);
    qv::SetActiveGadget(GADGET_Diff_Files);
    return;
  }
  const int editor = gadget == GADGET_Diff_File2 ? GADGET_Diff_File2 : GADGET_Diff_File1;
  ScintillaEditor e(editor);
  int line;
  if (fromStart) {
    line = e.NextMarkerLine(0, kJumpMask);
  } else {
    // The search starts beside the caret's line, so the present difference is not found again. It
    // does not wrap: with no further marker, line is -1 and nothing moves.
    const int caret = e.LineFromPosition(e.CurrentPosition());
    line = forward ? e.NextMarkerLine(caret + 1, kJumpMask) : caret > 0 ? e.PreviousMarkerLine(caret - 1, kJumpMask) : -1;
  }
  if (line < 0) return;
  for (int g : {int(GADGET_Diff_File1), int(GADGET_Diff_File2)}) {
    ScintillaEditor side(g);
    side.SetXOffset(0);
    side.LineScroll(0, -side.FirstVisibleLine());
    side.LineScroll(0, line - 3);
    side.SetSelection(side.PositionFromLine(line), side.PositionFromLine(line));
  }
  // Recorded here so that the notifications raised by these moves are not taken for a new scroll.
  lastFirstLine_ = e.FirstVisibleLine();
  lastXOffset_ = 0;
  qv::SetActiveGadget(editor);
}

void DiffWindow::SyncDiffScrolling(int gadget, const qv::ScintillaNotification& n) {
  // A zoom alone raises no update of the view here, only its own notification.
  if ((n.code != qv::ScnUpdateUI && n.code != qv::ScnZoom) || !qv::IsGadget(GADGET_Diff_File1) || !qv::IsGadget(GADGET_Diff_File2)) return;
  ScintillaEditor self(gadget), other(gadget == GADGET_Diff_File1 ? GADGET_Diff_File2 : GADGET_Diff_File1);
  const int zoom = self.Zoom(), offset = self.XOffset(), first = self.FirstVisibleLine();
  // The last values are shared by both editors and stop the echo. If the left one scrolls to 40,
  // then 40 is stored before the right one is moved, so the right one's own notification finds no
  // change and ends there.
  if (zoom != lastZoom_) {
    lastZoom_ = zoom;
    other.SetZoom(zoom);
  }
  if (offset != lastXOffset_) {
    lastXOffset_ = offset;
    other.SetXOffset(offset);
  }
  if (first != lastFirstLine_) {
    lastFirstLine_ = first;
    other.LineScroll(0, first - other.FirstVisibleLine());
  }
}

void DiffWindow::openSelectedRow() {
  const int row = qv::GetGadgetState(GADGET_Diff_Files);
  if (row < 0 || row >= int(results.size())) return;
  const DirectoryCompareEntry& r = results[std::size_t(row)];
  // Only rows in these two states are opened as a pair; a double click on another does nothing.
  // The folder names are joined as they are, so they must end in a slash.
  if ((r.state == DirectoryUnchanged || r.state == DirectoryModified) && compareFiles)
    compareFiles(folder1 + r.name, folder2 + r.name, false, 1);
}

void DiffWindow::DiffWindowEvents(int event) {
  if (!IsOpen()) return;
  if (event == qv::SizeWindowEvent) {
    resizeWindow();
    return;
  }
  if (event == qv::CloseWindowEvent) {
    CloseDiffWindow();
    return;
  }
  if (event == qv::GadgetEvent) {
    const int gadget = qv::EventGadget();
    if (gadget == GADGET_Diff_Splitter || gadget == GADGET_Diff_Splitter2) LayoutDiffEditors();
    else if (gadget == GADGET_Diff_Files && qv::EventType() == qv::EventTypeLeftDoubleClick) openSelectedRow();
    else if (gadget == GADGET_Diff_Files) UpdateDiffToolbar();
    return;
  }
  if (event != qv::MenuEvent) return;
  // The button that belongs to text A, which stands on the right when swapped. With compareKind 1,
  // text A is the editor's, so its button activates the source instead of loading a file.
  const int sideA = swapped ? kDiffOpen2 : kDiffOpen1;
  switch (qv::EventMenu()) {
    case kDiffOpen1:
    case kDiffOpen2:
      if (mode == 2) break;
      if (compareKind == 1 && qv::EventMenu() == sideA) {
        if (source && activateSource) activateSource(source);
      } else if (loadSourceFile) {
        loadSourceFile(compareKind == 1 ? file2 : qv::EventMenu() == sideA ? file1 : file2);
      }
      break;
    case kDiffRefresh: {
      // Copied, since the callbacks may change mode. Mode 1 refreshes the list first and then the
      // texts.
      const int m = mode;
      if (m > 0 && compareDirectories) compareDirectories(folder1, folder2, pattern, swapped, m);
      if (m < 2) {
        if (compareKind == 1 && compareSource) compareSource(source, file2, swapped);
        else if (compareKind == 0 && compareFiles && !file1.isEmpty()) compareFiles(file1, file2, swapped, m);
      }
      break;
    }
    case kDiffColors:
      if (mode == 2) break;
      prefs_.DiffColors = prefs_.DiffColors ? 0 : 1;
      qv::SetToolBarButtonState(kDiffToolbar, kDiffColors, prefs_.DiffColors != 0);
      ShowDiffSide(1, false);
      ShowDiffSide(0, false);
      break;
    case kDiffSwap:
      // The diff stays on A and B, so a swap needs no new compare: titles and sides are drawn
      // again the other way round, with added and deleted exchanged.
      swapped = !swapped;
      if (mode > 0) ShowDirectoryResults();
      if (mode < 2) {
        qv::SetGadgetText(GADGET_Diff_Title1, swapped ? textB.title : textA.title);
        qv::SetGadgetText(GADGET_Diff_Title2, swapped ? textA.title : textB.title);
        ShowDiffSide(1, true);
        ShowDiffSide(0, true);
      }
      break;
    case kDiffVertical:
      if (mode == 2) break;
      prefs_.DiffVertical = prefs_.DiffVertical ? 0 : 1;
      qv::TurnSplitter(GADGET_Diff_Splitter, !prefs_.DiffVertical);
      qv::SetToolBarButtonState(kDiffToolbar, kDiffVertical, prefs_.DiffVertical != 0);
      LayoutDiffEditors();
      break;
    case kDiffHideFiles:
      if (mode == 1) {
        SetDiffWindowMode(2);
        ShowDirectoryResults();
      }
      break;
    case kDiffShowTool:
      if (openDialog) openDialog();
      break;
    case kDiffUp:
    case kDiffDown: {
      int active = qv::GetActiveGadget();
      if (active != GADGET_Diff_File2 && active != GADGET_Diff_Files) active = GADGET_Diff_File1;
      GoToDifference(active, qv::EventMenu() == kDiffDown, false);
      break;
    }
    case kDiffOpenFile:
      if (mode > 0 && qv::GetActiveGadget() == GADGET_Diff_Files) openSelectedRow();
      break;
  }
}

// A minimised window is not stored. A maximised one stores only that flag, so the last normal
// position and size remain for later.
void DiffWindow::storeGeometry() {
  if (!prefs_.MemorizeWindow || IsWindowMinimized(WINDOW_Diff)) return;
  WindowPosition& g = geometry();
  g.IsMaximized = IsWindowMaximized(WINDOW_Diff) ? 1 : 0;
  if (g.IsMaximized) return;
  g.x = qv::WindowX(WINDOW_Diff);
  g.y = qv::WindowY(WINDOW_Diff);
  g.width = qv::WindowWidth(WINDOW_Diff);
  g.height = qv::WindowHeight(WINDOW_Diff);
}

// The position is read while the window still exists. The texts go together with the blocks and
// the context made from them; folder names and results stay.
void DiffWindow::CloseDiffWindow() {
  if (!IsOpen()) return;
  storeGeometry();
  qv::FreeToolBar(kDiffToolbar);
  qv::CloseWindow(WINDOW_Diff);
  textA = Text{};
  textB = Text{};
  blocks_ = DiffBlocks{};
  context_ = DiffContext{};
  source = nullptr;
  shownMode_ = -1;
}

// Takes over changed language, fonts and colours without a new compare. The rows are filled again
// because their states and dates are made from catalog texts.
void DiffWindow::UpdateDiffWindow() {
  if (!IsOpen()) return;
  qv::SetWindowTitle(WINDOW_Diff, Language("Diff", "Title"));
  qv::SetGadgetText(GADGET_Diff_Busy, Language("Diff", "Busy"));
  if (mode < 2) {
    ShowDiffSide(1, false);
    ShowDiffSide(0, false);
  }
  qv::FreeToolBar(kDiffToolbar);
  createToolbar();
  if (mode > 0) ShowDirectoryResults();
  UpdateDiffToolbar();
  resizeWindow();
}

// The window keeps a plain pointer to the source, so this has to be called before that source is
// gone. A compare of two files is left open.
void DiffWindow::CloseDiffForSource(SourceFile* s) {
  if (IsOpen() && compareKind == 1 && s && source == s) CloseDiffWindow();
}

void DiffWindow::ShowDirectoryResults() {
  if (!IsOpen() || mode == 0) return;
  qv::ClearGadgetItems(GADGET_Diff_Files);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // A copy is swapped, not results itself, so row numbers, folder1 and folder2 still fit
    // together in openSelectedRow.
    const DirectoryCompareEntry r = swapped ? SwappedEntry(results[i]) : results[i];
    const StateLook& look = kStates[std::clamp(r.state, 0, 4)];
    const QString row = r.name + '\n' + Language("Diff", look.key) + '\n' + dateText(r.date1) + '\n' + dateText(r.date2);
    qv::AddGadgetItem(GADGET_Diff_Files, -1, row, look.image && qv::IsImage(look.image) ? look.image : 0);
    if (look.colour >= 0)
      for (int column = 0; column < 4; ++column)
        qv::SetGadgetItemColor(GADGET_Diff_Files, int(i), qv::ColorBack, look.colour, column);
  }
  qv::SetGadgetText(GADGET_Diff_FileTitle, Language("Diff", "Directory1") + ": " + (swapped ? folder2 : folder1) + "\r\n" +
                                               Language("Diff", "Directory2") + ": " + (swapped ? folder1 : folder2));
  UpdateDiffToolbar();
  resizeWindow();
  // Selects the first changed row, so a caller that wants another one has to set it afterwards.
  GoToDifference(GADGET_Diff_Files, true, true);
}

// Writes one line per display line with its index, markers, margin number and escaped text. An
// added line at the very top, numbered 1 and holding x, reads 0 [2,7,10] 1 "x\r\n".
QString DiffWindow::DumpDiffSide(int gadget) const {
  if (!qv::IsGadget(gadget)) return {};
  ScintillaEditor e(gadget);
  QString out;
  const int lines = e.LineCount();
  for (int line = 0; line < lines; ++line) {
    QStringList markers;
    const std::uint32_t mask = e.MarkersOnLine(line);
    for (int m = 0; m <= kDiffJumpMarker; ++m)
      if (mask & (1u << m)) markers << QString::number(m);
    QByteArray bytes = e.TextRange(e.PositionFromLine(line), line + 1 < lines ? e.PositionFromLine(line + 1) : e.Length());
    // The backslash is replaced first, or it would double those that the later replacements
    // insert.
    bytes.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\"", "\\\"");
    out += QString("%1 [%2] %3 \"%4\"\n")
               .arg(line)
               .arg(markers.join(','))
               .arg(QString::fromUtf8(e.MarginText(line)).isEmpty() ? QStringLiteral("-") : QString::fromUtf8(e.MarginText(line)))
               .arg(QString::fromUtf8(bytes));
  }
  return out;
}

}  // namespace tw::ide
