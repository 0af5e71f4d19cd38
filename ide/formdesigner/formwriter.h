// Writes a form as Tarnwick source that opens its window with every gadget, bar and image.
#pragma once
#include "formmodel.h"

namespace tw::form {

struct WriterOptions {
  int skin = SkinWindows;
  bool eventProcedure = true;  // the preference: write the events procedure
  bool standalone = false;     // add callbacks, stubs and a main loop, so the file runs by itself
  double scaleX = 1.0, scaleY = 1.0;  // display scale factors; the IDE passes 1.0
};

// The form's text, lines ending in LF. Images nothing refers to are left out, as if removed.
QString WriteFormCode(const FormRecord& form, const WriterOptions& options = {});

// A text literal: quotes and line breaks become Chr() pieces so the literal stays one token.
QString QuoteText(const QString& text);
// The writer's header version, "6.40".
QString FormFileVersionText();
constexpr int kFormFileVersion = 640;

}  // namespace tw::form
