/*
 * Builds a version 5 library image in memory and supplies the case-folded name comparison.
 * buildLibraryFile first has checkDescription refuse what the format can't hold, then writes the
 * header with placeholder words, the library fields and the command records, and patches the sizes
 * once they are known. The JavaScript chunk and the optional debugger chunk follow in the order in
 * which the reader looks for them.
 */
#include "libmaker/library_file.h"

#include <zlib.h>

namespace tw::lib {

// Returns -1, 0 or 1. Letters fold to lower case, so '_' (95) sorts before 'a' (97) and "b_c"
// comes before "BA". When one name is a prefix of the other, the shorter comes first. Unsigned
// bytes put non-ASCII text after ASCII.
int compareFoldedNames(std::string_view a, std::string_view b) {
  auto fold = [](unsigned char c) -> unsigned char {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
  };
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// Low byte first: 0x110 is stored as 10 01 00 00.
void putWord(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Overwrites four bytes that must already be in out; the length doesn't change.
void patchWord(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The zero byte is the only mark of where a text ends, which is why checkDescription refuses texts
// that contain one.
void putText(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\0');
}

// The size word counts the data alone, without the 12 bytes of chunk header.
void putChunk(std::string& out, std::uint32_t tag, std::string_view data) {
  putWord(out, kMagic);
  putWord(out, static_cast<std::uint32_t>(data.size()));
  putWord(out, tag);
  out.append(data);
}

// compress2 at level 6 into a buffer no larger than the input; false when it does not fit.
bool compressInto(std::string_view input, std::string& packed) {
  // The capacity is the input size, so data that would grow makes compress2 fail. Empty input
  // fails too, because even an empty zlib stream needs some bytes.
  uLongf size = static_cast<uLongf>(input.size());
  packed.assign(input.size(), '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                           reinterpret_cast<const Bytef*>(input.data()),
                           static_cast<uLong>(input.size()), 6);
  if (rc != Z_OK) return false;
  packed.resize(size);
  return true;
}

bool checkDescription(const LibraryDescription& library, std::string_view javaScript,
                      const std::string_view* debugJavaScript, std::string& why) {
  auto hasZero = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  if (library.cordovaLines.size() > kMaxListEntries || library.neededLibraries.size() > kMaxListEntries) {
    why = "a header list has more than " + std::to_string(kMaxListEntries) + " entries";
    return false;
  }
  bool zero = hasZero(library.libraryName) || hasZero(library.helpName);
  for (const auto& t : library.cordovaLines) zero = zero || hasZero(t);
  for (const auto& t : library.neededLibraries) zero = zero || hasZero(t);
  for (const auto& f : library.functions) {
    zero = zero || hasZero(f.name) || hasZero(f.help);
    // The count must fit both the format and the array, because buildLibraryFile reads paramBytes
    // up to this count without checking again.
    if (f.nbParamBytes < 0 || f.nbParamBytes > kMaxParamBytes ||
        static_cast<std::size_t>(f.nbParamBytes) > f.paramBytes.size()) {
      why = "command " + f.name + " has a parameter count the format cannot carry";
      return false;
    }
  }
  if (zero) {
    why = "a text contains a zero byte";
    return false;
  }
  // The chunk's size field has 32 bits, so this is the largest size it can state.
  constexpr std::size_t kMaxPayload = 0xFFFFFFFFu;
  if (javaScript.size() > kMaxPayload || (debugJavaScript && debugJavaScript->size() > kMaxPayload)) {
    why = "the JavaScript is larger than 4 GiB";
    return false;
  }
  return true;
}

}  // namespace

bool buildLibraryFile(const LibraryDescription& library, std::string_view javaScript,
                      const std::string_view* debugJavaScript, std::string& out,
                      std::uint32_t* writtenFlags, std::string* error) {
  std::string why;
  // The check comes before out is cleared, so a refused description leaves the caller's buffer as
  // it was.
  if (!checkDescription(library, javaScript, debugJavaScript, why)) {
    if (error) *error = why;
    return false;
  }
  out.clear();
  putWord(out, kMagic);
  // A placeholder for the header size, patched once the last record is written.
  putWord(out, 0);
  putWord(out, kVersionLib5);
  putWord(out, library.libraryFlags);
  // The unpacked size at offset 16. It stays 0 unless the JavaScript is packed, and the reader
  // refuses a nonzero size without the packed flag.
  putWord(out, 0);
  putText(out, library.libraryName);
  out.push_back(static_cast<char>(library.libraryType));
  out.push_back(static_cast<char>(library.cordovaLines.size()));
  for (const auto& line : library.cordovaLines) putText(out, line);
  out.push_back(static_cast<char>(library.objectType));
  putText(out, library.helpName);
  out.push_back(static_cast<char>(library.neededLibraries.size()));
  for (const auto& name : library.neededLibraries) putText(out, name);
  for (const auto& f : library.functions) {
    putText(out, f.name);
    out.push_back(static_cast<char>(f.nbParamBytes & 0xFF));
    for (int i = 0; i < f.nbParamBytes; ++i) out.push_back(static_cast<char>(f.paramBytes[i]));
    putWord(out, f.flags);
    putText(out, f.help);
  }
  // This must run before a chunk is appended, because out.size() now marks the end of the records.
  // Records ending at offset 52 give a header size of 40.
  patchWord(out, 4, static_cast<std::uint32_t>(out.size() - 12));

  std::uint32_t flags = library.libraryFlags;
  std::string packed;
  std::string_view payload = javaScript;
  if (flags & kLibraryFlagCompressed) {
    if (compressInto(javaScript, packed)) {
      patchWord(out, 16, static_cast<std::uint32_t>(javaScript.size()));
      payload = packed;
    } else {
      // Packing didn't help, so the text goes in as it is. The flag must also be cleared in the
      // header, or the reader would try to inflate plain text.
      flags &= ~kLibraryFlagCompressed;
      patchWord(out, 12, flags);
    }
  }
  putChunk(out, kTagData, payload);
  // The debugger source is stored unpacked even when the main JavaScript is packed.
  if (debugJavaScript) putChunk(out, kTagDebug, *debugJavaScript);
  // These can differ from the requested flags when packing was given up.
  if (writtenFlags) *writtenFlags = flags;
  return true;
}

}  // namespace tw::lib
