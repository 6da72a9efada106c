#include "text/DecimalSeparator.h"

namespace drivecopy {

char DecimalSeparatorOf(const MessageTexts& texts) {
  const std::string& cell = texts.Checks.strSDecimalSeparator;
  return cell.size() == 1 ? cell.front() : '.';
}

}  // namespace drivecopy
