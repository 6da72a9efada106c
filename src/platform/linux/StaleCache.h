#pragma once
#include <string>

#include "platform/SectorRange.h"

namespace drivecopy::linux_backend {

// Drops what the system keeps cached of `range` of the device or file at
// `path`, so that a library reading it through the cache afterwards reads
// the medium. A disk's node and each of its partition nodes have caches of
// their own: a file system written through its partition (mounted, then
// unmounted) leaves whatever the disk's node read of it before unchanged,
// and a map read from that would miss blocks taken since. Clean pages only;
// nothing is written. Where it cannot be done the cache stays as it is.
void DropCachedPages(const std::string& path, SectorRange range);

}  // namespace drivecopy::linux_backend
