/*
 * Checks the project format from parsing through saving, plus path helpers, version rules and the
 * links between project files and open sources. Most reader and writer tests go round in memory: a
 * string is parsed into an element tree, the tree fills a state and its targets, and those are
 * built back into a string under a fixed clock, so that two saves can be compared byte for byte.
 * Other tests run outside programs: a dump tool on fixture files, xmllint as a second reader, and
 * a child process that is killed while it saves. The link tests work on global lists of project
 * files and sources, which their fixture resets around each test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <random>
#include <regex>

#include "compiletarget.h"
#include "os/files.h"
#include "os/process.h"
#include "project.h"
#include "projectio.h"
#include "projectpaths.h"
#include "sourcefile.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

// POSIX leaves this declaration to the program. The kill test hands it to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace tw::ide {
namespace {

using Targets = std::vector<std::unique_ptr<CompileTarget>>;

// Standard error is merged into the output, so a failed expectation can print the tool's own
// message. The price is that a warning on standard error also ends up in the text that tests
// compare.
os::ProcessResult run(const std::string& program, const std::vector<std::string>& arguments) {
  os::ProcessOptions o;
  o.program = program;
  o.arguments = arguments;
  o.errorOutput = os::ErrorOutput::Merged;
  return os::runProcess(o);
}

// The text ends in "</project>" and a newline, 11 bytes in all. The size limit test counts on that
// number to put its padding before the end tag, so a change here must be carried over there.
std::string document(const std::string& sections, const std::string& rootAttributes = "version=\"1.0\"") {
  return "<?xml version=\"1.0\"?>\n<project xmlns=\"urn:tarnwick:project\" " + rootAttributes + ">" + sections +
         "</project>\n";
}

// Name and body go in unescaped, so a caller can pass nested elements and must escape special
// characters itself.
std::string section(const std::string& name, const std::string& body) {
  return "<section name=\"" + name + "\">" + body + "</section>";
}

// The targets are held by unique_ptr, so a Loaded can be moved but not copied.
struct Loaded {
  ProjectState state;
  Targets targets;
};

// Returns null when the parser refuses the bytes. The project path is just a name here; it makes
// relative names resolve against /p/, so "a.tw" is expected as "/p/a.tw".
std::unique_ptr<Loaded> load(const std::string& bytes) {
  const auto root = ParseProjectDocument(bytes);
  if (!root) return nullptr;
  auto l = std::make_unique<Loaded>();
  ReadProject(*root, "/p/demo.twp", {}, l->state, l->targets);
  return l;
}

// Time, user, host and creator are pinned because a save may write them; with live values two
// saves of one state could differ. 1797543000 is 2026-12-17 21:30 UTC, the same moment the
// lastOpenDate case reads.
ProjectWriteContext fixedContext() {
  ProjectWriteContext c;
  c.clock = [] { return qint64(1797543000); };
  c.user = "ann";
  c.host = "box";
  c.creator = "Tarnwick 4.00 (Linux - x64)";
  return c;
}

// Takes the state as const and returns the text without touching the disk, so a test can save,
// load and save again and compare the strings.
std::string save(const Loaded& l) { return BuildProjectDocument(l.state, l.targets, fixedContext()); }

// --- version ---------------------------------------------------------------------------------

struct Recorder : ProjectMessages {
  // Each kind of message has its own list, so a test can tell a question from an error or a
  // console line and also see that nothing was said.
  std::vector<std::string> asked, errors, console;
  // The default is yes, so a case that asks and still expects false was refused for another reason
  // than the answer.
  bool answer = true;
  bool AskYesNo(const QString&, const QString& text) override {
    asked.push_back(text.toStdString());
    return answer;
  }
  void ShowError(const QString&, const QString& text) override { errors.push_back(text.toStdString()); }
  void PrintConsole(const QString& text) override { console.push_back(text.toStdString()); }
};

// One row gives the root's attributes and the mode, and then the expected result with the expected
// start of each kind of message. An empty string means that no message of that kind may come.
struct VersionCase {
  const char* name;
  const char* rootAttributes;
  bool buildMode;
  bool result;
  const char* asked;  // the heading's first words, or "" for no question
  const char* error;
  const char* console;
};

class Version : public testing::TestWithParam<VersionCase> {};

// Runs one row through the version check and compares all three message lists, so a message sent
// by the wrong way fails even when the result is right.
TEST_P(Version, AsksOrRefusesByTheNumbers) {
  const VersionCase& c = GetParam();
  const auto root = ParseProjectDocument(document("", c.rootAttributes));
  ASSERT_TRUE(root);
  Recorder r;
  EXPECT_EQ(CheckProjectVersion("/p/x.twp", *root, r, c.buildMode), c.result);
  // An ASSERT inside the lambda leaves the lambda and not the test, so the remaining lists are
  // still checked after one fails.
  auto check = [](const std::vector<std::string>& got, const char* want) {
    if (!*want) {
      EXPECT_TRUE(got.empty());
      return;
    }
    ASSERT_EQ(got.size(), 1u);
    // rfind with position 0 can match at the start only, which makes this a prefix test; the rest
    // of the text may change freely.
    EXPECT_EQ(got[0].rfind(want, 0), 0u) << got[0];
  };
  check(r.asked, c.asked);
  check(r.errors, c.error);
  check(r.console, c.console);
  // The closing question belongs to the yes/no message alone, so rows without a question skip it.
  if (!r.asked.empty()) {
    EXPECT_NE(r.asked[0].find("Do you want to load it anyway?"), std::string::npos);
  }
}

// The numbers are compared as hundredths against 100. "1.1" gives 110 and asks, also with a
// minversion of 100, but a minversion of 150 is above 100 and refuses without asking. A missing
// version counts as lower. In build mode nobody can answer, so even the low version is refused,
// with the text on the console. The row names become test names and must stay letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Version,
    testing::Values(VersionCase{"current", "version=\"1.0\"", false, true, "", "", ""},
                    VersionCase{"low", "version=\"0.9\"", false, true, "The version number of the project file is lower", "", ""},
                    // the integer part of 100.5
                    VersionCase{"thousandths", "version=\"1.005\"", false, true, "", "", ""},
                    VersionCase{"high", "version=\"1.1\"", false, true, "The version number of the project file is higher", "", ""},
                    VersionCase{"highWithMin", "version=\"1.1\" minversion=\"1.0\"", false, true,
                                "The version number of the project file is higher", "", ""},
                    VersionCase{"tooHigh", "version=\"2.0\" minversion=\"1.5\"", false, false, "",
                                "Project files with this version cannot be loaded.", ""},
                    VersionCase{"missing", "creator=\"x\"", false, true, "The version number of the project file is lower", "", ""},
                    VersionCase{"buildLow", "version=\"0.9\"", true, false, "", "", "The version number of the project file is lower"},
                    VersionCase{"buildTooHigh", "version=\"2.0\" minversion=\"1.5\"", true, false, "", "",
                                "Project files with this version cannot be loaded."}),
    [](const auto& info) { return std::string(info.param.name); });

// The number is the version times 100, cut and not rounded: "1.005" gives 100, not 101.
TEST(VersionNumber, ComesFromTheDecimalDigits) {
  EXPECT_EQ(ProjectVersionNumber("1.15"), 115);  // a double would give 114
  EXPECT_EQ(ProjectVersionNumber("1.005"), 100);
  // A leading blank is skipped, and a version without a decimal point still counts in hundredths.
  EXPECT_EQ(ProjectVersionNumber(" 2"), 200);
  EXPECT_EQ(ProjectVersionNumber("abc"), 0);
  // The exponent is honoured: 1e1 is 10, and 10 times 100 is 1000.
  EXPECT_EQ(ProjectVersionNumber("1e1"), 1000);
}

// Same version as the "low" row, which loads with a yes, so here the answer alone turns the result
// to false. As a plain TEST it runs under "Version", while the rows run under "Cases/Version"; a
// test filter must name both.
TEST(Version, TheNoAnswerRefuses) {
  const auto root = ParseProjectDocument(document("", "version=\"0.9\""));
  Recorder r;
  r.answer = false;
  EXPECT_FALSE(CheckProjectVersion("/p/x.twp", *root, r, false));
}

// --- reader ----------------------------------------------------------------------------------

std::string target(const std::string& body, const std::string& attributes = "name=\"t\" enabled=\"1\" default=\"1\"") {
  // Wraps the body in a targets section of its own, so a case that needs two targets in one
  // section cannot get them by calling this twice.
  return section("targets", "<target " + attributes + ">" + body + "</target>");
}

// The check gets the loaded result and holds the expectations of its row, so each row can look at
// different fields.
struct ReaderCase {
  const char* name;
  std::string xml;
  std::function<void(const Loaded&)> check;
};

class Reader : public testing::TestWithParam<ReaderCase> {};

// A document that does not parse stops here, before the check could reach through a null pointer.
TEST_P(Reader, ReadsTheValues) {
  const auto l = load(GetParam().xml);
  ASSERT_TRUE(l);
  GetParam().check(*l);
}

// The values are numbered v0, v1 and so on, so a test can tell which elements were kept and not
// just how many.
std::string repeated(const std::string& element, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<" + element + " value=\"v" + std::to_string(i) + "\" enable=\"1\"/>";
  return s;
}

// Each row isolates one reading rule. The row "sectionAboveTheVersion" expects no files at all:
// its first section asks for 1.01, which is above 1.0, and the second files section does not step
// in for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reader,
    testing::Values(
        ReaderCase{"closefilesMissing", document(section("config", "<options openmode=\"1\"/>")),
                   [](const Loaded& l) {
                     // The options element is there but has no closefiles and no name, so these
                     // are the defaults for missing attributes: 1 and "New Project". OpenMode
                     // shows that the element itself was read.
                     EXPECT_EQ(l.state.CloseFiles, 1);
                     EXPECT_EQ(l.state.OpenMode, 1);
                     EXPECT_EQ(l.state.ProjectName, "New Project");
                   }},
        ReaderCase{"logShowMissing", document(section("data", "<log/>")), [](const Loaded& l) { EXPECT_EQ(l.state.ShowLog, 1); }},
        ReaderCase{"noConfig",
                   document(section("files", "<file name=\"a.tw\"/><file name=\"b.txt\"/>")),
                   [](const Loaded& l) {
                     // Without a config element a file gets defaults, and the scan flag depends on
                     // the name: on for a.tw, off for b.txt.
                     ASSERT_EQ(l.state.ProjectFiles.size(), 2u);
                     const ProjectFile &a = *l.state.ProjectFiles[0], &b = *l.state.ProjectFiles[1];
                     EXPECT_EQ(a.FileName, "/p/a.tw");
                     EXPECT_EQ(a.AutoScan, 1);
                     EXPECT_EQ(b.AutoScan, 0);
                     for (const ProjectFile* f : {&a, &b}) {
                       // 999 is the place of a file that has no tab of its own; the tab recording
                       // test below expects the same number for a closed file.
                       EXPECT_EQ(f->SortIndex, 999);
                       EXPECT_EQ(f->ShowPanel, 1);
                       EXPECT_EQ(f->ShowWarning, 1);
                       EXPECT_EQ(f->AutoLoad, 0);
                     }
                   }},
        ReaderCase{"configTakesZeroForMissingFlags",
                   document(section("files", "<file name=\"a.tw\"><config/><fingerprint md5=\"ABC\"/></file>")),
                   [](const Loaded& l) {
                     const ProjectFile& f = *l.state.ProjectFiles[0];
                     // An empty config element switches the rule: flags missing from it read as 0
                     // and not as the defaults of the row above. The four values are added up to
                     // check them in one line.
                     EXPECT_EQ(f.AutoScan + f.ShowPanel + f.ShowWarning + f.SortIndex, 0);
                     // Fingerprints are folded to lower case on reading, so "ABC" becomes "abc".
                     EXPECT_EQ(f.Md5, "abc");
                   }},
        ReaderCase{"sortIndexOrder",
                   document(section("files",
                                    "<file name=\"w\"><config sortindex=\"3\"/></file><file name=\"x\"><config sortindex=\"999\"/></file>"
                                    "<file name=\"y\"><config sortindex=\"1\"/></file><file name=\"z\"><config sortindex=\"999\"/></file>")),
                   [](const Loaded& l) {
                     // The files are ordered by sort index, 1 before 3 before 999. The two with
                     // 999 keep the order of the document, x before z, so the sort has to be
                     // stable.
                     QStringList names;
                     for (const auto& f : l.state.ProjectFiles) names << f->FileName;
                     EXPECT_EQ(names, (QStringList{"/p/y", "/p/w", "/p/x", "/p/z"}));
                   }},
        ReaderCase{"surplusResourcesAndConstants",
                   document(target("<resources>" + repeated("resource", 21) + "</resources><constants>" +
                                   repeated("constant", 33) + "</constants>")),
                   [](const Loaded& l) {
                     // 21 resources and 33 constants are one more than is kept. The surplus one at
                     // the end is dropped: the last resource is v19, the twentieth, and the last
                     // constant has index 31.
                     EXPECT_EQ(l.targets[0]->ResourceCount, 20);
                     EXPECT_EQ(l.targets[0]->Resources[19], "v19");
                     EXPECT_EQ(l.targets[0]->ConstantCount, 32);
                     EXPECT_EQ(l.targets[0]->ConstantEnabled[31], 1);
                   }},
        ReaderCase{"keywordsAsTheyStand",
                   document(target("<format exe=\"Console\" cpu=\"3\"/><temporaryexe value=\"SOURCE\"/>"
                                   "<debugger custom=\"1\" type=\"console \"/><warnings custom=\"1\" type=\"ignore\"/>")),
                   [](const Loaded& l) {
                     const CompileTarget& t = *l.targets[0];
                     EXPECT_EQ(t.ExecutableFormat, 0);
                     EXPECT_EQ(t.CPU, 3);
                     // The keyword is written in capitals here and still takes effect.
                     EXPECT_EQ(t.CompileSourceDirectory, 1);
                     EXPECT_EQ(t.DebuggerType, 1);  // untrimmed: not "console"
                     EXPECT_EQ(t.WarningMode, 0);
                   }},
        ReaderCase{"orientations",
                   document(target("<export iosapporientation=\" -$1F\" androidapporientation=\"%101x\" androidappcode=\"abc\"/>") +
                            section("targets", "")),
                   [](const Loaded& l) {
                     // Numbers follow Basic notation: a leading blank is skipped, "$" starts a
                     // hexadecimal number and the sign stands before it, so " -$1F" is -31.
                     EXPECT_EQ(l.targets[0]->iOSAppOrientation, -31);
                     // "%" starts a binary number and reading stops at the first character that is
                     // no digit of it: "%101x" is 101 in binary, which is 5.
                     EXPECT_EQ(l.targets[0]->AndroidAppOrientation, 5);
                     // Text without a leading digit reads as 0. The empty second targets section
                     // in this document must not wipe the target of the first.
                     EXPECT_EQ(l.targets[0]->AndroidAppCode, 0);
                   }},
        ReaderCase{"orientationWithoutDigits", document(target("<export iosapporientation=\"abc\"/>")),
                   [](const Loaded& l) { EXPECT_EQ(l.targets[0]->iOSAppOrientation, 0); }},
        ReaderCase{"twoFilesSections",
                   document(section("files", "<file name=\"first.tw\"/>") + section("files", "<file name=\"second.tw\"/>")),
                   [](const Loaded& l) {
                     // The first section of a name is the one that is read. The second is not
                     // merged into it but put aside as a kept section, so a save can write it
                     // back.
                     ASSERT_EQ(l.state.ProjectFiles.size(), 1u);
                     EXPECT_EQ(l.state.ProjectFiles[0]->FileName, "/p/first.tw");
                     EXPECT_EQ(l.state.KeptSections.size(), 1u);
                   }},
        ReaderCase{"sectionAboveTheVersion",
                   document("<section name=\"files\" minversion=\"1.01\"><file name=\"a.tw\"/></section>" +
                            section("files", "<file name=\"b.tw\"/>")),
                   [](const Loaded& l) { EXPECT_TRUE(l.state.ProjectFiles.empty()); }},
        ReaderCase{"stringsLoseLineBreaksAndBlanks",
                   document(section("config", "<options name=\" A&#13;&#10;B \"/><comment>\r\n\r\n  one  \r\n two\r\n\r\n</comment>")),
                   [](const Loaded& l) {
                     // The character references put real line breaks into the attribute, where XML
                     // would turn raw ones into blanks. The reader drops both breaks and the outer
                     // blanks, so " A", break, "B " becomes "AB".
                     EXPECT_EQ(l.state.ProjectName, "AB");
                     // Comments keep their inner line breaks: empty lines at both ends go, each
                     // line loses its outer blanks, and the lines are joined with \r\n.
                     EXPECT_EQ(l.state.ProjectComment, "one\r\ntwo");
                   }},
        ReaderCase{"backslashPathsAndRelativeNames",
                   document(section("data", "<explorer view=\"src\\sub\\\"/>") + section("files", "<file name=\"..\\x\\a.tw\"/>") +
                            target("<inputfile value=\"src\\main.tw\"/><executable value=\"bin\\run\"/>"
                                   "<export webappicon=\"img\\i.png\"/><options optimizejs=\"1\"/>")),
                   [](const Loaded& l) {
                     // Backslashes become slashes before the path is resolved, so "src\sub\" ends
                     // as "/p/src/sub/" with its closing slash.
                     EXPECT_EQ(l.state.ExplorerPath, "/p/src/sub/");
                     // The ".." is resolved against /p/ and cancels the p, which leaves "/x/a.tw".
                     EXPECT_EQ(l.state.ProjectFiles[0]->FileName, "/x/a.tw");
                     EXPECT_EQ(l.targets[0]->FileName, "/p/src/main.tw");
                     EXPECT_EQ(l.targets[0]->Executable, "/p/bin/run");
                     // Unlike the paths above, the icon stays relative; just its backslash is
                     // turned.
                     EXPECT_EQ(l.targets[0]->WebAppIcon, "img/i.png");
                     // The attribute optimizejs is accepted and fills the Optimizer field.
                     EXPECT_EQ(l.targets[0]->Optimizer, 1);
                     EXPECT_EQ(l.targets[0]->IsProject, 1);
                     // The document gives no ID, so the reader has to hand one out; its value is
                     // left open, but 0 is not allowed.
                     EXPECT_NE(l.targets[0]->ID, 0);
                   }},
        ReaderCase{"lastOpenDate", document(section("data", "<lastopen date=\"2026-12-17 21:30\" user=\"u\" host=\"h\"/>")),
                   [](const Loaded& l) {
                     // The date text is taken as UTC whatever the time zone of the machine: 20804
                     // whole days and 77400 seconds, which is 21:30.
                     EXPECT_EQ(l.state.LastOpenDate, 1797543000);
                     EXPECT_EQ(l.state.LastOpenUser, "u");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, RefusesWhatIsNoProject) {
  // In order: a foreign namespace, no namespace, a misspelt root, a missing end tag, plain text
  // and nothing at all. The last three are not well-formed XML, while the first three are and fail
  // on the root alone.
  for (const std::string& bytes :
       {std::string("<project xmlns=\"urn:other\" version=\"1.0\"/>"), std::string("<project version=\"1.0\"/>"),
        std::string("<projekt xmlns=\"urn:tarnwick:project\"/>"), std::string("<project xmlns=\"urn:tarnwick:project\">"),
        std::string("not xml"), std::string("")})
    EXPECT_FALSE(ParseProjectDocument(bytes)) << bytes;
  // a prefix naming the project namespace is the same root
  EXPECT_TRUE(ParseProjectDocument("<p:project xmlns:p=\"urn:tarnwick:project\"/>"));
}

// Two demands on the parser: text from outside the document must not get into a project, and very
// deep nesting must end in a refusal instead of a crash.
TEST(Reader, FetchesNoExternalEntityAndBoundsTheNesting) {
  test::TempFolder dir;
  test::writeBytes(dir / "secret", "SECRET");
  const std::string external = "<!DOCTYPE project [<!ENTITY e SYSTEM \"file://" + dir.path() +
                               "/secret\">]><project xmlns=\"urn:tarnwick:project\"><section name=\"config\"><comment>&e;</comment></section></project>";
  // Both outcomes are accepted, a refused document or one loaded without the entity's text. The
  // named file does exist, so fetching it would show up as SECRET in the comment.
  if (const auto l = load(external)) {
    EXPECT_EQ(l->state.ProjectComment.indexOf("SECRET"), -1);
  }
  // A reader that recursed once for each level could run out of stack at this depth, which would
  // end the whole test program.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_FALSE(ParseProjectDocument(document(deep)));
}

TEST(Reader, RecognisesProjectFilesOnDisk) {
  test::TempFolder dir;
  test::writeBytes(dir / "a.twp", document(section("config", "<options name=\"Named\"/>")));
  test::writeBytes(dir / "A.TWP", document(""));
  // b.xml holds a valid project, so its name alone refuses it; c.twp has the right name, but its
  // root lacks the namespace. Both tests have to pass, and the suffix counts without regard to
  // case.
  test::writeBytes(dir / "b.xml", document(""));
  test::writeBytes(dir / "c.twp", "<project/>");
  ASSERT_EQ(mkfifo((dir / "fifo.twp").c_str(), 0600), 0);
  EXPECT_TRUE(IsProjectFile(QString::fromStdString(dir / "a.twp")));
  EXPECT_TRUE(IsProjectFile(QString::fromStdString(dir / "A.TWP")));
  EXPECT_FALSE(IsProjectFile(QString::fromStdString(dir / "b.xml")));
  EXPECT_FALSE(IsProjectFile(QString::fromStdString(dir / "c.twp")));
  EXPECT_FALSE(IsProjectFile(QString::fromStdString(dir / "fifo.twp")));  // a FIFO would hang the read
  EXPECT_FALSE(IsProjectFile(QString::fromStdString(dir / "missing.twp")));
  EXPECT_EQ(ReadProjectName(QString::fromStdString(dir / "a.twp")), "Named");
  EXPECT_EQ(ReadProjectName(QString::fromStdString(dir / "fifo.twp")), "");
  // A device that never ends would keep a plain read going forever, so it has to be turned away
  // before its content is read.
  EXPECT_EQ(ReadProjectName("/dev/zero"), "");
  // the size limit holds for both
  std::string big = document(section("config", "<options name=\"Big\"/>"));
  // The blanks go in front of the 11 bytes of "</project>" and the newline, so the document stays
  // well-formed and size is the one thing that can refuse it.
  big.insert(big.size() - 11, std::string(10485760 - big.size(), ' '));
  ASSERT_EQ(big.size(), 10485760u);
  test::writeBytes(dir / "big.twp", big);
  // 10485760 bytes, 10 times 1024 times 1024, is already too much; the limit is exclusive.
  EXPECT_FALSE(IsProjectFile(QString::fromStdString(dir / "big.twp")));
  EXPECT_EQ(ReadProjectName(QString::fromStdString(dir / "big.twp")), "");
  // Takes out the last blank before the end tag. With 10485759 bytes the same document is
  // accepted.
  big.erase(big.size() - 12, 1);
  test::writeBytes(dir / "big.twp", big);
  EXPECT_TRUE(IsProjectFile(QString::fromStdString(dir / "big.twp")));
  EXPECT_EQ(ReadProjectName(QString::fromStdString(dir / "big.twp")), "Big");
  // a changed file is read again
  test::writeBytes(dir / "a.twp", document(section("config", "<options name=\"Renamed in the same second, longer\"/>")));
  // The name of this path was already asked for above, so an answer remembered from then would
  // show here as "Named".
  EXPECT_EQ(ReadProjectName(QString::fromStdString(dir / "a.twp")), "Renamed in the same second, longer");
}

// --- writer ----------------------------------------------------------------------------------

std::shared_ptr<XmlElement> savedRoot(const Loaded& l) { return ParseXmlDocument(save(l)); }

// The result points into the tree, so the caller must keep the root alive while using it. The
// section is not checked for null; call this on a save that has a target.
const XmlElement* firstTarget(const XmlElement& root) {
  return FindProjectSection(root, "targets")->child(kProjectNamespace, "target");
}

// Gives local names without their namespaces, in document order, so the tests can check order and
// completeness in one comparison.
QStringList childNames(const XmlElement& e) {
  QStringList n;
  for (const auto& c : e.children) n << c->local;
  return n;
}

QStringList attributeNames(const XmlElement& e) {
  QStringList n;
  for (const auto& a : e.attributes) n << a.first;
  return n;
}

// Starts from a default target and lets the caller change it, so whatever appears beyond the
// minimal output comes from the fields that fill sets.
Loaded withTarget(const std::function<void(CompileTarget&)>& fill) {
  Loaded l;
  l.state.ProjectFileName = "/p/demo.twp";
  l.targets.push_back(std::make_unique<CompileTarget>());
  fill(*l.targets.back());
  return l;
}

// Pins what is written for a target with nothing set. The other writer tests build on it: what
// they find beyond these children and attributes was caused by their own fields.
TEST(Writer, AMinimalTargetHasTheFourChildren) {
  const auto root = savedRoot(withTarget([](CompileTarget&) {}));
  const XmlElement* t = firstTarget(*root);
  EXPECT_EQ(childNames(*t), (QStringList{"inputfile", "outputfile", "options", "export"}));
  EXPECT_EQ(attributeNames(*t->child(kProjectNamespace, "options")),
            (QStringList{"optimizer", "webserveraddress", "windowtheme", "gadgettheme"}));
  // The export element writes all its attributes even when they hold defaults. A new export
  // setting changes this count.
  EXPECT_EQ(t->child(kProjectNamespace, "export")->attributes.size(), 41u);
}

TEST(Writer, OnlyFieldFiveGivesOneChild) {
  const auto root = savedRoot(withTarget([](CompileTarget& t) { t.VersionField[5] = "x"; }));
  const XmlElement* info = firstTarget(*root)->child(kProjectNamespace, "versioninfo");
  ASSERT_TRUE(info);
  // One filled field is enough for the versioninfo element, even while the version information is
  // switched off, so the text is not lost on saving.
  EXPECT_EQ(info->attributeOr("enable"), "0");
  EXPECT_EQ(childNames(*info), QStringList{"field5"});
}

TEST(Writer, OptionFlagsOnlyWhenSetAndInOrder) {
  // The flags are set in another order than they are written in, which shows that the output order
  // is the writer's own: asm, unicode, debug, and then the four attributes that are there in any
  // case.
  const auto root = savedRoot(withTarget([](CompileTarget& t) { t.EnableDebugger = t.EnableAsm = t.EnableUnicode = 1; }));
  EXPECT_EQ(attributeNames(*firstTarget(*root)->child(kProjectNamespace, "options")),
            (QStringList{"asm", "unicode", "debug", "optimizer", "webserveraddress", "windowtheme", "gadgettheme"}));
}

TEST(Writer, FingerprintOnlyWithWarnAndPanelStateOnlyWithPanel) {
  Loaded l;
  l.state.ProjectFileName = "/p/demo.twp";
  // The first file has both switches off, the second both on, and both carry a panel state, so the
  // switches alone decide what is written.
  for (int warn : {0, 1}) {
    auto f = std::make_unique<ProjectFile>();
    f->FileName = "/p/a.tw";
    f->ShowWarning = warn;
    f->ShowPanel = warn;
    f->PanelState = "+";
    l.state.ProjectFiles.push_back(std::move(f));
  }
  const auto root = savedRoot(l);
  const XmlElement* files = FindProjectSection(*root, "files");
  ASSERT_EQ(files->children.size(), 2u);
  EXPECT_EQ(childNames(*files->children[0]), QStringList{"config"});
  EXPECT_EQ(childNames(*files->children[1]), (QStringList{"config", "fingerprint"}));
  // The state "+" is set on this file too, but it is left out because the file is not shown in the
  // panel.
  EXPECT_FALSE(files->children[0]->child(kProjectNamespace, "config")->attribute("panelstate"));
  const XmlElement* config = FindProjectSection(*root, "config");
  EXPECT_EQ(childNames(*config), QStringList{"options"});  // no comment, no build window
}

TEST(Writer, OnlyRegularFilesAreFingerprinted) {
  test::TempFolder dir;
  ASSERT_EQ(mkfifo((dir / "fifo.tw").c_str(), 0600), 0);
  test::writeBytes(dir / "a.tw", "abc");
  Loaded l;
  l.state.ProjectFileName = QString::fromStdString(dir / "p.twp");
  // The FIFO comes first, so a writer that opened it would hang before reaching the regular file.
  for (const char* name : {"fifo.tw", "a.tw", "missing.tw"}) {
    auto f = std::make_unique<ProjectFile>();
    f->FileName = QString::fromStdString(dir / name);
    f->ShowWarning = 1;
    l.state.ProjectFiles.push_back(std::move(f));
  }
  const auto back = load(save(l));  // a FIFO would never end the hash
  ASSERT_TRUE(back);
  // A file that cannot be fingerprinted still keeps its entry, with an empty value, so the three
  // indexes match the order in which the files were added.
  EXPECT_EQ(back->state.ProjectFiles[0]->Md5, "");
  // This is the MD5 of the three bytes "abc" written above.
  EXPECT_EQ(back->state.ProjectFiles[1]->Md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(back->state.ProjectFiles[2]->Md5, "");
}

TEST(Writer, HardValuesComeBackThroughAnyReader) {
  Loaded l;
  l.state.ProjectFileName = "/p/demo.twp";
  l.state.ProjectName = "a & b < c > \"d\" 'e'";
  // The break is \r\n. XML turns a raw one into \n on reading, so the comparison below shows that
  // the pair is restored.
  l.state.ProjectComment = "line one &\r\nline <two>";
  l.state.LastOpenUser = "x";
  l.targets.push_back(std::make_unique<CompileTarget>());
  // XML turns a raw tab in an attribute into a blank, so it comes back as a tab only if it was
  // written as a character reference.
  l.targets[0]->Name = "tab\there";
  // The sequence "]]>" may not stand raw in XML text and would end a CDATA section early.
  l.targets[0]->Watchlist = "a]]>b";
  const std::string bytes = save(l);
  const auto back = load(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->state.ProjectName, l.state.ProjectName);
  EXPECT_EQ(back->state.ProjectComment, l.state.ProjectComment);
  EXPECT_EQ(back->targets[0]->Name, "tab\there");
  EXPECT_EQ(back->targets[0]->Watchlist, "a]]>b");
  // Saving what was read gives the same bytes, so opening and saving a project again does not
  // change it by itself.
  EXPECT_EQ(save(*back), bytes);
  test::TempFolder dir;
  test::writeBytes(dir / "p.twp", bytes);
  // A parser that shares no code with the writer reads the name back, which catches errors that
  // writer and reader would make alike. local-name() is needed because the elements are in a
  // namespace.
  const auto lint = run("xmllint", {"--xpath", "string(//*[local-name()='options']/@name)", dir / "p.twp"});
  EXPECT_TRUE(lint.ok()) << lint.output;
  EXPECT_EQ(lint.output, l.state.ProjectName.toStdString() + "\n");
}

// Stands in for the tree: items are given as level, expanded flag and file, and the refresh calls
// are counted.
struct PanelFake : ProjectPanel {
  std::vector<PanelItem> items;
  int refreshed = 0;
  void RefreshProjectPanel() override { ++refreshed; }
  std::vector<PanelItem> Items() override { return items; }
};

TEST(Writer, PanelStatesFollowTheTreeAndStayWithoutAPanel) {
  ProjectFile a, b, c;
  a.PanelState = b.PanelState = c.PanelState = "kept";
  // Without a panel there is nothing to read the states from, so the stored ones must survive
  // instead of being emptied.
  StoreProjectPanelStates(nullptr);
  EXPECT_EQ(a.PanelState, "kept");
  PanelFake panel;
  // root(+) / folder(-) / a ; root / b ; second root(-) / c
  panel.items = {{0, true, nullptr}, {1, false, nullptr}, {2, false, &a}, {1, false, &b}, {0, false, nullptr}, {1, false, &c}};
  StoreProjectPanelStates(&panel);
  EXPECT_EQ(panel.refreshed, 1);
  // A state holds one sign for each folder above the file, outermost first, "+" for expanded and
  // "-" for collapsed. File a is at level 2 below an open root and a closed folder, so "+-".
  EXPECT_EQ(a.PanelState, "+-");
  // File b is back at level 1, so the sign of the closed folder before it must be dropped again.
  EXPECT_EQ(b.PanelState, "+");
  EXPECT_EQ(c.PanelState, "-");
}

TEST(Writer, AFailedSaveKeepsTheOldFileAndSaysSo) {
  test::TempFolder dir;
  const std::string file = dir / "ro/p.twp";
  ASSERT_TRUE(os::createFolderChain(dir / "ro"));
  test::writeBytes(file, "old");
  Loaded l = withTarget([](CompileTarget&) {});
  l.state.ProjectFileName = QString::fromStdString(dir / "missing/p.twp");
  Recorder r;
  // The folder does not exist, so the save fails; the last argument is true and the error is
  // shown.
  EXPECT_FALSE(SaveProject(l.state, l.targets, fixedContext(), nullptr, &r, true));
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "The project file cannot be saved to disk.");
  l.state.ProjectFileName = QString::fromStdString(file);
  // Root may write in spite of the permission bits, so as root this step would not fail and is
  // left out.
  if (geteuid() != 0) {
    // Takes write permission from the folder, not from the file. Expecting a failure therefore
    // means that a save has to create or rename an entry in the folder and must not simply write
    // over the old file.
    chmod((dir / "ro").c_str(), 0500);
    EXPECT_FALSE(SaveProject(l.state, l.targets, fixedContext(), nullptr, &r, false));
    EXPECT_EQ(test::readBytes(file), "old");
    // Gives the permission back for the save below and for the removal of the folder at the end.
    chmod((dir / "ro").c_str(), 0700);
  }
  EXPECT_TRUE(SaveProject(l.state, l.targets, fixedContext(), nullptr, &r, true));
  // Still the one error from the start: the failed save with false stayed silent, and the good one
  // has nothing to report.
  EXPECT_EQ(r.errors.size(), 1u);
}

// --- the file as users keep it ---------------------------------------------------------------

const std::string kFixtures = TW_PROJECTS_DIR;

// Runs the dump tool as its own process, so these tests also cover its command line.
os::ProcessResult projectdump(const std::vector<std::string>& arguments) {
  return run(TW_PROJECTDUMP, arguments);
}

// One fixture is in the form the program writes, the other holds foreign content. A change to the
// dump format needs new golden files for both.
TEST(ProjectFiles, DumpsMatchTheGoldens) {
  for (const char* name : {"written", "foreign"}) {
    const auto r = projectdump({"dump", kFixtures + "/" + name + ".twp"});
    ASSERT_TRUE(r.ok()) << r.output;
    EXPECT_EQ(r.output, test::readBytes(kFixtures + "/" + name + ".dump")) << name;
  }
}

// Clock, user and host are the values of fixedContext. They must also match those inside
// written.twp, or the byte comparison below fails.
std::vector<std::string> saveArguments(const std::string& in, const std::string& out) {
  return {"save", in, out, "--clock", "1797543000", "--user", "ann", "--host", "box"};
}

// Guards the written form as a whole: any change in order, indentation or defaults shows up here
// and needs a new fixture.
TEST(ProjectFiles, AWrittenFileSavesToItsOwnBytes) {
  test::TempFolder dir;
  const auto r = projectdump(saveArguments(kFixtures + "/written.twp", dir / "out.twp"));
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(test::readBytes(dir / "out.twp"), test::readBytes(kFixtures + "/written.twp"));
}

// A failure comes back as text instead of a value, so the caller's comparison fails and prints the
// reason. One newline at the end is cut, because xmllint adds it after the result.
std::string xpath(const std::string& file, const std::string& expression) {
  const auto r = run("xmllint", {"--xpath", expression, file});
  if (!r.ok()) return "(xmllint failed: " + r.output + ")";
  return r.output.ends_with('\n') ? r.output.substr(0, r.output.size() - 1) : r.output;
}

TEST(ProjectFiles, AForeignFileKeepsWhatTheIdeDoesNotKnow) {
  test::TempFolder dir;
  // the fixture's files lie beside it
  test::writeBytes(dir / "foreign.twp", test::readBytes(kFixtures + "/foreign.twp"));
  // Saves twice, the second time from the first result. The first save may bring the foreign file
  // into the program's own form; the second must find nothing left to change.
  ASSERT_TRUE(projectdump(saveArguments(dir / "foreign.twp", dir / "once.twp")).ok());
  ASSERT_TRUE(projectdump(saveArguments(dir / "once.twp", dir / "twice.twp")).ok());
  const std::string once = test::readBytes(dir / "once.twp");
  EXPECT_EQ(test::readBytes(dir / "twice.twp"), once);
  EXPECT_EQ(once.find('\r'), std::string::npos);
  EXPECT_EQ(once.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project xmlns=\"urn:tarnwick:project\" version=\"1.0\"", 0), 0u);
  const std::string f = dir / "once.twp";
  auto count = [&](const std::string& e) { return xpath(f, "count(" + e + ")"); };
  // In XPath 1.0 a bare element name matches no namespace, so the steps compare local-name()
  // instead. Attributes without a prefix are in no namespace and can be named directly.
  const std::string p = "/*[local-name()='project']";
  const std::string sec = p + "/*[local-name()='section']";
  // unknown attributes after the known ones
  EXPECT_EQ(xpath(f, "string(" + p + "/@*[local-name()='stamp'])"), "42");
  EXPECT_EQ(xpath(f, "string(" + p + "/@colour)"), "blue");
  EXPECT_EQ(xpath(f, "string(" + sec + "[@name='config']/@flavour)"), "sweet");
  EXPECT_EQ(xpath(f, "string(" + sec + "[@name='config']/*[local-name()='options']/@theme)"), "dark");
  EXPECT_EQ(xpath(f, "string(" + sec + "[@name='files'][1]/*/@tag)"), "t1");
  EXPECT_EQ(xpath(f, "string(" + sec + "[@name='files'][1]/*/*[local-name()='config']/@colour)"), "red");
  EXPECT_EQ(xpath(f, "string(//*[local-name()='target']/@extra)"), "e");
  EXPECT_EQ(xpath(f, "string(//*[local-name()='target']/*[local-name()='options']/@turbo)"), "1");
  // unknown elements with their subtree, after the known children
  EXPECT_EQ(xpath(f, "string(" + sec + "[@name='config']/*[2]/*[local-name()='deep'])"), "text & more");
  EXPECT_EQ(xpath(f, "string(" + sec + "[@name='files'][1]/*/*[2][local-name()='note'])"), "kept note");
  EXPECT_EQ(xpath(f, "string(//*[local-name()='target']/*[last()]/@a)"), "b");
  // A child of the root from another namespace keeps that namespace and comes after all the
  // sections.
  EXPECT_EQ(xpath(f, "namespace-uri(" + p + "/*[last()])"), "urn:example:other");
  // skipped sections after the four, in order
  EXPECT_EQ(xpath(f, "string(" + sec + "[5]/@minversion)"), "2.0");
  EXPECT_EQ(xpath(f, "string(" + sec + "[6]/@name)"), "plugins");
  // The four sections the program writes, plus the two it skipped and kept.
  EXPECT_EQ(count(sec), "6");
  // "\" reads as "/"
  EXPECT_EQ(xpath(f, "string(//*[local-name()='file']/@name)"), "src/main.tw");
  EXPECT_EQ(xpath(f, "string(//*[local-name()='explorer']/@view)"), "src/");
  EXPECT_EQ(xpath(f, "count(//comment())"), "0");
}

// Every element the IDE knows gets an attribute and a child it does not know: both must come
// back at that element, on every level, and a second save must change nothing.
TEST(ProjectFiles, UnknownContentIsKeptAtEveryKnownElement) {
  const std::string written = test::readBytes(kFixtures + "/written.twp");
  // Matches start tags and empty elements. End tags, the XML declaration and comments have another
  // character after "<" and fall through. It relies on the fixture having no raw ">" inside an
  // attribute value.
  const std::regex tag("<([a-z0-9]+)([^>]*?)(/?)>");
  std::string marked;
  // Marks where the text not yet copied begins; whatever lies between two matches is copied as it
  // stands.
  auto last = written.cbegin();
  for (std::sregex_iterator it(written.begin(), written.end(), tag), end; it != end; ++it) {
    const std::smatch& m = *it;
    marked.append(last, m[0].first);
    // An empty element has to be opened to take the child: <a b="c"/> becomes <a b="c"
    // z="1"><z/></a>. In an element with content the new child comes first, before the children
    // the program knows.
    marked += "<" + m[1].str() + m[2].str() + " z=\"1\"><z/>" + (m[3].length() ? "</" + m[1].str() + ">" : "");
    last = m[0].second;
  }
  marked.append(last, written.cend());
  const auto first = load(marked);
  ASSERT_TRUE(first);
  const std::string once = save(*first);
  const auto second = load(once);
  ASSERT_TRUE(second);
  EXPECT_EQ(save(*second), once);
  const auto root = ParseXmlDocument(once);
  int checked = 0;
  // A std::function, because the lambda has to call itself by name to go down the tree.
  std::function<void(const XmlElement&)> walk = [&](const XmlElement& e) {
    // The added elements are the markers themselves and carry no marker of their own, so they are
    // neither checked nor counted.
    if (e.local == "z") return;
    ++checked;
    EXPECT_EQ(e.attributeOr("z").toStdString(), "1") << e.local.toStdString();
    EXPECT_TRUE(e.child(kProjectNamespace, "z")) << e.local.toStdString();
    for (const auto& c : e.children) walk(*c);
  };
  walk(*root);
  EXPECT_EQ(checked, 55);  // every element of the fixture
  // and the values read are those of the plain file
  const auto plain = load(written);
  EXPECT_EQ(first->state.ProjectName, plain->state.ProjectName);
  EXPECT_EQ(first->state.ProjectComment, plain->state.ProjectComment);
  EXPECT_EQ(first->targets[1]->Icon, plain->targets[1]->Icon);
  // The resources element also holds a <z/> now, which must not be counted as a resource.
  EXPECT_EQ(first->targets[1]->ResourceCount, 2);
}

// Written without prefixes, the known elements must not pull unknown ones into their namespace.
TEST(ProjectFiles, NamespacesStayWithTheirElements) {
  // Three namespaces are mixed on purpose: the project's own comes by prefix, while the default
  // one is urn:other outside and urn:third inside the config section, and "plain" has none.
  const std::string bytes =
      "<p:project xmlns:p=\"urn:tarnwick:project\" xmlns=\"urn:other\" p:version=\"1.0\">"
      "<p:section name=\"config\" xmlns=\"urn:third\"><p:options name=\"N\"/><thing><inner/></thing></p:section>"
      "<section name=\"files\"><file name=\"x.tw\"/></section><plain xmlns=\"\"/></p:project>";
  const auto first = load(bytes);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->state.ProjectFiles.empty());  // that section is in another namespace
  const std::string once = save(*first);
  const auto second = load(once);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->state.ProjectName, "N");
  EXPECT_TRUE(second->state.ProjectFiles.empty());
  EXPECT_EQ(save(*second), once);
  const auto root = ParseXmlDocument(once);
  const XmlElement* config = FindProjectSection(*root, "config");
  ASSERT_TRUE(config);
  // The known options element and the kept "thing" after it.
  ASSERT_EQ(config->children.size(), 2u);
  EXPECT_EQ(config->children[1]->uri, "urn:third");
  // "inner" got its namespace by inheritance alone, so the writer must declare it on the kept
  // elements when the project namespace becomes the default.
  EXPECT_EQ(config->children[1]->children[0]->uri, "urn:third");
  QStringList uris;
  for (const auto& c : root->children) uris << c->local + " " + c->uri;
  // The four known sections come first, then the foreign ones in their old order. The text ends in
  // a blank because the namespace of "plain" is empty.
  EXPECT_EQ(uris.join(", ").toStdString(),
            "section urn:tarnwick:project, section urn:tarnwick:project, section urn:tarnwick:project, "
            "section urn:tarnwick:project, section urn:other, plain ");
}

TEST(ProjectFiles, XmllintAcceptsEveryWrittenFile) {
  test::TempFolder dir;
  for (const char* name : {"written", "foreign"}) {
    const std::string out = dir / (std::string(name) + ".twp");
    ASSERT_TRUE(projectdump(saveArguments(kFixtures + "/" + name + ".twp", out)).ok());
    // With --noout xmllint just parses and prints nothing unless it finds an error.
    const auto r = run("xmllint", {"--noout", out});
    EXPECT_TRUE(r.ok()) << name << ": " << r.output;
  }
}

// The child saves the same project over and over, named A and B by turns, and is killed at a
// random moment. The file must then hold one complete save, whichever of the two it is.
TEST(ProjectFiles, AKilledSaveLeavesTheOldOrTheNewFile) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "f"));
  const std::string block(10 * 1024, 'x');
  // The child takes the fingerprint of every twentieth file, so 100 of these blocks are read in
  // each save.
  for (int i = 0; i < 2000; ++i) test::writeBytes(dir / QStringLiteral("f/%1.tw").arg(i, 4, 10, QLatin1Char('0')).toStdString(), block);
  // The fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // the speed of the machine.
  std::mt19937 random(49);
  const std::string file = dir / "p.twp";
  // The counter hides the kill function inside the loop, which is why the call below is written as
  // ::kill.
  for (int kill = 0; kill < 50; ++kill) {
    const std::string count = "2000";
    // posix_spawn wants non-const pointers and a null at the end of the list, hence the casts.
    char* argv[] = {const_cast<char*>(TW_PROJECT_CHILD), const_cast<char*>(dir.path().c_str()), const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, TW_PROJECT_CHILD, nullptr, nullptr, argv, environ), 0);
    // Before the first save is complete there is no file to check, so the first round waits for
    // it. Later rounds have at least the file of the round before.
    if (kill == 0)
      while (!os::pathExists(file)) usleep(1000);
    usleep(std::uniform_int_distribution<int>(0, 150000)(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that nothing writes while the file is read, and no
    // zombie is left behind.
    waitpid(pid, &status, 0);
    const auto l = load(test::readBytes(file));
    ASSERT_TRUE(l) << "kill " << kill << " left a file that does not load";
    EXPECT_TRUE(l->state.ProjectName == "A" || l->state.ProjectName == "B");
    // With every entry present the file is a whole save and not just the beginning of one.
    EXPECT_EQ(l->state.ProjectFiles.size(), 2000u);
  }
}

// --- paths -----------------------------------------------------------------------------------

TEST(Paths, InsideAFolderIsCaseSensitive) {
  // "/p2/a.tw" shares the first letters but not the folder, and the folder itself does not count
  // as inside.
  const struct {
    const char* path;
    bool inside;
  } cases[] = {{"/p/src/a.tw", true}, {"/P/src/a.tw", false}, {"/p2/a.tw", false}, {"/p/", false}, {"/p/a", true}};
  for (const auto& c : cases) EXPECT_EQ(IsInsideFolder("/p/", c.path), c.inside) << c.path;
}

// Names are compared folder by folder without regard to case, and at equal place a folder comes
// before a file: "s/t/u" before "s/v". Case counts only as the last resort: "A.tw" comes before
// "a.tw" because its bytes are smaller, but "x/b" follows "X/a" since b after a already decides.
TEST(Paths, FoldersFirstThenFoldedNamesThenBytes) {
  const struct {
    const char *a, *b;
    int result;
  } cases[] = {{"sub/z.tw", "a.tw", -1}, {"A.tw", "a.tw", -1}, {"a.tw", "A.tw", 1}, {"a", "a/b", -1},
               {"b.tw", "A.tw", 1},     {"x/b", "X/a", 1},    {"a.tw", "a.tw", 0}, {"s/t/u", "s/v", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ComparePaths(c.a, c.b), c.result) << c.a << " / " << c.b;
    // Swapping the two must turn the sign, and equal paths stay 0; a sort with a comparison that
    // broke this could give any order.
    EXPECT_EQ(ComparePaths(c.b, c.a), -c.result) << c.b << " / " << c.a;
  }
}

TEST(Paths, CollectStopsAtAnAllPatternAndSurvivesALinkLoop) {
  test::TempFolder dir;
  ASSERT_TRUE(os::createFolderChain(dir / "base/sub/deeper"));
  for (const char* f : {"base/a.tw", "base/B.TWI", "base/c.txt", "base/sub/d.tw", "base/sub/deeper/e.tw"}) test::writeBytes(dir / f, "x");
  // The link leads back to the base, so a walk that followed it blindly would go round without
  // end.
  ASSERT_EQ(symlink((dir / "base").c_str(), (dir / "base/sub/loop").c_str()), 0);
  // The name of the FIFO matches "*.tw", yet no expected list has it, so a matching name is not
  // enough.
  ASSERT_EQ(mkfifo((dir / "base/f.tw").c_str(), 0600), 0);
  const QString base = QString::fromStdString(dir / "base/");
  // Each pattern walks the folder again, so "*.tw,*" lists a.tw twice. The list ends after "*", or
  // B.TWI would come twice as well, and an empty pattern ends it too, which is why "*.TW,,*.twi"
  // finds a.tw alone. With recursion the files of subfolders come before those of the folder
  // itself.
  const struct {
    bool recurse;
    const char* patterns;
    QStringList files;
  } cases[] = {
      {false, "*.tw, *.twi", {"a.tw", "B.TWI"}},
      {false, "*.tw,*,*.twi", {"a.tw", "a.tw", "B.TWI", "c.txt"}},
      {false, "*.TW,,*.twi", {"a.tw"}},
            // the link back to the base is on the walk already: not entered
      {true, "*.tw", {"sub/deeper/e.tw", "sub/d.tw", "a.tw"}},
  };
  for (const auto& c : cases) {
    QStringList got;
    CollectDirectoryFiles(base, "", got, {c.recurse, c.patterns});
    EXPECT_EQ(got.join('|').toStdString(), c.files.join('|').toStdString()) << c.patterns;
  }
}

// --- link ------------------------------------------------------------------------------------

struct LinkHost : ProjectLinkHost {
  // Counters instead of real work, so a test can see which calls the link functions made without
  // any window or scanner.
  int tabs = 0, updates = 0, scans = 0;
  void RefreshSourceTab(SourceFile&) override { ++tabs; }
  void UpdateActiveSourceState() override { ++updates; }
  void ScanFileForItems(const QString&, ParserData&) override { ++scans; }
  void FreeParserData(ParserData&) override {}
};

// The project, the open sources and the two source pointers live outside the fixture and outlast a
// test, so they are reset before and after each one.
class Link : public testing::Test {
 protected:
  void SetUp() override {
    Project = ProjectState();
    OpenSources.clear();
    ActiveSource = ProjectInfoSource = nullptr;
    // Gives "a.tw" a real file, which the scans in the tests below need; other names exist as
    // entries in the lists alone.
    test::writeBytes(dir / "a.tw", "x");
  }
  void TearDown() override {
    OpenSources.clear();
    ActiveSource = nullptr;
    Project = ProjectState();
  }
  // Returns a reference to the heap object, which stays valid when the vector grows. A reference
  // to the vector's own element would not.
  ProjectFile& addFile(const std::string& name, int autoScan = 1) {
    auto f = std::make_unique<ProjectFile>();
    f->FileName = QString::fromStdString(dir / name);
    f->AutoScan = autoScan;
    Project.ProjectFiles.push_back(std::move(f));
    return *Project.ProjectFiles.back();
  }
  // An empty name leaves the source without a file name, as a new source that was not yet saved
  // would be.
  SourceFile& addSource(const std::string& name) {
    OpenSources.push_back(std::make_unique<SourceFile>());
    if (!name.empty()) OpenSources.back()->FileName = QString::fromStdString(dir / name);
    return *OpenSources.back();
  }
  test::TempFolder dir;
  LinkHost host;
};

// Applies random link, unlink and refresh calls and tests the rule after each of them: if one side
// points to the other, the other points back.
TEST_F(Link, RandomChangesKeepTheLinkMutual) {
  for (int i = 0; i < 4; ++i) addFile("f" + std::to_string(i % 3) + ".tw");  // two share a path
  // The names are f0, f1, f2, f3 and f0 again: f0 is open twice, and f3 has no entry in the
  // project, so both kinds of mismatch are covered.
  for (int i = 0; i < 5; ++i) addSource("f" + std::to_string(i % 4) + ".tw");
  ActiveSource = OpenSources[0].get();
  // The fixed seed makes a failing step number come up again in the next run.
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    SourceFile& s = *OpenSources[random() % OpenSources.size()];
    ProjectFile& f = *Project.ProjectFiles[random() % Project.ProjectFiles.size()];
    switch (random() % 4) {
      case 0: LinkSourceToProject(host, s, nullptr); break;
      case 1: LinkSourceToProject(host, s, &f); break;
      case 2: UnlinkSourceFromProject(host, s, random() % 2); break;
      case 3: RefreshProjectFileLink(host, f); break;
    }
    // Catches a source whose file was meanwhile given to another source; the loop after it tests
    // the same from the side of the files.
    for (const auto& src : OpenSources)
      if (src->ProjectFile) ASSERT_EQ(src->ProjectFile->Source, src.get()) << "step " << step;
    for (const auto& pf : Project.ProjectFiles)
      if (pf->Source) ASSERT_EQ(pf->Source->ProjectFile, pf.get()) << "step " << step;
  }
}

TEST_F(Link, SearchTakesTheFirstSamePathAndNeverAnUnnamedSource) {
  ProjectFile& first = addFile("a.tw");
  addFile("a.tw");
  addFile("");
  SourceFile& named = addSource("a.tw");
  SourceFile& unnamed = addSource("");
  // With null the function searches the project by path itself. Two entries match, and the first
  // has to win.
  LinkSourceToProject(host, named, nullptr);
  EXPECT_EQ(named.ProjectFile, &first);
  LinkSourceToProject(host, unnamed, nullptr);
  // Naming the entry outright must not get round the rule for unnamed sources either.
  LinkSourceToProject(host, unnamed, Project.ProjectFiles[2].get());
  EXPECT_EQ(unnamed.ProjectFile, nullptr);
  EXPECT_EQ(Project.ProjectFiles[2]->Source, nullptr);
}

TEST_F(Link, ClosingAScannedFileLeavesAScan) {
  ProjectFile& scanned = addFile("a.tw", 1);
  ProjectFile& plain = addFile("b.tw", 0);
  // Both files exist on disk, so the scan flag is the one difference between the two that can
  // decide about a scan.
  test::writeBytes(dir / "b.tw", "x");
  SourceFile& a = addSource("a.tw");
  SourceFile& b = addSource("b.tw");
  LinkSourceToProject(host, a, &scanned);
  LinkSourceToProject(host, b, &plain);
  ActiveSource = &a;
  // Taken after the linking, which may have caused updates of its own, so the difference below
  // belongs to the unlinking.
  const int updates = host.updates;
  UnlinkSourceFromProject(host, a, true);
  EXPECT_EQ(host.scans, 1);
  EXPECT_EQ(host.updates, updates + 1);  // the active source's menus and title follow
  UnlinkSourceFromProject(host, b, true);
  // The count stays at 1 because b.tw is not marked for scanning.
  EXPECT_EQ(host.scans, 1);
  EXPECT_EQ(scanned.Source, nullptr);
}

// The sources are the info page at 0, then a, other, c and d at 1 to 4, while the project lists d,
// a, closed and c. The two orders differ, so an index taken from the wrong list would show.
TEST_F(Link, OpenFilesRecordTheirTabs) {
  OpenSources.push_back(std::make_unique<SourceFile>());
  ProjectInfoSource = OpenSources[0].get();
  for (const char* name : {"a.tw", "other.tw", "c.tw", "d.tw"}) addSource(name);
  for (const char* name : {"d.tw", "a.tw", "closed.tw", "c.tw"}) addFile(name);
  for (int i : {3, 0, 1}) {
    ProjectFile& f = *Project.ProjectFiles[i];
    // Pairs entry and source by hand: entry 3 is c at place 3, entry 0 is d at place 4, and entry
    // 1 is a at place 1.
    SourceFile& s = *OpenSources[i == 3 ? 3 : i == 0 ? 4 : 1];
    LinkSourceToProject(host, s, &f);
  }
  // Values left over from an earlier session; recording has to reset them, since this file is not
  // open now.
  Project.ProjectFiles[2]->LastOpen = 1;
  Project.ProjectFiles[2]->SortIndex = 2;
  RecordOpenProjectFiles();
  std::vector<std::pair<int, int>> got;
  for (const auto& f : Project.ProjectFiles) got.emplace_back(f->SortIndex, f->LastOpen);
  // An open file gets the place of its tab and 1; the closed one goes back to 999 and 0. Place 2
  // is missing because other.tw does not belong to the project.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{4, 1}, {1, 1}, {999, 0}, {3, 1}}));
  // TearDown frees the sources but does not touch this pointer, so it is cleared here.
  ProjectInfoSource = nullptr;
}

TEST_F(Link, RefreshScansAFileThatIsNotOpen) {
  ProjectFile& f = addFile("a.tw", 1);
  addFile("missing.tw", 1);
  // No source has this path open, so the file is scanned from disk instead of being linked.
  RefreshProjectFileLink(host, f);
  EXPECT_EQ(host.scans, 1);
  RefreshProjectFileLink(host, *Project.ProjectFiles[1]);  // nothing on disk to scan
  EXPECT_EQ(host.scans, 1);
  SourceFile& s = addSource("a.tw");
  // Now a source with the same path is open, and the same call links the two.
  RefreshProjectFileLink(host, f);
  EXPECT_EQ(s.ProjectFile, &f);
}

}  // namespace
}  // namespace tw::ide
