// Type codes shared by every part of the compiler and by the library, resident and import
// file readers, and the type-suffix reader.
//
// The numbers are stored in library and resident files: never renumber them.
#pragma once
#include <cstdint>
#include <string_view>

namespace tw::compiler {

enum TypeCode : std::uint8_t {
  TypeNone = 0,
  TypeByte = 1,
  TypeWord = 3,
  TypeLong = 5,
  TypeStructure = 7,  // also interfaces
  TypeString = 8,
  TypeFloat = 9,
  TypeFixedString = 10,
  TypeCharacter = 11,
  TypeDouble = 12,
  TypeQuad = 13,
  TypeList = 14,
  TypeArray = 15,
  TypePointerAscii = 16,
  TypePointerUnicode = 17,
  TypePointerBstr = 18,
  TypePointerUtf8 = 19,
  TypePointerVariant = 20,
  TypeInteger = 21,
  TypeMap = 22,
  TypeAny = 23,
  TypeAsciiCharacter = 24,
  TypeUnicodeCharacter = 25,
  TypeRuntimeArray = 26,
  TypeRuntimeArrayStructure = 27,
  TypeRuntimeList = 28,
  TypeRuntimeListStructure = 29,
  TypeRuntimeMap = 30,
  TypeRuntimeMapStructure = 31,
  TypeRuntimeStructure = 32,
  TypeRuntimeStructureStructure = 33,
  TypeStructureCompanion = 34,
  TypeReusableString = 35,
};

// ".b", ".w", ... for the native codes; empty for every other code.
const char* TypeSuffixText(int code);
// 1 for the string pointer types 16 to 19.
int IsStringPointerType(int code);
// The size of a native type (0 for codes without a fixed size).
int NativeTypeSize(int code);

// Records of later parts; the suffix state only points at them.
struct StructureRecord;
struct PrototypeRecord;
struct ModuleRecord;

// ReadTypeSuffix modes.
inline constexpr int kSuffixDefaultInteger = 3;  // integer when no suffix is written
inline constexpr int kSuffixNoType = 6;          // state untouched when no suffix is written

struct SuffixState {
  std::int32_t size = 8;
  std::uint8_t type = TypeInteger;
  StructureRecord* structure = nullptr;
  PrototypeRecord* prototype = nullptr;
  ModuleRecord* module = nullptr;
  std::int32_t fixedLength = 0;
  bool written = false;
  // The scope's default type, set by Define; reset per compilation and per module.
  std::int32_t defaultSize = 8;
  std::uint8_t defaultType = TypeInteger;
  char defaultLetter = 'i';

  void ResetDefaultType() {
    defaultSize = 8;
    defaultType = TypeInteger;
    defaultLetter = 'i';
  }
};

SuffixState& TypeSuffix();

// Resolving a structure, interface or prototype name waits for the parts that declare them;
// until then every non-native type name is unknown. Each hook returns whether it found the
// name and fills the suffix state (type, size, structure or prototype, module).
struct TypeNameHooks {
  // A name written with a module prefix ("Module::Type"); module is the prefix.
  bool (*findQualified)(std::string_view module, std::string_view name, SuffixState& out) = nullptr;
  bool (*findPrototype)(std::string_view name, SuffixState& out) = nullptr;
  bool (*findStructure)(std::string_view name, SuffixState& out) = nullptr;
};
TypeNameHooks& TypeNameResolvers();

// What the lexer found after a name: whether a "." suffix was written, the type name after
// it (with its module prefix, if any), and for ".s{n}" whether a length followed and the
// length as read (a non-number length is passed as hasNumericLength false).
struct WrittenSuffix {
  bool written = false;
  std::string_view module;  // empty without a module prefix
  std::string_view name;    // empty after a lone "."
  bool hasBraces = false;   // ".s{"
  bool hasNumericLength = false;
  std::int64_t length = 0;
  bool closed = false;      // the "}" followed
  bool pointer = false;     // the declared name carries "*"
};

// The suffix rules once the tokens are read: fills TypeSuffix() and raises the suffix errors.
// Returns 1 when a suffix was read and valid, else 0.
int ApplyTypeSuffix(const WrittenSuffix& suffix, int mode);

// Reads the suffix tokens at the current token (the ".", the type name with its module
// prefix, the "{length}" of a fixed string). The lexer side installs it; without one no
// suffix is ever written.
using SuffixTokenReader = void (*)(WrittenSuffix& out);
SuffixTokenReader& SuffixReader();

// Reads an optional type suffix at the current token into TypeSuffix(); 1 when one was read
// and valid. pointer: the declared name carries "*".
int ReadTypeSuffix(int mode, bool pointer = false);

}  // namespace tw::compiler
