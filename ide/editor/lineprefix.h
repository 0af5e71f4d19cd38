// Where the end of a line's text lies: code, comment, string or character constant.
#pragma once
#include <cstddef>

namespace tw::ide {

enum LinePrefixClass : int { PrefixCode = 0, PrefixComment = 1, PrefixString = 2, PrefixCharacter = 3 };

// Walks count characters: "..." strings, '...' character constants, ~"..." escaped strings
// (a backslash takes the next character along), ";" comments. commentAt, when given, gets the
// index of the ";" that begins a comment (count when there is none).
template <class Ch>
int ClassifyCharacters(const Ch* p, std::size_t count, std::size_t* commentAt = nullptr) {
  int state = PrefixCode;
  bool escaped = false;  // inside ~"...", after "~"
  if (commentAt) *commentAt = count;
  for (std::size_t i = 0; i < count; ++i) {
    const Ch c = p[i];
    switch (state) {
      case PrefixCode:
        if (c == ';') {
          if (commentAt) *commentAt = i;
          return PrefixComment;
        }
        if (c == '"') state = PrefixString, escaped = false;
        else if (c == '\'') state = PrefixCharacter;
        else if (c == '~' && i + 1 < count && p[i + 1] == '"') state = PrefixString, escaped = true, ++i;
        break;
      case PrefixString:
        if (escaped && c == '\\') ++i;
        else if (c == '"') state = PrefixCode;
        break;
      case PrefixCharacter:
        if (c == '\'') state = PrefixCode;
        break;
    }
  }
  return state;
}

}  // namespace tw::ide
