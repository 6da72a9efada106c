// The rescue's order on a failing source in memory: the good areas come
// first with large reads, each bad sector is tried on its own before it is
// called bad, the result is the source with zeros at the bad sectors, and a
// run stopped anywhere goes on from its map to the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "jobs/CopyExtents.h"
#include "jobs/RescueCopy.h"
#include "jobs/RescueMap.h"
#include "platform/Units.h"
#include "support/MemoryDevice.h"
#include "support/RecordingObserver.h"
#include "support/TestImages.h"

namespace drivecopy {
namespace {

using test_support::MemoryDevice;
using test_support::RecordingObserver;

// A disk in memory whose chosen sectors cannot be read: a read that touches
// one fails as a whole, as a disk fails a request. Every read is noted.
class FailingDisk : public DeviceHandle {
 public:
  struct Read {
    std::int64_t Sector;
    std::int64_t Count;
    bool Failed;
  };
  FailingDisk(std::vector<std::byte> bytes, SectorRanges bad, int bytesPerSector = 512)
      : bytes_(std::move(bytes)), bad_(std::move(bad)), bytesPerSector_(bytesPerSector) {}

  std::vector<Read> Reads;

  Outcome<void> Seek(std::int64_t offset) override {
    position_ = offset;
    return {};
  }
  Outcome<std::size_t> Read(std::span<std::byte> buffer) override {
    const std::int64_t first = position_ / BytesPerSector;
    const auto count = static_cast<std::int64_t>(buffer.size()) / BytesPerSector;
    bool failed = false;
    for (const SectorRange& bad : bad_) failed |= bad.Overlaps({first, first + count});
    Reads.push_back({first, count, failed});
    if (failed) return Failure::Because("data error", FailureKind::Medium);
    std::memcpy(buffer.data(), bytes_.data() + position_, buffer.size());
    position_ += static_cast<std::int64_t>(buffer.size());
    return buffer.size();
  }
  Outcome<std::size_t> Write(std::span<const std::byte>) override { return Failure::Because("read only"); }
  Outcome<void> Flush() override { return {}; }
  Outcome<std::int64_t> Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::optional<PARTITION_INFORMATION> QueryPartitionInfo() override { return std::nullopt; }
  std::optional<DISK_GEOMETRY> QueryGeometry() override {
    DISK_GEOMETRY geometry{};
    geometry.BytesPerSector = static_cast<std::uint32_t>(bytesPerSector_);
    return geometry;
  }
  std::optional<DRIVE_LAYOUT_INFORMATION> QueryLayout() override { return std::nullopt; }

 private:
  std::vector<std::byte> bytes_;
  SectorRanges bad_;
  int bytesPerSector_;
  std::int64_t position_ = 0;
};

SectorRanges Ranges(std::initializer_list<SectorRange> ranges) {
  SectorRanges set;
  for (const SectorRange& range : ranges) set.Add(range);
  return set;
}

std::vector<std::byte> WithZerosAt(std::vector<std::byte> bytes, const SectorRanges& bad) {
  for (const SectorRange& range : bad) {
    std::fill(bytes.begin() + range.FirstSector * BytesPerSector,
              bytes.begin() + range.EndSector * BytesPerSector, std::byte{0});
  }
  return bytes;
}

struct Rescue {
  RescueResult Result;
  int Saves = 0;
  bool SavedBeforeFlush = false;
};

// One run over `disk` into `destination` (a fresh destination is all 0xEE,
// so that zeros of bad sectors must be written to be there).
Rescue RunRescue(FailingDisk& disk, std::int64_t sectors, MemoryDevice& destination, RescueMap& map,
                 RecordingObserver& observer) {
  Rescue rescue;
  int flushesAtLastSave = destination.Flushes;
  RescueEvents events;
  events.SaveMap = [&](const RescueMap&) -> Outcome<void> {
    ++rescue.Saves;
    if (destination.Flushes == flushesAtLastSave && rescue.Saves > 1) rescue.SavedBeforeFlush = true;
    flushesAtLastSave = destination.Flushes;
    return {};
  };
  const CopyExtents extents(sectors);
  rescue.Result = RescueCopy(disk, SectorRange{0, sectors}, destination, 0, extents, map, observer, events);
  return rescue;
}

constexpr std::int64_t kSectors = 40000;  // 312 blocks and a tail of 64 single sectors

TEST(RescueCopy, CopiesEveryReadableSectorWithTheGoodAreasFirst) {
  struct Case {
    const char* name;
    SectorRanges bad;
    int bytesPerSector = 512;
    SectorRanges named;  // what is called bad: whole logical sectors
  };
  const std::vector<Case> cases = {
      {"no bad sector", {}, 512, {}},
      {"one sector", Ranges({{1003, 1004}}), 512, Ranges({{1003, 1004}})},
      {"at the start", Ranges({{0, 300}}), 512, Ranges({{0, 300}})},
      {"at the end, in the tail", Ranges({{39900, 40000}}), 512, Ranges({{39900, 40000}})},
      {"across a 64 KiB boundary", Ranges({{10200, 10300}}), 512, Ranges({{10200, 10300}})},
      {"three areas", Ranges({{100, 101}, {12000, 14048}, {30000, 30600}}), 512,
       Ranges({{100, 101}, {12000, 14048}, {30000, 30600}})},
      {"4096-byte sectors", Ranges({{1003, 1004}, {20001, 20002}}), 4096,
       Ranges({{1000, 1008}, {20000, 20008}})},
  };
  const std::vector<std::byte> source = test_support::PatternSectors(kSectors, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingDisk disk(source, c.bad, c.bytesPerSector);
    MemoryDevice destination(std::vector<std::byte>(source.size(), std::byte{0xEE}));
    RescueMap map(kSectors);
    RecordingObserver observer;
    const Rescue rescue = RunRescue(disk, kSectors, destination, map, observer);

    EXPECT_TRUE(rescue.Result.Complete);
    EXPECT_EQ(rescue.Result.Unreadable, c.named);
    EXPECT_TRUE(destination.Bytes == WithZerosAt(source, c.named));
    EXPECT_EQ(map.Phase, RescuePhase::Finished);
    EXPECT_EQ(map.SectorsIn(AreaState::Bad), c.named.SectorCount());
    EXPECT_FALSE(rescue.SavedBeforeFlush);

    // Every sector called bad was read on its own once, and failed.
    std::multiset<std::int64_t> alone;
    for (const auto& read : disk.Reads)
      if (read.Count <= c.bytesPerSector / 512 && read.Failed) alone.insert(read.Sector);
    for (const SectorRange& bad : c.named)
      for (std::int64_t s = bad.FirstSector; s < bad.EndSector; s += c.bytesPerSector / 512)
        EXPECT_EQ(alone.count(s), 1u) << "sector " << s;
    // The large reads all come before the first sector read on its own: the
    // good areas are saved before the failed ones are worked on.
    const auto firstAlone = std::find_if(disk.Reads.begin(), disk.Reads.end(), [&](const auto& read) {
      return read.Count <= c.bytesPerSector / 512;
    });
    EXPECT_TRUE(std::none_of(firstAlone, disk.Reads.end(),
                             [](const auto& read) { return read.Count > BlockSectors; }));
    // A failed area costs a few failed large reads, not one per block.
    const auto failedLarge = std::count_if(disk.Reads.begin(), disk.Reads.end(), [&](const auto& read) {
      return read.Failed && read.Count > c.bytesPerSector / 512;
    });
    EXPECT_LE(failedLarge, 4 + 2 * c.named.SectorCount() / BlockSectors);
  }
}

TEST(RescueCopy, ADiskThatFailsEverywhereIsTriedOncePerSectorAndStaysOneArea) {
  constexpr std::int64_t sectors = 4096;
  FailingDisk disk(std::vector<std::byte>(sectors * 512), Ranges({{0, sectors}}));
  MemoryDevice destination(std::vector<std::byte>(sectors * 512, std::byte{0xEE}));
  RescueMap map(sectors);
  RecordingObserver observer;
  const Rescue rescue = RunRescue(disk, sectors, destination, map, observer);

  EXPECT_TRUE(rescue.Result.Complete);
  EXPECT_EQ(rescue.Result.Unreadable, Ranges({{0, sectors}}));
  EXPECT_EQ(map.AreaCount(), 1u);
  EXPECT_TRUE(destination.Bytes == std::vector<std::byte>(sectors * 512));
  // Each sector once alone, plus a few large reads that found the failure.
  EXPECT_LE(static_cast<std::int64_t>(disk.Reads.size()), sectors + sectors / BlockSectors + 8);
}

TEST(RescueCopy, ARunStoppedAnywhereGoesOnFromItsMapToTheSameResult) {
  const SectorRanges bad = Ranges({{100, 101}, {12000, 14048}, {30000, 30600}});
  const std::vector<std::byte> source = test_support::PatternSectors(kSectors, 5);
  const std::vector<std::byte> expected = WithZerosAt(source, bad);
  std::int64_t uninterruptedReads = 0;
  {
    FailingDisk disk(source, bad);
    MemoryDevice destination(std::vector<std::byte>(source.size(), std::byte{0xEE}));
    RescueMap map(kSectors);
    RecordingObserver observer;
    ASSERT_TRUE(RunRescue(disk, kSectors, destination, map, observer).Result.Complete);
    uninterruptedReads = static_cast<std::int64_t>(disk.Reads.size());
  }
  // Stops in the first copy pass, in the later passes, in the trimming and in
  // the scraping (the front end gets a turn after each read).
  for (int stopAfter : {3, 20, 40, 60, 300, 2000, 3000}) {
    SCOPED_TRACE(stopAfter);
    MemoryDevice destination(std::vector<std::byte>(source.size(), std::byte{0xEE}));
    RescueMap map(kSectors);
    std::int64_t readsInAll = 0;
    {
      FailingDisk disk(source, bad);
      RecordingObserver observer;
      observer.StopAfterPumps = stopAfter;
      const Rescue first = RunRescue(disk, kSectors, destination, map, observer);
      EXPECT_TRUE(first.Result.Stopped);
      EXPECT_FALSE(first.Result.Complete);
      readsInAll += static_cast<std::int64_t>(disk.Reads.size());
    }
    FailingDisk disk(source, bad);
    RecordingObserver observer;
    const Rescue second = RunRescue(disk, kSectors, destination, map, observer);
    readsInAll += static_cast<std::int64_t>(disk.Reads.size());
    EXPECT_TRUE(second.Result.Complete);
    EXPECT_EQ(second.Result.Unreadable, bad);
    EXPECT_TRUE(destination.Bytes == expected);
    // What the first run settled is not read again: both runs together read
    // no more than one uninterrupted run and a few reads more.
    EXPECT_LE(readsInAll, uninterruptedReads + 8);
  }
}

}  // namespace
}  // namespace drivecopy
