// What the line helpers read and change of an editor's text; the editing component's wrapper
// implements it, tests fake it with a list of lines.
#pragma once
#include <QByteArray>
#include <cstdint>

namespace tw::ide {

class EditorDocument {
 public:
  virtual ~EditorDocument() = default;
  virtual int LineCount() = 0;
  virtual std::intptr_t PositionFromLine(int line) = 0;
  virtual std::intptr_t LineEndPosition(int line) = 0;  // before the line break
  virtual QByteArray TextRange(std::intptr_t start, std::intptr_t end) = 0;
  // Replaces [start, end) with bytes; the caller groups undo.
  virtual void ReplaceRange(std::intptr_t start, std::intptr_t end, const QByteArray& bytes) = 0;

  QByteArray LineBytes(int line) { return TextRange(PositionFromLine(line), LineEndPosition(line)); }
};

}  // namespace tw::ide
