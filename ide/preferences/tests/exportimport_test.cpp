// Exported settings: the file's form against a golden, each part imported back into other
// values, what an opened file offers, another tool's colour files, and the counts' limits.
#include "exportimport.h"

#include "colors.h"
#include "os/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// TW_SOURCE_DIR is a string literal set by the build, joined to the path at compile time, so the
// golden is found from whatever directory the test runs in.
const QString kFolder = TW_SOURCE_DIR "/ide/preferences/tests/";

PreferenceFile parsed(const QByteArray& bytes) {
  PreferenceFile f;
  f.parse(bytes);
  return f;
}

// Working copies that differ from the defaults everywhere, with the system's selection colours.
PreferenceTransfer fixedRecord() {
  PreferenceTransfer v;
  v.shortcuts = DefaultShortcuts();
  // An entry of 0 must survive the round trip like the others, not be taken as missing and left at
  // the working value.
  v.shortcuts[0] = 0;
  v.shortcuts[1] = 0x2004E;
  v.shortcuts[2] = 0x70053;
  v.toolbar = ClassicToolbar();
  v.toolbar[4] = {"External:C:/icons/x.png", "Tool:Lint"};
  for (int i = 0; i < kColorCount; ++i) {
    // Each colour is a multiple of its position, such as 0x020406 at index 1, so swapped entries
    // show. Every fifth one from 0 is unused but still has a colour, which the export has to
    // carry.
    v.colors[std::size_t(i)] = 0x010203 * (i + 1);
    v.used[std::size_t(i)] = i % 5 != 0;
  }
  // Set after the loop, which would overwrite them with ordinary colours.
  v.colors[SelectionColor] = kSystemColor;
  v.colors[SelectionFrontColor] = kSystemColor;
  v.toolsFront = 0x112233;
  v.toolsBack = 0xFFEEDD;
  v.startWords = {"Procedure", "If"};
  v.endWords = {"EndProcedure"};
  return v;
}

// The target of the imports: its values differ from fixedRecord, so a part that was not taken is
// noticed. Three start words against two also show that a list is replaced and not merged.
PreferenceTransfer otherValues() {
  PreferenceTransfer v;
  v.shortcuts.fill(0x20041);
  v.toolbar = DefaultToolbar();
  v.colors.fill(0x808080);
  v.used.fill(1);
  v.startWords = {"x", "y", "z"};
  return v;
}

// Permits all four parts; what is really taken still depends on what the file holds.
const TransferParts kAll{true, true, true, true};

TEST(ExportImport, AllFourPartsMatchTheGoldenAndRestoreEveryCopy) {
  const QByteArray bytes = ExportPreferenceFile(kAll, fixedRecord()).serialize();
  const QString golden = kFolder + "golden/exported.prefs";
  // With the variable set, the golden is rewritten from the current output first, so the
  // comparison below then passes by itself and only the import half still tests anything.
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDEN"))
    ASSERT_TRUE(os::writeFileAtomic(golden.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size()))));
  std::string expected;
  ASSERT_TRUE(os::readFile(golden.toStdString(), expected));
  // Compared byte for byte, so the byte order mark and the line endings count as well.
  EXPECT_EQ(bytes.toStdString(), expected);

  PreferenceTransfer v = otherValues();
  // Imports the bytes just produced, not the golden, so the restore is checked even when the
  // golden differs.
  const TransferParts taken = ImportPreferenceFile(parsed(bytes), kAll, v);
  EXPECT_TRUE(taken.shortcuts && taken.toolbar && taken.colors && taken.folding);
  const PreferenceTransfer want = fixedRecord();
  EXPECT_EQ(v.shortcuts, want.shortcuts);
  EXPECT_EQ(v.toolbar, want.toolbar);
  EXPECT_EQ(v.colors, want.colors);
  EXPECT_EQ(v.used, want.used);
  EXPECT_EQ(v.toolsFront, want.toolsFront);
  EXPECT_EQ(v.toolsBack, want.toolsBack);
  EXPECT_EQ(v.startWords, want.startWords);
  EXPECT_EQ(v.endWords, want.endWords);
}

// One part at a time: only it is written, offered and taken; the others keep their values.
TEST(ExportImport, EachPartAloneTravelsAlone) {
  for (int part = 0; part < 4; ++part) {
    // Starts with all parts off. The conditional below yields the member itself, so the assignment
    // switches on just that one: part 2 sets colors.
    TransferParts one;
    (part == 0 ? one.shortcuts : part == 1 ? one.toolbar : part == 2 ? one.colors : one.folding) = true;
    const PreferenceFile file = parsed(ExportPreferenceFile(one, fixedRecord()).serialize());
    const ImportOffer offer = ExamineImportFile(file);
    EXPECT_EQ(offer.format, ImportFormat::Exported);
    EXPECT_EQ(offer.parts.shortcuts, part == 0);
    EXPECT_EQ(offer.parts.toolbar, part == 1);
    EXPECT_EQ(offer.parts.colors, part == 2);
    EXPECT_EQ(offer.parts.folding, part == 3);
    PreferenceTransfer v = otherValues();
    // Everything is permitted here, so it is the file alone that limits the import to one part.
    ImportPreferenceFile(file, kAll, v);
    const PreferenceTransfer other = otherValues(), want = fixedRecord();
    EXPECT_EQ(v.shortcuts, part == 0 ? want.shortcuts : other.shortcuts) << part;
    EXPECT_EQ(v.toolbar, part == 1 ? want.toolbar : other.toolbar) << part;
    EXPECT_EQ(v.colors, part == 2 ? want.colors : other.colors) << part;
    EXPECT_EQ(v.startWords, part == 3 ? want.startWords : other.startWords) << part;
    // Offered but not ticked: nothing taken.
    PreferenceTransfer unticked = otherValues();
    // The opposite limit: the file has the part, but nothing is permitted, so the returned set is
    // empty.
    EXPECT_FALSE(ImportPreferenceFile(file, TransferParts{}, unticked).any());
    EXPECT_EQ(unticked.shortcuts, other.shortcuts);
  }
}

TEST(ExportImport, NothingTickedWritesTheTwoHeaderComments) {
  // Not even the Sections group is written when no part is chosen.
  EXPECT_EQ(ExportPreferenceFile(TransferParts{}, fixedRecord()).serialize(),
            QByteArray("\xEF\xBB\xBF\r\n; Tarnwick IDE Exported Preferences\r\n; \r\n"));
}

// A part's key without its group, a group without its key: neither is offered.
TEST(ExportImport, APartNeedsItsKeyAndItsGroup) {
  // Colours have the key but no group, shortcuts have the group but a key of 0, and folding has
  // the group but no key. Only the toolbar has both.
  const PreferenceFile file = parsed(
      "[Sections]\nIncludeColors = 1\nIncludeShortcuts = 0\nIncludeToolbar = 1\n"
      "[Shortcuts]\nNew = 0\n[Toolbar]\nItemCount = 1000000\nIcon_1 = Internal:DebugStepOver\n"
      "Icon_2 = Internal:debugstepover\nIcon_3 = Internal:Nothing\n[Folding]\nStartWords = 1\nStart_1 = x\n");
  const ImportOffer offer = ExamineImportFile(file);
  EXPECT_EQ(offer.format, ImportFormat::Exported);
  EXPECT_FALSE(offer.parts.colors);
  EXPECT_FALSE(offer.parts.shortcuts);
  EXPECT_TRUE(offer.parts.toolbar);
  EXPECT_FALSE(offer.parts.folding);
  PreferenceTransfer v = otherValues();
  // Asking for all parts does not get round the check: the import applies the same key and group
  // rule as the offer.
  const TransferParts taken = ImportPreferenceFile(file, kAll, v);
  EXPECT_TRUE(taken.toolbar);
  EXPECT_FALSE(taken.colors || taken.shortcuts || taken.folding);
  EXPECT_EQ(v.colors, otherValues().colors);
  // The count held to the layout's 50; the old names converted exactly, the rest kept.
  ASSERT_EQ(v.toolbar.size(), 50u);
  // The old name is matched with its exact case, so the lower-case spelling in the next entry
  // stays as it is.
  EXPECT_EQ(v.toolbar[0].icon, "Menu:StepOver");
  EXPECT_EQ(v.toolbar[1].icon, "Internal:debugstepover");
  EXPECT_EQ(v.toolbar[2].icon, "Internal:Nothing");
  EXPECT_EQ(v.toolbar[3], DefaultToolbar()[3]);  // not in the file: the working entry
  EXPECT_EQ(v.toolbar[40], ToolbarItem{});
}

TEST(ExportImport, CountsAreHeldToTheirLists) {
  const PreferenceFile file = parsed(
      "[Sections]\nIncludeFolding = 1\nIncludeToolbar = 1\n[Toolbar]\nItemCount = -4\n"
      "[Folding]\nStartWords = 1000000\nEndWords = 3\nStart_1 = a\nStart_150 = b\nEnd_1 = c\nEnd_2 =\nEnd_3 = d\n");
  PreferenceTransfer v = otherValues();
  ImportPreferenceFile(file, kAll, v);
  // A count of -4 is held to 0, and the working toolbar is emptied, not kept.
  EXPECT_TRUE(v.toolbar.empty());
  // The huge count is cut to the list's limit, which lies below 150, so Start_150 is never
  // reached. Numbers without a word add nothing, leaving just the first.
  EXPECT_EQ(v.startWords, QStringList{"a"});
  // The empty End_2 is skipped and closes up, so the third word becomes the second entry.
  EXPECT_EQ(v.endWords, (QStringList{"c", "d"}));
}

// Another tool's colour file: 21 entries from hexadecimal keys outside any group, the rest kept.
TEST(ExportImport, ForeignColourFiles) {
  const PreferenceFile file = parsed("DefaultFont = Courier\nDefaultFore = FF00zz\nDefaultBack = ffffff\n"
                                     "Selection = 12\nCommentFore = xyz\nDigitFore = FFFFFFFF\nStringFore = 1ABCDEF\n"
                                     "[Other]\nStructureFore = 00FF00\n");
  const ImportOffer offer = ExamineImportFile(file);
  // Recognised by its keys standing outside any group; the same DefaultFont key inside a group,
  // tried at the end, leaves the format unknown.
  EXPECT_EQ(offer.format, ImportFormat::ForeignColors);
  EXPECT_TRUE(offer.parts.colors);
  EXPECT_FALSE(offer.parts.shortcuts || offer.parts.toolbar || offer.parts.folding);
  PreferenceTransfer v = otherValues();
  EXPECT_TRUE(ImportPreferenceFile(file, kAll, v).colors);
  // One key, DefaultFore, feeds four entries. Reading stops at the first character that is not a
  // hexadecimal digit, so FF00zz gives 0xFF00.
  for (int i : {5, 6, 18, 20}) EXPECT_EQ(v.colors[std::size_t(i)], 0xFF00) << i;
  EXPECT_EQ(v.colors[1], 0xFFFFFF);
  EXPECT_EQ(v.colors[19], 0x12);
  EXPECT_EQ(v.colors[3], 0);
  // Eight F digits are cut to the low 24 bits and give white. Kept whole they would be -1, which
  // means the system colour. 1ABCDEF loses its leading 1 in the same way.
  EXPECT_EQ(v.colors[7], 0xFFFFFF);  // not the system's colours
  EXPECT_EQ(v.colors[12], 0xABCDEF);
  EXPECT_EQ(v.colors[13], 0x808080);  // in a group: not read
  for (int i = 21; i < kColorCount; ++i) EXPECT_EQ(v.colors[std::size_t(i)], 0x808080) << i;
  EXPECT_EQ(v.shortcuts, otherValues().shortcuts);

  EXPECT_EQ(ExamineImportFile(parsed("[Colors]\nDefaultFont = x\n")).format, ImportFormat::Unknown);
  EXPECT_EQ(ExamineImportFile(parsed("")).format, ImportFormat::Unknown);
}

TEST(ExportImport, HexColorValue) {
  // The digits are taken as the packed number without swapping bytes, so 0000FF is 255. Text with
  // no leading digit gives 0, and a space ends the number.
  const std::pair<const char*, int> cases[] = {{"FF00zz", 0xFF00}, {"ff", 255}, {"", 0}, {"g1", 0},
                                               {"0000FF", 0xFF}, {"12 34", 0x12}};
  for (auto [text, value] : cases) EXPECT_EQ(HexColorValue(text), value) << text;
}

// An exported file with colours serves as a colour scheme; -1 stays the system's colour.
TEST(ExportImport, AnExportIsAColourScheme) {
  test::TempFolder dir;
  const QString path = QString::fromStdString(dir.path() + "/mine.prefs");
  TransferParts colors;
  colors.colors = true;
  ASSERT_TRUE(ExportPreferenceFile(colors, fixedRecord()).save(path));
  const auto scheme = ReadColorSchemeFile(path);
  // Stops the test here when the file was not accepted, before the result is dereferenced below.
  ASSERT_TRUE(scheme);
  // The name comes from the file name without its extension, not from anything inside the file.
  EXPECT_EQ(scheme->Name, "mine");
  EXPECT_EQ(scheme->Colors[SelectionColor], kSystemColor);
  // Index 0 is one of the unused entries of fixedRecord. Its colour is in the file, but a scheme
  // treats an unused entry as unset.
  EXPECT_EQ(scheme->Colors[0], kUnsetColor);  // unticked at export
  EXPECT_EQ(scheme->Colors[1], 0x010203 * 2);
  // The tools panel background is a field of its own in the record, yet a scheme holds it in the
  // same array as the other colours.
  EXPECT_EQ(scheme->Colors[ToolsPanelBackColorIndex], 0xFFEEDD);
}

}  // namespace
}  // namespace tw::ide
