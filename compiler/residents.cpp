/*
 * Loads resident files, which are binary sets of structures, constants, macros and prototypes, and
 * writes such a set from the current compilation. Reading runs from ReadResidentFile through
 * ReadResidentImage to one reader per chunk; structures, macros and prototypes go into the shared
 * gResidents store, while constants go straight into the global constant table.
 * ResolveResidentStructureLinks has to run after the last resident is read, because a structure
 * may name one that comes later. AdoptResidentStructures and EnterResidentMacros then turn the
 * stored entries into the compiler's own records. WriteResidentFile gathers what did not itself
 * come from a resident and serializes it in the version 9 layout, which the readers here take back
 * along with versions 1 to 8.
 */
#include "residents.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "constants.h"
#include "libraries.h"
#include "macros.h"
#include "numbers.h"
#include "structures.h"
#include "variables.h"
#include "memory.h"
#include "messages.h"
#include "os/files.h"
#include "phases.h"
#include "procedures.h"
#include "symbols.h"
#include "types.h"

namespace tw::compiler {

namespace {

// Packs the first character into the highest byte. Words are stored low byte first, so Tag("RES9")
// lies in the file as the bytes 9, S, E, R, and the version digit can be taken from the low byte
// of the word read.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

// A structure name still to be looked up, and the slot that gets the result. The slot lies inside
// an element of gResidents.structures, so the store must not be cleared before the links are
// resolved.
struct PendingLink {
  std::string name;
  const ResidentStructure** place;
};

// The containers whose elements are pointed to are deques, because appending to a deque leaves the
// addresses of existing elements valid. Pending links point into structures, and a prototype's
// info points into prototypeInfos; with vectors the next entry read could leave those pointers
// dangling.
struct ResidentStore {
  std::deque<ResidentStructure> structures;
  std::deque<ResidentMacro> macros;
  std::deque<ResidentPrototype> prototypes;
  std::deque<ProcedureInfo> prototypeInfos;
  std::vector<PendingLink> pending;
  // Counts the structures read from all residents since the last ClearResidents. The number after
  // it becomes firstCompilationStructure once the links are resolved.
  std::uint32_t structureCounter = 0;
  std::uint32_t firstCompilationStructure = 1;
};
ResidentStore gResidents;

// Reads a file image with every access checked; the first short read marks it bad and every
// later read gives zeros, so a parser loop ends without touching memory past the image.
class Cursor {
 public:
  // Keeps a bare pointer into the string, so the image must outlive the cursor and stay
  // unmodified. The caller passes begin no greater than end, because the remaining length is
  // computed as an unsigned difference.
  Cursor(const std::string& bytes, std::size_t begin, std::size_t end)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), pos_(begin), end_(end) {}

  bool ok() const { return ok_; }
  // A failed cursor also counts as being at its end, which stops the loops that run until atEnd.
  // They must therefore test ok() afterwards to tell a clean end from corrupt data.
  bool atEnd() const { return !ok_ || pos_ >= end_; }
  std::size_t position() const { return pos_; }
  std::size_t end() const { return end_; }
  void fail() { ok_ = false; }

  // Reads a little-endian number of up to 8 bytes: the bytes 34 12 with width 2 give 0x1234. A
  // short read consumes nothing, returns 0 and marks the cursor bad.
  std::uint64_t Unsigned(int width) {
    if (!ok_ || end_ - pos_ < static_cast<std::size_t>(width)) {
      ok_ = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += width;
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() { return Unsigned(8); }
  // Takes the bytes up to a zero byte and moves behind that byte. The search stops at the end of
  // this cursor's range, so a text with no terminator inside its chunk is a failure and does not
  // run on into the next chunk.
  std::string Text() {
    if (!ok_) return {};
    const void* nul = std::memchr(data_ + pos_, 0, end_ - pos_);
    if (!nul) {
      ok_ = false;
      return {};
    }
    const std::size_t n = static_cast<const unsigned char*>(nul) - (data_ + pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n + 1;
    return s;
  }
  // Compares n with what remains instead of adding it to the position, so a huge length from the
  // file cannot wrap around and pass the test.
  void Skip(std::size_t n) {
    if (!ok_ || end_ - pos_ < n) {
      ok_ = false;
      return;
    }
    pos_ += n;
  }
  // A cursor over the next n bytes; this one moves behind them.
  Cursor Sub(std::size_t n, const std::string& bytes) {
    if (!ok_ || end_ - pos_ < n) {
      ok_ = false;
      Cursor c(bytes, pos_, pos_);
      c.fail();
      return c;
    }
    Cursor c(bytes, pos_, pos_ + n);
    pos_ += n;
    return c;
  }
  // A text at an offset of the record, without moving.
  std::string TextAt(std::size_t offset, std::size_t& after, const std::string& bytes) {
    Cursor c(bytes, pos_ + offset, end_);
    if (offset > end_ - pos_) {
      ok_ = false;
      return {};
    }
    std::string s = c.Text();
    if (!c.ok()) ok_ = false;
    after = c.position() - pos_;
    return s;
  }
  // The offset is tested first so that the second subtraction cannot wrap. In a 10-byte record,
  // offset 8 with width 4 fails because only 2 bytes remain.
  std::uint64_t UnsignedAt(std::size_t offset, int width) {
    if (!ok_ || offset > end_ - pos_ || end_ - pos_ - offset < static_cast<std::size_t>(width)) {
      ok_ = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | data_[pos_ + offset + i];
    return v;
  }

 private:
  const unsigned char* data_;
  std::size_t pos_;
  std::size_t end_;
  bool ok_ = true;
};

// What the chunk readers need besides their cursor. It holds references, so it must not outlive
// the path and bytes given to ReadResidentImage.
struct Reader {
  const std::string& path;
  const std::string& bytes;
  int version;
};

// The type of the parameter decides the form, as nothing in the file marks it: string types have a
// terminated text, the others take 8 raw bytes. Reading with the wrong type would shift everything
// that follows.
ResidentDefault ReadDefault(Cursor& c, std::uint8_t type) {
  ResidentDefault d;
  if (type == TypeString || type == TypeFixedString) {
    d.isText = true;
    d.text = c.Text();
  } else {
    d.bits = c.U64();
  }
  return d;
}

// The structure name is present in the file just for structure elements, so the element type must
// have been read before this call.
void ReadElementTail(Cursor& c, ResidentElement& e) {
  if (e.elementType == TypeStructure) e.elementStructure = c.Text();
}

// Lists and maps store an element type, arrays an element type and a dimension count, and other
// types nothing more. WriteStructure writes the same order.
ResidentElement ReadParameterEntry(Cursor& c) {
  ResidentElement p;
  p.type = c.U8();
  if (p.type == TypeList || p.type == TypeMap) {
    p.elementType = c.U8();
    ReadElementTail(c, p);
  } else if (p.type == TypeArray) {
    p.elementType = c.U8();
    p.dimensions = c.U8();
    ReadElementTail(c, p);
  }
  return p;
}

// Up to version 5 the fixed-size heads of all methods come first and their names, parameter types
// and defaults follow, so two passes are needed. From version 6 each method is stored in one
// piece.
void ReadMethods(Cursor& c, const Reader& r, ResidentStructure& s, std::uint16_t count) {
  if (r.version <= 5) {
    const std::size_t headerSize = r.version <= 3 ? 12 : 16;
    struct Head {
      std::uint8_t n, kind, m;
    };
    std::vector<Head> heads;
    for (std::uint16_t i = 0; i < count && c.ok(); ++i) {
      Cursor h = c.Sub(headerSize, r.bytes);
      heads.push_back({static_cast<std::uint8_t>(h.UnsignedAt(8, 1)), static_cast<std::uint8_t>(h.UnsignedAt(9, 1)),
                       r.version <= 3 ? std::uint8_t{0} : static_cast<std::uint8_t>(h.UnsignedAt(10, 1))});
      // The head is read through its own cursor, so its failure has to be carried over to the
      // chunk's cursor by hand.
      if (!h.ok()) c.fail();
    }
    for (const Head& h : heads) {
      if (!c.ok()) return;
      ResidentMethod m;
      m.name = c.Text();
      m.returnKind = h.kind;
      for (int i = 0; i < h.n; ++i) m.parameters.push_back({c.U8(), 0, 0, {}, nullptr});
      // Must come before the defaults are read: with more defaults than parameters the index below
      // would be negative.
      if (h.m > h.n) return c.fail();
      // Defaults belong to the last parameters. With 3 parameters and 1 default, index 3 - 1 + 0 =
      // 2 picks the third parameter, whose type decides how the default is read.
      for (int i = 0; i < h.m; ++i) m.defaults.push_back(ReadDefault(c, m.parameters[h.n - h.m + i].type));
      s.methods.push_back(std::move(m));
    }
    return;
  }
  for (std::uint16_t i = 0; i < count && c.ok(); ++i) {
    ResidentMethod m;
    const std::uint8_t n = c.U8();
    m.returnKind = c.U8();
    const std::uint8_t defaults = c.U8();
    m.name = c.Text();
    for (int k = 0; k < n && c.ok(); ++k) m.parameters.push_back(ReadParameterEntry(c));
    if (defaults > n) return c.fail();
    // After a failed read there may be fewer than n parameters in the vector. The ok() test in the
    // loop condition keeps the index from being used in that case.
    for (int k = 0; k < defaults && c.ok(); ++k) m.defaults.push_back(ReadDefault(c, m.parameters[n - defaults + k].type));
    s.methods.push_back(std::move(m));
  }
}

// The old field layouts: a length word, then the items at fixed offsets of the record.
bool ReadOldField(Cursor& c, const Reader& r, bool layoutA, ResidentField& f) {
  const std::uint32_t k = c.U32();
  Cursor rec = c.Sub(k, r.bytes);
  if (!rec.ok()) return false;
  std::size_t after = 0;
  f.type = static_cast<std::uint8_t>(rec.UnsignedAt(4, 1));
  // Versions 1 and 2 use the narrow layout, with a flag byte and 8-bit or 16-bit numbers; versions
  // 3 to 5 have wider items and the name at offset 24 instead of 16.
  if (layoutA) {
    if (rec.UnsignedAt(5, 1) != 0) f.flags = 0x1;
    // Narrowing to the signed type first extends the sign: the stored word 0xFFF8 becomes -8, not
    // 65528.
    f.offset = static_cast<std::int16_t>(rec.UnsignedAt(8, 2));
    f.elementSize = static_cast<std::int8_t>(rec.UnsignedAt(10, 1));
    f.arrayCount = static_cast<std::int16_t>(rec.UnsignedAt(14, 2));
    f.name = rec.TextAt(16, after, r.bytes);
  } else {
    f.flags = static_cast<std::uint16_t>(rec.UnsignedAt(6, 2));
    f.offset = static_cast<std::int32_t>(rec.UnsignedAt(8, 4));
    f.elementSize = static_cast<std::int32_t>(rec.UnsignedAt(12, 4));
    f.arrayCount = static_cast<std::int32_t>(rec.UnsignedAt(16, 4));
    f.name = rec.TextAt(24, after, r.bytes);
  }
  std::size_t end = 0;
  // The type name starts directly behind the field name's terminator, at the offset the previous
  // call left in `after`.
  f.typeName = rec.TextAt(after, end, r.bytes);
  return rec.ok();
}

// The field layout from version 6 on. The items after the common part come in a different order
// for lists, arrays and maps, and each order must match WriteStructure exactly, since no item is
// labelled.
bool ReadField(Cursor& c, ResidentField& f) {
  f.name = c.Text();
  f.type = c.U8();
  f.flags = c.U16();
  f.typeName = c.Text();
  f.offset = c.I32();
  f.elementSize = c.I32();
  f.arrayCount = c.I32();
  if (f.type == TypeList) {
    f.element.elementType = c.U8();
    f.containerFlags = c.U32();
    f.containerElementSize = c.I32();
    ReadElementTail(c, f.element);
  } else if (f.type == TypeArray) {
    f.element.elementType = c.U8();
    f.element.dimensions = c.U8();
    f.containerElementSize = c.I32();
    f.containerFlags = c.U32();
    for (int d = 0; d < f.element.dimensions && c.ok(); ++d) f.counts.push_back(c.I32());
    ReadElementTail(c, f.element);
  } else if (f.type == TypeMap) {
    f.element.elementType = c.U8();
    f.containerFlags = c.U32();
    f.slots = c.U32();
    f.containerElementSize = c.I32();
    ReadElementTail(c, f.element);
  }
  return c.ok();
}

// Two structures with the same name are both kept, unlike macros and prototypes, where a repeat is
// an error; FindResidentStructure then prefers the later one.
bool ReadStructures(Cursor& c, const Reader& r) {
  while (!c.atEnd()) {
    ResidentStructure s;
    s.name = c.Text();
    s.size = c.I32();
    const std::uint16_t count = c.U16();
    // The header grew over the versions: version 1 has two bytes that are skipped, versions 2 to 7
    // a one-byte flag word, and version 8 a two-byte one. The largest alignment was added in
    // version 7 and the alignment in version 9.
    if (r.version == 1) {
      c.Skip(2);
    } else if (r.version <= 7) {
      s.flags = c.U8();
      if (r.version == 7) s.largestAlignment = c.U8();
    } else {
      s.flags = c.U16();
      s.largestAlignment = c.U8();
      if (r.version >= 9) s.alignment = c.I32();
    }
    if (!c.ok()) return false;
    // The count read above means methods for an interface and fields for any other structure.
    if (s.flags & kResidentInterface) {
      ReadMethods(c, r, s, count);
    } else {
      for (std::uint16_t i = 0; i < count && c.ok(); ++i) {
        ResidentField f;
        const bool ok = r.version <= 5 ? ReadOldField(c, r, r.version <= 2, f) : ReadField(c, f);
        if (!ok) c.fail();
        s.fields.push_back(std::move(f));
      }
    }
    if (!c.ok()) return false;
    s.flags |= kResidentStructureMark;
    s.number = ++gResidents.structureCounter;
    // The pointers to link slots are taken from the stored element and not from the local `s`,
    // which ends with this pass of the loop.
    ResidentStructure& kept = gResidents.structures.emplace_back(std::move(s));
    for (ResidentField& f : kept.fields) {
      // A structure field with flag bit 0x1 set gets no link of its own. A container of structures
      // is handled by the next test, through its element type.
      if (f.type == TypeStructure && !(f.flags & 0x1)) gResidents.pending.push_back({f.typeName, &f.link});
      if (f.element.elementType == TypeStructure)
        gResidents.pending.push_back({f.element.elementStructure, &f.element.elementLink});
    }
    for (ResidentMethod& m : kept.methods)
      for (ResidentElement& p : m.parameters)
        if (p.elementType == TypeStructure) gResidents.pending.push_back({p.elementStructure, &p.elementLink});
  }
  return c.ok();
}

// The kind has to agree as well as the value: an integer 1 and a float 1.0 under the same name
// count as different.
bool SameConstant(const ConstantRecord& old, const ResidentContent::Constant& k) {
  const bool oldFloat = old.flags & ConstFloat;
  const bool oldString = old.flags & ConstString;
  switch (k.kind) {
    case ResidentContent::Constant::Float: return oldFloat && old.real == k.real;
    case ResidentContent::Constant::String: return oldString && k.text == old.text;
    case ResidentContent::Constant::Integer: return !oldFloat && !oldString && old.integer == k.integer;
  }
  return false;
}

// Copies the bytes because reading a double through an integer pointer would break the language's
// aliasing rules.
double DoubleFromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::uint64_t BitsOfDouble(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// Version 1 knows 32-bit integers only, versions 2 and 3 put a flag byte before the value, and
// later versions a code from 0 to 6 that also gives the stored width. An unknown code makes the
// file corrupt, as the length of its value cannot be known.
bool ReadConstantValue(Cursor& c, int version, ResidentContent::Constant& k) {
  using K = ResidentContent::Constant;
  if (version == 1) {
    k.integer = c.I32();
    return c.ok();
  }
  if (version <= 3) {
    const std::uint8_t flags = c.U8();
    // When both flag bits are set the value is read as a float.
    if ((flags & ConstString) && !(flags & ConstFloat)) {
      k.kind = K::String;
      k.text = c.Text();
    } else if (flags & ConstFloat) {
      k.kind = K::Float;
      // The 32-bit word is the double's bit pattern, sign-extended to 64 bits; it is neither a
      // single-precision float nor an integer to convert. A stored 0 gives 0.0.
      k.real = DoubleFromBits(static_cast<std::uint64_t>(static_cast<std::int64_t>(c.I32())));
    } else {
      k.integer = c.I32();
    }
    return c.ok();
  }
  switch (c.U8()) {
    case 0: k.integer = static_cast<std::int8_t>(c.U8()); break;
    case 1: k.integer = static_cast<std::int16_t>(c.U16()); break;
    case 2: k.integer = c.I32(); break;
    case 3: k.integer = static_cast<std::int64_t>(c.U64()); break;
    case 4:
      k.kind = K::Float;
      k.real = DoubleFromBits(static_cast<std::uint64_t>(static_cast<std::int64_t>(c.I32())));
      break;
    case 5: k.kind = K::Float; k.real = DoubleFromBits(c.U64()); break;
    case 6: k.kind = K::String; k.text = c.Text(); break;
    default: c.fail();
  }
  return c.ok();
}

// False when the file is corrupt; a clash sets its error and returns true.
bool ReadConstants(Cursor& c, const Reader& r) {
  while (!c.atEnd() && !CompileErrorIsSet()) {
    ResidentContent::Constant k;
    k.name = c.Text();
    if (!ReadConstantValue(c, r.version, k)) return false;
    // A constant that already exists with the same kind and value is passed over, so two residents
    // may share it. With another value the error is set and the loop condition ends the reading.
    if (ConstantRecord* old = FindConstant(k.name.c_str())) {
      if (!SameConstant(*old, k)) SetCompileErrorText(MsgConstantInOtherResident, k.name.c_str());
      continue;
    }
    // The name and a string value are copied to the resident pool because `k` is gone after this
    // pass, while the record stays in the global table.
    auto* rec = TableAddAs<ConstantRecord>(GlobalConstants(), ResidentPoolCopyText(k.name.c_str()));
    // The mark makes WriteResidentFile leave this constant out of a new resident.
    rec->flags = ConstResident;
    rec->integer = k.integer;
    // Numeric records carry both forms, so an integer constant also has its real value here, and a
    // float one gets a truncated integer below.
    rec->real = static_cast<double>(k.integer);
    rec->text = nullptr;
    if (k.kind == ResidentContent::Constant::Float) {
      rec->flags |= ConstFloat;
      rec->real = k.real;
      rec->integer = SaturatedTruncate(k.real);
    } else if (k.kind == ResidentContent::Constant::String) {
      rec->flags |= ConstString;
      rec->text = ResidentPoolCopyText(k.text.c_str());
      rec->integer = 0;
      rec->real = 0;
    }
  }
  return c.ok();
}

bool ReadMacros(Cursor& c, const Reader& r) {
  while (!c.atEnd() && !CompileErrorIsSet()) {
    ResidentMacro m;
    m.name = c.Text();
    m.flags = c.U32();
    const std::uint8_t n = c.U8();
    for (int i = 0; i < n && c.ok(); ++i) m.parameters.push_back(c.Text());
    const std::uint8_t d = c.U8();
    for (int i = 0; i < d && c.ok(); ++i) m.defaults.push_back(c.Text());
    m.body = c.Text();
    // A macro without parentheses takes no arguments; defaults are of trailing parameters.
    if (!c.ok() || ((m.flags & kMacroSimple) && n > 0) || d > n) return false;
    // The clash returns true because the file itself is sound; false would make the caller report
    // it as corrupt.
    if (FindResidentMacro(m.name)) {
      SetCompileErrorTexts(MsgMacroInResident, {m.name, r.path});
      return true;
    }
    m.flags |= 0x1;
    m.file = r.path;
    gResidents.macros.push_back(std::move(m));
  }
  return c.ok();
}

// Builds the procedure header that a call through this prototype is compiled against. The result
// points into prototypeInfos and stays valid until ClearResidents.
ProcedureInfo* PrototypeInfo(const ResidentPrototype& p) {
  ProcedureInfo& info = gResidents.prototypeInfos.emplace_back();
  info.name = PoolString::Lasting(p.name);
  info.javaScriptName = info.name;
  info.flags = p.flags | ProcPrototype;
  info.secondFlags = 0;
  // With 4 parameters and 2 defaults this is 2, so the third parameter takes defaults[0] and the
  // fourth defaults[1]. The caller has already checked that there are no more defaults than
  // parameters; otherwise the subtraction would wrap.
  const std::size_t firstDefault = p.parameters.size() - p.defaults.size();
  std::vector<ProcedureParameter> parameters;
  for (std::size_t i = 0; i < p.parameters.size(); ++i) {
    ProcedureParameter q;
    // The file has no parameter names, so they are numbered from p1.
    q.name = PoolString::Lasting("p" + std::to_string(i + 1));
    q.type = p.parameters[i].type;
    if (i >= firstDefault) {
      const ResidentDefault& d = p.defaults[i - firstDefault];
      q.hasDefault = true;
      q.defaultIsText = d.isText;
      q.defaultText = PoolString::Lasting(d.text);
      // The same 64 bits are kept as an integer and as a double; the parameter's type tells which
      // of the two is meaningful.
      q.defaultInteger = static_cast<std::int64_t>(d.bits);
      q.defaultReal = DoubleFromBits(d.bits);
    }
    parameters.push_back(q);
  }
  info.parameters = PoolParameters(ResidentPool(), parameters);
  info.defaultCount = static_cast<int>(p.defaults.size());
  // The first matching flag wins, in the order string, double, float, quad. With none of them set
  // the return type is integer, so byte or word returns are not told apart here.
  info.returnType = (p.flags & ProcReturnString) ? TypeString
                    : (p.flags & ProcReturnDouble) ? TypeDouble
                    : (p.flags & ProcReturnFloat) ? TypeFloat
                    : (p.flags & ProcReturnQuad) ? TypeQuad
                    : TypeInteger;
  info.defined = true;
  return &info;
}

bool ReadPrototypes(Cursor& c, const Reader& r) {
  while (!c.atEnd() && !CompileErrorIsSet()) {
    ResidentPrototype p;
    p.name = c.Text();
    p.stringParameters = c.U8();
    p.argumentSize = c.U16();
    const std::uint8_t n = c.U8();
    const std::uint8_t m = c.U8();
    p.flags = c.U32();
    for (int i = 0; i < n && c.ok(); ++i) {
      ResidentPrototypeParameter q;
      q.type = c.U8();
      q.argumentSize = c.U8();
      q.attribute = c.U16();
      // Each parameter takes 8 bytes, the last 4 of which are not used; WritePrototype fills them
      // with zeros.
      c.Skip(4);
      if (IsStringPointerType(q.type)) ++p.stringPointerParameters;
      p.parameters.push_back(q);
    }
    if (m > n) return false;
    for (int i = 0; i < m && c.ok(); ++i) p.defaults.push_back(ReadDefault(c, p.parameters[n - m + i].type));
    if (!c.ok()) return false;
    // Tested before PrototypeInfo is called, so a refused prototype leaves no entry behind in
    // prototypeInfos.
    if (FindResidentPrototype(p.name)) {
      SetCompileErrorTexts(MsgPrototypeInResident, {p.name, r.path});
      return true;
    }
    p.info = PrototypeInfo(p);
    gResidents.prototypes.push_back(std::move(p));
  }
  return c.ok();
}

void RaiseCorrupt(const std::string& path) {
  const std::string text = "Resident file '" + path + "' is truncated or corrupt.";
  SetCompileErrorText(MsgCompilerDirectiveText, text.c_str());
}

// ---- writing ------------------------------------------------------------------------------

struct Writer {
  std::string out;
  void U8(std::uint64_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
  void Word(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void U16(std::uint64_t v) { Word(v, 2); }
  void U32(std::uint64_t v) { Word(v, 4); }
  void U64(std::uint64_t v) { Word(v, 8); }
  void Text(const std::string& s) {
    out += s;
    out.push_back('\0');
  }
  // Writes a zero length as a placeholder and returns the position of the first content byte,
  // which EndChunk needs to fill the length in.
  std::size_t BeginChunk(std::uint32_t tag) {
    U32(tag);
    U32(0);
    return out.size();
  }
  // The length excludes the 8 bytes of tag and length. For the first chunk `start` is 20; if the
  // output is then 50 bytes long, 30 is written to bytes 16 to 19.
  void EndChunk(std::size_t start) {
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start);
    for (int i = 0; i < 4; ++i) out[start - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
};

void WriteDefault(Writer& w, const ResidentDefault& d) {
  if (d.isText) w.Text(d.text);
  else w.U64(d.bits);
}

void WriteElementTail(Writer& w, const ResidentElement& e) {
  if (e.elementType == TypeStructure) w.Text(e.elementStructure);
}

// Writes the version 9 layout. An order or width changed here must be changed in ReadStructures,
// ReadField and ReadParameterEntry too, or the rest of the chunk is misread.
void WriteStructure(Writer& w, const ResidentStructure& s) {
  w.Text(s.name);
  w.U32(static_cast<std::uint32_t>(s.size));
  const bool isInterface = s.flags & kResidentInterface;
  w.U16(isInterface ? s.methods.size() : s.fields.size());
  // These bits are not stored; ReadStructures sets the structure mark again on loading.
  w.U16(s.flags & ~(0x0008 | 0x0020 | 0x0040 | 0x0800 | kResidentStructureMark));
  w.U8(s.largestAlignment);
  w.U32(static_cast<std::uint32_t>(s.alignment));
  if (isInterface) {
    for (const ResidentMethod& m : s.methods) {
      w.U8(m.parameters.size());
      w.U8(m.returnKind);
      w.U8(m.defaults.size());
      w.Text(m.name);
      for (const ResidentElement& p : m.parameters) {
        w.U8(p.type);
        if (p.type == TypeList || p.type == TypeMap) {
          w.U8(p.elementType);
          WriteElementTail(w, p);
        } else if (p.type == TypeArray) {
          w.U8(p.elementType);
          w.U8(p.dimensions);
          WriteElementTail(w, p);
        }
      }
      for (const ResidentDefault& d : m.defaults) WriteDefault(w, d);
    }
    return;
  }
  for (const ResidentField& f : s.fields) {
    w.Text(f.name);
    w.U8(f.type);
    w.U16(f.flags);
    w.Text(f.typeName);
    w.U32(static_cast<std::uint32_t>(f.offset));
    w.U32(static_cast<std::uint32_t>(f.elementSize));
    w.U32(static_cast<std::uint32_t>(f.arrayCount));
    if (f.type == TypeList) {
      w.U8(f.element.elementType);
      w.U32(f.containerFlags);
      w.U32(static_cast<std::uint32_t>(f.containerElementSize));
      WriteElementTail(w, f.element);
    } else if (f.type == TypeArray) {
      w.U8(f.element.elementType);
      // The dimension count written is the number of counts that follow, not the element's own
      // dimensions member, which FromRecord leaves unset.
      w.U8(f.counts.size());
      w.U32(static_cast<std::uint32_t>(f.containerElementSize));
      w.U32(f.containerFlags);
      for (std::int32_t n : f.counts) w.U32(static_cast<std::uint32_t>(n));
      WriteElementTail(w, f.element);
    } else if (f.type == TypeMap) {
      w.U8(f.element.elementType);
      w.U32(f.containerFlags);
      w.U32(f.slots);
      w.U32(static_cast<std::uint32_t>(f.containerElementSize));
      WriteElementTail(w, f.element);
    }
  }
}

void WriteConstant(Writer& w, const ResidentContent::Constant& k) {
  w.Text(k.name);
  switch (k.kind) {
    case ResidentContent::Constant::Integer: {
      const std::int64_t v = k.integer;
      // Takes the smallest width that holds the value, which the reader extends by its sign: -1
      // becomes the code 0 and one byte FF, 200 needs code 1 and two bytes.
      if (v >= -128 && v <= 127) { w.U8(0); w.U8(static_cast<std::uint64_t>(v)); }
      else if (v >= -32768 && v <= 32767) { w.U8(1); w.U16(static_cast<std::uint64_t>(v)); }
      else if (v >= INT32_MIN && v <= INT32_MAX) { w.U8(2); w.U32(static_cast<std::uint64_t>(v)); }
      else { w.U8(3); w.U64(static_cast<std::uint64_t>(v)); }
      break;
    }
    case ResidentContent::Constant::Float: {
      const std::uint64_t bits = BitsOfDouble(k.real);
      // Only doubles whose bits are a sign-extended 32-bit word fit the short form.
      if ((bits >> 32) == 0 && (bits & 0x80000000u) == 0) {
        w.U8(4);
        w.U32(bits);
      } else {
        w.U8(5);
        w.U64(bits);
      }
      break;
    }
    case ResidentContent::Constant::String:
      w.U8(6);
      w.Text(k.text);
      break;
  }
}

void WriteMacro(Writer& w, const ResidentMacro& m) {
  w.Text(m.name);
  w.U32(m.flags | 0x1);
  w.U8(m.parameters.size());
  for (const std::string& p : m.parameters) w.Text(p);
  w.U8(m.defaults.size());
  for (const std::string& d : m.defaults) w.Text(d);
  w.Text(m.body);
}

void WritePrototype(Writer& w, const ResidentPrototype& p) {
  w.Text(p.name);
  w.U8(p.stringParameters);
  w.U16(p.argumentSize);
  w.U8(p.parameters.size());
  w.U8(p.defaults.size());
  w.U32(p.flags);
  for (const ResidentPrototypeParameter& q : p.parameters) {
    w.U8(q.type);
    w.U8(q.argumentSize);
    w.U16(q.attribute);
    w.U32(0);
  }
  for (const ResidentDefault& d : p.defaults) WriteDefault(w, d);
}

// Turns a prototype of the compilation into the form that is written. Arguments count 8 bytes
// each, so 3 parameters give an argument size of 24. The info pointer is not set, as
// WritePrototype does not use it.
ResidentPrototype PrototypeOf(const ProcedureInfo& info) {
  ResidentPrototype p;
  p.name = info.name;
  p.flags = info.flags;
  for (const ProcedureParameter& q : info.parameters) {
    ResidentPrototypeParameter e;
    e.type = q.type;
    e.argumentSize = 8;
    e.attribute = q.pointer ? 1 : 0;
    if (q.type == TypeString) ++p.stringParameters;
    p.parameters.push_back(e);
    // Just the values are collected, without their positions: the reader assigns them to the last
    // parameters, so the defaults have to be trailing ones.
    if (q.hasDefault) {
      ResidentDefault d;
      d.isText = q.type == TypeString || q.type == TypeFixedString;
      d.text = q.defaultText;
      // Float defaults are stored as the bits of a double even for the single-precision type,
      // which is how PrototypeInfo reads them.
      d.bits = (q.type == TypeFloat || q.type == TypeDouble) ? BitsOfDouble(q.defaultReal)
                                                             : static_cast<std::uint64_t>(q.defaultInteger);
      p.defaults.push_back(std::move(d));
    }
  }
  p.argumentSize = static_cast<std::uint16_t>(8 * p.parameters.size());
  return p;
}

}  // namespace

// Searches from the newest entry back, so a structure read later hides an earlier one of the same
// name. The key is copied because a string_view need not end with a zero byte, which the
// comparison of C strings needs.
const ResidentStructure* FindResidentStructure(std::string_view name) {
  const std::string key(name);
  for (auto it = gResidents.structures.rbegin(); it != gResidents.structures.rend(); ++it)
    if (NamesEqual(it->name.c_str(), key.c_str())) return &*it;
  return nullptr;
}

const ResidentMacro* FindResidentMacro(std::string_view name) {
  const std::string key(name);
  for (const ResidentMacro& m : gResidents.macros)
    if (NamesEqual(m.name.c_str(), key.c_str())) return &m;
  return nullptr;
}

const ResidentPrototype* FindResidentPrototype(std::string_view name) {
  const std::string key(name);
  for (const ResidentPrototype& p : gResidents.prototypes)
    if (NamesEqual(p.name.c_str(), key.c_str())) return &p;
  return nullptr;
}

// Gives the structures in reading order, hidden duplicates included. The pointers hold until
// ClearResidents.
std::vector<const ResidentStructure*> ResidentStructures() {
  std::vector<const ResidentStructure*> all;
  for (const ResidentStructure& s : gResidents.structures) all.push_back(&s);
  return all;
}

std::uint32_t FirstCompilationStructureNumber() { return gResidents.firstCompilationStructure; }

// Fills `out` as an 8-byte integer variable that carries the prototype. When the name is unknown
// it returns false and leaves `out` untouched.
bool FindResidentPrototypeType(std::string_view name, SuffixState& out) {
  const ResidentPrototype* p = FindResidentPrototype(name);
  if (!p) return false;
  // The call compiler reads the ProcedureInfo behind a prototype record.
  static std::deque<PrototypeRecord> records;
  // Reuses the record made by an earlier lookup, so repeated uses of a prototype get the same
  // pointer. The deque is static, which lets the pointer outlast this call.
  PrototypeRecord* record = nullptr;
  for (PrototypeRecord& r : records)
    if (r.info == p->info) record = &r;
  if (!record) {
    record = &records.emplace_back();
    record->name = p->info->name.c_str();
    record->info = p->info;
  }
  out.type = TypeInteger;
  out.size = 8;
  out.prototype = record;
  return true;
}

// The chunks must be written in the order in which ReadResidentImage looks for them. An empty
// chunk is still written, with length 0. The zero word after the first tag is skipped on reading.
std::string ResidentFileBytes(const ResidentContent& content) {
  Writer w;
  w.U32(Tag("QUOR"));
  w.U32(0);
  w.U32(Tag("RES9"));
  std::size_t chunk = w.BeginChunk(Tag("SRCT"));
  for (const ResidentStructure& s : content.structures) WriteStructure(w, s);
  w.EndChunk(chunk);
  chunk = w.BeginChunk(Tag("CNST"));
  for (const ResidentContent::Constant& k : content.constants) WriteConstant(w, k);
  w.EndChunk(chunk);
  chunk = w.BeginChunk(Tag("MACR"));
  for (const ResidentMacro& m : content.macros) WriteMacro(w, m);
  w.EndChunk(chunk);
  chunk = w.BeginChunk(Tag("PROT"));
  for (const ResidentPrototype& p : content.prototypes) WritePrototype(w, p);
  w.EndChunk(chunk);
  // Without the move the whole image would be copied, because a member of a local object is not
  // moved implicitly on return.
  return std::move(w.out);
}

// An image with another first tag or an unsupported version is passed over without an error; an
// error is raised once the header fits and the contents do not.
void ReadResidentImage(const std::string& path, const std::string& bytes) {
  Cursor head(bytes, 0, bytes.size());
  const std::uint32_t magic = head.U32();
  head.U32();
  const std::uint32_t versionTag = head.U32();
  if (!head.ok() || magic != Tag("QUOR")) return;
  // Compares the three letters and ignores the low byte, which holds the version digit: for "RES9"
  // it is '9', and subtracting '0' gives 9.
  if ((versionTag & 0xFFFFFF00u) != (Tag("RES1") & 0xFFFFFF00u)) return;
  const int version = static_cast<int>(versionTag & 0xFF) - '0';
  if (version < 1 || version > 9) return;
  const Reader r{path, bytes, version};

  using ChunkReader = bool (*)(Cursor&, const Reader&);
  const std::pair<std::uint32_t, ChunkReader> chunks[] = {
      {Tag("SRCT"), ReadStructures}, {Tag("CNST"), ReadConstants},
      {Tag("MACR"), ReadMacros},     {Tag("PROT"), ReadPrototypes}};
  // The copy starts behind the 12 header bytes.
  Cursor c = head;
  // Goes through the four chunk kinds once, in file order. A kind whose tag is not next is taken
  // as absent and the position stays, so the tag is tried against the next kind. A file may also
  // end after any chunk.
  for (const auto& [tag, read] : chunks) {
    // A name clash in the previous chunk returns true and sets an error, so this is where reading
    // stops in that case.
    if (CompileErrorIsSet()) return;
    if (c.atEnd()) break;
    if (c.UnsignedAt(0, 4) != tag) {
      if (!c.ok()) return RaiseCorrupt(path);
      continue;
    }
    c.Skip(4);
    const std::uint32_t length = c.U32();
    Cursor body = c.Sub(length, bytes);
    // The reader works on its own part of the image, so a damaged entry cannot take bytes from the
    // next chunk.
    if (!c.ok() || !read(body, r)) return RaiseCorrupt(path);
  }
}

void ReadResidentFile(const std::string& path) {
  std::string bytes;
  if (!os::readFile(path, bytes)) return;
  ReadResidentImage(path, bytes);
}

// Call this after the last resident is read and before ClearResidents. A name that is not found
// leaves a null link. With 12 resident structures, the compilation's own numbering starts at 13.
void ResolveResidentStructureLinks() {
  for (const PendingLink& link : gResidents.pending) *link.place = FindResidentStructure(link.name);
  gResidents.pending.clear();
  gResidents.firstCompilationStructure = gResidents.structureCounter + 1;
  // The first compilation's table was made before the residents were read.
  ResetStructures();
}

namespace {
ResidentStructure FromRecord(const StructureRecord& r);
}  // namespace

void WriteResidentFile(const std::string& path) {
  ResidentContent content;
  SymbolTable* constants = GlobalConstants();
  TableResetWalk(constants);
  while (TableElement* e = TableNext(constants)) {
    const auto* k = static_cast<ConstantRecord*>(e);
    // Constants from residents and built-in ones are left out, so a new resident holds just what
    // this compilation defined. The structure, macro and prototype loops below filter for the same
    // purpose.
    if (k->flags & (ConstResident | ConstBuiltin)) continue;
    ResidentContent::Constant c;
    c.name = k->name;
    if (k->flags & ConstString) {
      c.kind = ResidentContent::Constant::String;
      c.text = k->text ? k->text : "";
    } else if (k->flags & ConstFloat) {
      c.kind = ResidentContent::Constant::Float;
      c.real = k->real;
    } else {
      c.integer = k->integer;
    }
    content.constants.push_back(std::move(c));
  }
  for (const StructureRecord* r : CompilationStructures())
    if (!(r->flags & StructResident)) content.structures.push_back(FromRecord(*r));
  SymbolTable* macros = MainMacroTable();
  TableResetWalk(macros);
  while (TableElement* e = TableNext(macros)) {
    const auto* m = static_cast<MacroRecord*>(e);
    if ((m->flags & kMacroResident) || m->owner != macros) continue;
    ResidentMacro r;
    r.name = m->name;
    // Only this bit of the flags is carried over; WriteMacro adds 0x1 itself.
    r.flags = m->flags & kMacroSimple;
    for (std::int32_t i = 0; i < m->parameterCount; ++i) r.parameters.push_back(m->parameters[i]);
    for (std::int32_t i = 0; i < m->defaultCount; ++i) r.defaults.push_back(m->defaults[i]);
    r.body = m->body ? m->body : "";
    content.macros.push_back(std::move(r));
  }
  if (SymbolTable* prototypes = PrototypeTable()) {
    TableResetWalk(prototypes);
    while (TableElement* e = TableNext(prototypes)) {
      const ProcedureInfo* info = static_cast<PrototypeRecord*>(e)->info;
      // The prototype records have no resident mark to test here, so the name is looked up among
      // the residents instead.
      if (info && !FindResidentPrototype(info->name)) content.prototypes.push_back(PrototypeOf(*info));
    }
  }
  const std::string bytes = ResidentFileBytes(content);
  if (!os::writeFileAtomic(path, bytes)) {
    SetCompileErrorText(MsgCannotCreateResident, path.c_str());
    gState.line.currentLine = -1;
    return;
  }
  PrintCompilerMessage("Resident '%s' created.\n", path.c_str());
}

// Frees the stored entries and sets the counters back to 0 and 1. Pointers from the Find functions
// and ResidentStructures are invalid afterwards. Constants already entered in the global table are
// not touched.
void ClearResidents() { gResidents = ResidentStore{}; }

namespace {

// Maps the stored return kind to a type code. Unknown kinds, including the 0x20 that
// KindOfReturnType gives for other types, become integer.
std::uint8_t ReturnTypeOfKind(std::uint8_t kind) {
  switch (kind) {
    case 1: return TypeString;
    case 2: return TypeFloat;
    case 8: return TypeQuad;
    case 0x10: return TypeDouble;
    default: return TypeInteger;
  }
}

// Four types have a kind of their own. The others share 0x20, so a byte return type, for example,
// comes back as integer after being written and read.
std::uint8_t KindOfReturnType(std::uint8_t type) {
  switch (type) {
    case TypeString: return 1;
    case TypeFloat: return 2;
    case TypeQuad: return 8;
    case TypeDouble: return 0x10;
    default: return 0x20;
  }
}

// Converts a record of the compilation for writing; AdoptResidentStructures does the reverse.
// Links are not filled in, because the file stores structure names.
ResidentStructure FromRecord(const StructureRecord& r) {
  ResidentStructure s;
  s.name = r.name;
  s.size = r.size;
  s.flags = r.flags;
  s.largestAlignment = r.largestAlignment;
  s.alignment = r.alignment;
  for (const StructureField& f : r.fields) {
    ResidentField g;
    g.name = f.name;
    g.type = f.type;
    g.flags = f.flags;
    g.typeName = f.typeName;
    g.offset = f.offset;
    g.elementSize = f.elementSize;
    g.arrayCount = f.staticCount;
    if (f.kind != FieldPlain) {
      g.element.elementType = f.elementType;
      if (f.elementType == TypeStructure) g.element.elementStructure = f.typeName;
      g.containerElementSize = f.elementSize;
      // Records keep the last index of a dimension and the file keeps the number of elements: a
      // last index of 9 is stored as 10 and turned back into 9 by AdoptResidentStructures.
      for (std::int64_t d : f.dimensions) g.counts.push_back(static_cast<std::int32_t>(d + 1));
    }
    s.fields.push_back(std::move(g));
  }
  for (const InterfaceMethod& m : r.methods) {
    ResidentMethod n;
    n.name = m.name;
    n.returnKind = KindOfReturnType(m.returnType);
    for (std::uint8_t t : m.parameterTypes) n.parameters.push_back({t, 0, 0, {}, nullptr});
    s.methods.push_back(std::move(n));
  }
  return s;
}

}  // namespace

// Appends a record for each resident structure and leaves those already in `records` alone. Field
// links are set in a second pass, when the records exist and are in their final order.
void AdoptResidentStructures(std::vector<std::unique_ptr<StructureRecord>>& records, std::int32_t& counter) {
  const std::size_t first = records.size();
  for (const ResidentStructure& s : gResidents.structures) {
    auto r = std::make_unique<StructureRecord>();
    r->name = s.name;
    r->size = s.size;
    // Clears the used bit, so a structure starts out unused in each table, and sets the resident
    // bit that keeps it out of a newly written resident.
    r->flags = static_cast<std::uint16_t>((s.flags & ~StructUsed) | StructResident);
    r->alignment = s.alignment;
    r->largestAlignment = s.largestAlignment;
    // Numbers are given in reading order, before the reversal below, so record order and number
    // order run opposite ways. A, B and a second A numbered 1, 2, 3 end up in the order 3, 2, 1.
    r->number = counter++;
    r->javaScriptName = StructureJavaScriptName("", s.name);
    for (const ResidentField& f : s.fields) {
      StructureField g;
      g.name = f.name;
      // For containers of structures the name may be stored with the element instead of the field.
      // Taking it from there lets the link pass below treat both cases alike.
      g.typeName = f.typeName.empty() ? f.element.elementStructure : f.typeName;
      g.offset = f.offset;
      g.elementSize = f.type == TypeList || f.type == TypeArray || f.type == TypeMap ? f.containerElementSize : f.elementSize;
      g.staticCount = f.arrayCount;
      g.flags = f.flags;
      g.type = f.type;
      g.elementType = f.element.elementType;
      g.kind = f.type == TypeList ? FieldList : f.type == TypeArray ? FieldArray : f.type == TypeMap ? FieldMap : FieldPlain;
      // A damaged file can hold any count: the last index saturates rather than wraps.
      for (std::int32_t n : f.counts) g.dimensions.push_back(n == INT32_MIN ? n : n - 1);
      r->fields.push_back(std::move(g));
    }
    for (const ResidentMethod& m : s.methods) {
      InterfaceMethod n;
      n.name = m.name;
      n.parameterCount = static_cast<std::uint8_t>(m.parameters.size());
      n.returnKind = m.returnKind;
      n.returnType = ReturnTypeOfKind(m.returnKind);
      for (const ResidentElement& p : m.parameters) n.parameterTypes.push_back(p.type);
      r->methods.push_back(std::move(n));
    }
    records.push_back(std::move(r));
  }
  // A later resident's structure of the same name is the one found.
  if (records.size() > first) std::reverse(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
  for (std::size_t i = first; i < records.size(); ++i) {
    for (StructureField& f : records[i]->fields) {
      if (f.typeName.empty() || (f.type != TypeStructure && f.elementType != TypeStructure)) continue;
      // Searches the resident records only, and after the reversal the first match is the latest
      // definition, the same choice FindResidentStructure makes. The pointer stays good when the
      // vector grows, because each record has its own allocation.
      for (std::size_t j = first; j < records.size(); ++j)
        if (NamesEqual(records[j]->name.c_str(), f.typeName.c_str())) {
          f.structure = records[j].get();
          break;
        }
    }
  }
}

// The macro table lives in the compilation heap: every compilation gets the residents' anew.
void EnterResidentMacros(SymbolTable* table) {
  for (const ResidentMacro& r : gResidents.macros) {
    // A macro already in the table under this name is kept and the resident one is passed over.
    if (TableFindAs<MacroRecord>(table, r.name.c_str())) continue;
    auto* m = TableAddAs<MacroRecord>(table, PoolCopyText(r.name.c_str()));
    m->parameterCount = static_cast<std::int32_t>(r.parameters.size());
    // One slot more than needed, so that a macro without parameters still asks for a non-zero
    // size. The extra slot is not filled; the count says how many are in use.
    m->parameters = static_cast<const char**>(PoolAlloc(sizeof(const char*) * (r.parameters.size() + 1)));
    for (std::size_t i = 0; i < r.parameters.size(); ++i) m->parameters[i] = PoolCopyText(r.parameters[i].c_str());
    m->defaultCount = static_cast<std::int32_t>(r.defaults.size());
    m->defaults = static_cast<const char**>(PoolAlloc(sizeof(const char*) * (r.defaults.size() + 1)));
    for (std::size_t i = 0; i < r.defaults.size(); ++i) m->defaults[i] = PoolCopyText(r.defaults[i].c_str());
    m->body = PoolCopyText(r.body.c_str());
    m->owner = table;
    // The owner set above is the table itself, so this mark alone is what makes WriteResidentFile
    // skip the macro.
    m->flags = static_cast<std::uint8_t>((r.flags & kMacroSimple) | kMacroResident);
    m->expansionCount = 0;
  }
}

}  // namespace tw::compiler
