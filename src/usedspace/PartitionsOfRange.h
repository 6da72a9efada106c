#pragma once
#include <optional>
#include <vector>

#include "platform/DiskRecords.h"
#include "platform/SectorRange.h"

namespace drivecopy {

// One partition whose file system is to be read: its number on the disk (0
// where the range is itself one file system) and where it lies.
struct PartitionToRead {
  int Number = 0;
  SectorRange Range;
  bool operator==(const PartitionToRead&) const = default;
};

// The partitions of `range` of a device whose partition table is `layout`
// (nullopt where the device has none, such as a partition or a file), in the
// order they lie. The range is one file system (a single entry, the range
// itself) where it is exactly one partition of the table (with that
// partition's number, so that the memo can name it) or meets none (Number
// 0). Otherwise every partition that meets it is listed as the table gives
// it; extended containers are not, since their own sectors (the chain of
// extended boot records) lie between the partitions they hold, and unused
// entries are not.
std::vector<PartitionToRead> PartitionsOfRange(const std::optional<DRIVE_LAYOUT_INFORMATION>& layout,
                                               SectorRange range);

}  // namespace drivecopy
