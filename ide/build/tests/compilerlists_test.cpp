// The compiler's lists: order, letter indexes, the listing reader and the lookups on tables of
// answers; then the lists of the real standby compiler, of a resident, and of fakes whose
// answers are wrong; last the editor's structure members through the program's session.
#include "compilerlists.h"

#include "completion.h"
#include "compilerprocess.h"
#include "keywords.h"
#include "memorydocument.h"
#include "os/files.h"
#include "os/process.h"
#include "recording.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <chrono>
#include <sys/stat.h>

namespace tw::ide {
namespace {

// This is the line that closes a list answer. The fakes below print the same text after their
// items, and the raw query in RealCompilerLists stops when it sees it.
const QString kComplete = "OUTPUT\tCOMPLETE";
const std::string kRealCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
constexpr int kGuardMs = 60000;  // a hang guard, not a timing check

// Builds an answer in the shape the readers take: a count line, the items, the closing line.
// Without a count the true number of items is used. A given count is written as it stands, even 0,
// so that a test can make it disagree with the items: Answer({"A", "B"}, 0) gives "0", "A", "B"
// and the closing line.
QStringList Answer(const QStringList& items, int count = -1) {
  return QStringList{QString::number(count < 0 ? items.size() : count)} + items + QStringList{kComplete};
}

// Copies only the first count entries, because the model's lists hold an empty entry behind the
// names and comparing a whole list would fail. The count must not exceed the list's size.
QStringList Names(const std::vector<QString>& list, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << list[size_t(i)];
  return out;
}

// The expected order is digits, then letters without regard to case, then the underscore. Names
// that differ only in case keep the order in which they arrived: here "abs" came before "Abs".
TEST(CompilerLists, StructuresSortAndIndex) {
  CompilerListsModel m;
  m.ReadStructureList(Answer({"_x", "beta", "Alpha", "9lives", "abs", "Abs"}));
  ASSERT_EQ(m.StructureCount, 6);
  EXPECT_EQ(Names(m.CompilerStructures, 6), (QStringList{"9lives", "abs", "Abs", "Alpha", "beta", "_x"}));
  EXPECT_EQ(m.CompilerStructures.size(), 7u) << "one empty entry after the names";
  // Each bucket holds the first and last position of its names. Bucket 0 spans the whole list, 1
  // to 26 stand for A to Z and 27 for the underscore. "9lives" starts with no letter, so only
  // bucket 0 covers it.
  const auto& x = m.StructureLetterIndex;
  EXPECT_EQ(x[0], std::make_pair(0, 5));
  EXPECT_EQ(x[1], std::make_pair(1, 3));
  EXPECT_EQ(x[2], std::make_pair(4, 4));
  EXPECT_EQ(x[27], std::make_pair(5, 5));
  // An empty bucket is the pair 0 and -1, so a loop from first to last runs zero times without a
  // special check.
  for (int b = 3; b <= 26; ++b) EXPECT_EQ(x[size_t(b)], std::make_pair(0, -1)) << b;
  // Keys are lower-cased: "abs" and "Abs" share a key that keeps the first position.
  EXPECT_EQ(PrefixTreeValue(m.StructureTree, "ABS"), 2);
  // Tree values are the position plus one, which leaves 0 free to mean "not found". "_x" stands at
  // position 5 and so gives 6.
  EXPECT_EQ(PrefixTreeValue(m.StructureTree, "_x"), 6);
}

TEST(CompilerLists, EmptyAndBrokenAnswers) {
  CompilerListsModel m;
  // The model is filled first so that the empty answer has something to remove. On a fresh model
  // the checks below would pass even if nothing were cleared.
  m.ReadStructureList(Answer({"a"}));
  m.ReadStructureList(Answer({}));
  EXPECT_EQ(m.StructureCount, 0);
  for (const auto& bucket : m.StructureLetterIndex) EXPECT_EQ(bucket, std::make_pair(0, -1));
  EXPECT_EQ(PrefixTreeValue(m.StructureTree, "a"), 0) << "the tree is emptied first";
  // More names than the count: the first count non-empty names only.
  m.ReadInterfaceList(Answer({"", "b", "a", "c"}, 2));
  // The limit applies before sorting. The empty name is skipped without using up the count, "b"
  // and "a" fill it, and "c" is not taken. Sorting then puts "a" first.
  EXPECT_EQ(Names(m.CompilerInterfaces, m.InterfaceCount), (QStringList{"a", "b"}));
  // An exchange that broke off gives no lines at all.
  m.ReadFunctionList({});
  m.ReadConstantList({});
  EXPECT_EQ(m.CompilerFunctionCount + m.CompilerConstantCount, 0);
  // Even with no answer lines the list keeps its one empty entry, so its size is 1 and not 0.
  EXPECT_EQ(m.CompilerFunctions.size(), 1u);
}

TEST(CompilerLists, ConstantsKeepTheirDollar) {
  CompilerListsModel m;
  // A constant's line has three fields parted by tabs, of which the second is the name and the
  // third the value. An equals sign splits nothing, so "A=B" stays a name and "x=y" a value.
  m.ReadConstantList(Answer({"2\tText$\tabc", "0\tText\t1", "0\t\t5", "1\tzeta\t2.5", "0\t_u\t3", "0\tA=B\tx=y"}));
  // Six lines give five constants, because the line whose name is empty is dropped.
  ASSERT_EQ(m.CompilerConstantCount, 5);
  EXPECT_EQ(Names(m.CompilerConstants, 5), (QStringList{"#A=B", "#Text", "#Text$", "#zeta", "#_u"}));
  // The values live in a list of their own and must move along with the names when these are
  // sorted. "#Text$" arrived first but ends at position 2, and its "abc" has to be there too.
  EXPECT_EQ(Names(m.CompilerConstantValues, 5), (QStringList{"x=y", "1", "abc", "2.5", "3"}));
  // The index looks at the character behind the "#", which each name has. Otherwise no name would
  // reach a letter bucket.
  EXPECT_EQ(m.ConstantLetterIndex[0], std::make_pair(0, 4));
  EXPECT_EQ(m.ConstantLetterIndex[1], std::make_pair(0, 0));
  EXPECT_EQ(m.ConstantLetterIndex[20], std::make_pair(1, 2));  // "T"
  EXPECT_EQ(m.ConstantLetterIndex[26], std::make_pair(3, 3));
  EXPECT_EQ(m.ConstantLetterIndex[27], std::make_pair(4, 4));
  // The lookup ignores case and answers 1 or 0, not a position. The spelling from the list is left
  // in LastFoundConstant. "#tex" fails below because a mere beginning of "#Text" is no match.
  EXPECT_EQ(m.FindCompilerConstant("#TEXT$"), 1);
  EXPECT_EQ(m.LastFoundConstant, "#Text$");
  EXPECT_EQ(m.FindCompilerConstant("#tex"), 0);
  EXPECT_EQ(m.LastFoundConstant, "#Text$") << "a failed lookup keeps the last spelling";
}

TEST(CompilerLists, FunctionsSplitSortAndMap) {
  CompilerListsModel m;
  // The name ends at the first space and the rest of the line becomes the prototype. A line
  // without a space is a name with an empty prototype.
  m.ReadFunctionList(Answer({"Abs (Value) - The value without its sign.", "abs", "Beta", "_z (x)", "Alpha"}));
  ASSERT_EQ(m.CompilerFunctionCount, 5);
  QStringList order;
  for (int i = 0; i < 5; ++i) order << m.CompilerFunctions[size_t(i)].FunctionName;
  EXPECT_EQ(order, (QStringList{"Abs", "abs", "Alpha", "Beta", "_z"}));
  EXPECT_EQ(m.CompilerFunctions[0].FunctionPrototype, "(Value) - The value without its sign.");
  EXPECT_EQ(m.CompilerFunctions[1].FunctionPrototype, "");
  EXPECT_EQ(m.CompilerFunctions[0].FunctionNameAscii, "Abs");
  // Both spellings map to the position stored last for the upper-cased name.
  EXPECT_EQ(m.FindCompilerFunction("ABS"), 1);
  EXPECT_EQ(m.FindCompilerFunction("abs"), -1) << "the map's keys are upper-cased";
  EXPECT_EQ(m.FindCompilerFunction("_Z"), 4);
  // The tree and the map both answer 1 here but mean different entries. The tree stores position
  // plus one and keeps the first spelling, so 1 is "Abs" at position 0. The map stores the plain
  // position of the last spelling, so 1 is "abs".
  std::vector<int> ab = PrefixWalk(m.CompilerFunctionTree, "AB");
  EXPECT_EQ(ab, std::vector<int>{1});
  std::vector<int> a = PrefixWalk(m.CompilerFunctionTree, "a");
  // Sorted before comparing, so that the test does not depend on the order in which the walk meets
  // the branches. The values 1 and 3 are "Abs" at position 0 and "Alpha" at position 2.
  std::sort(a.begin(), a.end());
  EXPECT_EQ(a, (std::vector<int>{1, 3}));
  EXPECT_TRUE(PrefixWalk(m.CompilerFunctionTree, "c").empty());
  // Counts of 0, of nonsense and above 9,999: the count limits, never sizes.
  m.ReadFunctionList(Answer({"A", "B"}, 0));
  EXPECT_EQ(m.CompilerFunctionCount, 0);
  m.ReadFunctionList(QStringList{"x", "A", kComplete});
  EXPECT_EQ(m.CompilerFunctionCount, 0);
  m.ReadFunctionList(Answer({"A", "B"}, 2000000000));
  EXPECT_EQ(m.CompilerFunctionCount, 2);
  // "C" lies beyond the count, so it must be missing from the lookup map as well as from the list.
  m.ReadFunctionList(Answer({"A", "B", "C"}, 2));
  EXPECT_EQ(m.CompilerFunctionCount, 2);
  EXPECT_EQ(m.FindCompilerFunction("C"), -1);
}

TEST(CompilerLists, ListingFile) {
  CompilerListsModel m;
  // CR LF and LF lines, a name without prototype, a last line without line end, a count above
  // the lines, and a byte that is not UTF-8.
  m.ReadApiFunctionListing("9\r\nMessageBox (hWnd, Text$)\r\nBeep\nGetTick\xe9 ()\nzz_last (a)");
  ASSERT_EQ(m.ApiFunctionCount, 4);
  EXPECT_EQ(m.ApiFunctions[0].FunctionName, "Beep");
  EXPECT_EQ(m.ApiFunctions[0].FunctionPrototype, "");
  EXPECT_EQ(m.ApiFunctions[1].FunctionName, QString::fromUtf8("GetTick\xc3\xa9"));
  EXPECT_EQ(m.ApiFunctions[2].FunctionName, "MessageBox");
  EXPECT_EQ(m.ApiFunctions[2].FunctionPrototype, "(hWnd, Text$)");
  EXPECT_EQ(m.ApiFunctions[3].FunctionName, "zz_last");
  EXPECT_EQ(m.ApiFunctions[3].FunctionPrototype, "(a)");
  // The table holds the position plus one of the first name with that initial, and 0 where there
  // is none. "MessageBox" at position 2 gives 3.
  EXPECT_EQ(m.ApiFunctionFirst['M'], 3);
  EXPECT_EQ(m.ApiFunctionFirst['Z'], 4);
  EXPECT_EQ(m.ApiFunctionFirst['m'], 0) << "indexed by the upper-cased byte";
  // A count below the lines stops the reading.
  m.ReadApiFunctionListing("1\nB\nA\n");
  ASSERT_EQ(m.ApiFunctionCount, 1);
  EXPECT_EQ(m.ApiFunctions[0].FunctionName, "B");
  m.ReadApiFunctionListing("");
  EXPECT_EQ(m.ApiFunctionCount, 0);
}

TEST(CompilerLists, FindApiFunction) {
  CompilerListsModel m;
  // Sorting puts abs at 0, Message at 1, MessageBox at 2 and MessageBoxA at 3. These are the
  // positions that the cases below expect.
  m.ReadApiFunctionListing("4\nMessageBoxA (a)\nMessageBox (a)\nMessage\nabs\n");
  // The looked-up word carries a trailing underscore that the listed name lacks. What stands
  // before it must equal a whole name, ignoring case: "Mess_" is only a beginning and
  // "MessageBoxW_" goes too far, so both give -1. "abs" without the underscore is not found
  // either.
  struct Case {
    const char* word;
    int expected;
  } cases[] = {{"MessageBox_", 2}, {"messagebox_", 2}, {"MESSAGE_", 1}, {"MessageBoxA_", 3}, {"Mess_", -1},
               {"ab_", -1},        {"abs_", 0},        {"abs", -1},     {"MessageBoxW_", -1}, {"x_", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(m.FindApiFunction(c.word, int(strlen(c.word))), c.expected) << c.word;
  // The word is a slice of the editor's bytes: what follows it is not read.
  EXPECT_EQ(m.FindApiFunction("MessageBox_(", 11), 2);
}

// ---- over the standby exchange ------------------------------------------------------------

class CountingHost : public fakes::RecordingHost {
 public:
  // May stay empty, and then the notice does nothing. The check before the call is needed because
  // calling an empty std::function throws.
  std::function<void()> onReady;
  void handleCompilerReady() override {
    if (onReady) onReady();
  }
};

// Gives each test its own session and its own lists, with the staged installation as the default.
// A test that needs other files calls CopyHome before Start, since the compiler is started from
// the installation folder set at that moment.
class Exchange : public testing::Test {
 protected:
  void SetUp() override {
    s.host = &host;
    s.installationFolder = QString(TW_HOME_DIR) + "/";
    s.waits.startMs = kGuardMs;
    // The lists are loaded inside the ready notice, so they are filled by the time Start returns.
    // The hook stays set and therefore also runs after a restart.
    host.onReady = [this] {
      s.CompilerReady = true;
      LoadCompilerFunctionList(s, lists);
      LoadCompilerStructureLists(s, lists);
    };
  }
  // The lists are destroyed before the session, as they are declared after it. Stopping the
  // compiler here makes sure that no notice can reach them any more.
  void TearDown() override { s.StopCompiler(); }
  bool Start() {
    s.StartCompiler(s.DefaultCompiler);
    return s.WaitCompilerReady(false);
  }
  // A copy of the installation: the real compiler with the given extras.
  std::string CopyHome() {
    const std::string home = dir / "home";
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(test::copyInstallation(home));
    s.installationFolder = QString::fromStdString(home + "/");
    return home;
  }
  test::TempFolder dir;
  CountingHost host;
  CompilerSession s;
  CompilerListsModel lists;
};

TEST_F(Exchange, RealCompilerLists) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(lists.FunctionListLoaded);
  QStringList answer;
  ASSERT_TRUE(s.CompilerProcess.query("FUNCTIONLIST", kGuardMs, [](const QString& l) { return l == kComplete; }, answer));
  // The raw answer also holds the count line and the closing line, hence the 2 taken off.
  EXPECT_EQ(lists.CompilerFunctionCount, answer.size() - 2);
  const int abs = lists.FindCompilerFunction("ABS");
  ASSERT_GE(abs, 0);
  EXPECT_EQ(lists.CompilerFunctions[size_t(abs)].FunctionName, "Abs");
  EXPECT_EQ(lists.CompilerFunctions[size_t(abs)].FunctionPrototype, "(Value) - The value without its sign.");
  const std::vector<int> ab = PrefixWalk(lists.CompilerFunctionTree, "ab");
  // The map gives a position from 0 and the tree values start at 1, so one is added here and taken
  // off again in the loop below.
  EXPECT_NE(std::find(ab.begin(), ab.end(), abs + 1), ab.end());
  for (int v : ab) EXPECT_TRUE(lists.CompilerFunctions[size_t(v - 1)].FunctionName.startsWith("ab", Qt::CaseInsensitive));
  EXPECT_EQ(lists.FindCompilerConstant("#qv_compiler_version"), 1);
  EXPECT_EQ(lists.LastFoundConstant, "#QV_Compiler_Version");
  const int version = PrefixTreeValue(lists.ConstantTree, "#QV_Compiler_Version");
  EXPECT_EQ(lists.CompilerConstantValues[size_t(version - 1)], "400");
  EXPECT_EQ(Names(lists.CompilerStructures, lists.StructureCount), QStringList{"SCNotification"})
      << "the staged installation's one structure is the GUI resident's";
  EXPECT_EQ(lists.ApiFunctionCount, 0) << "and no listing file";
  // Only listings that were actually read are counted, so a missing file leaves this at 0.
  EXPECT_EQ(lists.ApiListingReads, 0);
}

TEST_F(Exchange, ResidentAndListingOfACopy) {
  const std::string home = CopyHome();
  const std::string source = dir / "shapes.tw";
  test::writeBytes(source, "Structure Point\n  x.i\n  y.i\nEndStructure\nInterface Shape\n  Area()\nEndInterface\n");
  os::ProcessOptions make;
  make.program = home + "/compilers/twcompiler";
  // Compiles the source into a resident inside the copy's own folder. This has to happen before
  // Start, so that the standby compiler finds the resident when it starts up and names its
  // structures in its answers.
  make.arguments = {"/QUIET", "/RESIDENT", home + "/residents/shapes.res", source};
  make.timeoutMs = kGuardMs;
  const os::ProcessResult made = os::runProcess(make);
  ASSERT_TRUE(made.ok()) << made.output;
  test::writeBytes(home + "/compilers/APIFunctionListing.txt", "2\r\nMessageBox (hWnd)\r\nBeep\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Names(lists.CompilerStructures, lists.StructureCount), (QStringList{"Point", "SCNotification"}));
  EXPECT_EQ(Names(lists.CompilerInterfaces, lists.InterfaceCount), QStringList{"Shape"});
  // P is the 16th letter, and "Point" at position 0 is its only name.
  EXPECT_EQ(lists.StructureLetterIndex[16], std::make_pair(0, 0));
  EXPECT_EQ(lists.ApiFunctionCount, 2);
  EXPECT_EQ(lists.FindApiFunction("messagebox_", 11), 1);

  // A restart (menu 57) reloads the compiler's lists; the listing stays as read once.
  lists.ReadStructureList(Answer({}));
  s.RestartCompiler(s.DefaultCompiler, false);
  ASSERT_TRUE(s.CompilerReady);
  EXPECT_EQ(lists.StructureCount, 2);
  EXPECT_EQ(lists.ApiListingReads, 1);
  EXPECT_EQ(lists.ApiFunctionCount, 2);
}

TEST_F(Exchange, AFakeWithAZeroCount) {
  const std::string home = CopyHome();
  // Answers FUNCTIONLIST with a zero count but lines, then everything else rightly.
  const std::string fake = home + "/compilers/twcompiler";
  test::writeBytes(fake,
                   "#!/bin/sh\n"
                   "printf 'STARTING\\t4.00\\tTarnwick 4.00 (Linux - x64)\\nREADY\\n'\n"
                   "while read -r line; do\n"
                   "  case \"$line\" in\n"
                   "    FUNCTIONLIST) printf '0\\nAbs (x)\\nBeta\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    CONSTANTLIST) printf '1\\n0\\tOne\\t1\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    STRUCTURELIST) printf '1\\nPoint\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    INTERFACELIST) printf '0\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    END) exit 0 ;;\n"
                   "  esac\n"
                   "done\n");
  ::chmod(fake.c_str(), 0755);
  ASSERT_TRUE(Start());
  // The two names that follow the zero count are dropped, but they must still be read up to the
  // closing line. If they stayed in the pipe, the constant list would get them as its answer.
  EXPECT_EQ(lists.CompilerFunctionCount, 0);
  EXPECT_EQ(lists.CompilerConstantCount, 1) << "the next answer is read in step";
  EXPECT_EQ(lists.CompilerConstants[0], "#One");
  EXPECT_EQ(lists.StructureCount, 1);
  EXPECT_EQ(lists.InterfaceCount, 0);
}

TEST_F(Exchange, NothingIsAskedWhileBusy) {
  ASSERT_TRUE(Start());
  ASSERT_GT(lists.CompilerFunctionCount, 0);
  // The list is full at this point, so the 0 below shows that loading empties it before finding
  // out that the compiler cannot be asked.
  s.CompilerBusy = true;
  LoadCompilerFunctionList(s, lists);
  EXPECT_EQ(lists.CompilerFunctionCount, 0) << "a list that cannot be asked stays empty";
  s.CompilerBusy = false;
  // Holds the link as a running compile would. The load gives up at once and leaves the exchange
  // alone, and the same load succeeds as soon as the link is released.
  ASSERT_TRUE(s.CompilerProcess.beginExchange());
  LoadCompilerConstantList(s, lists);
  EXPECT_EQ(lists.CompilerConstantCount, 0);
  s.CompilerProcess.endExchange();
  LoadCompilerConstantList(s, lists);
  EXPECT_GT(lists.CompilerConstantCount, 0);
}

// ---- the editor's members through the program's session ----------------------------------

// An open source, scanned and indexed.
struct OpenSource {
  MemoryDocument doc;
  ParserData data;
  explicit OpenSource(const char* text) : doc(text) {
    // The scan has to come first: it fills the parser data with the items that BuildItemIndex then
    // indexes.
    ScanWholeSource({data, doc, true});
    BuildItemIndex(data, &doc);
  }
  // Returns the member lines of a structure, those of its base first. A base that the source does
  // not declare is asked from the compiler through the program's session.
  std::vector<std::string> members(const char* type) {
    std::vector<std::string> m;
    GetStructureMembers(data, &doc, type, ItemStructure, m);
    return m;
  }
};

// Counts the events it is given.
class Counter : public QObject {
 public:
  int events = 0;
  // Counts only User events and passes the others on to QObject, so that Qt's own events cannot
  // disturb the number.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++events;
    return true;
  }
};

// Works on the program's one session, which outlives each test. TearDown therefore has to undo
// what SetUp put into it: the compiler, the lists pointer and the host.
class EditorMembers : public testing::Test {
 protected:
  void SetUp() override {
    InitKeywordTables();
    s.host = &host;
    // This only names the folder. Each test has to fill it with an installation or a fake before
    // calling Start.
    s.installationFolder = QString::fromStdString(dir / "home/");
    s.waits.startMs = kGuardMs;
    host.onReady = [this] {
      s.CompilerReady = true;
      LoadCompilerStructureLists(s, model);
    };
    SetCompilerLists(&lists);
  }
  void TearDown() override {
    // The compiler goes first, while the host and the model that its notices use are still in
    // place. The two pointers into this fixture are cleared after that.
    s.StopCompiler();
    SetCompilerLists(nullptr);
    s.host = nullptr;
  }
  bool Start() {
    s.StartCompiler(s.DefaultCompiler);
    return s.WaitCompilerReady(false) && s.CompilerReady && !s.CompilerBusy;
  }
  test::TempFolder dir;
  CountingHost host;
  CompilerSession& s = compilerSession();  // the one that the editor's lists ask
  CompilerListsModel model;
  ModelCompilerLists lists{model};
};

TEST_F(EditorMembers, AResidentBaseComesFirstThenTheSourcesOwnFields) {
  const std::string home = dir / "home";
  ASSERT_TRUE(test::copyInstallation(home));
  const std::string resident = dir / "base.tw";
  test::writeBytes(resident,
                   "Structure Base\n  kind.l\n  StructureUnion\n    i.l\n    f.f\n  EndStructureUnion\n"
                   "  *next.Base\nEndStructure\n");
  os::ProcessOptions make;
  make.program = home + "/compilers/twcompiler";
  make.arguments = {"/QUIET", "/RESIDENT", home + "/residents/base.res", resident};
  make.timeoutMs = kGuardMs;
  const os::ProcessResult made = os::runProcess(make);
  ASSERT_TRUE(made.ok()) << made.output;
  ASSERT_TRUE(Start());
  ASSERT_EQ(Names(model.CompilerStructures, model.StructureCount), (QStringList{"Base", "SCNotification"}));

  // Rows count from 0, so the line "m\" that the member lookup below starts from is row 4.
  OpenSource src("Structure Mine Extends Base\n  own.s\nEndStructure\nDefine m.Mine\nm\\\n");
  // The base's plain fields come without their type while the source's own field keeps its ".s". A
  // pointer to a structure keeps the structure's name, and fields inside the union are indented by
  // four spaces.
  const std::vector<std::string> expected{"kind", "StructureUnion", "    i", "    f", "EndStructureUnion", "*next.Base",
                                          "own.s"};
  EXPECT_EQ(src.members("Mine"), expected);
  // The query must leave the compiler alive and the link free, or the next question could not be
  // asked.
  EXPECT_TRUE(s.CompilerProcess.running());
  EXPECT_FALSE(s.CompilerProcess.inExchange());

  // The union's lines and their indents pass through the member readers like a source's.
  std::string structure;
  SourceItem* m = FindItemAtColumn(src.data, 4, 0);
  ASSERT_NE(m, nullptr);
  AddStructureMemberCandidates(src.data, &src.doc, "", "", m, 4, {}, structure);
  // As candidates the fields lose indent, star and type, and the two union lines are left out
  // because they name no field.
  EXPECT_EQ(completionCandidates().Added(), (QStringList{"kind", "i", "f", "next", "own"}));

  // A busy compiler is not asked: its structure is then unknown.
  s.CompilerBusy = true;
  EXPECT_EQ(src.members("Mine"), std::vector<std::string>{"own.s"});
  s.CompilerBusy = false;
}

TEST_F(EditorMembers, ACompilerThatDoesNotAnswerInTimeIsLeftAndItsLateAnswerNeverTaken) {
  const std::string compilers = dir / "home/compilers";
  os::createFolderChain(compilers);
  // The script lower-cases each request before comparing, so the letter case of the command and of
  // the structure name does not matter. The patterns for single structures contain a real tab,
  // written by C++, because the shell would not turn a backslash and a t into one there.
  const std::string fake = compilers + "/twcompiler";
  // Silent never answers its STRUCTURE; Late answers after the limit; Quick at once. The
  // sleeps hold none of our pipes.
  test::writeBytes(fake,
                   "#!/bin/sh\n"
                   "printf 'STARTING\\t4.00\\tTarnwick 4.00 (Linux - x64)\\nREADY\\n'\n"
                   "while IFS= read -r line; do\n"
                   "  case \"$(printf '%s' \"$line\" | tr A-Z a-z)\" in\n"
                   "    constantlist|interfacelist) printf '0\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    structurelist) printf '3\\nLate\\nQuick\\nSilent\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    \"structure\tsilent\") sleep 30 </dev/null >/dev/null 2>&1 ;;\n"
                   "    \"structure\tlate\") sleep 3 </dev/null >/dev/null 2>&1; printf 'late.l\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    \"structure\tquick\") printf 'quick.l\\nOUTPUT\\tCOMPLETE\\n' ;;\n"
                   "    end) exit 0 ;;\n"
                   "  esac\n"
                   "done\n");
  ::chmod(fake.c_str(), 0755);
  int argc = 0;
  std::unique_ptr<QCoreApplication> app;
  // Posting events needs an application object, and a process may hold only one, so it is made
  // only if the test runner has none. Qt keeps a reference to argc, which is declared before the
  // pointer and therefore outlives the application.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);
  OpenSource src(
      "Structure A Extends Silent\n  a.l\nEndStructure\n"
      "Structure B Extends Late\n  b.l\nEndStructure\n"
      "Structure C Extends Quick\n  c.l\nEndStructure\n");

  ASSERT_TRUE(Start());
  QStringList lines;
  ASSERT_EQ(model.StructureCount, 3);
  // Asked first to show that the exchange works, so that the missing base fields further down come
  // from the time limit and not from a broken fake.
  EXPECT_EQ(src.members("C"), (std::vector<std::string>{"quick.l", "c.l"}));

  // The query waits without dispatching: an event posted before it is still queued after,
  // and is the next thing handled.
  Counter counter;
  // The event must be on the heap, because the queue takes it over and deletes it after delivery.
  QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
  host.steps = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(src.members("A"), std::vector<std::string>{"a.l"});
  // The bound lies below the 30 seconds that the fake sleeps, so it holds only if the query gave
  // up by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "a hang guard";
  EXPECT_EQ(host.steps, 0);
  EXPECT_EQ(counter.events, 0);
  QCoreApplication::sendPostedEvents(&counter);
  EXPECT_EQ(counter.events, 1);
  EXPECT_FALSE(s.CompilerProcess.running()) << "a compiler out of step is ended";
  // Nothing is sent to no process: not ready until the quiet restart after the event.
  EXPECT_FALSE(s.CompilerReady);
  EXPECT_FALSE(QueryCompilerMembers(s, 10, "Quick", lines));
  // The restart was put off and waits in the host's list. Calling the entry plays the part of the
  // event loop, and the loading hook runs again with the new compiler.
  ASSERT_EQ(host.later.size(), 1u);
  host.later[0]();
  host.later.clear();
  EXPECT_TRUE(s.CompilerReady);
  EXPECT_TRUE(s.CompilerProcess.running());
  EXPECT_TRUE(QueryCompilerMembers(s, 10, "Quick", lines));

  // Started again: the late answer of B's base comes while C's base is asked, and is not
  // taken for it.
  ASSERT_TRUE(Start());
  EXPECT_EQ(src.members("B"), std::vector<std::string>{"b.l"});
  const std::vector<std::string> c = src.members("C");
  // Only the last field is pinned below. Whether "quick.l" is there depends on the compiler being
  // up again after the lookup of B, and the test leaves that open.
  EXPECT_EQ(std::count(c.begin(), c.end(), "late.l"), 0);
  EXPECT_EQ(c.back(), "c.l");
}

}  // namespace
}  // namespace tw::ide
