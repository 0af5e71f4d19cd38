// The colour table, fonts and preferences as the editors' styles, marker and indicator
// colours, caret, selection and margins.
#pragma once
#include "highlight.h"
#include "sourcefile.h"

#include <QString>

namespace tw::ide {

// The source's editor (it is, or becomes, the active one).
void ApplySourceStyles(SourceFile& source);
// editor -1: the active source's.
void ApplyEditorBackground(int gadget);
void ApplyViewerStyles(int gadget);
void SetStyleFont(int gadget, int style, const QString& fontName, int size);
// Font 1 of the window layer from the editor font preferences; 0 when it did not load.
int LoadEditorFont();
void SetLineNumberMargin(SourceFile& source, bool hide);
void UpdateLineNumberMargin(SourceFile& source);
// The whole text of a read-only viewer coloured.
void HighlightViewer(int gadget);

// Sends each span's styling to one editor: the viewers' sink, and the compare window's for
// each of its editors (StylePlainToken).
class StyleViewerToken : public StyleSink {
 public:
  explicit StyleViewerToken(int gadget) : gadget_(gadget) {}
  void Span(const char* address, int length, int style, int corrected) override;

 private:
  int gadget_;
};
using StylePlainToken = StyleViewerToken;

}  // namespace tw::ide
