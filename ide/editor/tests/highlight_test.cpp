/*
 * Runs the highlighter over byte buffers and checks its two results: the style spans it hands to a
 * sink, and the keyword case it corrects in the same buffer. Collect turns the spans into a letter
 * per byte, which the tests compare with short strings; the fixture files are compared as whole
 * dumps. Settings and custom keywords are shared by the process, so the fixture resets them before
 * each test, and a test that changes the custom words must rebuild their table before
 * highlighting.
 */
#include "filelists.h"
#include "highlight.h"
#include "keywords.h"
#include "scanner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

using namespace tw::ide;

namespace {

struct Collect : StyleSink {
  // Must point at the very buffer given to HighlightText, since Span turns addresses into offsets
  // by subtracting it.
  const char* base = nullptr;
  std::vector<std::array<int, 3>> spans;  // start, length, style
  void Span(const char* a, int n, int s, int) override { spans.push_back({int(a - base), n, s}); }
  // The style of every byte, '?' for a byte no span covered.
  std::string styles(int length) const {
    std::string out(std::size_t(length), '?');
    // Style 1 becomes 'A' and 3 becomes 'C'. The issue style 40 becomes 'h', outside the letters A
    // to P, so an issue shows up in a comparison with 'C'.
    for (const auto& s : spans)
      for (int i = 0; i < s[1]; ++i) out[std::size_t(s[0] + i)] = char('@' + s[2]);
    return out;
  }
};

class Highlight : public ::testing::Test {
 protected:
  void SetUp() override {
    InitKeywordTables();
    // Tests below switch bolding and case correction off and set custom words; without the reset
    // these would leak into the next test. The custom table is built from the settings, so it
    // comes after them.
    editorSettings() = EditorSettings();
    BuildCustomKeywordTable(editorSettings());
  }
  // The styles of the text's bytes as letters: A is style 1, B style 2, ... P style 16.
  std::string run(QByteArray text, int cursor = -1) {
    Collect c;
    // The text is a by-value copy and data() detaches it, so the corrections do not reach the
    // caller's bytes.
    c.base = text.data();
    HighlightText(text.data(), int(text.size()), cursor, c, 0, 0);
    // Taken after the call, so it holds the corrected bytes for tests that check the spelling.
    last = text;
    return c.styles(int(text.size()));
  }
  QByteArray last;
};

// Cuts out the styles of the n-th occurrence of part, counted from 0. The part must occur in the
// text, as substr throws for a position past the end.
std::string at(const std::string& styles, const std::string& text, const std::string& part, int n = 0) {
  std::size_t pos = text.find(part);
  while (n-- > 0) pos = text.find(part, pos + 1);
  return styles.substr(pos, part.size());
}

}  // namespace

// Goldens beside the fixtures; TW_UPDATE_GOLDENS=1 rewrites them.
TEST_F(Highlight, FixturesPrintTheirReviewedRuns) {
  const QDir dir(qEnvironmentVariable("TW_HIGHLIGHT_FIXTURES"));
  FileLists lists(dir.filePath("lists"));
  SetCompilerLists(&lists);
  const QStringList files = dir.entryList({"*.tw"}, QDir::Files, QDir::Name);
  // A wrong or empty folder must fail here; otherwise the loop would run zero times and the test
  // would pass.
  ASSERT_GE(files.size(), 3);
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The dump corrects the bytes in place, so it has to run before they are appended below. The
    // caret is -1, which spares no word from correction.
    const std::string runs = DumpHighlightRuns(bytes, -1);
    const std::string got = runs + "== corrected\n" + bytes.toStdString();
    QFile g(dir.filePath(name + ".runs"));
    // With a non-zero number in the variable the goldens are written and nothing is compared.
    if (qEnvironmentVariableIntValue("TW_UPDATE_GOLDENS")) {
      ASSERT_TRUE(g.open(QIODevice::WriteOnly));
      g.write(got.c_str());
      continue;
    }
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(got, g.readAll().toStdString()) << name.toStdString();
  }
  SetCompilerLists(nullptr);
}

// The edge cases, each byte's style as a letter (A = 1 normal, B keyword, C comment, D
// constant, E string, F function, G inline, H operator, I structure, J number, K pointer,
// L separator, M label, N custom keyword, O module, P bad escape).
TEST_F(Highlight, EdgeCases) {
  struct Case {
    const char* text;
    const char* part;
    int nth;
    // A letter per byte of the part: in "M::Proc" the module gives O, the "::" HH and the name
    // FFFF. A "*" is an operator behind a name, but part of the pointer behind "=", "(" or a
    // keyword and at the line's start. A label is recognised as the line's first word, not after a
    // ":".
    const char* styles;
  } cases[] = {
      {"a.l = 1", "a.l", 0, "ALA"},
      {"Dim x.Point(10)", "x.Point(", 0, "FLIIIIIL"},
      {"Dim x.l(10)", "x.l(", 0, "FLAL"},
      {"Define *p.l", "*p", 0, "KK"},
      {"a*b", "*", 0, "H"},
      {"a * b", "*", 0, "H"},
      {"x = (*p)", "*p", 0, "KK"},
      {"x = *p", "*p", 0, "KK"},
      {"*p = 1", "*p", 0, "KK"},
      {"M::Proc(1)", "M::Proc", 0, "OHHFFFF"},
      {"start:", "start:", 0, "MMMMMM"},
      {"  start: x", "start:", 0, "MMMMMM"},
      {"x = 1 : y: z", "y:", 0, "AL"},
      {"s = ~\"a\\qb\\n\"", "~\"a\\qb\\n\"", 0, "EEEPPEEEE"},
      {"f = 1.5e3", "1.5e3", 0, "JJJJJ"},
      {"x = a(1).b", ".", 0, "J"},
      {"! mov eax ; note", "! mov eax ; note", 0, "GGGGGGGGGGCCCCCC"},
      {"x = $FF + %101 % 2", "$FF", 0, "JJJ"},
      {"x = %101 % 2", "% 2", 0, "HJJ"},
      {"x = @a + ?b", "@a", 0, "KK"},
      {"x = @a + ?b", "?b", 0, "KK"},
      {"u = z.p-utf8 ", "z.p-utf8", 0, "ALAAAAAA"},
      {"u = z.p-utf8", "z.p-utf8", 0, "ILIHAAAA"},  // no byte after it: no pseudo-type
      {"x = #Foo$", "#Foo$", 0, "DDDDD"},
      {"x = 'a' : y = \"s\"", "'a'", 0, "DDD"},
      {"x = 'a' : y = \"s\"", "\"s\"", 0, "EEE"},
      {"a\\b\\c", "\\b", 0, "LI"},
  };
  for (const Case& c : cases) {
    const std::string styles = run(c.text);
    EXPECT_EQ(at(styles, c.text, c.part, c.nth), c.styles) << c.text;
  }
}

TEST_F(Highlight, EnableJsBlockStopsCorrectionAndBolding) {
  QByteArray text = "EnableJS\r\nif x\r\nDisableJS\r\nif y\r\n";
  run(text);
  // The "if" inside the block keeps its case; the one after DisableJS is corrected again.
  EXPECT_EQ(last, "EnableJS\r\nif x\r\nDisableJS\r\nIf y\r\n");
  EXPECT_EQ(run("if x", -1).substr(0, 3), "BBA") << "bolded: the blank after the keyword is normal";
  // Without bolding the blank behind the keyword takes the keyword's style too.
  editorSettings().EnableKeywordBolding = 0;
  EXPECT_EQ(run("if x", -1).substr(0, 3), "BBB");
}

TEST_F(Highlight, CorrectionSparesTheWordAtTheCaretAndHonoursTheSetting) {
  // The caret inside or right after the word: kept; before it or past the blank: corrected.
  struct Case {
    // A byte offset into the text; -1 stands for no caret.
    int cursor;
    const char* result;
  } cases[] = {{-1, "If x"}, {0, "If x"}, {1, "if x"}, {2, "if x"}, {3, "If x"}};
  for (const Case& c : cases) {
    run("if x", c.cursor);
    EXPECT_EQ(last, c.result) << c.cursor;
  }
  editorSettings().EnableCaseCorrection = 0;
  run("if x", -1);
  EXPECT_EQ(last, "if x");
}

TEST_F(Highlight, CustomKeywordsWinOverKeywordsAndTakeTheirSpelling) {
  editorSettings().CustomKeywords = {"MyWord", "If"};
  BuildCustomKeywordTable(editorSettings());
  // "If" is a built-in keyword as well, so N instead of B at bytes 7 and 8 shows that the custom
  // table is asked first.
  EXPECT_EQ(run("myword if x\\myword").substr(0, 10), "NNNNNNANNA");
  EXPECT_EQ(last, "MyWord If x\\myword") << "after \"\\\" it is a field";
}

TEST_F(Highlight, IssueStyling) {
  // Built-in issues: TODO (priority 4, style 40), FIXME (priority 1, style 41).
  struct Case {
    const char* text;
    const char* part;
    int style;
  } cases[] = {
      {"x ; TODO now", "TODO now", 40},
      {"; a FIXME b", "FIXME b", 41},
      {"; TODO FIXME", "FIXME", 41},
      {"; \xf0\x9f\x98\x80 TODO", "TODO", 40},
      {"; \xe9\xe9 TODO", "TODO", 40},
      {"; \xc3\xa9 TODO\r\nx", "TODO", 40},
  };
  for (const Case& c : cases) {
    QByteArray text = c.text;
    Collect col;
    col.base = text.data();
    HighlightText(text.data(), int(text.size()), -1, col, 0, 0);
    const std::string s(c.text);
    const std::size_t at = s.find(c.part);
    bool found = false;
    for (const auto& sp : col.spans)
      if (sp[0] == int(at)) {
        found = true;
        // An issue runs from its word to the end of the comment and stops before the line break.
        EXPECT_EQ(sp[1], int(std::strlen(c.part))) << c.text;
        EXPECT_EQ(sp[2], c.style) << c.text;
      }
    // Without a span that starts at the part the checks in the loop would not run at all.
    EXPECT_TRUE(found) << c.text;
    // The ";" and everything else of the comment: style 3.
    EXPECT_EQ(col.styles(int(text.size()))[s.find(';')], 'C') << c.text;
  }
  EXPECT_EQ(run(";- TODO"), "CCCCCCC") << "a marker comment shows no issue";
  EXPECT_EQ(run("; TODO FIXME").substr(0, 7), "CCCCCCC") << "the overlapped TODO loses to FIXME";
}

TEST_F(Highlight, RandomBytesAreCoveredInOrderAndCorrectionKeepsLength) {
  // The fixed seed gives the same 400 texts on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const char alphabet[] = "ifendIF \t\r\n;:.*\"~\\'#$%@?()[],=+-!<>\0\x80\xc3\xa9\xff";
  for (int round = 0; round < 400; ++round) {
    QByteArray text;
    const int n = int(rng() % 80);
    // sizeof minus 1 drops the terminator but keeps the zero byte written inside the alphabet.
    for (int i = 0; i < n; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    // Shares the bytes until data() detaches the text below, so it keeps them as they were before
    // correction.
    const QByteArray original = text;
    Collect c;
    c.base = text.data();
    HighlightText(text.data(), int(text.size()), int(rng() % 10) - 1, c, 0, 0);
    int next = 0;
    for (const auto& s : c.spans) {
      // A span must start where the one before it ended, which rules out gaps and overlaps;
      // together with the sum below, the spans cover the text exactly.
      ASSERT_EQ(s[0], next) << original.toHex().toStdString();
      ASSERT_GT(s[1], 0);
      next += s[1];
    }
    ASSERT_EQ(next, text.size()) << original.toHex().toStdString();
    ASSERT_EQ(text.size(), original.size());
    ASSERT_EQ(text.toLower(), original.toLower()) << "only the case of letters changes";
  }
}

TEST_F(Highlight, CorrectCaseAndBlanks) {
  char bytes[] = "endif";
  EXPECT_EQ(CorrectCase("EndIf", bytes, 5), 1);
  EXPECT_STREQ(bytes, "EndIf");
  EXPECT_EQ(CorrectCase("EndIf", bytes, 5), 0);
  EXPECT_EQ(CorrectCase("EndIfX", bytes, 5), 0) << "another length changes nothing";
  const char line[] = " \t x";
  // Byte 3 is the "x" with blanks and a tab before it; at 4 the "x" itself lies before the
  // address.
  EXPECT_EQ(OnlyBlanksBefore(line, line + 3), 1);
  EXPECT_EQ(OnlyBlanksBefore(line, line + 4), 0);
}
