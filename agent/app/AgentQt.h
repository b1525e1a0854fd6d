#pragma once
// Texts between the agent (Windows-1252 bytes) and Qt, and file-system paths.
#include <QString>
#include <string>

#include "KivText.h"

inline QString QStr(const std::string& ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }
inline std::string Ansi(const QString& s) { return Utf16ToAnsi(s.toStdU16String()); }
// A path chosen in a Qt dialog as the file system names it (empty stays empty).
inline std::string FsPath(const QString& s) { return s.isEmpty() ? std::string() : s.toLocal8Bit().toStdString(); }
// A file-system path shown in a window.
inline QString QPath(const std::string& fs) { return QString::fromLocal8Bit(fs.data(), static_cast<int>(fs.size())); }
