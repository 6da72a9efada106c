#pragma once
#include <string>

#include "platform/FileSystemMap.h"
#include "platform/SectorRange.h"

namespace drivecopy::linux_backend {

// The sectors the ext2/3/4 file system in `range` of the device or file at
// `path` uses, read with libext2fs from its block bitmaps (opened read-only,
// at the range's byte offset). The blocks before its first data block (the
// boot block of a file system with 1 KiB blocks) and whatever of the range
// lies past its last block count as used. NeedsRecovery: a journal still to
// be replayed, errors recorded, or not unmounted cleanly. Contradictory: a
// file system larger than its range, or block bitmaps whose checksums do
// not match. Unreadable: libext2fs could not open it or read its bitmaps.
FileSystemMap MapExtFileSystem(const std::string& path, SectorRange range);

}  // namespace drivecopy::linux_backend
