#include "themeimages.h"
#include "toolpagehost.h"

#include <array>

namespace tw::ide {

ToolPageHost& toolPageHost() {
  static ToolPageHost host;
  return host;
}

std::span<const ThemeIconName> ToolImageNames() {
  // Priorities 0 (Blocker) to 4 (Info) by falling weight.
  static constexpr std::array<ThemeIconName, 17> kNames = {{
      {ImageHideModuleNames, "format-justify-left"},
      {ImageHighlightProcedure, "edit-select-text"},
      {ImageScrollProcedure, "go-jump"},
      {ImageEnableFolding, "view-list-tree"},
      {ImageFrontColor, "format-text-color"},
      {ImageBackColor, "format-fill-color"},
      {ImageRestoreColor, "edit-clear"},
      {ImageCopyClipboard, "edit-copy"},
      {ImageSwitchButtons, "view-refresh"},
      {ImageSingleFile, "text-x-generic"},
      {ImageMultiFile, "document-multiple"},
      {ImageExport, "document-export"},
      {ImagePriority0, "flag-red"},
      {ImagePriority0 + 1, "flag-yellow"},
      {ImagePriority0 + 2, "flag-green"},
      {ImagePriority0 + 3, "flag-blue"},
      {ImagePriority0 + 4, "flag-black"},
  }};
  return kNames;
}

}  // namespace tw::ide
