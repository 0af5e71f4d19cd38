// The explorer's pattern lists and the viewer's toolbar states.
#include "filepatterns.h"
#include "viewerfiles.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// Six pairs of description and pattern, split by bars, with no bar at the end.
const QString kFileStuff =
    "All IDE Files (*.tw, *.twi, *.twp, *.twf)|*.tw;*.twi;*.twp;*.twf|Tarnwick Sources (*.tw)|*.tw|Include Files "
    "(*.twi)|*.twi|Project Files (*.twp)|*.twp|Form Files (*.twf)|*.twf|All Files (*.*)|*.*";
const QString kViewer = "Images|*.png;*.bmp|Text|*.txt|All Files (*.*)|*.*";

// Each source is cut differently: the tools' text at its first empty description, which drops Tool
// C, and the file text after five pairs, which leaves "*.*" to come from the viewer alone.
TEST(PatternLists, ToolsThenFiveFilePairsThenTheViewer) {
  const FilePatternLists l = BuildFilePatternLists("Tool A|*.a|Tool B|*.b||*.ignored|Tool C|*.c", kFileStuff, kViewer);
  EXPECT_EQ(l.descriptions, QStringList({"Tool A", "Tool B", "All IDE Files (*.tw, *.twi, *.twp, *.twf)",
                                         "Tarnwick Sources (*.tw)", "Include Files (*.twi)", "Project Files (*.twp)",
                                         "Form Files (*.twf)", "Images", "Text", "All Files (*.*)"}));
  // Two, five and three patterns make ten, each closed by a bar and in the order of the
  // descriptions, so one index serves both lists.
  EXPECT_EQ(l.explorerPatterns, "*.a|*.b|*.tw;*.twi;*.twp;*.twf|*.tw|*.twi|*.twp|*.twf|*.png;*.bmp|*.txt|*.*|");
  EXPECT_EQ(ExplorerPatternAt(l.explorerPatterns, 2), "*.tw;*.twi;*.twp;*.twf");
  // The last pattern has index 9; one past it gives an empty string.
  EXPECT_EQ(ExplorerPatternAt(l.explorerPatterns, 10), "");
  // No tools: the file pairs come first; a viewer text stops at its first empty description.
  const FilePatternLists none = BuildFilePatternLists("", kFileStuff, "Images|*.png||*.x");
  // Five file pairs and one viewer pair.
  EXPECT_EQ(none.descriptions.size(), 6);
  EXPECT_EQ(none.explorerPatterns, "*.tw;*.twi;*.twp;*.twf|*.tw|*.twi|*.twp|*.twf|*.png|");
}

// -1 is kept as it is, while lower values and those from the count upwards become 0. An empty list
// also gives 0, so the result need not be a usable position.
TEST(PatternLists, AStoredIndexOutsideTheListFallsBack) {
  const struct {
    int index, count, expected;
  } cases[] = {{-3, 5, 0}, {-2, 5, 0}, {-1, 5, -1}, {0, 5, 0}, {4, 5, 4}, {5, 5, 0}, {9, 5, 0}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ValidPatternIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
}

// With n files and position i, close needs n above 0, previous needs i above 0 and next needs i
// below n - 1. For 3 files at position 1 all three are on.
TEST(ViewerToolbar, CloseFollowsTheFilesPreviousAndNextThePosition) {
  const struct {
    int n, i;
    bool close, previous, next;
  } cases[] = {
      {0, -1, false, false, false}, {1, 0, true, false, false}, {2, 0, true, false, true},
      {2, 1, true, true, false},    {3, 1, true, true, true},   {3, 2, true, true, false},
  };
  for (const auto& c : cases) {
    const ViewerToolbarState s = FileViewerToolbarState(c.n, c.i);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.close, c.close) << c.n << "," << c.i;
    EXPECT_EQ(s.previous, c.previous) << c.n << "," << c.i;
    EXPECT_EQ(s.next, c.next) << c.n << "," << c.i;
  }
}

}  // namespace
}  // namespace tw::ide
