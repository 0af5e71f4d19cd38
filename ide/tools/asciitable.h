// The character table's window-free half: the 256 rows and the text each mode inserts.
#pragma once
#include <QString>
#include <array>

namespace tw::ide {

class PreferenceFile;

enum AsciiMode { AsciiInsertChar = 0, AsciiInsertAscii = 1, AsciiInsertHex = 2, AsciiInsertHtml = 3 };

// Columns "Char", "Ascii", "Hex" and "Html", in Mode order.
struct AsciiRow {
  std::array<QString, 4> columns;
};
// Codes 128 to 255 are read as Windows-1252 (the five codes it leaves undefined as themselves).
AsciiRow AsciiTableRow(int code);
// The text a double click inserts: the column that the mode selects.
inline QString AsciiInsertText(int code, int mode) { return AsciiTableRow(code).columns[std::size_t(mode & 3)]; }

// Group "AsciiTable".
struct AsciiTableSettings {
  int Mode = AsciiInsertChar;
};
AsciiTableSettings& asciiTableSettings();
void LoadAsciiTablePreferences(const PreferenceFile& file);
void SaveAsciiTablePreferences(PreferenceFile& file);

// The four toggles as radio buttons: the mode after pressing `toggle` (pressing the pressed one keeps it).
inline int PressAsciiToggle(int /*mode*/, int toggle) { return toggle & 3; }

}  // namespace tw::ide
