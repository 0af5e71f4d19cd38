// The quick help of the active source, shown in status field 1.
#include "editorhooks.h"
#include "editorsettings.h"
#include "quickhelp.h"
#include "scintilla.h"
#include "sourceeditor.h"

namespace tw::ide {

// Without an active code source that has an editor, the field is emptied. Items changed by the
// help's own rescan need their folds updated here. The exclusive markEnd is passed one higher: [7,
// 8) goes out as 7 and 9.
void UpdateQuickHelp(int line, int column) {
  SourceFile* s = ActiveSource;
  if (!s || !s->EditorGadget || !s->IsCode) {
    editorHost().ShowStatusMessage(QString(), 0);
    return;
  }
  ScintillaEditor editor(s->EditorGadget);
  const QuickHelp q = ComputeQuickHelp(s->Parser, editor, line, column, editorSettings().EnableAccessibility != 0);
  if (q.itemsChanged) {
    UpdateLineFolding(*s, line - 1, line + 2);
    s->ParserDataChanged = 1;
  }
  if (q.keep) return;
  if (q.markStart < 0) editorHost().ShowStatusMessage(q.text, 0);
  else editorHost().ShowMarkedStatus(q.text, q.markStart, q.markEnd + 1);
}

}  // namespace tw::ide
