// The HTML page that loads the runtime scripts, the library page files, the generated
// JavaScript and the style sheets.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"

namespace tw::compiler {

struct DebuggerHeader {
  std::string filename;    // the main file as the IDE named it, else the source path
  std::string sourcePath;  // the folder of the main source
  std::vector<std::string> includes;  // in order of first inclusion
};

struct PageInput {
  bool appBuild = false;
  bool debugger = false;
  bool icon = false;
  std::string appName;
  std::string javascript;   // the JavaScript file's name
  std::string libraryPath;  // ends with a separator (LibraryPathSetting)
  std::string gadgetTheme;  // empty: "flat"
  std::string windowTheme;  // empty: "flat"
  std::string headerSection;  // the program's HeaderSection text, written as it is
  std::int64_t debugStamp = 0;
  std::int64_t mainStamp = 0;
  DebuggerHeader debuggerHeader;
  // Libraries in their order; their page files become script and style sheet lines.
  const std::vector<JsLibrary>* libraries = nullptr;
  const std::vector<int>* order = nullptr;
};

// The library path after its defaults: the setting, else the copied-libraries folder, else
// "/tarnwick/libraries/javascript/"; a "/" is added when it ends in neither "/" nor "\".
std::string LibraryPathSetting(std::string_view libraryPath, std::string_view copyLibraries);

// Escapes for text and for attribute values between double quotes.
std::string HtmlText(std::string_view text);

// The debugger's start-up lines inside the page's inline script.
std::string DebuggerHeaderText(const DebuggerHeader& header);

std::string HtmlPageText(const PageInput& input);
// Writes the page through a temporary file; false with a reason naming the file.
bool WriteHtmlPage(const std::string& path, const PageInput& input, std::string* error);

// The driver's step: the page of this compilation from the settings; a page that cannot be
// written is an error that names it.
void WriteHtmlPage(const std::string& path);

}  // namespace tw::compiler
