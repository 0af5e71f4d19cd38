// What folding reads and sets of an editor besides its text: fold levels, line markers and
// which lines a fold hides. The editing component's adapter implements it; tests and
// benchmarks use the one held in memory below.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace tw::ide {

class FoldView {
 public:
  virtual ~FoldView() = default;
  virtual int LineCount() = 0;
  virtual int FoldLevel(int line) = 0;
  virtual void SetFoldLevel(int line, int level) = 0;  // an equal level: no change
  virtual std::uint32_t MarkersOnLine(int line) = 0;
  virtual void AddMarker(int line, int marker) = 0;
  virtual void DeleteMarker(int line, int marker) = 0;
  virtual bool LineVisible(int line) = 0;
  virtual void ShowLine(int line) = 0;
  virtual int FoldParent(int line) = 0;  // -1: none
  virtual bool FoldExpanded(int line) = 0;
  virtual void Repaint() = 0;
};

// Lines as the editing component keeps them: an inserted line takes the level of the line it
// pushes down and no markers; a removed line's markers go to the line that takes its place.
class MemoryFoldView : public FoldView {
 public:
  struct Line {
    int level = 0x400;
    std::uint32_t markers = 0;
    bool visible = true;
    bool expanded = true;
  };
  explicit MemoryFoldView(int lines = 0) : lines_(std::size_t(lines > 0 ? lines : 1)) {}
  std::vector<Line>& lines() { return lines_; }
  int repaints = 0;
  int markerChanges = 0;

  void InsertLines(int at, int count) {
    Line l;
    l.level = at < int(lines_.size()) ? lines_[std::size_t(at)].level : 0x400;
    lines_.insert(lines_.begin() + at, std::size_t(count), l);
  }
  void RemoveLines(int at, int count) {
    std::uint32_t merged = 0;
    for (int i = at; i < at + count && i < int(lines_.size()); ++i) merged |= lines_[std::size_t(i)].markers;
    lines_.erase(lines_.begin() + at, lines_.begin() + std::min<int>(at + count, int(lines_.size())));
    if (lines_.empty()) lines_.emplace_back();
    lines_[std::size_t(std::min<int>(at, int(lines_.size()) - 1))].markers |= merged;
  }

  int LineCount() override { return int(lines_.size()); }
  int FoldLevel(int line) override { return lines_[std::size_t(line)].level; }
  void SetFoldLevel(int line, int level) override { lines_[std::size_t(line)].level = level; }
  std::uint32_t MarkersOnLine(int line) override { return lines_[std::size_t(line)].markers; }
  void AddMarker(int line, int marker) override {
    lines_[std::size_t(line)].markers |= 1u << marker;
    ++markerChanges;
  }
  void DeleteMarker(int line, int marker) override {
    lines_[std::size_t(line)].markers &= ~(1u << marker);
    ++markerChanges;
  }
  bool LineVisible(int line) override { return lines_[std::size_t(line)].visible; }
  void ShowLine(int line) override { lines_[std::size_t(line)].visible = true; }
  // The nearest header line above whose level is below this line's.
  int FoldParent(int line) override {
    const int own = lines_[std::size_t(line)].level & 0x0FFF;
    for (int l = line - 1; l >= 0; --l) {
      const int v = lines_[std::size_t(l)].level;
      if ((v & 0x2000) && (v & 0x0FFF) < own) return l;
    }
    return -1;
  }
  bool FoldExpanded(int line) override { return lines_[std::size_t(line)].expanded; }
  void Repaint() override { ++repaints; }

 private:
  std::vector<Line> lines_;
};

}  // namespace tw::ide
