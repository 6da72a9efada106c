#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/SectorRange.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// What a copy does with one extent of its range.
enum class ExtentUse {
  Copy,  // read and stored
  Free,  // known to hold nothing a file system uses: not read
};

struct Extent {
  SectorRange Sectors;  // counted from the start of the copy's range
  ExtentUse Use = ExtentUse::Copy;
  bool operator==(const Extent&) const = default;
};

// A copy's range as an ordered list of extents, cut by the block rule
// (blocks of 128 sectors from the range's start, then single sectors): a
// block is free only when none of its sectors is used, so that a block that
// holds any used sector is copied whole. The single-sector tail is always
// copied. The unused sectors of the copied blocks are read, but stored as
// zeros (ZeroUnusedSectors): deleted data there would cost room in an image
// and is nothing a file system needs. Sectors count from the start of the
// range.
class CopyExtents {
 public:
  // Every sector of a run of `sectors` sectors is copied.
  explicit CopyExtents(std::int64_t sectors);
  // The range `range` (absolute sectors) of which only `used` (absolute,
  // what lies outside the range does not count) must be copied.
  CopyExtents(SectorRange range, const SectorRanges& used);

  std::int64_t Sectors() const { return sectors_; }
  std::int64_t BlockCount() const;
  // True when block `blockIndex` (0 <= index < BlockCount()) is free.
  bool IsFree(std::int64_t blockIndex) const;
  // The first block at or after `blockIndex` that is copied; BlockCount() when none is.
  std::int64_t NextCopied(std::int64_t blockIndex) const;
  // The first block at or after `blockIndex` that is free; BlockCount() when none is.
  std::int64_t NextFree(std::int64_t blockIndex) const;
  // The sectors of the blocks that are copied.
  std::int64_t CopiedSectors() const { return sectors_ - free_.SectorCount(); }
  bool HasFree() const { return !free_.Empty(); }
  // The free sectors: whole blocks, ascending.
  const SectorRanges& FreeSectors() const { return free_; }
  // The whole range, extent by extent, copy and free alternating.
  std::vector<Extent> Extents() const;
  // The sectors of copied blocks that are not used, ascending.
  const SectorRanges& UnusedInCopiedBlocks() const { return unusedInCopied_; }
  // Zeros the unused sectors among `bytes`, which hold the sectors from
  // `firstSector` on (counted from the range's start).
  void ZeroUnusedSectors(std::int64_t firstSector, std::span<std::byte> bytes) const;

 private:
  std::int64_t sectors_ = 0;
  SectorRanges free_;
  SectorRanges unusedInCopied_;
};

}  // namespace drivecopy
