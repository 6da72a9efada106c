#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/DeviceHandle.h"
#include "platform/Failure.h"

namespace drivecopy {

// Reads `into.size()` bytes from byte `offset` of the device, in as many
// reads as it takes. The count is short only at the device's end (the rest
// of `into` is then zero); a failed seek or read is the failure.
Outcome<std::size_t> ReadBytesAt(DeviceHandle& device, std::int64_t offset, std::span<std::byte> into);

}  // namespace drivecopy
