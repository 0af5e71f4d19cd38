/*
 * Packs fold states into text six bits at a time and writes marker lines as a decimal list, with a
 * reader for each. Both readers skip what they can't use, so damaged text yields a partial result
 * instead of an error.
 */
#include "foldstate.h"

#include <QStringList>

namespace tw::ide {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890+-";

int alphabetIndex(QChar c) {
  for (int i = 0; i < 64; ++i)
    if (c == QLatin1Char(kAlphabet[i])) return i;
  return -1;
}

}  // namespace

// Bits start set and a collapsed header clears its own: {true, false, true} leaves 61, written
// "0". Six expanded headers give "--".
QString EncodeFoldStates(const std::vector<bool>& expanded) {
  if (expanded.empty()) return {};
  QString out;
  int group = 63, bit = 0;
  for (bool e : expanded) {
    if (!e) group &= ~(1 << bit);
    if (++bit == 6) {
      out += QLatin1Char(kAlphabet[group]);
      group = 63;
      bit = 0;
    }
  }
  out += QLatin1Char(kAlphabet[group]);  // the pending group, all bits set when it is empty
  return out;
}

std::vector<bool> DecodeFoldStates(const QString& text, int headerCount) {
  std::vector<int> groups;
  for (QChar c : text) {
    const int v = alphabetIndex(c);
    if (v >= 0) groups.push_back(v);
  }
  std::vector<bool> out(headerCount > 0 ? headerCount : 0, true);
  for (size_t i = 0; i < out.size() && i / 6 < groups.size(); ++i) out[i] = groups[i / 6] >> (i % 6) & 1;
  return out;
}

// A tie or an empty list gives 0.
int ToggleFoldsAfter(const std::vector<bool>& expanded) {
  int open = 0;
  for (bool e : expanded) open += e;
  return open > static_cast<int>(expanded.size()) - open ? 1 : 0;
}

QString MarkersString(const std::vector<int>& lines) {
  QStringList parts;
  for (int line : lines) parts << QString::number(line);
  return parts.join(QLatin1Char(','));
}

// Order and duplicates are kept: "7, 3,x,0,7" gives 7, 3, 7.
std::vector<int> ParseMarkersString(const QString& text) {
  std::vector<int> out;
  for (const QString& part : QString(text).remove(QLatin1Char(' ')).split(QLatin1Char(','))) {
    bool ok = false;
    const int line = part.toInt(&ok);
    if (ok && line > 0) out.push_back(line);
  }
  return out;
}

}  // namespace tw::ide
