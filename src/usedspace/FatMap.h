#pragma once
#include <string>

#include "platform/DeviceHandle.h"
#include "platform/FileSystemMap.h"
#include "platform/SectorRange.h"

namespace drivecopy {

// A FAT file system's map and its name ("FAT12", "FAT16", "FAT32"; "FAT"
// where the boot sector contradicts itself before that is known).
struct FatMap {
  std::string FileSystem;
  FileSystemMap Map;
};

// Reads the FAT file system that begins at `partition` of `device` through
// the device itself, so that it works on every platform. Used: the reserved
// sectors, every FAT copy and the FAT12/16 root directory, the clusters whose
// FAT entry is not 0 (free), and whatever of the partition lies past the last
// whole cluster. A boot sector that contradicts itself or its partition is
// Contradictory; a FAT that cannot be read, Unreadable.
FatMap MapFatFileSystem(DeviceHandle& device, SectorRange partition);

}  // namespace drivecopy
