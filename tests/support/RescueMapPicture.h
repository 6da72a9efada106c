#pragma once
#include <string>

#include "jobs/RescueMap.h"

namespace drivecopy::test_support {

// A map's areas as "0-10? 10-11- 11-100?": first sector, end sector, state.
inline std::string RescueMapPicture(const RescueMap& map) {
  std::string picture;
  for (const MapArea& area : map.Areas()) {
    if (!picture.empty()) picture += ' ';
    picture += std::to_string(area.Sectors.FirstSector) + "-" + std::to_string(area.Sectors.EndSector) +
               static_cast<char>(area.State);
  }
  return picture;
}

}  // namespace drivecopy::test_support
