// What the frame calls of the compiler interface and runs. Not built yet: every operation
// does nothing and the compiler never becomes ready.
#pragma once
#include "servicelog.h"
#include "views.h"

namespace tw::ide {

// Every call but IsCompilerReady and ActiveCompileTarget passes through NotBuilt, which logs the
// operation's name and arguments and returns the answer scripted under that name, or else the
// value given first. Services holds this class by a base pointer, so an implementation overrides
// what it needs and is destroyed through the virtual destructor.
class CompilerService {
 public:
  virtual ~CompilerService() = default;
  // This constant bypasses the log, so an answer scripted under this name has no effect; a test
  // has to override the method.
  virtual bool IsCompilerReady() { return false; }
  // The int from NotBuilt converts to bool, so any scripted answer other than 0 means busy.
  virtual bool IsCompilerBusy() { return NotBuilt(0, "IsCompilerBusy"); }
  // The empty view has present false but enabled true, so present has to be tested before the
  // other fields mean anything.
  virtual TargetView ActiveCompileTarget() { return {}; }
  virtual void SetActiveTargetDebugger(int on) { NotBuilt(0, "SetActiveTargetDebugger", on); }
  // Read by the compile commands: debugger on, or off, for this compile only.
  virtual void SetForceDebugger(int on, int off) { NotBuilt(0, "SetForceDebugger", on, off); }
  virtual void StartCompiler() { NotBuilt(0, "StartCompiler"); }
  virtual void StopCompiler() { NotBuilt(0, "StopCompiler"); }
  virtual void WaitCompilerReady() { NotBuilt(0, "WaitCompilerReady"); }
  virtual void DeleteTemporaryBuildFiles() { NotBuilt(0, "DeleteTemporaryBuildFiles"); }
  virtual void CompileRunActiveSource(int check) { NotBuilt(0, "CompileRunActiveSource", check); }
  virtual void CompileRunProjectTarget(int check) { NotBuilt(0, "CompileRunProjectTarget", check); }
  virtual void RunActiveSource() { NotBuilt(0, "RunActiveSource"); }
  virtual void RunProjectTarget() { NotBuilt(0, "RunProjectTarget"); }
  virtual void RestartCompiler(int quiet) { NotBuilt(0, "RestartCompiler", quiet); }
  // Integers are logged bare and in order, as in OpenCompilerOptionsWindow(1, 0).
  virtual void OpenCompilerOptionsWindow(int project, int target) { NotBuilt(0, "OpenCompilerOptionsWindow", project, target); }
  virtual void OpenCreateAppWindow(int target, int flag) { NotBuilt(0, "OpenCreateAppWindow", target, flag); }
  virtual void CreateAppForActiveSource() { NotBuilt(0, "CreateAppForActiveSource"); }
  virtual void BuildAllTargets() { NotBuilt(0, "BuildAllTargets"); }
  virtual void BuildSingleTarget(int target) { NotBuilt(0, "BuildSingleTarget", target); }
  virtual void RefillErrorLog() { NotBuilt(0, "RefillErrorLog"); }
  virtual void UpdateErrorLogActions() { NotBuilt(0, "UpdateErrorLogActions"); }
  virtual int TargetStateImage(int target) { return NotBuilt(0, "TargetStateImage", target); }
  // Text arguments are logged in double quotes, unlike the numbers.
  virtual void ShowUrlInWebViewTool(const QString& address) { NotBuilt(0, "ShowUrlInWebViewTool", address); }
  virtual bool IsCompilerOptionsWindowOpen() { return NotBuilt(0, "IsCompilerOptionsWindowOpen"); }
};

}  // namespace tw::ide
