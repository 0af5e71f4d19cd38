// The scanner on any bytes: the whole scan, the index, the model's invariants, a closed-file
// scan, and a rescan of every line that must leave the same result as the whole scan.
#include "memorydocument.h"
#include "scanner.h"

#include <cstdint>
#include <cstdlib>

using namespace tw::ide;

// The issue patterns are compiled once for the process, before any input runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<IssueMatch> m;
  FindIssueMatches("TODO", m, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  MemoryDocument doc(bytes);
  ParserData d;
  ScanWholeSource({d, doc, true});
  BuildItemIndex(d, &doc);
  if (!ValidateParserData(d).empty()) std::abort();
  const std::string whole = DumpScan(d);
  for (int l = 0; l < d.SourceItemCount; ++l) RescanLine({d, doc, true}, l);
  BuildItemIndex(d, &doc);
  if (!ValidateParserData(d).empty() || DumpScan(d) != whole) std::abort();
  ParserData closed;
  ScanBytesForItems(std::string(bytes.constData(), std::size_t(bytes.size())), closed);
  if (!ValidateParserData(closed).empty()) std::abort();
  return 0;
}
