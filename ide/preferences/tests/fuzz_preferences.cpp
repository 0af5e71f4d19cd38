// The preference file on any bytes. The reader and writer alone (preferences_fuzz): a file
// read and written back, then read and written again, gives the same bytes. The record
// (preferences_record_fuzz, with TW_PREFERENCES_RECORD): load, save, load, save gives the same
// file both times. Apart, because the whole record is written for every input, which the reader's
// own target need not wait for.
#ifdef TW_PREFERENCES_RECORD
#include "preferences.h"
#else
#include "preferencefile.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tw::ide;

namespace {

QByteArray rewritten(const QByteArray& bytes) {
  PreferenceFile read;
  read.parse(bytes);
  // Some lookups, so that kept and looked-up keys mix.
  read.setGroup("Global");
  read.readInt("Version", 0);
  read.value("Editor", "Width", "");
  PreferenceFile out;
  out.addComment(" head");
  out.addGroup("Global");
  out.writeInt("Version", 640);
  out.keepUnknownFrom(read);
  return out.serialize();
}

#ifdef TW_PREFERENCES_RECORD
PreferencesEnvironment environment() {
  PreferencesEnvironment env;
  env.sourceDirectory = "/src/";
  env.tools = RegisteredPanelTools();
  return env;
}

QByteArray loadedAndSaved(const QByteArray& bytes, const PreferencesEnvironment& env) {
  PreferenceFile file;
  file.parse(bytes);
  Preferences prefs;
  LoadPreferences(file, prefs, env);
  return SavePreferences(prefs, env, &file).serialize();
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
#ifdef TW_PREFERENCES_RECORD
  static const PreferencesEnvironment env = environment();
  const QByteArray saved = loadedAndSaved(input, env);
  if (loadedAndSaved(saved, env) != saved) std::abort();
#else
  const QByteArray once = rewritten(input);
  if (rewritten(once) != once) std::abort();
#endif
  return 0;
}
