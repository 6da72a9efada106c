#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/RescueMap.h"
#include "support/RescueMapPicture.h"
#include "support/SectorRangePrinting.h"

namespace drivecopy {
namespace {

using test_support::RescueMapPicture;

constexpr std::array AllStates = {AreaState::NotTried, AreaState::NotTrimmed, AreaState::NotScraped,
                                  AreaState::Bad, AreaState::Finished};

// What every map must hold, whatever was marked: areas that cover it without
// gaps, neighbours that differ, and counts that agree with the areas.
void ExpectWhole(const RescueMap& map) {
  std::array<std::int64_t, 5> counted{};
  std::int64_t next = 0;
  std::optional<AreaState> before;
  for (const MapArea& area : map.Areas()) {
    EXPECT_EQ(area.Sectors.FirstSector, next);
    EXPECT_LT(area.Sectors.FirstSector, area.Sectors.EndSector);
    EXPECT_NE(before, area.State) << "neighbours of one state at " << area.Sectors.FirstSector;
    for (std::size_t i = 0; i < AllStates.size(); ++i) {
      if (AllStates[i] == area.State) counted[i] += area.Sectors.SectorCount();
    }
    next = area.Sectors.EndSector;
    before = area.State;
  }
  EXPECT_EQ(next, map.Sectors());
  EXPECT_EQ(map.AreaCount(), map.Areas().size());
  for (std::size_t i = 0; i < AllStates.size(); ++i) EXPECT_EQ(map.SectorsIn(AllStates[i]), counted[i]);
}

TEST(RescueMap, MarkingSplitsClipsAndMergesAreas) {
  struct Mark {
    SectorRange sectors;
    AreaState state;
  };
  constexpr auto Bad = AreaState::Bad;
  constexpr auto Done = AreaState::Finished;
  constexpr auto Trim = AreaState::NotTrimmed;
  constexpr auto Untried = AreaState::NotTried;
  struct Case {
    const char* name;
    std::vector<Mark> marks;
    const char* picture;
  };
  const std::vector<Case> cases = {
      {"a new map is not tried", {}, "0-100?"},
      {"in the middle", {{{10, 20}, Done}}, "0-10? 10-20+ 20-100?"},
      {"at the start", {{{0, 20}, Done}}, "0-20+ 20-100?"},
      {"at the end", {{{90, 100}, Bad}}, "0-90? 90-100-"},
      {"the whole map", {{{10, 20}, Bad}, {{0, 100}, Done}}, "0-100+"},
      {"clipped to the map", {{{-5, 3}, Done}, {{95, 200}, Bad}}, "0-3+ 3-95? 95-100-"},
      {"outside or empty marks nothing",
       {{{100, 120}, Done}, {{-10, 0}, Done}, {{50, 50}, Done}, {{60, 40}, Done}},
       "0-100?"},
      {"the state it has already", {{{10, 20}, Untried}}, "0-100?"},
      {"joins the area before", {{{0, 10}, Done}, {{10, 15}, Done}}, "0-15+ 15-100?"},
      {"joins the area after", {{{20, 30}, Done}, {{15, 20}, Done}}, "0-15? 15-30+ 30-100?"},
      {"fills the gap between two", {{{0, 10}, Done}, {{20, 30}, Done}, {{10, 20}, Done}}, "0-30+ 30-100?"},
      {"over several areas of other states",
       {{{10, 20}, Done}, {{25, 30}, Bad}, {{40, 50}, Trim}, {{15, 45}, Bad}},
       "0-10? 10-15+ 15-45- 45-50* 50-100?"},
      {"inside an area of its own state",
       {{{10, 50}, Bad}, {{20, 30}, Done}, {{20, 30}, Bad}},
       "0-10? 10-50- 50-100?"},
      {"starting inside one area and ending inside another",
       {{{0, 30}, Done}, {{30, 60}, Bad}, {{20, 40}, Trim}},
       "0-20+ 20-40* 40-60- 60-100?"},
      {"single sectors", {{{5, 6}, Bad}, {{7, 8}, Bad}, {{6, 7}, Bad}}, "0-5? 5-8- 8-100?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RescueMap map(100);
    for (const Mark& mark : c.marks) map.Mark(mark.sectors, mark.state);
    EXPECT_EQ(RescueMapPicture(map), c.picture);
    ExpectWhole(map);
  }
}

// A disk that fails everywhere: a pass marks one sector after another, in
// either direction, and the map stays one area (a million single-sector
// areas would cost memory and time at every later step).
TEST(RescueMap, SectorBySectorMarksOfAFailingDiskStayOneArea) {
  constexpr std::int64_t Sectors = 1'000'000;
  RescueMap forwards(Sectors);
  for (std::int64_t sector = 0; sector < Sectors; ++sector)
    forwards.Mark({sector, sector + 1}, AreaState::Bad);
  EXPECT_EQ(RescueMapPicture(forwards), "0-1000000-");
  EXPECT_EQ(forwards.SectorsIn(AreaState::Bad), Sectors);
  EXPECT_EQ(forwards.SectorsIn(AreaState::NotTried), 0);

  RescueMap backwards(Sectors);
  for (std::int64_t sector = Sectors; sector-- > 0;) backwards.Mark({sector, sector + 1}, AreaState::Bad);
  EXPECT_EQ(backwards, forwards);
}

TEST(RescueMap, SizeIsKeptWithinWhatAMapFileCanHold) {
  EXPECT_EQ(RescueMap(-1).Sectors(), 0);
  EXPECT_EQ(RescueMap(0).AreaCount(), 0u);
  EXPECT_EQ(RescueMap(INT64_MAX).Sectors(), RescueMap::MaxSectors);

  // An empty map answers every question without an area to look in.
  const RescueMap empty(0);
  EXPECT_EQ(empty.StateAt(0), AreaState::Finished);
  EXPECT_EQ(empty.NextIn(AreaState::NotTried, 0), std::nullopt);
  EXPECT_EQ(empty.PreviousIn(AreaState::NotTried, 10), std::nullopt);
  EXPECT_TRUE(empty.InState(AreaState::NotTried).Empty());
}

TEST(RescueMap, FindsAreasOfAStateFromASector) {
  // 0-10? 10-20+ 20-30- 30-40+ 40-50- 50-60?
  RescueMap map(60);
  map.Mark({10, 20}, AreaState::Finished);
  map.Mark({20, 30}, AreaState::Bad);
  map.Mark({30, 40}, AreaState::Finished);
  map.Mark({40, 50}, AreaState::Bad);

  EXPECT_EQ(map.StateAt(9), AreaState::NotTried);
  EXPECT_EQ(map.StateAt(10), AreaState::Finished);
  EXPECT_EQ(map.StateAt(49), AreaState::Bad);
  EXPECT_EQ(map.StateAt(-1), AreaState::Finished);
  EXPECT_EQ(map.StateAt(60), AreaState::Finished);
  EXPECT_EQ(map.InState(AreaState::Bad).Ranges(), (std::vector<SectorRange>{{20, 30}, {40, 50}}));

  struct Case {
    AreaState state;
    std::int64_t sector;
    std::optional<SectorRange> next;
    std::optional<SectorRange> previous;
  };
  const std::vector<Case> cases = {
      // Inside an area of the state: clipped at the sector.
      {AreaState::Bad, 25, SectorRange{25, 30}, SectorRange{20, 25}},
      // At an area's first sector: the whole area ahead, the one before behind.
      {AreaState::Bad, 40, SectorRange{40, 50}, SectorRange{20, 30}},
      // Between areas of the state.
      {AreaState::Bad, 35, SectorRange{40, 50}, SectorRange{20, 30}},
      {AreaState::NotTried, 5, SectorRange{5, 10}, SectorRange{0, 5}},
      {AreaState::NotTried, 30, SectorRange{50, 60}, SectorRange{0, 10}},
      // None in that direction.
      {AreaState::Bad, 50, std::nullopt, SectorRange{40, 50}},
      {AreaState::Bad, 20, SectorRange{20, 30}, std::nullopt},
      {AreaState::NotScraped, 30, std::nullopt, std::nullopt},
      // Sectors outside the map.
      {AreaState::NotTried, -5, SectorRange{0, 10}, std::nullopt},
      {AreaState::NotTried, 60, std::nullopt, SectorRange{50, 60}},
      {AreaState::NotTried, 1000, std::nullopt, SectorRange{50, 60}},
      {AreaState::NotTried, 0, SectorRange{0, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.state)) + " from " + std::to_string(c.sector));
    EXPECT_EQ(map.NextIn(c.state, c.sector), c.next);
    EXPECT_EQ(map.PreviousIn(c.state, c.sector), c.previous);
  }
}

}  // namespace
}  // namespace drivecopy
