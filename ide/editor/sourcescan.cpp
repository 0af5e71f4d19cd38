/*
 * Runs the scanner over open sources and keeps their parser data in step with the active source. A
 * whole scan records its source in scannedBeforeActive, and the next activation may use that
 * result instead of scanning again. ForgetWholeScan has to follow a text change, or stale data
 * could pass as fresh.
 */
#include "sourcescan.h"

#include "operations.h"
#include "project.h"
#include "scintilla.h"
#include "sourceeditor.h"

namespace tw::ide {

namespace {

// A source scanned whole (a load) whose text has not changed since: its activation needs no
// second scan.
SourceFile* scannedBeforeActive = nullptr;

}  // namespace

void ScanSourceWhole(SourceFile& source) {
  if (!source.EditorGadget || &source == ProjectInfoSource) return;
  ScintillaEditor editor(source.EditorGadget);
  ScanWholeSource({source.Parser, editor, source.IsCode != 0});
  scannedBeforeActive = &source;
}

void ForgetWholeScan(const SourceFile* source) {
  if (source == scannedBeforeActive) scannedBeforeActive = nullptr;
}

void IndexSource(SourceFile& source) {
  if (!source.EditorGadget) return;
  ScintillaEditor editor(source.EditorGadget);
  BuildItemIndex(source.Parser, &editor, source.IsCode != 0);
}

void ScanOnActiveSourceChange(SourceFile* source, SourceFile* previous) {
  if (previous && previous != source && SourceIndex(previous) >= 0) IndexSource(*previous);
  // The line counts must agree as well: 120 scanned items against 121 editor lines means a new
  // scan.
  const bool fresh = source && source == scannedBeforeActive && source->Parser.HasLineArray &&
                     ScintillaEditor(source->EditorGadget).LineCount() == source->Parser.SourceItemCount;
  // Cleared before the scan, not after: ScanSourceWhole records the source anew, while a result
  // that was reused is spent.
  scannedBeforeActive = nullptr;
  if (source && !fresh) ScanSourceWhole(*source);
}

int GoToProcedureDeclaration() {
  SourceFile* source = ActiveSource;
  if (!source || !source->EditorGadget || !source->IsCode || source == ProjectInfoSource) return 0;
  UpdateCursorPosition(source);
  ScintillaEditor editor(source->EditorGadget);
  const DeclarationPlace place =
      FindProcedureDeclaration(source->Parser, &editor, source->CurrentLine - 1, source->CurrentColumnBytes - 1);
  if (!place.data || place.line < 0) return 0;
  // The declaration's parser data is compared by address to find which source or project file owns
  // it.
  if (place.data != &source->Parser) {
    SourceFile* other = nullptr;
    for (auto& s : OpenSources)
      if (&s->Parser == place.data) other = s.get();
    if (other) {
      editorHost().ChangeActiveSource(other, source);
    } else {
      // A closed file of the project: it opens, and its scan gave the line.
      const ProjectFile* closed = nullptr;
      for (const auto& f : Project.ProjectFiles)
        if (&f->Parser == place.data) closed = f.get();
      if (!closed || !editorHost().OpenSourceFile(closed->FileName)) return 0;
    }
  }
  // The found line counts from 0, so 41 is passed as 42. The active source may have changed above,
  // so source no longer names the target.
  GoToLine(place.line + 1, -5);
  ScintillaEditor(ActiveSource->EditorGadget).EnsureVisible(place.line + 1);
  return 1;
}

QString ScanDumpText(SourceFile& source) {
  IndexSource(source);
  return QString::fromStdString("== scan\n" + DumpScan(source.Parser) + "== index\n" + DumpIndex(source.Parser));
}

}  // namespace tw::ide
