// The tables of the tools that are built; a tool missing here shows an empty page. A tool's
// file defines its table and gets one line below.
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "webviewtool.h"

namespace tw::ide {

void InstallToolPages() {
  SetToolFunctions("WebView", WebViewFunctions());
  SetBuiltToolFunctions("ProcedureBrowser", ProcedureBrowserFunctions());
  SetBuiltToolFunctions("VariableViewer", VariableViewerFunctions());
  SetBuiltToolFunctions("Issues", IssuesFunctions());
  SetBuiltToolFunctions("AsciiTable", AsciiTableFunctions());
  SetBuiltToolFunctions("ColorPicker", ColorPickerFunctions());
  SetBuiltToolFunctions("Explorer", ExplorerFunctions());
  SetBuiltToolFunctions("Templates", TemplatesFunctions());
  SetBuiltToolFunctions("HelpTool", HelpToolFunctions());
}

}  // namespace tw::ide
