/*
 * Checks the data behind a compile: the unique id counter, the starting values of the target and
 * defaults records, the texts shown on screen, and the table of settings keys. The id tests share
 * one global counter, so each sets it before calling NextUniqueId. The key test goes through the
 * table row by row, sets a field through the row's member pointer, writes it with BuildOptionLines
 * and reads it back with ReadSourceSettings. A new plain row in the table is therefore covered
 * without a change here.
 */
#include "catalog.h"
#include "compiletarget.h"
#include "optionsblock.h"
#include "sourcefile.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tw::ide;

namespace {

// The counter's value before the call, and the number that must be both returned and left in the
// counter.
struct IdCase {
  std::int32_t counter;
  int expected;
};

class NextId : public testing::TestWithParam<IdCase> {};

TEST_P(NextId, SkipsZeroAndWraps) {
  UniqueIdCounter = GetParam().counter;
  EXPECT_EQ(NextUniqueId(), GetParam().expected);
  EXPECT_EQ(UniqueIdCounter, GetParam().expected);
}

// From -1 the next number would be 0, which is skipped, so the result is 1. INT_MAX goes on to
// INT_MIN, a step that plain signed addition leaves undefined in C++.
INSTANTIATE_TEST_SUITE_P(Counter, NextId,
                         testing::Values(IdCase{0, 1}, IdCase{1, 2}, IdCase{-1, 1}, IdCase{-2, -1},
                                         IdCase{INT_MAX, INT_MIN}));

TEST(NextId, NeverRepeatsInARun) {
  UniqueIdCounter = 0;
  int a = NextUniqueId(), b = NextUniqueId(), c = NextUniqueId();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
}

// The sizes are part of what is checked, so changing the length of one of these lists means
// changing its number here too.
TEST(CompileTargetRecord, StartsZeroedWithTheListSizes) {
  CompileTarget t;
  EXPECT_EQ(t.ID, 0);
  EXPECT_EQ(t.Form, nullptr);
  EXPECT_TRUE(t.FileName.isEmpty());
  EXPECT_EQ(t.VersionField.size(), 24u);
  EXPECT_EQ(t.Resources.size(), 20u);
  EXPECT_EQ(t.Constants.size(), 32u);
  for (auto on : t.ConstantEnabled) EXPECT_EQ(on, 0);
  EXPECT_EQ(t.ExpressionHistory.size(), 30u);
}

TEST(CompilerDefaultsRecord, HoldsThePreferenceDefaults) {
  CompilerDefaults d;
  EXPECT_EQ(d.Debugger, 1);
  EXPECT_EQ(d.XPSkin, 1);
  EXPECT_EQ(d.DPIAware, 1);
  EXPECT_EQ(d.ShowErrorLog, 1);
  EXPECT_EQ(d.TextEncoding, 1);
  EXPECT_EQ(d.NewLineType, 1);
  EXPECT_EQ(d.TemporaryExe, 1);
  // One sum covers six options that start switched off; a failure shows the total, not which
  // option is on.
  EXPECT_EQ(d.Optimizer + d.Purifier + d.InlineASM + d.Wayland + d.VistaAdmin + d.VistaUser, 0);
}

}  // namespace

// The texts that the compile commands, the compile window and the reply reader show, key by key
// as they read on screen ("%newline%" is a line break).
TEST(CompilerTexts, KeyByKey) {
  struct Case {
    const char *group, *key, *text;
  };
  // Texts are compared byte for byte, including the space before the first line break of
  // CompilerCrash. Language leaves %warnings% and %product% in place, while line breaks arrive as
  // \r\n.
  const Case cases[] = {
      {"Compiler", "NotReady", "The compiler isn't loaded yet... please try again."},
      {"Compiler", "ReadMainError", "Can't read main Sourcecode!"},
      {"Compiler", "SaveTempError", "Can't save Sourcecode to temporary file!"},
      {"Compiler", "Compiling", "Compilation in progress..."},
      {"Compiler", "Lines", "lines"},
      {"Compiler", "Details", "Details"},
      {"Compiler", "Aborting", "Aborting compilation..."},
      {"Compiler", "RestartError", "Compiler restart failed!"},
      {"Compiler", "CompilerCrash",
       "The compiler appears to have crashed or quit unexpectedly. \r\nIt will be restarted.\r\n\r\n"
       "Please report the conditions that caused this as a bug."},
      {"Compiler", "Including", "Including"},
      {"Compiler", "ErrorLine", "Line"},
      {"Compiler", "Warning", "Warning"},
      {"Compiler", "WarningTotals", "Compilation succeeded with %warnings% warning(s)."},
      {"Compiler", "LogCompiler", "[COMPILER]"},
      {"Compiler", "ErrorMainFile", "Error in the MainFile"},
      {"Compiler", "ResponseError",
       "Wrong compiler response. Probably not the correct compiler version.\r\nPlease reinstall %product%."},
      {"Compiler", "StartError", "Cannot start compiler"},
      {"Compiler", "SubSystemError", "The following subsystem cannot be found"},
      {"Compiler", "UnknownVersion", "Cannot read version"},
      {"Compiler", "CompilerNotFound", "The required compiler cannot be found"},
      {"Compiler", "BuildUseCompiler", "Using compiler"},
      {"Compiler", "Busy", "The compiler can't be restarted. It is busy."},
      {"Compiler", "DefaultTargetName", "Default Target"},
      {"App", "Creating", "Creating app"},
      {"App", "Deploying", "Deploying app..."},
      {"Misc", "Abort", "Abort"},
      {"Misc", "Error", "Error"},
      {"Misc", "File", "File"},
  };
  for (const Case& c : cases) EXPECT_EQ(Language(c.group, c.key).toStdString(), c.text) << c.group << "/" << c.key;
}

// Each plain key of the table, set alone, writes one line and reads back into its own field
// only, in any letter case; no two rows of different fields share a key.
TEST(CompileTargetKeys, PlainKeysRoundTripAloneAndAreUnique) {
  const std::vector<TargetKey>& keys = CompileTargetKeys();
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) {
      // Rows with an empty key never count as a clash. Case is ignored because the reader accepts
      // a key in any case.
      const bool same = *keys[i].settingsKey && QString(keys[i].settingsKey).compare(keys[j].settingsKey, Qt::CaseInsensitive) == 0;
      // Only fields of their own form share a key (a flag and its value).
      EXPECT_FALSE(same && (keys[i].kind != SettingKind::Own || keys[j].kind != SettingKind::Own))
          << keys[i].field << " " << keys[j].field;
    }

  const OptionsSettings settings;
  for (const TargetKey& k : keys) {
    if (k.kind == SettingKind::Own) continue;
    // A fresh record for each key, so a value set for one row can't show up among the lines of the
    // next.
    SourceFile written;
    written.IsCode = 1;
    written.EnableDebugger = 1;  // no "DisableDebugger" line
    written.ErrorLog = 1;
    QString line = k.settingsKey;
    // A flag is written as its bare key, the other kinds as "key = value". Text and Path rows use
    // the text pointer, the rest the number pointer.
    switch (k.kind) {
      case SettingKind::Text: written.*k.text = "value 1"; line += " = value 1"; break;
      case SettingKind::Path: written.*k.text = "a/b"; line += " = a/b"; break;
      case SettingKind::Flag: written.*k.number = 1; break;
      default: written.*k.number = 7; line += " = 7"; break;
    }
    QStringList lines = BuildOptionLines(written, true, false, settings, EditorSnapshot{});
    lines.removeFirst();  // the head line
    // These three are written even when their fields are untouched. The whole line has to match,
    // so one ending in "= 7" stays in the list.
    lines.removeAll("iOSAppOrientation = 0");
    lines.removeAll("AndroidAppCode = 0");
    lines.removeAll("AndroidAppOrientation = 0");
    // A Number row may write nothing for 7. Reading back starts from the expected line, not from
    // the output, so such a row is still tested.
    if (k.kind != SettingKind::Number) EXPECT_EQ(lines, QStringList{line}) << k.field;
    else EXPECT_TRUE(lines.isEmpty() || lines == QStringList{line}) << k.field << lines.join('|').toStdString();

    // Read back with the key upper-cased and a path written the Windows way.
    QString read = line.toUpper().section('=', 0, 0) + (line.contains('=') ? "=" + line.section('=', 1) : QString());
    // Only the key was upper-cased; the value "a/b" becomes "a\b" here and must come back as
    // "a/b".
    if (k.kind == SettingKind::Path) read.replace('/', '\\');
    auto readBlock = [&settings](SourceFile& r, const QString& optionLine) {
      r.IsCode = 1;
      ReadState state;
      const std::string block = "Debug 1\r\n; IDE Options = Tarnwick\r\n; " + optionLine.toStdString() + "\r\n";
      ReadSourceSettings(r, block, 0, settings, state);
    };
    SourceFile r, base;
    readBlock(r, read);
    // The baseline comes from the same block with a different option line, so whatever reading a
    // block sets by itself is equal in both records and only a stray write differs.
    readBlock(base, "CursorPosition = 0");
    for (const TargetKey& other : keys) {
      if (other.kind == SettingKind::Own || &other == &k) continue;
      if (other.text) EXPECT_EQ(r.*other.text, base.*other.text) << k.field << " read into " << other.field;
      else EXPECT_EQ(r.*other.number, base.*other.number) << k.field << " read into " << other.field;
    }
    // Both sides become strings so that one check serves text and number rows.
    EXPECT_EQ(k.text ? (r.*k.text).toStdString() : std::to_string(r.*k.number),
              k.text ? (written.*k.text).toStdString() : std::to_string(written.*k.number))
        << k.field;
  }
}
