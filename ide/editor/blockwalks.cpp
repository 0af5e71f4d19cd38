/*
 * Walks the scanned items of a source to find which keywords belong together, and the text of a
 * line to pair braces. Two tables give, for a keyword id, the ids that may come next in its block
 * and those that may stand before it; other walks count depth by a fixed set of loop keywords. A
 * walk moves the caller's line and item together, so code that needs the start again keeps a copy.
 * Marks, jump targets and block selections are built from these walks.
 */
#include "blockwalks.h"

#include "encoding.h"
#include "keywords.h"
#include "lineprefix.h"
#include "scanner.h"
#include "texthelpers.h"

#include <QString>
#include <algorithm>

namespace tw::ide {

namespace {

// Slot 0 of a row is the number of ids after it, so {2, 7, 9} lists 7 and 9. An id outside the
// table gets {0}, no entries.
const std::vector<int>& row(const std::vector<std::vector<int>>& t, int id) {
  static const std::vector<int> empty{0};
  return id > 0 && std::size_t(id) < t.size() ? t[std::size_t(id)] : empty;
}
bool inRow(const std::vector<std::vector<int>>& t, int id, int k) {
  const std::vector<int>& r = row(t, id);
  for (int i = 1; i <= r[0]; ++i)
    if (r[std::size_t(i)] == k) return true;
  return false;
}
bool isKeyword(const SourceItem* it) { return it && it->Type == ItemKeyword; }
bool isTrueOpener(int id) { return HasBlockPartners(id) && !HasBlockOpeners(id); }
bool isTrueCloser(int id) { return HasBlockOpeners(id) && !HasBlockPartners(id); }
bool isMiddle(int id) { return HasBlockPartners(id) && HasBlockOpeners(id); }
bool isLoopStart(int id) {
  return id == Keyword_For || id == Keyword_ForEach || id == Keyword_Repeat || id == Keyword_While;
}
bool isLoopEnd(int id) { return id == Keyword_ForEver || id == Keyword_Next || id == Keyword_Until || id == Keyword_Wend; }

// Back from an ItemEndMacro to its ItemMacro; null when there is none.
SourceItem* macroStart(const ParserData& d, int& line, SourceItem* it) {
  SourceItem* x = PreviousItem(d, line, it);
  while (x && x->Type != ItemMacro) x = PreviousItem(d, line, x);
  return x;
}

// From an item back to the Procedure keyword of the procedure around it.
bool procedureKeyword(const ParserData& d, int& line, SourceItem*& item) {
  // Works on copies, so the caller's line and item stay as they were when nothing is found.
  int l = line;
  SourceItem* p = FindEnclosingProcedure(d, l, item);
  while (p && !(isKeyword(p) && p->NumericData == Keyword_Procedure)) p = PreviousItem(d, l, p);
  if (!p) return false;
  line = l, item = p;
  return true;
}

}  // namespace

bool IsCompilerKeyword(int id) { return id >= Keyword_CompilerCase && id <= Keyword_CompilerSelect; }
bool HasBlockPartners(int id) { return row(keywordTables().partners, id)[0] > 0; }
bool HasBlockOpeners(int id) { return row(keywordTables().openers, id)[0] > 0; }

// 1 with the next partner; 1 with no item when the start has none; 0 at the end of the text
// (no item) or at a block keyword that does not fit (that item).
int FindMatchingKeyword(const ParserData& d, int& line, SourceItem*& item) {
  if (!isKeyword(item) || !HasBlockPartners(item->NumericData)) {
    item = nullptr;
    return 1;
  }
  const auto& partners = keywordTables().partners;
  // current is the keyword whose partner is sought now, stack the ones waiting outside it. In For,
  // For, Next, Next, with Next listed as partner of For, the inner For pushes the outer one, the
  // first Next pops it, and the second meets an empty stack and is the result.
  int current = item->NumericData;
  std::vector<int> stack;
  for (;;) {
    item = NextItem(d, line, item);
    if (!item) return 0;
    if (item->Type != ItemKeyword) continue;
    const int k = item->NumericData;
    // In a compiler block ordinary keywords are passed over, so a branch may hold half of an
    // ordinary block without a mismatch. The reverse does not hold: an ordinary block takes a
    // nested compiler block on the stack.
    if (IsCompilerKeyword(current) && !IsCompilerKeyword(k)) continue;
    if (inRow(partners, current, k)) {
      if (stack.empty()) return 1;
      // A closer ends the nested block and brings back the waiting keyword; a middle keyword
      // becomes current, since its own row says what may follow it.
      if (!HasBlockPartners(k)) current = stack.back(), stack.pop_back();
      else current = k;
    } else if (HasBlockOpeners(k)) {
      return 0;
    } else if (HasBlockPartners(k)) {
      stack.push_back(current);
      current = k;
    }
  }
}

// The mirror image: 1 with the keyword before in the block; 1 with no item when the start is
// no middle keyword or closer; 0 with the mismatch, or with no item at the start of the text.
int FindPreviousBlockKeyword(const ParserData& d, int& line, SourceItem*& item) {
  if (!isKeyword(item) || !HasBlockOpeners(item->NumericData)) {
    item = nullptr;
    return 1;
  }
  const auto& openers = keywordTables().openers;
  int current = item->NumericData;
  std::vector<int> stack;
  for (;;) {
    item = PreviousItem(d, line, item);
    if (!item) return 0;
    if (item->Type != ItemKeyword) continue;
    const int k = item->NumericData;
    if (IsCompilerKeyword(current) && !IsCompilerKeyword(k)) continue;
    if (inRow(openers, current, k)) {
      if (stack.empty()) return 1;
      // Going back, a nested block is finished at its opener, so the pop happens there and not at
      // a closer.
      if (!HasBlockOpeners(k)) current = stack.back(), stack.pop_back();
      else current = k;
    } else if (HasBlockPartners(k)) {
      return 0;
    } else if (HasBlockOpeners(k)) {
      stack.push_back(current);
      current = k;
    }
  }
}

// 1 with the keyword that opens or continues the block around the place; 0 with no item.
int FindBlockOpener(const ParserData& d, int& line, SourceItem*& item, bool examineStart) {
  // With examineStart false the walk begins one item earlier, so a caller standing on an opener
  // gets the next block outwards and not the same one again.
  if (!examineStart && item) item = PreviousItem(d, line, item);
  int depth = 1;
  for (; item; item = PreviousItem(d, line, item)) {
    if (item->Type != ItemKeyword) continue;
    const int k = item->NumericData;
    // depth is 1 in the block sought. A closer adds a level that its opener takes off again;
    // middle keywords of such inner blocks are passed over.
    if (isTrueCloser(k)) ++depth;
    else if (isMiddle(k) && depth == 1) return 1;
    else if (isTrueOpener(k)) {
      if (depth == 1) return 1;
      --depth;
    }
  }
  return 0;
}

// 1 with the opening keyword of the innermost loop around the item; 0 with no item.
int FindEnclosingLoop(const ParserData& d, int& line, SourceItem*& item) {
  // The loop's own closing keyword would be counted as that of a nested loop, so the walk starts
  // before it.
  if (isKeyword(item) && isLoopEnd(item->NumericData)) item = PreviousItem(d, line, item);
  int depth = 1;
  while (item) {
    switch (item->Type) {
      case ItemKeyword: {
        const int k = item->NumericData;
        if (isLoopStart(k)) {
          if (depth == 1) return 1;
          --depth;
        } else if (isLoopEnd(k)) {
          ++depth;
        }
        break;
      }
      case ItemEndMacro:
        // A macro that ends before the start is jumped over, as its loop keywords are not part of
        // this nesting. From inside a macro the walk meets ItemMacro instead and gives up.
        item = macroStart(d, line, item);
        if (!item) return 0;
        break;
      case ItemProcedure: case ItemMacro: case ItemDeclareModule: case ItemEndProcedure:
      case ItemEndDeclareModule: case ItemModule: case ItemEndModule:
        item = nullptr;
        return 0;
      default:
        break;
    }
    item = PreviousItem(d, line, item);
  }
  return 0;
}

// Lists the ProcedureReturn keywords of a procedure, or the Break and Continue keywords of a loop,
// in text order. A closing keyword is first led back to its opening one; other keywords give an
// empty list.
int CollectBlockExits(const ParserData& d, SourceItem* item, int line, std::vector<BlockItem>& exits) {
  exits.clear();
  if (!isKeyword(item)) return 0;
  const int id = item->NumericData;
  bool loopMode = false;
  if (id == Keyword_EndProcedure) {
    if (!procedureKeyword(d, line, item)) return 0;
  } else if (id == Keyword_Procedure) {
  } else if (isLoopEnd(id)) {
    if (!FindEnclosingLoop(d, line, item)) return 0;
    loopMode = true;
  } else if (isLoopStart(id)) {
    loopMode = true;
  } else {
    return 0;
  }
  // The opening keyword itself raises depth to 1. In For, For, Break, Next, Break, Next the first
  // Break is at depth 2 and left out, the second is listed, and the last Next ends the walk.
  int depth = 0;
  for (SourceItem* it = item; it; it = NextItem(d, line, it)) {
    if (it->Type == ItemMacro) {
      while (it && it->Type != ItemEndMacro) it = NextItem(d, line, it);
      if (!it) break;
      continue;
    }
    if (it->Type == ItemEndMacro || it->Type == ItemEndProcedure) break;
    if (it->Type != ItemKeyword) continue;
    const int k = it->NumericData;
    if (isLoopStart(k)) {
      ++depth;
    } else if (isLoopEnd(k)) {
      if (loopMode && depth == 1) break;
      --depth;
    } else if (loopMode && depth == 1 && (k == Keyword_Break || k == Keyword_Continue)) {
      exits.push_back({line, it});
    } else if (!loopMode && k == Keyword_ProcedureReturn) {
      exits.push_back({line, it});
    }
  }
  return int(exits.size());
}

KeywordMarks CollectKeywordMatches(const ParserData& d, int line, SourceItem* word) {
  KeywordMarks m;
  if (!isKeyword(word)) return m;
  BlockItem start{line, word};
  const int id = word->NumericData;
  if (id == Keyword_ProcedureReturn || id == Keyword_Break || id == Keyword_Continue) {
    int l = line;
    SourceItem* it = word;
    const bool found = id == Keyword_ProcedureReturn ? procedureKeyword(d, l, it) : FindEnclosingLoop(d, l, it) == 1;
    if (found) {
      m.isGood = true;
      m.good.push_back({l, it});
      start = {l, it};
    } else {
      m.isBad = true;
    }
  }
  for (int direction = 0; direction < 2; ++direction) {
    int l = start.line;
    SourceItem* it = start.item;
    for (;;) {
      const int r = direction == 0 ? FindPreviousBlockKeyword(d, l, it) : FindMatchingKeyword(d, l, it);
      if (r == 1 && it) {
        m.isGood = true;
        m.good.push_back({l, it});
        continue;
      }
      // 0 means a block that does not fit or close, which is bad even at the end of the text,
      // where there is no item to list. 1 without an item is the regular end.
      if (r == 0) {
        m.isBad = true;
        if (it) m.bad.push_back({l, it});
      }
      break;
    }
  }
  std::vector<BlockItem> exits;
  CollectBlockExits(d, start.item, start.line, exits);
  for (const BlockItem& e : exits)
    if (e.item != word) m.isGood = true, m.good.push_back(e);
  return m;
}

// Repeated jumps go round a block: a loop start or Procedure leads to its first exit, an exit to
// the next one, the last exit to the partner of the opening keyword, and a closer back to the
// opener. Without exits the next partner is the target.
BlockItem FindJumpTarget(const ParserData& d, int line, SourceItem* word, int wordEnd) {
  if (!isKeyword(word)) return {};
  const int id = word->NumericData;
  BlockItem from{line, word};
  std::vector<BlockItem> exits;
  if (isLoopStart(id) || id == Keyword_Procedure) {
    if (CollectBlockExits(d, word, line, exits)) return exits.front();
  } else if (id == Keyword_Break || id == Keyword_Continue || id == Keyword_ProcedureReturn) {
    int l = line;
    SourceItem* it = word;
    const bool found = id == Keyword_ProcedureReturn ? procedureKeyword(d, l, it) : FindEnclosingLoop(d, l, it) == 1;
    if (!found) return {};
    CollectBlockExits(d, it, l, exits);
    for (const BlockItem& e : exits)
      if (e.line > line || (e.line == line && e.item->Position > wordEnd)) return e;
    from = {l, it};
  }
  int l = from.line;
  SourceItem* it = from.item;
  if (FindMatchingKeyword(d, l, it) == 1 && it) return {l, it};
  // Nothing fitting follows, so go back: last becomes the earliest keyword that can be reached,
  // the opener in a whole block, and stays empty if there is none.
  BlockItem last{};
  l = from.line, it = from.item;
  while (FindPreviousBlockKeyword(d, l, it) == 1 && it) last = {l, it};
  return last;
}

int LineOfPosition(EditorDocument& doc, std::intptr_t position) {
  int lo = 0, hi = doc.LineCount() - 1;
  while (lo < hi) {
    // Rounded up so that lo = mid makes progress: with lo 3 and hi 4, rounding down would give 3
    // again and the loop would not end.
    const int mid = (lo + hi + 1) / 2;
    if (doc.PositionFromLine(mid) <= position) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

namespace {

// The keyword's column, or its line start when only blanks stand before it.
std::intptr_t keywordStart(EditorDocument& doc, const BlockItem& b) {
  const QByteArray bytes = doc.LineBytes(b.line);
  bool blanks = true;
  for (int i = 0; i < b.item->Position && i < bytes.size(); ++i)
    if (bytes[i] != ' ' && bytes[i] != '\t') blanks = false;
  return doc.PositionFromLine(b.line) + (blanks ? 0 : b.item->Position);
}
std::intptr_t statementEnd(EditorDocument& doc, const BlockItem& b) {
  int line = b.line;
  const int column = StatementEndColumn(doc, b.item->Position, b.item->Length, line);
  return doc.PositionFromLine(line) + column;
}

}  // namespace

std::vector<PositionRange> BuildBlockSelections(const ParserData& d, EditorDocument& doc, std::intptr_t start,
                                                std::intptr_t end) {
  std::vector<PositionRange> h{{start, end}};
  auto add = [&](std::intptr_t a, std::intptr_t b) {
    if (h.back() != PositionRange{a, b}) h.emplace_back(a, b);
  };
  int line = LineOfPosition(doc, start);
  SourceItem* item = FindLastItemBefore(d, line, int(start - doc.PositionFromLine(line)));
  bool examine = true;
  while (item && FindBlockOpener(d, line, item, examine) == 1) {
    examine = false;
    BlockItem o{line, item};
    int cl = line;
    SourceItem* c = item;
    // An opener without a fitting partner adds no range; item still stands on it, so the next
    // round looks further out.
    if (FindMatchingKeyword(d, cl, c) != 1 || !c) continue;
    add(statementEnd(doc, o), keywordStart(doc, {cl, c}));
    // In a middle section the ranges are its inside, the section with its keyword, then the whole
    // block. line and item move to the opener, or the next round would stop at an earlier section
    // of the same block.
    if (isMiddle(o.item->NumericData)) {
      add(keywordStart(doc, o), keywordStart(doc, {cl, c}));
      while (!isTrueOpener(o.item->NumericData))
        if (FindPreviousBlockKeyword(d, o.line, o.item) != 1 || !o.item) return h;
      line = o.line, item = o.item;
    }
    while (c && isMiddle(c->NumericData))
      if (FindMatchingKeyword(d, cl, c) != 1) c = nullptr;
    if (c) add(keywordStart(doc, o), statementEnd(doc, {cl, c}));
  }
  return h;
}

// The partner is searched within the logical line, so a brace left open there is Unmatched
// whatever later lines hold.
BraceMatch FindBracePartner(EditorDocument& doc, bool isCode, std::intptr_t position) {
  auto isBrace = [](char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; };
  auto isOpen = [](QChar c) { return c == '(' || c == '[' || c == '{'; };
  auto partnerOf = [](QChar c) -> QChar {
    switch (c.unicode()) {
      case '(': return ')'; case ')': return '(';
      case '[': return ']'; case ']': return '[';
      case '{': return '}'; default: return '{';
    }
  };
  for (int retry = 0; retry < 2; ++retry) {
    const int line = LineOfPosition(doc, position);
    if (IsLongLine(doc, line)) return {};
    const std::intptr_t lineStart = doc.PositionFromLine(line);
    const std::intptr_t at = position > lineStart ? position - 1 : position;
    const QByteArray bytes = doc.LineBytes(line);
    const int col = int(at - lineStart);
    const char ch = col < bytes.size() ? bytes[col] : '\n';
    const bool inLiteral = ClassifyCharacters(bytes.constData(), std::size_t(std::min<int>(col, int(bytes.size())))) != PrefixCode;
    if (isBrace(ch) && !inLiteral) {
      int offset = 0;
      QString text = GetLogicalLineText(doc, isCode, line, &offset);
      // offset counts QString units but positions count bytes, so the encoded length of the part
      // before this line leads back to where the logical line starts.
      const std::intptr_t textStart = lineStart - EncodeEditorText(text.left(offset)).size();
      // The brace's index in text: with offset 10 and a two-byte é before the brace, col is 2 but
      // D is 11.
      const int D = offset + CountCodeUnits(bytes.left(col));
      auto bytePos = [&](int index) { return textStart + EncodeEditorText(text.left(index)).size(); };
      std::vector<QChar> stack{QChar(ch)};
      BraceMatch r;
      r.brace = at;
      const int n = int(text.size());
      if (isOpen(QChar(ch))) {
        for (int i = D + 1; i < n; ++i) {
          const QChar c = text[i];
          if (c == '"') {
            while (++i < n && text[i] != '"') {}
          } else if (c == '~' && i + 1 < n && text[i + 1] == '"') {
            // A backslash takes the next character with it here, so ~"a\")" ends at its last quote
            // and the bracket inside is not counted.
            for (i += 2; i < n && text[i] != '"'; ++i)
              if (text[i] == '\\') ++i;
          } else if (c == '\'') {
            while (++i < n && text[i] != '\'') {}
          } else if (c == ';') {
            while (i + 1 < n && text[i + 1] != '\n') ++i;
          } else if (isOpen(c)) {
            stack.push_back(c);
          } else if (c == ')' || c == ']' || c == '}') {
            // In ([) the stack holds ( and [ when ) comes; [ wants ], so this is a Mismatch.
            if (c != partnerOf(stack.back())) return r.state = BraceMatch::Mismatch, r.partner = bytePos(i), r;
            stack.pop_back();
            if (stack.empty()) return r.state = BraceMatch::Good, r.partner = bytePos(i), r;
          }
        }
      } else {
        // Literals and comments before the brace become blanks; then the walk goes back.
        QString before = text.left(D);
        // Read backwards, a quote does not tell whether it opens or closes a literal, so a pass
        // from the left settles that first. Each blank replaces one character, which keeps the
        // indexes valid for bytePos.
        int state = 0;  // 1 string, 2 escaped string, 3 character constant, 4 comment
        for (int i = 0; i < D; ++i) {
          const QChar c = before[i];
          if (c == '\n' || c == '\r') {
            state = 0;
            continue;
          }
          switch (state) {
            case 0:
              if (c == '"') state = 1, before[i] = ' ';
              else if (c == '~' && i + 1 < D && before[i + 1] == '"') state = 2, before[i] = before[i + 1] = ' ', ++i;
              else if (c == '\'') state = 3;
              else if (c == ';') state = 4, before[i] = ' ';
              break;
            case 1:
              if (c == '"') state = 0;
              before[i] = ' ';
              break;
            case 2:
              if (c == '\\' && i + 1 < D) before[i] = ' ', ++i;
              else if (c == '"') state = 0;
              before[i] = ' ';
              break;
            case 3:
              if (c == '\'') state = 0;
              else before[i] = ' ';
              break;
            default:
              before[i] = ' ';
          }
        }
        for (int i = D - 1; i >= 0; --i) {
          const QChar c = before[i];
          if (c == ')' || c == ']' || c == '}') {
            stack.push_back(c);
          } else if (isOpen(c)) {
            if (c != partnerOf(stack.back())) return r.state = BraceMatch::Mismatch, r.partner = bytePos(i), r;
            stack.pop_back();
            if (stack.empty()) return r.state = BraceMatch::Good, r.partner = bytePos(i), r;
          }
        }
      }
      r.state = BraceMatch::Unmatched;
      return r;
    }
    if (retry == 1 || ch == '\r' || ch == '\n') break;
    // The character after the one examined.
    const unsigned char lead = static_cast<unsigned char>(ch);
    // The byte looked at is position - 1, hence the extra 1: well inside a line of ASCII text,
    // position 7 looks at byte 6, then becomes 8 and looks at byte 7.
    position = at + (lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1) + 1;
    if (position > doc.LineEndPosition(line) + 1) break;
  }
  return {};
}

}  // namespace tw::ide
