/*
 * Checks how the keyword tables are built and how words are looked up in them. The tables are one
 * object shared by the process; the fixture rebuilds them from fresh settings before each test,
 * and a test that changes the settings must call the matching builder again. Ids and word lists
 * start at 1, so 0 can mean "not found" and element 0 stays unused. A hit also stores the table's
 * spelling of the word, which is how a caller gets the proper case.
 */
#include "keywords.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tw::ide;

namespace {

class Keywords : public testing::Test {
 protected:
  void SetUp() override {
    settings = EditorSettings{};
    InitKeywordTables();
    BuildFoldingKeywordTables(settings);
    BuildCustomKeywordTable(settings);
  }
  EditorSettings settings;
  // Bound once to the shared object; the builders refill that object in place, so the reference
  // shows the new contents after a rebuild.
  KeywordTables& t = keywordTables();
};

struct KeywordCase {
  const char* word;
  int id;
  const char* spelling;  // the last-found spelling after a hit
};

class FindKeywordTest : public Keywords, public testing::WithParamInterface<KeywordCase> {};

TEST_P(FindKeywordTest, IdAndSpelling) {
  const auto& c = GetParam();
  // A marker value: a miss must leave the last-found spelling alone.
  t.lastKeyword = "unchanged";
  EXPECT_EQ(FindKeyword(c.word), c.id);
  EXPECT_EQ(t.lastKeyword, c.id ? QString(c.spelling) : QString("unchanged"));
}

// The whole word must match in either case. "EndIfx" and "Ifs" do not fall back to the shorter
// keyword, "End" is not taken for "EndIf", and "Define$" has an id with its "$".
INSTANTIATE_TEST_SUITE_P(
    Words, FindKeywordTest,
    testing::Values(KeywordCase{"EndIf", 42, "EndIf"}, KeywordCase{"endif", 42, "EndIf"},
                    KeywordCase{"ENDIF", 42, "EndIf"}, KeywordCase{"eNdIf", 42, "EndIf"},
                    KeywordCase{"Define$", 26, "Define$"}, KeywordCase{"define$", 26, "Define$"},
                    KeywordCase{"EndIfx", 0, ""}, KeywordCase{"End", 37, "End"},
                    KeywordCase{"Align", 1, "Align"}, KeywordCase{"Extends", 53, "Extends"},
                    KeywordCase{"XOr", 98, "XOr"}, KeywordCase{"xor", 98, "XOr"},
                    KeywordCase{"Zzz", 0, ""}, KeywordCase{"$", 0, ""}, KeywordCase{"", 0, ""},
                    KeywordCase{"_If", 0, ""}, KeywordCase{"Ifs", 0, ""}));

TEST_F(Keywords, TableIsSortedWithEveryEndAndSuffix) {
  // Ids follow the lower-case spelling. The strict comparison also excludes duplicates; it starts
  // at 2 because id 1 has no predecessor.
  for (int id = 2; id <= kKeywordCount; ++id) EXPECT_LT(t.lowerSpelling[id - 1], t.lowerSpelling[id]) << id;
  EXPECT_EQ(t.endKeyword[Keyword_Repeat], "Until ");
  EXPECT_EQ(t.endKeyword[Keyword_EnumerationBinary], "EndEnumeration");
  EXPECT_EQ(t.endKeyword[Keyword_ForEach], "Next");
  int withEnd = 0, noSuffix = 0;
  for (int id = 1; id <= kKeywordCount; ++id) {
    withEnd += !t.endKeyword[id].isEmpty();
    noSuffix += t.suffix[id].isEmpty();
    EXPECT_TRUE(t.suffix[id].isEmpty() || t.suffix[id] == " ");
    // The prefix tree is a second way to the same ids and must agree with the table.
    EXPECT_EQ(PrefixTreeValue(t.keywordTree, t.spelling[id]), id);
  }
  // The two totals pin the whole table, so a new keyword with an end word, or one without a
  // suffix, changes a number here.
  EXPECT_EQ(withEnd, 20);
  EXPECT_EQ(noSuffix, 39);
  // The first id for a letter, stored under both cases; 0 for a letter that starts no keyword.
  EXPECT_EQ(t.firstIndex['e'], Keyword_Else);
  EXPECT_EQ(t.firstIndex['E'], Keyword_Else);
  EXPECT_EQ(t.firstIndex['q'], 0);
}

struct HeadCase {
  const char* line;
  const char* word;  // looked up at its first occurrence after the line's first word
  int id;
};

class StructureHead : public Keywords, public testing::WithParamInterface<HeadCase> {};

TEST_P(StructureHead, AlignAndExtendsOnlyInAHead) {
  const auto& c = GetParam();
  const QByteArray line = c.line;
  // The address must point into the line's own bytes, as the lookup judges what stands before it.
  // Searching from byte 1 skips the line's first character, so " Align" is found at 1.
  const char* at = line.constData() + line.indexOf(c.word, 1);
  EXPECT_EQ(FindKeyword(c.word, line.constData(), at), c.id) << c.line;
  // Without addresses the word always counts.
  EXPECT_EQ(FindKeyword(c.word), QString(c.word) == "Align" ? 1 : 53);
}

// "Align" counts in a Structure head, "Extends" in a Structure or Interface head. The head word
// may be in lower case, and tabs and repeated blanks may separate the words.
INSTANTIATE_TEST_SUITE_P(
    Lines, StructureHead,
    testing::Values(HeadCase{"Structure Point Align 4", "Align", 1},
                    HeadCase{"structure  Point\tAlign 4", "Align", 1},
                    HeadCase{"Structure Point Extends Base", "Extends", 53},
                    HeadCase{"Structure P Extends Base Align 8", "Align", 1},
                    HeadCase{"Interface Shape Extends Base", "Extends", 53},
                    HeadCase{"Interface Shape Align 4", "Align", 0},
                    HeadCase{"x = Align", "Align", 0},
                    HeadCase{"Define Align", "Align", 0},
                    HeadCase{"Procedure Extends", "Extends", 0},
                    HeadCase{"a Extends", "Extends", 0},
                    HeadCase{" Align", "Align", 0}));

TEST_F(Keywords, PartnersAndOpenersFollowThePairTable) {
  // Element 0 of a row is the count and the ids follow from 1, so the row of If reads 3, ElseIf,
  // Else, EndIf. The openers are the same pairs seen from the other side.
  const auto& p = t.partners;
  const auto& o = t.openers;
  // A row for each id up to 98, the id of XOr, and the unused row 0.
  ASSERT_EQ(p.size(), 99u);
  ASSERT_EQ(o.size(), 99u);
  EXPECT_EQ(p[Keyword_If][0], 3);
  EXPECT_EQ(p[Keyword_If][1], Keyword_ElseIf);
  EXPECT_EQ(p[Keyword_If][2], Keyword_Else);
  EXPECT_EQ(p[Keyword_If][3], Keyword_EndIf);
  EXPECT_EQ(p[Keyword_Case][0], 3);
  EXPECT_EQ(p[Keyword_Case][1], Keyword_Case);
  EXPECT_EQ(p[Keyword_Case][2], Keyword_Default);
  EXPECT_EQ(p[Keyword_Case][3], Keyword_EndSelect);
  EXPECT_EQ(p[Keyword_Procedure][0], 4) << "repeated pairs count";
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p[Keyword_Procedure][i], Keyword_EndProcedure);
  EXPECT_EQ(p[Keyword_EndIf][0], 0);
  EXPECT_EQ(o[Keyword_EndIf][0], 3);
  EXPECT_EQ(o[Keyword_EndIf][1], Keyword_Else);
  EXPECT_EQ(o[Keyword_EndIf][2], Keyword_ElseIf);
  EXPECT_EQ(o[Keyword_EndIf][3], Keyword_If);
  EXPECT_EQ(o[Keyword_Case][0], 2);
  EXPECT_EQ(o[Keyword_Case][1], Keyword_Case);
  EXPECT_EQ(o[Keyword_Case][2], Keyword_Select);
  EXPECT_EQ(o[Keyword_EndProcedure][0], 4);
  EXPECT_EQ(o[Keyword_If][0], 0);
  // One column more than the largest row count.
  EXPECT_EQ(p[0].size(), 5u);
  EXPECT_EQ(o[0].size(), 5u);
  int pairs = 0;
  for (auto& row : p) pairs += row[0];
  // The counts add up to the number of pairs, repeated ones included.
  EXPECT_EQ(pairs, 50);
}

TEST_F(Keywords, FoldWordsSortedWithRangesAndRoles) {
  EXPECT_EQ(t.StartWords.size(), 12u);
  EXPECT_EQ(t.StartWords[1], ";{");
  const int p = t.startFirst['p'];
  EXPECT_EQ(t.StartWords[p], "Procedure");
  EXPECT_EQ(t.startFirst['P'], p);
  // First and last are both inclusive, so the number of words with a letter is last - first + 1.
  EXPECT_EQ(t.startLast['p'] - p + 1, 4);
  // The role is 1 for a word that opens a fold, 2 for one that closes it and 0 for neither.
  EXPECT_EQ(t.foldRole[Keyword_Procedure], 1);
  EXPECT_EQ(t.foldRole[Keyword_EndProcedure], 2);
  EXPECT_EQ(t.foldRole[Keyword_If], 0);
  EXPECT_TRUE(t.endMacroIsEndWord);

  // Sorted without regard to case the two "a" words take 1 and 2, then "b" and "Bb" take 3 and 4.
  settings.StartWords = {"b", "A", "a", "Bb"};
  settings.EndWords = {"x"};
  BuildFoldingKeywordTables(settings);
  EXPECT_EQ(t.startFirst['a'], 1);
  EXPECT_EQ(t.startFirst['A'], 1);
  EXPECT_EQ(t.startLast['a'], 2) << "one-letter words in two cases share one range";
  EXPECT_EQ(t.startFirst['b'], 3);
  EXPECT_EQ(t.startLast['B'], 4);
  EXPECT_EQ(t.startFirst['p'], 0) << "cleared for characters no word starts with";
  EXPECT_FALSE(t.endMacroIsEndWord);
  EXPECT_EQ(t.foldRole[Keyword_Procedure], 0);
}

TEST_F(Keywords, CustomWordsFromSettingsAndFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("words.txt");
  {
    // The inner block closes the file, so its bytes are on disk before the table is built from it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split because the "F" of FromFile is a hex digit and would be read as part of
    // the escape before it.
    f.write("\xEF\xBB\xBF" "FromFile\r\n\tTabbed \r\nbad word\r\n");
  }
  // Blanks around a word are cut off and an empty entry is dropped. "a-b" and the file's "bad
  // word" are rejected, as "-" and an inner blank cannot stand in a word; a leading "*" and a
  // trailing "$" can.
  settings.CustomKeywords = {"a-b", "*ptr", "name$", "  Zeta ", "", "alpha"};
  settings.CustomKeywordFile = file;
  BuildCustomKeywordTable(settings);
  ASSERT_EQ(t.customKeywords.size(), 7u);  // element 0 unused
  EXPECT_EQ(t.customKeywords[1], "*ptr");
  EXPECT_EQ(t.customKeywords[2], "alpha");
  EXPECT_EQ(t.customKeywords[3], "FromFile") << "the byte-order mark belongs to no word";
  EXPECT_EQ(t.customKeywords[4], "name$");
  EXPECT_EQ(t.customKeywords[5], "Tabbed") << "no CR stays in a word";
  EXPECT_EQ(t.customKeywords[6], "Zeta");
  EXPECT_EQ(FindCustomKeyword("ZETA"), 6);
  EXPECT_EQ(t.lastCustomKeyword, "Zeta");
  EXPECT_EQ(FindCustomKeyword("fromfile"), 3);
  EXPECT_EQ(FindCustomKeyword("*PTR"), 1);
  EXPECT_EQ(FindCustomKeyword("a-b"), 0);
  EXPECT_EQ(FindCustomKeyword("Zet"), 0);
  EXPECT_EQ(FindCustomKeyword(""), 0);
}

TEST_F(Keywords, CustomFileOf50000BytesIsIgnored) {
  QTemporaryDir dir;
  for (int size : {49999, 50000}) {
    const QString file = dir.filePath(QString("w%1.txt").arg(size));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes = "Word\n";
    // Blanks fill the file up to the exact size without adding a word, so the size alone decides.
    bytes += QByteArray(size - bytes.size(), ' ');
    f.write(bytes);
    f.close();
    settings.CustomKeywordFile = file;
    BuildCustomKeywordTable(settings);
    EXPECT_EQ(FindCustomKeyword("word") != 0, size < 50000) << size;
  }
  settings.CustomKeywordFile = dir.filePath("missing.txt");
  BuildCustomKeywordTable(settings);
  // A missing file is no error: the table is left with its unused element 0.
  EXPECT_EQ(t.customKeywords.size(), 1u);
}

TEST_F(Keywords, MnemonicsFromTheDataFile) {
  EXPECT_EQ(FindAsmKeyword("aaa"), 1);
  EXPECT_EQ(t.lastMnemonic, "AAA");
  // The list is sorted and element 0 is unused, so the last mnemonic has the id size - 1.
  EXPECT_EQ(FindAsmKeyword("XTest"), int(t.mnemonics.size()) - 1);
  EXPECT_EQ(FindAsmKeyword("AA"), 0);
  EXPECT_EQ(FindAsmKeyword("MOV"), 0);
  EXPECT_EQ(PrefixTreeValue(t.mnemonicTree, "xtest"), FindAsmKeyword("XTEST"));
}

struct NumberCase {
  const char* word;
  int number;
};

class NumberWord : public Keywords, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberWord, DigitsExponentsAndSigns) { EXPECT_EQ(IsNumberWord(GetParam().word), GetParam().number); }

// Digits and signs pass wherever they stand, and an "e" passes when it does not come first; a dot
// or another letter fails the word. The empty word has nothing that fails, so it counts as a
// number.
INSTANTIATE_TEST_SUITE_P(Words, NumberWord,
                         testing::Values(NumberCase{"12e5", 1}, NumberCase{"1-2", 1}, NumberCase{"e5", 0},
                                         NumberCase{"E5", 0}, NumberCase{"12a", 0}, NumberCase{"", 1},
                                         NumberCase{"+3", 1}, NumberCase{"1.5", 0}));

TEST_F(Keywords, ModulePrefix) {
  struct Row {
    const char* text;
    const char* module;
    // On a hit the address moves to the first byte of the name: in "Gui :: \tOpen" that is 3 + 1 +
    // 2 + 2 = 8. Without a prefix it stays where it was.
    int moved;  // bytes the address moves
  } rows[] = {{"Gui::Open", "Gui", 5}, {"Gui :: \tOpen", "Gui", 8}, {"Gui:Open", "", 0},
              {"::Open", "", 0},       {"Gui", "", 0},              {"a1_::b", "a1_", 5}};
  for (const auto& r : rows) {
    const char* p = r.text;
    EXPECT_EQ(ReadModulePrefix(p), QString(r.module)) << r.text;
    EXPECT_EQ(p - r.text, r.moved) << r.text;
  }
}

TEST_F(Keywords, PrefixTreeWalkPutsAWordBeforeItsExtensions) {
  PrefixTree tree;
  AddToPrefixTree(tree, "procedurereturn", 3);
  AddToPrefixTree(tree, "beta", 4);
  AddToPrefixTree(tree, "procedure", 2);
  AddToPrefixTree(tree, "alpha", 1);
  AddToPrefixTree(tree, "procedurec", 5);
  // The 99 must be gone from the result: the list replaces what the vector held.
  std::vector<std::int32_t> values = {99};
  ListPrefixTreeValues(tree, values);
  // The values come in the alphabetical order of their words, not in the order they were added:
  // alpha, beta, procedure, procedurec, procedurereturn.
  EXPECT_EQ(values, (std::vector<std::int32_t>{1, 4, 2, 5, 3}));
  std::vector<std::int32_t> more;
  CollectPrefixTreeValues(nullptr, more);
  EXPECT_TRUE(more.empty());
}

TEST_F(Keywords, WordCharactersWithTheExtraOnes) {
  settings.ExtraWordChars = " \t\r\n";
  QByteArray chars = EditorWordChars(settings);
  // The call writes the cleaned value back into the settings it is given.
  EXPECT_EQ(settings.ExtraWordChars, "$#*%") << "a blank value falls back and is stored";
  EXPECT_TRUE(chars.startsWith("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_$#*%"));
  EXPECT_TRUE(chars.endsWith(QString(QChar(0xFF)).toUtf8()));
  settings.ExtraWordChars = "@ !";
  chars = EditorWordChars(settings);
  EXPECT_EQ(settings.ExtraWordChars, "@!");
  // 26 + 26 + 10 letters and digits and the "_" make 63, then come the 2 extra ones and 64 more
  // that end with U+00FF. The bytes are decoded first, since a character above U+007F takes more
  // than one byte.
  EXPECT_EQ(QString::fromUtf8(chars).size(), 63 + 2 + 64);
}

TEST_F(Keywords, IdentifierCharacters) {
  for (char16_t c : {u'0', u'9', u'A', u'Z', u'a', u'z', u'_'}) EXPECT_TRUE(IsIdentifierChar(c)) << char(c);
  // "@" and "[" are the ASCII neighbours of "A" and "Z", so they catch a range that is off by one.
  for (char16_t c : {u'$', u' ', u'#', u'*', u'\u00E9', u'\u0080', u'@', u'['}) EXPECT_FALSE(IsIdentifierChar(c));
}

}  // namespace
