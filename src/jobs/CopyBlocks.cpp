#include "jobs/CopyBlocks.h"

#include <algorithm>

#include "image/BlockRule.h"

namespace drivecopy {

namespace {
constexpr std::int64_t kFreeBlocksPerTurn = 1024;

// The free sectors of `extents` before sector `end` (counted from the range's start).
std::int64_t FreeSectorsBefore(const CopyExtents& extents, std::int64_t end) {
  std::int64_t count = 0;
  for (const SectorRange& range : extents.FreeSectors()) {
    if (range.FirstSector >= end) break;
    count += std::min(range.EndSector, end) - range.FirstSector;
  }
  return count;
}
}  // namespace

CopyResult CopyBlocks(BlockFeed& feed, BlockSink& sink, const CopyExtents& extents,
                      std::int64_t sourceFirstSector, JobObserver& observer, CopyCadence cadence,
                      BadSectorLines* unreadableLines, BadSectorLines* unwritableLines,
                      const std::function<void(std::int64_t copied, std::int64_t total)>& progress,
                      std::int64_t startBlock) {
  CopyResult result;
  const std::int64_t sectors = extents.Sectors();
  const std::int64_t blockCount = extents.BlockCount();
  const std::int64_t copiedTotal = extents.CopiedSectors();
  startBlock = std::clamp<std::int64_t>(startBlock, 0, blockCount);
  result.SectorsDone = BlockFirstSector(sectors, startBlock);
  std::int64_t copied = result.SectorsDone - FreeSectorsBefore(extents, result.SectorsDone);
  // Takes what a write left undone; false once writing must end.
  auto take = [&](const WriteReport& report) {
    if (unwritableLines != nullptr) unwritableLines->Take(report.Unwritable, report.CoveredEnd);
    result.Written.Take(report);
    return !result.Written.Stopped();
  };

  for (std::int64_t index = startBlock; index < blockCount; ++index) {
    if (observer.StopRequested()) {
      result.Stopped = true;
      break;
    }
    const std::int64_t first = BlockFirstSector(sectors, index);
    const std::int64_t count = BlockSectorCount(sectors, index);
    if (extents.IsFree(index)) {
      if (!take(sink.PutFree(index, first, count))) break;
    } else {
      if (cadence.PumpBeforeEachBlock) observer.Pump();
      const FedBlock* block = feed.Read(index);
      if (block == nullptr) {
        result.SourceEnded = feed.Ended();
        result.SourceEndedAt = sourceFirstSector + first;
        break;
      }
      if (block->Stopped) {
        result.Stopped = true;  // stopped while the block was read piece by piece: it is left out
        break;
      }
      result.Unreadable.Add(block->Unreadable);
      if (unreadableLines != nullptr)
        unreadableLines->Take(block->Unreadable, sourceFirstSector + first + count);
      if (!take(sink.Put(index, first, block->Bytes))) break;
      copied += count;
    }
    result.SectorsDone = first + count;
    const bool last = index + 1 == blockCount;
    if (last && !cadence.ProgressAfterLastBlock) break;  // no progress update after the last block
    // A run of free blocks costs next to nothing each: the front end gets a
    // turn at its end and every so many blocks, not after each one.
    if (!last && extents.IsFree(index) && extents.IsFree(index + 1) &&
        (index + 1) % kFreeBlocksPerTurn != 0) {
      continue;
    }
    progress(copied, copiedTotal);
    observer.Pump();
  }

  if (unreadableLines != nullptr) unreadableLines->Close();
  // The block in hand, and those gathered before it, are always written
  // (unless writing already failed).
  if (!result.Written.Stopped()) take(sink.Finish());
  if (unwritableLines != nullptr) unwritableLines->Close();
  result.Complete =
      result.SectorsDone == sectors && !result.Stopped && !result.SourceEnded && !result.Written.Stopped();
  return result;
}

}  // namespace drivecopy
