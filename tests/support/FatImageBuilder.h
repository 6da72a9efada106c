#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace drivecopy::test_support {

// The parameters of a small FAT file system made byte by byte, the way the
// published layout describes it, for tests of the FAT reader.
struct FatImageSpec {
  int Bits = 16;  // 12, 16 or 32; FAT32 gets no 16-bit FAT size, the others no 32-bit one
  std::uint16_t BytesPerSector = 512;
  std::uint8_t SectorsPerCluster = 1;
  std::uint16_t ReservedSectors = 1;
  std::uint8_t FatCount = 2;
  std::uint16_t RootEntries = 512;  // 0 for FAT32
  std::uint32_t TotalSectors = 0;
  std::uint32_t FatSectors = 0;  // of one FAT
  // The clusters given a non-zero entry (chain ends) in every FAT.
  std::vector<std::uint32_t> UsedClusters;
  // FAT32 only: mirroring off, this FAT is the one in use, and the other
  // FATs hold an entry for every cluster instead (stale copies).
  std::optional<std::uint8_t> ActiveFatOnly;
};

// The file system's bytes: TotalSectors × BytesPerSector, zero but for the
// boot sector and the FATs.
std::vector<std::byte> MakeFatImage(const FatImageSpec& spec);

// Sets FAT entry `cluster` of a FAT at `fat` (its first byte) to `value`.
void SetFatEntry(std::byte* fat, int bits, std::uint32_t cluster, std::uint32_t value);

}  // namespace drivecopy::test_support
