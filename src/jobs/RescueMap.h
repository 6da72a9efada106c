#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/SectorRange.h"
#include "platform/SectorRanges.h"

namespace drivecopy {

// What a rescue knows of an area of its source. The characters are those of
// GNU ddrescue's mapfile, which stores them.
enum class AreaState : char {
  NotTried = '?',    // not read yet
  NotTrimmed = '*',  // a read of a larger block failed here; its edges not yet read sector by sector
  NotScraped = '/',  // trimmed; the sectors inside not yet read one by one
  Bad = '-',         // read sector by sector and failed
  Finished = '+',    // read and copied
};

// Which pass a rescue is in, with the characters of ddrescue's status line.
enum class RescuePhase : char { Copying = '?', Trimming = '*', Scraping = '/', Finished = '+' };

struct MapArea {
  SectorRange Sectors;
  AreaState State;
  bool operator==(const MapArea&) const = default;
};

// The state of every sector of a rescue, in 512-byte sectors counted from
// the start of the copy's range, kept as areas: neighbouring sectors of one
// state are one area, so memory grows with the number of areas and a disk
// that fails everywhere stays a handful of them. Marking costs O(log n) plus
// the areas it replaces.
class RescueMap {
 public:
  // The most sectors a map holds: its byte positions fit a signed 64-bit number.
  static constexpr std::int64_t MaxSectors = INT64_MAX / 512;

  // One NotTried area covering [0, sectors); a count below 0 is taken as 0,
  // above MaxSectors as MaxSectors.
  explicit RescueMap(std::int64_t sectors);

  std::int64_t Sectors() const { return sectors_; }
  // Gives `sectors` the state `state`, clipped to the map; neighbours of one
  // state merge.
  void Mark(SectorRange sectors, AreaState state);
  // The state of `sector`. Outside the map there is nothing to rescue: Finished.
  AreaState StateAt(std::int64_t sector) const;
  // Ascending, merged, covering [0, Sectors()).
  std::vector<MapArea> Areas() const;
  // How many sectors are in `state`, in O(1).
  std::int64_t SectorsIn(AreaState state) const { return counts_[IndexOf(state)]; }
  SectorRanges InState(AreaState state) const;
  // The first area of `state` that ends after `sector` (clipped to start at
  // `sector`), or nullopt. Walks the areas in between: a pass that moves
  // forward walks each area once.
  std::optional<SectorRange> NextIn(AreaState state, std::int64_t sector) const;
  // The last area of `state` that begins before `sector` (clipped to end at
  // `sector`), or nullopt. Walks the areas in between, backwards.
  std::optional<SectorRange> PreviousIn(AreaState state, std::int64_t sector) const;
  std::size_t AreaCount() const { return areas_.size(); }

  // Where the rescue is: its phase, pass number (1.. within the copying phase) and position.
  RescuePhase Phase = RescuePhase::Copying;
  int Pass = 1;
  std::int64_t CurrentSector = 0;

  bool operator==(const RescueMap&) const = default;

 private:
  struct Area {
    std::int64_t EndSector;
    AreaState State;
    bool operator==(const Area&) const = default;
  };
  using AreaMap = std::map<std::int64_t, Area>;  // keyed by first sector

  static std::size_t IndexOf(AreaState state);
  // The area holding `sector`, which must lie in the map.
  AreaMap::const_iterator AreaAt(std::int64_t sector) const;
  // Makes `sector` the first sector of an area, splitting the one it lies in.
  void SplitAt(std::int64_t sector);

  std::int64_t sectors_;
  AreaMap areas_;  // cover [0, sectors_) without gaps; neighbours differ in state
  std::array<std::int64_t, 5> counts_{};
};

}  // namespace drivecopy
