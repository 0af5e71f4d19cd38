/*
 * Checks how the generated JavaScript is collected, ordered and written, first by calling the code
 * directly and then by running the compiler. Appended text goes to the buffer on top of a
 * redirection stack; the head step orders the needed libraries, and the buffers are finally joined
 * into one file text. The direct tests share global output and compiler state, so buffers are
 * reset before each fixture test, and a test that changes gState puts it back. The later tests
 * give a copy of the compiler its own temporary installation with a shell script as
 * post-processor, and judge exit codes, messages and files.
 */
#include "output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "state.h"

namespace tw::compiler {
namespace {

// Gives each test empty buffers with the main one current. It does not touch gState, so a test
// that changes a setting, counter or error there has to restore it before it ends.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOutputBuffers();
    ResetTrailerBuffers();
  }
};

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed read
// the test is already marked as failed, and the comparison that follows only adds to the report.
std::string ReadGolden(const std::string& name) {
  std::string text;
  EXPECT_TRUE(os::readFile(std::string(TW_TESTDATA_DIR) + "/compiler/pages/" + name, text)) << name;
  return text;
}

TEST(FormatLineTest, Placeholders) {
  struct Case {
    const char* format;
    std::initializer_list<FormatValue> values;
    const char* expected;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an int, so
  // the direct form would have a wider type. In the first row "%s" ends before "tarn_", which is
  // plain text.
  const Case cases[] = {
      {"%starn_%s()", {std::string_view("await "), std::string_view("InitX")}, "await tarn_InitX()"},
      {"n=%d;", {-2147483647 - 1}, "n=-2147483648;"},
      // An unknown placeholder inserts nothing and takes no value.
      {"%x%s", {std::string_view("a")}, "a"},
      {"a%%b", {}, "ab"},
      {"end%", {}, "end"},
      // More placeholders than values: the rest insert nothing.
      {"%s-%s", {std::string_view("only")}, "only-"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLine(c.format, c.values), c.expected) << c.format;
}

TEST_F(OutputTest, AppendsGoToTheCurrentBufferAndPopReturns) {
  OutputState& o = Output();
  AppendOutputLine("main1");
  // An ASSERT, since the pops further down count on this push. Had it been refused, the lines
  // meant for the procedure buffer would land in main.
  ASSERT_TRUE(PushOutputBuffer(o.procedure));
  AppendOutputParts({"a", "b", "c"});
  ASSERT_TRUE(PushOutputBuffer(o.declaration));
  AppendFormatted("var %s=%d;", {std::string_view("v_x"), 5});
  // Returns to the procedure buffer, not straight to main, which is why "proc2" follows "abc"
  // there. The second pop then leads back to main.
  PopOutputBuffer();
  AppendOutputLine("proc2");
  PopOutputBuffer();
  AppendOutputLine("main2");
  EXPECT_EQ(o.main.text, "main1\nmain2\n");
  EXPECT_EQ(o.procedure.text, "abc\nproc2\n");
  EXPECT_EQ(o.declaration.text, "var v_x=5;\n");
  // The main buffer stays at the bottom whatever pops too many.
  PopOutputBuffer();
  PopOutputBuffer();
  AppendOutputLine("main3");
  EXPECT_EQ(o.main.text, "main1\nmain2\nmain3\n");
}

TEST_F(OutputTest, RedirectionStackHoldsSixteenEntries) {
  OutputState& o = Output();
  // Starts at 1 because the main buffer already takes one entry, so one push fewer than the limit
  // fills the stack.
  for (int i = 1; i < kMaxOutputRedirections; ++i) ASSERT_TRUE(PushOutputBuffer(o.procedure)) << i;
  // A refused push changes nothing: the "x" appended next still goes to the procedure buffer. A
  // caller that ignores the result would write to the wrong buffer and later pop one entry too
  // many.
  EXPECT_FALSE(PushOutputBuffer(o.page));
  AppendOutputLine("x");
  EXPECT_EQ(o.procedure.text, "x\n");
  EXPECT_TRUE(o.page.text.empty());
}

TEST_F(OutputTest, NoOutputCounterDropsAppendsButNotTheRawEcho) {
  OutputState& o = Output();
  // While the counter is not zero, the line, parts, formatted and comment appends all drop their
  // text. AppendRawOutput ignores it, so "Debug 1" is the only text that arrives.
  gState.noOutputCounter = 1;
  AppendOutputLine("a");
  AppendOutputParts({"b", "c"});
  AppendFormatted("%d", {1});
  AppendCommentLine("// ", "x");
  AppendRawOutput("Debug 1\n");
  EXPECT_EQ(o.main.text, "Debug 1\n");
  // The counter is global, so leaving it at 1 would silence the appends of the tests that run
  // after this one in the same process.
  gState.noOutputCounter = 0;
}

TEST_F(OutputTest, ResetEmptiesEverythingAndStartsDebuggerBuffersWithALineEnd) {
  OutputState& o = Output();
  AppendOutputLine("a");
  // Left open on purpose: the reset has to bring the stack back to its single main entry even when
  // a redirection was never popped.
  PushOutputBuffer(o.procedure);
  AppendOutputLine("b");
  AppendTrailerText("t");
  o.libraryOrder = {1};
  ResetOutputBuffers();
  ResetTrailerBuffers();
  EXPECT_TRUE(o.main.text.empty());
  EXPECT_TRUE(o.procedure.text.empty());
  EXPECT_TRUE(o.trailer.empty());
  // For the debugger buffers the empty state is one line end, so code that asks whether they hold
  // anything can't simply test for an empty text.
  EXPECT_EQ(o.debugger1.text, "\n");
  EXPECT_EQ(o.debugger2.text, "\n");
  EXPECT_TRUE(o.libraryOrder.empty());
  ASSERT_EQ(o.stack.size(), 1u);
  EXPECT_EQ(&CurrentOutput(), &o.main);
}

TEST_F(OutputTest, GrowKeepsTheReserveFree) {
  OutputBuffer b;
  b.reserve = 100;
  b.text.assign(50, 'x');
  GrowOutputBuffer(b, 1000);
  // The request of 1000 plus the reserve of 100 gives 1100. The check is "at least" because
  // std::string may allocate more than it is asked for.
  EXPECT_GE(b.text.capacity(), 1100u);
  EXPECT_EQ(b.text, std::string(50, 'x'));
}

TEST_F(OutputTest, CommentLinesDropControlCharactersButKeepTabs) {
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // "d" would become part of it. The carriage return, the \x01 and the line feed at the end are
  // dropped, so the one line end in the result is the function's own.
  AppendCommentLine("// ", "a\tb\rc\x01" "d\n");
  EXPECT_EQ(Output().main.text, "// a\tbcd\n");
}

TEST_F(OutputTest, SourceCommentsOnlyWithCommentedOutsideInactiveBranches) {
  struct Case {
    bool commented;
    bool inactive;
    const char* text;
    const char* expected;
  };
  // Being in an inactive branch wins over the setting, as the second row shows. Blanks before the
  // statement are removed, and a leading ";" goes too, so "  ; note" gives "// note" and not "// ;
  // note". An empty source line still gives a comment line.
  const Case cases[] = {
      {false, false, "a = 1", ""},
      {true, true, "a = 1", ""},
      {true, false, "  \ta = 1", "// a = 1\n"},
      // A source comment keeps its own text after the ";".
      {true, false, "  ; note", "// note\n"},
      {true, false, "", "// \n"},
  };
  for (const Case& c : cases) {
    // The fixture resets only once per test, so without this each row would also see the text of
    // the rows before it.
    ResetOutputBuffers();
    gState.settings.COMMENTED = c.commented;
    gState.error.inactiveBranch = c.inactive;
    AppendSourceComment(c.text);
    EXPECT_EQ(Output().main.text, c.expected) << c.text;
  }
  gState.settings.COMMENTED = false;
  gState.error.inactiveBranch = false;
}

TEST(LineEndTest, EveryLineFeedBecomesCrLf) {
  EXPECT_EQ(WithCrLf("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(WithCrLf(""), "");
}

TEST(JsStringTextTest, QuotesAndScriptEndsCannotEscapeTheLiteral) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // "<" and ">" are written as \x3c and \x3e so that an HTML parser can't find a closing script
  // tag inside a string. The bytes E2 80 A8 are U+2028, which older JavaScript takes as a line end
  // within a literal. Other UTF-8 text, such as the é, passes through unchanged.
  const Case cases[] = {
      {"flat", "flat"},
      {"a\"b", "a\\\"b"},
      {"a'b", "a\\'b"},
      {"C:\\x", "C:\\\\x"},
      {"</script><script>alert(1)</script>", "\\x3c/script\\x3e\\x3cscript\\x3ealert(1)\\x3c/script\\x3e"},
      {"a\nb\rc\td\x01", "a\\nb\\rc\\td\\x01"},
      {"\xE2\x80\xA8", "\\u2028"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsStringText(c.text), c.expected) << c.text;
}

// Libraries by name with what they need; the names marked used are the program's.
std::vector<JsLibrary> Libraries(std::initializer_list<std::pair<const char*, std::vector<std::string>>> list,
                                 std::initializer_list<const char*> used) {
  // Only name, needs and the used mark are filled in; a test that wants code or init commands sets
  // them afterwards. A name in the used list that matches no library has no effect.
  std::vector<JsLibrary> libs;
  for (const auto& [name, needed] : list) {
    JsLibrary lib;
    lib.name = name;
    lib.needed = needed;
    for (const char* u : used)
      if (lib.name == u) lib.used = true;
    libs.push_back(lib);
  }
  return libs;
}

// The order holds indexes into libs, not names, so it is valid only for the very list it was made
// from. Turning it into names gives failures that can be read.
std::string OrderText(const std::vector<JsLibrary>& libs, const std::vector<int>& order) {
  std::string text;
  for (int i : order) text += (text.empty() ? "" : ",") + libs[i].name;
  return text;
}

TEST(LibraryOrderTest, Orders) {
  struct Case {
    const char* name;
    std::vector<JsLibrary> libs;
    const char* expected;
  };
  // Needs are placed before the library that has them: A asks for B, B asks for D, so the walk
  // gives D,B and then C,A. Library breaks this rule, as it stands right behind Object and so
  // ahead of its own need Util. In the cycle, A leads to B, whose need A is already being visited,
  // so the walk ends with B,A.
  const Case cases[] = {
      {"needed first, depth first", Libraries({{"A", {"B", "C"}}, {"B", {"D"}}, {"C", {}}, {"D", {}}}, {"A"}),
       "D,B,C,A"},
      {"a library needed twice is placed once",
       Libraries({{"A", {"C"}}, {"B", {"C"}}, {"C", {}}}, {"A", "B"}), "C,A,B"},
      {"unused libraries stay out", Libraries({{"A", {}}, {"B", {}}}, {"B"}), "B"},
      {"Library goes directly after Object",
       Libraries({{"Object", {}}, {"Gadget", {}}, {"Library", {"Util"}}, {"Util", {}}},
                 {"Object", "Gadget", "Library"}),
       "Object,Library,Gadget,Util"},
      {"Library without Object is left out but its needs are not",
       Libraries({{"Library", {"Util"}}, {"Util", {}}}, {"Library"}), "Util"},
      {"a cycle in the files ends", Libraries({{"A", {"B"}}, {"B", {"A"}}}, {"A"}), "B,A"},
  };
  for (const Case& c : cases) {
    // A new list for each row, so a missing library recorded for one can't make the check of a
    // later row fail.
    std::vector<MissingLibrary> missing;
    EXPECT_EQ(OrderText(c.libs, OrderJavaScriptLibraries(c.libs, missing)), c.expected) << c.name;
    EXPECT_TRUE(missing.empty()) << c.name;
  }
}

TEST(LibraryOrderTest, MissingNeededLibraryIsReportedAndTheWalkGoesOn) {
  auto libs = Libraries({{"A", {"Gone", "B"}}, {"B", {}}}, {"A"});
  std::vector<MissingLibrary> missing;
  // The need that can't be found is skipped, but B is still placed before A. The caller gets a
  // usable order and the list of what is missing together.
  EXPECT_EQ(OrderText(libs, OrderJavaScriptLibraries(libs, missing)), "B,A");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].missing, "Gone");
  EXPECT_EQ(missing[0].neededBy, "A");
}

// The driver's head step over the loaded libraries: debugger marks, order, missing needs.
TEST_F(OutputTest, HeadStepMarksOrdersAndReportsAMissingLibrary) {
  std::vector<JsLibrary>& libs = JsLibraries();
  // Only Sound is marked as used. Window and Gadget still appear in the order below because the
  // head step marks them itself when the debugger is on, and Gadget comes first since Window needs
  // it.
  libs = Libraries({{"Window", {"Gadget"}}, {"Gadget", {}}, {"Sound", {"Gone"}}}, {"Sound"});
  // Each library's code is a comment with its name, so the order of the code in the head text can
  // be checked directly.
  for (JsLibrary& lib : libs) lib.code = "/*" + lib.name + "*/";
  gState.settings.DEBUGGER = true;
  WriteJavaScriptHead();
  EXPECT_EQ(OrderText(libs, Output().libraryOrder), "Gadget,Window,Sound");
  EXPECT_NE(Output().head.text.find("/*Gadget*/\n/*Window*/\n/*Sound*/\n"), std::string::npos) << Output().head.text;
  // The step writes to the head buffer and must give the redirection back, or the program's own
  // code would go on into the head.
  EXPECT_EQ(&CurrentOutput(), &Output().main);
  EXPECT_EQ(gState.error.number, 110);
  EXPECT_EQ(gState.error.message, "Library missing: Gone (needed by 'Sound' library).");
  EXPECT_EQ(*gState.settings.WINDOWTHEME, "flat");
  // The step leaves an error behind, and the test has switched the debugger on, so the whole state
  // is replaced instead of single fields. The library list is global as well and is cleared next.
  gState = CompilerState{};
  libs.clear();
}

// An empty program as the driver writes it: head, launch function, init functions.
void WriteEmptyProgram(bool debugger, bool commented, const std::vector<JsLibrary>& libs,
                       const std::vector<int>& order) {
  OutputState& o = Output();
  // Written before the push, so it goes to whichever buffer is current, which is main in these
  // tests. Only the JavaScript head is redirected, and the init functions follow in main after the
  // pop.
  WriteLaunchHead(debugger);
  PushOutputBuffer(o.head);
  JavaScriptHeadInput head;
  head.debugger = debugger;
  head.commented = commented;
  // The input holds pointers to the caller's list and order, so both must live until
  // WriteJavaScriptHead returns. The {} arguments some tests pass last until the end of the whole
  // call, which is long enough.
  head.libraries = &libs;
  head.order = &order;
  WriteJavaScriptHead(head);
  PopOutputBuffer();
  AppendOutputLine("");
  WriteInitFunctions(libs, order);
}

TEST_F(OutputTest, EmptyProgramFilesAreGolden) {
  struct Case {
    bool debugger;
    bool commented;
    const char* golden;
  };
  const Case cases[] = {
      {false, false, "empty.js"},
      {true, false, "empty-debugger.js"},
  };
  for (const Case& c : cases) {
    ResetOutputBuffers();
    WriteEmptyProgram(c.debugger, c.commented, {}, {});
    // The three flags are the preprocessed form, the debugger parts and CRLF line ends. The
    // debugger flag has to match the one used for writing, or the head and the parts joined at the
    // end would not belong together.
    EXPECT_EQ(JavaScriptFileText(false, c.debugger, false), ReadGolden(c.golden)) << c.golden;
  }
}

TEST_F(OutputTest, CommentedFileHasTheBannerAndCrLfLineEnds) {
  WriteEmptyProgram(false, true, {}, {});
  std::string text = JavaScriptFileText(false, false, true);
  // rfind with position 0 can match only at the very start, which makes it a test for a prefix
  // that does not search the rest of the text.
  EXPECT_EQ(text.rfind("// \r\n// Tarnwick 4.00 (Linux - x64) generated code\r\n// \r\n// \r\n", 0), 0u);
  // Removing every carriage return and adding them again must give the same text. A bare line feed
  // would gain a return and a lone return would be lost, so either one breaks the comparison.
  std::string lf;
  for (char c : text)
    if (c != '\r') lf.push_back(c);
  EXPECT_EQ(WithCrLf(lf), text) << "every line feed has its carriage return, and only those";
}

TEST_F(OutputTest, InitFunctionsAndLibraryCodeFollowTheOrder) {
  // B is not marked but comes in through A, while SystemBase is neither used nor needed. The order
  // is therefore B,A, and SystemBase can only reach the head by a rule of its own.
  auto libs = Libraries({{"A", {"B"}}, {"B", {}}, {"SystemBase", {}}}, {"A"});
  libs[0].code = "/*A*/";
  libs[0].initCommand = "InitA";
  libs[0].initAsync = true;
  libs[0].debuggerCode = "/*A debug*/";
  libs[1].code = "/*B*/";
  libs[1].initCommand = "InitB";
  libs[1].debuggerCode = "/*B debug*/";
  libs[2].code = "/*SystemBase*/";
  std::vector<MissingLibrary> missing;
  std::vector<int> order = OrderJavaScriptLibraries(libs, missing);
  WriteEmptyProgram(true, false, libs, order);
  const OutputState& o = Output();
  // Debugger code in reverse order, SystemBase (loaded, not used) before the ordered code.
  EXPECT_NE(o.head.text.find("/*A debug*/\n/*B debug*/\n/*SystemBase*/\n/*B*/\n/*A*/\n"), std::string::npos)
      << o.head.text;
  // B is started before A, which needs it, and only A, with initAsync set, gets an await. The
  // search begins at "function", so anything written in front of that word is not checked.
  EXPECT_NE(o.main.text.find("function tarn_InitFunctions() {\ntarn_InitB()\nawait tarn_InitA()\n}\n"),
            std::string::npos)
      << o.main.text;
}

TEST_F(OutputTest, ThemesAreEscapedInTheHead) {
  // Nothing is pushed here, so the head lands in the main buffer. Theme names are written as
  // escaped string literals, while dpiAware stays a bare number.
  JavaScriptHeadInput head;
  head.windowTheme = "x\";alert(1);//";
  head.gadgetTheme = "dark";
  head.dpiAware = 1;
  WriteJavaScriptHead(head);
  EXPECT_NE(Output().main.text.find("tarn.windowTheme = \"x\\\";alert(1);//\";\n"), std::string::npos);
  EXPECT_NE(Output().main.text.find("tarn.gadgetTheme = \"dark\";\ntarn.dpiAware = 1;\n"), std::string::npos);
}

TEST_F(OutputTest, FilePartsAndTheirForms) {
  OutputState& o = Output();
  o.head.text = "H\n";
  o.declaration.text = "D\n";
  o.main.text = "M\n";
  o.trailer = "T\n";
  o.debugger3 = "3\n";
  o.debugger2.text = "\n2\n";
  o.debugger1.text = "\n1\n";
  EXPECT_EQ(JavaScriptFileText(false, false, false), "H\nD\nM\nT\n");
  // The debugger parts come last and in falling order: 3, 2, 1. The blank lines in the result are
  // the line ends with which buffers 2 and 1 begin, not separators added when joining.
  EXPECT_EQ(JavaScriptFileText(false, true, false), "H\nD\nM\nT\n3\n\n2\n\n1\n");
  // The preprocessed form: byte-order mark, no trailer, no debugger parts.
  EXPECT_EQ(JavaScriptFileText(true, true, false), "\xEF\xBB\xBFH\nD\nM\n");
}

TEST_F(OutputTest, UnwritableFileIsAnErrorNamingIt) {
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-output-test", folder));
  Output().main.text = "x\n";
  std::string good = folder + "/a.js";
  std::string error;
  EXPECT_TRUE(CreateOutputFile(good, false, false, false, &error)) << error;
  std::string text;
  ASSERT_TRUE(os::readFile(good, text));
  EXPECT_EQ(text, "x\n");
  // The folder "missing" is never made. CreateOutputFile does not make it either but returns
  // false, with the full path in the error text.
  std::string bad = folder + "/missing/a.js";
  EXPECT_FALSE(CreateOutputFile(bad, false, false, false, &error));
  EXPECT_NE(error.find(bad), std::string::npos) << error;
  os::deleteFolder(folder);
}


// The work copy: the same bytes as the joined text, with and without the debugger parts and
// with CRLF line ends, whether the file is new or already there; a folder that is not there
// is the compile error that names the file.
TEST_F(OutputTest, WorkCopyHoldsTheFileTextInEveryForm) {
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-output-test", folder));
  OutputState& o = Output();
  o.head.text = "H\n";
  o.declaration.text = "D\n";
  o.main.text = "M\n";
  o.trailer = "T\n";
  o.debugger3 = "3\n";
  o.debugger2.text = "\n2\n";
  o.debugger1.text = "\n1\n";
  const std::string path = folder + "/tarnwick.js";
  // The three loops give eight combinations, each compared with the joined text, so the work copy
  // can't drift from JavaScriptFileText in any of them.
  for (bool debugger : {false, true}) {
    for (bool crlf : {false, true}) {
      for (bool present : {false, true}) {
        os::deleteFile(path);
        if (present) {
          // The old text has 39 characters and the longest new one 25 (16, plus 9 carriage
          // returns). If the file were overwritten without being cut, the old tail would remain
          // and the comparison would fail.
          ASSERT_TRUE(os::writeFileAtomic(path, "old contents, longer than the new ones\n"));
        }
        // The work copy has no debugger argument and takes the choice from the settings, unlike
        // JavaScriptFileText, which is told directly.
        gState.settings.DEBUGGER = debugger;
        EXPECT_TRUE(WriteJavaScriptWorkCopy(path, crlf));
        std::string text;
        ASSERT_TRUE(os::readFile(path, text));
        EXPECT_EQ(text, JavaScriptFileText(false, debugger, crlf)) << debugger << crlf << present;
        EXPECT_FALSE(CompileErrorIsSet());
      }
    }
  }
  gState.settings.DEBUGGER = false;
  const std::string bad = folder + "/missing/tarnwick.js";
  EXPECT_FALSE(WriteJavaScriptWorkCopy(bad, false));
  EXPECT_TRUE(CompileErrorIsSet());
  EXPECT_NE(gState.error.message.find("Can't write the JavaScript file (" + bad + ": "), std::string::npos)
      << gState.error.message;
  // The failed write above set the global error on purpose. Left in place, it would make later
  // checks of CompileErrorIsSet fail.
  gState.error = ErrorState{};
  os::deleteFolder(folder);
}

// The staged compiler copied into an installation of its own, whose post-processor is a
// script the test chooses; sources compile in a fresh folder.
class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-compile-test", root_));
    // home_ and source_ end with a slash and root_ does not, so file names are appended to the
    // first two directly.
    home_ = root_ + "/home/";
    for (const char* folder : {"compilers", "libraries/userlibraries", "libraries/javascript", "residents",
                               "catalogs", "subsystems"})
      ASSERT_TRUE(os::createFolderChain(home_ + folder));
    ASSERT_TRUE(os::copyFile(std::string(TW_HOME_DIR) + "/compilers/twcompiler", home_ + "compilers/twcompiler"));
    ::chmod((home_ + "compilers/twcompiler").c_str(), 0755);
    source_ = root_ + "/src/";
    ASSERT_TRUE(os::createFolderChain(source_));
    ASSERT_TRUE(os::writeFileAtomic(source_ + "empty.tw", "; an empty program\n"));
    // By default the post-processor succeeds and leaves the files as they are, so the tests see
    // exactly what the compiler itself wrote.
    PostProcessor("exit 0");
  }
  // googletest calls this even after an ASSERT has ended the test body early, so the temporary
  // folder goes in that case too.
  void TearDown() override { os::deleteFolder(root_); }

  // Replaces the script for the compilations that follow. An ASSERT that fails in here leaves only
  // this function and the calling test goes on, but it is already marked as failed.
  void PostProcessor(const std::string& body) {
    std::string path = home_ + "compilers/twpostprocessor";
    ASSERT_TRUE(os::writeFileAtomic(path, "#!/bin/sh\n" + body + "\n"));
    ::chmod(path.c_str(), 0755);
  }

  os::ProcessResult Compile(std::vector<std::string> arguments) {
    os::ProcessOptions options;
    options.program = home_ + "compilers/twcompiler";
    options.arguments = std::move(arguments);
    // Relative names in the arguments, such as "empty.tw" or "out/page.html", are resolved from
    // the source folder, which is also where Read looks.
    options.workingDirectory = source_;
    options.timeoutMs = 60000;
    return os::runProcess(options);
  }

  std::string Read(const std::string& name) {
    std::string text;
    EXPECT_TRUE(os::readFile(source_ + name, text)) << name;
    return text;
  }

  std::string root_, home_, source_;
};

TEST_F(CompileTest, EmptyProgramWritesItsFilesAndRunsInNode) {
  os::ProcessResult r = Compile({"empty.tw"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(r.output, "");
  // The same golden text that the direct test compares with, so the compiler as a whole and the
  // writing functions alone must agree on the empty program.
  EXPECT_EQ(Read("tarnwick.js"), ReadGolden("empty.js"));
  std::string page = Read("tarnwick.html");
  EXPECT_NE(page.find("<script type=\"text/javascript\" src=\"tarnwick.js?t="), std::string::npos) << page;

  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", source_ + "tarnwick.js"};
  node.timeoutMs = 60000;
  os::ProcessResult run = os::runProcess(node);
  EXPECT_TRUE(run.ok()) << run.output;
  EXPECT_EQ(run.output, "");
}

TEST_F(CompileTest, NamedOutputsAndTheDebugger) {
  ASSERT_TRUE(os::createFolderChain(source_ + "out"));
  os::ProcessResult r = Compile({"empty.tw", "/DEBUGGER", "/OUTPUT", "out/page.html", "/JAVASCRIPT", "prog.js"});
  ASSERT_TRUE(r.ok()) << r.output;
  // The /JAVASCRIPT name is taken relative to the page's folder: "prog.js" lands in out/, beside
  // page.html, and the page can therefore load it by its bare name.
  EXPECT_EQ(Read("out/prog.js"), ReadGolden("empty-debugger.js"));
  std::string page = Read("out/page.html");
  EXPECT_NE(page.find("tarn.debugFilename=\"" + source_ + "empty.tw\";\ntarn.debugSourcePath=\"" + source_ + "\";"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("src=\"prog.js?t="), std::string::npos);
}

TEST_F(CompileTest, CommentedFileHasCrLfAndPreprocessedFileAByteOrderMark) {
  ASSERT_TRUE(Compile({"empty.tw", "/COMMENTED"}).ok());
  std::string commented = Read("tarnwick.js");
  EXPECT_EQ(commented.rfind("// \r\n// Tarnwick 4.00 (Linux - x64) generated code\r\n", 0), 0u) << commented;
  // Looks at the character before each line feed. The index can't fall below zero, because the
  // text has just been seen to start with "// ".
  for (std::size_t at = commented.find('\n'); at != std::string::npos; at = commented.find('\n', at + 1))
    ASSERT_EQ(commented[at - 1], '\r') << at;

  ASSERT_TRUE(Compile({"empty.tw", "/PREPROCESS", "flat.tw"}).ok());
  EXPECT_EQ(Read("flat.tw").rfind("\xEF\xBB\xBF", 0), 0u);
}

TEST_F(CompileTest, PostProcessorFailuresFailTheCompilation) {
  struct Case {
    const char* name;
    const char* body;  // empty: no post-processor at all
    const char* expected;
  };
  const Case cases[] = {
      {"missing", nullptr, "Error: java optimizer\nCan't execute: \""},
      {"fails with a message", "echo 'SyntaxError: bad input'; exit 1", "Error: java optimizer\nSyntaxError: bad input\n"},
      {"fails silently", "exit 3", "Error: java optimizer\n'twpostprocessor' ended with exit code 3.\n"},
  };
  for (const Case& c : cases) {
    // A null body stands for no script at all. That row comes first and deletes the file that
    // SetUp made; the rows after it write it again.
    if (c.body)
      PostProcessor(c.body);
    else
      ASSERT_TRUE(os::deleteFile(home_ + "compilers/twpostprocessor"));
    os::ProcessResult r = Compile({"empty.tw"});
    // Separates a compiler that ended by itself with code 1 from one that was stopped or never
    // started. The script's own code, such as 3, appears only in the message.
    EXPECT_EQ(r.status, os::ProcessStatus::Exited) << c.name;
    EXPECT_EQ(r.exitCode, 1) << c.name;
    // Only the start is compared, since in the first row the text continues after the quote with a
    // path that changes from run to run.
    EXPECT_EQ(r.output.rfind(c.expected, 0), 0u) << c.name << ": " << r.output;
    EXPECT_EQ(r.output.find("SUCCESS"), std::string::npos) << c.name;
  }
}

TEST_F(CompileTest, OutputThatCannotBeWrittenIsAnErrorNamingIt) {
  ASSERT_TRUE(os::createFolderChain(source_ + "taken.html"));
  // A plain file with the name of the wanted folder, so "blocked/" can't be created. Missing
  // folders for the page are otherwise made, so an absent one would not cause this error.
  ASSERT_TRUE(os::writeFileAtomic(source_ + "blocked", "a file where the output folder would go"));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    std::string file;
  };
  // Each row fails at another step: copying the script to the page's folder, writing the page, and
  // writing the script itself. The first two messages name the full path, and the last is checked
  // for the name as it was given.
  const Case cases[] = {
      {{"/OUTPUT", "blocked/page.html"}, "Can't copy the JavaScript file to the output folder", source_ + "blocked/tarnwick.js"},
      // A folder stands where the page goes.
      {{"/OUTPUT", "taken.html"}, "Can't write the HTML page", source_ + "taken.html"},
      {{"/JAVASCRIPT", "sub/prog.js"}, "Can't write the JavaScript file", "sub/prog.js"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"empty.tw"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    os::ProcessResult r = Compile(arguments);
    EXPECT_EQ(r.exitCode, 1) << c.message << ": " << r.output;
    EXPECT_EQ(r.output.rfind("Error: " + c.message, 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.file), std::string::npos) << r.output;
  }
}
TEST_F(CompileTest, MissingOutputFolderIsMade) {
  // Two levels are missing, so the whole chain has to be made, and made before the script is
  // copied, as both files end up in it.
  os::ProcessResult r = Compile({"empty.tw", "/OUTPUT", "new/deeper/page.html"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(os::isRegularFile(source_ + "new/deeper/page.html"));
  EXPECT_TRUE(os::isRegularFile(source_ + "new/deeper/tarnwick.js"));
}

TEST_F(CompileTest, IconAndLibrariesAreCopiedBesideThePage) {
  ASSERT_TRUE(os::writeFileAtomic(source_ + "icon.png", "png"));
  ASSERT_TRUE(os::createFolderChain(home_ + "libraries/javascript/dojo"));
  ASSERT_TRUE(os::writeFileAtomic(home_ + "libraries/javascript/dojo/dojo.js", "// dojo"));
  ASSERT_TRUE(os::createFolderChain(source_ + "site"));
  // /COPYLIBRARIES names a folder relative to the page, so the libraries go to site/js/lib and the
  // page refers to them as "js/lib/". The icon keeps its type but is renamed to favicon.png.
  os::ProcessResult r = Compile({"empty.tw", "/OUTPUT", "site/index.html", "/ICON", "icon.png", "/COPYLIBRARIES", "js/lib"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(Read("site/favicon.png"), "png");
  EXPECT_EQ(Read("site/js/lib/dojo/dojo.js"), "// dojo");
  std::string page = Read("site/index.html");
  EXPECT_NE(page.find("<link rel=\"icon\" type=\"image/png\" href=\"favicon.png\"/>"), std::string::npos);
  EXPECT_NE(page.find("src=\"js/lib/platform.js\""), std::string::npos) << page;

  r = Compile({"empty.tw", "/ICON", "missing.png"});
  EXPECT_EQ(r.exitCode, 1);
  // The whole output is compared, so the failed icon copy must be the only message, and it names
  // the file as it was given on the command line.
  EXPECT_EQ(r.output, "Error: Icon file copy failed (missing.png).\n");
}

}  // namespace
}  // namespace tw::compiler
