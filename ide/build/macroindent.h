// The expanded text of a macro as the macro-error window shows it: re-indented by the block
// keywords, with empty lines around declarations and a blank after each ":". Window-free.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

struct MacroErrorText {
  QString text;       // every line followed by CR LF
  int errorLine = 0;  // the macro line in the text, from 1
};

// `macroLine` counts from 1; each level is a tab with `realTab`, else `tabLength` blanks.
MacroErrorText ReindentMacroLines(const QStringList& lines, int macroLine, bool realTab, int tabLength);

}  // namespace tw::ide
