/*
 * Checks which question the version check asks for a form file's opening bytes under different
 * warnings values. A table of file texts drives one parameterised test, which asks about each text
 * once per warnings value; a separate test looks at the question's wording and at how a version
 * becomes a number.
 */
#include "formversion.h"

#include <gtest/gtest.h>

namespace tw::form {
namespace {

struct VersionCase {
  const char* name;
  const char* text;
  // The key asked for each of the warnings values 0, 1, 2, 4, 7, 8, 15 ("" = no question).
  std::array<const char*, 7> keys;
};

// Runs parallel to VersionCase::keys: entry i here is the value behind column i there. Another
// value needs a column in every case and a higher loop bound in the test.
constexpr int kWarnings[] = {0, 1, 2, 4, 7, 8, 15};

class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, AsksWhatTheWarningsAskFor) {
  const VersionCase& c = GetParam();
  for (int i = 0; i < 7; ++i) {
    const auto q = CheckFormFileVersion(QByteArray(c.text), kWarnings[i]);
    // No question turns into an empty string, so "" in the table matches a result without a value.
    EXPECT_EQ(q ? q->key.toStdString() : std::string(), c.keys[i]) << c.name << " warnings " << kWarnings[i];
  }
}

const char* const B = "MessageBackward";
const char* const O = "MessageOlder";
const char* const N = "MessageNewer";
const char* const D = "MessageNotDesign";

// The 6.21 row shows that the values are not independent switches: 8 alone asks, while 15, which
// contains 8, does not.
const VersionCase kCases[] = {
    {"6.40", "; Form Designer for Quorvel - 6.40\r\n;", {"", "", "", "", "", "", ""}},
    {"6.21", "; Form Designer for Quorvel - 6.21\n", {"", "", "", "", "", O, ""}},
    {"6.10", "; Form Designer for Quorvel - 6.10\n", {"", "", "", B, B, B, B}},
    {"6.50", "; Form Designer for Quorvel - 6.50\n", {"", "", N, "", N, "", N}},
    {"6.x", "; Form Designer for Quorvel - 6.x\n", {"", "", "", B, B, B, B}},
    {"no header", "OpenWindow(0, 0, 0, 1, 1, \"\")\n", {"", D, "", "", D, "", D}},
    {"blank lines first", "\r\n\n; Form Designer for Quorvel - 6.10\n", {"", "", "", B, B, B, B}},
    {"only blank lines", "\n\r\n\n", {"", D, "", "", D, "", D}},
    {"spaces count as a line", "   \n; Form Designer for Quorvel - 6.40\n", {"", D, "", "", D, "", D}},
    {"empty file", "", {"", "", "", "", "", "", ""}},
};
INSTANTIATE_TEST_SUITE_P(Files, VersionCheck, ::testing::ValuesIn(kCases));

TEST(VersionCheck, TheQuestionCarriesTheVersionAndTheContinueLine) {
  const auto q = CheckFormFileVersion("; Form Designer for Quorvel - 6.10\n", 7);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->versionText, "6.10");
  EXPECT_EQ(q->text.toStdString(),
            "This file was created with an older version of the designer (6.10).\nBackward compatibility may be "
            "affected if upgraded.\nDo you want to continue?");
  // The version becomes major * 100 + minor, so 6.21 gives 621; text that is no version gives 0.
  EXPECT_EQ(FormHeaderVersion("6.21"), 621);
  EXPECT_EQ(FormHeaderVersion("junk"), 0);
}

}  // namespace
}  // namespace tw::form
