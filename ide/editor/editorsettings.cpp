/*
 * Keeps the single editor settings object and the pointer to the current compiler lists in
 * function statics, created on first use.
 */
#include "editorsettings.h"

namespace tw::ide {

EditorSettings& editorSettings() {
  static EditorSettings settings;
  return settings;
}

namespace {
CompilerLists*& current() {
  static CompilerLists empty;
  static CompilerLists* lists = &empty;
  return lists;
}
}  // namespace

CompilerLists& compilerLists() { return *current(); }

// Stores the pointer without taking ownership, so lists must outlive its use here.
void SetCompilerLists(CompilerLists* lists) {
  static CompilerLists empty;
  current() = lists ? lists : &empty;
}

}  // namespace tw::ide
