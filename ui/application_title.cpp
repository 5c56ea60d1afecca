/*
 * Finds the running executable through /proc and turns its file name into a title, caching both in
 * function-local statics.
 */
#include "ui/application_title.h"

#include <filesystem>
#include <system_error>

namespace vadevuz {

const std::string& ExecutablePath() {
  static const std::string path = [] {
    std::error_code ignored;
    // The error_code overload does not throw on a failed read; the path is then empty.
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
  }();
  return path;
}

QString TitleFromExecutablePath(const QString& path) {
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (!name.isEmpty()) {
    // A first character outside the BMP takes two UTF-16 units.
    const qsizetype first = name.size() > 1 && name.at(0).isHighSurrogate() ? 2 : 1;
    name = name.left(first) + name.mid(first).toLower();
  }
  return name.left(255);
}

const QString& ApplicationTitle() {
  static const QString title = TitleFromExecutablePath(QString::fromStdString(ExecutablePath()));
  return title;
}

}  // namespace vadevuz
