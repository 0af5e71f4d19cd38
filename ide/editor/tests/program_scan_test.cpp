// The staged program scans what it shows: a rescan command (F12, action 122) and the
// scan-dump step give the same scan and index as the scanner on the same bytes.
#include "memorydocument.h"
#include "os/files.h"
#include "os/process.h"
#include "scanner.h"
#include "testsupport/ide_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace tw::ide;

std::string readText(const QString& path) {
  std::string text;
  tw::os::readFile(path.toStdString(), text);
  return text;
}

std::string expectedDump(const QByteArray& bytes) {
  MemoryDocument doc(bytes);
  ParserData data;
  ScanWholeSource({data, doc, true});
  BuildItemIndex(data, &doc);
  return "== scan\n" + DumpScan(data) + "== index\n" + DumpIndex(data);
}

std::string runSteps(const std::string& steps, const std::vector<std::string>& arguments, QTemporaryDir& dir) {
  QTemporaryDir config, data;
  const QString file = dir.filePath("steps");
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(steps.c_str());
  f.close();
  std::vector<std::string> all = {"/NOEXT"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  tw::os::ProcessOptions options =
      tw::test::IdeProcessOptions({config.path().toStdString(), data.path().toStdString(), file.toStdString(), all});
  options.timeoutMs = 60000;
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  EXPECT_TRUE(r.ok()) << r.output;
  return r.output;
}

TEST(ScanProgram, TypedCodeRescannedByF12DumpsAsTheScannerScansIt) {
  QTemporaryDir dir;
  const QString out = dir.filePath("scan.txt");
  runSteps("wait-window 2\n"
           "wait-text 2 20000 statusbar 0\n"
           "text Global a, b.s\n"
           "key Return\n"
           "text Procedure P(x)\n"
           "key Return\n"
           "text EndProcedure ; TODO check\n"
           "key F12\n"
           "dump-scan " + out.toStdString() + "\n"
           "answer 7\n"
           "close\n",
           {}, dir);
  const std::string got = readText(out);
  // Return after "Procedure" indents the next line one level; it stays until that line is left.
  EXPECT_EQ(got, expectedDump("Global a, b.s\r\nProcedure P(x)\r\n  EndProcedure ; TODO check"));
  EXPECT_NE(got.find("Procedures: P@2"), std::string::npos) << got;
}

TEST(ScanProgram, ActionOneTwoTwoOnAFixtureDumpsItsScanAndIndex) {
  QTemporaryDir dir;
  const QString fixture = QString(TW_SOURCE_DIR) + "/ide/editor/tests/scan/modules.tw";
  const QString out = dir.filePath("scan.txt");
  runSteps("wait-window 2\n"
           "wait-text 2 20000 statusbar 0\n"
           "command 122\n"
           "dump-scan " + out.toStdString() + "\n"
           "close\n",
           {fixture.toStdString()}, dir);
  QFile f(fixture);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(readText(out), expectedDump(f.readAll()));
}

}  // namespace
