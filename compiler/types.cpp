/*
 * Turns the type suffix of a name into a type code, a size and record pointers, all kept in one
 * shared SuffixState. ReadTypeSuffix lets the installed reader fill a WrittenSuffix and passes it
 * to ApplyTypeSuffix, which tries the native letters first and the resolver hooks after them.
 * Reader and hooks start as null and are installed through the returned references; until then no
 * suffix is read and no declared type is found. The next read overwrites the state, so a caller
 * must copy what it wants to keep.
 */
#include "types.h"

#include <iterator>
#include <string>

#include "messages.h"

namespace tw::compiler {

namespace {
SuffixState gSuffix;
TypeNameHooks gHooks;
SuffixTokenReader gSuffixReader = nullptr;

struct NativeType {
  char letter;
  std::uint8_t code;
  std::int32_t size;
};
// The letters a suffix may name, compared case-insensitively.
constexpr NativeType kNativeTypes[] = {
    {'b', TypeByte, 1},      {'a', TypeAsciiCharacter, 1}, {'c', TypeCharacter, 2},
    {'w', TypeWord, 2},      {'u', TypeUnicodeCharacter, 2}, {'l', TypeLong, 4},
    {'i', TypeInteger, 8},   {'f', TypeFloat, 4},          {'d', TypeDouble, 8},
    {'q', TypeQuad, 8},      {'s', TypeString, 8},
};

// Each letter's entry in kNativeTypes plus one, 0 for a letter that names no type.
struct NativeLetters {
  std::uint8_t entry[26] = {};
  constexpr NativeLetters() {
    for (std::size_t i = 0; i < std::size(kNativeTypes); ++i) {
      entry[kNativeTypes[i].letter - 'a'] = static_cast<std::uint8_t>(i + 1);
    }
  }
};
constexpr NativeLetters kNativeLetters;

const NativeType* FindNative(std::string_view name) {
  if (name.size() != 1) return nullptr;
  char c = name[0];
  if (c >= 'A' && c <= 'Z') c = char(c + 32);
  if (c < 'a' || c > 'z') return nullptr;
  const std::uint8_t entry = kNativeLetters.entry[c - 'a'];
  // Entries are one higher than the index so that 0 can mean no type: 'w' is fourth in the table,
  // its entry is 4, and the result is &kNativeTypes[3].
  return entry == 0 ? nullptr : &kNativeTypes[entry - 1];
}

int SetNative(SuffixState& s, std::uint8_t code, std::int32_t size) {
  s.type = code;
  s.size = size;
  // Cleared so that a native type does not keep the records of a structure or prototype read
  // before it.
  s.structure = nullptr;
  s.prototype = nullptr;
  s.module = nullptr;
  return 1;
}

// The type of a name written without a suffix.
int ApplyNoSuffix(SuffixState& s, int mode) {
  s.written = false;
  s.fixedLength = 0;
  // In this mode type, size and record pointers keep their earlier values; only written and
  // fixedLength have been reset. The 0 returned here means that no suffix was read, not that an
  // error was raised.
  if (mode == kSuffixNoType) return 0;
  if (mode == kSuffixDefaultInteger) SetNative(s, TypeInteger, 8);
  else SetNative(s, s.defaultType, s.defaultSize);
  return 0;
}
}  // namespace

SuffixState& TypeSuffix() { return gSuffix; }
TypeNameHooks& TypeNameResolvers() { return gHooks; }
SuffixTokenReader& SuffixReader() { return gSuffixReader; }

int ReadTypeSuffix(int mode, bool pointer) {
  WrittenSuffix suffix;
  // Without a reader, written keeps its default of false and the name is handled as one without a
  // suffix.
  if (gSuffixReader) gSuffixReader(suffix);
  // Most names carry no suffix: their type is settled here without the rules below.
  if (!suffix.written) return ApplyNoSuffix(gSuffix, mode);
  suffix.pointer = pointer;
  return ApplyTypeSuffix(suffix, mode);
}

const char* TypeSuffixText(int code) {
  switch (code) {
    case TypeByte: return ".b";
    case TypeWord: return ".w";
    case TypeFloat: return ".f";
    case TypeCharacter: return ".c";
    case TypeDouble: return ".d";
    case TypeQuad: return ".q";
    case TypePointerAscii: return ".p-ascii";
    case TypePointerUnicode: return ".p-unicode";
    case TypePointerBstr: return ".p-bstr";
    case TypePointerUtf8: return ".p-utf8";
    case TypePointerVariant: return ".p-variant";
    case TypeInteger: return ".i";
    case TypeAsciiCharacter: return ".a";
    case TypeUnicodeCharacter: return ".u";
    default: return "";
  }
}

// Relies on the four codes being consecutive; TypePointerVariant, the next one, is left out.
int IsStringPointerType(int code) { return code >= TypePointerAscii && code <= TypePointerUtf8; }

// These sizes must agree with those in kNativeTypes. A fixed string gives 0 because its size
// belongs to the single declaration and is found in SuffixState.
int NativeTypeSize(int code) {
  switch (code) {
    case TypeByte: case TypeAsciiCharacter: return 1;
    case TypeWord: case TypeCharacter: case TypeUnicodeCharacter: return 2;
    case TypeLong: case TypeFloat: return 4;
    case TypeString: case TypeDouble: case TypeQuad: case TypeInteger: return 8;
    default: return 0;
  }
}

int ApplyTypeSuffix(const WrittenSuffix& suffix, int mode) {
  SuffixState& s = gSuffix;
  if (!suffix.written) return ApplyNoSuffix(s, mode);
  s.written = true;
  s.fixedLength = 0;
  if (suffix.name.empty()) {
    SetCompileError(MsgSyntaxError);
    return 0;
  }
  // With a module prefix even a one-letter name is looked up as a declared type, never as a native
  // one.
  if (suffix.module.empty()) {
    if (const NativeType* native = FindNative(suffix.name)) {
      if (native->code == TypeString && suffix.hasBraces) {
        if (!suffix.hasNumericLength || suffix.length <= 0) {
          SetCompileError(MsgFixedStringSizeConstant);
          return 0;
        }
        if (!suffix.closed) {
          SetCompileError(MsgFixedStringBracket);
          return 0;
        }
        // ".s{10}" gives TypeFixedString with both size and fixedLength 10.
        SetNative(s, TypeFixedString, static_cast<std::int32_t>(suffix.length));
        s.fixedLength = s.size;
      } else {
        SetNative(s, native->code, native->size);
      }
      // The state already holds the native type when this error is raised, so callers must go by
      // the return value and not by the state.
      if (suffix.pointer) {
        SetCompileError(MsgNativeTypePointer);
        return 0;
      }
      return 1;
    }
  }
  // Structures, interfaces and prototypes; their parts install the resolvers.
  std::string name(suffix.name);
  if (!suffix.module.empty()) {
    if (gHooks.findQualified && gHooks.findQualified(suffix.module, suffix.name, s)) return 1;
    // The hook may have raised a more exact error of its own, which is kept.
    if (!CompileErrorIsSet()) {
      // Without the module parts no module is known.
      SetCompileErrorText(MsgModuleNotFound, std::string(suffix.module).c_str());
    }
    return 0;
  }
  // Prototypes are asked first, so a name that both hooks know resolves to the prototype.
  if (gHooks.findPrototype && gHooks.findPrototype(suffix.name, s)) return 1;
  if (gHooks.findStructure && gHooks.findStructure(suffix.name, s)) return 1;
  // Uses the std::string copy because a string_view need not end in a NUL.
  SetCompileErrorText(MsgStructureNotFound, name.c_str());
  return 0;
}

}  // namespace tw::compiler
