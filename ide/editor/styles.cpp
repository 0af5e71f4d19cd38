/*
 * Turns the colour table and the editor settings into fonts, colours, markers and margins for
 * source editors and viewers. Both start with baseFont, which resets the styles to the default
 * one, so the specific colours and fonts must follow it. Source editors then get their markers,
 * folding and tabs, while viewers end with a highlight of their whole text. Line-number margins
 * are measured in the current font, so they are sized after the styles.
 */
#include "styles.h"

#include "colortable.h"
#include "editorsettings.h"
#include "highlight.h"
#include "qv.h"
#include "scanner.h"
#include "scintilla.h"
#include "sourceeditor.h"

#include <QByteArray>
#include <initializer_list>

namespace tw::ide {
namespace {

// Empty until LoadEditorFont has run; keywordStyles then takes the font name from the settings.
QString keywordFontName;

int colour(int index) { return colorTable()[std::size_t(index)].DisplayValue; }
bool enabled(int index) { return colorTable()[std::size_t(index)].Enabled != 0; }
// Enabled and unlike the background: worth a background marker or line.
bool shows(int index) { return enabled(index) && colour(index) != colour(BackgroundColor); }

// The foreground entry of styles 1 to 16.
constexpr int kStyleColour[17] = {0,
                                  NormalTextColor,    BasicKeywordColor, CommentColor,   ConstantColor,
                                  StringColor,        QuorKeywordColor,  ASMKeywordColor, OperatorColor,
                                  StructureColor,     NumberColor,       PointerColor,   SeparatorColor,
                                  LabelColor,         CustomKeywordColor, ModuleColor,   BadBraceColor};

// With accessibility on, both colours come from the system. Otherwise each falls back by itself: a
// table value of -1 for the background alone leaves the foreground as configured.
void selectionColours(ScintillaEditor& e) {
  const bool system = editorSettings().EnableAccessibility != 0;
  const int back = system || colour(SelectionColor) == -1 ? int(qv::SystemColor(13)) : colour(SelectionColor);
  const int fore = system || colour(SelectionFrontColor) == -1 ? int(qv::SystemColor(14)) : colour(SelectionFrontColor);
  e.SetSelectionColours(back, fore);
}

// Style 32 is the component's default style, and ClearAllStyles copies it to the others. What is
// set on another style before this call is lost.
void baseFont(ScintillaEditor& e) {
  const EditorSettings& s = editorSettings();
  SetStyleFont(e.gadget(), 32, s.EditorFontName, s.EditorFontSize);
  e.StyleSetBold(32, s.EditorFontStyle & qv::FontBold);
  e.StyleSetItalic(32, s.EditorFontStyle & qv::FontItalic);
  e.StyleSetBack(32, colour(BackgroundColor));
  e.ClearAllStyles();
}

// Without bolding the keywords keep the base font and differ only in colour. With it, styles 2 and
// 14 get their own font, but the colour of 14 comes from otherForegrounds.
void keywordStyles(ScintillaEditor& e) {
  const EditorSettings& s = editorSettings();
  e.StyleSetFore(1, colour(NormalTextColor));
  e.StyleSetFore(2, colour(BasicKeywordColor));
  if (!s.EnableKeywordBolding) return;
  const QString font = keywordFontName.isEmpty() ? s.EditorFontName : keywordFontName;
  for (int style : {2, 14}) {
    SetStyleFont(e.gadget(), style, font, s.EditorFontSize);
    e.StyleSetBold(style, true);
    e.StyleSetItalic(style, s.EditorFontStyle & qv::FontItalic);
  }
}

// Starts at 3 because keywordStyles has coloured 1 and 2. The table is indexed by the style number
// itself, with slot 0 as filler: style 5 takes StringColor.
void otherForegrounds(ScintillaEditor& e) {
  for (int style = 3; style <= 16; ++style) e.StyleSetFore(style, colour(kStyleColour[style]));
}

}  // namespace

void SetStyleFont(int gadget, int style, const QString& fontName, int size) {
  ScintillaEditor e(gadget);
  e.StyleSetFont(style, fontName);
  e.StyleSetSize(style, size);
}

// Must run after a change of the font setting and before styles are applied again, or bold
// keywords keep the former font name.
int LoadEditorFont() {
  const EditorSettings& s = editorSettings();
  keywordFontName = s.EditorFontName;
  return qv::LoadFont(1, s.EditorFontName, s.EditorFontSize, s.EditorFontStyle & (qv::FontBold | qv::FontItalic)) ? 1 : 0;
}

void ApplySourceStyles(SourceFile& source) {
  if (!source.EditorGadget) return;
  const EditorSettings& s = editorSettings();
  ScintillaEditor e(source.EditorGadget);
  baseFont(e);
  keywordStyles(e);
  otherForegrounds(e);
  // The brace styles take the caret line's background, so a marked brace blends into that line.
  for (int style : {34, 35}) {
    e.StyleSetBack(style, colour(CurrentLineColor));
    e.StyleSetBold(style, true);
  }
  e.StyleSetFore(34, colour(GoodBraceColor));
  e.StyleSetFore(35, colour(BadBraceColor));
  e.SetCaretLineBack(colour(CurrentLineColor));
  e.SetCaretFore(colour(CursorColor));
  e.StyleSetFore(37, colour(IndentColor));
  e.SetWhitespaceFore(colour(IndentColor));
  selectionColours(e);
  e.IndicatorSetFore(0, colour(GoodBraceColor));
  e.IndicatorSetFore(1, colour(BadBraceColor));
  e.IndicatorSetFore(2, colour(SelectionRepeatColor));
  e.StyleSetFore(33, colour(LineNumberColor));
  e.StyleSetBack(33, colour(LineNumberBackColor));
  e.SetFoldMarginColours(colour(LineNumberBackColor));
  // Each row is marker, foreground, background entry. A 0 in the middle sets a black foreground,
  // and -1 leaves the foreground alone: marker 22 gets both colours, marker 16 only its
  // background.
  const int markers[][3] = {
      {22, 0, MarkerColor},         {16, -1, Debugger_LineColor},    {23, 0, Debugger_LineSymbolColor},
      {17, -1, Debugger_WarningColor}, {19, 0, Debugger_WarningSymbolColor}, {18, -1, Debugger_ErrorColor},
      {20, 0, Debugger_ErrorSymbolColor}, {15, -1, Debugger_BreakPointColor}, {21, 0, Debugger_BreakpoinSymbolColor},
      {4, -1, ProcedureBackColor}};
  for (const auto& m : markers) {
    if (m[1] == 0) e.MarkerSetFore(m[0], 0);
    e.MarkerSetBack(m[0], colour(m[2]));
  }
  // The margin's two colours are swapped here: the markers' foreground is the margin's background,
  // and their background is the colour of the line numbers.
  for (int m : {31, 30, 25, 26, 0, 1, 2}) {
    e.MarkerSetFore(m, colour(LineNumberBackColor));
    e.MarkerSetBack(m, colour(LineNumberColor));
  }
  // An empty marker stays on its lines but draws nothing. Switching the colour on or off therefore
  // needs no pass over the text to add or delete markers.
  e.MarkerDefine(4, shows(ProcedureBackColor) ? kMarkBackground : kMarkEmpty);
  e.SetCaretLineVisible(shows(CurrentLineColor));
  const int lineMarkers[][2] = {{16, Debugger_LineColor}, {17, Debugger_WarningColor}, {18, Debugger_ErrorColor},
                                {15, Debugger_BreakPointColor}};
  for (const auto& m : lineMarkers) e.MarkerDefine(m[0], shows(m[1]) ? kMarkBackground : kMarkEmpty);
  // An issue may have a style, a marker, both or neither; -1 stands for none.
  for (const IssueDefinition& d : issueDefinitions()) {
    if (d.Style != -1) {
      e.StyleSetFore(d.Style, colour(CommentColor));
      e.StyleSetBack(d.Style, d.Color);
    }
    if (d.Marker != -1) {
      e.MarkerDefine(d.Marker, kMarkBackground);
      e.MarkerSetBack(d.Marker, d.Color);
    }
  }
  e.MarkerDefine(11, kMarkEmpty);
  SetLineNumberMargin(source, !s.EnableLineNumbers);
  e.SetMarginWidth(1, 15);
  // With folding off, the plain base level removes the header flag from each line. Lines hidden by
  // a closed fold must be shown as well, since no fold point remains to open them.
  if (!s.EnableFolding) {
    const int lines = e.LineCount();
    for (int l = 0; l < lines; ++l) e.SetFoldLevel(l, kFoldBaseLevel);
    e.ShowAllLines();
    for (int m : {31, 30, 25, 26, 29, 28, 27, 0, 1, 2}) e.DeleteAllMarkers(m);
  }
  e.SetTabs(s.TabLength, s.RealTab);
  e.SetViewWhitespace(s.ShowWhiteSpace);
  e.SetIndentGuides(s.ShowIndentGuides);
}

// Read-only is tested first, so it wins over the kind of source. The plain background goes only to
// the active source's editor when that source is not code; other editors get the normal one.
void ApplyEditorBackground(int gadget) {
  if (gadget == -1) gadget = ActiveSource ? ActiveSource->EditorGadget : 0;
  if (!gadget) return;
  ScintillaEditor e(gadget);
  int back;
  if (e.IsReadOnly()) {
    back = colour(DisabledBackColor);
    // Hides the procedure background, which would otherwise paint over the disabled colour.
    if (back != colour(BackgroundColor)) e.MarkerDefine(4, kMarkEmpty);
  } else if (!ActiveSource || ActiveSource->EditorGadget != gadget || ActiveSource->IsCode) {
    back = colour(BackgroundColor);
    if (shows(ProcedureBackColor)) e.MarkerDefine(4, kMarkBackground);
  } else {
    back = colour(PlainBackground);
  }
  e.StyleSetBack(32, back);
  // Changing style 32 alone does not reach styles already derived from it, and clearing them all
  // would lose their fonts and colours.
  for (int style = 1; style <= 16; ++style) e.StyleSetBack(style, back);
}

void ApplyViewerStyles(int gadget) {
  ScintillaEditor e(gadget);
  // No flag records whether a viewer shows line numbers; a margin 0 wider than zero is the sign.
  const bool numbers = e.MarginWidth(0) > 0;
  baseFont(e);
  keywordStyles(e);
  if (numbers) {
    e.StyleSetBack(33, colour(LineNumberBackColor));
    e.StyleSetFore(33, colour(LineNumberColor));
  }
  otherForegrounds(e);
  selectionColours(e);
  e.SetCaretLineBack(colour(CurrentLineColor));
  e.SetCaretFore(colour(CursorColor));
  e.SetCaretLineVisible(shows(CurrentLineColor));
  e.SetTabs(editorSettings().TabLength, editorSettings().RealTab);
  HighlightViewer(gadget);
}

void SetLineNumberMargin(SourceFile& source, bool hide) {
  if (!source.EditorGadget) return;
  if (hide) ScintillaEditor(source.EditorGadget).SetMarginWidth(0, 0);
  else UpdateLineNumberMargin(source);
}

namespace {
// Measures an underscore plus as many nines as the line count has digits: 250 lines give "_999".
// The minimum of 10 gives short texts "_99", so the margin does not jump at the tenth line.
int numberMarginWidth(ScintillaEditor& e) {
  const int n = std::max(e.LineCount(), 10);
  return e.TextWidth(33, "_" + QByteArray(QByteArray::number(n).size(), '9'));
}
}  // namespace

// The width depends on the number of digits, so growing from 99 to 100 lines needs another call.
void UpdateLineNumberMargin(SourceFile& source) {
  if (!editorSettings().EnableLineNumbers || !source.EditorGadget) return;
  ScintillaEditor e(source.EditorGadget);
  e.SetMarginWidth(0, numberMarginWidth(e));
}

// Passes no position: the component styles on from where the last span ended, so spans must arrive
// in text order.
void StyleViewerToken::Span(const char*, int length, int style, int) {
  ScintillaEditor(gadget_).SetStyling(length, style);
}

namespace {
// The styles of a whole text, set in one call: a call per token costs seconds on a large text.
class BufferedStyles : public StyleSink {
 public:
  // Adds one style byte for each text byte, as SetStylingEx expects.
  void Span(const char*, int length, int style, int) override { styles.append(length, char(style)); }
  QByteArray styles;
};
}  // namespace

// Collects the styles of the whole text first, then applies them from position 0. The spans carry
// no positions, so a gap between them would shift the styles after it. The margin is fitted last,
// to the present line count.
void HighlightViewer(int gadget) {
  ScintillaEditor e(gadget);
  QByteArray text = e.Text();
  BufferedStyles sink;
  sink.styles.reserve(text.size());
  HighlightText(text.data(), int(text.size()), 0, sink, 0, 0);
  e.StartStyling(0);
  e.SetStylingEx(sink.styles);
  if (e.MarginWidth(0) > 0) e.SetMarginWidth(0, numberMarginWidth(e));
}

}  // namespace tw::ide
