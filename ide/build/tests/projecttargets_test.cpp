#include "projecttargets.h"

#include "catalog.h"
#include "compiletarget.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

struct DefaultCase {
  const char* why;
  std::vector<int> marked;  // Default of each target before
  int expected;             // the index that is default after
};

TEST(ProjectTargets, EnsureDefaultTarget) {
  const DefaultCase cases[] = {
      {"one target, not marked", {0}, 0},
      {"one target, marked", {1}, 0},
      {"none marked: the first", {0, 0, 0}, 0},
      {"the marked one", {0, 1, 0}, 1},
      {"two marked: the first of them", {0, 1, 1}, 1},
      {"odd values count as marked", {0, 0, 5}, 2},
  };
  for (const DefaultCase& c : cases) {
    ProjectTargets.clear();
    for (int m : c.marked) {
      auto t = std::make_unique<CompileTarget>();
      t->Default = m;
      ProjectTargets.push_back(std::move(t));
    }
    EnsureDefaultTarget(CompilerDefaults{});
    ASSERT_EQ(ProjectTargets.size(), c.marked.size()) << c.why;
    for (std::size_t i = 0; i < ProjectTargets.size(); ++i)
      EXPECT_EQ(ProjectTargets[i]->Default, int(i) == c.expected ? 1 : 0) << c.why << " " << i;
    EXPECT_EQ(ProjectDefaultTarget, ProjectTargets[std::size_t(c.expected)].get()) << c.why;
  }
}

TEST(ProjectTargets, NoTargetGivesTheDefaultTarget) {
  ProjectTargets.clear();
  CompilerDefaults defaults;
  defaults.Optimizer = 1;
  defaults.SubSystem = "gtk";
  UniqueIdCounter = -1;  // the id skips 0
  EnsureDefaultTarget(defaults);
  ASSERT_EQ(ProjectTargets.size(), 1u);
  const CompileTarget& t = *ProjectTargets.front();
  EXPECT_EQ(t.ID, 1);
  EXPECT_EQ(t.IsProject, 1);
  EXPECT_EQ(t.Name, Language("Compiler", "DefaultTargetName"));
  EXPECT_EQ(t.Enabled, 1);
  EXPECT_EQ(t.Default, 1);
  EXPECT_EQ(t.Optimizer, 1);
  EXPECT_EQ(t.SubSystem, "gtk");
  EXPECT_EQ(t.EnableDebugger, 1);
  EXPECT_EQ(ProjectDefaultTarget, &t);
  ProjectTargets.clear();
  ProjectDefaultTarget = nullptr;
}

TEST(ProjectTargets, StateImage) {
  struct Case {
    int isDefault, enabled;
    const char* image;
  };
  const Case cases[] = {{1, 0, "Compiler:DefaultTarget"}, {1, 1, "Compiler:DefaultTarget"},
                        {0, 1, "Compiler:NormalTarget"}, {0, 0, "Compiler:DisabledTarget"}};
  for (const Case& c : cases) {
    CompileTarget t;
    t.Default = c.isDefault;
    t.Enabled = c.enabled;
    EXPECT_EQ(TargetStateImage(t), c.image);
  }
}

}  // namespace
}  // namespace tw::ide
