// The one wrapper over the editing component: typed calls for everything the IDE asks of an
// editor. No other file knows Scintilla's message numbers.
#pragma once
#include "document.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

namespace tw::ide {

using Position = std::intptr_t;

class ScintillaEditor : public EditorDocument {
 public:
  explicit ScintillaEditor(int gadget) : gadget_(gadget) {}
  int gadget() const { return gadget_; }

  // Set-up.
  void ConfigureSourceEditor(int zoom, const QByteArray& wordChars);
  void ConfigureViewer(bool lineNumbers, const QByteArray& wordChars);
  // Both kinds: CR LF line ends, pasted text converted, UTF-8 with the invalid bytes drawn
  // as their Windows-1252 characters.
  void ConfigureCommon();
  void SetWordChars(const QByteArray& chars);
  void ApplyFont(const QString& fontName, int fontSize);
  void ApplyFixedStyle(const QString& fontName, int fontSize, int tabLength, bool realTab, bool whiteSpace,
                       bool indentGuides, bool lineNumbers);
  // Styles the text up to `end` with the normal style (the notification's answer).
  void StyleUpTo(Position end);
  // Every part of the set-up that tests compare, one item a line.
  QString DumpSetup();

  // Styles and colours (colours 0x00BBGGRR).
  void StyleSetFont(int style, const QString& name);
  void StyleSetSize(int style, int size);
  void StyleSetBold(int style, bool bold);
  void StyleSetItalic(int style, bool italic);
  void StyleSetFore(int style, int colour);
  void StyleSetBack(int style, int colour);
  void SetCaretLineBack(int colour);
  void SetCaretFore(int colour);
  void SetCaretLineVisible(bool visible);
  void SetWhitespaceFore(int colour);
  void SetSelectionColours(int back, int fore);
  void IndicatorSetFore(int indicator, int colour);
  void SetFoldMarginColours(int colour);
  void MarkerSetFore(int marker, int colour);
  void MarkerSetBack(int marker, int colour);
  void MarkerDefine(int marker, int symbol);
  int MarginWidth(int margin);
  void SetMarginWidth(int margin, int width);
  // Margin kinds: symbols (mask: the markers it shows) or right-aligned text set per line.
  void SetSymbolMargin(int margin, std::uint32_t mask);
  void SetRightTextMargin(int margin);
  void SetMarginSensitive(int margin, bool sensitive);
  void SetMarginText(int line, const QByteArray& text, int style);
  QByteArray MarginText(int line);
  void ClearMarginTexts();
  int XOffset();
  void SetXOffset(int offset);
  void SetUtf8(bool utf8);  // the code page: UTF-8, or the system's (also UTF-8 here)
  int TextWidth(int style, const QByteArray& text);
  int TextHeight(int line);
  void ShowAllLines();
  void SetTabs(int width, bool useTabs);
  void SetViewWhitespace(bool visible);
  void SetIndentGuides(bool visible);
  // The fonts, colours of styles 1-16 and 32-37, markers, caret, selection and margins.
  QString DumpStyles();

  // Colouring.
  Position EndStyled();
  void StartStyling(Position position);
  void SetStyling(Position length, int style);
  void SetStylingEx(const QByteArray& styles);
  int StyleAt(Position position);
  void SetUndoCollection(bool collect);
  Position Anchor();
  void CallTipCancel();
  // Which modifications are reported (SC_MOD_* flags).
  void SetModificationEventMask(int mask);
  // Styles the whole text now (the component asks for it as for a paint).
  void ColouriseAll();
  // Ends a double-click drag: a left-button release on the editor's viewport.
  void EndMouseDrag();

  // Clipboard, undo, zoom.
  void Cut();
  void Copy();
  void Paste();
  void Undo();
  void Redo();
  bool CanUndo();
  void SelectAll();
  void ZoomIn();
  void ZoomOut();
  void SetZoom(int zoom);
  int Zoom();
  void ClearAllStyles();
  // The keys the main window sends on: Enter, Tab and Shift+Tab.
  void NewLine();
  void Tab();
  void BackTab();

  // Text.
  Position Length();
  int LineCount() override;
  int FirstVisibleLine();
  Position PositionFromLine(int line) override;
  Position LineEndPosition(int line) override;
  int LineFromPosition(Position position);
  Position LineLength(int line);
  QByteArray TextRange(Position start, Position end) override;
  void ReplaceRange(Position start, Position end, const QByteArray& bytes) override;
  QByteArray Text();
  void ClearAll();
  void AddText(const QByteArray& bytes);  // with its length: zero bytes go in too
  void EmptyUndoBuffer();
  void BeginUndoAction();
  void EndUndoAction();
  void ReplaceSelection(const QByteArray& bytes);
  // -1 when not found; a start above the end searches backwards. flags: kFindMatchCase,
  // kFindWholeWord.
  static constexpr int kFindMatchCase = 4, kFindWholeWord = 2;
  Position FindText(const QByteArray& what, Position start, Position end, int flags = 0);
  void DeleteRange(Position start, Position length);
  int CountCodeUnits(Position start, Position end);
  int Column(Position position);  // tabs expanded
  int PointX(Position position);  // in the editor's window
  int PointY(Position position);

  // Caret and selection.
  Position CurrentPosition();
  Position SelectionStart();
  Position SelectionEnd();
  void SetSelection(Position anchor, Position caret);
  void GoToPosition(Position position);
  // The caret at the start and the view at the top-left. Unlike GoToPosition it lays out no
  // line, so text not yet coloured is never laid out whole (a very long line costs seconds).
  void ShowStart();
  void GoToLine(int line);
  void LineScroll(int columns, int lines);
  void EnsureVisible(int line);
  void ScrollCaret();
  // While off, the component's repaints of single lines are dropped; on again repaints all.
  void SetRepaints(bool on);
  void GrabFocus();

  // State.
  bool IsModified();
  void SetSavePoint();
  bool IsReadOnly();
  void SetReadOnly(bool readOnly);

  // Markers and folds.
  std::uint32_t MarkersOnLine(int line);
  void AddMarker(int line, int marker);
  void AddMarkers(int line, std::uint32_t markers);  // one change for the set
  void DeleteMarker(int line, int marker);
  void DeleteAllMarkers(int marker);
  int NextMarkerLine(int line, std::uint32_t mask);
  int PreviousMarkerLine(int line, std::uint32_t mask);  // -1 when none
  int FoldLevel(int line);
  void SetFoldLevel(int line, int level);
  bool FoldExpanded(int line);
  void ToggleFold(int line);

  // Block structure: hidden lines, brace and indicator marks, words, case (scintillablocks.cpp).
  bool LineVisible(int line);
  bool AllLinesVisible();
  void ShowLines(int first, int last);
  int FoldParent(int line);
  void BraceHighlight(Position a, Position b);
  void BraceBadLight(Position a);
  void SetHighlightGuide(int column);
  void SetIndicatorCurrent(int indicator);
  void IndicatorFillRange(Position start, Position length);
  void IndicatorClearRange(Position start, Position length);
  bool IndicatorAt(int indicator, Position position);
  Position WordStart(Position position, bool onlyWordChars);
  Position WordEnd(Position position, bool onlyWordChars);
  const char* CharacterPointer();
  void UpperCase();
  void LowerCase();
  void SetBackspaceUnindents(bool on);

 private:
  std::intptr_t send(unsigned message, std::uintptr_t w = 0, std::intptr_t l = 0);
  int gadget_;
  QPointer<QObject> target_;  // found at the first message, again once its widget is gone
};

// Marker symbols.
constexpr int kMarkEmpty = 5, kMarkBackground = 22;
// Modification flags of SCN_MODIFIED.
constexpr int kModInsertText = 0x1, kModDeleteText = 0x2, kPerformedUndo = 0x20, kPerformedRedo = 0x40;
// Modifier keys of clicks.
constexpr int kModShift = 1, kModCtrl = 2, kModAlt = 4;
// Fold-level flag of a header line.
constexpr int kFoldHeaderFlag = 0x2000;
constexpr int kFoldBaseLevel = 0x400;

}  // namespace tw::ide
