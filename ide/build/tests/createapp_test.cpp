// The create-app rules without the window: package ids, start-up colours, the order of the
// Android checks, and the post-processing command as an argument vector.
#include "createapp.h"

#include "compiletarget.h"
#include "os/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tw::ide {
namespace {

TEST(CreateApp, PackageIdsNeedThreeLowerCaseStartedParts) {
  // A part starts with a lower-case letter, and letters of either case, digits or underscores may
  // follow: "com.eXAMPLE.aPP" passes, "com._x.app" does not. An empty part, as in "com..app" or
  // "com.app.", fails the whole id.
  const std::pair<const char*, bool> cases[] = {
      {"com.example.app", true}, {"a.b_1.c9", true},       {"com.eXAMPLE.aPP", true}, {"a.b.c.d", true},
      {"com.example", false},    {"Com.example.app", false}, {"com..app", false},     {"com.1example.app", false},
      {"com.exa-mple.app", false}, {"", false},            {".com.app", false},       {"com.app.", false},
      {"com._x.app", false},     {"com.ex ample.app", false}, {"com.exämple.app", false},
  };
  for (auto [id, valid] : cases) EXPECT_EQ(IsValidPackageId(QString::fromUtf8(id)), valid) << id;
}

// The digits are read in pairs as red, green and blue: FF is 255, 80 is 128 and 01 is 1. Either
// letter case will do, but a sign, as in "#-10000", is no digit even though the length fits.
TEST(CreateApp, StartupColourIsReadOnlyFromHashAndSixHexDigits) {
  const auto c = StartupColorOf("#FF8001");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->red, 255);
  EXPECT_EQ(c->green, 128);
  EXPECT_EQ(c->blue, 1);
  const auto lower = StartupColorOf("#0a0b0c");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->red, 10);
  EXPECT_EQ(lower->blue, 12);
  // Text from a file that is not a colour is never read past its end or taken in part.
  for (const char* text : {"", "#", "#FFF", "#FF80", "FF8000", "#FF8000 ", "#FF80001", "#GG0000", "#-10000", "red"})
    EXPECT_FALSE(StartupColorOf(text)) << text;
  // Each part is padded to two upper-case digits: 0, 10 and 171 become 00, 0A and AB.
  EXPECT_EQ(StartupColorText(255, 128, 1), "#FF8001");
  EXPECT_EQ(StartupColorText(0, 10, 171), "#000AAB");
}

class AndroidChecks : public ::testing::Test {
 protected:
  // Starts from a target that passes, so a refusal comes from what the test changes. Only `jdk`
  // gets an include folder; `jre` stays empty and must be refused as a JDK.
  void SetUp() override {
    t.AndroidAppOutput = "game.apk";
    t.AndroidAppPackageID = "com.example.game";
    ::mkdir((jdk / "include").c_str(), 0700);
  }
  std::string refusal(const QString& jdkPath) {
    const auto r = AndroidExportRefusal(t, jdkPath);
    return r ? std::string(r->group) + "/" + r->key : std::string();
  }
  test::TempFolder jdk;
  test::TempFolder jre;
  CompileTarget t;
};

// The target is broken from the last check back to the first and the earlier faults stay in, so
// each new answer proves that its check comes before those already failing. The order is output
// name, extension, JDK path, JDK contents, package id.
TEST_F(AndroidChecks, EachCheckInItsOrder) {
  const QString full = QString::fromStdString(jdk.path());
  EXPECT_EQ(refusal(full), "");
  t.AndroidAppOutput = "game.APK";
  EXPECT_EQ(refusal(full), "");
  t.AndroidAppPackageID = "com.example";
  EXPECT_EQ(refusal(full), "AndroidApp/InvalidPackageID");
  EXPECT_EQ(refusal(QString::fromStdString(jre.path())), "AndroidApp/InvalidJDK");
  EXPECT_EQ(refusal(""), "AndroidApp/NoJDK");
  t.AndroidAppOutput = "game.aab";
  EXPECT_EQ(refusal(""), "AndroidApp/WrongOutputExtension");
  t.AndroidAppOutput = "game";
  EXPECT_EQ(refusal(full), "AndroidApp/WrongOutputExtension");
  t.AndroidAppOutput.clear();
  EXPECT_EQ(refusal(""), "App/NoAppOutput");
}

// Quotes only suspend the splitting, so x"y z"w stays one word and "" still yields an empty one.
// An unclosed quote runs to the end, and shell signs are kept as plain characters.
TEST(CreateApp, CommandWordsSplitAtBlanksOutsideQuotes) {
  const std::pair<const char*, QStringList> cases[] = {
      {"\"a b\" c;rm", {"a b", "c;rm"}},
      {"  one   two\tthree ", {"one", "two", "three"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\" end", {"", "end"}},
      {"$(rm -rf /) `id` |cat", {"$(rm", "-rf", "/)", "`id`", "|cat"}},
      {"", {}},
      {"\"open", {"open"}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(SplitCommandWords(line), words) << line;
}

TEST(CreateApp, PostProcessingProgramIsFoundOnPathOrFromTheTargetsFolder) {
  // Both folders hold a tool.sh, so the path found tells which one was searched. plain.txt exists
  // but has no execute permission.
  test::TempFolder folder, bin;
  for (const std::string& p : {folder / "tool.sh", bin / "tool.sh", folder / "plain.txt"}) {
    ASSERT_TRUE(os::writeFileAtomic(p, "#!/bin/sh\n"));
    ::chmod(p.c_str(), p.ends_with(".txt") ? 0600 : 0700);
  }
  const QString base = QString::fromStdString(folder.path()) + "/";
  const QString path = QString::fromStdString(bin.path());

  // The words of the command come first in the arguments, then those of the second text.
  PostCommand bare = PostProcessingCommand("tool.sh --fast", "\"a b\" c;rm", base, path);
  EXPECT_EQ(bare.program, "tool.sh");
  EXPECT_EQ(bare.found, QString::fromStdString(bin / "tool.sh"));
  EXPECT_EQ(bare.arguments, QStringList({"--fast", "a b", "c;rm"}));
  // A bare name is never looked for in the target's folder.
  EXPECT_EQ(PostProcessingCommand("tool.sh", "", base, "/nonexistent").found, "");
  // A slash makes the name a path, taken from the target's folder when it is relative.
  EXPECT_EQ(PostProcessingCommand("./tool.sh", "", base, path).found, QString::fromStdString(folder / "tool.sh"));
  EXPECT_EQ(PostProcessingCommand("\"" + QString::fromStdString(folder / "tool.sh") + "\"", "", "", path).found,
            QString::fromStdString(folder / "tool.sh"));
  EXPECT_EQ(PostProcessingCommand("./plain.txt", "", base, path).found, "");
  EXPECT_EQ(PostProcessingCommand("./missing", "", base, path).found, "");
  EXPECT_EQ(PostProcessingCommand("  ", "x", base, path).program, "");
}

}  // namespace
}  // namespace tw::ide
