// The 38 configured colours the editor draws with; the preferences fill them. Until then the
// table holds the built-in "Tarnwick" scheme, every entry enabled.
#pragma once
#include <array>

namespace tw::ide {

enum ColorIndex : int {
  ASMKeywordColor, BackgroundColor, BasicKeywordColor, CommentColor, ConstantColor, LabelColor, NormalTextColor,
  NumberColor, OperatorColor, PointerColor, QuorKeywordColor, SeparatorColor, StringColor, StructureColor,
  LineNumberColor, LineNumberBackColor, MarkerColor, CurrentLineColor, SelectionColor, SelectionFrontColor,
  CursorColor, Debugger_LineColor, Debugger_LineSymbolColor, Debugger_ErrorColor, Debugger_ErrorSymbolColor,
  Debugger_BreakPointColor, Debugger_BreakpoinSymbolColor, DisabledBackColor, GoodBraceColor, BadBraceColor,
  ProcedureBackColor, CustomKeywordColor, Debugger_WarningColor, Debugger_WarningSymbolColor, IndentColor,
  ModuleColor, SelectionRepeatColor, PlainBackground, kColorCount
};

struct ColorEntry {
  int Enabled = 1;
  int Value = 0;
  int EditValue = 0;
  int DisplayValue = 0;  // the effective colour; 0x00BBGGRR, -1 for the system's
};

using ColorTable = std::array<ColorEntry, kColorCount>;
ColorTable& colorTable();
ColorTable TarnwickColorTable();

}  // namespace tw::ide
