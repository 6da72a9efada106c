#include "text/ProgramVersion.h"

namespace drivecopy {

std::string ProgramVersion(const MessageTexts& texts) {
  const std::string& text = texts.strSVRZVersion;
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace drivecopy
