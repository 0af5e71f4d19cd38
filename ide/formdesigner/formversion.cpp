/*
 * Decides from a form file's bytes whether the user must confirm before it is opened. The first
 * non-empty line is tested for the designer's header, the version in it is turned into a whole
 * number and compared with kFormFileVersion, and the bits of w select which outcomes ask. No
 * result means that no question is needed.
 */
#include "formversion.h"

#include "catalog.h"
#include "formreader.h"
#include "formwriter.h"

#include <cmath>

namespace tw::form {

namespace {
// One larger entry is enough for a version to count as affected, so everything below 621 does.
constexpr int kKnownOlderVersions[] = {610, 621};
}

int FormHeaderVersion(const QString& versionText) {
  // The leading decimal number, as the language's float reading takes it ("6.x" reads as 6).
  const QString t = versionText.trimmed();
  int end = 0;
  bool dot = false;
  while (end < t.size() && (t[end].isDigit() || (t[end] == '.' && !dot))) dot |= t[end++] == '.';
  const double v = t.left(end).toDouble();
  // Rounded, not cut off: 4.35 * 100 is slightly below 435 in binary.
  return int(std::lround(v * 100));
}

std::optional<FormVersionQuestion> CheckFormFileVersion(const QByteArray& bytes, int w) {
  if (bytes.isEmpty()) return std::nullopt;
  const QString text = DecodeFormBytes(bytes);
  QString first;
  for (QStringView l : QStringView(text).split('\n')) {
    if (l.endsWith('\r')) l.chop(1);
    if (!l.isEmpty()) {
      first = l.toString();
      break;
    }
  }
  const bool header = first.contains(QLatin1String("; Form Designer")) && first.contains(QLatin1String("- "));
  QString versionText, key;
  if (header) {
    versionText = first.mid(first.indexOf(QLatin1String("- ")) + 2);
    const int version = FormHeaderVersion(versionText);
    bool affected = false;
    for (int v : kKnownOlderVersions) affected |= version < v;
    if (version > kFormFileVersion) {
      if (w & 2) key = "MessageNewer";
    } else if (version < kFormFileVersion && (w & (4 | 8))) {
      // An affected version asks with bit 4 or bit 8; an unaffected older one only with bit 8 set
      // and bit 4 clear.
      if (affected) key = "MessageBackward";
      else if (!(w & 4) && (w & 8)) key = "MessageOlder";
    }
  } else if (w & 1) {
    key = "MessageNotDesign";
  }
  if (key.isEmpty()) return std::nullopt;
  QString message = ide::Language("Form", key);
  message.replace("%newline%", "\n");
  message.replace("\r\n", "\n");
  if (header) message.replace("%s%", versionText);
  message += "\n" + ide::Language("Misc", "MessageContinue");
  return FormVersionQuestion{key, message, versionText};
}

}  // namespace tw::form
