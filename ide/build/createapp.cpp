/*
 * Checks the settings of an Android export, converts start-up colours between text and numbers,
 * and prepares an external command from its command line and arguments. The functions keep no
 * state between calls; bad input comes back as false, an empty optional or a catalog key for the
 * message.
 */
#include "createapp.h"

#include "compiletarget.h"
#include "os/process.h"
#include "utilities.h"

#include <QDir>
#include <QFileInfo>

namespace tw::ide {

namespace {

bool LowerLetter(QChar c) { return c >= 'a' && c <= 'z'; }
bool PartCharacter(QChar c) {
  return LowerLetter(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
int HexDigit(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

bool IsValidPackageId(const QString& text) {
  // Two dots mean at least three parts: "com.example.app" passes, "com.app" fails here, and
  // "com..app" fails below on its empty part.
  if (text.isEmpty() || text.count('.') < 2) return false;
  for (const QString& part : text.split('.')) {
    if (part.isEmpty() || !LowerLetter(part[0])) return false;
    for (QChar c : part)
      if (!PartCharacter(c)) return false;
  }
  return true;
}

std::optional<Rgb> StartupColorOf(const QString& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int v[6];
  // The digits are taken in pairs, so "#FF8000" gives 255, 128 and 0.
  for (int i = 0; i < 6; ++i)
    if ((v[i] = HexDigit(text[i + 1])) < 0) return std::nullopt;
  return Rgb{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

QString StartupColorText(int red, int green, int blue) {
  // Only the low byte counts, so 256 becomes "00"; the padding turns 5 into "05".
  auto two = [](int v) { return QString::number(v & 255, 16).rightJustified(2, '0').toUpper(); };
  return "#" + two(red) + two(green) + two(blue);
}

// The first failed check decides the message, so the order of the tests is the order in which a
// user meets them.
std::optional<CatalogKey> AndroidExportRefusal(const CompileTarget& target, const QString& jdk) {
  const QString& output = target.AndroidAppOutput;
  if (output.isEmpty()) return CatalogKey{"App", "NoAppOutput"};
  if (QFileInfo(output).suffix().toUpper() != QLatin1String("APK")) return CatalogKey{"AndroidApp", "WrongOutputExtension"};
  if (jdk.isEmpty()) return CatalogKey{"AndroidApp", "NoJDK"};
  if (!QFileInfo(QDir(jdk).filePath(QStringLiteral("include"))).isDir()) return CatalogKey{"AndroidApp", "InvalidJDK"};
  if (!IsValidPackageId(target.AndroidAppPackageID)) return CatalogKey{"AndroidApp", "InvalidPackageID"};
  return std::nullopt;
}

QStringList SplitCommandWords(const QString& line) {
  QStringList words;
  QString word;
  bool quoted = false, inWord = false;
  for (QChar c : line) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone begins a word, so "" yields an empty argument instead of none.
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // A quote left open runs to the end of the line.
  if (inWord) words << word;
  return words;
}

PostCommand PostProcessingCommand(const QString& commandLine, const QString& arguments, const QString& folder,
                                  const QString& searchPath) {
  PostCommand command;
  QStringList words = SplitCommandWords(commandLine);
  if (words.isEmpty()) return command;
  command.program = words.takeFirst();
  command.arguments = words + SplitCommandWords(arguments);
  // A program with a slash is resolved against the folder; a bare name is looked up in searchPath.
  // When neither succeeds, found stays unset while program keeps the name.
  if (command.program.contains('/')) {
    const QString path = ResolvePath(folder, command.program);
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable()) command.found = path;
  } else if (auto found = os::findProgram(command.program.toStdString(), searchPath.toStdString())) {
    command.found = QString::fromStdString(*found);
  }
  return command;
}

}  // namespace tw::ide
