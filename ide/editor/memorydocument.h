// A document held in memory: the text and where its lines start (CR LF, LF or CR ends).
// Tests, dumps and benchmarks feed the scanner through it as an editor would.
#pragma once
#include "document.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace tw::ide {

class MemoryDocument : public EditorDocument {
 public:
  explicit MemoryDocument(QByteArray bytes = {}) : text_(std::move(bytes)) { index(0); }
  const QByteArray& text() const { return text_; }

  int LineCount() override { return int(starts_.size()); }
  std::intptr_t PositionFromLine(int line) override {
    if (line < 0) return 0;
    return line < LineCount() ? starts_[std::size_t(line)] : text_.size();
  }
  std::intptr_t LineEndPosition(int line) override {
    if (line < 0 || line >= LineCount()) return text_.size();
    if (line + 1 == LineCount()) return text_.size();
    std::intptr_t e = starts_[std::size_t(line) + 1];
    if (e > 0 && text_.at(qsizetype(e - 1)) == '\n') --e;
    if (e > starts_[std::size_t(line)] && text_.at(qsizetype(e - 1)) == '\r') --e;
    return e;
  }
  QByteArray TextRange(std::intptr_t start, std::intptr_t end) override { return text_.mid(start, end - start); }
  void ReplaceRange(std::intptr_t start, std::intptr_t end, const QByteArray& bytes) override {
    // Line starts well after the edit only shift; the rest is found again from the line
    // before the edit (a CR LF may have been split or joined).
    const std::intptr_t delta = bytes.size() - (end - start);
    const int first = std::max(0, LineFromPosition(start) - 1);
    std::vector<std::intptr_t> tail(std::upper_bound(starts_.begin(), starts_.end(), end + 1), starts_.end());
    for (std::intptr_t& t : tail) t += delta;
    text_.replace(start, end - start, bytes);
    starts_.resize(std::size_t(first) + 1);
    const char* d = text_.constData();
    const std::intptr_t n = text_.size();
    std::size_t used = 0;
    for (std::intptr_t p = starts_.back(); p < n; ++p) {
      if (d[p] != '\r' && d[p] != '\n') continue;
      if (d[p] == '\r' && p + 1 < n && d[p + 1] == '\n') ++p;
      const std::intptr_t s = p + 1;
      if (!tail.empty() && s >= tail.front()) {
        used = 0;
        break;
      }
      starts_.push_back(s);
    }
    starts_.insert(starts_.end(), tail.begin() + std::ptrdiff_t(used), tail.end());
  }
  int LineFromPosition(std::intptr_t pos) {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return int(it - starts_.begin()) - 1;
  }

 private:
  void index(int fromLine) {
    starts_.resize(std::size_t(fromLine) + 1);
    std::intptr_t p = fromLine ? starts_[std::size_t(fromLine)] : 0;
    starts_[std::size_t(fromLine)] = p;
    const char* d = text_.constData();
    const std::intptr_t n = text_.size();
    for (; p < n; ++p) {
      if (d[p] == '\r') {
        if (p + 1 < n && d[p + 1] == '\n') ++p;
        starts_.push_back(p + 1);
      } else if (d[p] == '\n') {
        starts_.push_back(p + 1);
      }
    }
  }
  QByteArray text_;
  std::vector<std::intptr_t> starts_{0};
};

}  // namespace tw::ide
