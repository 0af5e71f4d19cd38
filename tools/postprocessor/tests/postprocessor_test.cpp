/*
 * Checks postProcess purely from outside, by comparing the text it returns and the trace it logs
 * with what is expected. Most tests go through run(), which can call it without a log (the quick
 * run) or with one (the traced run), and several demand that both give the same text. Fixed
 * snippets pin the single rules, then come the limits on line length and on names per line, the
 * exact wording of the trace, random programs and random bytes. The last tests cover the overload
 * that reports an unchanged text, and the JavaScript files of two installed npm packages.
 */
#include "postprocessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using tw::postprocessor::postProcess;
using tw::postprocessor::Status;

// Starts from "stale" so that a call which appends to the output, or leaves it alone, shows up in
// the comparison. The sink dereferences log, which is fine with a null log because the sink is
// then not handed over. EXPECT_EQ is needed here: the ASSERT_ macros return without a value and do
// not compile in a function that returns a string.
std::string run(std::string_view input, std::string* log = nullptr) {
  std::string output = "stale";
  const tw::postprocessor::LogSink sink = [log](std::string_view text) { *log += text; };
  EXPECT_EQ(postProcess(input, output, log ? &sink : nullptr), Status::Ok);
  return output;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique in
// the table and made of letters, digits or underscores, as GoogleTest requires.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing test would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PostprocessorRewrite : public testing::TestWithParam<Case> {};

TEST_P(PostprocessorRewrite, GivesExpectedText) {
  EXPECT_EQ(run(GetParam().input), GetParam().expected);
  // The traced run must reach the same marks as the quick one.
  std::string log;
  EXPECT_EQ(run(GetParam().input, &log), GetParam().expected);
}

// The smallest function that awaits. Its rewritten form is the same text with "async " in front,
// so tests put it first to have a marked callee named a.
const std::string kAwaitsA = "function a() {\n  await x;\n}\n";

// In each row the input comes before the expected text. Rows often come in pairs that pin a border
// from both sides: a name of 99 characters is still found as a callee, while one of 100 is not, so
// its caller stays unmarked although the long function itself still gets async. The lambda at the
// end takes the test name from the row instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Snippets, PostprocessorRewrite,
    testing::Values(
        Case{"Empty", "", ""},
        Case{"NoAwaitKeepsEverything", "function a() {\n  b();\n}\nfunction b() {\n  return 1;\n}",
             "function a() {\n  b();\n}\nfunction b() {\n  return 1;\n}"},
        Case{"AwaitMarksItsFunction", "function a() {\n  await tarn_Delay(5);\n}\n",
             "async function a() {\n  await tarn_Delay(5);\n}\n"},
        // Needs the mark to travel two levels, callee declared first.
        Case{"PropagatesOverLevels",
             kAwaitsA + "function b() {\n  a();\n}\nfunction c() {\n  x = b() + 1;\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  await a();\n}\n"
             "async function c() {\n  x = await b() + 1;\n}\n"},
        // Callers before callees: one level per pass.
        Case{"PropagatesUpwardInFile",
             "function c() {\n  b();\n}\nfunction b() {\n  a();\n}\n" + kAwaitsA,
             "async function c() {\n  await b();\n}\nasync function b() {\n  await a();\n}\n"
             "async function a() {\n  await x;\n}\n"},
        Case{"AlreadyAsyncWithAwaitMarksCallers",
             "async function a() {\n  await x;\n}\nfunction b() {\n  a();\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  await a();\n}\n"},
        Case{"AlreadyAsyncWithoutAwaitMarksNoCaller",
             "async function a() {\n  return 1;\n}\nfunction b() {\n  a();\n}\n",
             "async function a() {\n  return 1;\n}\nfunction b() {\n  a();\n}\n"},
        // An async function is never marked through its calls, so it passes nothing on.
        Case{"AlreadyAsyncCallerStopsPropagation",
             kAwaitsA + "async function b() {\n  a();\n}\nfunction c() {\n  b();\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  await a();\n}\n"
             "function c() {\n  b();\n}\n"},
        Case{"AwaitedCallStaysAsItIs", kAwaitsA + "function b() {\n  y = await a();\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  y = await a();\n}\n"},
        Case{"LoadAndReloadBothMarked",
             "function load() {\n  await x;\n}\nfunction reload() {\n  await y;\n}\n"
             "function m() {\n  reload(1); load(2);\n}\n",
             "async function load() {\n  await x;\n}\nasync function reload() {\n  await y;\n}\n"
             "async function m() {\n  await reload(1); await load(2);\n}\n"},
        // The search for load( must pass over the tail of reload(.
        Case{"LoadInsideReloadIsSkipped",
             "function load() {\n  await x;\n}\nfunction reload() {\n}\n"
             "function m() {\n  reload(1); load(2);\n}\n",
             "async function load() {\n  await x;\n}\nfunction reload() {\n}\n"
             "async function m() {\n  reload(1); await load(2);\n}\n"},
        Case{"BlankBeforeParenMarksButGetsNoAwait", kAwaitsA + "function b() {\n  a (1);\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  a (1);\n}\n"},
        // The first call written name( gets it, even after one with a blank.
        Case{"BareCallAfterBlankCallGetsAwait", kAwaitsA + "function b() {\n  a (1); a(2);\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  a (1); await a(2);\n}\n"},
        // Long names that share their first and last bytes are still told apart.
        Case{"LongNamesDifferingInTheMiddle",
             "function f_" + std::string(20, 'x') + "1" + std::string(20, 'y') + "() {\n  await x;\n}\n"
             "function f_" + std::string(20, 'x') + "2" + std::string(20, 'y') + "() {\n}\n"
             "function b() {\n  f_" + std::string(20, 'x') + "2" + std::string(20, 'y') + "();\n}\n",
             "async function f_" + std::string(20, 'x') + "1" + std::string(20, 'y') +
                 "() {\n  await x;\n}\nfunction f_" + std::string(20, 'x') + "2" +
                 std::string(20, 'y') + "() {\n}\nfunction b() {\n  f_" + std::string(20, 'x') +
                 "2" + std::string(20, 'y') + "();\n}\n"},
        Case{"OnlyFirstCallOfANameGetsAwait", kAwaitsA + "function b() {\n  a(1); a(2);\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  await a(1); a(2);\n}\n"},
        Case{"MemberCallCounts", kAwaitsA + "function b() {\n  o.a(1);\n}\n",
             "async function a() {\n  await x;\n}\nasync function b() {\n  o.await a(1);\n}\n"},
        // A line with "function " yields no calls at all.
        Case{"OneLineDeclarationCallsNothing", kAwaitsA + "function b() { a(); }\n",
             "async function a() {\n  await x;\n}\nfunction b() { a(); }\n"},
        // Without "function " the calls count, but a declaration only ever gets async.
        Case{"TabAfterKeywordGetsAsyncInFront", kAwaitsA + "function\tb() { a(); }\n",
             "async function a() {\n  await x;\n}\nasync function\tb() { a(); }\n"},
        Case{"AnonymousFunctionEndsCurrentFunction",
             kAwaitsA + "function b() {\n  return 2;\n}\nTarnLaunch = async function() {\n"
                        "  await y;\n  a();\n  b();\n}\n",
             "async function a() {\n  await x;\n}\nfunction b() {\n  return 2;\n}\n"
             "TarnLaunch = async function() {\n  await y;\n  await a();\n  b();\n}\n"},
        // Braces are not counted: unindented code after the end still belongs to a.
        Case{"UnindentedLinesBelongToLastFunction",
             "function a() {\n}\nawait z;\nfunction b() {\n  a();\n}\n",
             "async function a() {\n}\nawait z;\nasync function b() {\n  await a();\n}\n"},
        Case{"AwaitAtLineStart", kAwaitsA + "a();\n",
             "async function a() {\n  await x;\n}\nawait a();\n"},
        Case{"TabIndentedBody", "function a() {\n\tawait x;\n}\nfunction b() {\n\ta();\n}\n",
             "async function a() {\n\tawait x;\n}\nasync function b() {\n\tawait a();\n}\n"},
        // The last bytes of the text are the only "await " there is.
        Case{"AwaitEndsTheText", "function a() {\n  await ", "async function a() {\n  await "},
        Case{"AwaitNeedsTheBlank", "function a() {\n  y = await(x) + awaited;\n}\n",
             "function a() {\n  y = await(x) + awaited;\n}\n"},
        Case{
            "CrLfAndNoFinalLineEnd",
            "function a() {\r\n  await x;\r\n}\r\nfunction b() {\r\n  a();\r\n}",
            "async function a() {\r\n  await x;\r\n}\r\nasync function b() {\r\n  await a();\r\n}"},
        // Lookups find the first of equal names, which here does not await.
        Case{"DuplicateNameFindsFirst",
             "function a() {\n}\nfunction a() {\n  await x;\n}\nfunction b() {\n  a();\n}\n",
             "function a() {\n}\nasync function a() {\n  await x;\n}\nfunction b() {\n  a();\n}\n"},
        Case{"ExcludedWordIsNoCallee",
             "function input() {\n  await x;\n}\nfunction b() {\n  input();\n}\n",
             "async function input() {\n  await x;\n}\nfunction b() {\n  input();\n}\n"},
        Case{"WordTooLongIsNoCallee",
             "function " + std::string(100, 'n') + "() {\n  await x;\n}\nfunction b() {\n  " +
                 std::string(100, 'n') + "();\n}\n",
             "async function " + std::string(100, 'n') + "() {\n  await x;\n}\nfunction b() {\n  " +
                 std::string(100, 'n') + "();\n}\n"},
        Case{"LongestNameIsCallee",
             "function " + std::string(99, 'n') + "() {\n  await x;\n}\nfunction b() {\n  " +
                 std::string(99, 'n') + "();\n}\n",
             "async function " + std::string(99, 'n') +
                 "() {\n  await x;\n}\nasync function b() {\n  await " + std::string(99, 'n') +
                 "();\n}\n"},
        Case{"GeneratorIsNoDeclaration", kAwaitsA + "function* g() {\n  await y;\n}\n",
             "async function a() {\n  await x;\n}\nfunction* g() {\n  await y;\n}\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A line longer than any read buffer is still one line: text far into it that looks like a
// declaration must not start a function.
TEST(PostprocessorLongLines, AreClassifiedWhole) {
  // If the text after the 70000 filler bytes were read as a new line, b would become the current
  // function and own the await below. Then a would stay unmarked, and so would its caller c.
  const std::string body = "  s = '" + std::string(70000, 'y') + "'; q = function b() {};\n";
  const std::string input = "function a() {\n" + body + "  await z;\n}\nfunction c() {\n  a();\n}";
  EXPECT_EQ(run(input), "async function a() {\n" + body +
                            "  await z;\n}\nasync function c() {\n  await a();\n}");

  // This last line ends in "a()" while a awaits, so a scan that began in the middle of the long
  // word would wrongly insert an await. Taken whole, the word is far over the longest callee name
  // and the line comes back as it was.
  const std::string unended = "function a() {\n  await z;\n}\n" + std::string(130000, 'a') + "()";
  EXPECT_EQ(run(unended),
            "async function a() {\n  await z;\n}\n" + std::string(130000, 'a') + "()");
}

TEST(PostprocessorCallList, HoldsAtMostFiftyNamesPerLine) {
  // Builds a function m whose single body line calls f0, f1 and so on, `before` names in all, and
  // then a. Only a awaits, so m gets marked exactly when a still finds room in the list of that
  // line.
  auto program = [](int before) {
    std::string text = kAwaitsA;
    for (int i = 0; i < before; ++i) text += "function f" + std::to_string(i) + "() {\n}\n";
    text += "function m() {\n  ";
    for (int i = 0; i < before; ++i) text += "f" + std::to_string(i) + "();";
    return text + "a();\n}\n";
  };
  // With 49 names before it, a is the fiftieth and still counts.
  EXPECT_NE(run(program(49)).find("async function m() {\n"), std::string::npos);
  // With 50 names before it, a is the fifty-first and is dropped, so m stays plain. Replacing zero
  // characters at position 0 inserts "async " before a, the one change expected.
  EXPECT_EQ(run(program(50)), program(50).replace(0, 0, "async "));
}

// A name listed before the limit is reached still gets its await at a bare call past it.
TEST(PostprocessorCallList, AwaitReachesABareCallPastTheLimit) {
  // Here a takes the first place in the list and f0 to f48 fill the other 49, so the list is full
  // when a(1) is reached. The blank in a (0) keeps that call from getting the await, which must
  // therefore go to a(1).
  std::string text = kAwaitsA, expected = "async " + kAwaitsA;
  for (int i = 0; i < 49; ++i) {
    const std::string f = "function f" + std::to_string(i) + "() {\n}\n";
    text += f;
    expected += f;
  }
  std::string calls;
  for (int i = 0; i < 49; ++i) calls += "f" + std::to_string(i) + "();";
  text += "function m() {\n  a (0);" + calls + "a(1);\n}\n";
  expected += "async function m() {\n  a (0);" + calls + "await a(1);\n}\n";
  EXPECT_EQ(run(text), expected);
}

TEST(PostprocessorVerbose, TracesEveryStep) {
  std::string log;
  run(kAwaitsA + "function b() {\n  a(); a();\n}\n", &log);
  EXPECT_EQ(log,
            "Found function: a (already_async: 0)\n"
            "Found function: b (already_async: 0)\n"
            "Total lines read: 6\n"
            "Marking a as async (contains await)\n"
            "Propagation iteration 1\n"
            "Line 5: a() \n"
            "Marking b as async (calls a)\n"
            "Propagation iteration 2\n"
            "Line 5: a() \n"
            "\n"
            "Final function states:\n"
            "a: needs_async=1, already_async=0\n"
            "b: needs_async=1, already_async=0\n");
}

// The loop runs a pass before it can tell that nothing changed, so even a text without functions
// logs iteration 1 and the heading of the final states.
TEST(PostprocessorVerbose, EmptyInputStillRunsOnePass) {
  std::string log;
  EXPECT_EQ(run("", &log), "");
  EXPECT_EQ(log, "Total lines read: 0\nPropagation iteration 1\n\nFinal function states:\n");
}

// Builds a chain in which f0 calls f1 and so on up to f299, the only one that awaits. Each pass
// moves the mark up by one function: pass 1 marks f298, pass 299 marks f0, and pass 300 finds
// nothing left to do.
TEST(PostprocessorVerbose, LongTraceArrivesWhole) {
  std::string text;
  for (int f = 0; f < 300; ++f)
    text += "function f" + std::to_string(f) + "() {\n  " +
            (f + 1 < 300 ? "f" + std::to_string(f + 1) + "();" : "await x;") + "\n}\n";
  std::string log;
  int pieces = 0;
  const tw::postprocessor::LogSink sink = [&](std::string_view piece) {
    log += piece;
    ++pieces;
  };
  std::string output;
  ASSERT_EQ(postProcess(text, output, &sink), Status::Ok);
  // A trace this long has to reach the sink in more than one call. The sizes of the pieces are
  // left open, so only the joined text is compared.
  EXPECT_GT(pieces, 1);
  // Caller before callee: one function per pass, then a pass that changes nothing.
  EXPECT_NE(log.find("Propagation iteration 300\n"), std::string::npos);
  EXPECT_EQ(log.find("Propagation iteration 301\n"), std::string::npos);
  // Were this line missing, find would give npos, the largest size_t, and the second comparison
  // below would fail.
  const std::size_t marked = log.find("Marking f0 as async (calls f1)\n");
  EXPECT_LT(log.find("Propagation iteration 299\n"), marked);
  EXPECT_LT(marked, log.find("Propagation iteration 300\n"));
  const std::string tail = "\nFinal function states:\nf0: needs_async=1, already_async=0\n";
  EXPECT_NE(log.find(tail), std::string::npos);
  // The trace must end with the last function's state, which shows that the final piece was
  // delivered too.
  EXPECT_TRUE(log.ends_with("f299: needs_async=1, already_async=0\n"));
}

// Random programs of the generated shape, with the odd forms mixed in: the quick marking and
// the traced passes must agree on every one.
TEST(PostprocessorPropagation, QuickAndTracedRunsAgree) {
  // The seed is fixed and the numbers are used only through %, with no library distributions, so
  // the same programs are built on every platform and a failure can be repeated.
  std::mt19937 random(20261216);
  for (int program = 0; program < 300; ++program) {
    const int functions = 1 + random() % 30;
    std::string text;
    for (int f = 0; f < functions; ++f) {
      // One function in ten is anonymous, so its number is never declared and calls to it find no
      // function. Another one in ten is already async.
      const int form = random() % 10;
      if (form == 0)
        text += "TarnLaunch = async function() {\n";
      else
        text +=
            std::string(form == 1 ? "async " : "") + "function f" + std::to_string(f) + "(x) {\n";
      const int lines = random() % 5;
      for (int l = 0; l < lines; ++l) {
        // Picks any number, including the function's own and those declared earlier or later, so
        // recursion and call cycles occur and the marking must still come to an end.
        const int callee = random() % functions;
        switch (random() % 6) {
          case 0:
            text += "  await tarn_Delay(1);\n";
            break;
          case 1:
            text += "  y = f" + std::to_string(callee) + " (x);\n";
            break;
          case 2:
            text += "f" + std::to_string(callee) + "(x);\n";
            break;
          // Half of the lines have two calls, which may name the same function; then only the
          // first one gets an await.
          default:
            text += "  y = 1 + f" + std::to_string(callee) + "(x) * f" +
                    std::to_string(random() % functions) + "(2);\n";
        }
      }
      text += "}\n";
    }
    std::string log;
    ASSERT_EQ(run(text), run(text, &log)) << text;
  }
}

// Odd bytes (NUL, lone CR, long and unended lines, half-written keywords): no crash, the two
// runs agree, and without "await " every byte comes back.
TEST(PostprocessorRobustness, ArbitraryTextIsKept) {
  using namespace std::literals;
  // The sv suffix matters for the NUL piece: made from a plain literal, that view would be empty.
  // Pieces also join into keywords, as when "await" is followed by a blank.
  static constexpr std::string_view kPieces[] = {
      "function "sv, "function"sv, "async "sv, "await "sv, "await"sv,     "("sv,  ")"sv,    " "sv,
      "\t"sv,        "\n"sv,       "\r\n"sv,   "\r"sv,     "\0"sv,        "f"sv,  "g1"sv,   "$_"sv,
      "."sv,         "input"sv,    "return"sv, "\v"sv,     "function("sv, "f("sv, "g1 ("sv, "x"sv};
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int pieces = random() % 60;
    for (int p = 0; p < pieces; ++p) {
      text += kPieces[random() % std::size(kPieces)];
    }
    // Every hundredth round adds a long tail without a line end, in turn one huge word of f's and
    // a long run of blanks before a short call.
    if (round % 100 == 0) text += std::string(70000, round % 200 ? ' ' : 'f') + "f(";
    std::string log;
    const std::string quick = run(text);
    ASSERT_EQ(quick, run(text, &log)) << testing::PrintToString(text);
    // Searches the finished text, because "await " can arise where two pieces meet.
    if (text.find("await ") == std::string::npos) {
      ASSERT_EQ(quick, text);
    }
    // The rewrite only inserts "async " and "await ", so the result can never be shorter than the
    // input.
    ASSERT_GE(quick.size(), text.size());
  }
}

// The overload that reports an unchanged text instead of copying it agrees with the plain
// call on every kind of input: unchanged exactly when the plain call hands the input back.
TEST(PostprocessorUnchanged, ReportedInsteadOfCopied) {
  // Only the fourth and fifth texts change. The first three contain no await, and the last two
  // already carry every mark they need.
  const std::string inputs[] = {"",
                                "x = 1;\n",
                                "function a() {\n  b();\n}\n",
                                kAwaitsA,
                                kAwaitsA + "function b() {\n  a();\n}\n",
                                "async function a() {\n  await x;\n}\n",
                                // Marked before: it awaits, yet nothing is left to change.
                                "async function a() {\n  await x;\n}\nasync function b() {\n  await a();\n}\n"};
  for (const std::string& input : inputs) {
    const std::string plain = run(input);
    std::string output = "stale";
    // Starting from false sends a call that never sets the flag into the else branch, where the
    // texts that do not change fail the last check. The "stale" output likewise shows whether it
    // was emptied.
    bool unchanged = false;
    ASSERT_EQ(postProcess(input, output, unchanged), Status::Ok);
    if (unchanged) {
      EXPECT_EQ(plain, input) << input;
      EXPECT_EQ(output, "") << input;
    } else {
      EXPECT_EQ(output, plain) << input;
      EXPECT_NE(plain, input) << input;
    }
  }
}

// Real JavaScript through the full scan (the trace collects every line's calls): without
// "await " nothing may change; with it, both runs must still agree.
TEST(PostprocessorRealJavaScript, ComesOutUnchangedWithoutAwait) {
  int files = 0, awaiting = 0;
  for (const char* name : {"lodash", "lru-cache"}) {
    // TW_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
    // path at compile time.
    const std::filesystem::path package =
        std::filesystem::path(TW_SOURCE_DIR "/node_modules") / name;
    ASSERT_TRUE(std::filesystem::is_directory(package)) << package << " is missing: run npm ci";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".js") continue;
      // Binary mode keeps CR LF pairs as they are on Windows, so the comparison covers the bytes
      // on disk.
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      // An empty file sets the fail bit of this stream, but str() still gives "", and the stream
      // is new for each file.
      text << in.rdbuf();
      const std::string original = text.str();
      std::string log;
      const std::string traced = run(original, &log);
      ASSERT_EQ(run(original), traced) << entry.path();
      ++files;
      // Files that contain "await " may rightly change, so for them the agreement of the two runs
      // is all that is checked.
      if (original.find("await ") != std::string::npos) {
        ++awaiting;
        continue;
      }
      ASSERT_EQ(traced, original) << entry.path();
    }
  }
  // These floors keep the test from passing on a nearly empty package folder, where the loop would
  // have compared next to nothing.
  EXPECT_GT(files, 1000);
  EXPECT_GT(awaiting, 5);
}

}  // namespace
