#include "jobs/LogicalSectors.h"

#include "platform/Units.h"

namespace drivecopy {

std::int64_t LogicalSectorsOf(DeviceHandle& device) {
  const auto geometry = device.QueryGeometry();
  if (!geometry) return 1;
  const auto bytes = static_cast<std::int64_t>(geometry->BytesPerSector);
  if (bytes < BytesPerSector || bytes % BytesPerSector != 0 || BlockBytes % bytes != 0) return 1;
  return bytes / BytesPerSector;
}

}  // namespace drivecopy
