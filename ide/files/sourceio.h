// A source file's way from disk to the editor's bytes and back, without the editor: what the
// loader decides about the content, the code part it hands the editor, and the whole file a
// save writes (in memory first, then one atomic replace).
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "optionsblock.h"
#include "sourcefile.h"
#include "sourcetext.h"

namespace tw::ide {

// Only regular files are read (links followed): a folder, FIFO or device is an error.
bool ReadSourceBytes(const QString& path, std::string& bytes, QString* error = nullptr);

enum class ContentRoute {
  Editor,     // text for the editor
  Viewer,     // binary, or a wide mark on a file that is no IDE file: the file viewer shows it
  Malformed,  // an IDE file with a wide mark whose content does not decode: a load error
};
struct PreparedContent {
  ContentRoute route = ContentRoute::Editor;
  int encoding = 0;  // 1: UTF-8 with a mark (also decoded UTF-16 or UTF-32), 0: no mark
  bool binary = false;
  bool decoded = false;
  std::string wideText;        // decoded UTF-16 or UTF-32 content
  std::string_view fileText;   // otherwise: the content after its mark, in the caller's bytes
  // The content without its mark, UTF-8; valid while the bytes given to PrepareContent live.
  std::string_view text() const { return decoded ? std::string_view(wideText) : fileText; }
};
// IDE files skip the binary test; their UTF-16 and UTF-32 content is decoded to UTF-8.
PreparedContent PrepareContent(const QString& fileName, std::string_view fileBytes);

// Detects the line ends, turns them into CR LF and cuts the options block off into the
// record and `state`; returns the code part for the editor.
std::string LoadSourceText(SourceFile& record, std::string_view content, int reloadMode,
                           const OptionsSettings& settings, ReadState& state);

// The bytes of a saved source: mark, editor text with the source's line ends, block.
std::string ComposeSourceFile(const SourceFile& source, std::string_view editorText, const std::string& block);
// A copy for the compiler or a tool: always CR LF and always the block.
std::string ComposeSourceCopy(const SourceFile& source, std::string_view editorText, const OptionsSettings& settings,
                              const EditorSnapshot& editor);

struct DiskState {
  qint64 lastWriteDate = 0;  // nanoseconds
  qint64 size = 0;
  QString checksum;  // MD5 of the bytes, 32 hexadecimal digits
};
DiskState DiskStateOf(const QString& path, std::string_view bytes);
void ApplyDiskState(SourceFile& source, const DiskState& disk);

struct SaveReport {
  QString error;           // the source could not be written: the reason, with the path
  QString sideFilePath;    // a side file was to be written ...
  QString sideFileError;   // ... and could not be
};
// Writes the source's text to fileName as a save does. On success the record takes the name,
// its code flag, the side file and the disk state; on failure nothing changes and the old
// file is untouched.
bool SaveSourceToFile(SourceFile& source, const QString& fileName, std::string_view editorText,
                      const QString& codeFileExtensions, const OptionsSettings& settings,
                      const EditorSnapshot& editor, SaveReport& report);
// Writes only the options to the side file of the mode (the close and quit questions).
bool SaveSideFileOnly(const SourceFile& source, const OptionsSettings& settings, const EditorSnapshot& editor,
                      QString* error);

}  // namespace tw::ide
