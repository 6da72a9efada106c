#pragma once
#include <string>

#include "platform/FileSystemMap.h"
#include "platform/SectorRange.h"

namespace drivecopy::linux_backend {

// Platform::MapFileSystem on Linux: ext2, ext3 and ext4 through libext2fs,
// NTFS through libntfs-3g; any other file system is NotSupported.
FileSystemMap MapFileSystemWithItsLibrary(const std::string& path, SectorRange range, const std::string& fileSystem);

}  // namespace drivecopy::linux_backend
