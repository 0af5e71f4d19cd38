/*
 * Builds the text of the HTML page and writes it to disk. The one-argument WriteHtmlPage gathers a
 * PageInput from the compiler's settings and output state, HtmlPageText puts the page together
 * from top to bottom, and WriteScriptTags supplies the run of script and style sheet lines in its
 * head. The order of these lines is the order in which the browser loads them, so the generated
 * program comes after the runtime and the library files. The text functions work from their
 * arguments alone; global state is read in the driver's step, which needs the library order that
 * the JavaScript head has set.
 */
#include "page.h"

#include <algorithm>

#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/system.h"
#include "state.h"

namespace tw::compiler {

namespace {

void Line(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\n');
}

std::string ScriptSrc(std::string_view src) {
  return "<script type=\"text/javascript\" src=\"" + HtmlText(src) + "\"></script>";
}

void WriteScriptTags(std::string& out, const PageInput& in, std::string_view gadgetTheme,
                     std::string_view windowTheme) {
  const std::string& lp = in.libraryPath;
  const std::string lpAttr = HtmlText(lp);
  if (in.appBuild) Line(out, "<script type=\"text/javascript\" src=\"cordova.js\"></script>");
  Line(out, ScriptSrc(lp + "platform.js"));
  Line(out, ScriptSrc(lp + "init.js"));
  // Setting a property needs an existing dojoConfig, so this follows the scripts above, and dojo
  // reads its configuration while loading, so it precedes dojo.js. The path is escaped as a
  // JavaScript string here, because entities are not decoded inside a script element.
  Line(out, "<script type=\"text/javascript\">dojoConfig.baseUrl = '" + JsStringText(lp) +
                "'; </script>");
  Line(out, ScriptSrc(lp + "dojo/dojo.js"));
  if (in.debugger) {
    // The time stamp in the query changes the address with a new build, which keeps the browser
    // from using a cached copy of the old script.
    Line(out, ScriptSrc(lp + "debug.js?t=" + std::to_string(in.debugStamp)));
    Line(out, "<script type=\"text/javascript\">");
    out += DebuggerHeaderText(in.debuggerHeader);
    Line(out, "</script>");
  }
  Line(out, ScriptSrc(lp + "main.js?t=" + std::to_string(in.mainStamp)));
  std::string gadget = HtmlText(gadgetTheme);
  Line(out, "<link rel=\"stylesheet\" href=\"" + lpAttr + "dojo/themes/" + gadget + "/" + gadget +
                ".css\" />");
  Line(out, "<link rel=\"stylesheet\" href=\"" + lpAttr + "dojo/dgrid/css/dgrid.css\" />");
  if (in.libraries && in.order) {
    // A file that several libraries name is loaded once, at the place of the first library that
    // names it. The views point into the library records, which outlive this function.
    std::vector<std::string_view> written;
    for (int index : *in.order) {
      for (const std::string& entry : (*in.libraries)[index].pageFiles) {
        // These entries are command lines for the app project and not files that a page could
        // load.
        if (entry.starts_with("cordova ")) continue;
        if (std::find(written.begin(), written.end(), entry) != written.end()) continue;
        written.push_back(entry);
        // The text ".css" is looked for anywhere in the entry, so a name such as "a.css?v=1" also
        // becomes a style sheet line.
        if (entry.find(".css") != std::string::npos)
          Line(out, "<link rel=\"stylesheet\" href=\"" + lpAttr + HtmlText(entry) +
                        "\" type=\"text/css\" />");
        else
          Line(out, ScriptSrc(lp + entry));
      }
    }
  }
  Line(out, "<link rel=\"stylesheet\" title=\"Default\" href=\"" + lpAttr + "themes/" +
                HtmlText(windowTheme) + "/window.css\" type=\"text/css\"/>");
}

}  // namespace

std::string LibraryPathSetting(std::string_view libraryPath, std::string_view copyLibraries) {
  std::string path(libraryPath);
  // One of the defaults fills an empty path, so back() below has a character to read. With both
  // settings empty the built-in folder is used; a copy folder "libs" gives "libs/".
  if (path.empty()) path = copyLibraries.empty() ? "/tarnwick/libraries/javascript/" : copyLibraries;
  if (path.back() != '/' && path.back() != '\\') path.push_back('/');
  return path;
}

// Works in one pass over the input, so the "&" of an entity it writes is not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c". Bytes of multi-byte characters pass through unchanged.
std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string DebuggerHeaderText(const DebuggerHeader& h) {
  std::string out;
  Line(out, "tarn.debugFilename=\"" + JsStringText(h.filename) + "\";");
  Line(out, "tarn.debugSourcePath=\"" + JsStringText(h.sourcePath) + "\";");
  Line(out, "tarn.debugIncludes=[");
  // The comma leads the line from the second file on, so the array has no trailing comma and an
  // empty list gives "[" and "]".
  for (std::size_t i = 0; i < h.includes.size(); ++i)
    Line(out, std::string(i ? "," : "") + "\"" + JsStringText(h.includes[i]) + "\"");
  Line(out, "];");
  Line(out,
       "if (window.tarnDebug) { window.tarnDebug( { \"command\": 0, \"filename\": "
       "tarn.debugFilename, \"sourcePath\": tarn.debugSourcePath, \"includes\": "
       "tarn.debugIncludes } ); }");
  return out;
}

std::string HtmlPageText(const PageInput& in) {
  const std::string gadgetTheme = in.gadgetTheme.empty() ? "flat" : in.gadgetTheme;
  const std::string windowTheme = in.windowTheme.empty() ? "flat" : in.windowTheme;
  std::string out;
  out.reserve(4096 + in.headerSection.size());
  // The tarn object is created before the other scripts, since those below already assign to its
  // members.
  Line(out,
       "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" "
       "content=\"user-scalable=no, width=device-width, height=device-height, initial-scale=1, "
       "minimum-scale=1, maximum-scale=1, shrink-to-fit=no\">\n<meta http-equiv=\"X-UA-Compatible\" "
       "content=\"IE=edge\">\n<script type=\"text/javascript\">var tarn = {}; tarn.nbModules = 1; "
       "tarn.nbLoadedModules = 0;</script>\n");
  Line(out, "<title>" + HtmlText(in.appName) + "</title>\n");
  if (in.appBuild) {
    // An app waits for one module more, its count going from 1 to 2. The deviceready event stands
    // for that module and then calls TarnMain, tested first because the event may come while the
    // function is not defined yet.
    Line(out, "<script type=\"text/javascript\">tarn.nbModules++;");
    Line(out, "function onLoad() { document.addEventListener('deviceready', onDeviceReady, false); }");
    Line(out,
         "function onDeviceReady() { tarn.nbLoadedModules++; if (typeof(TarnMain) =='function') "
         "TarnMain(); }</script>");
  } else {
    Line(out, "<script type=\"text/javascript\">function onLoad() { tarnCheckBrowser(); }</script>");
  }
  WriteScriptTags(out, in, gadgetTheme, windowTheme);
  Line(out, ScriptSrc(in.javascript + "?t=" + std::to_string(in.mainStamp)) + "\n");
  if (in.icon) Line(out, "<link rel=\"icon\" type=\"image/png\" href=\"favicon.png\"/>\n");
  // Written unescaped and after the program's script, so the markup of the program reaches the
  // page as it was given.
  if (!in.headerSection.empty()) Line(out, in.headerSection);
  Line(out, "</head>\n");
  Line(out, "<body oncontextmenu=\"return false;\" class=\"" + HtmlText(gadgetTheme) +
                "\" id=\"tarnbody\" onload=\"onLoad()\">\n");
  Line(out, "</body>\n</html>");
  return out;
}

bool WriteHtmlPage(const std::string& path, const PageInput& input, std::string* error) {
  return os::writeFileAtomic(path, HtmlPageText(input), error, os::Durability::Unsynced);
}

void WriteHtmlPage(const std::string& path) {
  // The JavaScript file was not written; a page that loads nothing helps no one.
  if (CompileErrorIsSet()) return;
  const CompilerSettings& s = gState.settings;
  PageInput in;
  in.appBuild = gState.appBuild;
  in.debugger = s.DEBUGGER;
  in.icon = IsGiven(s.ICON);
  in.appName = s.APPNAME.value_or("TarnApp");
  in.javascript = s.JAVASCRIPT.value_or("tarnwick.js");
  in.libraryPath = LibraryPathSetting(s.LIBRARYPATH.value_or(""), s.COPYLIBRARIES.value_or(""));
  in.gadgetTheme = s.GADGETTHEME.value_or("");
  in.windowTheme = s.WINDOWTHEME.value_or("");
  in.headerSection = Output().page.text;
  in.debugStamp = os::unixTimeSeconds();
  in.mainStamp = os::unixTimeSeconds();
  if (s.DEBUGGER) {
    std::string source = os::combinePath(gState.paths.sourceFolder, s.SOURCE.value_or(""));
    in.debuggerHeader.filename =
        IsGiven(s.SOURCEALIAS) ? os::combinePath(gState.paths.sourceFolder, *s.SOURCEALIAS) : source;
    // The folder comes from the real source path even when an alias replaces the file name above.
    in.debuggerHeader.sourcePath = os::pathPart(source);
    in.debuggerHeader.includes = Output().debuggerIncludes;
  }
  // Both pointers lead to global lists, so the input must not be kept beyond this call.
  in.libraries = &JsLibraries();
  in.order = &Output().libraryOrder;
  std::string error;
  if (!WriteHtmlPage(path, in, &error))
    SetCompileErrorText(MsgCompilerDirectiveText, ("Can't write the HTML page (" + error + ").").c_str());
}

}  // namespace tw::compiler
