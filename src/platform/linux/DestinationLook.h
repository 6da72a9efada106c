#pragma once
#include <string>

#include "platform/DestinationContents.h"
#include "platform/SectorRange.h"

namespace drivecopy::linux_backend {

// Platform::DescribeDestination on Linux. A block device: the model of its
// disk from sysfs, and the file system of each partition node that meets
// `range` (the device itself where none does), probed with libblkid within
// the time limit of one look, with its mount point from mountinfo. A regular
// file: the file system it holds from its start, if any. Anything else, or a
// device sysfs does not know: nothing to tell.
DestinationContents DescribeLinuxDestination(const std::string& path, SectorRange range);

}  // namespace drivecopy::linux_backend
