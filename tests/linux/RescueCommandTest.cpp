// Rescue runs of create and clone on real block devices over the FUSE fault
// file: bad areas anywhere become zeros named once, a disk that fails
// everywhere ends with a short memo, a run killed in any phase goes on from
// its map file to the same copy, the map reads in GNU ddrescue's own tools,
// and a map of another copy is refused before anything is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FaultyDisk.h"
#include "JobTestSupport.h"
#include "LoopDevice.h"

namespace drivecopy {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using test_support::BackgroundRun;
using test_support::DiskFaults;
using test_support::DiskRead;
using test_support::FaultyDisk;
using test_support::FileBytes;
using test_support::LoopDevice;
using test_support::ProgramRun;
using test_support::RunDrivecopy;
using test_support::ShellQuoted;

std::vector<std::byte> DiskContent(std::int64_t sectors, std::uint32_t seed) {
  auto content = test_support::PseudoRandomBytes(sectors * 512, seed);
  content[510] = content[511] = std::byte{0};  // no partition table
  return content;
}

std::vector<std::byte> WithZerosAt(std::vector<std::byte> content, const std::vector<SectorRange>& bad) {
  for (const SectorRange& range : bad)
    std::fill(content.begin() + range.FirstSector * 512, content.begin() + range.EndSector * 512,
              std::byte{0});
  return content;
}

std::multiset<std::int64_t> SectorsOf(const std::vector<SectorRange>& ranges) {
  std::multiset<std::int64_t> sectors;
  for (const SectorRange& range : ranges)
    for (std::int64_t sector = range.FirstSector; sector < range.EndSector; ++sector) sectors.insert(sector);
  return sectors;
}

std::size_t BadSectorLineCount(const std::string& out) {
  std::size_t count = 0;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) count += line.find("@:") != std::string::npos;
  return count;
}

std::size_t LineCount(const std::string& out) {
  return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
}

// `copy` starts with `expected`; names the first sector that differs.
::testing::AssertionResult SameSectors(const std::vector<std::byte>& copy,
                                       const std::vector<std::byte>& expected) {
  if (copy.size() < expected.size())
    return ::testing::AssertionFailure()
           << "the copy has " << copy.size() << " bytes, not " << expected.size();
  const auto differ = std::mismatch(expected.begin(), expected.end(), copy.begin());
  if (differ.first == expected.end()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "sector " << (differ.first - expected.begin()) / 512 << " differs";
}

// ddrescuelog reads the map as a finished rescue of `sectors` whose bad
// sectors are exactly `bad`.
::testing::AssertionResult DdrescueReadsAFinishedMap(const std::string& map, std::int64_t sectors,
                                                     const std::vector<SectorRange>& bad) {
  const auto status = test_support::RunCommand("ddrescuelog -t " + ShellQuoted(map) + " 2>&1");
  if (status.ExitCode != 0)
    return ::testing::AssertionFailure() << "ddrescuelog -t fails:\n" << status.Output;
  for (const char* open : {"non-tried:        0 B", "non-trimmed:        0 B", "non-scraped:        0 B",
                           "current status: finished"}) {
    if (status.Output.find(open) == std::string::npos)
      return ::testing::AssertionFailure() << "ddrescuelog -t shows no \"" << open << "\":\n"
                                           << status.Output;
  }
  // The lists give every sector: exact where -t rounds.
  std::multiset<std::int64_t> listed[2];
  const char* types[2] = {"-", "+"};
  for (int i = 0; i < 2; ++i) {
    const auto list =
        test_support::RunCommand("ddrescuelog -b 512 -l" + std::string(types[i]) + " " + ShellQuoted(map));
    if (list.ExitCode != 0) return ::testing::AssertionFailure() << "ddrescuelog -l fails:\n" << list.Output;
    std::istringstream numbers(list.Output);
    for (std::int64_t sector = 0; numbers >> sector;) listed[i].insert(sector);
  }
  if (listed[0] != SectorsOf(bad))
    return ::testing::AssertionFailure() << "ddrescuelog lists " << listed[0].size() << " bad sectors, not "
                                         << SectorsOf(bad).size() << ":\n"
                                         << status.Output;
  if (static_cast<std::int64_t>(listed[1].size() + listed[0].size()) != sectors)
    return ::testing::AssertionFailure() << "ddrescuelog lists " << listed[1].size() << " rescued sectors\n"
                                         << status.Output;
  return ::testing::AssertionSuccess();
}

// Waits until a read after the first `since` reads of the disk satisfies `wanted`; false after 60 s.
bool AwaitRead(const FaultyDisk& disk, std::size_t since,
               const std::function<bool(const DiskRead&)>& wanted) {
  const auto deadline = steady_clock::now() + std::chrono::seconds(60);
  while (steady_clock::now() < deadline) {
    const std::vector<DiskRead> reads = disk.Reads();
    if (std::any_of(reads.begin() + static_cast<std::ptrdiff_t>(std::min(since, reads.size())), reads.end(),
                    wanted))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Where the area lies decides how the copy passes meet it: the first sector
// (the disk's identity is read there too), the last ones (the final large read
// is short), across a block boundary (two blocks fail), a single sector.
TEST(RescueCommands, BadAreasBecomeZerosNamedOnceAndTheMapAgrees) {
  SKIP_WITHOUT_FAULTY_DEVICES();
  constexpr std::int64_t kSectors = 16384;  // 8 MiB
  const auto content = DiskContent(kSectors, 41);
  struct Case {
    const char* where;
    SectorRange bad;
  };
  const Case cases[] = {{"at the start", {0, 40}},
                        {"at the end", {kSectors - 37, kSectors}},
                        {"across a 64 KiB boundary", {8192 - 50, 8192 + 30}},
                        {"one sector wide", {5000, 5001}}};
  test_support::ScratchDirectory scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    DiskFaults faults;
    faults.BadRanges = {c.bad};
    FaultyDisk disk(content, faults);
    const std::string image = scratch.File(std::string(c.where) + ".img");
    const std::string map = scratch.File(std::string(c.where) + ".map");
    const ProgramRun run = RunDrivecopy({"create", disk.DevicePath(), image, "--map", map, "--yes"});
    EXPECT_EQ(run.ExitCode, 4) << run;
    EXPECT_EQ(test_support::SectorsNamedInMemo(run.Out), SectorsOf({c.bad})) << run;
    EXPECT_EQ(BadSectorLineCount(run.Out), 1u) << run;
    EXPECT_EQ(fs::file_size(image), static_cast<std::uintmax_t>(kSectors * 512));
    EXPECT_TRUE(SameSectors(FileBytes(image, 0, kSectors * 512), WithZerosAt(content, {c.bad})));
    EXPECT_FALSE(fs::exists(image + ".drivecopy-partial"));
    EXPECT_TRUE(DdrescueReadsAFinishedMap(map, kSectors, {c.bad}));
  }
}

// Every sector is tried on its own and fails at once: the run ends, the image
// is all zeros, and the memo is a handful of lines, the bad sectors in one.
TEST(RescueCommands, ADiskFailingEverywhereEndsWithAHandfulOfMemoLines) {
  SKIP_WITHOUT_FAULTY_DEVICES();
  constexpr std::int64_t kSectors = 8192;  // 4 MiB
  DiskFaults faults;
  faults.BadRanges = {{0, kSectors}};
  FaultyDisk disk(kSectors * 512, faults);
  test_support::ScratchDirectory scratch;
  const std::string image = scratch.File("dead.img");
  const ProgramRun run =
      RunDrivecopy({"create", disk.DevicePath(), image, "--map", scratch.File("dead.map"), "--yes"});
  EXPECT_EQ(run.ExitCode, 4) << run;
  EXPECT_NE(run.Out.find("WARNING: bad sectors skipped @:0-8191 (8,192 sectors)"), std::string::npos) << run;
  EXPECT_EQ(BadSectorLineCount(run.Out), 1u) << run;
  EXPECT_LE(LineCount(run.Out), 10u) << run;
  EXPECT_TRUE(SameSectors(FileBytes(image, 0, kSectors * 512), std::vector<std::byte>(kSectors * 512)));
}

// A 24 MiB disk with two small bad areas past 18 MiB, each failed read
// taking 100 ms: the map is saved after the first 16 MiB, and the large
// read that meets the first area starts only after that save (the one
// before it, read while the map is saved, is whole). Killed with SIGKILL as the copy passes meet the first
// area, as the trimming finds its first bad sector, and as the scraping reads inside the first area, the job
// run again with the same map ends as an uninterrupted run does: the source with zeros exactly at the bad
// sectors, every one of them named (those found by the killed run too).
TEST(RescueCommands, AJobKilledInEachPhaseGoesOnFromItsMapToTheSameCopy) {
  SKIP_WITHOUT_FAULTY_DEVICES();
  constexpr std::int64_t kSectors = 49152;
  const std::vector<SectorRange> bad = {{38010, 38030}, {45000, 45010}};
  const auto content = DiskContent(kSectors, 43);
  const auto expected = WithZerosAt(content, bad);
  DiskFaults faults;
  faults.BadRanges = bad;
  faults.FailedReadDelayMs = 100;
  faults.LogReads = true;
  FaultyDisk disk(content, faults);
  test_support::ScratchDirectory scratch;

  struct Phase {
    const char* name;
    std::function<bool(const DiskRead&)> killAt;
  };
  const Phase phases[] = {
      {"copy passes", [](const DiskRead& read) { return read.Failed; }},
      {"trimming", [](const DiskRead& read) { return read.Failed && read.Length == 512; }},
      {"scraping",
       [&](const DiskRead& read) { return read.Failed && read.Offset == (bad[0].FirstSector + 1) * 512; }}};
  for (const bool clone : {false, true}) {
    for (const Phase& phase : phases) {
      SCOPED_TRACE(std::string(clone ? "clone" : "create") + ", killed in the " + phase.name);
      const std::string map = scratch.File(std::string(phase.name) + (clone ? ".clone.map" : ".map"));
      const std::string image = scratch.File(std::string(phase.name) + ".img");
      std::unique_ptr<LoopDevice> destination;
      std::vector<std::string> job;
      if (clone) {
        destination =
            std::make_unique<LoopDevice>(kSectors * 512, test_support::PseudoRandomBytes(kSectors * 512, 47));
        job = {"clone", disk.DevicePath(), destination->WritablePath(destination->DevicePath()), "--map", map,
               "--yes"};
      } else {
        job = {"create", disk.DevicePath(), image, "--map", map, "--yes"};
      }
      {
        const std::size_t since = disk.Reads().size();
        BackgroundRun first(job);
        ASSERT_TRUE(AwaitRead(disk, since, phase.killAt)) << first.Wait();
        first.Signal(SIGKILL);
        EXPECT_EQ(first.Wait().ExitCode, -1);
      }
      // Whatever moment the kill hit, the map on disk is whole.
      EXPECT_EQ(test_support::RunCommand("ddrescuelog -t " + ShellQuoted(map) + " >/dev/null 2>&1").ExitCode,
                0);
      if (!clone) EXPECT_FALSE(fs::exists(image));

      const ProgramRun second = RunDrivecopy(job);
      EXPECT_EQ(second.ExitCode, 4) << second;
      EXPECT_NE(second.Out.find("Continuing from the map"), std::string::npos) << second;
      EXPECT_EQ(test_support::SectorsNamedInMemo(second.Out), SectorsOf(bad)) << second;
      const std::vector<std::byte> copy = clone ? FileBytes(destination->BackingFile(), 0, kSectors * 512)
                                                : FileBytes(image, 0, kSectors * 512 + 1);
      EXPECT_EQ(copy.size(), expected.size());
      EXPECT_TRUE(SameSectors(copy, expected));
      EXPECT_TRUE(DdrescueReadsAFinishedMap(map, kSectors, bad));
    }
  }
}

// A map belongs to one copy: from one disk to one image. Given to another
// copy it is refused before anything is written (an image already at the new
// path stays as it was, though --yes would replace it), and the map stays as
// it was. A map with a headed image is wrong usage.
TEST(RescueCommands, AMapOfAnotherCopyIsRefusedBeforeAnythingIsWritten) {
  SKIP_WITHOUT_LOOP_DEVICES();
  constexpr std::int64_t kBytes = 4LL << 20;
  LoopDevice disk(kBytes, DiskContent(kBytes / 512, 51));
  LoopDevice otherDisk(kBytes, DiskContent(kBytes / 512, 53));
  const auto destinationContent = test_support::PseudoRandomBytes(kBytes, 57);
  LoopDevice destination(kBytes, destinationContent);
  test_support::ScratchDirectory scratch;
  const std::string map = scratch.File("disk.map");
  const ProgramRun made =
      RunDrivecopy({"create", disk.DevicePath(), scratch.File("disk.img"), "--map", map, "--yes"});
  ASSERT_EQ(made.ExitCode, 0) << made;
  const auto mapBefore = FileBytes(map, 0, 1 << 20);
  const std::string other = scratch.File("other.img");
  const std::vector<std::byte> otherBefore(4096, std::byte{0x5A});
  struct Case {
    const char* what;
    std::vector<std::string> job;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"another disk",
       {"create", otherDisk.DevicePath(), other, "--map", map, "--yes"},
       1,
       "belongs to another copy"},
      {"another image",
       {"create", disk.DevicePath(), other, "--map", map, "--yes"},
       1,
       "belongs to another copy"},
      {"a clone",
       {"clone", disk.DevicePath(), destination.WritablePath(destination.DevicePath()), "--map", map,
        "--yes"},
       1,
       "belongs to another copy"},
      {"a headed image",
       {"create", disk.DevicePath(), other, "--map", map, "--compression", "medium", "--yes"},
       2,
       "--map"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream file(other, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(otherBefore.data()),
                 static_cast<std::streamsize>(otherBefore.size()));
    }
    const ProgramRun run = RunDrivecopy(c.job);
    EXPECT_EQ(run.ExitCode, c.exitCode) << run;
    EXPECT_NE((run.Out + run.Err).find(c.says), std::string::npos) << run;
    EXPECT_EQ(FileBytes(other, 0, 1 << 20), otherBefore);
    EXPECT_FALSE(fs::exists(other + ".drivecopy-partial"));
    EXPECT_EQ(FileBytes(map, 0, 1 << 20), mapBefore);
    EXPECT_TRUE(FileBytes(destination.BackingFile(), 0, kBytes) == destinationContent);
  }
}

}  // namespace
}  // namespace drivecopy
