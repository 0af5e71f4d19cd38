/*
 * Turns file bytes into editor text and back. On the way in, the bytes are read whole,
 * PrepareContent strips the mark and picks a route, and LoadSourceText settles the line ends and
 * splits the options block from the code. On the way out, mark, text and block are composed in
 * memory and written in one step, after which the disk state is taken from those same bytes. The
 * record's encoding and line end type link the two directions.
 */
#include "sourceio.h"

#include <QCryptographicHash>

#include "filenames.h"
#include "os/files.h"

namespace tw::ide {

bool ReadSourceBytes(const QString& path, std::string& bytes, QString* error) {
  const std::string p = path.toStdString();
  std::string reason;
  if (!os::isRegularFile(p)) reason = p + ": not a regular file";
  else if (os::readFile(p, bytes, &reason)) return true;
  // Drops whatever a failed read left, so the caller sees no partial content.
  bytes.clear();
  if (error) *error = QString::fromStdString(reason);
  return false;
}

PreparedContent PrepareContent(const QString& fileName, std::string_view fileBytes) {
  PreparedContent out;
  const MarkInfo mark = DetectByteOrderMark(fileBytes);
  const std::string_view content = fileBytes.substr(mark.length);
  const bool wide = mark.mark != ByteOrderMark::None && mark.mark != ByteOrderMark::Utf8;
  if (HasIdeFileExtension(fileName)) {
    if (wide) {
      // Decoded text is UTF-8 from here on, so a UTF-16 file is later saved as UTF-8 with a mark.
      out.encoding = 1;
      out.decoded = true;
      if (!DecodeWideContent(mark.mark, content, out.wideText)) out.route = ContentRoute::Malformed;
      return out;
    }
  } else {
    out.binary = IsBinaryContent(content);
    if (out.binary || wide) {
      out.route = ContentRoute::Viewer;
      return out;
    }
  }
  out.encoding = mark.mark == ByteOrderMark::Utf8;
  out.fileText = content;
  return out;
}

std::string LoadSourceText(SourceFile& record, std::string_view content, int reloadMode,
                           const OptionsSettings& settings, ReadState& state) {
  // Has to look at the content before the next line makes all ends CR LF. A reload skips it and
  // the record keeps its type.
  if (reloadMode == 0) record.NewLineType = DetectNewlineType(content);
  std::string text = NormalizeNewlines(content, 0);
  // The return value is the length of the code part; resizing to it cuts the block off.
  text.resize(ReadSourceSettings(record, text, reloadMode, settings, state));
  return text;
}

namespace {

std::string compose(bool mark, std::string_view text, int newLineType, const std::string& block) {
  std::string out;
  // Three bytes leave room for the UTF-8 mark.
  out.reserve(3 + NormalizedNewlinesSize(text, newLineType) + block.size());
  if (mark) out = "\xEF\xBB\xBF";
  AppendNormalizedNewlines(out, text, newLineType);
  out += block;
  return out;
}

}  // namespace

std::string ComposeSourceFile(const SourceFile& source, std::string_view editorText, const std::string& block) {
  return compose(source.Parser.Encoding, editorText, source.NewLineType, block);
}

std::string ComposeSourceCopy(const SourceFile& source, std::string_view editorText, const OptionsSettings& settings,
                              const EditorSnapshot& editor) {
  return compose(source.Parser.Encoding, editorText, 0,
                 SaveSourceSettings(source, source.IsCode, true, settings, editor).block);
}

DiskState DiskStateOf(const QString& path, std::string_view bytes) {
  DiskState d;
  // A date that can't be read becomes 0; the rest of the state is still filled.
  d.lastWriteDate = os::lastWriteDate(path.toStdString()).value_or(0);
  d.size = static_cast<qint64>(bytes.size());
  d.checksum = QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Md5).toHex());
  return d;
}

void ApplyDiskState(SourceFile& s, const DiskState& d) {
  s.ExistsOnDisk = 1;
  s.LastWriteDate = d.lastWriteDate;
  s.DiskFileSize = d.size;
  s.DiskChecksum = d.checksum;
}

bool SaveSourceToFile(SourceFile& source, const QString& fileName, std::string_view editorText,
                      const QString& codeFileExtensions, const OptionsSettings& settings,
                      const EditorSnapshot& editor, SaveReport& report) {
  report = SaveReport{};
  // The block is built with the new name and code flag; both go back when the write fails.
  const QString oldName = source.FileName;
  const int oldIsCode = source.IsCode;
  source.FileName = fileName;
  source.IsCode = IsSourceFileName(fileName, codeFileExtensions);
  const SettingsOutput block = SaveSourceSettings(source, source.IsCode, false, settings, editor);
  const std::string bytes = ComposeSourceFile(source, editorText, block.block);
  std::string reason;
  if (!os::writeFileAtomic(fileName.toStdString(), bytes, &reason)) {
    source.FileName = oldName;
    source.IsCode = oldIsCode;
    report.error = QString::fromStdString(reason);
    return false;
  }
  // From here the source is on disk, so a side file that fails is only reported and the result
  // stays true.
  report.sideFilePath = block.sideFilePath;
  WriteSideFile(block, &report.sideFileError);
  ApplyDiskState(source, DiskStateOf(fileName, bytes));
  return true;
}

bool SaveSideFileOnly(const SourceFile& source, const OptionsSettings& settings, const EditorSnapshot& editor,
                      QString* error) {
  // Without a name or in another mode there is no side file to write, which counts as success.
  if (source.FileName.isEmpty() || (settings.SaveSettingsMode != 1 && settings.SaveSettingsMode != 2)) return true;
  return WriteSideFile(SaveSourceSettings(source, source.IsCode, false, settings, editor), error);
}

}  // namespace tw::ide
