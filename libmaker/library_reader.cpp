/*
 * Decodes the bytes of a library file into a LibraryFileView. After a fixed header of 20 bytes
 * come the library fields and command records, which Cursor reads in file order up to the end
 * given by the header size, then a JavaScript chunk and an optional debugger chunk found by
 * chunkAt. Names, help texts and chunks stored unpacked are views into the input, so the caller
 * must keep those bytes alive while the view is used; packed JavaScript is inflated into a buffer
 * of the view itself.
 */
#include "libmaker/library_file.h"

#include <zlib.h>

namespace tw::lib {

namespace {

// deflate never packs better than about 1032:1; a larger stated size is a damaged header,
// and refusing it keeps a flipped bit from asking for gigabytes.
constexpr std::uint64_t kMaxInflateRatio = 1032;

struct Cursor {
  std::string_view bytes;
  std::size_t pos = 0;
  std::size_t end = 0;  // reads stop here
  std::string* error = nullptr;
  bool failed = false;

  // Keeps the text of the first failure and returns false, so a read can report and leave in one
  // statement.
  bool fail(const std::string& why) {
    if (!failed && error) *error = why;
    failed = true;
    return false;
  }
  // isSigned decides how the upper half of the range reads: 0xFF is -1 when signed and 255 when
  // not. A failed read leaves pos where it was.
  bool byte(int& value, bool isSigned, const char* what) {
    if (pos >= end) return fail(std::string("truncated at ") + what);
    const auto b = static_cast<unsigned char>(bytes[pos++]);
    value = isSigned ? static_cast<int>(static_cast<signed char>(b)) : b;
    return true;
  }
  bool word(std::uint32_t& value, const char* what) {
    // pos > end is tested first because end - pos is unsigned and would wrap; comparing the
    // difference also avoids computing pos + 4 past the range.
    if (pos > end || end - pos < 4) return fail(std::string("truncated at ") + what);
    value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
    pos += 4;
    return true;
  }
  bool text(std::string_view& value, const char* what) {
    // The search covers just the bytes before end, so a text without a terminator can't run on
    // into the chunk that follows.
    const std::size_t zero = bytes.substr(0, end).find('\0', pos);
    if (pos >= end || zero == std::string_view::npos)
      return fail(std::string("unterminated text in ") + what);
    value = bytes.substr(pos, zero - pos);
    pos = zero + 1;
    return true;
  }
  bool span(std::string_view& value, std::size_t size, const char* what) {
    if (pos > end || end - pos < size) return fail(std::string("truncated at ") + what);
    value = bytes.substr(pos, size);
    pos += size;
    return true;
  }
};

// Low byte first: 01 02 00 00 gives 0x201. There is no bounds check, so the caller must make sure
// that four bytes exist from at.
std::uint32_t wordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// A chunk header at `at` with this tag: 1 found, 0 not a chunk of that tag, -1 damaged.
int chunkAt(std::string_view bytes, std::size_t at, std::uint32_t tag, std::string_view& data,
            std::string* error, const char* what) {
  if (at >= bytes.size()) return 0;
  if (bytes.size() - at < 12) {
    if (error) *error = std::string("truncated ") + what + " chunk header";
    return -1;
  }
  // A different tag is no error here: the caller decides whether other bytes may follow. data is
  // set only when 1 is returned.
  if (wordAt(bytes, at) != kMagic || wordAt(bytes, at + 8) != tag) return 0;
  const std::uint32_t size = wordAt(bytes, at + 4);
  if (bytes.size() - at - 12 < size) {
    if (error) *error = std::string(what) + " chunk size " + std::to_string(size) +
                        " runs past the end of the file";
    return -1;
  }
  data = bytes.substr(at + 12, size);
  return 1;
}

// The count is a signed byte, so a list holds at most 127 entries; 0xFF reads as -1 and gives an
// empty list.
bool readList(Cursor& c, std::vector<std::string_view>& list, const char* what) {
  int count = 0;
  if (!c.byte(count, true, what)) return false;
  list.clear();
  for (int i = 0; i < count; ++i) {
    std::string_view entry;
    if (!c.text(entry, what)) return false;
    list.push_back(entry);
  }
  return true;
}

}  // namespace

ReadStatus readLibraryFile(std::string_view bytes, LibraryFileView& out, std::string* error) {
  // Drops what an earlier read left. After a status other than Ok the view may be partly filled.
  out = LibraryFileView();
  if (bytes.size() < 4 || wordAt(bytes, 0) != kMagic) return ReadStatus::NotALibrary;
  if (bytes.size() < 20) {
    if (error) *error = "truncated header";
    return ReadStatus::Corrupt;
  }
  const std::uint32_t version = wordAt(bytes, 8);
  if (version == kVersionLib5) out.version = 5;
  else if (version == kVersionLib4) out.version = 4;
  else if (version == kVersionLib3) out.version = 3;
  else return ReadStatus::TooOld;

  const std::uint32_t headerSize = wordAt(bytes, 4);
  // The size counts from offset 12, just after the version word: a file of 100 bytes allows at
  // most 88. The 20-byte check above keeps the subtraction from wrapping.
  if (headerSize > bytes.size() - 12) {
    if (error) *error = "header size " + std::to_string(headerSize) + " runs past the end of the file";
    return ReadStatus::Corrupt;
  }
  const std::size_t recordsEnd = 12 + static_cast<std::size_t>(headerSize);
  // The fixed header fields end at offset 20, where the cursor starts, so a header size below 8
  // can't be right.
  if (recordsEnd < 20) {
    if (error) *error = "header size " + std::to_string(headerSize) + " is too small";
    return ReadStatus::Corrupt;
  }
  out.flags = wordAt(bytes, 12);
  out.unpackedSize = out.version >= 4 ? wordAt(bytes, 16) : 0;
  // The writer stores a size only for packed JavaScript; a size without the flag means a
  // damaged flags word, and taking packed bytes as text would garble the program.
  if (out.version >= 4 && !(out.flags & kLibraryFlagCompressed) && out.unpackedSize != 0) {
    if (error) *error = "unpacked size without the packed flag";
    return ReadStatus::Corrupt;
  }

  Cursor c{bytes, 20, recordsEnd, error};
  if (!c.text(out.name, "the library name") || !c.byte(out.libraryType, true, "the library type") ||
      !readList(c, out.cordovaLines, "the Cordova lines") ||
      !c.byte(out.objectType, true, "the object type") || !c.text(out.helpName, "the help name") ||
      !readList(c, out.neededLibraries, "the needed libraries"))
    return ReadStatus::Corrupt;

  // No record count is stored: records simply fill the space up to recordsEnd, and a stray byte
  // there is read as the start of a name and fails.
  while (c.pos < recordsEnd) {
    LibraryCommandRecord r;
    if (!c.text(r.name, "a command name") || !c.byte(r.paramCount, true, "a parameter count") ||
        !c.span(r.paramBytes, r.paramCount > 0 ? static_cast<std::size_t>(r.paramCount) : 0,
                "parameter types") ||
        !c.word(r.flags, "command flags") || !c.text(r.help, "a help text"))
      return ReadStatus::Corrupt;
    out.commands.push_back(r);
  }

  std::string_view data;
  int found = chunkAt(bytes, recordsEnd, kTagData, data, error, "JavaScript");
  if (found < 0) return ReadStatus::Corrupt;
  if (found == 0) {
    // Without a JavaScript chunk the file has to end exactly where the records end.
    if (recordsEnd != bytes.size()) {
      if (error) *error = "unknown data after the command records";
      return ReadStatus::Corrupt;
    }
    return ReadStatus::Ok;
  }
  out.hasJavaScript = true;
  const std::size_t dataStart = recordsEnd + 12;
  std::size_t next = dataStart + data.size();
  if (out.version == 3) {
    out.javaScript = data;
    // Version 3 pads the chunk data to a multiple of 4: 5 bytes take 8, while 8 stay 8.
    next = dataStart + ((data.size() + 3) & ~static_cast<std::size_t>(3));
  } else if (out.flags & kLibraryFlagCompressed) {
    // Checked before the resize, since the stated size decides how much is allocated. Ten packed
    // bytes may claim up to 10 * 1032 + 64 = 10384.
    if (out.unpackedSize > static_cast<std::uint64_t>(data.size()) * kMaxInflateRatio + 64) {
      if (error) *error = "unpacked size " + std::to_string(out.unpackedSize) + " does not match the packed data";
      return ReadStatus::Corrupt;
    }
    out.inflated.resize(out.unpackedSize);
    // uncompress takes the buffer's capacity in size and leaves the number of bytes written there,
    // which is then compared with the stated size.
    uLongf size = out.unpackedSize;
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.inflated.data()), &size,
                              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    if (rc != Z_OK || size != out.unpackedSize) {
      if (error) *error = rc == Z_OK ? "packed JavaScript is shorter than its stated size"
                                     : "packed JavaScript is damaged";
      return ReadStatus::Corrupt;
    }
    // This view points into out.inflated, so that buffer must not be resized or replaced while
    // javaScript is in use.
    out.javaScript = std::string_view(out.inflated.data(), out.inflated.size());
  } else {
    out.javaScript = data;
  }

  if (out.version == 3 && next > bytes.size()) next = bytes.size();  // no padding after the last chunk
  // At the end of the file chunkAt returns 0, so a missing debugger chunk passes and next already
  // equals the file size.
  found = chunkAt(bytes, next, kTagDebug, out.debugJavaScript, error, "debugger JavaScript");
  if (found < 0) return ReadStatus::Corrupt;
  if (found == 1) {
    out.hasDebugJavaScript = true;
    next += 12 + out.debugJavaScript.size();
  }
  if (next != bytes.size()) {
    if (error) *error = "unknown data after the last chunk";
    return ReadStatus::Corrupt;
  }
  return ReadStatus::Ok;
}

}  // namespace tw::lib
