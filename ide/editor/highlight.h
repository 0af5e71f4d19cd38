// The colouring of source text: a byte buffer split into tokens, each reported with its style
// to a sink, keywords case-corrected in place, issue matches in comments in their styles.
#pragma once
#include <QByteArray>
#include <string>

namespace tw::ide {

// The style numbers of the token classes.
enum SourceStyle : int {
  StyleNormal = 1, StyleKeyword, StyleComment, StyleConstant, StyleString, StyleFunction, StyleInlineCode,
  StyleOperator, StyleStructure, StyleNumber, StylePointer, StyleSeparator, StyleLabel, StyleCustomKeyword,
  StyleModule, StyleBadEscape,
};

// Receives consecutive spans that together cover the buffer in order. corrected: case
// correction rewrote the span's bytes in the buffer (never its length).
class StyleSink {
 public:
  virtual ~StyleSink() = default;
  virtual void Span(const char* address, int length, int style, int corrected) = 0;
};

// buffer holds length bytes and a zero byte after them. cursorOffset: the caret's byte offset
// from the buffer start, 0 or -1 for none. activeSource: the buffer is the active source's (its
// assembler option applies). inlineBlock: the first line lies inside an inline JavaScript
// block. Returns the inline-block state at the end.
int HighlightText(char* buffer, int length, int cursorOffset, StyleSink& sink, int activeSource, int inlineBlock);

// 1 when only blanks and tabs lie from the line start up to the address.
int OnlyBlanksBefore(const char* lineStart, const char* address);
// Copies the spelling over the bytes from the first difference on; 1 when they differed. A
// spelling of another byte length changes nothing.
int CorrectCase(const QByteArray& spelling, char* address, int length);
// A comment from its ";" (start) to the end of its text (textEnd) and its line break (end):
// the issue matches in their styles, the rest in the comment style.
void StyleCommentWithIssues(const char* start, const char* textEnd, const char* end, StyleSink& sink);

}  // namespace tw::ide

namespace tw::ide {

// A test dump of the text coloured whole as a viewer would be (active-source flag 0): one
// "start length style" line per run, adjacent spans of one style joined. The text holds the
// corrected spelling afterwards.
std::string DumpHighlightRuns(QByteArray& text, int cursorOffset);

}  // namespace tw::ide
