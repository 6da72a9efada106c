#pragma once
#include <string>

#include "platform/FileSystemMap.h"
#include "platform/SectorRange.h"

namespace drivecopy::linux_backend {

// The sectors the NTFS file system in `range` of the device or file at
// `path` uses, read with libntfs-3g from its cluster bitmap ($Bitmap),
// mounted read-only through device operations that read the range alone.
// Whatever of the range lies past its last cluster (the backup boot sector
// among it) counts as used. NeedsRecovery: marked dirty, hibernated (or
// shut down with fast start), or a $LogFile with changes not yet written.
// Contradictory: a volume larger than its range, or a bitmap too short for
// its clusters. Unreadable: libntfs-3g could not mount it or read the bitmap.
// Nothing of libntfs-3g's logging reaches the terminal.
FileSystemMap MapNtfsFileSystem(const std::string& path, SectorRange range);

}  // namespace drivecopy::linux_backend
