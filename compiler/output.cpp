/*
 * Collects the generated JavaScript in several text buffers and writes them out as one file.
 * Emitted lines go to the buffer on top of a redirection stack whose bottom entry is the main
 * buffer, and the line-writing helpers drop their text while output is switched off.
 * InitOutputBuffers has to run first to size the buffers, and ResetOutputBuffers then empties them
 * for a new run. The head is written by ordering the JavaScript libraries so that needed ones come
 * first, and that order is kept for the init calls written later. At the end the buffers are
 * listed as views in file order and streamed to disk, optionally with CRLF line ends.
 */
#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "structures.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "constants.h"
#include "messages.h"
#include "os/files.h"
#include "state.h"
#include "variables.h"
#include "procedures.h"
#include "statements.h"

namespace tw::compiler {

namespace {

OutputState gOutput;

// The two sizes are kept because GrowOutputBuffer later uses `reserve` as the free space to
// maintain.
void InitBuffer(OutputBuffer& buffer, std::size_t capacity, std::size_t reserve) {
  buffer.initialCapacity = capacity;
  buffer.reserve = reserve;
  buffer.text.clear();
  buffer.text.reserve(capacity);
}

// Does not test OutputEnabled; the caller has to do that first.
void AppendLine(std::string_view text) {
  std::string& out = CurrentOutput().text;
  out.append(text);
  out.push_back('\n');
}

}  // namespace

OutputState& Output() { return gOutput; }

// The library order refers to this list by index, so entries must not be moved or removed between
// WriteJavaScriptHead and WriteInitFunctions.
std::vector<JsLibrary>& JsLibraries() {
  static std::vector<JsLibrary> libraries;
  return libraries;
}

// Each reserve is half of its capacity, so a buffer first grows on a push once it is more than
// half full. The reset at the end also puts the main buffer on the stack.
void InitOutputBuffers() {
  OutputState& o = gOutput;
  InitBuffer(o.head, 1024000, 512000);
  InitBuffer(o.main, 2000000, 1000000);
  InitBuffer(o.procedure, 2000000, 1000000);
  InitBuffer(o.declaration, 128000, 64000);
  InitBuffer(o.page, 20000, 10000);
  InitBuffer(o.debugger1, 1024000, 512000);
  InitBuffer(o.debugger2, 256000, 128000);
  InitTrailerBuffers();
  ResetOutputBuffers();
}

// Leaves trailer and debugger3 alone; ResetTrailerBuffers empties those. The stack is rebuilt with
// the main buffer at the bottom, which PopOutputBuffer relies on.
void ResetOutputBuffers() {
  OutputState& o = gOutput;
  for (OutputBuffer* b : {&o.head, &o.main, &o.procedure, &o.declaration, &o.page, &o.debugger1,
                          &o.debugger2})
    b->text.clear();
  // In the finished file these two follow other debugger text directly, so the leading line break
  // keeps their first line from running into the part before.
  o.debugger1.text = "\n";
  o.debugger2.text = "\n";
  o.stack.clear();
  o.libraryOrder.clear();
  o.debuggerIncludes.clear();
  o.proceduresAfterHead = false;
  PushOutputBuffer(o.main);
}

// Makes sure `needed` characters fit with `reserve` to spare. With a capacity of 2000000, a
// reserve of 1000000 and 1200000 needed, only 1000000 is left after the reserve, so the capacity
// is raised to 3000000. The first test also keeps the unsigned subtraction from wrapping.
void GrowOutputBuffer(OutputBuffer& buffer, std::size_t needed) {
  std::size_t capacity = buffer.text.capacity();
  if (capacity >= buffer.reserve && capacity - buffer.reserve >= needed) return;
  buffer.text.reserve(std::max(needed, capacity) + buffer.reserve);
}

// Stores the address of the buffer, which must therefore outlive its time on the stack. The main
// buffer at the bottom counts toward the limit. After a false result nothing was pushed, so a
// matching pop would remove an outer entry.
bool PushOutputBuffer(OutputBuffer& buffer) {
  if (gOutput.stack.size() >= kMaxOutputRedirections) return false;
  gOutput.stack.push_back(&buffer);
  GrowOutputBuffer(buffer, buffer.text.size());
  return true;
}

void PopOutputBuffer() {
  // The bottom entry (the main buffer) stays: an unbalanced pop must not leave no output.
  if (gOutput.stack.size() > 1) gOutput.stack.pop_back();
}

// The empty case covers a call made before any reset: the main buffer then becomes the bottom
// entry.
OutputBuffer& CurrentOutput() {
  if (gOutput.stack.empty()) gOutput.stack.push_back(&gOutput.main);
  return *gOutput.stack.back();
}

// A counter rather than a flag, so that switched-off regions can nest; output resumes when it is
// back at zero.
bool OutputEnabled() { return gState.noOutputCounter <= 0; }

void InitTrailerBuffers() {
  gOutput.trailer.reserve(128000);
  gOutput.debugger3.reserve(128000);
}

void ResetTrailerBuffers() {
  gOutput.trailer.clear();
  gOutput.debugger3.clear();
}

// Writes to the top of the stack, which is the main buffer only while nothing is redirected.
void AppendMainLine(std::string_view line) { AppendOutputLine(line); }

namespace {

// Formats at the end of `out`, so that an emitted line needs no allocation of its own.
void FormatInto(std::string& out, std::string_view format, std::initializer_list<FormatValue> values) {
  // Values are taken strictly in order, one for each %d or %s. "%starn_%s()" with "" and "Init"
  // gives "tarn_Init()".
  const FormatValue* next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // A lone % at the end is dropped, as is a % with any letter other than d or s, and a
    // placeholder for which no value is left.
    if (i + 1 >= format.size()) break;
    char spec = format[++i];
    if (spec != 'd' && spec != 's') continue;
    if (next == values.end()) continue;
    const FormatValue& v = *next++;
    // The type of the value decides how it is written, not whether the format said d or s.
    if (const auto* n = std::get_if<std::int32_t>(&v)) {
      // The longest 32-bit value, -2147483648, takes 11 characters, and to_chars adds no
      // terminator, so the conversion cannot fail.
      char digits[12];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *n);
      out.append(digits, end);
    } else {
      out.append(std::get<std::string_view>(v));
    }
  }
}

}  // namespace

std::string FormatLine(std::string_view format, std::initializer_list<FormatValue> values) {
  std::string out;
  FormatInto(out, format, values);
  return out;
}

void AppendOutputLine(std::string_view text) {
  if (!OutputEnabled()) return;
  AppendLine(text);
}

void AppendOutputParts(std::initializer_list<std::string_view> parts) {
  if (!OutputEnabled()) return;
  std::string& out = CurrentOutput().text;
  for (std::string_view p : parts) out.append(p);
  out.push_back('\n');
}

// Formats straight into the current buffer, so the values must not be views into that buffer:
// growing it would leave them dangling.
void AppendFormatted(std::string_view format, std::initializer_list<FormatValue> values) {
  if (!OutputEnabled()) return;
  std::string& out = CurrentOutput().text;
  FormatInto(out, format, values);
  out.push_back('\n');
}

void AppendCommentLine(std::string_view prefix, std::string_view text) {
  if (!OutputEnabled()) return;
  std::string& out = CurrentOutput().text;
  out.append(prefix);
  // Control characters other than tab are left out, because a CR or LF in the text would end the
  // comment and turn the rest into code.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 || c == '\t') out.push_back(c);
  out.push_back('\n');
}

// A source line that is itself a comment has its semicolon replaced by the slashes: "  ; note"
// becomes "// note", while "  x = 1" becomes "// x = 1". A blank line still gives an empty
// comment.
void AppendSourceComment(std::string_view text) {
  if (!gState.settings.COMMENTED || gState.error.inactiveBranch || !OutputEnabled()) return;
  std::size_t start = text.find_first_not_of(" \t");
  text = start == std::string_view::npos ? std::string_view{} : text.substr(start);
  if (!text.empty() && text.front() == ';')
    AppendCommentLine("//", text.substr(1));
  else
    AppendCommentLine("// ", text);
}

// Bypasses the stack and the output switch. Room is added in steps of 128000 once less than 64000
// is free, so many small appends cause few reallocations.
void AppendTrailerText(std::string_view text) {
  std::string& t = gOutput.trailer;
  if (t.capacity() - t.size() < 64000) t.reserve(t.size() + 128000);
  t.append(text);
}

// Adds no line break and does not look at the output switch; callers test OutputEnabled
// themselves.
void AppendRawOutput(std::string_view text) { CurrentOutput().text.append(text); }

// Expects bare LF line ends, since a CR is put before each LF whatever precedes it. The extra
// sixteenth reserved covers lines averaging 16 characters or more without reallocating.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Gives the inside of a string literal without the quotes; both quote kinds are escaped, so the
// result fits either. UTF-8 bytes pass through unchanged.
std::string JsStringText(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\'': out += "\\'"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      // "<" and ">" so that "</script>" or "<!--" cannot end an inline script element.
      case '<': out += "\\x3c"; continue;
      case '>': out += "\\x3e"; continue;
      default: break;
    }
    // The two hex digits are the high and low half of the byte: 0x1f becomes \x1f.
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      // U+2028 and U+2029 end a line inside older JavaScript string literals.
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      // Skips the two remaining bytes of the three-byte sequence just replaced.
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Depth-first walk that places a library after those it needs: if only A is used, A needs B and B
// needs C, the result is C, B, A. Needed libraries are included even when not marked used. Each
// name that cannot be found is added to `missing` with the library asking for it, and the walk
// goes on.
std::vector<int> OrderJavaScriptLibraries(const std::vector<JsLibrary>& libraries,
                                          std::vector<MissingLibrary>& missing) {
  const int count = static_cast<int>(libraries.size());
  std::vector<int> order;
  std::vector<char> state(libraries.size(), 0);  // 0 new, 1 on the walk, 2 placed
  auto find = [&](std::string_view name) -> int {
    for (int i = 0; i < count; ++i)
      if (libraries[i].name == name) return i;
    return -1;
  };
  // This library is kept out of the normal order; its own needs are still placed if the walk
  // reaches it.
  int libraryIndex = find("Library");
  // Each step of the walk goes to a library not on the walk, so the depth is at most the
  // number of libraries; a cycle in the files is cut where it closes.
  std::function<void(int)> place = [&](int index) {
    // Marked before its needs are visited, so that a cycle leading back here finds a nonzero state
    // and stops.
    state[index] = 1;
    for (const std::string& name : libraries[index].needed) {
      int n = find(name);
      if (n < 0) {
        missing.push_back({name, libraries[index].name});
        continue;
      }
      if (state[n] == 0) place(n);
    }
    state[index] = 2;
    if (index != libraryIndex) order.push_back(index);
  };
  for (int i = 0; i < count; ++i)
    if (libraries[i].used && state[i] == 0) place(i);
  // Goes directly behind "Object", and only when it is marked used and "Object" is in the order.
  // The insertion shifts later entries, so it has to wait until the walk is done.
  if (libraryIndex >= 0 && libraries[libraryIndex].used) {
    auto object = std::find_if(order.begin(), order.end(),
                               [&](int i) { return libraries[i].name == "Object"; });
    if (object != order.end()) order.insert(object + 1, libraryIndex);
  }
  return order;
}

// Writes to the current buffer, so the caller redirects to the head first. Declarations come
// before the library code, and the procedures section comes last. Without a library list or an
// order, the library part is skipped.
void WriteJavaScriptHead(const JavaScriptHeadInput& in) {
  if (in.commented && !gState.error.inactiveBranch) {
    AppendOutputLine("// ");
    AppendOutputLine(std::string("// ") + kCompilerBanner + " generated code");
    AppendOutputLine("// ");
    AppendOutputLine("// ");
  }
  AppendOutputLine("if (typeof tarn === 'undefined') { var tarn = {}; }");
  std::string windowTheme = in.windowTheme.empty() ? "flat" : in.windowTheme;
  std::string gadgetTheme = in.gadgetTheme.empty() ? "flat" : in.gadgetTheme;
  AppendOutputParts({"tarn.windowTheme = \"", JsStringText(windowTheme), "\";"});
  AppendOutputParts({"tarn.gadgetTheme = \"", JsStringText(gadgetTheme), "\";"});
  AppendOutputParts({"tarn.dpiAware = ", std::to_string(in.dpiAware), ";"});
  if (OutputEnabled()) AppendRawOutput(in.sections.dataDeclarations);
  if (in.sections.usesSwap) AppendOutputLine("var tarn_Swap;");
  if (OutputEnabled()) AppendRawOutput(in.sections.globals);
  if (in.libraries && in.order) {
    const std::vector<JsLibrary>& libs = *in.libraries;
    const std::vector<int>& order = *in.order;
    // Debugger code goes out in reverse library order, ahead of the code of the libraries
    // themselves.
    if (in.debugger)
      for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (!libs[*it].debuggerCode.empty()) AppendOutputLine(libs[*it].debuggerCode);
    // Written ahead of the ordered libraries, whether or not it is marked used.
    for (const JsLibrary& lib : libs)
      if (lib.name == "SystemBase") AppendOutputLine(lib.code);
    for (int i : order) AppendOutputLine(libs[i].code);
  }
  if (OutputEnabled()) {
    AppendRawOutput(in.sections.runtimeRegistrations);
    AppendRawOutput(in.sections.procedures);
  }
}

// Leaves the function body open; the closing brace is the first line that WriteInitFunctions
// writes.
void WriteLaunchHead(bool debugger) {
  AppendOutputLine("TarnLaunch = async function() {");
  if (debugger) AppendOutputLine(" tarn.debug.Init();");
  AppendOutputLine(" tarn_InitFunctions();");
}

// Calls the init commands in library order, so a library is initialised after those it needs,
// cycles aside. Libraries without a command are passed over.
void WriteInitFunctions(const std::vector<JsLibrary>& libraries, const std::vector<int>& order) {
  AppendOutputLine("}");
  AppendOutputLine("");
  AppendOutputLine("");
  AppendOutputLine("function tarn_InitFunctions() {");
  for (int i : order) {
    const JsLibrary& lib = libraries[i];
    if (lib.initCommand.empty()) continue;
    AppendFormatted("%starn_%s()", {std::string_view(lib.initAsync ? "await " : ""),
                                    std::string_view(lib.initCommand)});
  }
  AppendOutputLine("}");
  AppendOutputLine("");
  AppendOutputLine("");
  AppendOutputLine("tarn.nbLoadedModules++");
}

namespace {

// The parts are views into the live buffers, valid only until one of those is changed. The
// preprocessed form starts with a UTF-8 byte order mark and leaves out the trailer and debugger
// text.
std::vector<std::string_view> JavaScriptFileParts(bool preprocess, bool debugger) {
  const OutputState& o = gOutput;
  std::vector<std::string_view> parts;
  if (preprocess) parts.push_back("\xEF\xBB\xBF");
  parts.push_back(o.head.text);
  if (o.proceduresAfterHead) AppendProcedureBodyParts(parts);
  parts.insert(parts.end(), {o.declaration.text, o.main.text});
  if (!preprocess) {
    parts.push_back(o.trailer);
    if (debugger) parts.insert(parts.end(), {o.debugger3, o.debugger2.text, o.debugger1.text});
  }
  return parts;
}

bool WriteParts(os::FileSink& sink, const std::vector<std::string_view>& parts, bool crlf) {
  for (std::string_view part : parts) {
    if (!crlf) {
      if (!sink.write(part)) return false;
      continue;
    }
    // Writes each line without its LF, then CRLF; what follows the last LF is written below.
    // `part` is a copy, so shortening it leaves the caller's list intact.
    for (std::size_t end; (end = part.find('\n')) != std::string_view::npos; part.remove_prefix(end + 1))
      if (!sink.write(part.substr(0, end)) || !sink.write("\r\n")) return false;
    if (!sink.write(part)) return false;
  }
  return true;
}

// 1: written; 0: the file is there already; -1: failed, with the reason in `error`.
int WriteNewFile(const std::string& path, const std::vector<std::string_view>& parts, bool crlf,
                 std::string& error) {
  // O_EXCL makes the existence test and the creation one step, so a file that is already there is
  // never overwritten here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return 0;
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  os::FileSink sink(fd);
  const bool written = WriteParts(sink, parts, crlf) && sink.flush();
  // A failed close counts as a failed write, since some file systems report write errors only
  // then. After a write error the sink's own code is used, not whatever close leaves in errno.
  // Removing the partial file is possible because this call created it.
  const int code = written ? (::close(fd) == 0 ? 0 : errno) : (::close(fd), sink.errorCode());
  if (code == 0) return 1;
  ::unlink(path.c_str());
  error = path + ": " + std::strerror(code);
  return -1;
}

}  // namespace

std::string JavaScriptFileText(bool preprocess, bool debugger, bool crlf) {
  std::string text;
  const std::vector<std::string_view> parts = JavaScriptFileParts(preprocess, debugger);
  // Adding up the sizes first lets the text be joined with one allocation; the CRLF form then
  // needs a second copy.
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  text.reserve(size);
  for (std::string_view part : parts) text += part;
  return crlf ? WithCrLf(text) : text;
}

bool CreateOutputFile(const std::string& path, bool preprocess, bool debugger, bool crlf,
                      std::string* error) {
  const std::vector<std::string_view> parts = JavaScriptFileParts(preprocess, debugger);
  return os::writeFileAtomicStreamed(
      path, [&](os::FileSink& sink) { return WriteParts(sink, parts, crlf); }, error, os::Durability::Unsynced);
}

}  // namespace tw::compiler

namespace tw::compiler {

namespace {

void MarkUsed(std::vector<JsLibrary>& libraries, std::string_view name) {
  for (JsLibrary& lib : libraries)
    if (lib.name == name) lib.used = true;
}

}  // namespace

// Prepares the settings, library order and sections, then has the overload above write them into
// the head buffer.
void WriteJavaScriptHead() {
  CompilerSettings& s = gState.settings;
  if (!IsGiven(s.WINDOWTHEME)) s.WINDOWTHEME = "flat";
  if (!IsGiven(s.GADGETTHEME)) s.GADGETTHEME = "flat";
  std::vector<JsLibrary>& libraries = JsLibraries();
  // Must come before the ordering, which starts its walk only from libraries marked used.
  if (s.DEBUGGER) {
    for (const char* name : {"Array", "Date", "Memory", "String", "StringExtension", "Map", "Network",
                             "CipherMD5", "Gadget", "Window"})
      MarkUsed(libraries, name);
  }
  std::vector<MissingLibrary> missing;
  gOutput.libraryOrder = OrderJavaScriptLibraries(libraries, missing);
  // Only the first missing library is reported; the head is still written with the libraries that
  // were found.
  if (!missing.empty()) {
    SetCompileErrorTexts(MsgLibraryMissing, {missing[0].missing, missing[0].neededBy});
    gState.line.currentLine = -1;
  }
  PushOutputBuffer(gOutput.head);
  JavaScriptHeadInput in;
  in.windowTheme = *s.WINDOWTHEME;
  in.gadgetTheme = *s.GADGETTHEME;
  in.dpiAware = s.DPIAWARE ? 1 : 0;
  in.debugger = s.DEBUGGER;
  in.commented = s.COMMENTED;
  in.libraries = &libraries;
  in.order = &gOutput.libraryOrder;
  in.sections.globals = StringPoolDeclarations() + GlobalVariableDeclarations();
  FillStatementHeadSections(in.sections);
  FillProcedureHeadSections(in.sections);
  FillStructureHeadSections(in.sections);
  WriteJavaScriptHead(in);
  // With output switched off the head gets no text, so the procedure bodies are kept out of the
  // file as well.
  gOutput.proceduresAfterHead = OutputEnabled();
  PopOutputBuffer();
}

void WriteInitFunctions() { WriteInitFunctions(JsLibraries(), gOutput.libraryOrder); }

bool WriteJavaScriptOutput(const std::string& path, bool crlf) {
  std::string error;
  if (CreateOutputFile(path, false, gState.settings.DEBUGGER, crlf, &error)) return true;
  SetCompileErrorText(MsgCompilerDirectiveText, ("Can't write the JavaScript file (" + error + ").").c_str());
  return false;
}

// Tries the direct creation of a new file first and falls back to WriteJavaScriptOutput, which
// replaces the file, only when the path exists. Other failures are reported without a second
// attempt.
bool WriteJavaScriptWorkCopy(const std::string& path, bool crlf) {
  std::string error;
  switch (WriteNewFile(path, JavaScriptFileParts(false, gState.settings.DEBUGGER), crlf, error)) {
    case 1: return true;
    case 0: return WriteJavaScriptOutput(path, crlf);
    default: break;
  }
  SetCompileErrorText(MsgCompilerDirectiveText, ("Can't write the JavaScript file (" + error + ").").c_str());
  return false;
}

bool WritePreprocessedFile(const std::string& path) {
  std::string error;
  if (CreateOutputFile(path, true, false, false, &error)) return true;
  SetCompileErrorText(MsgCompilerDirectiveText, ("Can't write the preprocessed file (" + error + ").").c_str());
  return false;
}

}  // namespace tw::compiler
