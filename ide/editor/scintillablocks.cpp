/*
 * Typed calls for hidden lines, marks, word bounds and case, each sent as a single component
 * message with its answer converted back. Nothing is stored here: the component keeps the state,
 * so one call can depend on an earlier one. Above all, IndicatorFillRange and IndicatorClearRange
 * act on the indicator last chosen with SetIndicatorCurrent, while IndicatorAt names its own.
 */
#include "scintilla.h"

#include <Qsci/qsciscintillabase.h>

namespace tw::ide {

using S = QsciScintillaBase;

bool ScintillaEditor::LineVisible(int line) { return send(S::SCI_GETLINEVISIBLE, std::uintptr_t(line)) != 0; }
bool ScintillaEditor::AllLinesVisible() { return send(S::SCI_GETALLLINESVISIBLE) != 0; }
// Lines count from 0 and last is included: 3 and 5 show three lines.
void ScintillaEditor::ShowLines(int first, int last) { send(S::SCI_SHOWLINES, std::uintptr_t(first), last); }
// Answers -1 for a line that has no parent.
int ScintillaEditor::FoldParent(int line) { return int(send(S::SCI_GETFOLDPARENT, std::uintptr_t(line))); }
void ScintillaEditor::BraceHighlight(Position a, Position b) { send(S::SCI_BRACEHIGHLIGHT, std::uintptr_t(a), b); }
void ScintillaEditor::BraceBadLight(Position a) { send(S::SCI_BRACEBADLIGHT, std::uintptr_t(a)); }
void ScintillaEditor::SetHighlightGuide(int column) { send(S::SCI_SETHIGHLIGHTGUIDE, std::uintptr_t(column)); }
void ScintillaEditor::SetIndicatorCurrent(int indicator) { send(S::SCI_SETINDICATORCURRENT, std::uintptr_t(indicator)); }
// Takes a length, not an end: marking bytes 10 to 13 needs start 10 and length 4.
void ScintillaEditor::IndicatorFillRange(Position start, Position length) {
  send(S::SCI_INDICATORFILLRANGE, std::uintptr_t(start), length);
}
void ScintillaEditor::IndicatorClearRange(Position start, Position length) {
  send(S::SCI_INDICATORCLEARRANGE, std::uintptr_t(start), length);
}
bool ScintillaEditor::IndicatorAt(int indicator, Position position) {
  return send(S::SCI_INDICATORVALUEAT, std::uintptr_t(indicator), position) != 0;
}
Position ScintillaEditor::WordStart(Position position, bool onlyWordChars) {
  return send(S::SCI_WORDSTARTPOSITION, std::uintptr_t(position), onlyWordChars ? 1 : 0);
}
Position ScintillaEditor::WordEnd(Position position, bool onlyWordChars) {
  return send(S::SCI_WORDENDPOSITION, std::uintptr_t(position), onlyWordChars ? 1 : 0);
}
// Points into the component's own buffer, so the pointer must not be kept across a change of the
// text.
const char* ScintillaEditor::CharacterPointer() { return reinterpret_cast<const char*>(send(S::SCI_GETCHARACTERPOINTER)); }
void ScintillaEditor::UpperCase() { send(S::SCI_UPPERCASE); }
void ScintillaEditor::LowerCase() { send(S::SCI_LOWERCASE); }
void ScintillaEditor::SetBackspaceUnindents(bool on) { send(S::SCI_SETBACKSPACEUNINDENTS, on ? 1 : 0); }

}  // namespace tw::ide
