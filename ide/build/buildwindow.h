// The build window #WINDOW_Build: the targets built one after the other with their states and a
// log; and the same build headless for /BUILD.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace tw::ide {

struct CompileTarget;

void BuildAllTargets();
void BuildSingleTarget(int index);
void OpenBuildWindow(const std::vector<CompileTarget*>& targets);
void BuildWindowEvents(int event);
bool IsBuildWindowOpen();
// Only while a build runs in the window; otherwise dropped.
void AddBuildLogLine(const QString& text, int data);
void UpdateBuildTargetImages();

// /BUILD: loads the project, builds the named targets (all enabled ones, else the default,
// when none is named), saves the project unless readOnly; true when no target failed.
bool BuildTargetsFromCommandLine(const QString& projectFile, const QStringList& names, bool quiet, bool readOnly,
                                 const QString& codeFileExtensions, const QString& creator);

}  // namespace tw::ide
