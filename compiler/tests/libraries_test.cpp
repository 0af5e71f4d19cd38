/*
 * Tests the loading of library files and what the compiler makes of them: the command list,
 * lookups by name, the linked JavaScript head, the page's file tags and the generated test source.
 * Most tests write small library files under the fixture's folder, call LoadInstallation, then
 * look at gState.error and the tables. Those tables are global, so a test that loads again calls
 * InitLibraryTables in between. The linking tests go on in a fixed order: mark a command used,
 * InitOutputBuffers, WriteJavaScriptHead, and only then the init functions or the page.
 */
#include <gtest/gtest.h>

#include <random>

#include "library_fixture.h"
#include "page.h"
#include "phases.h"
#include "types.h"
#include "unpacker.h"

namespace tw::compiler::test {
namespace {

using Libraries = LibraryHome;

LibraryCommand* Find(const char* name) { return FindLibraryCommand(name); }

// The writer stores a count of 0 for a command without parameters; older files store -1
// (no parameter block), which has the same layout after the count byte.
std::string WithoutParameterBlock(std::string bytes, const std::string& command) {
  // The zero bytes on both sides make this match a whole name, not part of a longer one. The
  // explicit length 1 is needed: a std::string made from the bare literal would stop at the zero
  // and be empty.
  const std::size_t at = bytes.find(std::string("\0", 1) + command + std::string("\0", 1));
  EXPECT_NE(at, std::string::npos);
  // Skips the leading zero, the name and its terminator: for NoBlock, with 7 letters, the count
  // byte is at + 9.
  const std::size_t count = at + command.size() + 2;
  // A command with parameters would keep its type bytes behind the changed count, and they would
  // be read as the flags word.
  EXPECT_EQ(bytes[count], 0);
  bytes[count] = static_cast<char>(0xFF);
  return bytes;
}

TEST_F(Libraries, CommandsGoIntoOneListInFoldedOrderBehindTheCompileTimeFunctions) {
  // Folded, a_b sorts before ab because '_' (0x5F) is below 'b' (0x62); folding to upper case
  // would swap them, as 'B' is 0x42.
  Put({"Beta", {{"Len", {64}}, {"a_b", {}}, {"Zed", {}}}});
  Put({"Alpha", {{"AB", {}}, {"Mid", {64, 4, 4}}, {"Str", {65}}}});
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  // Lower-case folding puts '_' before letters; the compile-time functions were entered first
  // in their own order (Subsystem stays behind TypeOf).
  EXPECT_EQ(CommandOrder(), (std::vector<std::string>{"a_b", "AB", "Bool", "Defined", "Len", "Mid", "OffsetOf",
                                                      "SizeOf", "Str", "TypeOf", "Subsystem", "Zed"}));
  ASSERT_NE(Find("MID"), nullptr);
  EXPECT_STREQ(Find("mid")->library->name, "Alpha");
  // The total over the three parameters 64, 4 and 4, not the size of one of them.
  EXPECT_EQ(Find("Mid")->argumentSize, 24);
  EXPECT_EQ(Find("SizeOf")->internalFlags, unsigned(CmdCompileTime));
  // The -1 stands apart from the counts of ordinary commands, which start at 0;
  // ResetLibraryUseMarks leaves it alone.
  EXPECT_EQ(Find("SizeOf")->useCount, -1);
  EXPECT_EQ(Find("Nothing"), nullptr);
  EXPECT_EQ(FindLibraryCommand("Len", /*modulePrefix=*/true), nullptr);
}

TEST_F(Libraries, TypeBytesAreTranslatedToTypeCodes) {
  // Paired by position with expected below: 8 and 16 both become 14, 64 becomes 8, and the last
  // byte, 99, comes out as 21 just like 1, 2 and 4.
  const std::vector<std::uint8_t> bytes = {1, 2, 4, 8, 16, 32, 64, 65, 66, 67, 68, 69, 70, 79,
                                           71, 75, 72, 76, 73, 77, 74, 78, 80, 99};
  Write("libraries/", "Types", WithoutParameterBlock(LibraryBytes({"Types", {{"All", bytes}, {"NoBlock", {}}}}), "NoBlock"));
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  LibraryCommand* all = Find("All");
  ASSERT_NE(all, nullptr);
  const std::vector<std::uint8_t> expected = {21, 21, 21, 14, 14, 15, 8, 9, 23, 12, 13, 22, 7, 34,
                                              26, 27, 30, 31, 28, 29, 32, 33, 35, 21};
  EXPECT_EQ(std::vector<std::uint8_t>(all->parameterTypes, all->parameterTypes + all->parameterCount), expected);
  // A count byte of -1 has no type bytes: the flags word follows at once.
  LibraryCommand* none = Find("NoBlock");
  ASSERT_NE(none, nullptr);
  // The -1 is kept after loading, so code that walks parameterTypes has to treat a negative count
  // as no types.
  EXPECT_EQ(none->parameterCount, -1);
  EXPECT_EQ(none->argumentSize, 0);
}

TEST_F(Libraries, InitEndAndVariantRecordsAreHiddenFromLookups) {
  Put({"Gfx", {{"InitGfx", {}, CmdInit | CmdAsync}, {"EndGfx", {}, CmdEnd}, {"Plot", {4}},
               {"Plot2", {4, 4}, CmdVariant}}});
  LoadInstallation();
  LibraryRecord* gfx = FindLibrary("gfx");
  ASSERT_NE(gfx, nullptr);
  ASSERT_NE(gfx->initCommand, nullptr);
  EXPECT_STREQ(gfx->initCommand->name, "InitGfx");
  EXPECT_STREQ(gfx->endCommand->name, "EndGfx");
  EXPECT_EQ(gfx->initCommand->useCount, -1);
  // Hidden commands still belong to the library and are counted; only the lookup by name passes
  // over them.
  EXPECT_EQ(gfx->commandCount, 4);
  for (const char* hidden : {"InitGfx", "EndGfx", "Plot2"}) EXPECT_EQ(Find(hidden), nullptr) << hidden;
  EXPECT_NE(Find("Plot"), nullptr);
  // jsIndex ties the loader's record to its entry in JsLibraries. The initAsync there comes from
  // CmdAsync on the init command and later puts an await before its call.
  const JsLibrary& js = JsLibraries()[gfx->jsIndex];
  EXPECT_EQ(js.initCommand, "InitGfx");
  EXPECT_TRUE(js.initAsync);
}

TEST_F(Libraries, ACommandInTwoLibrariesIsErrorNinetyFive) {
  Put({"First", {{"Clash", {}}, {"Other", {}}}});
  Put({"Second", {{"Another", {}}, {"clash", {}}, {"Zzz", {}}}});
  LoadInstallation();
  EXPECT_EQ(gState.error.number, 95);
  // The names are compared without case, and the message takes the spelling and library of the
  // command met last, then the library that had it first.
  EXPECT_EQ(gState.error.message, "Duplicated library command: clash() (in libraries Second and First).");
  // Loading of the second library's remaining commands stopped.
  EXPECT_EQ(Find("Zzz"), nullptr);
}

TEST_F(Libraries, ASubsystemFileReplacesTheInstallationFileOfTheSameName) {
  Put({"Gadget", {{"ButtonGadget", {4}}}});
  Put({"Gadget", {{"ButtonGadget", {4, 4}}}}, "subsystems/s/libraries/");
  gState.subsystemNames = {"s"};
  // Has to run before LoadInstallation: the file loaded first keeps the name, and the
  // installation's Gadget is then passed over instead of raising the duplicate command error.
  ASSERT_TRUE(LoadSubsystems());
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  ASSERT_NE(Find("ButtonGadget"), nullptr);
  EXPECT_EQ(Find("ButtonGadget")->parameterCount, 2);
  EXPECT_EQ(LoadedLibraries().size(), 1u);
}

TEST_F(Libraries, AMissingSubsystemIsAnErrorOrTheStandbyEnd) {
  gState.subsystemNames = {"none"};
  // The result says whether to go on, not whether the subsystem was found: here it is true
  // although error 329 is set. In standby it turns false and the error goes out as a message line.
  EXPECT_TRUE(LoadSubsystems());
  EXPECT_EQ(gState.error.number, 329);
  // Clears the 329 from the first call so that the standby half starts without an error.
  gState.error = ErrorState{};
  gState.settings.STANDBY = true;
  EXPECT_FALSE(LoadSubsystems());
  EXPECT_NE(Written().find("ERROR\tSUBSYSTEM\tnone\n"), std::string::npos);
}

TEST_F(Libraries, AFileWithoutTheMagicIsSkippedSilentlyButItsNameIsRemembered) {
  Write("libraries/", "Notes", "just some text, not a library");
  // A valid library, but of the name the text file has already taken. The main folder is read
  // before userlibraries, so this one is not loaded.
  Put({"Notes", {{"Hidden", {}}}}, "libraries/userlibraries/");
  LoadInstallation();
  EXPECT_FALSE(CompileErrorIsSet()) << gState.error.message;
  EXPECT_TRUE(LoadedLibraries().empty());
  EXPECT_EQ(Find("Hidden"), nullptr);
}

TEST_F(Libraries, MissingFoldersAreErrorEightyEight) {
  os::deleteFolder(root_ + "libraries");
  LoadInstallation();
  EXPECT_EQ(gState.error.number, 88);
}

// A damaged file is refused with an error that names it; a good one beside it still loads.
TEST_F(Libraries, DamagedFilesAreErrorsNamingTheFile) {
  const std::string good = LibraryBytes({"Good", {{"Fine", {4}}}, {}, "function tarn_Fine(a) { return a; }"});
  struct Case {
    const char* what;
    std::string bytes;
    int error;
  };
  std::string oldVersion = good;
  // The file starts with four magic bytes, then the size of the records at byte 4 and the version
  // word at byte 8, both with the lowest byte first. The version digit is therefore the first byte
  // of its word.
  oldVersion[8] = '2';  // "2BIL": LIB2
  std::string badSize = good;
  badSize[4] = static_cast<char>(0x7F);  // the records would run past the end
  std::string packed = LibraryBytes({"Good", {}, {}, std::string(4000, 'x')});
  const Case cases[] = {
      {"truncated in the records", good.substr(0, 40), 96},
      {"truncated in the JavaScript", good.substr(0, good.size() - 5), 96},
      {"records size past the end", badSize, 96},
      {"too old", oldVersion, 279},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tables and error outlive a load, so without this reset a case would be judged by what the
    // one before it left behind.
    InitLibraryTables();
    gState.error = ErrorState{};
    Write("libraries/", "Broken", c.bytes);
    LoadInstallation();
    EXPECT_EQ(gState.error.number, c.error);
    EXPECT_NE(gState.error.message.find("Broken"), std::string::npos) << gState.error.message;
  }
}

TEST_F(Libraries, PackedJavaScriptIsInflatedAndCheckedBeforeUse) {
  tw::lib::LibraryDescription d;
  d.libraryName = "Packed";
  d.libraryFlags = tw::lib::kLibraryFlagCompressed;
  std::string js(3000, 'a');
  std::string bytes;
  std::uint32_t written = 0;
  ASSERT_TRUE(tw::lib::buildLibraryFile(d, js, nullptr, bytes, &written));
  // Guards the test itself: if the 3000 equal letters had been stored unpacked, the checks below
  // would pass without inflating anything.
  ASSERT_EQ(written & 1, 1u);
  Write("libraries/", "Packed", bytes);
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  EXPECT_EQ(JsLibraries()[FindLibrary("Packed")->jsIndex].code, js);

  // A flipped byte inside the packed stream never gives garbled JavaScript.
  InitLibraryTables();
  // The tables had to be emptied first, because this file has the same name as the good one and
  // would otherwise count as loaded already.
  std::string damaged = bytes;
  // The XOR value is not zero, so the byte surely changes; 6 from the end still lies within the
  // packed data.
  damaged[damaged.size() - 6] ^= 0x55;
  Write("libraries/", "Packed", damaged);
  LoadInstallation();
  EXPECT_EQ(gState.error.number, 96);
  EXPECT_NE(gState.error.message.find("Packed"), std::string::npos);
}

// The oldest files: the version word says LIB3, the JavaScript is scrambled word by word.
TEST_F(Libraries, AnOldLibraryIsUnscrambledButNotUnpackedWithoutTheFlag) {
  // 22 bytes make five words of 4 and a tail of 2, so the loader's handling of a partial last word
  // is covered too.
  const std::string js = "function tarn_Old() {}";  // not a whole number of words
  std::string bytes = LibraryBytes({"Old", {{"Old", {4}}}, {}, js});
  bytes[8] = '3';  // "3BIL"
  const std::size_t payload = bytes.size() - js.size();
  // The loop below scrambles in place from payload on, which is right only if the JavaScript is
  // the last thing in the file.
  ASSERT_EQ(bytes.substr(payload), js);
  std::uint32_t k = kLib3ScrambleSeed;
  for (std::size_t at = 0; at < js.size(); at += 4) {
    // Builds the word with the lowest byte first; bytes beyond the end count as zero. The tail
    // "{}" gives 0x7D7B.
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4 && at + i < js.size(); ++i)
      w |= std::uint32_t(static_cast<unsigned char>(js[at + i])) << (8 * i);
    // Undone by ~w - k, modulo 2^32. For the tail only the two low bytes are stored, which is
    // enough: carries move upwards, so the low bytes never depend on the lost high ones.
    w = ~(w + k);
    for (std::size_t i = 0; i < 4 && at + i < js.size(); ++i) bytes[payload + at + i] = static_cast<char>(w >> (8 * i));
    // The key moves on by the length of the whole text, 22 here, not by the word size; the loader
    // has to step by the same amount.
    k += static_cast<std::uint32_t>(js.size());
  }
  Write("libraries/", "Old", bytes);
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  LibraryRecord* old = FindLibrary("Old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->version, 3);
  EXPECT_EQ(JsLibraries()[old->jsIndex].code, js);
  EXPECT_NE(FindLibraryCommand("Old"), nullptr);
}

// Every truncation and many flipped bytes of a valid file: the loader never crashes, and a
// refused file is named in the error.
TEST_F(Libraries, TruncatedAndFlippedFilesNeverCrashTheLoader) {
  // Fills the needed libraries, JavaScript, page files and debugger JavaScript besides the
  // commands, so that the cuts and flips also land in those parts.
  const std::string good = LibraryBytes({"Fuzz", {{"A", {64, 4}}, {"B", {70, 79}, CmdVariant}, {"C", {}, CmdInit}},
                                         {"Other"}, "function tarn_A() {}", {"x.js"}, "// debug"});
  // The fixed seed gives the same 400 damaged files on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  std::vector<std::string> inputs;
  // Runs from the empty file to one byte short of the whole.
  for (std::size_t n = 0; n < good.size(); ++n) inputs.push_back(good.substr(0, n));
  for (int i = 0; i < 400; ++i) {
    std::string flipped = good;
    const int flips = 1 + static_cast<int>(random() % 3);
    // XOR with 1 to 255 always changes the byte it hits, though two flips may land on the same
    // one.
    for (int k = 0; k < flips; ++k) flipped[random() % flipped.size()] ^= static_cast<char>(1 + random() % 255);
    inputs.push_back(flipped);
  }
  for (const std::string& input : inputs) {
    InitLibraryTables();
    gState.error = ErrorState{};
    ReadLibraryImage("Fuzz", input);
    // A flipped file may also load without an error, for instance when only a letter of the
    // JavaScript changed, so no error is demanded here.
    if (gState.error.number == 96 || gState.error.number == 279) {
      EXPECT_NE(gState.error.message.find("Fuzz"), std::string::npos) << gState.error.message;
    }
    // Checked after refusals as well: a load that stops halfway must not leave a record without a
    // name in the shared list.
    for (ListElement* e = LibraryCommandList()->first; e; e = e->next)
      ASSERT_NE(static_cast<LibraryCommand*>(e)->name, nullptr);
  }
}

TEST_F(Libraries, UseMarksAndDisabledLibrariesLastOneCompilation) {
  Put({"Strings", {{"Len", {64}}, {"Chr", {4}}}});
  Put({"DebuggerFunctions", {{"CallDebugger", {}}}});
  LoadInstallation();
  LibraryRecord* strings = FindLibrary("STRINGS");
  ASSERT_NE(strings, nullptr);
  EXPECT_FALSE(strings->used());
  // Probing raises the command's count but leaves the library unmarked, so looking ahead does not
  // link it.
  UseLibraryCommand("len", false, /*probing=*/true);
  EXPECT_FALSE(strings->used());
  EXPECT_EQ(Find("Len")->useCount, 1);
  UseLibraryCommand("len");
  EXPECT_TRUE(strings->used());
  EXPECT_EQ(Find("Len")->useCount, 2);
  // Only the command named chr folds; the debugger library's name matches in any case.
  EXPECT_EQ(Find("Chr")->internalFlags, unsigned(CmdChrFolding));
  EXPECT_EQ(Find("CallDebugger")->internalFlags, unsigned(CmdDebuggerFunction));

  DisableLibrary("strings");
  EXPECT_EQ(Find("Len"), nullptr);
  // Brings the disabled library back and sets the counts to 0. The records themselves stay, which
  // is why the strings pointer is still good.
  ResetLibraryUseMarks();
  ASSERT_NE(Find("Len"), nullptr);
  EXPECT_EQ(Find("Len")->useCount, 0);
  EXPECT_FALSE(strings->used());
  EXPECT_EQ(Find("SizeOf")->useCount, -1);
  MarkLibraryUsedByName("sTrInGs");
  EXPECT_TRUE(strings->used());
}

// The head of the JavaScript file holds the used libraries' code, needed ones first, and
// tarn_InitFunctions calls their init commands in the same order.
TEST_F(Libraries, UsedLibrariesAreLinkedInTheirOrderWithTheirInitFunctions) {
  // A needs B and C, and B needs D. Following the needs depth first and writing each library after
  // its own gives D, B, C, A.
  Put({"A", {{"InitA", {}, CmdInit | CmdAsync}, {"UseA", {}}}, {"B", "C"}, "// code A"});
  Put({"B", {{"InitB", {}, CmdInit}}, {"D"}, "// code B"});
  Put({"C", {}, {}, "// code C"});
  Put({"D", {}, {}, "// code D"});
  Put({"E", {}, {}, "// code E (unused)"});
  LoadInstallation();
  // Marks A alone; B, C and D are linked only because they are needed, and E is left out.
  UseLibraryCommand("UseA");
  InitOutputBuffers();
  WriteJavaScriptHead();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  const std::string& head = Output().head.text;
  const std::size_t d = head.find("// code D"), b = head.find("// code B"), c = head.find("// code C"),
                    a = head.find("// code A");
  ASSERT_NE(a, std::string::npos) << head;
  EXPECT_TRUE(d < b && b < c && c < a) << head;
  EXPECT_EQ(head.find("unused"), std::string::npos);
  // C and D have no init command, so of the order D, B, C, A only B and A get a call, and only the
  // one with CmdAsync is awaited.
  WriteInitFunctions();
  EXPECT_NE(Output().main.text.find("function tarn_InitFunctions() {\ntarn_InitB()\nawait tarn_InitA()\n}\n"),
            std::string::npos)
      << Output().main.text;
}

TEST_F(Libraries, ANeededLibraryThatIsNotLoadedIsErrorOneHundredTen) {
  Put({"A", {{"UseA", {}}}, {"Gone"}});
  LoadInstallation();
  UseLibraryCommand("UseA");
  InitOutputBuffers();
  WriteJavaScriptHead();
  EXPECT_EQ(gState.error.message, "Library missing: Gone (needed by 'A' library).");
}

TEST_F(Libraries, PageFilesOfUsedLibrariesAreWrittenOnce) {
  // Both libraries list shared.js, and both are linked because A needs B; the page must still load
  // it once.
  Put({"A", {{"UseA", {}}}, {"B"}, "", {"cordova plugin add p", "styles/a.css", "shared.js"}});
  Put({"B", {}, {}, "", {"shared.js", "b.js"}});
  LoadInstallation();
  UseLibraryCommand("UseA");
  InitOutputBuffers();
  WriteJavaScriptHead();
  PageInput in;
  in.libraryPath = "lib/";
  in.javascript = "p.js";
  in.libraries = &JsLibraries();
  // The order is read from the output state, so the page text has to be made after
  // WriteJavaScriptHead.
  in.order = &Output().libraryOrder;
  const std::string page = HtmlPageText(in);
  const std::string shared = "<script type=\"text/javascript\" src=\"lib/shared.js\"></script>\n";
  const std::size_t first = page.find(shared);
  ASSERT_NE(first, std::string::npos) << page;
  EXPECT_EQ(page.find(shared, first + 1), std::string::npos);
  EXPECT_LT(first, page.find("lib/b.js"));
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"lib/styles/a.css\" type=\"text/css\" />"),
            std::string::npos);
  // The cordova entry in the page file list names no file and must leave no tag behind.
  EXPECT_EQ(page.find("plugin"), std::string::npos);
}

TEST_F(Libraries, TheTestSourceCallsEveryCommandOnce) {
  // Shape has five type bytes but three arguments: 70 with 79 and 71 with 75 each form one, and 32
  // stands alone. InitT must not appear in the text at all.
  Write("libraries/", "T",
        WithoutParameterBlock(LibraryBytes({"T", {{"InitT", {}, CmdInit}, {"Both", {64, 8}}, {"Shape", {70, 79, 71, 75, 32}},
                                                  {"Pick", {4}}, {"Pick2", {4, 69}, CmdVariant},
                                                  {"Pick10", {4, 4}, CmdVariant}, {"Bare", {}}}}),
                              "Bare"));
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  EXPECT_EQ(TestSourceText(),
            "Procedure TestProcedure()\n"
            "Dim Array(1)\n"
            "NewList List()\n"
            "NewMap Map()\n"
            "Structure TestStructure : a.i : EndStructure\n"
            "Bare()\n"
            "Both(a$,List())\n"
            "Pick(a)\n"
            // Pick10 sorts before Pick2; each variant is named without its number.
            "Pick(a,a)\n"
            "Pick(a,Map())\n"
            "Shape(TestStructure,Array(),Array())\n"
            "EndProcedure\n");
}

}  // namespace
}  // namespace tw::compiler::test
