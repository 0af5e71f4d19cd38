#include "sourcescan.h"

#include "scintilla.h"

namespace tw::ide {

void ScanSourceWhole(SourceFile& source) {
  if (!source.EditorGadget || &source == ProjectInfoSource) return;
  ScintillaEditor editor(source.EditorGadget);
  ScanWholeSource({source.Parser, editor, source.IsCode != 0});
}

void IndexSource(SourceFile& source) {
  if (!source.EditorGadget) return;
  ScintillaEditor editor(source.EditorGadget);
  BuildItemIndex(source.Parser, &editor, source.IsCode != 0);
}

void ScanOnActiveSourceChange(SourceFile* source, SourceFile* previous) {
  if (previous && previous != source && SourceIndex(previous) >= 0) IndexSource(*previous);
  if (source) ScanSourceWhole(*source);
}

QString ScanDumpText(SourceFile& source) {
  IndexSource(source);
  return QString::fromStdString("== scan\n" + DumpScan(source.Parser) + "== index\n" + DumpIndex(source.Parser));
}

}  // namespace tw::ide
