/*
 * Checks the record kept for each open source: its layout, the values a new source takes from the
 * compiler preferences, and its place in the list of open sources. The defaults tests fill a
 * record through ApplyNewSourceDefaults, once with untouched preferences and once with changed
 * ones. The list test works on the global OpenSources, so it has to leave that empty for whatever
 * runs after it.
 */
#include "sourcefile.h"

#include <gtest/gtest.h>

using namespace tw::ide;

namespace {

// Both sides are cast to void* on purpose. Comparing the typed pointers would first convert the
// record's address to its base, and they would be equal wherever the base lies.
TEST(SourceFileRecord, BeginsWithItsCompileTarget) {
  SourceFile s;
  CompileTarget* t = &s;
  EXPECT_EQ(static_cast<void*>(t), static_cast<void*>(&s));
  EXPECT_EQ(s.LogLines.size(), 256u);
  EXPECT_EQ(s.LineHistory.size(), 20u);
}

TEST(NewSourceDefaults, TheBuiltInPreferences) {
  SourceFile s;
  ApplyNewSourceDefaults(s, CompilerDefaults{});
  EXPECT_EQ(s.EnableDebugger, 1);
  EXPECT_EQ(s.EnableXP, 1);
  EXPECT_EQ(s.DPIAware, 1);
  EXPECT_EQ(s.ErrorLog, 1);
  EXPECT_EQ(s.Parser.Encoding, 1);
  EXPECT_EQ(s.NewLineType, 1);
  EXPECT_EQ(s.CompileSourceDirectory, 1);
  EXPECT_EQ(s.ToggleFolds, 1);
  EXPECT_EQ(s.ExistsOnDisk, 0);
  // One sum checks four flags: it is 0 when all of them are off, as long as none is negative.
  EXPECT_EQ(s.Optimizer + s.EnableAsm + s.EnablePurifier + s.EnableCompileCount, 0);
}

// Each preference lands in its own field: every value differs from its built-in default.
TEST(NewSourceDefaults, EveryPreferenceReachesItsField) {
  CompilerDefaults d;
  d.Debugger = 0, d.Purifier = 1, d.Optimizer = 1, d.InlineASM = 1, d.XPSkin = 0, d.Wayland = 1;
  d.VistaAdmin = 1, d.VistaUser = 1, d.DPIAware = 0, d.DllProtection = 1, d.SharedUCRT = 1;
  d.Thread = 1, d.OnError = 1, d.CPU = 4, d.ExeFormat = 2, d.NewLineType = 2, d.SubSystem = "gtk";
  d.ShowErrorLog = 0, d.TextEncoding = 0, d.UseCompileCount = 1, d.UseBuildCount = 1;
  d.UseCreateExe = 1, d.TemporaryExe = 0, d.CustomCompiler = 1, d.CompilerVersion = "Tarnwick 4.00";
  SourceFile s;
  // These four are set beforehand to show what applying defaults does to a used record: the
  // directory and the granularity are emptied and ExistsOnDisk returns to 0, while WebAppName has
  // no preference and must survive.
  s.CurrentDirectory = "/old";
  s.PurifierGranularity = "1,1,1,1";
  s.WebAppName = "kept";
  s.ExistsOnDisk = 1;
  ApplyNewSourceDefaults(s, d);
  EXPECT_EQ(s.EnableDebugger, 0);
  EXPECT_EQ(s.EnablePurifier, 1);
  EXPECT_EQ(s.Optimizer, 1);
  EXPECT_EQ(s.EnableAsm, 1);
  EXPECT_EQ(s.EnableXP, 0);
  EXPECT_EQ(s.EnableWayland, 1);
  EXPECT_EQ(s.EnableAdmin, 1);
  EXPECT_EQ(s.EnableUser, 1);
  EXPECT_EQ(s.DPIAware, 0);
  EXPECT_EQ(s.DllProtection, 1);
  EXPECT_EQ(s.SharedUCRT, 1);
  EXPECT_EQ(s.EnableThread, 1);
  EXPECT_EQ(s.EnableOnError, 1);
  EXPECT_EQ(s.CPU, 4);
  EXPECT_EQ(s.ExecutableFormat, 2);
  EXPECT_EQ(s.NewLineType, 2);
  EXPECT_EQ(s.SubSystem, "gtk");
  EXPECT_EQ(s.ErrorLog, 0);
  EXPECT_EQ(s.Parser.Encoding, 0);
  EXPECT_EQ(s.EnableCompileCount, 1);
  EXPECT_EQ(s.EnableBuildCount, 1);
  EXPECT_EQ(s.EnableExeConstant, 1);
  EXPECT_EQ(s.CompileSourceDirectory, 1);  // always in use, whatever the preference file says
  EXPECT_EQ(s.CustomCompiler, 1);
  EXPECT_EQ(s.CompilerVersion, "Tarnwick 4.00");
  EXPECT_TRUE(s.CurrentDirectory.isEmpty());
  EXPECT_TRUE(s.PurifierGranularity.isEmpty());
  EXPECT_EQ(s.ExistsOnDisk, 0);
  EXPECT_EQ(s.WebAppName, "kept");
}

// The position in the vector is the index, so the second record gives 1. A record outside the list
// and a null pointer both give -1.
TEST(OpenSourcesList, IndexIsTheTabIndex) {
  OpenSources.clear();
  OpenSources.push_back(std::make_unique<SourceFile>());
  OpenSources.push_back(std::make_unique<SourceFile>());
  EXPECT_EQ(SourceIndex(OpenSources[1].get()), 1);
  SourceFile other;
  EXPECT_EQ(SourceIndex(&other), -1);
  EXPECT_EQ(SourceIndex(nullptr), -1);
  OpenSources.clear();
}

}  // namespace
