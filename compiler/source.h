// Source reading: the main file and its include files are read whole, cut into logical
// lines in place (comments removed, continuation lines joined) and handed statement by
// statement to the parser. Include files are found by path and told apart by file identity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer.h"
#include "state.h"

namespace tw::compiler {

inline constexpr int kMaxIncludeDepth = 128;
inline constexpr int kMaxIncludeCount = 8192;
inline constexpr std::size_t kMaxIncludePathBytes = 287;
inline constexpr int kProgressLineInterval = 1000;

// A line id names one physical line for markers and debugger messages.
inline std::int32_t MakeLineId(std::int32_t fileIndex, std::int32_t line) {
  return fileIndex * 1048576 + line;
}

// Where an IDE options block starts at the end of a text, or `length` when it has none.
std::size_t IdeOptionsCut(const char* text, std::size_t length);

// True when the line [lineStart, lineEnd) ends in a continuation operator: '+', ',', '|',
// or the word And, Or or XOr.
bool IsContinuationOperator(char last, const char* lineStart, const char* lineEnd);

class SourceReader;
struct ConstantRecord;

// What the rest of the compiler does with the lines the reader prepares. Every hook but
// the statement compiler does nothing by default; each decides for itself (from the
// settings it knows) whether the event means output.
class SourceClient {
 public:
  virtual ~SourceClient() = default;
  // Compiles one statement at the token's reading position, up to its end.
  virtual void CompileStatement(SourceReader& reader) = 0;
  // The first physical line of a logical line before it is cut: with COMMENTED and
  // PREPROCESS it is echoed as "; " and its text. Called only when WantsPhysicalLines(),
  // so that other compilations do not look for every line's end twice.
  virtual bool WantsPhysicalLines() const;
  virtual void PhysicalLine(SourceReader& reader, std::string_view text);
  // A logical line after it is cut, before its statements are compiled: with COMMENTED,
  // outside skipped regions, it goes to the JavaScript as a "// " comment line.
  virtual void LogicalLine(SourceReader& reader, std::string_view text);
  // The macro expander's hook: the text returned is read in place of the logical line
  // (expanded text separates its statements with 0x01). Passes the line through as it is.
  virtual const char* ExpandLine(SourceReader&, const char* line) { return line; }
  // The macro expansion buffer's write position, kept for one logical line.
  virtual std::size_t MacroBufferMark() { return 0; }
  virtual void RestoreMacroBuffer(std::size_t) {}
  // Every 1,000 logical lines in standby mode, with the physical lines read in all files:
  // the standby PROGRESS line when the compile asked for it.
  virtual void ProgressLines(std::int64_t totalLines);
  // An include file is about to be read: the standby PROGRESS line for it.
  virtual void ProgressInclude(const std::string& path);
  // The IDE may read an include file from an unsaved buffer; the path to open.
  virtual std::string RedirectInclude(const std::string& path);
  // The include file is read; `literal` is the name as the statement wrote it. Outside
  // standby mode a console message names it.
  virtual void IncludingSource(std::string_view literal);
  // A file starts (line id of its line 0) and, after its last line, the line after it.
  virtual void FileStarted(std::int32_t) {}
  virtual void FileFinished(std::int32_t) {}
};

// The compiler constants that follow the file being read.
struct FileConstants {
  std::string file;      // full name of the current file
  std::string filePath;  // its folder with the trailing separator
  std::string filename;  // the name without folder
  std::string home;      // the installation folder
  std::int64_t line = 1;
  std::int64_t isMainFile = 1;
  std::int64_t isIncludeFile = 0;
};

// Until the statement parser takes over: handles IncludePath, IncludeFile and XIncludeFile
// and passes over every other statement unread.
class IncludeStatements : public SourceClient {
 public:
  void CompileStatement(SourceReader& reader) override;
};

class SourceReader {
 public:
  SourceReader(TokenState& token, SourceClient& client);
  void SetClient(SourceClient& client) { client_ = &client; }

  // Drops everything one compilation collected, the token state included.
  void Reset();

  // Reads the main file into memory; error 91 when it cannot be read.
  bool ReadMainSource(const std::string& path);
  // Compiles the main file read by ReadMainSource; `alias` is the IDE's name for it.
  void ProcessMainSource(std::string_view alias = {});
  // Compiles a whole file in memory; the text is changed in place and must end in NUL.
  void ProcessSourceBuffer(char* text, std::size_t length, const std::string& name, bool isInclude);
  // Ends the logical line that begins at `lineStart`; returns where the next one begins,
  // or null at the end of the text or after an error.
  char* SplitLogicalLine(char* lineStart);

  std::string ComposeIncludePath(std::string_view literal) const;
  // True when the file's identity was new (then registered and, unless `registerOnly`,
  // included); false when it was seen before or cannot be opened.
  bool SourceFileIdentity(const std::string& path, bool registerOnly,
                          std::string_view literal = {});
  void IncludeSourceFile(const std::string& path, std::string_view literal);

  // The statements, called with the token after the keyword read.
  void IncludePathStatement();
  void IncludeFileStatement(bool once);
  // The literal string argument of a statement; error 25 with the statement's name.
  bool ParseLiteralStringArgument(std::string_view statement, std::string& value);

  TokenState& token() { return token_; }
  const FileConstants& constants() const { return constants_; }
  FileConstants& constants() { return constants_; }
  const std::string& mainFolder() const { return mainFolder_; }
  const std::string& currentFileName() const { return currentFile_; }
  std::int32_t fileIndex() const { return fileIndex_; }
  // The line counters live in the compiler state, where the error report reads them.
  std::int32_t currentLine() const { return gState.line.currentLine; }
  std::int32_t continuationCount() const { return gState.line.continuationCount; }
  const char* continuationStart(int k) const { return gState.line.continuationStarts[k]; }
  std::int64_t totalLines() const { return gState.totalLines; }
  int includeDepth() const { return includeDepth_; }
  int includeCount() const { return includeCount_; }
  const std::vector<std::string>& includeFiles() const { return includeFiles_; }
  const std::string& includePath() const { return includePath_; }
  // The IDE's include folder for the main file.
  void SetIncludePath(std::string folder) { includePath_ = std::move(folder); }
  // The line id of the logical line being compiled.
  std::int32_t CurrentLineId() const {
    return MakeLineId(fileIndex_, gState.line.currentLine + gState.line.continuationCount);
  }
  void SetRawJavaScript(bool on) { rawJavaScript_ = on; }
  bool rawJavaScript() const { return rawJavaScript_; }

 private:
  void SetFileConstants(const std::string& name);
  void PublishConstants() const;
  void PublishLineConstant() const;
  ConstantRecord* FindLineConstant() const;
  void FinishLine(bool isInclude);

  TokenState& token_;
  SourceClient* client_;
  std::string mainBuffer_;
  std::string mainFolder_;
  std::string currentFile_;
  std::string currentIncludeName_;
  std::int32_t fileIndex_ = 0;
  std::string mainPath_;
  int progressCounter_ = 0;
  int includeDepth_ = 0;
  int includeCount_ = 0;
  std::vector<std::string> includeFiles_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> identities_;
  std::string includePath_;
  bool rawJavaScript_ = false;
  char* textEnd_ = nullptr;
  char* logicalEnd_ = nullptr;  // the NUL that SplitLogicalLine put first
  const char* firstWord_ = nullptr;  // the line's first character after its indentation
  FileConstants constants_;
  // QV_Compiler_Line of the main module, found once per compilation: it is set on every line.
  mutable ConstantRecord* lineConstant_ = nullptr;
};

// The compilation's token state and source reader. The reader starts with
// IncludeStatements as its statement compiler; the parser installs itself with
// SetStatementCompiler (the client must outlive every compilation).
// A plain global, not a function-local static: every token access is an address with no guard.
extern TokenState gCurrentToken;
inline TokenState& CurrentToken() { return gCurrentToken; }
SourceReader& MainSourceReader();
void SetStatementCompiler(SourceClient& client);

}  // namespace tw::compiler
