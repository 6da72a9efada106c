#pragma once
#include <cstdint>

#include "platform/SectorRange.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// The sectors of `set` that lie in `range`.
SectorRanges Within(const SectorRanges& set, SectorRange range);

// The sectors of `range` that `set` does not hold.
SectorRanges MissingFrom(const SectorRanges& set, SectorRange range);

// `set` widened to whole blocks of `blockSectors`, counted from
// range.FirstSector and cut at range.EndSector: a block with any sector of
// `set` is held whole, so that the sectors left out come in whole blocks.
SectorRanges WidenedToBlocks(const SectorRanges& set, SectorRange range, std::int64_t blockSectors);

}  // namespace drivecopy
