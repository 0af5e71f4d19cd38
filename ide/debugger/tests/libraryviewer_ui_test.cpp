// The library viewer offscreen: its window for a scripted instance, the plug-in loader over
// fixture plug-ins copied into a debugger/ folder (its log against a golden text), and the
// built-in image view's reading of image records.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "debuggerui.h"
#include "debuggerwindows.h"
#include "libraryviewer.h"
#include "qv.h"
#include "recordinglink.h"
#include "weblink.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

// A file that cannot be opened gives "(missing)", which a failed comparison shows plainly and
// which differs from an empty file.
QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("(missing)");
}

QStringList ids() {
  QStringList out;
  for (const LibraryViewerEntry& e : LibraryViewerPlugins) out << e.LibraryID;
  return out;
}

// Each test gets its own temporary folder with debugger/ for plug-ins, config/ for the log and
// markers/ for the files the fixture plug-ins leave behind. The plug-in registry is global, so it
// is emptied and given its built-in entries again before each test. Loading happens when the
// viewer opens, so a test copies its plug-ins before calling OpenLibraryViewer.
class LibraryViewer : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    debuggerSettings() = {};
    SetDebuggerHost(&host);
    RegisterDebuggerWindows();
    ResetLibraryViewerPlugins();
    RegisterLibraryViewerEntries();
    plugins = dir.path() + "/debugger/";
    log = dir.path() + "/config/LibraryViewer.log";
    QDir().mkpath(plugins);
    QDir().mkpath(dir.path() + "/config");
    QDir().mkpath(dir.path() + "/markers");
    // The plug-ins learn the marker folder from the environment, so it must be set before one of
    // them is loaded.
    qputenv("TW_PLUGIN_MARKERS", QFile::encodeName(dir.path() + "/markers"));
    SetLibraryViewerFolders(plugins, log);
    v = EnsureWebViewInstance();
    OnWebViewDebugMessage(R"([{"command": 0, "filename": "/src/road.tw", "sourcePath": "/src/", "includes": []}])");
    // Attached after the init report, so the recording begins with what the test itself causes.
    v->Link = &link;
  }
  void TearDown() override {
    // The instance holds a pointer to the link member, so it is ended here while the fixture still
    // exists.
    EndAllDebuggerInstances();
    ResetLibraryViewerPlugins();
    SetLibraryViewerFolders({}, {});
    SetDebuggerHost(nullptr);
    qv::ResetAll();
  }
  // The letter in front of the new name fixes the order in which the plug-ins appear in the log
  // and the registry. A failed ASSERT leaves only this helper, not the calling test.
  void copyPlugin(const char* built, const QString& as) {
    ASSERT_TRUE(QFile::copy(QString(TW_VIEWER_PLUGINS "/") + built + ".so", plugins + as)) << built;
  }
  void closeWindow() {
    const int window = v->Windows[SlotLibraryViewer];
    qv::PostEvent(qv::CloseWindowEvent, window, 0);
    // Other events may be queued ahead of the close event; they are taken out and dropped without
    // being dispatched.
    while (qv::WaitWindowEvent(1000) != qv::CloseWindowEvent) {
    }
    DispatchDebuggerWindowEvent(window, qv::CloseWindowEvent);
  }
  QTemporaryDir dir;
  QString plugins, log;
  IdeDebuggerHost host{{}};
  RecordingLink link;
  DebuggerInstance* v = nullptr;
};

TEST_F(LibraryViewer, OpensWithNoInformationAndAsksForIt) {
  // The two values lie on either side of a limit: 19 is replaced by 80 when the window opens,
  // while 20 is kept.
  debuggerSettings().LibraryViewerSplitter1 = 19;
  debuggerSettings().LibraryViewerSplitter2 = 20;
  OpenLibraryViewer(v);
  const int window = v->Windows[SlotLibraryViewer];
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "Library Viewer - road.tw");
  EXPECT_EQ((std::array<int, 4>{qv::WindowX(window), qv::WindowY(window), qv::WindowWidth(window), qv::WindowHeight(window)}),
            (std::array<int, 4>{120, 120, 600, 440}));
  const LibraryViewerGadgets& g = v->Library;
  // Opening sends exactly one request; until libraries are reported, the list holds a placeholder
  // row.
  EXPECT_EQ(link.headers(), QStringList{"24 0 0 0"});
  EXPECT_EQ(qv::CountGadgetItems(g.LibraryList), 1);
  EXPECT_EQ(qv::GetGadgetItemText(g.LibraryList, 0), "No Information");
  EXPECT_EQ(qv::GetGadgetState(g.LibraryList), 0);
  EXPECT_EQ(qv::GetGadgetAttribute(g.ObjectList, qv::AttributeColumnCount), 0);
  EXPECT_TRUE(qv::IsGadgetHidden(g.ObjectContainer));
  EXPECT_EQ(debuggerSettings().LibraryViewerSplitter1, 80);
  EXPECT_EQ(debuggerSettings().LibraryViewerSplitter2, 20);
  EXPECT_EQ(qv::GetGadgetState(g.OuterSplitter), 80);
  for (int gadget : {g.LibraryList, g.ObjectList, g.Update}) EXPECT_FALSE(qv::IsGadgetDisabled(gadget));
  // Choosing the entry selects no library and empties what is shown.
  qv::PostEvent(qv::GadgetEvent, window, g.LibraryList);
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetEvent);
  DispatchDebuggerWindowEvent(window, qv::GadgetEvent);
  // The placeholder is row 0 of the list but stands for no library, so the selection must be -1
  // and not 0.
  EXPECT_EQ(v->SelectedLibrary, -1);
  EXPECT_EQ(qv::GetGadgetText(g.TextArea), "");
  link.sent.clear();
  // With the window already open, a second call must not send the request again.
  OpenLibraryViewer(v);
  EXPECT_TRUE(link.sent.empty());
  // A stopped program leaves only Update off; an ended one all three.
  const std::pair<int, const char*> states[] = {{3, "110"}, {7, "110"}, {0, "111"}, {-2, "111"}, {-1, "000"}};
  // The digits stand for library list, object list and Update, with 1 for enabled: "110" is a
  // program whose lists can still be used while Update cannot.
  for (const auto& [state, on] : states) {
    v->State = state;
    UpdateLibraryViewerState(v);
    EXPECT_EQ(QString("%1%2%3").arg(!qv::IsGadgetDisabled(g.LibraryList)).arg(!qv::IsGadgetDisabled(g.ObjectList))
                  .arg(!qv::IsGadgetDisabled(g.Update)),
              on)
        << state;
  }
}

TEST_F(LibraryViewer, LoadsChecksAndLogsThePlugins) {
  // Each copy takes a different path through the loader. Sprite is accepted with nothing to report
  // and so has no section in the log; setsize is accepted too, but is logged because its width and
  // height functions are ignored. The rest are rejected, nosize only after its init has succeeded.
  copyPlugin("noinit", "a_noinit.so");
  copyPlugin("initzero", "b_initzero.so");
  copyPlugin("empty", "c_empty.so");
  copyPlugin("sprite", "d_sprite.so");
  copyPlugin("setsize", "e_setsize.so");
  copyPlugin("nosize", "f_nosize.so");
  QFile text(plugins + "x.so");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a shared object\n");
  text.close();
  QDir().mkpath(plugins + "folder.so");  // a folder is no plug-in
  OpenLibraryViewer(v);
  // Every %1 is replaced by the plug-in folder, and the date is masked on the written side, so the
  // text holds for any run.
  const QString expected =
      "QuorvelDebugger - LibraryViewerPlugin - Log\r\n"
      "Date: ##/##/#### - ##:##:##\r\n"
      "\r\n====== FILE : %1a_noinit.so =======\r\n"
      "Function: InitLibraryPlugin(*IdBuffer)\r\n"
      "  Init function missing! Not a valid LibraryViewer Plugin DLL.\r\n"
      "\r\n====== FILE : %1b_initzero.so =======\r\n"
      "Function: InitLibraryPlugin(*IdBuffer)\r\n"
      "  Returnvalue was 0! Plugin not correctly initialized.\r\n"
      "\r\n====== FILE : %1c_empty.so =======\r\n"
      "Function: InitLibraryPlugin(*IdBuffer)\r\n"
      "  *IdBuffer is empty. A Library ID String must be put there.\r\n"
      "\r\n====== FILE : %1e_setsize.so =======\r\n"
      "Function: GetObjectWidth(*Object)\r\n"
      "  SetObjectSize() is already implemented. This function is ignored.\r\n"
      "Function: GetObjectHeight(*Object)\r\n"
      "  SetObjectSize() is already implemented. This function is ignored.\r\n"
      "\r\n====== FILE : %1f_nosize.so =======\r\n"
      "Function: GetObjectWidth(*Object)\r\n"
      "  Required Function missing! Cannot use this plugin\r\n"
      "  Optionally, SetObjectSize() could be implemented instead.\r\n"
      "Function: GetObjectHeight(*Object)\r\n"
      "  Required Function missing! Cannot use this plugin\r\n"
      "  Optionally, SetObjectSize() could be implemented instead.\r\n"
      "\r\n====== FILE : %1x.so =======\r\n"
      "Cannot load the DLL!\r\n";
  QString written = readText(log);
  written.replace(QRegularExpression(R"(Date: \d\d/\d\d/\d\d\d\d - \d\d:\d\d:\d\d)"), "Date: ##/##/#### - ##:##:##");
  EXPECT_EQ(written.toStdString(), expected.arg(plugins).toStdString());
  // The built-in entries come first, then the accepted plug-ins in file order. The spaces around "
  // Sprite  " belong to the ID and are not trimmed.
  EXPECT_EQ(ids(), (QStringList{"QV_LIBRARY_Image", "QV_LIBRARY_Sprite", "QV_LIBRARY_Sprite3D", "QV_LIBRARY_Xml",
                                "  Sprite  ", "setsize"}));
  // Only the one rejected after its init was ended.
  EXPECT_EQ(QDir(dir.path() + "/markers").entryList(QDir::Files), QStringList{"nosize.ended"});
  // A second opening loads nothing and leaves the log alone.
  closeWindow();
  QFile::remove(plugins + "x.so");
  QFile(log).setPermissions(QFileDevice::ReadOwner);
  OpenLibraryViewer(v);
  EXPECT_EQ(readText(log).size(), written.size());
  // Four built-in entries plus sprite and setsize; a second load would have added them again.
  EXPECT_EQ(LibraryViewerPlugins.size(), 6u);
  // The shutdown ends the plug-ins still loaded and empties the registry.
  UnloadLibraryViewerPlugins();
  EXPECT_TRUE(LibraryViewerPlugins.empty());
  // The marker of nosize is left from its rejection during loading; the shutdown adds only the two
  // plug-ins that were still registered.
  EXPECT_EQ(QDir(dir.path() + "/markers").entryList(QDir::Files),
            (QStringList{"nosize.ended", "setsize.ended", "sprite.ended"}));
}

TEST_F(LibraryViewer, AFolderWithoutPluginsDeletesAnOldLog) {
  QFile old(log);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old\r\n");
  old.close();
  // The folder exists and is not empty, but its only file is no plug-in. That counts as no
  // plug-ins, so the log of an earlier run must go.
  QFile note(plugins + "readme.txt");
  ASSERT_TRUE(note.open(QIODevice::WriteOnly));
  note.close();
  OpenLibraryViewer(v);
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_EQ(LibraryViewerPlugins.size(), 4u);
  // No folder at all: nothing is touched.
  ResetLibraryViewerPlugins();
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  // A missing folder is a different case from one without plug-ins: the loader stops before it
  // reaches the log.
  SetLibraryViewerFolders(dir.path() + "/none/", log);
  LoadLibraryViewerPlugins();
  EXPECT_TRUE(QFile::exists(log));
}

// Builds an image record: five 32-bit numbers, lowest byte first, making a 20-byte header, then
// the pixel bytes as given. A format of 64 | 32768 is 0x8040 and is stored as 40 80 00 00. The
// sizes are not checked against the pixels, so a test can build a record that contradicts itself.
QByteArray record(std::int32_t format, std::int32_t bytes, std::int32_t pitch, std::int32_t width, std::int32_t height,
                  const QByteArray& pixels) {
  QByteArray out;
  for (std::int32_t v : {format, bytes, pitch, width, height})
    for (int b = 0; b < 4; ++b) out.append(char((std::uint32_t(v) >> (8 * b)) & 0xFF));
  return out + pixels;
}

TEST_F(LibraryViewer, ImageRecordsShowTheirPixels) {
  qv::OpenWindow(9, 0, 0, 200, 200, "t");
  struct Case {
    const char* name;
    QByteArray data;
    std::vector<std::uint32_t> pixels;  // 0xAABBGGRR, row by row; empty: nothing made
  };
  // Records with three bytes per pixel carry no alpha, so their pixels are expected fully opaque.
  const std::uint32_t opaque = 0xFF000000;
  // For the bytes 0A 14 1E, copied means blue first, giving 0x0A141E, and swapped means red first,
  // giving 0x1E140A. In the filler case a row has 2 * 3 = 6 pixel bytes and a pitch of 8, so X and
  // Y are skipped and the second row starts at byte 8. In the overflow case the last row would end
  // at 2 * 0x7FFFFFFF + 3 = 4294967297, which wraps to 1 in 32 bits and would then seem to fit the
  // data.
  const Case cases[] = {
      {"own 24-bit code, copied", record(16, 3, 3, 1, 1, QByteArray("\x0A\x14\x1E", 3)), {opaque | 0x0A141E}},
      {"other code, swapped", record(17, 3, 3, 1, 1, QByteArray("\x0A\x14\x1E", 3)), {opaque | 0x1E140A}},
      {"own 32-bit code, copied", record(64, 4, 4, 1, 1, QByteArray("\x0A\x14\x1E\x80", 4)), {0x800A141E}},
      {"bottom-up mark, swapped, fourth byte kept", record(64 | 32768, 4, 4, 1, 1, QByteArray("\x0A\x14\x1E\x80", 4)),
       {0x801E140A}},
      {"filler skipped, top row first",
       record(16, 3, 8, 2, 2, QByteArray("\x01\x02\x03\x04\x05\x06XY\x07\x08\x09\x0A\x0B\x0CXY", 16)),
       {opaque | 0x010203, opaque | 0x040506, opaque | 0x070809, opaque | 0x0A0B0C}},
      {"width 0", record(16, 3, 3, 0, 1, QByteArray(3, '\0')), {}},
      {"height 0", record(16, 3, 3, 1, 0, QByteArray(3, '\0')), {}},
      {"2 bytes per pixel", record(16, 2, 2, 1, 1, QByteArray(2, '\0')), {}},
      {"pitch below the row", record(16, 3, 2, 1, 1, QByteArray(3, '\0')), {}},
      {"one byte short", record(16, 3, 3, 1, 2, QByteArray(5, '\0')), {}},
      {"a pitch that overflows 32 bits", record(16, 3, 0x7FFFFFFF, 1, 3, QByteArray(3, '\0')), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before the call, so that a refused record can be shown to leave no gadget behind and
    // a good one to add exactly one.
    const std::size_t gadgets = qv::WindowGadgets(9).size();
    const int image = CreateImageObjectView(0, c.data.constData(), int(c.data.size()));
    if (c.pixels.empty()) {
      EXPECT_EQ(image, 0);
      EXPECT_EQ(qv::WindowGadgets(9).size(), gadgets);
      continue;
    }
    ASSERT_NE(image, 0);
    const int w = ImageObjectWidth(image), h = ImageObjectHeight(image);
    // This has to stop the case on a mismatch, because the loop below indexes the expected pixels
    // by the image's own size.
    ASSERT_EQ(std::size_t(w * h), c.pixels.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(std::uint32_t(qv::PointOfImage(image, x, y)), c.pixels[std::size_t(y * w + x)]) << x << "," << y;
    EXPECT_EQ(qv::WindowGadgets(9).size(), gadgets + 1);
    FreeImageObjectView(image);
    EXPECT_FALSE(qv::IsImage(image));
    // Asking for the width of an image already freed gives 0.
    EXPECT_EQ(ImageObjectWidth(image), 0);
  }
  // The views also refuse input without a record: null data gives 0 even with a size of 100, and
  // freeing an XML view that was never made returns 0.
  EXPECT_EQ(CreateImageObjectView(0, nullptr, 100), 0);
  EXPECT_EQ(CreateXmlObjectView(0, "<a/>", 4), 0);
  EXPECT_EQ(FreeXmlObjectView(12345), 0);
}

}  // namespace
}  // namespace tw::ide
