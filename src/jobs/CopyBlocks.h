#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "jobs/BadSectorLines.h"
#include "jobs/BlockFeed.h"
#include "jobs/BlockSink.h"
#include "jobs/CopyExtents.h"
#include "jobs/JobObserver.h"
#include "jobs/WriteReport.h"
#include "platform/Failure.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// The moments a job gives its front end while it copies, as each job has
// always given them (a test that stops after so many turns relies on them).
struct CopyCadence {
  bool PumpBeforeEachBlock = false;     // a turn before each block is read
  bool ProgressAfterLastBlock = false;  // progress is told after the last block too
};

// What a copy did.
struct CopyResult {
  // Sectors from the range's start that were handed to the sink, free ones
  // included: every block before this one.
  std::int64_t SectorsDone = 0;
  bool Complete = false;               // every block was handed over and the sink finished
  bool Stopped = false;                // a stop ended it
  std::optional<Failure> SourceEnded;  // the source ended before its end
  std::int64_t SourceEndedAt = 0;      // absolute sector of the block it could not give
  WriteReport Written;                 // what writing left undone, in the sink's numbering
  SectorRanges Unreadable;             // source sectors stored as zeros (absolute)
};

// The copy step every job runs over its range: for each block in order, a
// free one is handed to the sink as free (not read); any other is read from
// the feed (read-ahead, the single-sector fallback and the transform are the
// feed's and the sink's) and handed to the sink. The stop flag is asked
// before every block; the block in hand is always finished. Unreadable
// sectors go to `unreadableLines` and unwritable ones to `unwritableLines`
// (either may be null) as they are known. `progress` is told the sectors
// copied so far and in all (free blocks are neither), after each block.
// Ends at the range's end, a stop, the source's end or a write failure; the
// sink is then finished unless writing failed.
// A copy that goes on from where an earlier one ended begins at block
// `startBlock`: the blocks before it count as done (progress included) and
// are neither read nor handed over.
CopyResult CopyBlocks(BlockFeed& feed, BlockSink& sink, const CopyExtents& extents,
                      std::int64_t sourceFirstSector, JobObserver& observer, CopyCadence cadence,
                      BadSectorLines* unreadableLines, BadSectorLines* unwritableLines,
                      const std::function<void(std::int64_t copied, std::int64_t total)>& progress,
                      std::int64_t startBlock = 0);

}  // namespace drivecopy
