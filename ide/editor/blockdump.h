// The block-structure dumps that editdump prints and the tests compare: "fold" (per line: level,
// header flag, markers), "indent" (the re-indented text), "blocks" (the block selections, the
// keyword jump and the keyword marks from a place) and "braces" (the brace partner there).
#pragma once
#include <QByteArray>
#include <string>

namespace tw::ide {

// line and column 1-based, the column in bytes.
std::string DumpBlockStructure(const std::string& what, const QByteArray& source, int line = 1, int column = 1);

}  // namespace tw::ide
