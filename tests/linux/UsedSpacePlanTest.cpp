// The used-space plan on loop disks with real ext4, NTFS, FAT32 and swap
// file systems, made and filled with their own tools: what the plan keeps
// holds every file whole (a copy of the kept sectors alone, zeros elsewhere,
// passes the file system's own check and gives back each file), and the
// file systems it cannot trust are refused or copied whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "LoopDevice.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/SectorRangePrinting.h"
#include "usedspace/UsedSpacePlan.h"

namespace drivecopy {
namespace {

using Finding = PartitionUse::Finding;
using test_support::CommandResult;
using test_support::FileBytes;
using test_support::LoopDevice;
using test_support::PseudoRandomBytes;
using test_support::RunCommand;
using test_support::ScratchDirectory;
using test_support::ShellQuoted;

std::string ToolsMissing() {
  for (const char* tool :
       {"mkntfs", "ntfs-3g", "ntfscat", "ntfsfix", "mkfs.vfat", "fsck.vfat", "mcopy", "debugfs"}) {
    if (RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").ExitCode != 0) return tool;
  }
  return "";
}

#define SKIP_WITHOUT_FILE_SYSTEM_TOOLS()                                                                 \
  do {                                                                                                   \
    if (auto missing = ToolsMissing(); !missing.empty()) GTEST_SKIP() << missing << " is not installed"; \
  } while (0)

void RunSuccessfully(const std::string& commandLine) {
  const CommandResult result = RunCommand(commandLine + " 2>&1");
  ASSERT_EQ(result.ExitCode, 0) << commandLine << "\n" << result.Output;
}

// A file of incompressible bytes in the scratch directory.
std::string SourceFile(const ScratchDirectory& scratch, const std::string& name, std::int64_t bytes,
                       std::uint32_t seed) {
  const std::string path = scratch.File(name);
  const auto content = PseudoRandomBytes(bytes, seed);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  return path;
}

std::string TextOfFile(const std::string& path) {
  const auto bytes = FileBytes(path, 0, static_cast<std::int64_t>(std::filesystem::file_size(path)));
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A file of the partition's size that holds only the sectors of `partition`
// the plan keeps, read from `source` (a disk's backing file); zeros elsewhere.
std::string KeptSectorsOnly(const std::string& source, const UsedSpacePlan& plan, SectorRange partition,
                            const std::string& path) {
  std::fstream copy(path, std::ios::binary | std::ios::out | std::ios::trunc);
  for (const SectorRange& kept : plan.Used) {
    const std::int64_t first = std::max(kept.FirstSector, partition.FirstSector);
    const std::int64_t end = std::min(kept.EndSector, partition.EndSector);
    if (first >= end) continue;
    const auto bytes = FileBytes(source, first * 512, (end - first) * 512);
    copy.seekp((first - partition.FirstSector) * 512);
    copy.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  copy.close();
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(partition.SectorCount() * 512));
  return path;
}

constexpr std::int64_t DiskSectors = 524288;  // 256 MiB
constexpr SectorRange Ext4Partition{2048, 2048 + 131072};
constexpr SectorRange NtfsPartition{133120, 133120 + 131072};
constexpr SectorRange FatPartition{264192, 264192 + 98304};
constexpr std::int64_t ExtendedStart = 362496;
constexpr SectorRange SwapPartition{364544, 364544 + 32768};

// A disk with ext4 (1), NTFS (2) and FAT32 (3) partitions and a swap
// partition (5) in an extended one (4); the rest of the disk is free.
void WriteTable(LoopDevice& disk) {
  disk.WritePartitionTable(
      "label: dos\n"
      "start=2048, size=131072, type=83\n"
      "start=133120, size=131072, type=7\n"
      "start=264192, size=98304, type=c\n"
      "start=362496, size=161792, type=5\n"
      "start=364544, size=32768, type=82\n",
      {1, 2, 3, 5});
}

// The same with ext4 made in partition 1 and NTFS in partition 2.
void WriteTableWithExt4AndNtfs(LoopDevice& disk) {
  WriteTable(disk);
  disk.MakeExt4(1);
  disk.MakeFileSystem(2, "mkntfs -Q -F -q");
}

TEST(DeviceUsedSpacePlan, WhatTheFileSystemsUseHoldsEveryFileWhole) {
  SKIP_WITHOUT_LOOP_DEVICES();
  SKIP_WITHOUT_FILE_SYSTEM_TOOLS();
  ScratchDirectory scratch;
  LoopDevice disk(DiskSectors * 512);
  WriteTableWithExt4AndNtfs(disk);
  disk.MakeFileSystem(3, "mkfs.vfat -F 32");
  disk.MakeFileSystem(5, "mkswap -q");
  const std::string fatNode = disk.WritablePath(disk.PartitionPath(3));
  auto platform = MakeLinuxPlatform();

  // Files written, some deleted again; a plan read in between, so that a map
  // read through a cache of the disk's node would miss the later blocks. The
  // disk's node is held open throughout, as a partition in use elsewhere on
  // the disk holds it, so that its cache is not dropped when the plan closes it.
  const int diskHolder = ::open(disk.DevicePath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(diskHolder, 0);
  const std::unique_ptr<const int, void (*)(const int*)> closeHolder(&diskHolder,
                                                                     [](const int* fd) { ::close(*fd); });
  const std::vector<std::pair<std::string, std::int64_t>> kept = {{"first.bin", 5 << 20},
                                                                  {"later.bin", 3 << 20}};
  const std::string first = SourceFile(scratch, "first.bin", kept[0].second, 1);
  const std::string gone = SourceFile(scratch, "gone.bin", 4 << 20, 2);
  const std::string later = SourceFile(scratch, "later.bin", kept[1].second, 3);
  for (int partition : {1, 2}) {
    const std::string mountPoint = disk.Mount(partition, partition == 1 ? "ext4" : "ntfs-3g");
    RunSuccessfully("cp " + ShellQuoted(first) + " " + ShellQuoted(gone) + " " + ShellQuoted(mountPoint));
    disk.Unmount(mountPoint);
  }
  RunSuccessfully("MTOOLS_SKIP_CHECK=1 mcopy -i " + ShellQuoted(fatNode) + " " + ShellQuoted(first) + " " +
                  ShellQuoted(gone) + " ::/");
  (void)PlanUsedSpace(*platform, disk.DevicePath(), {0, DiskSectors});
  for (int partition : {1, 2}) {
    const std::string mountPoint = disk.Mount(partition, partition == 1 ? "ext4" : "ntfs-3g");
    RunSuccessfully("rm " + ShellQuoted(mountPoint + "/gone.bin") + " && cp " + ShellQuoted(later) + " " +
                    ShellQuoted(mountPoint));
    disk.Unmount(mountPoint);
  }
  RunSuccessfully("MTOOLS_SKIP_CHECK=1 mdel -i " + ShellQuoted(fatNode) + " ::/gone.bin");
  RunSuccessfully("MTOOLS_SKIP_CHECK=1 mcopy -i " + ShellQuoted(fatNode) + " " + ShellQuoted(later) + " ::/");

  const UsedSpacePlan plan = PlanUsedSpace(*platform, disk.DevicePath(), {0, DiskSectors});
  struct Expected {
    int number;
    const char* fileSystem;
    SectorRange range;
  };
  const std::vector<Expected> expected = {{1, "ext4", Ext4Partition},
                                          {2, "NTFS", NtfsPartition},
                                          {3, "FAT32", FatPartition},
                                          {5, "swap", SwapPartition}};
  ASSERT_EQ(plan.Partitions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PartitionUse& partition = plan.Partitions[i];
    SCOPED_TRACE(partition.FileSystem);
    EXPECT_EQ(partition.Number, expected[i].number);
    EXPECT_EQ(partition.FileSystem, expected[i].fileSystem);
    EXPECT_EQ(partition.Range, expected[i].range);
    EXPECT_EQ(partition.Result, Finding::Mapped) << partition.Detail;
    // The 8 MiB of files are there, and most of the partition is left out.
    if (partition.FileSystem != "swap") EXPECT_GT(partition.UsedSectors, 8 << 11);
    SectorRanges keptOfPartition;
    for (const SectorRange& kept : plan.Used)
      keptOfPartition.Add(SectorRange{std::max(kept.FirstSector, partition.Range.FirstSector),
                                      std::min(kept.EndSector, partition.Range.EndSector)});
    EXPECT_GE(keptOfPartition.SectorCount(), partition.UsedSectors);
    EXPECT_LT(keptOfPartition.SectorCount(), partition.Range.SectorCount() / 2);
  }
  EXPECT_FALSE(plan.Refused());
  // The partition table, the extended boot record, the gaps and the swap
  // header's block are kept; the swap area's pages are not.
  for (std::int64_t sector : {std::int64_t{0}, std::int64_t{2047}, ExtendedStart, SwapPartition.FirstSector,
                              SwapPartition.EndSector, DiskSectors - 1})
    EXPECT_TRUE(plan.Used.Contains(sector)) << sector;
  EXPECT_FALSE(plan.Used.Contains(SwapPartition.FirstSector + 128));

  // Each file system from the kept sectors alone: checked clean, its files whole.
  const std::string ext4 = KeptSectorsOnly(disk.BackingFile(), plan, Ext4Partition, scratch.File("ext4.img"));
  const std::string ntfs = KeptSectorsOnly(disk.BackingFile(), plan, NtfsPartition, scratch.File("ntfs.img"));
  const std::string fat = KeptSectorsOnly(disk.BackingFile(), plan, FatPartition, scratch.File("fat.img"));
  RunSuccessfully("e2fsck -fn " + ShellQuoted(ext4));
  RunSuccessfully("ntfsfix -n " + ShellQuoted(ntfs));
  RunSuccessfully("fsck.vfat -n " + ShellQuoted(fat));
  for (const auto& [name, bytes] : kept) {
    SCOPED_TRACE(name);
    const std::string original = TextOfFile(scratch.File(name));
    const std::string out = scratch.File("out.bin");
    RunSuccessfully("debugfs -R " + ShellQuoted("dump /" + name + " " + out) + " " + ShellQuoted(ext4));
    EXPECT_TRUE(TextOfFile(out) == original) << "ext4";
    RunSuccessfully("ntfscat " + ShellQuoted(ntfs) + " " + ShellQuoted("/" + name) + " > " +
                    ShellQuoted(out));
    EXPECT_TRUE(TextOfFile(out) == original) << "NTFS";
    RunSuccessfully("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + ShellQuoted(fat) + " ::/" + name + " " +
                    ShellQuoted(out));
    EXPECT_TRUE(TextOfFile(out) == original) << "FAT32";
  }
}

// The FAT reader against what mkfs.vfat makes, on a plain file (which has no
// partition table, so the file is one file system): each FAT type, and
// sectors of 4096 bytes.
TEST(DeviceUsedSpacePlan, FatFileSystemsMadeByMkfsKeepTheirFilesWhole) {
  SKIP_WITHOUT_FILE_SYSTEM_TOOLS();
  ScratchDirectory scratch;
  const std::string file = SourceFile(scratch, "file.bin", 700 << 10, 7);
  const std::string gone = SourceFile(scratch, "gone.bin", 600 << 10, 8);
  auto platform = MakeLinuxPlatform();
  struct Case {
    const char* fileSystem;
    const char* options;
    std::int64_t megabytes;
  };
  const std::vector<Case> cases = {
      {"FAT12", "-F 12", 4}, {"FAT16", "-F 16", 24}, {"FAT32", "-F 32", 40}, {"FAT32", "-F 32 -S 4096", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string image = scratch.File("fat.img");
    std::filesystem::remove(image);
    RunSuccessfully("truncate -s " + std::to_string(c.megabytes) + "M " + ShellQuoted(image) +
                    " && mkfs.vfat " + c.options + " " + ShellQuoted(image));
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
    RunSuccessfully(mtools + "mcopy -i " + ShellQuoted(image) + " " + ShellQuoted(gone) + " " +
                    ShellQuoted(file) + " ::/ && " + mtools + "mdel -i " + ShellQuoted(image) +
                    " ::/gone.bin");
    const SectorRange whole{0, c.megabytes << 11};
    const UsedSpacePlan plan = PlanUsedSpace(*platform, image, whole);
    ASSERT_EQ(plan.Partitions.size(), 1u);
    EXPECT_EQ(plan.Partitions[0].FileSystem, c.fileSystem);
    ASSERT_EQ(plan.Partitions[0].Result, Finding::Mapped) << plan.Partitions[0].Detail;
    EXPECT_LT(plan.Used.SectorCount(), whole.SectorCount() / 2);
    const std::string kept = KeptSectorsOnly(image, plan, whole, scratch.File("kept.img"));
    RunSuccessfully("fsck.vfat -n " + ShellQuoted(kept));
    const std::string out = scratch.File("out.bin");
    RunSuccessfully(mtools + "mcopy -n -i " + ShellQuoted(kept) + " ::/file.bin " + ShellQuoted(out));
    EXPECT_TRUE(TextOfFile(out) == TextOfFile(file));
  }
}

// A file system that changes while the copy runs gives a map of a moment
// that its copy does not match; one mounted read-only does not change.
TEST(DeviceUsedSpacePlan, AFileSystemMountedReadWriteRefusesTheCopy) {
  SKIP_WITHOUT_LOOP_DEVICES();
  SKIP_WITHOUT_FILE_SYSTEM_TOOLS();
  LoopDevice disk(DiskSectors * 512);
  WriteTableWithExt4AndNtfs(disk);
  auto platform = MakeLinuxPlatform();
  struct Case {
    int partition;
    const char* type;
    const char* options;
    Finding result;
  };
  // ntfs-3g is a FUSE file system: its mount names the partition only as its source.
  const std::vector<Case> cases = {{1, "ext4", "", Finding::MountedReadWrite},
                                   {1, "ext4", "ro", Finding::Mapped},
                                   {2, "ntfs-3g", "", Finding::MountedReadWrite},
                                   {2, "ntfs-3g", "ro", Finding::Mapped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.options);
    const std::string mountPoint = disk.Mount(c.partition, c.type, c.options);
    const SectorRange range = c.partition == 1 ? Ext4Partition : NtfsPartition;
    const UsedSpacePlan plan = PlanUsedSpace(*platform, disk.DevicePath(), range);
    disk.Unmount(mountPoint);
    ASSERT_EQ(plan.Partitions.size(), 1u);
    EXPECT_EQ(plan.Partitions[0].Result, c.result) << plan.Partitions[0].Detail;
    if (c.result == Finding::MountedReadWrite) EXPECT_EQ(plan.Partitions[0].Detail, mountPoint);
    EXPECT_EQ(plan.Refused(), c.result == Finding::MountedReadWrite);
  }
}

// Whose bitmaps cannot be believed: refused where the owner can mend it
// (a journal to replay), otherwise copied whole.
TEST(DeviceUsedSpacePlan, AnExtFileSystemWhoseBitmapsCannotBeBelievedIsRefusedOrCopiedWhole) {
  SKIP_WITHOUT_LOOP_DEVICES();
  SKIP_WITHOUT_FILE_SYSTEM_TOOLS();
  LoopDevice disk(DiskSectors * 512);
  WriteTable(disk);
  auto platform = MakeLinuxPlatform();
  const std::string node = disk.WritablePath(disk.PartitionPath(1));
  struct Case {
    const char* name;
    std::string damage;  // run on the partition's node after mkfs
    Finding result;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"needs recovery", "debugfs -w -R 'feature needs_recovery' " + ShellQuoted(node),
       Finding::NeedsRecovery, "needs_recovery"},
      {"errors recorded", "debugfs -w -R 'ssv state 2' " + ShellQuoted(node), Finding::NeedsRecovery,
       "errors"},
      // Group 0's block bitmap overwritten: its checksum no longer matches.
      {"damaged bitmap",
       "dd if=/dev/urandom of=" + ShellQuoted(node) + " bs=$(dumpe2fs -h " + ShellQuoted(node) +
           " 2>/dev/null | sed -n 's/^Block size: *//p') seek=$(dumpe2fs " + ShellQuoted(node) +
           " 2>/dev/null | sed -n 's/^ *Block bitmap at \\([0-9]*\\).*/\\1/p' | head -1) count=1 "
           "conv=notrunc,fsync",
       Finding::MapFailed, "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk.MakeExt4(1);
    RunSuccessfully(c.damage);
    const UsedSpacePlan plan = PlanUsedSpace(*platform, disk.DevicePath(), {0, DiskSectors});
    ASSERT_FALSE(plan.Partitions.empty());
    EXPECT_EQ(plan.Partitions[0].Result, c.result) << plan.Partitions[0].Detail;
    EXPECT_NE(plan.Partitions[0].Detail.find(c.detail), std::string::npos) << plan.Partitions[0].Detail;
    if (c.result == Finding::MapFailed) {
      SectorRanges whole;
      whole.Add(Ext4Partition);
      SectorRanges keptOfPartition;
      for (const SectorRange& kept : plan.Used)
        keptOfPartition.Add(SectorRange{std::max(kept.FirstSector, Ext4Partition.FirstSector),
                                        std::min(kept.EndSector, Ext4Partition.EndSector)});
      EXPECT_EQ(keptOfPartition, whole);
    }
  }
}

TEST(DeviceUsedSpacePlan, AFileSystemLargerThanItsPartitionIsCopiedWhole) {
  SKIP_WITHOUT_LOOP_DEVICES();
  SKIP_WITHOUT_FILE_SYSTEM_TOOLS();
  LoopDevice disk(DiskSectors * 512);
  WriteTableWithExt4AndNtfs(disk);
  // Both partitions shrink to half in the table; their file systems stay as made.
  disk.WritePartitionTable(
      "label: dos\n"
      "start=2048, size=65536, type=83\n"
      "start=133120, size=65536, type=7\n",
      {1, 2});
  auto platform = MakeLinuxPlatform();
  const UsedSpacePlan plan = PlanUsedSpace(*platform, disk.DevicePath(), {0, DiskSectors});
  ASSERT_EQ(plan.Partitions.size(), 2u);
  for (const PartitionUse& partition : plan.Partitions) {
    SCOPED_TRACE(partition.FileSystem);
    EXPECT_EQ(partition.Result, Finding::MapFailed) << partition.Detail;
    EXPECT_NE(partition.Detail.find("larger than its partition"), std::string::npos) << partition.Detail;
  }
  EXPECT_EQ(plan.Used.SectorCount(), DiskSectors);
}

}  // namespace
}  // namespace drivecopy
