// The used-space plan of a range on the simulated machine: which partitions
// it finds, what it makes of each, and which sectors it keeps, in whole
// 64 KiB blocks counted from the range's start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimTestSupport.h"
#include "support/FatImageBuilder.h"
#include "support/HostFileBytes.h"
#include "support/SectorRangePrinting.h"
#include "usedspace/UsedSpacePlan.h"

namespace drivecopy {
namespace {

using Finding = PartitionUse::Finding;
using test_support::FatImageSpec;

constexpr const char* MbrDisk = "\\\\.\\PhysicalDrive0";
constexpr const char* GptDisk = "\\\\.\\PhysicalDrive1";

// Drive 0 (MBR, 32768 sectors): a FAT16 partition 1 with 44 sectors past its
// file system, an extended container at 8192 holding a swap partition 5
// and a partition 6 of unknown content, and an NTFS partition 2.
// Drive 1 (GPT, 8192 sectors): a FAT12 partition 1 that starts off the
// block grid, at 2111, and an ext4 partition 2; E: is partition 1.
std::string Description(const std::string& occupants = "") {
  return R"({"physicalDrives": [
    {"number": 0, "size": "16 MiB", "layout": [
      {"startSector": 2048, "sectorCount": 5120, "number": 1, "type": "0x06"},
      {"startSector": 8192, "sectorCount": 16384, "number": 0, "type": "0x05"},
      {"startSector": 10240, "sectorCount": 2048, "number": 5, "type": "0x82"},
      {"startSector": 14336, "sectorCount": 4096, "number": 6, "type": "0x83"},
      {"startSector": 24576, "sectorCount": 4096, "number": 2, "type": "0x07"}]},
    {"number": 1, "size": "4 MiB", "layout": [
      {"startSector": 2111, "sectorCount": 2880, "number": 1, "type": "0x07"},
      {"startSector": 5120, "sectorCount": 2048, "number": 2, "type": "0x83"}]}],
  "volumes": [{"letter": "E", "partition": {"drive": 1, "entry": 0}}],
  "occupants": [)" +
         occupants + "]}";
}

FatImageSpec Fat16() {  // 5076 sectors: 76 of reserved sectors, FATs and root directory, 5000 clusters
  return FatImageSpec{16, 512, 1, 4, 2, 512, 5076, 20, {2, 3, 5, 8, 9, 10, 5001}, {}};
}
FatImageSpec Fat12() {  // 2880 sectors: 33 before cluster 2, 1423 clusters of 2 sectors
  return FatImageSpec{12, 512, 2, 1, 2, 224, 2880, 9, {2, 3, 5, 8, 9, 10, 1424}, {}};
}

std::vector<std::byte> SwapHeader() {
  std::vector<std::byte> page(4096);
  const std::string signature = "SWAPSPACE2";
  for (std::size_t i = 0; i < signature.size(); ++i) page[4086 + i] = static_cast<std::byte>(signature[i]);
  return page;
}

std::vector<std::byte> NtfsBootSector() {
  std::vector<std::byte> sector(512);
  const std::string oem = "\xEBR\x90NTFS    ";
  for (std::size_t i = 0; i < oem.size(); ++i) sector[i] = static_cast<std::byte>(oem[i]);
  sector[510] = std::byte{0x55};
  sector[511] = std::byte{0xAA};
  return sector;
}

// An ext4 superblock's first bytes (at byte 1024 of its partition).
std::vector<std::byte> Ext4Superblock() {
  std::vector<std::byte> superblock(1024);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) superblock[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  };
  put32(0, 512);     // inodes
  put32(24, 2);      // 4096-byte blocks
  put32(32, 32768);  // blocks per group
  superblock[56] = std::byte{0x53};
  superblock[57] = std::byte{0xEF};
  put32(96, 0x40);  // extents: ext4
  return superblock;
}

class UsedSpacePlanTest : public ::testing::Test {
 protected:
  // A machine whose partitions hold what the description above says.
  std::unique_ptr<SimulatedMachine> MakeMachine(const std::string& occupants = "",
                                                const FatImageSpec& fat16 = Fat16()) {
    auto machine = test_support::Machine(Description(occupants));
    if (!machine) return nullptr;
    const std::string mbr = *machine->ContentPath(MbrDisk);
    test_support::WriteHostBytes(mbr, 2048 * 512, test_support::MakeFatImage(fat16));
    test_support::WriteHostBytes(mbr, 10240 * 512, SwapHeader());
    test_support::WriteHostBytes(mbr, 24576 * 512, NtfsBootSector());
    const std::string gpt = *machine->ContentPath(GptDisk);
    test_support::WriteHostBytes(gpt, 512, test_support::Bytes("EFI PART"));
    test_support::WriteHostBytes(gpt, 2111 * 512, test_support::MakeFatImage(Fat12()));
    test_support::WriteHostBytes(gpt, 5120 * 512 + 1024, Ext4Superblock());
    return machine;
  }
};

std::vector<SectorRange> Ranges(std::initializer_list<SectorRange> ranges) { return ranges; }

TEST_F(UsedSpacePlanTest, AWholeDiskKeepsItsTablesGapsAndWhatItsFileSystemsUse) {
  auto machine = MakeMachine();
  ASSERT_TRUE(machine);
  const UsedSpacePlan plan = PlanUsedSpace(*machine, MbrDisk, {0, 32768});
  struct Expected {
    int number;
    const char* fileSystem;
    Finding result;
    std::int64_t usedSectors;
  };
  // FAT16: 76 sectors before cluster 2, 7 clusters, 44 past the last cluster; swap: its 4 KiB header.
  const std::vector<Expected> expected = {{1, "FAT16", Finding::Mapped, 76 + 7 + 44},
                                          {5, "swap", Finding::Mapped, 8},
                                          {6, "", Finding::NotMapped, 0},
                                          {2, "NTFS", Finding::NotMapped, 0}};
  ASSERT_EQ(plan.Partitions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan.Partitions[i].Number, expected[i].number);
    EXPECT_EQ(plan.Partitions[i].FileSystem, expected[i].fileSystem);
    EXPECT_EQ(plan.Partitions[i].Result, expected[i].result) << plan.Partitions[i].Detail;
    EXPECT_EQ(plan.Partitions[i].UsedSectors, expected[i].usedSectors);
  }
  EXPECT_EQ(plan.Partitions[0].Range, (SectorRange{2048, 7168}));
  // Free: FAT16 clusters 11 to 5000 (sectors 2133 to 7122) in whole blocks,
  // and the swap area past its first block. The MBR, the gap before the
  // container and the extended boot record at 12288 before partition 6 stay.
  EXPECT_EQ(plan.Used.Ranges(), Ranges({{0, 2176}, {7040, 10368}, {12288, 32768}}));
  EXPECT_FALSE(plan.Refused());
}

TEST_F(UsedSpacePlanTest, APartitionOrVolumeIsOneFileSystemWithBlocksCountedFromItsStart) {
  auto machine = MakeMachine();
  ASSERT_TRUE(machine);
  struct Case {
    const char* path;
    SectorRange range;
    int number;  // the partition the range is, so that the memo names it; 0 for a volume of its own
    std::vector<SectorRange> used;
  };
  // FAT12 clusters 11 to 1423 are free: sectors 51 to 2876 of the file
  // system, whole blocks from 128 to 2816 of it.
  const std::vector<Case> cases = {
      {GptDisk, {2111, 4991}, 1, {{2111, 2111 + 128}, {2111 + 2816, 4991}}},
      {"\\\\.\\E:", {0, 2880}, 0, {{0, 128}, {2816, 2880}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const UsedSpacePlan plan = PlanUsedSpace(*machine, c.path, c.range);
    ASSERT_EQ(plan.Partitions.size(), 1u);
    EXPECT_EQ(plan.Partitions[0].Number, c.number);
    EXPECT_EQ(plan.Partitions[0].FileSystem, "FAT12");
    EXPECT_EQ(plan.Partitions[0].Result, Finding::Mapped) << plan.Partitions[0].Detail;
    EXPECT_EQ(plan.Partitions[0].UsedSectors, 33 + 7 * 2 + 1);
    EXPECT_EQ(plan.Used.Ranges(), c.used);
  }
}

TEST_F(UsedSpacePlanTest, AGptDiskKeepsItsBackupTableAndWhatNoMapCovers) {
  auto machine = MakeMachine();
  ASSERT_TRUE(machine);
  const UsedSpacePlan plan = PlanUsedSpace(*machine, GptDisk, {0, 8192});
  ASSERT_EQ(plan.Partitions.size(), 2u);
  EXPECT_EQ(plan.Partitions[0].Result, Finding::Mapped);
  // The simulated machine reads no ext map: the partition is named and copied whole.
  EXPECT_EQ(plan.Partitions[1].FileSystem, "ext4");
  EXPECT_EQ(plan.Partitions[1].Result, Finding::NotMapped);
  EXPECT_EQ(plan.Used.Ranges(), Ranges({{0, 2176}, {4864, 8192}}));
}

TEST_F(UsedSpacePlanTest, AFileSystemMountedReadWriteRefusesTheCopyAndOneMountedReadOnlyIsRead) {
  const std::string mount =
      R"({"device": "\\\\.\\PhysicalDrive0", "firstSector": 2048, "endSector": 7168, "kind": "mounted",
          "name": "/media/stick")";
  struct Case {
    std::string occupant;
    Finding result;
    const char* detail;
  };
  const std::vector<Case> cases = {{mount + "}", Finding::MountedReadWrite, "/media/stick"},
                                   {mount + R"(, "readOnly": true})", Finding::Mapped, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.occupant);
    auto machine = MakeMachine(c.occupant);
    ASSERT_TRUE(machine);
    const UsedSpacePlan plan = PlanUsedSpace(*machine, MbrDisk, {0, 32768});
    ASSERT_FALSE(plan.Partitions.empty());
    EXPECT_EQ(plan.Partitions[0].Result, c.result);
    EXPECT_EQ(plan.Partitions[0].Detail, c.detail);
    EXPECT_EQ(plan.Refused(), c.result == Finding::MountedReadWrite);
  }
}

TEST_F(UsedSpacePlanTest, AFileSystemWithoutATrustworthyMapIsCopiedWhole) {
  FatImageSpec tooSmallFat = Fat16();
  tooSmallFat.FatSectors = 5;
  FatImageSpec withExtSuperblock = Fat16();  // its reserved sectors hold an old ext4 superblock too
  struct Case {
    const char* name;
    FatImageSpec fat;
    bool extSuperblockToo;
    Finding result;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"contradictory FAT", tooSmallFat, false, Finding::MapFailed, "too few for"},
      {"two signatures", withExtSuperblock, true, Finding::NotMapped, "signatures of both ext4 and FAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto machine = MakeMachine("", c.fat);
    ASSERT_TRUE(machine);
    if (c.extSuperblockToo)
      test_support::WriteHostBytes(*machine->ContentPath(MbrDisk), 2048 * 512 + 1024, Ext4Superblock());
    const UsedSpacePlan plan = PlanUsedSpace(*machine, MbrDisk, {0, 32768});
    ASSERT_FALSE(plan.Partitions.empty());
    EXPECT_EQ(plan.Partitions[0].Result, c.result);
    EXPECT_NE(plan.Partitions[0].Detail.find(c.detail), std::string::npos) << plan.Partitions[0].Detail;
    EXPECT_EQ(plan.Used.Ranges(), Ranges({{0, 10368}, {12288, 32768}}));
  }
}

}  // namespace
}  // namespace drivecopy
