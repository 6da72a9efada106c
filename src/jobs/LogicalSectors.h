#pragma once
#include <cstdint>

#include "platform/DeviceHandle.h"

namespace drivecopy {

// The 512-byte sectors in one logical sector of `device`, as its geometry
// tells: 8 on a disk with 4096-byte sectors, which cannot read less than
// that. 1 where it tells none, or a size that is no whole number of sectors
// dividing a block.
std::int64_t LogicalSectorsOf(DeviceHandle& device);

}  // namespace drivecopy
