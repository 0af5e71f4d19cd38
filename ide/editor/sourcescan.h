// The scanner on the open sources: their editors as the scanned text, the whole-source scan
// and index that loading, the active-source switch and the rescan command ask for.
#pragma once
#include "scanner.h"
#include "sourcefile.h"

#include <QString>

namespace tw::ide {

// The whole-source scan of a code source (nothing for one without an editor).
void ScanSourceWhole(SourceFile& source);
void IndexSource(SourceFile& source);
// The active source changed: the one left is indexed, the new one scanned whole.
void ScanOnActiveSourceChange(SourceFile* source, SourceFile* previous);
// The text of a source changed: its last whole scan no longer stands for its activation.
void ForgetWholeScan(const SourceFile* source);
// From a procedure call at the caret of the active source to the procedure's declaration,
// in this source or another open one; 1 when the caret moved.
int GoToProcedureDeclaration();
// The scan dump and index dump of a source, as the test step writes them.
QString ScanDumpText(SourceFile& source);

}  // namespace tw::ide
