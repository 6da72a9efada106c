#include "usedspace/FatMap.h"

#include <algorithm>
#include <vector>

#include "image/LittleEndian.h"
#include "platform/Units.h"
#include "usedspace/DeviceBytes.h"
#include "usedspace/FatLayout.h"

namespace drivecopy {

namespace {

// The FAT is read in pieces of this many bytes: a multiple of 3 and 4, so
// that every piece starts with a whole entry (FAT12 packs two in 3 bytes).
constexpr std::size_t FatPieceBytes = 3 * 4 * 64 * 1024;

// Entry `index` of a piece that begins with entry 0 of its own.
std::uint32_t EntryAt(const std::byte* piece, std::uint64_t index, int bits) {
  switch (bits) {
    case 12: {
      const auto pair = LoadLittleEndian<std::uint16_t>(piece + index * 3 / 2);
      return (index % 2 == 0) ? (pair & 0x0FFFu) : static_cast<std::uint32_t>(pair >> 4);
    }
    case 16: return LoadLittleEndian<std::uint16_t>(piece + index * 2);
    default: return LoadLittleEndian<std::uint32_t>(piece + index * 4) & 0x0FFFFFFFu;
  }
}

// Collects the clusters in use as runs of sectors, in ascending order.
class UsedClusters {
 public:
  UsedClusters(const FatLayout& layout, std::int64_t firstSector)
      : scale_(layout.BytesPerSector / BytesPerSector),
        dataStart_(firstSector + static_cast<std::int64_t>(layout.DataStart) * scale_),
        clusterSectors_(static_cast<std::int64_t>(layout.SectorsPerCluster) * scale_) {}

  void Note(std::uint64_t cluster, bool used) {
    if (used && !running_) {
      running_ = true;
      runStart_ = cluster;
    } else if (!used && running_) {
      End(cluster);
    }
  }
  void Finish(std::uint64_t endCluster, SectorRanges& into) {
    if (running_) End(endCluster);
    into.Add(found_);
  }

 private:
  void End(std::uint64_t endCluster) {
    running_ = false;
    found_.Add(SectorRange{SectorOf(runStart_), SectorOf(endCluster)});
  }
  std::int64_t SectorOf(std::uint64_t cluster) const {
    return dataStart_ + static_cast<std::int64_t>(cluster - 2) * clusterSectors_;
  }

  std::int64_t scale_;
  std::int64_t dataStart_;
  std::int64_t clusterSectors_;
  bool running_ = false;
  std::uint64_t runStart_ = 0;
  SectorRanges found_;
};

FileSystemMap Failed(FileSystemMap::Result outcome, std::string detail) {
  FileSystemMap map;
  map.Outcome = outcome;
  map.Detail = std::move(detail);
  return map;
}

}  // namespace

FatMap MapFatFileSystem(DeviceHandle& device, SectorRange partition) {
  using Result = FileSystemMap::Result;
  const std::int64_t start = partition.FirstSector * BytesPerSector;
  std::vector<std::byte> bootSector(4096);
  auto got = ReadBytesAt(device, start, bootSector);
  if (!got) return {"FAT", Failed(Result::Unreadable, "the boot sector could not be read: " + got.error().text)};
  bootSector.resize(got.value());
  const auto read = ReadFatLayout(bootSector, static_cast<std::uint64_t>(partition.SectorCount() * BytesPerSector));
  if (const auto* contradiction = std::get_if<std::string>(&read))
    return {"FAT", Failed(Result::Contradictory, *contradiction)};
  const FatLayout& layout = std::get<FatLayout>(read);
  const std::int64_t scale = layout.BytesPerSector / BytesPerSector;

  FatMap result{layout.Name(), {}};
  FileSystemMap& map = result.Map;
  // Boot sector and reserved sectors, every FAT, the FAT12/16 root directory.
  map.Used.Add(SectorRange{partition.FirstSector,
                           partition.FirstSector + static_cast<std::int64_t>(layout.DataStart) * scale});

  const std::uint64_t entryCount = layout.ClusterCount + 2;
  const std::uint64_t fatBytes = (entryCount * static_cast<unsigned>(layout.Bits) + 7) / 8;
  const std::int64_t fatOffset =
      start + static_cast<std::int64_t>((layout.FatStart + layout.ActiveFat * layout.FatSectors) *
                                        layout.BytesPerSector);
  UsedClusters clusters(layout, partition.FirstSector);
  std::vector<std::byte> piece(FatPieceBytes + 4);
  const std::uint64_t entriesPerPiece = FatPieceBytes * 8 / static_cast<unsigned>(layout.Bits);
  for (std::uint64_t first = 0; first < entryCount; first += entriesPerPiece) {
    const std::uint64_t pieceOffset = first * static_cast<unsigned>(layout.Bits) / 8;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(FatPieceBytes, fatBytes - pieceOffset));
    std::fill(piece.begin(), piece.end(), std::byte{0});
    auto fat = ReadBytesAt(device, fatOffset + static_cast<std::int64_t>(pieceOffset), std::span(piece).first(length));
    if (!fat) return {result.FileSystem, Failed(Result::Unreadable, "its FAT could not be read: " + fat.error().text)};
    if (fat.value() < length)
      return {result.FileSystem, Failed(Result::Unreadable, "its FAT lies beyond the end of the device")};
    const std::uint64_t last = std::min(entryCount, first + entriesPerPiece);
    for (std::uint64_t entry = std::max<std::uint64_t>(first, 2); entry < last; ++entry)
      clusters.Note(entry, EntryAt(piece.data(), entry - first, layout.Bits) != 0);
  }
  clusters.Finish(entryCount, map.Used);
  // What lies past the last whole cluster is no cluster's, so never known free.
  const std::int64_t clustersEnd =
      partition.FirstSector +
      static_cast<std::int64_t>(layout.DataStart + layout.ClusterCount * layout.SectorsPerCluster) * scale;
  map.Used.Add(SectorRange{clustersEnd, partition.EndSector});
  map.Outcome = Result::Mapped;
  return result;
}

}  // namespace drivecopy
