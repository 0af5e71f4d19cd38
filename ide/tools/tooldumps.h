// Test-only dumps of the tools' window-free halves (tooldump and the goldens).
#pragma once
#include <QStringList>
#include <string>

namespace tw::ide {

// procedures FILE SORT [FILTER] | highlight FILE LINE | issues FILE... [--csv] |
// variables KIND FILE... | ascii | palette FILE LANGUAGE | colorlayout WIDTH HEIGHT [alpha] |
// templates FILE (the tree; the file is written back) | help WORD [ANSWER] (the page, under /help/). Files are read relative to the working folder and named as given.
std::string DumpTool(const QStringList& args);

}  // namespace tw::ide
