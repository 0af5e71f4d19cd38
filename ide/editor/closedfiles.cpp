/*
 * Gives a source that is not open in an editor the same kind of scan result an open one has, with
 * the members of its structures and interfaces kept in the items. ScanFileForItems hands the
 * file's bytes to ScanBytesForItems, which turns them into UTF-8, scans the lines, builds the
 * index and then reads each indexed body. FindBodyEnd bounds a body and the two Collect functions
 * split it into member lines. An item's StringData then holds its original first line, followed by
 * one member per line. The Collect functions work on a plain byte range, so the completion also
 * runs them on the text of an open document.
 */
#include "keywords.h"
#include "scancontext.h"
#include "scanreaders.h"

#include <QFile>
#include <QStringDecoder>
#include <cstring>
#include <optional>

namespace tw::ide {

// Walks the items after the declaration while line moves along with them, so on success line
// belongs to the returned end keyword. On null it is merely where the walk stopped and must not be
// used.
SourceItem* FindBodyEnd(ParserData& data, SourceItem* item, int kind, int& line) {
  const int endId = kind == ItemStructure ? Keyword_EndStructure : Keyword_EndInterface;
  line = item->SortedLine;
  for (SourceItem* x = NextItem(data, line, item); x; x = NextItem(data, line, x)) {
    if (x->Type == ItemKeyword && x->NumericData == endId) return x;
    // A block left open ends where the next declaration starts.
    if (x->Type == ItemProcedure || x->Type == ItemEndProcedure || x->Type == ItemMacro || x->Type == ItemModule ||
        x->Type == ItemEndModule || x->Type == ItemDeclareModule || x->Type == ItemEndDeclareModule ||
        x->Type == ItemStructure || x->Type == ItemInterface)
      return nullptr;
  }
  return nullptr;
}

namespace {

void skipBlanks(const char*& p, const char* e) {
  while (p < e && IsBlank(*p)) ++p;
}

// The comparison is exact, so callers pass the word already in upper case. Structure bodies also
// count the union keywords as directives, because those lines name no field.
bool isDirective(const std::string& upper, bool structure) {
  static const char* const directives[] = {"COMPILERIF", "COMPILERELSEIF", "COMPILERELSE", "COMPILERENDIF",
                                           "COMPILERSELECT", "COMPILERCASE", "COMPILERDEFAULT", "COMPILERENDSELECT"};
  for (const char* d : directives)
    if (upper == d) return structure || upper != "COMPILERELSEIF";
  return structure && (upper == "STRUCTUREUNION" || upper == "ENDSTRUCTUREUNION");
}

// Skips a literal at p within [p, e); false when a line break or the end comes first.
bool skipLiteralIn(const char*& p, const char* e) {
  // On entry p stands on the opening quote or on the tilde of an escaped string, which opens with
  // two bytes.
  const bool escaped = *p == '~';
  p += escaped ? 2 : 1;
  // p has already moved past the opening, so p[-1] is the quote that must also close the literal.
  const char q = escaped ? '"' : p[-1];
  while (p < e && *p != q && *p != '\r' && *p != '\n') {
    // In an escaped string the backslash takes the next byte with it: ~"a\"b" ends at the last
    // quote, not at the middle one. A line break is not taken, so the literal cannot run into the
    // next line.
    if (escaped && *p == '\\' && p + 1 < e && p[1] != '\r' && p[1] != '\n') ++p;
    ++p;
  }
  if (p < e && *p == q) {
    ++p;
    return true;
  }
  return false;
}

// Takes CR, LF or the pair CR LF as one break and does nothing elsewhere.
void stepLineBreak(const char*& p, const char* e) {
  if (p < e && *p == '\r') ++p;
  if (p < e && *p == '\n') ++p;
}

}  // namespace

// A method is a name, an optional type suffix and a parenthesised list. Words without a list are
// passed over, and a list that never closes adds nothing.
void CollectInterfaceMethods(const char* text, std::size_t length, std::vector<std::string>& methods) {
  const char* p = text;
  const char* e = text + length;
  // LineContinues judges a line from its start, so this has to move with each line break passed,
  // also inside a parameter list.
  const char* lineStart = text;
  while (p < e) {
    if (*p == '\r' || *p == '\n') {
      stepLineBreak(p, e);
      lineStart = p;
      continue;
    }
    if (*p == ';') {
      while (p < e && *p != '\r' && *p != '\n') ++p;
      continue;
    }
    if (!IsIdentByte(*p)) {
      ++p;
      continue;
    }
    const char* word = p;
    while (p < e && IsIdentByte(*p)) ++p;
    if (p < e && *p == '$') ++p;
    const std::string upper = UpperAscii(std::string_view(word, std::size_t(p - word)));
    skipBlanks(p, e);
    // The type suffix may be qualified, as in Get.Geo::Point(x); it is passed over here but stays
    // in the stored text, which is cut from word onwards.
    if (p < e && *p == '.') {
      ++p;
      skipBlanks(p, e);
      while (p < e && IsIdentByte(*p)) ++p;
      skipBlanks(p, e);
      if (p + 1 < e && p[0] == ':' && p[1] == ':') {
        p += 2;
        while (p < e && IsIdentByte(*p)) ++p;
        skipBlanks(p, e);
      }
    }
    // The rest of a directive line is dropped, since a call in its condition would otherwise look
    // like a method.
    if (isDirective(upper, false)) {
      while (p < e && *p != '\r' && *p != '\n') ++p;
      continue;
    }
    if (p >= e || *p != '(') continue;
    int depth = 0;
    bool closed = false;
    while (p < e) {
      const char c = *p;
      if (c == '(') ++depth, ++p;
      else if (c == ')') {
        ++p;
        if (--depth == 0) {
          closed = true;
          break;
        }
      } else if (c == '"' || c == '\'' || (c == '~' && p + 1 < e && p[1] == '"')) {
        // Brackets inside a literal must not count towards depth. A literal cut off by the line
        // end gives up the whole declaration.
        if (!skipLiteralIn(p, e)) break;
      } else if (c == '\r' || c == '\n' || c == ';') {
        // A list may go on over several lines. When the line does not continue, closed stays false
        // and the next round of the outer loop starts from the break or comment.
        if (!LineContinues(lineStart, p)) break;
        while (p < e && *p != '\r' && *p != '\n') ++p;
        stepLineBreak(p, e);
        lineStart = p;
      } else {
        ++p;
      }
    }
    if (closed) {
      std::string m = NormalizeDeclarationText(std::string_view(word, std::size_t(p - word)));
      while (!m.empty() && m.back() == ' ') m.pop_back();
      while (!m.empty() && m.front() == ' ') m.erase(0, 1);
      methods.push_back(m);
    }
  }
}

// Reads the body from just after the structure's declaration. Each field becomes its text without
// blanks, with a container word and one blank in front where it has one.
void CollectStructureFields(const char* text, std::size_t length, std::vector<std::string>& fields) {
  const char* p = text;
  const char* e = text + length;
  skipBlanks(p, e);
  // The rest of the declaration line may hold an align part. The sixth byte must end the word, so
  // a field called alignment is still read as a field.
  if (e - p >= 6 && EqualsNoCase(std::string_view(p, 5), "align") && !IsIdentByte(p[5])) {
    p += 5;
    while (p < e) {
      const char c = *p;
      if (c == ';') {
        // Asked before p leaves the comment, because the answer concerns the line being left.
        const bool goesOn = LineContinues(text, p);
        while (p < e && *p != '\r' && *p != '\n') ++p;
        stepLineBreak(p, e);
        if (!goesOn) break;
      } else if (c == '"' || c == '\'' || (c == '~' && p + 1 < e && p[1] == '"')) {
        if (!skipLiteralIn(p, e)) break;
      } else if (c == ':') {
        break;
      } else if (c == '\r' || c == '\n') {
        const bool goesOn = LineContinues(text, p);
        stepLineBreak(p, e);
        if (!goesOn) break;
      } else {
        ++p;
      }
    }
  }
  // Needs the word, a blank and at least one byte more, so a name that merely starts with list is
  // no container.
  auto keywordWithBlank = [&](const char* word, std::size_t n) {
    return std::size_t(e - p) >= n + 2 && EqualsNoCase(std::string_view(p, n), word) && IsBlank(p[n]);
  };
  while (p < e) {
    if (*p == ';') {
      while (p < e && *p != '\r' && *p != '\n') ++p;
      continue;
    }
    if (!IsIdentByte(*p) && *p != '*') {
      ++p;
      continue;
    }
    std::string prefix;
    const char* start = p;
    static const std::pair<const char*, const char*> containers[] = {{"array", "Array "}, {"list", "List "}, {"map", "Map "}};
    for (const auto& [word, shown] : containers) {
      const std::size_t n = std::strlen(word);
      if (!keywordWithBlank(word, n)) continue;
      const char* q = p + n;
      skipBlanks(q, e);
      // A dot after the blanks means the word itself is the field name: "List .l" becomes the
      // field List.l, while "List Names.s()" starts at Names with the prefix "List ".
      if (q < e && *q != '.') {
        prefix = shown;
        p = q;
        start = q;
      }
      break;
    }
    if (p < e && *p == '*') {
      ++p;
      skipBlanks(p, e);
    }
    while (p < e && IsIdentByte(*p)) ++p;
    if (p < e && *p == '$') ++p;
    skipBlanks(p, e);
    if (p < e && *p == '.') {
      ++p;
      skipBlanks(p, e);
      while (p < e && IsIdentByte(*p)) ++p;
      skipBlanks(p, e);
      if (e - p >= 3 && p[0] == ':' && p[1] == ':') {
        p += 2;
        while (p < e && IsIdentByte(*p)) ++p;
        skipBlanks(p, e);
      }
    }
    // Passes a balanced bracket group, but stops at a line break, colon or comment even when still
    // open, so an unfinished bracket does not swallow the fields below it. Character literals are
    // stepped over, as they may hold a bracket.
    auto group = [&](char open, char close) {
      int depth = 0;
      while (p < e) {
        const char c = *p;
        if (c == '\r' || c == '\n' || c == ':' || c == ';') break;
        if (c == '\'') {
          ++p;
          while (p < e && *p != '\'') ++p;
          if (p < e) ++p;
          continue;
        }
        ++p;
        if (c == open) ++depth;
        else if (c == close && --depth == 0) break;
      }
    };
    // A fixed length can be followed by an array size: Name.s{16}[4] is kept whole as one field.
    if (p < e && *p == '{') {
      group('{', '}');
      skipBlanks(p, e);
    }
    if (p < e && *p == '[') group('[', ']');
    else if (p < e && *p == '(') group('(', ')');
    std::string decl;
    for (const char* q = start; q < p; ++q)
      if (!IsBlank(*q)) decl += *q;
    const std::string upper = UpperAscii(decl);
    if (decl.empty() || decl == "*" || isDirective(upper, true)) {
      if (p == start) ++p;  // never stand still
      while (p < e && *p != '\r' && *p != '\n') {
        const char c = *p;
        // A single colon ends the statement, while both halves of a double colon are passed as
        // part of a qualified name. A field after "CompilerIf x :" is therefore still found.
        if (c == ':' && !(p + 1 < e && p[1] == ':') && !(p > text && p[-1] == ':')) break;
        if (c == ';') {
          while (p < e && *p != '\r' && *p != '\n') ++p;
          break;
        }
        if (c == '"' || c == '\'' || (c == '~' && p + 1 < e && p[1] == '"')) {
          // The result does not matter here: after an open literal p stands at the line break or
          // the end, where the loop stops anyway.
          skipLiteralIn(p, e);
          continue;
        }
        ++p;
      }
      continue;
    }
    fields.push_back(prefix + decl);
  }
}

// Replaces whatever data held before. The return value is 0 on each path, so the outcome has to be
// read from data.
int ScanBytesForItems(std::string bytes, ParserData& data) {
  FreeParserData(data);
  data.Encoding = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    data.Encoding = 1;
    bytes.erase(0, 3);
  } else if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    // UTF-16 or UTF-32: scanned as its UTF-8 form.
    std::optional<QStringConverter::Encoding> enc = QStringConverter::encodingForData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (enc) {
      QStringDecoder dec(*enc, QStringDecoder::Flag::Default);
      const QString s = dec.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
      QString t = s;
      if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
      bytes = t.toUtf8().toStdString();
      data.Encoding = 1;
    }
  }
  if (bytes.empty()) return 0;
  // Byte offset of each line, indexed by the items' line numbers. "a\r\nb\n" gives 0, 3 and 5: the
  // pair is one break, and a final break opens an empty last line.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      starts.push_back(i + 1);
    } else if (bytes[i] == '\n') {
      starts.push_back(i + 1);
    }
  }
  const int count = int(starts.size());
  if (!AllocateLineArray(data, count, 0)) return 0;
  ScanSourceLines(data, bytes.c_str(), bytes.size(), 0, count - 1, 0);
  BuildItemIndex(data, nullptr);
  for (int kind : {int(ItemStructure), int(ItemInterface)}) {
    for (auto& [key, m] : data.Modules)
      for (auto& [name, item] : m.Indexed[std::size_t(kind)]) {
        // Position counts from the start of its line, so the line's offset is added; the sum is
        // the first byte after the declaration.
        const std::size_t start = starts[std::size_t(item->SortedLine)] + std::size_t(item->Position + item->FullLength);
        const std::string& old = item->StringData.str();
        // Only the first line is kept, and as a copy, since StringData is replaced below. An item
        // without a found end keeps just this line.
        std::string content = old.substr(0, old.find('\n'));
        int l = item->SortedLine;
        SourceItem* end = FindBodyEnd(data, item, kind, l);
        if (end) {
          const std::size_t stop = starts[std::size_t(l)] + std::size_t(end->Position);
          if (stop > start) {
            std::vector<std::string> members;
            if (kind == ItemStructure) CollectStructureFields(bytes.data() + start, stop - start, members);
            else CollectInterfaceMethods(bytes.data() + start, stop - start, members);
            for (const std::string& mline : members) content += "\n" + mline;
          }
        }
        item->StringData = data.Store->Text(content);
      }
  }
  return 0;
}

// Data is freed before the file is opened, so an unreadable file leaves no items of an earlier
// scan behind.
int ScanFileForItems(const QString& fileName, ParserData& data) {
  FreeParserData(data);
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = f.readAll();
  return ScanBytesForItems(bytes.toStdString(), data);
}

}  // namespace tw::ide
