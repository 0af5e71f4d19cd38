#include "compiletarget.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tw::ide;

namespace {

struct IdCase {
  std::int32_t counter;
  int expected;
};

class NextId : public testing::TestWithParam<IdCase> {};

TEST_P(NextId, SkipsZeroAndWraps) {
  UniqueIdCounter = GetParam().counter;
  EXPECT_EQ(NextUniqueId(), GetParam().expected);
  EXPECT_EQ(UniqueIdCounter, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counter, NextId,
                         testing::Values(IdCase{0, 1}, IdCase{1, 2}, IdCase{-1, 1}, IdCase{-2, -1},
                                         IdCase{INT_MAX, INT_MIN}));

TEST(NextId, NeverRepeatsInARun) {
  UniqueIdCounter = 0;
  int a = NextUniqueId(), b = NextUniqueId(), c = NextUniqueId();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
}

TEST(CompileTargetRecord, StartsZeroedWithTheListSizes) {
  CompileTarget t;
  EXPECT_EQ(t.ID, 0);
  EXPECT_EQ(t.Form, nullptr);
  EXPECT_TRUE(t.FileName.isEmpty());
  EXPECT_EQ(t.VersionField.size(), 24u);
  EXPECT_EQ(t.Resources.size(), 20u);
  EXPECT_EQ(t.Constants.size(), 32u);
  for (auto on : t.ConstantEnabled) EXPECT_EQ(on, 0);
  EXPECT_EQ(t.ExpressionHistory.size(), 30u);
}

TEST(CompilerDefaultsRecord, HoldsThePreferenceDefaults) {
  CompilerDefaults d;
  EXPECT_EQ(d.Debugger, 1);
  EXPECT_EQ(d.XPSkin, 1);
  EXPECT_EQ(d.DPIAware, 1);
  EXPECT_EQ(d.ShowErrorLog, 1);
  EXPECT_EQ(d.TextEncoding, 1);
  EXPECT_EQ(d.NewLineType, 1);
  EXPECT_EQ(d.TemporaryExe, 1);
  EXPECT_EQ(d.Optimizer + d.Purifier + d.InlineASM + d.Wayland + d.VistaAdmin + d.VistaUser, 0);
}

}  // namespace
