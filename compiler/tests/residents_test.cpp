// Resident files: the RES9 writer and the reader of every version, in-process on file
// images made here, and end to end through /RESIDENT and a private installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "constants.h"
#include "decls_program.h"
#include "driver.h"
#include "libraries.h"
#include "messages.h"
#include "os/files.h"
#include "residents.h"
#include "state.h"
#include "symbols.h"
#include "testsupport/files.h"

namespace tw::compiler {
namespace {

using Constant = ResidentContent::Constant;

// Little-endian pieces of a hand-made file image.
struct Bytes {
  std::string s;
  // Keeps only the low 8 bits of v. Like the other appenders it returns the object, so a record is
  // written as one chain in file order.
  Bytes& u8(std::uint64_t v) { s.push_back(static_cast<char>(v)); return *this; }
  // Appends the low n bytes of v, lowest first, whatever the byte order of the host: word(0x1234,
  // 2) gives 34 12. A negative number has to be cast to its unsigned width by the caller or is cut
  // to n bytes here, so -7 as four bytes becomes F9 FF FF FF.
  Bytes& word(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& u16(std::uint64_t v) { return word(v, 2); }
  Bytes& u32(std::uint64_t v) { return word(v, 4); }
  Bytes& u64(std::uint64_t v) { return word(v, 8); }
  // Strings in the image carry no length; the zero byte ends them. text("") therefore still writes
  // one byte, which is how an empty type name is given.
  Bytes& text(const std::string& t) { s += t; s.push_back('\0'); return *this; }
  // The first letter lands in the highest byte of the word, and u32 writes the lowest byte first,
  // so the four letters stand reversed in the image: "QUOR" is stored as R, O, U, Q.
  Bytes& tag(const char* t) { return u32((std::uint32_t(t[0]) << 24) | (std::uint32_t(t[1]) << 16) | (std::uint32_t(t[2]) << 8) | std::uint32_t(t[3])); }
  // The length word counts the body alone, without the 8 bytes of tag and length. The body is
  // built in a separate object first because its size must be known before its bytes are appended.
  Bytes& chunk(const char* t, const Bytes& body) { tag(t).u32(body.s.size()); s += body.s; return *this; }
};

// The 12 bytes that open an image: the file tag, a zero word and the version tag. Chunks follow
// directly, which is why the tests below start counting at offset 12.
std::string Header(const char* version) { return Bytes().tag("QUOR").u32(0).tag(version).s; }

// Gives a test empty tables, no loaded residents, no pending error and a console that goes to a
// temporary file. The state lives in globals, not in the fixture, so a test that reads many images
// calls TearDown and SetUp by hand between them to get the same fresh start.
class ResidentReader : public ::testing::Test {
 protected:
  // Sets up the global compiler state in-process, without the staged compiler. Residents are
  // cleared here as well as in TearDown, so the test does not depend on what ran before it.
  void SetUp() override {
    InitCompilerTables();
    gState.settings = CompilerSettings{};
    gState.error = ErrorState{};
    out_ = std::tmpfile();
    gState.streams.standard = out_;
    // Fixed at 0 so that the run does not depend on whether the test itself was started from a
    // terminal; TearDown puts back -1.
    gState.streams.consoleIsTerminal = 0;
    ClearResidents();
  }
  void TearDown() override {
    // Resident constants outlive compilations by design; the next test starts without them.
    SymbolTable* table = GlobalConstants();
    // The walk position is kept in the table itself, so it has to be reset before the first
    // TableNext.
    TableResetWalk(table);
    // TableRemoveCurrent takes out the element that TableNext has just returned and hands it on to
    // be freed, so the flag must be read before that. Constants without ConstResident are left in
    // the table.
    while (TableElement* e = TableNext(table))
      if (static_cast<ConstantRecord*>(e)->flags & ConstResident) TableFreeElement(table, TableRemoveCurrent(table));
    ClearResidents();
    gState.error = ErrorState{};
    // The global stream pointer is dropped before the file is closed, so that gState does not keep
    // a pointer to a closed stream.
    gState.streams.standard = nullptr;
    gState.streams.consoleIsTerminal = -1;
    std::fclose(out_);
  }
  // Empty means that no error was raised. Only the message is returned; a test that also cares
  // about the number reads gState.error.number.
  std::string Error() const { return gState.error.message; }
  // Owned by the fixture: opened in SetUp, closed in TearDown. A file from tmpfile disappears when
  // it is closed.
  std::FILE* out_ = nullptr;
};

// Content with three structures (one of them an interface), seven constants, a macro and a
// prototype. The round trip compares its values one by one, while the truncation and damage tests
// use it for its variety of records, so a change here must be followed by the expectations of the
// round trip.
ResidentContent EveryKind() {
  ResidentContent c;
  ResidentStructure inner;
  inner.name = "Inner";
  inner.size = 4;
  // Appending an empty field and then filling it in leaves the members not named here at their
  // defaults.
  inner.fields.push_back({});
  inner.fields[0].name = "v";
  inner.fields[0].type = 5;
  inner.fields[0].elementSize = 4;

  ResidentStructure outer;
  outer.name = "Outer";
  outer.size = 40;
  outer.largestAlignment = 8;
  // A negative setting, to show that the sign survives being written and read.
  outer.alignment = -1;
  ResidentField f;
  f.name = "in";
  f.type = 7;
  // A structure is referred to by name in the content. The pointer (link, or elementLink for the
  // elements of a container) is filled in only by ResolveResidentStructureLinks after reading.
  f.typeName = "Inner";
  f.offset = 0;
  f.elementSize = 4;
  outer.fields.push_back(f);
  ResidentField list;
  list.name = "items";
  list.type = 14;
  list.offset = 8;
  list.element.elementType = 7;
  list.element.elementStructure = "Inner";
  list.containerFlags = 3;
  list.containerElementSize = 4;
  outer.fields.push_back(list);
  ResidentField array;
  array.name = "grid";
  array.type = 15;
  array.offset = 16;
  array.element.elementType = 5;
  array.containerElementSize = 4;
  // Two dimensions, so that the number of counts has to be stored along with the counts
  // themselves.
  array.counts = {3, 5};
  outer.fields.push_back(array);
  ResidentField map;
  map.name = "index";
  map.type = 22;
  map.offset = 24;
  map.element.elementType = 8;
  map.slots = 64;
  map.containerElementSize = 8;
  outer.fields.push_back(map);
  ResidentField fixed;
  fixed.name = "tag";
  fixed.type = 1;
  fixed.flags = 0x1;
  fixed.offset = 32;
  fixed.elementSize = 1;
  // Eight elements of one byte from offset 32 end at 40, the size given to the structure above. No
  // type name is set, so this field must come back with a null link.
  fixed.arrayCount = 8;
  outer.fields.push_back(fixed);

  ResidentStructure shape;
  shape.name = "IShape";
  shape.size = 8;
  shape.flags = kResidentInterface;
  ResidentMethod m;
  m.name = "Draw";
  m.returnKind = 0x20;
  // Three parameters but only two defaults, so the two lists need counts of their own in the file.
  m.parameters = {{5, 0, 0, {}, nullptr}, {8, 0, 0, {}, nullptr}, {12, 0, 0, {}, nullptr}};
  // A default is either text or a number held as raw bits, as its first member tells.
  // 0x3FF8000000000000 is the IEEE 754 double 1.5; comparing bits avoids any rounding in the
  // check.
  m.defaults = {{true, "none", 0}, {false, "", 0x3FF8000000000000ull}};
  shape.methods.push_back(m);
  c.structures = {inner, outer, shape};

  // The integers are picked to need 1, 2, 4 and 8 bytes in this order, and the two floats to take
  // the short and the long form, so one file covers the value sizes checked in
  // ChoosesTheConstantKind.
  c.constants = {{"RtByte", Constant::Integer, 100},      {"RtWord", Constant::Integer, -129},
                 {"RtLong", Constant::Integer, 40000},    {"RtQuad", Constant::Integer, 5000000000},
                 {"RtZero", Constant::Float, 0, 0.0},      {"RtHalf", Constant::Float, 0, 1.5},
                 {"RtText$", Constant::String, 0, 0, "tw"}};
  ResidentMacro macro;
  macro.name = "Twice";
  macro.parameters = {"x", "y"};
  // One default for two parameters; the reader must keep it as a list of one and not pad it to the
  // number of parameters.
  macro.defaults = {"1"};
  macro.body = "((x) * 2 + y)";
  c.macros = {macro};
  ResidentPrototype proto;
  proto.name = "ProtoCall";
  proto.stringParameters = 1;
  proto.argumentSize = 16;
  proto.parameters = {{5, 8, 0}, {8, 8, 0}};
  proto.defaults = {{true, "def", 0}};
  c.prototypes = {proto};
  return c;
}

TEST_F(ResidentReader, EveryRecordKindSurvivesTheRoundTrip) {
  // The image is handed over as a string; the name is there for error messages, and no file of
  // that name has to exist.
  ReadResidentImage("every.res", ResidentFileBytes(EveryKind()));
  // Must come after reading and before the link checks below, which compare pointers that this
  // call sets.
  ResolveResidentStructureLinks();
  ASSERT_EQ(Error(), "");

  // Stored as "Outer" and looked up as "outer": the lookup ignores case. The macro "Twice" is
  // looked up as "twice" further down for the same reason.
  const ResidentStructure* outer = FindResidentStructure("outer");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->size, 40);
  EXPECT_EQ(outer->largestAlignment, 8);
  EXPECT_EQ(outer->alignment, -1);
  // EveryKind does not set this mark, so it is added on the way through the file. The same holds
  // for bit 0x1 of the macro's flags below.
  EXPECT_TRUE(outer->flags & kResidentStructureMark);
  ASSERT_EQ(outer->fields.size(), 5u);
  EXPECT_EQ(outer->fields[0].link, FindResidentStructure("Inner"));
  EXPECT_EQ(outer->fields[1].element.elementLink, FindResidentStructure("Inner"));
  EXPECT_EQ(outer->fields[1].containerFlags, 3u);
  EXPECT_EQ(outer->fields[2].counts, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(outer->fields[3].slots, 64u);
  EXPECT_EQ(outer->fields[3].element.elementType, 8);
  EXPECT_EQ(outer->fields[4].arrayCount, 8);
  EXPECT_EQ(outer->fields[4].flags, 0x1);
  EXPECT_EQ(outer->fields[4].link, nullptr);

  const ResidentStructure* shape = FindResidentStructure("IShape");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->methods.size(), 1u);
  const ResidentMethod& draw = shape->methods[0];
  EXPECT_EQ(draw.name, "Draw");
  EXPECT_EQ(draw.returnKind, 0x20);
  ASSERT_EQ(draw.defaults.size(), 2u);
  EXPECT_EQ(draw.defaults[0].text, "none");
  EXPECT_EQ(draw.defaults[1].bits, 0x3FF8000000000000ull);

  const std::pair<const char*, std::int64_t> integers[] = {
      {"RtByte", 100}, {"RtWord", -129}, {"RtLong", 40000}, {"RtQuad", 5000000000}};
  for (const auto& [name, value] : integers) {
    ConstantRecord* k = FindConstant(name);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_EQ(k->integer, value) << name;
    // Compared as a whole and not by a mask, so an integer that came back with a float or string
    // flag would fail here.
    EXPECT_EQ(k->flags, ConstResident) << name;
  }
  ASSERT_NE(FindConstant("RtZero"), nullptr);
  EXPECT_EQ(FindConstant("RtZero")->flags, ConstResident | ConstFloat);
  EXPECT_EQ(FindConstant("RtZero")->real, 0.0);
  EXPECT_EQ(FindConstant("RtHalf")->real, 1.5);
  ASSERT_NE(FindConstant("RtText$"), nullptr);
  EXPECT_STREQ(FindConstant("RtText$")->text, "tw");

  const ResidentMacro* macro = FindResidentMacro("twice");
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(macro->parameters, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(macro->defaults, (std::vector<std::string>{"1"}));
  EXPECT_EQ(macro->body, "((x) * 2 + y)");
  EXPECT_EQ(macro->flags & 0x1, 0x1u);

  const ResidentPrototype* proto = FindResidentPrototype("ProtoCall");
  ASSERT_NE(proto, nullptr);
  ASSERT_EQ(proto->parameters.size(), 2u);
  EXPECT_EQ(proto->parameters[1].type, 8);
  ASSERT_EQ(proto->defaults.size(), 1u);
  EXPECT_EQ(proto->defaults[0].text, "def");
}

// The smallest kind that holds the value; a float takes the 4-byte form only when the
// reader rebuilds it exactly.
TEST(ResidentWriter, ChoosesTheConstantKind) {
  // A constant, the kind byte expected for it and the bytes its value takes after that. The
  // integer rows stand at the edges: -128 still fits one signed byte and -129 needs two, 40000 is
  // above the 32767 of two, and 5000000000 is beyond four. The string "xy" counts three bytes with
  // its zero. Among the floats, 0.0 and 4.9e-324 have the bit patterns 0 and 1, with an empty
  // upper half; 1.5 and -0.0 have bits set there and take 8 bytes although 1.5 would fit a 32-bit
  // float.
  struct Row {
    Constant constant;
    std::uint8_t kind;
    std::size_t valueBytes;
  } rows[] = {
      {{"a", Constant::Integer, 127}, 0, 1},          {{"a", Constant::Integer, -128}, 0, 1},
      {{"a", Constant::Integer, 100}, 0, 1},          {{"a", Constant::Integer, -129}, 1, 2},
      {{"a", Constant::Integer, 40000}, 2, 4},        {{"a", Constant::Integer, -2147483648LL}, 2, 4},
      {{"a", Constant::Integer, 5000000000LL}, 3, 8}, {{"a", Constant::Float, 0, 0.0}, 4, 4},
      {{"a", Constant::Float, 0, 4.9e-324}, 4, 4},    {{"a", Constant::Float, 0, 1.5}, 5, 8},
      {{"a", Constant::Float, 0, -0.0}, 5, 8},        {{"a", Constant::String, 0, 0, "xy"}, 6, 3},
  };
  // One file per constant, so that the record stands at the same offset in all of them.
  for (const Row& row : rows) {
    ResidentContent c;
    c.constants = {row.constant};
    const std::string bytes = ResidentFileBytes(c);
    // Header, empty SRCT, then the CNST tag and length, the name "a\0", the kind.
    const std::size_t cnst = 12 + 8 + 8;
    ASSERT_GT(bytes.size(), cnst + 2);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[cnst + 2]), row.kind) << row.constant.integer << " " << row.constant.real;
    std::uint32_t length;
    std::memcpy(&length, bytes.data() + cnst - 4, 4);
    // The 3 stands for the two bytes of the name and the kind byte. With nothing else in the
    // chunk, 127 gives a length of 4 and 5000000000 a length of 11.
    EXPECT_EQ(length, 3 + row.valueBytes);
  }
}

TEST_F(ResidentReader, SameConstantTwiceLoadsDifferentValueIsError220) {
  ResidentContent a;
  a.constants = {{"Shared", Constant::Integer, 5}};
  ReadResidentImage("a.res", ResidentFileBytes(a));
  ReadResidentImage("b.res", ResidentFileBytes(a));
  EXPECT_EQ(Error(), "");
  ResidentContent b;
  // Float 5.0 against integer 5: numerically equal, yet a clash, because the type counts too.
  // "After" follows it in the same chunk to show that reading stops at the clash.
  b.constants = {{"Shared", Constant::Float, 0, 5.0}, {"After", Constant::Integer, 1}};
  ReadResidentImage("c.res", ResidentFileBytes(b));
  EXPECT_EQ(gState.error.number, 220);
  EXPECT_EQ(Error(), "Constant already declared in another resident: #Shared.");
  EXPECT_EQ(FindConstant("After"), nullptr);
}

TEST_F(ResidentReader, ResidentConstantsOutliveTheCompilation) {
  ResidentContent a;
  a.constants = {{"Kept", Constant::Integer, 9}};
  ReadResidentImage("a.res", ResidentFileBytes(a));
  // A constant of the compilation itself, without the resident flag, as the counterpart that
  // RemoveCompilationConstants has to remove.
  ConstantValue own;
  own.integer = 1;
  ASSERT_NE(DefineConstant("Own", own), nullptr);
  RemoveCompilationConstants();
  EXPECT_EQ(FindConstant("Own"), nullptr);
  ASSERT_NE(FindConstant("Kept"), nullptr);
  EXPECT_EQ(FindConstant("Kept")->integer, 9);
}

// Unlike a constant, a macro or prototype may not be loaded twice even when both declarations are
// identical. The message names the second file, the one being read when the clash is found.
TEST_F(ResidentReader, DuplicateMacroAndPrototypeNameTheFile) {
  ResidentContent c;
  c.macros.push_back({"M", 0, {}, {}, "1", ""});
  ReadResidentImage("first.res", ResidentFileBytes(c));
  ReadResidentImage("second.res", ResidentFileBytes(c));
  EXPECT_EQ(Error(), "Macro already declared: M (in resident file second.res).");
  // Clears the macro error so that the next check sees only what the prototypes cause. The macro M
  // stays loaded, but the files below contain no macro and cannot clash with it.
  gState.error = ErrorState{};
  ResidentContent p;
  p.prototypes.push_back({});
  p.prototypes[0].name = "P";
  ReadResidentImage("first.res", ResidentFileBytes(p));
  ReadResidentImage("third.res", ResidentFileBytes(p));
  EXPECT_EQ(Error(), "Prototype already declared: P (in resident file third.res).");
}

// The structure that refers comes in the first file and the one referred to in the second, so the
// name cannot be resolved while the first is being read. This is why linking is a separate step,
// to be run once all files are in.
TEST_F(ResidentReader, StructureLinkResolvesAcrossFiles) {
  ResidentContent first;
  first.structures.push_back({});
  first.structures[0].name = "Holder";
  first.structures[0].fields.push_back({});
  first.structures[0].fields[0].name = "part";
  first.structures[0].fields[0].type = 7;
  first.structures[0].fields[0].typeName = "Part";
  ResidentContent second;
  second.structures.push_back({});
  second.structures[0].name = "Part";
  ReadResidentImage("1.res", ResidentFileBytes(first));
  ReadResidentImage("2.res", ResidentFileBytes(second));
  ResolveResidentStructureLinks();
  EXPECT_EQ(FindResidentStructure("Holder")->fields[0].link, FindResidentStructure("Part"));
  // Two resident structures are loaded, so the first number left for a structure of the
  // compilation is 3.
  EXPECT_EQ(FirstCompilationStructureNumber(), 3u);
}

// Covers text without the file tag, a right file tag with an unknown version, a wrong file tag
// with a known version, and an empty string. In these cases the reader returns without an error,
// unlike for a file with a known header and a damaged body.
TEST_F(ResidentReader, ForeignFilesAreIgnoredSilently) {
  for (const std::string& bytes : {std::string("not a resident"), Header("RES0"), Header("LIB3"),
                                   Bytes().tag("QUIX").u32(0).tag("RES9").s, std::string()}) {
    ReadResidentImage("x.res", bytes);
    EXPECT_EQ(Error(), "");
  }
}

// Every prefix of a valid file, and every single damaged byte: an error naming the file
// or a clean read, never a read past the image (run under AddressSanitizer to see it).
TEST_F(ResidentReader, TruncatedOrDamagedFilesAreRejectedByName) {
  const std::string good = ResidentFileBytes(EveryKind());
  // A file that ends where a chunk ends only lacks the later chunks.
  std::vector<std::size_t> chunkEnds = {12};
  // Follows the chunks by their length words, starting behind the header. The loop condition
  // guarantees that the 4 bytes at at + 4 exist before they are copied.
  for (std::size_t at = 12; at + 8 <= good.size();) {
    std::uint32_t length;
    std::memcpy(&length, good.data() + at + 4, 4);
    at += 8 + length;
    chunkEnds.push_back(at);
  }
  // Starts at 12, since a shorter prefix has no whole header and would count as a foreign file.
  // Stops before the full size, so the last entry of chunkEnds, the end of the file, is not tried.
  for (std::size_t n = 12; n < good.size(); ++n) {
    // Without a fresh state the records that an earlier prefix managed to load would clash with
    // the same ones read again, and its error would still be set.
    TearDown();
    SetUp();
    ReadResidentImage("cut.res", good.substr(0, n));
    if (std::find(chunkEnds.begin(), chunkEnds.end(), n) != chunkEnds.end()) {
      EXPECT_EQ(Error(), "") << n;
    } else {
      EXPECT_EQ(Error(), "Resident file 'cut.res' is truncated or corrupt.") << n;
    }
  }
  for (std::size_t i = 12; i < good.size(); ++i) {
    TearDown();
    SetUp();
    std::string bad = good;
    // Inverts all eight bits of one byte. Nothing is expected of the outcome, because a changed
    // byte inside a name or a value can still form a valid file; the loop only requires that the
    // reader returns.
    bad[i] = static_cast<char>(bad[i] ^ 0xFF);
    ReadResidentImage("bad.res", bad);
  }
}

// Field records of the old layouts, found by their length words.
std::string OldField(bool layoutA, const std::string& name, std::uint8_t type, std::int32_t offset, std::size_t extra) {
  Bytes rec;
  rec.u32(0).u8(type);
  if (layoutA) {
    // The offset has only 16 bits in this layout, where layout B uses 32.
    rec.u8(0).u16(0).u16(offset).u8(4).u8(0).u16(0).u16(static_cast<std::uint16_t>(-1));
  } else {
    rec.u8(0).u16(0).u32(offset).u32(4).u32(static_cast<std::uint32_t>(-1)).u32(0);
  }
  rec.text(name).text("");
  // A filler other than zero, so that a reader taking these bytes for the start of the next record
  // gets a wrong result and not an accidental match.
  for (std::size_t i = 0; i < extra; ++i) rec.u8(0xEE);
  return Bytes().u32(rec.s.size()).s + rec.s;
}

// The five images are read one after another into the same tables, so their structures and
// constants need different names. The error is checked once after the last one, and the contents
// after that.
TEST_F(ResidentReader, ReadsTheOlderVersions) {
  {  // RES1: 2 unread bytes after the count, layout A, constants as 32-bit integers.
    Bytes srct;
    // Name, size, number of fields, then the two bytes to be skipped. They are set to FFFF so that
    // taking them for flags would show.
    srct.text("Old1").u32(8).u16(2).u16(0xFFFF);
    srct.s += OldField(true, "a", 5, 0, 0) + OldField(true, "b", 5, 4, 0);
    Bytes cnst;
    // No kind byte stands between name and value in this version; a 32-bit -7 must come back as -7
    // and not as 4294967289.
    cnst.text("OldOne").u32(static_cast<std::uint32_t>(-7));
    // The braces start the object with the 12 header bytes as its string; the chunks are then
    // appended to it.
    ReadResidentImage("1.res", Bytes{Header("RES1")}.chunk("SRCT", srct).chunk("CNST", cnst).s);
  }
  {  // RES3: 8-bit flags, layout B with a trailing byte the reader does not know.
    Bytes srct;
    srct.text("Old3").u32(8).u16(2).u8(0);
    // Records of different length, 30 bytes for x and 28 for y. If the 3 extra bytes of x were not
    // skipped, y could not be found.
    srct.s += OldField(false, "x", 5, 0, 3) + OldField(false, "y", 5, 4, 1);
    Bytes cnst;
    // Here a kind byte follows the name: 8 before a string and 0 before a 32-bit number. These
    // differ from the kinds the current writer uses, where a string is 6.
    cnst.text("OldText").u8(8).text("abc").text("OldNumber").u8(0).u32(static_cast<std::uint32_t>(-2));
    ReadResidentImage("3.res", Bytes{Header("RES3")}.chunk("SRCT", srct).chunk("CNST", cnst).s);
  }
  {  // RES4: interface method headers of 16 bytes, then names, types and defaults.
    Bytes srct;
    // The interface flag makes the count of 1 a count of methods, so a method header follows and
    // not a field record.
    srct.text("IOld").u32(8).u16(1).u8(kResidentInterface);
    std::string head(16, '\0');
    // The three bytes set in the header are the number of parameters (2), the return kind and the
    // number of defaults (1). They tell the reader how many type bytes and default texts come
    // after the name.
    head[8] = 2;
    head[9] = 0x20;
    head[10] = 1;
    srct.s += head;
    srct.text("Run").u8(5).u8(8).text("dflt");
    ReadResidentImage("4.res", Bytes{Header("RES4")}.chunk("SRCT", srct).s);
  }
  {  // RES7: alignment byte after the 8-bit flags; RES9 field records.
    Bytes srct;
    srct.text("Old7").u32(4).u16(1).u8(0).u8(4);
    // In contrast to OldField there is no length word in front, so the members have to be read
    // exactly in this order: name, type, flags, type name, offset, element size and a last word of
    // -1.
    srct.text("f").u8(5).u16(0).text("").u32(0).u32(4).u32(static_cast<std::uint32_t>(-1));
    ReadResidentImage("7.res", Bytes{Header("RES7")}.chunk("SRCT", srct).s);
  }
  {  // RES8: 16-bit flags and the alignment byte, no alignment setting; the chunks that
     // are missing are skipped.
    Bytes srct;
    // Size, count of fields, 16-bit flags and the alignment byte. A count of zero is valid: the
    // structure is still registered, with the 2 as its largest alignment.
    srct.text("Old8").u32(0).u16(0).u16(0).u8(2);
    ReadResidentImage("8.res", Bytes{Header("RES8")}.chunk("SRCT", srct).s);
  }
  ASSERT_EQ(Error(), "");
  const ResidentStructure* r1 = FindResidentStructure("Old1");
  ASSERT_NE(r1, nullptr);
  ASSERT_EQ(r1->fields.size(), 2u);
  EXPECT_EQ(r1->fields[1].name, "b");
  EXPECT_EQ(r1->fields[1].offset, 4);
  EXPECT_EQ(FindConstant("OldOne")->integer, -7);
  const ResidentStructure* r3 = FindResidentStructure("Old3");
  ASSERT_NE(r3, nullptr);
  ASSERT_EQ(r3->fields.size(), 2u);
  EXPECT_EQ(r3->fields[1].name, "y");
  // The image has no alignment byte, so this 4 is worked out by the reader; it agrees with the
  // 4-byte elements of both fields.
  EXPECT_EQ(r3->largestAlignment, 4);
  EXPECT_STREQ(FindConstant("OldText")->text, "abc");
  EXPECT_EQ(FindConstant("OldNumber")->integer, -2);
  const ResidentStructure* i4 = FindResidentStructure("IOld");
  ASSERT_NE(i4, nullptr);
  ASSERT_EQ(i4->methods.size(), 1u);
  EXPECT_EQ(i4->methods[0].name, "Run");
  EXPECT_EQ(i4->methods[0].parameters.size(), 2u);
  ASSERT_EQ(i4->methods[0].defaults.size(), 1u);
  EXPECT_EQ(i4->methods[0].defaults[0].text, "dflt");
  ASSERT_NE(FindResidentStructure("Old7"), nullptr);
  EXPECT_EQ(FindResidentStructure("Old7")->fields[0].elementSize, 4);
  ASSERT_NE(FindResidentStructure("Old8"), nullptr);
  EXPECT_EQ(FindResidentStructure("Old8")->largestAlignment, 2);
}

// The fuzzer's seeds (testdata/compiler/residents/make_seeds.py) are whole, valid files, so
// that fuzzing starts from every record kind of every version rather than from the header.
TEST_F(ResidentReader, FuzzSeedsReadCleanly) {
  const std::string folder = std::string(TW_TESTDATA_DIR) + "/compiler/residents/seeds/";
  std::vector<os::FolderEntry> entries;
  ASSERT_TRUE(os::listFolder(folder, entries));
  // Guards against an empty or incomplete folder, with which the loop would pass without testing
  // anything. Adding a seed means raising this number.
  ASSERT_EQ(entries.size(), 6u);
  for (const os::FolderEntry& e : entries) {
    std::string bytes;
    ASSERT_TRUE(os::readFile(folder + e.name, bytes));
    // All seeds go into the same tables without a reset, so they must not declare the same macro
    // or prototype twice or give one constant two values.
    ReadResidentImage(e.name, bytes);
    EXPECT_EQ(Error(), "") << e.name;
  }
  ResolveResidentStructureLinks();
  const ResidentStructure* outer = FindResidentStructure("Outer");
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->fields.size(), 6u);
  EXPECT_EQ(outer->fields[0].link, FindResidentStructure("Inner"));
  EXPECT_EQ(outer->fields[1].element.elementLink, FindResidentStructure("Inner"));
  EXPECT_EQ(outer->fields[2].counts, (std::vector<std::int32_t>{3, 5}));
  ASSERT_NE(FindResidentStructure("IShape"), nullptr);
  // at() throws when the interface came back without methods, which fails the test and does not
  // read outside the vector.
  EXPECT_EQ(FindResidentStructure("IShape")->methods.at(0).defaults.size(), 2u);
  EXPECT_EQ(FindResidentMacro("Quad")->body, "Twice(Twice(v, 0), 0)");
  ASSERT_NE(FindResidentPrototype("ProtoCall"), nullptr);
  EXPECT_EQ(FindResidentPrototype("ProtoCall")->defaults.at(0).text, "def");
  EXPECT_STREQ(FindConstant("RtText$")->text, "tw");
  EXPECT_EQ(FindConstant("RtQuad")->integer, 5000000000);
  for (const char* name : {"Old1", "Old3", "IOld", "Old7", "Old8"}) EXPECT_NE(FindResidentStructure(name), nullptr) << name;
}

// Records whose parts contradict each other are corrupt, not trusted: a macro without
// parentheses (flag 2) with parameters was expanded without arguments for them, and more
// defaults than parameters. The fuzzer's findings (testdata/compiler/residents/crashes) too.
TEST_F(ResidentReader, ContradictoryRecordsAreCorrupt) {
  // Written by hand because the fields must contradict each other. The order is name, flags,
  // number of parameters and their names, number of defaults and their texts, then the body.
  const Bytes simpleWithParameter = Bytes().text("M").u32(2).u8(1).text("v").u8(0).text("v + 1");
  const Bytes moreDefaults = Bytes().text("M").u32(0).u8(1).text("v").u8(2).text("1").text("2").text("v");
  std::vector<std::pair<std::string, std::string>> files = {
      {"simple.res", Bytes{Header("RES9")}.chunk("MACR", simpleWithParameter).s},
      {"defaults.res", Bytes{Header("RES9")}.chunk("MACR", moreDefaults).s}};
  const std::string folder = std::string(TW_TESTDATA_DIR) + "/compiler/residents/crashes/";
  std::vector<os::FolderEntry> entries;
  ASSERT_TRUE(os::listFolder(folder, entries));
  for (const os::FolderEntry& e : entries) {
    // The pair is added first and the file is read straight into its second half, so the bytes are
    // not copied. The reference is used at once, before another emplace_back can move the
    // elements.
    ASSERT_TRUE(os::readFile(folder + e.name, files.emplace_back(e.name, "").second));
  }
  for (const auto& [name, bytes] : files) {
    TearDown();
    // Starts afresh so that the error of one file cannot be taken for that of the next.
    SetUp();
    ReadResidentImage(name, bytes);
    EXPECT_EQ(Error(), "Resident file '" + name + "' is truncated or corrupt.");
  }
  // Without the contradiction both read.
  TearDown();
  SetUp();
  // One parameter with one default: as many defaults as parameters is still accepted, where two
  // defaults for one parameter were corrupt above.
  ReadResidentImage("ok.res", Bytes{Header("RES9")}.chunk("MACR", Bytes().text("M").u32(0).u8(1).text("v").u8(1).text("1").text("v")).s);
  EXPECT_EQ(Error(), "");
}

// ---- end to end ----------------------------------------------------------------------

// A private installation: the staged compiler and libraries with residents of the test's own.
class ResidentHome : public testing_decls::DeclsProgram {
 protected:
  // The base goes first because root_ is used right after it. The residents folder is created
  // empty and is not among the folders copied, so the compiler finds only what a test puts there.
  // Setting compiler_ to the copy is what makes later compilations run from this installation.
  void SetUp() override {
    DeclsProgram::SetUp();
    home_ = root_ + "home/";
    ASSERT_TRUE(os::createFolderChain(home_ + "residents"));
    ASSERT_TRUE(test::copyInstallation(home_, {"libraries", "catalogs", "subsystems", "compilers"}));
    compiler_ = home_ + "compilers/twcompiler";
  }
  std::string home_;
};

// Builds up one installation step by step: r.res is made, used, made again, joined by more.res and
// finally by a clashing s.res. Later steps rely on the files of the earlier ones, so their order
// matters.
TEST_F(ResidentHome, ResidentWrittenByTheCompilerIsSeenByTheNextCompilation) {
  ASSERT_TRUE(os::writeFileAtomic(root_ + "defs.tw",
                                  "#RByte = 100\n#RWord = -129\n#RLong = 40000\n#RQuad = 5000000000\n"
                                  "#RZero = 0.0\n#RHalf = 1.5\n#RText$ = \"resident\"\n"
                                  "Prototype.l RProto(a.l, b.l = 2)\n"
                                  "Macro RTwice(x, y = 1)\n  ((x) * 2 + y)\nEndMacro\n"
                                  "Structure RPoint\n  x.l\n  y.l\nEndStructure\n"
                                  "Structure RBox\n  a.RPoint\n  b.RPoint\n  name.s\nEndStructure\n"));
  os::ProcessResult made = RunCompiler({"/RESIDENT", "home/residents/r.res", "defs.tw"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // None of the names used here is declared in the program, so they must come from r.res.
  // RTwice(5) takes the default y = 1 and gives 5 * 2 + 1 = 11; the structure size is two points
  // of 8 bytes plus 8 for the string, 24.
  EXPECT_EQ(Run("Debug #RByte\nDebug #RWord\nDebug #RLong\nDebug #RQuad\nDebug #RZero\nDebug #RHalf\n"
                "Debug #RText$\nProcedure Add(a, b)\n ProcedureReturn a + b\nEndProcedure\n"
                "Define p.RProto = @Add()\nDebug p(1, 2)\nDebug RTwice(5)\n"
                "Define b.RBox\nb\\a\\x = 3\nb\\b\\y = 4\nb\\name = \"box\"\n"
                "Debug b\\a\\x + b\\b\\y\nDebug b\\name\nDebug SizeOf(RBox)\n"),
            (std::vector<std::string>{"100", "-129", "40000", "5000000000", "0", "1.5", "resident", "3", "11", "7",
                                      "box", "24"}));

  // Made again while it is installed, it holds all the source defines again.
  std::string first;
  ASSERT_TRUE(os::readFile(home_ + "residents/r.res", first));
  // The compiler now loads r.res at its start and then meets the same declarations in defs.tw.
  // They must neither be reported as duplicates nor be left out of the new file as already known.
  made = RunCompiler({"/RESIDENT", "home/residents/r.res", "defs.tw"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::string again;
  ASSERT_TRUE(os::readFile(home_ + "residents/r.res", again));
  // Sizes are compared and not contents; the search for the names below then shows that the
  // declarations themselves are there.
  EXPECT_EQ(again.size(), first.size());
  for (const char* name : {"RPoint", "RBox", "RTwice", "RProto", "RByte"})
    EXPECT_NE(again.find(name), std::string::npos) << name;
  // Uses the file made the second time: 3 + (1 * 2 + 1) = 6.
  EXPECT_EQ(Run("Define b.RBox\nb\\a\\x = 3\nDebug b\\a\\x + RTwice(1)\nDebug SizeOf(RBox)\n"),
            (std::vector<std::string>{"6", "24"}));

  // A resident made next to it writes only its own declarations.
  ASSERT_TRUE(os::writeFileAtomic(root_ + "more.tw", "#RMore = 1\n"));
  made = RunCompiler({"/RESIDENT", "home/residents/more.res", "more.tw"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Both residents are loaded together: 1 + 100 = 101, and RTwice(1, 0) with the default
  // overridden gives 2.
  EXPECT_EQ(Run("Debug #RMore + #RByte\nDebug RTwice(1, 0)\n"), (std::vector<std::string>{"101", "2"}));
  std::string more;
  ASSERT_TRUE(os::readFile(home_ + "residents/more.res", more));
  // r.res was loaded while more.res was made, so its items were known to the compiler. Copying
  // them would make the macro and the prototype clash as soon as both files are installed.
  EXPECT_EQ(more.find("RByte"), std::string::npos);
  EXPECT_EQ(more.find("RTwice"), std::string::npos);
  EXPECT_EQ(more.find("RProto"), std::string::npos);
  EXPECT_EQ(more.find("RPoint"), std::string::npos);

  // A second resident with the same constant at another value: the start-up fails.
  ResidentContent clash;
  // RByte is 100 in r.res. The file is written directly by ResidentFileBytes, without a
  // compilation.
  clash.constants = {{"RByte", Constant::Integer, 101}};
  ASSERT_TRUE(os::writeFileAtomic(home_ + "residents/s.res", ResidentFileBytes(clash)));
  // The program uses no resident item at all, so the failure can only come from loading the files.
  testing_decls::Compiled c = Compile("Debug 1\n");
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.messages.find("Constant already declared in another resident: #RByte."), std::string::npos) << c.messages;
}

// ---- resident items seen by name, from the main program and from inside modules -----------

// A resident made by the compiler from one of each kind of declaration.
class ResidentItems : public ResidentHome {
 protected:
  // Needs the private installation of the base, because items.res is written into it by its own
  // compiler. From then on the tests see these items in their compilations without declaring them.
  void SetUp() override {
    ResidentHome::SetUp();
    ASSERT_TRUE(os::writeFileAtomic(root_ + "defs.tw",
                                    "Prototype.i TwResProto(a.i, b.i)\n"
                                    "Structure TwResPoint\n  x.l\n  *op.TwResProto\nEndStructure\n"
                                    "Interface TwResShape\n  Area()\nEndInterface\n#TwResConst = 5\n"
                                    "Macro TwResMacro(v)\n  ((v) + 1)\nEndMacro\n"));
    os::ProcessResult made = RunCompiler({"/RESIDENT", "home/residents/items.res", "defs.tw"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
};

// The source of a case is before, the queries and after, joined in this order. Where the queries
// stand inside a procedure, after must also call it, or nothing would be printed.
struct ResidentScopeCase {
  const char* name;
  const char* before;  // opens the scope the queries stand in
  const char* after;   // closes it
};

// ResidentItems is a plain fixture, so WithParamInterface is added to supply GetParam.
class ResidentDefinedTest : public ResidentItems, public ::testing::WithParamInterface<ResidentScopeCase> {};

// Every Defined kind that a resident item can answer, in each scope: each item is found by
// its own kind only, and the resident macro expands there.
TEST_P(ResidentDefinedTest, FindsEachResidentItemByItsKind) {
  // The first four ask for an item by its own kind: 57 for the prototype, 7 for the structure, 52
  // for the interface and 50 for the constant. The macro call gives 1 + 1 = 2. The last five ask
  // for existing names by a wrong kind and for a name that does not exist, and must answer 0.
  const std::string queries =
      "Debug Defined(TwResProto, 57)\nDebug Defined(TwResPoint, 7)\nDebug Defined(TwResShape, 52)\n"
      "Debug Defined(TwResConst, 50)\nDebug TwResMacro(1)\n"
      "Debug Defined(TwResPoint, 57)\nDebug Defined(TwResProto, 7)\nDebug Defined(TwResShape, 7)\n"
      "Debug Defined(TwResPoint, 52)\nDebug Defined(TwResMissing, 57)\n";
  const std::string source = std::string(GetParam().before) + queries + GetParam().after;
  // The same ten lines are expected in all scopes, so a scope that hides a resident item, or
  // confuses two kinds, shows as one differing line.
  EXPECT_EQ(Run(source), (std::vector<std::string>{"1", "1", "1", "1", "2", "0", "0", "0", "0", "0"})) << source;
}

INSTANTIATE_TEST_SUITE_P(
    Residents, ResidentDefinedTest,
    ::testing::Values(
        ResidentScopeCase{"MainProgram", "", ""},
        ResidentScopeCase{"MainProcedure", "Procedure Probe()\n", "EndProcedure\nProbe()\n"},
        ResidentScopeCase{"ModuleDeclaration", "DeclareModule M\n", "EndDeclareModule\nModule M\nEndModule\n"},
        ResidentScopeCase{"ModuleImplementation", "DeclareModule M\nEndDeclareModule\nModule M\n", "EndModule\n"},
        ResidentScopeCase{"ModuleProcedure", "DeclareModule M\n  Declare Probe()\nEndDeclareModule\nModule M\n  Procedure Probe()\n",
                          "  EndProcedure\nEndModule\nM::Probe()\n"},
        ResidentScopeCase{"MainUsingAModule", "DeclareModule M\nEndDeclareModule\nModule M\nEndModule\nUseModule M\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A module prefix names that module's items only: the resident ones are not its items.
TEST_F(ResidentItems, ModulePrefixDoesNotReachResidentItems) {
  // Module M is empty, so all four answers are 0. The same names without a prefix are found from
  // inside a module, as the ModuleImplementation case shows; the prefix alone makes the
  // difference.
  EXPECT_EQ(Run("DeclareModule M\nEndDeclareModule\nModule M\nEndModule\n"
                "Debug Defined(M::TwResProto, 57)\nDebug Defined(M::TwResPoint, 7)\nDebug Defined(M::TwResShape, 52)\n"
                "Debug Defined(M::TwResConst, 50)\n"),
            (std::vector<std::string>{"0", "0", "0", "0"}));
}

// The resident prototype types variables, pointers, parameters and the resident structure's
// pointer field, and each is called through, in the main program and inside a module.
TEST_F(ResidentItems, ResidentPrototypeIsCalledThroughEveryHolder) {
  // Add is called with different numbers through each holder, so the printed sum tells which one
  // failed: 1 + 2 for the variable, 3 + 4 for the pointer, 5 + 6 for the structure field, 7 + 8
  // for the parameter. The last line adds two calls made inside the module, 2 + 4 = 6.
  EXPECT_EQ(Run("Procedure.i Add(a.i, b.i)\n  ProcedureReturn a + b\nEndProcedure\n"
                "Define f.TwResProto = @Add()\nDebug f(1, 2)\nDefine *g.TwResProto = @Add()\nDebug *g(3, 4)\n"
                "Define p.TwResPoint\np\\op = @Add()\nDebug p\\op(5, 6)\n"
                "Procedure.i Apply(*h.TwResProto)\n  ProcedureReturn *h(7, 8)\nEndProcedure\nDebug Apply(@Add())\n"
                "DeclareModule M\n  Declare.i Inside(*h.TwResProto)\nEndDeclareModule\nModule M\n"
                "  Procedure.i Inside(*h.TwResProto)\n    Protected q.TwResPoint, *k.TwResProto = *h\n    q\\op = *h\n"
                "    ProcedureReturn q\\op(1, 1) + *k(2, 2)\n  EndProcedure\nEndModule\nDebug M::Inside(@Add())\n"),
            (std::vector<std::string>{"3", "7", "11", "15", "6"}));
}

// A resident prototype's name is taken: a prototype or a structure of the compilation may not
// have it, in the main program or in a module.
TEST_F(ResidentItems, ResidentPrototypeNameIsTaken) {
  const std::pair<const char*, const char*> cases[] = {
      {"Prototype.i TwResProto(a)\n", "Line 1 - Prototype already declared: TwResProto."},
      {"Structure TwResProto\n  a.l\nEndStructure\n", "Line 1 - Prototype already declared: TwResProto."},
      {"DeclareModule M\n  Prototype.i TwResProto(a)\nEndDeclareModule\n", "Line 2 - Prototype already declared: TwResProto."},
  };
  for (const auto& [source, expected] : cases) {
    testing_decls::Compiled c = Compile(source);
    EXPECT_EQ(c.exitCode, 1) << source;
    EXPECT_NE(c.messages.find(expected), std::string::npos) << source << c.messages;
  }
}

TEST_F(ResidentHome, UncreatableResidentIsError317) {
  ASSERT_TRUE(os::writeFileAtomic(root_ + "defs.tw", "#A = 1\n"));
  // The folders of this path do not exist, so the file cannot be opened. The message repeats the
  // path exactly as it was given on the command line.
  os::ProcessResult r = RunCompiler({"/RESIDENT", "no/such/folder/r.res", "defs.tw"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("Can't create resident file (no/such/folder/r.res)."), std::string::npos) << r.output;
}

TEST_F(ResidentHome, CorruptResidentEndsTheCompilerNamingTheFile) {
  std::string bytes = ResidentFileBytes(EveryKind());
  // Cuts into the last chunk, whose length word then promises more bytes than are left. A cut
  // exactly at the end of a chunk would not do, because such a file is accepted as one with fewer
  // chunks.
  bytes.resize(bytes.size() - 5);
  ASSERT_TRUE(os::writeFileAtomic(home_ + "residents/broken.res", bytes));
  // The program does not touch the resident; a damaged file in the folder is enough to end the
  // compilation, and the message has to say which file it was.
  testing_decls::Compiled c = Compile("Debug 1\n");
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.messages.find("broken.res"), std::string::npos) << c.messages;
  EXPECT_NE(c.messages.find("truncated or corrupt"), std::string::npos) << c.messages;
}

}  // namespace
}  // namespace tw::compiler
