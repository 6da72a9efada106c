#pragma once
#include <string>

#include "text/MessageTexts.h"

namespace drivecopy {

// The program's version as the info window shows it: the title bar's
// strSVRZVersion (" 1.1", with the blank that joins it to the title) without
// its blanks. The catalogue row is the one place the version is written; the
// build's project version is checked against it.
std::string ProgramVersion(const MessageTexts& texts);

}  // namespace drivecopy
