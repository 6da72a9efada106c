#include "platform/linux/LinuxFileSystemMaps.h"

#include "platform/linux/ExtFileSystemMap.h"
#include "platform/linux/NtfsFileSystemMap.h"

namespace drivecopy::linux_backend {

FileSystemMap MapFileSystemWithItsLibrary(const std::string& path, SectorRange range, const std::string& fileSystem) {
  if (fileSystem == "ext2" || fileSystem == "ext3" || fileSystem == "ext4") return MapExtFileSystem(path, range);
  if (fileSystem == "NTFS") return MapNtfsFileSystem(path, range);
  return {};
}

}  // namespace drivecopy::linux_backend
