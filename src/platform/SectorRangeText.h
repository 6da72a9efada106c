#pragma once
#include <string>

#include "platform/SectorRange.h"

namespace drivecopy {

// A device and the sectors of it a job uses, as the bad-sector lines write
// sectors: "/dev/sdb @:2048-67583" (the last sector is the range's last).
inline std::string PathWithSectors(const std::string& path, SectorRange range) {
  return path + " @:" + std::to_string(range.FirstSector) + "-" + std::to_string(range.EndSector - 1);
}

}  // namespace drivecopy
