// Reading the compiled dialog descriptions: one element record at a time, its text and its
// attributes. Descriptions are built-in data; reads stay inside the bytes all the same.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tw::ide {

// Element kinds by record type.
enum DialogKind : int {
  DialogKindWindow = 1, DialogKindShortcut = 2, DialogKindButton = 3, DialogKindCheckBox = 4,
  DialogKindImage = 5, DialogKindOption = 6, DialogKindListView = 7, DialogKindListIcon = 8,
  DialogKindTree = 9, DialogKindContainer = 10, DialogKindComboBox = 11, DialogKindText = 12,
  DialogKindString = 13, DialogKindPanel = 14, DialogKindTab = 15, DialogKindScrollArea = 16,
  DialogKindFrame = 17, DialogKindItem = 18, DialogKindColumn = 19, DialogKindEditor = 20,
  DialogKindScintilla = 21, DialogKindScrollBar = 22, DialogKindProgressBar = 23,
  DialogKindExplorerList = 24, DialogKindExplorerTree = 25, DialogKindExplorerCombo = 26,
  DialogKindSplitter = 27, DialogKindShortcutGadget = 28, DialogKindImageButton = 29,
  DialogKindTrackBar = 30, DialogKindHyperLink = 31, DialogKindVerticalBox = 32,
  DialogKindHorizontalBox = 33, DialogKindMultiBox = 34, DialogKindSingleBox = 35,
  DialogKindGridBox = 36, DialogKindEmpty = 37,
};

struct DialogRecord {
  int type = 0;
  int number = -1;
  int flags = 0;
  int minWidth = 0;
  int minHeight = 0;
  int hasText = 0;
  QString name, text, catalogGroup, catalogKey;
  std::vector<std::pair<QString, QString>> attributes;
};

// A cursor over one description's bytes.
class DialogCursor {
 public:
  explicit DialogCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // The int32 at the cursor without moving; -1 at the end of the bytes.
  int peek() const;
  int readInt();
  // The record at the cursor (its 7 integers and strings); false past the end.
  bool readRecord(DialogRecord& record);
  bool atEnd() const { return at_ + 4 > bytes_.size(); }

 private:
  QString readString();
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The catalog text followed by the record's text when group and key are set, else the text.
QString DialogElementText(const DialogRecord& record);
// The value of the first attribute of that name (any case); empty when there is none.
QString GetDialogAttribute(const DialogRecord& record, const QString& name);
// An attribute as a number: decimal or "$" hex, read up to the first character that does not
// belong to it; the default when the attribute is empty.
int DialogAttributeNumber(const DialogRecord& record, const QString& name, int defaultValue);
int DialogNumber(const QString& text, int defaultValue);

// The IDE's built-in description of that number; empty when there is none (the IDE defines it).
std::span<const std::uint8_t> BuiltinDialogDescription(int number);

}  // namespace tw::ide
