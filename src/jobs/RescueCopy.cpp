#include "jobs/RescueCopy.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "image/BlockRule.h"
#include "jobs/BlockWriter.h"
#include "jobs/LogicalSectors.h"
#include "platform/AlignedBuffer.h"
#include "platform/Units.h"
#include "text/DetailTextsInForce.h"

namespace drivecopy {

namespace {

using Clock = std::chrono::steady_clock;

// A cluster is the unit of the copy passes once a read has failed: one block.
constexpr std::int64_t kClusterSectors = BlockSectors;
// Reads while nothing fails: 2 MiB, as the in-order copy reads.
constexpr std::int64_t kGroupSectors = 32 * BlockSectors;
// The first skip after an error; it doubles with each error in a row, up to
// a hundredth of the range (at least one cluster, at most 1 GiB).
constexpr std::int64_t kFirstSkipSectors = BlockSectors;
constexpr std::int64_t kLargestSkipSectors = (std::int64_t{1} << 30) / BytesPerSector;
// The map is saved when this share of the range has been read since the last
// save, or this much time has passed, whichever comes first: a kill costs at
// most that much reading again.
constexpr std::int64_t kSaveShare = 16;
constexpr std::int64_t kLeastSectorsBetweenSaves = (std::int64_t{16} << 20) / BytesPerSector;
constexpr auto kLongestTimeBetweenSaves = std::chrono::seconds(10);

std::int64_t AlignUp(std::int64_t value, std::int64_t unit) { return (value + unit - 1) / unit * unit; }
std::int64_t AlignDown(std::int64_t value, std::int64_t unit) { return value / unit * unit; }

// Buffers start on a page: one aligned only to the device's 512 bytes makes
// every direct read and every copy into the page cache span one page more
// than it holds (a 2 MiB read reached the device as five requests, not two,
// and storing it took twice the processor time).
std::size_t BufferAlignment(const DeviceHandle& source) {
  return std::max<std::size_t>(source.PreferredAlignment(), 4096);
}

enum class Direction { Forwards, Backwards };

// What one read brought.
struct ReadResult {
  std::int64_t Good = 0;  // leading sectors that arrived whole (whole logical sectors)
  bool Gone = false;      // the device went away: nothing more can be read
  std::optional<Failure> Error;
};

class RescueRun {
 public:
  RescueRun(DeviceHandle& source, SectorRange sourceRange, DeviceHandle& destination,
            std::int64_t destinationFirstSector, const CopyExtents& extents, RescueMap& map,
            JobObserver& observer, const RescueEvents& events)
      : source_(source),
        first_(sourceRange.FirstSector),
        sectors_(sourceRange.SectorCount()),
        destination_(destination),
        writer_(destination, destinationFirstSector),
        extents_(extents),
        map_(map),
        observer_(observer),
        events_(events),
        unit_(LogicalSectorsOf(source)),
        largestSkip_(std::clamp(sectors_ / 100, kFirstSkipSectors, kLargestSkipSectors)),
        saveEvery_(std::max(kLeastSectorsBetweenSaves, sectors_ / kSaveShare)),
        buffer_(static_cast<std::size_t>(kGroupSectors * BytesPerSector), BufferAlignment(source)),
        spare_(static_cast<std::size_t>(kGroupSectors * BytesPerSector), BufferAlignment(source)),
        lastSave_(Clock::now()) {
    // The sectors to copy: all but the free blocks.
    std::int64_t at = 0;
    for (const SectorRange& free : extents_.FreeSectors()) {
      if (free.FirstSector > at) toCopy_.push_back({at, free.FirstSector});
      at = free.EndSector;
    }
    if (at < sectors_) toCopy_.push_back({at, sectors_});
    for (const SectorRange& range : toCopy_) total_ += range.SectorCount();
  }

  RescueResult Run();

 private:
  // The first area in `state` at or after `sector` that is to be copied.
  std::optional<SectorRange> NextWork(AreaState state, std::int64_t sector) const;
  // The last area in `state` before `sector` that is to be copied.
  std::optional<SectorRange> PreviousWork(AreaState state, std::int64_t sector) const;
  std::int64_t Settled() const;

  // Each returns false when the rescue must end (stop, loss, failure).
  bool CopyPass(int pass, Direction direction, bool skipping);
  bool Trim();
  bool Scrape();
  // Reads [sector, sector + count) into the buffer: the read started ahead
  // when it is this one, else now.
  ReadResult Read(std::int64_t sector, std::int64_t count);
  ReadResult ReadInto(AlignedBuffer& into, std::int64_t sector, std::int64_t count);
  // Starts reading [sector, sector + count) into the spare buffer on a
  // thread of its own, so that the device reads while the caller writes.
  void ReadAhead(std::int64_t sector, std::int64_t count);
  // Reads one logical sector at `sector` and stores or marks it; false when
  // the rescue must end. `good` tells whether it was read.
  bool ReadUnit(std::int64_t sector, bool& good);
  // Writes the buffer's leading `count` sectors, read from `sector` on,
  // block by block (by the block rule). With `tellEachBlock` the progress is
  // told after each block, as a copy in order tells it, and a stop asked
  // for on the way is taken there: the blocks after it stay untried, as if
  // they had not been read. False when the rescue must end.
  bool Store(std::int64_t sector, std::int64_t count, bool tellEachBlock);
  bool TakeWrite(const WriteReport& report);
  bool StopNow();
  bool SourceGone(std::int64_t sector, const ReadResult& read);
  // Saves the map when enough has been read or time has passed since the last save.
  bool MaybeSave();
  // Writes what is gathered, brings it to stable storage, and saves the map.
  bool Save();
  void StartPhase(RescuePhase phase, int pass, std::int64_t sector);
  void Tell();
  RescueResult Finish(bool reachedTheEnd);

  DeviceHandle& source_;
  std::int64_t first_;
  std::int64_t sectors_;
  DeviceHandle& destination_;
  BlockWriter writer_;
  const CopyExtents& extents_;
  RescueMap& map_;
  JobObserver& observer_;
  const RescueEvents& events_;
  std::int64_t unit_;
  std::int64_t largestSkip_;
  std::int64_t saveEvery_;
  AlignedBuffer buffer_;
  AlignedBuffer spare_;  // the read ahead goes here
  struct Ahead {
    std::int64_t Sector = 0;
    std::int64_t Count = 0;
    std::future<ReadResult> Result;
  };
  // Declared after the buffers: its read ends before they go.
  std::optional<Ahead> ahead_;
  std::vector<SectorRange> toCopy_;  // ascending
  std::int64_t total_ = 0;

  Clock::time_point lastSave_;
  std::int64_t readSinceSave_ = 0;
  bool failedInPhase_ = false;  // the phase met an unreadable sector, or had work left from before
  RescueResult result_;
};

std::optional<SectorRange> RescueRun::NextWork(AreaState state, std::int64_t sector) const {
  while (sector < sectors_) {
    const std::optional<SectorRange> area = map_.NextIn(state, sector);
    if (!area) return std::nullopt;
    auto copy =
        std::lower_bound(toCopy_.begin(), toCopy_.end(), area->FirstSector,
                         [](const SectorRange& range, std::int64_t at) { return range.EndSector <= at; });
    if (copy == toCopy_.end()) return std::nullopt;
    const SectorRange clipped{std::max(area->FirstSector, copy->FirstSector),
                              std::min(area->EndSector, copy->EndSector)};
    if (clipped.FirstSector < clipped.EndSector) return clipped;
    sector = std::max(area->EndSector, copy->FirstSector);
  }
  return std::nullopt;
}

std::optional<SectorRange> RescueRun::PreviousWork(AreaState state, std::int64_t sector) const {
  while (sector > 0) {
    const std::optional<SectorRange> area = map_.PreviousIn(state, sector);
    if (!area) return std::nullopt;
    // The last range to copy that begins before the area's end.
    auto copy =
        std::lower_bound(toCopy_.begin(), toCopy_.end(), area->EndSector,
                         [](const SectorRange& range, std::int64_t at) { return range.FirstSector < at; });
    if (copy == toCopy_.begin()) return std::nullopt;
    --copy;
    const SectorRange clipped{std::max(area->FirstSector, copy->FirstSector),
                              std::min(area->EndSector, copy->EndSector)};
    if (clipped.FirstSector < clipped.EndSector) return clipped;
    sector = std::min(area->FirstSector, copy->EndSector);
  }
  return std::nullopt;
}

std::int64_t RescueRun::Settled() const {
  return map_.SectorsIn(AreaState::Finished) + map_.SectorsIn(AreaState::Bad);
}

void RescueRun::Tell() {
  if (events_.Progress) events_.Progress(map_, Settled(), total_);
  observer_.Pump();
}

bool RescueRun::StopNow() {
  if (!observer_.StopRequested()) return false;
  result_.Stopped = true;
  return true;
}

ReadResult RescueRun::Read(std::int64_t sector, std::int64_t count) {
  if (ahead_) {
    Ahead ahead = std::move(*ahead_);
    ahead_.reset();
    ReadResult read = ahead.Result.get();
    if (ahead.Sector == sector && ahead.Count == count) {
      std::swap(buffer_, spare_);
      return read;
    }
  }
  return ReadInto(buffer_, sector, count);
}

void RescueRun::ReadAhead(std::int64_t sector, std::int64_t count) {
  try {
    ahead_ = Ahead{sector, count, std::async(std::launch::async, [this, sector, count] {
                     return ReadInto(spare_, sector, count);
                   })};
  } catch (const std::system_error&) {
    ahead_.reset();  // no thread to be had: the read is made when it is asked for
  }
}

ReadResult RescueRun::ReadInto(AlignedBuffer& into, std::int64_t sector, std::int64_t count) {
  ReadResult read;
  const auto bytes = static_cast<std::size_t>(count * BytesPerSector);
  auto positioned = source_.Seek((first_ + sector) * BytesPerSector);
  if (!positioned) {
    read.Error = positioned.error();
  } else if (auto got = source_.Read(into.Span().first(bytes)); !got) {
    read.Error = got.error();
  } else {
    // A short count is taken for its whole logical sectors only.
    const std::int64_t whole = static_cast<std::int64_t>(std::min(*got, bytes)) / BytesPerSector;
    read.Good = whole >= count ? count : AlignDown(whole, unit_);
  }
  if (read.Error && read.Error->kind == FailureKind::DeviceGone) read.Gone = true;
  // Nothing came from a device that is no longer there: not bad sectors.
  if (read.Good == 0 && !read.Gone && !source_.StillPresent()) read.Gone = true;
  return read;
}

bool RescueRun::SourceGone(std::int64_t sector, const ReadResult& read) {
  if (!read.Gone) return false;
  result_.SourceEnded =
      read.Error && read.Error->kind == FailureKind::DeviceGone
          ? *read.Error
          : Failure::Because(Detail(&DetailTexts::strSDeviceNoLongerPresent), FailureKind::DeviceGone);
  result_.SourceEndedAt = first_ + sector;
  return true;
}

bool RescueRun::TakeWrite(const WriteReport& report) {
  result_.Written.Take(report);
  return !result_.Written.Stopped();
}

bool RescueRun::Store(std::int64_t sector, std::int64_t count, bool tellEachBlock) {
  const std::span<std::byte> bytes = buffer_.Span().first(static_cast<std::size_t>(count * BytesPerSector));
  extents_.ZeroUnusedSectors(sector, bytes);
  // Handed over block by block, as a copy in order writes them: the writer
  // gathers them into larger requests where that pays (direct I/O) and
  // writes each as it comes elsewhere.
  for (std::int64_t at = sector; at < sector + count;) {
    const std::int64_t next = std::min(sector + count, EndOfBlockHolding(sectors_, at));
    const auto offset = static_cast<std::size_t>((at - sector) * BytesPerSector);
    const auto size = static_cast<std::size_t>((next - at) * BytesPerSector);
    if (!TakeWrite(writer_.Add(at, bytes.subspan(offset, size)))) return false;
    map_.Mark({at, next}, AreaState::Finished);
    result_.SectorsRead += next - at;
    readSinceSave_ += next - at;
    at = next;
    if (tellEachBlock) {
      if (at < sectors_ || events_.ProgressAfterLastBlock) Tell();
      if (at < sector + count && StopNow()) return false;
    }
  }
  return MaybeSave();
}

bool RescueRun::MaybeSave() {
  if (!events_.SaveMap) return true;
  if (readSinceSave_ < saveEvery_ && Clock::now() - lastSave_ < kLongestTimeBetweenSaves) return true;
  return Save();
}

bool RescueRun::Save() {
  readSinceSave_ = 0;
  lastSave_ = Clock::now();
  if (!TakeWrite(writer_.Write())) return false;
  if (!events_.SaveMap) return true;
  if (auto flushed = destination_.Flush(); !flushed) {
    WriteReport failed;
    failed.Stop = flushed.error();
    return TakeWrite(failed);
  }
  if (auto saved = events_.SaveMap(map_); !saved) {
    result_.MapNotSaved = saved.error();
    return false;
  }
  return true;
}

void RescueRun::StartPhase(RescuePhase phase, int pass, std::int64_t sector) {
  if (map_.Phase != phase || map_.Pass != pass) {
    map_.Phase = phase;
    map_.Pass = pass;
    map_.CurrentSector = sector;
  }
  failedInPhase_ = false;
}

bool RescueRun::CopyPass(int pass, Direction direction, bool skipping) {
  const bool forwards = direction == Direction::Forwards;
  const bool resumed = map_.Phase == RescuePhase::Copying && map_.Pass == pass;
  StartPhase(RescuePhase::Copying, pass, forwards ? 0 : sectors_);
  std::int64_t position =
      resumed ? std::clamp<std::int64_t>(map_.CurrentSector, 0, sectors_) : (forwards ? 0 : sectors_);
  std::int64_t skip = kFirstSkipSectors;
  // After an error, reads are one cluster each until one succeeds; after a
  // large read failed, also until its end has been passed, so that the
  // error is not met by a large read again.
  bool clusters = false;
  std::int64_t narrowUntil = forwards ? 0 : sectors_;
  for (;;) {
    const std::optional<SectorRange> work =
        forwards ? NextWork(AreaState::NotTried, position) : PreviousWork(AreaState::NotTried, position);
    if (!work) break;
    if (StopNow()) return false;
    const bool narrowing = forwards ? work->FirstSector < narrowUntil : work->EndSector > narrowUntil;
    const std::int64_t size = clusters || narrowing ? kClusterSectors : kGroupSectors;
    std::int64_t sector = 0;
    std::int64_t end = 0;
    if (forwards) {
      sector = work->FirstSector;
      end = std::min(work->EndSector, AlignUp(sector + 1, size));
    } else {
      end = work->EndSector;
      sector = std::max(work->FirstSector, AlignDown(end - 1, size));
    }
    map_.CurrentSector = forwards ? sector : end;
    const std::int64_t count = end - sector;
    const ReadResult read = Read(sector, count);
    if (SourceGone(sector, read)) return false;
    if (forwards && read.Good == count && count == kGroupSectors && end >= narrowUntil) {
      // All went well: the next large read goes on while this one is written.
      if (const std::optional<SectorRange> next = NextWork(AreaState::NotTried, end)) {
        ReadAhead(
            next->FirstSector,
            std::min(next->EndSector, AlignUp(next->FirstSector + 1, kGroupSectors)) - next->FirstSector);
      }
    }
    if (read.Good > 0 && !Store(sector, read.Good, true)) return false;
    if (read.Good == count) {
      clusters = false;
      skip = kFirstSkipSectors;
      position = forwards ? end : sector;
    } else if (count > kClusterSectors) {
      // A large read failed: the clusters it holds are read one by one.
      narrowUntil = forwards ? end : sector;
      position = forwards ? sector + read.Good : end;
    } else {
      map_.Mark({sector + read.Good, end}, AreaState::NotTrimmed);
      failedInPhase_ = true;
      if (!MaybeSave()) return false;
      clusters = true;
      if (skipping) {
        position = forwards ? std::min(sectors_, end + skip) : std::max<std::int64_t>(0, sector - skip);
        skip = std::min(skip * 2, largestSkip_);
      } else {
        position = forwards ? end : sector;
      }
    }
    if (read.Good == 0) Tell();
  }
  return true;
}

bool RescueRun::ReadUnit(std::int64_t sector, bool& good) {
  good = false;
  if (StopNow()) return false;
  const std::int64_t end = std::min(sector + unit_, sectors_);
  map_.CurrentSector = sector;
  const ReadResult read = Read(sector, end - sector);
  if (SourceGone(sector, read)) return false;
  if (read.Good >= end - sector) {
    good = true;
    if (!Store(sector, end - sector, false)) return false;
  } else {
    map_.Mark({sector, end}, AreaState::Bad);
    failedInPhase_ = true;
    // Bad sectors found are kept too: each may have cost seconds to find.
    if (!MaybeSave()) return false;
  }
  Tell();
  return true;
}

bool RescueRun::Trim() {
  const bool resumed = map_.Phase == RescuePhase::Trimming;
  StartPhase(RescuePhase::Trimming, 1, 0);
  std::int64_t position = resumed ? std::clamp<std::int64_t>(map_.CurrentSector, 0, sectors_) : 0;
  // An area left half trimmed by an earlier run is found again from its start.
  if (auto before = PreviousWork(AreaState::NotTrimmed, position); before && before->EndSector == position)
    position = before->FirstSector;
  while (const std::optional<SectorRange> area = NextWork(AreaState::NotTrimmed, position)) {
    failedInPhase_ = true;
    // From the leading edge on, until an unreadable sector.
    std::int64_t sector = area->FirstSector;
    bool good = true;
    while (sector < area->EndSector && good) {
      if (!ReadUnit(sector, good)) return false;
      sector += unit_;
    }
    // From the trailing edge back, until an unreadable sector.
    std::int64_t end = area->EndSector;
    good = true;
    while (end > sector && good) {
      const std::int64_t unitStart = std::max(sector, AlignDown(end - 1, unit_));
      if (!ReadUnit(unitStart, good)) return false;
      end = unitStart;
    }
    if (sector < end) map_.Mark({sector, end}, AreaState::NotScraped);
    position = area->EndSector;
  }
  return true;
}

bool RescueRun::Scrape() {
  const bool resumed = map_.Phase == RescuePhase::Scraping;
  StartPhase(RescuePhase::Scraping, 1, 0);
  const std::int64_t position = resumed ? std::clamp<std::int64_t>(map_.CurrentSector, 0, sectors_) : 0;
  // The scraping goes on where it was; areas before that were left by a
  // trimming that came after it (none) or are read in the second round.
  for (std::int64_t from : {position, std::int64_t{0}}) {
    while (const std::optional<SectorRange> area = NextWork(AreaState::NotScraped, from)) {
      failedInPhase_ = true;
      for (std::int64_t sector = area->FirstSector; sector < area->EndSector; sector += unit_) {
        bool good = false;
        if (!ReadUnit(sector, good)) return false;
      }
      from = area->EndSector;
    }
  }
  return true;
}

RescueResult RescueRun::Finish(bool reachedTheEnd) {
  // The bad sectors are zeros on the destination, each time the rescue
  // ends: sectors found bad by an earlier run were written with zeros then.
  if (reachedTheEnd && !result_.Written.Stopped()) {
    for (const SectorRange& bad : map_.InState(AreaState::Bad)) {
      if (!TakeWrite(writer_.AddZeros(bad.FirstSector, bad.SectorCount()))) break;
    }
    if (!result_.Written.Stopped()) map_.Phase = RescuePhase::Finished;
  }
  // What is gathered is written, and the map saved with it, whatever ended
  // the rescue (a write that failed writes nothing more; a map that could
  // not be saved is not tried again).
  if (!result_.Written.Stopped()) {
    if (result_.MapNotSaved) {
      TakeWrite(writer_.Write());
    } else {
      (void)Save();
    }
  }

  SectorRanges bad = map_.InState(AreaState::Bad);
  bad.Shift(first_);
  result_.Unreadable = bad;
  std::int64_t leading = sectors_;
  for (AreaState open : {AreaState::NotTried, AreaState::NotTrimmed, AreaState::NotScraped}) {
    if (auto area = NextWork(open, 0)) leading = std::min(leading, area->FirstSector);
  }
  result_.LeadingSettled = leading;
  result_.Complete = reachedTheEnd && leading == sectors_ && !result_.Written.Stopped() &&
                     !result_.MapNotSaved && !result_.Stopped && !result_.SourceEnded;
  return result_;
}

RescueResult RescueRun::Run() {
  // Where an earlier run stopped decides where this one begins.
  const int resumedPass = map_.Phase == RescuePhase::Copying ? map_.Pass : 0;
  const bool copyingDone = map_.Phase != RescuePhase::Copying;
  const bool trimmingDone = map_.Phase == RescuePhase::Scraping || map_.Phase == RescuePhase::Finished;
  if (!copyingDone) {
    bool failed = false;
    if (resumedPass <= 1) {
      if (!CopyPass(1, Direction::Forwards, true)) return Finish(false);
      failed |= failedInPhase_;
    }
    if (resumedPass <= 2) {
      if (!CopyPass(2, Direction::Backwards, true)) return Finish(false);
      failed |= failedInPhase_;
    }
    if (!CopyPass(3, Direction::Forwards, false)) return Finish(false);
    failed |= failedInPhase_;
    if (!Save()) return Finish(false);
    if ((failed || resumedPass > 1) && events_.PhaseEnded) events_.PhaseEnded(RescuePhase::Copying, map_);
  }
  if (!trimmingDone) {
    if (!Trim()) return Finish(false);
    if (!Save()) return Finish(false);
    if (failedInPhase_ && events_.PhaseEnded) events_.PhaseEnded(RescuePhase::Trimming, map_);
  }
  // Areas a killed trimming left behind, trimmed before the scraping reads them.
  if (NextWork(AreaState::NotTrimmed, 0)) {
    if (!Trim()) return Finish(false);
  }
  if (!Scrape()) return Finish(false);
  if (failedInPhase_ && events_.PhaseEnded) events_.PhaseEnded(RescuePhase::Scraping, map_);
  return Finish(true);
}

}  // namespace

RescueResult RescueCopy(DeviceHandle& source, SectorRange sourceRange, DeviceHandle& destination,
                        std::int64_t destinationFirstSector, const CopyExtents& extents, RescueMap& map,
                        JobObserver& observer, const RescueEvents& events) {
  return RescueRun(source, sourceRange, destination, destinationFirstSector, extents, map, observer, events)
      .Run();
}

}  // namespace drivecopy
