#include "usedspace/UsedSpacePlan.h"

#include <algorithm>
#include <vector>

#include "platform/Units.h"
#include "usedspace/DeviceBytes.h"
#include "usedspace/FatMap.h"
#include "usedspace/FileSystemSignature.h"
#include "usedspace/PartitionsOfRange.h"
#include "usedspace/SectorSetArithmetic.h"

namespace drivecopy {

namespace {

using Finding = PartitionUse::Finding;

// The mount point of a read-write mount of the partition, if it has one.
std::optional<std::string> MountedReadWrite(Platform& platform, const std::string& path, SectorRange partition) {
  for (const Occupant& occupant : platform.OccupantsOf(path, partition)) {
    if (occupant.Kind == OccupantKind::MountedFileSystem && !occupant.ReadOnly) return occupant.Name;
  }
  return std::nullopt;
}

// What the finding of a map is, with the sectors it gives kept to the partition.
void TakeMap(PartitionUse& use, FileSystemMap map, SectorRanges& used) {
  switch (map.Outcome) {
    case FileSystemMap::Result::NotSupported: use.Result = Finding::NotMapped; break;
    case FileSystemMap::Result::Mapped: {
      SectorRanges inPartition = Within(map.Used, use.Range);
      use.Result = Finding::Mapped;
      use.UsedSectors = inPartition.SectorCount();
      used = std::move(inPartition);
      break;
    }
    case FileSystemMap::Result::Unreadable:
    case FileSystemMap::Result::Contradictory: use.Result = Finding::MapFailed; break;
    case FileSystemMap::Result::NeedsRecovery: use.Result = Finding::NeedsRecovery; break;
  }
  use.Detail = std::move(map.Detail);
}

// Reads what the file system of one partition uses; `used` receives the
// sectors when it is Mapped.
PartitionUse ReadPartition(Platform& platform, DeviceHandle& device, const std::string& path,
                           const PartitionToRead& partition, SectorRanges& used) {
  PartitionUse use;
  use.Number = partition.Number;
  use.Range = partition.Range;
  std::vector<std::byte> start(static_cast<std::size_t>(
      std::min<std::int64_t>(FileSystemSignatureBytes, partition.Range.SectorCount() * BytesPerSector)));
  auto read = ReadBytesAt(device, partition.Range.FirstSector * BytesPerSector, start);
  if (!read) {
    use.Result = Finding::MapFailed;
    use.Detail = "its first sectors could not be read: " + read.error().text;
    return use;
  }
  start.resize(read.value());
  FileSystemSignature signature = RecogniseFileSystem(start);
  use.FileSystem = signature.Name;
  using Kind = FileSystemSignature::Kind;
  switch (signature.What) {
    case Kind::Unknown:
    case Kind::Other:
      use.Result = Finding::NotMapped;
      use.Detail = std::move(signature.Detail);
      return use;
    case Kind::Swap:
      // Only the header says anything; the pages hold what was swapped out
      // by a system that is not running any more.
      use.Result = Finding::Mapped;
      used.Add(SectorRange{partition.Range.FirstSector,
                           std::min(partition.Range.EndSector,
                                    partition.Range.FirstSector + signature.HeaderBytes / BytesPerSector)});
      use.UsedSectors = used.SectorCount();
      return use;
    case Kind::Fat:
    case Kind::Ext:
    case Kind::Ntfs: break;
  }
  // A file system that changes while it is read gives a map of a moment
  // that its copy does not match.
  if (auto mountPoint = MountedReadWrite(platform, path, partition.Range)) {
    use.Result = Finding::MountedReadWrite;
    use.Detail = std::move(*mountPoint);
    return use;
  }
  if (signature.What == Kind::Fat) {
    FatMap fat = MapFatFileSystem(device, partition.Range);
    use.FileSystem = std::move(fat.FileSystem);
    TakeMap(use, std::move(fat.Map), used);
  } else {
    TakeMap(use, platform.MapFileSystem(path, partition.Range, use.FileSystem), used);
  }
  return use;
}

}  // namespace

UsedSpacePlan PlanUsedSpace(Platform& platform, const std::string& path, SectorRange range) {
  UsedSpacePlan plan;
  if (range.SectorCount() <= 0) return plan;
  auto opened = platform.Open(path, OpenMode::Read);
  if (!opened) {
    PartitionUse use;
    use.Range = range;
    use.Result = Finding::MapFailed;
    use.Detail = "it could not be opened: " + opened.error().text;
    plan.Partitions.push_back(std::move(use));
    plan.Used.Add(range);
    plan.InUse.Add(range);
    return plan;
  }
  DeviceHandle& device = *opened.value();

  // Everything is copied but the free sectors of the mapped file systems:
  // partition tables, gaps and the extended boot records between partitions
  // are kept, and where partitions overlap (a damaged table) a sector is
  // free only when every one that holds it says so.
  SectorRanges mappedPartitions;
  SectorRanges kept;
  for (const PartitionToRead& partition : PartitionsOfRange(device.QueryLayout(), range)) {
    SectorRanges used;
    PartitionUse use = ReadPartition(platform, device, path, partition, used);
    if (use.Result == Finding::Mapped) {
      mappedPartitions.Add(partition.Range);
      kept.Add(used);
    } else {
      kept.Add(partition.Range);
    }
    plan.Partitions.push_back(std::move(use));
  }
  kept.Add(MissingFrom(mappedPartitions, range));
  plan.Used = WidenedToBlocks(kept, range, BlockSectors);
  plan.InUse = Within(kept, range);
  return plan;
}

}  // namespace drivecopy
