/*
 * Checks how a colour table is resolved into display colours, how colour text is read and written,
 * and how schemes are matched, loaded and spread over the edit values. Resolution works on a table
 * of entries: Value and Enabled go in, and ApplyColorTable leaves the result in DisplayValue. The
 * scheme tests share one process-wide list, colorSchemes(), which a load fills only while it is
 * empty. A test that depends on its content therefore clears it before calling LoadColorSchemes.
 */
#include "colors.h"

#include "os/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tw::ide {
namespace {

// Fills in Value alone; the other fields keep the defaults of an empty ColorTable, which is enough
// for the matcher.
ColorTable tableOf(const ColorScheme& scheme) {
  ColorTable t{};
  for (int i = 0; i < kColorCount; ++i) t[std::size_t(i)].Value = scheme.Colors[std::size_t(i)];
  return t;
}

// Distinct colours, so that every fallback shows where it came from.
ColorTable distinctTable() {
  // Entry i holds 1000 + i, so a wrong result names the entry it was taken from. The entries start
  // enabled.
  ColorTable t{};
  for (int i = 0; i < kColorCount; ++i) t[std::size_t(i)].Value = 1000 + i;
  return t;
}

TEST(ColorTable, EveryDisabledEntryTakesItsFallbackInOrder) {
  ColorTable t = distinctTable();
  for (ColorEntry& e : t) e.Enabled = 0;
  // False because the procedure background, being disabled too, ends up equal to the background.
  EXPECT_FALSE(ApplyColorTable(t));
  const int background = 1001, text = 1006;
  // These reach the text colour directly or through another disabled entry: indent falls back to
  // comment, and comment to text, giving 1006. That needs comment to be resolved before indent.
  for (int i : {ASMKeywordColor, BasicKeywordColor, CommentColor, ConstantColor, LabelColor, NumberColor, OperatorColor,
                PointerColor, QuorKeywordColor, SeparatorColor, StringColor, StructureColor, ModuleColor,
                CustomKeywordColor, IndentColor, GoodBraceColor, BadBraceColor, LineNumberColor, MarkerColor,
                Debugger_LineSymbolColor, Debugger_ErrorSymbolColor, Debugger_WarningSymbolColor,
                Debugger_BreakpoinSymbolColor})
    EXPECT_EQ(t[std::size_t(i)].DisplayValue, text) << ColorKeyName(i).toStdString();
  for (int i : {CurrentLineColor, LineNumberBackColor, Debugger_LineColor, Debugger_ErrorColor, Debugger_WarningColor,
                Debugger_BreakPointColor, DisabledBackColor, ProcedureBackColor})
    EXPECT_EQ(t[std::size_t(i)].DisplayValue, background) << ColorKeyName(i).toStdString();
  // No fallback: their own colour whatever Enabled holds.
  for (int i : {BackgroundColor, NormalTextColor, SelectionColor, SelectionFrontColor, CursorColor, PlainBackground})
    EXPECT_EQ(t[std::size_t(i)].DisplayValue, 1000 + i) << ColorKeyName(i).toStdString();
  // The repeat colour falls back to the selection colour, which has no fallback of its own, so the
  // chain ends there and not at text or background.
  EXPECT_EQ(t[SelectionRepeatColor].DisplayValue, 1000 + SelectionColor);
}

// A fallback hands on its DisplayValue, not its Value. With indent alone disabled it shows the
// comment colour; with comment disabled as well it shows 1006, the text colour comment has already
// taken.
TEST(ColorTable, AFallbackReplacedEarlierPassesItsReplacementOn) {
  const struct {
    std::vector<int> disabled;
    int entry, expected;
  } cases[] = {
      {{BasicKeywordColor, CustomKeywordColor}, CustomKeywordColor, 1000 + NormalTextColor},
      {{CustomKeywordColor}, CustomKeywordColor, 1000 + BasicKeywordColor},
      {{IndentColor}, IndentColor, 1000 + CommentColor},
      {{IndentColor, CommentColor}, IndentColor, 1000 + NormalTextColor},
      {{MarkerColor, LineNumberColor}, MarkerColor, 1000 + NormalTextColor},
      {{Debugger_ErrorSymbolColor}, Debugger_ErrorSymbolColor, 1000 + LineNumberColor},
      {{GoodBraceColor, SeparatorColor}, GoodBraceColor, 1000 + NormalTextColor},
      {{SelectionRepeatColor}, SelectionRepeatColor, 1000 + SelectionColor},
      {{}, IndentColor, 1000 + IndentColor},
  };
  for (const auto& c : cases) {
    // A new table for each case, since disabled marks and display values would otherwise carry
    // over into the next one.
    ColorTable t = distinctTable();
    for (int i : c.disabled) t[std::size_t(i)].Enabled = 0;
    ApplyColorTable(t);
    EXPECT_EQ(t[std::size_t(c.entry)].DisplayValue, c.expected) << ColorKeyName(c.entry).toStdString();
  }
}

TEST(ColorTable, TheProcedureBackgroundIsMarkedOnlyWhenItDiffersFromTheBackground) {
  ColorTable t = distinctTable();
  EXPECT_TRUE(ApplyColorTable(t));
  t[ProcedureBackColor].Value = t[BackgroundColor].Value;
  EXPECT_FALSE(ApplyColorTable(t));
  // 5 differs from the background's 1001, but a disabled entry is compared by what it displays,
  // and that is 1001, so no mark is asked for.
  t[ProcedureBackColor].Value = 5;
  t[ProcedureBackColor].Enabled = 0;
  EXPECT_FALSE(ApplyColorTable(t));
  EXPECT_EQ(t[ProcedureBackColor].DisplayValue, t[BackgroundColor].Value);
}

// Red sits in the lowest byte, so 1, 2, 3 packs to 1 + 512 + 196608 = 197121. Parts are clamped,
// not wrapped: 300 becomes 255 and -5 becomes 0. A missing part counts as 0. As a plain number
// only -1 survives below zero, because it stands for the system colour.
TEST(ColorText, ReadsTheRgbFormAndNumbersHoldingEachPartToAByte) {
  const struct {
    const char* text;
    int color;
  } cases[] = {{"rgb( 1 ,\t2,3 )", 1 + 2 * 256 + 3 * 65536},
               {"RGB(1, 2, 3)", 1 + 2 * 256 + 3 * 65536},
               {"255", 255},
               {"RGB(1,2)", 1 + 2 * 256},
               {"RGB(300,0,-5)", 255},
               {"xyz", 0},
               {" -1 ", kSystemColor},
               {"-2", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseColorText(c.text), c.color) << c.text;
  EXPECT_EQ(ColorToText(BuiltInColorSchemes()[0].Colors[ASMKeywordColor]), "RGB(128, 0, 128)");
  // The system's selection colours stay themselves rather than turning white.
  for (int color : {0, 0xFFFFFF, 0x123456, kSystemColor}) EXPECT_EQ(ParseColorText(ColorToText(color)), color);
}

TEST(ColorSchemes, TheBuiltInAccessibilitySchemeKeepsItsOwnColours) {
  const ColorScheme& a = BuiltInColorSchemes()[2];
  EXPECT_EQ(a.Colors[QuorKeywordColor], 9);  // not black
  EXPECT_EQ(a.Colors[SelectionColor], kSystemColor);
  EXPECT_EQ(a.IsAccessibility, 1);
  EXPECT_EQ(BuiltInColorSchemes()[0].IsDefault, 1);
}

TEST(ColorSchemes, ATableMatchesTheSchemeItEqualsSelectionAside) {
  colorSchemes().clear();
  LoadColorSchemes("");
  ColorTable t = tableOf(BuiltInColorSchemes()[1]);
  // The two selection colours are left out of the comparison, so changing them must not lose the
  // match.
  t[SelectionColor].Value = 1;
  t[SelectionFrontColor].Value = 2;
  ASSERT_NE(FindMatchingColorScheme(t), nullptr);
  EXPECT_EQ(FindMatchingColorScheme(t)->Name, "Quorvel");
  // Flipping the lowest bit changes the colour by one step whatever its value, which shows that
  // the match has no tolerance.
  t[CommentColor].Value ^= 1;
  EXPECT_EQ(FindMatchingColorScheme(t), nullptr);
  // Colours a scheme does not set never count against it.
  ColorScheme partial;
  partial.Colors.fill(kUnsetColor);
  partial.Colors[BackgroundColor] = t[BackgroundColor].Value;
  EXPECT_TRUE(ColorSchemeMatches(partial, t));
  partial.Colors[BackgroundColor] ^= 1;
  EXPECT_FALSE(ColorSchemeMatches(partial, t));
}

// A failed ASSERT returns from this helper only; the calling test is marked failed but runs on.
void put(const std::string& path, const std::string& text) { ASSERT_TRUE(os::writeFileAtomic(path, text)); }

TEST(ColorSchemes, FilesAreSortedByNameWithAccessibilityLast) {
  test::TempFolder install;
  const std::string folder = install / "colorschemes";
  ASSERT_TRUE(os::createFolderChain(folder));
  // IncludeColors is what makes a file count as a scheme. Plain.prefs has colours but lacks the
  // key, so it is missing from the names below.
  const std::string scheme = "[Sections]\r\nIncludeColors = 1\r\n[Colors]\r\n";
  put(folder + "/Zebra.prefs", scheme + "BackgroundColor = RGB(0, 0, 0)\r\nNormalTextColor = 255\r\n"
                                        "CommentColor = RGB(1, 2, 3)\r\nCommentColor_Used = 0\r\n");
  put(folder + "/Accessibility.prefs", scheme + "BackgroundColor = 16777215\r\n");
  // The extension is matched without regard to case, while Other.txt is passed over despite its
  // valid content.
  put(folder + "/Dark.PREFS", scheme + "BackgroundColor = 0\r\n");
  put(folder + "/Plain.prefs", "[Sections]\r\n[Colors]\r\nBackgroundColor = 0\r\n");
  put(folder + "/Other.txt", scheme);
  colorSchemes().clear();
  LoadColorSchemes(QString::fromStdString(install.path()) + "/");
  QStringList names;
  for (const ColorScheme& s : colorSchemes()) names << s.Name;
  // Three built-in schemes and three accepted files make five names, not six, because the
  // Accessibility file replaces the built-in scheme of the same name.
  EXPECT_EQ(names, QStringList({"Dark", "Quorvel", "Tarnwick", "Zebra", "Accessibility"}));
  const ColorScheme& zebra = colorSchemes()[3];
  EXPECT_EQ(zebra.Colors[BackgroundColor], 0);
  EXPECT_EQ(zebra.Colors[NormalTextColor], 255);
  EXPECT_EQ(zebra.Colors[CommentColor], kUnsetColor);  // marked unused
  EXPECT_EQ(zebra.Colors[StringColor], kUnsetColor);   // missing
  const ColorScheme& access = colorSchemes().back();
  EXPECT_EQ(access.IsAccessibility, 1);
  EXPECT_FALSE(access.File.isEmpty());  // the file's, in place of the built-in one
  LoadColorSchemes("");  // filled once per run
  EXPECT_EQ(colorSchemes().size(), 5u);
  // Keeps the schemes of the temporary folder from reaching tests that run later in the same
  // process.
  colorSchemes().clear();
}

TEST(ColorSchemes, ABlackBackgroundAloneDerivesWhiteTextAndBlackMargins) {
  ColorScheme s;
  s.Colors.fill(kUnsetColor);
  s.Colors[BackgroundColor] = 0;
  ColorTable t{};
  // The edit values point at the table, so applying a scheme writes into the EditValue fields of
  // t.
  ColorEditValues v{&t};
  const SystemColors system{111, 222};
  ApplyColorSchemeToEditValues(s, v, system);
  EXPECT_EQ(t[NormalTextColor].EditValue, 0xFFFFFF);
  EXPECT_EQ(t[LineNumberBackColor].EditValue, 0);
  EXPECT_EQ(t[CurrentLineColor].EditValue, 0);
  EXPECT_EQ(t[BasicKeywordColor].EditValue, 0xFFFFFF);  // the text colour it derives
  EXPECT_EQ(t[SelectionColor].EditValue, 111);  // -1 at 18 asks for the system's
  EXPECT_EQ(t[SelectionFrontColor].EditValue, 222);
  EXPECT_EQ(v.toolsPanelBack, 0);
  // A scheme that sets the text colour gives it to the keywords.
  s.Colors[NormalTextColor] = 0x00FF00;
  // Applied over the results of the first run: derived values are computed again, not kept because
  // they are already set.
  ApplyColorSchemeToEditValues(s, v, system);
  EXPECT_EQ(t[BasicKeywordColor].EditValue, 0x00FF00);
  EXPECT_EQ(t[NormalTextColor].EditValue, 0x00FF00);
  // The rows are closed for the accessibility scheme, and also without a scheme when the flag is
  // true.
  EXPECT_FALSE(AccessibilityColorRowsEnabled(&BuiltInColorSchemes()[2], false));
  EXPECT_TRUE(AccessibilityColorRowsEnabled(&BuiltInColorSchemes()[1], false));
  EXPECT_FALSE(AccessibilityColorRowsEnabled(nullptr, true));
}

}  // namespace
}  // namespace tw::ide
