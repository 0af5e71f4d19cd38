// The block-structure work on the open sources' editors: folding, the brace, keyword and
// selection-repeat marks, block selection, the keyword jump and the line commands. The hooks
// of editorhooks.h that the notifications call are defined here too.
#pragma once
#include "sourcefile.h"

namespace tw::ide {

// The colour-table entries these marks use (colours as 0xBBGGRR); the colour code sets them.
struct BlockMarkColors {
  bool GoodBraceEnabled = true;
  int GoodBraceColor = 0x00A000;
  bool BadBraceEnabled = true;
  int BadBraceColor = 0x0000E0;
  bool SelectionRepeatEnabled = true;
  int SelectionRepeatColor = 0x80D0FF;
  // ProcedureBackColor enabled and different from BackgroundColor.
  bool ProcedureBackActive = false;
  int ProcedureBackColor = 0xF0F0F0;
};
BlockMarkColors& blockMarkColors();

// The source switched between code and plain text.
void UpdateCodeMode(SourceFile& source);

void InsertCommentInSelection();
void RemoveCommentFromSelection();
void PasteAsComment();
void FormatIndentation();
void IndentSelection();
void UnindentSelection();
// 1 right, 0 or -1 left.
void ShiftComments(int direction);
// 0 upper, 1 lower, 2 inverted case, 3 select the word.
void ChangeSelectionCase(int mode);
void SelectSurroundingBlock();
void DeselectBlock();
void JumpToMatchingKeyword();

}  // namespace tw::ide
