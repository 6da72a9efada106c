#include "cli/TypedCommandLine.h"

#include <string_view>

namespace drivecopy {

namespace {

bool NeedsQuotes(const std::string& word) {
  constexpr std::string_view Plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./:@%+=,#";
  if (word.empty()) return true;
  for (const char c : word) {
    // Bytes of UTF-8 letters are taken as they are.
    if (static_cast<unsigned char>(c) < 0x80 && Plain.find(c) == std::string_view::npos) return true;
  }
  return word.front() == '#';
}

}  // namespace

std::string TypedCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (!NeedsQuotes(word)) {
      line += word;
      continue;
    }
    line += '\'';
    for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace drivecopy
