/*
 * Runs the block-structure code on a text without an editor and returns the outcome as text. The
 * bytes go into a memory document, the whole of it is scanned into items, and the folding is
 * computed into a memory view; the requested dump then reads from these. The order matters: the
 * keyword tables are set up before the scan, and the folding comes before the re-indenting, which
 * asks the view for its markers.
 */
#include "blockdump.h"

#include "blockwalks.h"
#include "editorsettings.h"
#include "folding.h"
#include "indentation.h"
#include "keywords.h"
#include "memorydocument.h"
#include "scanner.h"

namespace tw::ide {

std::string DumpBlockStructure(const std::string& what, const QByteArray& source, int line, int column) {
  QByteArray bytes = source;
  ParserData data;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    bytes.remove(0, 3);
    data.Encoding = 1;
  }
  InitKeywordTables();
  BuildFoldingKeywordTables(editorSettings());
  MemoryDocument doc(bytes);
  ScanWholeSource({data, doc, true});
  MemoryFoldView view(doc.LineCount());
  UpdateLineFolding(data, view, 0, -1, {});
  auto place = [&](std::intptr_t pos) {
    const int l = LineOfPosition(doc, pos);
    return std::to_string(l + 1) + ":" + std::to_string(pos - doc.PositionFromLine(l) + 1);
  };
  auto itemText = [&](const BlockItem& b) {
    return std::to_string(b.line + 1) + ":" + std::to_string(b.item->Position + 1) + " " +
           doc.LineBytes(b.line).mid(b.item->Position, b.item->Length).toStdString();
  };
  std::string out;
  if (what == "fold") return DumpFolding(view);
  if (what == "indent") {
    IndentLines(doc, 0, doc.LineCount() - 1, editorSettings(),
                [&](int l) { return (view.MarkersOnLine(l) & (1u << MarkerInline)) != 0; });
    return doc.text().toStdString();
  }
  const std::intptr_t pos = doc.PositionFromLine(line - 1) + column - 1;
  if (what == "braces") {
    const BraceMatch b = FindBracePartner(doc, true, pos);
    const char* states[] = {"none", "good", "mismatch", "unmatched"};
    out = states[b.state];
    if (b.brace >= 0) out += " " + place(b.brace);
    if (b.partner >= 0) out += " " + place(b.partner);
    return out + "\n";
  }
  // An unknown kind gives an empty string.
  if (what != "blocks") return {};
  for (const PositionRange& r : BuildBlockSelections(data, doc, pos, pos))
    out += "select " + place(r.first) + " " + place(r.second) + "\n";
  SourceItem* word = FindItemAtColumn(data, line - 1, column - 1);
  if (word && word->Type == ItemKeyword) {
    const BlockItem t = FindJumpTarget(data, line - 1, word, word->Position + word->Length);
    out += "jump " + (t.item ? itemText(t) : std::string("none")) + "\n";
    const KeywordMarks m = CollectKeywordMatches(data, line - 1, word);
    for (const BlockItem& g : m.good) out += "good " + itemText(g) + "\n";
    for (const BlockItem& b : m.bad) out += "bad " + itemText(b) + "\n";
    out += std::string("state") + (m.isGood ? " good" : "") + (m.isBad ? " bad" : "") + "\n";
  }
  return out;
}

}  // namespace tw::ide
