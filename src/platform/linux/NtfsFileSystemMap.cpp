#include "platform/linux/NtfsFileSystemMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Units.h"
#include "platform/linux/StaleCache.h"
#include "platform/linux/UniqueFd.h"

// libntfs-3g's headers are C, expect what its own build includes before them
// (above), and define min and max as macros: they come last.
extern "C" {
#include <ntfs-3g/types.h>
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/device.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/logfile.h>
#include <ntfs-3g/logging.h>
#include <ntfs-3g/volume.h>
}
#undef min
#undef max

namespace drivecopy::linux_backend {

namespace {

// The device libntfs-3g reads: `range` of the file or device at the path,
// read-only, its byte 0 the range's first byte.
struct RangeDevice {
  UniqueFd Fd;
  std::int64_t Offset = 0;
  std::int64_t Length = 0;
  std::int64_t Position = 0;
};

RangeDevice& DeviceOf(struct ntfs_device* device) { return *static_cast<RangeDevice*>(device->d_private); }

int OpenRange(struct ntfs_device* device, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY) {
    errno = EROFS;
    return -1;
  }
  RangeDevice& range = DeviceOf(device);
  range.Fd.Reset(::open(device->d_name, O_RDONLY | O_CLOEXEC));
  if (!range.Fd.Valid()) return -1;
  range.Position = 0;
  NDevSetOpen(device);
  NDevSetReadOnly(device);
  return 0;
}

int CloseRange(struct ntfs_device* device) {
  DeviceOf(device).Fd.Reset(-1);
  NDevClearOpen(device);
  return 0;
}

s64 ReadRange(struct ntfs_device* device, void* buffer, s64 count, s64 offset) {
  RangeDevice& range = DeviceOf(device);
  if (offset < 0 || count < 0) {
    errno = EINVAL;
    return -1;
  }
  if (offset >= range.Length) return 0;
  if (count > range.Length - offset) count = range.Length - offset;
  s64 done = 0;
  while (done < count) {
    const ssize_t got = ::pread(range.Fd.Get(), static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done),
                                range.Offset + offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

s64 SeekRange(struct ntfs_device* device, s64 offset, int whence) {
  RangeDevice& range = DeviceOf(device);
  s64 to = offset;
  if (whence == SEEK_CUR) to += range.Position;
  if (whence == SEEK_END) to += range.Length;
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  range.Position = to;
  return to;
}

s64 ReadAtPosition(struct ntfs_device* device, void* buffer, s64 count) {
  RangeDevice& range = DeviceOf(device);
  const s64 got = ReadRange(device, buffer, count, range.Position);
  if (got > 0) range.Position += got;
  return got;
}

s64 RefuseWrite(struct ntfs_device*, const void*, s64) {
  errno = EROFS;
  return -1;
}

s64 RefuseWriteAt(struct ntfs_device*, const void*, s64, s64) {
  errno = EROFS;
  return -1;
}

int Sync(struct ntfs_device*) { return 0; }

int StatRange(struct ntfs_device* device, struct stat* status) {
  if (::fstat(DeviceOf(device).Fd.Get(), status) != 0) return -1;
  status->st_size = DeviceOf(device).Length;
  return 0;
}

// The size requests are answered from the range; anything else is not a
// request this device knows.
int IoctlRange(struct ntfs_device*, unsigned long, void*) {
  errno = ENOTTY;
  return -1;
}

struct ntfs_device_operations RangeOperations = {
    OpenRange, CloseRange, SeekRange, ReadAtPosition, RefuseWrite, ReadRange, RefuseWriteAt, Sync, StatRange, IoctlRange,
};

struct FreeDevice {
  void operator()(struct ntfs_device* device) const { ntfs_device_free(device); }
};
struct Unmount {
  void operator()(ntfs_volume* volume) const { ntfs_umount(volume, FALSE); }
};
struct CloseInode {
  void operator()(ntfs_inode* inode) const { ntfs_inode_close(inode); }
};
struct CloseAttribute {
  void operator()(ntfs_attr* attribute) const { ntfs_attr_close(attribute); }
};

FileSystemMap Answer(FileSystemMap::Result outcome, std::string detail) {
  FileSystemMap map;
  map.Outcome = outcome;
  map.Detail = std::move(detail);
  return map;
}

// Whether $LogFile holds changes that were not yet written to the volume
// (Windows stopped without shutting it down); nullopt when it cannot be read.
std::optional<bool> LogFileHasPendingChanges(ntfs_volume* volume) {
  std::unique_ptr<ntfs_inode, CloseInode> inode(ntfs_inode_open(volume, FILE_LogFile));
  if (!inode) return std::nullopt;
  std::unique_ptr<ntfs_attr, CloseAttribute> data(ntfs_attr_open(inode.get(), AT_DATA, AT_UNNAMED, 0));
  if (!data) return std::nullopt;
  RESTART_PAGE_HEADER* restart = nullptr;
  const bool clean = ntfs_check_logfile(data.get(), &restart) && ntfs_is_logfile_clean(data.get(), restart);
  std::free(restart);
  return !clean;
}

// Why Windows must have the volume again before it can be copied by its
// bitmap; empty when nothing is pending.
std::string PendingWork(ntfs_volume* volume) {
  if ((volume->flags & VOLUME_IS_DIRTY) != 0)
    return "it is marked dirty: Windows checks it at the next start (chkdsk), or ntfsfix -d clears the mark";
  errno = 0;
  if (ntfs_volume_check_hiberfile(volume, 0) != 0 && errno == EPERM)
    return "Windows is hibernated on it (or was shut down with fast start): start Windows and shut it down fully";
  if (LogFileHasPendingChanges(volume).value_or(false))
    return "its journal ($LogFile) holds changes not yet written: start Windows and shut it down fully";
  return {};
}

// The clusters whose bits are set in the cluster bitmap, as sectors of the
// device; the failure when the bitmap is short or cannot be read.
std::optional<FileSystemMap> ReadClusterBitmap(ntfs_volume* volume, SectorRange range, SectorRanges& used) {
  const std::int64_t clusters = volume->nr_clusters;
  const std::int64_t sectorsPerCluster = volume->cluster_size / BytesPerSector;
  if (volume->lcnbmp_na->data_size * 8 < clusters)
    return Answer(FileSystemMap::Result::Contradictory,
                  "its cluster bitmap holds " + std::to_string(volume->lcnbmp_na->data_size * 8) + " bits for " +
                      std::to_string(clusters) + " clusters");
  std::vector<std::uint8_t> piece(1 << 20);
  std::int64_t runStart = -1;
  auto sectorOf = [&](std::int64_t cluster) { return range.FirstSector + cluster * sectorsPerCluster; };
  for (std::int64_t first = 0; first < clusters; first += static_cast<std::int64_t>(piece.size()) * 8) {
    const std::int64_t bytes = std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), (clusters - first + 7) / 8);
    if (ntfs_attr_pread(volume->lcnbmp_na, first / 8, bytes, piece.data()) != bytes)
      return Answer(FileSystemMap::Result::Unreadable,
                    "its cluster bitmap cannot be read: " + std::string(std::strerror(errno)));
    const std::int64_t end = std::min(clusters, first + bytes * 8);
    for (std::int64_t cluster = first; cluster < end;) {
      const std::uint8_t byte = piece[static_cast<std::size_t>((cluster - first) / 8)];
      // Whole bytes of one kind go at once.
      if (cluster % 8 == 0 && (byte == 0x00 || byte == 0xFF) && cluster + 8 <= end) {
        const bool set = byte == 0xFF;
        if (set && runStart < 0) runStart = cluster;
        if (!set && runStart >= 0) {
          used.Add(SectorRange{sectorOf(runStart), sectorOf(cluster)});
          runStart = -1;
        }
        cluster += 8;
        continue;
      }
      const bool set = ((byte >> (cluster % 8)) & 1) != 0;
      if (set && runStart < 0) runStart = cluster;
      if (!set && runStart >= 0) {
        used.Add(SectorRange{sectorOf(runStart), sectorOf(cluster)});
        runStart = -1;
      }
      ++cluster;
    }
  }
  if (runStart >= 0) used.Add(SectorRange{sectorOf(runStart), sectorOf(clusters)});
  return std::nullopt;
}

}  // namespace

FileSystemMap MapNtfsFileSystem(const std::string& path, SectorRange range) {
  using Result = FileSystemMap::Result;
  // The library reads through the system's cache, which may hold what was there before.
  DropCachedPages(path, range);
  ntfs_log_set_handler(ntfs_log_handler_null);
  RangeDevice rangeDevice;
  rangeDevice.Offset = range.FirstSector * BytesPerSector;
  rangeDevice.Length = range.SectorCount() * BytesPerSector;
  std::unique_ptr<struct ntfs_device, FreeDevice> device(
      ntfs_device_alloc(path.c_str(), 0, &RangeOperations, &rangeDevice));
  if (!device) return Answer(Result::Unreadable, std::string("libntfs-3g: ") + std::strerror(errno));
  errno = 0;
  std::unique_ptr<ntfs_volume, Unmount> volume(ntfs_device_mount(device.get(), NTFS_MNT_RDONLY));
  if (!volume) {
    const int cause = errno;
    return Answer(Result::Unreadable,
                  "libntfs-3g cannot mount it: " + std::string(cause != 0 ? std::strerror(cause) : "not a valid NTFS"));
  }
  // The volume owns the device now: unmounting frees it.
  (void)device.release();

  const std::int64_t volumeBytes = volume->nr_clusters * volume->cluster_size;
  if (volumeBytes > rangeDevice.Length)
    return Answer(Result::Contradictory, "its " + std::to_string(volume->nr_clusters) + " clusters of " +
                                             std::to_string(volume->cluster_size) + " bytes are larger than its partition of " +
                                             std::to_string(rangeDevice.Length) + " bytes");
  if (volume->cluster_size < BytesPerSector)
    return Answer(Result::Contradictory, "its clusters of " + std::to_string(volume->cluster_size) + " bytes are smaller than a sector");
  if (std::string pending = PendingWork(volume.get()); !pending.empty()) return Answer(Result::NeedsRecovery, pending);

  FileSystemMap map;
  if (auto failure = ReadClusterBitmap(volume.get(), range, map.Used)) return std::move(*failure);
  // Past the last whole cluster: the backup boot sector, and what no cluster holds.
  map.Used.Add(SectorRange{range.FirstSector + volumeBytes / BytesPerSector, range.EndSector});
  map.Outcome = Result::Mapped;
  return map;
}

}  // namespace drivecopy::linux_backend
