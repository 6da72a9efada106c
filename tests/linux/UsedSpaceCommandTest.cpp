// `--used-only` on loop disks this test made: a GPT disk with FAT32 (filled
// through mtools), ext4, NTFS (filled through ntfs-3g) and swap, each with
// deleted data in its free space, is imaged, restored onto a disk full of
// other bytes and cloned: every file system checks clean and holds the same
// files, and the deleted data is not in the image. A file system mounted
// read-write is refused, a read-only one is imaged, and one whose map is
// damaged is copied whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "JobTestSupport.h"
#include "LoopDevice.h"

namespace drivecopy {
namespace {

using test_support::FileBytes;
using test_support::LoopDevice;
using test_support::PseudoRandomBytes;
using test_support::RunCommand;
using test_support::RunDrivecopy;
using test_support::ScratchDirectory;
using test_support::ShellQuoted;

constexpr std::int64_t kDiskBytes = 130LL << 20;
constexpr std::int64_t kDeletedBytes = 16LL
                                       << 20;  // written into each file system's free space, then deleted
const char* const kTable =
    "label: gpt\n"
    "start=2048, size=73728, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"  // FAT32, 36 MiB
    "size=81920, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n"              // ext4, 40 MiB
    "size=81920, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"              // NTFS, 40 MiB
    "size=16384, type=0657FD6D-A4AB-43C4-84E5-0933C84B4F4F\n";             // swap, 8 MiB

bool Succeeds(const std::string& command) { return RunCommand(command + " >/dev/null 2>&1").ExitCode == 0; }

void WriteFile(const std::string& path, const std::vector<std::byte>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// The files each file system gets: name and content.
std::map<std::string, std::vector<std::byte>> FilesFor(int partition) {
  std::map<std::string, std::vector<std::byte>> files;
  for (int i = 0; i < 3; ++i) {
    files["file" + std::to_string(i) + ".bin"] =
        PseudoRandomBytes((1 + i) * 1500000 + 4321, static_cast<std::uint32_t>(100 * partition + i));
  }
  return files;
}

// The disk: each file system gets its files, then random data that is
// deleted again (so that it lies in the free space); swap gets its header.
// Unmounted when made.
class FilledDisk {
 public:
  FilledDisk() : loop_(kDiskBytes) {
    loop_.WritePartitionTable(kTable, {1, 2, 3, 4});
    loop_.MakeFileSystem(1, "mkfs.vfat -F 32 -s 1 -n USEDFAT");
    loop_.MakeFileSystem(2, "mkfs.ext4 -q -L usedext");
    loop_.MakeFileSystem(3, "mkfs.ntfs -Q -q -L usedntfs");
    loop_.MakeFileSystem(4, "mkswap -q");
    const std::string fat = loop_.WritablePath(loop_.PartitionPath(1));
    for (const auto& [name, bytes] : FilesFor(1)) {
      WriteFile(scratch_.File(name), bytes);
      Require("mcopy -i " + ShellQuoted(fat) + " " + ShellQuoted(scratch_.File(name)) + " ::/" + name);
    }
    WriteFile(scratch_.File("deleted"), PseudoRandomBytes(kDeletedBytes, 99));
    Require("mcopy -i " + ShellQuoted(fat) + " " + ShellQuoted(scratch_.File("deleted")) + " ::/deleted");
    Require("mdel -i " + ShellQuoted(fat) + " ::/deleted");
    for (const auto& [partition, type] : {std::pair{2, "ext4"}, std::pair{3, "ntfs-3g"}}) {
      const std::string mounted = loop_.Mount(partition, type);
      for (const auto& [name, bytes] : FilesFor(partition)) WriteFile(mounted + "/" + name, bytes);
      WriteFile(mounted + "/deleted", PseudoRandomBytes(kDeletedBytes, 98 + partition));
      Require("sync");
      std::remove((mounted + "/deleted").c_str());
      loop_.Unmount(mounted);
    }
  }
  LoopDevice& Loop() { return loop_; }

 private:
  static void Require(const std::string& command) {
    if (!Succeeds(command)) throw std::runtime_error("failed: " + command);
  }
  LoopDevice loop_;
  ScratchDirectory scratch_;
};

// Every file system of `disk` checks clean with its own checker and holds
// the files it was given; its swap area still has its header.
void ExpectTheSameFileSystems(LoopDevice& disk, LoopDevice& original, ScratchDirectory& scratch) {
  const std::string fat = disk.WritablePath(disk.PartitionPath(1));
  EXPECT_TRUE(Succeeds("fsck.vfat -n " + ShellQuoted(fat)));
  EXPECT_TRUE(Succeeds("e2fsck -fn " + ShellQuoted(disk.PartitionPath(2))));
  EXPECT_TRUE(Succeeds("ntfsfix -n " + ShellQuoted(disk.PartitionPath(3))));
  EXPECT_EQ(RunCommand("blkid -p -o value -s TYPE " + ShellQuoted(disk.PartitionPath(4))).Output, "swap\n");
  EXPECT_EQ(FileBytes(disk.PartitionPath(4), 0, 4096), FileBytes(original.PartitionPath(4), 0, 4096));
  for (const auto& [name, bytes] : FilesFor(1)) {
    const std::string copy = scratch.File("fat-" + name);
    EXPECT_TRUE(Succeeds("mcopy -n -i " + ShellQuoted(fat) + " ::/" + name + " " + ShellQuoted(copy)));
    EXPECT_EQ(FileBytes(copy, 0, static_cast<std::int64_t>(bytes.size()) + 1), bytes) << "FAT " << name;
  }
  for (const auto& [partition, type] : {std::pair{2, "ext4"}, std::pair{3, "ntfs-3g"}}) {
    const std::string mounted = disk.Mount(partition, type);
    for (const auto& [name, bytes] : FilesFor(partition)) {
      EXPECT_EQ(FileBytes(mounted + "/" + name, 0, static_cast<std::int64_t>(bytes.size()) + 1), bytes)
          << type << " " << name;
    }
    disk.Unmount(mounted);
  }
}

std::int64_t FileSize(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}
std::int64_t AllocatedBytes(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_blocks * 512 : -1;
}

TEST(UsedSpaceCommand, ImageRestoreAndCloneKeepEveryFileSystemWholeWithoutTheDeletedData) {
  SKIP_WITHOUT_LOOP_DEVICES();
  FilledDisk source;
  ScratchDirectory scratch;
  const std::string sourcePath = source.Loop().DevicePath();

  const std::string full = scratch.File("full.img");
  auto fullRun = RunDrivecopy({"create", sourcePath, full, "--compression", "medium", "--yes"});
  ASSERT_EQ(fullRun.ExitCode, 0) << fullRun;

  for (const char* compression : {"medium", "raw"}) {
    SCOPED_TRACE(compression);
    const std::string image = scratch.File(std::string("used-") + compression + ".img");
    auto created =
        RunDrivecopy({"create", sourcePath, image, "--used-only", "--compression", compression, "--yes"});
    ASSERT_EQ(created.ExitCode, 0) << created;
    for (const char* found :
         {"Partition 1 (FAT32): ", "Partition 2 (ext4): ", "Partition 3 (NTFS): ", "Partition 4 (swap): "}) {
      EXPECT_NE(created.Out.find(found), std::string::npos) << found << "\n" << created;
    }
    if (std::string(compression) == "raw") {
      // Free blocks are holes: the file has the disk's length, but not its blocks.
      EXPECT_EQ(FileSize(image), kDiskBytes);
      EXPECT_LT(AllocatedBytes(image), kDiskBytes - 3 * kDeletedBytes);
      // The finished line counts what was written, not the holes.
      EXPECT_EQ(created.Out.find("Finished: 130.00 MBytes written"), std::string::npos) << created;
      EXPECT_NE(created.Out.find("Finished: "), std::string::npos) << created;
    } else {
      // The deleted data, which does not compress, is not in the image.
      EXPECT_LT(FileSize(image), FileSize(full) - 3 * kDeletedBytes * 9 / 10);
      auto verified = RunDrivecopy({"info", image, "--verify"});
      EXPECT_EQ(verified.ExitCode, 0) << verified;
    }

    LoopDevice blank(kDiskBytes, PseudoRandomBytes(kDiskBytes, 5));
    auto restored =
        RunDrivecopy({"restore", image, blank.WritablePath(blank.DevicePath()), "--yes", "--verify"});
    ASSERT_EQ(restored.ExitCode, 0) << restored;
    blank.AwaitPartitions({1, 2, 3, 4});
    ExpectTheSameFileSystems(blank, source.Loop(), scratch);
  }

  LoopDevice clone(kDiskBytes, PseudoRandomBytes(kDiskBytes, 6));
  auto cloned = RunDrivecopy(
      {"clone", sourcePath, clone.WritablePath(clone.DevicePath()), "--used-only", "--yes", "--verify"});
  ASSERT_EQ(cloned.ExitCode, 0) << cloned;
  EXPECT_NE(cloned.Out.find("free space of the destination keeps its old contents"), std::string::npos)
      << cloned;
  clone.AwaitPartitions({1, 2, 3, 4});
  ExpectTheSameFileSystems(clone, source.Loop(), scratch);
}

TEST(UsedSpaceCommand, AReadWriteMountIsRefusedAndAReadOnlyOneIsImaged) {
  SKIP_WITHOUT_LOOP_DEVICES();
  LoopDevice disk(48LL << 20);
  disk.WritePartitionTable(test_support::OnePartitionTable(2048, 65536), {1});
  disk.MakeExt4(1);
  const std::string mounted = disk.Mount(1);
  ScratchDirectory scratch;
  const std::string partition = disk.PartitionPath(1);

  auto refused = RunDrivecopy({"create", partition, scratch.File("a.img"), "--used-only", "--yes"});
  EXPECT_EQ(refused.ExitCode, 1) << refused;
  EXPECT_NE((refused.Out + refused.Err).find(mounted), std::string::npos) << refused;
  EXPECT_NE((refused.Out + refused.Err).find("read-write"), std::string::npos) << refused;
  EXPECT_EQ(FileSize(scratch.File("a.img")), -1);

  auto everySector = RunDrivecopy({"create", partition, scratch.File("b.img"), "--yes"});
  EXPECT_EQ(everySector.ExitCode, 0) << everySector;

  ASSERT_TRUE(Succeeds("mount -o remount,ro " + ShellQuoted(mounted)));
  auto readOnly = RunDrivecopy({"create", partition, scratch.File("c.img"), "--used-only", "--yes"});
  EXPECT_EQ(readOnly.ExitCode, 0) << readOnly;
  EXPECT_NE(readOnly.Out.find("(ext4): "), std::string::npos) << readOnly;
}

TEST(UsedSpaceCommand, AFileSystemWhoseMapIsDamagedIsCopiedWhole) {
  SKIP_WITHOUT_LOOP_DEVICES();
  LoopDevice disk(48LL << 20);
  disk.WritePartitionTable(test_support::OnePartitionTable(2048, 65536), {1});
  disk.MakeExt4(1);
  const std::string partition = disk.WritablePath(disk.PartitionPath(1));
  // The first group's block bitmap overwritten: its checksum no longer matches.
  const std::string node = ShellQuoted(partition);
  ASSERT_TRUE(Succeeds("dd if=/dev/urandom of=" + node + " bs=$(dumpe2fs -h " + node +
                       " 2>/dev/null | sed -n 's/^Block size: *//p') seek=$(dumpe2fs " + node +
                       " 2>/dev/null | sed -n 's/^ *Block bitmap at \\([0-9]*\\).*/\\1/p' | head -1)"
                       " count=1 conv=notrunc,fsync"));
  ScratchDirectory scratch;
  const std::string image = scratch.File("damaged.img");

  auto created = RunDrivecopy({"create", partition, image, "--used-only", "--compression", "raw", "--yes"});
  ASSERT_EQ(created.ExitCode, 0) << created;
  EXPECT_NE(created.Out.find("Partition 1 (ext4): copied in full (its allocation map could not be used: "),
            std::string::npos)
      << created;
  EXPECT_NE(created.Out.find("Finished: 32.00 MBytes written to "), std::string::npos) << created;
  EXPECT_EQ(FileBytes(image, 0, 65536LL * 512), FileBytes(partition, 0, 65536LL * 512));
}

}  // namespace
}  // namespace drivecopy
