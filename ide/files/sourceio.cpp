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
      out.encoding = 1;
      if (!DecodeWideContent(mark.mark, content, out.text)) out.route = ContentRoute::Malformed;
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
  out.text.assign(content);
  return out;
}

std::string LoadSourceText(SourceFile& record, std::string_view content, int reloadMode,
                           const OptionsSettings& settings, ReadState& state) {
  if (reloadMode == 0) record.NewLineType = DetectNewlineType(content);
  std::string text = NormalizeNewlines(content, 0);
  text.resize(ReadSourceSettings(record, text, reloadMode, settings, state));
  return text;
}

std::string ComposeSourceFile(const SourceFile& source, std::string_view editorText, const std::string& block) {
  std::string out = source.Parser.Encoding ? "\xEF\xBB\xBF" : "";
  out += NormalizeNewlines(editorText, source.NewLineType);
  out += block;
  return out;
}

std::string ComposeSourceCopy(const SourceFile& source, std::string_view editorText, const OptionsSettings& settings,
                              const EditorSnapshot& editor) {
  std::string out = source.Parser.Encoding ? "\xEF\xBB\xBF" : "";
  out += NormalizeNewlines(editorText, 0);
  out += SaveSourceSettings(source, source.IsCode, true, settings, editor).block;
  return out;
}

DiskState DiskStateOf(const QString& path, std::string_view bytes) {
  DiskState d;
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
  report.sideFilePath = block.sideFilePath;
  WriteSideFile(block, &report.sideFileError);
  ApplyDiskState(source, DiskStateOf(fileName, bytes));
  return true;
}

bool SaveSideFileOnly(const SourceFile& source, const OptionsSettings& settings, const EditorSnapshot& editor,
                      QString* error) {
  if (source.FileName.isEmpty() || (settings.SaveSettingsMode != 1 && settings.SaveSettingsMode != 2)) return true;
  return WriteSideFile(SaveSourceSettings(source, source.IsCode, false, settings, editor), error);
}

}  // namespace tw::ide
