#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "jobs/CopyExtents.h"
#include "jobs/JobObserver.h"
#include "jobs/RescueMap.h"
#include "jobs/WriteReport.h"
#include "platform/DeviceHandle.h"
#include "platform/Failure.h"
#include "platform/SectorRange.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// What a rescue tells its job while it runs.
struct RescueEvents {
  // Brings the map to its file. Called only when everything the map calls
  // finished is on the destination's stable storage, so that a map that
  // survives a kill or a power loss never claims more than was kept. Empty
  // when the job keeps no map file. A failure ends the rescue.
  std::function<Outcome<void>(const RescueMap&)> SaveMap;
  // After each read: the sectors settled (read, or known bad) of all the
  // sectors to copy, and the map for its phase and what is still unknown.
  std::function<void(const RescueMap&, std::int64_t settled, std::int64_t total)> Progress;
  // A phase has ended (the copy passes, the trimming, the scraping) and
  // something of its kind had to be done.
  std::function<void(RescuePhase ended, const RescueMap&)> PhaseEnded;
  // Whether the progress is told after the range's last block too (as the
  // create job does; the clone does not).
  bool ProgressAfterLastBlock = true;
};

struct RescueResult {
  bool Complete = false;  // every sector to copy is read or known bad, and the zeros for those are written
  bool Stopped = false;   // a stop ended it
  std::optional<Failure> SourceEnded;  // the source went away
  std::int64_t SourceEndedAt = 0;      // absolute source sector of the read that found it gone
  WriteReport Written;                 // counted from the range's start
  SectorRanges Unreadable;             // source sectors known bad, stored as zeros (absolute)
  // Sectors from the range's start that are all settled (read, bad, or
  // free and not to be read): what a stopped run has copied without a gap.
  std::int64_t LeadingSettled = 0;
  std::int64_t SectorsRead = 0;        // sectors this run read and stored
  std::optional<Failure> MapNotSaved;  // saving the map failed, which ended the rescue
};

// Copies the source range to the destination in the order that saves the
// most of a failing disk soonest, and keeps `map` up to date:
//
// 1. the copy passes read what was never tried with large reads: forwards,
//    skipping ahead after an error (further for each error in a row, so a
//    dead region costs a few reads, not one per block); then backwards over
//    what the skips left, reaching each failed region from its far side;
//    then forwards over what is left, without skipping. A block that fails
//    is left for trimming;
// 2. the trimming reads each failed area from both ends, one logical sector
//    at a time, until each end meets an unreadable sector;
// 3. the scraping reads what lies between, one logical sector at a time.
//
// Every sector is tried at least once on its own before it is called bad,
// so the sectors copied are those an in-order copy with a single-sector
// fallback gets. Sectors known bad are written as zeros at the end. The
// rescue goes on from where `map` says: a new map starts at the copy passes.
// Free blocks of `extents` are never read or written (they stay untried in
// the map), and the unused sectors of the blocks read are stored as zeros.
//
// Sectors count from the start of the range: range sector k is source
// sector `sourceRange.FirstSector` + k and destination sector
// `destinationFirstSector` + k. Each block read is handed to the writer and
// the progress told after it, as a copy in order does. The stop flag is
// asked before every read and between the blocks of a large read (the
// blocks after the stop are taken back as not tried); a stop flushes what
// was written and saves the map.
RescueResult RescueCopy(DeviceHandle& source, SectorRange sourceRange, DeviceHandle& destination,
                        std::int64_t destinationFirstSector, const CopyExtents& extents, RescueMap& map,
                        JobObserver& observer, const RescueEvents& events);

}  // namespace drivecopy
