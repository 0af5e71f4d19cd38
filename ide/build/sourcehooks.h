// The compile commands' hooks in the running IDE: the open sources through the source flows
// and the editor, the run through the run service.
#pragma once

namespace tw::ide {

class SourceFiles;
class RunService;

// Fills buildHooks() once the main window's source flows exist.
void ConnectBuildHooks(SourceFiles& files, RunService& run);

}  // namespace tw::ide
