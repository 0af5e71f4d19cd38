// Line emitters of statements: markers, Debug output, block ends, Swap, End, the literal
// pool and the two writer conventions (closing with a semicolon, opening a head). Every
// emitter writes nothing in scan mode or while output is off.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

struct StatementValue;

// "%.100g": the shortest text that reads back as the same double.
std::string FormatDoubleText(double value);

// True when emitters may write (no scan depth, output on).
bool EmitterWrites();
void EmitLine(std::string_view text);
// Drops the last line end and writes ";" with a new one (the last line gets the semicolon).
void CloseWithSemicolon();
// Writes the head as a line, then drops its line end so that the next text continues it.
void OpenHead(std::string_view head);

// "tarnLine=%d;" always / only while line markers are on.
void EmitLineMarker(std::int32_t lineId);
void EmitDebuggerLineMarker(std::int32_t lineId);

// "tarn.debug.Print(...);" for the value as the Debug statement compiled it.
void EmitDebugPrint(const StatementValue& value);
void EmitBlockEnd();
void EmitElse();
void EmitSwap(std::string_view a, std::string_view b);
void EmitEnd(bool appBuild);

}  // namespace tw::compiler
