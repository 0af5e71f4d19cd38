/*
 * Carries a target's settings through a temporary SourceFile, the type that the shared settings
 * reader and writer work on. Reading copies the result back into the target; appending adds the
 * written block to the end of an existing file.
 */
#include "mainfilesettings.h"

#include "compiletarget.h"
#include "optionsblock.h"
#include "os/files.h"
#include "sourcefile.h"

namespace tw::ide {

namespace {

// The reader takes the text with its line breaks made CR LF.
std::string WithCrLf(const QByteArray& bytes) {
  // A lone CR, a lone LF and a CR LF pair each give one CR LF, so "a\nb\r\nc" becomes
  // "a\r\nb\r\nc". The reserve is only an estimate.
  std::string out;
  out.reserve(std::size_t(bytes.size()) + std::size_t(bytes.size()) / 16);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool ReadMainFileSettings(CompileTarget& target, const QByteArray& bytes, int saveSettingsMode) {
  SourceFile record;
  static_cast<CompileTarget&>(record) = target;
  OptionsSettings settings;
  settings.SaveSettingsMode = saveSettingsMode;
  ReadState state;
  QByteArray text = bytes;
  // The UTF-8 byte order mark would otherwise stand before the first line's text.
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  ReadSourceSettings(record, WithCrLf(text), 0, settings, state);
  target = static_cast<const CompileTarget&>(record);
  return state.found;
}

bool AppendMainFileSettings(const CompileTarget& target, const QString& path, int saveSettingsMode) {
  SourceFile record;
  static_cast<CompileTarget&>(record) = target;
  OptionsSettings settings;
  // The copy carries the block inside itself, whatever the mode says of the original.
  settings.SaveSettingsMode = 0;
  const SettingsOutput out = SaveSourceSettings(record, true, true, settings, EditorSnapshot{});
  std::string bytes;
  // A failed read returns before anything is written.
  if (!os::readFile(path.toStdString(), bytes)) return false;
  return os::writeFileAtomic(path.toStdString(), bytes + out.block);
}

}  // namespace tw::ide
