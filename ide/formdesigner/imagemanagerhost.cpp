/*
 * Connects the image manager to the designer's open sources through a set of callbacks. A form's
 * key is its source's ID, and the source lists are read at each call, so a closed form gives null
 * instead of an old pointer.
 */
#include "imagemanagerhost.h"

#include "formdesigner.h"
#include "qv.h"
#include "sourcefile.h"
#include "sources.h"

namespace tw::form {
namespace {

using ide::ActiveSource;
using ide::OpenSources;
using ide::SourceFile;

FormRecord* formOf(const SourceFile* s) { return s && s->Form ? static_cast<FormRecord*>(s->Form) : nullptr; }

bool isActive(int key) { return ActiveSource && ActiveSource->ID == key && formOf(ActiveSource); }

}  // namespace

// The callbacks hold `sources` and `designer` by reference, so both must outlive the returned
// host.
ImageManagerHost DesignerImageManagerHost(ide::SourceFiles& sources, ide::FormDesigner& designer) {
  ImageManagerHost h;
  // The active form, else the first open one.
  h.currentForm = [] {
    if (formOf(ActiveSource)) return ActiveSource->ID;
    for (const auto& s : OpenSources)
      if (formOf(s.get())) return s->ID;
    return -1;
  };
  h.form = [](int key) -> FormRecord* {
    for (const auto& s : OpenSources)
      if (s->ID == key) return formOf(s.get());
    return nullptr;
  };
  h.showsCode = [](int key) { return isActive(key) && formOf(ActiveSource)->codeview; };
  h.regenerate = [&designer](int key) {
    // RegenerateFormSource gets no key, so it is called only when this form is the active one.
    if (isActive(key)) designer.RegenerateFormSource(0);
  };
  h.setModified = [&sources](int key) {
    for (const auto& s : OpenSources)
      if (s->ID == key && formOf(s.get())) formOf(s.get())->modified = true;
    // The form's own flag is set even in the background; SetSourceModified takes no key and so
    // waits for the active form.
    if (isActive(key)) sources.SetSourceModified(1);
  };
  h.showMessage = [](const QString& title, const QString& text, int flags) { return qv::MessageRequester(title, text, flags); };
  h.redrawCanvas = [&designer] { designer.RedrawFormCanvas(); };
  return h;
}

}  // namespace tw::form
