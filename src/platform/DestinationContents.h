#pragma once
#include <optional>
#include <string>
#include <vector>

namespace drivecopy {

// A file system found inside a destination range: what the user would lose.
struct FoundFileSystem {
  std::string Type;        // "ext4", "vfat", "NTFS"
  std::string Label;       // empty where it has none
  std::string MountPoint;  // where it is mounted now ("/boot/efi", "C:"); empty when it is not
};

// What a destination is and holds, for the question asked before it is
// overwritten, so that the user can tell it from the disk they mean to keep.
struct DestinationContents {
  std::string Model;  // the drive's model; empty for a file or where the system does not say
  // The file systems in the range, in the order of the disk; nullopt where
  // the platform cannot tell (an empty list means none was found).
  std::optional<std::vector<FoundFileSystem>> FileSystems;
};

}  // namespace drivecopy
