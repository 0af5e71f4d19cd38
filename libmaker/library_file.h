// The library file: what Shelfwright writes and twcompiler loads. Little-endian throughout;
// a tag is a 32-bit word whose letters, read from its top byte down, spell its name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::lib {

inline constexpr std::uint32_t kMagic = 0x5441524E;      // "TARN", disk "NRAT"
inline constexpr std::uint32_t kVersionLib5 = 0x4C494235;  // disk "5BIL", the only one written
inline constexpr std::uint32_t kVersionLib4 = 0x4C494234;
inline constexpr std::uint32_t kVersionLib3 = 0x4C494233;
inline constexpr std::uint32_t kTagData = 0x44415431;    // "DAT1": the JavaScript
inline constexpr std::uint32_t kTagDebug = 0x44424731;   // "DBG1": the debugger JavaScript

inline constexpr std::uint32_t kLibraryFlagCompressed = 0x1;

// Storage limits of the library description. A reader takes the parameter count byte as
// signed, so more than 127 type bytes could not be read back.
inline constexpr int kMaxListEntries = 101;
inline constexpr int kMaxParamBytes = 127;

enum ParamType : std::uint8_t {
  kParamByte = 1,
  kParamWord = 2,
  kParamLong = 4,
  kParamList = 8,
  kParamArray = 32,
  kParamString = 64,
  kParamFloat = 65,
  kParamAny = 66,
  kParamDouble = 67,
  kParamQuad = 68,
  kParamMap = 69,
  kParamStructure = 70,
  kParamRuntimeArray = 71,
  kParamRuntimeMap = 72,
  kParamRuntimeList = 73,
  kParamRuntimeStructure = 74,
  kParamRuntimeArrayCompanion = 75,
  kParamRuntimeMapCompanion = 76,
  kParamRuntimeListCompanion = 77,
  kParamRuntimeStructureCompanion = 78,
  kParamStructureCompanion = 79,
  kParamReusableString = 80,
};

enum CommandFlag : std::uint32_t {
  kFlagParallel = 0x1,
  kFlagLast = 0x2,
  kFlagByte = 0x4,
  kFlagLong = 0x8,
  kFlagString = 0x10,
  kFlagFloat = 0x20,
  kFlagAsync = 0x40,
  kFlagDebuggerCheck = 0x100,
  kFlagInitFunction = 0x200,
  kFlagEndFunction = 0x400,
  kFlagVariant = 0x2000,
  kFlagStdCall = 0x8000,
  kFlagMmx = 0x110000,
  kFlagSse = 0x120000,
  kFlagSse2 = 0x140000,
  kFlag3DNow = 0x180000,
  kFlagCDecl = 0x200000,
  kFlagPurifier = 0x400000,
  kFlagVirtual = 0x800000,
  kFlagThread = 0x2000000,
  kFlagAssembly = 0x4000000,
  kFlagDouble = 0x8000000,
  kFlagQuad = 0x20000000,
  kFlagDeprecated = 0x80000000,
};

struct DescriptorFunction {
  std::string name;
  std::int16_t nbParamBytes = 0;
  std::uint32_t flags = 0;
  std::string help;  // begins with "(" or is empty
  std::vector<std::uint8_t> paramBytes;  // nbParamBytes of them
};

struct LibraryDescription {
  std::string libraryName;
  int libraryType = 0;  // 1 C, 2 ASM, 3 QV
  std::vector<std::string> cordovaLines;
  int objectType = 0;  // 1 OBJ, 2 LIB
  std::vector<std::string> neededLibraries;
  std::string helpName;
  std::uint32_t libraryFlags = 0;
  std::vector<DescriptorFunction> functions;  // ascending by folded name
};

// The one name order of libraries: ASCII letters lower-cased, then bytes compared. The
// writer sorts records by it and the compiler's command table must compare the same way,
// or its forward insertion walk misplaces records ('_' sorts before letters here, after
// them when folding to upper case).
int compareFoldedNames(std::string_view a, std::string_view b);
inline bool foldedNamesEqual(std::string_view a, std::string_view b) {
  return compareFoldedNames(a, b) == 0;
}

// The bytes of a library file. `debugJavaScript` may be null (no DBG1 chunk). Compression
// is tried when `libraryFlags` has bit 0; `writtenFlags` receives the flags actually stored
// (bit 0 cleared when the packed form does not fit in the input's size). Returns false, with
// a reason, for a description that the format cannot carry (a list over 101 entries, more
// than 127 parameter bytes, a zero byte inside a text, a payload over 4 GiB).
bool buildLibraryFile(const LibraryDescription& library, std::string_view javaScript,
                      const std::string_view* debugJavaScript, std::string& out,
                      std::uint32_t* writtenFlags = nullptr, std::string* error = nullptr);

// ---- Reading ----

struct LibraryCommandRecord {
  std::string_view name;
  int paramCount = 0;  // the signed count byte; negative: no parameter block
  std::string_view paramBytes;  // max(paramCount, 0) type bytes
  std::uint32_t flags = 0;
  std::string_view help;
};

// A parsed library file. Texts are views into the file bytes given to readLibraryFile, which
// must outlive this record. The JavaScript views the file bytes too, unless it was inflated
// into `inflated` (a vector, so moving the record keeps the view valid; copying is refused).
struct LibraryFileView {
  int version = 0;  // 3, 4 or 5
  std::uint32_t flags = 0;
  std::uint32_t unpackedSize = 0;
  std::string_view name;
  int libraryType = 0;  // signed byte
  std::vector<std::string_view> cordovaLines;
  int objectType = 0;  // signed byte
  std::string_view helpName;
  std::vector<std::string_view> neededLibraries;
  std::vector<LibraryCommandRecord> commands;

  bool hasJavaScript = false;
  // Version 4 and 5: the JavaScript as the library file gives it (inflated when packed).
  // Version 3: the DAT1 payload still scrambled (and maybe packed); the compiler decodes it.
  std::string_view javaScript;
  bool hasDebugJavaScript = false;
  std::string_view debugJavaScript;

  std::vector<char> inflated;

  LibraryFileView() = default;
  LibraryFileView(LibraryFileView&&) = default;
  LibraryFileView& operator=(LibraryFileView&&) = default;
  LibraryFileView(const LibraryFileView&) = delete;
  LibraryFileView& operator=(const LibraryFileView&) = delete;
};

enum class ReadStatus {
  Ok,
  NotALibrary,  // no magic: the compiler skips such a file without a message
  TooOld,       // version word other than LIB3, LIB4, LIB5
  Corrupt,      // truncated, sizes that do not match, bad packed data
};

// Every read is bounds-checked and packed data must inflate to exactly the stored size.
// Stricter than taking whatever follows the records: bytes there that are not whole DAT1
// (then DBG1) chunks ending at the end of the file, or a stored size without the packed
// flag, make the file Corrupt. On Corrupt, `error` gets a reason without the file name
// (the caller names the file).
ReadStatus readLibraryFile(std::string_view bytes, LibraryFileView& out, std::string* error = nullptr);

}  // namespace tw::lib
