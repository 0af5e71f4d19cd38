// Settings exported to a file of the user's and read back: shortcuts, toolbar, colours and
// folding words of the preferences window's working copies, and another tool's colour files.
#pragma once
#include "preferences.h"

#include <QString>
#include <QStringList>
#include <array>

namespace tw::ide {

// The values being edited that the file carries.
struct PreferenceTransfer {
  ShortcutKeys shortcuts{};
  std::vector<ToolbarItem> toolbar;
  std::array<int, kColorCount> colors{};  // EditValue; -1 the system's selection colours
  std::array<int, kColorCount> used{};    // the colour rows' checkboxes
  int toolsFront = 0, toolsBack = 0;
  QStringList startWords, endWords;
};

struct TransferParts {
  bool shortcuts = false, toolbar = false, colors = false, folding = false;
  bool any() const { return shortcuts || toolbar || colors || folding; }
};

PreferenceFile ExportPreferenceFile(const TransferParts& parts, const PreferenceTransfer& values);

// What an opened import file offers.
enum class ImportFormat { Exported, ForeignColors, Unknown };
struct ImportOffer {
  ImportFormat format = ImportFormat::Unknown;
  TransferParts parts;  // a part counts when its key is set and its group is there
};
ImportOffer ExamineImportFile(const PreferenceFile& file);

// Takes every offered part that is ticked into the values (another tool's colours whatever is
// ticked); the parts taken.
TransferParts ImportPreferenceFile(const PreferenceFile& file, const TransferParts& ticked, PreferenceTransfer& values);

// The value of the leading hexadecimal digits.
int HexColorValue(const QString& text);

}  // namespace tw::ide
