#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace drivecopy {

// How many bytes of a partition's start RecogniseFileSystem looks at: up to
// a btrfs superblock at 64 KiB and a swap header on a system with 64 KiB pages.
inline constexpr std::size_t FileSystemSignatureBytes = 68 * 1024;

// What the first bytes of a partition say it holds, by the signatures the
// file systems write there, never by the partition's type byte.
struct FileSystemSignature {
  enum class Kind {
    Unknown,  // no signature found
    Ext,      // ext2, ext3 or ext4 (Name says which)
    Ntfs,
    Fat,      // FAT12, FAT16 or FAT32: which one the boot sector's counts decide (FatLayout)
    Swap,     // a Linux swap area; only its header page is used
    Other,    // something whose use is not read (btrfs, xfs, LUKS, ...), or signatures that disagree
  };
  Kind What = Kind::Unknown;
  std::string Name;  // "ext4", "NTFS", "FAT", "swap", "btrfs", "LUKS", ...; empty when unknown
  // Swap: the size of its header page, the only bytes that hold anything.
  std::int64_t HeaderBytes = 0;
  // Other: why it is not read, where the name alone does not say
  // ("signatures of both ext4 and a partition table").
  std::string Detail;
};

// Recognises the file system at the start of `start` (the first
// FileSystemSignatureBytes of a partition, or fewer when it is smaller).
// Where more than one signature is found (an old superblock left behind by
// another file system, a partition table inside the partition), none of them
// is trusted: the answer is Other, so that the partition is copied whole.
FileSystemSignature RecogniseFileSystem(std::span<const std::byte> start);

}  // namespace drivecopy
