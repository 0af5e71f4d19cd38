// The block-structure work on the open sources' editors: folding, the brace, keyword and
// selection-repeat marks, block selection, the keyword jump and the line commands. The hooks
// of editorhooks.h that the notifications call are defined here too.
#pragma once
#include "sourcefile.h"

namespace tw::ide {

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
