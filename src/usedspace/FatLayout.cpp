#include "usedspace/FatLayout.h"

#include "image/LittleEndian.h"

namespace drivecopy {

namespace {

template <typename T>
T FieldAt(std::span<const std::byte> bootSector, std::size_t at) {
  return LoadLittleEndian<T>(bootSector.data() + at);
}

bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The largest cluster count each entry size can number: cluster numbers run
// from 2, and the numbers from 0x…FF7 up mean a bad cluster and chain ends.
std::uint64_t MostClusters(int bits) {
  switch (bits) {
    case 12: return 0xFF5;
    case 16: return 0xFFF5;
    default: return 0x0FFFFFF5;
  }
}

}  // namespace

std::variant<FatLayout, std::string> ReadFatLayout(std::span<const std::byte> bootSector,
                                                   std::uint64_t partitionBytes) {
  if (bootSector.size() < 512) return std::string("the boot sector could not be read whole");
  FatLayout layout;
  layout.BytesPerSector = FieldAt<std::uint16_t>(bootSector, 11);
  if (layout.BytesPerSector < 512 || layout.BytesPerSector > 4096 || !PowerOfTwo(layout.BytesPerSector))
    return "the boot sector gives " + std::to_string(layout.BytesPerSector) + " bytes per sector";
  layout.SectorsPerCluster = FieldAt<std::uint8_t>(bootSector, 13);
  if (!PowerOfTwo(layout.SectorsPerCluster))
    return "the boot sector gives " + std::to_string(layout.SectorsPerCluster) + " sectors per cluster";
  const std::uint32_t reserved = FieldAt<std::uint16_t>(bootSector, 14);
  if (reserved == 0) return std::string("the boot sector gives no reserved sectors");
  layout.FatCount = FieldAt<std::uint8_t>(bootSector, 16);
  if (layout.FatCount == 0) return std::string("the boot sector gives no FAT");
  const std::uint32_t rootEntries = FieldAt<std::uint16_t>(bootSector, 17);
  const std::uint32_t totalSectors16 = FieldAt<std::uint16_t>(bootSector, 19);
  layout.TotalSectors = totalSectors16 != 0 ? totalSectors16 : FieldAt<std::uint32_t>(bootSector, 32);
  const std::uint32_t fatSectors16 = FieldAt<std::uint16_t>(bootSector, 22);
  const bool fat32 = fatSectors16 == 0;
  layout.FatSectors = fat32 ? FieldAt<std::uint32_t>(bootSector, 36) : fatSectors16;
  if (layout.FatSectors == 0) return std::string("the boot sector gives a FAT of 0 sectors");
  if (fat32) {
    // Bit 7 of the extended flags: only the FAT numbered in bits 0-3 is kept up to date.
    const std::uint16_t flags = FieldAt<std::uint16_t>(bootSector, 40);
    if ((flags & 0x80) != 0) layout.ActiveFat = flags & 0x0F;
    if (layout.ActiveFat >= layout.FatCount)
      return "the boot sector names FAT " + std::to_string(layout.ActiveFat) + " of " +
             std::to_string(layout.FatCount) + " as the one in use";
  }

  const std::uint64_t sizeInBytes = layout.TotalSectors * layout.BytesPerSector;
  if (layout.TotalSectors == 0) return std::string("the boot sector gives a size of 0 sectors");
  if (sizeInBytes > partitionBytes)
    return "the file system is " + std::to_string(sizeInBytes) + " bytes large, its partition " +
           std::to_string(partitionBytes) + " bytes";
  const std::uint64_t rootSectors = (rootEntries * 32ULL + layout.BytesPerSector - 1) / layout.BytesPerSector;
  layout.FatStart = reserved;
  layout.DataStart = reserved + layout.FatCount * layout.FatSectors + rootSectors;
  if (layout.DataStart >= layout.TotalSectors)
    return "its reserved sectors, FATs and root directory (" + std::to_string(layout.DataStart) +
           " sectors) leave no room for data in its " + std::to_string(layout.TotalSectors) + " sectors";
  layout.ClusterCount = (layout.TotalSectors - layout.DataStart) / layout.SectorsPerCluster;
  layout.Bits = fat32 ? 32 : layout.ClusterCount < 4085 ? 12 : 16;
  if (layout.ClusterCount > MostClusters(layout.Bits))
    return "it has " + std::to_string(layout.ClusterCount) + " clusters, more than " + layout.Name() +
           " can number";
  const std::uint64_t entries = layout.FatSectors * layout.BytesPerSector * 8 / static_cast<unsigned>(layout.Bits);
  if (entries < layout.ClusterCount + 2)
    return "its FAT of " + std::to_string(layout.FatSectors) + " sectors holds " + std::to_string(entries) +
           " entries, too few for " + std::to_string(layout.ClusterCount) + " clusters";
  if (fat32) {
    const std::uint32_t rootCluster = FieldAt<std::uint32_t>(bootSector, 44);
    if (rootCluster < 2 || rootCluster > layout.ClusterCount + 1)
      return "its root directory is said to start at cluster " + std::to_string(rootCluster) + " of " +
             std::to_string(layout.ClusterCount);
  }
  return layout;
}

}  // namespace drivecopy
