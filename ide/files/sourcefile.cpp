#include "sourcefile.h"

namespace tw::ide {

std::vector<std::unique_ptr<SourceFile>> OpenSources;
SourceFile* ActiveSource = nullptr;
SourceFile* ProjectInfoSource = nullptr;
QStringList TempFiles;

void ApplyNewSourceDefaults(SourceFile& s, const CompilerDefaults& d) {
  s.EnableDebugger = d.Debugger;
  s.EnablePurifier = d.Purifier;
  s.Optimizer = d.Optimizer;
  s.EnableAsm = d.InlineASM;
  s.EnableXP = d.XPSkin;
  s.EnableWayland = d.Wayland;
  s.EnableAdmin = d.VistaAdmin;
  s.EnableUser = d.VistaUser;
  s.DPIAware = d.DPIAware;
  s.DllProtection = d.DllProtection;
  s.SharedUCRT = d.SharedUCRT;
  s.EnableThread = d.Thread;
  s.EnableOnError = d.OnError;
  s.ExecutableFormat = d.ExeFormat;
  s.CPU = d.CPU;
  s.SubSystem = d.SubSystem;
  s.ErrorLog = d.ShowErrorLog;
  s.EnableExeConstant = d.UseCreateExe;
  s.EnableBuildCount = d.UseBuildCount;
  s.EnableCompileCount = d.UseCompileCount;
  s.CompileSourceDirectory = 1;  // the compile-in-source-folder default is always on
  s.CustomCompiler = d.CustomCompiler;
  s.CompilerVersion = d.CompilerVersion;
  s.NewLineType = d.NewLineType;
  s.Parser.Encoding = d.TextEncoding;
  s.CurrentDirectory.clear();
  s.PurifierGranularity.clear();
  s.ToggleFolds = 1;
  s.ExistsOnDisk = 0;
}

int SourceIndex(const SourceFile* source) {
  for (size_t i = 0; i < OpenSources.size(); ++i) {
    if (OpenSources[i].get() == source) return int(i);
  }
  return -1;
}

}  // namespace tw::ide
