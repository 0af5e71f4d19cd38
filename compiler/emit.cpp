/*
 * Turns small pieces of statements into lines of JavaScript at the end of the current output
 * buffer. EmitterWrites is the common gate, and the two functions that edit the buffer's end rely
 * on each appended line closing with one line-end character.
 */
#include "emit.h"

#include <cmath>
#include <cstdio>

#include "output.h"
#include "statement_expressions.h"
#include "statements.h"

namespace tw::compiler {

std::string FormatDoubleText(double value) {
  // A hundred digits, a sign, a point and an exponent fit in 128 bytes. Exact decimals show: 0.5
  // stays "0.5", while 0.1 becomes "0.10000000000000000555...".
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.100g", value);
  std::string text = buffer;
  // JavaScript has no text for these; the runtime has the values.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return text;
}

bool EmitterWrites() {
  StatementExpressions& e = StatementExpressionCompiler();
  // The scanning hook may be unset, so it is tested before the call.
  return OutputEnabled() && !(e.scanning && e.scanning());
}

void EmitLine(std::string_view text) {
  if (EmitterWrites()) AppendOutputLine(text);
}

void CloseWithSemicolon() {
  if (!EmitterWrites()) return;
  std::string& out = CurrentOutput().text;
  if (out.empty()) return;
  // A line that already ends its statement keeps its one semicolon.
  if (out.size() >= 2 && out[out.size() - 2] == ';') return;
  // The last character is the line end, which is why the test above looks at the one before it.
  out.pop_back();
  AppendOutputLine(";");
}

void OpenHead(std::string_view head) {
  // Returning here also protects the buffer: pop_back without a line just appended would cut
  // earlier text.
  if (!EmitterWrites()) return;
  AppendOutputLine(head);
  CurrentOutput().text.pop_back();
}

void EmitLineMarker(std::int32_t lineId) { EmitLine("tarnLine=" + std::to_string(lineId) + ";"); }

void EmitDebuggerLineMarker(std::int32_t lineId) {
  if (Statements().lineMarkers) EmitLineMarker(lineId);
}

void EmitDebugPrint(const StatementValue& v) {
  std::string text;
  if (v.kind == StatementValue::Constant) {
    if (!v.IsFloatingPoint()) text = std::to_string(v.integer);
    else if (v.isFloat && !v.isDouble) text = FormatDoubleText(static_cast<double>(static_cast<float>(v.real)));
    else text = FormatDoubleText(v.real);
  } else {
    text = v.text;
  }
  EmitLine("tarn.debug.Print(" + text + ");");
}

void EmitBlockEnd() { EmitLine("}"); }
void EmitElse() { EmitLine("} else {"); }

void EmitSwap(std::string_view a, std::string_view b) {
  std::string line = "tarn_Swap=";
  line.append(a).append("; ").append(a).append("=").append(b).append("; ").append(b).append("=tarn_Swap;");
  EmitLine(line);
}

void EmitEnd(bool appBuild) { EmitLine(appBuild ? "navigator.app.exitApp();" : "window.close();"); }

}  // namespace tw::compiler
