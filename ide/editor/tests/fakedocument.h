// A document of lines joined with CR LF, for the helpers that read and change an editor's text.
#pragma once
#include "document.h"

#include <QByteArray>
#include <QList>

namespace tw::ide {

class FakeDocument : public EditorDocument {
 public:
  explicit FakeDocument(const QByteArray& text) : text(text) {}
  QByteArray text;

  int LineCount() override { return int(text.count("\r\n")) + 1; }
  std::intptr_t PositionFromLine(int line) override {
    qsizetype p = 0;
    for (int i = 0; i < line; ++i) {
      p = text.indexOf("\r\n", p);
      if (p < 0) return text.size();
      p += 2;
    }
    return p;
  }
  std::intptr_t LineEndPosition(int line) override {
    qsizetype e = text.indexOf("\r\n", PositionFromLine(line));
    return e < 0 ? text.size() : e;
  }
  QByteArray TextRange(std::intptr_t start, std::intptr_t end) override { return text.mid(start, end - start); }
  void ReplaceRange(std::intptr_t start, std::intptr_t end, const QByteArray& bytes) override {
    text.replace(start, end - start, bytes);
  }
};

}  // namespace tw::ide
