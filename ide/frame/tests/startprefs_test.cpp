/*
 * Takes preference text round the whole circle: parsed into a PreferenceFile, read into a settings
 * struct, written back, serialized and parsed again. The PreferenceFile holds on to what it
 * parsed, so writing into the one that was read keeps foreign groups and keys. Group and key
 * lookups ignore case, and a key that is missing gives its default.
 */
#include "startprefs.h"

#include "sources.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

TEST(FramePreferences, MissingFileGivesDefaults) {
  PreferenceFile file;
  EXPECT_FALSE(file.load("/nonexistent/Tarnwick.prefs"));
  FramePreferences p;
  // A wrong value set beforehand shows that a missing key overwrites the field with its default
  // instead of leaving it alone.
  p.Width = 1;
  ReadFramePreferences(file, p);
  EXPECT_EQ(p.Width, 600);
  EXPECT_EQ(p.RunOnce, 1);
  EXPECT_EQ(p.ErrorLogHeight, 150);
  EXPECT_EQ(p.ToolsPanelWidth, 220);
}

TEST(FramePreferences, ReadsGroupsAndKeysIgnoringCaseAndKeepsForeignKeys) {
  PreferenceFile file;
  file.parse("\xEF\xBB\xBF\r\n; comment\r\n[global]\r\n  runonce =  0 \r\nOther = kept\r\n[EDITOR]\r\nwidth = 900\r\n"
             "[ToolsPanel]\r\nWidth = 300\r\n[OpenedFiles]\r\nCount = 2\r\nOpenedFile_1 = /b.tw\r\n"
             "OpenedFile_2 = /a.tw\r\n[Mine]\r\nX = 1\r\n");
  FramePreferences p;
  ReadFramePreferences(file, p);
  EXPECT_EQ(p.RunOnce, 0);
  EXPECT_EQ(p.Width, 900);
  EXPECT_EQ(p.ToolsPanelWidth, 300);
  EXPECT_EQ(p.X, 80);  // X of group Mine is another key
  // Written from the last tab to the first: the list runs from the first tab.
  EXPECT_EQ(p.OpenedFiles, QStringList({"/a.tw", "/b.tw"}));

  p.Height = 555;
  WriteFramePreferences(p, file);
  const QByteArray out = file.serialize();
  EXPECT_TRUE(out.startsWith("\xEF\xBB\xBF\r\n;  Quorvel IDE Preference File\r\n; \r\n; \r\n"));
  // The save keeps the spelling found in the file and the key the struct does not know; only the
  // blanks around the value are evened out.
  EXPECT_TRUE(out.contains("[global]\r\nrunonce = 0\r\nOther = kept\r\n"));
  EXPECT_TRUE(out.contains("[Mine]\r\nX = 1\r\n"));
  EXPECT_TRUE(out.contains("Height = 555\r\n"));
  // The line end right after the byte-order mark has no \n before it, so this search does not take
  // it for a blank line.
  EXPECT_FALSE(out.contains("\n\r\n"));  // no blank lines

  PreferenceFile again;
  again.parse(out);
  FramePreferences q;
  ReadFramePreferences(again, q);
  EXPECT_EQ(q.Height, 555);
  EXPECT_EQ(q.OpenedFiles, p.OpenedFiles);
}

TEST(FramePreferences, RepeatedAndNamelessGroupsSurviveASave) {
  PreferenceFile file;
  file.parse("Loose = 1\r\n[Editor]\r\nWidth = 1\r\n[]\r\nB = 2\r\n[editor]\r\nWidth = 2\r\n");
  // Two groups match Editor when case is ignored. Write and read both take the first, so its 1
  // becomes 3 and the later [editor] keeps its 2.
  file.set("Editor", "Width", 3);
  EXPECT_EQ(file.intValue("Editor", "Width", 0), 3);  // the group read is the group written
  const QByteArray out = file.serialize();
  EXPECT_TRUE(out.contains("; \r\nLoose = 1\r\n[Editor]\r\nWidth = 3\r\n[]\r\nB = 2\r\n[editor]\r\nWidth = 2\r\n"))
      << out.constData();
  PreferenceFile fresh;
  fresh.set("Global", "RunOnce", 0);
  EXPECT_TRUE(fresh.serialize().endsWith("; \r\n[Global]\r\nRunOnce = 0\r\n"));
}

// A key that begins with a byte-order mark (a file pasted together from saved files) must
// read back the same after a save; decoding line by line dropped the mark.
TEST(FramePreferences, KeyBeginningWithAByteOrderMarkReadsBackAfterASave) {
  PreferenceFile file;
  file.parse("\xEF\xBB\xBF\r\xEF\xBB\xBF\r= /b\n");
  const QByteArray once = file.serialize();
  PreferenceFile again;
  again.parse(once);
  EXPECT_EQ(again.serialize(), once);
  // The first mark opens the file; the second, with the carriage returns around it trimmed, is the
  // whole key. It stands before any group, hence the empty group name.
  EXPECT_EQ(again.value("", QString(QChar(0xFEFF)), "none"), "/b");
}

// Each recent list ends at its first empty entry, read and written; the viewer keeps its
// geometry in a group of its own.
TEST(FramePreferences, RecentFilesAndTheViewersGeometry) {
  PreferenceFile file;
  file.parse("[RecentFiles]\r\nHistorySize = 150\r\nRecentFile_1 = /a.tw\r\nRecentFile_2 = /b.tw\r\n"
             "RecentFile_4 = /after-a-gap.tw\r\nRecentProject_1 = /p.twp\r\n[FileViewer]\r\nX = 7\r\nIsMaximized = 1\r\n");
  FramePreferences p;
  ReadFramePreferences(file, p);
  // The 150 in the file is cut to 100. One array holds both lists: file n sits at n and project n
  // at 100 + n, so RecentProject_1 lands at 101.
  EXPECT_EQ(p.HistorySize, 100);
  EXPECT_EQ(p.RecentFiles[1], "/a.tw");
  EXPECT_EQ(p.RecentFiles[2], "/b.tw");
  EXPECT_EQ(p.RecentFiles[3], "");
  EXPECT_EQ(p.RecentFiles[4], "");
  EXPECT_EQ(p.RecentFiles[101], "/p.twp");
  EXPECT_EQ(p.FileViewer.X, 7);
  EXPECT_EQ(p.FileViewer.Y, 50);
  EXPECT_EQ(p.FileViewer.Width, 500);
  EXPECT_EQ(p.FileViewer.IsMaximized, 1);

  PreferenceFile out;
  p.RecentFiles[1] = "/c.tw";
  p.RecentFiles[102] = "/q.twp";
  p.FileViewer.Height = 333;
  WriteFramePreferences(p, out);
  const QByteArray bytes = out.serialize();
  // The closing [ shows that the list stops after its second project: what follows is already
  // another group.
  EXPECT_TRUE(bytes.contains("[RecentFiles]\r\nHistorySize = 100\r\nRecentFile_1 = /c.tw\r\nRecentFile_2 = /b.tw\r\n"
                             "RecentProject_1 = /p.twp\r\nRecentProject_2 = /q.twp\r\n["))
      << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("[FileViewer]\r\nX = 7\r\nY = 50\r\nWidth = 500\r\nHeight = 333\r\nIsMaximized = 1\r\n"));
}

TEST(FileSettings, DefaultsAndKeys) {
  PreferenceFile file;
  FileSettings s;
  ReadFileSettings(file, s);
  EXPECT_EQ(s.SaveSettingsMode, 0);
  EXPECT_EQ(s.MemorizeCursor, 1);
  EXPECT_EQ(s.defaults.NewLineType, 1);  // LF for a new source
  EXPECT_EQ(s.defaults.TextEncoding, 1);
  // Reading again into the same struct replaces the defaults read first. The values come from four
  // groups, and those of [CompilerDefaults] land in s.defaults.
  file.parse("[Global]\r\nSaveSettingsMode = 2\r\nMemorizeMarkers = 0\r\nLastFilePattern = 4\r\n"
             "[Editor]\r\nCodeFileExtensions = bas, inc\r\n[Folding]\r\nEnableFolding = 0\r\n"
             "[CompilerDefaults]\r\nDebugger = 0\r\nSubSystem = gtk\r\nNewLineType = 0\r\nCompilerVersion = T 3\r\n");
  ReadFileSettings(file, s);
  EXPECT_EQ(s.SaveSettingsMode, 2);
  EXPECT_EQ(s.MemorizeMarkers, 0);
  EXPECT_EQ(s.CodeFileExtensions, "bas, inc");
  EXPECT_EQ(s.EnableFolding, 0);
  EXPECT_EQ(s.defaults.Debugger, 0);
  EXPECT_EQ(s.defaults.SubSystem, "gtk");
  EXPECT_EQ(s.defaults.NewLineType, 0);
  EXPECT_EQ(s.defaults.CompilerVersion, "T 3");
  s.LastFilePattern = 5;
  WriteFileSettings(s, file);
  EXPECT_EQ(file.intValue("Global", "LastFilePattern", 0), 5);
}

}  // namespace
}  // namespace tw::ide
