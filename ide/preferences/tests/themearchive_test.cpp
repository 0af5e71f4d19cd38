// Theme archives made with libzip, some of them byte-edited afterwards: the size limits of the
// archive and its entries, methods and encryption, a wrong CRC, a damaged directory, a long
// comment, and every form of "theme.prefs" that maps or does not map a name.
#include "themearchive.h"

#include "testsupport/temp_folder.h"
#include "zipmaker.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <string>
#include <unistd.h>

namespace tw::ide {
namespace {

// The length is passed explicitly because archive bytes contain zeros, at which a plain C string
// would end.
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// Offsets of the entry's local and central headers.
std::pair<std::size_t, std::size_t> headers(const std::string& zip, const std::string& name) {
  // Both offsets stay npos when the name is not found, which edit() checks before it writes. The
  // name is compared as a prefix, so an entry called "a.png2" would also match "a.png"; the last
  // match counts.
  std::size_t local = std::string::npos, central = std::string::npos;
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 1))
    if (zip.compare(at + 30, name.size(), name) == 0) local = at;
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 1))
    if (zip.compare(at + 46, name.size(), name) == 0) central = at;
  return {local, central};
}

// Writes the same bytes into the entry's local (offset) and central (offset + 2) header.
void edit(std::string& zip, const std::string& name, std::size_t localOffset, const std::string& value) {
  // The ASSERT lines leave this helper, not the calling test, so a missing entry is recorded as a
  // failure while the test runs on.
  const auto [local, central] = headers(zip, name);
  ASSERT_NE(local, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  // The replacement has the length of what it overwrites, so no byte moves and the central offset
  // found above still holds for the next line.
  zip.replace(local + localOffset, value.size(), value);
  // The central header has one more two-byte field in front, hence the + 2: the method at 8
  // locally is at 10 here, the CRC at 14 is at 16. Both copies must agree, because the archive is
  // opened with libzip's consistency check.
  zip.replace(central + localOffset + 2, value.size(), value);
}

// A PNG signature and filler, 208 bytes in all. It does not decode as an image; these tests
// compare bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p');

// Sorted, so that the result can be compared with a literal list whatever order the container
// yields its keys in.
QStringList names(const ThemeData& t) {
  QStringList list = t.names.keys();
  list.sort();
  return list;
}

TEST(ThemeArchive, ANameMapsToItsEntryInAnyCase) {
  ThemeData t;
  const std::string zip = makeZip({{"theme.prefs", "[Theme]\ninfo1 = One\nINFO3 = Three\n[Menu]\nNew = new.png\n"},
                                   {"new.png", kPng}});
  // One, not three: the info lines of the theme group are stored but do not count as mapped names.
  EXPECT_EQ(LoadThemeArchive(t, bytes(zip)), 1);
  EXPECT_EQ(t.info[0], "One");
  EXPECT_EQ(t.info[1], "");
  EXPECT_EQ(t.info[2], "Three");
  for (const char* name : {"menu:new", "Menu:New", "MENU:NEW"}) {
    const auto data = ThemeImageBytes(t, name);
    ASSERT_TRUE(data) << name;
    EXPECT_EQ(data->toStdString(), kPng);
  }
  EXPECT_FALSE(ThemeImageBytes(t, "menu:open"));
  FreeThemeData(t);
  // Freeing also closes the archive, so the lookup below fails at the name and no entry is read.
  EXPECT_TRUE(t.archive.Entries().empty());
  EXPECT_FALSE(ThemeImageBytes(t, "menu:new"));
}

// The forms "theme.prefs" comes in, each with the names it maps.
TEST(ThemeArchive, ThemePrefsForms) {
  struct Case {
    const char* name;
    std::vector<Member> members;
    QStringList mapped;
  };
  // The same image at the top and in a folder. A value is compared with the whole entry name, so
  // with icons/a.png in the archive "Open = a.png" finds nothing, although theme.prefs lies in
  // that same folder.
  const Member png{"a.png", kPng}, sub{"icons/a.png", kPng};
  // Mapped names are listed in lower case and in sorted order, as names() returns them. In the row
  // for empty values, Open has no value and Save names an entry that is not there, so Close alone
  // is mapped, its A.PNG matching a.png without regard to case.
  const Case cases[] = {
      {"in a subfolder, full paths", {{"icons/theme.prefs", "[Menu]\nNew = icons/a.png\nOpen = a.png\n"}, sub},
       {"menu:new"}},
      {"upper-case file name", {{"THEME.PREFS", "[Menu]\nNew = a.png\n"}, png}, {"menu:new"}},
      {"with a mark, comments, CR line ends", {{"theme.prefs", "\xEF\xBB\xBF; c\r[Menu]\r;New = a.png\rOpen = a.png\r"}, png},
       {"menu:open"}},
      {"keys before any group, empty values, missing entries",
       {{"theme.prefs", "New = a.png\n[Menu]\nOpen =\nSave = b.png\nClose = A.PNG\n"}, png},
       {"menu:close"}},
      {"groups and keys in any case, tabs inside",
       {{"theme.prefs", "[mEnU]\nnEW = a.png\n[Misc]\nFile\tPanelNew = a.png\n"}, png},
       {"menu:new", "misc:filepanelnew"}},
      {"the first mapping of a name wins", {{"theme.prefs", "[Menu]\nNew = a.png\nnew = b.png\n"}, png, {"b.png", "x"}},
       {"menu:new"}},
      {"no theme.prefs", {png}, {}},
      {"the theme group maps nothing", {{"theme.prefs", "[Theme]\nInfo1 = a.png\n"}, png}, {}},
  };
  for (const Case& c : cases) {
    ThemeData t;
    const int count = LoadThemeArchive(t, bytes(makeZip(c.members)));
    EXPECT_EQ(names(t), c.mapped) << c.name;
    EXPECT_EQ(count, c.mapped.size()) << c.name;
    // Nothing mapped: the archive is not kept.
    if (c.mapped.isEmpty()) EXPECT_TRUE(t.archive.Entries().empty()) << c.name;
  }
}

TEST(ThemeArchive, EntrySizesMethodsAndEncryption) {
  // Exactly the limit, which is already too large: limit.bin must be dropped and below.bin, one
  // byte shorter, kept.
  const std::string big(std::size_t(kMaxThemeEntrySize), 'b');
  std::string zip = makeZip({{"limit.bin", big, true},
                             {"below.bin", big.substr(1), true},
                             {"method.png", kPng},
                             {"secret.png", kPng},
                             {"empty.png", ""},
                             {"plain.png", kPng, true}});
  // The method is a two-byte little-endian field, so 12 is written as 0C 00. Entries with a method
  // other than store or deflate are skipped.
  edit(zip, "method.png", 8, std::string("\x0C\x00", 2));  // method 12
  edit(zip, "secret.png", 6, std::string("\x01", 1));      // the encryption flag
  ZipArchive archive;
  // Opening succeeds although four of the six entries are unusable: such entries are left out one
  // by one and do not make the archive fail.
  ASSERT_TRUE(archive.Open(bytes(zip)));
  QStringList taken;
  for (const ZipEntry& e : archive.Entries()) taken << e.Name;
  // empty.png is missing because an entry of size zero is skipped. The order is that of the
  // archive, which the indexes 0 and 1 below rely on.
  EXPECT_EQ(taken, (QStringList{"below.bin", "plain.png"}));
  const auto below = archive.ExtractZipEntry(archive.Entries()[0]);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->size(), kMaxThemeEntrySize - 1);
  EXPECT_EQ(archive.Entries()[1].Method, 0);
}

TEST(ThemeArchive, AWrongCrcGivesNoBytes) {
  // Stored and deflated entries are both tried, as libzip reads them in different ways.
  for (bool store : {false, true}) {
    std::string zip = makeZip({{"theme.prefs", "[Menu]\nNew = a.png\nOpen = b.png\n"}, {"a.png", kPng, store},
                               {"b.png", kPng, store}});
    const auto [local, central] = headers(zip, "a.png");
    std::string crc = zip.substr(local + 14, 4);
    // XOR with a value other than zero changes the byte whatever the CRC was, so the stored CRC is
    // certain to be wrong.
    crc[1] = char(crc[1] ^ 0x5A);
    edit(zip, "a.png", 14, crc);
    ThemeData t;
    // Still two: loading extracts theme.prefs alone and maps images by entry name, so the wrong
    // CRC shows up when the image is asked for.
    EXPECT_EQ(LoadThemeArchive(t, bytes(zip)), 2) << store;
    EXPECT_FALSE(ThemeImageBytes(t, "menu:new")) << store;
    EXPECT_TRUE(ThemeImageBytes(t, "menu:open")) << store;
  }
}

TEST(ThemeArchive, DamagedOrOddArchives) {
  const std::vector<Member> members = {{"theme.prefs", "[Menu]\nNew = a.png\n"}, {"a.png", kPng}};
  const std::string good = makeZip(members);
  ZipArchive archive;
  // The central directory cut short.
  std::string cut = good;
  // Searched from the back, because the record that ends the directory is the last one in the
  // file.
  const std::size_t end = cut.rfind("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  // Removes the last ten bytes of the directory and keeps the end record, whose stated size and
  // offset then no longer fit what precedes it.
  cut.erase(end - 10, 10);
  EXPECT_FALSE(archive.Open(bytes(cut)));
  EXPECT_TRUE(archive.Entries().empty());
  // Not starting with a local header, or nothing at all.
  EXPECT_FALSE(archive.Open(bytes("x" + good)));
  EXPECT_FALSE(archive.Open(QByteArray()));
  // A long comment after the directory.
  ThemeData t;
  // The comment field holds at most 65535 bytes, so 65000 comes close to the farthest the end
  // record can lie from the end of the file.
  EXPECT_EQ(LoadThemeArchive(t, bytes(makeZip(members, std::string(65000, 'c')))), 1);
  EXPECT_TRUE(ThemeImageBytes(t, "menu:new"));
}

// Made to the byte: the archive's own size decides.
TEST(ThemeArchive, AnArchiveOfThirtyMebibytesIsRefusedOneByteLessIsRead) {
  const std::vector<Member> head = {{"theme.prefs", "[Menu]\nNew = a.png\n"}, {"a.png", kPng}};
  // Builds twice: first with padding 4096 bytes short of the target, then with the padding grown
  // by what is missing. If the first archive is 3700 bytes too small, the padding gets 3700 more.
  // This is exact because the padding is stored, so a byte of it is a byte of the file, and it
  // needs the headers and the other entries to take less than 4096 bytes.
  auto sized = [&](std::int64_t target) {
    std::vector<Member> members = head;
    members.push_back({"pad.bin", std::string(std::size_t(target) - 4096, 'z'), true});
    const std::string first = makeZip(members);
    members.back().data.resize(members.back().data.size() + std::size_t(target - std::int64_t(first.size())));
    return makeZip(members);
  };
  test::TempFolder dir;
  for (std::int64_t size : {kMaxThemeArchiveSize, kMaxThemeArchiveSize - 1}) {
    const std::string zip = sized(size);
    // Checked first, since a size off by one would make both expectations below meaningless.
    ASSERT_EQ(std::int64_t(zip.size()), size);
    const bool read = size < kMaxThemeArchiveSize;
    ZipArchive archive;
    EXPECT_EQ(archive.Open(bytes(zip)), read) << size;
    const QString path = QString::fromStdString(dir.path() + "/big.zip");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes(zip));
    f.close();
    // The file reader has its own size check, made before reading, so it is tested apart from
    // Open().
    const auto file = ReadThemeArchiveFile(path);
    EXPECT_EQ(file.has_value(), read) << size;
    ThemeData t;
    if (file) EXPECT_EQ(LoadThemeArchive(t, *file), 1);
  }
}

TEST(ThemeArchive, OnlyRegularFilesAreRead) {
  test::TempFolder dir;
  const std::string zip = makeZip({{"theme.prefs", "[Menu]\nNew = a.png\n"}, {"a.png", kPng}});
  const QString root = QString::fromStdString(dir.path() + "/");
  QFile f(root + "t.zip");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes(zip));
  f.close();
  // The link leads to the good archive, so its refusal below comes from being a link and not from
  // its content.
  ASSERT_EQ(::symlink((root + "t.zip").toLocal8Bit().constData(), (root + "link.zip").toLocal8Bit().constData()), 0);
  ASSERT_TRUE(QDir().mkpath(root + "folder.zip"));
  QFile text(root + "text.zip");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // A regular file of allowed size, refused because it does not begin with a local header.
  text.write("not a zip");
  text.close();
  EXPECT_TRUE(ReadThemeArchiveFile(root + "t.zip"));
  for (const char* name : {"link.zip", "folder.zip", "text.zip", "missing.zip"})
    EXPECT_FALSE(ReadThemeArchiveFile(root + name)) << name;
}

// The staged second theme, written by another zip writer (with data descriptors).
TEST(ThemeArchive, TheStagedAdwaitaThemeMapsTheToolbarActions) {
  const auto file = ReadThemeArchiveFile(TW_BINARY_DIR "/home/themes/Adwaita.zip");
  ASSERT_TRUE(file);
  ThemeData t;
  // A lower bound, so that icons added to the theme do not break the test.
  EXPECT_GE(LoadThemeArchive(t, *file), 40);
  EXPECT_EQ(t.info[0], "Adwaita");
  const auto png = ThemeImageBytes(t, "menu:new");
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->startsWith("\x89PNG"));
}

TEST(ThemeArchive, CurrentThemeIsABareNameInTheThemesFolder) {
  // Separators of both kinds are refused, as are the exact names "." and "..". "..zip" merely
  // starts with dots and is an ordinary file name.
  const std::pair<const char*, const char*> cases[] = {
      {"Adwaita.zip", "/inst/themes/Adwaita.zip"}, {"", ""}, {"../x.zip", ""}, {"a/b.zip", ""},
      {"a\\b.zip", ""}, {".", ""}, {"..", ""}, {"..zip", "/inst/themes/..zip"}};
  for (auto [value, path] : cases) EXPECT_EQ(ThemeArchivePath("/inst", value).toStdString(), path) << value;
  // A slash at the end of the folder is not doubled.
  EXPECT_EQ(ThemeArchivePath("/inst/", "a.zip"), "/inst/themes/a.zip");
}

}  // namespace
}  // namespace tw::ide
