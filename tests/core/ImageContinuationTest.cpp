#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/BlockBatch.h"
#include "image/BlockRule.h"
#include "image/ImageContinuation.h"
#include "image/ImageHeader.h"
#include "image/ImageWriter.h"
#include "support/MemoryDevice.h"
#include "support/TestImages.h"

namespace drivecopy {
namespace {

using test_support::IndexEntries;
using test_support::MemoryDevice;
using test_support::PartitionHeader;
using test_support::PatternSectors;
using test_support::WriteHeadedImage;

// 7 whole blocks and 104 single sectors: both kinds of block can be cut.
constexpr std::int64_t kRange = 1000;

// What a killed create leaves: the file up to `cutAt`, under the header it
// wrote first, which says nothing is stored.
std::vector<std::byte> KilledAt(const std::vector<std::byte>& finished, std::int64_t cutAt) {
  std::vector<std::byte> file(finished.begin(), finished.begin() + cutAt);
  ImageHeader header = test_support::HeaderOf(finished);
  header.SectorsStored = header.IndexOffset = header.IndexSize = 0;
  const auto bytes = SerializeHeader(header);
  std::copy(bytes.begin(), bytes.end(), file.begin());
  return file;
}

// Goes on writing `file` where `found` says, with the blocks of `data` from
// there on, as the create job does.
std::vector<std::byte> Continued(std::vector<std::byte> file, const ImageContinuation& found,
                                 const std::vector<std::byte>& data, const ImageHeader& header) {
  MemoryDevice device(std::move(file));
  auto writer = ImageWriter::Continue(device, header, found.BlockOffsets, found.Sectors);
  EXPECT_TRUE(writer.ok()) << writer.error().text;
  if (!writer) return {};
  auto batch = BlockBatch::ForHeadedImage(CompressionLevel::Medium);
  for (std::int64_t block = found.Blocks(); block < BlockCount(kRange); ++block) {
    const auto first = static_cast<std::size_t>(BlockFirstSector(kRange, block) * BytesPerSector);
    EXPECT_TRUE(batch
                    ->AppendBlock(
                        std::span(data).subspan(first, static_cast<std::size_t>(BlockRawSize(kRange, block))))
                    .ok());
  }
  EXPECT_TRUE(writer->WriteBatch(*batch).ok());
  EXPECT_TRUE(writer->Finish().ok());
  return device.Bytes;
}

// However a run ended, the file is whole up to its last complete block, and
// going on from there gives byte for byte the image an uninterrupted run
// writes.
TEST(ImageContinuation, GoesOnAfterTheLastCompleteBlockToTheUninterruptedImage) {
  const auto data = PatternSectors(kRange);
  const ImageHeader header = PartitionHeader(kRange, {2048});
  const auto finished = WriteHeadedImage(data, header);
  const auto offsets = IndexEntries(finished);
  ASSERT_EQ(offsets.size(), 112u);

  auto corrupt = KilledAt(finished, offsets[40]);
  corrupt[static_cast<std::size_t>(offsets[5] + 8 + 200)] ^= std::byte{0x55};
  auto garbage = KilledAt(finished, offsets[9]);
  const auto noise = PatternSectors(1, 9);
  garbage.insert(garbage.end(), noise.begin(), noise.begin() + 300);
  // A stop after 17 blocks: 7 whole ones and 10 single sectors.
  const auto stopped = WriteHeadedImage(std::span(data).first(906 * 512), header);
  // More bytes after the last block than the index that replaces them takes.
  auto longTail = KilledAt(finished, offsets.back());
  const auto moreNoise = PatternSectors(4, 10);
  longTail.insert(longTail.end(), moreNoise.begin(), moreNoise.end());
  auto stoppedThenAppended = stopped;
  stoppedThenAppended.insert(stoppedThenAppended.end(), noise.begin(), noise.begin() + 100);

  struct Case {
    const char* What;
    std::vector<std::byte> File;
    std::int64_t Blocks;
    bool FinalHeader;
    const char* TornBlock;  // words the walk names the cut-off block with; "" for none
  };
  const Case cases[] = {
      {"stopped: final header trusted", stopped, 17, true, ""},
      {"final header, but bytes after its index", stoppedThenAppended, 17, false, "block 17"},
      {"killed after 9 blocks", KilledAt(finished, offsets[9]), 9, false, ""},
      {"killed in block 9's stream", KilledAt(finished, offsets[9] + 20), 9, false, "block 9 "},
      {"killed in a single sector's length field", KilledAt(finished, offsets[50] + 3), 50, false,
       "block 50 "},
      {"garbage after block 8", garbage, 9, false, "block 9 "},
      {"block 5's stream damaged", corrupt, 5, false, "block 5 "},
      {"killed while the index was written", KilledAt(finished, offsets.back() + 24), 111, false, ""},
      {"every block, then more than an index", longTail, 111, false, ""},
      {"killed after the header", KilledAt(finished, offsets[0]), 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    MemoryDevice file(c.File);
    const ImageContinuation found = FindContinuation(file, kRange, 2);
    ASSERT_EQ(found.What, ImageContinuation::Found::Image) << found.Fault;
    EXPECT_EQ(found.FinalHeader, c.FinalHeader);
    EXPECT_EQ(found.Blocks(), c.Blocks);
    EXPECT_EQ(found.Sectors, BlockFirstSector(kRange, c.Blocks));
    EXPECT_EQ(std::vector<std::int64_t>(offsets.begin(), offsets.begin() + c.Blocks + 1), found.BlockOffsets);
    EXPECT_EQ(found.Header.PartitionStarts, header.PartitionStarts);
    if (*c.TornBlock == '\0') {
      EXPECT_EQ(found.TornBlock, "");
    } else {
      EXPECT_NE(found.TornBlock.find(c.TornBlock), std::string::npos) << found.TornBlock;
    }
    EXPECT_TRUE(Continued(c.File, found, data, header) == finished);
  }
}

// Blocks cut by another range's rule are not this range's: the walk ends
// where the sizes part (block 7 is a single sector there, a whole block here).
TEST(ImageContinuation, EndsWhereAnotherRangesBlocksPart) {
  const auto finished = WriteHeadedImage(PatternSectors(kRange), PartitionHeader(kRange, {2048}));
  MemoryDevice file(KilledAt(finished, IndexEntries(finished)[20]));
  const ImageContinuation found = FindContinuation(file, 1100, 2);
  EXPECT_EQ(found.Blocks(), 7);
  EXPECT_NE(found.TornBlock.find("block 7 "), std::string::npos) << found.TornBlock;
}

TEST(ImageContinuation, FilesThatHoldNoHeadedImageAreNamedSo) {
  std::vector<std::byte> markOnly(30);
  const std::string mark = "VRZImage";
  std::transform(mark.begin(), mark.end(), markOnly.begin(),
                 [](char c) { return static_cast<std::byte>(c); });
  struct Case {
    const char* What;
    std::vector<std::byte> File;
    ImageContinuation::Found Expected;
  };
  const Case cases[] = {
      {"empty", {}, ImageContinuation::Found::EmptyFile},
      {"raw", PatternSectors(8), ImageContinuation::Found::RawImage},
      {"header cut short", markOnly, ImageContinuation::Found::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    MemoryDevice file(c.File);
    EXPECT_EQ(FindContinuation(file, kRange, 1).What, c.Expected);
  }
}

}  // namespace
}  // namespace drivecopy
