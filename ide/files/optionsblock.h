// The IDE options block: the compile options, caret, folds and markers of a source as
// comment lines at the end of its text, or in "<file>.cfg", or in a section of the folder's
// "project.cfg". Values the editor holds go in and out as plain snapshots, so this needs no
// editor; files are written whole through os::writeFileAtomic.
#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include "compiletarget.h"
#include "sourcefile.h"

namespace tw::ide {

// The settings outside the record that the block depends on.
struct OptionsSettings {
  int SaveSettingsMode = 0;  // 0 in the source, 1 ".cfg", 2 "project.cfg", 3 nowhere
  int MemorizeCursor = 1;
  int MemorizeMarkers = 1;
  int EnableFolding = 1;
  bool buildMode = false;
  QString versionText = "Tarnwick";  // of the default compiler, after "IDE Options = "
  CompilerDefaults defaults;
};

// The editor values written with the active source (caret line and column are the record's).
struct EditorSnapshot {
  bool isActive = false;  // first line, folds and markers are written only for the active source
  int firstLine = 0;      // first visible line, 0-based
  QString foldStates;     // EncodeFoldStates of the editor's headers
  QString markers;        // MarkersString of the user-marked lines
};

// What a read found for the loader: cursor position 0-based, 0 = none.
struct ReadState {
  int cursorPosition = 0;
  int cursorColumn = 0;
  int firstLine = 0;
  QString foldStates;
  QString markers;
  bool found = false;  // a head line was read
};

constexpr int kMaxOptionLines = 300;

// Copies the preference defaults into the compile options (the same fields a new source takes).
void ApplyDefaultCompileOptions(CompileTarget& target, const CompilerDefaults& defaults);

// The option lines of a source or a project target, head line first, in the writer's order.
QStringList BuildOptionLines(const SourceFile& source, bool isCode, bool forCopy,
                             const OptionsSettings& settings, const EditorSnapshot& editor);
QStringList BuildOptionLines(const CompileTarget& target, bool forCopy, const OptionsSettings& settings);

// The block as it follows the code: line break + "; " + line for each, UTF-8.
std::string InSourceBlock(const QStringList& lines, int newLineType);
// ".cfg": each line followed by CR LF.
std::string CfgFileText(const QStringList& lines);
// "project.cfg" with the file part's section replaced (others kept in order) and put last.
std::string ProjectCfgText(std::string_view oldText, const QString& filePart, const QStringList& lines);

QString CfgFilePath(const QString& sourcePath);         // the path with ".cfg" appended
QString ProjectCfgFilePath(const QString& sourcePath);  // "project.cfg" in its folder

// The writer's result: bytes to append to the source (or copy) being written, or a side file
// to write once the source is saved.
struct SettingsOutput {
  std::string block;
  QString sideFilePath;  // empty: no side file
  std::string sideFileText;
};
SettingsOutput SaveSourceSettings(const SourceFile& source, bool isCode, bool forCopy,
                                  const OptionsSettings& settings, const EditorSnapshot& editor);
// Writes the side file of `output` (nothing to do is success); the error names the path.
bool WriteSideFile(const SettingsOutput& output, QString* error);

// Reads the block of `buffer` (content after its mark, breaks already CR LF) or of the side
// files into the record and `state`; returns how many bytes of the buffer are code.
size_t ReadSourceSettings(SourceFile& record, std::string_view buffer, int reloadMode,
                          const OptionsSettings& settings, ReadState& state);

// The pieces of the reader, for the loader's tests.
// The in-source block's lines in file order (head line first, "; " prefix cut to " "), and
// the code length; npos when there is no block.
size_t FindInSourceBlock(std::string_view buffer, QStringList& lines);
// Applies option lines (in file order) to the record and the read state.
void ParseOptionLines(SourceFile& record, const QStringList& lines, ReadState& state);
// The old block ending in "; EOF"; the code length, or npos when the walk up from the end
// met no "; EOF" line.
size_t ReadOldFormatBlock(SourceFile& record, std::string_view buffer, const OptionsSettings& settings,
                          ReadState& state);
// The lines of "<file>.cfg", and of the file's section of "project.cfg"; empty when none.
QStringList ReadCfgFile(const QString& sourcePath);
QStringList ReadProjectCfgSection(const QString& sourcePath);

}  // namespace tw::ide
