#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/SectorRange.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// What was found in one partition of a range to be copied by its used space.
struct PartitionUse {
  enum class Finding {
    Mapped,            // UsedSectors of Range are in use; the rest is free
    NotMapped,         // a file system whose use is not read (btrfs, LUKS, unknown): copied in full
    MapFailed,         // its map could not be read or contradicts itself: copied in full; Detail says why
    MountedReadWrite,  // refuses the copy: Detail is the mount point
    NeedsRecovery,     // refuses the copy: Detail says what is pending
  };
  int Number = 0;          // the partition's number on its disk; 0 where the range is one file system
  SectorRange Range;       // absolute sectors of the device
  std::string FileSystem;  // "ext4", "NTFS", "FAT32", "swap", "btrfs", ...; empty when unknown
  Finding Result = Finding::NotMapped;
  std::int64_t UsedSectors = 0;  // Mapped: the sectors in use
  std::string Detail;
};

// The sectors of a range that must be copied: everything but the free space
// of the file systems whose maps were read. Partition tables, gaps between
// partitions and whatever has no readable map are always in Used.
struct UsedSpacePlan {
  std::vector<PartitionUse> Partitions;  // in the order they lie
  SectorRanges Used;                     // absolute sectors of the device, within the range
  // The same before it was widened to whole blocks: the sectors themselves.
  // A copy stores the others of a block it copies as zeros.
  SectorRanges InUse;
  // True when a partition refuses the copy (mounted read-write, needs recovery).
  bool Refused() const {
    for (const PartitionUse& partition : Partitions) {
      if (partition.Result == PartitionUse::Finding::MountedReadWrite ||
          partition.Result == PartitionUse::Finding::NeedsRecovery) {
        return true;
      }
    }
    return false;
  }
};

// Finds the partitions of `range` of the device at `path` (a whole disk with
// its partition table, or one partition or volume that is itself a file
// system) and reads the used space of each. Only reads. Used holds whole
// 64 KiB blocks counted from range.FirstSector (cut at its end): free space
// is left out only where a whole block of it is free. A device that cannot
// be opened gives one MapFailed entry and the whole range in Used.
// docs/jobs.md, "The used-space plan", says what each finding means.
UsedSpacePlan PlanUsedSpace(Platform& platform, const std::string& path, SectorRange range);

}  // namespace drivecopy
