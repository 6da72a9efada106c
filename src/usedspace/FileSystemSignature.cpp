#include "usedspace/FileSystemSignature.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "image/LittleEndian.h"

namespace drivecopy {

namespace {

using Kind = FileSystemSignature::Kind;

// The bytes at `at`, as far as there are any.
std::string_view BytesAt(std::span<const std::byte> start, std::size_t at, std::size_t length) {
  if (at >= start.size()) return {};
  const std::size_t available = std::min(length, start.size() - at);
  return {reinterpret_cast<const char*>(start.data()) + at, available};
}

bool TextAt(std::span<const std::byte> start, std::size_t at, std::string_view text) {
  return BytesAt(start, at, text.size()) == text;
}

// 0 where the bytes do not reach so far.
template <typename T>
T NumberAt(std::span<const std::byte> start, std::size_t at) {
  if (at + sizeof(T) > start.size()) return 0;
  return LoadLittleEndian<T>(start.data() + at);
}

bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool HasBootSignature(std::span<const std::byte> start) {
  return NumberAt<std::uint16_t>(start, 510) == 0xAA55;
}

// ext2/3/4: the superblock at byte 1024, with its magic and counts that make sense.
std::optional<FileSystemSignature> Ext(std::span<const std::byte> start) {
  constexpr std::size_t super = 1024;
  if (NumberAt<std::uint16_t>(start, super + 56) != 0xEF53) return std::nullopt;
  if (NumberAt<std::uint32_t>(start, super + 0) == 0 || NumberAt<std::uint32_t>(start, super + 24) > 6 ||
      NumberAt<std::uint32_t>(start, super + 32) == 0)
    return std::nullopt;
  const auto compat = NumberAt<std::uint32_t>(start, super + 92);
  const auto incompat = NumberAt<std::uint32_t>(start, super + 96);
  const auto readOnlyCompat = NumberAt<std::uint32_t>(start, super + 100);
  // An external journal is a device of its own, not a file system.
  constexpr std::uint32_t journalDevice = 0x0008;
  if ((incompat & journalDevice) != 0) return FileSystemSignature{Kind::Other, "jbd", 0, "an external ext journal"};
  // ext3 knows file types, needs_recovery and meta_bg, sparse superblocks,
  // large files and b-tree directories; anything more is ext4's.
  constexpr std::uint32_t ext3Incompat = 0x0002 | 0x0004 | 0x0010;
  constexpr std::uint32_t ext3ReadOnlyCompat = 0x0001 | 0x0002 | 0x0004;
  constexpr std::uint32_t hasJournal = 0x0004;
  std::string name = "ext2";
  if ((incompat & ~ext3Incompat) != 0 || (readOnlyCompat & ~ext3ReadOnlyCompat) != 0)
    name = "ext4";
  else if ((compat & hasJournal) != 0)
    name = "ext3";
  return FileSystemSignature{Kind::Ext, name, 0, {}};
}

// NTFS and exFAT name themselves in the boot sector's OEM field.
std::optional<FileSystemSignature> NamedBootSector(std::span<const std::byte> start) {
  if (TextAt(start, 3, "NTFS    ")) return FileSystemSignature{Kind::Ntfs, "NTFS", 0, {}};
  if (TextAt(start, 3, "EXFAT   ")) return FileSystemSignature{Kind::Other, "exFAT", 0, {}};
  return std::nullopt;
}

// FAT: a boot sector that begins with a jump, and that either names its FAT
// type or carries a parameter block that makes sense. Whether the counts agree
// with each other is FatLayout's to find (and MapFailed when they do not).
std::optional<FileSystemSignature> Fat(std::span<const std::byte> start) {
  if (start.size() < 512 || TextAt(start, 3, "NTFS    ") || TextAt(start, 3, "EXFAT   ")) return std::nullopt;
  const auto jump = std::to_integer<unsigned>(start[0]);
  if (!((jump == 0xEB && std::to_integer<unsigned>(start[2]) == 0x90) || jump == 0xE9)) return std::nullopt;
  const bool named = TextAt(start, 54, "FAT12   ") || TextAt(start, 54, "FAT16   ") ||
                     TextAt(start, 54, "FAT     ") || TextAt(start, 82, "FAT32   ");
  const auto bytesPerSector = NumberAt<std::uint16_t>(start, 11);
  const auto sectorsPerCluster = NumberAt<std::uint8_t>(start, 13);
  const bool plausible = bytesPerSector >= 512 && bytesPerSector <= 4096 && PowerOfTwo(bytesPerSector) &&
                         PowerOfTwo(sectorsPerCluster) && NumberAt<std::uint16_t>(start, 14) != 0 &&
                         NumberAt<std::uint8_t>(start, 16) != 0 && NumberAt<std::uint8_t>(start, 21) >= 0xF0;
  if (!named && !(plausible && HasBootSignature(start))) return std::nullopt;
  return FileSystemSignature{Kind::Fat, "FAT", 0, {}};
}

// A swap area's header fills its first page and ends in the signature; a
// hibernation image written there replaces it, and then every page counts.
std::optional<FileSystemSignature> Swap(std::span<const std::byte> start) {
  for (const std::size_t page : {4096, 8192, 16384, 65536}) {
    const std::size_t at = page - 10;
    if (TextAt(start, at, "SWAPSPACE2") || TextAt(start, at, "SWAP-SPACE"))
      return FileSystemSignature{Kind::Swap, "swap", static_cast<std::int64_t>(page), {}};
    for (const std::string_view hibernated : {"S1SUSPEND", "S2SUSPEND", "ULSUSPEND", "LINHIB0001"}) {
      if (TextAt(start, at, hibernated))
        return FileSystemSignature{Kind::Other, "swap", 0, "it holds a hibernation image"};
    }
  }
  return std::nullopt;
}

// What is copied whole by its nature: named so the memo can say what it is.
std::optional<FileSystemSignature> NotReadHere(std::span<const std::byte> start) {
  auto other = [](std::string name) { return FileSystemSignature{Kind::Other, std::move(name), 0, {}}; };
  if (TextAt(start, 0, std::string_view("LUKS\xBA\xBE", 6))) return other("LUKS");
  for (std::size_t sector = 0; sector < 4; ++sector) {
    if (TextAt(start, sector * 512, "LABELONE") && TextAt(start, sector * 512 + 24, "LVM2 001")) return other("LVM2");
  }
  constexpr std::uint32_t mdMagic = 0xA92B4EFC;
  if (NumberAt<std::uint32_t>(start, 0) == mdMagic || NumberAt<std::uint32_t>(start, 4096) == mdMagic)
    return other("md");
  if (TextAt(start, 0, "XFSB")) return other("xfs");
  if (TextAt(start, 65536 + 64, "_BHRfS_M")) return other("btrfs");
  if (NumberAt<std::uint32_t>(start, 1024) == 0xF2F52010) return other("f2fs");
  if (TextAt(start, 32769, "CD001")) return other("iso9660");
  return std::nullopt;
}

// A partition table: a GPT header, or an MBR with at least one entry whose
// boot flags are all 0 or 0x80 (a boot sector's code there has other bytes).
std::optional<FileSystemSignature> PartitionTable(std::span<const std::byte> start) {
  const auto table = FileSystemSignature{Kind::Other, "", 0, "a partition table"};
  if (TextAt(start, 512, "EFI PART") || TextAt(start, 4096, "EFI PART")) return table;
  if (!HasBootSignature(start)) return std::nullopt;
  bool anyEntry = false;
  for (std::size_t entry = 446; entry < 510; entry += 16) {
    const auto flag = NumberAt<std::uint8_t>(start, entry);
    if (flag != 0 && flag != 0x80) return std::nullopt;
    if (NumberAt<std::uint8_t>(start, entry + 4) != 0 && NumberAt<std::uint32_t>(start, entry + 8) != 0 &&
        NumberAt<std::uint32_t>(start, entry + 12) != 0)
      anyEntry = true;
  }
  return anyEntry ? std::optional(table) : std::nullopt;
}

std::string Described(const FileSystemSignature& found) {
  if (found.What == Kind::Other && found.Name.empty()) return found.Detail;
  return found.Name;
}

}  // namespace

FileSystemSignature RecogniseFileSystem(std::span<const std::byte> start) {
  std::vector<FileSystemSignature> found;
  using Recogniser = std::optional<FileSystemSignature> (*)(std::span<const std::byte>);
  for (Recogniser recognise : {Ext, NamedBootSector, Fat, Swap, NotReadHere, PartitionTable}) {
    if (auto signature = recognise(start)) found.push_back(std::move(*signature));
  }
  if (found.empty()) return {};
  if (found.size() == 1) return found.front();
  std::string detail = "signatures of both " + Described(found[0]);
  for (std::size_t i = 1; i < found.size(); ++i)
    detail += (i + 1 == found.size() ? " and " : ", ") + Described(found[i]);
  return FileSystemSignature{Kind::Other, "", 0, detail};
}

}  // namespace drivecopy
