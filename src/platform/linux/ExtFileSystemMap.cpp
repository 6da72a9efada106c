#include "platform/linux/ExtFileSystemMap.h"

#include <ext2fs/ext2fs.h>
// com_err's header declares its C functions without C linkage.
extern "C" {
#include <et/com_err.h>
}

#include <cerrno>
#include <memory>

#include "platform/Units.h"
#include "platform/linux/StaleCache.h"

namespace drivecopy::linux_backend {

namespace {

struct CloseFileSystem {
  void operator()(ext2_filsys fileSystem) const { ext2fs_close_free(&fileSystem); }
};
using FileSystemPtr = std::unique_ptr<std::remove_pointer_t<ext2_filsys>, CloseFileSystem>;

FileSystemMap Answer(FileSystemMap::Result outcome, std::string detail) {
  FileSystemMap map;
  map.Outcome = outcome;
  map.Detail = std::move(detail);
  return map;
}

std::string LibraryText(errcode_t code) {
  // libext2fs's own texts are known to error_message once its table is
  // registered (which adds it only once however often it is asked).
  initialize_ext2_error_table();
  return error_message(code);
}

// Why the journal or the state says the file system must be checked or
// replayed before its bitmaps can be believed; empty when they need not be.
std::string PendingWork(const ext2_super_block& super) {
  if ((super.s_feature_incompat & EXT3_FEATURE_INCOMPAT_RECOVER) != 0)
    return "its journal holds changes not yet written (needs_recovery); mounting it once or e2fsck replays them";
  if ((super.s_state & EXT2_ERROR_FS) != 0) return "it is marked as having errors; e2fsck -f repairs them";
  if ((super.s_state & EXT2_VALID_FS) == 0) return "it was not unmounted cleanly; e2fsck checks it";
  return {};
}

}  // namespace

FileSystemMap MapExtFileSystem(const std::string& path, SectorRange range) {
  using Result = FileSystemMap::Result;
  // The library reads through the system's cache, which may hold what was there before.
  DropCachedPages(path, range);
  const std::string options = "offset=" + std::to_string(range.FirstSector * BytesPerSector);
  ext2_filsys opened = nullptr;
  // Read-only (no EXT2_FLAG_RW); 64-bit bitmaps, which any size needs.
  const errcode_t openError =
      ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS, 0, 0, unix_io_manager, &opened);
  if (openError != 0) return Answer(Result::Unreadable, "libext2fs cannot open it: " + LibraryText(openError));
  FileSystemPtr fileSystem(opened);
  const ext2_super_block& super = *fileSystem->super;

  const std::int64_t blockBytes = fileSystem->blocksize;
  const auto blocks = static_cast<std::int64_t>(ext2fs_blocks_count(fileSystem->super));
  const std::int64_t rangeBytes = range.SectorCount() * BytesPerSector;
  if (blocks > rangeBytes / blockBytes)
    return Answer(Result::Contradictory, "its " + std::to_string(blocks) + " blocks of " + std::to_string(blockBytes) +
                                             " bytes are larger than its partition of " + std::to_string(rangeBytes) +
                                             " bytes");
  if (std::string pending = PendingWork(super); !pending.empty()) return Answer(Result::NeedsRecovery, pending);

  if (const errcode_t readError = ext2fs_read_block_bitmap(fileSystem.get()); readError != 0) {
    const bool damaged = readError == EXT2_ET_BLOCK_BITMAP_CSUM_INVALID || readError == EXT2_ET_BAD_BLOCK_NUM ||
                         readError == EXT2_ET_GDESC_BAD_BLOCK_MAP;
    return Answer(damaged ? Result::Contradictory : Result::Unreadable,
                  "its block bitmaps cannot be read: " + LibraryText(readError));
  }

  FileSystemMap map;
  map.Outcome = Result::Mapped;
  const std::int64_t sectorsPerBlock = blockBytes / BytesPerSector;
  auto sectorOf = [&](blk64_t block) { return range.FirstSector + static_cast<std::int64_t>(block) * sectorsPerBlock; };
  // The boot block before the first data block belongs to no group's bitmap.
  map.Used.Add(SectorRange{range.FirstSector, sectorOf(super.s_first_data_block)});
  const blk64_t last = static_cast<blk64_t>(blocks) - 1;
  blk64_t at = super.s_first_data_block;
  while (at <= last) {
    blk64_t firstUsed = 0;
    if (ext2fs_find_first_set_block_bitmap2(fileSystem->block_map, at, last, &firstUsed) != 0) break;
    blk64_t firstFree = 0;
    if (ext2fs_find_first_zero_block_bitmap2(fileSystem->block_map, firstUsed, last, &firstFree) != 0)
      firstFree = last + 1;
    map.Used.Add(SectorRange{sectorOf(firstUsed), sectorOf(firstFree)});
    at = firstFree;
  }
  map.Used.Add(SectorRange{sectorOf(static_cast<blk64_t>(blocks)), range.EndSector});
  return map;
}

}  // namespace drivecopy::linux_backend
