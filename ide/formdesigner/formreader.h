// Reads a form file (or a form's edited code) back into a FormRecord. The reader takes the
// writer's shapes and passes over everything else without complaint.
#pragma once
#include "formmodel.h"

#include <QByteArray>

namespace tw::form {

struct ReaderOptions {
  int skin = SkinWindows;      // splitter layout
  int dpiX = 96, dpiY = 96;    // desktop DPI; the IDE passes 96
  QString fileName;            // becomes the form's filename at the window line
};

struct ReadResult {
  FormRecord form;
  bool byteOrderMark = false;
  bool crlf = false;           // the text's lines end in CR LF
  int dropped = 0;             // statements neither taken nor written by the writer
};

// Reads `text` into a new form; gadget ids come from `state.NextGadgetId`.
ReadResult ReadFormCode(const QString& text, DesignerState& state, const ReaderOptions& options = {});
// A file's bytes: UTF-8, with or without a byte-order mark; invalid bytes read as Windows-1252.
ReadResult ReadFormBytes(const QByteArray& bytes, DesignerState& state, const ReaderOptions& options = {});
// The bytes of a saved form: every LF becomes CR LF, with a byte-order mark when asked.
QByteArray FormFileBytes(const QString& text, bool byteOrderMark, bool crlf = true);
// The decoded text of form file bytes.
QString DecodeFormBytes(const QByteArray& bytes, bool* byteOrderMark = nullptr);

// The argument scanner: the 0-based end of the argument starting at `start` (a comma or ")"
// outside quotes and parentheses, or the line's length).
int FindArgumentEnd(const QString& line, int start);
QString GetCallName(const QString& line);
// Whether a line calling `name` is read as part of the form.
bool IsReadCall(const QString& name);
// The reader's blanks cut from both ends: spaces, tabs and carriage returns; other white space is text.
QStringView TrimBlanks(QStringView text);
// The language's number reading: sign, "$" hexadecimal, "%" binary, stops at the first other character.
int64_t ReadNumber(QStringView text);
// Another open form already shows `fileName` (the form being filled is not asked).
bool IsFormFileOpen(const DesignerState& state, const QString& fileName, const FormRecord* except = nullptr);

}  // namespace tw::form
