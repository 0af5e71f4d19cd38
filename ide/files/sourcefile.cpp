/*
 * Holds the list of open sources and the pointers into it, and gives a new record its starting
 * values from the preferences.
 */
#include "sourcefile.h"

#include "optionsblock.h"

namespace tw::ide {

std::vector<std::unique_ptr<SourceFile>> OpenSources;
SourceFile* ActiveSource = nullptr;
SourceFile* ProjectInfoSource = nullptr;
QStringList TempFiles;

void ApplyNewSourceDefaults(SourceFile& s, const CompilerDefaults& d) {
  ApplyDefaultCompileOptions(s, d);
  s.ErrorLog = d.ShowErrorLog;
  s.NewLineType = d.NewLineType;
  s.Parser.Encoding = d.TextEncoding;
  s.CurrentDirectory.clear();
  s.PurifierGranularity.clear();
  s.ToggleFolds = 1;
  s.ExistsOnDisk = 0;
}

int SourceIndex(const SourceFile* source) {
  // Only addresses are compared, so a closed source's pointer may be asked about.
  for (size_t i = 0; i < OpenSources.size(); ++i) {
    if (OpenSources[i].get() == source) return int(i);
  }
  return -1;
}

}  // namespace tw::ide
