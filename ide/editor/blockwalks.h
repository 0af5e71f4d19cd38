// Walks over the keyword items of a scan result: block partners forwards and backwards, the
// opener around a place, loops and their exits; and what the editor builds on them (keyword
// marks, block selections, the keyword jump, brace partners).
#pragma once
#include "document.h"
#include "parserdata.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tw::ide {

struct BlockItem {
  int line = 0;
  SourceItem* item = nullptr;
};

bool IsCompilerKeyword(int id);
bool HasBlockPartners(int id);
bool HasBlockOpeners(int id);

// Each moves (line, item); see the answers in the comments of blockwalks.cpp.
int FindMatchingKeyword(const ParserData& data, int& line, SourceItem*& item);
int FindPreviousBlockKeyword(const ParserData& data, int& line, SourceItem*& item);
int FindBlockOpener(const ParserData& data, int& line, SourceItem*& item, bool examineStart);
int FindEnclosingLoop(const ParserData& data, int& line, SourceItem*& item);
int CollectBlockExits(const ParserData& data, SourceItem* item, int line, std::vector<BlockItem>& exits);

// The keywords that belong with the keyword item at the caret: good ones and broken places.
struct KeywordMarks {
  std::vector<BlockItem> good, bad;
  bool isGood = false, isBad = false;
};
KeywordMarks CollectKeywordMatches(const ParserData& data, int line, SourceItem* word);

// Where the keyword jump goes from the keyword item (wordEnd: byte column after the word).
BlockItem FindJumpTarget(const ParserData& data, int line, SourceItem* word, int wordEnd);

// The growing block ranges around a selection, entry 0 the selection itself (byte positions).
using PositionRange = std::pair<std::intptr_t, std::intptr_t>;
std::vector<PositionRange> BuildBlockSelections(const ParserData& data, EditorDocument& doc, std::intptr_t start,
                                                std::intptr_t end);

// The brace at or after a place and its partner on the logical line (byte positions).
struct BraceMatch {
  enum State { None, Good, Mismatch, Unmatched } state = None;
  std::intptr_t brace = -1, partner = -1;
};
BraceMatch FindBracePartner(EditorDocument& doc, bool isCode, std::intptr_t position);

int LineOfPosition(EditorDocument& doc, std::intptr_t position);

}  // namespace tw::ide
