// Constants (#Name = value) and the string literal pool of a compilation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols.h"

namespace tw::compiler {

enum ConstantFlag : std::uint8_t {
  ConstResident = 0x2,
  ConstFloat = 0x4,
  ConstString = 0x8,
  ConstBuiltin = 0x10,
  ConstPublic = 0x20,
  ConstRuntime = 0x40,
};

struct ConstantRecord : TableElement {
  std::uint8_t flags;
  std::int64_t integer;
  double real;
  const char* text;  // pool copy, for string constants
};

struct ConstantValue {
  enum Kind { Integer, Float, String } kind = Integer;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
};

// The marker text of Null$: a string constant with this text stands for the empty string.
inline constexpr const char* kNullStringMarker = "!_QV_NullConstant_!";
inline constexpr std::size_t kMaxStringConstantBytes = 8192;

// The global constants table (permanent heap); entries without ConstResident are removed
// between compilations by RemoveCompilationConstants.
SymbolTable* GlobalConstants();
ConstantRecord* FindConstant(const char* name);
// The same with the name's TableHash known, for the built-in names met on every line.
ConstantRecord* FindConstant(const char* name, std::uint32_t hash);
// Defines a constant or accepts an equal redefinition; null when an error was set.
ConstantRecord* DefineConstant(const char* name, const ConstantValue& value);
void RemoveCompilationConstants();

// The string literal pool. The empty string is always number 1.
void InitStringPool();
void ResetStringPool();  // forgets the pool (the per-compilation heap is gone)
// The literal's number, entered when new (exact, case-sensitive comparison).
int InternString(std::string_view text);
int StringPoolCount();
int NullStringNumber();  // 0 when the null marker was never pooled
bool StringsUsed();
// "_S<number>".
std::string PoolName(int number);
// One declaration line per pooled literal but the null string, in number order; empty when
// the program pooled nothing.
std::string StringPoolDeclarations();
// A text as the inside of a double-quoted JavaScript literal of the pool.
std::string PoolLiteralText(std::string_view text);

}  // namespace tw::compiler
