#include "usedspace/PartitionsOfRange.h"

#include <algorithm>

#include "disk/DriveRecord.h"

namespace drivecopy {

namespace {

bool IsExtendedContainer(const PARTITION_INFORMATION& entry) {
  return entry.PartitionNumber == 0 || entry.PartitionType == 0x05 || entry.PartitionType == 0x0F ||
         entry.PartitionType == 0x85;
}

}  // namespace

std::vector<PartitionToRead> PartitionsOfRange(const std::optional<DRIVE_LAYOUT_INFORMATION>& layout,
                                               SectorRange range) {
  const std::vector<PartitionToRead> wholeRange{PartitionToRead{0, range}};
  if (!layout) return wholeRange;
  std::vector<PartitionToRead> found;
  const auto count = std::min<std::uint32_t>(layout->PartitionCount, MaxLayoutEntries);
  for (std::uint32_t i = 0; i < count; ++i) {
    const PARTITION_INFORMATION& entry = layout->PartitionEntry[i];
    if (entry.PartitionType == 0 || IsExtendedContainer(entry)) continue;
    const SectorRange partition = EntrySectorRange(entry);
    if (partition.SectorCount() <= 0) continue;
    if (partition == range) return {PartitionToRead{static_cast<int>(entry.PartitionNumber), range}};
    if (partition.Overlaps(range))
      found.push_back(PartitionToRead{static_cast<int>(entry.PartitionNumber), partition});
  }
  if (found.empty()) return wholeRange;
  std::stable_sort(found.begin(), found.end(), [](const PartitionToRead& a, const PartitionToRead& b) {
    return a.Range.FirstSector < b.Range.FirstSector;
  });
  return found;
}

}  // namespace drivecopy
