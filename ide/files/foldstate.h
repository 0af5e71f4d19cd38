// The fold-state string and the markers line of the options block, over plain lists so that
// they need no editor: the fold headers in line order (true = expanded) and marker lines.
#pragma once
#include <QString>
#include <vector>

namespace tw::ide {

// Six headers per character, lowest bit first, "" when there is no header.
QString EncodeFoldStates(const std::vector<bool>& expanded);
// The state of each of `headerCount` headers; characters outside the alphabet are dropped,
// headers past the string's bits count as expanded.
std::vector<bool> DecodeFoldStates(const QString& text, int headerCount);
// The toggle-all state after a restore: 1 when more headers are expanded than collapsed.
int ToggleFoldsAfter(const std::vector<bool>& expanded);

// 1-based line numbers joined by ","; and back (spaces and empty entries dropped).
QString MarkersString(const std::vector<int>& lines);
std::vector<int> ParseMarkersString(const QString& text);

}  // namespace tw::ide
