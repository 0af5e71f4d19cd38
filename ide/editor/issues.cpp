// Compiles the issue patterns and finds their matches in a text, either for listing or for
// colouring. PrepareIssueDefinitions turns each expression into an IssuePattern and hands out
// style and marker numbers; FindIssueMatches then runs every usable pattern from the shared list
// that issueDefinitions holds. A changed list must be prepared again before the next search. The
// code unit width has to be defined ahead of the PCRE2 header, as it selects the 16-bit functions
// that fit the UTF-16 of QString.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "colortable.h"
#include "scanner.h"

#include <algorithm>

namespace tw::ide {
namespace {

// The user's patterns run on every comment: a runaway pattern stops at these bounds.
constexpr std::uint32_t kMatchLimit = 100000;
constexpr std::uint32_t kDepthLimit = 1000;

// Created on first use and shared by all patterns for the life of the program.
pcre2_match_context* matchContext() {
  static pcre2_match_context* c = [] {
    pcre2_match_context* m = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(m, kMatchLimit);
    pcre2_set_depth_limit(m, kDepthLimit);
    return m;
  }();
  return c;
}

}  // namespace

// Owns the compiled code and its match data, hence no copying: two owners would free them twice.
// The match data is overwritten by each match, so one pattern must not be run by two threads at
// once.
struct IssuePattern {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  int display = 0, mark = 0;
  bool jit = false;
  IssuePattern() = default;
  IssuePattern(const IssuePattern&) = delete;
  IssuePattern& operator=(const IssuePattern&) = delete;
  ~IssuePattern() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

// The colours are read from the colour table at the time of the call; a later change there does
// not reach definitions already made.
std::vector<IssueDefinition> BuiltInIssueDefinitions() {
  IssueDefinition todo;
  todo.Name = "Todo";
  todo.Expression = "\\bTODO\\b.*";
  todo.Priority = 4;
  todo.Mode = 1;
  todo.Color = colorTable()[Debugger_WarningColor].Value;
  IssueDefinition fixme;
  fixme.Name = "Fixme";
  fixme.Expression = "\\bFIXME\\b.*";
  fixme.Priority = 1;
  fixme.Mode = 1;
  fixme.Color = colorTable()[Debugger_ErrorColor].Value;
  return {todo, fixme};
}

std::vector<IssueDefinition>& issueDefinitions() {
  static std::vector<IssueDefinition> list = [] {
    std::vector<IssueDefinition> built = BuiltInIssueDefinitions();
    PrepareIssueDefinitions(built);
    return built;
  }();
  return list;
}

void FreeIssueExpressions(std::vector<IssueDefinition>& list) {
  for (IssueDefinition& d : list) d.Regex.reset();
}

// Returns an empty string when the expression compiles, otherwise the message with the offset in
// UTF-16 units. The options equal those in PrepareIssueDefinitions, so both accept the same
// expressions.
QString IssueExpressionError(const QString& expression) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.utf16()), PCRE2_SIZE(expression.size()),
                                   PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (code) {
    pcre2_code_free(code);
    return {};
  }
  char16_t message[256] = {};
  pcre2_get_error_message(error, reinterpret_cast<PCRE2_UCHAR*>(message), 256);
  return QString::fromUtf16(message) + " (" + QString::number(offset) + ")";
}

// An expression that does not compile leaves Regex empty, and FindIssueMatches passes over it.
void PrepareIssueDefinitions(std::vector<IssueDefinition>& list) {
  FreeIssueExpressions(list);
  int style = 40, marker = 5;
  for (IssueDefinition& d : list) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(d.Expression.utf16()), PCRE2_SIZE(d.Expression.size()),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (code) {
      auto pattern = std::make_shared<IssuePattern>();
      pattern->code = code;
      // Machine code where the system has it; the interpreter otherwise. The match limit holds
      // for both, and the compiled code's fixed stack bounds its depth.
      pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
      // Made once per pattern: every comment of a scan runs every pattern.
      pattern->data = pcre2_match_data_create_from_pattern(code, nullptr);
      // A pattern without such a named group yields a negative number here, which the group lookup
      // in FindIssueMatches treats as absent.
      pattern->display = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(u"display"));
      pattern->mark = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(u"mark"));
      std::size_t jitSize = 0;
      pattern->jit = pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize > 0;
      d.Regex = std::move(pattern);
    }
    // Numbers follow list order, and a definition whose expression failed still uses one up.
    // Styles count from 40; markers run from 5 to 10, so a seventh definition of mode 2 keeps -1.
    d.Style = d.Marker = -1;
    if (d.Mode == 1) d.Style = style++;
    else if (d.Mode == 2 && marker <= 10) d.Marker = marker++;
  }
}

// Lists the matches with 1-based positions, definition by definition. With colouring set,
// definitions without a style are left out and the result is free of overlaps and ordered by
// position.
void FindIssueMatches(const QString& text, std::vector<IssueMatch>& list, int colouring) {
  list.clear();
  const std::vector<IssueDefinition>& defs = issueDefinitions();
  const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
  const PCRE2_SIZE length = PCRE2_SIZE(text.size());
  for (std::size_t index = 0; index < defs.size(); ++index) {
    const IssueDefinition& d = defs[index];
    if (!d.Regex || (colouring && d.Style == -1)) continue;
    const IssuePattern& state = *d.Regex;
    pcre2_code* code = state.code;
    pcre2_match_data* md = state.data;
    const int display = state.display, mark = state.mark;
    PCRE2_SIZE start = 0;
    std::uint32_t options = 0;
    while (start <= length) {
      // The compiled code's own entry skips the checks that these arguments never fail.
      const int rc = state.jit ? pcre2_jit_match(code, subject, length, start, options, md, matchContext())
                               : pcre2_match(code, subject, length, start, options, md, matchContext());
      if (rc < 0) break;  // no match, or a limit hit: that pattern's matches end here
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
      const int ms = int(ov[0]), me = int(ov[1]);
      IssueMatch m;
      auto group = [&](int n, int& s, int& e) {
        s = e = -1;
        // A group beyond rc, or one that is unset, took no part in the match and stays at -1.
        if (n > 0 && n < rc && ov[2 * n] != PCRE2_UNSET) s = int(ov[2 * n]), e = int(ov[2 * n + 1]);
      };
      int ds, de;
      group(display, ds, de);
      QString shown = ds >= 0 && de > ds ? text.mid(ds, de - ds) : text.mid(ms, me - ms);
      m.Text = shown.replace('\t', ' ').trimmed();
      m.Position = ms + 1;
      m.Length = me - ms;
      int ks, ke;
      group(mark, ks, ke);
      // The group "mark" narrows the reported range only; the search still continues from the end
      // of the whole match.
      if (ks >= 0) {
        m.Position = ks + 1;
        m.Length = ke - ks;
      }
      m.Priority = d.Priority;
      m.Issue = int(index);
      m.Style = d.Style;
      list.push_back(m);
      // An empty match must move the start on by hand, or the same one would be found forever:
      // "x*" on "ab" matches at 0, 1 and 2 and then stops.
      if (me == ms) {
        if (std::size_t(me) >= length) break;
        start = PCRE2_SIZE(me) + 1;
        // Not inside a surrogate pair.
        if (start < length && QChar::isLowSurrogate(text.at(qsizetype(start)).unicode())) ++start;
      } else {
        start = PCRE2_SIZE(me);
      }
      options = 0;
    }
  }
  if (colouring && list.size() > 1) {
    std::stable_sort(list.begin(), list.end(), [](const IssueMatch& a, const IssueMatch& b) { return a.Priority < b.Priority; });
    std::vector<IssueMatch> kept;
    for (const IssueMatch& m : list) {
      bool overlaps = false;
      for (const IssueMatch& k : kept)
        if (m.Position < k.Position + k.Length && k.Position < m.Position + m.Length) overlaps = true;
      if (!overlaps) kept.push_back(m);
    }
    // The kept matches are in priority order at this point, so they are put back into text order.
    std::stable_sort(kept.begin(), kept.end(), [](const IssueMatch& a, const IssueMatch& b) { return a.Position < b.Position; });
    list = std::move(kept);
  }
}

}  // namespace tw::ide
