#pragma once
// The running executable's path and the application title derived from its name. Both are
// computed on their first use and never change afterwards.

#include <QString>
#include <string>

namespace vadevuz {

// The full path of the running executable; empty where it cannot be read.
const std::string& ExecutablePath();

// The title derived from an executable's path: the name after the last "/", cut at its first
// ".", every character after the first lowered; at most 255 characters.
// "/PROGRAMMI/VADEVUZ.EXE" gives "Vadevuz", "/x/my.tool.exe" gives "my".
QString TitleFromExecutablePath(const QString& path);

// The application title, TitleFromExecutablePath(ExecutablePath()): the title of every error box.
const QString& ApplicationTitle();

}  // namespace vadevuz
