#include "jobs/RescueMapFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <span>
#include <vector>

#include "jobs/RescueMapComments.h"
#include "jobs/RescueMapReader.h"
#include "text/MessageCatalogue.h"
#include "text/MessageTexts.h"
#include "text/ProgramVersion.h"

namespace drivecopy {

namespace {

// The version is the same in every language; English is the one always there.
const std::string& ThisProgramVersion() {
  static const std::string version =
      ProgramVersion(UpdateStrings(MessageCatalogue::Builtin(), LanguageEnglish));
  return version;
}

std::string PhaseComment(const RescueMap& map) {
  switch (map.Phase) {
    case RescuePhase::Copying:
      return "Copying non-tried blocks... Pass " + std::to_string(map.Pass);
    case RescuePhase::Trimming:
      return "Trimming failed blocks...";
    case RescuePhase::Scraping:
      return "Scraping failed blocks...";
    case RescuePhase::Finished:
      return "Finished";
  }
  return {};
}

// Columns as ddrescue writes them, so that the two read alike.
std::string StatusLine(const RescueMap& map) {
  // A position outside the map or a pass below 1 would make a file that
  // neither ddrescue nor we read back.
  const std::int64_t sector = std::clamp<std::int64_t>(map.CurrentSector, 0, map.Sectors());
  char line[80];
  std::snprintf(line, sizeof line, "0x%08llX     %c               %d\n",
                static_cast<unsigned long long>(sector * 512), static_cast<char>(map.Phase),
                std::max(map.Pass, 1));
  return line;
}

std::string AreaLine(const MapArea& area) {
  char line[64];
  std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c\n",
                static_cast<unsigned long long>(area.Sectors.FirstSector * 512),
                static_cast<unsigned long long>(area.Sectors.SectorCount() * 512),
                static_cast<char>(area.State));
  return line;
}

}  // namespace

std::string RescueMapText(const RescueMap& map, const RescueMapIdentity& identity,
                          const std::string& commandLine, const std::string& startTime,
                          const std::string& currentTime) {
  std::string text;
  text.reserve(1024 + map.AreaCount() * 32);
  text += "# Mapfile. Created by drivecopy " + ThisProgramVersion() + "\n";
  text += "# Command line: " + EscapedForMapComment(commandLine) + "\n";
  text += "# Start time:   " + EscapedForMapComment(startTime) + "\n";
  text += "# Current time: " + EscapedForMapComment(currentTime) + "\n";
  text += "# " + PhaseComment(map) + "\n";
  text += IdentityComments(identity);
  text += "# current_pos  current_status  current_pass\n";
  text += StatusLine(map);
  text += "#      pos        size  status\n";
  for (const MapArea& area : map.Areas()) text += AreaLine(area);
  return text;
}

Outcome<LoadedRescueMap> ParseRescueMap(std::string_view text) {
  RescueMapReader reader;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const auto taken = reader.Take(text.substr(0, end));
    if (!taken) return taken.error();
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return reader.Finish();
}

Outcome<std::optional<LoadedRescueMap>> LoadRescueMap(Platform& platform, const std::string& path) {
  if (!platform.FileExists(path)) return std::optional<LoadedRescueMap>();
  const std::string cannot = "Cannot use the map file " + path + ": ";
  auto opened = platform.Open(path, OpenMode::Read);
  if (!opened) return opened.error().Reworded(cannot + opened.error().text);
  DeviceHandle& file = **opened;
  const auto tooLarge = [&] {
    return Failure::Because(cannot + "it is larger than " + std::to_string(MaxRescueMapFileBytes >> 20) +
                            " MiB, too large for a map");
  };
  if (auto size = file.Size(); size && *size > MaxRescueMapFileBytes) return tooLarge();

  RescueMapReader reader;
  std::vector<std::byte> buffer(1 << 20);
  std::string partial;  // the line begun in the chunk before
  std::int64_t total = 0;
  const auto take = [&](std::string_view line) -> Outcome<void> {
    auto taken = reader.Take(line);
    if (!taken) return taken.error().Reworded(cannot + taken.error().text);
    return {};
  };
  while (true) {
    auto count = file.Read(buffer);
    if (!count) return count.error().Reworded(cannot + count.error().text);
    if (*count == 0) break;
    total += static_cast<std::int64_t>(*count);
    if (total > MaxRescueMapFileBytes) return tooLarge();  // it grew since its size was asked
    std::string_view chunk(reinterpret_cast<const char*>(buffer.data()), *count);
    for (std::size_t end; (end = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(end + 1)) {
      Outcome<void> taken;
      if (partial.empty()) {
        taken = take(chunk.substr(0, end));
      } else {
        partial.append(chunk.substr(0, end));
        taken = take(partial);
        partial.clear();
      }
      if (!taken) return taken.error();
    }
    partial.append(chunk);
    // The reader refuses such a line; no need to hold more of it.
    if (partial.size() > RescueMapReader::MaxLineBytes) {
      if (auto taken = take(partial); !taken) return taken.error();
    }
  }
  if (!partial.empty()) {
    if (auto taken = take(partial); !taken) return taken.error();
  }
  auto loaded = reader.Finish();
  if (!loaded) return loaded.error().Reworded(cannot + loaded.error().text);
  return std::optional<LoadedRescueMap>(std::move(*loaded));
}

Outcome<void> SaveRescueMap(Platform& platform, const std::string& path, const std::string& text) {
  const std::string newMap = path + ".drivecopy-new";
  const std::string cannot = "Cannot write the map file " + newMap + ": ";
  {
    auto opened = platform.Open(newMap, OpenMode::CreateAlways);
    if (!opened) return opened.error().Reworded(cannot + opened.error().text);
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    Outcome<void> stored;
    if (auto written = (*opened)->Write(bytes); !written) {
      stored = written.error();
    } else {
      stored = (*opened)->Flush();
    }
    if (!stored) {
      opened->reset();
      // A half-written map is of no use to anyone; the old map is still
      // whole. Should the removal fail too, the next save replaces the file.
      (void)platform.DeleteFile(newMap);
      return stored.error().Reworded(cannot + stored.error().text);
    }
  }  // closed before the rename: Windows renames no open file
  if (auto renamed = platform.RenameOver(newMap, path); !renamed) {
    return renamed.error().Reworded("Cannot replace the map file " + path + " with the new map " + newMap +
                                    ": " + renamed.error().text);
  }
  return {};
}

}  // namespace drivecopy
