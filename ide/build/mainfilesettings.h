// A main file's settings for a compile through it, read and written by the sources' own
// settings block (in the file, "<file>.cfg" or "project.cfg").
#pragma once
#include <QByteArray>
#include <QString>

namespace tw::ide {

struct CompileTarget;

// Reads the settings of the target's FileName from its bytes or its side file into the
// target; false when none were found.
bool ReadMainFileSettings(CompileTarget& target, const QByteArray& bytes, int saveSettingsMode);
// Appends the target's settings block to the copy at `path`.
bool AppendMainFileSettings(const CompileTarget& target, const QString& path, int saveSettingsMode);

}  // namespace tw::ide
