#include "jobs/RescueMap.h"

#include <algorithm>
#include <iterator>

namespace drivecopy {

RescueMap::RescueMap(std::int64_t sectors) : sectors_(std::clamp<std::int64_t>(sectors, 0, MaxSectors)) {
  if (sectors_ == 0) return;
  areas_.emplace(0, Area{sectors_, AreaState::NotTried});
  counts_[IndexOf(AreaState::NotTried)] = sectors_;
}

std::size_t RescueMap::IndexOf(AreaState state) {
  switch (state) {
    case AreaState::NotTried:
      return 0;
    case AreaState::NotTrimmed:
      return 1;
    case AreaState::NotScraped:
      return 2;
    case AreaState::Bad:
      return 3;
    case AreaState::Finished:
      return 4;
  }
  return 0;
}

RescueMap::AreaMap::const_iterator RescueMap::AreaAt(std::int64_t sector) const {
  return std::prev(areas_.upper_bound(sector));
}

void RescueMap::SplitAt(std::int64_t sector) {
  if (sector <= 0 || sector >= sectors_) return;
  auto holder = std::prev(areas_.upper_bound(sector));
  if (holder->first == sector) return;
  areas_.emplace_hint(std::next(holder), sector, holder->second);
  holder->second.EndSector = sector;
}

void RescueMap::Mark(SectorRange sectors, AreaState state) {
  const std::int64_t first = std::max<std::int64_t>(sectors.FirstSector, 0);
  const std::int64_t end = std::min(sectors.EndSector, sectors_);
  if (first >= end) return;

  SplitAt(first);
  SplitAt(end);
  auto at = areas_.find(first);
  while (at != areas_.end() && at->first < end) {
    counts_[IndexOf(at->second.State)] -= at->second.EndSector - at->first;
    at = areas_.erase(at);
  }
  counts_[IndexOf(state)] += end - first;
  auto marked = areas_.emplace_hint(at, first, Area{end, state});

  const auto after = std::next(marked);
  if (after != areas_.end() && after->second.State == state) {
    marked->second.EndSector = after->second.EndSector;
    areas_.erase(after);
  }
  if (marked != areas_.begin()) {
    const auto before = std::prev(marked);
    if (before->second.State == state) {
      before->second.EndSector = marked->second.EndSector;
      areas_.erase(marked);
    }
  }
}

AreaState RescueMap::StateAt(std::int64_t sector) const {
  if (sector < 0 || sector >= sectors_) return AreaState::Finished;
  return AreaAt(sector)->second.State;
}

std::vector<MapArea> RescueMap::Areas() const {
  std::vector<MapArea> areas;
  areas.reserve(areas_.size());
  for (const auto& [first, area] : areas_) areas.push_back(MapArea{{first, area.EndSector}, area.State});
  return areas;
}

SectorRanges RescueMap::InState(AreaState state) const {
  SectorRanges ranges;
  for (const auto& [first, area] : areas_) {
    if (area.State == state) ranges.Add(SectorRange{first, area.EndSector});
  }
  return ranges;
}

std::optional<SectorRange> RescueMap::NextIn(AreaState state, std::int64_t sector) const {
  if (sector >= sectors_) return std::nullopt;
  sector = std::max<std::int64_t>(sector, 0);
  for (auto at = AreaAt(sector); at != areas_.end(); ++at) {
    if (at->second.State == state) return SectorRange{std::max(at->first, sector), at->second.EndSector};
  }
  return std::nullopt;
}

std::optional<SectorRange> RescueMap::PreviousIn(AreaState state, std::int64_t sector) const {
  sector = std::min(sector, sectors_);
  if (sector <= 0) return std::nullopt;
  for (auto at = std::next(AreaAt(sector - 1));;) {
    --at;
    if (at->second.State == state) return SectorRange{at->first, std::min(at->second.EndSector, sector)};
    if (at == areas_.begin()) return std::nullopt;
  }
}

}  // namespace drivecopy
