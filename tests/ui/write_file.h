#pragma once
// Writes a small text file for a window test; false when it cannot.

#include <QFile>
#include <QString>

namespace stratovel::testing {

inline bool WriteFile(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  return file.write(text.toUtf8()) >= 0;
}

}  // namespace stratovel::testing
