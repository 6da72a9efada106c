#include "image/ImageContinuation.h"

#include <limits>
#include <optional>
#include <utility>

#include "image/BlockIndexCursor.h"
#include "image/BlockRule.h"
#include "image/ImageReader.h"
#include "image/ParallelBlockChecker.h"

namespace drivecopy {

namespace {

// Streams gathered before they are inflated together on all cores.
constexpr std::size_t kGroupBlocks = 64;

ImageContinuation Refused(ImageContinuation::Found what, std::string fault = {}) {
  ImageContinuation result;
  result.What = what;
  result.Fault = std::move(fault);
  return result;
}

// The offsets of a finished image's index, when its header and index can
// be trusted for a range of `rangeSectors` sectors; nullopt otherwise (the
// blocks are then walked instead). A failure to read is nullopt as well.
std::optional<std::vector<std::int64_t>> TrustedIndex(DeviceHandle& file, const ImageReader& reader,
                                                      std::int64_t rangeSectors) {
  const ImageHeader& header = reader.Header();
  const std::int64_t stored = header.SectorsStored;
  if (header.IndexOffset <= 0 || header.IndexSize <= 0 || header.HeaderSize != ImageHeaderSize)
    return std::nullopt;
  if (stored < 0 || stored > rangeSectors) return std::nullopt;
  // A stopped run stored a leading run of the range's blocks.
  const std::int64_t blocks = BlockCount(stored);
  if (blocks > BlockCount(rangeSectors) || BlockFirstSector(rangeSectors, blocks) != stored)
    return std::nullopt;
  if (header.IndexSize != 8 * (blocks + 1) || header.IndexOffset < reader.FirstBlockOffset() ||
      header.IndexOffset > reader.FileSize() - header.IndexSize ||
      header.IndexOffset + header.IndexSize != reader.FileSize()) {
    return std::nullopt;
  }
  std::vector<std::int64_t> offsets;
  offsets.reserve(static_cast<std::size_t>(blocks + 1));
  BlockIndexCursor cursor(file, header.IndexOffset, blocks + 1);
  while (cursor.EntriesLeft() > 0) {
    auto entry = cursor.Next();
    if (!entry) return std::nullopt;
    // Every block takes its length field and a few stream bytes.
    if (offsets.empty()
            ? *entry != reader.FirstBlockOffset()
            : offsets.back() > std::numeric_limits<std::int64_t>::max() - 8 || *entry <= offsets.back() + 8) {
      return std::nullopt;
    }
    offsets.push_back(*entry);
  }
  if (offsets.back() != header.IndexOffset) return std::nullopt;
  return offsets;
}

}  // namespace

ImageContinuation FindContinuation(DeviceHandle& file, std::int64_t rangeSectors, unsigned workers,
                                   const std::function<bool(std::int64_t bytesWalked)>& keepGoing) {
  auto opened = ImageReader::Open(file);
  if (!opened) return Refused(ImageContinuation::Found::Unreadable, opened.error().text);
  ImageReader& reader = *opened;
  if (reader.Format() == ImageFormat::Raw) {
    return Refused(reader.FileSize() == 0 ? ImageContinuation::Found::EmptyFile
                                          : ImageContinuation::Found::RawImage);
  }

  ImageContinuation result;
  result.Header = reader.Header();
  result.FileSize = reader.FileSize();
  if (auto index = TrustedIndex(file, reader, rangeSectors)) {
    result.FinalHeader = true;
    result.Sectors = result.Header.SectorsStored;
    result.BlockOffsets = std::move(*index);
    return result;
  }

  auto checker = ParallelBlockChecker::Open(workers);
  if (!checker) return Refused(ImageContinuation::Found::Unreadable, checker.error().text);
  reader.TakeBlocksOf(rangeSectors);
  result.BlockOffsets.push_back(reader.FirstBlockOffset());

  // Streams read wait in `streams` until a group is full; a block whose
  // stream was too long to hold was inflated (and so checked) as it was read.
  std::vector<std::vector<std::byte>> streams(kGroupBlocks);
  std::vector<std::size_t> rawSizes;
  std::vector<std::int64_t> waitingBlocks;  // block numbers of the streams waiting
  std::vector<std::int64_t> endOffsets;     // where each block read ends
  auto checkWaiting = [&]() -> bool {
    std::optional<ParallelBlockChecker::Unsound> unsound;
    if (!rawSizes.empty()) unsound = checker->Check(std::span(streams).first(rawSizes.size()), rawSizes);
    const std::size_t sound = unsound ? unsound->Index : rawSizes.size();
    for (std::size_t i = 0; i < sound; ++i) result.BlockOffsets.push_back(endOffsets[i]);
    if (unsound) {
      const std::int64_t block = waitingBlocks[unsound->Index];
      result.TornBlock = ImageReader::FaultPrefix(block, result.BlockOffsets.back()) + unsound->Fault.text;
    }
    rawSizes.clear();
    waitingBlocks.clear();
    endOffsets.clear();
    return !unsound;
  };

  bool whole = true;
  while (whole && !reader.AtEnd()) {
    const std::int64_t block = reader.NextBlock();
    auto stored = reader.ReadStoredBlock(streams[rawSizes.size()]);
    if (!stored) {
      // Cut off or impossible: the blocks before it are what the file holds.
      if (checkWaiting()) result.TornBlock = stored.error().text;
      whole = false;
      break;
    }
    if (stored->Inflated) {
      // Checked already; those waiting before it are checked first, in order.
      if (!checkWaiting()) break;
      result.BlockOffsets.push_back(reader.NextBlockOffset());
      continue;
    }
    rawSizes.push_back(stored->RawSize);
    waitingBlocks.push_back(block);
    endOffsets.push_back(reader.NextBlockOffset());
    if (rawSizes.size() == kGroupBlocks) {
      whole = checkWaiting();
      if (whole && keepGoing && !keepGoing(reader.NextBlockOffset())) {
        return Refused(ImageContinuation::Found::Stopped);
      }
    }
  }
  if (whole) checkWaiting();
  // A walk that reached the range's end (or a file that simply ends after a
  // block) leaves no torn block to name.
  if (result.End() == result.FileSize) result.TornBlock.clear();
  result.Sectors = BlockFirstSector(rangeSectors, result.Blocks());
  return result;
}

}  // namespace drivecopy
