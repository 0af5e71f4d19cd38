// The tables of the tools that are built; a tool missing here shows an empty page. A tool's
// file defines its table and gets one line below.
#include "qv.h"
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

void CreateCheckBoxPage(int gadget, const QString& text, int state) {
  qv::CheckBoxGadget(gadget, 10, 10, 0, 0, text);
  int w = 0, h = 0;
  qv::GetRequiredSize(gadget, w, h);
  qv::ResizeGadget(gadget, 10, 10, w, h);
  qv::SetGadgetState(gadget, state);
}

}  // namespace tw::ide
