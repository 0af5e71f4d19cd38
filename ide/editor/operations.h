// The small operations on the active source's editor (or a given source) that menus, the
// debugger, the file code and the tools call instead of talking to the editor themselves.
// Lines are 0-based unless a name says 1-based; columns are UTF-16 code units.
#pragma once
#include "sourcefile.h"

#include <QByteArray>
#include <QString>

namespace tw::ide {

void Cut();
void Copy();
void Paste();
void Undo();
void Redo();
void SelectAll();
void Zoom(int delta);
void ResetZoom();
void ClearAllStyles();
// The keys the main window sends on (770 to 772).
void EditorNewLine();
void EditorTab();
void EditorBackTab();

int GetTextLength();
int GetLineCount(const SourceFile* source = nullptr);
int GetFirstVisibleLine();
int CountCharacters(int gadget, std::intptr_t start, std::intptr_t end);
int IsFoldHeader(int line);
int IsFoldExpanded(int line);
void SetFoldExpanded(int line, int expand);
// The fold whose header is the caret line, else the one that holds it (caret as last refreshed).
void ToggleThisFold();
// Inverts the active source's ToggleFolds flag and opens or closes every fold to it.
void ToggleFolds();
int IsInlineBlockLine(int line);
void AddBreakpointMarkers(int line);
void MarkWarningLine(int line1);
void ClearMarkers();
void ToggleMarker();
void RestoreMarkers(const QString& lines1);
int FindNextBreakpoint(const SourceFile* source, int line);
int IsSourceModified(const SourceFile* source = nullptr);
void SetEditorModifiedFlag(int flag);
// The whole text as bytes, zero bytes included; nothing is left to undo.
void SetEditorText(const QByteArray& bytes);
QByteArray GetEditorText();
QString GetLineText(int line, const SourceFile* source = nullptr);
QString GetCurrentLineText();
int IsPositionInCommentOrString(std::intptr_t position);
// The word at the caret of the active source (mode 0), "" for an empty line.
QString GetWordAtCursor();
// Where a popup list of width x height opens below the word being typed, in screen
// coordinates, kept inside the main window (the height shrinks to fit).
void GetWordPopupPosition(int& x, int& y, int width, int& height);
// The active source: whether a match at the line and character column may be used.
int IsMatchInCode(int line, int column, int autoCompleteFlag);
void UpdateCursorPosition(SourceFile* source = nullptr);
void GetSelectionRange(int* startLine1, int* startColumn1, int* endLine1, int* endColumn1);
// 1-based; end line -1 is the last line, end column -1 the end of the line.
void SelectLineRange(int startLine1, int startColumn1, int endLine1, int endColumn1);
void GoToLine(int line1, int context);
void FocusEditor();
// With the flag, the first "^" of the text marks where the caret goes; one undo removes all.
void InsertTextAtCursor(const QString& text, int caretMarker);
// Switching the encoding flag repairs the bytes that are not valid UTF-8 (one undo action)
// and marks the source modified; valid text stays as it is.
void SetSourceEncoding(SourceFile& source, int utf8);

// The active source's tab (its text in the tab bar), focus, caret, text (escaped), markers,
// fold levels and editor set-up, for tests of the running program; empty without an editor.
QString DumpActiveEditor();

}  // namespace tw::ide
