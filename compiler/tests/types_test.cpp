/*
 * Checks how a written type suffix becomes a type code and a size. A WrittenSuffix describes what
 * was written, ApplyTypeSuffix resolves it into the shared state behind TypeSuffix(), and a
 * problem leaves its number in gState.error. The result is 1 for an applied suffix but 0 both for
 * an error and for no suffix, so the tests read the error number to tell these apart. State, hooks
 * and error are global, so the fixture resets them between tests.
 */
#include "types.h"

#include <gtest/gtest.h>

#include <string>

#include "messages.h"

namespace tw::compiler {
namespace {

TEST(TypeSuffixTextTest, NativeCodesOnly) {
  // Codes without a text give an empty string, not null, and so do the plain numbers 0, 2 and 255.
  const std::pair<int, const char*> cases[] = {
      {TypeByte, ".b"}, {TypeWord, ".w"}, {TypeFloat, ".f"}, {TypeCharacter, ".c"},
      {TypeDouble, ".d"}, {TypeQuad, ".q"}, {TypePointerAscii, ".p-ascii"},
      {TypePointerUnicode, ".p-unicode"}, {TypePointerBstr, ".p-bstr"}, {TypePointerUtf8, ".p-utf8"},
      {TypePointerVariant, ".p-variant"}, {TypeInteger, ".i"}, {TypeAsciiCharacter, ".a"},
      {TypeUnicodeCharacter, ".u"},
      // Strings, structures, lists, arrays and maps are printed by their callers.
      {TypeString, ""}, {TypeStructure, ""}, {TypeFixedString, ""}, {TypeList, ""}, {TypeArray, ""},
      {TypeMap, ""}, {TypeLong, ""}, {0, ""}, {2, ""}, {255, ""}};
  for (auto [code, text] : cases) EXPECT_STREQ(TypeSuffixText(code), text) << code;
  for (int code = 0; code < 40; ++code)
    EXPECT_EQ(IsStringPointerType(code), code >= 16 && code <= 19 ? 1 : 0) << code;
}

class SuffixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gState.error = ErrorState{};
    TypeSuffix() = SuffixState{};
    TypeNameResolvers() = TypeNameHooks{};
  }
  void TearDown() override {
    gState.error = ErrorState{};
    TypeNameResolvers() = TypeNameHooks{};
    // Left installed, this reader would answer in later tests, and the reader test expects to
    // start with none.
    SuffixReader() = nullptr;
  }
  static WrittenSuffix Dot(std::string_view name) {
    WrittenSuffix w;
    w.written = true;
    w.name = name;
    return w;
  }
};

TEST_F(SuffixTest, NativeLetters) {
  struct Case {
    const char* letter;
    int code;
    int size;
  };
  // The codes are bare numbers here, so renumbering a type constant fails this test. S and L show
  // that upper case works like lower case.
  const Case cases[] = {{"b", 1, 1},  {"a", 24, 1}, {"c", 11, 2}, {"w", 3, 2},  {"u", 25, 2}, {"l", 5, 4},
                        {"i", 21, 8}, {"f", 9, 4},  {"d", 12, 8}, {"q", 13, 8}, {"s", 8, 8},  {"S", 8, 8},
                        {"L", 5, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyTypeSuffix(Dot(c.letter), 0), 1) << c.letter;
    EXPECT_EQ(TypeSuffix().type, c.code) << c.letter;
    EXPECT_EQ(TypeSuffix().size, c.size) << c.letter;
    EXPECT_TRUE(TypeSuffix().written);
  }
  EXPECT_EQ(gState.error.number, 0);
}

// A single character that is no native letter names a structure.
TEST_F(SuffixTest, OtherSingleCharactersAreStructures) {
  // The at sign, bracket, backquote and brace are the ASCII neighbours of A, Z, a and z, so a
  // letter range that is one too wide shows here. With no structure resolver installed, each
  // lookup ends in error 71.
  for (const char* name : {"e", "E", "x", "Z", "@", "[", "`", "{", "1", "_"}) {
    gState.error = ErrorState{};
    EXPECT_EQ(ApplyTypeSuffix(Dot(name), 0), 0) << name;
    EXPECT_EQ(gState.error.number, 71) << name;
  }
}

TEST_F(SuffixTest, FixedStrings) {
  WrittenSuffix w = Dot("s");
  w.hasBraces = true;
  w.hasNumericLength = true;
  w.length = 10;
  w.closed = true;
  EXPECT_EQ(ApplyTypeSuffix(w, 0), 1);
  EXPECT_EQ(TypeSuffix().type, TypeFixedString);
  EXPECT_EQ(TypeSuffix().size, 10);

  struct Case {
    const char* name;
    bool numeric;
    std::int64_t length;
    bool closed;
    int error;
  };
  // A zero, negative or non-numeric length gives 192; a good length with the brace left open gives
  // 191. The braces set on w above stay in force.
  const Case errors[] = {{"zero", true, 0, true, 192},
                         {"negative", true, -3, true, 192},
                         {"not a number", false, 0, true, 192},
                         {"unclosed", true, 10, false, 191}};
  for (const Case& c : errors) {
    gState.error = ErrorState{};
    w.hasNumericLength = c.numeric;
    w.length = c.length;
    w.closed = c.closed;
    EXPECT_EQ(ApplyTypeSuffix(w, 0), 0) << c.name;
    EXPECT_EQ(gState.error.number, c.error) << c.name;
  }
}

TEST_F(SuffixTest, NoSuffixByMode) {
  SuffixState& s = TypeSuffix();
  s.defaultType = TypeLong;
  s.defaultSize = 4;
  WrittenSuffix none;
  EXPECT_EQ(ApplyTypeSuffix(none, 0), 0);
  EXPECT_EQ(s.type, TypeLong);  // the scope's default
  // The scope's default is still TypeLong here, but this mode passes over it.
  EXPECT_EQ(ApplyTypeSuffix(none, kSuffixDefaultInteger), 0);
  EXPECT_EQ(s.type, TypeInteger);
  EXPECT_EQ(s.size, 8);
  // Neither default in play is TypeDouble, so a stray write would show.
  s.type = TypeDouble;
  EXPECT_EQ(ApplyTypeSuffix(none, kSuffixNoType), 0);
  EXPECT_EQ(s.type, TypeDouble);  // untouched
  EXPECT_FALSE(s.written);
  EXPECT_EQ(gState.error.number, 0);
  s.ResetDefaultType();
  EXPECT_EQ(s.defaultType, TypeInteger);
  EXPECT_EQ(s.defaultLetter, 'i');
}

TEST_F(SuffixTest, Errors) {
  WrittenSuffix lone = Dot("");
  EXPECT_EQ(ApplyTypeSuffix(lone, 0), 0);
  EXPECT_EQ(gState.error.number, 1);

  gState.error = ErrorState{};
  // A native type cannot carry the pointer mark.
  WrittenSuffix pointer = Dot("l");
  pointer.pointer = true;
  EXPECT_EQ(ApplyTypeSuffix(pointer, 0), 0);
  EXPECT_EQ(gState.error.number, 264);

  gState.error = ErrorState{};
  EXPECT_EQ(ApplyTypeSuffix(Dot("Point"), 0), 0);
  EXPECT_EQ(gState.error.number, 71);
  EXPECT_EQ(gState.error.message, "Structure not found: Point.");

  gState.error = ErrorState{};
  // The module is resolved first: the message names Geometry, not Point.
  WrittenSuffix qualified = Dot("Point");
  qualified.module = "Geometry";
  EXPECT_EQ(ApplyTypeSuffix(qualified, 0), 0);
  EXPECT_EQ(gState.error.message, "Module not found: Geometry.");
}

// A name that is a structure and a prototype at once is the prototype.
TEST_F(SuffixTest, PrototypeBeforeStructure) {
  TypeNameResolvers().findPrototype = [](std::string_view name, SuffixState& s) {
    if (name != "Both") return false;
    s.type = TypeInteger;
    s.size = 8;
    return true;
  };
  // This hook accepts every name, Both and q included, so the results below depend on the order
  // alone: native letter, then prototype, then structure. A hook that returns true must have
  // filled in type and size.
  TypeNameResolvers().findStructure = [](std::string_view, SuffixState& s) {
    s.type = TypeStructure;
    s.size = 24;
    return true;
  };
  EXPECT_EQ(ApplyTypeSuffix(Dot("Both"), 0), 1);
  EXPECT_EQ(TypeSuffix().type, TypeInteger);
  EXPECT_EQ(ApplyTypeSuffix(Dot("Point"), 0), 1);
  EXPECT_EQ(TypeSuffix().type, TypeStructure);
  EXPECT_EQ(TypeSuffix().size, 24);
  // A native letter is never looked up.
  EXPECT_EQ(ApplyTypeSuffix(Dot("q"), 0), 1);
  EXPECT_EQ(TypeSuffix().type, TypeQuad);
}

TEST_F(SuffixTest, ReadTypeSuffixUsesTheInstalledReader) {
  EXPECT_EQ(ReadTypeSuffix(kSuffixDefaultInteger), 0);  // no reader: nothing written
  EXPECT_EQ(TypeSuffix().type, TypeInteger);
  SuffixReader() = [](WrittenSuffix& w) {
    w.written = true;
    w.name = "d";
  };
  EXPECT_EQ(ReadTypeSuffix(0), 1);
  EXPECT_EQ(TypeSuffix().type, TypeDouble);
  // The reader still delivers d, but true as the second argument gives the same error as a pointer
  // mark on a native letter.
  EXPECT_EQ(ReadTypeSuffix(0, true), 0);
  EXPECT_EQ(gState.error.number, 264);
}

}  // namespace
}  // namespace tw::compiler
