#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace drivecopy {

// Where the parts of a FAT file system lie, in its own sectors
// (BytesPerSector each) from the start of its partition, as its boot
// sector's parameter block gives them.
struct FatLayout {
  int Bits = 0;                         // 12, 16 or 32: the size of a FAT entry
  std::uint32_t BytesPerSector = 0;     // 512, 1024, 2048 or 4096
  std::uint32_t SectorsPerCluster = 0;  // a power of two up to 128
  std::uint64_t FatStart = 0;           // the first FAT, after the reserved sectors
  std::uint64_t FatSectors = 0;         // the size of one FAT
  std::uint32_t FatCount = 0;
  std::uint32_t ActiveFat = 0;          // the copy that counts (FAT32 may stop mirroring)
  std::uint64_t DataStart = 0;          // cluster 2; everything before it is always used
  std::uint64_t ClusterCount = 0;       // clusters 2 .. ClusterCount + 1
  std::uint64_t TotalSectors = 0;       // the file system's own size

  std::string Name() const { return "FAT" + std::to_string(Bits); }
};

// Reads the parameter block of a FAT boot sector (its first 512 bytes at
// least) for a partition of `partitionBytes` bytes. A contradiction is the
// text that says what is wrong: a sector or cluster size FAT does not have,
// no reserved sector or no FAT, a file system larger than its partition, a
// FAT too small for its clusters, more clusters than its entries can number.
// FAT12, FAT16 or FAT32 is decided as Linux decides it: a FAT32 parameter
// block has no 16-bit FAT size; otherwise fewer than 4085 clusters is FAT12.
std::variant<FatLayout, std::string> ReadFatLayout(std::span<const std::byte> bootSector,
                                                   std::uint64_t partitionBytes);

}  // namespace drivecopy
