#include "usedspace/SectorSetArithmetic.h"

#include <algorithm>

namespace drivecopy {

SectorRanges Within(const SectorRanges& set, SectorRange range) {
  SectorRanges inside;
  for (const SectorRange& held : set) {
    inside.Add(SectorRange{std::max(held.FirstSector, range.FirstSector), std::min(held.EndSector, range.EndSector)});
  }
  return inside;
}

SectorRanges MissingFrom(const SectorRanges& set, SectorRange range) {
  SectorRanges missing;
  std::int64_t from = range.FirstSector;
  for (const SectorRange& held : set) {
    if (held.EndSector <= from) continue;
    if (held.FirstSector >= range.EndSector) break;
    missing.Add(SectorRange{from, std::min(held.FirstSector, range.EndSector)});
    from = held.EndSector;
  }
  missing.Add(SectorRange{from, range.EndSector});
  return missing;
}

SectorRanges WidenedToBlocks(const SectorRanges& set, SectorRange range, std::int64_t blockSectors) {
  SectorRanges widened;
  for (const SectorRange& held : Within(set, range)) {
    const std::int64_t first = held.FirstSector - range.FirstSector;
    const std::int64_t end = held.EndSector - range.FirstSector;
    widened.Add(SectorRange{range.FirstSector + first / blockSectors * blockSectors,
                            std::min(range.EndSector,
                                     range.FirstSector + (end + blockSectors - 1) / blockSectors * blockSectors)});
  }
  return widened;
}

}  // namespace drivecopy
