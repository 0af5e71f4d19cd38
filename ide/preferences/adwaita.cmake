# Stages an icon theme made of adwaita-icon-theme's 16 x 16 symbolic icons: Theme.prefs maps the
# toolbar actions to them; the archive's time stamps are fixed. Run with -P, given ICONS (the
# theme's folder), WORK (a scratch folder), OUTPUT (the archive) and THEMEZIP (its writer).
set(pairs
  New:document-new Open:document-open Save:document-save SaveAs:document-save-as Reload:document-revert
  Close:window-close Preferences:preferences-system EditHistory:document-open-recent Quit:application-exit
  Undo:edit-undo Redo:edit-redo Cut:edit-cut Copy:edit-copy Paste:edit-paste InsertComment:format-indent-more
  RemoveComment:format-indent-less AutoIndent:format-justify-left SelectAll:edit-select-all Goto:go-jump
  LastViewedLine:go-previous AddMarker:bookmark-new JumpToMarker:go-down ClearMarkers:edit-clear Find:edit-find
  FindNext:go-next FindInFiles:system-search Replace:edit-find-replace NewProject:folder-new
  OpenProject:folder-open ProjectOptions:document-properties AddProjectFile:list-add
  RemoveProjectFile:list-remove OpenProjectFolder:system-file-manager NewForm:window-new
  FormImageManager:insert-image Compile:media-playback-start RunExe:system-run SyntaxCheck:tools-check-spelling
  RestartCompiler:view-refresh CompilerOptions:preferences-other Kill:process-stop FileViewer:text-x-generic
  AsciiTable:accessories-character-map Explorer:system-file-manager Issues:dialog-warning Help:help-contents
  About:help-about)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefs "[Theme]\r\nInfo1 = Adwaita\r\nInfo2 = The symbolic icons of adwaita-icon-theme\r\n")
string(APPEND prefs "Info3 = Licence: LGPL-3.0 or CC-BY-SA-3.0\r\n\r\n[Menu]\r\n")
set(files Theme.prefs=${WORK}/Theme.prefs)
foreach(pair ${pairs})
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 action)
  list(GET parts 1 icon)
  file(GLOB found ${ICONS}/16x16/*/${icon}-symbolic.symbolic.png)
  if(NOT found)
    continue()
  endif()
  list(GET found 0 source)
  configure_file(${source} ${WORK}/${action}.png COPYONLY)
  string(APPEND prefs "${action} = ${action}.png\r\n")
  list(APPEND files ${action}.png=${WORK}/${action}.png)
endforeach()
file(WRITE ${WORK}/Theme.prefs "${prefs}")
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${THEMEZIP} ${OUTPUT} ${files} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Adwaita theme archive could not be made")
endif()
