#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace drivecopy {

// `message` with its slots filled from `values`: each "%s" takes the next
// value in order, and "%1" to "%9" take the value of that number wherever
// they stand, as often as they stand, so that a translation may put them in
// another order. Values that no slot takes are appended after a blank, so a
// translation that lost its placeholder still names what it is about; slots
// without a value stay as they are. The message is read once from left to
// right: a "%s" inside a value is never taken for a slot.
std::string FillPlaceholders(const std::string& message, const std::vector<std::string>& values);

// The slots of `message` as written, left to right: "%s", "%1" ... "%9".
std::vector<std::string> PlaceholderSlots(std::string_view message);

}  // namespace drivecopy
