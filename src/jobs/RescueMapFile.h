#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/RescueMap.h"
#include "platform/Failure.h"
#include "platform/Platform.h"
#include "platform/SectorRange.h"

// A rescue map on disk is GNU ddrescue's mapfile, so that ddrescuelog and map
// viewers read it: comment lines ('#'), a status line `current_pos
// current_status current_pass`, then one line `pos size status` per area, in
// bytes (hex). Our own comment lines say whose map it is; ddrescue ignores them.

namespace drivecopy {

// Who the map belongs to, kept in comment lines of our own ("# drivecopy source: ..." etc.).
struct RescueMapIdentity {
  std::string SourcePath;
  SectorRange SourceSectors;  // absolute on the source device
  std::string DestinationPath;
  std::int64_t DestinationFirstSector = 0;
  bool operator==(const RescueMapIdentity&) const = default;
};

struct LoadedRescueMap {
  RescueMap Map;
  std::optional<RescueMapIdentity> Identity;  // none: a map ddrescue wrote
  bool operator==(const LoadedRescueMap&) const = default;
};

// The largest map file loaded; a larger file is refused before it is read.
inline constexpr std::int64_t MaxRescueMapFileBytes = std::int64_t{1} << 30;

// The map as text, with ddrescue's comment header (the command line and the
// times as given, control characters escaped) and our identity comments.
std::string RescueMapText(const RescueMap& map, const RescueMapIdentity& identity,
                          const std::string& commandLine, const std::string& startTime,
                          const std::string& currentTime);
// Parses a map; a failure names the line and what is wrong with it (worded for a user).
Outcome<LoadedRescueMap> ParseRescueMap(std::string_view text);
// nullopt when there is no file at `path`; a failure when it cannot be read or parsed.
Outcome<std::optional<LoadedRescueMap>> LoadRescueMap(Platform& platform, const std::string& path);
// Writes the text to `path` + ".drivecopy-new" (OpenMode::CreateAlways), flushes it, and renames it over
// `path` (Platform::RenameOver), so that a kill at any moment leaves the old map or the new one, whole.
Outcome<void> SaveRescueMap(Platform& platform, const std::string& path, const std::string& text);

}  // namespace drivecopy
