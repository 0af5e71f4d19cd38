// Whether opening a form file needs a question first: the file's designer version against
// this one, as far as the warnings preference asks. It never asks itself; the caller does.
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace tw::form {

struct FormVersionQuestion {
  QString key;          // catalog key in group "Form"
  QString text;         // the message with "Do you want to continue?"
  QString versionText;  // as the header gives it; empty without a header
};

// `bytes` is empty for a missing or empty file, which opens without a question.
std::optional<FormVersionQuestion> CheckFormFileVersion(const QByteArray& bytes, int versionWarnings);
// The header's version times 100 (640 for "6.40"), 0 when the text is no number.
int FormHeaderVersion(const QString& versionText);

}  // namespace tw::form
