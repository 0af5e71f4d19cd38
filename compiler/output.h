// The output buffers of generated JavaScript, the redirection stack, and the JavaScript file
// writer (head, init functions, library order, the two line-end forms).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tw::compiler {

// A growable text of generated JavaScript. `reserve` is the room kept free before each
// statement is emitted; std::string carries the capacity itself.
struct OutputBuffer {
  std::string text;
  std::size_t initialCapacity = 0;
  std::size_t reserve = 0;
};

inline constexpr int kMaxOutputRedirections = 16;

struct OutputState {
  OutputBuffer head;         // what WriteJavaScriptFile produces
  OutputBuffer main;         // launch function, statements, init functions
  OutputBuffer procedure;    // procedure bodies
  OutputBuffer declaration;  // declarations written second in the file
  OutputBuffer page;         // HeaderSection text for the page head
  OutputBuffer debugger1;
  OutputBuffer debugger2;
  std::string trailer;       // Data output and DataSection JavaScript after the main code
  std::string debugger3;
  std::vector<OutputBuffer*> stack;  // top is the current output
  // The library order of this compilation (indexes into JsLibraries()), set by the head.
  std::vector<int> libraryOrder;
  // The include files in order of first inclusion (the source reader adds them), for the
  // debugger's start-up lines in the page.
  std::vector<std::string> debuggerIncludes;
  // The head ends with the procedures, written from their records and the procedure buffer
  // rather than copied into it.
  bool proceduresAfterHead = false;
};

OutputState& Output();
// The loaded libraries as the file writer sees them; the library loader fills the list.
std::vector<struct JsLibrary>& JsLibraries();

void InitOutputBuffers();
void ResetOutputBuffers();
// Keeps at least the reserve free (the Part's growth rule on a std::string).
void GrowOutputBuffer(OutputBuffer& buffer, std::size_t needed);
// False when the redirection stack is full; nothing changes then.
bool PushOutputBuffer(OutputBuffer& buffer);
void PopOutputBuffer();
OutputBuffer& CurrentOutput();
bool OutputEnabled();

using FormatValue = std::variant<std::int32_t, std::string_view>;

void AppendOutputLine(std::string_view text);
void AppendOutputParts(std::initializer_list<std::string_view> parts);
void AppendFormatted(std::string_view format, std::initializer_list<FormatValue> values = {});
void AppendCommentLine(std::string_view prefix, std::string_view text);
void AppendSourceComment(std::string_view text);
void AppendTrailerText(std::string_view text);
// Written regardless of the no-output counter (the preprocess echo of the source).
void AppendRawOutput(std::string_view text);

// The format rule of AppendFormatted without the line end: "%d" and "%s" take the next value,
// "%" with any other character inserts nothing and takes none.
std::string FormatLine(std::string_view format, std::initializer_list<FormatValue> values);

// Every "\n" as "\r\n".
std::string WithCrLf(std::string_view text);

// Escapes a text for the inside of a JavaScript string literal (either quote) that may also
// stand in an inline <script> element of a page.
std::string JsStringText(std::string_view text);

// What the file writer needs of a loaded library; the library loader fills these.
struct JsLibrary {
  std::string name;
  std::vector<std::string> needed;  // names, in the order the library file gives them
  std::string code;
  std::string debuggerCode;
  std::string initCommand;          // empty: none
  bool initAsync = false;
  std::vector<std::string> pageFiles;  // the Cordova command lines and page files
  bool used = false;
};

struct MissingLibrary {
  std::string missing;
  std::string neededBy;
};

// Indexes into `libraries` in the order their code is written: needed libraries first
// (depth-first post-order, each once), "Library" directly after "Object".
std::vector<int> OrderJavaScriptLibraries(const std::vector<JsLibrary>& libraries,
                                          std::vector<MissingLibrary>& missing);

// The parts of the head that later stages fill (data, globals, runtime items, procedures);
// each is written as it is.
struct HeadSections {
  std::string dataDeclarations;
  bool usesSwap = false;
  std::string globals;
  std::string runtimeRegistrations;
  std::string procedures;
};

struct JavaScriptHeadInput {
  std::string windowTheme;  // empty: "flat"
  std::string gadgetTheme;  // empty: "flat"
  int dpiAware = 0;
  bool debugger = false;
  bool commented = false;
  const std::vector<JsLibrary>* libraries = nullptr;
  const std::vector<int>* order = nullptr;
  HeadSections sections;
};

// Appends the head of the JavaScript file to the current output.
void WriteJavaScriptHead(const JavaScriptHeadInput& input);
// The launch function's head: "TarnLaunch = async function() {" and its first calls.
void WriteLaunchHead(bool debugger);
// Closes the launch function and writes tarn_InitFunctions and the module count.
void WriteInitFunctions(const std::vector<JsLibrary>& libraries, const std::vector<int>& order);

// The whole JavaScript file as the buffers hold it. `preprocess` leaves out the trailer and
// debugger parts and starts with a UTF-8 byte-order mark; `crlf` writes "\r\n" line ends.
std::string JavaScriptFileText(bool preprocess, bool debugger, bool crlf);
// Writes it through a temporary file; false with a reason naming the file.
bool CreateOutputFile(const std::string& path, bool preprocess, bool debugger, bool crlf,
                      std::string* error);

// The driver's steps over the compiler's state. The head marks and orders the libraries;
// a file that cannot be written is an error that names it.
void WriteJavaScriptHead();
void WriteInitFunctions();
bool WriteJavaScriptOutput(const std::string& path, bool crlf);
// The same into the compiler's own new work folder, where no one else looks before the
// post-processor: written in place, with no temporary file and no wait for the disk. A file
// already there is replaced as WriteJavaScriptOutput does.
bool WriteJavaScriptWorkCopy(const std::string& path, bool crlf);
bool WritePreprocessedFile(const std::string& path);
void AppendMainLine(std::string_view line);
void InitTrailerBuffers();
void ResetTrailerBuffers();

}  // namespace tw::compiler
