// Small helpers the compile code shares: the compiler group's catalog texts and a path's folder.
#pragma once
#include "catalog.h"

#include <QString>

namespace tw::ide {

inline QString CompilerText(const char* key) { return Language(QStringLiteral("Compiler"), QLatin1String(key)); }

// The folder part of a path, with its "/" ("" when there is none).
inline QString FolderOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf('/');
  return cut < 0 ? QString() : path.left(cut + 1);
}

}  // namespace tw::ide
