// A target compiled into a file of its own: a project target through the temporary copy of its
// main file (CreateExecutable), and the conversation with the compiler that makes the file
// (CompileTargetToFile). The builds, the app export and a project's Compile/Run use them.
#pragma once
#include "compilerequest.h"

#include <QString>

namespace tw::ide {

struct CompileTarget;

// Output modes of CreateExecutable.
enum TargetOutput : int { OwnOutput = 0, OwnOutputToo = 1, TemporaryOutput = 2 };

// Returns the output path, empty when nothing was made. Its reasons go to the console in build
// mode, to the build log while a build runs, else to a box.
QString CreateExecutable(CompileRequestHost& host, CompilerSession& session, CompileTarget& target, int outputMode,
                         bool exportMode, bool checkSyntax);
// 1 when the compiler made the output.
int CompileTargetToFile(CompileRequestHost& host, CompilerSession& session, const QString& sourcePath,
                        const QString& output, CompileTarget& target, bool exportMode, bool checkSyntax);

// Compile/Run (or the syntax check) of the project's default target into a temporary page.
void CompileRunProjectTarget(CompileRequestHost& host, CompilerSession& session, CompileTarget& target,
                             bool checkSyntax);

}  // namespace tw::ide
