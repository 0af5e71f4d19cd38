/*
 * Hands argument lists to ParseCommandLine together with a made-up environment and checks the
 * fields of the result. Most switches go through one table: each row names its arguments, a small
 * function that turns the field of interest into text, and the text expected, so fields of
 * different types share one comparison. Separate tests cover what a single field cannot show, such
 * as where reading stops, when a switch is refused, and how wildcards are expanded against a real
 * folder.
 */
#include "commandline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

// Fixed folders make the results independent of the machine: the current directory for relative
// paths, the program folder that /LOCAL and /PORTABLE use, and a function that supplies the folder
// for the default files. The last value allows the test fault switch.
CommandLineContext context() {
  return {"/work/src", "/opt/tw/", [] { return QString("/home/u/.config/tarnwick/"); }, true};
}

CommandLine parse(const QStringList& args) { return ParseCommandLine(args, context()); }

// Which field a switch sets, read back as a text.
struct SwitchCase {
  // Becomes part of the test's name, so it may hold only letters and digits and must differ from
  // row to row.
  const char* name;
  QStringList args;
  QString (*field)(const CommandLine&);
  QString expected;
};

QString prefs(const CommandLine& c) { return c.preferencesFile; }
QString history(const CommandLine& c) { return c.historyFile; }
QString templates(const CommandLine& c) { return c.templatesFile; }
QString tools(const CommandLine& c) { return c.toolsFile; }
QString files(const CommandLine& c) { return c.filesToOpen.join('|'); }
// Puts two fields into one text: a folder that was set by a switch gets " given" appended.
QString source(const CommandLine& c) { return c.sourceDirectory + (c.sourceDirectoryGiven ? " given" : ""); }
QString explorer(const CommandLine& c) { return c.explorerPath; }
QString line(const CommandLine& c) { return QString::number(c.startLine); }
// Joins all the build fields, so a row also shows that the others kept their defaults. With a
// project and two targets this gives "1 /work/src/p.twp [web,app] q1 r1"; with nothing set the
// empty project leaves two blanks, "0  [] q0 r0".
QString build(const CommandLine& c) {
  return QStringLiteral("%1 %2 [%3] q%4 r%5").arg(c.buildMode).arg(c.buildProject, c.buildTargets.join(','))
      .arg(c.quiet).arg(c.readOnly);
}
// The enumeration as a number; in the table 1 stands for help and 2 for the version.
QString action(const CommandLine& c) { return QString::number(int(c.action)); }
QString update(const CommandLine& c) { return c.updateCheckFile; }
QString noExt(const CommandLine& c) { return QString::number(c.noAssociations); }

class SwitchTable : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, SetsItsField) {
  const SwitchCase& c = GetParam();
  EXPECT_EQ(c.field(parse(c.args)), c.expected);
}

// Some rows belong together. For the start line, -1 means no switch, while a missing or unreadable
// number gives 0. Folders gain a slash at the end, "../t" is resolved to "/work/t", and " web "
// loses its blanks. An empty parameter stays empty and is not turned into the current directory.
// The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SwitchTable,
    testing::Values(
        // Switches ignore case; relative paths resolve against the current directory.
        SwitchCase{"SlashLower", {"/p", "a.prefs"}, prefs, "/work/src/a.prefs"},
        SwitchCase{"LongMixedCase", {"--PreFerences", "/x/a.prefs"}, prefs, "/x/a.prefs"},
        SwitchCase{"ShortCode", {"-p", "a.prefs"}, prefs, "/work/src/a.prefs"},
        // Short codes are compared with case: -P is no switch, so both words are files.
        SwitchCase{"ShortCodeWrongCase", {"-P", "a.prefs"}, files, "/work/src/-P|/work/src/a.prefs"},
        SwitchCase{"HistoryShortUpper", {"-H", "h.db"}, history, "/work/src/h.db"},
        SwitchCase{"HistoryLowerIsHelp", {"-h", "h.db"}, action, "1"},
        SwitchCase{"SlashHIsHistory", {"/h", "h.db"}, history, "/work/src/h.db"},
        SwitchCase{"QuestionMark", {"/?"}, action, "1"},
        SwitchCase{"Version", {"--version"}, action, "2"},
        SwitchCase{"Templates", {"/T", "t"}, templates, "/work/src/t"},
        SwitchCase{"Tools", {"--tools", "../t"}, tools, "/work/t"},
        SwitchCase{"SourcePathSlash", {"/S", "ex"}, source, "/work/src/ex/ given"},
        SwitchCase{"ExplorerPath", {"-e", "/data"}, explorer, "/data/"},
        SwitchCase{"Line", {"/L", "42"}, line, "42"},
        SwitchCase{"LineGarbage", {"/L", "x"}, line, "0"},
        SwitchCase{"NoLine", {}, line, "-1"},
        SwitchCase{"Build", {"/build", "p.twp", "/TARGET", " web ", "-T", "app", "/quiet", "-r"}, build,
                   "1 /work/src/p.twp [web,app] q1 r1"},
        // A trailing switch takes "" as its parameter.
        SwitchCase{"TrailingPreferences", {"/P"}, prefs, ""},
        SwitchCase{"TrailingTarget", {"/TARGET"}, build, "0  [] q0 r0"},
        SwitchCase{"TrailingLine", {"x.tw", "/L"}, line, "0"},
        // /LOCAL fills only what is still unset; a later /P overrides it.
        SwitchCase{"PrefsThenLocal", {"/P", "mine.prefs", "/LOCAL"}, prefs, "/work/src/mine.prefs"},
        SwitchCase{"PrefsThenLocalMovesOthers", {"/P", "mine.prefs", "/LOCAL"}, history, "/opt/tw/History.db"},
        SwitchCase{"LocalThenPrefs", {"/LOCAL", "/P", "mine.prefs"}, prefs, "/work/src/mine.prefs"},
        SwitchCase{"LocalUpdateFile", {"/local"}, update, "/opt/tw/UpdateCheck.xml"},
        SwitchCase{"LocalKeepsAssociations", {"/LOCAL"}, noExt, "0"},
        SwitchCase{"PortableNoAssociations", {"/portable"}, noExt, "1"},
        SwitchCase{"PortablePrefs", {"/PORTABLE"}, prefs, "/opt/tw/Tarnwick.prefs"},
        SwitchCase{"NoExt", {"/NOEXT"}, noExt, "1"},
        SwitchCase{"DefaultUpdateFile", {}, update, "/home/u/.config/tarnwick/UpdateCheck.xml"},
        SwitchCase{"EmptyArgumentIgnored", {"", "b.tw"}, files, "/work/src/b.tw"},
        SwitchCase{"FilesInOrder", {"b.tw", "/abs/a.tw"}, files, "/work/src/b.tw|/abs/a.tw"}),
    [](const auto& info) { return std::string(info.param.name); });

// What stands before /VERSION still counts, so the first /P is kept. The second /P and the file
// after it are not read at all.
TEST(CommandLine, HelpAndVersionStopReading) {
  const CommandLine c = parse({"/P", "a", "/VERSION", "/P", "b", "file.tw"});
  EXPECT_EQ(c.action, CommandLine::Action::Version);
  EXPECT_EQ(c.preferencesFile, "/work/src/a");
  EXPECT_TRUE(c.filesToOpen.isEmpty());
}

// When the switch is not allowed it is no switch at all, and both words are taken as files.
// "/TESTFAULT" begins with a slash and so stays as it is, while "segv" is resolved against the
// current directory.
TEST(CommandLine, TestFaultSwitchOnlyWhenAllowed) {
  CommandLineContext ctx = context();
  EXPECT_EQ(ParseCommandLine({"/TESTFAULT", "segv"}, ctx).testFault, "segv");
  ctx.testFaultsAllowed = false;
  const CommandLine c = ParseCommandLine({"/TESTFAULT", "segv"}, ctx);
  EXPECT_TRUE(c.testFault.isEmpty());
  EXPECT_EQ(c.filesToOpen, QStringList({"/TESTFAULT", "/work/src/segv"}));
}

// Needs real files, since a pattern is matched against the content of the current directory. They
// are created out of order, so the sorted result cannot come from the order of creation.
TEST(CommandLine, WildcardAddsMatchingPlainFilesInListingOrder) {
  QTemporaryDir dir;
  for (const char* name : {"b.tw", "A.tw", "c.twi", "notes.txt"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A folder whose name fits "*.tw". It must not show up in the results, because only plain files
  // are opened.
  QDir(dir.path()).mkdir("folder.tw");
  CommandLineContext ctx = context();
  ctx.currentDirectory = dir.path();
  const QString base = dir.path() + "/";
  EXPECT_EQ(ParseCommandLine({"*.tw"}, ctx).filesToOpen, QStringList({base + "A.tw", base + "b.tw"}));
  EXPECT_EQ(ParseCommandLine({"?.tw*"}, ctx).filesToOpen, QStringList({base + "A.tw", base + "b.tw", base + "c.twi"}));
  // A pattern without a match adds nothing; it is not kept as a file name.
  EXPECT_TRUE(ParseCommandLine({"*.nothing"}, ctx).filesToOpen.isEmpty());
}

TEST(CommandLine, UsageTextAndVersionLine) {
  const QStringList usage = UsageLines();
  // Stops the test on a different count, because the line at index 15 is read below. The empty
  // last line is included in the 23.
  ASSERT_EQ(usage.size(), 23);
  EXPECT_EQ(usage.first(), "Usage: tarnwick [options] files...");
  EXPECT_EQ(usage[15], "  /PORTABLE      Place all settings in the program folder");
  EXPECT_EQ(usage.last(), "");
  // Only the beginning and the single line are checked, so the test holds for any version number.
  EXPECT_TRUE(VersionLine().startsWith("Tarnwick IDE "));
  EXPECT_FALSE(VersionLine().contains('\n'));
}

}  // namespace
}  // namespace tw::ide
