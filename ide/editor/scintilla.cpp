/*
 * Drives one Scintilla component by turning method calls into messages, which go through send() to
 * the component that belongs to the gadget. A source editor or viewer is set up first, then given
 * its font, and then its individual styles and colours, because applying the font resets the
 * styles. Nearly all state lives in the component itself; the selection colours are also kept as
 * widget properties, since they cannot be read back. The two dump methods turn the current
 * settings into text that can be compared. Positions are byte offsets into UTF-8 text, not
 * character counts.
 */
#include "scintilla.h"

#include "gui/scintilla.h"
#include "os/text.h"

#include <Qsci/qsciscintillabase.h>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>
#include "qv.h"
#include <algorithm>
#include <cstring>

namespace tw::ide {
namespace {

using S = QsciScintillaBase;

// Packs a key as Scintilla expects it: the key code in the low 16 bits and the modifiers above.
// Ctrl+A is 0x41 with modifier 2, giving 0x20041.
std::uintptr_t key(int code, int modifiers) { return std::uintptr_t(code) | (std::uintptr_t(modifiers) << 16); }

}  // namespace

// The target is looked up while target_ is empty and reused afterwards, so no other method needs
// to care whether the component has been addressed before.
std::intptr_t ScintillaEditor::send(unsigned message, std::uintptr_t w, std::intptr_t l) {
  if (!target_) target_ = qv::ScintillaTarget(gadget_);
  return qv::ScintillaSendTo(target_.data(), message, w, l);
}

void ScintillaEditor::ConfigureCommon() {
  // This sets the line end for newly typed lines and leaves line ends already in the text alone.
  // The next setting converts pasted text to the same form.
  send(S::SCI_SETEOLMODE, S::SC_EOL_CRLF);
  send(S::SCI_SETPASTECONVERTENDINGS, 1);
  send(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
  // A byte that begins no valid UTF-8 sequence shows as its Windows-1252 character; the five
  // bytes that code page leaves undefined show as hex. A code page change would reset this.
  for (int b = 0x80; b <= 0xFF; ++b) {
    // The message takes a zero-terminated string, so the single byte needs a terminator of its
    // own.
    const char byte[2] = {char(b), 0};
    const char32_t cp = os::windows1252ToUnicode(static_cast<unsigned char>(b));
    std::string shown;
    // From 0xA0 upwards Windows-1252 agrees with Unicode, so an equal value is a real character
    // there. Below that, an equal value marks an undefined byte: 0x81 shows as x81, while 0x80
    // shows as the euro sign.
    if (cp == char32_t(b) && b < 0xA0) shown = QString::asprintf("x%02X", b).toStdString();
    else os::appendUtf8(shown, cp);
    send(S::SCI_SETREPRESENTATION, reinterpret_cast<std::uintptr_t>(byte), reinterpret_cast<std::intptr_t>(shown.c_str()));
  }
}

// Sets up an editable source view. Fonts and most colours are left to the Apply and Style methods.
void ScintillaEditor::ConfigureSourceEditor(int zoom, const QByteArray& wordChars) {
  send(S::SCI_SETSTYLEBITS, 8);
  // Without these bindings the component no longer acts on Tab, Shift+Tab and Return by itself.
  // Tab(), BackTab() and NewLine() still run the same commands on request.
  send(S::SCI_CLEARCMDKEY, key(S::SCK_TAB, 0));
  send(S::SCI_CLEARCMDKEY, key(S::SCK_TAB, S::SCMOD_SHIFT));
  send(S::SCI_CLEARCMDKEY, key(S::SCK_RETURN, 0));
  const int ctrl = S::SCMOD_CTRL, alt = S::SCMOD_ALT, shift = S::SCMOD_SHIFT;
  for (int letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter != 'D') send(S::SCI_CLEARCMDKEY, key(letter, ctrl));  // Ctrl+D keeps its line duplicate
    // Clearing the letter combinations keeps the component from running its own commands, such as
    // a cut or an undo, for them.
    for (int m : {alt, ctrl | shift, alt | shift, ctrl | alt, ctrl | alt | shift}) send(S::SCI_CLEARCMDKEY, key(letter, m));
  }
  send(S::SCI_ASSIGNCMDKEY, key(S::SCK_ADD, ctrl), S::SCI_ZOOMIN);
  send(S::SCI_ASSIGNCMDKEY, key(S::SCK_SUBTRACT, ctrl), S::SCI_ZOOMOUT);
  send(S::SCI_SETZOOM, std::uintptr_t(zoom));
  // Tab within a line's indentation then inserts white space instead of indenting the line.
  send(S::SCI_SETTABINDENTS, 0);
  send(S::SCI_USEPOPUP, 0);
  send(S::SCI_SETMARGINTYPEN, 0, S::SC_MARGIN_NUMBER);
  send(S::SCI_SETMARGINTYPEN, 1, S::SC_MARGIN_SYMBOL);
  // All 32 marker numbers may show in this margin, including 25 to 31, which Scintilla uses for
  // folding.
  send(S::SCI_SETMARGINMASKN, 1, std::intptr_t(0xFFFFFFFFu));
  send(S::SCI_SETMARGINSENSITIVEN, 1, 1);
  // Pairs of marker number and symbol. The numbers matter beyond identity: Scintilla draws higher
  // ones over lower ones, and 25 to 31 have fixed folding roles.
  const int markers[][2] = {
      {22, S::SC_MARK_SHORTARROW}, {16, S::SC_MARK_BACKGROUND}, {23, S::SC_MARK_ARROW},
      {18, S::SC_MARK_BACKGROUND}, {20, S::SC_MARK_CIRCLE}, {17, S::SC_MARK_BACKGROUND},
      {19, S::SC_MARK_CHARACTER + '!'}, {15, S::SC_MARK_BACKGROUND}, {21, S::SC_MARK_SMALLRECT},
      {31, S::SC_MARK_BOXMINUS}, {30, S::SC_MARK_BOXPLUS}, {25, S::SC_MARK_BOXPLUSCONNECTED},
      {26, S::SC_MARK_BOXMINUSCONNECTED}, {29, S::SC_MARK_EMPTY}, {28, S::SC_MARK_EMPTY},
      {27, S::SC_MARK_EMPTY}, {0, S::SC_MARK_VLINE}, {1, S::SC_MARK_LCORNER}, {2, S::SC_MARK_TCORNER},
      {3, S::SC_MARK_EMPTY}, {4, S::SC_MARK_BACKGROUND},
  };
  for (const auto& m : markers) send(S::SCI_MARKERDEFINE, std::uintptr_t(m[0]), m[1]);
  send(S::SCI_SETFOLDFLAGS, 0);
  send(S::SCI_SETPROPERTY, reinterpret_cast<std::uintptr_t>("fold"), reinterpret_cast<std::intptr_t>("1"));
  send(S::SCI_INDICSETSTYLE, 0, S::INDIC_PLAIN);
  send(S::SCI_INDICSETSTYLE, 1, S::INDIC_PLAIN);
  send(S::SCI_INDICSETSTYLE, 2, S::INDIC_STRAIGHTBOX);
  // Indicator 2 is a fully opaque box, so it must be drawn under the text, as set below, or it
  // would cover the characters.
  send(S::SCI_INDICSETALPHA, 2, 255);
  send(S::SCI_INDICSETOUTLINEALPHA, 2, 255);
  send(S::SCI_INDICSETUNDER, 2, 1);
  SetWordChars(wordChars);
  // Milliseconds the mouse must rest before the component reports a dwell.
  send(S::SCI_SETMOUSEDWELLTIME, 750);
  // The width starts at one pixel and tracking widens it to the longest line displayed.
  // Scintilla's much larger default would offer horizontal scrolling even for short lines.
  send(S::SCI_SETSCROLLWIDTH, 1);
  send(S::SCI_SETSCROLLWIDTHTRACKING, 1);
  // The IDE colours the text itself: the component asks for it.
  send(S::SCI_SETLEXER, S::SCLEX_CONTAINER);
  // Only text changes are reported: styling a pass sends no notification of its own.
  send(S::SCI_SETMODEVENTMASK, S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT);
}

// Sets up a view that cannot be edited. The line number width here is only a first value;
// ApplyFixedStyle measures a fitting one from the font.
void ScintillaEditor::ConfigureViewer(bool lineNumbers, const QByteArray& wordChars) {
  send(S::SCI_CLEARCMDKEY, key(S::SCK_TAB, 0));
  send(S::SCI_CLEARCMDKEY, key(S::SCK_RETURN, 0));
  SetWordChars(wordChars);
  send(S::SCI_SETMARGINWIDTHN, 1, 0);
  send(S::SCI_SETMARGINWIDTHN, 0, lineNumbers ? 16 : 0);
  if (lineNumbers) send(S::SCI_SETMARGINTYPEN, 0, S::SC_MARGIN_NUMBER);
  // Scintilla ignores text changes while this is set, so a caller must turn it off with
  // SetReadOnly before loading text.
  send(S::SCI_SETREADONLY, 1);
}

// Replaces the whole set of word characters, not adding to it. The bytes are read up to the first
// zero.
void ScintillaEditor::SetWordChars(const QByteArray& chars) {
  send(S::SCI_SETWORDCHARS, 0, reinterpret_cast<std::intptr_t>(chars.constData()));
}

void ScintillaEditor::ApplyFont(const QString& fontName, int fontSize) {
  const QByteArray font = fontName.toUtf8();
  send(S::SCI_STYLESETFONT, S::STYLE_DEFAULT, reinterpret_cast<std::intptr_t>(font.constData()));
  send(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, fontSize);
  // Copies the default style over all the others, so fonts, sizes and colours set for single
  // styles before this call are lost.
  send(S::SCI_STYLECLEARALL);
}

// Gives the view a complete basic look in one call. It starts with the font because the margin
// width below is measured with it.
void ScintillaEditor::ApplyFixedStyle(const QString& fontName, int fontSize, int tabLength, bool realTab,
                                      bool whiteSpace, bool indentGuides, bool lineNumbers) {
  ApplyFont(fontName, fontSize);
  send(S::SCI_SETTABWIDTH, std::uintptr_t(tabLength));
  send(S::SCI_SETUSETABS, realTab ? 1 : 0);
  send(S::SCI_SETVIEWWS, whiteSpace ? S::SCWS_VISIBLEALWAYS : S::SCWS_INVISIBLE);
  send(S::SCI_SETINDENTATIONGUIDES, indentGuides ? S::SC_IV_LOOKBOTH : S::SC_IV_NONE);
  // Measured in the line number style, this leaves room for four digits and a small gap, and
  // follows the font size.
  const std::intptr_t digits = send(S::SCI_TEXTWIDTH, S::STYLE_LINENUMBER, reinterpret_cast<std::intptr_t>("_9999"));
  send(S::SCI_SETMARGINWIDTHN, 0, lineNumbers ? digits : 0);
  send(S::SCI_SETMARGINWIDTHN, 1, 15);
  send(S::SCI_MARKERDEFINE, 11, S::SC_MARK_EMPTY);
  // A plain look for the debugger's and the user's markers until the colour table applies.
  auto bgr = [](int r, int g, int b) { return std::intptr_t(r | (g << 8) | (b << 16)); };
  const std::intptr_t colours[][2] = {{15, bgr(255, 210, 210)}, {21, bgr(200, 0, 0)}, {16, bgr(210, 230, 255)},
                                      {23, bgr(0, 80, 200)},    {17, bgr(255, 240, 190)}, {19, bgr(200, 120, 0)},
                                      {18, bgr(255, 180, 180)}, {20, bgr(200, 0, 0)}, {22, bgr(40, 90, 200)}};
  for (const auto& c : colours) {
    send(S::SCI_MARKERSETBACK, std::uintptr_t(c[0]), c[1]);
    // Equal fore and back colours make a solid symbol. Marker 19 is a character and would vanish
    // that way, so it gets another background after the loop.
    send(S::SCI_MARKERSETFORE, std::uintptr_t(c[0]), c[1]);
  }
  send(S::SCI_MARKERSETBACK, 19, bgr(255, 240, 190));  // the "!" on the warning background
  // The folding symbols come out as grey lines with a white inside, since Scintilla draws box
  // outlines in the back colour and fills them with the fore colour.
  for (int m = 25; m <= 31; ++m) {
    send(S::SCI_MARKERSETFORE, std::uintptr_t(m), bgr(255, 255, 255));
    send(S::SCI_MARKERSETBACK, std::uintptr_t(m), bgr(100, 100, 100));
  }
}

// Gives style 0 to the text between the last styled position and `end`, which moves the
// component's styled mark forward. With 100 bytes styled and end at 250, 150 bytes are filled; an
// end at or before 100 does nothing.
void ScintillaEditor::StyleUpTo(Position end) {
  const Position start = send(S::SCI_GETENDSTYLED);
  if (end <= start) return;
  send(S::SCI_STARTSTYLING, std::uintptr_t(start), 0x1F);
  send(S::SCI_SETSTYLING, std::uintptr_t(end - start), 0);
}

// Writes the general settings as text, one line for each group, with values asked from the
// component and not taken from what was once sent.
QString ScintillaEditor::DumpSetup() {
  QStringList lines;
  lines << QString("codepage %1").arg(send(S::SCI_GETCODEPAGE));
  lines << QString("eolmode %1 pasteconvert %2").arg(send(S::SCI_GETEOLMODE)).arg(send(S::SCI_GETPASTECONVERTENDINGS));
  lines << QString("zoom %1").arg(send(S::SCI_GETZOOM));
  lines << QString("readonly %1 tabindents %2").arg(send(S::SCI_GETREADONLY)).arg(send(S::SCI_GETTABINDENTS));
  lines << QString("dwell %1").arg(send(S::SCI_GETMOUSEDWELLTIME));
  lines << QString("scrollwidth %1 tracking %2").arg(send(S::SCI_GETSCROLLWIDTH)).arg(send(S::SCI_GETSCROLLWIDTHTRACKING));
  // The component writes the value without knowing the buffer size. Eight bytes hold the "1" set
  // by ConfigureSourceEditor with its terminator.
  QByteArray fold(8, '\0');
  send(S::SCI_GETPROPERTY, reinterpret_cast<std::uintptr_t>("fold"), reinterpret_cast<std::intptr_t>(fold.data()));
  lines << QString("fold \"%1\"").arg(QString::fromUtf8(fold.constData()));
  for (int m = 0; m < 5; ++m) {
    const auto type = send(S::SCI_GETMARGINTYPEN, std::uintptr_t(m));
    const auto width = send(S::SCI_GETMARGINWIDTHN, std::uintptr_t(m));
    // A line-number margin's width follows the font: only whether it shows is compared.
    const QString w = type == S::SC_MARGIN_NUMBER && width > 0 ? QString("shown") : QString::number(width);
    lines << QString("margin %1 type %2 width %3 mask %4 sensitive %5")
                 .arg(m)
                 .arg(type)
                 .arg(w)
                 .arg(QString::number(std::uint32_t(send(S::SCI_GETMARGINMASKN, std::uintptr_t(m))), 16))
                 .arg(send(S::SCI_GETMARGINSENSITIVEN, std::uintptr_t(m)));
  }
  QStringList symbols;
  for (int m = 0; m < 32; ++m) symbols << QString::number(send(S::SCI_MARKERSYMBOLDEFINED, std::uintptr_t(m)));
  lines << "markers " + symbols.join(' ');
  for (int i = 0; i < 3; ++i)
    lines << QString("indicator %1 style %2 alpha %3 outline %4 under %5")
                 .arg(i)
                 .arg(send(S::SCI_INDICGETSTYLE, std::uintptr_t(i)))
                 .arg(send(S::SCI_INDICGETALPHA, std::uintptr_t(i)))
                 .arg(send(S::SCI_INDICGETOUTLINEALPHA, std::uintptr_t(i)))
                 .arg(send(S::SCI_INDICGETUNDER, std::uintptr_t(i)));
  // The first call has no buffer and returns only the number of characters. The extra byte leaves
  // room for a terminator, and the cut below drops what follows the first zero.
  QByteArray chars(send(S::SCI_GETWORDCHARS, 0, 0) + 1, '\0');
  send(S::SCI_GETWORDCHARS, 0, reinterpret_cast<std::intptr_t>(chars.data()));
  chars.truncate(qsizetype(qstrlen(chars.constData())));
  // Word characters may be bytes above 0x7F that are not text on their own, hence hex.
  lines << "wordchars " + QString::fromLatin1(chars.toHex());
  return lines.join('\n') + '\n';
}

void ScintillaEditor::StyleSetFont(int style, const QString& name) {
  // The array must be a named local: the message carries only a pointer into it.
  const QByteArray font = name.toUtf8();
  send(S::SCI_STYLESETFONT, std::uintptr_t(style), reinterpret_cast<std::intptr_t>(font.constData()));
}
void ScintillaEditor::StyleSetSize(int style, int size) { send(S::SCI_STYLESETSIZE, std::uintptr_t(style), size); }
void ScintillaEditor::StyleSetBold(int style, bool bold) { send(S::SCI_STYLESETBOLD, std::uintptr_t(style), bold); }
void ScintillaEditor::StyleSetItalic(int style, bool italic) {
  send(S::SCI_STYLESETITALIC, std::uintptr_t(style), italic);
}
// Colours are passed on unchanged here and in the setters below, so callers supply them with red
// in the lowest byte.
void ScintillaEditor::StyleSetFore(int style, int c) { send(S::SCI_STYLESETFORE, std::uintptr_t(style), c); }
void ScintillaEditor::StyleSetBack(int style, int c) { send(S::SCI_STYLESETBACK, std::uintptr_t(style), c); }
// The colour shows only while SetCaretLineVisible is on.
void ScintillaEditor::SetCaretLineBack(int c) { send(S::SCI_SETCARETLINEBACK, std::uintptr_t(c)); }
void ScintillaEditor::SetCaretFore(int c) { send(S::SCI_SETCARETFORE, std::uintptr_t(c)); }
void ScintillaEditor::SetCaretLineVisible(bool v) { send(S::SCI_SETCARETLINEVISIBLE, v); }
// The 1 tells the component to use this colour instead of the one from the text's style.
void ScintillaEditor::SetWhitespaceFore(int c) { send(S::SCI_SETWHITESPACEFORE, 1, c); }
void ScintillaEditor::SetSelectionColours(int back, int fore) {
  // The inactive-selection element colours are not in this component: only these two.
  send(S::SCI_SETSELBACK, 1, back);
  send(S::SCI_SETSELFORE, 1, fore);
  // The component cannot be asked for them: kept beside it for the dump.
  if (QWidget* w = qv::gadgetWidget(gadget_)) {
    // DumpStyles reads these two properties back by the same names, so a rename has to be made in
    // both places.
    w->setProperty("tw.selectionBack", back);
    w->setProperty("tw.selectionFore", fore);
  }
}
void ScintillaEditor::IndicatorSetFore(int i, int c) { send(S::SCI_INDICSETFORE, std::uintptr_t(i), c); }
// Scintilla mixes the two colours in a fine pattern on the fold margin. Setting both alike gives a
// plain surface.
void ScintillaEditor::SetFoldMarginColours(int c) {
  send(S::SCI_SETFOLDMARGINCOLOUR, 1, c);
  send(S::SCI_SETFOLDMARGINHICOLOUR, 1, c);
}
void ScintillaEditor::MarkerSetFore(int m, int c) { send(S::SCI_MARKERSETFORE, std::uintptr_t(m), c); }
void ScintillaEditor::MarkerSetBack(int m, int c) { send(S::SCI_MARKERSETBACK, std::uintptr_t(m), c); }
void ScintillaEditor::MarkerDefine(int m, int symbol) { send(S::SCI_MARKERDEFINE, std::uintptr_t(m), symbol); }
int ScintillaEditor::MarginWidth(int m) { return int(send(S::SCI_GETMARGINWIDTHN, std::uintptr_t(m))); }
void ScintillaEditor::SetMarginWidth(int m, int w) { send(S::SCI_SETMARGINWIDTHN, std::uintptr_t(m), w); }
// Bit n of the mask admits marker n: a mask of 0x8000 shows only marker 15.
void ScintillaEditor::SetSymbolMargin(int m, std::uint32_t mask) {
  send(S::SCI_SETMARGINTYPEN, std::uintptr_t(m), S::SC_MARGIN_SYMBOL);
  send(S::SCI_SETMARGINMASKN, std::uintptr_t(m), std::intptr_t(mask));
}
// Makes a margin for right-aligned text. The zero mask keeps marker symbols out of it.
void ScintillaEditor::SetRightTextMargin(int m) {
  send(S::SCI_SETMARGINTYPEN, std::uintptr_t(m), S::SC_MARGIN_RTEXT);
  send(S::SCI_SETMARGINMASKN, std::uintptr_t(m), 0);
}
void ScintillaEditor::SetMarginSensitive(int m, bool on) { send(S::SCI_SETMARGINSENSITIVEN, std::uintptr_t(m), on ? 1 : 0); }
// The text is read up to its first zero byte, and the one style covers all of it.
void ScintillaEditor::SetMarginText(int line, const QByteArray& text, int style) {
  send(S::SCI_MARGINSETTEXT, std::uintptr_t(line), reinterpret_cast<std::intptr_t>(text.constData()));
  send(S::SCI_MARGINSETSTYLE, std::uintptr_t(line), style);
}
// The call without a buffer returns the length, which sizes the array for the second call. A line
// without margin text gives an empty array.
QByteArray ScintillaEditor::MarginText(int line) {
  QByteArray text(int(send(S::SCI_MARGINGETTEXT, std::uintptr_t(line), 0)), '\0');
  if (!text.isEmpty()) send(S::SCI_MARGINGETTEXT, std::uintptr_t(line), reinterpret_cast<std::intptr_t>(text.data()));
  return text;
}
void ScintillaEditor::ClearMarginTexts() { send(S::SCI_MARGINTEXTCLEARALL); }
int ScintillaEditor::XOffset() { return int(send(S::SCI_GETXOFFSET)); }
void ScintillaEditor::SetXOffset(int offset) { send(S::SCI_SETXOFFSET, std::uintptr_t(offset)); }
// The argument has no effect: the document is treated as UTF-8 whatever is passed.
void ScintillaEditor::SetUtf8(bool) { send(S::SCI_SETCODEPAGE, S::SC_CP_UTF8); }
int ScintillaEditor::TextHeight(int line) { return int(send(S::SCI_TEXTHEIGHT, std::uintptr_t(line))); }
int ScintillaEditor::TextWidth(int style, const QByteArray& text) {
  return int(send(S::SCI_TEXTWIDTH, std::uintptr_t(style), reinterpret_cast<std::intptr_t>(text.constData())));
}
// Makes hidden lines visible without changing the expanded state of the folds. The last line is
// included in the range.
void ScintillaEditor::ShowAllLines() {
  const int last = LineCount() - 1;
  if (last >= 0) send(S::SCI_SHOWLINES, 0, last);
}
void ScintillaEditor::SetTabs(int width, bool useTabs) {
  send(S::SCI_SETTABWIDTH, std::uintptr_t(width));
  send(S::SCI_SETUSETABS, useTabs ? 1 : 0);
}
void ScintillaEditor::SetViewWhitespace(bool v) { send(S::SCI_SETVIEWWS, v ? S::SCWS_VISIBLEALWAYS : S::SCWS_INVISIBLE); }
void ScintillaEditor::SetIndentGuides(bool v) { send(S::SCI_SETINDENTATIONGUIDES, v ? S::SC_IV_LOOKBOTH : S::SC_IV_NONE); }

// Writes the appearance as text: styles, markers, selection, caret, indicators, margins and tabs.
// Styles 32 to 37 belong to Scintilla's predefined range, with 32 as the default style.
QString ScintillaEditor::DumpStyles() {
  QStringList lines;
  // The digits keep Scintilla's byte order, blue first: a red of 200 prints as 0000C8.
  auto hex = [](std::intptr_t c) { return QString::asprintf("%06X", unsigned(c) & 0xFFFFFFu); };
  QList<int> styles;
  for (int s = 1; s <= 16; ++s) styles << s;
  for (int s = 32; s <= 37; ++s) styles << s;
  for (int s : styles) {
    // The font name is written without a length check by the component, so the buffer is made
    // generously large.
    QByteArray font(256, '\0');
    send(S::SCI_STYLEGETFONT, std::uintptr_t(s), reinterpret_cast<std::intptr_t>(font.data()));
    lines << QString("style %1 font %2 size %3 bold %4 italic %5 fore %6 back %7")
                 .arg(s)
                 .arg(QString::fromUtf8(font.constData()))
                 .arg(send(S::SCI_STYLEGETSIZE, std::uintptr_t(s)))
                 .arg(send(S::SCI_STYLEGETBOLD, std::uintptr_t(s)))
                 .arg(send(S::SCI_STYLEGETITALIC, std::uintptr_t(s)))
                 .arg(hex(send(S::SCI_STYLEGETFORE, std::uintptr_t(s))))
                 .arg(hex(send(S::SCI_STYLEGETBACK, std::uintptr_t(s))));
  }
  for (int m = 0; m < 32; ++m) {
    const auto symbol = send(S::SCI_MARKERSYMBOLDEFINED, std::uintptr_t(m));
    lines << QString("marker %1 symbol %2").arg(m).arg(symbol);
  }
  // A property that was never set converts to 0, so the dump then shows 000000 for both colours.
  if (QWidget* w = qv::gadgetWidget(gadget_))
    lines << QString("selection back %1 fore %2")
                 .arg(hex(w->property("tw.selectionBack").toInt()))
                 .arg(hex(w->property("tw.selectionFore").toInt()));
  lines << QString("caret fore %1 line back %2 line visible %3")
               .arg(hex(send(S::SCI_GETCARETFORE)))
               .arg(hex(send(S::SCI_GETCARETLINEBACK)))
               .arg(send(S::SCI_GETCARETLINEVISIBLE));
  for (int i = 0; i < 3; ++i) lines << QString("indicator %1 fore %2").arg(i).arg(hex(send(S::SCI_INDICGETFORE, std::uintptr_t(i))));
  for (int m = 0; m < 3; ++m)
    lines << QString("margin %1 width %2").arg(m).arg(m == 0 && MarginWidth(0) > 0 ? QString("shown") : QString::number(MarginWidth(m)));
  lines << QString("tabs %1 usetabs %2 viewws %3 guides %4")
               .arg(send(S::SCI_GETTABWIDTH))
               .arg(send(S::SCI_GETUSETABS))
               .arg(send(S::SCI_GETVIEWWS))
               .arg(send(S::SCI_GETINDENTATIONGUIDES));
  return lines.join('\n') + '\n';
}

Position ScintillaEditor::EndStyled() { return send(S::SCI_GETENDSTYLED); }
// Sets where styling begins. Each SetStyling or SetStylingEx then goes on where the previous one
// stopped: after StartStyling(40), SetStyling(5, 3) covers bytes 40 to 44 and the next call begins
// at 45.
void ScintillaEditor::StartStyling(Position p) { send(S::SCI_STARTSTYLING, std::uintptr_t(p), 0x1F); }
void ScintillaEditor::SetStyling(Position length, int style) { send(S::SCI_SETSTYLING, std::uintptr_t(length), style); }
// Takes one style byte for each byte of text, so the array's size is also the length of text
// styled.
void ScintillaEditor::SetStylingEx(const QByteArray& styles) {
  send(S::SCI_SETSTYLINGEX, std::uintptr_t(styles.size()), reinterpret_cast<std::intptr_t>(styles.constData()));
}
int ScintillaEditor::StyleAt(Position p) { return int(send(S::SCI_GETSTYLEAT, std::uintptr_t(p))); }
// Edits made while collection is off are missing from the history, so older undo steps no longer
// fit the text. EmptyUndoBuffer discards those steps.
void ScintillaEditor::SetUndoCollection(bool collect) { send(S::SCI_SETUNDOCOLLECTION, collect ? 1 : 0); }
Position ScintillaEditor::Anchor() { return send(S::SCI_GETANCHOR); }
void ScintillaEditor::CallTipCancel() { send(S::SCI_CALLTIPCANCEL); }
// Replaces the mask chosen in ConfigureSourceEditor; kinds of change left out of it are no longer
// reported.
void ScintillaEditor::SetModificationEventMask(int mask) { send(S::SCI_SETMODEVENTMASK, std::uintptr_t(mask)); }

// An end of -1 means the end of the document. With the container lexer this makes the component
// request styling from its owner.
void ScintillaEditor::ColouriseAll() { send(S::SCI_COLOURISE, 0, -1); }

// Ends a mouse selection in progress by handing the component a left button release at the current
// cursor position, for when the real release may not reach it. Does nothing if the gadget's widget
// is not a Scintilla one.
void ScintillaEditor::EndMouseDrag() {
  auto* w = qobject_cast<QsciScintillaBase*>(qv::gadgetWidget(gadget_));
  if (!w) return;
  const QPointF local = w->viewport()->mapFromGlobal(QCursor::pos());
  // The first button is the one released and the second the set still held, which is none after
  // the release.
  QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(QCursor::pos()), Qt::LeftButton, Qt::NoButton,
                      QGuiApplication::keyboardModifiers());
  // sendEvent delivers at once, so the drag is over when this method returns, and the event may
  // live on the stack.
  QCoreApplication::sendEvent(w->viewport(), &release);
}

void ScintillaEditor::Cut() { send(S::SCI_CUT); }
void ScintillaEditor::Copy() { send(S::SCI_COPY); }
void ScintillaEditor::Paste() { send(S::SCI_PASTE); }
void ScintillaEditor::Undo() { send(S::SCI_UNDO); }
void ScintillaEditor::Redo() { send(S::SCI_REDO); }
bool ScintillaEditor::CanUndo() { return send(S::SCI_CANUNDO) != 0; }
void ScintillaEditor::SelectAll() { send(S::SCI_SELECTALL); }
void ScintillaEditor::ZoomIn() { send(S::SCI_ZOOMIN); }
void ScintillaEditor::ZoomOut() { send(S::SCI_ZOOMOUT); }
void ScintillaEditor::SetZoom(int zoom) { send(S::SCI_SETZOOM, std::uintptr_t(zoom)); }
int ScintillaEditor::Zoom() { return int(send(S::SCI_GETZOOM)); }
// Like ApplyFont, this overwrites each style with the default one, so set the default first and
// the rest afterwards.
void ScintillaEditor::ClearAllStyles() { send(S::SCI_STYLECLEARALL); }
// Inserts the line end chosen by the mode set in ConfigureCommon.
void ScintillaEditor::NewLine() { send(S::SCI_NEWLINE); }
void ScintillaEditor::Tab() { send(S::SCI_TAB); }
void ScintillaEditor::BackTab() { send(S::SCI_BACKTAB); }

Position ScintillaEditor::Length() { return send(S::SCI_GETLENGTH); }
int ScintillaEditor::LineCount() { return int(send(S::SCI_GETLINECOUNT)); }
// Counts displayed lines, so with folded text above, this is smaller than the document line
// number.
int ScintillaEditor::FirstVisibleLine() { return int(send(S::SCI_GETFIRSTVISIBLELINE)); }
Position ScintillaEditor::PositionFromLine(int line) { return send(S::SCI_POSITIONFROMLINE, std::uintptr_t(line)); }
// The position before the line break, whereas LineLength counts the break too: for a first line
// "ab" with CRLF the results are 2 and 4.
Position ScintillaEditor::LineEndPosition(int line) { return send(S::SCI_GETLINEENDPOSITION, std::uintptr_t(line)); }
int ScintillaEditor::LineFromPosition(Position p) { return int(send(S::SCI_LINEFROMPOSITION, std::uintptr_t(p))); }
Position ScintillaEditor::LineLength(int line) { return send(S::SCI_LINELENGTH, std::uintptr_t(line)); }

// Copies the bytes between two positions after forcing them into the document. With a length of
// 10, the range 8 to 20 yields two bytes, and 8 to 3 yields none because the end is raised to the
// start.
QByteArray ScintillaEditor::TextRange(Position start, Position end) {
  const Position length = Length();
  start = std::clamp<Position>(start, 0, length);
  end = std::clamp<Position>(end, start, length);
  // Read through the character pointer: a zero byte inside the range stays in it.
  QByteArray bytes(qsizetype(end - start), '\0');
  if (end > start) {
    // The pointer leads into the component's own buffer and is valid only until the text changes,
    // so the bytes are copied straight away.
    const auto* p = reinterpret_cast<const char*>(send(S::SCI_GETRANGEPOINTER, std::uintptr_t(start), end - start));
    if (p) memcpy(bytes.data(), p, size_t(end - start));
  }
  return bytes;
}

// Works on the target range and not the selection. Passing the length lets zero bytes through, and
// afterwards the target spans the inserted text, which ReplaceSelection relies on.
void ScintillaEditor::ReplaceRange(Position start, Position end, const QByteArray& bytes) {
  send(S::SCI_SETTARGETSTART, std::uintptr_t(start));
  send(S::SCI_SETTARGETEND, std::uintptr_t(end));
  send(S::SCI_REPLACETARGET, std::uintptr_t(bytes.size()), reinterpret_cast<std::intptr_t>(bytes.constData()));
}

QByteArray ScintillaEditor::Text() { return TextRange(0, Length()); }
void ScintillaEditor::ClearAll() { send(S::SCI_CLEARALL); }
void ScintillaEditor::AddText(const QByteArray& bytes) {
  send(S::SCI_ADDTEXT, std::uintptr_t(bytes.size()), reinterpret_cast<std::intptr_t>(bytes.constData()));
}
// Also puts the save point at the emptied history, so IsModified is false afterwards.
void ScintillaEditor::EmptyUndoBuffer() { send(S::SCI_EMPTYUNDOBUFFER); }
// Edits up to the matching EndUndoAction are undone as one step. Calls may nest, and each needs
// its own end.
void ScintillaEditor::BeginUndoAction() { send(S::SCI_BEGINUNDOACTION); }
void ScintillaEditor::EndUndoAction() { send(S::SCI_ENDUNDOACTION); }

void ScintillaEditor::ReplaceSelection(const QByteArray& bytes) {
  // Through the target, so that a zero byte in the text goes in with the rest.
  ReplaceRange(SelectionStart(), SelectionEnd(), bytes);
  // The target now ends after the inserted bytes. Going there drops the selection and scrolls the
  // caret into view.
  GoToPosition(send(S::SCI_GETTARGETEND));
}

// Returns the start of the first match or -1, and a match becomes the new target. A start greater
// than the end searches backwards.
Position ScintillaEditor::FindText(const QByteArray& what, Position start, Position end, int flags) {
  // The flags are handed over untranslated, so the two sets of constants must stay equal.
  static_assert(kFindMatchCase == S::SCFIND_MATCHCASE && kFindWholeWord == S::SCFIND_WHOLEWORD);
  send(S::SCI_SETTARGETSTART, std::uintptr_t(start));
  send(S::SCI_SETTARGETEND, std::uintptr_t(end));
  send(S::SCI_SETSEARCHFLAGS, std::uintptr_t(flags));
  return send(S::SCI_SEARCHINTARGET, std::uintptr_t(what.size()), reinterpret_cast<std::intptr_t>(what.constData()));
}

// The second value is a length, unlike the end position that ReplaceRange takes.
void ScintillaEditor::DeleteRange(Position start, Position length) {
  send(S::SCI_DELETERANGE, std::uintptr_t(start), length);
}

// Counts UTF-16 units between two byte positions, the measure QString uses: a character of four
// UTF-8 bytes counts as 2.
int ScintillaEditor::CountCodeUnits(Position start, Position end) {
  return int(send(S::SCI_COUNTCODEUNITS, std::uintptr_t(start), end));
}

// Tabs count up to the next tab stop, so the column can exceed the number of characters before the
// position.
int ScintillaEditor::Column(Position p) { return int(send(S::SCI_GETCOLUMN, std::uintptr_t(p))); }

int ScintillaEditor::PointX(Position p) { return int(send(S::SCI_POINTXFROMPOSITION, 0, p)); }
int ScintillaEditor::PointY(Position p) { return int(send(S::SCI_POINTYFROMPOSITION, 0, p)); }

Position ScintillaEditor::CurrentPosition() { return send(S::SCI_GETCURRENTPOS); }
Position ScintillaEditor::SelectionStart() { return send(S::SCI_GETSELECTIONSTART); }
Position ScintillaEditor::SelectionEnd() { return send(S::SCI_GETSELECTIONEND); }
// The caret may lie before the anchor, which selects backwards. The caret is scrolled into view.
void ScintillaEditor::SetSelection(Position anchor, Position caret) { send(S::SCI_SETSEL, std::uintptr_t(anchor), caret); }
void ScintillaEditor::GoToPosition(Position p) { send(S::SCI_GOTOPOS, std::uintptr_t(p)); }
// Setting an empty selection does not scroll, so the first line and the horizontal offset are
// reset separately.
void ScintillaEditor::ShowStart() {
  send(S::SCI_SETEMPTYSELECTION, 0);
  send(S::SCI_SETFIRSTVISIBLELINE, 0);
  send(S::SCI_SETXOFFSET, 0);
}
void ScintillaEditor::GoToLine(int line) { send(S::SCI_GOTOLINE, std::uintptr_t(line)); }
// The amounts are relative; negative ones scroll left and up.
void ScintillaEditor::LineScroll(int columns, int lines) {
  send(S::SCI_LINESCROLL, std::uintptr_t(std::intptr_t(columns)), lines);
}
// Opens the folds that hide the line, which GoToLine should not be confused with, as that moves
// the caret.
void ScintillaEditor::EnsureVisible(int line) { send(S::SCI_ENSUREVISIBLE, std::uintptr_t(line)); }
void ScintillaEditor::ScrollCaret() { send(S::SCI_SCROLLCARET); }
// Stops painting during a run of changes. Each call with false needs one with true later, or the
// view stays frozen.
void ScintillaEditor::SetRepaints(bool on) {
  auto* area = qobject_cast<QAbstractScrollArea*>(qv::gadgetWidget(gadget_));
  if (!area) return;
  area->viewport()->setUpdatesEnabled(on);
  if (on) area->viewport()->update();
}
void ScintillaEditor::GrabFocus() { send(S::SCI_GRABFOCUS); }

// Compares the text's history with the save point, so undoing back to that point makes the
// document unmodified again.
bool ScintillaEditor::IsModified() { return send(S::SCI_GETMODIFY) != 0; }
void ScintillaEditor::SetSavePoint() { send(S::SCI_SETSAVEPOINT); }
bool ScintillaEditor::IsReadOnly() { return send(S::SCI_GETREADONLY) != 0; }
void ScintillaEditor::SetReadOnly(bool readOnly) { send(S::SCI_SETREADONLY, readOnly ? 1 : 0); }

// Bit n stands for marker n: a line with markers 15 and 21 gives 0x208000.
std::uint32_t ScintillaEditor::MarkersOnLine(int line) { return std::uint32_t(send(S::SCI_MARKERGET, std::uintptr_t(line))); }
void ScintillaEditor::AddMarker(int line, int marker) { send(S::SCI_MARKERADD, std::uintptr_t(line), marker); }
void ScintillaEditor::AddMarkers(int line, std::uint32_t markers) {
  send(S::SCI_MARKERADDSET, std::uintptr_t(line), std::intptr_t(markers));
}
// Removes one instance: a marker added twice to a line needs two calls.
void ScintillaEditor::DeleteMarker(int line, int marker) { send(S::SCI_MARKERDELETE, std::uintptr_t(line), marker); }
void ScintillaEditor::DeleteAllMarkers(int marker) { send(S::SCI_MARKERDELETEALL, std::uintptr_t(marker)); }
// The search includes the given line itself, so continue from the line after a hit. The result is
// -1 when there is none, and the same holds going up in PreviousMarkerLine.
int ScintillaEditor::NextMarkerLine(int line, std::uint32_t mask) {
  return int(send(S::SCI_MARKERNEXT, std::uintptr_t(line), std::intptr_t(mask)));
}
int ScintillaEditor::PreviousMarkerLine(int line, std::uint32_t mask) {
  return int(send(S::SCI_MARKERPREVIOUS, std::uintptr_t(line), std::intptr_t(mask)));
}
// The low bits hold the depth, counted from Scintilla's base of 0x400, with flags above them. A
// header line at the base level reads 0x2400.
int ScintillaEditor::FoldLevel(int line) { return int(send(S::SCI_GETFOLDLEVEL, std::uintptr_t(line))); }
void ScintillaEditor::SetFoldLevel(int line, int level) { send(S::SCI_SETFOLDLEVEL, std::uintptr_t(line), level); }
bool ScintillaEditor::FoldExpanded(int line) { return send(S::SCI_GETFOLDEXPANDED, std::uintptr_t(line)) != 0; }
void ScintillaEditor::ToggleFold(int line) { send(S::SCI_TOGGLEFOLD, std::uintptr_t(line)); }

}  // namespace tw::ide
