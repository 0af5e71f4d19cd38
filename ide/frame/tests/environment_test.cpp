/*
 * Checks how an argument is quoted for the Exec line of a desktop entry, then writes the file
 * associations into a temporary directory and reads the entry back to see that the paths arrive
 * quoted the same way.
 */
#include "environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

TEST(Environment, DesktopExecQuoting) {
  EXPECT_EQ(DesktopExecArgument("/opt/tw/Tarnwick"), "/opt/tw/Tarnwick");
  EXPECT_EQ(DesktopExecArgument("/home/a b/x.prefs"), "\"/home/a b/x.prefs\"");
  // Inside quotes " ` $ \ are escaped, and the file format doubles every backslash once more.
  EXPECT_EQ(DesktopExecArgument("/a$b\"c"), "\"/a\\\\$b\\\\\"c\"");
  // A percent sign starts a field code in an Exec line, so a literal one is doubled; it needs no
  // quotes.
  EXPECT_EQ(DesktopExecArgument("/100%"), "/100%%");
  EXPECT_EQ(DesktopExecArgument(""), "\"\"");
}

TEST(Environment, AssociationsAreWrittenOnceAndRewrittenOnChange) {
  QTemporaryDir dir;
  CommandLine cl;
  cl.preferencesFile = "/cfg/Tarnwick.prefs";
  cl.templatesFile = "/cfg/Templates.prefs";
  cl.toolsFile = "/cfg/Tools.prefs";
  cl.historyFile = "/cfg/my history.db";
  EXPECT_TRUE(WriteFileAssociations(dir.path(), "/opt/tw/Tarnwick", cl));
  QFile desktop(dir.filePath("applications/tarnwick.desktop"));
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QByteArray text = desktop.readAll();
  // Of the paths only the history file contains a space, so it alone is quoted.
  EXPECT_TRUE(text.contains("Exec=/opt/tw/Tarnwick %f /P /cfg/Tarnwick.prefs /T /cfg/Templates.prefs "
                            "/A /cfg/Tools.prefs /H \"/cfg/my history.db\"\n"));
  EXPECT_TRUE(QFile::exists(dir.filePath("mime/packages/tarnwick.xml")));
  // Unchanged settings write nothing the second time.
  EXPECT_FALSE(WriteFileAssociations(dir.path(), "/opt/tw/Tarnwick", cl));
  // One changed path is enough to cause a rewrite.
  cl.preferencesFile = "/other.prefs";
  EXPECT_TRUE(WriteFileAssociations(dir.path(), "/opt/tw/Tarnwick", cl));
}

}  // namespace
}  // namespace tw::ide
