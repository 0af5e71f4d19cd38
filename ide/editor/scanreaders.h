// The readers of raw source bytes that scanning, colouring and the line helpers share.
#pragma once
#include <QByteArrayView>

namespace tw::ide {

// 1 when the statement on the line beginning at lineStart goes on after the line break or
// comment at `at`: the code before it ends in ",", "|", "+" or the word Or, And or XOr.
int LineContinues(const char* lineStart, const char* at);

// 1 when the word before the one at `at` is preceded by "Structure", by "Interface" for
// Extends, or by "Extends" for Align: the place where Align and Extends are keywords.
int IsStructureHeadKeyword(int keywordId, const char* lineStart, const char* at);

// The continuation rule for a whole line (its bytes without the line break): the code part
// before a comment continues; a line beginning with "!" or with an unclosed literal does not.
bool IsContinuedLine(QByteArrayView line);

}  // namespace tw::ide
