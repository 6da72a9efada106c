#pragma once
#include <QFont>
#include <QString>
#include <string>

namespace drivecopy {

// The small conversions every desktop window makes between the program's own
// texts and fonts and Qt's.

// Message texts are UTF-8; Qt wants QString.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// The windows' face, Tahoma, at `pixelSize` (11 pixels is Tahoma 8 pt), with
// its installed fall-backs.
QFont TahomaFont(int pixelSize, bool bold = false);

}  // namespace drivecopy
