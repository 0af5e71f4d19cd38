/*
 * Checks how the source reader turns text into logical lines and statements, follows include
 * statements, keeps file constants and reports errors. Most tests feed a text from memory or a
 * tree of temporary files to a reader, which calls its client back for each logical line and
 * statement; the client's records, gState.error and the captured output are then compared.
 * Compiler state is global, so the fixture clears it before each test, and tests that compile
 * several texts repeat that step in between. The last tests read random text and compare the
 * output of a separate dump program with stored files.
 */
#include "source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lexer.h"
#include "messages.h"
#include "numbers.h"
#include "os/files.h"
#include "output.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler {
namespace {

// Records every logical line with its file, first physical line and continuation count;
// handles the include statements the way the statement parser dispatches them.
class RecordingClient : public SourceClient {
 public:
  // The defaulted comparison lets a test compare a whole vector of recorded lines at once.
  struct Line {
    int file;
    int line;  // 1-based first physical line
    int continuations;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
  };

  void LogicalLine(SourceReader& reader, std::string_view text) override {
    // currentLine() counts from 0, hence the + 1. The text is copied because the view refers to
    // memory the record does not own.
    lines.push_back({reader.fileIndex(), reader.currentLine() + 1, reader.continuationCount(),
                     std::string(text)});
    SourceClient::LogicalLine(reader, text);
  }

  // Reads the first word and dispatches on it. Include statements are handed to the reader, which
  // compiles the included file before the next statement; "Record x" notes the word and the
  // include path in force, such as "x@lib"; other statements are read to their end.
  void CompileStatement(SourceReader& reader) override {
    TokenState& t = reader.token();
    ReadSourceToken(t);
    if (gState.error.number == 79) gState.error = ErrorState{};
    if (t.word == "IncludeFile" || t.word == "XIncludeFile") {
      // The leading X selects the form that includes a file only once.
      reader.IncludeFileStatement(t.word[0] == 'X');
      return;
    }
    if (t.word == "IncludePath") {
      reader.IncludePathStatement();
      return;
    }
    if (t.word == "Record") {
      ReadSourceToken(t);
      recorded.push_back(t.word + "@" + reader.includePath());
    }
    // Words after words are not this test's business.
    while (t.kind != kTokenEndOfStatement && !CompileErrorIsSet()) {
      // The quote has been read as a token of its own; stepping back lets the next read take the
      // literal from its opening quote.
      if (t.kind == '"' || t.kind == '\'') --t.pos;
      // As the expression compiler reads a string right after "~".
      t.escapeMode = t.kind == '~' && *t.pos == '"' ? 1 : 0;
      ReadSourceToken(t);
      // Escape mode holds for one literal only. Left on, it would change how backslashes in a
      // later plain string are read.
      t.escapeMode = 0;
      if (gState.error.number == 79) gState.error = ErrorState{};
    }
  }

  std::vector<Line> lines;
  std::vector<std::string> recorded;
};

class SourceTest : public ::testing::Test {
 protected:
  // Also called in the middle of tests, to start over with clean state and a new output file, so
  // Output() then returns only what came after. It does not empty client_, so a test that compares
  // lines again clears them itself.
  void SetUp() override {
    gState.error = ErrorState{};
    gState.line = LinePosition{};
    gState.settings = CompilerSettings{};
    output_ = std::tmpfile();
    gState.streams.standard = output_;
    reader_.Reset();
  }

  void TearDown() override {
    gState.streams.standard = nullptr;
    std::fclose(output_);
    gState.error = ErrorState{};
    // The folder name is empty unless the test built a tree.
    if (!folder_.empty()) os::deleteFolder(folder_);
  }

  // Compiles a text as the main file "main.tw" of the current folder.
  void Process(std::string text) {
    // Taken before the zero byte is added, so the reader is told the length without it.
    std::size_t length = text.size();
    text.push_back('\0');
    // The reader works on this memory directly, so the text is kept in a member and not in the
    // parameter that ends with the call.
    buffer_ = std::move(text);
    reader_.ProcessSourceBuffer(buffer_.data(), length, "/src/main.tw", false);
  }

  // Returns everything written since the last SetUp. The flush and rewind are needed to read a
  // stream that was just written.
  std::string Output() {
    std::fflush(output_);
    std::rewind(output_);
    std::string out;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, output_)) > 0) out.append(chunk, n);
    return out;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& line : client_.lines) out.push_back(line.text);
    return out;
  }

  // A private folder with the given files.
  std::string Tree(const std::vector<std::pair<std::string, std::string>>& files) {
    // Meant for one call per test: TearDown deletes just the folder named by folder_.
    EXPECT_TRUE(os::makeTempFolder("tw-source-", folder_));
    for (const auto& [name, text] : files) {
      std::string path = os::combinePath(folder_, name);
      // Names may hold subfolders, so "sub/keep" with an empty text is a way to make the folder
      // sub exist.
      os::createFolderChain(os::pathPart(path));
      EXPECT_TRUE(os::writeFileAtomic(path, text));
    }
    return folder_;
  }

  void CompileFile(const std::string& path) {
    // A failed assertion leaves this helper only; the calling test goes on to its own checks.
    ASSERT_TRUE(reader_.ReadMainSource(path));
    reader_.ProcessMainSource();
  }

  std::FILE* output_ = nullptr;
  std::string buffer_;
  std::string folder_;
  TokenState token_;
  RecordingClient client_;
  // Declared after token_ and client_, so that both are constructed before the reader that is
  // bound to them.
  SourceReader reader_{token_, client_};
};

struct OptionsCase {
  const char* name;
  std::string text;
  // What remains in front of the cut, without the line end that precedes the block.
  std::string kept;
};

class IdeOptionsBlock : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(IdeOptionsBlock, IsCut) {
  const OptionsCase& c = GetParam();
  // IdeOptionsCut returns the number of characters to keep, which is the full size when there is
  // no block to cut.
  EXPECT_EQ(c.text.substr(0, IdeOptionsCut(c.text.data(), c.text.size())), c.kept);
}

// The mark is found in either letter case, but only at the start of a line. The line end before it
// goes too: "a = 1\r\n; ide options" keeps the 5 characters of "a = 1".
INSTANTIATE_TEST_SUITE_P(
    Source, IdeOptionsBlock,
    ::testing::Values(
        OptionsCase{"AtTheEnd", "a = 1\n; IDE Options = x\n; Cursor = 3\n", "a = 1"},
        OptionsCase{"CrLf", "a = 1\r\n; ide options = x\r\n; Cursor = 3\r\n", "a = 1"},
        OptionsCase{"NoFinalLineEnd", "a = 1\n; IDE Options = x\n; Folding", "a = 1"},
        OptionsCase{"CommentsBeforeTheBlockStay", "a\n; note\n; IDE Options\n;x\n", "a\n; note"},
        OptionsCase{"WholeFile", "; IDE Options = x\n; y\n", ""},
        // A line that does not begin with ';' after the block keeps everything.
        OptionsCase{"EmptyLineAfter", "a\n; IDE Options\n; x\n\n", "a\n; IDE Options\n; x\n\n"},
        OptionsCase{"CodeAfter", "a\n; IDE Options\nb\n", "a\n; IDE Options\nb\n"},
        OptionsCase{"IndentedMark", "a\n ; IDE Options\n", "a\n ; IDE Options\n"},
        OptionsCase{"NoBlock", "a\n; just a comment\n", "a\n; just a comment\n"},
        OptionsCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  std::string source;
  std::vector<std::string> lines;
  // The expected error number; 0 means that the lines are compared.
  int error;
};

// SourceTest is already a gtest fixture, so only the parameter interface is added to it.
class LogicalLines : public SourceTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LogicalLines, AreCut) {
  const LineCase& c = GetParam();
  Process(c.source);
  EXPECT_EQ(gState.error.number, c.error);
  // After an error the lines recorded so far are not part of the expectation.
  if (c.error == 0) {
    EXPECT_EQ(Texts(), c.lines);
  }
}

// Joining replaces each byte of the line end by a blank: in the Comma case CR, LF and two blanks
// of indentation make four. In CommentAfterOperator one blank, six for "; note" and one for the
// line end make eight. An operator before a final line end is error 365, but one at the very end
// of the text is accepted.
INSTANTIATE_TEST_SUITE_P(
    Source, LogicalLines,
    ::testing::Values(
        LineCase{"Plain", "a\nb\r\nc\rd", {"a", "b", "c", "d"}, 0},
        LineCase{"Plus", "a = 1 +\n2", {"a = 1 + 2"}, 0},
        LineCase{"Comma", "f(1,\r\n  2)", {"f(1,    2)"}, 0},
        LineCase{"Bar", "a = b |\nc", {"a = b | c"}, 0},
        LineCase{"And", "If a And\nb", {"If a And b"}, 0},
        LineCase{"OrAfterParenthesis", "If (a)or\nb", {"If (a)or b"}, 0},
        LineCase{"XOrAfterBlanks", "If a XOr  \nb", {"If a XOr   b"}, 0},
        // The last word decides, not its last letters.
        LineCase{"NameEndingInAnd", "If aAnd\nb", {"If aAnd", "b"}, 0},
        LineCase{"NameEndingInOr", "x = color\ny", {"x = color", "y"}, 0},
        LineCase{"Comment", "a = 1 ; note\nb", {"a = 1 ", "b"}, 0},
        // A comment after a continuation operator is blanked so that the line goes on.
        LineCase{"CommentAfterOperator", "a = 1 + ; note\n2", {"a = 1 +        2"}, 0},
        LineCase{"OperatorInComment", "a = 1 ; note +\n2", {"a = 1 ", "2"}, 0},
        LineCase{"SemicolonInString", "a$ = \"x;y\" ; note", {"a$ = \"x;y\" "}, 0},
        LineCase{"SemicolonInCharacter", "a = ';' ; note", {"a = ';' "}, 0},
        LineCase{"OperatorInString", "a$ = \"x+\"\nb", {"a$ = \"x+\"", "b"}, 0},
        // An escaped backslash ends the string; an escaped quote does not.
        LineCase{"EscapedBackslash", "a$ = ~\"\\\\\" ; note", {"a$ = ~\"\\\\\" "}, 0},
        LineCase{"EscapedQuote", "a$ = ~\"\\\";\" ; note", {"a$ = ~\"\\\";\" "}, 0},
        LineCase{"InlineJavaScript", "  ! x = 1; // +\nb", {"  ! x = 1; // +", "b"}, 0},
        LineCase{"EndMacroIsNotJoined", "x +\n  EndMacro", {"x +", "  EndMacro"}, 0},
        LineCase{"FinalLineEnd", "a\n", {"a"}, 0},
        LineCase{"EmptyLines", "\n\na", {"", "", "a"}, 0},
        LineCase{"CommaBeforeEmptyLine", "f(1,\n\n2)", {}, 365},
        LineCase{"CommaBeforeComment", "f(1,\n; note\n2)", {}, 365},
        LineCase{"OperatorAtTheEnd", "a = 1 +\n", {}, 365},
        LineCase{"OperatorAtTheEndOfText", "a = 1 +", {"a = 1 +"}, 0},
        LineCase{"UnfinishedString", "a$ = \"abc,\nb", {}, 267},
        LineCase{"UnfinishedCharacter", "a = 'x +\nb", {}, 268}),
    [](const auto& info) { return std::string(info.param.name); });

// The split over strings opened by "~": an even number of backslashes before a quote ends
// the string, an odd number does not; without "~" every quote ends it.
INSTANTIATE_TEST_SUITE_P(
    EscapedQuotes, LogicalLines,
    ::testing::Values(
        LineCase{"CommentAfterEscapedBackslash", R"(a$ = ~"a\\" ; c ")", {R"(a$ = ~"a\\" )"}, 0},
        LineCase{"ColonAfterEscapedBackslash", R"(a$ = ~"a\\" : b = 1 ; c ")", {R"(a$ = ~"a\\" : b = 1 )"}, 0},
        LineCase{"ContinuationAfterEscapedBackslash", "a$ = ~\"a\\\\\" +\n\"b\"", {R"(a$ = ~"a\\" + "b")"}, 0},
        LineCase{"EscapedQuoteStaysOpen", R"(a$ = ~"a\\\"b" ; c)", {R"(a$ = ~"a\\\"b" )"}, 0},
        LineCase{"EscapedQuoteHidesComment", R"(a$ = ~"a\";b" ; c)", {R"(a$ = ~"a\";b" )"}, 0},
        LineCase{"FourBackslashes", R"(a$ = ~"\\\\" ; c ")", {R"(a$ = ~"\\\\" )"}, 0},
        LineCase{"FiveBackslashes", R"(a$ = ~"\\\\\";" ; c)", {R"(a$ = ~"\\\\\";" )"}, 0},
        // The string is still open where the continuation stands.
        LineCase{"EscapedQuoteBeforeContinuation", "a$ = ~\"a\\\" +\nb", {}, 267},
        LineCase{"EscapedBackslashesBeforeContinuation", "a$ = ~\"a\\\\\\\\\" +\nb", {"a$ = ~\"a\\\\\\\\\" + b"}, 0},
        LineCase{"PlainStringBackslash", R"(a$ = "a\" ; c)", {R"(a$ = "a\" )"}, 0},
        LineCase{"PlainStringBackslashBeforeContinuation", "a$ = \"a\\\" +\n\"b\"", {R"(a$ = "a\" + "b")"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceTest, ContinuationLimit) {
  // Builds one logical line out of the given number of physical lines, followed by "b = 1":
  // joined(3) continues twice.
  auto joined = [](int physicalLines) {
    std::string s = "a = 0";
    for (int i = 1; i < physicalLines; ++i) s += " +\n1";
    return s + "\nb = 1";
  };
  Process(joined(512));
  EXPECT_EQ(gState.error.number, 0);
  ASSERT_EQ(client_.lines.size(), 2u);
  EXPECT_EQ(client_.lines[0].continuations, 511);
  // The next logical line starts after all 512 physical lines.
  EXPECT_EQ(client_.lines[1].line, 513);

  // The second text is one physical line over the limit, so it needs a clean error state and an
  // empty record.
  SetUp();
  client_.lines.clear();
  Process(joined(513));
  EXPECT_EQ(gState.error.number, 266);
  EXPECT_EQ(gState.error.message, "Too many continuation lines for a single line.");
}

TEST_F(SourceTest, ContinuationInSkippedRegionEndsTheLine) {
  // Set after SetUp cleared the error state. In an inactive branch the trailing comma does not
  // join the lines, and the open string is no error.
  gState.error.inactiveBranch = true;
  Process("a$ = \"x,\nb");
  EXPECT_EQ(gState.error.number, 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a$ = \"x,", "b"}));
}

TEST_F(SourceTest, LineNumbersAndIdsFollowPhysicalLines) {
  Process("a\nb +\n c\n\nd");
  std::vector<RecordingClient::Line> expected = {
      {0, 1, 0, "a"}, {0, 2, 1, "b +  c"}, {0, 4, 0, ""}, {0, 5, 0, "d"}};
  EXPECT_EQ(client_.lines, expected);
  EXPECT_EQ(reader_.totalLines(), 5);
  EXPECT_EQ(reader_.constants().line, 6);
}

// Errors come out through the compiler's report, naming the physical line that holds them.
TEST_F(SourceTest, ErrorReportNamesThePhysicalLine) {
  struct Case {
    std::string source;
    std::string report;
  } cases[] = {
      {"a = 1\nb$ = \"x\" +\n  \"y",
       "Error: Line 3 - Literal string not terminated (\" missing).\n"},
      {"a = 1\n" + std::string(129, 'n') + " = 2",
       "Error: Line 2 - Item name can not be longer than 128 characters.\n"},
      {"a = 1\nf(1,\n\n2)", "Error: Line 2 - Unfinished splitted line.\n"},
      {"a = 'xy'", "Error: Line 1 - Number in single quotes (') is limited to 1 character.\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Process(c.source);
    EXPECT_EQ(Output(), c.report) << c.source;
  }
}

TEST_F(SourceTest, ByteOrderMarkSetsUtf8) {
  // The three bytes of the mark are removed from the text and only set the flag; the byte E9
  // passes through unchanged. The second text has no mark, and the flag must not carry over to it.
  Process(
      "\xEF\xBB\xBF"
      "a$ = \"\xE9\"");
  EXPECT_TRUE(token_.utf8);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a$ = \"\xE9\""}));
  SetUp();
  Process("a$ = \"\xE9\"");
  EXPECT_FALSE(token_.utf8);
}

TEST_F(SourceTest, MissingMainFile) {
  EXPECT_FALSE(reader_.ReadMainSource("/nonexistent/main.tw"));
  EXPECT_EQ(gState.error.number, 91);
  EXPECT_EQ(gState.error.message, "File not found (/nonexistent/main.tw).");
}

TEST_F(SourceTest, XIncludeFileIncludesEachFileOnce) {
  // The first four lines name one file in different spellings, the last of them through a link, so
  // a.twi is included once. The main file counts as already included.
  std::string root = Tree({{"main.tw",
                            "XIncludeFile \"a.twi\"\n"
                            "XIncludeFile \"./a.twi\"\n"
                            "XIncludeFile \"sub/../a.twi\"\n"
                            "XIncludeFile \"link.twi\"\n"
                            "XIncludeFile \"main.tw\"\n"
                            "IncludeFile \"b.twi\"\n"
                            "IncludeFile \"b.twi\"\n"
                            "IncludeFile \"a.twi\"\n"},
                           {"a.twi", "a = 1\n"},
                           {"b.twi", "b = 1\n"},
                           {"sub/keep", ""}});
  // The target is relative and so resolves beside the link, inside the tree.
  ASSERT_EQ(::symlink("a.twi", (root + "/link.twi").c_str()), 0);
  CompileFile(root + "/main.tw");
  ASSERT_EQ(gState.error.number, 0) << gState.error.message;
  // a once, b twice, then a again: IncludeFile includes whatever was seen before.
  EXPECT_EQ(reader_.includeFiles(), (std::vector<std::string>{root + "/a.twi", root + "/b.twi",
                                                              root + "/b.twi", root + "/a.twi"}));
  // File 0 is the main file and each include takes the next index even when the file repeats, so
  // the two runs of b.twi are files 2 and 3.
  std::vector<int> files;
  for (const auto& line : client_.lines) {
    if (line.text == "b = 1") files.push_back(line.file);
  }
  EXPECT_EQ(files, (std::vector<int>{2, 3}));
}

// The IDE compiles a temporary copy under the source's own name, which may not exist yet.
TEST_F(SourceTest, MainFileUnderAnAlias) {
  std::string root = Tree({{"copy.tw", "XIncludeFile \"copy.tw\"\nXIncludeFile \"other.twi\"\n"},
                           {"other.twi", "o = 1\n"}});
  ASSERT_TRUE(reader_.ReadMainSource(root + "/copy.tw"));
  // The alias names the file in the constants, though nothing exists under that name.
  reader_.ProcessMainSource(root + "/unsaved.tw");
  EXPECT_EQ(gState.error.number, 0) << gState.error.message;
  EXPECT_EQ(reader_.constants().filename, "unsaved.tw");
  // The file that was read stands for the main file: including it again does nothing.
  EXPECT_EQ(reader_.includeFiles(), (std::vector<std::string>{root + "/other.twi"}));
}

TEST_F(SourceTest, IncludePathBelongsToItsFile) {
  // An include path counts from the folder of the file that sets it: main.tw leads to
  // lib/inner.twi, and "deeper" set there leads to lib/deeper/leaf.twi. After the return "lib" is
  // in force again, so second.twi is found in lib.
  std::string root = Tree({{"main.tw",
                            "IncludePath \"lib\"\n"
                            "IncludeFile \"inner.twi\"\n"
                            "Record x\n"
                            "IncludeFile \"second.twi\"\n"},
                           {"lib/inner.twi",
                            "Record start\n"
                            "IncludePath \"deeper\\\"\n"
                            "IncludeFile \"leaf.twi\"\n"
                            "Record end\n"},
                           {"lib/deeper/leaf.twi", "Record leaf\n"},
                           {"lib/second.twi", "Record second\n"}});
  CompileFile(root + "/main.tw");
  ASSERT_EQ(gState.error.number, 0) << gState.error.message;
  // Each file starts without one; a "\" in it reads as "/"; returning restores the includer's.
  EXPECT_EQ(client_.recorded,
            (std::vector<std::string>{"start@", "leaf@", "end@deeper/", "x@lib", "second@"}));
}

TEST_F(SourceTest, IncludeErrors) {
  struct Case {
    std::string statement;
    int error;
  } cases[] = {
      {"IncludeFile \"missing.twi\"", 91},
      {"XIncludeFile \"missing.twi\"", 91},
      {"IncludeFile name$", 25},
      {"IncludeFile \"a\" + \"b\"", 25},
      {"IncludePath \"" + std::string(288, 'p') + "\"", 91},
      // File names keep their case: no second try with another spelling.
      {"IncludeFile \"A.twi\"", 91},
      {"IncludeFile \"a.twi\"", 0},
      // A folder is no source.
      {"IncludeFile \"sub\"", 91},
  };
  std::string root = Tree({{"a.twi", ""}, {"sub/b.twi", ""}});
  for (const Case& c : cases) {
    // The tree is built once; each case rewrites main.tw in it and compiles with clean state.
    SetUp();
    os::writeFileAtomic(root + "/main.tw", c.statement + "\n");
    CompileFile(root + "/main.tw");
    EXPECT_EQ(gState.error.number, c.error) << c.statement;
  }
  // The state left here is that of the last case, the folder given as a file.
  EXPECT_EQ(gState.error.message.substr(0, 16), "File not found (");
}

TEST_F(SourceTest, ErrorInIncludeFileNamesItsLine) {
  std::string root = Tree({{"main.tw", "a = 1\nIncludeFile \"inc.twi\"\nz = 2\n"},
                           {"inc.twi", "x = 1\ny = 1 +\n  'AB'\n"}});
  CompileFile(root + "/main.tw");
  EXPECT_EQ(gState.error.number, 54);
  EXPECT_EQ(Output(),
            "Error: in included file '" + root +
                "/inc.twi'\nLine 3 - Number in single quotes (') is limited to 1 character.\n");
  // The line after the include is not compiled.
  EXPECT_EQ(client_.lines.back().text, "y = 1 +   'AB'");
}

TEST_F(SourceTest, SelfIncludeStopsAtTheDepthLimit) {
  std::string root =
      Tree({{"main.tw", "IncludeFile \"self.twi\"\n"}, {"self.twi", "IncludeFile \"self.twi\"\n"}});
  // Files nest 128 deep, and the next include is refused. The depth is back at 0 afterwards, so
  // the levels are left properly on an error too.
  CompileFile(root + "/main.tw");
  EXPECT_EQ(gState.error.number, 233);
  EXPECT_EQ(reader_.includeFiles().size(), 128u);
  EXPECT_EQ(reader_.includeDepth(), 0);
}

TEST_F(SourceTest, IncludeCountLimit) {
  std::string main;
  // The same empty file is named each time: the limit counts includes and not distinct files. None
  // of them nest, so the depth limit is not reached.
  for (int i = 0; i < 8193; ++i) main += "IncludeFile \"e.twi\"\n";
  std::string root = Tree({{"main.tw", main}, {"e.twi", ""}});
  CompileFile(root + "/main.tw");
  EXPECT_EQ(gState.error.number, 354);
  EXPECT_EQ(reader_.includeFiles().size(), 8192u);
  EXPECT_EQ(Output(), "Error: Line 8193 - Too many included files (8192 maximum).\n");
}

TEST_F(SourceTest, ConstantsFollowTheFile) {
  // Notes the constants as name:line:included before each statement, then reads the statement as
  // its base does. The fixture's reader is bound to client_, so this client needs a reader of its
  // own.
  struct ConstantsClient : RecordingClient {
    void CompileStatement(SourceReader& reader) override {
      const FileConstants& c = reader.constants();
      seen.push_back(c.filename + ":" + std::to_string(c.line) + ":" +
                     std::to_string(c.isIncludeFile));
      RecordingClient::CompileStatement(reader);
    }
    std::vector<std::string> seen;
  } client;
  TokenState token;
  SourceReader reader(token, client);
  std::string root =
      Tree({{"main.tw", "a\n\nIncludeFile \"inc.twi\" : d\nb\n"}, {"inc.twi", "c +\n1\ne\n"}});
  ASSERT_TRUE(reader.ReadMainSource(root + "/main.tw"));
  reader.ProcessMainSource();
  // The line constant is the 1-based line of the logical line being compiled.
  EXPECT_EQ(client.seen,
            (std::vector<std::string>{"main.tw:1:0", "main.tw:2:0", "main.tw:3:0", "inc.twi:1:1",
                                      "inc.twi:3:1", "main.tw:3:0", "main.tw:4:0"}));
  EXPECT_EQ(reader.constants().filePath, root + "/");
  EXPECT_EQ(reader.mainFolder(), root + "/");
}

// A large text gives back the pages it has read while it is compiled: every line still
// arrives whole, those right after a released page and a line continued across one too.
TEST_F(SourceTest, LargeTextKeepsTheLinesNotYetRead) {
  std::string text;
  std::vector<std::string> expected;
  // Grows the text to 3 MiB. Every 5000 rounds, the first included, a continued line is mixed in,
  // and the expected text keeps the blank before the removed comment.
  for (int i = 0; text.size() < (3u << 20); ++i) {
    std::string line = "value" + std::to_string(i) + " = " + std::to_string(i) + " ; note";
    text += line + "\n";
    expected.push_back(line.substr(0, line.find(';')));
    if (i % 5000 == 0) {
      text += "f(1,\n2)\n";
      expected.push_back("f(1, 2)");
    }
  }
  Process(text);
  EXPECT_EQ(gState.error.number, 0);
  EXPECT_EQ(Texts(), expected);
}

TEST_F(SourceTest, CommentedOutputShowsEachLogicalLine) {
  // SetUp does not empty the output buffers, so text from an earlier test could otherwise precede
  // the expected lines.
  ResetOutputBuffers();
  gState.settings.COMMENTED = true;
  Process("a = 1 +\n  2 ; note\n; only a comment\nb$ = \"\x02x\"");
  // The joined line is shown once, comments are gone, and the control byte 02 in the string is
  // left out.
  EXPECT_EQ(CurrentOutput().text, "// a = 1 +   2 \n// \n// b$ = \"x\"\n");

  // The preprocess echo writes each line as it stands even while output is off.
  SetUp();
  ResetOutputBuffers();
  gState.settings.COMMENTED = true;
  gState.settings.PREPROCESS = "out.tw";
  // A counter above 0 turns normal output off; the echo has to appear all the same, with its
  // comments kept.
  gState.noOutputCounter = 1;
  Process("a = 1 ; note\nb");
  // SetUp and TearDown leave this counter alone, so the test puts it back itself.
  gState.noOutputCounter = 0;
  EXPECT_EQ(CurrentOutput().text, "; a = 1 ; note\n; b\n");
  ResetOutputBuffers();
}

TEST_F(SourceTest, StandbyProgressLines) {
  gState.settings.STANDBY = true;
  gState.settings.PROGRESS = true;
  std::string text;
  // 2500 logical lines make 5000 physical ones. Progress counts the physical lines in steps of
  // 2000, which is why 4000 is reported and the final 5000 is not.
  for (int i = 0; i < 2500; ++i) text += "a +\nb\n";
  Process(text);
  EXPECT_EQ(Output(), "PROGRESS\tLINES\t2000\nPROGRESS\tLINES\t4000\n");
}

TEST_F(SourceTest, IncludeStatementsPassOverOtherStatements) {
  // Colons inside strings, character literals and "::" do not separate statements, and includes in
  // a comment or behind "!" are not followed. IncludePath works on the same line, so the last
  // x.twi comes from sub.
  std::string root = Tree({{"main.tw",
                            "a = 1 : IncludeFile \"x.twi\" : b$ = \"s:t\" ; IncludeFile \"x.twi\"\n"
                            "Debug ':' : m::f() : XIncludeFile \"y.twi\"\n"
                            "Structure P Extends Q : IncludePath \"sub\" : IncludeFile \"x.twi\"\n"
                            "! js(':') : IncludeFile \"x.twi\"\n"},
                           {"x.twi", ""},
                           {"y.twi", ""},
                           {"sub/x.twi", ""}});
  IncludeStatements statements;
  TokenState token;
  SourceReader reader(token, statements);
  ASSERT_TRUE(reader.ReadMainSource(root + "/main.tw"));
  reader.ProcessMainSource();
  EXPECT_EQ(gState.error.number, 0) << gState.error.message;
  EXPECT_EQ(reader.includeFiles(),
            (std::vector<std::string>{root + "/x.twi", root + "/y.twi", root + "/sub/x.twi"}));
}

// Reads every token of every statement, numbers included, as the parser would.
class TokenReadingClient : public SourceClient {
 public:
  void CompileStatement(SourceReader& reader) override {
    TokenState& t = reader.token();
    // The bound turns a statement that never reaches its end into a test failure instead of a
    // hang.
    for (int guard = 0; guard < 100000; ++guard) {
      // Looks at the previous token before the next read replaces it: digits after "$" are parsed
      // in base 16 and after "%" in base 2.
      bool radix = t.word.empty() && (t.kind == '$' || t.kind == '%');
      int base = t.kind == '$' ? 16 : 2;
      ReadSourceToken(t);
      if (gState.error.number == 79) gState.error = ErrorState{};
      NumberValue value;
      if (!t.word.empty() && (radix || IsDigit(static_cast<unsigned char>(t.word[0])))) {
        ParseNumberLiteral(t, radix ? base : 10, value);
      }
      if (t.kind == kTokenEndOfStatement || CompileErrorIsSet()) return;
      // Prepares the next read: "~" switches escapes on for the literal behind it, and a quote is
      // stepped back over so that the literal is read whole.
      t.escapeMode = t.kind == '~' ? 1 : 0;
      if (t.kind == '"' || t.kind == '\'') --t.pos;
      ReadPointerName(t);
    }
    ADD_FAILURE() << "the statement never ended";
  }
};

// Random text from the characters that steer the reader: it must end every time, with or
// without an error, and never read outside its buffer.
TEST_F(SourceTest, SurvivesArbitraryText) {
  // Characters that occur twice are drawn twice as often, which favours quotes, separators and
  // line ends.
  const std::string alphabet =
      "\"\"''~\\;;::++,,|.$%e1209aZ_ \t\n\n\r!\x01\xE9\xC3\xA9*()=<>-AndOr";
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(20261216);
  TokenReadingClient client;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Lengths run from 0 to 119, so empty text is possible too.
    int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    gState.error = ErrorState{};
    TokenState token;
    SourceReader reader(token, client);
    std::string buffer = text + '\0';
    reader.ProcessSourceBuffer(buffer.data(), text.size(), "/src/fuzz.tw", false);
    // The report mark must be set exactly when there is an error.
    EXPECT_EQ(gState.error.reportMark, gState.error.number != 0 ? 1 : 0);
  }
}

// The golden dumps of the fixture trees: tokens, logical lines and line ids after include
// processing. TW_UPDATE_GOLDEN=1 rewrites them.
class FrontEndDump : public ::testing::TestWithParam<const char*> {};

TEST_P(FrontEndDump, MatchesGolden) {
  std::string source = std::string(TW_TESTDATA_DIR) + "/compiler/source/" + GetParam();
  std::string folder = os::withoutTrailingSeparator(os::pathPart(source));
  os::ProcessOptions options;
  options.program = TW_FRONTEND_DUMP;
  // The program gets the bare file name and runs in the file's folder, so relative includes are
  // resolved from there.
  options.arguments = {os::filePart(source)};
  options.workingDirectory = folder;
  os::ProcessResult result = os::runProcess(options);
  // Only a program that cannot start fails here; a non-zero exit code is a valid result for the
  // error sources and goes into the dump.
  ASSERT_NE(result.status, os::ProcessStatus::CannotStart) << result.error;
  std::string dump = result.output;
  // The dump names files from the working folder, which the system gives with links resolved.
  for (const std::string& spelling : {std::filesystem::canonical(folder).string(), folder}) {
    // The resolved spelling is replaced first. If the plain one were its tail, as /tmp/x is of
    // /private/tmp/x, replacing that first would leave /private$DIR.
    for (std::size_t at; (at = dump.find(spelling)) != std::string::npos;) {
      dump.replace(at, spelling.size(), "$DIR");
    }
  }
  dump += "exit " + std::to_string(result.exitCode) + "\n";

  std::string golden = os::withoutExtension(source) + ".dump";
  // In update mode the dump is stored and the comparison is skipped.
  if (std::getenv("TW_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(os::writeFileAtomic(golden, dump));
    return;
  }
  std::string expected;
  ASSERT_TRUE(os::readFile(golden, expected)) << golden;
  EXPECT_EQ(dump, expected);
}

INSTANTIATE_TEST_SUITE_P(Source, FrontEndDump,
                         ::testing::Values("includes/main.tw", "tokens/main.tw", "options/main.tw",
                                           "selfinclude/main.tw", "errors/string.tw",
                                           "errors/name.tw", "errors/number.tw",
                                           "errors/include.tw"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "includes/main.tw" becomes includes_main_tw.
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tw::compiler
