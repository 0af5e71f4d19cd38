// The library descriptor: a text file that declares a library's header and its commands,
// read into a LibraryDescription.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libmaker/library_file.h"

namespace tw::lib {

struct DescriptorError {
  int line = 0;  // physical lines read when the error was found
  std::string message;
};

// "Error at line " + line + ": " + message.
std::string descriptorErrorText(const DescriptorError& error);

// The /CONSTANT names that COMPILERIF tests: upper-cased, without duplicates.
class DescriptorConstants {
 public:
  void add(std::string_view name);
  bool contains(std::string_view name) const;
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

struct DescriptorResult {
  LibraryDescription library;         // libraryName as given; libraryFlags 0
  std::vector<DescriptorError> errors;  // the parse stopped at the first failing step
  int linesRead = 0;                   // for errors found after the parse
};

// Parses descriptor text (UTF-8). `libraryName` titles the library; the caller derives it
// from the descriptor's file name.
DescriptorResult parseDescriptor(std::string_view text, std::string_view libraryName,
                                 const DescriptorConstants& constants);

// The type bytes of an argument-type keyword (any case): one byte, or two for a structure
// or runtime parameter; none for an unknown keyword.
std::vector<std::uint8_t> parameterTypeBytes(std::string_view keyword);

// The flag bits of one flags-line keyword (any case); false for an unknown keyword.
bool commandFlagBits(std::string_view keyword, std::uint32_t& bits);

}  // namespace tw::lib
