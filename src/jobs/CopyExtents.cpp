#include "jobs/CopyExtents.h"

#include <algorithm>

#include "image/BlockRule.h"
#include "platform/Units.h"

namespace drivecopy {

CopyExtents::CopyExtents(std::int64_t sectors) : sectors_(std::max<std::int64_t>(0, sectors)) {}

CopyExtents::CopyExtents(SectorRange range, const SectorRanges& used)
    : sectors_(std::max<std::int64_t>(0, range.SectorCount())) {
  // Free blocks end where the whole blocks end: the single-sector tail is copied.
  const std::int64_t wholeEnd = sectors_ / BlockSectors * BlockSectors;
  auto addGap = [&](std::int64_t first, std::int64_t end) {
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, sectors_);
    if (first >= end) return;
    const std::int64_t freeFirst = (first + BlockSectors - 1) / BlockSectors * BlockSectors;
    const std::int64_t freeEnd = std::min(end, wholeEnd) / BlockSectors * BlockSectors;
    if (freeFirst < freeEnd) {
      free_.Add(SectorRange{freeFirst, freeEnd});
      unusedInCopied_.Add(SectorRange{first, freeFirst});
      unusedInCopied_.Add(SectorRange{freeEnd, end});
    } else {
      unusedInCopied_.Add(SectorRange{first, end});
    }
  };
  std::int64_t gapFirst = 0;
  for (const SectorRange& taken : used) {
    const std::int64_t first = taken.FirstSector - range.FirstSector;
    const std::int64_t end = taken.EndSector - range.FirstSector;
    if (end <= 0) continue;
    if (first >= sectors_) break;
    addGap(gapFirst, first);
    gapFirst = std::max(gapFirst, end);
  }
  addGap(gapFirst, sectors_);
}

std::int64_t CopyExtents::BlockCount() const { return drivecopy::BlockCount(sectors_); }

bool CopyExtents::IsFree(std::int64_t blockIndex) const {
  if (free_.Empty()) return false;
  return free_.Contains(BlockFirstSector(sectors_, blockIndex));
}

// Free ranges lie within the whole blocks, so block k begins at sector 128 k there.
std::int64_t CopyExtents::NextCopied(std::int64_t blockIndex) const {
  if (free_.Empty() || blockIndex >= BlockCount()) return blockIndex;
  const std::int64_t sector = BlockFirstSector(sectors_, blockIndex);
  const auto& ranges = free_.Ranges();
  auto after =
      std::upper_bound(ranges.begin(), ranges.end(), sector,
                       [](std::int64_t s, const SectorRange& range) { return s < range.FirstSector; });
  if (after == ranges.begin() || std::prev(after)->EndSector <= sector) return blockIndex;
  return std::prev(after)->EndSector / BlockSectors;
}

std::int64_t CopyExtents::NextFree(std::int64_t blockIndex) const {
  if (free_.Empty() || blockIndex >= BlockCount()) return BlockCount();
  const std::int64_t sector = BlockFirstSector(sectors_, blockIndex);
  const auto& ranges = free_.Ranges();
  auto reaching =
      std::upper_bound(ranges.begin(), ranges.end(), sector,
                       [](std::int64_t s, const SectorRange& range) { return s < range.EndSector; });
  if (reaching == ranges.end()) return BlockCount();
  return reaching->FirstSector <= sector ? blockIndex : reaching->FirstSector / BlockSectors;
}

void CopyExtents::ZeroUnusedSectors(std::int64_t firstSector, std::span<std::byte> bytes) const {
  if (unusedInCopied_.Empty()) return;
  const std::int64_t endSector = firstSector + static_cast<std::int64_t>(bytes.size()) / BytesPerSector;
  const auto& ranges = unusedInCopied_.Ranges();
  auto unused = std::upper_bound(ranges.begin(), ranges.end(), firstSector,
                                 [](std::int64_t s, const SectorRange& range) { return s < range.EndSector; });
  for (; unused != ranges.end() && unused->FirstSector < endSector; ++unused) {
    const std::int64_t from = std::max(unused->FirstSector, firstSector);
    const std::int64_t to = std::min(unused->EndSector, endSector);
    std::fill_n(bytes.begin() + (from - firstSector) * BytesPerSector, (to - from) * BytesPerSector, std::byte{0});
  }
}

std::vector<Extent> CopyExtents::Extents() const {
  std::vector<Extent> extents;
  std::int64_t at = 0;
  for (const SectorRange& free : free_) {
    if (at < free.FirstSector) extents.push_back({SectorRange{at, free.FirstSector}, ExtentUse::Copy});
    extents.push_back({free, ExtentUse::Free});
    at = free.EndSector;
  }
  if (at < sectors_) extents.push_back({SectorRange{at, sectors_}, ExtentUse::Copy});
  return extents;
}

}  // namespace drivecopy
