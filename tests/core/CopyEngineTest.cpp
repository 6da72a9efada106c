// The copy step over extents: which blocks a used-space map leaves free,
// that free blocks are never read and unused sectors of copied blocks are
// stored as zeros, and what each sink makes of free blocks (a
// clone's destination keeps its old bytes, a headed image gets the zero
// stream, a raw image a hole, a restore's zero runs the device's zero-out).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "image/ImageReader.h"
#include "image/ImageWriter.h"
#include "jobs/CopyBlocks.h"
#include "jobs/CopyExtents.h"
#include "jobs/DeviceBlockFeed.h"
#include "jobs/DeviceRangeSink.h"
#include "jobs/ImageFileSink.h"
#include "support/EnglishTexts.h"
#include "support/MemoryDevice.h"
#include "support/RecordingObserver.h"
#include "support/TestImages.h"

namespace drivecopy {
namespace {

using test_support::MemoryDevice;
using test_support::PatternSectors;

constexpr std::int64_t kRangeFirst = 1000;  // the copy's range starts here on the source

SectorRanges RangesOf(std::initializer_list<SectorRange> ranges) {
  SectorRanges set;
  for (const SectorRange& range : ranges) set.Add(range);
  return set;
}

TEST(CopyExtents, AFreeBlockHoldsNoUsedSectorAndTheTailIsAlwaysCopied) {
  struct Case {
    const char* name;
    std::int64_t sectors;
    SectorRanges used;  // absolute
    std::vector<Extent> expected;
    std::vector<SectorRange> unusedInCopied;
  };
  const auto copy = [](std::int64_t first, std::int64_t end) {
    return Extent{{first, end}, ExtentUse::Copy};
  };
  const auto free = [](std::int64_t first, std::int64_t end) {
    return Extent{{first, end}, ExtentUse::Free};
  };
  const std::vector<Case> cases = {
      {"all used", 512, RangesOf({{kRangeFirst, kRangeFirst + 512}}), {copy(0, 512)}, {}},
      {"nothing used: the single-sector tail is still copied",
       300,
       {},
       {free(0, 256), copy(256, 300)},
       {{256, 300}}},
      {"one used sector keeps its whole block",
       512,
       RangesOf({{kRangeFirst + 200, kRangeFirst + 201}}),
       {free(0, 128), copy(128, 256), free(256, 512)},
       {{128, 200}, {201, 256}}},
      {"use outside the range does not count",
       256,
       RangesOf({{0, kRangeFirst}, {kRangeFirst + 256, kRangeFirst + 9000}}),
       {free(0, 256)},
       {}},
      {"blocks count from the range's start, not from sector 0",
       384,
       RangesOf({{kRangeFirst + 127, kRangeFirst + 129}}),
       {copy(0, 256), free(256, 384)},
       {{0, 127}, {129, 256}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CopyExtents extents(SectorRange{kRangeFirst, kRangeFirst + c.sectors}, c.used);
    EXPECT_EQ(extents.Extents(), c.expected);
    std::int64_t copied = 0;
    for (const Extent& extent : c.expected)
      if (extent.Use == ExtentUse::Copy) copied += extent.Sectors.SectorCount();
    EXPECT_EQ(extents.CopiedSectors(), copied);
    EXPECT_EQ(extents.UnusedInCopiedBlocks().Ranges(), c.unusedInCopied);
  }
  EXPECT_EQ(CopyExtents(300).Extents(), (std::vector<Extent>{copy(0, 300)}));
}

// A source whose free blocks fail every read: a copy that read one would
// report unreadable sectors.
class SourceFailingIn : public MemoryDevice {
 public:
  SourceFailingIn(std::vector<std::byte> bytes, SectorRanges failing)
      : MemoryDevice(std::move(bytes)), failing_(std::move(failing)) {}
  Outcome<std::size_t> Read(std::span<std::byte> buffer) override {
    const std::int64_t first = Position() / 512;
    const std::int64_t end = first + static_cast<std::int64_t>(buffer.size() / 512);
    for (const SectorRange& range : failing_)
      if (range.FirstSector < end && first < range.EndSector)
        return Failure::OfSystemCall(5, "Input/output error", FailureKind::Medium);
    return MemoryDevice::Read(buffer);
  }

 private:
  SectorRanges failing_;
};

struct Progress {
  std::int64_t copied = 0;
  std::int64_t total = 0;
};

// Copies [kRangeFirst, kRangeFirst + sectors) of `source` with `extents` into `sink`.
CopyResult Copy(DeviceHandle& source, std::int64_t sectors, const CopyExtents& extents, BlockSink& sink,
                Progress& progress) {
  test_support::RecordingObserver observer;
  DeviceBlockFeed feed(
      source, kRangeFirst, kRangeFirst + sectors, extents, [] {}, [] { return false; });
  if (auto* imageSink = dynamic_cast<ImageFileSink*>(&sink)) imageSink->SetFeed(feed);
  return CopyBlocks(feed, sink, extents, kRangeFirst, observer, CopyCadence{.ProgressAfterLastBlock = true},
                    nullptr, nullptr, [&](std::int64_t copied, std::int64_t total) {
                      progress = {copied, total};
                    });
}

// 1,000 sectors of range: blocks 0 and 3 hold data, blocks 1, 2 and 4-6 are free.
constexpr std::int64_t kSectors = 1000;
SectorRanges UsedOfTheFixture() {
  return RangesOf({{kRangeFirst + 10, kRangeFirst + 20}, {kRangeFirst + 400, kRangeFirst + 401}});
}
SectorRanges FreeOfTheFixture() {  // absolute, whole free blocks
  return RangesOf({{kRangeFirst + 128, kRangeFirst + 384}, {kRangeFirst + 512, kRangeFirst + 896}});
}

TEST(CopyBlocks, FreeBlocksAreNeitherReadNorWrittenUnusedSectorsAreZerosAndProgressCountsWhatIsRead) {
  const auto sourceBytes = PatternSectors(kRangeFirst + kSectors, 7);
  SourceFailingIn source(sourceBytes, FreeOfTheFixture());
  const CopyExtents extents(SectorRange{kRangeFirst, kRangeFirst + kSectors}, UsedOfTheFixture());
  MemoryDevice destination(std::vector<std::byte>(static_cast<std::size_t>(kSectors * 512), std::byte{0xAA}));
  DeviceRangeSink sink(destination, 0, DeviceRangeSink::Numbering::Range, DeviceRangeSink::Zeros::Written);
  Progress progress;
  const CopyResult result = Copy(source, kSectors, extents, sink, progress);

  EXPECT_TRUE(result.Complete);
  EXPECT_TRUE(result.Unreadable.Empty());
  EXPECT_EQ(progress.total, kSectors - 640);
  EXPECT_EQ(progress.copied, progress.total);
  for (std::int64_t sector = 0; sector < kSectors; ++sector) {
    const auto at = static_cast<std::size_t>(sector * 512);
    const bool free = FreeOfTheFixture().Contains(kRangeFirst + sector);
    const bool used = UsedOfTheFixture().Contains(kRangeFirst + sector);
    const std::byte expected = free   ? std::byte{0xAA}
                               : used ? sourceBytes[static_cast<std::size_t>(kRangeFirst * 512) + at]
                                      : std::byte{0};
    ASSERT_EQ(destination.Bytes[at], expected) << "sector " << sector;
  }
}

// Every sector of a headed or raw image made with free blocks: the data
// where it was used, zeros elsewhere.
TEST(CopyBlocks, AnImageStoresFreeBlocksAsZerosThatEveryReaderRestores) {
  const auto sourceBytes = PatternSectors(kRangeFirst + kSectors, 3);
  std::vector<std::byte> expected(static_cast<std::size_t>(kSectors * 512));
  for (const SectorRange& range : UsedOfTheFixture()) {
    std::copy(sourceBytes.begin() + range.FirstSector * 512, sourceBytes.begin() + range.EndSector * 512,
              expected.begin() + (range.FirstSector - kRangeFirst) * 512);
  }
  for (const ImageFormat format : {ImageFormat::Headed, ImageFormat::Raw}) {
    SCOPED_TRACE(format == ImageFormat::Headed ? "headed" : "raw");
    SourceFailingIn source(sourceBytes, FreeOfTheFixture());
    const CopyExtents extents(SectorRange{kRangeFirst, kRangeFirst + kSectors}, UsedOfTheFixture());
    MemoryDevice file;
    auto writer = ImageWriter::Start(file, format, test_support::PartitionHeader(kSectors, {}), false);
    ASSERT_TRUE(writer.ok());
    const MessageTexts& texts = test_support::EnglishTexts();
    auto sink = ImageFileSink::Open(texts, *writer, CompressionLevel::Medium, 2, "image", kRangeFirst);
    ASSERT_TRUE(sink.ok());
    Progress progress;
    const CopyResult result = Copy(source, kSectors, extents, **sink, progress);
    ASSERT_TRUE(result.Complete);
    ASSERT_TRUE((*sink)->WaitForWrites().ok());
    sink->reset();
    ASSERT_TRUE(writer->Finish().ok());
    EXPECT_TRUE(result.Unreadable.Empty());

    if (format == ImageFormat::Raw) {
      EXPECT_EQ(file.Bytes, expected);
      continue;
    }
    auto reader = ImageReader::Open(file);
    ASSERT_TRUE(reader.ok()) << reader.error().text;
    std::vector<std::byte> restored;
    while (!reader->AtEnd()) {
      auto block = reader->ReadBlock();
      ASSERT_TRUE(block.ok()) << block.error().text;
      restored.insert(restored.end(), block->begin(), block->end());
    }
    EXPECT_EQ(restored, expected);
  }
}

// A device with a zero-out that records what it was asked to zero, or
// refuses every request.
class ZeroingDevice : public MemoryDevice {
 public:
  bool Refuse = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> Zeroed;  // offset, bytes
  Outcome<void> WriteZeros(std::int64_t offset, std::int64_t bytes) override {
    if (Refuse) return Failure::OfSystemCall(95, "Operation not supported", FailureKind::Other);
    Zeroed.emplace_back(offset, bytes);
    std::fill(Bytes.begin() + offset, Bytes.begin() + offset + bytes, std::byte{0});
    return {};
  }
};

TEST(DeviceRangeSink, RunsOfZeroBlocksUseTheZeroOutAndFallBackToWritingZeros) {
  // Blocks: data, zeros, zeros, data, zeros (range of 5 blocks at device sector 64).
  std::vector<std::byte> blocks = PatternSectors(5 * 128, 5);
  for (const int zero : {1, 2, 4})
    std::fill(blocks.begin() + zero * 65536, blocks.begin() + (zero + 1) * 65536, std::byte{0});
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "zero-out refused" : "zero-out");
    ZeroingDevice device;
    device.Refuse = refuse;
    device.Bytes.assign(static_cast<std::size_t>((64 + 5 * 128) * 512), std::byte{0xEE});
    DeviceRangeSink sink(device, 64, DeviceRangeSink::Numbering::Range, DeviceRangeSink::Zeros::ZeroRuns);
    WriteReport report;
    for (std::int64_t index = 0; index < 5; ++index) {
      report.Take(sink.Put(index, index * 128,
                           std::span(blocks).subspan(static_cast<std::size_t>(index) * 65536, 65536)));
    }
    report.Take(sink.Finish());
    EXPECT_FALSE(report.Stopped());
    EXPECT_TRUE(report.Unwritable.Empty());
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), device.Bytes.begin() + 64 * 512));
    EXPECT_TRUE(std::all_of(device.Bytes.begin(), device.Bytes.begin() + 64 * 512,
                            [](std::byte b) { return b == std::byte{0xEE}; }));
    if (!refuse) {
      const std::vector<std::pair<std::int64_t, std::int64_t>> runs = {{(64 + 128) * 512, 2 * 65536},
                                                                       {(64 + 512) * 512, 65536}};
      EXPECT_EQ(device.Zeroed, runs);
    }
  }
}

}  // namespace
}  // namespace drivecopy
