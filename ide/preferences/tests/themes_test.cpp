// The current theme laid over the built-in images, on the offscreen window layer: what a partial
// theme leaves, every value of CurrentTheme that counts as missing, and the Themes page's rows.
#include "themes.h"

#include "qv.h"
#include "testsupport/temp_folder.h"
#include "zipmaker.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <set>
#include <QImage>
#include <unistd.h>

namespace tw::ide {
namespace {

// 16 x 16, so that a theme image can be told by its width from the built-in ones, which are 1 x 1.
std::string png(QRgb color) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Gives each test a fresh folder with one good theme and several unusable ones, and small built-in
// images under the numbers in kImages. The tests then look at which of those images were replaced,
// kept or released.
class Themes : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    root = QString::fromStdString(dir.path() + "/");
    ASSERT_TRUE(QDir().mkpath(root + "themes"));
    // A theme of three names, one of them a built-in one with a fallback.
    write("themes/partial.zip", makeZip({{"Theme.prefs", "[Theme]\nInfo1 = Partial\nInfo3 = third\n"
                                                         "[Menu]\nNew = new.png\n[Misc]\nFilePanelNew = tab.png\n"},
                                         {"new.png", png(0xFFFF0000)},
                                         {"tab.png", png(0xFF00FF00)}}));
    // Begins with the local header signature, so it passes the check of the first four bytes and
    // fails later, when libzip finds no directory.
    write("themes/junk.zip", "PK\x03\x04 not really");
    ASSERT_TRUE(QDir().mkpath(root + "themes/folder.zip"));
    // Points at the good theme: if links were followed, link.zip would load like partial.zip.
    ASSERT_EQ(::symlink((root + "themes/partial.zip").toLocal8Bit().constData(),
                        (root + "themes/link.zip").toLocal8Bit().constData()),
              0);
    // The built-in images: 1 x 1.
    for (int image : kImages) ASSERT_TRUE(qv::CreateImage(image, 1, 1, 32));
  }
  void TearDown() override { qv::ResetAll(); }
  // The file is closed when f goes out of scope, so the content is on disk once this returns.
  void write(const QString& name, const std::string& bytes) {
    QFile f(root + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qsizetype(bytes.size()));
  }
  // Width 1 marks an image made in SetUp; one from the theme would be 16 wide.
  bool builtIn(int image) const { return qv::IsImage(image) && qv::ImageWidth(image) == 1; }

  static constexpr int kImages[] = {201, 202, 79, 5, 80, 90, 72};
  test::TempFolder dir;
  QString root;
};

TEST_F(Themes, APartialThemeLeavesFallbacksAndEmptiesTheRest) {
  QString current = "partial.zip";
  // The name is passed by reference: a usable theme leaves it alone, a missing one empties it, as
  // the next test shows.
  LoadCurrentTheme(current, root);
  EXPECT_EQ(current, "partial.zip");
  ASSERT_TRUE(qv::IsImage(201));
  // The theme's colour 0xFFFF0000 is red in Qt's order; here red is the lowest byte, and the mask
  // drops whatever lies above the three colour bytes.
  EXPECT_EQ(qv::PointOfImage(201, 3, 3) & 0xFFFFFF, 0x0000FFu);  // red, as 0xBBGGRR
  EXPECT_FALSE(qv::IsImage(202)) << "an action icon comes from the theme alone";
  ASSERT_TRUE(qv::IsImage(79));
  // Mapped as Misc:FilePanelNew, so the 16 pixel wide image from the theme has replaced the
  // built-in one.
  EXPECT_FALSE(builtIn(79));
  EXPECT_TRUE(builtIn(5)) << "a name with a fallback keeps the built-in image";
  EXPECT_TRUE(builtIn(72)) << "a starred name the theme lacks keeps what it held";
  EXPECT_FALSE(qv::IsImage(80)) << "the history images are released";
  EXPECT_FALSE(qv::IsImage(90));
}

TEST_F(Themes, AMissingThemeIsTheBuiltInOneAndIsForgotten) {
  // Covers names that are refused as such, a file that does not exist, and things in the folder
  // that are not usable archives.
  for (const char* value : {"nothere.zip", "../x.zip", "a/b.zip", "link.zip", "junk.zip", "folder.zip", ".."}) {
    QString current = value;
    LoadCurrentTheme(current, root);
    EXPECT_EQ(current, "") << value;
    // Includes 80 and 90, which a loaded theme releases: after a failed load they must still be
    // there.
    for (int image : kImages) EXPECT_TRUE(builtIn(image)) << value << " " << image;
  }
  QString none;
  LoadCurrentTheme(none, root);
  EXPECT_EQ(none, "");
}

TEST_F(Themes, ImageNumbersOfNames) {
  EXPECT_EQ(ThemeImageNumber("Menu:New"), 201);
  EXPECT_EQ(ThemeImageNumber("menu:about"), 277);
  // Zero is the answer for a name without an image; Stop has none although it is in the Menu
  // group.
  EXPECT_EQ(ThemeImageNumber("Menu:Stop"), 0);
  EXPECT_EQ(ThemeImageNumber("Misc:FilePanelNew"), 79);
  EXPECT_EQ(ThemeImageNumber("COMPILER:EDITTARGET"), 62);
  EXPECT_EQ(ThemeImageNumber("ProjectPanel:Open"), 75);
  EXPECT_EQ(ThemeImageNumber("nothing:here"), 0);
  // One image per name.
  std::set<int> images;
  // insert() reports false for a number already in the set, so two names sharing an image fail
  // here, with the second name in the message.
  for (const ThemeImageEntry& e : ThemeImageTable()) EXPECT_TRUE(images.insert(e.image).second) << e.name;
}

TEST_F(Themes, ThePageListsTheBuiltInThemeAndEveryUsableArchive) {
  ASSERT_TRUE(qv::OpenWindow(4, 0, 0, 600, 400, "prefs", qv::WindowInvisible));
  ASSERT_TRUE(qv::ScrollAreaGadget(459, 0, 0, 500, 300, 400, 300));
  qv::CloseGadgetList();
  ThemeList list;
  list.FillThemeList(root, "partial.zip", {});
  // Built-in, partial.zip; the link, the folder and the junk have no row.
  EXPECT_EQ(list.Count(), 2);
  // Filling selects the row of the theme passed in, so compared with that name nothing has
  // changed, while compared with the empty name of the built-in theme it has.
  EXPECT_FALSE(list.ThemeSelectionChanged("partial.zip"));
  EXPECT_EQ(list.SelectedTheme("partial.zip"), "partial.zip");
  EXPECT_TRUE(list.ThemeSelectionChanged(""));

  list.FillThemeList(root, "", {});
  EXPECT_EQ(list.SelectedTheme(""), "");
  // Without a themes folder, or without an installation folder, the built-in row remains.
  QDir(root + "themes").removeRecursively();
  list.FillThemeList(root, "", {});
  EXPECT_EQ(list.Count(), 1);
  list.FillThemeList("", "", {});
  EXPECT_EQ(list.Count(), 1);
  list.FreeThemeList();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace tw::ide
