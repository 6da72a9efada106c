#include "platform/linux/DestinationLook.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

#include "platform/linux/DiskNodes.h"
#include "platform/linux/DriveIdentity.h"
#include "platform/linux/MountTable.h"
#include "platform/linux/PartitionTable.h"
#include "platform/linux/TimeLimitedLook.h"

namespace drivecopy::linux_backend {
namespace {

// The file system at `path`, looked at in a child process so that a device
// that does not answer holds up no question; nullopt when none is found.
std::optional<FoundFileSystem> LookForFileSystem(const std::string& path) {
  // The child can only hand back text: type and label on two lines (a
  // label holds no line break that blkid would give).
  auto answer = LookWithinTimeLimit(path, [&path] {
    auto probed = ProbeFileSystem(path);
    return probed ? probed->Type + "\n" + probed->Label : std::string();
  });
  if (!answer || answer.value().empty()) return std::nullopt;
  const std::string& text = answer.value();
  const std::size_t newline = text.find('\n');
  FoundFileSystem found;
  found.Type = text.substr(0, newline);
  if (newline != std::string::npos) found.Label = text.substr(newline + 1);
  return found;
}

std::string MountPointOf(const std::vector<MountEntry>& mounts, dev_t device) {
  for (const MountEntry& mount : mounts) {
    if (mount.Major == major(device) && mount.Minor == minor(device)) return mount.MountPoint;
  }
  return {};
}

}  // namespace

DestinationContents DescribeLinuxDestination(const std::string& path, SectorRange range) {
  DestinationContents contents;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return contents;
  std::vector<FoundFileSystem> found;
  if (S_ISREG(status.st_mode)) {
    if (range.FirstSector == 0) {
      if (auto fileSystem = LookForFileSystem(path)) found.push_back(*fileSystem);
    }
    contents.FileSystems = std::move(found);
    return contents;
  }
  if (!S_ISBLK(status.st_mode)) return contents;
  const auto disk = NodesOfDisk(status.st_rdev);
  if (!disk) return contents;
  contents.Model = DiskModelText(disk->WholeDisk().Name);
  const auto onDisk = RangeOnDisk(*disk, status.st_rdev, range);
  if (!onDisk) return contents;

  // The partitions the range meets; where it meets none (a disk without a
  // table, a floppy, a partition named by its own node), the device itself.
  std::vector<DiskNode> looked;
  for (const DiskNode& node : disk->Overlapping(*onDisk)) {
    if (!node.IsWholeDisk) looked.push_back(node);
  }
  if (looked.empty()) {
    const DiskNode* self = disk->Find(status.st_rdev);
    if (self != nullptr && onDisk->FirstSector == self->Range.FirstSector) looked.push_back(*self);
  }
  const std::vector<MountEntry> mounts = ReadMountTable();
  for (const DiskNode& node : looked) {
    auto fileSystem = LookForFileSystem(node.Path());
    if (!fileSystem) continue;
    fileSystem->MountPoint = MountPointOf(mounts, node.Device);
    found.push_back(std::move(*fileSystem));
  }
  contents.FileSystems = std::move(found);
  return contents;
}

}  // namespace drivecopy::linux_backend
