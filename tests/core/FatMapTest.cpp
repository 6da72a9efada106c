// The FAT reader: which sectors a FAT12, FAT16 or FAT32 file system uses,
// read from boot sectors and FATs made byte by byte in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FatImageBuilder.h"
#include "support/MemoryDevice.h"
#include "support/SectorRangePrinting.h"
#include "usedspace/FatMap.h"

namespace drivecopy {
namespace {

using test_support::FatImageSpec;
using test_support::MakeFatImage;
using test_support::MemoryDevice;
using Result = FileSystemMap::Result;

// The file systems lie at this sector of their device, which is not a
// multiple of any FAT sector or cluster size, so that sectors counted from
// the device's start and from the file system's start differ.
constexpr std::int64_t PartitionStart = 63;

FatImageSpec Fat12() {  // a 1.44 MB floppy's layout: 1423 clusters of 2 sectors
  return FatImageSpec{12, 512, 2, 1, 2, 224, 2880, 9, {}, {}};
}
FatImageSpec Fat16() {  // 5000 clusters of one sector
  return FatImageSpec{16, 512, 1, 4, 2, 512, 4 + 2 * 20 + 32 + 5000, 20, {}, {}};
}
FatImageSpec Fat32() {  // 4096-byte sectors: 1000 clusters of 8 device sectors each
  return FatImageSpec{32, 4096, 1, 8, 2, 0, 8 + 2 * 1 + 1000, 1, {}, {}};
}

// The device: PartitionStart sectors of zeros, the file system, and
// `slackSectors` past its end that its partition still holds.
struct FatOnDevice {
  MemoryDevice Device;
  SectorRange Partition;
};

FatOnDevice PlaceOnDevice(const FatImageSpec& spec, std::int64_t slackSectors = 0) {
  std::vector<std::byte> bytes(PartitionStart * 512);
  const auto image = MakeFatImage(spec);
  bytes.insert(bytes.end(), image.begin(), image.end());
  bytes.resize(bytes.size() + slackSectors * 512);
  const auto end = static_cast<std::int64_t>(bytes.size() / 512);
  return FatOnDevice{MemoryDevice(std::move(bytes)), SectorRange{PartitionStart, end}};
}

// What the published layout says the file system uses, in device sectors.
SectorRanges ExpectedUse(const FatImageSpec& spec, SectorRange partition) {
  const std::int64_t scale = spec.BytesPerSector / 512;
  const std::int64_t rootSectors = (spec.RootEntries * 32 + spec.BytesPerSector - 1) / spec.BytesPerSector;
  const std::int64_t dataStart = spec.ReservedSectors + spec.FatCount * std::int64_t{spec.FatSectors} + rootSectors;
  const std::int64_t clusters = (spec.TotalSectors - dataStart) / spec.SectorsPerCluster;
  auto sectorOf = [&](std::int64_t fileSystemSector) { return partition.FirstSector + fileSystemSector * scale; };
  SectorRanges used;
  used.Add(SectorRange{partition.FirstSector, sectorOf(dataStart)});
  for (std::uint32_t cluster : spec.UsedClusters) {
    const std::int64_t first = dataStart + (cluster - 2) * std::int64_t{spec.SectorsPerCluster};
    used.Add(SectorRange{sectorOf(first), sectorOf(first + spec.SectorsPerCluster)});
  }
  used.Add(SectorRange{sectorOf(dataStart + clusters * spec.SectorsPerCluster), partition.EndSector});
  return used;
}

// Used clusters next to free ones on both sides and at both ends, so that
// an entry read from its neighbour's bits (FAT12 packs two entries in three
// bytes) or a run ended one cluster off shows.
std::vector<std::uint32_t> ClustersInUse(std::uint32_t lastCluster) { return {2, 3, 5, 8, 9, 10, lastCluster}; }

TEST(FatMap, ReadsTheClustersInUseOfEachFatType) {
  struct Case {
    const char* name;
    FatImageSpec spec;
    std::uint32_t lastCluster;
    std::int64_t slackSectors;
  };
  const std::vector<Case> cases = {
      {"FAT12", Fat12(), 1424, 0},
      {"FAT16", Fat16(), 5001, 37},  // a partition larger than its file system
      {"FAT32", Fat32(), 1001, 0},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.spec.UsedClusters = ClustersInUse(c.lastCluster);
    FatOnDevice fat = PlaceOnDevice(c.spec, c.slackSectors);
    const FatMap read = MapFatFileSystem(fat.Device, fat.Partition);
    EXPECT_EQ(read.FileSystem, c.name);
    ASSERT_EQ(read.Map.Outcome, Result::Mapped) << read.Map.Detail;
    EXPECT_EQ(read.Map.Used.Ranges(), ExpectedUse(c.spec, fat.Partition).Ranges());
  }
}

// With mirroring off, only the FAT the boot sector names is up to date; the
// other copies here claim every cluster.
TEST(FatMap, ReadsTheFatInUseWhenMirroringIsOff) {
  FatImageSpec spec = Fat32();
  spec.UsedClusters = ClustersInUse(1001);
  spec.ActiveFatOnly = 1;
  FatOnDevice fat = PlaceOnDevice(spec);
  const FatMap read = MapFatFileSystem(fat.Device, fat.Partition);
  ASSERT_EQ(read.Map.Outcome, Result::Mapped) << read.Map.Detail;
  EXPECT_EQ(read.Map.Used.Ranges(), ExpectedUse(spec, fat.Partition).Ranges());
}

TEST(FatMap, ABootSectorThatContradictsItselfOrItsPartitionGivesNoMap) {
  struct Case {
    const char* name;
    FatImageSpec spec;
    std::int64_t partitionSectorsCut;  // the partition ends this many sectors before the file system
    const char* detail;                // words the reason holds
  };
  auto changed = [](auto change) {
    FatImageSpec spec = Fat16();
    change(spec);
    return spec;
  };
  const std::vector<Case> cases = {
      {"bytes per sector", changed([](FatImageSpec& s) { s.BytesPerSector = 1000; }), 0, "1000 bytes per sector"},
      {"sectors per cluster", changed([](FatImageSpec& s) { s.SectorsPerCluster = 3; }), 0, "3 sectors per cluster"},
      {"no FAT", changed([](FatImageSpec& s) { s.FatCount = 0; }), 0, "no FAT"},
      {"larger than its partition", Fat16(), 1, "its partition"},
      {"FAT too small", changed([](FatImageSpec& s) { s.FatSectors = 5; }), 0, "too few for"},
      {"clusters FAT16 cannot number",
       changed([](FatImageSpec& s) {
         s.TotalSectors = 4 + 2 * 300 + 32 + 70000;
         s.FatSectors = 300;
       }),
       0, "more than FAT16 can number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FatOnDevice fat = PlaceOnDevice(c.spec);
    fat.Partition.EndSector -= c.partitionSectorsCut;
    const FatMap read = MapFatFileSystem(fat.Device, fat.Partition);
    EXPECT_EQ(read.Map.Outcome, Result::Contradictory);
    EXPECT_NE(read.Map.Detail.find(c.detail), std::string::npos) << read.Map.Detail;
    EXPECT_TRUE(read.Map.Used.Empty());
  }
}

TEST(FatMap, AFatThatCannotBeReadGivesNoMap) {
  FatOnDevice fat = PlaceOnDevice(Fat16());
  // The table says the partition goes on, but the device ends in the first FAT.
  fat.Device.Bytes.resize((PartitionStart + 10) * 512);
  const FatMap read = MapFatFileSystem(fat.Device, fat.Partition);
  EXPECT_EQ(read.Map.Outcome, Result::Unreadable);
  EXPECT_TRUE(read.Map.Used.Empty());
}

}  // namespace
}  // namespace drivecopy
