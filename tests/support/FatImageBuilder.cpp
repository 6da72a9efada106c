#include "support/FatImageBuilder.h"

#include <cstring>

namespace drivecopy::test_support {

namespace {

void Put16(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::byte>(value & 0xFF);
  bytes[at + 1] = static_cast<std::byte>((value >> 8) & 0xFF);
}

void Put32(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

void PutText(std::vector<std::byte>& bytes, std::size_t at, const char* text) {
  std::memcpy(bytes.data() + at, text, std::strlen(text));
}

}  // namespace

void SetFatEntry(std::byte* fat, int bits, std::uint32_t cluster, std::uint32_t value) {
  if (bits == 12) {
    // Two entries share three bytes: an even one the low 12 bits, an odd one the high 12.
    std::byte* pair = fat + cluster * 3 / 2;
    std::uint32_t both = std::to_integer<std::uint32_t>(pair[0]) | (std::to_integer<std::uint32_t>(pair[1]) << 8);
    both = cluster % 2 == 0 ? (both & 0xF000) | (value & 0x0FFF) : (both & 0x000F) | ((value & 0x0FFF) << 4);
    pair[0] = static_cast<std::byte>(both & 0xFF);
    pair[1] = static_cast<std::byte>(both >> 8);
    return;
  }
  const int bytes = bits / 8;
  for (int i = 0; i < bytes; ++i) fat[cluster * bytes + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

std::vector<std::byte> MakeFatImage(const FatImageSpec& spec) {
  std::vector<std::byte> image(std::size_t{spec.TotalSectors} * spec.BytesPerSector);
  image[0] = std::byte{0xEB};
  image[1] = std::byte{0x3C};
  image[2] = std::byte{0x90};
  PutText(image, 3, "MSWIN4.1");
  Put16(image, 11, spec.BytesPerSector);
  image[13] = static_cast<std::byte>(spec.SectorsPerCluster);
  Put16(image, 14, spec.ReservedSectors);
  image[16] = static_cast<std::byte>(spec.FatCount);
  Put16(image, 17, spec.RootEntries);
  if (spec.TotalSectors < 0x10000 && spec.Bits != 32)
    Put16(image, 19, spec.TotalSectors);
  else
    Put32(image, 32, spec.TotalSectors);
  image[21] = std::byte{0xF8};
  if (spec.Bits == 32) {
    Put32(image, 36, spec.FatSectors);
    if (spec.ActiveFatOnly) Put16(image, 40, 0x80u | *spec.ActiveFatOnly);
    Put32(image, 44, 2);  // the root directory's first cluster
    PutText(image, 82, "FAT32   ");
  } else {
    Put16(image, 22, spec.FatSectors);
    PutText(image, 54, spec.Bits == 12 ? "FAT12   " : "FAT16   ");
  }
  image[510] = std::byte{0x55};
  image[511] = std::byte{0xAA};

  const std::uint32_t chainEnd = spec.Bits == 12 ? 0xFFF : spec.Bits == 16 ? 0xFFFF : 0x0FFFFFFF;
  const std::uint32_t clusterEntries =
      static_cast<std::uint32_t>(std::uint64_t{spec.FatSectors} * spec.BytesPerSector * 8 / static_cast<unsigned>(spec.Bits));
  for (std::uint8_t copy = 0; copy < spec.FatCount; ++copy) {
    std::byte* fat = image.data() + (spec.ReservedSectors + std::size_t{copy} * spec.FatSectors) * spec.BytesPerSector;
    SetFatEntry(fat, spec.Bits, 0, 0x0FFFFFF8);
    SetFatEntry(fat, spec.Bits, 1, chainEnd);
    if (spec.ActiveFatOnly && copy != *spec.ActiveFatOnly) {
      for (std::uint32_t cluster = 2; cluster < clusterEntries; ++cluster) SetFatEntry(fat, spec.Bits, cluster, chainEnd);
      continue;
    }
    for (std::uint32_t cluster : spec.UsedClusters) SetFatEntry(fat, spec.Bits, cluster, chainEnd);
  }
  return image;
}

}  // namespace drivecopy::test_support
