// A large form as the designer writes and reads it: 2,000 gadgets of every kind with five
// property lines each, 20 fonts, 50 images and 200 menu entries; then half of it, to see the
// cost grow linearly. Goals: write under 5 ms, read under 10 ms. A text that does not read back
// into the same form fails with exit code 1 and prints no figure.
#include <cstdio>
#include <vector>

#include "formdump.h"
#include "formreader.h"
#include "formwriter.h"
#include "timing.h"

using namespace tw::form;
using tw::bench::Clock;

namespace {

FormRecord BigForm(DesignerState& s, int gadgets) {
  FormRecord f;
  f.name = "Big";
  f.caption = "A large form";
  for (int i = 0; i < 50; ++i) f.images.push_back({QString(), QString("img/picture%1.png").arg(i), false, false});
  FormMenu title;
  title.item = "Menu";
  f.menu.push_back(title);
  for (int i = 1; i < 200; ++i) {
    FormMenu m;
    m.level = 1;
    m.id = QString("#MenuItem_%1").arg(i);
    m.item = QString("Entry %1").arg(i);
    m.icon = 1 + i % 50;
    m.event = "OnMenu";
    f.menu.push_back(m);
  }
  static const int kinds[] = {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,
                              66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 77, 78, 81};
  for (int i = 0; i < gadgets; ++i) {
    FormGadget g;
    g.id = s.takeGadgetId();
    g.kind = kinds[i % std::size(kinds)];
    g.name = QString("G_%1").arg(i);
    g.x1 = i % 500;
    g.y1 = (i * 7) % 400;
    g.x2 = g.x1 + 80;
    g.y2 = g.y1 + 25;
    g.lockleft = g.locktop = true;
    if (g.kind == 51 || g.kind == 64) g.img = 1 + i % 50;
    if (g.kind == 59) g.columns = {{"Name", 100}};
    g.caption = QString("Caption %1").arg(i);
    g.tooltip = QString("Tip %1").arg(i);
    g.frontcolor = i & 0xFFFFFF;
    g.backcolor = (i * 31) & 0xFFFFFF;
    g.fontname = "Sans";
    g.fontsize = 8 + i % 20;
    g.disabled = true;
    g.event = "OnGadget";
    f.gadgets.push_back(g);
  }
  return f;
}

struct Figures {
  double write = 0, read = 0;
};

// Median times of one size; false when the text does not come back as the form.
bool Measure(int gadgets, Figures& out) {
  DesignerState s;
  const FormRecord f = BigForm(s, gadgets);
  std::vector<double> writes, reads;
  QString text;
  for (int run = 0; run < 21; ++run) {
    Clock::time_point start = Clock::now();
    text = WriteFormCode(f);
    writes.push_back(tw::bench::MillisecondsSince(start));
    start = Clock::now();
    const ReadResult r = ReadFormCode(text, s);
    reads.push_back(tw::bench::MillisecondsSince(start));
    if (r.dropped != 0 || WriteFormCode(r.form) != text || r.form.gadgets.size() != f.gadgets.size()) {
      std::fprintf(stderr, "the form of %d gadgets did not read back\n", gadgets);
      return false;
    }
  }
  out = {tw::bench::Median(writes), tw::bench::Median(reads)};
  return true;
}

}  // namespace

int main() {
  Figures full, half;
  if (!Measure(2000, full) || !Measure(1000, half)) return 1;
  std::printf("form of 2,000 gadgets: write %.2f ms (goal 5), read %.2f ms (goal 10), median of 21\n", full.write,
              full.read);
  std::printf("1,000 gadgets: write %.2f ms, read %.2f ms; growth x%.2f and x%.2f for twice the gadgets\n", half.write,
              half.read, full.write / half.write, full.read / half.read);
  return 0;
}
