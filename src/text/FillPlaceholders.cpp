#include "text/FillPlaceholders.h"

namespace drivecopy {

namespace {

// The slot that starts at `at`: 's' for "%s", '1'..'9' for a numbered one, 0 for none.
char SlotAt(std::string_view message, std::size_t at) {
  if (message[at] != '%' || at + 1 >= message.size()) return 0;
  const char mark = message[at + 1];
  return mark == 's' || (mark >= '1' && mark <= '9') ? mark : 0;
}

}  // namespace

std::string FillPlaceholders(const std::string& message, const std::vector<std::string>& values) {
  std::string text;
  std::vector<bool> taken(values.size(), false);
  std::size_t nextInOrder = 0;
  for (std::size_t at = 0; at < message.size(); ++at) {
    const char slot = SlotAt(message, at);
    std::size_t index = values.size();
    if (slot == 's') {
      index = nextInOrder++;
    } else if (slot != 0) {
      index = static_cast<std::size_t>(slot - '1');
    }
    if (index >= values.size()) {
      text += message[at];
      continue;
    }
    text += values[index];
    taken[index] = true;
    ++at;  // the slot's second character
  }
  for (std::size_t index = 0; index < values.size(); ++index) {
    if (!taken[index]) text += " " + values[index];
  }
  return text;
}

std::vector<std::string> PlaceholderSlots(std::string_view message) {
  std::vector<std::string> slots;
  for (std::size_t at = 0; at < message.size(); ++at) {
    if (SlotAt(message, at) != 0) {
      slots.emplace_back(message.substr(at, 2));
      ++at;
    }
  }
  return slots;
}

}  // namespace drivecopy
