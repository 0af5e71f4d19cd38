/*
 * Supplies what the tool pages share: one host object with the hooks into the IDE, and the table
 * that ties each button or priority image number to an icon theme name. The host starts with empty
 * hooks, which have to be set before a page can call them.
 */
#include "themeimages.h"
#include "toolpagehost.h"

#include <array>

namespace tw::ide {

// Created at the first call and returned by reference, so a hook set through one call is seen by
// all later ones.
ToolPageHost& toolPageHost() {
  static ToolPageHost host;
  return host;
}

std::span<const ThemeIconName> ToolImageNames() {
  // Priorities 0 (Blocker) to 4 (Info) by falling weight.
  static constexpr std::array<ThemeIconName, 35> kNames = {{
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
      {ImageAddFavorite, "bookmark-new"},
      {ImageRemoveFavorite, "list-remove"},
      {ImageExplorerFolder, "folder"},
      {ImageExplorerIdeFile, "text-x-script"},
      {ImageExplorerFile, "text-x-generic"},
      {ImageTemplateNew, "document-new"},
      {ImageTemplateEdit, "document-edit"},
      {ImageTemplateDelete, "edit-delete"},
      {ImageTemplateNewDir, "folder-new"},
      {ImageTemplateDeleteDir, "user-trash"},
      {ImageTemplateUp, "go-up"},
      {ImageTemplateDown, "go-down"},
      {ImageTemplate, "text-x-generic-template"},
      {ImageTemplateFolder, "folder"},
      {ImageHelpBack, "go-previous"},
      {ImageHelpForward, "go-next"},
      {ImageHelpHome, "go-home"},
      {ImageHelpOpen, "help-browser"},
  }};
  // The span only points at the table, which is static and so stays valid after the return.
  return kNames;
}

}  // namespace tw::ide
