#include "findinfiles.h"

#include "folderwalk.h"
#include "sourcetext.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::ide {
namespace {

unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The walk over a file's bytes, read block by block. Only the current line is kept (while
// its text can still become a hit line) and the byte before the position, so that memory
// does not grow with the file.
class FileSearch {
 public:
  FileSearch(int fd, const QString& path, const std::string& word, const GrepOptions& options,
             const GrepCallbacks& callbacks)
      : fd_(fd), path_(path), word_(word), options_(options), callbacks_(callbacks) {
    if (!options_.caseSensitive)
      for (char& c : word_) c = char(foldAscii((unsigned char)c));
    // The bytes at which the walk does more than pass on: a possible match, a break, the
    // start of a comment or string, and (while they are still counted) control bytes.
    for (int c = 0; c < 256; ++c) {
      const bool first = !word_.empty() && (unsigned char)word_[0] == (options_.caseSensitive ? c : foldAscii((unsigned char)c));
      const bool syntax = (options_.noComments && (c == ';' || c == '"' || c == '~')) ||
                          (options_.noStrings && (c == '"' || c == '~'));
      stopLate_[size_t(c)] = first || c == '\r' || c == '\n' || syntax;
      stopEarly_[size_t(c)] = stopLate_[size_t(c)] || (c < 32 && c != '\t');
    }
    breaksInline_ = !word_.empty() && word_[0] != '\r' && word_[0] != '\n';
  }

  bool run() {
    const MarkInfo mark = markAtStart();
    cur_ = lineStart_ = std::uint64_t(mark.length);
    base_ = 0;
    std::uint64_t nextFlush = kGrepFlushBytes;
    while (have(1)) {
      if (cur_ - std::uint64_t(mark.length) >= nextFlush) {
        nextFlush += kGrepFlushBytes;
        if (callbacks_.flush) callbacks_.flush();
        if (callbacks_.aborted && callbacks_.aborted()) return true;
      }
      if (inString_ == 0) {
        // Pass the plain bytes of the buffer in one tight loop, and the line breaks between
        // them up to the next flush.
        const auto& stop = control_ <= 10 ? stopEarly_ : stopLate_;
        const char* data = buffer_.data();
        const char* p = data + size_t(cur_ - base_);
        const char* end = data + buffer_.size();
        const std::uint64_t flushAt = nextFlush + std::uint64_t(mark.length);
        const char* limit = flushAt <= base_ ? data : flushAt - base_ >= buffer_.size() ? end : data + size_t(flushAt - base_);
        for (;;) {
          while (p < end && !stop[(unsigned char)*p]) ++p;
          if (p >= limit || !breaksInline_) break;
          if (*p == '\n') ++p;
          else if (*p == '\r' && p + 1 < end) p += p[1] == '\n' ? 2 : 1;
          else break;
          ++line_;
          lineStart_ = base_ + std::uint64_t(p - data);
          escaped_ = false;
        }
        cur_ = base_ + std::uint64_t(p - data);
        if (p == end) continue;
      }
      // A hit line ends at its line's end; a word that begins with a line break matches
      // there again, so that place gets no second hit (the walk would never end).
      if (cur_ != hitEnd_ && matchHere()) {
        if (control_ > 10) {
          GrepRow r;
          r.path = path_;
          r.line = line_;
          r.binary = true;
          r.offset = std::int64_t(cur_ - std::uint64_t(mark.length));
          addRow(r);
          ++cur_;
        } else {
          skipToLineEnd();
          GrepRow r;
          r.path = path_;
          r.line = line_;
          for (std::uint64_t i = lineStart_; i < cur_; ++i) {
            const char c = at(i);
            if (c == '\t') r.text += "  ";
            else r.text += c;
          }
          addRow(r);
          hitEnd_ = cur_;
        }
        continue;
      }
      const char c = at(cur_);
      if (inString_ != 0 && !isBreak(c)) {
        if (escaped_) escaped_ = false;
        else if (inString_ == 2 && c == '\\') escaped_ = true;
        else if (c == '"') inString_ = 0;
        if ((unsigned char)c < 32 && c != '\t') ++control_;
        ++cur_;
        continue;
      }
      if (control_ < 10 && options_.noComments && c == ';') {
        skipToLineEnd();
      } else if (control_ < 10 && options_.noStrings && c == '"') {
        ++cur_;
        while (have(1) && at(cur_) != '"' && !isBreak(at(cur_))) ++cur_;
        if (have(1) && at(cur_) == '"') ++cur_;
      } else if (options_.noStrings && c == '~' && have(2) && at(cur_ + 1) == '"') {
        cur_ += 2;
        while (have(1)) {
          const char s = at(cur_);
          if (isBreak(s)) break;
          ++cur_;
          if (s == '"') break;
          // The escaped byte is taken along, but never a line break: the string ends there.
          if (s == '\\' && have(1) && !isBreak(at(cur_))) ++cur_;
        }
      } else if (control_ < 10 && options_.noComments && c == '"') {
        // Strings are followed (their matches still count), so that a ";" inside is no comment.
        inString_ = 1;
        ++cur_;
      } else if (control_ < 10 && options_.noComments && c == '~' && have(2) && at(cur_ + 1) == '"') {
        inString_ = 2;
        cur_ += 2;
      } else if (c == '\r') {
        ++cur_;
        if (have(1) && at(cur_) == '\n') ++cur_;
        newLine();
      } else if (c == '\n') {
        ++cur_;
        newLine();
      } else {
        if ((unsigned char)c < 32 && c != '\t') ++control_;
        ++cur_;
      }
    }
    return false;
  }

 private:
  static bool isBreak(char c) { return c == '\r' || c == '\n'; }

  char at(std::uint64_t position) const { return buffer_[size_t(position - base_)]; }

  // n bytes from the position are in the buffer (reading on when needed); false at the end.
  bool have(std::uint64_t n) {
    while (cur_ + n > base_ + buffer_.size()) {
      if (end_) return false;
      fill();
    }
    return true;
  }

  void fill() {
    // Hit lines need their text from the line start while fewer than 11 control bytes were
    // seen; otherwise only the byte before the position (whole words) is kept.
    std::uint64_t keep = control_ <= 10 ? lineStart_ : (cur_ > 0 ? cur_ - 1 : 0);
    if (keep < base_) keep = base_;
    buffer_.erase(0, size_t(keep - base_));
    base_ = keep;
    const size_t old = buffer_.size();
    buffer_.resize(old + kGrepBlockBytes);
    ssize_t n;
    do n = ::read(fd_, buffer_.data() + old, kGrepBlockBytes);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {  // a read error ends the file like its end: the rows so far stay
      end_ = true;
      n = 0;
    }
    buffer_.resize(old + size_t(n));
  }

  MarkInfo markAtStart() {
    cur_ = 0;
    have(4);
    const std::string_view head(buffer_.data(), std::min<size_t>(buffer_.size(), 4));
    return DetectByteOrderMark(head);
  }

  bool isIdentifier(char c) const { return options_.identifierBytes[(unsigned char)c]; }

  unsigned char folded(char c) const {
    return options_.caseSensitive ? (unsigned char)c : foldAscii((unsigned char)c);
  }

  bool matchHere() {
    const std::uint64_t n = word_.size();
    // Most places are no match by their first or second byte: decided without reading on.
    const std::uint64_t inBuffer = base_ + buffer_.size() - cur_;
    if (inBuffer > 0 && folded(at(cur_)) != (unsigned char)word_[0]) return false;
    if (n > 1 && inBuffer > 1 && folded(at(cur_ + 1)) != (unsigned char)word_[1]) return false;
    if (!have(n)) return false;
    if (options_.caseSensitive) {
      for (std::uint64_t i = 0; i < n; ++i)
        if (at(cur_ + i) != word_[size_t(i)]) return false;
    } else {
      for (std::uint64_t i = 0; i < n; ++i)
        if (char(foldAscii((unsigned char)at(cur_ + i))) != word_[size_t(i)]) return false;
    }
    if (options_.wholeWord) {
      if (cur_ > lineStart_ && isIdentifier(at(cur_ - 1))) return false;
      if (have(n + 1) && isIdentifier(at(cur_ + n))) return false;
    }
    return true;
  }

  void skipToLineEnd() {
    while (have(1) && !isBreak(at(cur_))) ++cur_;
  }

  void newLine() {
    ++line_;
    lineStart_ = cur_;
    inString_ = 0;
    escaped_ = false;
  }

  void addRow(const GrepRow& r) {
    if (callbacks_.row) callbacks_.row(r);
  }

  int fd_;
  const QString& path_;
  std::string word_;
  const GrepOptions& options_;
  const GrepCallbacks& callbacks_;
  std::string buffer_;
  std::uint64_t base_ = 0;  // the file offset of buffer_[0]
  std::uint64_t cur_ = 0;
  std::uint64_t lineStart_ = 0;
  std::int64_t line_ = 1;
  int control_ = 0;
  std::array<bool, 256> stopEarly_{}, stopLate_{};
  std::uint64_t hitEnd_ = ~std::uint64_t(0);
  bool breaksInline_ = false;  // line breaks can be passed in the tight loop (no match begins there)  // where the last hit line ended
  int inString_ = 0;  // 1 in "...", 2 in ~"..." (followed only for comments)
  bool escaped_ = false;
  bool end_ = false;
};

}  // namespace

bool SearchFile(const QString& path, const std::string& word, const GrepOptions& options,
                const GrepCallbacks& callbacks) {
  if (word.empty()) return false;
  // Without blocking: a FIFO or a device opens at once and is then passed over.
  const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  FileSearch search(fd, path, word, options, callbacks);
  const bool aborted = search.run();
  ::close(fd);
  return aborted;
}

bool SearchFolder(const QString& folder, const std::string& word, const QString& patterns, const GrepOptions& options,
                  const GrepCallbacks& callbacks) {
  const QString root = folder.endsWith('/') ? folder : folder + '/';
  // A list of blank fields only names every file.
  QString list = patterns;
  if (QString(list).remove(',').trimmed().isEmpty()) list = QStringLiteral("*.*");
  const auto aborted = [&] { return callbacks.aborted && callbacks.aborted(); };
  const bool completed = WalkFolderFiles(
      root, QString(), {options.recurse, list, true},
      [&] {
        if (callbacks.flush) callbacks.flush();
        return !aborted();
      },
      [&](const QString& relative) {
        if (callbacks.file) callbacks.file(relative);
        return !SearchFile(root + relative, word, options, callbacks);
      });
  return !completed || aborted();
}

}  // namespace tw::ide
