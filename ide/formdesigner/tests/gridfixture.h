// A grid over fixed text metrics (7 pixels a character, 13 high), a clock the test sets and a
// clipboard of its own, so that every pixel and event of the grid is known.
#pragma once
#include <QString>
#include <ostream>

#include "grid.h"

// gtest prints texts in failures and messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tw::form::test {

class FakeMetrics : public GridTextMetrics {
 public:
  int Width(const GridFont*, const QString& text) override { return 7 * int(text.size()); }
  int Height(const GridFont*) override { return 13; }
};

class FakeHost : public GridHost {
 public:
  std::int64_t now = 1000;
  QString clipboard = "unchanged";
  std::int64_t NowMs() override { return now; }
  int DoubleClickMs() override { return 400; }
  QString ClipboardText() override { return clipboard; }
  void SetClipboardText(const QString& text) override { clipboard = text; }
};

// A 5 x 3 grid of 50 x 20 cells that all fit (no bars): the row header is 25 wide, so
// column c spans x 26 + 51c .. 77 + 51c and row r spans y 22 + 21r .. 43 + 21r.
struct GridFixture {
  FakeMetrics metrics;
  FakeHost host;
  GridControl g;
  explicit GridFixture(int columns = 5, int rows = 3, int width = 418, int height = 318);
  static int cellX(int column) { return 26 + 51 * column + 10; }
  static int cellY(int row) { return 22 + 21 * row + 10; }
  // Drains the queue: "5", "7", "6/10@c,r" ... separated by spaces.
  QString events();
  void press(int column, int row, int modifiers = 0);
  void pressAt(int x, int y, int modifiers = 0);
  void type(const QString& text);
  void key(int key, int modifiers = 0) { GridCanvasKey(g, key, modifiers); }
};

}  // namespace tw::form::test
